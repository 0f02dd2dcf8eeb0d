// The received documents of the entry-note screen through the native centre's components: the
// DANFE of a received NF-e and the DACTE of a received CT-e are made of their stored XML (Imprime
// and Preview alike); the page opens the PDF.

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

QString TF_eDoc_Nativo::buscaDocumentoDestinado(bool nfe) const {
    return nfe ? QStringLiteral("Buscando documentos eletrônicos...")
               : QStringLiteral("Buscando documento eletrônico...");
}

QString TF_eDoc_Nativo::requisitarDocumentoDestinado(bool nfe) {
    const QString chave = campo(paginaDFe->Q_NotasDestinadas, "CHAVE_ACESSO_NFE");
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
    return pdf;
}
