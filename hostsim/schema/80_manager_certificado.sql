-- What the demo's document-manager service holds of an issuer's signing certificate besides its
-- default one: the expiry (kevra-host hands it to the service at each start).
CREATE TABLE KEVRA_NFE.MANAGER_CERTIFICADO (
    CNPJ        VARCHAR2(14) NOT NULL,
    VENCIMENTO  DATE NOT NULL,
    CONSTRAINT PK_MANAGER_CERTIFICADO PRIMARY KEY (CNPJ)
);
