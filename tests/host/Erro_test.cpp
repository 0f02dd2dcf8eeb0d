#include <gtest/gtest.h>

#include "Exception.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "TApplication.h"
#include "TClipboard.h"
#include "TMemo.h"
#include "TMenuItem.h"
#include "TQuery.h"
#include "TSpeedButton.h"
#include "U_Erro.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

namespace {

class ErrorDialog : public ::testing::Test {
protected:
    hostsim::HostDb host;
    TF_Erro* dialog = nullptr;
    void SetUp() override {
        dialog = TForm::Create<TF_Erro>(nullptr);
        Application->OnException = [this](TObject* s, const Exception& e) { dialog->Translate(s, e); };
    }
    void TearDown() override {
        Application->OnException = nullptr;
        dialog->Free();
    }
    int inconsistencias() {
        return host.scalar(QStringLiteral("select count(*) from kevra_fis.inconsistencia_contabilizacao")).toInt();
    }
    void registra(const char* descricao) {
        host.exec(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA(1, 10, 'NF', '123', '%1'); END;")
                      .arg(QString::fromLatin1(descricao)));
    }
};

TEST_F(ErrorDialog, HandlerExceptionIsShownTranslatedAndCopiedInFiveLines) {
    screen::ScreenScript script;
    script.expectModal<TF_Erro>([](TF_Erro* e) {
        EXPECT_EQ(e->Memo1->Text(), QStringLiteral("Registro já cadastrado (KEVRA.PK_X)."));
        e->Copiarinformaestcnicas1->Click();
        e->SpeedButton1->Click();
    });
    const QString ora = QStringLiteral("ORA-00001: unique constraint (KEVRA.PK_X) violated");
    EXPECT_FALSE(Application->Run(nullptr, [&] { throw EDatabaseError(ora); }));
    EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("****** Mensagem Exibida ******\r\nRegistro já cadastrado (KEVRA.PK_X).\r\n\r\n"
                                                    "****** Mensagem Técnica ******\r\n") + ora);
}

TEST_F(ErrorDialog, EmptyTranslationStillShowsTheDialog) {
    screen::ScreenScript script;
    script.expectModal<TF_Erro>([](TF_Erro* e) {
        EXPECT_EQ(e->Memo1->Text(), QString());
        e->setModalResult(mrOk);
    });
    dialog->Translate(nullptr, Exception(QStringLiteral("   ")));
}

TEST_F(ErrorDialog, OnlineAccountingListsAndClearsTheInconsistencies) {
    registra("Conta contabil nao encontrada");
    registra("Centro de custo inativo");
    screen::ScreenScript script;
    script.expectModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia* f) {
        EXPECT_EQ(f->Q_Inconsistencia->RecordCount(), 2);
        EXPECT_EQ(inconsistencias(), 2);
        f->setModalResult(mrOk);
    });
    dialog->Translate(nullptr, Exception(QStringLiteral("ORA-20100: CTB_ONLINE falha na contabilização")));
    EXPECT_EQ(inconsistencias(), 0);
}

TEST_F(ErrorDialog, OnlineAccountingWithNothingRecordedShowsNothing) {
    screen::ScreenScript script;  // any dialog or modal form fails the test
    dialog->Translate(nullptr, Exception(QStringLiteral("CTB_ONLINE")));
    EXPECT_EQ(inconsistencias(), 0);
}

TEST_F(ErrorDialog, OnlineAccountingClearsAlsoWhenTheListingFails) {
    registra("Conta contabil nao encontrada");
    screen::ScreenScript script;
    script.expectModal<TF_ProcessarContabilizacaoInconsistencia>(
        [](TF_ProcessarContabilizacaoInconsistencia*) { throw Exception(QStringLiteral("falha da listagem")); });
    EXPECT_THROW(dialog->Translate(nullptr, Exception(QStringLiteral("CTB_ONLINE"))), Exception);
    EXPECT_EQ(inconsistencias(), 0);
}

}  // namespace
