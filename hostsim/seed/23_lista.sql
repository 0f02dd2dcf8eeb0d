-- The stored XML of the demo's authorised manifests (authorised, cancelled and closed), as the
-- centre keeps it after the authority's answer: the manifest with its authorisation protocol.
UPDATE KEVRA_FIS.MDFE
   SET ARQUIVO_MDFE =
       '<?xml version="1.0" encoding="UTF-8"?>' || CHR(10) ||
       '<mdfeProc xmlns="http://www.portalfiscal.inf.br/mdfe" versao="3.00">' || CHR(10) ||
       '<MDFe><infMDFe Id="MDFe' || CHAVE_ACESSO || '" versao="3.00"><ide><cUF>41</cUF><tpAmb>2</tpAmb>' ||
       '<tpEmit>' || TIPO_EMITENTE || '</tpEmit><mod>58</mod><serie>' || SERIE || '</serie><nMDF>' || NUMERO_MDFE ||
       '</nMDF><cDV>' || CHAVE_ACESSO_DIGITO || '</cDV><modal>1</modal><dhEmi>' || TO_CHAR(DATA_EMISSAO, 'YYYY-MM-DD') || 'T' ||
       TO_CHAR(DATA_EMISSAO, 'HH24:MI:SS') || '-03:00</dhEmi><tpEmis>' || FORMA_EMISSAO || '</tpEmis>' ||
       '<UFIni>' || UF_CARREGAMENTO_INICIAL || '</UFIni><UFFim>' || UF_DESCARREGAMENTO_FINAL || '</UFFim></ide>' ||
       '<emit><CNPJ>' || EMITENTE_CNPJ || '</CNPJ><xNome>' || EMITENTE_RAZAO_SOCIAL || '</xNome></emit>' ||
       '<tot><qCTe>' || TOTAL_QUANTIDADE_CTE || '</qCTe><vCarga>' || TO_CHAR(TOTAL_VALOR_MERCADORIA_TRANSP, 'FM999999990.00') ||
       '</vCarga><cUnid>01</cUnid><qCarga>' || TO_CHAR(TOTAL_PESO_BRUTO_CARGA, 'FM999999990.0000') || '</qCarga></tot>' ||
       '</infMDFe></MDFe>' || CHR(10) ||
       '<protMDFe versao="3.00"><infProt><tpAmb>2</tpAmb><verAplic>SVRS202401</verAplic><chMDFe>' || CHAVE_ACESSO ||
       '</chMDFe><dhRecbto>' || TO_CHAR(DATA_AUTORIZACAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(DATA_AUTORIZACAO, 'HH24:MI:SS') ||
       '-03:00</dhRecbto><nProt>' || NUMERO_PROTOCOLO || '</nProt><cStat>100</cStat>' ||
       '<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>' || CHR(10) ||
       '</mdfeProc>'
 WHERE ID_MDFE IN (3, 5, 6);
