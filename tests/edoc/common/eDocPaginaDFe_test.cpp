// The received-documents page's frame around its transport's request, with a transport that
// keeps what the log held when it was asked.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocCentro.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"

namespace {

// Runs the page's imprimir over one-row queries built from dual and compares the progress log, the
// message box and the requests received with what each case expects. The centre's page is pointed
// at a transport double that says whether it draws the document, gives the search line and copies
// the log when it is asked. That copy carries the proof of order: it has to equal the finished
// log, so both lines were written before the request and none came after it.
const QString kChave = QStringLiteral("41261211222333000181550010000071011000071015");

class CentroDestinados : public TF_eDocCentro {
public:
    using TF_eDocCentro::TF_eDocCentro;
    void gerenciarMDFe() override {}
};

class TransporteDestinados : public TTransporteDFe {
public:
    // The centre is borrowed and read at each request, so it has to be alive whenever the page
    // calls this transport.
    explicit TransporteDestinados(TF_eDocCentro* centro) : centro_(centro) {}
    bool desenhaDocumentoDestinado() const override { return desenha; }
    QString buscaDocumentoDestinado(bool nfe) const override {
        return nfe ? QStringLiteral("busca NF-e") : QStringLiteral("busca CT-e");
    }
    QString requisitarDocumentoDestinado(bool) override {
        pedidos << centro_->RichProgresso->Lines();
        return QString();
    }
    bool desenha = false;
    QList<QStringList> pedidos;

private:
    TF_eDocCentro* centro_;
};

}  // namespace

TEST(PaginaDFe, TheRequestComesAfterTheSearchAndDownloadLinesOfADocumentTheTransportCanGive) {
    hostsim::HostDb db;
    db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
    // Only kChave gets a stored XML row. The case that uses semXml with a drawing transport
    // therefore finds nothing in the store and ends in the message box.
    db.exec(QStringLiteral("INSERT INTO KEVRA_NFE.XML_MDE_EXPORTADOS (CHAVE_ACESSO, ARQUIVO_ZIP_NOME, ARQUIVO_XML) "
                           "VALUES ('%1', 'NFe%1', '<nfeProc/>')")
                .arg(kChave));
    auto* centro = TForm::Create<CentroDestinados>(Application);
    TransporteDestinados transporte(centro);
    centro->paginaDFe->transporte = &transporte;
    centro->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    const QString semXml = QStringLiteral("41261211222333000181550010000071021000071020");
    const struct {
        const char* caso;
        bool desenha;
        const char* especie;
        const char* situacao;
        QString chave;
        bool caixa;
        QStringList linhas;
    } casos[] = {
        {"fetched NF-e", false, "NFe", "Aberta", semXml, false, {"busca NF-e", "Realizando download da NF-e 7101 ..."}},
        {"drawn CT-e", true, "CTe", "Fechada", kChave, false, {"busca CT-e", "Realizando download da CT-e 7101 ..."}},
        {"drawn, the entry note still open", true, "NFe", "Aberta", kChave, false, {"busca NF-e"}},
        {"drawn, no XML in the store", true, "NFe", "Fechada", semXml, true, {}},
        {"neither NF-e nor CT-e", false, "MDFe", "Fechada", kChave, false, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        transporte.desenha = c.desenha;
        transporte.pedidos.clear();
        TQuery* q = centro->paginaDFe->Q_NotasDestinadas;
        q->Close();
        // NOTA_ENTRADA is where the 7101 of the expected download line comes from.
        q->SQL = QStringList{QStringLiteral("select 1 IMPORTADA, '%1' ESPECIE, '7101' NOTA_ENTRADA, '%2' SITUACAO, "
                                            "'%3' CHAVE_ACESSO_NFE from dual")
                                 .arg(QLatin1String(c.especie), QLatin1String(c.situacao), c.chave)};
        q->Open();
        // This line is in no expected list, so the comparison also shows that imprimir empties the
        // old log, even in the cases that expect no lines at all.
        centro->exibirLog(QStringLiteral("linha anterior"), clBlack);
        screen::ScreenScript script;
        if (c.caixa)
            script.expectMessage("Nenhum Documento Selecionado para ser Impresso!");
        centro->paginaDFe->imprimir();
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(centro->RichProgresso->Lines(), c.linhas);
        // Two expected lines mean search and download were both announced, and only then is a
        // request due. The open note stops after its search line, so it expects none.
        const bool pedido = c.linhas.size() == 2;
        ASSERT_EQ(transporte.pedidos.size(), pedido ? 1 : 0);
        if (pedido) {
            EXPECT_EQ(transporte.pedidos.first(), c.linhas);
        }
    }
    centro->Free();
    QCoreApplication::processEvents();
}
