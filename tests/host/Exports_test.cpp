/*
 * Loads the built module as a library and calls its exports as the host does: DBSync with the
 * host's session, then Ex_F_MDFe, whose second argument chooses between a list left open (0) and a
 * modal one (1). Results are judged from the windows Qt shows, by title, button captions and
 * message text. Modal calls block, so a timer reads and closes the window from within their event
 * loop. The loaded library is shared by the tests, and LibExit after each one ends its session.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include "HostDb.h"
#include "ModuleLibrary.h"
#include "platform/db/SqliteConnection.h"

namespace {

// The module is loaded once per process, as the host loads it.
hostsim::ModuleLibrary& module() {
    static hostsim::ModuleLibrary library(QStringLiteral(KEVRA_MODULE_PATH));
    return library;
}

const QString kLista = QStringLiteral("Manifesto Eletrônico de Documentos Fiscais - MDFe");

// Finds the first visible dialog with exactly this title; hidden ones are skipped, so null means
// that nothing of that name is on screen.
QDialog* windowTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == title)
            return d;
    return nullptr;
}

QStringList buttonTexts(QWidget* w) {
    QStringList texts;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        texts << b->text();
    return texts;
}

// What the user saw in the modal window that opened while `act` ran; the window is closed.
struct SeenModal {
    QString title;
    QString text;
    QStringList buttons;
};

// Polls every 10 ms while act blocks in the window's own event loop. If act returns without a
// window having been caught, the result stays empty.
SeenModal closeModalDuring(const std::function<void()>& act) {
    SeenModal seen;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        // Used when Qt reports no active modal widget: the first visible message box or list
        // window is taken instead, and once w is set the condition rejects the rest.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (!w && t->isVisible() && (qobject_cast<QMessageBox*>(t) || t->windowTitle() == kLista))
                w = t;
        if (!w)
            return;
        // Stopped before closing, so a later tick cannot overwrite what was seen or close a second
        // window.
        timer.stop();
        seen.title = w->windowTitle();
        // The text is filled for message boxes alone; for the list window it stays empty.
        if (auto* box = qobject_cast<QMessageBox*>(w))
            seen.text = box->text();
        seen.buttons = buttonTexts(w);
        w->close();
    });
    timer.start();
    act();
    return seen;
}


// The server clock the module reads, shifted from the local clock by `offsetMs`.
void shiftServerClock(sqlite3* db, qint64 offsetMs) {
    // Static because SQLite takes a plain function pointer, so the callback cannot capture a
    // variable. The last shift set applies to every connection registered here.
    static qint64 offset = 0;
    offset = offsetMs;
    // Registering the same name, argument count and encoding again on a connection replaces the
    // earlier function.
    sqlite3_create_function(
        db, "ora_sysdate", 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            const QDateTime t = QDateTime::currentDateTime().addMSecs(offset);
            // Days since 1970 plus 2440587.5, the Julian day of the Unix epoch, moved to local
            // time by the UTC offset. For example, the epoch itself at UTC-3 gives 2440587.5 -
            // 0.125 = 2440587.375.
            sqlite3_result_double(ctx, t.toMSecsSinceEpoch() / 86400000.0 + 2440587.5 +
                                           t.offsetFromUtc() / 86400.0);
        },
        nullptr, nullptr);
}

class HostExports : public ::testing::Test {
protected:
    hostsim::HostDb host;
    void TearDown() override {
        // Lists opened without modality outlive the call that showed them, so they are closed
        // before LibExit and before the host database goes away.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == kLista)
                w->close();
        module().LibExit();
    }
};

TEST_F(HostExports, DBSyncReadsTheParkedParametersAndSwitchesLanguage) {
    host.exec(QStringLiteral("insert into kevra.kevra_session values ('*BDE*LANGUAGE', '3', 1)"));
    host.exec(QStringLiteral("insert into kevra.kevra_session values ('*BDE*USER NAME', 'DEMO', 2)"));
    module().DBSync(nullptr, host.handle(), nullptr);
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.kevra_session where name like '*BDE*%'")).toInt(), 0);
    module().Ex_F_MDFe(nullptr, 0);
    QDialog* lista = windowTitled(kLista);
    ASSERT_NE(lista, nullptr) << "non-modal call returns with the list open";
    EXPECT_TRUE(buttonTexts(lista).contains(QStringLiteral("&New")));
    EXPECT_TRUE(buttonTexts(lista).contains(QStringLiteral("E&xit")));
}

TEST_F(HostExports, DBSyncWithoutParkedRowsIsPortuguese) {
    module().DBSync(nullptr, host.handle(), nullptr);
    module().Ex_F_MDFe(nullptr, 0);
    QDialog* lista = windowTitled(kLista);
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(buttonTexts(lista).contains(QStringLiteral("&Novo")));
}

TEST_F(HostExports, ModalListComparesTheServerClock) {
    module().DBSync(nullptr, host.handle(), nullptr);
    // A shift of exactly 3 hours, 10,800,000 ms, still opens the list; one second more is refused,
    // both ahead and behind.
    shiftServerClock(host.host().handle(), 3LL * 3600 * 1000);
    SeenModal seen = closeModalDuring([] { module().Ex_F_MDFe(nullptr, 1); });
    EXPECT_EQ(seen.title, kLista);

    shiftServerClock(host.host().handle(), 3LL * 3600 * 1000 + 1000);
    seen = closeModalDuring([] { module().Ex_F_MDFe(nullptr, 1); });
    EXPECT_EQ(seen.text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    EXPECT_EQ(windowTitled(kLista), nullptr) << "the form is freed without being shown";

    shiftServerClock(host.host().handle(), -(3LL * 3600 * 1000 + 1000));
    seen = closeModalDuring([] { module().Ex_F_MDFe(nullptr, 1); });
    EXPECT_EQ(seen.text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
}

TEST_F(HostExports, LibExitLeavesTheHostConnectionUsable) {
    module().DBSync(nullptr, host.handle(), nullptr);
    // TearDown calls LibExit once more, so a second call in a row must also be harmless.
    module().LibExit();
    host.exec(QStringLiteral("insert into kevra.clausula_in (chave, numero) values (99, 1)"));
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.clausula_in where chave = 99")).toInt(), 1);
}

}  // namespace
