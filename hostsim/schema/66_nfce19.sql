-- The bank agency's tax number and state, which an NF-e paid by bank slip names in its payment.
ALTER TABLE KEVRA_FIN.AGENCIA ADD (CNPJ VARCHAR2(18));
ALTER TABLE KEVRA_FIN.AGENCIA ADD (UF VARCHAR2(2));
