-- A carrier's own tax number as its registration holds it (the host keeps it beside CGC).
ALTER TABLE KEVRA_VEN.TRANSPORTADORA ADD (CPF_CNPJ VARCHAR2(18));
