/*
 * Checks the dialog that applies a verification key by hand to rejected service invoices. Each
 * test starts with a new SQLite file that the dialog reaches through an ODBC data source, while
 * the fixture opens the same file directly to fill it and read it back. The key is typed and
 * confirmed in the modal dialog, and the test then compares the message, whether the dialog closed
 * and the columns of the rows.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include "FrozenClock.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

// The component's database as an ODBC data source "EdocNFSe" on an SQLite file of the test's
// own: RPS 77 rejected twice under two series, RPS 78 already sent. The driver manager keeps
// what it read of odbc.ini: one configuration, one file, for the whole suite.
class SetaChaveNFSe : public ::testing::Test {
protected:
    testclock::FrozenClock relogio;
    static void SetUpTestSuite() { pasta = new QTemporaryDir; }
    static void TearDownTestSuite() { delete pasta; }
    void SetUp() override {
        arquivo = pasta->filePath("edoc.db");
        // The path stays the same for the whole suite, so the previous test's file has to go, or
        // CREATE TABLE would fail on the existing table.
        QFile::remove(arquivo);
        const QString ini = pasta->filePath("odbc.ini");
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[EdocNFSe]\nDriver=SQLite3\nDatabase=%1\n").arg(arquivo).toUtf8());
        f.close();
        // The variable has to be set before the dialog connects, since it tells the driver manager
        // where to find the data source written above.
        qputenv("ODBCINI", QFile::encodeName(ini));
        executar(
            {"CREATE TABLE \"TspdNFSe\" (nrps TEXT, serie TEXT, situacao TEXT, nprotocolo TEXT, dtautorizacao TEXT, "
             "nnota TEXT, codverificacao TEXT)",
             "INSERT INTO \"TspdNFSe\" VALUES ('77', '1', 'REJEITADA', '', '', '', '')",
             "INSERT INTO \"TspdNFSe\" VALUES ('77', '2', 'REJEITADA', '', '', '', '')",
             "INSERT INTO \"TspdNFSe\" VALUES ('78', '1', 'ENVIADA', 'P-1', '', '', 'OLD-CODE')"});
    }
    // The inner block ends the life of the connection and query objects before removeDatabase,
    // which Qt requires: a connection still referenced there is reported as in use.
    void executar(const QStringList& comandos) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "seta_chave");
            db.setDatabaseName(arquivo);
            ASSERT_TRUE(db.open());
            for (const QString& c : comandos)
                ASSERT_TRUE(QSqlQuery(db).exec(c)) << c.toStdString();
        }
        QSqlDatabase::removeDatabase("seta_chave");
    }
    // Gives the row as five texts: situation, protocol, authorisation date, note number and
    // verification code, at indexes 0 to 4. Without a matching row the list is empty.
    QStringList linha(const QString& nrps, const QString& serie) {
        QStringList saida;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "seta_chave");
            db.setDatabaseName(arquivo);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT situacao, nprotocolo, dtautorizacao, nnota, codverificacao FROM \"TspdNFSe\" "
                                  "WHERE nrps = '%1' AND serie = '%2'")
                       .arg(nrps, serie));
            if (q.next())
                for (int i = 0; i < 5; ++i)
                    saida << q.value(i).toString();
        }
        QSqlDatabase::removeDatabase("seta_chave");
        return saida;
    }
    // The dialog shown for an RPS, the key typed, OK pressed: whether it closed.
    bool confirmar(const QString& rps, const QString& chave, screen::ScreenScript& script) {
        bool fechou = false;
        // The handler is registered before ShowModal, which blocks until the dialog closes, and it
        // does the typing and clicking from inside.
        script.expectModal<TF_eDocSetaChaveNFSe>([&](TF_eDocSetaChaveNFSe* f) {
            screen::typeText(f->edChave, chave);
            screen::click(f->B_OK);
            // A refused key leaves the modal result at mrNone. The dialog is then cancelled, as
            // otherwise ShowModal would not return.
            fechou = f->ModalResult() != mrNone;
            if (!fechou)
                screen::click(f->B_Cancela);
        });
        TF_eDocSetaChaveNFSe dialogo(Application);
        dialogo.edNFSe->setText(rps);
        // The municipality's code ends up as the last part of the protocol written to the row.
        dialogo.codigoMunicipio = "4106902";
        dialogo.ShowModal();
        return fechou;
    }

    static inline QTemporaryDir* pasta = nullptr;
    QString arquivo;
};

// The key counts eight characters with its hyphen and is typed in lower case, but stored in
// capitals.
TEST_F(SetaChaveNFSe, AKeyOfEightCharactersIsAppliedAsTheVerificationCodeOfEveryRejectedRowOfTheRps) {
    screen::ScreenScript script;
    script.expectMessage("Ok, chave aplicada!");
    EXPECT_TRUE(confirmar("77", "abcd-efg", script));
    const QString hoje = relogio.today().toString("dd/MM/yyyy");
    for (const char* serie : {"1", "2"}) {
        QStringList l = linha("77", serie);
        // The authorisation day is bound as a date, not as a text in one locale's format.
        EXPECT_EQ(QDate::fromString(l.value(2).left(10), Qt::ISODate), relogio.today()) << l.value(2).toStdString();
        // The date has been compared on its own above, so it is taken out and the other four
        // columns are compared as one list.
        l.removeAt(2);
        // The protocol joins key, day with a zero time, 1 and municipality with underscores. The 1
        // is not the row's series, as the row of series 2 gets it too. The note number becomes the
        // RPS number.
        EXPECT_EQ(l, (QStringList{"ENVIADA", "ABCD-EFG_" + hoje + " 00:00:00_1_4106902", "77", "ABCD-EFG"}));
    }
    // The RPS already sent keeps its old code, so the update reaches the rejected rows of the RPS
    // asked for and no others.
    EXPECT_EQ(linha("78", "1").at(4), "OLD-CODE");
}

TEST_F(SetaChaveNFSe, EightCharactersTypedWithoutTheHyphenAreStoredAsTyped) {
    screen::ScreenScript script;
    script.expectMessage("Ok, chave aplicada!");
    EXPECT_TRUE(confirmar("77", "ABCDXYZW", script));
    EXPECT_EQ(linha("77", "1").at(4), "ABCDXYZW");
    EXPECT_TRUE(linha("77", "1").at(1).startsWith("ABCDXYZW_"));
}

// Seven characters are too few, and a good key without an RPS gets the same message. RPS 78 passes
// both checks and fails later, because its row is not rejected.
TEST_F(SetaChaveNFSe, RefusesAShortKeyAndSaysSoWhenNoRowWaitedForIt) {
    const struct {
        const char* rps;
        const char* chave;
        const char* mensagem;
    } casos[] = {{"77", "ABC-DEF", "Informe a chave!"},
                 {"", "ABCD-EFGH", "Informe a chave!"},
                 {"78", "ABCD-EFGH", "Nenhuma NFSe \"REJEITADA\" encontrada para o RPS 78! A chave não foi aplicada."}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(c.mensagem));
        EXPECT_FALSE(confirmar(QString::fromUtf8(c.rps), QString::fromUtf8(c.chave), script));
    }
    // After the three refusals neither RPS has changed.
    EXPECT_EQ(linha("77", "1").at(0), "REJEITADA");
    EXPECT_EQ(linha("78", "1").at(1), "P-1");
}

// A quote spliced into the SQL text would end the literal early. Reading it back unchanged shows
// that it reaches the column as data.
TEST_F(SetaChaveNFSe, AQuoteInTheKeyIsWrittenAsTyped) {
    screen::ScreenScript script;
    script.expectMessage("Ok, chave aplicada!");
    EXPECT_TRUE(confirmar("77", "AB'C-DEFG", script));
    EXPECT_EQ(linha("77", "1").at(4), "AB'C-DEFG");
}

}  // namespace
