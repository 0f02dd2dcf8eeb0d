/*
 * Starts the billing fakes and records where they are in two places: the console accounts in the
 * database and the module's settings file. The certificates come first because the checkout and
 * both bank-slip simulators are constructed with them. Addresses are read from the running
 * simulators, so the database and settings are written afterwards. Keys and credentials are kept
 * to their owner through the process mask and explicit permissions together.
 */
#include "DemoRestServices.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "CheckoutSimulator.h"
#include "LoopbackCertificates.h"
#include "PlugBoletoSimulator.h"
#include "WebhooksSimulator.h"
#include "platform/db/Engine.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

// Each draw from 0 to 15 becomes one hexadecimal digit, so 32 digits carry 128 random bits.
QString randomHex(int digits) {
    QString out;
    for (int i = 0; i < digits; ++i)
        out += QString::number(QRandomGenerator::system()->bounded(16), 16);
    return out;
}

db::Param restParam(const char* name, const QVariant& value) {
    return {QString::fromLatin1(name), db::FieldType::String, db::ParamDirection::Input, value};
}

}  // namespace

DemoRestServices::DemoRestServices(const QString& folder, const QString& settingsFile)
    : folder_(folder), settingsFile_(settingsFile) {}

DemoRestServices::~DemoRestServices() = default;

void DemoRestServices::start(db::Connection& connection) {
    // The folder holds the services' keys: readable by their owner only from the moment they
    // exist, and so are those an earlier run left readable by others.
    const mode_t previous = ::umask(077);
    // Declared outside the try block because the certificates are used after the mask has been
    // restored.
    LoopbackCertificates certs;
    try {
        // The folder is created under the mask too, so a new one starts as its owner's only; the
        // setPermissions call below handles one that already existed, which mkpath leaves
        // unchanged.
        if (!QDir().mkpath(folder_))
            throw Exception(QStringLiteral("cannot create the folder %1").arg(folder_));
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        LoopbackCertificates::Options options;
        options.rsaKeys = false;
        certs = LoopbackCertificates::create(folder_, randomHex(16), options);
    } catch (...) {
        ::umask(previous);
        throw;
    }
    ::umask(previous);
    // The mask affects only files being created, so files already in the folder are narrowed here.
    // Hidden files are included, subfolders are not.
    for (const QFileInfo& f : QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::setPermissions(f.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string cert = certs.serverCert.toStdString();
    const std::string key = certs.serverKey.toStdString();

    const std::string cnpjSh = "12345678000195";
    const std::string tokenSh = randomHex(32).toStdString();
    webhooks_ = std::make_unique<WebhooksSimulator>();
    checkout_ = std::make_unique<CheckoutSimulator>("demo-checkout-client", "demo-checkout-secret", cert, key);
    checkout_->addOrder("ORD-94001", 10000, 7, "LINK-94001");
    checkout_->addOrder("ORD-94030", 10000, 7, "LINK-94030");
    // Both environments get the same software house number and token, which are also the ones
    // written to the settings below; a change to one side alone would make the two disagree.
    plugProducao_ = std::make_unique<PlugBoletoSimulator>(cnpjSh, tokenSh, cert, key, "producao");
    plugSandbox_ = std::make_unique<PlugBoletoSimulator>(cnpjSh, tokenSh, cert, key, "sandbox");

    db::ParamList webhooks{restParam("url", QString::fromStdString(webhooks_->baseUrl()))};
    connection.execute(QStringLiteral("UPDATE KEVRA_MAT.INTEGRACAO_API SET URL = :url WHERE ID_INTEGRACAO_API = 40"),
                       webhooks);
    db::ParamList checkout{
        restParam("url", QString::fromStdString(checkout_->baseUrl()) + QStringLiteral("/api/public"))};
    // The token and its validity are cleared along with the address change: a token stored in an
    // earlier run was issued by a simulator that no longer exists.
    connection.execute(
        QStringLiteral("UPDATE KEVRA_MAT.INTEGRACAO_API SET URL = :url, TOKEN = NULL, VALIDADE_TOKEN = NULL"
                       " WHERE ID_INTEGRACAO_API = 41"),
        checkout);

    // The settings hold the role's password and the software house's token: their owner's only
    // before anything is written to them.
    if (QFileInfo::exists(settingsFile_))
        QFile::setPermissions(settingsFile_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The permissions call above covers an existing settings file; this mask covers one that is
    // created now.
    const mode_t previousMask = ::umask(077);
    try {
        // The ini object is destroyed at the end of the try block, before the mask is restored, so
        // anything it writes on closing is still covered.
        TIniFile ini(settingsFile_);
        ini.WriteString(QStringLiteral("Integracoes"), QStringLiteral("CertificadosConfiaveis"), certs.caCert);
        const QString producao = QString::fromStdString(plugProducao_->baseUrl());
        const QString sandbox = QString::fromStdString(plugSandbox_->baseUrl());
        // Two simulators fill four addresses: the printing address of each environment is the same
        // as its main one.
        ini.WriteString(QStringLiteral("PlugBoleto"), QStringLiteral("EnderecoProducao"), producao);
        ini.WriteString(QStringLiteral("PlugBoleto"), QStringLiteral("EnderecoHomologacao"), sandbox);
        ini.WriteString(QStringLiteral("PlugBoleto"), QStringLiteral("EnderecoImpressaoProducao"), producao);
        ini.WriteString(QStringLiteral("PlugBoleto"), QStringLiteral("EnderecoImpressaoHomologacao"), sandbox);
        ini.WriteString(QStringLiteral("PlugBoleto"), QStringLiteral("CnpjSoftwareHouse"),
                        QString::fromStdString(cnpjSh));
        ini.WriteString(QStringLiteral("PlugBoleto"), QStringLiteral("TokenSoftwareHouse"),
                        QString::fromStdString(tokenSh));
        ini.WriteString(QStringLiteral("PlugBoleto"), QStringLiteral("CnpjCedentePadrao"),
                        QStringLiteral("11222333000181"));
    } catch (...) {
        ::umask(previousMask);
        throw;
    }
    ::umask(previousMask);
    // Applied once more after writing, so the file ends as its owner's only whether it was there
    // before or has just been created.
    QFile::setPermissions(settingsFile_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace hostsim
