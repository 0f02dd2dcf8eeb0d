// The native centre's MDF-e transport: the page's send, consult, resolve, closing,
// cancellation, e-mail and mode through the fiscal component.

#include <functional>

#include <QDir>
#include <QFile>

#include "platform/os/Folders.h"
#include "platform/vcl/Dialogs.h"
#include "edoc/common/EdocApoio.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/fiscal/TspdMDFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/native/U_ControleTipoDocumento_Retornos.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/native/RespostaConsulta.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/rtl/Variants.h"

using namespace edoc;
using framework::avisar;

// ---------------------------------------------------------------------------------------
// Entry

void TF_eDoc_Nativo::gerenciarMDFe() {
    mostrarPaginaMDFe();
    btnPreview->setLeft(350);
    // Placed from the left and width of btnPreview, so that button must be moved first: with a
    // width of 75 this gives 350 + 75 + 5 = 430.
    btnImprime->setLeft(btnPreview->Left() + btnPreview->Width() + 5);

    // A centre that is not shown is never closed, so it frees itself here once the caller is
    // done with it: with nothing to manage, or when it cannot be prepared (a certificate that
    // cannot be read, ...).
    try {
        // The steps in the callback depend on each other: the company is prepared before the
        // component is questioned, and index 0 can be selected once the modes are loaded. On a
        // false result the window is not shown.
        if (!paginaMDFe->abrirEntradaMDFe([this] {
                prepararEmpresa(QStringLiteral("mdfe"));
                paginaMDFe->carregarModosMDFe();
                caixaModo.comboModo->setItemIndex(0);
                statusServicoMDFe();
            }))
            return;
    } catch (...) {
        // Release frees a form only once its running handlers are done, so the object still exists
        // while the exception is passed on.
        Release();
        throw;
    }
    // Read after statusServicoMDFe has put the chosen mode back, and set before ShowModal, which
    // does not return until the window is closed.
    caixaModo.GroupBoxMotivoContingencia->setVisible(spdMDFe->ModoOperacao != moNormal);
    caixaModo.exibirAmbiente(spdMDFe->Ambiente);
    ShowModal();
}

// ---------------------------------------------------------------------------------------
// Emission mode, status, send, resolve, consult, closing, cancellation and e-mail

bool TF_eDoc_Nativo::emContingenciaMDFe() {
    return spdMDFe->ModoOperacao == moContingencia;
}

// The inner union gathers the entities of one manifest: recipients of its CT-es, recipients of its
// notes, recipients of rows linked to neither, and the issuer. An entity found by two branches
// counts once, and distinct also merges an address that two entities share. The join to PARAMETROS
// is an inner one, so a company without a row there yields no address at all. The caller binds
// CODIGO_EMPRESA and ID_MDFE, and requisitarEmailMDFe reads the EMAIL column by name.
QStringList TF_eDoc_Nativo::sqlEmailMDFe() const {
    return {
        QStringLiteral("select distinct EE.EMAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP,"),
        QStringLiteral("       P.USUARIO_AUT_SMTP, P.SENHA_EMAIL"),
        QStringLiteral("  from KEVRA_VEN.ENTIDADE_EMAIL EE"),
        QStringLiteral("  join KEVRA_NFE.PARAMETROS P on P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral(" where EE.TIPO = 'FA'"),
        QStringLiteral("   and EE.ID_ENTIDADE in ("),
        QStringLiteral("       select CT.DESTINATARIO_ID_ENTIDADE from KEVRA_FIS.MDFE_DOCUMENTO D"),
        QStringLiteral("         join KEVRA_FIS.CTE CT on CT.ID_CTE = D.ID_CTE where D.ID_MDFE = :ID_MDFE"),
        QStringLiteral("       union select NF.ID_ENTIDADE_DEST from KEVRA_FIS.MDFE_DOCUMENTO D"),
        QStringLiteral("         join KEVRA_NFE.NOTA_FISCAL NF on NF.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL "
                       "where D.ID_MDFE = :ID_MDFE"),
        QStringLiteral("       union select D.DESTINATARIO_ID_ENTIDADE from KEVRA_FIS.MDFE_DOCUMENTO D"),
        QStringLiteral("        where D.ID_MDFE = :ID_MDFE and D.ID_CTE is null and D.ID_NOTA_FISCAL is null"),
        QStringLiteral("       union select M.EMITENTE_ID_ENTIDADE from KEVRA_FIS.MDFE M where M.ID_MDFE = :ID_MDFE)"),
        QStringLiteral(" order by EE.EMAIL"),
    };
}

QStringList TF_eDoc_Nativo::sqlEncerramentoMDFe() const {
    return TPaginaMDFe::sqlEncerramento();
}

QString TF_eDoc_Nativo::xmlExportacaoMDFe(const QString&, const QString& arquivo_mdfe) {
    return arquivo_mdfe;
}

// The DAMDFE is drawn from the stored XML; a manifest stored without one takes the file the
// component wrote when it was authorised (and keeps it in the row).
void TF_eDoc_Nativo::exportarDAMDFE(TQuery* selecao, const QString& pdf) {
    const QString chave = texto(selecao, "CHAVE_ACESSO");
    QString xml = texto(selecao, "ARQUIVO_MDFE");
    const QString arquivo =
        QDir(spdMDFe->DiretorioXmlDestinatario).filePath(os::accessKeyForFileName(chave) + QStringLiteral("-mdfe.xml"));
    // The file is a fallback for a blank column only; XML already in the row wins even when the
    // file exists.
    if (xml.trimmed().isEmpty() && QFile::exists(arquivo)) {
        xml = lerArquivo(arquivo);
        // Stored before the export, so the row keeps the XML even if drawing the PDF then fails,
        // and the next export finds it there.
        paginaMDFe->gravarXMLMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsInteger(), xml);
    }
    spdMDFe->ExportarMDFe(xml, QString(), pdf, 1);
}

void TF_eDoc_Nativo::imprimirDAMDFE(TQuery* selecao) {
    spdMDFe->ImprimirMDFe(texto(selecao, "ARQUIVO_MDFE"), QString(), preferenciaImpressao->FNomeImpressora);
}

// requisitarCancelamentoMDFe reads the aliases PROTOCOLO, FUSO and DATA_HORA_EVENTO by name, so
// they must not be renamed alone. The event time is put together as text: at 14:05:09 in a session
// at -03:00 it ends in T14:05:09-03:00. The left joins keep the manifest's row when its company or
// state has no match, and FUSO is then null. DATA_CANCELAMENTO_MDFE takes the present time when no
// cancellation date is stored, while DATA_CANCELAMENTO stays as it is.
QStringList TF_eDoc_Nativo::sqlCancelamentoMDFe() const {
    return {
        QStringLiteral(
            "select m.ID_MDFE, m.JUSTIFICATIVA_CANCELAMENTO, m.DATA_CANCELAMENTO, m.SITUACAO_MDFE, m.CHAVE_ACESSO,"),
        QStringLiteral("       m.EMITENTE_CNPJ CNPJ, NVL(m.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_MDFE,"),
        QStringLiteral("       TO_CHAR(SYSDATE, 'YYYY-MM-DD') || 'T' || TO_CHAR(SYSDATE, 'HH24:MI:SS') || "
                       "SESSIONTIMEZONE DATA_HORA_EVENTO,"),
        QStringLiteral("       E.FUSO_HORARIO FUSO, m.NUMERO_PROTOCOLO PROTOCOLO"),
        QStringLiteral("  from KEVRA_FIS.V_MDFE m"),
        QStringLiteral("  left join KEVRA_FIS.EMPRESA EMP on EMP.CODIGO_EMPRESA = m.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_MAT.ESTADO E on E.UF = EMP.UF"),
        QStringLiteral(" where m.ID_MDFE = :ID_MDFE"),
    };
}

TRespostaModo TF_eDoc_Nativo::requisitarModoMDFe(const QString& modo) {
    // Upper-casing accepts either case, but the word must come without its accent to match. Other
    // text leaves the component's mode as it was, and the flag below then reports that mode.
    const QString m = modo.toUpper();
    if (m == QLatin1String("NORMAL"))
        spdMDFe->ModoOperacao = moNormal;
    else if (m == QLatin1String("CONTINGENCIA"))
        spdMDFe->ModoOperacao = moContingencia;
    return respostaModoComponente(modo, spdMDFe->ModoOperacao != moNormal);
}

TRespostaStatus TF_eDoc_Nativo::requisitarStatusMDFe() {
    // The labels are filled before the certificate is looked at. An exception from reading the
    // expiry is not caught here, unlike in requisitarStatusCTe, and goes to the caller. An expiry
    // equal to the present moment still passes.
    statusServicoMDFe();
    // With an expired certificate the button stays off; the log keeps its lines either way.
    if (QDateTimeToDateTime(spdMDFe->VencimentoCertificado()) >= DataHoraServidor())
        return {.temporizador = TRespostaStatus::Temporizador::Ligar};
    return {};
}

// The component sends one manifest at a time, synchronously; the authorised manifest it
// writes in its destination folder goes with the reply.
QList<TRespostaEnvioMDFe> TF_eDoc_Nativo::requisitarEnvioMDFe(const QList<TEnvioMDFe>& manifestos) {
    QList<TRespostaEnvioMDFe> respostas;
    // Each manifest is converted, signed, sent and read before the next begins. An exception
    // leaves the loop, so the list is returned only when all of them have gone through.
    for (const TEnvioMDFe& envio : manifestos) {
        QString xml = spdMDFe->ConverterTx2ParaXml(textoTX2({QStringLiteral("Formato=tx2")}) + envio.tx2);
        xml = spdMDFe->AssinarMDFe(xml);
        const QString resposta = spdMDFe->EnviarMDFeSincrono(xml);
        validaException(resposta);

        TRespostaEnvioMDFe r;
        r.id_mdfe = envio.id_mdfe;
        r.chave_acesso = envio.chave_acesso;
        r.resposta = resposta;
        LerRetornoAutorizacao(resposta, r.bruto);
        // A reply that names no key is given the key of the manifest that was sent, so the result
        // can still be tied to it.
        if (r.bruto.chaveAcesso.isEmpty())
            r.bruto.chaveAcesso = envio.chave_acesso;
        const QString arquivo =
            QDir(spdMDFe->DiretorioXmlDestinatario)
                .filePath(os::accessKeyForFileName(envio.chave_acesso) + QStringLiteral("-mdfe.xml"));
        // The file is looked up by the key sent, not by the one in the reply. When there is none,
        // xmlAutorizado is simply not filled in.
        if (QFile::exists(arquivo))
            r.xmlAutorizado = lerArquivo(arquivo);
        respostas << r;
    }
    return respostas;
}

TRetornoManager TF_eDoc_Nativo::lerRespostaEnvioMDFe(const TRespostaEnvioMDFe& resposta,
                                                     const QString& descricaoFormaEmissao) {
    // Works on the reading made at sending time, so the reply is not parsed again; id_mdfe,
    // carried along in the reply, tells which manifest the result belongs to.
    return aplicarRetornoDocumento(resposta.id_mdfe, resposta.bruto, descricaoFormaEmissao);
}

TRetornoManager TF_eDoc_Nativo::consultarMDFe(const QString& chave_acesso, double id_mdfe) {
    // The raw answer is kept for requisitarResolucaoMDFe, which recognises it by the chaveAcesso
    // inside it and asks the authority again when that differs.
    ultimaConsultaMDFe_ = consultarMDFeBruto(chave_acesso);
    TRetornoManager documento;
    montarRetornoDocumento(ultimaConsultaMDFe_, id_mdfe, documento);
    return documento;
}

bool TF_eDoc_Nativo::resolucaoPendenteMDFe(TRetornoManager& consultado) {
    // Fewer situations are pending than for a CT-e: the letter P and an answer without any
    // situation. REJEITADA, for one, is not.
    return consultado.situacao == QLatin1String("P") || consultado.situacao.isEmpty();
}

TRetornoManager TF_eDoc_Nativo::requisitarResolucaoMDFe(int id_mdfe, const QString& chave_acesso) {
    // The authority's answer to the consult just made, built again from its own status code
    // rather than from the letter the first reading made of it.
    if (ultimaConsultaMDFe_.chaveAcesso != chave_acesso)
        ultimaConsultaMDFe_ = consultarMDFeBruto(chave_acesso);
    return aplicarRetornoDocumento(id_mdfe, ultimaConsultaMDFe_, QString());
}

TRetornoManager TF_eDoc_Nativo::consultarMDFeBruto(const QString& chave_acesso) {
    return LerRespostaConsulta(spdMDFe->ConsultarMDFe(chave_acesso), chave_acesso, QStringLiteral("chMDFe"));
}

void TF_eDoc_Nativo::requisitarEncerramentoMDFe(TQuery* q) {
    // The reply is not handed on, so a normal return only tells that validaException threw
    // nothing. The query must stand on a row that has the seven columns read here by name.
    validaException(spdMDFe->EncerrarMDFe(texto(q, "CHAVE_ACESSO"), texto(q, "NUMERO_PROTOCOLO"),
                                          texto(q, "DATA_HORA_EVENTO"), QStringLiteral("1"),
                                          texto(q, "DATA_ENCERRAMENTO_MDFE"), texto(q, "EMITENTE_UF_CODIGO_IBGE"),
                                          texto(q, "EMITENTE_MUNICIPIO_CODIGO"), texto(q, "FUSO_HORARIO"), QString()));
}

TRespostaCancelamento TF_eDoc_Nativo::requisitarCancelamentoMDFe(TQuery* q, const QString& justificativa) {
    // The query is expected to carry the columns of sqlCancelamentoMDFe. The authority's code is
    // passed back without being judged, whereas requisitarCancelamentoCTe throws on a code it does
    // not accept.
    const QString resposta = spdMDFe->CancelarMDFe(texto(q, "CHAVE_ACESSO"), texto(q, "PROTOCOLO"), justificativa,
                                                   texto(q, "DATA_HORA_EVENTO"), QStringLiteral("1"), texto(q, "FUSO"));
    TRetornoManager bruto;
    LerDetalheEvento(resposta, bruto);
    // The reader leaves an event's own status in the situation fields and a batch's in the
    // return fields; either is the authority's answer to this event.
    TRespostaCancelamento r;
    // With codigoRetorno empty and situacao 135 the code is 135; with both filled, codigoRetorno
    // wins. The message below is chosen by its own test in the same way.
    r.codigo = bruto.codigoRetorno.isEmpty() ? bruto.situacao : bruto.codigoRetorno;
    r.mensagem = bruto.descricaoRetorno.isEmpty() ? bruto.descricaoSituacao : bruto.descricaoRetorno;
    r.protocolo = bruto.protocoloCancelamento;
    r.dataCancelamento = bruto.dataCancelamento;
    r.comData = true;
    return r;
}

void TF_eDoc_Nativo::prepararEmailMDFe(TEmailDocumento& email) {
    const QString pasta = GetNomeDiretorioTemp();
    email.arquivoPdf = pasta + os::accessKeyForFileName(email.chave_acesso) + QStringLiteral(".pdf");
    email.arquivoXml = pasta + email.chave_acesso + QStringLiteral(".xml");
    // One text feeds both the XML file and the PDF. It has to be ready before requisitarEmailMDFe,
    // which attaches the two files by the paths set here.
    const QString conteudo = email.xml.join(QStringLiteral("\r\n"));
    gravarArquivo(email.arquivoXml, conteudo);
    spdMDFe->ExportarMDFe(conteudo, QString(), email.arquivoPdf, 1);
}

QString TF_eDoc_Nativo::requisitarEmailMDFe(TQuery* endereco, const TEmailDocumento& email) {
    // The settings must be filled before the send. The address is also passed in the call itself,
    // so each call serves the one row that endereco stands on.
    configurarEmail(spdMDFe->EmailSettings, endereco, email);
    spdMDFe->EnviaEmailXMLMDFe(email.arquivoXml, email.arquivoPdf, texto(endereco, "EMAIL"));
    return {};
}

void TF_eDoc_Nativo::statusServicoMDFe() {
    // The status requests switch the component's mode for a moment; the user's choice is put
    // back whatever happens.
    const TModoOperacao escolhido = spdMDFe->ModoOperacao;
    struct Restaura {
        TspdMDFe* componente;
        TModoOperacao modo;
        ~Restaura() { componente->ModoOperacao = modo; }
    } restaura{spdMDFe, escolhido};
    spdMDFe->ModoOperacao = moNormal;
    caixaModo.lblSefaz->setCaption(textoStatusServico([this] { return spdMDFe->StatusDoServicoMDFe(); }));
    // The contingency question is asked for every company, without the state test that
    // statusServicoCTe makes. Each mode has to be set before its request, because the request
    // itself takes no mode.
    spdMDFe->ModoOperacao = moContingencia;
    caixaModo.lblScan->setCaption(textoStatusServico([this] { return spdMDFe->StatusDoServicoMDFe(); }));
}
