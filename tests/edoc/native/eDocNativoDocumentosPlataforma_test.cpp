// "Documentos" on the romaneio page when the company's account collects through the bank-slip
// platform: the platform registers the selection's titles and the slips it renders are
// printed; the host's own slip form is not used.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CentroNFeTeste.h"
#include "PlugBoletoSimulator.h"
#include "ScreenScript.h"
#include "TestCertificates.h"
#include "billing/forms/GeracaoBoleto.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/Shell.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/InstallationSettings.h"
#include "shared/U_KEVRA.h"

namespace {

const char* const kCnpjSh = "12345678000195";
const char* const kTokenSh = "5a4b3c2d1e0f69788796a5b4c3d2e1f0";

// A native centre that records what reaches its host slip form and waits for no platform.
class CentroPlataforma : public TF_eDoc_Nativo {
public:
    using TF_eDoc_Nativo::TF_eDoc_Nativo;
    bool gerarBoletos(const boletos::PedidoGeracaoBoleto& pedido) override {
        pedidos.push_back(pedido);
        return true;
    }
    void ajustarSeguimentos(TContextoSeguimentos& c) override { c.esperaPlugBoleto = 0; }
    std::vector<boletos::PedidoGeracaoBoleto> pedidos;
};

// Load 9950 of the follow-ups: notes 9951 and 9952 authorised, one open title each on account
// 8500, which is on the platform; both platform environments on loopback.
class DocumentosPlataforma : public nfeteste::CentroNFe {
protected:
    void SetUp() override {
        nfeteste::CentroNFe::SetUp();
        guarda->Free();
        QCoreApplication::processEvents();
        centro = novoCentroDe<CentroPlataforma>();
        const QString ini = xml->filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("[Integracoes]\nTempoLimiteRest=5000\nCertificadosConfiaveis=" + tls.caFile +
                 "\n[PlugBoleto]\nEnderecoProducao=" + producao.baseUrl() +
                 "\nEnderecoHomologacao=" + sandbox.baseUrl() + "\nEnderecoImpressaoProducao=" + producao.baseUrl() +
                 "\nEnderecoImpressaoHomologacao=" + sandbox.baseUrl() + "\nCnpjSoftwareHouse=" + kCnpjSh +
                 "\nTokenSoftwareHouse=" + kTokenSh + "\n")
                    .c_str());
        f.close();
        InstallationSettings::setFileName(ini);
        db.exec(
            "UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A', ARQUIVO_NFE = '<nfeProc/>' WHERE ID_NOTA_FISCAL IN "
            "(9951, 9952)");
    }
    void TearDown() override {
        InstallationSettings::setFileName(QString());
        nfeteste::CentroNFe::TearDown();
    }
    int chave(int n) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = %1").arg(n)).toInt();
    }
    // The centre on load 9950 with every note ticked; `act` runs while it is shown.
    void noRomaneio(const std::function<void(TF_eDoc_Nativo*)>& act) {
        screen::ScreenScript script;
        script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
            for (f->paginaNFe->Q_Romaneio->First(); !f->paginaNFe->Q_Romaneio->Eof();
                 f->paginaNFe->Q_Romaneio->Next()) {
                f->paginaNFe->Q_Romaneio->Edit();
                f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
                f->paginaNFe->Q_Romaneio->Post();
            }
            act(f);
            f->Close();
        });
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 9950);
        form->gerenciarRomaneio();
        EXPECT_TRUE(script.satisfied());
    }

    fakehttp::TestCertificates tls;
    hostsim::PlugBoletoSimulator producao{kCnpjSh, kTokenSh, tls.serverCertFile, tls.serverKeyFile, "producao"};
    hostsim::PlugBoletoSimulator sandbox{kCnpjSh, kTokenSh, tls.serverCertFile, tls.serverKeyFile, "sandbox"};
    os::RecordingShell shell;
    os::ShellGuard guardaShell{&shell};
    CentroPlataforma* centro = nullptr;
};

}  // namespace

TEST_F(DocumentosPlataforma, TheAccountsRoadDecidesWhatDocumentosDoes) {
    const struct {
        const char* caso;
        const char* conta;  // the account's platform id and remittance kind
        size_t boletos;     // slips registered on the platform
    } casos[] = {
        {"an account on the platform", "ID_CONTA_PLUGBOLETO = 'pb-conta-8500', TIPO_REMESSA = 'CNAB400'", 2},
        {"a platform remittance kind", "ID_CONTA_PLUGBOLETO = NULL, TIPO_REMESSA = 'PA'", 2},
        {"a remittance kind of no road", "ID_CONTA_PLUGBOLETO = NULL, TIPO_REMESSA = 'XX'", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        db.exec(QStringLiteral("UPDATE KEVRA_FIN.CONTA_CORRENTE SET %1 WHERE SEQUENCIAL_CONTA_CORRENTE = 8500")
                    .arg(QLatin1String(c.conta)));
        db.exec(
            "UPDATE KEVRA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL WHERE SEQUENCIAL_TITULO_RECEBER "
            "IN (8501, 8502)");
        const size_t antes = producao.slips().size();
        shell.pedidos.clear();
        if (!guarda)
            centro = novoCentroDe<CentroPlataforma>();
        QString registro;
        std::vector<boletos::PedidoGeracaoBoleto> pedidos;
        noRomaneio([&](TF_eDoc_Nativo* f) {
            f->btnDocumentos->Click();
            registro = f->RichProgresso->Lines().join(QLatin1Char('\n'));
            pedidos = static_cast<CentroPlataforma*>(f)->pedidos;
        });
        EXPECT_TRUE(pedidos.empty()) << "the host's slip form is not the platform's road";
        EXPECT_EQ(producao.slips().size() - antes, c.boletos) << registro.toStdString();
        if (c.boletos) {
            EXPECT_TRUE(registro.contains("Integração PlugBoleto. Incluindo boletos, Aguarde..."))
                << registro.toStdString();
            ASSERT_EQ(shell.pedidos.size(), 1) << registro.toStdString();
            EXPECT_TRUE(shell.pedidos.first().conteudo.startsWith("%PDF")) << "the merged slips";
        } else {
            EXPECT_TRUE(registro.trimmed().isEmpty()) << registro.toStdString();
            EXPECT_TRUE(shell.pedidos.isEmpty());
        }
        for (int k : {7, 8, 9, 10, 12, 13})
            EXPECT_EQ(chave(k), 0) << "key " << k;
        QCoreApplication::processEvents();
    }
}

// The slips of the authorised notes that the e-mail resend asks for are the host's own only for
// an account of that kind: on a platform account nothing reaches the host's slip form, and keys
// 7 and 9 are left empty.
TEST_F(DocumentosPlataforma, TheResendsSlipsAreTheHostsOnlyOnAnAccountOfThatKind) {
    db.exec(
        "UPDATE KEVRA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = NULL, TIPO_REMESSA = 'PA' WHERE "
        "SEQUENCIAL_CONTA_CORRENTE = 8500");
    QString registro;
    std::vector<boletos::PedidoGeracaoBoleto> pedidos;
    noRomaneio([&](TF_eDoc_Nativo* f) {
        f->paginaNFe->gerarBoletosAutorizadas(f->selecionarNFe(), opReenviar);
        registro = f->RichProgresso->Lines().join(QLatin1Char('\n'));
        pedidos = static_cast<CentroPlataforma*>(f)->pedidos;
    });
    EXPECT_TRUE(pedidos.empty());
    EXPECT_FALSE(registro.contains("Iniciando geração e envio dos Boletos...")) << registro.toStdString();
    for (int k : {7, 9})
        EXPECT_EQ(chave(k), 0) << "key " << k;
}
