-- The romaneio and purchase-order pages of the e-document centre: re-deliveries, the charge
-- species of titles (pending slips) and the order a load's note came from.

-- REENTREGA 1: the order goes out again on a later load; the finished row of
-- CONTROLE_PEDIDO_ENTREGAS names that load.
ALTER TABLE KEVRA_VEN.PEDIDO ADD (REENTREGA NUMBER(1) DEFAULT 0);
CREATE TABLE KEVRA_VEN.CONTROLE_PEDIDO_ENTREGAS (
    ID_CONTROLE_PEDIDO_ENTREGAS    NUMBER(10) NOT NULL,
    SEQUENCIAL_PEDIDO              NUMBER(10) NOT NULL,
    SEQUENCIAL_ROMANEIO_REENTREGA  NUMBER(10),
    SITUACAO                       VARCHAR2(1) DEFAULT 'A',
    CONSTRAINT PK_CONTROLE_PEDIDO_ENTREGAS PRIMARY KEY (ID_CONTROLE_PEDIDO_ENTREGAS)
);

-- The charge species' kind ('CO' bank collection, 'CA' portfolio) and each title's species.
ALTER TABLE KEVRA_FIN.ESPECIE_COBRANCA ADD (TIPO VARCHAR2(2));
ALTER TABLE KEVRA_FIN.TITULO_RECEBER ADD (ID_ESPECIE_COBRANCA NUMBER(10));

-- Who created a note, shown on the lists.
ALTER TABLE KEVRA_NFE.NOTA_FISCAL ADD (USUARIO_CRIACAO VARCHAR2(30));

-- The company prints its notes into one merged PDF instead of the printer, and may print a
-- cancelled note with the "Cancelado" band (on the conference report).
ALTER TABLE KEVRA_NFE.PARAMETROS ADD (IMPRIME_DOCUMENTO_PDF NUMBER(1) DEFAULT 0);
ALTER TABLE KEVRA_NFE.PARAMETROS ADD (NFE_TARJA_CANCELADA NUMBER(1) DEFAULT 0);

-- The billing days a company opens and closes ('P' planned, 'A' open, 'F' closed), and the
-- date each note left or entered.
CREATE TABLE KEVRA_FIS.CONTROLE_DATA_FATURAMENTO (
    CODIGO_EMPRESA    NUMBER(5) NOT NULL,
    DATA_FATURAMENTO  DATE NOT NULL,
    SITUACAO          VARCHAR2(1),
    CONSTRAINT PK_CONTROLE_DATA_FATURAMENTO PRIMARY KEY (CODIGO_EMPRESA, DATA_FATURAMENTO)
);
ALTER TABLE KEVRA_NFE.NOTA_FISCAL ADD (DATA_SAIDA_ENTRADA DATE);

-- Retained ICMS-ST units: each output note's use of an entry item's units.
CREATE TABLE KEVRA_VEN.CONTROLE_ICMSST_RETIDO (
    ID_CONTROLE_ICMSST_RETIDO  NUMBER(15) NOT NULL,
    SEQUENCIAL_NOTA_SAIDA      NUMBER(10) NOT NULL,
    ID_ITEM_ENTRADA            NUMBER(15) NOT NULL,
    UNIDADES_UTILIZADAS        NUMBER(15,3) DEFAULT 0,
    UNIDADES_DISPONIVEIS       NUMBER(15,3) DEFAULT 0,
    CONSTRAINT PK_CONTROLE_ICMSST_RETIDO PRIMARY KEY (ID_CONTROLE_ICMSST_RETIDO)
);

-- Accepted NF-e and NFS-e number-range invalidations, with the authority's protocol (and its
-- reply when sent through the native centre).
CREATE SEQUENCE KEVRA_MAT.SQ_INUTILIZACAO_NFE START WITH 1 INCREMENT BY 1;
CREATE TABLE KEVRA_MAT.INUTILIZACAO_NFE (
    ID_INUTILIZACAO_NFE  NUMBER(15) NOT NULL,
    SERIE                VARCHAR2(3),
    NUMERO_INICIAL       NUMBER(9),
    NUMERO_FINAL         NUMBER(9),
    DATA_CRIACAO         DATE,
    USUARIO_CRIACAO      VARCHAR2(30),
    MOTIVO               VARCHAR2(255),
    CODIGO_EMPRESA       NUMBER(5),
    NUMERO_PROTOCOLO     VARCHAR2(20),
    INDICADOR_OPERACAO   NUMBER(1),
    XML                  CLOB,
    CONSTRAINT PK_INUTILIZACAO_NFE PRIMARY KEY (ID_INUTILIZACAO_NFE)
);
-- The series of the company's service invoices.
ALTER TABLE KEVRA_VEN.PARAMETROS ADD (SERIE_NFSE VARCHAR2(3));
-- Where a note came from ('FE' the entry note of a cattle settlement, 'A' ...).
ALTER TABLE KEVRA_NFE.NOTA_FISCAL ADD (ORIGEM VARCHAR2(2));
