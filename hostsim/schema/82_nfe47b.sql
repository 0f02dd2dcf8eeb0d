-- The sales schema's product current account: the stock entries an order item may be taken
-- from (SEQ_CONTA_CORRENTE_ENTRADA of KEVRA_VEN.ITEM_PEDIDO), as the load's reclassification
-- test reads them.
CREATE TABLE KEVRA_VEN.CONTA_CORRENTE_PRODUTO (
    SEQUENCIAL_CONTA_CORRENTE  NUMBER(15) NOT NULL,
    CODIGO_EMPRESA             NUMBER(5),
    SEQUENCIAL_PRODUTO         NUMBER(10) NOT NULL,
    CODIGO_ALMOXARIFADO        NUMBER(5),
    DOCUMENTO                  NUMBER(15),
    OPERACAO                   VARCHAR2(1),
    QUANTIDADE                 NUMBER(15,3),
    PESO                       NUMBER(15,3),
    CONSTRAINT PK_VEN_CONTA_CORRENTE_PRODUTO PRIMARY KEY (SEQUENCIAL_CONTA_CORRENTE)
);

-- The load's distribution flag, listed with each of its notes.
ALTER TABLE KEVRA_VEN.ROMANEIO ADD (DISTRIBUIR NUMBER(1) DEFAULT 0);
