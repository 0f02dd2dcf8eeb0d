/*
 * Drives the NF-e page of the native centre through its buttons and checks what reaches the
 * database, the log, the mail server and the printed reports. The fixture authorises three notes
 * of load 9001 in SetUp, and abrirRomaneio then opens the load modally, ticks the notes asked for,
 * runs the test's action and closes the form. Dialogs are answered by a ScreenScript, so an
 * expectation has to be registered before the click that raises its dialog. Most tests use a
 * centre subclass that records slip requests; one goes through the real slip road. Rows of
 * KEVRA.CLAUSULA_IN, grouped by key number, carry selections between the steps, and many tests
 * check what is left under those keys.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "../../platform/fiscal/FakeSmtpServer.h"
#include "../../platform/report/PdfText.h"
#include "CentroNFeTeste.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "DatabaseRoles.h"
#include "billing/forms/GeracaoBoleto.h"
#include "billing/forms/NotificacaoBoleto.h"
#include "edoc/dialogs/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "edoc/dialogs/U_eDoc_Impressao_Comprovantes.h"
#include "edoc/dialogs/U_eDoc_MensagemBoleto.h"
#include "framework/U_Preview.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/ReportExport.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TDBMemo.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/InstallationSettings.h"
#include "shared/U_KEVRA.h"

namespace {

// A native centre whose slip road only records what it was handed.
class CentroBoletosGravados : public TF_eDoc_Nativo {
public:
    using TF_eDoc_Nativo::TF_eDoc_Nativo;
    // Replaces the slip generation: it stores the request and returns true, so the caller carries
    // on as after a successful run. Key 9 is read here, during the call, because the tests expect
    // it to be empty once the operation has ended. The rows are sorted by number, which lets a
    // test compare them with a fixed ascending list.
    bool gerarBoletos(const boletos::PedidoGeracaoBoleto& pedido) override {
        pedidos.push_back(pedido);
        auto q = NovaConsulta({QStringLiteral("SELECT NUMERO FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 9 ORDER BY 1")});
        q->Open();
        QList<double> notas;
        for (; !q->Eof(); q->Next())
            notas << q->Fields().first()->AsFloat();
        // One list is added for each request, even an empty one, so chave9[i] belongs to
        // pedidos[i].
        chave9.push_back(notas);
        return true;
    }
    // The requests in the order in which the centre made them; a refused operation leaves this
    // empty.
    std::vector<boletos::PedidoGeracaoBoleto> pedidos;
    // The output notes under key 9 when each request was made.
    std::vector<QList<double>> chave9;
};

// Load 9001 with its notes 9101, 9102 (pending slips) and 9104 (paid by trade bill) authorised
// through the authority; the others still in typing.
class DocumentosNFe : public nfeteste::CentroNFe {
protected:
    // The base fixture's centre is freed and replaced by a recording one before the batch is sent,
    // so the notes are authorised through the same kind of centre the tests use. The assertion is
    // fatal: if 9104 did not reach situation A, GoogleTest skips the test body instead of running
    // it on notes in the wrong state.
    void SetUp() override {
        nfeteste::CentroNFe::SetUp();
        guarda->Free();
        QCoreApplication::processEvents();
        novo();
        // The batch is handed to enviarLoteNFe as an open query with the id, number and access key
        // of the notes; notes left out of the IN list are not sent.
        auto lote =
            NovaConsulta({QStringLiteral("select ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CHAVE_ACESSO from "
                                         "KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL in (9101, 9102, 9104)")});
        lote->Open();
        TRetornoManager retorno;
        form->paginaNFe->enviarLoteNFe(lote.get(), retorno);
        ASSERT_EQ(coluna("SITUACAO", 9104).toString(), "A");
    }
    // A new centre recording its slips, set up as the factory does.
    void novo() {
        // The three pointers refer to the same form: centro gives access to the recorded requests,
        // form is the one the fixture works with, and guarda is what the loops below test to learn
        // whether the centre still exists.
        centro = TForm::Create<CentroBoletosGravados>(Application);
        form = centro;
        guarda = form;
        form->spdNFe->LoadConfig(configuracao());
        form->spdNFe->CNPJ = QStringLiteral("11222333000181");
        form->spdNFe->UF = QStringLiteral("PR");
        form->spdNFe->CaminhoCertificado = certs.clientPkcs12;
        form->spdNFe->SenhaCertificado = nfeteste::kSenha;
        form->FIntervaloConsultaSefaz = 10;
        form->definirEsperaRecibo(10);
        form->caixaModo.lblAmbiente->setCaption(QStringLiteral("Homologação"));
    }
    // The centre on load 9001 with exactly the given notes ticked; `act` runs while it is shown.
    void abrirRomaneio(std::initializer_list<int> ids, const std::function<void(TF_eDoc_Nativo*)>& act,
                       screen::ScreenScript& script) {
        // The load is passed to the centre through key 14, which is cleared first so that 9001 is
        // the one load under it.
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 9001);
        const QList<int> marcados(ids);
        // The handler has to be in place before gerenciarRomaneio, which shows the centre. The
        // lambda takes copies of act and of the ids, while the script is shared by reference with
        // the caller, so act can register further dialogs on it while the centre is open.
        script.expectModal<TF_eDoc_Nativo>([act, marcados](TF_eDoc_Nativo* f) {
            // Everything is unticked first, so the selection is the given ids whatever the centre
            // ticked on opening. With {9104, 9106}, SEL ends as 1 on those two rows.
            f->b_DesmarcarTodos->Click();
            for (int id : marcados) {
                ASSERT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", id));
                f->paginaNFe->Q_Romaneio->Edit();
                f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
                f->paginaNFe->Q_Romaneio->Post();
            }
            act(f);
            // Closing the form ends the modal run, so what a test needs from the centre is best
            // copied inside act, as the tests do with the log and the requests.
            f->Close();
        });
        form->gerenciarRomaneio();
    }
    QString log(TF_eDoc_Nativo* f) { return f->RichProgresso->Lines().join(QLatin1Char('\n')); }
    // Counts the rows under one key of KEVRA.CLAUSULA_IN; zero means that the operation left
    // nothing there for the next one. It has nothing to do with the access key of a note.
    int chave(int n) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = %1").arg(n)).toInt();
    }

    CentroBoletosGravados* centro = nullptr;
};

// The refusal for a selection containing typing note 9106. The number and the blank at the end are
// part of the text expected from the screen.
const char* const kSomenteAutorizadas =
    "Não é permitido a impressão dos Documentos da(s) nota(s) 9106 pois somente é permitido a impressão de "
    "Documentos de notas fiscais Autorizadas ou Emitidas em Contingência! ";

}  // namespace

// A selection is refused as a whole when one of its notes is not in typing: 9104 is authorised,
// 9106 is not, and the click ends in EAbort. With 9106 and 9107, both in typing, one confirmation
// and one dialog write the same text into both output notes.
TEST_F(DocumentosNFe, ObservationsAreWrittenIntoEveryTickedOutputNote) {
    {
        // A typing note beside an authorised one is refused.
        screen::ScreenScript script;
        script.expectMessage("Somente é permitido alterar observações de notas fiscais em digitaçao!");
        abrirRomaneio(
            {9104, 9106},
            [](TF_eDoc_Nativo* f) { EXPECT_THROW(f->paginaNFe->btnObservacoesRomaneio->Click(), EAbort); }, script);
        EXPECT_TRUE(script.satisfied());
    }
    QCoreApplication::processEvents();
    // The first centre has been closed by abrirRomaneio, so the second half needs a new one;
    // pending events are handled before it is created.
    novo();
    screen::ScreenScript script;
    script.expectConfirmation(
        "Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada em todas NFe´s "
        "selecionadas.\r\nCofirma a operação?",
        IDYES);
    abrirRomaneio(
        {9106, 9107},
        [&](TF_eDoc_Nativo* f) {
            // Registered from inside the centre's own handler, just ahead of the click, because
            // the click does not return until the observation dialog has been dealt with.
            script.expectModal<TF_eDocObservacao>([](TF_eDocObservacao* d) {
                screen::typeText(d->DBMemo1, QStringLiteral("Entregar pela portaria 2"));
                d->B_GravaClick(nullptr);
            });
            f->paginaNFe->btnObservacoesRomaneio->Click();
        },
        script);
    EXPECT_TRUE(script.satisfied());
    for (int id : {9106, 9107})
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT OBSERVACOES_CORPO FROM KEVRA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = %1")
                          .arg(id))
                .toString(),
            "Entregar pela portaria 2")
            << id;
    // Note 9108 was not ticked; its null column shows that the text goes to the selection and not
    // to other notes.
    EXPECT_TRUE(db.scalar("SELECT OBSERVACOES_CORPO FROM KEVRA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = 9108").isNull());
}

// First a mixed selection is refused, with the message naming 9106 and not the authorised 9104.
// Then 9104 alone is mailed to a local SMTP server, and the address, the two attachments and the
// log line are checked.
TEST_F(DocumentosNFe, EmailResendMailsTheDanfeAndXmlToTheRecipientsBillingAddress) {
    {
        screen::ScreenScript script;
        script.expectMessage(
            "Para a(s) nota(s) 9106 selecionada(s) não é permitido envio de email! Somente é permitido enviar "
            "e-mail de notas fiscais Autorizadas ou Canceladas! ");
        abrirRomaneio(
            {9104, 9106}, [](TF_eDoc_Nativo* f) { EXPECT_THROW(f->btnReenvia->Click(), EAbort); }, script);
        EXPECT_TRUE(script.satisfied());
    }
    QCoreApplication::processEvents();
    novo();
    fiscaltest::FakeSmtpServer smtp;
    // The recipient's billing address and the sender's server settings are written before the
    // centre is opened; the port comes from the fake server, which is why the update is built at
    // run time.
    db.exec(
        "INSERT INTO KEVRA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO, TIPO_MAIL, EMAIL) VALUES "
        "(9601, 20, 'FA', 'FA', 'notas@coopcampos.com.br')");
    db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = %1, "
                           "EMAIL_REMETENTE = 'nfe@serraazul.com.br' WHERE CODIGO_EMPRESA = 1")
                .arg(smtp.port()));
    screen::ScreenScript script;
    // The two questions come in this order. Answering No to the second one keeps the slip road out
    // of the run, which the empty request list confirms at the end.
    script.expectConfirmation("Deseja reenviar o email da nota Fiscal eletrônica?", mrYes);
    // The company mails its slips: the second question, answered No.
    script.expectConfirmation("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?", mrNo);
    QString registro;
    abrirRomaneio(
        {9104},
        [&](TF_eDoc_Nativo* f) {
            f->btnReenvia->Click();
            registro = log(f);
        },
        script);
    EXPECT_TRUE(script.satisfied());
    smtp.finish();
    // The whole list is compared, so a second recipient would fail the test as much as a wrong
    // one.
    EXPECT_EQ(smtp.recipients, (std::vector<std::string>{"<notas@coopcampos.com.br>"}));
    const std::string chave = db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9104")
                                  .toString()
                                  .toStdString();
    // The attachments are recognised by their names, the note's access key followed by .pdf and
    // .xml, looked up in the raw message.
    EXPECT_NE(smtp.message.find(chave + ".pdf"), std::string::npos);
    EXPECT_NE(smtp.message.find(chave + ".xml"), std::string::npos);
    EXPECT_TRUE(registro.contains("! Nota: 9104 ! Destinatário :Cooperativa Agroindustrial Campos Gerais"))
        << registro.toStdString();
    EXPECT_TRUE(centro->pedidos.empty());
}

// Runs the slip button over three selections: one with a note not authorised, one without pending
// slips and one that yields a request. In the last, notes 9101 and 9102 become output notes 95001
// and 95002, handed over together in descending order.
TEST_F(DocumentosNFe, GenerateSlipsHandsOverTheOutputNotesWithPendingSlips) {
    const struct {
        std::initializer_list<int> notas;
        const char* mensagem;  // empty: the slip road runs
        std::vector<double> notasSaida;
    } casos[] = {
        {{9106}, kSomenteAutorizadas, {}},
        {{9104}, "Operação permitida somente para notas que possuem Boletos Pendentes!", {}},
        // The trade-bill note 9104 gets no slip; the company's notes go together.
        {{9101, 9102, 9104}, "", {95002, 95001}},
    };
    for (const auto& c : casos) {
        // A new centre is made when the one of the previous case is gone; the first case uses the
        // one SetUp created.
        if (!guarda)
            novo();
        std::vector<boletos::PedidoGeracaoBoleto> pedidos;
        screen::ScreenScript script;
        if (*c.mensagem)
            script.expectMessage(QString::fromUtf8(c.mensagem));
        QString registro;
        abrirRomaneio(
            c.notas,
            [&](TF_eDoc_Nativo* f) {
                if (*c.mensagem)
                    EXPECT_THROW(f->btnGerarBoleto->Click(), EAbort);
                else
                    f->btnGerarBoleto->Click();
                registro = log(f);
                // The requests are copied while the centre is still open, since the object may be
                // gone by the time the checks run.
                if (auto* g = dynamic_cast<CentroBoletosGravados*>(f))
                    pedidos = g->pedidos;
            },
            script);
        EXPECT_TRUE(script.satisfied()) << c.mensagem;
        if (c.notasSaida.empty()) {
            EXPECT_TRUE(pedidos.empty()) << c.mensagem;
        } else {
            // Fatal, because the next lines index the first request and an empty vector has none.
            ASSERT_EQ(pedidos.size(), 1u);
            EXPECT_EQ(pedidos[0].empresa, 1);
            EXPECT_EQ(pedidos[0].operacao, opEnviar);
            EXPECT_EQ(pedidos[0].enviaBoletoApenasSeNaoExistir, 1);
            EXPECT_EQ(std::vector<double>(pedidos[0].notas.begin(), pedidos[0].notas.end()), c.notasSaida);
            EXPECT_TRUE(registro.contains("Geração dos Boletos Concluída...")) << registro.toStdString();
        }
        // Checked after refusals as well as after the successful run: neither may leave rows that
        // a later operation would take for its own selection.
        for (int k : {7, 9})
            EXPECT_EQ(chave(k), 0) << k;
        // Lets the closed centre's pending events run before the next case tests guarda.
        QCoreApplication::processEvents();
    }
}

// One slip form for the run: the company of the last financial row (the lowest output note,
// 95001, company 1's) though 95002 is in company 2's books.
TEST_F(DocumentosNFe, DocumentsMakeOneSlipFormOfTheLastFinancialRowsCompanyAndFollowTheDuplicataLayout) {
    // The output note of 9102 belongs to company 2's books.
    db.exec("UPDATE KEVRA_MAT.NOTA_SAIDA SET CODIGO_EMPRESA = 2 WHERE SEQUENCIAL_NOTA_SAIDA = 95002");
    // A blank layout and "padrao" go on without a warning. The second layout shows its warning and
    // still reaches the slips, while XPTO is unknown and its warning ends the run with EAbort
    // before a slip request is made.
    const struct {
        const char* layout;
        const char* aviso;  // shown before the slips; empty: none
        bool refusal;       // the warning ends the run
        const char* linha;  // a red line expected in the log
    } casos[] = {
        {" ", "", false, ""},
        {"EX_EDOC_IMPRESSAO_DUPLICATA_TIRVONELA", "Não foi possível executar a impressão da(s) duplicata(s)!", false,
         ""},
        {"padrao", "", false, ""},
        {"XPTO",
         "Layout de Duplicata (XPTO) não homologado para o eDoc! Verifique os parametros de configuração do "
         "sistema.",
         true, ""},
    };
    for (const auto& c : casos) {
        // The layout is an installation setting, so it is stored before the load is opened and the
        // documents button is clicked.
        db.exec(QStringLiteral("UPDATE KEVRA.CONFIG_KEVRA SET IMPRIME_DUPLICATA = '%1'").arg(QLatin1String(c.layout)));
        if (!guarda)
            novo();
        std::vector<boletos::PedidoGeracaoBoleto> pedidos;
        screen::ScreenScript script;
        if (*c.aviso)
            script.expectMessage(QString::fromUtf8(c.aviso));
        QString registro;
        abrirRomaneio(
            {9101, 9102, 9104},
            [&](TF_eDoc_Nativo* f) {
                // The slip message is expected only when the run gets past the layout check; for
                // XPTO an expectation would stay unanswered and script.satisfied() would fail.
                if (!c.refusal)
                    script.expectModal<TF_eDoc_MensagemBoleto>([](TF_eDoc_MensagemBoleto* d) { d->btnNao->Click(); });
                if (c.refusal)
                    EXPECT_THROW(f->btnDocumentos->Click(), EAbort);
                else
                    f->btnDocumentos->Click();
                registro = log(f);
                if (auto* g = dynamic_cast<CentroBoletosGravados*>(f))
                    pedidos = g->pedidos;
            },
            script);
        EXPECT_TRUE(script.satisfied()) << c.layout;
        // The installation's own layout goes through the slip form's trade-bill report.
        EXPECT_FALSE(registro.contains(QStringLiteral("não está disponível"))) << registro.toStdString();
        if (*c.linha) {
            EXPECT_TRUE(registro.contains(QString::fromUtf8(c.linha))) << registro.toStdString();
        }
        if (c.refusal) {
            EXPECT_TRUE(pedidos.empty());
        } else {
            ASSERT_EQ(pedidos.size(), 1u) << c.layout;
            // The notes come as 95002 then 95001, so the last row is 95001 of company 1, and that
            // company is used for the whole request even though 95002 was moved to company 2.
            EXPECT_EQ(pedidos[0].empresa, 1);
            EXPECT_EQ(std::vector<double>(pedidos[0].notas.begin(), pedidos[0].notas.end()),
                      (std::vector<double>{95002, 95001}));
            EXPECT_EQ(pedidos[0].notaDevolucao, 0);
            for (const auto& p : pedidos) {
                // The documents button asks to view slips that already exist. The slip button, in
                // contrast, sends opEnviar with enviaBoletoApenasSeNaoExistir set to 1.
                EXPECT_EQ(p.operacao, opVisualizar);
                EXPECT_TRUE(p.somenteGerado);
                EXPECT_EQ(p.enviaBoletoApenasSeNaoExistir, 0);
            }
        }
        for (int k : {7, 8, 9})
            EXPECT_EQ(chave(k), 0) << c.layout << " key " << k;
        QCoreApplication::processEvents();
    }
}

// After a send or resolve the slips go again (opReenviar) only when the list's first note shows
// its typeable line; the output notes with slips are under key 9 while the slip form works, and
// keys 7 and 9 are empty afterwards.
TEST_F(DocumentosNFe, SlipsAfterASendGoAgainOnlyWhenTheFirstNoteShowsItsTypeableLine) {
    // digitavel is an SQL expression and not a plain value, hence the quotes inside the strings.
    // Null and three blanks both count as no typeable line and give opEnviar; a filled line gives
    // opReenviar.
    const struct {
        const char* digitavel;
        TOperacaoBoleto operacao;
    } casos[] = {
        {"NULL", opEnviar}, {"'   '", opEnviar}, {"'00190000090123456789012345678901234567890123'", opReenviar}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitavel);
        if (!guarda)
            novo();
        std::vector<boletos::PedidoGeracaoBoleto> pedidos;
        std::vector<QList<double>> chave9;
        screen::ScreenScript script;
        abrirRomaneio(
            {9101, 9102, 9104},
            [&](TF_eDoc_Nativo* f) {
                // The follow-up is called directly here instead of through a button, so the
                // selection step has to be run by hand first.
                f->selecionarNFe();
                // Builds the note list the follow-up expects, with the case's expression standing
                // in the LINHA_DIGITAVEL column. The order by id fixes which note is first, namely
                // 9101.
                auto notas = NovaConsulta(
                    {QStringLiteral("SELECT ID_NOTA_FISCAL, SITUACAO, CODIGO_EMPRESA, %1 LINHA_DIGITAVEL")
                         .arg(QLatin1String(c.digitavel)),
                     QStringLiteral("  FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (9101, 9102, 9104)"),
                     QStringLiteral(" ORDER BY ID_NOTA_FISCAL")});
                TSeguimentosNFe(f->paginaNFe->contextoSeguimentos()).processarBoletos(notas.get());
                // abrirRomaneio opens the centre made by novo(), so the form is known to be the
                // recording subclass.
                auto* g = static_cast<CentroBoletosGravados*>(f);
                pedidos = g->pedidos;
                chave9 = g->chave9;
            },
            script);
        ASSERT_EQ(pedidos.size(), 1u);
        EXPECT_EQ(pedidos[0].operacao, c.operacao);
        EXPECT_EQ(pedidos[0].enviaBoletoApenasSeNaoExistir, 1);
        // Key 9 as it stood during the request: the output notes of 9101 and 9102, without one for
        // 9104, which is paid by trade bill.
        EXPECT_EQ(chave9[0], (QList<double>{95001, 95002}));
        for (int k : {7, 9})
            EXPECT_EQ(chave(k), 0) << k;
        QCoreApplication::processEvents();
    }
}

// Two selected notes must open the form twice, in list order, with the selection query standing on
// the note in question each time. The global form pointer has to match the open form and be null
// again after the last one closes.
TEST_F(DocumentosNFe, CertificatesOpenTheCertificateFormOncePerSelectedNote) {
    QList<int> notas;
    screen::ScreenScript script;
    abrirRomaneio(
        {9101, 9104},
        [&](TF_eDoc_Nativo* f) {
            // Both expectations are queued before the single click, because that click opens the
            // two forms one after the other.
            for (int i = 0; i < 2; ++i)
                script.expectModal<TF_Rel_Nota_Avulsa_Certificado_Inspecao>(
                    [&, f](TF_Rel_Nota_Avulsa_Certificado_Inspecao* c) {
                        notas << f->paginaNFe->Q_NFeSelecionada->FieldByName("ID_NOTA_FISCAL")->AsInteger();
                        EXPECT_EQ(F_Rel_Nota_Avulsa_Certificado_Inspecao, c);
                        c->Close();
                    });
            f->BtnCertificados->Click();
        },
        script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(notas, (QList<int>{9101, 9104}));
    EXPECT_EQ(F_Rel_Nota_Avulsa_Certificado_Inspecao, nullptr);
}

TEST_F(DocumentosNFe, GenerateSlipsOnTheLoadStoresMailsAndPrintsThePendingSlips) {
    // The real slip road behind the centre, with its e-mails queued here and its print going to
    // an "lp" of the test's own.
    guarda->Free();
    QCoreApplication::processEvents();
    // From here the base fixture's centre is used instead of the recording one, so the slips are
    // really stored, mailed and printed.
    novoCentro();
    InstallationSettings::setFileName(hostsim::DatabaseRoles::demoSettingsFile());
    std::vector<boletos::NotificacaoBoleto> fila;
    // Takes the place of the mail queue: notifications are collected in a local vector, and true
    // tells the sender that they were accepted.
    boletos::InstalarFilaNotificacao([&fila](const boletos::NotificacaoBoleto& n) {
        fila.push_back(n);
        return true;
    });
    nfeteste::SpoolDeTeste spool;
    // Puts the global queue hook and settings file back when the test ends, also when a fatal
    // assertion leaves it early. It is declared after fila, so it is destroyed first and the hook
    // is gone before the vector it refers to.
    struct Restaura {
        ~Restaura() {
            boletos::InstalarFilaNotificacao(nullptr);
            InstallationSettings::setFileName(QString());
        }
    } restaura;

    screen::ScreenScript script;
    QString registro;
    abrirRomaneio(
        {9101, 9102},
        [&](TF_eDoc_Nativo* f) {
            f->btnGerarBoleto->Click();
            registro = log(f);
        },
        script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(registro.contains("Geração dos Boletos Concluída...")) << registro.toStdString();
    // The two notes have three receivable titles between them, so three stored slips and three
    // notifications are expected.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER IN "
                        "(95001, 95002, 95003)")
                  .toInt(),
              3);
    EXPECT_EQ(fila.size(), 3u);
    const QDir impressos = spool.impressos();
    QElapsedTimer t;
    t.start();
    // The printed file may turn up after the click has returned, so the folder is polled every 20
    // ms for up to 5 seconds. The loop ends at the first file; if none comes, the comparison below
    // fails.
    while (impressos.entryList(QDir::Files).isEmpty() && t.elapsed() < 5000)
        QThread::msleep(20);
    // The three slips reach the printer merged into one file, not as three print jobs.
    EXPECT_EQ(impressos.entryList(QDir::Files), QStringList{QStringLiteral("Merge.pdf")});
    // Nothing is pending any more: a second run says so.
    QCoreApplication::processEvents();
    novoCentro();
    screen::ScreenScript segunda;
    segunda.expectMessage("Operação permitida somente para notas que possuem Boletos Pendentes!");
    abrirRomaneio(
        {9101, 9102}, [](TF_eDoc_Nativo* f) { EXPECT_THROW(f->btnGerarBoleto->Click(), EAbort); }, segunda);
    EXPECT_TRUE(segunda.satisfied());
}

// "Comprovantes": the romaneios of the selection go under key 12; a note neither authorised nor
// cancelled, issued normally, is refused unless its category gives documents of no fiscal value;
// with a refused note nothing is offered nor printed.
TEST_F(DocumentosNFe, ReceiptsRefuseNotesNotAuthorisedUnlessTheirCategoryGivesDocumentsWithoutFiscalValue) {
    // semValidade is the value written to the category's flag; escolha says whether the receipts
    // choice is then offered or the selection is refused because of 9106.
    struct Caso {
        int semValidade;
        bool escolha;
    };
    for (const Caso& c : {Caso{0, false}, Caso{1, true}}) {
        SCOPED_TRACE(c.semValidade);
        db.exec(QStringLiteral("UPDATE KEVRA_VEN.CATEGORIA_PEDIDO SET GERA_DOC_SEM_VALIDADE_FISCAL = %1 WHERE "
                               "SEQUENCIAL_CATEGORIA_PEDIDO = 2")
                    .arg(c.semValidade));
        QCoreApplication::processEvents();
        novo();
        screen::ScreenScript script;
        abrirRomaneio(
            {9104, 9106},
            [&](TF_eDoc_Nativo* f) {
                if (c.escolha) {
                    script.expectModal<TF_eDoc_Impressao_Comprovantes>(
                        [](TF_eDoc_Impressao_Comprovantes* d) { d->B_Sair->Click(); });
                    f->btnComprovante->Click();
                } else {
                    script.expectMessage(
                        "Os Documentos 9106 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                        "Denegados!");
                    EXPECT_THROW(f->btnComprovante->Click(), EAbort);
                }
            },
            script);
        EXPECT_TRUE(script.satisfied());
        // The romaneio is under key 12 in both cases, the refused one included. Both notes belong
        // to load 9001, so there is one row and not one per note.
        EXPECT_EQ(db.scalar("SELECT MAX(NUMERO) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 12").toInt(), 9001);
        EXPECT_EQ(chave(12), 1);
    }
}

// The stub control and the loading list of the choice run headless for the note's romaneio,
// company and day, each previewed: note 4870 of load 48102.
TEST_F(DocumentosNFe, ReceiptsChoiceRunsTheStubControlAndTheLoadingListOfTheRomaneio) {
    QStringList janelas;
    QTemporaryDir pdfs;
    screen::ScreenScript script;
    // The centre is scripted by hand because abrirRomaneio is fixed to load 9001, and this test
    // needs load 48102.
    script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
        f->b_DesmarcarTodos->Click();
        ASSERT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", 48701));
        f->paginaNFe->Q_Romaneio->Edit();
        f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
        f->paginaNFe->Q_Romaneio->Post();
        // The two choices that are not under test are switched off explicitly, so exactly two
        // reports, and hence two previews, are expected.
        script.expectModal<TF_eDoc_Impressao_Comprovantes>([](TF_eDoc_Impressao_Comprovantes* d) {
            d->cbxComprovanteEntrega->setChecked(false);
            d->cbxRelacaoCanhotos->setChecked(false);
            d->cbxControleCanhoto->setChecked(true);
            d->cbxRomaneioExpedicao->setChecked(true);
            d->B_Visualiza->Click();
        });
        for (int i = 0; i < 2; ++i)
            script.expectModal<TF_Preview>([&](TF_Preview* p) {
                // The file name uses the number of texts collected so far, giving janela0.pdf and
                // janela1.pdf; the text is appended after the export, so the second preview does
                // not overwrite the first.
                const QString pdf = pdfs.filePath(QStringLiteral("janela%1.pdf").arg(janelas.size()));
                report::ReportExport::writePdf(p->ppViewer1->report(), pdf);
                janelas << reporttest::pdfPages(pdf).join(QLatin1Char('\n'));
                p->setModalResult(mrOk);
            });
        f->btnComprovante->Click();
        f->Close();
    });
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 48102);
    form->gerenciarRomaneio();
    EXPECT_TRUE(script.satisfied());
    // Fatal, since both entries are indexed next. The order matters too: the stub control is
    // previewed first and the loading list second.
    ASSERT_EQ(janelas.size(), 2);
    EXPECT_TRUE(janelas[0].contains("Colar Canhoto - 4870")) << janelas[0].toStdString();
    EXPECT_TRUE(janelas[1].contains("Expedição - Romaneio:")) << janelas[1].toStdString();
    EXPECT_TRUE(janelas[1].contains("48102"));
}

// The stub relation of the choice: one stub per selected note with its access key in Code 128;
// a cancelled note is marked.
TEST_F(DocumentosNFe, ReceiptsStubRelationPrintsEachSelectedNoteWithItsKey) {
    // The situation is changed straight in the table, so 9101 counts as cancelled here without a
    // cancellation being sent to the authority.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 9101");
    QString pdf;
    QTemporaryDir pdfs;
    screen::ScreenScript script;
    abrirRomaneio(
        {9101, 9104},
        [&](TF_eDoc_Nativo* f) {
            script.expectModal<TF_eDoc_Impressao_Comprovantes>([](TF_eDoc_Impressao_Comprovantes* d) {
                d->cbxComprovanteEntrega->setChecked(false);
                d->B_Visualiza->Click();
            });
            script.expectModal<TF_Preview>([&](TF_Preview* p) {
                pdf = pdfs.filePath(QStringLiteral("canhotos.pdf"));
                report::ReportExport::writePdf(p->ppViewer1->report(), pdf);
                p->setModalResult(mrOk);
            });
            f->btnComprovante->Click();
        },
        script);
    EXPECT_TRUE(script.satisfied());
    // Key 13 holds one row per selected note, unlike key 12 in the test above, which holds the
    // romaneios.
    EXPECT_EQ(chave(13), 2);
    const QString texto = reporttest::pdfPages(pdf).join(QLatin1Char('\n'));
    for (const char* esperado : {"Relação de Canhotos", "No. 9101", "No. 9104", "SÉRIE : 1", "Nota Cancelada"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // Exactly one mark for two stubs: 9101 carries it and the authorised 9104 does not.
    EXPECT_EQ(texto.count(QStringLiteral("Nota Cancelada")), 1);
    // The bars cannot be checked through the extracted text, so the pages are rendered at 200 dpi
    // to PNG files starting with "p", and the codes are read back from the images.
    reporttest::run(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), pdf, pdfs.filePath("p")});
    QStringList chaves;
    for (const QString& png : QDir(pdfs.path()).entryList({QStringLiteral("p*.png")}))
        chaves += reporttest::decodeBarcodes(pdfs.filePath(png));
    // Both lists are sorted because the order in which codes are decoded need not follow the order
    // of the notes; the comparison still catches a missing, extra or wrong key.
    chaves.sort();
    QStringList esperadas;
    for (int nota : {9101, 9104})
        esperadas +=
            db.scalar(
                  QStringLiteral("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1").arg(nota))
                .toString();
    esperadas.sort();
    EXPECT_EQ(chaves, esperadas);
}
