/*
 * Gives REST tests a database, a data module connected to it and the global settings they depend
 * on, and puts the globals back afterwards. SetUp redirects the settings file and the pointer
 * DataModule_Library, and TearDown undoes both and resets the clock. Between the two, a test
 * registers accounts and resources with the insert helpers, runs the code under test and reads the
 * log table through the same host database.
 */
#pragma once

// The host's demo database with the module's shared data module pointing at it (the login
// the REST connections open their own sessions with), the demo's installation settings, and
// helpers to register console accounts and read the console's log.

#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "DatabaseRoles.h"
#include "HostDb.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TDatabase.h"
#include "platform/rtl/Clock.h"
#include "shared/InstallationSettings.h"
#include "shared/U_Datamodule_Library.h"

namespace resttest {

// Builds an input parameter with no declared type, so the QVariant alone carries type and value; a
// default QVariant() serves as NULL.
inline db::Param p(const char* name, const QVariant& value) {
    return db::Param{QString::fromLatin1(name), db::FieldType::Unknown, db::ParamDirection::Input, value};
}

class RestFixture : public testing::Test {
protected:
    // A derived fixture that overrides this must call it before it inserts rows or runs module
    // code.
    void SetUp() override {
        InstallationSettings::setFileName(hostsim::DatabaseRoles::demoSettingsFile());
        modulo.Database1->DatabaseName = QStringLiteral("Data_Base_Modulo");
        modulo.Database1->SetParams({QStringLiteral("SERVER NAME=") + host.uri(), QStringLiteral("USER NAME=DEMO"),
                                     QStringLiteral("PASSWORD=")});
        // Saved before the global is overwritten, since TearDown needs the earlier value.
        anterior = DataModule_Library;
        DataModule_Library = &modulo;
        // The demo's own webhooks account gives way to the test's.
        host.exec(QStringLiteral("DELETE FROM KEVRA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_API = 40"));
        // The account goes after its resource rows, because they refer to it by id.
        host.exec(QStringLiteral("DELETE FROM KEVRA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 40"));
    }
    // Must put the pointer back, because modulo dies with the fixture and the global would
    // otherwise point to a destroyed object.
    void TearDown() override {
        DataModule_Library = anterior;
        InstallationSettings::setFileName(QString());
        // Drops a clock that a test may have set, so that a fixed time does not leak into the next
        // test.
        SetClock({});
    }

    // Empty url, usuario and senha are stored as NULL, not as empty text. A NULL url means a
    // switched-off integration.
    void api(int id, const QString& nome, const QString& url, const QString& usuario = {}, const QString& senha = {}) {
        host.exec(QStringLiteral("INSERT INTO KEVRA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA)"
                                 " VALUES (:id, :nome, :url, :usuario, :senha)"),
                  {p("id", id), p("nome", nome), p("url", url.isEmpty() ? QVariant() : QVariant(url)),
                   p("usuario", usuario.isEmpty() ? QVariant() : QVariant(usuario)),
                   p("senha", senha.isEmpty() ? QVariant() : QVariant(senha))});
    }
    void recurso(int id, int api, const QString& nome, const QString& servico) {
        host.exec(QStringLiteral("INSERT INTO KEVRA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API,"
                                 " NOME_RECURSO, STORED_PROCEDURE) VALUES (:id, :api, :nome, :servico)"),
                  {p("id", id), p("api", api), p("nome", nome), p("servico", servico)});
    }

    // The log rows in the order written: identificador | chave | situacao | resolve | id_resolve.
    QStringList log() {
        QStringList out;
        db::ParamList none;
        db::ExecResult r = host.host().execute(
            QStringLiteral(
                "SELECT IDENTIFICADOR, CHAVE, SITUACAO, RESOLVE_INTEGRACAO, ID_RESOLVE_INTEGRACAO, ID_INTEGRACAO_LOG"
                " FROM KEVRA_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG"),
            none);
        // The cursor is tested first, as a result may come without one.
        while (r.cursor && r.cursor->fetch()) {
            QStringList cols;
            // Reads five of the six selected columns; the sixth, the row's id, is there for the
            // ordering.
            for (int i = 0; i < 5; ++i)
                cols << r.cursor->value(i).toString();
            out << cols.join(QStringLiteral(" | "));
        }
        return out;
    }
    // The column name is pasted into the SQL text, because a bound parameter cannot stand for an
    // identifier; pass a literal column name.
    QVariant ultimo(const char* coluna) {
        return host.scalar(QStringLiteral("SELECT %1 FROM KEVRA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG ="
                                          " (SELECT MAX(ID_INTEGRACAO_LOG) FROM KEVRA_MAT.INTEGRACAO_LOG)")
                               .arg(QString::fromLatin1(coluna)));
    }

    // Declared before modulo, so it is destroyed after it and the database outlives the data
    // module that refers to it.
    hostsim::HostDb host;
    TDataModule_Library modulo{nullptr};
    // Not owned; it merely remembers the earlier global between SetUp and TearDown.
    TDataModule_Library* anterior = nullptr;
};

}  // namespace resttest

#include "QtPrinters.h"
