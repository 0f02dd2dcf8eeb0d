#include "DemoAuthority.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include "DocumentManagerSimulator.h"
#include "platform/db/Engine.h"
#include "platform/rtl/Exception.h"
#include "LoopbackCertificates.h"
#include "CteAuthoritySimulator.h"
#include "MdfeAuthoritySimulator.h"
#include "NfeAuthoritySimulator.h"

namespace hostsim {

namespace {

db::Param param(const char* name, const QVariant& value) {
    return {QString::fromLatin1(name), db::FieldType::String, db::ParamDirection::Input, value};
}

QStringList column(db::Connection& c, const QString& sql, db::ParamList params = {}) {
    db::ExecResult r = c.execute(sql, params);
    QStringList values;
    while (r.cursor && r.cursor->fetch())
        values << r.cursor->value(0).toString();
    return values;
}

QString randomPassword() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void writeFile(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Exception(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace

DemoAuthority::DemoAuthority(const QString& folder, const QString& configFolder, const QString& schemasDir)
    : folder_(folder), configFolder_(configFolder), schemasDir_(schemasDir) {}

DemoAuthority::~DemoAuthority() {
    if (cteSimulator_)
        cteSimulator_->stop();
    if (manager_)
        manager_->stop();
    if (simulator_)
        simulator_->stop();
}

QString DemoAuthority::baseUrl() const {
    return simulator_ ? simulator_->baseUrl() : QString();
}

void DemoAuthority::start(db::Connection& connection) {
    if (!QFileInfo(schemasDir_).isDir())
        throw Exception(QStringLiteral("the authority's schemas are not in %1").arg(schemasDir_));
    const QDir dir(folder_);
    if (!QDir().mkpath(folder_) || !QDir().mkpath(dir.filePath(QStringLiteral("xml"))))
        throw Exception(QStringLiteral("cannot create %1").arg(folder_));
    // The folder holds the simulator's own key and the companies' certificate.
    QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QStringList companies =
        column(connection, QStringLiteral("SELECT CODIGO_EMPRESA FROM KEVRA_FIS.EMPRESA ORDER BY CODIGO_EMPRESA"));
    if (companies.isEmpty())
        throw Exception(QStringLiteral("the database has no company"));
    const QStringList cnpj = column(connection, QStringLiteral("SELECT KEVRA.SO_NUMERO(CGC) FROM KEVRA_FIS.EMPRESA "
                                                               "ORDER BY CODIGO_EMPRESA"));

    LoopbackCertificates certs;
    certs.caCert = dir.filePath(QStringLiteral("ca.pem"));
    certs.serverCert = dir.filePath(QStringLiteral("server.pem"));
    certs.serverKey = dir.filePath(QStringLiteral("server-key.pem"));
    certs.clientPkcs12 = dir.filePath(QStringLiteral("client.pfx"));
    QString password;
    db::ParamList first{param("empresa", companies.first())};
    db::ExecResult stored = connection.execute(QStringLiteral("SELECT CAMINHO_CERTIFICADO, SENHA_CERTIFICADO FROM "
                                                              "KEVRA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :empresa"),
                                               first);
    if (stored.cursor && stored.cursor->fetch() && stored.cursor->value(0).toString() == certs.clientPkcs12)
        password = stored.cursor->value(1).toString();
    stored = {};
    const bool reuse = !password.isEmpty() && QFileInfo::exists(certs.caCert) && QFileInfo::exists(certs.serverCert) &&
                       QFileInfo::exists(certs.serverKey) && QFileInfo::exists(certs.clientPkcs12);
    if (!reuse) {
        password = randomPassword();
        LoopbackCertificates::Options options;
        options.clientCnpj = cnpj.first();
        options.clientCommonName = QStringLiteral("TRANSPORTES DEMO:") + cnpj.first();
        options.clientNotAfter = QDateTime::currentDateTimeUtc().addYears(2);
        // Keys are readable by their owner only from the moment they exist.
        const mode_t previous = ::umask(077);
        try {
            certs = LoopbackCertificates::create(folder_, password, options);
        } catch (...) {
            ::umask(previous);
            throw;
        }
        ::umask(previous);
        // Only the password-protected PKCS#12 copy of the companies' key is kept.
        QFile::remove(certs.clientKey);
        QFile::remove(certs.clientCert);
    }

    // Also those of an earlier run, written before keys were kept private.
    for (const QString& secret : {certs.serverKey, certs.clientPkcs12})
        QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    simulator_ = std::make_unique<MdfeAuthoritySimulator>(
        MdfeAuthoritySimulator::Options{certs.serverCert, certs.serverKey, certs.caCert, schemasDir_});
    simulator_->applyPublishedRules(true);
    simulator_->start();
    // What the demo data says the authority already holds (the simulator keeps nothing between runs).
    db::ParamList none;
    db::ExecResult held =
        connection.execute(QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO, SITUACAO_MDFE FROM KEVRA_FIS.MDFE "
                                          "WHERE SITUACAO_MDFE IN ('A', 'C', 'E') AND CHAVE_ACESSO IS NOT NULL"),
                           none);
    while (held.cursor && held.cursor->fetch()) {
        const QString situation = held.cursor->value(2).toString();
        simulator_->registerManifest(held.cursor->value(0).toString(), held.cursor->value(1).toString(),
                                     situation == QLatin1String("C")   ? QStringLiteral("101")
                                     : situation == QLatin1String("E") ? QStringLiteral("132")
                                                                       : QStringLiteral("100"));
    }
    held = {};

    const QStringList states =
        column(connection, QStringLiteral("SELECT DISTINCT UF FROM KEVRA_FIS.EMPRESA ORDER BY UF"));
    const QString config =
        QStringLiteral("; Written by kevra-host at each start: the demo's tax authority runs on loopback.\n") +
        MdfeAuthoritySimulator::componentConfiguration(simulator_->baseUrl(),
                                                       QDir::toNativeSeparators(dir.filePath(QStringLiteral("xml"))),
                                                       certs.caCert, states, 5000, 30000);
    writeFile(QDir(configFolder_).filePath(QStringLiteral("mdfeConfig.ini")), config);

    // The NF-e side: the notes the demo holds as authorised or cancelled, and the EPEC events of
    // its contingency notes still waiting for their normal transmission.
    nfe_ = std::make_unique<NfeAuthoritySimulator>(NfeAuthoritySimulator::Options{
        certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_SCHEMAS_DIR "/nfe-4.00")});
    nfe_->start();
    db::ExecResult notes = connection.execute(
        QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO, SITUACAO, FORMA_EMISSAO FROM KEVRA_NFE.NOTA_FISCAL "
                       "WHERE CHAVE_ACESSO IS NOT NULL AND (SITUACAO IN ('A', 'C') OR (SITUACAO = 'P' AND "
                       "FORMA_EMISSAO = 4))"),
        none);
    while (notes.cursor && notes.cursor->fetch()) {
        const QString situation = notes.cursor->value(2).toString();
        if (situation == QLatin1String("P"))
            nfe_->registerEpec(notes.cursor->value(0).toString());
        else
            nfe_->registerNote(notes.cursor->value(0).toString(), notes.cursor->value(1).toString(),
                               situation == QLatin1String("C") ? QStringLiteral("101") : QStringLiteral("100"));
    }
    notes = {};
    QString nfeConfig = NfeAuthoritySimulator::componentConfiguration(
        nfe_->baseUrl(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("xml"))), certs.caCert, states, 5000,
        30000);
    // The centre's polling keys share the component's section.
    nfeConfig.replace(QStringLiteral("[NFe]\n"), QStringLiteral("[NFe]\nIntervaloConsulta=5000\nNumeroTentativas=2\n"));
    writeFile(QDir(configFolder_).filePath(QStringLiteral("nfeConfig.ini")),
              QStringLiteral("; Written by kevra-host at each start: the demo's tax authority runs on loopback.\n") +
                  nfeConfig);
    // The CT-e services: the published CT-e 4.00 schemas beside the manifests' ones.
    const QString cteSchemas = QDir(schemasDir_).absoluteFilePath(QStringLiteral("../cte-4.00"));
    if (QFileInfo(cteSchemas).isDir()) {
        cteSimulator_ = std::make_unique<CteAuthoritySimulator>(
            CteAuthoritySimulator::Options{certs.serverCert, certs.serverKey, certs.caCert, cteSchemas});
        cteSimulator_->start();
        db::ExecResult ctes = connection.execute(
            QStringLiteral(
                "SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO, SITUACAO FROM KEVRA_FIS.CTE "
                "WHERE SITUACAO IN ('A', 'C') AND CHAVE_ACESSO IS NOT NULL AND NUMERO_PROTOCOLO IS NOT NULL"),
            none);
        while (ctes.cursor && ctes.cursor->fetch())
            cteSimulator_->registerCte(
                ctes.cursor->value(0).toString(), ctes.cursor->value(1).toString(),
                ctes.cursor->value(2).toString() == QLatin1String("C") ? QStringLiteral("101") : QStringLiteral("100"));
        ctes = {};
        writeFile(
            QDir(configFolder_).filePath(QStringLiteral("cteConfig.ini")),
            QStringLiteral("; Written by kevra-host at each start: the demo's tax authority runs on loopback.\n") +
                CteAuthoritySimulator::componentConfiguration(
                    cteSimulator_->baseUrl(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("xml"))),
                    certs.caCert, states, 5000, 30000));
    }

    DocumentManagerSimulator::Options managerOptions;
    managerOptions.senha = randomPassword();
    managerOptions.certificado = certs.clientPkcs12;
    managerOptions.senhaCertificado = password;
    // What the service was asked, for the person trying the document-manager road.
    managerOptions.arquivoLog = dir.filePath(QStringLiteral("manager.log"));
    // The service invoices' records, which the NFS-e key dialog reaches as the ODBC data source
    // "EdocNFSe": an odbc.ini beside the database, where unixODBC is pointed.
    managerOptions.arquivoNFSe = dir.filePath(QStringLiteral("EdocNFSe.db"));
    writeFile(
        dir.filePath(QStringLiteral("odbc.ini")),
        QStringLiteral("; Written by kevra-host at each start: the NFS-e records of the demo's document manager.\n"
                       "[EdocNFSe]\nDriver=SQLite3\nDatabase=") +
            managerOptions.arquivoNFSe + QLatin1Char('\n'));
    qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("odbc.ini"))));
    manager_ = std::make_unique<DocumentManagerSimulator>(managerOptions);
    const int managerPort = manager_->start();

    for (const QString& company : companies) {
        db::ParamList params{param("caminho", certs.clientPkcs12),
                             param("senha", password),
                             param("host", manager_->host()),
                             param("porta", QString::number(managerPort)),
                             param("senhaManager", managerOptions.senha),
                             param("grupo", managerOptions.grupo),
                             param("usuario", managerOptions.usuario),
                             param("empresa", company)};
        connection.execute(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :caminho, "
                                          "SENHA_CERTIFICADO = :senha, EDOC_HOST = :host, EDOC_PORTA = :porta, "
                                          "EDOC_SENHA = :senhaManager, EDOC_GRUPO = :grupo, EDOC_USUARIO = :usuario "
                                          "WHERE CODIGO_EMPRESA = :empresa"),
                           params);
    }
    // The points of sale post their coupons to the same service.
    db::ParamList pdv{param("host", manager_->host()), param("porta", QString::number(managerPort)),
                      param("senhaManager", managerOptions.senha), param("grupo", managerOptions.grupo),
                      param("usuario", managerOptions.usuario)};
    connection.execute(QStringLiteral("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_HOST = :host, EDOC_PORTA = :porta, "
                                      "EDOC_SENHA = :senhaManager, EDOC_GRUPO = :grupo, EDOC_USUARIO = :usuario"),
                       pdv);
}

}  // namespace hostsim
