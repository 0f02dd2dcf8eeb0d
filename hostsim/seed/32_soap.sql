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


-- The authorized XML of CT-e 2010, as the CT-e centre keeps it, so its insurance can be
-- registered with the insurer from the demo.
UPDATE KEVRA_FIS.CTE SET ARQUIVO_CTE = '<cteProc xmlns="http://www.portalfiscal.inf.br/cte" versao="4.00"><CTe><infCte Id="CTe41261211222333000181570010000020101300020106" versao="4.00"><ide><cUF>41</cUF><mod>57</mod><serie>1</serie><nCT>2010</nCT></ide><emit><CNPJ>11222333000181</CNPJ><xNome>Transportes Serra Azul Ltda</xNome></emit><compl><xObs>Seguro da carga: 10 € por tonelada transportada</xObs></compl></infCte></CTe><protCTe versao="4.00"><infProt><chCTe>41261211222333000181570010000020101300020106</chCTe><cStat>100</cStat></infProt></protCTe></cteProc>' WHERE ID_CTE = 10;
