#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include "../../platform/fiscal/FiscalTestSupport.h"
#include "../../platform/report/PdfText.h"
#include "CteAuthoritySimulator.h"
#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "ScreenScript.h"
#include "edoc/common/AverbacaoSeguroCTe.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "edoc/tx2/Tx2Texto.h"
#include "framework/U_Preview.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdCTe.h"
#include "platform/fiscal/TspdMDFe.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/ReportExport.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TDBMemo.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/U_KEVRA.h"

namespace {

const QString kSenha = QStringLiteral("s3nh@-A1");

// The demo host with trip 30 handed to a native centre whose CT-e component holds the
// company's certificate, and a tax authority of its own over mutual TLS.
class PaginaCTe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kSenha);
    }
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override {
        simulador = std::make_unique<hostsim::CteAuthoritySimulator>(hostsim::CteAuthoritySimulator::Options{
            certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_SCHEMAS_DIR "/cte-4.00/")});
        simulador->start();
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        xml = std::make_unique<QTemporaryDir>();
        const QString ini = xml->filePath(QStringLiteral("cteConfig.ini"));
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write(hostsim::CteAuthoritySimulator::componentConfiguration(
                    simulador->baseUrl(), xml->filePath(QStringLiteral("xml")), certs.caCert)
                    .toUtf8());
        f.close();
        form = TForm::Create<TF_eDoc_Nativo>(Application);
        guarda = form;
        form->spdCTe->LoadConfig(ini);
        form->spdCTe->CNPJ = QStringLiteral("11222333000181");
        form->spdCTe->UF = QStringLiteral("PR");
        form->spdCTe->CaminhoCertificado = certs.clientPkcs12;
        form->spdCTe->SenhaCertificado = kSenha;
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 30);
        form->PageControl1->setActivePage(form->paginaCTe->TabSheetViagem);
        form->paginaCTe->TabSheetViagem->setTabVisible(true);
        form->paginaCTe->Q_Viagem->Close();
        form->paginaCTe->Q_Viagem->Open();
        form->paginaCTe->carregarModosCTe();
        form->caixaModo.comboModo->setItemIndex(0);
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
    }

    // Ticks exactly these CT-e of the trip list.
    void marcar(const QList<int>& ids) {
        TQuery* q = form->paginaCTe->Q_Viagem;
        for (q->First(); !q->Eof(); q->Next()) {
            q->Edit();
            q->FieldByName("SEL")->SetAsInteger(ids.contains(q->FieldByName("ID_CTE")->AsInteger()) ? 1 : 0);
            q->Post();
        }
    }
    QVariant coluna(const char* nome, int id) {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM KEVRA_FIS.CTE WHERE ID_CTE = %2").arg(QLatin1String(nome)).arg(id));
    }
    // The trip page of trip 48 (the romaneio's), exactly these CT-e ticked.
    void marcarViagem48(const QList<int>& ids) {
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 48);
        form->paginaCTe->Q_Viagem->Close();
        form->paginaCTe->Q_Viagem->Open();
        marcar(ids);
    }
    // What the CT-e 4.00 schema says of a document, written into the test's folder; empty when
    // it passes.
    QString esquema(const QString& documento, const QString& nome, const char* xsd) {
        const QString arquivo = xml->filePath(nome);
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + arquivo;
        f.write(documento.toUtf8());
        f.close();
        QProcess lint;
        lint.setProcessChannelMode(QProcess::MergedChannels);
        lint.start("xmllint", {"--noout", "--schema",
                               QStringLiteral(KEVRA_SCHEMAS_DIR "/cte-4.00/") + QLatin1String(xsd), arquivo});
        if (!lint.waitForFinished(30000))
            return QStringLiteral("xmllint did not finish");
        return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAll());
    }
    QStringList log() { return form->RichProgresso->Lines(); }
    QString texto() { return log().join('\n'); }
    int linha(const QString& inicio) {
        for (int i = 0; i < log().size(); ++i)
            if (log().at(i).startsWith(inicio))
                return i;
        return -1;
    }
    void cancela(const QString& justificativa) {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
        script.expectModal<TF_eDocNFeCancelamento>([justificativa](TF_eDocNFeCancelamento* d) {
            d->MemoJustificativaCancelamento->setPlainText(justificativa);
            d->btnOK->Click();
        });
        form->paginaCTe->cancelarCTeFacade();
        EXPECT_TRUE(script.satisfied());
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    std::unique_ptr<hostsim::CteAuthoritySimulator> simulador;
    hostsim::HostDb db;
    std::unique_ptr<QTemporaryDir> xml;
    TF_eDoc_Nativo* form = nullptr;
    QPointer<TF_eDoc_Nativo> guarda;
};

}  // namespace

TEST_F(PaginaCTe, TripCteAreSentInTheOrderShownAndTheRefusedOneIsSkipped) {
    // The list shows the trip's CT-e by descending number; 3001 to 3003 are ticked, the paper CT
    // and the authorised one are not.
    form->paginaCTe->cxGridDBTViagem->ColumnByFieldName("NUMERO_DOCUMENTO")->setSortOrder(soDescending);
    form->enviarFacade();

    EXPECT_EQ(coluna("SITUACAO", 91).toString(), "A") << texto().toStdString();
    EXPECT_EQ(coluna("SITUACAO", 93).toString(), "A") << texto().toStdString();
    EXPECT_EQ(coluna("SITUACAO", 92).toString(), "D");
    EXPECT_EQ(coluna("SITUACAO", 94).toString(), "D");
    EXPECT_EQ(simulador->receptions(), 2);
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", 91).toString().size(), 15);
    EXPECT_FALSE(coluna("DATA_AUTORIZACAO", 93).isNull());
    EXPECT_EQ(coluna("USUARIO_TRANSMISSAO", 93).toString(), "DEMO");
    EXPECT_TRUE(coluna("ARQUIVO_TX2", 91).toString().startsWith("incluirCTe"));

    // Sent in the displayed order; the refused CT-e has its reason in red and is not sent.
    const int primeiro = linha("CTe 3003 enviado a SEFAZ.");
    const int segundo = linha("CTe 3001 enviado a SEFAZ.");
    ASSERT_GE(primeiro, 0) << texto().toStdString();
    EXPECT_LT(primeiro, segundo);
    EXPECT_EQ(linha("CTe 3002 enviado"), -1);
    const QString chave92 = coluna("CHAVE_ACESSO", 92).toString();
    const int recusa = linha("ERRO TAG CTe " + chave92 + ".O campo Valor Imposto ICMS deverá ser preenchido.");
    ASSERT_GE(recusa, 0) << texto().toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(recusa), clRed);
    EXPECT_EQ(form->RichProgresso->LineColor(linha("CTe: 000003001 : Resultado:")), clGreen) << texto().toStdString();

    // The authorised XML (the CT-e with its protocol) is stored and is what the schema accepts.
    const QString proc = coluna("ARQUIVO_CTE", 91).toString();
    ASSERT_TRUE(proc.contains("<cteProc")) << proc.left(300).toStdString();
    EXPECT_EQ(esquema(proc, QStringLiteral("proc.xml"), "procCTe_v4.00.xsd"), QString());

    // The insurance run after the send reopens the list with the CT-e of its selection query
    // ticked: the pending registrations, none here.
    TQuery* lista = form->paginaCTe->Q_Viagem;
    ASSERT_TRUE(lista->Locate("ID_CTE", 93));
    EXPECT_EQ(lista->FieldByName("SEL")->AsInteger(), 0);
}

TEST_F(PaginaCTe, AnAuthorisedCteIsCancelledWithTheAuthorityAndInTheBooks) {
    marcar({91});
    form->enviarFacade();
    ASSERT_EQ(coluna("SITUACAO", 91).toString(), "A") << texto().toStdString();

    marcar({91});
    cancela(QStringLiteral("Frete cancelado pelo tomador do servico"));
    EXPECT_EQ(coluna("SITUACAO", 91).toString(), "C") << texto().toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_CANCELAMENTO", 91).toString().size(), 15);
    EXPECT_EQ(coluna("JUSTIFICATIVA_CANCELAMENTO", 91).toString(), "Frete cancelado pelo tomador do servico");
    EXPECT_TRUE(coluna("XML_CANCELAMENTO", 91).toString().contains("procEventoCTe"));
    EXPECT_EQ(simulador->statusOf(coluna("CHAVE_ACESSO", 91).toString()), "101");
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.CTE_CANCELAMENTO_LIVROS WHERE ID_CTE = 91 AND TIPO = 'C'").toInt(),
        1);
    EXPECT_TRUE(log().contains("Evento registrado e vinculado a CT-e")) << texto().toStdString();
}

// The books' cancellation of a CT-e with no justification held takes the CT-e's own, or the
// default text, as the justification the event and the row then carry.
TEST_F(PaginaCTe, ABlankJustificationBecomesTheCtesOwnOrTheDefault) {
    const struct {
        const char* guardada;  // nullptr: the CT-e has none
        const char* esperada;
    } casos[] = {
        {nullptr, "Erro na Digitação da Nota Fiscal"},
        {"Frete em duplicidade no sistema", "Frete em duplicidade no sistema"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperada);
        db.exec(c.guardada ? QStringLiteral("UPDATE KEVRA_FIS.CTE SET JUSTIFICATIVA_CANCELAMENTO = '%1' "
                                            "WHERE ID_CTE = 93")
                                 .arg(QString::fromUtf8(c.guardada))
                           : QStringLiteral("UPDATE KEVRA_FIS.CTE SET JUSTIFICATIVA_CANCELAMENTO = NULL "
                                            "WHERE ID_CTE = 93"));
        form->respostasCancelamento().informar(QStringLiteral("  "), QString(), 0, 0, 0, true);
        TQuery* q = form->paginaCTe->Q_CancelamentoCTe;
        q->Close();
        q->ParamByName("id_cte")->SetAsFloat(93);
        q->Open();
        form->paginaCTe->cancelarCTeBanco(93, q->FieldByName("DATA_CANCELAMENTO_CTE")->AsString());
        EXPECT_EQ(form->respostasCancelamento().justificativa, QString::fromUtf8(c.esperada));
        EXPECT_TRUE(form->respostasCancelamento().confirmado);
    }
}

// On a workstation whose clock is UTC, the cancellation event carries that clock's time and
// offset, not the state's.
TEST_F(PaginaCTe, TheCancellationEventCarriesTheOffsetOfTheWorkstationsClock) {
    const fiscaltest::WorkstationZone utc("UTC0");
    marcar({91});
    form->enviarFacade();
    ASSERT_EQ(coluna("SITUACAO", 91).toString(), "A") << texto().toStdString();
    marcar({91});
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
    cancela(QStringLiteral("Frete cancelado pelo tomador do servico"));
    const QDateTime depois = QDateTime::currentDateTimeUtc().addSecs(1);
    ASSERT_EQ(coluna("SITUACAO", 91).toString(), "C") << texto().toStdString();
    const QString evento = simulador->eventTime(coluna("CHAVE_ACESSO", 91).toString(), QStringLiteral("110111"));
    EXPECT_TRUE(evento.endsWith(QStringLiteral("+00:00"))) << evento.toStdString();
    const QDateTime pedido = QDateTime::fromString(evento, Qt::ISODate);
    ASSERT_TRUE(pedido.isValid()) << evento.toStdString();
    EXPECT_GE(pedido.toUTC(), antes);
    EXPECT_LE(pedido.toUTC(), depois);
}

TEST_F(PaginaCTe, ACteIssuedOutsideTheSystemIsCancelledWithoutAnEvent) {
    marcar({95});
    cancela(QStringLiteral("Documento emitido em outro sistema por engano"));
    EXPECT_EQ(coluna("SITUACAO", 95).toString(), "C") << texto().toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.CTE_CANCELAMENTO_LIVROS WHERE ID_CTE = 95").toInt(), 1);
    EXPECT_TRUE(simulador->statusOf(coluna("CHAVE_ACESSO", 95).toString()).isEmpty());
    EXPECT_GE(linha("CTe emitido fora do sistema: cancelado no sistema, nenhum evento enviado"), 0)
        << texto().toStdString();
}

// While a CT-e cancellation runs (the reasons dialog and the events) the action buttons are
// disabled; they are enabled again when it ends, however it ends.
TEST_F(PaginaCTe, ACancellationDisablesTheButtonsUntilItEnds) {
    const QList<TSpeedButton*> botoes{form->btnEnvia,   form->btnResolve, form->btnCancela, form->btnImprime,
                                      form->btnPreview, form->btnExporta, form->btnReenvia};
    const struct {
        const char* caso;
        int cte;
        int resposta;  // 0: the selection is refused before the question
    } casos[] = {{"not confirmed", 95, mrNo}, {"cancelled", 95, mrYes}, {"refused", 91, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        marcar({c.cte});
        // A cancellation starts with the buttons enabled; the other cases end with them enabled
        // even though something had disabled them.
        form->habilitarBotoes(c.resposta == mrYes, 0);
        screen::ScreenScript script;
        QStringList ativosNoDialogo;
        if (c.resposta == 0)
            script.expectMessage(
                "Não é permitido o cancelamento da(s) CTe(s) 3001 pois somente é permitido o "
                "cancelamento de CTe Autorizadas! ");
        else
            script.expectConfirmation("Deseja realmente Cancelar esta(s) CTe(s)?", c.resposta);
        if (c.resposta == mrYes)
            script.expectModal<TF_eDocNFeCancelamento>([&](TF_eDocNFeCancelamento* d) {
                for (TSpeedButton* b : botoes)
                    if (b->Enabled())
                        ativosNoDialogo << b->Name;
                d->MemoJustificativaCancelamento->setPlainText(QStringLiteral("Documento emitido em outro sistema"));
                d->btnOK->Click();
            });
        try {
            form->paginaCTe->cancelarCTeFacade();
        } catch (const EAbort&) {
        }
        EXPECT_TRUE(script.satisfied());
        EXPECT_TRUE(ativosNoDialogo.isEmpty()) << ativosNoDialogo.join(' ').toStdString();
        for (TSpeedButton* b : botoes)
            EXPECT_TRUE(b->Enabled()) << b->Name.toStdString();
    }
    EXPECT_EQ(coluna("SITUACAO", 95).toString(), "C") << texto().toStdString();
}

TEST_F(PaginaCTe, ChecksBeforeSendResolveAndCancel) {
    // Only CT-e in typing go; a resolve outside the normal mode is refused before any consult.
    marcar({95});
    {
        screen::ScreenScript script;
        script.expectMessage(
            "Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão "
            "resolver caso tenha CTe em Processamento.");
        form->enviarFacade();
        EXPECT_TRUE(script.satisfied());
    }
    form->caixaModo.comboModo->setItemIndex(1);  // FS-DA
    {
        screen::ScreenScript script;
        script.expectMessage("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
        form->resolverFacade();
        EXPECT_TRUE(script.satisfied());
    }
    // FS-DA without a reason is refused.
    marcar({91});
    {
        screen::ScreenScript script;
        script.expectMessage("Atenção! Informe o motivo da Contingência para prosseguir! ");
        form->enviarFacade();
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(simulador->receptions(), 0);
    // A CT-e in typing is not cancelled; the invalidation is refused on the trip page.
    {
        screen::ScreenScript script;
        script.expectMessage(
            "Não é permitido o cancelamento da(s) CTe(s) 3001 pois somente é permitido o "
            "cancelamento de CTe Autorizadas! ");
        EXPECT_THROW(form->paginaCTe->cancelarCTeFacade(), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
    {
        screen::ScreenScript script;
        script.expectMessage(
            "A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de "
            "produção o serviço de Inutilização de CT-e será desativado pela SEFAZ conforme Norma "
            "Técnica 2023.001");
        form->inutilizarFacade();
        EXPECT_TRUE(script.satisfied());
    }
}

// A value is read where it first stands in the table of codes: "SS" only across "RS" and "SC",
// "S" at the start of "SP".
// The key follows the emission form: its 35th digit and its check digit; a key computed again
// with its own form is itself (demo keys carry valid check digits).
TEST(ChaveFormaEmissaoCTe, TheKeyCarriesTheFormAndItsCheckDigit) {
    const QString normal = QStringLiteral("41261211222333000181570010000048031000480371");
    EXPECT_EQ(chaveComFormaEmissaoCTe(normal, 1), normal);
    const QString fsda = chaveComFormaEmissaoCTe(normal, 5);
    EXPECT_EQ(fsda.left(34), normal.left(34));
    EXPECT_EQ(fsda.mid(34, 1), "5");
    EXPECT_EQ(fsda.mid(35, 8), normal.mid(35, 8));
    EXPECT_EQ(fsda.right(1), "4");
    EXPECT_EQ(chaveComFormaEmissaoCTe(fsda, 1), normal);
    // Not a CT-e key: a manifest's (model 58), a short or blank text stay as they are.
    const QString mdfe = QStringLiteral("41261211222333000181580010000000011000000019");
    for (const QString& outra : {mdfe, QStringLiteral("4126121122"), QString()})
        EXPECT_EQ(chaveComFormaEmissaoCTe(outra, 5), outra);
}

TEST(ValidarUF, AValueCountsWhereItFirstStandsInTheTable) {
    const struct {
        const char* uf;
        bool valida;
    } casos[] = {{"", true},    {"sp", true},  {"FN", true}, {"RO", true},
                 {"EX", false}, {"SS", false}, {"S", true},  {"SPX", false}};
    for (const auto& c : casos)
        EXPECT_EQ(validarUF(QString::fromLatin1(c.uf)), c.valida) << c.uf;
}

// After a send the ticks are the CT-e sent: one the person unticked before pressing stays
// unticked, though the list reads it as ticked.
TEST_F(PaginaCTe, AfterASendOnlyTheSentCteAreTickedAgain) {
    marcar({91});
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    ASSERT_EQ(coluna("SITUACAO", 91).toString(), "A") << texto().toStdString();
    EXPECT_EQ(coluna("SITUACAO", 93).toString(), "D");
    QList<int> marcados;
    TQuery* lista = form->paginaCTe->Q_Viagem;
    for (lista->First(); !lista->Eof(); lista->Next())
        if (lista->FieldByName("SEL")->AsInteger() == 1)
            marcados << lista->FieldByName("ID_CTE")->AsInteger();
    EXPECT_EQ(marcados, (QList<int>{91}));
}

// Two ticked CT-e of one number in two series: each goes once, with its own row.
TEST_F(PaginaCTe, TwoCteOfOneNumberInTwoSeriesAreEachSentOnce) {
    const QString antiga = coluna("CHAVE_ACESSO", 93).toString();
    const QString chave = chaveComFormaEmissaoCTe(antiga.left(22) + "002000003001" + antiga.mid(34), 1);
    db.exec(QStringLiteral("UPDATE KEVRA_FIS.CTE SET NUMERO_DOCUMENTO = 3001, SERIE = '2', CHAVE_ACESSO = '%1' "
                           "WHERE ID_CTE = 93")
                .arg(chave));
    form->paginaCTe->Q_Viagem->Close();
    form->paginaCTe->Q_Viagem->Open();
    marcar({91, 93});
    form->enviarFacade();
    EXPECT_EQ(coluna("SITUACAO", 91).toString(), "A") << texto().toStdString();
    EXPECT_EQ(coluna("SITUACAO", 93).toString(), "A") << texto().toStdString();
    EXPECT_EQ(simulador->receptions(), 2);
}

// Resolve on CT-e left in processing: one the authority is still processing stays so and is
// said so; one the authority never received goes back to typing.
TEST_F(PaginaCTe, ResolveKeepsACteTheAuthorityIsStillProcessing) {
    // Demo CT-e 4803 was sent and the authority is still processing it; 3001 it never received.
    simulador->registerCte(coluna("CHAVE_ACESSO", 4803).toString(), QString(), QStringLiteral("105"));
    marcarViagem48({4803});
    screen::ScreenScript script;  // no message box
    form->resolverFacade();
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(coluna("SITUACAO", 4803).toString(), "P") << texto().toStdString();
    const int emProcessamento = linha("CTe: 000004803 : Resultado: 105  Lote em processamento");
    ASSERT_GE(emProcessamento, 0) << texto().toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(emProcessamento), clRed);
    EXPECT_FALSE(texto().contains("encontrou problemas")) << texto().toStdString();

    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 91");
    form->paginaCTe->Q_Viagem->Close();
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 30);
    form->paginaCTe->Q_Viagem->Open();
    marcar({91});
    form->resolverFacade();
    EXPECT_EQ(coluna("SITUACAO", 91).toString(), "D") << texto().toStdString();
    EXPECT_GE(linha("CTe: 000003001 : Resultado: 217"), 0) << texto().toStdString();
}

const QString kChave4821 = QStringLiteral("41261211222333000181570010000048211000482119");

// The demo trip's CT-e, each with its own tax data, written in the form in force (one in FS-DA
// contingency): the text's values are the rows', the technical responsible's hash is over the
// key the document carries, and the component's XML passes the CT-e 4.00 schema.
TEST_F(PaginaCTe, TheDemoCteCarryTheirOwnTaxDataAndAHashOverTheirOwnKey) {
    const QString csrt = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 1, "
                           "CSRT_RESP_TECNICO = '%1' WHERE CODIGO_EMPRESA = 1")
                .arg(csrt));
    db.exec("UPDATE KEVRA_VEN.ENTIDADE SET NAOCONTRIBUINTE_ICMS = 1 WHERE ID_ENTIDADE = 21");
    // The previous CT-e of 4826's trip order; a key 4826 kept on itself does not count beside them.
    const QString anterior1 = db.scalar(
                                    "SELECT CHAVE_ACESSO FROM KEVRA_FIS.VIAGEM_PEDIDO_DOCANTERIOR WHERE "
                                    "ID_VIAGEM_PEDIDO_DOCANTERIOR = 4826")
                                  .toString();
    const QString anterior2 = db.scalar(
                                    "SELECT CHAVE_ACESSO FROM KEVRA_FIS.VIAGEM_PEDIDO_DOCANTERIOR WHERE "
                                    "ID_VIAGEM_PEDIDO_DOCANTERIOR = 4827")
                                  .toString();
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_DOCANTERIOR (ID_CTE_DOCANTERIOR, ID_CTE, CHAVE_ACESSO) VALUES (4826, 4826, "
        "'41261299888777000100570010000000011000000019')");
    const struct {
        int id;
        int modo;  // item of the mode list: 0 Normal, 1 FS-DA
        const char* tpEmis;
        QStringList linhas;
        QStringList ausentes;
        // What the case changes in the host's data first, and puts back after.
        const char* antes = nullptr;
        const char* depois = nullptr;
    } casos[] = {
        {4801,
         0,
         "1",
         {"cst_613=20", "pRedBC_614=20.00", "vBC_615=2000.00", "vICMS_617=240.00", "vICMSDeson_522=60.00",
          "cBenef_523=PR830001", "CRT_1573=3", "indIEToma_1406=1"},
         {"SEM CBENEF", "indSN_635"}},
        {4802,
         0,
         "1",
         {"cst_618=40", "vICMSDeson_524=144.00", "cBenef_525=PR810002", "indIEToma_1406=9", "vBC_135=5000.00",
          "vICMS_136=600.00", "vBCST_137=1000.00", "vST_138=150.00"},
         {"SEM CBENEF"}},
        {4801, 1, "5", {"tpEmis_15=5", "xJust_603=Falha de comunicação com a SEFAZ"}, {}},
        // A simplified-regime company writes the indicator alone, without the CST's group.
        {4801,
         0,
         "1",
         {"indSN_635=1"},
         {"cst_613", "vBC_615", "vICMSDeson_522"},
         "UPDATE KEVRA_FIS.EMPRESA SET ICMS_SIMPLES_NACIONAL = 1 WHERE CODIGO_EMPRESA = 1",
         "UPDATE KEVRA_FIS.EMPRESA SET ICMS_SIMPLES_NACIONAL = 0 WHERE CODIGO_EMPRESA = 1"},
        // A substitute of an authorised CT-e taken by another party, interstate to a final
        // consumer, under the consumption-tax reform with a deferred state IBS.
        {4822,
         0,
         "1",
         {"tpCTE_18=3", "chcte_452=K4821", "indAlteraToma_1412=1",
          "refNFe_454=41261233444555000181550010000048011048010004", "vBCUFFim_676=2000.00", "pICMSUFFim_677=18.00",
          "pICMSInter_678=12.00", "vICMSUFFim_680=120.00", "vICMSUFIni_681=0.00", "pFCPUFFim_682=2.00",
          "vFCPUFFim_683=40.00", "infAdFisco_267=Partilha do ICMS para a UF de destino", "CST_1580=000",
          "cClassTrib_1581=000001", "vBC_1582=2000.00", "pIBSUF_1583=0.1000", "pDif_1584=10.0000", "vDif_1585=0.20",
          "vIBSUF_1589=1.80", "pCBS_1597=0.9000", "vCBS_1603=18.00", "vIBS_1628=1.80", "vTotDFe_1621=2000.00",
          "CSTReg_1604=000", "vTribRegCBS_1611=18.00",
          "xNome_115=CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
          // Printed in landscape, picked up by its receiver, by the host's program version.
          "tpImp_14=2", "retira_33=0", "procEmi_19=0", "verProc_20=KEVRA 26.12.3", "modal_25=01",
          "xFant_116=Coop Campos Gerais", "cPais_127=1058", "xPais_128=Brasil", "isuf_204=123456789",
          "vRec_229=2000.00"},
         {"refCTe_463", "refCTeAnu_465", "vDevTrib_1586", "pRedAliq_1587", "pDif_1591", "forpag_9", "dPrev_306",
          "incluiremiDocAnt"},
         "UPDATE KEVRA_FIN.CLIENTE SET INSCRICAO_SUFRAMA = '123456789' WHERE ID_ENTIDADE = 21",
         "UPDATE KEVRA_FIN.CLIENTE SET INSCRICAO_SUFRAMA = NULL WHERE ID_ENTIDADE = 21"},
        // A redispatch in FS-DA whose trip order names the dispatcher as the emitter of the CT-e
        // before it, with an amount to receive of its own.
        {4826,
         1,
         "5",
         {"tpEmis_15=5", "tpServ_26=2", "incluiremiDocAnt", "CNPJ_284=55666777000181", "IE_286=9087654321", "UF_287=PR",
          "xNome_288=Transportes Rápidos do Sul Ltda", "chCTe_1410=ANT1", "chCTe_1410=ANT2", "vTPrest_228=1500.00",
          "vRec_229=1350.00", "tpImp_14=1", "retira_33=1", "procEmi_19=3", "verProc_20=KEVRA 26.12.3"},
         {"41261299888777000100570010000000011000000019", "xNome_288=Cooperativa"},
         "UPDATE KEVRA_FIS.CTE SET PROCESSO_EMISSAO = 3 WHERE ID_CTE = 4826"},
        // Without a trip, the CT-e's own previous CT-e, issued by the carrier whose CNPJ the key
        // carries.
        {96,
         0,
         "1",
         {"incluiremiDocAnt", "CNPJ_284=55666777000181", "xNome_288=Transportes Rápidos do Sul Ltda",
          "chCTe_1410=41261255666777000181570010000000991020185480"},
         {}},
        // A value complement in the 4.00 layout: its complement and the complemented CT-e's key.
        {4825,
         0,
         "1",
         {"tpCTE_18=1", "chave_467=K4821", "chCTE_1414=K4821", "incluircompComp", "vComp_472=150.00"},
         {"incluirinfQ", "vComp_472=2150.00"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        if (c.antes)
            db.exec(c.antes);
        db.exec(QStringLiteral("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = %1").arg(c.id));
        form->caixaModo.comboModo->setItemIndex(c.modo);
        form->caixaModo.ComboBoxMotivoContingencia->setText(QStringLiteral("Falha de comunicação com a SEFAZ"));
        TCTe cte;
        cte.id_cte = c.id;
        cte.chave_acesso = coluna("CHAVE_ACESSO", c.id).toString();
        form->paginaCTe->setarFormaEmissaoCTe(cte);
        form->paginaCTe->montarTX2CTe(cte);
        const QString chave = coluna("CHAVE_ACESSO", c.id).toString();
        EXPECT_EQ(chave.mid(34, 1), QString::fromLatin1(c.tpEmis));
        EXPECT_EQ(cte.chave_acesso, chave);
        const QString tx2 = textoTX2(cte.CTe);
        for (QString l : c.linhas) {
            l.replace(QLatin1String("K4821"), kChave4821)
                .replace(QLatin1String("ANT1"), anterior1)
                .replace(QLatin1String("ANT2"), anterior2);
            EXPECT_TRUE(cte.CTe.contains(l)) << l.toStdString() << "\n" << tx2.toStdString();
        }
        for (const QString& a : c.ausentes)
            EXPECT_FALSE(tx2.contains(a)) << a.toStdString();
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash((csrt + chave).toUtf8(), QCryptographicHash::Sha1).toBase64());
        EXPECT_TRUE(cte.CTe.contains(QStringLiteral("hashCSRT_476=") + hash)) << tx2.toStdString();

        const QString xmlCTe = form->spdCTe->AssinarCT(
            form->spdCTe->GerarXMLporTX2(textoTX2(QStringList{QStringLiteral("Formato=tx2")}) + tx2));
        EXPECT_EQ(esquema(xmlCTe, QStringLiteral("cte-%1-%2.xml").arg(c.id).arg(c.modo), "cte_v4.00.xsd"), QString());
        if (c.depois)
            db.exec(c.depois);
    }
    // CST 45 takes the exemption group's relief and benefit, never its CST; before the reform's
    // first day the document total of the reform's group is not written either.
    {
        db.exec("UPDATE KEVRA_FIS.CTE SET ICMS_CST = '45' WHERE ID_CTE = 4802");
        db.exec("UPDATE KEVRA_FIS.REFORMA_TRIBUTARIA_CONSUMO SET DATA_INICIO = DATA_INICIO + 36500");
        TCTe cte;
        cte.id_cte = 4802;
        form->paginaCTe->montarTX2CTe(cte);
        db.exec("UPDATE KEVRA_FIS.REFORMA_TRIBUTARIA_CONSUMO SET DATA_INICIO = DATA_INICIO - 36500");
        db.exec("UPDATE KEVRA_FIS.CTE SET ICMS_CST = '40' WHERE ID_CTE = 4802");
        EXPECT_FALSE(textoTX2(cte.CTe).contains(QStringLiteral("vTotDFe_1621"))) << textoTX2(cte.CTe).toStdString();
        const QString tx2 = textoTX2(cte.CTe);
        EXPECT_TRUE(cte.CTe.contains(QStringLiteral("vICMSDeson_524=144.00"))) << tx2.toStdString();
        EXPECT_TRUE(cte.CTe.contains(QStringLiteral("cBenef_525=PR810002"))) << tx2.toStdString();
        EXPECT_FALSE(tx2.contains(QStringLiteral("cst_618"))) << tx2.toStdString();
    }
    // The 4.00 complement writes its complement group and one more for the complemented key.
    {
        TCTe cte;
        cte.id_cte = 4825;
        form->paginaCTe->montarTX2CTe(cte);
        EXPECT_EQ(cte.CTe.count(QStringLiteral("incluirinfCTeComp")), 2) << textoTX2(cte.CTe).toStdString();
    }
    // The document manager's dictionary has no reform fields: its CT-e go without the group.
    {
        TCTe cte;
        cte.id_cte = 4822;
        form->paginaCTe->montadorTX2->montarTX2CTe(cte, form->Q_Parametros, {}, false);
        EXPECT_FALSE(textoTX2(cte.CTe).contains("CST_1580")) << textoTX2(cte.CTe).toStdString();
        EXPECT_TRUE(cte.CTe.contains(QStringLiteral("vBCUFFim_676=2000.00")));
    }
    // Before the reform's first day, or when it cannot be asked about, the reform's group stays out.
    for (const char* sql : {"UPDATE KEVRA_FIS.REFORMA_TRIBUTARIA_CONSUMO SET DATA_INICIO = ADD_MONTHS(SYSDATE, 12)",
                            "DROP TABLE KEVRA_FIS.REFORMA_TRIBUTARIA_CONSUMO"}) {
        SCOPED_TRACE(sql);
        db.exec(sql);
        TCTe cte;
        cte.id_cte = 4822;
        form->paginaCTe->montarTX2CTe(cte);
        EXPECT_FALSE(textoTX2(cte.CTe).contains("CST_1580")) << textoTX2(cte.CTe).toStdString();
        EXPECT_TRUE(cte.CTe.contains(QStringLiteral("vBCUFFim_676=2000.00")));
    }
    // A company that sends the hash without its CSRT is refused before any text.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET CSRT_RESP_TECNICO = NULL WHERE CODIGO_EMPRESA = 1");
    TCTe cte;
    cte.id_cte = 4802;
    try {
        form->paginaCTe->montarTX2CTe(cte);
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message,
                  "Atenção! O código CSRT do responsável técnico não está informado nos parâmetros da empresa!");
    }
}

// The older layouts, which the authority's component no longer writes, keep their own fields: the
// payment form, the referenced CT-e, the pick-up place, the road fields, the vehicle of another
// owner and the driver in the one before 3.00; the complemented key in the identification of
// 3.00. Both name the parties with the older homologation text.
TEST_F(PaginaCTe, TheOlderLayoutsKeepTheirOwnFields) {
    const QString homologacao = QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    const struct {
        int id;
        QStringList linhas;
        QStringList ausentes;
    } casos[] = {
        {4824,
         {"versao_2=2.00", "forpag_9=1", "RefCTE_21=K4821", "cnpj_217=12312312000110",
          "xNome_219=Moinho Paulista Alimentos Ltda", "dPrev_306=2026-12-20", "lota_307=1", "CIOT_1001=123456789012",
          "xNome_354=João Batista Moreira", "cpf_355=12345678909", "incluirveic", "CNPJ_345=55666777000181",
          "RNTRC_346=87654321", "xNome_347=Transportes Agregados Ribeiro ME", "IE_348=9012345678", "tpProp_350=2",
          "xNome_97=" + homologacao},
         {"indIEToma_1406", "CRT_1573", "chCTE_1414", "incluirObsCont", "CPF_344"}},
        {4823,
         {"versao_2=3.00", "tpCTE_18=1", "chCTE_1414=K4821", "indIEToma_1406=1", "xNome_97=" + homologacao,
          "incluirinfCTeComp", "chave_467=K4821"},
         {"CRT_1573", "forpag_9", "RefCTE_21", "cnpj_217", "dPrev_306"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        TCTe cte;
        cte.id_cte = c.id;
        form->paginaCTe->montarTX2CTe(cte);
        const QString tx2 = textoTX2(cte.CTe);
        for (QString l : c.linhas)
            EXPECT_TRUE(cte.CTe.contains(l.replace(QLatin1String("K4821"), kChave4821))) << l.toStdString() << "\n"
                                                                                         << tx2.toStdString();
        for (const QString& a : c.ausentes)
            EXPECT_FALSE(tx2.contains(a)) << a.toStdString();
        // The main group appears once: each CT-e falls in one layout's branch only.
        EXPECT_EQ(cte.CTe.count(QStringLiteral("incluirCTe")), 1);
    }
}

// A romaneio's trip CT-e whose trip-order note is not yet authorised is refused before anything
// changes; the others of the trip are not held by it.
TEST_F(PaginaCTe, ARomaneiosTripCteWaitsForItsNotesAuthorisation) {
    // The insurer hears of the CT-e only once they went.
    struct Seguradora : IAverbacaoSeguroCTe {
        QList<int> chamadas;
        void AverbarCTe(int, U_AverbacaoSeguro::TXMLAverbacao& retorno, double id_cte) override {
            chamadas << static_cast<int>(id_cte);
            retorno = U_AverbacaoSeguro::TXMLAverbacao();
            retorno.tipoRetorno = U_AverbacaoSeguro::trNaoUtilizaWebService;
        }
    };
    auto seguradora = std::make_shared<Seguradora>();
    form->paginaCTe->averbacao = seguradora;
    form->paginaCTe->vincularViagemRomaneio(4801);
    ASSERT_EQ(form->paginaCTe->v_id_viagem_romaneio, 48);
    marcarViagem48({4801, 4802});
    {
        screen::ScreenScript script;
        script.expectMessage(
            "Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \rCTe 4801 - NFe 4801");
        form->enviarFacade();
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(coluna("SITUACAO", 4801).toString(), "D");
    EXPECT_EQ(simulador->receptions(), 0);
    EXPECT_TRUE(seguradora->chamadas.isEmpty());
    // Once the note is authorised the CT-e go; the taker without a billing e-mail is not mailed.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 4801");
    marcarViagem48({4801});
    form->enviarFacade();
    EXPECT_EQ(coluna("SITUACAO", 4801).toString(), "A") << texto().toStdString();
    EXPECT_TRUE(seguradora->chamadas.contains(4801));
}

// The FS-DA item cannot be chosen on the CT-e entry of a company that forbids it.
TEST_F(PaginaCTe, TheCteEntryMarksFsdaForACompanyThatForbidsIt) {
    db.exec("UPDATE KEVRA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 1");
    form->prepararEntradaCTe(form->paginaCTe->Q_Viagem);
    EXPECT_FALSE(form->caixaModo.vPermiteContigenciaFSDA);
    EXPECT_EQ(form->caixaModo.comboModo->Object(1).toInt(), 1);
}

// The CT-e component's UF picks the contingency server of the mode list and of the status query;
// the entry asks the status without the refresh's log line and leaves "Atualiza" enabled.
TEST_F(PaginaCTe, TheContingencyServerFollowsTheCteComponentsUF) {
    const struct {
        const char* uf;
        const char* svc;
    } casos[] = {{"MT", "SVC-RS"}, {"PR", "SVC-SP"}, {"MG", "SVC-SP"}, {"RS", "SVC-RS"}, {"EX", nullptr}};
    for (const auto& c : casos) {
        form->spdCTe->UF = QString::fromLatin1(c.uf);
        form->caixaModo.Label22->setCaption(QStringLiteral("Situação SCAN"));
        form->paginaCTe->carregarModosCTe();
        QStringList svc;
        for (const QString& item : form->caixaModo.comboModo->Items())
            if (item.startsWith(QLatin1String("SVC")))
                svc << item;
        EXPECT_EQ(svc, c.svc ? QStringList{QString::fromLatin1(c.svc)} : QStringList{}) << c.uf;
        EXPECT_EQ(form->caixaModo.Label22->Caption(),
                  c.svc ? QStringLiteral("Situação ") + QLatin1String(c.svc) : QStringLiteral("Situação SCAN"))
            << c.uf;
    }
    form->spdCTe->UF = QStringLiteral("EX");
    form->RichProgresso->Clear();
    form->prepararEntradaCTe(form->paginaCTe->Q_Viagem);
    EXPECT_EQ(form->caixaModo.lblScan->Caption(), "UF não possui servidor de SCAN");
    EXPECT_FALSE(texto().contains("Consultando Status do Serviço...")) << texto().toStdString();
    EXPECT_TRUE(form->btnAtualizaStatus->Enabled());
}

// Only an authorised, cancelled or contingency CT-e reaches paper; the others are named.
TEST_F(PaginaCTe, PrintingNamesTheCteThatAreNotPrintable) {
    marcar({93});
    screen::ScreenScript script;
    script.expectMessage(
        "Os Documentos 3003 não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
    form->imprimeFacade();
    EXPECT_TRUE(script.satisfied());
}

// A tick in the trip grid judges by the last ticked CT-e: an electronic one enables the actions,
// a paper one ("CT") only printing, and a CT-e issued outside the system may be cancelled.
TEST_F(PaginaCTe, TheLastTickedCteKindSetsTheButtons) {
    const auto marca = [this](const QList<int>& ids) {
        marcar(ids);
        form->paginaCTe->cxGridDBTViagemSEL->OnEditValueChanged(nullptr);
    };
    marca({94});
    EXPECT_TRUE(form->btnImprime->Enabled());
    EXPECT_TRUE(form->btnPreview->Enabled());
    for (TSpeedButton* b : {form->btnEnvia, form->btnResolve, form->btnCancela, form->btnExporta, form->btnInutiliza,
                            form->btnDocumentos, form->btnReenvia})
        EXPECT_FALSE(b->Enabled()) << b->Name.toStdString();
    EXPECT_TRUE(form->btnTermoCompromisso->isHidden());
    marca({91});
    EXPECT_TRUE(form->btnEnvia->Enabled());
    EXPECT_TRUE(form->btnExporta->Enabled());
    marca({});
    EXPECT_FALSE(form->btnEnvia->Enabled());
    EXPECT_FALSE(form->btnImprime->Enabled());
    // Only the species' exact texts count: any other (another case included) enables nothing.
    for (const char* especie : {"NFS", "CTE", "ct"}) {
        SCOPED_TRACE(especie);
        db.exec(QStringLiteral("UPDATE KEVRA_FIS.CTE SET ESPECIE = '%1' WHERE ID_CTE = 95").arg(especie));
        marca({95});
        EXPECT_FALSE(form->btnEnvia->Enabled());
        EXPECT_FALSE(form->btnImprime->Enabled());
        EXPECT_EQ(form->btnCancela->Enabled(),
                  db.scalar("SELECT NVL(T.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FROM KEVRA_FIS.CTE C, "
                            "KEVRA_FIS.CATEGORIA_CTE T WHERE T.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE AND C.ID_CTE = 95")
                          .toInt() == 1);
    }
}

// "Observações" of the trip page edits the first ticked CT-e's observations, only in typing.
TEST_F(PaginaCTe, TripObservationsOnlyForCteInTyping) {
    const struct {
        QList<int> ids;
        const char* aviso;
    } recusas[] = {
        {{}, "Selecione um conhecimento para prosseguir!"},
        {{91, 95}, "Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.aviso);
        marcar(r.ids);
        screen::ScreenScript script;
        script.expectMessage(r.aviso);
        EXPECT_THROW(form->paginaCTe->btnObservacoesViagem->Click(), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
    db.exec("UPDATE KEVRA_FIS.CTE SET OBSERVACOES_GERAIS = 'Entregar na doca 3' WHERE ID_CTE = 93");
    marcar({93});
    screen::ScreenScript script;
    QString mostrado;
    script.expectModal<TF_eDocObservacao>([&mostrado](TF_eDocObservacao* d) {
        mostrado = d->DBMemo1->toPlainText();
        d->Close();
    });
    form->paginaCTe->btnObservacoesViagem->Click();
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(mostrado, "Entregar na doca 3");
}

// The romaneio under the cursor brings the CT-e of its notes into the trip list; a page change
// sets the buttons and the print label of the page shown.
TEST_F(PaginaCTe, TheRomaneioUnderTheCursorAndThePageShown) {
    TQuery* romaneios = form->paginaNFe->Q_Romaneio;
    romaneios->Close();
    romaneios->SQL = QStringList{
        QStringLiteral("select SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA from KEVRA_VEN.ROMANEIO where SEQUENCIAL_ROMANEIO "
                       "= 4801")};
    romaneios->Open();
    form->paginaNFe->v_sequencial_romaneio_selecionado = 0;
    romaneios->First();
    romaneios->AfterScroll(romaneios);
    EXPECT_EQ(form->paginaNFe->v_sequencial_romaneio_selecionado, 4801);
    EXPECT_EQ(form->paginaCTe->v_id_viagem_romaneio, 48);
    QList<int> ids;
    TQuery* lista = form->paginaCTe->Q_Viagem;
    for (lista->First(); !lista->Eof(); lista->Next())
        ids << lista->FieldByName("ID_CTE")->AsInteger();
    EXPECT_EQ(ids, (QList<int>{4801}));

    // Each page refills the mode list for its kind and starts from its first mode.
    form->paginaCTe->carregarModosCTe();
    form->caixaModo.comboModo->setItemIndex(2);
    form->PageControl1->setActivePage(form->paginaNFe->TabSheetRomaneio);
    form->paginaCTe->configurarPaginaAtiva();
    EXPECT_FALSE(form->caixaModo.comboModo->Items().contains("NFF"))
        << form->caixaModo.comboModo->Items().join(',').toStdString();
    EXPECT_TRUE(form->caixaModo.comboModo->Items().contains("EPEC"));
    EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), 0);
    EXPECT_EQ(form->LblDanfeDacte->Caption(), "DANFE");
    EXPECT_EQ(form->btnPreview->Left(), 273);
    EXPECT_TRUE(form->btnEncerra->isHidden());
    EXPECT_FALSE(form->btnComprovante->isHidden());
    form->PageControl1->setActivePage(form->paginaMDFe->TabSheetMDFe);
    form->paginaCTe->configurarPaginaAtiva();
    EXPECT_EQ(form->LblDanfeDacte->Caption(), "DAMDFE");
    EXPECT_EQ(form->LblDanfeDacte->Left(), 350);
    EXPECT_FALSE(form->btnEncerra->isHidden());
    EXPECT_TRUE(form->btnInutiliza->isHidden());
    // The manifest page shows the contingency group from the MDF-e component's own mode.
    TQuery* manifestos = form->paginaMDFe->Q_MDFe;
    manifestos->Close();
    manifestos->SQL = QStringList{QStringLiteral("select 1 ID_MDFE, 1 CODIGO_EMPRESA from DUAL")};
    manifestos->Open();
    for (const bool contingencia : {true, false}) {
        form->spdMDFe->ModoOperacao = contingencia ? moContingencia : moNormal;
        form->paginaCTe->configurarPaginaAtiva();
        EXPECT_EQ(form->caixaModo.GroupBoxMotivoContingencia->isVisibleTo(form), contingencia);
    }
    form->PageControl1->setActivePage(form->paginaCTe->TabSheetViagem);
    form->paginaCTe->configurarPaginaAtiva();
    EXPECT_EQ(form->LblDanfeDacte->Caption(), "DACTE");
    EXPECT_FALSE(form->btnInutiliza->isHidden());
    EXPECT_TRUE(form->caixaModo.comboModo->Items().contains("NFF"))
        << form->caixaModo.comboModo->Items().join(',').toStdString();
    EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), 0);
}

// A CT-e that names its trip order is listed in that order's trip only; a romaneio finds its
// trip through the orders invoiced from its notes, whatever documents the CT-e lists.
// Each page shows its list in its own grid through its own data source, and each list formats
// its cargo and service totals when it opens.
TEST_F(PaginaCTe, EachPageShowsItsListInItsGridWithItsTotalsFormatted) {
    LimpaClausulaIn(15);
    InsereClausulaIn(15, 91);
    TPaginaCTe* p = form->paginaCTe;
    const struct {
        TTabSheet* pagina;
        const char* grade;
        TcxGrid* componente;
        TDataSource* fonte;
        TQuery* lista;
    } casos[] = {{form->paginaCTe->TabSheetCTe, "cxGrid5", p->cxGrid5, p->DS_CTe, p->Q_Cte},
                 {form->paginaCTe->TabSheetViagem, "cxGrid4", p->cxGrid4, p->DS_Viagem, p->Q_Viagem}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.grade);
        EXPECT_EQ(form->FindComponent(QLatin1String(c.grade)), c.componente);
        EXPECT_TRUE(c.pagina->isAncestorOf(c.componente));
        EXPECT_EQ(c.componente->ActiveView()->DataSource(), c.fonte);
        EXPECT_EQ(c.fonte->DataSet(), c.lista);
        c.lista->Close();
        c.lista->Open();
        for (const char* campo : {"VALOR_TOTAL_CARGA", "VALOR_PRESTACAO_SERVICO_TOTAL"})
            EXPECT_EQ(c.lista->FieldByName(QLatin1String(campo))->DisplayFormat, "#,0.00") << campo;
    }
    EXPECT_EQ(form->FindComponent("DS_CTe"), p->DS_CTe);
}

TEST_F(PaginaCTe, TheTripListReachesItsCteThroughTheirOrdersWithTheirOwnColumns) {
    db.exec("UPDATE KEVRA_FIS.CTE SET ID_CTE_VIAGEM_PEDIDO = 91 WHERE ID_CTE = 4801");
    const auto ids = [this] {
        QList<int> r;
        TQuery* q = form->paginaCTe->Q_Viagem;
        q->Close();
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            r << q->FieldByName("ID_CTE")->AsInteger();
        return r;
    };
    EXPECT_TRUE(ids().contains(4801));
    // The insurance columns are those of the CT-e's first row of its issuer, not a mix of rows;
    // a cancelled CT-e shows its cancellation's protocol and moment.
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL_SEGURO, NUMERO_AVERBACAO, "
        "SITUACAO_AVERBACAO) VALUES (9101, 91, 4, 'Z-001', 'A')");
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL_SEGURO, NUMERO_AVERBACAO, "
        "SITUACAO_AVERBACAO) VALUES (9102, 91, 4, 'A-002', 'C')");
    db.exec(
        "UPDATE KEVRA_FIS.CTE SET NUMERO_PROTOCOLO_CANCELAMENTO = '141260000009101', DATA_CANCELAMENTO = "
        "TO_DATE('16/12/2026 11:05:07', 'DD/MM/YYYY HH24:MI:SS') WHERE ID_CTE = 91");
    ids();
    TQuery* lista = form->paginaCTe->Q_Viagem;
    ASSERT_TRUE(lista->Locate("ID_CTE", 91));
    EXPECT_EQ(lista->FieldByName("NUMERO_AVERBACAO")->AsString(), "Z-001");
    EXPECT_EQ(lista->FieldByName("SITUACAO_AVERBACAO")->AsString(), "Aut");
    EXPECT_EQ(lista->FieldByName("PROTOCOLO_CANCELAMENTO")->AsString(), "141260000009101 - 16/12/2026 11:05:07");
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 48);
    EXPECT_EQ(ids(), (QList<int>{4802, 4803, 4804}));

    db.exec("DELETE FROM KEVRA_FIS.CTE_DOCUMENTO WHERE ID_CTE = 4801");
    form->paginaCTe->TabSheetViagem->setTabVisible(false);
    form->paginaCTe->vincularViagemRomaneio(4801);
    EXPECT_EQ(form->paginaCTe->v_id_viagem_romaneio, 48);
    EXPECT_TRUE(form->paginaCTe->TabSheetViagem->TabVisible());
}

// Undoing the invoicing of a CT-e outside typing is refused unless the CT-e came from a third
// party's system.
TEST_F(PaginaCTe, OnlyAnImportedCteOutsideTypingMayHaveItsInvoicingUndone) {
    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 91");
    TQuery* selecao = form->paginaCTe->Q_CTeSelecionado;
    const auto selecionar = [selecao] {
        LimpaClausulaIn(1);
        InsereClausulaIn(1, 91);
        selecao->Close();
        selecao->Open();
    };
    selecionar();
    {
        screen::ScreenScript script;
        script.expectMessage("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!");
        EXPECT_THROW(form->paginaCTe->verificaSelecaoFaturamento(selecao), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
    db.exec("UPDATE KEVRA_FIS.CTE SET CTE_IMPORTADO_TERCEIRO = 1 WHERE ID_CTE = 91");
    selecionar();
    EXPECT_NO_THROW(form->paginaCTe->verificaSelecaoFaturamento(selecao));
}

// The list buttons find each row by its CT-e: two CT-e of one number in two series are each
// inverted once; ticking all ticks every row shown.
TEST_F(PaginaCTe, TheListButtonsTickEachCteByItsOwnRow) {
    db.exec("UPDATE KEVRA_FIS.CTE SET NUMERO_DOCUMENTO = 3001, SERIE = '2' WHERE ID_CTE = 92");
    form->paginaCTe->Q_Viagem->Close();
    form->paginaCTe->Q_Viagem->Open();
    const auto marcados = [this] {
        QList<int> ids;
        TQuery* lista = form->paginaCTe->Q_Viagem;
        for (lista->First(); !lista->Eof(); lista->Next())
            if (lista->FieldByName("SEL")->AsInteger() == 1)
                ids << lista->FieldByName("ID_CTE")->AsInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    marcar({91});
    form->b_InverterSelecao->Click();
    EXPECT_EQ(marcados(), (QList<int>{92, 93, 94, 95}));
    form->b_DesmarcarTodos->Click();
    EXPECT_EQ(marcados(), QList<int>{});
    form->b_SelecionarTodos->Click();
    EXPECT_EQ(marcados(), (QList<int>{91, 92, 93, 94, 95}));
    // Ticking and unticking read the list again; inverting keeps it as it stands.
    db.exec("UPDATE KEVRA_FIS.CTE SET NUMERO_DOCUMENTO = 3009 WHERE ID_CTE = 92");
    form->b_InverterSelecao->Click();
    ASSERT_TRUE(form->paginaCTe->Q_Viagem->Locate("ID_CTE", 92));
    EXPECT_EQ(form->paginaCTe->Q_Viagem->FieldByName("NUMERO_DOCUMENTO")->AsInteger(), 3001);
    form->b_DesmarcarTodos->Click();
    EXPECT_EQ(marcados(), QList<int>{});
    ASSERT_TRUE(form->paginaCTe->Q_Viagem->Locate("ID_CTE", 92));
    EXPECT_EQ(form->paginaCTe->Q_Viagem->FieldByName("NUMERO_DOCUMENTO")->AsInteger(), 3009);
}

// Export: a CT-e not yet valid is named and nothing is asked; an authorised one is asked about
// and written with its stored XML into the chosen folder.
TEST_F(PaginaCTe, ExportRefusesCteNotYetValidAndWritesTheStoredXml) {
    marcar({91, 95});
    {
        screen::ScreenScript script;
        script.expectMessage(
            "A(s) CTe(s) 3001 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
            "Autorizadas ou Canceladas! ");
        form->paginaCTe->exportarXmlCTeFacade();
        EXPECT_TRUE(script.satisfied());
    }
    db.exec("UPDATE KEVRA_FIS.CTE SET ARQUIVO_CTE = '<cteProc versao=\"4.00\"/>' WHERE ID_CTE = 95");
    marcar({95});
    QTemporaryDir pasta;
    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Exportar o XML?", mrYes);
    script.expectChoice(vcl::DialogKind::Folder, mrOk, pasta.path());
    form->paginaCTe->exportarXmlCTeFacade();
    EXPECT_TRUE(script.satisfied());
    QFile f(pasta.filePath(coluna("CHAVE_ACESSO", 95).toString() + ".xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << texto().toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "<cteProc versao=\"4.00\"/>");
    EXPECT_TRUE(log().contains("Xml gerado com Sucesso no caminho: " + pasta.path())) << texto().toStdString();
}

// The conference report of a CT-e not yet valid lists its documents (an NF-e by its key alone, a
// paper note by what it is and the CNPJ of its pick-up place), its service components and cargo,
// and its vehicles; the paper CT has a report of its own. Both carry the page label.
TEST_F(PaginaCTe, TheConferenceReportsListEachCtesDocumentsServicesAndVehicles) {
    QTemporaryDir pdfs;
    // The preview's pages as text.
    const auto conferencia = [&](const QString& nome) {
        QStringList texto;
        screen::ScreenScript script;
        script.expectModal<TF_Preview>([&](TF_Preview* p) {
            const QString pdf = pdfs.filePath(nome);
            report::ReportExport::writePdf(p->ppViewer1->report(), pdf);
            texto = reporttest::pdfPages(pdf);
            p->setModalResult(mrOk);
        });
        form->paginaCTe->mostrarConferenciaCTe(true, true);
        EXPECT_TRUE(script.satisfied());
        return texto.join('\n');
    };
    LimpaClausulaIn(25);
    {
        db.exec("UPDATE KEVRA_FIS.CTE SET RETIRADA_ID_ENTIDADE = 21 WHERE ID_CTE = 91");
        db.exec(
            "INSERT INTO KEVRA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, SERIE, NUMERO) VALUES (9191, 91, "
            "'01', '2', '7788')");
        LimpaClausulaIn(5);
        InsereClausulaIn(5, 91);
        const QString tudo = conferencia(QStringLiteral("c.pdf"));
        const QString chave =
            db.scalar("SELECT NFE_CHAVE_ACESSO FROM KEVRA_FIS.CTE_DOCUMENTO WHERE ID_CTE = 91 AND MODELO = '55'")
                .toString();
        EXPECT_TRUE(tudo.contains("CHAVE: " + chave)) << tudo.toStdString();
        EXPECT_TRUE(tudo.contains("NF 2/7788")) << tudo.toStdString();
        EXPECT_TRUE(tudo.contains("12312312000110")) << tudo.toStdString();
        // The key's row shows neither a description nor a pick-up place; the note's no key.
        EXPECT_EQ(tudo.count("12312312000110"), 1) << tudo.toStdString();
        EXPECT_FALSE(tudo.contains("OUTROS")) << tudo.toStdString();
        EXPECT_TRUE(tudo.contains("FRETE PESO")) << tudo.toStdString();
        EXPECT_TRUE(tudo.contains("ABC1D23")) << tudo.toStdString();
        EXPECT_TRUE(tudo.contains("TRAÇÃO")) << tudo.toStdString();
        EXPECT_TRUE(tudo.contains("1/1")) << tudo.toStdString();
        EXPECT_TRUE(tudo.contains("DACTE - Documento sem valor fiscal")) << tudo.toStdString();
    }
    {
        LimpaClausulaIn(5);
        InsereClausulaIn(25, 94);
        const QString tudo = conferencia(QStringLiteral("rct.pdf"));
        EXPECT_TRUE(tudo.contains("CT - Conhecimento de Transporte")) << tudo.toStdString();
        EXPECT_FALSE(tudo.contains("DACTE - Documento sem valor fiscal")) << tudo.toStdString();
    }
}

// The centre opens the user's printing preference for editing on every page, the CT-e's too: a
// user without one gets a new row from the sequence, which is stored when it is posted and
// opened again afterwards.
TEST_F(PaginaCTe, TheUsersPrintingPreferenceIsOpenedForEditingAndStoredWhenPosted) {
    db.exec("DELETE FROM KEVRA.USUARIO_PREFERENCIAS WHERE ID_USUARIO_PREFERENCIAS IS NOT NULL");
    TQuery* q = form->preferenciaImpressao->Q_UsuarioPreferencias;
    form->preferenciaImpressao->carregarPreferenciaUsuario();
    ASSERT_EQ(q->State(), dsInsert);
    const int id = q->FieldByName("ID_USUARIO_PREFERENCIAS")->AsInteger();
    EXPECT_GT(id, 0);
    q->FieldByName("UTILIZA_IMPRESSAO_EDOC")->SetAsInteger(1);
    q->FieldByName("IMPRESSORA")->SetAsString(QStringLiteral("Expedição"));
    q->Post();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT IMPRESSORA FROM KEVRA.USUARIO_PREFERENCIAS WHERE "
                                       "ID_USUARIO_PREFERENCIAS = %1 AND UTILIZA_IMPRESSAO_EDOC = 1 AND "
                                       "ID_ENTIDADE = 40")
                            .arg(id))
                  .toString(),
              QStringLiteral("Expedição"));
    form->preferenciaImpressao->carregarPreferenciaUsuario();
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName("ID_USUARIO_PREFERENCIAS")->AsInteger(), id);
}
