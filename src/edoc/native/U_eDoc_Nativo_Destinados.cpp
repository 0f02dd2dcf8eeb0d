// The received documents of the entry-note screen through the native centre's components: the
// DANFE of a received NF-e and the DACTE of a received CT-e are made of their stored XML and
// opened as one merged PDF (Imprime and Preview alike).

#include <QDir>
#include <QFile>

#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/common/U_eDoc_NFSe.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/os/Folders.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdCTe.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"
#include "shared/U_KEVRA_Arquivos.h"

namespace {

QString campo(TQuery* q, const char* nome) {
    return q->FieldByName(QString::fromLatin1(nome))->AsString();
}

// A logo cleared for the length of one export and put back afterwards.
struct SemLogotipo {
    QString& logo;
    QString guardado;
    explicit SemLogotipo(QString& l) : logo(l), guardado(l) { logo.clear(); }
    ~SemLogotipo() { logo = guardado; }
};

}  // namespace

void TF_eDoc_Nativo::processarDocumentoDestinado() {
    RichProgresso->Clear();
    if (paginaDFe->vTipo == QLatin1String("Exportar")) {
        paginaDFe->exportarDocumentoDestinado();
        return;
    }
    const QString especie = campo(paginaDFe->Q_NotasDestinadas, "ESPECIE").toUpper();
    const bool nfe = especie == QLatin1String("NFE");
    if (!nfe && especie != QLatin1String("CTE"))
        return;
    if (!paginaDFe->abrirXMLDocumentoDestinado()) {
        MessageDlg(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"), mtWarning, mbOK);
        Abort();
    }
    exibirLog(
        nfe ? QStringLiteral("Buscando documentos eletrônicos...") : QStringLiteral("Buscando documento eletrônico..."),
        clBlack);
    const QString chave = campo(paginaDFe->Q_NotasDestinadas, "CHAVE_ACESSO_NFE");
    if (!paginaDFe->documentoDestinadoParaDesenhar())
        return;
    exibirLog((nfe ? QStringLiteral("Realizando download da NF-e ") : QStringLiteral("Realizando download da CT-e ")) +
                  campo(paginaDFe->Q_NotasDestinadas, "NOTA_ENTRADA") + QStringLiteral(" ..."),
              clBlack);
    if ((nfe && !spdNFe) || (!nfe && !spdCTe))
        throw Exception(QStringLiteral("O componente fiscal do documento eletrônico não está configurado."));
    QString xml = paginaDFe->xmlDocumentoDestinado();
    if (xml.trimmed().isEmpty()) {
        // The component's own copy of the received XML, kept in the store from now on.
        const QString pasta = nfe ? spdNFe->DiretorioXmlDestinatario : spdCTe->DiretorioXmlDestinatario;
        const QString arquivo = QDir(pasta).filePath(os::accessKeyForFileName(chave) +
                                                     (nfe ? QStringLiteral("-nfe.xml") : QStringLiteral("-cte.xml")));
        xml = edoc::lerArquivo(arquivo);
        if (!nfe) {
            // The CT-e's XML goes to the CT-e of that key through the CT-e writer.
            paginaCTe->gravarXMLCTe({xml},
                                    VarToStr(BuscaValor(QStringLiteral("KEVRA_FIS.CTE"), QStringLiteral("ID_CTE"),
                                                        QStringLiteral("CHAVE_ACESSO"), QString(), chave))
                                        .toDouble());
        } else {
            auto grava = NovaConsulta({QStringLiteral("update KEVRA_NFE.XML_MDE_EXPORTADOS set ARQUIVO_XML = :xml"),
                                       QStringLiteral(" where CHAVE_ACESSO = :chave")});
            grava->ParamByName(QStringLiteral("xml"))->SetAsBlob(xml.toUtf8());
            grava->ParamByName(QStringLiteral("chave"))->SetAsString(chave);
            grava->ExecSQL();
        }
    }
    const QString pdf = GetNomeDiretorioTemp() + os::accessKeyForFileName(chave) + QStringLiteral(".pdf");
    if (nfe) {
        // The DANFE of a received note carries no logo of ours.
        SemLogotipo semLogo(spdNFe->DanfeSettings.LogotipoEmitente);
        if (Caminho_RTM.isEmpty())
            Caminho_RTM = spdNFe->DiretorioTemplates + QStringLiteral("Danfe/retrato.rtm");
        spdNFe->ExportarDanfe(QStringLiteral("1"), xml, Caminho_RTM, 1, pdf, false);
    } else {
        SemLogotipo semLogo(spdCTe->DacteSettings.LogotipoEmitente);
        spdCTe->ExportarDACTEParaPDF(xml, spdCTe->DiretorioTemplates + QStringLiteral("Dacte/retrato.rtm"), pdf, 1);
    }
    exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), clGreen);
    AbreArquivo(JuntaPDFs({pdf}, edoc::nomePdfJuntado(nfe ? QStringLiteral("Danfe") : QStringLiteral("Dactes"))));
}
