-- Order categories whose notes may give documents of no fiscal value (receipts of a note not
-- yet authorised).
ALTER TABLE KEVRA_VEN.CATEGORIA_PEDIDO ADD GERA_DOC_SEM_VALIDADE_FISCAL NUMBER(1) DEFAULT 0;
