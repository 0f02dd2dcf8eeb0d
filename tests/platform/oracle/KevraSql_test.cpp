// kevra-sql: a script of statements against a fresh database, printed as SQL*Plus users expect.

#include <csignal>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    QString out;
    int status;
};

ToolRun kevraSql(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral(KEVRA_SQL_TOOL), args);
    p.write(input);
    p.closeWriteChannel();
    // No wait of its own: loading the host schema takes longer on a loaded or instrumented build,
    // and the test's own time limit stops a tool that hangs.
    const bool ended = p.waitForFinished(-1);
    EXPECT_TRUE(ended) << p.errorString().toStdString();
    return {QString::fromUtf8(p.readAllStandardOutput()), p.exitCode()};
}

TEST(KevraSql, RunsStatementsAndBlocksAndPrintsResults) {
    const ToolRun r = kevraSql({},
                               "CREATE TABLE KEVRA.T (ID NUMBER(5), NOME VARCHAR2(20), DATA DATE);\n"
                               "INSERT INTO KEVRA.T VALUES (1, 'um', TO_DATE('02/01/2021', 'DD/MM/YYYY'));\n"
                               "BEGIN\n"
                               "  INSERT INTO KEVRA.T (ID) VALUES (2);\n"
                               "  COMMIT;\n"
                               "END;\n"
                               "/\n"
                               "SELECT id, nome, data, 2.5 x\n"
                               "  FROM KEVRA.T ORDER BY ID\n"
                               "/\n"
                               "SELECT * FROM KEVRA.NADA;\n"
                               "SELECT COUNT(*) FROM DUAL;\n");
    EXPECT_EQ(r.out, QStringLiteral("ID\tNOME\tDATA\tX\n1\tum\t2021-01-02\t2.5\n2\t\t\t2.5\n"
                                    "ORA-00942: table or view does not exist\n"
                                    "COUNT(*)\n1\n"));
    EXPECT_EQ(r.status, 1);
}

TEST(KevraSql, KeepsAFileDatabaseAndLoadsTheHostSchema) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("host.db"));
    ToolRun r = kevraSql({QStringLiteral("--host-schema"), file},
                         "INSERT INTO KEVRA.PARAMETERS (NAME, VALUE) VALUES ('X', 'y');\n");
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.status, 0);
    r = kevraSql({file}, "SELECT NAME, VALUE FROM KEVRA.PARAMETERS WHERE NAME = 'X';\n");
    EXPECT_EQ(r.out, QStringLiteral("NAME\tVALUE\nX\ty\n"));
    EXPECT_EQ(r.status, 0);
}

}  // namespace

TEST(KevraSql, UnterminatedQuoteIsNamedAndLaterStatementsStillRun) {
    const ToolRun r = kevraSql({},
                               "SELECT 'um' A FROM DUAL;\n"
                               "SELECT 'dois FROM DUAL;\n"
                               "SELECT 'tres' C FROM DUAL;\n");
    EXPECT_EQ(r.out, QStringLiteral("A\num\n"
                                    "ORA-01756: quoted string not properly terminated (line 2, column 8)\n"
                                    "C\ntres\n"));
    EXPECT_EQ(r.status, 1);
}

// The processor time a process has used so far, in clock ticks (user and system).
static qint64 processorTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

// Ctrl-C stops a statement that would never end (a loop without an exit) instead of the user
// having to kill the program.
TEST(KevraSql, CtrlCStopsARunningLoop) {
    QProcess p;
    p.start(QStringLiteral(KEVRA_SQL_TOOL), {});
    p.write(
        "SELECT 'antes' A FROM DUAL;\n"
        "DECLARE N NUMBER := 0; BEGIN LOOP N := N + 1; END LOOP; END;\n/\n"
        "SELECT 'depois' B FROM DUAL;\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForReadyRead(30000));
    QByteArray out = p.readAllStandardOutput();
    while (!out.contains("antes\n") && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    // Only the loop is left to run once "antes" is out: the tool is inside it when it has spent
    // some processor time more (reading the tiny block takes far less than a tick).
    const qint64 antes = processorTicks(p.processId());
    QElapsedTimer limite;
    limite.start();
    while (processorTicks(p.processId()) < antes + 3 && limite.elapsed() < 30000)
        QThread::yieldCurrentThread();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(out),
              QStringLiteral("A\nantes\nORA-01013: user requested cancel of current operation\n"));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String("interrupted")));
}
