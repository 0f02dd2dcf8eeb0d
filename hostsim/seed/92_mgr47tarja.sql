-- Company 3 (the document manager's) prints its cancelled notes with the cancelled stamp: on the
-- printer such a note counts as printed and its conference report, "Documento Cancelado", goes
-- to the printer; a note in typing ticked with it is only listed as not printed.
UPDATE KEVRA_NFE.PARAMETROS SET NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 3;
