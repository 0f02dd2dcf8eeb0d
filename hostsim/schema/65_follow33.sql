-- The bank-slip platform step after an NF-e send and the presumed-credit group of the NF-e items.

-- The collection parameters of an account and species: TIPO_COBRANCA_CONTA 'P' collects through
-- the bank-slip platform, with the platform certificate's expiry and how many days before it
-- the user is warned.
ALTER TABLE KEVRA_FIN.PARAMETROS_COBRANCA ADD (TIPO_COBRANCA_CONTA VARCHAR2(1));
ALTER TABLE KEVRA_FIN.PARAMETROS_COBRANCA ADD (CERTIFICADO_BOLETO_VENCIMENTO DATE);
ALTER TABLE KEVRA_FIN.PARAMETROS_COBRANCA ADD (CERTIFICADO_BOLETO_DIAS_AVISO NUMBER(5));

-- The presumed credit of an NF-e item: its benefit code, rate and amount.
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (CODIGO_CREDITO_PRESUMIDO VARCHAR2(10));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (PERCENTUAL_CREDITO_PRESUMIDO NUMBER(9,4));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (VALOR_CREDITO_PRESUMIDO NUMBER(15,2));
