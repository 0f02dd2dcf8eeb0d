-- The demo companies' document-manager login and reply delimiter. The service's address and
-- password are the demo host's to set when it starts the service (no password lives here), and
-- the companies keep the native centre until their messenger is switched to 'M'.
UPDATE KEVRA_NFE.PARAMETROS SET EDOC_GRUPO = 'KEVRA', EDOC_USUARIO = 'kevra', EDOC_DELIMITADOR = '|';
