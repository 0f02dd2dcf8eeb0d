/*
 * Gives each monitoring test its own database, simulated peers and settings file, and undoes the
 * process-wide changes afterwards. The members start first, then SetUp writes the settings file,
 * loads the data script and stores the simulators' addresses and passwords in the account rows.
 * Tests then work through the forms and queries offered here, or directly on the database.
 */
#pragma once

// The host's demo database with both trip-monitoring peers on loopback, the console accounts
// pointed at them, and the installation's Trafegus application code in a settings file of the
// test's own.

#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTimeISO.h"
#include "HostDb.h"
#include "shared/InstallationSettings.h"
#include "PathFindSimulator.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"
#include "TrafegusSimulator.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "shared/U_KEVRA.h"

namespace monitoramento {

// The type is left Unknown, so the only type information passed along is what the QVariant holds.
inline db::Param p(const char* name, const QVariant& value)
{
    return db::Param{QString::fromLatin1(name), db::FieldType::Unknown, db::ParamDirection::Input, value};
}

// Shared by the simulators and SetUp, so that both ends agree on the passwords.
inline const std::string kUsuarioTrafegus = "kevra.serraazul";
inline const std::string kSenhaTrafegus = "s3nha-trafegus";
// Must stay equal to the 417 that SetUp writes into the settings file as a literal.
inline const std::string kAplicacao = "417";
inline const std::string kOperadorPathFind = "SERRAAZUL";
inline const std::string kUsuarioPathFind = "kevra.armazens";
inline const std::string kUuidPathFind = "0f6d3c1e-uuid";

// One of the integrations' data scripts (hostsim/host/integracoes), which the demo loads too.
inline void executarScript(hostsim::HostDb& host, const QString& nome)
{
    QFile f(QStringLiteral(KEVRA_SOURCE_DIR "/hostsim/host/integracoes/") + nome);
    // ASSERT needs a function returning void, and it leaves only this helper, not its caller.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    // A statement ends only where the semicolon is directly followed by a line feed, so a
    // semicolon in the middle of a line does not cut it.
    for (const QString& sql : QString::fromUtf8(f.readAll()).split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
        QStringList linhas;
        for (const QString& linha : sql.split(QLatin1Char('\n')))
            if (!linha.trimmed().startsWith(QStringLiteral("--")) && !linha.trimmed().isEmpty())
                linhas << linha;
        // A piece made only of comments and blank lines leaves nothing to run.
        if (!linhas.isEmpty())
            host.exec(linhas.join(QLatin1Char('\n')));
    }
}

class Monitoramento : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString ini = dir.filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Integracoes]\nAplicacaoTrafegus=417\n");
        // Closing flushes the text to disk before the settings are pointed at the file.
        f.close();
        InstallationSettings::setFileName(ini);
        // Runs before the updates, which would silently change nothing if rows 30 and 31 were
        // absent.
        executarScript(host, QStringLiteral("romaneios.sql"));
        host.exec(QStringLiteral("update kevra_mat.integracao_api set url = :url, senha = :senha where id_integracao_api = 30"),
                  {p("url", QString::fromStdString(trafegus.baseUrl())), p("senha", QString::fromStdString(kSenhaTrafegus))});
        host.exec(QStringLiteral("update kevra_mat.integracao_api set url = :url, senha = :senha where id_integracao_api = 31"),
                  {p("url", QString::fromStdString(pathfind.baseUrl())), p("senha", QString::fromStdString(kUuidPathFind))});
    }
    // Runs before the members are destroyed, so the settings let go of the file before its
    // temporary directory is removed.
    void TearDown() override
    {
        SetClock({});
        InstallationSettings::setFileName(QString());
    }

    // The fixture owns the form and releases it through Free; the returned pointer is valid until
    // the test ends. Load and company are set before FormShow, which is called by hand because the
    // form is not really displayed.
    TF_IntegracaoMonitoramentoViagens* tela(int empresa, double romaneio)
    {
        auto* t = TForm::Create<TF_IntegracaoMonitoramentoViagens>(Application);
        telas.push_back(std::unique_ptr<TF_IntegracaoMonitoramentoViagens, void (*)(TF_IntegracaoMonitoramentoViagens*)>(
            t, [](TF_IntegracaoMonitoramentoViagens* p) { p->Free(); }));
        t->vCodigoEmpresa = empresa;
        t->vSequencialRomaneio = romaneio;
        t->FormShow(nullptr);
        return t;
    }

    QString status(int romaneio)
    {
        // A null status comes out as an empty string.
        return host.scalar(QStringLiteral("select status_monitoramento from kevra_ven.romaneio where sequencial_romaneio = :r"),
                           {p("r", romaneio)})
            .toString();
    }

    // The log rows, in the order written: operation | identificador | situacao | chave.
    QStringList linhasLog()
    {
        QStringList out;
        // Ordering by the log's id gives the order of writing, and upper() makes comparisons
        // independent of the stored case.
        auto q = NovaConsulta({QStringLiteral("select upper(r.nome_recurso) nome_recurso, l.identificador, l.situacao, l.chave"
                                              "  from kevra_mat.integracao_log l, kevra_mat.integracao_recurso r"
                                              " where r.id_integracao_recurso = l.id_integracao_recurso"
                                              " order by l.id_integracao_log")});
        q->Open();
        for (; !q->Eof(); q->Next())
            out << q->FieldByName(QStringLiteral("nome_recurso"))->AsString() + QStringLiteral(" | ") +
                       q->FieldByName(QStringLiteral("identificador"))->AsString() + QStringLiteral(" | ") +
                       q->FieldByName(QStringLiteral("situacao"))->AsString();
        return out;
    }

    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/integracoes-XXXXXX")};
    hostsim::HostDb host;
    hostsim::TrafegusSimulator trafegus{kUsuarioTrafegus, kSenhaTrafegus, kAplicacao};
    hostsim::PathFindSimulator pathfind{kOperadorPathFind, kUsuarioPathFind, kUuidPathFind};
    // Declared last and so destroyed first: the forms are freed while the database and the
    // simulators still exist.
    std::vector<std::unique_ptr<TF_IntegracaoMonitoramentoViagens, void (*)(TF_IntegracaoMonitoramentoViagens*)>> telas;
};

}  // namespace monitoramento
