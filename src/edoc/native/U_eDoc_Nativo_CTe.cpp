// The native centre's CT-e transport (TTransporteCTe): the CT-e and trip pages' send, consult,
// resolve, mode, service status, cancellation, DACTE and e-mail requests through the fiscal
// component, and the certificate expiry of every document kind for the notice.

#include <functional>

#include <QDir>
#include <QFile>

#include "edoc/common/EdocApoio.h"
#include "edoc/common/EdocParametros.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/native/U_ControleTipoDocumento_Retornos.h"
#include "edoc/native/RespostaConsulta.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "framework/FormParts.h"
#include "framework/U_Preview.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"
#include "platform/fiscal/TspdCTe.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/fiscal/TspdMDFe.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/os/Folders.h"
#include "shared/U_KEVRA.h"
#include "shared/U_KEVRA_Arquivos.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"

using namespace edoc;
using framework::avisar;
using framework::recusar;

// ---------------------------------------------------------------------------------------
// Certificate expiry

QString TF_eDoc_Nativo::requisitarVencimentoCertificado(const QString& tipo) {
    // The default-built date is invalid and stays so for a type without a branch, which therefore
    // gives an empty text. The comparison is exact, so only lower-case names match.
    QDateTime vencimento;
    if (tipo == QLatin1String("cte"))
        vencimento = spdCTe->GetVencimentoCertificado();
    else if (tipo == QLatin1String("mdfe"))
        vencimento = spdMDFe->GetVencimentoCertificado();
    else if (tipo == QLatin1String("nfe"))
        vencimento = spdNFe->GetVencimentoCertificado();
    // "nfse" and the rest have no date.
    if (!vencimento.isValid())
        return QString();
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), QDateTimeToDateTime(vencimento));
}

// ---------------------------------------------------------------------------------------
// Emission mode and service status

TRespostaModo TF_eDoc_Nativo::requisitarModoCTe(const QString& modo) {
    // The name is compared in upper case, so svc-rs selects moSVCRS. A name that matches no branch
    // leaves the component in the mode it already had.
    const QString m = modo.toUpper();
    if (m == QLatin1String("NORMAL"))
        spdCTe->ModoOperacao = TspdCTe::moNormal;
    else if (m == QLatin1String("FS-DA"))
        spdCTe->ModoOperacao = TspdCTe::moFSDA;
    else if (m == QLatin1String("SVC-SP"))
        spdCTe->ModoOperacao = TspdCTe::moSVCSP;
    else if (m == QLatin1String("SVC-RS"))
        spdCTe->ModoOperacao = TspdCTe::moSVCRS;
    else if (m == QLatin1String("EPEC"))
        spdCTe->ModoOperacao = TspdCTe::moEPEC;
    else if (m == QLatin1String("NFF"))
        spdCTe->ModoOperacao = TspdCTe::moNFF;
    // The flag is read back from the component, not deduced from the text: after FS-DA it is true,
    // after NORMAL false, and after an unknown name it tells the mode still in force.
    return respostaModoComponente(modo, spdCTe->ModoOperacao != TspdCTe::moNormal);
}

// Fills the two status labels by asking the same component twice, first in normal mode and then in
// the contingency mode that serves its UF. Sending uses the same mode property, so it is only
// borrowed here.
void TF_eDoc_Nativo::statusServicoCTe() {
    const TspdCTe::TModoOperacao escolhido = spdCTe->ModoOperacao;
    // Putting the mode back in a destructor covers the early return below and an exception from a
    // status request alike. Without it the next send would go out in the mode of the last
    // question.
    struct Restaura {
        TspdCTe* componente;
        TspdCTe::TModoOperacao modo;
        ~Restaura() { componente->ModoOperacao = modo; }
    } restaura{spdCTe, escolhido};
    spdCTe->ModoOperacao = TspdCTe::moNormal;
    caixaModo.lblSefaz->setCaption(textoStatusServico([this] { return spdCTe->StatusDoServico(); }));
    const QString uf = spdCTe->UF.trimmed().toUpper();
    if (!ufServidaSvcSPCTe(uf) && !ufServidaSvcRSCTe(uf)) {
        caixaModo.lblScan->setCaption(QStringLiteral("UF não possui servidor de SCAN"));
        return;
    }
    // One of the two lists is known to hold the UF here, so failing the SP test is enough to
    // choose RS. Were a state in both, SP would win.
    spdCTe->ModoOperacao = ufServidaSvcSPCTe(uf) ? TspdCTe::moSVCSP : TspdCTe::moSVCRS;
    caixaModo.lblScan->setCaption(textoStatusServico([this] { return spdCTe->StatusDoServico(); }));
}

TRespostaStatus TF_eDoc_Nativo::requisitarStatusCTe() {
    statusServicoCTe();
    // A certificate whose expiry cannot be read does not hold the button; an expired one does.
    QDateTime vencimento;
    try {
        vencimento = spdCTe->GetVencimentoCertificado();
    } catch (const Exception&) {
        vencimento = QDateTime();
    }
    if (!vencimento.isValid() || QDateTimeToDateTime(vencimento) >= DataHoraServidor())
        return {.temporizador = TRespostaStatus::Temporizador::Ligar};
    return {};
}

QStringList TF_eDoc_Nativo::modosCTe() {
    return paginaCTe->modosCTeDoEstado();
}

// The group's visibility is read from ModoOperacao after statusServicoCTe has put the mode back,
// so it reflects the chosen mode and not the one used for the last status request.
void TF_eDoc_Nativo::prepararEntradaCTe(TQuery* lista) {
    paginaCTe->prepararEntradaPadraoCTe(lista);
    statusServicoCTe();
    caixaModo.GroupBoxMotivoContingencia->setVisible(spdCTe->ModoOperacao != TspdCTe::moNormal);
    caixaModo.exibirAmbiente(spdCTe->Ambiente);
}

QString TF_eDoc_Nativo::retornaModoCTe() {
    return modoCTeDoManager(this);
}

// ---------------------------------------------------------------------------------------
// Send, resolve and consult

TRetornoManager TF_eDoc_Nativo::requisitarEnvioCTe(const TCTe& cte) {
    const QString tx2 = textoTX2(QStringList{QStringLiteral("Formato=tx2")}) + textoTX2(cte.CTe);
    QString xml = spdCTe->GerarXMLporTX2(tx2);
    // Signing takes the generated XML, and its result is what gets sent. Nothing may alter the
    // text between the two calls, since the signature covers the content.
    xml = spdCTe->AssinarCT(xml);
    const QString resposta = spdCTe->EnviarCTSincrono(xml);
    validaException(resposta);
    TRetornoManager bruto;
    LerRetornoAutorizacao(resposta, bruto);
    // retornoEnvioCTe stores the authorised XML only when the returned key equals the CT-e's own.
    // A reply that names no key would fail that test, so the key that was sent is used.
    if (bruto.chaveAcesso.isEmpty())
        bruto.chaveAcesso = cte.chave_acesso;
    return bruto;
}

bool TF_eDoc_Nativo::retornoEnvioCTe(const TCTe& cte, TRetornoManager& retorno, const QString& formaEmissao) {
    // The authorised XML the component left in the service taker's folder.
    const QString arquivo = QDir(spdCTe->DiretorioXmlTomadorServico)
                                .filePath(os::accessKeyForFileName(cte.chave_acesso) + QStringLiteral("-cte.xml"));
    // Both conditions count: the reply must concern this CT-e and the file must be there. A reply
    // with another key does not store the file, even if one of this name exists.
    if (retorno.chaveAcesso == cte.chave_acesso && QFile::exists(arquivo)) {
        const QStringList lido{lerArquivo(arquivo)};
        paginaCTe->gravarXMLCTe(lido, cte.id_cte);
        retorno.XML = lido;
    }
    // The mapped result replaces the raw one in retorno, so the XML is copied across beforehand.
    // With no file read, that is whatever XML the caller's retorno already held.
    TRetornoManager documento = aplicarRetornoDocumento(cte.id_cte, retorno, formaEmissao);
    documento.XML = retorno.XML;
    retorno = documento;
    return true;
}

// The words are compared exactly, so the letter P and the long forms are separate cases. An empty
// situation, where the consult gave none, is pending too.
bool TF_eDoc_Nativo::resolucaoPendenteCTe(const TRetornoManager& consultado) {
    const QString& s = consultado.situacao;
    return s == QLatin1String("P") || s.isEmpty() || s == QLatin1String("REGISTRADA") ||
           s == QLatin1String("ENVIADA") || s == QLatin1String("REJEITADA");
}

TRetornoManager TF_eDoc_Nativo::requisitarResolucaoCTe(int id_cte, const QString& chave_acesso) {
    // Mapped again from the authority's own answer to the consult just made (its status code),
    // not from the letter the first reading made of it.
    if (ultimaChaveConsultaCTe_ != chave_acesso) {
        // Reached only when the remembered answer belongs to another key. The answer is stored
        // before its key: if the consult throws, neither member has changed and they still match
        // each other.
        ultimaConsultaCTe_ = consultarCTeBruto(chave_acesso);
        ultimaChaveConsultaCTe_ = chave_acesso;
    }
    return aplicarRetornoDocumento(id_cte, ultimaConsultaCTe_, QString());
}

TRetornoManager TF_eDoc_Nativo::consultarCTeBruto(const QString& chave_acesso) {
    return LerRespostaConsulta(spdCTe->ConsultarCT(chave_acesso), chave_acesso, QStringLiteral("chCTe"));
}

TRetornoManager TF_eDoc_Nativo::consultarCTe(const QString& chave_acesso, double id_cte) {
    // The remembered key is dropped before asking. If this consult throws after an earlier one of
    // the same key succeeded, the older answer no longer matches and requisitarResolucaoCTe has to
    // ask again.
    ultimaChaveConsultaCTe_.clear();
    ultimaConsultaCTe_ = consultarCTeBruto(chave_acesso);
    ultimaChaveConsultaCTe_ = chave_acesso;
    TRetornoManager documento;
    montarRetornoDocumento(ultimaConsultaCTe_, id_cte, documento);
    return documento;
}

// ---------------------------------------------------------------------------------------
// Cancellation

TRespostaCancelamentoCTe TF_eDoc_Nativo::requisitarCancelamentoCTe(TQuery* q, const QString& justificativa) {
    QString quando;
    // The event's time is the workstation's clock, with that clock's offset.
    FormatarDataHoraEvento(FusoHorarioEstacao(), DataHoraServidor(), quando);
    TRespostaCancelamentoCTe r;
    r.resposta = spdCTe->CancelarCTEvento(texto(q, "CHAVE_ACESSO"), texto(q, "PROTOCOLO"), justificativa, quando,
                                          QStringLiteral("1"));
    TRetornoManager evento;
    LerDetalheEvento(r.resposta, evento);
    // The reader leaves an event's own status in the situation fields and a batch's in the
    // return fields; either is the authority's answer to this event.
    r.codigo = evento.codigoRetorno.isEmpty() ? evento.situacao : evento.codigoRetorno;
    // The text falls back by its own test, separately from the code: a reply with codigoRetorno
    // 135 but no descricaoRetorno gives code 135 with the text of descricaoSituacao.
    r.mensagem = evento.descricaoRetorno.isEmpty() ? evento.descricaoSituacao : evento.descricaoRetorno;
    r.protocolo = evento.protocoloCancelamento;
    r.dataCancelamento = evento.dataCancelamento;
    r.comData = true;
    // An event the authority did not register fails with its message.
    const QString codigo = r.codigo.trimmed();
    // Just these two codes let the method return; an empty code throws as well. Blanks are trimmed
    // for the test alone, and r.codigo keeps them.
    if (codigo != QLatin1String("101") && codigo != QLatin1String("135"))
        throw Exception(r.mensagem);
    return r;
}

QStringList TF_eDoc_Nativo::xmlCancelamentoCTe(const QString& chave_acesso, double,
                                               const TRespostaCancelamentoCTe& resposta, QString&) {
    // The event the component left in the recipient's folder, else its reply.
    const QString arquivo = QDir(spdCTe->DiretorioXmlDestinatario)
                                .filePath(os::accessKeyForFileName(chave_acesso) + QStringLiteral("-caneve.xml"));
    return QStringList{QFile::exists(arquivo) ? lerArquivo(arquivo) : resposta.resposta};
}

// ---------------------------------------------------------------------------------------
// DACTE and invalidation

QString TF_eDoc_Nativo::exportarDACTE(TQuery* selecao) {
    const QString xml = texto(selecao, "ARQUIVO_CTE");
    // Without its authorised XML the CT-e has no DACTE; it is left out quietly.
    if (xml.trimmed().isEmpty())
        return QString();
    // Folder and name are joined without a separator, so GetNomeDiretorioTemp must return a path
    // that ends in one. A repeated export of one CT-e aims at the same path.
    const QString pdf =
        GetNomeDiretorioTemp() + os::accessKeyForFileName(texto(selecao, "CHAVE_ACESSO")) + QStringLiteral(".pdf");
    spdCTe->ExportarDACTEParaPDF(xml, QString(), pdf, 1);
    return pdf;
}

void TF_eDoc_Nativo::imprimirDACTE(TQuery* selecao) {
    spdCTe->ImprimirDACTE(texto(selecao, "ARQUIVO_CTE"), QString(), preferenciaImpressao->FNomeImpressora);
}

// ---------------------------------------------------------------------------------------
// E-mail

void TF_eDoc_Nativo::prepararEmailCTe(TEmailDocumento& email) {
    // Sets the two paths that requisitarEmailCTe attaches, so this has to run first on the same
    // TEmailDocumento.
    email.arquivoXml = GetNomeDiretorioTemp() + os::accessKeyForFileName(email.chave_acesso) + QStringLiteral(".xml");
    email.arquivoPdf = GetNomeDiretorioTemp() + os::accessKeyForFileName(email.chave_acesso) + QStringLiteral(".pdf");
    // The stored lines become one text again, and the XML file and the PDF are both made from it,
    // so the two attachments agree.
    const QString conteudo = email.xml.join(QStringLiteral("\r\n"));
    gravarArquivo(email.arquivoXml, conteudo);
    spdCTe->ExportarDACTEParaPDF(conteudo, QString(), email.arquivoPdf, 1);
}

QString TF_eDoc_Nativo::requisitarEmailCTe(TQuery* endereco, const TEmailDocumento& email) {
    configurarEmail(spdCTe->EmailSettings, endereco, email);
    spdCTe->EnviarConhecimentoTomadorAnexos(email.arquivoXml, email.arquivoPdf, QString());
    return {};
}

void TF_eDoc_Nativo::prcInutilizarCTe(TObject*, const QString& aAno, const QString&, const QString&,
                                      const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                      const QString& aJustificativa, TRetornoManager& pRetorno) {
    // Clears what an earlier call may have left, so that a failed request does not hand back an
    // old status with its message.
    pRetorno = TRetornoManager();
    try {
        const QString resposta = spdCTe->InutilizarCT(aAno, aSerie, aNFIni, aNFFin, aJustificativa);
        LerRetornoInutilizacao(resposta, pRetorno);
    } catch (const EAbort&) {
        // EAbort descends from Exception, so its handler has to come first. The silent abort goes
        // on to the caller and is not turned into a message.
        throw;
    } catch (const Exception& e) {
        pRetorno.descricaoRetorno = e.Message;
    }
}
