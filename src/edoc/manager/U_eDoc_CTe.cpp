// The CT-e and trip pages' transport of the document-manager centre (TTransporteCTe): the lot or
// one request per CT-e, the consult, the discard, the authorised and cancellation XML, the
// resolve and cancellation requests, e-mail, status and mode. The frames are the page's.

#include <QRegularExpression>

#include "edoc/common/ClienteManager.h"
#include "framework/FormParts.h"
#include "platform/xml/XmlDocument.h"
#include "platform/rtl/Variants.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/tx2/Tx2CTe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/manager/U_eDoc.h"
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

const QString kCTe = QStringLiteral("/ManagerAPIWeb/cte/");

// Column order matters: requisitarLoteCTe takes the key from the second field of each row, so
// chave must stay in second place.
const char* const kCamposLoteCTe =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,nct,serie,nprotcanc,"
    "xmlcteautorizado";
const char* const kCamposCTe =
    "nprotenvio,chave,cstat,motivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,numero,serie";

}  // namespace

// Company, certificate and mode are all taken from the first row, so that row decides the setup
// for the whole list.
void TF_eDoc::prepararEntradaCTe(TQuery* lista) {
    lista->First();
    abrirParametros(lista->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
    configurarConexaoManager(texto(lista, "CNPJ"));
    VerificaVencimentoCertificado(QStringLiteral("cte"));
    caixaModo.carregarMotivosContingencia();
    // The company's FS-DA switch is read before the mode list is filled, which marks the item.
    caixaModo.vPermiteContigenciaFSDA =
        caixaModo.permiteContingenciaFSDA(lista->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
    paginaCTe->carregarModosCTe();
}

void TF_eDoc::verificarEnvioCTe() {
    verificarNumeracaoAutomatica(QStringLiteral("cte"), QStringLiteral("CT-e"));
}

// An empty version or "3.00" gives true and goes out as a lot; "4.00", even padded with blanks,
// gives false.
bool TF_eDoc::envioEmLoteCTe() const {
    // The modal version 4.00 sends one request per CT-e (the page's send); any other one lot.
    return Q_Parametros->FieldByName(QStringLiteral("VERSAO_CTE_MODAL"))->AsString().trimmed() != QLatin1String("4.00");
}

// The number is handed out as well as written in the header, because requisitarLoteCTe later
// filters its consult by the same lot. The qint64 cast keeps it in plain digits: a double such as
// 1234567 would otherwise be written as 1.23457e+06.
QStringList TF_eDoc::cabecalhoLoteCTe(double& numeroLote) {
    numeroLote = ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_CTE_NUMERO_LOTE"));
    return {QStringLiteral("incluirenviCTe"), QStringLiteral("idLote=") + QString::number(qint64(numeroLote)),
            QStringLiteral("versao=") + Q_Parametros->FieldByName(QStringLiteral("VERSAO_CTE_MODAL"))->AsString(),
            QStringLiteral("salvarenviCTe"), QStringLiteral("Formato=tx2")};
}

// Works in two requests: the send is posted and checked, then a consult filtered by the lot number
// brings one row per CT-e. The results come from that second answer; the first one only serves to
// detect an error.
QList<TRespostaLoteCTe> TF_eDoc::requisitarLoteCTe(const QStringList& lote, double numeroLote) {
    const QString resposta = requisitarPost(kCTe + QStringLiteral("envia"),
                                            {QStringLiteral("arquivo=") + CodificarURLManager(textoTX2(lote))});
    validaException(resposta);
    const QString consulta =
        requisitarGet(kCTe + QStringLiteral("consulta?Campos=") + QLatin1String(kCamposLoteCTe) +
                      QStringLiteral("&Visao=TspdCTe&Filtro=lote=") + QString::number(qint64(numeroLote)));
    validaException(consulta);
    QList<TRespostaLoteCTe> respostas;
    // The full row is kept beside its key so that lerRespostaLoteCTe can apply it later. A row
    // with fewer than two fields gives an empty key.
    for (const QString& linha : LinhasManager(consulta))
        respostas << TRespostaLoteCTe{CamposManager(linha, delimitador()).value(1).trimmed(), linha};
    return respostas;
}

TRetornoManager TF_eDoc::lerRespostaLoteCTe(const TRespostaLoteCTe& resposta, double id_cte,
                                            const QString& descricaoFormaEmissao) {
    return aplicarRetornoDocumento(TPaginaManager::CTe, id_cte, resposta.chave_acesso, resposta.resposta, false,
                                   descricaoFormaEmissao);
}

TRetornoManager TF_eDoc::consultarCTe(const QString& chave_acesso, double id_cte) {
    return consultarPorChave(TPaginaManager::CTe, kCTe, QLatin1String(kCamposCTe), chave_acesso, id_cte);
}

// The single-document counterpart of the lot: the format line and the CT-e's own lines are posted,
// and once the answer passes the check the result is read through consultarCTe.
TRetornoManager TF_eDoc::requisitarEnvioCTe(const TCTe& cte) {
    QStringList pedido{QStringLiteral("Formato=tx2")};
    pedido << cte.CTe;
    const QString resposta = requisitarPost(kCTe + QStringLiteral("envia"),
                                            {QStringLiteral("arquivo=") + CodificarURLManager(textoTX2(pedido))});
    validaException(resposta);
    // The key may have changed with the emission form written.
    const QString chave = BuscaValor(QStringLiteral("KEVRA_FIS.CTE"), QStringLiteral("CHAVE_ACESSO"),
                                     QStringLiteral("ID_CTE"), QString(), cte.id_cte)
                              .toString();
    // When the table holds no key, the one the CT-e was loaded with is used.
    return consultarCTe(chave.isEmpty() ? cte.chave_acesso : chave, cte.id_cte);
}

// Only the exact letter "A" counts as authorised; the comparison is case-sensitive.
bool TF_eDoc::retornoEnvioCTe(const TCTe&, TRetornoManager& retorno, const QString&) {
    return retorno.situacao == QLatin1String("A");
}

// Only the id is filled in, so the emission form is written from the default values of TCTe. A
// failure of that write ends here and does not reach the caller.
void TF_eDoc::envioCTeNaoAplicado(const TCTe& cte) {
    try {
        TCTe forma;
        forma.id_cte = cte.id_cte;
        paginaCTe->setarFormaEmissaoCTe(forma);
    } catch (const Exception&) {
    }
}

// The XML already present in the result is preferred, and the service is asked only when that is
// empty.
QString TF_eDoc::xmlRetornoCTe(const TRetornoManager& retorno) {
    QString xml = retorno.xmlDestinatario;
    try {
        if (xml.isEmpty())
            xml = requisitarGet(kCTe + QStringLiteral("xml?ChaveNota=") + CodificarURLManager(retorno.chaveAcesso));
    } catch (const EAbort&) {
        // An abort must go on to the caller, so it is caught ahead of the general handler, which
        // would turn it into an empty XML.
        throw;
    } catch (const Exception&) {
        xml.clear();
    }
    // Only a whole authorised CT-e is stored: an error reply or a cut text keeps the stored XML.
    return DocumentoXmlManager(xml, QStringLiteral("cteProc"));
}

// A key the service does not know counts as discarded, so repeating the call for the same CT-e
// does no harm. Other errors are thrown again with a heading in front of their text.
void TF_eDoc::descartarCTe(const QString& chave_acesso) {
    const QString resposta = requisitarPost(kCTe + QStringLiteral("descarta"),
                                            {QStringLiteral("chaveNota=") + CodificarURLManager(chave_acesso)});
    try {
        validaException(resposta);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The text is cut before its last vowel so that it matches both "encontrado" and
        // "encontrada".
        if (resposta.contains(QStringLiteral("não foi encontrad")))
            return;
        throw Exception(QStringLiteral("Problemas ao descartar CTe do Manager e-Doc!") + e.Message);
    }
}

QString TF_eDoc::obterXmlCancelamentoCTe(const QString& chave_acesso) {
    return consultarXmlCancelamento(TPaginaManager::CTe, QStringLiteral("xmlctecancelamento"), chave_acesso);
}

// Both outputs are overwritten: the list ends up with one event or none, and the date may become
// empty. xmlCancelamentoCTe differs here, since it keeps the caller's date when the service gives
// none.
void TF_eDoc::cancelamentoRetornoCTe(const TRetornoManager& retorno, QStringList& xml, QString& data) {
    const TRetornoManager consultado = consultarCTe(retorno.chaveAcesso, retorno.id_documento);
    const QString evento = obterXmlCancelamentoCTe(retorno.chaveAcesso);
    xml = evento.isEmpty() ? QStringList() : QStringList{evento};
    data = consultado.dataCancelamento;
}

// A CT-e without a status, or with one that is not final, still needs the resolve request. Letter
// case is ignored, so "Enviada" is pending, while "A" is not.
bool TF_eDoc::resolucaoPendenteCTe(const TRetornoManager& consultado) {
    const QString s = consultado.situacao.toUpper();
    return s.isEmpty() || s == QLatin1String("P") || s == QLatin1String("REGISTRADA") ||
           s == QLatin1String("ENVIADA") || s == QLatin1String("REJEITADA");
}

// Failures of the request itself leave unchanged because it runs outside the try block. What goes
// wrong while the answer is being checked becomes ERecusaResolucaoCTe, apart from an abort.
TRetornoManager TF_eDoc::requisitarResolucaoCTe(int id_cte, const QString& chave_acesso) {
    // Unanswered, the CT-e stays in processing with the red line; only the service's own answer
    // that it cannot settle the CT-e discards it.
    const QString resposta = requisitarResolve(QStringLiteral("cte"), QStringLiteral("O CTe"), chave_acesso);
    try {
        // The notice is already in the log: the refusal that follows carries no text.
        if (servicoSefazParalisado(resposta))
            throw Exception(QString());
        validaException(resposta);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The flag is false only when the message names the handle-not-found exception. A stopped
        // SEFAZ arrives here with an empty text, so its flag is true.
        throw ERecusaResolucaoCTe(e.Message, !e.Message.contains(QLatin1String("EspdManCTeHandleNotFoundException")));
    }
    return aplicarRetornoDocumento(TPaginaManager::CTe, id_cte, chave_acesso, QString(), true, QString());
}

// Needs both the word, in any letter case, and one of the two codes; the word alone returns false
// and the answer goes on to the normal check. Code 108 is tested first, so it wins if both appear.
bool TF_eDoc::servicoSefazParalisado(const QString& resposta) {
    if (!resposta.toUpper().contains(QLatin1String("PARALISADO")))
        return false;
    if (resposta.contains(QLatin1String("108"))) {
        exibirLog(QStringLiteral("SEFAZ: Serviço paralizado Momentaneamente"), clRed);
        return true;
    }
    if (resposta.contains(QLatin1String("109"))) {
        exibirLog(QStringLiteral("SEFAZ: Serviço paralizado sem Previsão"), clRed);
        return true;
    }
    return false;
}

// The positions are a contract: lerFormaEmissaoCTe and lerStatusCTe both work with the combo's
// index, so a mode added or moved here must be changed there too.
QStringList TF_eDoc::modosCTe() {
    return {QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-RS"), QStringLiteral("SVC-SP")};
}

// Turns the combo position into the emission code, for example position 2 into 7 with "SVC-RS".
// With nothing selected the index is -1, which falls to the default and gives Normal.
void TF_eDoc::lerFormaEmissaoCTe(TFormaEmissao& emissao) {
    switch (caixaModo.comboModo->ItemIndex()) {
    case 1:
        emissao.codigo = 5;
        emissao.descricao = QStringLiteral("FS-DA");
        break;
    case 2:
        emissao.codigo = 7;
        emissao.descricao = QStringLiteral("SVC-RS");
        break;
    case 3:
        emissao.codigo = 8;
        emissao.descricao = QStringLiteral("SVC-SP");
        break;
    default: emissao.codigo = 1; emissao.descricao = QStringLiteral("Normal");
    }
}

QString TF_eDoc::retornaModoCTe() {
    return modoCTeDoManager(this);
}

// The answer is checked for errors before it is split, so the fields are filled only from an
// accepted reply. Fields the reply lacks stay empty.
TRespostaCancelamentoCTe TF_eDoc::requisitarCancelamentoCTe(TQuery* q, const QString& justificativa) {
    const QStringList campos{QStringLiteral("ChaveNota=") + CodificarURLManager(texto(q, "CHAVE_ACESSO")) +
                                 QStringLiteral("&Justificativa=") + CodificarURLManager(justificativa) +
                                 QStringLiteral("&fuso=") + CodificarURLManager(texto(q, "FUSO")),
                             QStringLiteral("CNPJ=") + CodificarURLManager(texto(q, "CNPJ")),
                             QStringLiteral("Grupo=") + CodificarURLManager(texto(Q_Parametros, "EDOC_GRUPO"))};
    TRespostaCancelamentoCTe r;
    r.resposta = requisitarPost(kCTe + QStringLiteral("cancela"), campos);
    validaException(r.resposta);
    const QStringList partes = CamposManager(r.resposta.trimmed(), delimitador());
    r.protocolo = partes.value(0).trimmed();
    r.codigo = partes.value(1).trimmed();
    // The message may itself contain the delimiter, so everything from the third field on is
    // joined again. With a comma as delimiter, "77,135,Evento, ok" gives protocol 77, code 135 and
    // the message "Evento, ok".
    r.mensagem = QStringList(partes.mid(2)).join(delimitador()).trimmed();
    return r;
}

QStringList TF_eDoc::xmlCancelamentoCTe(const QString& chave_acesso, double id_cte, const TRespostaCancelamentoCTe&,
                                        QString& dataCancelamento) {
    // The service's record of the cancelled CT-e carries its time; its event XML is fetched.
    const TRetornoManager consultado = consultarCTe(chave_acesso, id_cte);
    // An empty date from the service must not wipe out the one the caller passed in.
    if (!consultado.dataCancelamento.isEmpty())
        dataCancelamento = consultado.dataCancelamento;
    const QString xml = obterXmlCancelamentoCTe(chave_acesso);
    return xml.isEmpty() ? QStringList() : QStringList{xml};
}

// lerStatusCTe is passed along as the reader of the CT-e status text.
TRespostaStatus TF_eDoc::requisitarStatusCTe() {
    return requisitarStatusManager(QStringLiteral("cte"), &TF_eDoc::lerStatusCTe);
}

void TF_eDoc::lerStatusCTe(const QString& resposta) {
    // Field separators left at the ends of a cut piece would show in the labels, so they become
    // blanks before the trim.
    auto limpo = [](QString t) {
        t.replace(QLatin1Char('|'), QLatin1Char(' '));
        t.replace(QLatin1Char(';'), QLatin1Char(' '));
        return t.trimmed();
    };
    const QString s = resposta;
    caixaModo.lblAmbiente->setCaption(
        limpo(AntesDeManager(DepoisDeManager(s, QStringLiteral("AMBIENTE=")), QStringLiteral("MODOATUAL"))));
    // The first mode word found near "MODOATUAL=" is read at the head of the text, in the
    // service's own spelling; another spelling leaves the combo as it is.
    const QString modoAtual = DepoisDeManager(s, QStringLiteral("MODOATUAL="));
    // Looking at ten characters only keeps later parts of the status, such as the "NORMAL=" field,
    // from normally being taken for the current mode.
    const QString proximos = modoAtual.left(10).toUpper();
    static const struct {
        const char* busca;
        const char* nome;
    } modos[] = {{"NORMAL", "Normal"}, {"FSDA", "FSDA"}, {"SVCRS", "SVCRS"}, {"SVCSP", "SVCSP"}};
    // The table follows the order of modosCTe, so i is also the combo index. For
    // "MODOATUAL=SVCRS;SCAN=" the window is "SVCRS;SCAN", the entry at index 2 matches, and the
    // combo moves to SVC-RS.
    for (int i = 0; i < 4; ++i)
        if (proximos.contains(QLatin1String(modos[i].busca))) {
            const QString nome = QLatin1String(modos[i].nome);
            if (modoAtual.left(nome.size()).trimmed() == nome)
                caixaModo.comboModo->setItemIndex(i);
            break;
        }
    // Runs after the loop, so the reason box agrees with the combo even when the status did not
    // change it. Index 1 is FS-DA.
    caixaModo.GroupBoxMotivoContingencia->setVisible(caixaModo.comboModo->ItemIndex() == 1);
    if (s.contains(QLatin1String("SCAN=")))
        caixaModo.lblScan->setCaption(
            limpo(AntesDeManager(DepoisDeManager(s, QStringLiteral("SCAN="), 4), QStringLiteral("NORMAL="))));
    // As with "SCAN=" above, a status without this marker leaves the label's previous text in
    // place.
    if (s.contains(QLatin1String("NORMAL=")))
        caixaModo.lblSefaz->setCaption(
            limpo(AntesDeManager(DepoisDeManager(s, QStringLiteral("NORMAL="), 4), QStringLiteral("[Estatística]"))));
}

TRespostaModo TF_eDoc::requisitarModoCTe(const QString& modo) {
    // The service's mode words have no hyphen: "SVC-RS" is sent as "SVCRS". The hyphenated name is
    // kept in modo for the FS-DA test and for the returned nome.
    const QString convertido = QString(modo).remove(QLatin1Char('-')).trimmed();
    TRespostaModo r;
    r.resposta = requisitarGet(kCTe + QStringLiteral("modo?Modo=") + CodificarURLManager(convertido));
    // Only FS-DA asks for a reason; the service's other modes are read back in the status.
    r.contingencia = modo.toUpper() == QLatin1String("FS-DA");
    r.nome = modo;
    return r;
}

TQuadroModo TF_eDoc::quadroModoCTe() const {
    return {.servico = true, .atualizaStatusForaContingencia = true};
}

// Only the recipient comes from the query row; key, subject and message come from the prepared
// e-mail.
QString TF_eDoc::requisitarEmailCTe(TQuery* endereco, const TEmailDocumento& email) {
    return postarEmailManager(QStringLiteral("cte"), texto(endereco, "EMAIL"), email.chave_acesso, email.assunto,
                              email.mensagem);
}
