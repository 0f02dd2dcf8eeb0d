// What the document-manager centre does otherwise than the shared screen in the documents it
// hands out: the NF-e mode read from the combo, the e-mail and XML export through the service,
// the bank slips of return notes, and the service connection and status of the page shown.

#include <QDir>

#include "edoc/common/ClienteManager.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/common/EscritoresNFe.h"
#include "edoc/manager/U_eDoc.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

using namespace edoc;

namespace {

const QString kRaizDocumentos = QStringLiteral("/ManagerAPIWeb/");

}  // namespace

// ---------------------------------------------------------------------------------------------
// XML export.

QString TF_eDoc::xmlExportacaoNFe(const QString& chave_acesso, double) {
    try {
        // The stored key names the file: one that is not a key is refused before anything is fetched.
        os::accessKeyForFileName(chave_acesso.trimmed());
        return requisitarGet(kRaizDocumentos + QStringLiteral("nfe/xml?ChaveNota=") +
                             CodificarURLManager(chave_acesso));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        falhaExportacaoXml(e.Message);
    }
}

void TF_eDoc::exportarXmlNFe(const QString& chave_acesso, const QString& pasta) {
    // The writer says "Recuperando XML"; a reply in the service's error form is refused there,
    // before a file is written. The file keeps the reply's UTF-8, which its XML declares.
    gravarArquivoXMLExportacao(chave_acesso, pasta, xmlExportacaoNFe(chave_acesso, 0));
}

QString TF_eDoc::xmlExportacaoCTe(const QString& chave_acesso, const QString&) {
    // The company's group and issuer are read afresh before the request names them.
    if (Q_Parametros->Active()) {
        Q_Parametros->Close();
        Q_Parametros->Open();
    }
    // The stored key names the file: one that is not a key is refused before anything is fetched.
    os::accessKeyForFileName(chave_acesso.trimmed());
    return requisitarGet(kRaizDocumentos + QStringLiteral("cte/xml?") + QStringLiteral("Grupo=") +
                         CodificarURLManager(texto(Q_Parametros, "EDOC_GRUPO")) + QStringLiteral("&CNPJ=") +
                         CodificarURLManager(texto(Q_Parametros, "CNPJ")) + QStringLiteral("&chavenota=") +
                         CodificarURLManager(chave_acesso));
}

void TF_eDoc::exportarXmlCTe(const QString& chave_acesso, const QString& pasta) {
    // The file keeps the reply's UTF-8, which its XML declares.
    paginaCTe->exportarXmlCTe(chave_acesso, pasta, QString());
}

// ---------------------------------------------------------------------------------------------
// Cancellation in the books.

void TF_eDoc::cancelarNotaFiscalBanco(double id_nota, const QString& justificativaNota,
                                      const QString& data_cancelamento) {
    paginaNFe->cancelarNotaFiscalBanco(id_nota, justificativaNota, data_cancelamento);
}

// ---------------------------------------------------------------------------------------------
// Bank slips of return notes.

bool TF_eDoc::notaDevolucao(double id_nota) {
    auto q = NovaConsulta({QStringLiteral("select ORIGEM from KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = :id_nota")});
    q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota);
    q->Open();
    return !q->IsEmpty() && texto(q.get(), "ORIGEM").trimmed() == QLatin1String("DE");
}

bool TF_eDoc::devolucaoEntradaBoleto(double codigo_empresa) {
    auto q = NovaConsulta({QStringLiteral("select NVL(DEVOLUCAO_ENTRADA_BOLETO, 0) DEVOLUCAO_ENTRADA_BOLETO"),
                           QStringLiteral("  from KEVRA_MAT.PARAMETRO_MATERIAIS where CODIGO_EMPRESA = :empresa")});
    q->ParamByName(QStringLiteral("empresa"))->SetAsFloat(codigo_empresa);
    q->Open();
    return !q->IsEmpty() && q->FieldByName(QStringLiteral("DEVOLUCAO_ENTRADA_BOLETO"))->AsInteger() == 1;
}

bool TF_eDoc::incluirNotaBoletos(double id_nota, double codigo_empresa) {
    return !notaDevolucao(id_nota) || devolucaoEntradaBoleto(codigo_empresa);
}

bool TF_eDoc::boletoNotaDevolucao(double id_nota, double codigo_empresa) {
    return notaDevolucao(id_nota) && devolucaoEntradaBoleto(codigo_empresa);
}

// ---------------------------------------------------------------------------------------------
// The page shown.

void TF_eDoc::ajustarAbaViagemCTe(TQuery* viagens) {
    // A company whose connection is not set up (the settings' refusal is in the log) asks no
    // status.
    btnImprime->setLeft(274);
    if (!viagens->Active() || viagens->IsEmpty())
        return;
    viagens->First();
    configurarConexaoManager(texto(viagens, "CNPJ"));
    if (btnAtualizaStatus->Enabled() && clienteManager->configurado())
        paginaCTe->atualizarStatusCTe();
}

void TF_eDoc::ajustarAbaRomaneioNFe() {
    configurarConexaoManager(QString());
    btnImprime->setLeft(274);
}

void TF_eDoc::ajustarAbaMDFe() {
    TQuery* manifestos = paginaMDFe->Q_MDFe;
    configurarConexaoManager(manifestos->Active() && !manifestos->IsEmpty() ? cnpjPrimeiroMDFe() : QString());
    if (btnAtualizaStatus->Enabled() && clienteManager->configurado())
        paginaMDFe->atualizarStatusMDFe();
    btnImprime->setLeft(351);
    btnPreview->setVisible(false);
}
