-- The demo companies warn of the certificate's expiry 30 days ahead and offer two
-- contingency reasons; the EPEC control stays off.
UPDATE KEVRA_NFE.PARAMETROS SET QTD_DIAS_NOTIFICACAO = 30,
       EDOC_MOTIVOS_CONTINGENCIA = 'Falha de comunicação com a SEFAZ;Serviço da SEFAZ indisponível';
UPDATE KEVRA_VEN.PARAMETROS SET UTILIZA_NFE = 1;
