-- The documents the tax authority addressed to the companies (their suppliers' NF-e and their
-- carriers' CT-e), as the host's distribution download keeps them, each with the entry note it
-- was imported into (ID_NOTA_FISCAL of KEVRA_MAT.NOTA_ENTRADA). IMPORTADA 1: the document's XML
-- became that entry note; SITUACAO is the entry note's ("Fechada" once it is closed). The XML
-- itself is in KEVRA_NFE.XML_MDE_EXPORTADOS under the access key.
CREATE TABLE KEVRA_NFE.NOTAS_DESTINADAS (
    ID_NOTA_DESTINADA  NUMBER(15) NOT NULL,
    CODIGO_EMPRESA     NUMBER(5) NOT NULL,
    ID_NOTA_FISCAL     NUMBER(15),
    ESPECIE            VARCHAR2(3) NOT NULL,
    NOTA_ENTRADA       NUMBER(10),
    SERIE              VARCHAR2(3),
    CHAVE_ACESSO_NFE   VARCHAR2(44) NOT NULL,
    CNPJ_EMITENTE      VARCHAR2(14),
    NOME_EMITENTE      VARCHAR2(100),
    DATA_EMISSAO       DATE,
    VALOR_TOTAL        NUMBER(15,2),
    SITUACAO           VARCHAR2(20),
    IMPORTADA          NUMBER(1) DEFAULT 0 NOT NULL,
    CONSTRAINT PK_NOTAS_DESTINADAS PRIMARY KEY (ID_NOTA_DESTINADA),
    CONSTRAINT UK_NOTAS_DESTINADAS_CHAVE UNIQUE (CHAVE_ACESSO_NFE)
);
CREATE INDEX KEVRA_NFE.IX_NOTAS_DESTINADAS_NOTA ON KEVRA_NFE.NOTAS_DESTINADAS (ID_NOTA_FISCAL);
