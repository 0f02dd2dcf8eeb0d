// The demo's CF-e SAT road as a person walks it: kevra-host's tax authority and services on a
// fresh demo database, the host's "CF-e SAT (frente de caixa simulada)" entry, and its buttons.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "DemoAuthority.h"
#include "HostDb.h"
#include "ScreenGallery.h"
#include "ScreenScript.h"
#include "platform/os/Shell.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"

extern "C" const char* Ex_Demo(const char* entrada);

namespace {

struct JanelaCFeSAT {
    TEdit* cupom = nullptr;
    TComboBox* conexao = nullptr;
    TRichEdit* fita = nullptr;
    TLabel* situacao = nullptr;
    QHash<QString, TButton*> botoes;

    explicit JanelaCFeSAT(TForm* janela) {
        cupom = janela->findChild<TEdit*>();
        conexao = janela->findChild<TComboBox*>();
        fita = janela->findChild<TRichEdit*>();
        for (TLabel* l : janela->findChildren<TLabel*>())
            if (l->Caption() != QLatin1String("Cupom:"))
                situacao = l;
        for (TButton* b : janela->findChildren<TButton*>())
            botoes.insert(b->Caption(), b);
    }
    // The coupon's tape after pressing the button with the coupon and connection kind chosen.
    QStringList apertar(const QString& botao, const QString& numero, int tipoConexao) {
        conexao->setItemIndex(tipoConexao);
        cupom->setText(numero);
        fita->Clear();
        botoes.value(botao)->Click();
        return fita->Lines();
    }
};

TEST(DemoCFeSAT, TheDemoCouponsAreAuthorisedThroughEachConnectionKind) {
    QTemporaryDir pasta;
    hostsim::HostDb db;
    hostsim::gallery::prepareSession(db);
    hostsim::DemoAuthority autoridade(pasta.filePath(QStringLiteral("fiscal")), pasta.path(),
                                      QStringLiteral(KEVRA_SCHEMAS_DIR "/mdfe-3.00"));
    autoridade.start(db.host());
    // The coupon's print goes to the workstation's printer: only recorded here.
    os::RecordingShell impressora;
    os::ShellGuard guarda{&impressora};

    struct Resultado {
        QStringList fita;
        QString situacao;
    };
    Resultado conexaoPDV, dataBase, reenvio;
    bool vistos = false;
    screen::ScreenScript script;
    script.expectModal<TForm>([&](TForm* janela) {
        JanelaCFeSAT j(janela);
        ASSERT_TRUE(j.cupom && j.conexao && j.fita && j.situacao);
        ASSERT_TRUE(j.botoes.contains(QStringLiteral("Enviar")) && j.botoes.contains(QStringLiteral("Reenviar")));
        vistos = true;
        conexaoPDV.fita = j.apertar(QStringLiteral("Enviar"), QStringLiteral("8450"), 0);
        conexaoPDV.situacao = j.situacao->Caption();
        dataBase.fita = j.apertar(QStringLiteral("Enviar"), QStringLiteral("8451"), 1);
        dataBase.situacao = j.situacao->Caption();
        // 8452 was left in processing: the SAT does not have it, so it goes again.
        reenvio.fita = j.apertar(QStringLiteral("Reenviar"), QStringLiteral("8452"), 0);
        reenvio.situacao = j.situacao->Caption();
        janela->setModalResult(mrOk);
    });
    const char* falha = Ex_Demo("cfe-sat");
    EXPECT_EQ(falha, nullptr) << falha;
    EXPECT_TRUE(script.satisfied());
    ASSERT_TRUE(vistos);

    for (const Resultado* r : {&conexaoPDV, &dataBase, &reenvio}) {
        const QString texto = r->fita.join(QLatin1Char('\n'));
        EXPECT_TRUE(r->fita.contains(QStringLiteral("      Autorizado o uso da CFe"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("inválid"))) << texto.toStdString();
        EXPECT_TRUE(r->situacao.startsWith(QStringLiteral("Situação: A"))) << r->situacao.toStdString();
    }
    EXPECT_TRUE(reenvio.fita.contains(QStringLiteral("Reenvio: autorizado")));
    for (int cupom : {8450, 8451, 8452}) {
        const QString sql = QStringLiteral(
                                "SELECT SITUACAO || '|' || LENGTH(CHAVE_ACESSO) FROM KEVRA_PDV.CUPOM "
                                "WHERE ID_CUPOM = %1")
                                .arg(cupom);
        EXPECT_EQ(db.scalar(sql).toString(), QStringLiteral("A|44")) << cupom;
    }
    // The SAT's local service took the company's one point-of-sale login.
    QFile log(pasta.filePath(QStringLiteral("fiscal/sat.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString pedidos = QString::fromUtf8(log.readAll());
    EXPECT_GE(pedidos.count(QStringLiteral("envia")), 3) << pedidos.toStdString();
    // Each authorised coupon was printed.
    EXPECT_GE(impressora.pedidos.size(), 3);
}

}  // namespace
