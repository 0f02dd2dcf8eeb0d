-- Company 2's certificate at the document manager expired seventeen days ago: a status through
-- the document manager for it shows the expired-certificate notice.
INSERT INTO KEVRA_NFE.MANAGER_CERTIFICADO (CNPJ, VENCIMENTO) VALUES ('11222333000262', SYSDATE - 17);
