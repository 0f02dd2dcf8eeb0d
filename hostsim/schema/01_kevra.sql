-- Schema KEVRA: the host's session, configuration, users and hand-over tables.
-- Foreign keys stay inside one schema: each schema is a database of its own on the embedded
-- engine, which enforces no reference across databases.

-- The fingerprint of the schema and seed scripts a database was made from: a database made
-- from other scripts is out of date (one row).
CREATE TABLE KEVRA.HOST_SCHEMA (
    FINGERPRINT  VARCHAR2(40) NOT NULL
);

-- Connection parameters the host parks for the module ("*BDE*" + parameter name), one row
-- per parameter, N_VALUE their order.
CREATE TABLE KEVRA.KEVRA_SESSION (
    NAME     VARCHAR2(100) NOT NULL,
    C_VALUE  VARCHAR2(4000),
    N_VALUE  NUMBER,
    CONSTRAINT PK_KEVRA_SESSION PRIMARY KEY (NAME)
);

-- Values one screen hands to a query of another, grouped by CHAVE.
CREATE TABLE KEVRA.CLAUSULA_IN (
    CHAVE     NUMBER(10) NOT NULL,
    NUMERO    NUMBER,
    DATA      DATE,
    CARACTER  VARCHAR2(4000)
);
CREATE INDEX KEVRA.IX_CLAUSULA_IN_CHAVE ON KEVRA.CLAUSULA_IN (CHAVE);

-- The installation's configuration: one row.
CREATE TABLE KEVRA.CONFIG_KEVRA (
    ID_CONFIG                NUMBER(10) DEFAULT 1 NOT NULL,
    MASCARA_CNPJ             VARCHAR2(30) DEFAULT '99.999.999/9999-99;0;_',
    MASK_CNPJ                VARCHAR2(30) DEFAULT '99.999.999/9999-99;0;_',
    MASK_CPF                 VARCHAR2(30) DEFAULT '999.999.999-99;0;_',
    MASCARA_CPF              VARCHAR2(30) DEFAULT '999.999.999-99;0;_',
    CODIGO_FUNCAO_MOTORISTA  NUMBER(10),
    IMPRIME_DUPLICATA        VARCHAR2(30) DEFAULT 'PADRAO' NOT NULL,
    CONSTRAINT PK_CONFIG_KEVRA PRIMARY KEY (ID_CONFIG)
);

-- Installation parameters; the installation's name is the smallest NAME.
CREATE TABLE KEVRA.PARAMETERS (
    NAME   VARCHAR2(100) NOT NULL,
    VALUE  VARCHAR2(4000),
    CONSTRAINT PK_PARAMETERS PRIMARY KEY (NAME)
);

-- The host's users. Logins are checked by the database server, so no password is kept here.
CREATE TABLE KEVRA.USUARIO (
    USERNAME  VARCHAR2(30) NOT NULL,
    NOME      VARCHAR2(100) NOT NULL,
    ATIVO     NUMBER(1) DEFAULT 1 NOT NULL,
    CONSTRAINT PK_USUARIO PRIMARY KEY (USERNAME),
    CONSTRAINT CK_USUARIO_ATIVO CHECK (ATIVO IN (0, 1))
);

-- The server's database roles, as SET ROLE checks them. A role with a password keeps only a
-- salted PBKDF2-HMAC-SHA256 digest of it (hexadecimal); a role without one has none.
CREATE TABLE KEVRA.DATABASE_ROLE (
    ROLE_NAME            VARCHAR2(128) NOT NULL,
    PASSWORD_SALT        VARCHAR2(64),
    PASSWORD_HASH        VARCHAR2(128),
    PASSWORD_ITERATIONS  NUMBER(10),
    CONSTRAINT PK_DATABASE_ROLE PRIMARY KEY (ROLE_NAME),
    CONSTRAINT CK_DATABASE_ROLE_PASSWORD CHECK ((PASSWORD_HASH IS NULL AND PASSWORD_SALT IS NULL)
        OR (PASSWORD_HASH IS NOT NULL AND PASSWORD_SALT IS NOT NULL AND PASSWORD_ITERATIONS > 0))
);

-- Companies each user may work in (KEVRA.PERMISSAO_EMPRESA).
CREATE TABLE KEVRA.USUARIO_EMPRESA (
    USERNAME        VARCHAR2(30) NOT NULL,
    CODIGO_EMPRESA  NUMBER(5) NOT NULL,
    CONSTRAINT PK_USUARIO_EMPRESA PRIMARY KEY (USERNAME, CODIGO_EMPRESA),
    CONSTRAINT FK_USUARIO_EMPRESA_USUARIO FOREIGN KEY (USERNAME) REFERENCES KEVRA.USUARIO (USERNAME)
);

-- What a user may not do on a screen (PKG_KEVRA.get_NO_INSERT and friends); 1 forbids.
-- TELA '*' holds the user's rule for every screen without a row of its own.
CREATE TABLE KEVRA.USUARIO_PERMISSAO (
    USERNAME   VARCHAR2(30) NOT NULL,
    TELA       VARCHAR2(100) NOT NULL,
    NO_INSERT  NUMBER(1) DEFAULT 0 NOT NULL,
    NO_UPDATE  NUMBER(1) DEFAULT 0 NOT NULL,
    NO_DELETE  NUMBER(1) DEFAULT 0 NOT NULL,
    CONSTRAINT PK_USUARIO_PERMISSAO PRIMARY KEY (USERNAME, TELA),
    CONSTRAINT FK_USUARIO_PERMISSAO_USUARIO FOREIGN KEY (USERNAME) REFERENCES KEVRA.USUARIO (USERNAME)
);

-- Per-user settings of the screens (grid layouts, last choices).
CREATE TABLE KEVRA.USUARIO_PREFERENCIAS (
    USERNAME     VARCHAR2(30) NOT NULL,
    TELA         VARCHAR2(100) NOT NULL,
    PREFERENCIA  VARCHAR2(100) NOT NULL,
    VALOR        VARCHAR2(4000),
    CONSTRAINT PK_USUARIO_PREFERENCIAS PRIMARY KEY (USERNAME, TELA, PREFERENCIA)
);

-- The application's log of operations: it numbers its rows itself, as the host's table does (a
-- program writes the user, the time, the form, the action and the text, never the key).
CREATE SEQUENCE KEVRA.SQ_LOG_KEVRA START WITH 1 INCREMENT BY 1;
CREATE TABLE KEVRA.LOG_KEVRA (
    ID_LOG_KEVRA    NUMBER(15) DEFAULT KEVRA.SQ_LOG_KEVRA.NEXTVAL NOT NULL,
    DATA            DATE DEFAULT SYSDATE NOT NULL,
    USUARIO         VARCHAR2(30) NOT NULL,
    CODIGO_EMPRESA  NUMBER(5),
    FORM            VARCHAR2(100),
    ACTION          VARCHAR2(30),
    OBSERVACAO      VARCHAR2(4000),
    CONSTRAINT PK_LOG_KEVRA PRIMARY KEY (ID_LOG_KEVRA)
);
CREATE INDEX KEVRA.IX_LOG_KEVRA_DATA ON KEVRA.LOG_KEVRA (DATA);
