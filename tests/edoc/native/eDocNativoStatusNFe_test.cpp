#include <gtest/gtest.h>

#include "CentroNFeTeste.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTimer.h"

// The NF-e service status of the native centre (company 1, PR, whose contingency authoriser is
// SVC-RS): the labels' texts, the SVC query, the user's mode kept, and the refresh button.

namespace {

using StatusNFe = nfeteste::CentroNFe;

QString log(TF_eDoc_Nativo* f) {
    return f->RichProgresso->Lines().join(QLatin1Char('\n'));
}

}  // namespace

TEST_F(StatusNFe, TheLabelsShowTheServiceAndItsContingencyAuthoriserWithoutChangingTheMode) {
    const struct {
        const char* status;  // empty: the authority cannot be reached
        const char* sefaz;
        const char* scan;
    } casos[] = {
        {"107", "Serviço em operação", "Status do serviço não consultado - SEFAZ em Operação"},
        {"108", "Servico Paralisado Momentaneamente", "Servico Paralisado Momentaneamente"},
        {"", "Não foi possível verificar o status do serviço", "Não foi possível verificar o status do serviço"},
    };
    for (const auto& c : casos) {
        if (*c.status)
            simulador->setServiceStatus(QString::fromLatin1(c.status), QByteArray(c.status) == "107"
                                                                           ? QStringLiteral("Servico em Operacao")
                                                                           : QStringLiteral("Servico Paralisado "
                                                                                            "Momentaneamente"));
        else
            simulador->stop();
        form->spdNFe->ModoOperacao = TspdNFe::moEPEC;
        EXPECT_NO_THROW(form->statusServicoNFe()) << c.status;
        EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), QString::fromUtf8(c.sefaz)) << c.status;
        EXPECT_EQ(form->caixaModo.lblScan->Caption(), QString::fromUtf8(c.scan)) << c.status;
        EXPECT_EQ(form->spdNFe->ModoOperacao, TspdNFe::moEPEC) << c.status;
    }
}

TEST_F(StatusNFe, TheRefreshAsksOnceUntilItsTimerAndSkipsPaperAndEpecModes) {
    form->prepararModosNFe();
    // In EPEC and FS-DA the refresh asks nothing.
    for (const char* modo : {"EPEC", "FS-DA"}) {
        form->caixaModo.comboModo->Clear();
        form->caixaModo.comboModo->AddItem(QString::fromLatin1(modo));
        form->caixaModo.comboModo->setItemIndex(0);
        form->caixaModo.lblSefaz->setCaption(QStringLiteral("antes"));
        form->btnAtualizaStatus->setEnabled(true);
        form->paginaNFe->atualizarStatusNFe();
        EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), "antes") << modo;
        EXPECT_TRUE(form->btnAtualizaStatus->Enabled()) << modo;
    }
    form->carregarModosNFe();
    form->caixaModo.comboModo->setItemIndex(0);
    form->btnAtualizaStatus->setEnabled(true);
    form->TimerAtualizaStatus->setEnabled(false);
    form->exibirLog(QStringLiteral("linha anterior"), clBlack);
    form->paginaNFe->atualizarStatusNFe();
    EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), "Serviço em operação");
    // The certificate is valid: the timer gives the button back later and the log is cleared.
    EXPECT_FALSE(form->btnAtualizaStatus->Enabled());
    EXPECT_TRUE(form->TimerAtualizaStatus->Enabled());
    EXPECT_EQ(log(form), QString());
    // While the button is off nothing is asked.
    form->caixaModo.lblSefaz->setCaption(QStringLiteral("antes"));
    form->paginaNFe->atualizarStatusNFe();
    EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), "antes");
    form->TimerAtualizaStatusTimer(nullptr);
    EXPECT_TRUE(form->btnAtualizaStatus->Enabled());
}

// Each state's virtual contingency authoriser is offered by its list; a state in neither list (a
// foreign or mistyped one) is offered none and the caption stays.
TEST_F(StatusNFe, TheModeListOffersTheStatesOwnContingencyAuthoriserOnly) {
    const struct {
        const char* uf;
        QStringList modos;
        const char* legenda;
    } casos[] = {
        {"SP", {"Normal", "SVC-AN", "EPEC"}, "Situação SVC-AN"},
        {"BA", {"Normal", "SVC-RS", "EPEC"}, "Situação SVC-RS"},
        {"EX", {"Normal", "EPEC"}, "Situação anterior"},
        {"", {"Normal", "EPEC"}, "Situação anterior"},
    };
    for (const auto& c : casos) {
        form->caixaModo.Label22->setCaption(QStringLiteral("Situação anterior"));
        form->spdNFe->UF = QString::fromLatin1(c.uf);
        form->carregarModosNFe();
        EXPECT_EQ(form->caixaModo.comboModo->Items(), c.modos) << c.uf;
        EXPECT_EQ(form->caixaModo.Label22->Caption(), QString::fromUtf8(c.legenda)) << c.uf;
    }
}
