-- The SOAP integrations of the demo: the ApisulLog account of company 1 (its SMP resource and
-- account token in the integration console; the service address is an installation setting),
-- the transport operations and fleet types the SMP names, and the tractor's tracker. The
-- insurer's registration account is set by whoever starts the insurer's service (the tests, or
-- the demo host), so a CT-e transmitted without one running registers nothing.
INSERT INTO KEVRA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, DOMINIO, USUARIO, SENHA, TOKEN) VALUES (37, 'ApisulLog Gerenciamento de Risco', NULL, NULL, 'kevra.apisul', 'smp-apisul', '4711');
INSERT INTO KEVRA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) VALUES (371, 37, 'SMP', '/ApisulLog.Integracao.SMP.svc');
UPDATE KEVRA_VEN.PARAMETROS SET ID_API_APISUL = 37, CNPJ_EMBARCADOR_APISULLOG = '11222333000181' WHERE CODIGO_EMPRESA = 1;

INSERT INTO KEVRA_VEN.TIPO_OPERACAO_TRANSP (ID_TIPO_OPERACAO_TRANSP, DESCRICAO, CODIGO_INTEGRACAO_APISULLOG) VALUES (1, 'Distribuição', '3');
INSERT INTO KEVRA_VEN.TIPO_OPERACAO_TRANSP (ID_TIPO_OPERACAO_TRANSP, DESCRICAO, CODIGO_INTEGRACAO_APISULLOG) VALUES (2, 'Transferência', '5');
INSERT INTO KEVRA_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO) VALUES (1, 'CAVALO MECANICO');
INSERT INTO KEVRA_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO) VALUES (2, 'TRUCK');
UPDATE KEVRA_FRO.EQUIPAMENTO SET CODIGO_TIPO = 1, RASTREADOR = 'RST-550123', ID_FABRICANTE = 12, ID_TIPO_COMUNICACAO = 2 WHERE CODIGO_EQUIPAMENTO = 1;

