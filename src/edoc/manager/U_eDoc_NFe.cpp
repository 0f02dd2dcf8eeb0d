// The NF-e page's transport in the document-manager centre: the lot's post and its consult, the
// single-note resend's, the reader of each answer, the authorised XML, the resolve request,
// discard, the cancellation's request inside the page's frame (the service's "cancela" and the
// consult), e-mail, status and mode. The frames around them are the page's (TPaginaNFe).

#include <memory>
#include <optional>

#include <QRegularExpression>

#include "edoc/common/ClienteManager.h"
#include "framework/FormParts.h"
#include "platform/xml/XmlDocument.h"
#include "platform/rtl/Variants.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/EscritoresNFe.h"
#include "edoc/common/U_eDoc_PDV.h"
#include "edoc/tx2/Tx2NFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/manager/U_eDoc.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "edoc/manager/U_eDocCancelamento.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTimer.h"
#include "shared/U_KEVRA.h"

using namespace edoc;
using framework::avisar;

namespace {

// The NF-e text takes the centre's environment (its label's; before a status was read, the
// service's NFC-e status's), log and typing writer.
TMontadorTX2NFe::Contexto contextoTX2(TF_eDoc& centro) {
    TMontadorTX2NFe::Contexto c;
    c.legendaAmbiente = TCentroPDV::textoAmbiente(centro.caixaModo.lblAmbiente, [&centro] {
        return centro.requisitarGet(QStringLiteral("/ManagerAPIWeb/nfce/status"));
    });
    c.exibirLog = [&centro](const QString& texto, TColor cor) { centro.exibirLog(texto, cor); };
    c.setarSituacaoNFeDigitacao = [](double id) { setarSituacaoNFeDigitacao(id); };
    c.gerenciador = true;
    c.entradaImpressora = [&centro] {
        return centro.ComboBoxImpressoras ? centro.ComboBoxImpressoras->ItemIndex() : 0;
    };
    return c;
}

const QString kNFe = QStringLiteral("/ManagerAPIWeb/nfe/");

const char* const kCamposLoteNFe =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario";
const char* const kCamposNFe =
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc";

}  // namespace

void TF_eDoc::postarLoteNFe(const QStringList& lote) {
    const QString resposta = requisitarPost(kNFe + QStringLiteral("envia"),
                                            {QStringLiteral("arquivo=") + CodificarURLManager(textoTX2(lote))});
    validaException(resposta);
}

QStringList TF_eDoc::consultarLinhasLoteNFe(double numero) {
    const QString consulta =
        requisitarGet(kNFe + QStringLiteral("consulta?Campos=") + QLatin1String(kCamposLoteNFe) +
                      QStringLiteral("&Visao=TspdNFe&Filtro=lote=") + QString::number(qint64(numero)));
    validaException(consulta);
    return LinhasManager(consulta);
}

TRetornoManager TF_eDoc::consultarNFe(const QString& chave_acesso, double id_nota) {
    return consultarPorChave(TPaginaManager::NFe, kNFe, QLatin1String(kCamposNFe), chave_acesso, id_nota);
}

TRetornoManager TF_eDoc::consultarDocumento(TPaginaManager tipo, const QString& chave, double id) {
    switch (tipo) {
    case TPaginaManager::MDFe: return consultarMDFe(chave, id);
    case TPaginaManager::CTe: return consultarCTe(chave, id);
    default: return consultarNFe(chave, id);
    }
}

bool TF_eDoc::recusarEnvioLoteNFe(TQuery* selecao) {
    verificarNumeracaoAutomatica(QStringLiteral("nfe"), QStringLiteral("NF-e"));
    return paginaNFe->recusarLoteEntradaDevolucao(selecao);
}

void TF_eDoc::iniciarLoteNFe(TLoteNFe& lote) {
    lote.numero = ProximoSequencial(QStringLiteral("KEVRA_NFE.SQ_NUMERO_LOTE"));
}

void TF_eDoc::formaEmissaoLoteNFe(TQuery* selecao, TNFe& nota) {
    if (selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1)
        setarFormaEmissaoNFe(nota.id_nota, paginaNFe->formaEmissaoNFe());
}

void TF_eDoc::montarTX2NFe(TNFe& nota) {
    TMontadorTX2NFe(contextoTX2(*this)).montarTX2NFe(nota);
}

TEnvioLoteNFe TF_eDoc::requisitarLoteNFe(TQuery*, const TLoteNFe& lote) {
    QStringList texto{QStringLiteral("NumLote=") + QString::number(qint64(lote.numero)), QStringLiteral("Formato=tx2")};
    for (const TNFe& nota : lote.notas)
        texto << nota.NFe;
    postarLoteNFe(texto);
    return {};
}

TRespostaLoteNFe TF_eDoc::consultarLoteNFe(TQuery* selecao, const TLoteNFe& lote, const TEnvioLoteNFe&) {
    const QString formaEmissao = paginaNFe->formaEmissaoNFe().descricao;
    TRespostaLoteNFe respostas;
    // A line whose key is not in the selection is not the lot's.
    for (const QString& linha : consultarLinhasLoteNFe(lote.numero)) {
        const QString chave = CamposManager(linha, delimitador()).value(1).trimmed();
        if (chave.isEmpty() || !selecao->Locate(QStringLiteral("CHAVE_ACESSO"), chave))
            continue;
        TRespostaNFe resposta;
        resposta.id_nota = selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
        resposta.chave_acesso = chave;
        resposta.resposta = linha;
        resposta.descricaoFormaEmissao = formaEmissao;
        respostas.notas << resposta;
    }
    return respostas;
}

TRetornoManager TF_eDoc::lerRespostaNFe(const TRespostaNFe& resposta) {
    return aplicarRetornoDocumento(TPaginaManager::NFe, resposta.id_nota, resposta.chave_acesso, resposta.resposta,
                                   false, resposta.descricaoFormaEmissao);
}

TEnvioLoteNFe TF_eDoc::requisitarReenvioNFe(const TLoteNFe& lote, const TNFe& nota) {
    QStringList texto{QStringLiteral("NumLote=") + QString::number(qint64(lote.numero)), QStringLiteral("Formato=tx2")};
    texto << nota.NFe << QStringLiteral("ignorarmodo=true");
    postarLoteNFe(texto);
    return {};
}

TRespostaLoteNFe TF_eDoc::consultarReenvioNFe(const TLoteNFe& lote, const TNFe& nota, const QString& chave_acesso,
                                              const TEnvioLoteNFe&) {
    const QStringList linhas = consultarLinhasLoteNFe(lote.numero);
    if (linhas.isEmpty())
        throw Exception(QStringLiteral("Atenção! O Manager eDoc não devolveu o retorno da NFe ") + chave_acesso);
    TRespostaNFe resposta;
    resposta.id_nota = nota.id_nota;
    resposta.chave_acesso = chave_acesso;
    resposta.resposta = linhas.first();
    resposta.descricaoFormaEmissao = paginaNFe->formaEmissaoNFe().descricao;
    TRespostaLoteNFe respostas;
    respostas.notas << resposta;
    return respostas;
}

void TF_eDoc::setarFormaEmissaoNFe(double id_nota, const TFormaEmissao& forma) {
    // Through the server's package, which also makes the key follow the form; the screen's
    // contingency reason goes with every form (what the package keeps of it is its own).
    edoc::setarFormaEmissaoNFe(id_nota, forma.codigo, caixaModo.motivoContingencia());
}

QString TF_eDoc::xmlRetornoNFe(const TRetornoManager& retorno) {
    QString xml = retorno.xmlDestinatario;
    if (xml.isEmpty()) {
        try {
            xml = requisitarGet(kNFe + QStringLiteral("xml?ChaveNota=") + CodificarURLManager(retorno.chaveAcesso));
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            throw Exception(QStringLiteral(" Falha ao obter o XML da NFe!\r") + e.Message);
        }
    }
    // Only a whole authorised note is stored: an error reply, a cut text or another document
    // leaves the stored XML as it was.
    return DocumentoXmlManager(xml, QStringLiteral("nfeProc"));
}

void TF_eDoc::gravarXMLNFe(const TRetornoManager& retorno) {
    const QString documento = xmlRetornoNFe(retorno);
    if (!documento.isEmpty())
        edoc::gravarXMLNFe(retorno.id_documento, documento);
}

void TF_eDoc::descartarNFe(const QString& chave_acesso) {
    descartarDocumento(kNFe + QStringLiteral("descarta"),
                       QStringLiteral("Problemas ao descartar NFe do Manager e-Doc!"), chave_acesso);
}

bool TF_eDoc::resolucaoPendenteNFe(const TRetornoManager& consultado) const {
    // The service's situations of a note it still waits on, in any case (none yet among them).
    static const QStringList pendentes{QString(), QStringLiteral("P"), QStringLiteral("REGISTRADA"),
                                       QStringLiteral("ENVIADA"), QStringLiteral("RECEBIDA")};
    return pendentes.contains(consultado.situacao.toUpper());
}

TRetornoManager TF_eDoc::requisitarResolucaoNFe(double id_nota, const QString& chave_acesso) {
    // Unanswered, the note stays in processing; only the service's own refusal settles it, and
    // the note is taken out of the service unless the service no longer holds it or its
    // certificate expired.
    const QString resposta = requisitarResolve(QStringLiteral("nfe"), QStringLiteral("A NFe"), chave_acesso);
    try {
        validaException(resposta);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw ERecusaResolucaoNFe(e.Message, !e.Message.contains(QLatin1String("EspdManNFeHandleNotFoundException")) &&
                                                 !e.Message.toUpper().contains(QLatin1String("CERTIFICADO VENCIDO")));
    }
    return aplicarRetornoDocumento(TPaginaManager::NFe, id_nota, chave_acesso, QString(), true,
                                   paginaNFe->formaEmissaoNFe().descricao);
}

// ---------------------------------------------------------------------------------------------
// Cancellation.

TRespostaCancelamentoNFe TF_eDoc::requisitarCancelamentoNFe(TQuery* nota) {
    const QString chave = texto(nota, "CHAVE_ACESSO");
    ultimaMensagemCancelamento.clear();
    // The user's justification is encoded: an "&" in it cannot add a field to the form.
    const QStringList campos{
        QStringLiteral("ChaveNota=") + CodificarURLManager(chave) + QStringLiteral("&Justificativa=") +
            CodificarURLManager(
                paginaNFe->justificativaCancelamentoNFe(texto(nota, "JUSTIFICATIVA_CANCELAMENTO")).trimmed()),
        QStringLiteral("CNPJ=") + CodificarURLManager(texto(Q_Parametros, "CNPJ")),
        QStringLiteral("Grupo=") + CodificarURLManager(texto(Q_Parametros, "EDOC_GRUPO"))};
    const QString resposta = requisitarPost(kNFe + QStringLiteral("cancela"), campos);
    validaException(resposta);
    const TRetornoManager r = validaRetornoCancelamento(resposta, chave, numero(nota, "ID_NOTA_FISCAL"));
    TRespostaCancelamentoNFe c;
    c.situacao = r.situacao;
    c.protocoloCancelamento = r.protocoloCancelamento;
    c.dataCancelamento = r.dataCancelamento;
    c.mensagem = ultimaMensagemCancelamento;
    ultimaMensagemCancelamento.clear();
    return c;
}

TRetornoManager TF_eDoc::validaRetornoCancelamento(const QString& resposta, const QString& chave_acesso,
                                                   double id_nota) {
    const QStringList campos = CamposManager(resposta.trimmed(), delimitador());
    ultimaMensagemCancelamento = QStringList(campos.mid(2)).join(delimitador()).trimmed();
    return consultarNFe(chave_acesso, id_nota);
}

QString TF_eDoc::obterXmlCancelamentoNFe(const QString& chave_acesso) {
    return consultarXmlCancelamento(TPaginaManager::NFe, QStringLiteral("xmlcancdestinatario"), chave_acesso);
}

// ---------------------------------------------------------------------------------------------
// E-mail, status and mode.

void TF_eDoc::enviarEmailNFe(const QString& chave_acesso, const QString& destinatario, const QString& numero,
                             double id_entidade) {
    // The service attaches its own XML and PDF: no stored XML and no company go with it.
    paginaNFe->enviarEmailNFe(chave_acesso, id_entidade, numero, destinatario, 0, {}, true);
}

QString TF_eDoc::requisitarEmailNFe(TQuery* endereco, const TEmailDocumento& email) {
    return postarEmailManager(QStringLiteral("nfe"), texto(endereco, "EMAIL"), email.chave_acesso, email.assunto,
                              email.mensagem);
}

TQuery* TF_eDoc::enderecosEmailEntidade(double id_entidade) {
    if (!Q_email)
        Q_email = NovaConsulta(
            this, QStringLiteral("Q_email"),
            {QStringLiteral("select distinct EE.EMAIL"), QStringLiteral("  from KEVRA_VEN.ENTIDADE_EMAIL EE"),
             QStringLiteral(" where EE.TIPO = 'FA' and EE.ID_ENTIDADE = :id_entidade"),
             QStringLiteral(" order by EE.EMAIL")});
    Q_email->Close();
    Q_email->ParamByName(QStringLiteral("id_entidade"))->SetAsFloat(id_entidade);
    Q_email->Open();
    return Q_email;
}

TRespostaStatus TF_eDoc::requisitarStatusNFe() {
    const QString resposta = requisitarGet(kNFe + QStringLiteral("status"));
    if (avisosServico->verificarCertificadoVencido(resposta))
        return {};
    carregarModosNFe();
    const QString modo = caixaModo.validarStatus(resposta);
    // In EPEC the service is not asked again until the mode changes.
    if (modo.trimmed().toUpper() == QLatin1String("EPEC"))
        return {.temporizador = TRespostaStatus::Temporizador::Desligar, .limparLog = true};
    validaException(resposta);
    return {.temporizador = TRespostaStatus::Temporizador::Ligar, .limparLog = true};
}

void TF_eDoc::carregarModosNFe() {
    const QString svc =
        Q_Parametros->Active() && !Q_Parametros->IsEmpty() && Q_Parametros->FindField(QStringLiteral("SVC"))
            ? texto(Q_Parametros, "SVC")
            : QString();
    caixaModo.carregarModos({QStringLiteral("Normal"), QStringLiteral("FS-DA"),
                             svc.isEmpty() ? QStringLiteral("SVC-AN") : svc, QStringLiteral("EPEC")},
                            1);
}

TRespostaModo TF_eDoc::requisitarModoNFe(const QString& modo) {
    QString convertido = modo;
    convertido.remove(QLatin1Char('-'));
    TRespostaModo r;
    r.resposta = requisitarGet(kNFe + QStringLiteral("modo?Modo=") + CodificarURLManager(convertido.trimmed()));
    r.contingencia = modo.toUpper() != QLatin1String("NORMAL");
    r.nome = modo;
    return r;
}

TQuadroModo TF_eDoc::quadroModoNFe() const {
    return {.servico = true, .atualizaStatusAposFalha = true};
}

void TF_eDoc::prepararNFCe() {
    // The service takes the point-of-sale note as any other note: no consumer-note component.
    paginaNFe->FIs_NFCe = false;
}

void TF_eDoc::ajustarSeguimentos(TContextoSeguimentos& c) {
    c.anexosEmailTransportadora = false;
    c.exportarDanfe = nullptr;
    c.layoutsFormularioMonitoramento = {QStringLiteral("T"), QStringLiteral("A")};
    c.plugBoletoManager = true;
    c.boletosAposResolucao = false;
    // The slips of a run read the return-slip setting once, for the company of the selection's
    // first row, and keep it for every note and for the last note's test (the documents button
    // asks each note's company, through the members themselves).
    auto devolucao = std::make_shared<std::optional<bool>>();
    c.empresaPrimeiraNotaBoletos = [this, devolucao](double empresa) { *devolucao = devolucaoEntradaBoleto(empresa); };
    const auto configuracao = [this, devolucao](double empresa) {
        if (!devolucao->has_value())
            *devolucao = devolucaoEntradaBoleto(empresa);
        return devolucao->value();
    };
    c.incluirNotaBoletos = [this, configuracao](double id_nota, double empresa) {
        const bool boletos = configuracao(empresa);
        return !notaDevolucao(id_nota) || boletos;
    };
    c.boletoNotaDevolucao = [this, configuracao](double id_nota, double empresa) {
        const bool boletos = configuracao(empresa);
        return notaDevolucao(id_nota) && boletos;
    };
}

// ---------------------------------------------------------------------------------------------
// The NF-e pages' buttons on this centre's transport.

void TF_eDoc::prepararModosNFe() {
    // The order and romaneio entries fill the mode list; the NF-e entry leaves it as the form
    // has it. The mode itself is the service's, read when the form is shown.
    if (!paginaAtiva(paginaNFe->TabSheetNFe))
        carregarModosNFe();
}

TF_eDocNFeCancelamento* TF_eDoc::criarDialogoCancelamento(bool) {
    return new TF_eDocCancelamento(this);
}
