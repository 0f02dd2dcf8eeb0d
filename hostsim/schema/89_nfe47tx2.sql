-- What the NF-e's TX2 text reads besides 81_nfetx2.sql and 83_nfe47c.sql: the ICMS-ST an item
-- passes on to the state of destination, the IBS/CBS presumed credit and single-phase taxation
-- of an item, the CT-e key a referenced document may carry, and the note's foreign-trade record
-- (the export process's state and place of exit) with the view the export group reads it from.

-- ICMS-ST charged earlier and passed on to the state of destination: its base and value there.
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (BASE_ICMS_ST_DEST NUMBER(15,2));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (VALOR_ICMS_ST_DEST NUMBER(15,2));
-- The IBS's and the CBS's presumed credit: the credit's code, its rate, the value taken and the
-- value held under a suspensive condition.
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (CODIGO_CRED_PRES_IBS VARCHAR2(2));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (PERCENTUAL_CRED_PRES_IBS NUMBER(7,4));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (VALOR_CRED_PRES_IBS NUMBER(15,2));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (VALOR_CRED_PRES_COND_SUS_IBS NUMBER(15,2));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (CODIGO_CRED_PRES_CBS VARCHAR2(2));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (PERCENTUAL_CRED_PRES_CBS NUMBER(7,4));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (VALOR_CRED_PRES_CBS NUMBER(15,2));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (VALOR_CRED_PRES_COND_SUS_CBS NUMBER(15,2));
-- The single-phase IBS/CBS of a fuel item: the quantity taxed, the IBS's ad rem rate and the
-- item's IBS and CBS.
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (QTDE_BC_MONO_IBS_CBS NUMBER(15,4));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (ALIQUOTA_AD_REM_IBS NUMBER(7,4));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (VALOR_IBS_MONO NUMBER(15,2));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (VALOR_CBS_MONO NUMBER(15,2));

-- A referenced CT-e (a return of goods whose carriage the CT-e covered).
ALTER TABLE KEVRA_NFE.NOTA_FISCAL_REFERENCIA ADD (CHAVE_ACESSO_CTE VARCHAR2(44));

-- The export process of a note: the state and the place the goods leave the country from, and
-- where they are cleared.
CREATE TABLE KEVRA_NFE.NOTA_FISCAL_COMERCIO_EXTERIOR (
    ID_NOTA_FISCAL    NUMBER(15) NOT NULL,
    UF_SAIDA_PAIS     VARCHAR2(2),
    LOCAL_EXPORTACAO  VARCHAR2(60),
    LOCAL_DESPACHO    VARCHAR2(60),
    CONSTRAINT PK_NOTA_FISCAL_COMERCIO_EXT PRIMARY KEY (ID_NOTA_FISCAL)
);

-- The note's foreign-trade record as the NF-e's export group reads it.
CREATE VIEW KEVRA_NFE.VW_COMERCIO_EXTERIOR AS
SELECT C.ID_NOTA_FISCAL, C.UF_SAIDA_PAIS, C.LOCAL_EXPORTACAO, C.LOCAL_DESPACHO
  FROM NOTA_FISCAL_COMERCIO_EXTERIOR C;
