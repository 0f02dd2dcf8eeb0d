-- What the manifest page of the e-document centre reads besides the manifests: the batch
-- numbers of its sends, the company's CSRT code (a secret: only its digest is sent), the
-- company's mail settings, the parties' billing addresses and the validity of the technical
-- notes.
CREATE SEQUENCE KEVRA_FIS.SQ_MDFE_NUMERO_LOTE START WITH 1 INCREMENT BY 1;

ALTER TABLE KEVRA_NFE.PARAMETROS ADD (CSRT_RESP_TECNICO VARCHAR2(36));
ALTER TABLE KEVRA_NFE.PARAMETROS ADD (SERVIDOR_SMTP VARCHAR2(100));
ALTER TABLE KEVRA_NFE.PARAMETROS ADD (PORTA_SMTP NUMBER(5));
ALTER TABLE KEVRA_NFE.PARAMETROS ADD (EMAIL_REMETENTE VARCHAR2(100));
ALTER TABLE KEVRA_NFE.PARAMETROS ADD (USUARIO_AUT_SMTP VARCHAR2(100));
ALTER TABLE KEVRA_NFE.PARAMETROS ADD (SENHA_EMAIL VARCHAR2(100));

-- TIPO 'FA' billing; the centres mail their documents to these addresses.
CREATE TABLE KEVRA_VEN.ENTIDADE_EMAIL (
    ID_ENTIDADE  NUMBER(10) NOT NULL,
    TIPO         VARCHAR2(2) NOT NULL,
    EMAIL        VARCHAR2(100) NOT NULL,
    CONSTRAINT PK_ENTIDADE_EMAIL PRIMARY KEY (ID_ENTIDADE, TIPO, EMAIL)
);

-- The first day a technical note is in force, per note, version, document model and
-- environment ('P' production, 'H' homologation); CODIGO_EMPRESA NULL holds for every company.
CREATE TABLE KEVRA_PDV.NOTA_TECNICA_VIGENCIA (
    CODIGO_NOTA       VARCHAR2(10) NOT NULL,
    VERSAO            NUMBER(6,2) NOT NULL,
    MODELO_DOCUMENTO  VARCHAR2(2) NOT NULL,
    AMBIENTE          VARCHAR2(1) NOT NULL,
    CODIGO_EMPRESA    NUMBER(5),
    DATA_VIGENCIA     DATE NOT NULL,
    CONSTRAINT CK_NOTA_TECNICA_AMBIENTE CHECK (AMBIENTE IN ('P', 'H'))
);
