/*
 * Tests the screen that registers extra drivers of a manifest as events with the tax authority,
 * and the tag reader it takes replies apart with. Before each case the fixture has a fresh
 * manifest authorised by a simulator on loopback and gives its key to row 3 of the demo database.
 * Cases then add drivers, through the pick dialog or by plain INSERT, press the screen's transmit
 * button and compare the log, the button states and the stored rows. The simulator and
 * certificates serve the whole suite, while database, screens and configuration file are made anew
 * for each case.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/rtl/Exception.h"
#include "platform/os/Folders.h"
#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "../platform/fiscal/FiscalTestSupport.h"
#include "MdfeAuthoritySimulator.h"
#include "framework/NumEdit.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/fiscal/TspdMDFe.h"
#include "mdfe/U_InformacoesCondutor.h"
#include "mdfe/U_InformacoesCondutorDetalhe.h"
#include "mdfe/U_MDFe.h"

#include "QtPrinters.h"

namespace {

// One password for three places that must agree: the certificates are created with it, the
// company's parameters store it, and the component that authorises the manifest is given it.
const QString kSenhaCondutor = QStringLiteral("s3nh@-A1");

// A file that cannot be opened reads as an empty string and fails nothing here, so a wrong path
// shows up only in what the caller does with the text.
QString le(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The assertion returns from this helper alone: the failure is recorded, but the caller runs on.
// The file is closed when the function returns, so its text is complete for whoever reads it next.
void grava(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text.toUtf8());
}

db::Param parametroCondutor(const char* nome, const QString& valor) {
    db::Param p;
    p.name = QString::fromLatin1(nome);
    p.type = db::FieldType::String;
    p.value = valor;
    return p;
}

// Finds the first element written without attributes and holding only text: "<cStat>100</cStat>"
// gives "100". No match gives an empty string. The name goes into the pattern unescaped, so it
// must hold no regular expression characters.
QString tag(const QString& xml, const QString& name) {
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(name));
    return re.match(xml).captured(1);
}

// The table fixes the reader's rules: the name matches in either case, the first of several
// elements wins (631 before 135), entities are decoded and text inside nested elements is joined
// in. A missing element, an empty reply or plain text gives an empty string and no exception.
TEST(LeTagXML, FirstElementOfTheNameInDocumentOrder) {
    struct Caso {
        const char* tag;
        const char* xml;
        const char* valor;
    };
    const Caso casos[] = {
        {"cStat", "<retEventoMDFe><infEvento><cStat>135</cStat><xMotivo>Ok</xMotivo></infEvento></retEventoMDFe>",
         "135"},
        {"CSTAT", "<r><a><cStat>631</cStat></a><cStat>135</cStat></r>", "631"},
        {"xMotivo", "<r><xMotivo>Rejei&#231;&#227;o: <b>x</b> &amp; y</xMotivo></r>", "Rejeição: x & y"},
        {"r", "<r>texto</r>", "texto"},
        {"cStat", "<r><outro/></r>", ""},
        {"cStat", "<r><cStat>135</cStat>", ""},  // not well-formed
        {"cStat", "", ""},
        {"cStat", "Erro 500", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TF_InformacoesCondutor::LeTagXML(c.tag, QString::fromUtf8(c.xml)), QString::fromUtf8(c.valor))
            << c.xml;
    // A reply nested far deeper than any the authority sends is read without a tree.
    const int n = 300000;
    // The closing tags are repeated as often as the opening ones because a text that is not
    // well-formed would give an empty result, as the table above shows.
    const QString fundo = QString("<a>").repeated(n) + "<cStat>135</cStat>" + QString("</a>").repeated(n);
    EXPECT_EQ(TF_InformacoesCondutor::LeTagXML("cStat", fundo), "135");
}

// The authority on loopback, the company's certificate and component configuration beside the
// program, and demo manifest 3 authorised there under a key and protocol of its own.
class EventoCondutor : public ::testing::Test {
protected:
    // Runs once for the suite, so whatever the simulator has authorised or registered in one case
    // is still known to it in the next. That is why each case needs its own manifest number.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kSenhaCondutor);
        simulator = new hostsim::MdfeAuthoritySimulator(
            {certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_SCHEMAS_DIR "/mdfe-3.00/")});
        // The manifests are the shared fixture's, issued on 2024-05-02: the authority takes them that morning.
        simulator->setClock(QDateTime::fromString(QStringLiteral("2024-05-02T09:00:00-03:00"), Qt::ISODate));
        simulator->start();
    }
    // The simulator goes first, as the certificate files it was given lie in the folder removed
    // after it.
    static void TearDownTestSuite() {
        delete simulator;
        delete dir;
    }

    // The order matters: the component needs the configuration file to reach the simulator, the
    // authority's reply supplies the key and protocol for the database, and the screens are opened
    // only when the row holds both.
    void SetUp() override {
        config = QDir(os::hostProgramFolder()).filePath("mdfeConfig.ini");
        ASSERT_FALSE(QFile::exists(config)) << "a configuration beside the test program would be overwritten";
        const QString base = simulator->baseUrl();
        grava(config,
              hostsim::MdfeAuthoritySimulator::componentConfiguration(base, dir->filePath("xml"), certs.caCert));
        db.exec(
            "BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); "
            "KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;");
        // Company 1 here is the one set for the session above and handed to the screen below; the
        // three must stay the same for the screen to find this certificate.
        db.exec(
            "UPDATE KEVRA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :C, SENHA_CERTIFICADO = :S WHERE CODIGO_EMPRESA = 1",
            {parametroCondutor("C", certs.clientPkcs12), parametroCondutor("S", kSenhaCondutor)});

        // Each test authorises a manifest of its own number.
        static int numero = 5100;
        // Static, so it goes on counting from fixture to fixture: the first case sends number
        // 5101, the second 5102.
        ++numero;
        QString tx2 = le(QStringLiteral(KEVRA_SOURCE_DIR "/tests/platform/fiscal/data/mdfe-completo.tx2"));
        // In the MDF-e layout the id contains the access key and cDV is its check digit, and both
        // depend on the number. The file's lines for them are dropped because the number changes
        // below. The dot stops at a line end, so each pattern takes out one line.
        tx2.remove(QRegularExpression(QStringLiteral("id_3=.*\n")));
        tx2.remove(QRegularExpression(QStringLiteral("cDV_12=.*\n")));
        // Relies on the exact text in the data file. Were 4711 changed there, nothing would be
        // replaced and each case would send the same number.
        tx2.replace(QStringLiteral("nMDF_10=4711"), QStringLiteral("nMDF_10=%1").arg(numero));
        // Padded with zeros to eight digits, the width of the text it replaces: 5101 becomes
        // 00005101.
        tx2.replace(QStringLiteral("cMDF_11=00001207"),
                    QStringLiteral("cMDF_11=%1").arg(numero, 8, 10, QLatin1Char('0')));
        // The manifest is authorised by using the component directly, without any screen, so a
        // failure here points at the set-up and not at the screen under test.
        TspdMDFe mdfe;
        mdfe.LoadConfig(config);
        mdfe.CNPJ = QStringLiteral("11222333000181");
        mdfe.UF = QStringLiteral("PR");
        mdfe.CaminhoCertificado = certs.clientPkcs12;
        mdfe.SenhaCertificado = kSenhaCondutor;
        const QString reply = mdfe.EnviarMDFeSincrono(mdfe.AssinarMDFe(mdfe.ConverterTx2ParaXml(tx2)));
        // Status 100 means authorised. Anything else ends the set-up, and GoogleTest then skips
        // the case's body.
        ASSERT_EQ(tag(reply, "cStat"), "100") << reply.toStdString();
        // The manifest is new to the authority: no inclusion registered for it yet.
        db.exec("DELETE FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 3 AND ORIGEM = 'E'");
        db.exec("UPDATE KEVRA_FIS.MDFE SET CHAVE_ACESSO = :K, NUMERO_PROTOCOLO = :P WHERE ID_MDFE = 3",
                {parametroCondutor("K", tag(reply, "chMDFe")), parametroCondutor("P", tag(reply, "nProt"))});

        F_MDFe = lista = TForm::Create<TF_MDFe>(Application);
        lista->Show();
        // The list is passed as the owner of the event screen, and the manifest and company are in
        // place before the screen is shown.
        F_InformacoesCondutor = tela = TForm::Create<TF_InformacoesCondutor>(lista);
        tela->vIdMDFe = 3;
        tela->vCodigoEmpresa = 1;
        tela->Show();
    }
    // The screens are freed here, while the fixture's database still exists; it is destroyed after
    // this method returns. The event screen goes before the list that owns it.
    void TearDown() override {
        QFile::remove(config);
        // Null when a case has freed the screen itself.
        if (tela)
            tela->Free();
        F_InformacoesCondutor = nullptr;
        lista->Free();
        F_MDFe = nullptr;
    }

    // Picks a driver by employee code in the pick dialog and saves it.
    void incluir(screen::ScreenScript& script, int codigo) {
        // The expectation is registered before the click because the click does not return until
        // the dialog is closed. Setting the value from code stands for typing, and the exit
        // handler is called by hand for the focus leaving the field. An empty Raised means that no
        // exception came out of the click.
        script.expectModal<TF_InformacoesCondutorDetalhe>([codigo](TF_InformacoesCondutorDetalhe* d) {
            d->edtMotorista->setValue(codigo);
            d->edtMotoristaExit(d->edtMotorista);
            EXPECT_EQ(screen::clickRaising(d->B_Grava), screen::Raised{});
        });
        EXPECT_EQ(screen::clickRaising(tela->btnIncluir), screen::Raised{});
    }
    // One event driver as stored. The last field tells only whether the saved reply contains a
    // status element, not which status it was.
    struct Linha {
        QString nome, incluido;
        int sequencia;
        bool retorno;
    };
    // Reads the table itself and not the screen's query, so it sees what was really stored. Origin
    // 'E' leaves out the manifest's own driver, the order by id makes index 0 the row with the
    // lowest id, and a sequence not yet given reads as 0. The result is a snapshot: call it again
    // after each run.
    QList<Linha> eventos() {
        QList<Linha> r;
        TQuery q(nullptr);
        q.DatabaseName = "Data_Base";
        q.SQL = QStringList{
            "select NOME, INCLUIDO_MDFE_CONDUTOR, nvl(SEQUENCIA_MDFE_EVENTO, 0) SEQ, WEBSERVICE_RETORNO "
            "from kevra_fis.mdfe_motorista where ID_MDFE = 3 and ORIGEM = 'E' order by ID_MDFE_MOTORISTA"};
        for (q.Open(); !q.Eof(); q.Next())
            r << Linha{q.Fields().at(0)->AsString(), q.Fields().at(1)->AsString(), q.Fields().at(2)->AsInteger(),
                       q.Fields().at(3)->AsString().contains("<cStat>")};
        return r;
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    static inline hostsim::MdfeAuthoritySimulator* simulator = nullptr;
    hostsim::HostDb db;
    QString config;
    TF_MDFe* lista = nullptr;
    TF_InformacoesCondutor* tela = nullptr;
};

TEST_F(EventoCondutor, DriversPickedAreRegisteredWithTheAuthorityEachUnderANewSequence) {
    screen::ScreenScript script;
    incluir(script, 3);
    incluir(script, 2);
    EXPECT_TRUE(script.satisfied());
    // The dialog takes employee codes while the table holds entity ids: code 3 is entity 31.
    ASSERT_EQ(eventos().size(), 2);
    EXPECT_EQ(eventos()[0].nome, "Marcos Antônio Ribeiro");
    EXPECT_EQ(db.scalar("SELECT CPF FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ORIGEM = 'E' AND ID_ENTIDADE = 31").toString(),
              "98765432100");
    // Saving a pick only stores it as pending; nothing is sent until the transmit button is
    // pressed.
    EXPECT_EQ(eventos()[1].incluido, "N");

    // One opening line and two for each driver make five, and index 2 is the first driver's
    // result. The comparison of the whole list also fixes the order of sending.
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    EXPECT_EQ(tela->redtProgresso->Lines(), (QStringList{"Iniciando trasnmissão de condutores MDFe para Sefaz.",
                                                         "Transmitindo condutor: Marcos Antônio Ribeiro.",
                                                         "Evento registrado e vinculado ao MDFe para o condutor.",
                                                         "Transmitindo condutor: João Carlos Pereira.",
                                                         "Evento registrado e vinculado ao MDFe para o condutor."}));
    EXPECT_EQ(tela->redtProgresso->LineColor(2), clGreen);
    QList<Linha> e = eventos();
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].incluido, "S");
    EXPECT_EQ(e[0].sequencia, 1);
    EXPECT_TRUE(e[0].retorno);
    EXPECT_EQ(e[1].sequencia, 2);
    // Compared at its very end, closing tag and line break included, so a reply cut short on its
    // way into the column would fail.
    EXPECT_TRUE(
        db.scalar("SELECT WEBSERVICE_RETORNO FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ORIGEM = 'E' AND ID_ENTIDADE = 31")
            .toString()
            .endsWith("</retEventoMDFe>\r\n"));

    // A later run continues after the sequences already registered for the manifest, so the
    // authority takes the new driver as a new event and not as a duplicate of the first.
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM) "
        "VALUES (900, 3, 40, 'Ana Beatriz Souza', '52998224725', 'E')");
    // Only the new driver is pending, and the log starts afresh with each run, so his result is
    // again at index 2. With 1 and 2 taken, he gets sequence 3.
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    EXPECT_EQ(tela->redtProgresso->Lines().value(2), "Evento registrado e vinculado ao MDFe para o condutor.");
    e = eventos();
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[2].incluido, "S");
    EXPECT_EQ(e[2].sequencia, 3);

    // With each driver registered, a further run sends nothing and says so.
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    EXPECT_EQ(tela->redtProgresso->Lines(), (QStringList{"Iniciando trasnmissão de condutores MDFe para Sefaz.",
                                                         "Nenhum condutor habilitado para transmitir."}));
}

// On a workstation whose clock is UTC, the inclusion event carries that clock's time and offset,
// not the state's.
TEST_F(EventoCondutor, TheInclusionEventCarriesTheOffsetOfTheWorkstationsClock) {
    const fiscaltest::WorkstationZone utc("UTC0");
    screen::ScreenScript script;
    incluir(script, 3);
    EXPECT_TRUE(script.satisfied());
    // A second of margin on each side, since the event's text may carry whole seconds only: a
    // click at 10:00:05.700 written as 10:00:05 is still not before 10:00:04.700.
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    const QDateTime depois = QDateTime::currentDateTimeUtc().addSecs(1);
    // With no row at all, value(0) gives an empty entry instead of reading past the end, so the
    // failure comes with the screen's log.
    ASSERT_EQ(eventos().value(0).incluido, "S") << tela->redtProgresso->Lines().join('\n').toStdString();
    // The simulator's clock stands in May 2024, so a time close to the real present can only have
    // come from the workstation.
    const QString evento = simulator->eventTime(
        db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 3").toString(), QStringLiteral("110114"));
    EXPECT_TRUE(evento.endsWith(QStringLiteral("+00:00"))) << evento.toStdString();
    const QDateTime pedido = QDateTime::fromString(evento, Qt::ISODate);
    ASSERT_TRUE(pedido.isValid()) << evento.toStdString();
    EXPECT_GE(pedido.toUTC(), antes);
    EXPECT_LE(pedido.toUTC(), depois);
}

TEST_F(EventoCondutor, ADuplicateSequenceMovesOnToTheNextAndOtherRefusalsLeaveTheDriverPending) {
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});  // nothing pending yet
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM) "
        "VALUES (901, 3, 31, 'Marcos Antônio Ribeiro', '98765432100', 'E')");
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    ASSERT_EQ(eventos().value(0).incluido, "S");

    // A second driver stored under the sequence the first was registered with is a duplicate
    // event (631): the authority holds that number, so the driver goes again under the next one
    // and is registered, the log saying why.
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM, "
        "SEQUENCIA_MDFE_EVENTO) VALUES (902, 3, 30, 'João Carlos Pereira', '12345678909', 'E', 1)");
    // Driver 902 carries sequence 1, which 901 has just used. The log therefore holds the refusal
    // at index 2, the explanation at 3 and the success of the second attempt at 4.
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    const QStringList linhas = tela->redtProgresso->Lines();
    EXPECT_EQ(linhas.value(2), "Rejeição: Duplicidade de evento");
    EXPECT_EQ(tela->redtProgresso->LineColor(2), clRed);
    EXPECT_EQ(linhas.value(3),
              "A sequência 1 do evento já está registrada na Sefaz para este MDFe: o condutor será "
              "enviado com a sequência 2.");
    EXPECT_EQ(linhas.value(4), "Evento registrado e vinculado ao MDFe para o condutor.");
    EXPECT_EQ(db.scalar("SELECT INCLUIDO_MDFE_CONDUTOR || '/' || SEQUENCIA_MDFE_EVENTO FROM KEVRA_FIS.MDFE_MOTORISTA "
                        "WHERE ID_MDFE_MOTORISTA = 902")
                  .toString(),
              "S/2");

    // Any other refusal is red with the authority's reason and leaves its driver pending.
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM) "
        "VALUES (903, 3, 32, 'Paulo Souza', '11144477735', 'E')");
    // A key the authority has never seen brings a refusal other than 631, so there is no second
    // attempt under another sequence.
    db.exec(
        "UPDATE KEVRA_FIS.MDFE SET CHAVE_ACESSO = '41240511222333000181580010000001031100001035' WHERE ID_MDFE = 3");
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    EXPECT_EQ(tela->redtProgresso->Lines().value(2), "Rejeição: MDF-e não consta na base de dados da SEFAZ");
    EXPECT_EQ(tela->redtProgresso->LineColor(2), clRed);
    EXPECT_EQ(db.scalar("SELECT INCLUIDO_MDFE_CONDUTOR FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE_MOTORISTA = 903")
                  .toString(),
              "N");
    // The refused run leaves the driver registered earlier as he was.
    EXPECT_EQ(eventos().value(0).incluido, "S");
}

TEST_F(EventoCondutor, TransmitIsOffWhileARunGoesOnAndASecondClickStartsNothing) {
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM) "
        "VALUES (910, 3, 31, 'Marcos Antônio Ribeiro', '98765432100', 'E')");
    // Starts as true so that the check below also fails if the timer never fires.
    bool habilitadoDurante = true;
    int cliques = 0;
    // The log lets pending messages through after each line: a click arrives meanwhile.
    QTimer::singleShot(0, [&] {
        habilitadoDurante = tela->B_Novo->isEnabled();
        ++cliques;
        EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    });
    // The timer was queued before this click and fires inside it, when the run lets messages
    // through. The counter proves that it fired before the click returned.
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    EXPECT_EQ(cliques, 1);
    EXPECT_FALSE(habilitadoDurante);
    EXPECT_TRUE(tela->B_Novo->isEnabled());
    // A second run started in between would have left more lines, or other ones, than these three.
    EXPECT_EQ(tela->redtProgresso->Lines(), (QStringList{"Iniciando trasnmissão de condutores MDFe para Sefaz.",
                                                         "Transmitindo condutor: Marcos Antônio Ribeiro.",
                                                         "Evento registrado e vinculado ao MDFe para o condutor."}));
    EXPECT_EQ(eventos().value(0).sequencia, 1);
}

TEST_F(EventoCondutor, TheScreenFollowsTheUsersPermissions) {
    struct Caso {
        int semInclusao, semExclusao;
    };
    // The flags are denials: 1 takes the right away. The case without the right to insert must
    // stay last, because the checks after the loop depend on it.
    const Caso casos[] = {{0, 0}, {0, 1}, {1, 0}};
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM) "
        "VALUES (911, 3, 31, 'Marcos Antônio Ribeiro', '98765432100', 'E')");
    for (const Caso& c : casos) {
        db.exec(QString("UPDATE KEVRA.USUARIO_PERMISSAO SET NO_INSERT = %1, NO_DELETE = %2 WHERE USERNAME = 'DEMO'")
                    .arg(c.semInclusao)
                    .arg(c.semExclusao));
        // Called by hand so that the screen applies the permissions just written.
        tela->FormShow(tela);
        EXPECT_EQ(tela->B_Novo->isEnabled(), !c.semInclusao);
        EXPECT_EQ(tela->btnIncluir->isEnabled(), !c.semInclusao);
        EXPECT_EQ(tela->btnExcluir->isEnabled(), !c.semExclusao);
    }
    // Without the right to insert nothing is transmitted, whatever calls the handler.
    tela->redtProgresso->Clear();
    // Not even the opening line may appear in the log, and the driver stays pending.
    EXPECT_EQ(screen::clickRaising(tela->B_Novo), screen::Raised{});
    EXPECT_EQ(tela->redtProgresso->LineCount(), 0);
    EXPECT_EQ(eventos().value(0).incluido, "N");
}

TEST_F(EventoCondutor, AComponentFailureStopsTheRunAndLeavesTheDriverPending) {
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM) "
        "VALUES (906, 3, 31, 'Marcos Antônio Ribeiro', '98765432100', 'E')");
    // Without its configuration the component knows no address of the authority.
    QFile::remove(config);
    // Here an exception is expected to come out of the click. The file was removed after the
    // screen was made, so the case depends on its being read during the run.
    EXPECT_TRUE(screen::clickRaising(tela->B_Novo));
    EXPECT_EQ(tela->redtProgresso->Lines().value(1), "Transmitindo condutor: Marcos Antônio Ribeiro.");
    // The opening line and the driver's own, with no result after them.
    EXPECT_EQ(tela->redtProgresso->LineCount(), 2);
    EXPECT_EQ(eventos().value(0).incluido, "N");
}

TEST_F(EventoCondutor, EventRowsAreColouredByTheirState) {
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM, "
        "INCLUIDO_MDFE_CONDUTOR) VALUES (907, 3, 31, 'Marcos Antônio Ribeiro', '98765432100', 'E', 'S')");
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM) "
        "VALUES (908, 3, 40, 'Ana Beatriz Souza', '52998224725', 'E')");
    // The rows were inserted behind the query's back, so it has to be reopened to see them.
    tela->qryCondutor->Close();
    tela->qryCondutor->Open();
    struct Caso {
        int registro;
        bool selecionado;
        TColor fonte, fundo;
    };
    // The first number is the row's position in the reopened query. The last case shows that the
    // selection colours win over those of the state.
    const Caso casos[] = {
        {0, false, clDefault, clDefault},                               // the manifest's own driver
        {1, false, clDefault, tela->pnlTransmissaoConcluida->Color()},  // registered
        {2, false, clDefault, tela->pnlTransmissaoPendente->Color()},   // pending
        {2, true, clWhite, clNavy},
    };
    // The table takes its expected backgrounds from these panels, so it alone would not notice a
    // changed panel colour; these two checks do.
    EXPECT_EQ(tela->pnlTransmissaoConcluida->Color(), 0xA8FFA8);
    EXPECT_EQ(tela->pnlTransmissaoPendente->Color(), 0xFFDCB9);
    for (const Caso& c : casos) {
        // The handler changes the colours through references, so clDefault afterwards means that
        // it left them alone.
        TColor fonte = clDefault, fundo = clDefault;
        tela->viewCondutorCustomDrawCell(c.registro, c.selecionado, fonte, fundo);
        EXPECT_EQ(fonte, c.fonte) << c.registro;
        EXPECT_EQ(fundo, c.fundo) << c.registro;
    }
}

TEST_F(EventoCondutor, OnlyPendingEventDriversMayBeDeleted) {
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM, "
        "INCLUIDO_MDFE_CONDUTOR) VALUES (904, 3, 31, 'Marcos Antônio Ribeiro', '98765432100', 'E', 'S')");
    db.exec(
        "INSERT INTO KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM) "
        "VALUES (905, 3, 40, 'Ana Beatriz Souza', '52998224725', 'E')");
    tela->qryCondutor->Close();
    tela->qryCondutor->Open();
    struct Caso {
        int id;
        const char* mensagem;
        int resposta;
        int restantes;
    };
    // Three rows exist at first: the manifest's own driver with id 3, and the two inserted above.
    // Driver 905 is refused deletion with mrNo before mrYes removes him, so this order has to
    // stay.
    const Caso casos[] = {
        {3, "Somente é permitido a exclusão de Condutores incluídos através do Evento Condutor ainda não transmitidos!",
         mrOk, 3},
        {904, "Não é permitido exclusão de Condutores já transmitidos!", mrOk, 3},
        {905, "Deseja realmente exluir o registro?", mrNo, 3},
        {905, "Deseja realmente exluir o registro?", mrYes, 2},
    };
    for (const Caso& c : casos) {
        ASSERT_TRUE(tela->qryCondutor->Locate("ID_MDFE_MOTORISTA", c.id));
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(c.mensagem), c.resposta);
        EXPECT_EQ(screen::clickRaising(tela->btnExcluir), screen::Raised{});
        EXPECT_TRUE(script.satisfied()) << c.mensagem;
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 3").toInt(), c.restantes);
    }
}

TEST_F(EventoCondutor, DriverPickRefusesUnknownAndInactiveDriversAndAnEmptyPick) {
    db.exec("UPDATE KEVRA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 31");
    screen::ScreenScript script;
    // The inner script answers the messages shown while the dialog is open; the outer one handles
    // the dialog itself and the question about unsaved changes.
    script.expectModal<TF_InformacoesCondutorDetalhe>([](TF_InformacoesCondutorDetalhe* d) {
        screen::ScreenScript interno;
        interno.expectMessage("ATENÇÃO: Código do Motorista inválido!");
        d->edtMotorista->setValue(1);  // an employee of another function
        d->edtMotoristaExit(d->edtMotorista);
        EXPECT_EQ(d->edtNome->Text(), "");
        interno.expectMessage(
            "Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
        d->edtMotorista->setValue(3);
        // Unlike the unknown code, which only shows its message, an inactive driver also aborts
        // the exit handler. It is called directly here, so the exception reaches the test.
        EXPECT_THROW(d->edtMotoristaExit(d->edtMotorista), EAbort);
        interno.expectMessage("Atenção! Informe o Motorista!");
        // The refused code does not count as a pick: saving still asks for a driver and aborts.
        EXPECT_EQ(screen::clickRaising(d->B_Grava).className, "EAbort");
        d->edtMotorista->setValue(2);
        d->edtMotoristaExit(d->edtMotorista);
        EXPECT_EQ(d->edtNome->Text(), "João Carlos Pereira");
        EXPECT_EQ(d->edtCPF->Text(), "123.456.789-09");
        EXPECT_TRUE(interno.satisfied());
        EXPECT_EQ(screen::clickRaising(d->B_Sair), screen::Raised{});
    });
    // A valid driver was picked but not saved, so leaving the dialog asks. With mrNo the count
    // below stays at 1, the manifest's own driver.
    script.expectMessage("Dados alterados. Deseja gravar o registro?", mrNo);
    EXPECT_EQ(screen::clickRaising(tela->btnIncluir), screen::Raised{});
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 3").toInt(), 1);
}

}  // namespace

// The pick dialog lives as long as the event screen that made it; its global follows it.
TEST_F(EventoCondutor, ThePickDialogsGlobalIsClearedWithTheScreen) {
    // Found by its component name without any click, as the event screen already owns the dialog
    // once it is made.
    auto* dialogo = dynamic_cast<TF_InformacoesCondutorDetalhe*>(
        tela->FindComponent(QStringLiteral("F_InformacoesCondutorDetalhe")));
    ASSERT_NE(dialogo, nullptr);
    // Set by hand so that there is something to clear; freeing the owner must then reset it.
    F_InformacoesCondutorDetalhe = dialogo;
    tela->Free();
    // Keeps the fixture's clean-up from freeing the screen a second time.
    tela = nullptr;
    F_InformacoesCondutor = nullptr;
    EXPECT_EQ(F_InformacoesCondutorDetalhe, nullptr);
}
