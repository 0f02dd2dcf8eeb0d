#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>

#include "HostDb.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "platform/db/TField.h"
#include "TestCertificates.h"
#include "platform/fiscal/TspdMDFe.h"
#include "edoc/factory/U_ControleTipoDocumento.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "shared/U_KEVRA.h"

// --- Through the factory, as the manifest list opens it ----------------------------------------

TEST(CentroFabrica, TheFactorysCentreShowsTheHandedOverManifestsAndFreesItselfOnClose) {
    hostsim::HostDb db;
    fakehttp::TestCertificates certificados;
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1");
    LimpaClausulaIn(16);
    InsereClausulaIn(16, 3);
    InsereClausulaIn(16, 2);

    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, 1);
    ASSERT_NE(centro, nullptr);
    QPointer<TF_eDoc_Nativo> forma = F_eDoc_Nativo;
    // Without the program's MDF-e configuration file the component has no certificate yet;
    // the test gives it one instead of writing a file other tests share.
    forma->spdMDFe->CaminhoCertificado = QString::fromStdString(certificados.clientP12File);
    forma->spdMDFe->SenhaCertificado = QString::fromStdString(certificados.clientP12Password);
    screen::ScreenScript script;
    QList<int> ids;
    QString ambiente, vencimento;
    script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
        for (f->paginaMDFe->Q_MDFe->First(); !f->paginaMDFe->Q_MDFe->Eof(); f->paginaMDFe->Q_MDFe->Next())
            ids << f->paginaMDFe->Q_MDFe->FieldByName("ID_MDFE")->AsInteger();
        ambiente = f->caixaModo.lblAmbiente->Caption();
        vencimento = f->paginaNFe->lblInfoDataCertificado->Caption();
        f->Close();
    });
    centro->gerenciarMDFe();
    QCoreApplication::processEvents();
    EXPECT_EQ(ids, (QList<int>{2, 3}));
    EXPECT_EQ(ambiente, "Homologação");
    // The label beside the caption "Data Certificado" holds the date alone.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$")).match(vencimento).hasMatch())
        << vencimento.toStdString();
    EXPECT_TRUE(forma.isNull());
    EXPECT_TRUE(script.satisfied());
    LimparParametrosEmpresa();
}
