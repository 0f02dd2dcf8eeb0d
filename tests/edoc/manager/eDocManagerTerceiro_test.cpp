/*
 * Sends one outside carrier's manifest through the document manager form against a simulated
 * manager service on the loopback address, and checks which party is named along the way. Set-up
 * starts the simulator, points company 1's parameters at it, loads the demo rows and leaves
 * manifest 9401 as the selection. The test then opens the modal form under a script and compares
 * three results: the manifest's row in the database, the document the simulator kept and the
 * requests it received.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include "DocumentManagerSimulator.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/common/EdocParametros.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/manager/U_eDoc.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"

namespace {

const QString kSenhaTerceiro = QStringLiteral("Terc#2026");

// The demo's outside-carrier manifest 9401 (Rodoviário Planalto, emitter entity 10) of
// company 1, handed to the document manager.
class ManagerTerceiro : public ::testing::Test {
protected:
    void SetUp() override {
        hostsim::DocumentManagerSimulator::Options o;
        o.senha = kSenhaTerceiro;
        servico = std::make_unique<hostsim::DocumentManagerSimulator>(o);
        // The service has to be running before the UPDATE below, which writes its port into the
        // company's parameters.
        servico->start();
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        db.exec(QStringLiteral(
                    "UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                    "EDOC_GRUPO = 'KEVRA', EDOC_USUARIO = 'kevra', EDOC_SENHA = '%2', EDOC_DELIMITADOR = '|' "
                    "WHERE CODIGO_EMPRESA = 1")
                    .arg(servico->port())
                    .arg(kSenhaTerceiro));
        // The demo's own data script, as kevra-host loads it.
        QFile f(QStringLiteral(KEVRA_SOURCE_DIR "/hostsim/host/integracoes/terceiro.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A statement ends only where a semicolon closes its line, so one inside a line does not
        // split it. Comment and blank lines are then dropped, and a piece made of nothing else is
        // not executed.
        for (const QString& sql : QString::fromUtf8(f.readAll()).split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
            QStringList linhas;
            for (const QString& linha : sql.split(QLatin1Char('\n')))
                if (!linha.trimmed().startsWith(QStringLiteral("--")) && !linha.trimmed().isEmpty())
                    linhas << linha;
            if (!linhas.isEmpty())
                db.exec(linhas.join(QLatin1Char('\n')));
        }
        // Key 16 is emptied first, so that 9401 is its only entry when the form opens.
        LimpaClausulaIn(16);
        InsereClausulaIn(16, 9401);
    }
    void TearDown() override {
        // Pending events are delivered while the form still exists; the QPointer is null if it has
        // already gone, which prevents a second Free.
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
        LimparParametrosEmpresa();
    }
    QVariant coluna(const char* nome) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 9401").arg(QLatin1String(nome)));
    }

    std::unique_ptr<hostsim::DocumentManagerSimulator> servico;
    hostsim::HostDb db;
    QPointer<TF_eDoc> guarda;
};

}  // namespace

// The carrier's manifest is the carrier's document: its text names the carrier as emitter, the
// service is asked as the carrier, and it authorises what the carrier issued.
TEST_F(ManagerTerceiro, AnOutsideCarriersManifestIsSentAndAskedAsTheCarrier) {
    // Created as the factory creates it for a company whose messenger is "M", and sent from
    // its "Envia" button.
    CarregarParametrosEmpresa(1);
    F_eDoc = nullptr;
    Application->CreateForm(F_eDoc);
    TF_eDoc* form = F_eDoc;
    guarda = form;
    IImplementsEdoc* centre = form;
    screen::ScreenScript script;
    // The script is registered before gerenciarMDFe opens the form, because that call returns only
    // once the modal form has been closed.
    script.expectModal<TF_eDoc>([&](TF_eDoc* f) {
        EXPECT_EQ(f->paginaMDFe->Q_MDFe->FieldByName("ID_MDFE")->AsInteger(), 9401);
        f->btnEnvia->Click();
        f->Close();
    });
    centre->gerenciarMDFe();
    EXPECT_TRUE(script.satisfied());

    const QString log = form->RichProgresso->Lines().join('\n');
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log.toStdString();
    const QString chave = coluna("CHAVE_ACESSO").toString();
    ASSERT_EQ(chave.size(), 44) << log.toStdString();
    // An access key starts with the state (2 digits) and the year and month (4), so the 14 digits
    // of the CNPJ start at index 6.
    EXPECT_EQ(chave.mid(6, 14), "44555666000181") << "the key carries the carrier's CNPJ";
    const auto doc = servico->documento(chave);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->cnpj, "44555666000181");
    EXPECT_TRUE(coluna("ARQUIVO_TX2").toString().contains("CNPJ_26=44555666000181"));
    const auto pedidos = servico->requisicoes();
    // Without this check an empty list would let the loop below pass with nothing compared.
    ASSERT_FALSE(pedidos.isEmpty());
    for (const auto& p : pedidos)
        EXPECT_TRUE(p.cookie.startsWith("ManagerAPIWeb=cnpj=44555666000181&")) << p.caminho.toStdString();
}
