-- The application's log of operations numbers its rows itself, as the host's table does: a
-- program writes the user, the time, the form, the action and the text, never the key.
DROP TABLE KEVRA.LOG_KEVRA;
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
