-- What the server's cancellation of a note was given besides its justification: the motive
-- the user chose, the physical reception the goods came back by and the order they went to
-- (null when none was named).
ALTER TABLE KEVRA_NFE.NOTA_FISCAL ADD (MOTIVO_CANCELAMENTO VARCHAR2(1));
ALTER TABLE KEVRA_NFE.NOTA_FISCAL ADD (ID_RECEPCAO_CANCELAMENTO NUMBER(10));
ALTER TABLE KEVRA_NFE.NOTA_FISCAL ADD (PEDIDO_DESTINO_CANCELAMENTO NUMBER(10));
