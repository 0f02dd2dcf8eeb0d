/*
 * Fetches a CT-e's document, its cancellation XML and the insurer's credentials from the database,
 * sends one of the two documents to the insurer's SOAP service and turns the answer into a
 * TXMLAverbacao. AverbarCTe drives the work: the loader fills a TEnvioAverbacao whose flag decides
 * whether a call is made, the chosen XML goes out through the proxy, and the parser classifies the
 * text that returns. The functions share no state; results travel in the caller's structures,
 * which AverbarCTe and the loader reset first. Errors from the query, the call or the parser reach
 * the caller uncaught.
 */
#include "integrations/U_AverbacaoSeguro.h"

#include "integrations/U_AverbacaoSeguroATM.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"
#include "shared/U_KEVRA.h"

namespace U_AverbacaoSeguro {

namespace {

// Takes a direct child of the root or raises, quoting at most the first 300 characters of the
// answer so that a long reply does not flood the message.
xml::Element exigido(const xml::Element& root, const QString& nome) {
    const xml::Element e = root.firstChild(nome);
    if (!e)
        throw Exception(
            QStringLiteral("Retorno da averbação sem o elemento %1: %2").arg(nome, root.toString().left(300)));
    return e;
}

void documento(const xml::Element& e, TXMLAverbacao& r) {
    r.NumDoc = e.childText(QStringLiteral("NUMDOC"));
    r.SerieDoc = e.childText(QStringLiteral("SERIEDOC"));
    r.FilialDoc = e.childText(QStringLiteral("FILIALDOC"));
    r.CNPJEmissor = e.childText(QStringLiteral("CNPJEMISSOR"));
}

// The prefix caminho lets the same three fields be read from two places: PROTOCOLO/DATA in an
// accepted answer, ERRODETALHE/PROTOCOLO/DATA in a refusal that repeats an earlier registration.
void protocolo(const xml::Element& e, const QString& caminho, TXMLAverbacao& r) {
    r.DataAverbacao = e.childText(caminho + QStringLiteral("/DATA"));
    r.HoraAverbacao = e.childText(caminho + QStringLiteral("/HORA"));
    r.ProtocoloAverbacao = e.childText(caminho + QStringLiteral("/PROTOCOLONUMERO"));
}

}  // namespace

void CarregarDadosAverbacao(TEnvioAverbacao& dados, double idCte) {
    // Clears what an earlier CT-e left in the structure, so the early return for no row carries
    // retorno -1 with empty credentials and documents.
    dados = TEnvioAverbacao();
    auto q =
        NovaConsulta({QStringLiteral("select c.arquivo_cte, c.xml_cancelamento, s.utiliza_web_service, s.codigo_atm,"
                                     "       s.usuario_web_service, s.senha_web_service"
                                     "  from kevra_fis.cte c, kevra_fis.cte_seguro cs, kevra_fis.seguradora s"
                                     " where c.id_cte = :id_cte"
                                     "   and c.tipo_cte = 0"
                                     "   and cs.id_cte = c.id_cte"
                                     "   and cs.responsavel_seguro = 4"
                                     "   and nvl(cs.situacao_averbacao, 'P') <> 'C'"
                                     "   and s.id_seguradora = cs.id_seguradora"
                                     " order by cs.id_cte_seguro")});
    q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(idCte);
    q->Open();
    if (q->Eof()) {
        dados.retorno = -1;
        return;
    }
    dados.utilizaWebService = q->FieldByName(QStringLiteral("utiliza_web_service"))->AsInteger() == 1;
    dados.usuario = q->FieldByName(QStringLiteral("usuario_web_service"))->AsString();
    dados.senha = q->FieldByName(QStringLiteral("senha_web_service"))->AsString();
    dados.codAtm = q->FieldByName(QStringLiteral("codigo_atm"))->AsString();
    dados.xmlCte = q->FieldByName(QStringLiteral("arquivo_cte"))->AsString();
    dados.xmlCteCancel = q->FieldByName(QStringLiteral("xml_cancelamento"))->AsString();
    dados.retorno = dados.utilizaWebService ? 1 : 0;
}

void LerRetornoAverbacao(const QString& xml, TXMLAverbacao& retorno) {
    retorno.XML = xml;
    // Markers are searched in an upper-cased copy, while the parser gets the untouched text, so
    // field values keep their case. An answer with neither of the first two markers is treated as
    // a refusal and must then hold an ERRO element.
    const QString maiusculo = xml.toUpper();
    const xml::Document doc = xml::Document::fromString(xml);
    const xml::Element root = doc.root();
    if (maiusculo.contains(QLatin1String("<AVERBADO>"))) {
        const xml::Element e = exigido(root, QStringLiteral("AVERBADO"));
        documento(e, retorno);
        protocolo(e, QStringLiteral("PROTOCOLO"), retorno);
        retorno.tipoRetorno = trAverbado;
    } else if (maiusculo.contains(QLatin1String("<TESTE>"))) {
        const xml::Element e = exigido(root, QStringLiteral("TESTE"));
        documento(e, retorno);
        protocolo(e, QStringLiteral("PROTOCOLO"), retorno);
        retorno.tipoRetorno = trTeste;
    } else {
        const xml::Element e = exigido(root, QStringLiteral("ERRO"));
        documento(e, retorno);
        retorno.CodigoErro = e.childText(QStringLiteral("ERRODETALHE/CODIGO"));
        retorno.ValorEnviado = e.childText(QStringLiteral("ERRODETALHE/VALORENVIADO"));
        retorno.ValorEsperado = e.childText(QStringLiteral("ERRODETALHE/VALORESPERADO"));
        retorno.Limite = e.childText(QStringLiteral("ERRODETALHE/LIMITE"));
        retorno.DescCompletaErro = e.childText(QStringLiteral("ERRODETALHE/DESCCOMPLETA"));
        retorno.tipoRetorno = trErroAverbacao;
        // This runs after the error fields are filled, so a result turned into trAverbado here
        // still has CodigoErro "001" and its description set.
        if (retorno.CodigoErro == QLatin1String("001")) {
            // Already registered: the answer carries the protocol the insurer had given.
            protocolo(e, QStringLiteral("ERRODETALHE/PROTOCOLO"), retorno);
            retorno.tipoRetorno = trAverbado;
        }
    }
}

void AverbarCTe(int tipo, TXMLAverbacao& retorno, double idCte) {
    retorno = TXMLAverbacao();
    TEnvioAverbacao dados;
    CarregarDadosAverbacao(dados, idCte);
    // The flag is false both without a row and with an insurer that does not use the service;
    // retorno separates them, -1 giving trNaoPossuiSeguradora and 0 giving trNaoUtilizaWebService.
    if (!dados.utilizaWebService) {
        retorno.tipoRetorno = dados.retorno == -1 ? trNaoPossuiSeguradora : trNaoUtilizaWebService;
        return;
    }
    if (tipo != 0 && tipo != 1)
        return;
    const QString xml = tipo == 0 ? dados.xmlCte : dados.xmlCteCancel;
    auto porta = U_AverbacaoSeguroATM::GetATMWebSvrPortType(false, QString(), nullptr);
    const QString resposta = porta->averbaCTe20(dados.usuario, dados.senha, dados.codAtm, xml);
    LerRetornoAverbacao(resposta, retorno);
}

}  // namespace U_AverbacaoSeguro
