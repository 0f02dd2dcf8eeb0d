-- The person's printer preference of the e-document centres is a row of its own, keyed by
-- ID_USUARIO_PREFERENCIAS: the centres write that key, the choice and the person only. The
-- host's per-screen settings in the same table keep their user, screen and name, which a
-- preference row leaves empty.
DROP TABLE KEVRA.USUARIO_PREFERENCIAS;
CREATE TABLE KEVRA.USUARIO_PREFERENCIAS (
    ID_USUARIO_PREFERENCIAS NUMBER(15),
    UTILIZA_IMPRESSAO_EDOC  NUMBER(1) DEFAULT 0,
    IMPRESSORA              VARCHAR2(100),
    ID_ENTIDADE             NUMBER(10),
    USERNAME                VARCHAR2(30),
    TELA                    VARCHAR2(100),
    PREFERENCIA             VARCHAR2(100),
    VALOR                   VARCHAR2(4000)
);
CREATE UNIQUE INDEX KEVRA.UK_USUARIO_PREFERENCIAS_ID ON KEVRA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS);
CREATE UNIQUE INDEX KEVRA.UK_USUARIO_PREFERENCIAS_TELA ON KEVRA.USUARIO_PREFERENCIAS (USERNAME, TELA, PREFERENCIA);
