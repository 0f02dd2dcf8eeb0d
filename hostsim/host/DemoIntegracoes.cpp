/*
 * Loads the integrations' sample rows into the demo database and runs four simulators for the
 * module to call. acrescentarDados runs the SQL scripts once per database, while start does its
 * work again at each run. start first constructs the simulators, because their addresses exist
 * only then, and next stores those addresses and the new passwords in the rows the module reads.
 * The object owns the simulators, so it has to live as long as the module may call them.
 */
#include "DemoIntegracoes.h"

#include <QFile>
#include <QRandomGenerator>

#include "PathFindSimulator.h"
#include "RavexRestSimulator.h"
#include "SqlScript.h"
#include "TraceabilitySimulator.h"
#include "TrafegusSimulator.h"
#include "platform/db/Engine.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"

namespace hostsim {
namespace {

// Three 32-bit words are 12 bytes, which Base64 turns into 16 characters without padding. The URL
// alphabet limits them to letters, digits, '-' and '_'.
QString senhaAleatoria() {
    quint32 palavras[3];
    QRandomGenerator::system()->fillRange(palavras);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(palavras), sizeof palavras)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

db::Param parametro(const char* nome, const QVariant& valor) {
    return db::Param{QString::fromLatin1(nome), db::FieldType::Unknown, db::ParamDirection::Input, valor};
}

// Gives the first column of the first row, or a null QVariant when there is no cursor or no row.
// Callers then get 0 from toInt and an empty string from toString.
QVariant escalar(db::Connection& c, const QString& sql, db::ParamList params = {}) {
    db::ExecResult r = c.execute(sql, params);
    if (r.cursor && r.cursor->fetch())
        return r.cursor->value(0);
    return QVariant();
}

void executar(db::Connection& c, const QString& sql, db::ParamList params = {}) {
    c.execute(sql, params);
}

}  // namespace

DemoIntegracoes::DemoIntegracoes() = default;
// Defined here because unique_ptr needs the simulators' complete types to delete them, and the
// header only declares those classes.
DemoIntegracoes::~DemoIntegracoes() = default;

void DemoIntegracoes::acrescentarDados(db::Connection& c) {
    // Load 40 stands for the whole set: once it exists none of the four scripts runs again, so a
    // later change to a script does not reach this database.
    if (escalar(c, QStringLiteral("select count(*) from kevra_ven.romaneio where sequencial_romaneio = 40")).toInt() !=
        0)
        return;
    for (const char* nome : {"romaneios.sql", "ravex.sql", "safetrace.sql", "terceiro.sql"}) {
        QFile f(QStringLiteral(KEVRA_HOSTSIM_DIR "/host/integracoes/") + QLatin1String(nome));
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("cannot read %1").arg(f.fileName()));
        for (const QString& sql : SqlScript::statements(QString::fromUtf8(f.readAll())))
            executar(c, sql);
    }
    if (c.inTransaction())
        c.commit();
}

void DemoIntegracoes::start(db::Connection& c) {
    auto texto = [&c](const char* sql) { return escalar(c, QString::fromLatin1(sql)).toString().toStdString(); };
    // The services know the users the console already names; the passwords are drawn here.
    const QString aplicacao =
        TIniFile(QStringLiteral(KEVRA_HOSTSIM_DIR "/seed/kevra_mdfe.ini"))
            .ReadString(QStringLiteral("Integracoes"), QStringLiteral("AplicacaoTrafegus"), QStringLiteral("417"));
    // Passwords go by position: 0 to 2 belong to console accounts 30 to 32, and 3 to the
    // traceability service. Each simulator must get the same value that the updates below store.
    const QString senhas[4] = {senhaAleatoria(), senhaAleatoria(), senhaAleatoria(), senhaAleatoria()};
    trafegus_ = std::make_unique<TrafegusSimulator>(
        texto("select usuario from kevra_mat.integracao_api where id_integracao_api = 30"), senhas[0].toStdString(),
        aplicacao.toStdString());
    pathfind_ = std::make_unique<PathFindSimulator>(
        texto("select dominio from kevra_mat.integracao_api where id_integracao_api = 31"),
        texto("select usuario from kevra_mat.integracao_api where id_integracao_api = 31"), senhas[1].toStdString());
    ravex_ = std::make_unique<RavexRestSimulator>(
        texto("select usuario from kevra_mat.integracao_api where id_integracao_api = 32"), senhas[2].toStdString());
    rastreio_ = std::make_unique<TraceabilitySimulator>("frigo.safetrace", senhas[3].toStdString());

    const std::pair<int, std::string> contas[] = {
        {30, trafegus_->baseUrl()}, {31, pathfind_->baseUrl()}, {32, ravex_->baseUrl()}};
    // contas[i] and senhas[i] form a pair: i = 1 writes PathFind's address and senhas[1] to
    // account 31. The token is cleared because one kept from an earlier run came from a simulator
    // that is gone.
    for (int i = 0; i < 3; ++i)
        executar(c,
                 QStringLiteral("update kevra_mat.integracao_api set url = :url, senha = :senha, token = null"
                                " where id_integracao_api = :id"),
                 {parametro("url", QString::fromStdString(contas[i].second)), parametro("senha", senhas[i]),
                  parametro("id", contas[i].first)});
    executar(c,
             QStringLiteral("update kevra_ven.parametros set url_safe_trace = :url, usuario_safe_trace = "
                            "'frigo.safetrace', senha_safe_trace = :senha where codigo_empresa = 1"),
             {parametro("url", QString::fromStdString(rastreio_->url())), parametro("senha", senhas[3])});
    if (c.inTransaction())
        c.commit();

    // What Ravex already knows of the demo's places, and the route it planned for the load it
    // has not made yet.
    const std::string pr = ravex_->knowState("PR");
    const std::string sp = ravex_->knowState("SP");
    // Cities are added under the value knowState returned for their state, so the states come
    // first. The simulator is new at each start and has to be told all this again.
    ravex_->knowCity(pr, "Ponta Grossa");
    ravex_->knowCity(sp, "Campinas");
    ravex_->knowCarrier("55666777000181");
    ravex_->planRoute("JKL-0M12", 125400, {{"70", 1}, {"71", 2}, {"72", 3}});
}

}  // namespace hostsim
