-- The authorised service invoice 9903 carries its access key, which the NFS-e page's print and
-- preview send to the document manager.
UPDATE KEVRA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = 'ABCD-EFGH' WHERE ID_NOTA_FISCAL = 9903 AND CHAVE_ACESSO IS NULL;
-- An invoice layout kept in the earlier report tool's binary format: printing it is refused, and
-- "A&brir Arquivo" says so and opens the designer on an empty template to redraw it.
INSERT INTO KEVRA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES (8880, 'NOTA FORMULARIO ANTIGO', 'TPF0' || CHR(9) || 'TppReport' || CHR(0) || 'ppReport1');
