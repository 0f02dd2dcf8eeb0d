/*
 * Tests the centre form on the demo host database: what it lists, how it opens and frees itself,
 * its EPEC monitor, its rules for selected documents, and the settings it reads. The Centro
 * fixture sets the session's user and company, creates the form through the application object and
 * watches it with a QPointer, because several tests close the form and it then releases itself.
 * Documents are handed over as ids under a numbered key, 16 for manifests and 1 for notes, filled
 * before the call that reads them. Modal forms and messages are scripted before the action that
 * opens them, and satisfied() then confirms that they came. The creation tests at the end do
 * without the fixture because they prepare their surroundings before a form exists.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "platform/vcl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/os/Folders.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "TestCertificates.h"
#include "platform/db/TField.h"
#include "platform/net/TIdHTTP.h"
#include "platform/os/TIniFile.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/fiscal/TspdMDFe.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TTimer.h"
#include "edoc/common/ClienteManager.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "shared/U_KEVRA.h"
#include "edoc/common/U_eDocPaginaMDFe.h"

#include "QtPrinters.h"

namespace {

const QString kNenhumDocumento = QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado");

// The demo host with a centre made as the factory makes it: created through the application
// object, its MDF-e component holding a signing certificate.
class Centro : public ::testing::Test {
protected:
    // The user and the company are set before the form is created, so whatever it reads while
    // being created already belongs to company 1.
    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        form = TForm::Create<TF_eDoc_Nativo>(Application);
        // QPointer turns null when the form is destroyed, which the plain pointer cannot tell.
        guarda = form;
        form->spdMDFe->CaminhoCertificado = QString::fromStdString(certificados.clientP12File);
        form->spdMDFe->SenhaCertificado = QString::fromStdString(certificados.clientP12Password);
    }
    // A form that closed itself is released only when events are processed. They run first, so
    // that guarda is up to date and the form is not freed twice.
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
    }
    // Replaces the ids handed over under key 16. The old ones are cleared first, or ids from an
    // earlier call would be listed too.
    void entrega(const QList<int>& ids) {
        LimpaClausulaIn(16);
        for (int id : ids)
            InsereClausulaIn(16, id);
    }
    // Walks the manifest query from its first record and leaves it at the end. It does not open
    // the query, so it is meant for the time while the centre shows its list.
    QList<int> listados() {
        QList<int> r;
        for (form->paginaMDFe->Q_MDFe->First(); !form->paginaMDFe->Q_MDFe->Eof(); form->paginaMDFe->Q_MDFe->Next())
            r << form->paginaMDFe->Q_MDFe->FieldByName("ID_MDFE")->AsInteger();
        return r;
    }
    // A selection of documents in the given situations and emission forms, numbered 101, 102, ...
    std::unique_ptr<TQuery> selecao(const QList<std::pair<const char*, int>>& documentos) {
        // One select from dual per document, joined with "union all", so the rules can be tested
        // without rows in the note table. The number serves as document number and note id alike.
        QStringList partes;
        int numero = 101;
        for (const auto& [situacao, forma] : documentos)
            partes << QStringLiteral(
                          "select '%1' SITUACAO, %2 FORMA_EMISSAO, %3 NUMERO_DOCUMENTO, %3 ID_NOTA_FISCAL from dual")
                          .arg(QLatin1String(situacao))
                          .arg(forma)
                          .arg(numero++);
        // With no documents there would be no SQL at all. A condition that is false for every row
        // gives an open query with the same columns and no records.
        if (partes.isEmpty())
            partes << QStringLiteral(
                "select 'A' SITUACAO, 1 FORMA_EMISSAO, 0 NUMERO_DOCUMENTO, 0 ID_NOTA_FISCAL from dual where 1 = 0");
        // Made without an owner and returned open, so the unique_ptr alone decides its lifetime.
        auto q = std::make_unique<TQuery>(nullptr);
        q->DatabaseName = QStringLiteral("Data_Base");
        q->SQL = QStringList{partes.join(QStringLiteral(" union all "))};
        q->Open();
        return q;
    }

    // Kept for the whole test, because the component is given the path of its certificate file.
    fakehttp::TestCertificates certificados;
    hostsim::HostDb db;
    // Dangles once the form has released itself; after a close, ask guarda before using it.
    TF_eDoc_Nativo* form = nullptr;
    QPointer<TF_eDoc_Nativo> guarda;
};

// Five ids go in out of order. 1 and 7 are not released manifests and drop out, and the others
// come back sorted: 2, 3, 6. The page and the buttons must fit manifests alone.
TEST_F(Centro, GerenciarMDFeListsOnlyTheReleasedManifestsHandedOverByNumberOnTheirOwnPage) {
    entrega({6, 1, 3, 2, 7});
    screen::ScreenScript script;
    QList<int> ids;
    QStringList abas;
    // Preset to the opposite of what is expected below, so the test also fails if the modal
    // callback never runs.
    bool documentos = true, certificados = true, encerra = false;
    QString rotulo;
    // Runs while gerenciarMDFe waits in its modal loop. The values are copied out because the form
    // goes away after it closes.
    script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
        ids = listados();
        abas = f->PageControl1->VisibleTabs();
        documentos = f->btnDocumentos->Visible();
        certificados = f->BtnCertificados->Visible();
        encerra = f->btnEncerra->Visible();
        rotulo = f->LblDanfeDacte->Caption();
        // Ends the modal loop; without it gerenciarMDFe would not return to the test.
        f->Close();
    });
    form->gerenciarMDFe();
    EXPECT_EQ(ids, (QList<int>{2, 3, 6}));
    EXPECT_EQ(abas, QStringList{"MDFe"});
    EXPECT_FALSE(documentos);
    EXPECT_FALSE(certificados);
    EXPECT_TRUE(encerra);
    EXPECT_EQ(rotulo, "DAMDFE");
    EXPECT_TRUE(script.satisfied());
}

TEST_F(Centro, ClosingFreesTheCentreAndANewOneStartsWithAnEmptyLogAndARunningStatusTimer) {
    entrega({2});
    screen::ScreenScript script;
    script.expectModal<TF_eDoc_Nativo>([](TF_eDoc_Nativo* f) {
        // Leaves a line in the first centre's log, so the empty log of the second one shows that
        // nothing is carried over.
        f->exibirLog("Consultando Status do Serviço...", clBlack);
        f->Close();
    });
    form->gerenciarMDFe();
    // The release is deferred to the event loop. Before this call the form may still exist and the
    // checks below would be too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(guarda.isNull());
    EXPECT_EQ(F_eDoc_Nativo, nullptr);

    auto* novo = TForm::Create<TF_eDoc_Nativo>(Application);
    EXPECT_EQ(F_eDoc_Nativo, novo);
    EXPECT_EQ(novo->RichProgresso->LineCount(), 0);
    EXPECT_TRUE(novo->TimerAtualizaStatus->Enabled());
    // 180000 ms are 3 minutes, the pause before the status button may be used again.
    EXPECT_EQ(novo->TimerAtualizaStatus->Interval(), 180000);
    // The EPEC timer must stay off in a centre that has not been shown; the monitor tests find it
    // running at show time when the company has the control.
    EXPECT_FALSE(novo->avisoContingencia->TimerStandBy->Enabled());
    // guarda watches the first centre only, so this one has to be freed here.
    novo->Free();
}

// Ids 1 and 7 are the two that the listing test sees dropped. No modal form is scripted, only the
// message, because the centre must not open.
TEST_F(Centro, GerenciarMDFeWithoutReleasedManifestsWarnsAndNeverShowsTheCentre) {
    entrega({1, 7});
    screen::ScreenScript script;
    script.expectMessage(kNenhumDocumento);
    form->gerenciarMDFe();
    EXPECT_TRUE(script.satisfied());
    // It was never shown, so it frees itself once the caller is done.
    QCoreApplication::processEvents();
    EXPECT_TRUE(guarda.isNull());
}

// The expiry check shows why the certificate cannot be read, as for every other kind, and the
// centre still opens on the manifests.
TEST_F(Centro, ACentreWhoseCertificateCannotBeReadShowsTheFailureAndOpens) {
    entrega({2});
    // Replaces the valid certificate that SetUp gave to the component.
    form->spdMDFe->CaminhoCertificado = QStringLiteral("/nao/existe.pfx");
    screen::ScreenScript script;
    // Accepts a message of whatever text and answers OK; its wording is checked at the end through
    // seen(), where comparing the start is enough.
    script.expectChoice(vcl::DialogKind::Message, mrOk);
    bool aberto = false;
    script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
        aberto = true;
        f->Close();
    });
    form->gerenciarMDFe();
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(aberto);
    // Stops the test here if no dialog was seen, since first() must not be called on an empty
    // list.
    ASSERT_FALSE(script.seen().isEmpty());
    EXPECT_TRUE(script.seen().first().text.startsWith(
        "Não foi possível localizar o certificado digital. Favor verifique o parâmetro \"caminho do certificado\"!"))
        << script.seen().first().text.toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(guarda.isNull());
}

// The timer works as a one-shot: it gives the button back and switches itself off. Fire runs its
// handler at once instead of waiting for the interval.
TEST_F(Centro, TheStatusTimerEnablesTheStatusButtonAndStops) {
    form->btnAtualizaStatus->setEnabled(false);
    form->TimerAtualizaStatus->Fire();
    EXPECT_TRUE(form->btnAtualizaStatus->Enabled());
    EXPECT_FALSE(form->TimerAtualizaStatus->Enabled());
}

// The second argument matters when the first is false: 0 turns off the document list button too,
// while 1 keeps it and the bank slip button usable with sending still off.
TEST_F(Centro, OperationButtonsFollowTheEnableProtocol) {
    form->habilitarBotoes(false, 0);
    EXPECT_FALSE(form->btnEnvia->Enabled());
    EXPECT_FALSE(form->btnAtualizaStatus->Enabled());
    EXPECT_FALSE(form->btnDocumentos->Enabled());
    form->habilitarBotoes(false, 1);
    EXPECT_FALSE(form->btnEnvia->Enabled());
    EXPECT_TRUE(form->btnDocumentos->Enabled());
    EXPECT_TRUE(form->btnGerarBoleto->Enabled());
    form->habilitarBotoes(true, 0);
    EXPECT_TRUE(form->btnEnvia->Enabled());
}

// --- EPEC monitor -------------------------------------------------------------------------

class MonitorEPEC : public Centro {
protected:
    // Inserts a note of emission form 4 whose id is also its number. The key is a fixed part of 25
    // digits, with model 55 in it, followed by the id padded with zeros to 19, which makes 44.
    void notaEPEC(int id, const char* situacao) {
        db.exec(QStringLiteral(
                    "INSERT INTO KEVRA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                    "DATA_EMISSAO, SITUACAO, FORMA_EMISSAO, CHAVE_ACESSO) VALUES (%1, 1, %1, '1', SYSDATE, '%2', 4, "
                    "'4126011122233300018155001%3')")
                    .arg(id)
                    .arg(QLatin1String(situacao))
                    .arg(id, 19, 10, QLatin1Char('0')));
    }
    // Switches the company's EPEC control on or off and sets its interval in minutes. It must run
    // before the centre is shown, since the monitor is started at that point.
    void epec(int ativa, int intervalo) {
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = %1, CONTROLE_EPEC_INTERVALO = %2 "
                               "WHERE CODIGO_EMPRESA = 1")
                    .arg(ativa)
                    .arg(intervalo));
    }
    // Shows the centre on manifest 2 and runs `enquanto` while it is open.
    void mostra(std::function<void(TF_eDoc_Nativo*)> enquanto) {
        // The caller's checks have to run inside the modal callback: once gerenciarMDFe returns,
        // the closed form may no longer be used.
        entrega({2});
        screen::ScreenScript script;
        script.expectModal<TF_eDoc_Nativo>([enquanto](TF_eDoc_Nativo* f) {
            enquanto(f);
            f->Close();
        });
        form->gerenciarMDFe();
        EXPECT_TRUE(script.satisfied());
    }
};

// At show time the monitor counts the pending notes, shows the banner with their number and starts
// a timer that counts again. Two notes in processing give "2".
TEST_F(MonitorEPEC, CountsTheCompanysModel55NotesInEPECAndHidesTheBannerOnceAuthorised) {
    epec(1, 15);
    notaEPEC(901, "P");
    notaEPEC(902, "P");
    mostra([this](TF_eDoc_Nativo* f) {
        EXPECT_TRUE(f->avisoContingencia->TimerStandBy->Enabled());
        // 15 minutes times 60 seconds times 1000 gives 900000 ms.
        EXPECT_EQ(f->avisoContingencia->TimerStandBy->Interval(), 900000);
        EXPECT_TRUE(f->avisoContingencia->pnlAlerta->Visible());
        EXPECT_EQ(f->avisoContingencia->lblTextoDocumentosPendentes->Caption(),
                  "Documentos em Contingência não Autorizados: 2 (Transmitir)");
        // Changed behind the form's back, so the banner can learn of it only through the new count
        // that Fire starts. With none left it hides.
        db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (901, 902)");
        f->avisoContingencia->TimerStandBy->Fire();
        EXPECT_FALSE(f->avisoContingencia->pnlAlerta->Visible());
    });
}

// A pending note exists here as well, so it is the company's setting and not an empty count that
// keeps the banner away.
TEST_F(MonitorEPEC, StaysOffWhenTheCompanyHasNoEPECControl) {
    epec(0, 15);
    notaEPEC(901, "P");
    mostra([](TF_eDoc_Nativo* f) {
        EXPECT_FALSE(f->avisoContingencia->TimerStandBy->Enabled());
        EXPECT_FALSE(f->avisoContingencia->pnlAlerta->Visible());
    });
}

// With the control on but an interval of 0 there is nothing to set the timer to. The user is
// warned, the timer stays off and the centre opens all the same.
TEST_F(MonitorEPEC, AnEPECControlWithoutIntervalWarnsAtShowTime) {
    epec(1, 0);
    entrega({2});
    screen::ScreenScript script;
    script.expectMessage(
        "Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor Verique!");
    // Starts as true, so the check fails if the callback does not run.
    bool timer = true;
    script.expectModal<TF_eDoc_Nativo>([&timer](TF_eDoc_Nativo* f) {
        timer = f->avisoContingencia->TimerStandBy->Enabled();
        f->Close();
    });
    form->gerenciarMDFe();
    EXPECT_FALSE(timer);
    EXPECT_TRUE(script.satisfied());
}

// --- Common services ------------------------------------------------------------------------

TEST_F(Centro, ValidaExceptionRaisesTheClassAndMessageOfAReportedException) {
    form->clienteManager->delimitador = QStringLiteral("|");
    struct Caso {
        const char* delimitador;
        const char* retorno;
        const char* mensagem;  // nullptr: nothing raised
    };
    // The second row has no second delimiter, so its class is empty and the message begins with
    // the joining blank. With an empty delimiter nothing can be split and the whole reply becomes
    // the text, again after a blank. "EXCEPTIONAL" shows that the word has to be complete.
    const Caso casos[] = {
        {"|", "EXCEPTION|EspdManNFCeStandByException|Serviço em stand-by",
         "EspdManNFCeStandByException Serviço em stand-by"},
        {"|", "EXCEPTION|sem segundo delimitador", " sem segundo delimitador"},
        {"", "exception: falhou", " exception: falhou"},
        {"|", "OK|123|autorizado", nullptr},
        // A delimiter of several characters is skipped whole.
        {"##", "Exception##EspdManLoginException##Senha inválida", "EspdManLoginException Senha inválida"},
        {"|", "\r\nEXCEPTION|EspdManMDFeException|Falha", "EspdManMDFeException Falha"},
        // Only the reply's own error form is an error: a reply or a stored XML that holds the
        // word elsewhere in its text passes.
        {"|", "123|100|Autorizado|xObs=NullPointerException no ERP", nullptr},
        {"|", "<mdfeProc><infAdic><infCpl>EXCEPTION|x|y</infCpl></infAdic></mdfeProc>", nullptr},
        {"|", "EXCEPTIONAL|carga", nullptr},
    };
    for (const Caso& c : casos) {
        form->clienteManager->delimitador = QString::fromUtf8(c.delimitador);
        const QString retorno = QString::fromUtf8(c.retorno);
        // Both methods must agree on what an error is: validaException raises it, the other one
        // only answers true or false.
        if (!c.mensagem) {
            EXPECT_NO_THROW(form->validaException(retorno)) << c.retorno;
            EXPECT_FALSE(form->validaExceptionSemRetornarExcecao(retorno));
            continue;
        }
        EXPECT_TRUE(form->validaExceptionSemRetornarExcecao(retorno));
        try {
            form->validaException(retorno);
            ADD_FAILURE() << "nothing raised for " << c.retorno;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(c.mensagem)) << c.retorno;
        }
    }
}

// Red lines are written in bold, black ones are not. For a company in another country a line with
// text also brings up a message, while an empty line is just logged.
TEST_F(Centro, TheLogWritesColouredLinesAndAbroadAlsoWarnsForEveryLineWithText) {
    form->exibirLog("passo", clBlack);
    form->exibirLog("erro", clRed);
    ASSERT_EQ(form->RichProgresso->LineCount(), 2);
    EXPECT_FALSE(form->RichProgresso->LineBold(0));
    EXPECT_TRUE(form->RichProgresso->LineBold(1));
    EXPECT_EQ(form->RichProgresso->LineColor(1), clRed);

    // Another country code is enough to make the company count as abroad, and the form created
    // before the update must notice it.
    db.exec("UPDATE KEVRA.CONFIG_KEVRA SET CODIGO_PAIS_EMPRESA = 5860");
    screen::ScreenScript script;
    script.expectMessage(
        "Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\rpasso");
    form->exibirLog("passo", clBlack);
    form->exibirLog("", clBlack);
    EXPECT_TRUE(script.satisfied());
    // Two lines from before the change and two after it: the warning comes on top of the log entry
    // and does not replace it.
    EXPECT_EQ(form->RichProgresso->LineCount(), 4);
}

// --- Selection rules ------------------------------------------------------------------------

struct Recusa {
    // Picks the method to run in the test's lambda. A name that matches none of the comparisons
    // falls through to the observations rule, so a new rule needs its own branch there.
    const char* regra;
    // Pairs of situation and emission form, passed to selecao, which numbers them from 101 in this
    // order. The numbers in the expected messages depend on it.
    QList<std::pair<const char*, int>> documentos;
    const char* mensagem;  // nullptr: allowed
};

// A refusal shows one message naming the offending documents, then aborts. In the first row A, P,
// C and D become 101 to 104; P and D may not be exported, which gives "102,104".
TEST_F(Centro, SelectionRulesRefuseNamingTheDocumentsOrTheEmptySelection) {
    // For printing, the emission form can make up for the situation: D with form 4 and P with form
    // 5 pass, while D and P with form 1 are refused as 101 and 103. For a cancellation, form 3 is
    // refused although the document is authorised, because the current mode is another one.
    const Recusa casos[] = {
        {"exporta",
         {{"A", 1}, {"P", 1}, {"C", 1}, {"D", 1}},
         "A(s) nota(s) 102,104 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
         "fiscais "
         "Autorizadas ou Canceladas! "},
        {"exporta",
         {{"", 1}},
         "A(s) nota(s) 101 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de "
         "notas fiscais Autorizadas ou Canceladas! "},
        {"exporta", {}, "Atenção! Selecione uma nota para prosseguir! "},
        {"exporta", {{"A", 1}, {"C", 1}}, nullptr},
        {"email",
         {{"G", 1}},
         "Para a(s) nota(s) 101 selecionada(s) não é permitido envio de email! Somente é permitido "
         "enviar e-mail de notas fiscais Autorizadas ou Canceladas! "},
        {"autorizada", {{"A", 1}, {"D", 4}, {"P", 5}}, nullptr},
        {"autorizada",
         {{"D", 1}, {"A", 1}, {"P", 1}},
         "Não é permitido a impressão dos Documentos da(s) nota(s) 101,103 pois somente é permitido a impressão de "
         "Documentos de notas fiscais Autorizadas ou Emitidas em Contingência! "},
        {"cte",
         {{"A", 1}, {"C", 1}},
         "Não é permitido o cancelamento da(s) CTe(s) 102 pois somente é permitido o "
         "cancelamento de CTe Autorizadas! "},
        {"cte", {}, "Atenção! Selecione uma CTe para prosseguir! "},
        {"cte",
         {{"A", 3}},
         "Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe selecionada "
         "transmitida em Contigência SCAN "},
        {"cancela",
         {{"A", 1}, {"P", 1}},
         "Não é permitido o cancelamento da(s) nota(s) 102 pois somente é permitido o "
         "cancelamento de notas fiscais Autorizadas! "},
        {"cancela",
         {{"A", 3}},
         "Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada "
         "transmitida em Contigência SCAN "},
        {"cancela", {{"A", 1}}, nullptr},
        {"observacoes", {{"D", 1}, {"A", 1}}, "Somente é permitido alterar observações de notas fiscais em digitaçao!"},
        {"observacoes", {{"A", 1}, {"C", 1}}, nullptr},
        {"observacoes", {}, "Selecione uma nota para prosseguir!"},
    };
    for (const Recusa& c : casos) {
        const QString regra = QString::fromLatin1(c.regra);
        auto q = selecao(c.documentos);
        screen::ScreenScript script;
        // Allowed rows script nothing, because they must pass without a message.
        if (c.mensagem)
            script.expectMessage(QString::fromUtf8(c.mensagem));
        auto roda = [&] {
            if (regra == "exporta")
                TPaginaDocumento::verificaSelecaoExportaXml(q.get());
            else if (regra == "email")
                form->paginaNFe->verificaSelecaoReenviarEmail(q.get(), false);
            else if (regra == "autorizada")
                TPaginaDocumento::verificaSelecaoAutorizada(q.get());
            else if (regra == "cte")
                form->paginaCTe->verificaSelecaoCancelamentoCTe(q.get());
            else if (regra == "cancela")
                form->paginaNFe->verificaSelecaoCancelamento(q.get());
            else
                form->paginaNFe->verificaSelecaoObservacoes(q.get());
        };
        // EAbort ends the operation quietly, the user having already read the reason in the
        // message.
        if (c.mensagem)
            EXPECT_THROW(roda(), EAbort) << c.regra << " " << c.mensagem;
        else
            EXPECT_NO_THROW(roda()) << c.regra;
        EXPECT_TRUE(script.satisfied()) << c.regra;
    }
}

// An authorised CT-e of form 3 (NFF) is cancelled once the CT-e mode is NFF: the CT-e's own mode
// decides, the NF-e reader would never give 3 and would refuse it forever.
TEST_F(Centro, AnNffCteIsCancelledInTheNffMode) {
    form->paginaCTe->carregarModosCTe();
    // Looked up by name, so the test does not depend on where the entry stands in the list.
    form->caixaModo.comboModo->setItemIndex(form->caixaModo.comboModo->Items().indexOf(QStringLiteral("NFF")));
    auto q = selecao({{"A", 3}});
    EXPECT_NO_THROW(form->paginaCTe->verificaSelecaoCancelamentoCTe(q.get()));
    // Back to the first mode, Normal. The same document of form 3 no longer matches the mode and
    // is refused.
    form->caixaModo.comboModo->setItemIndex(0);
    screen::ScreenScript script;
    script.expectMessage(
        "Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe selecionada transmitida em "
        "Contigência SCAN ");
    // Puts the shared query back on its document, so the second check does not depend on where the
    // first one left the cursor.
    q->First();
    EXPECT_THROW(form->paginaCTe->verificaSelecaoCancelamentoCTe(q.get()), EAbort);
    EXPECT_TRUE(script.satisfied());
}

// The note is left out of the selection with a message of its own. As it was the only one, nothing
// remains, the empty selection message follows, and the cancellation is aborted.
TEST_F(Centro, ANoteWithAReturnOccurrenceIsSkippedSoAloneItLeavesAnEmptySelection) {
    // Note 101 is the first number selecao gives. Through order 1 it is tied to the return
    // occurrence inserted next.
    db.exec(
        "INSERT INTO KEVRA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) "
        "VALUES (9001, 1, 101, 1)");
    db.exec("INSERT INTO KEVRA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_ITEM, SEQUENCIAL_PEDIDO) VALUES (1, 1)");
    auto q = selecao({{"A", 1}});
    screen::ScreenScript script;
    // The number is padded with zeros to eight digits: 101 becomes 00000101.
    script.expectMessage("Nota fiscal [00000101] \rcontem Ocorrencia de Devolução não podendo ser cancelada!");
    script.expectMessage("Atenção! Selecione uma nota para prosseguir! ");
    EXPECT_THROW(form->paginaNFe->verificaSelecaoCancelamento(q.get()), EAbort);
    EXPECT_TRUE(script.satisfied());
}

// A note in situation D would be refused when the user asks for the e-mail. The true argument says
// that the sending follows an authorisation, and the rule is then skipped.
TEST_F(Centro, EmailAfterAnAuthorisationIsNotChecked) {
    auto q = selecao({{"D", 1}});
    EXPECT_NO_THROW(form->paginaNFe->verificaSelecaoReenviarEmail(q.get(), true));
}

// Notes numbered from 501 on, all in one situation, ticked under CLAUSULA_IN key 1.
void notasSelecionadas(hostsim::HostDb& db, int quantidade, const char* situacao) {
    // Key 1 is emptied first, so the selection holds exactly the notes inserted below.
    LimpaClausulaIn(1);
    for (int i = 0; i < quantidade; ++i) {
        db.exec(QStringLiteral(
                    "INSERT INTO KEVRA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                    "DATA_EMISSAO, SITUACAO) VALUES (%1, 1, %1, '1', SYSDATE, '%2')")
                    .arg(501 + i)
                    .arg(QLatin1String(situacao)));
        InsereClausulaIn(1, 501 + i);
    }
}

// "E" stands for sending and "R" for resolving. Sending wants notes in typing and no more than 50,
// resolving wants notes in processing; a refusal shows a message and returns false instead of
// raising.
TEST_F(Centro, SendAcceptsAtMostFiftyNotesInTypingAndResolveOnlyNotesInProcessing) {
    // One more than the limit. All are in typing, so the situation rule would let them be sent and
    // only the number refuses them.
    notasSelecionadas(db, 51, "D");
    form->paginaNFe->Q_NFeSelecionada->Open();
    {
        screen::ScreenScript script;
        script.expectMessage("Atenção! Envio não permitido, selecione no máximo 50 NFe´s");
        EXPECT_FALSE(form->paginaNFe->verificaSelecaoEnvioNFe("E"));
        EXPECT_TRUE(script.satisfied());
    }
    {
        screen::ScreenScript script;
        script.expectMessage(
            "Atenção! Somente é permitido resolver NFe em Processamento!\rUtilize o botão enviar caso "
            "tenha NFe em Digitação.");
        EXPECT_FALSE(form->paginaNFe->verificaSelecaoEnvioNFe("R"));
        EXPECT_TRUE(script.satisfied());
    }
    // The same 51 notes, now in processing, may be resolved: the limit of 50 holds for sending
    // only.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P'");
    EXPECT_TRUE(form->paginaNFe->verificaSelecaoEnvioNFe("R"));
    // Puts the notes after 502 back in typing. The selection of 502 and 503 made next is then
    // mixed, and a single note in processing is enough to refuse sending.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL > 502");
    LimpaClausulaIn(1);
    InsereClausulaIn(1, 502);
    InsereClausulaIn(1, 503);
    // An open query keeps the records it read before, so it is opened again to pick up the new
    // selection.
    form->paginaNFe->Q_NFeSelecionada->Close();
    form->paginaNFe->Q_NFeSelecionada->Open();
    screen::ScreenScript script;
    script.expectMessage(
        "Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver caso tenha NFe "
        "em Processamento.");
    EXPECT_FALSE(form->paginaNFe->verificaSelecaoEnvioNFe("E"));
    EXPECT_TRUE(script.satisfied());
}

// A note on a manifest is blocked according to the manifest's situation. The same link is tried on
// manifest 3, which is authorised, and then on manifest 5, which does not block.
TEST_F(Centro, AManifestBlocksItsDocumentsUnlessTypingOrCancelled) {
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_NOTA_FISCAL) VALUES (9001, "
        "3, 2, 777)");
    EXPECT_TRUE(form->verificaMDFeDocumento(0, 777));
    // The check leaves its query open on the manifest it found, so the caller can name its
    // situation.
    EXPECT_EQ(form->paginaMDFe->Q_MDFeDocumentos->FieldByName("DESCRICAO_SITUACAO")->AsString(), "Autorizado");
    db.exec("UPDATE KEVRA_FIS.MDFE_DOCUMENTO SET ID_MDFE = 5 WHERE ID_MDFE_DOCUMENTO = 9001");
    EXPECT_FALSE(form->verificaMDFeDocumento(0, 777));
    // Note 778 is on no manifest at all, which must not block it either.
    EXPECT_FALSE(form->verificaMDFeDocumento(0, 778));
}

// The preferred printer is looked up by name in the list. An unknown name selects nothing (-1),
// and an empty name finds the empty entry at index 2.
TEST_F(Centro, TheSavedPrinterIsSelectedOnlyWhenInstalledAndAChoiceIsStored) {
    form->preferenciaImpressao->cmbImpressoras->setItems({"PDF", "Laser", ""});
    form->preferenciaImpressao->FNomeImpressora = "Matricial";
    form->preferenciaImpressao->selecionarImpressoraPreferida();
    EXPECT_EQ(form->preferenciaImpressao->cmbImpressoras->ItemIndex(), -1);
    form->preferenciaImpressao->FNomeImpressora = "";
    form->preferenciaImpressao->selecionarImpressoraPreferida();
    EXPECT_EQ(form->preferenciaImpressao->cmbImpressoras->ItemIndex(), 2);
    form->preferenciaImpressao->cmbImpressoras->setItemIndex(1);
    // Takes the chosen item's name and keeps it in two places, the field and eDOC.ini; both are
    // checked.
    form->preferenciaImpressao->gravarImpressoraPreferida();
    EXPECT_EQ(form->preferenciaImpressao->FNomeImpressora, "Laser");
    EXPECT_EQ(TIniFile(form->GetNomeDiretorioTemp() + "eDOC.ini").ReadString("NFe", "Printer", ""), "Laser");
    // The ini file is in the temporary folder and outlives the test. Left there, it would give
    // later centres "Laser" as their saved printer.
    QFile::remove(form->GetNomeDiretorioTemp() + "eDOC.ini");
}

// Host and port make up the server address, and the other settings go into one cookie header. A
// missing setting is reported in a message and does not raise.
TEST_F(Centro, TheDocumentManagerConnectionComesFromTheCompanySettingsAndRefusesAMissingOne) {
    entrega({2});
    form->paginaMDFe->Q_MDFe->Open();
    db.exec(
        "UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '8088', EDOC_GRUPO = 'G1', "
        "EDOC_USUARIO = 'admin', EDOC_SENHA = 's3nh@', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1");
    // Stored with punctuation, which the cookie must not carry: 11.222.333/0001-81 becomes
    // 11222333000181.
    db.exec("UPDATE KEVRA_FIS.EMPRESA SET CGC = '11.222.333/0001-81' WHERE CODIGO_EMPRESA = 1");
    // With an empty argument the number in the cookie is the company's own.
    form->configurarConexaoManager("");
    EXPECT_EQ(form->clienteManager->ServerURL, "http://127.0.0.1:8088");
    EXPECT_EQ(form->IdHTTP1->Request.CustomHeaders,
              QStringList{"Cookie: ManagerAPIWeb=cnpj=11222333000181&grupo=G1&usuario=admin&senha=s3nh@;"});
    EXPECT_EQ(form->delimitador(), "|");

    // The group is still required when the caller gives a tax number, as the call below does.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET EDOC_GRUPO = NULL WHERE CODIGO_EMPRESA = 1");
    screen::ScreenScript script;
    script.expectMessage(
        "Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.\r"
        "Atenção! Grupo não configurado!");
    EXPECT_NO_THROW(form->configurarConexaoManager("99888777000166"));
    EXPECT_TRUE(script.satisfied());
}

TEST_F(Centro, TheHostLogKeepsTheTextAsWritten) {
    // The quotes are the point here: put unescaped into an SQL literal, they would end it early.
    form->Registra_Log_Retorno("F_eDoc", "insert", "Retorno MDFE - 'Rejeição' do lote");
    form->Registra_Log_Retorno("F_eDoc", "insert", "Consulta MDFE - 1");
    EXPECT_EQ(db.scalar("SELECT OBSERVACAO FROM KEVRA.LOG_KEVRA WHERE FORM = 'F_eDoc' AND ACTION = 'insert' AND "
                        "OBSERVACAO LIKE 'Retorno%'")
                  .toString(),
              "Retorno MDFE - 'Rejeição' do lote");
    // The table numbers its rows itself; each row has the session's user and the server's time.
    EXPECT_EQ(db.scalar("SELECT COUNT(DISTINCT ID_LOG_KEVRA) FROM KEVRA.LOG_KEVRA WHERE FORM = 'F_eDoc' AND "
                        "USUARIO IS NOT NULL AND DATA IS NOT NULL")
                  .toInt(),
              2);
}

// Both ends of the range, 920 and 969, are accepted and 970 is already refused. With the flag
// false the issuer is not a natural person, and series 1 is free.
TEST_F(Centro, ANaturalPersonIssuerUsesOnlySeries920To969) {
    EXPECT_THROW(form->validarSerieEmitentePessoaFisica(1, true), Exception);
    EXPECT_THROW(form->validarSerieEmitentePessoaFisica(970, true), Exception);
    EXPECT_NO_THROW(form->validarSerieEmitentePessoaFisica(920, true));
    EXPECT_NO_THROW(form->validarSerieEmitentePessoaFisica(969, true));
    EXPECT_NO_THROW(form->validarSerieEmitentePessoaFisica(1, false));
}

TEST_F(Centro, FSDAIsAllowedUnlessTheCompanyForbidsItAndItsEntryIsMarkedDisabledOnce) {
    EXPECT_TRUE(form->caixaModo.permiteContingenciaFSDA(1));
    db.exec("UPDATE KEVRA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 1");
    EXPECT_FALSE(form->caixaModo.permiteContingenciaFSDA(1));
    // A company without a parameters row counts as one that forbids it.
    EXPECT_FALSE(form->caixaModo.permiteContingenciaFSDA(99));

    form->caixaModo.comboModo->setItems({"Normal", "FS-DA", "SVC-SP"});
    form->caixaModo.comboModo->setItemIndex(1);
    // This flag makes the entry get its mark; the calls below would otherwise leave the list as it
    // is.
    form->caixaModo.vPermiteContigenciaFSDA = false;
    form->caixaModo.desabilitarItemCombo(form->caixaModo.comboModo, 1, true);
    // The repeated call must not add the mark again, and index 5, beyond the three items, must be
    // ignored without an error.
    form->caixaModo.desabilitarItemCombo(form->caixaModo.comboModo, 1, true);
    form->caixaModo.desabilitarItemCombo(form->caixaModo.comboModo, 5, true);
    EXPECT_EQ(form->caixaModo.comboModo->Items(), (QStringList{"Normal", "FS-DA (Desabilitado)", "SVC-SP"}));
    // Tag is the index to go back to after a refused choice; -1 means that there is none yet.
    EXPECT_EQ(form->caixaModo.comboModo->Tag, -1);
    form->caixaModo.vPermiteContigenciaFSDA = true;
    form->caixaModo.desabilitarItemCombo(form->caixaModo.comboModo, 2, true);
    EXPECT_EQ(form->caixaModo.comboModo->Items().at(2), "SVC-SP");
}

// --- The cancellation dialog's answer ----------------------------------------------------------

TEST_F(Centro, TheCancellationDialogsAnswerReachesTheCentreAndIsWithdrawnWhenTheDialogGoes) {
    // Starts from an empty answer, so a confirmation found later can only come from this dialog.
    form->respostasCancelamento().limpar();
    auto* dialogo = new TF_eDocNFeCancelamento(form, form->paginaNFe->Q_NFeSelecionada, form->Q_ParametrosVendas, false,
                                               [this](TObject* s) { form->InformacoesDoCancelamento(s); });
    dialogo->MemoJustificativaCancelamento->setPlainText("Manifesto emitido com o veículo errado");
    screen::ScreenScript script;
    script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* d) { d->btnOK->Click(); });
    dialogo->ShowModal();
    EXPECT_TRUE(form->respostasCancelamento().confirmado);
    EXPECT_EQ(form->respostasCancelamento().justificativa, "Manifesto emitido com o veículo errado");
    dialogo->Free();
    // Freeing the dialog takes the confirmation back, so an old yes cannot be applied to a later
    // cancellation.
    EXPECT_FALSE(form->respostasCancelamento().confirmado);
}

// --- Creation settings ------------------------------------------------------------------------

TEST(CentroCriacao, AMissingPollingFileGetsItsDefaultsAndAPresentValueIsKept) {
    hostsim::HostDb db;
    QTemporaryDir programa;
    // Must come before the form is created, or it would look for the file in another folder.
    os::setHostProgramFolder(programa.path());
    const QString arquivo = QDir(programa.path()).filePath("nfeConfig.ini");
    auto* f = TForm::Create<TF_eDoc_Nativo>(Application);
    EXPECT_EQ(f->FIntervaloConsultaSefaz, 5000);
    EXPECT_EQ(f->FNumeroTentativas, 2);
    f->Free();
    {
        // Lives in a block of its own, so the ini object is gone before the next centre reads the
        // file.
        TIniFile ini(arquivo);
        EXPECT_EQ(ini.ReadString("NFe", "IntervaloConsulta", ""), "5000");
        EXPECT_EQ(ini.ReadString("NFe", "NumeroTentativas", ""), "2");
        ini.WriteString("NFe", "IntervaloConsulta", "3000");
        // With one value changed and the other removed, the second creation has to treat each on
        // its own: 3000 stays, and the missing number of attempts becomes 2 again.
        ini.DeleteKey("NFe", "NumeroTentativas");
    }
    f = TForm::Create<TF_eDoc_Nativo>(Application);
    EXPECT_EQ(f->FIntervaloConsultaSefaz, 3000);
    EXPECT_EQ(f->FNumeroTentativas, 2);
    f->Free();
    EXPECT_EQ(TIniFile(arquivo).ReadString("NFe", "IntervaloConsulta", ""), "3000");
    EXPECT_EQ(TIniFile(arquivo).ReadString("NFe", "NumeroTentativas", ""), "2");
    // The folder setting is global and the temporary folder disappears with this test, so later
    // tests must not inherit it.
    os::setHostProgramFolder(QString());
}

// The bank-slip titles text the centre keeps is its titles query's design-time SQL.
TEST(CentroCriacao, TheCentreKeepsItsTitlesQueryText) {
    // The host database has to exist before the form is created.
    hostsim::HostDb db;
    auto* f = TForm::Create<TF_eDoc_Nativo>(Application);
    // The kept text is compared with the shared SQL and then with the query's own, so changing one
    // of the three without the others fails here.
    EXPECT_EQ(f->paginaNFe->FSQLPlugBoleto, TSeguimentosNFe::sqlTitulosPlugBoleto().join('\n'));
    EXPECT_EQ(f->paginaNFe->FSQLPlugBoleto, f->Q_ParametrosPlugBoleto->SQL.join('\n'));
    f->Free();
}

}  // namespace
