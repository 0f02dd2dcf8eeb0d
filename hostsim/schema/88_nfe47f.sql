-- keep existing objects
-- What the centre's documents, slips and conference report read of the host besides the rest:
-- the note's payment form (0 at sight, 1 by instalments, 2 other), the return kind of an item
-- ('V' an item returned by value only, no goods), whether the sales parameters print the
-- emitter on the conference report, the bank's own current account and an account's number and
-- check digit as the slip accounts name them, and the views the NF-e is read from. The views,
-- the substitute registration and the commission type are the same objects the NF-e text reads;
-- this script makes them only where they are not there yet.

ALTER TABLE KEVRA_NFE.NOTA_FISCAL ADD (FORMA_PAGAMENTO NUMBER(1));
ALTER TABLE KEVRA_NFE.ITEM_NOTA ADD (TIPO_DEVOLUCAO VARCHAR2(1));
ALTER TABLE KEVRA_VEN.PARAMETROS ADD (EMITENTE NUMBER(1));

ALTER TABLE KEVRA_FIN.BANCO ADD (SEQUENCIAL_CONTA_CORRENTE NUMBER(10));
ALTER TABLE KEVRA_FIN.CONTA_CORRENTE ADD (NUMERO_CONTA VARCHAR2(20));
ALTER TABLE KEVRA_FIN.CONTA_CORRENTE ADD (DIGITO VARCHAR2(2));

-- The company's state registration as substitute taxpayer, per state where it collects ICMS-ST.
CREATE TABLE KEVRA_FIS.EMPRESA_INSCRICAO_ST (
    CODIGO_EMPRESA         NUMBER(5) NOT NULL,
    UF                     VARCHAR2(2) NOT NULL,
    INSCRICAO_ESTADUAL_ST  VARCHAR2(20) NOT NULL,
    CONSTRAINT PK_EMPRESA_INSCRICAO_ST PRIMARY KEY (CODIGO_EMPRESA, UF)
);

-- A sales representative's commission type; composition 'R' marks a representative who buys
-- for himself.
CREATE TABLE KEVRA_FIN.TIPO_COMISSAO (
    ID_TIPO_COMISSAO  NUMBER(10) NOT NULL,
    DESCRICAO         VARCHAR2(60),
    COMPOSICAO        VARCHAR2(1),
    CONSTRAINT PK_TIPO_COMISSAO PRIMARY KEY (ID_TIPO_COMISSAO)
);
ALTER TABLE KEVRA_FIN.REPRESENTANTE ADD (ID_ENTIDADE NUMBER(10));
ALTER TABLE KEVRA_FIN.REPRESENTANTE ADD (ID_TIPO_COMISSAO NUMBER(10));

-- The note with the sums of its items.
CREATE VIEW KEVRA_NFE.VW_NFE2 AS
SELECT N.*,
       (SELECT SUM(I.BASE_ICMS) FROM ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALOR_BASE_ICMS,
       (SELECT SUM(I.VALOR_ICMS) FROM ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALOR_ICMS,
       (SELECT SUM(I.VALOR_TOTAL) FROM ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALOR_PRODUTOS,
       (SELECT SUM(I.VALOR_IPI) FROM ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALOR_IPI_ITENS,
       (SELECT SUM(I.BASE_ICMS_ST) FROM ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) BASE_ICMS_ST_ITENS,
       (SELECT SUM(I.VALOR_ICMS_ST) FROM ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
           AND I.BASE_ICMS_ST IS NOT NULL) VALOR_ICMS_ST_ITENS,
       (SELECT SUM(I.VALOR_FCP) FROM ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALOR_FCP_ITENS,
       (SELECT SUM(I.VALOR_FCP_ST) FROM ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALOR_FCP_ST_ITENS
  FROM NOTA_FISCAL N;

-- The note's instalments (VDUP the instalment's value).
CREATE VIEW KEVRA_NFE.VW_FATURA2 AS
SELECT D.ID_NOTA_FISCAL, D.NUMERO, D.VENCIMENTO, D.VALOR VDUP FROM DUPLICATA_NOTA D;

-- The note's items.
CREATE VIEW KEVRA_NFE.VW_ITEM_NFE2 AS
SELECT I.* FROM ITEM_NOTA I;
