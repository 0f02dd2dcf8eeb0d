// Printing and previewing through the document manager: the DANFE and the DACTE are the
// service's; a PDF is fetched from the address its print request answers and the PDFs are merged
// (qpdf) and opened or sent to the print spool by the shell, and a print goes to the service's
// printer chosen in the user's preference. A received document of the entry-note screen is
// previewed from the service's PDF or printed by the service.

#include <QFile>

#include "edoc/common/ClienteManager.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/manager/U_eDoc.h"
#include "framework/FormParts.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"

using namespace edoc;

namespace {

const QString kRaizImpressao = QStringLiteral("/ManagerAPIWeb/");

QString pedidoPdf(const QString& tipo, const QString& chave) {
    // The NF-e asks for the PDF mode by name; the CT-e takes the address form alone.
    return kRaizImpressao + tipo + QStringLiteral("/imprime?ChaveNota=") + CodificarURLManager(chave) +
           (tipo == QLatin1String("nfe") ? QStringLiteral("&url=1&ModoImpressao=PDF") : QStringLiteral("&url=1"));
}

QString pedidoImpressaoNFe(const QString& chave, const QString& impressora) {
    return kRaizImpressao + QStringLiteral("nfe/imprime?ChaveNota=") + CodificarURLManager(chave) +
           QStringLiteral("&Impressora=") + CodificarURLManager(impressora) +
           QStringLiteral("&ModoImpressao=Impressora&quantidade=1&Url=0");
}

QString pedidoImpressaoCTe(const QString& chave) {
    return kRaizImpressao + QStringLiteral("cte/imprime?ChaveNota=") + CodificarURLManager(chave) +
           QStringLiteral("&Url=2&Impressora=&ModoImpressao=impressora&quantidade=1");
}

bool contemExcecao(const QString& resposta) {
    return resposta.toUpper().contains(QLatin1String("EXCEPTION"));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One document's PDF and print.

void TF_eDoc::baixarPdfManager(const QString& tipo, const QString& chave, const QString& arquivo) {
    const QString endereco = requisitarGet(pedidoPdf(tipo, chave));
    // An error reply is no address: it is raised before anything is fetched.
    validaException(endereco);
    if (contemExcecao(endereco))
        throw Exception(endereco.trimmed());
    clienteManager->baixarPdf(endereco, arquivo);
}

void TF_eDoc::enviarImprimirUnidadeTributada() {
    auto q = NovaConsulta({
        QStringLiteral("select count(*) QTDE from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral(" where i.ID_NOTA_FISCAL in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 1)"),
        QStringLiteral("   and i.UNIDADE_MEDIDA <> i.UNIDADE_TRIBUTAVEL"),
    });
    q->Open();
    const bool imprimir = q->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0 ||
                          NomeInstalacao().toUpper() == QLatin1String("QALMERA");
    validaException(requisitarGet(kRaizImpressao + QStringLiteral("nfe/modo?ImprimirUnidadeTributada=") +
                                  (imprimir ? QStringLiteral("1") : QStringLiteral("0"))));
}

void TF_eDoc::exportarDanfe(TQuery* selecao, const QString& pdf) {
    baixarPdfManager(QStringLiteral("nfe"), texto(selecao, "CHAVE_ACESSO"), pdf);
}

void TF_eDoc::imprimirDanfe(TQuery* selecao) {
    // A refusal of the service is the note's failure, not a print.
    validaException(requisitarGet(pedidoImpressaoNFe(texto(selecao, "CHAVE_ACESSO"), impressoraManager())));
}

// ---------------------------------------------------------------------------------------------
// CT-e and trip pages.

QString TF_eDoc::exportarDACTE(TQuery* selecao) {
    const QString chave = texto(selecao, "CHAVE_ACESSO");
    const QString pdf = GetNomeDiretorioTemp() +
                        os::digitsForFileName(chave, 44, 44, QStringLiteral("Chave de acesso")) +
                        QStringLiteral(".pdf");
    // The preview goes on past a CT-e whose PDF the service does not give (its reply is an
    // error, not an address): the file's name still goes to the merge, which then fails
    // quietly, and the CT-e after it still reach the conference reports. A PDF of an earlier
    // preview is not shown in its place.
    const QString endereco = requisitarGet(pedidoPdf(QStringLiteral("cte"), chave));
    QFile::remove(pdf);
    try {
        clienteManager->baixarPdf(endereco, pdf);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
    }
    return pdf;
}

void TF_eDoc::imprimirDACTE(TQuery* selecao) {
    // Always the service's default printer; a refusal ends the run.
    validaException(requisitarGet(pedidoImpressaoCTe(texto(selecao, "CHAVE_ACESSO"))));
}

// ---------------------------------------------------------------------------------------------
// Received documents of the entry-note screen.

QString TF_eDoc::requisitarDocumentoDestinado(bool nfe) {
    return processarNotaImportada(nfe);
}

// The service's side of a received document, for the page's vTipo: the DANFE or DACTE as a PDF
// to open, or the service's print of it; a reply with an exception is logged in red and stops.
QString TF_eDoc::processarNotaImportada(bool nfe) {
    const QString chave = texto(paginaDFe->Q_NotasDestinadas, "chave_acesso_nfe");
    if (paginaDFe->vTipo == QLatin1String("Visualizar")) {
        const QString tipo = nfe ? QStringLiteral("nfe") : QStringLiteral("cte");
        const QString resposta = requisitarGet(pedidoPdf(tipo, chave));
        if (contemExcecao(resposta)) {
            exibirLog(resposta, clRed);
            Abort();
        }
        const QString pdf = GetNomeDiretorioTemp() +
                            os::digitsForFileName(chave, 44, 44, QStringLiteral("Chave de acesso")) +
                            QStringLiteral(".pdf");
        clienteManager->baixarPdf(resposta, pdf);
        return pdf;
    }
    if (paginaDFe->vTipo == QLatin1String("Imprimir")) {
        const QString resposta =
            requisitarGet(nfe ? pedidoImpressaoNFe(chave, impressoraManager()) : pedidoImpressaoCTe(chave));
        if (contemExcecao(resposta)) {
            exibirLog(resposta, clRed);
            Abort();
        }
        MessageDlg(QStringLiteral("Documento impresso na impressora padrão!"), mtInformation, mbOK);
    }
    return QString();
}
