/*
 * Starts the three SOAP simulators and then points the module at them. The SMP and insurer
 * addresses go to the settings file beside the module, while the insurer's account and Ravex's
 * address and login go to the database. The SMP service works the other way round: it takes its
 * account from the database instead of storing one there.
 */
#include "DemoSoapServices.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include "InsurerSimulator.h"
#include "RavexSoapSimulator.h"
#include "SmpSimulator.h"
#include "platform/db/Engine.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

db::Param soapParam(const char* name, const QVariant& value) {
    return {QString::fromLatin1(name), db::FieldType::String, db::ParamDirection::Input, value};
}

// A 64-bit number in base 36 gives up to 13 digits and lower-case letters; small values give
// fewer, as nothing is padded.
std::string drawn() {
    return QString::number(QRandomGenerator::system()->generate64(), 36).toStdString();
}

}  // namespace

DemoSoapServices::DemoSoapServices(const QString& moduleFile) : moduleFile_(moduleFile) {}

DemoSoapServices::~DemoSoapServices() = default;

void DemoSoapServices::start(db::Connection& connection) {
    db::ParamList none;
    db::ExecResult token = connection.execute(
        QStringLiteral("SELECT TOKEN FROM KEVRA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 37"), none);
    // Used only when account 37 has no row. A row whose token is not a number gives 0 instead,
    // because toInt replaces this value.
    int account = 4711;
    if (token.cursor && token.cursor->fetch())
        account = token.cursor->value(0).toInt();
    smp_ = std::make_unique<SmpSimulator>(account);

    const std::string insurerUser = "kevra.seguro";
    const std::string insurerPassword = drawn();
    const std::string codAtm = "ATM-77";
    insurer_ = std::make_unique<InsurerSimulator>(insurerUser, insurerPassword, codAtm);
    const std::string ravexUser = "kevra.ravex";
    const std::string ravexPassword = drawn();
    ravex_ = std::make_unique<RavexSoapSimulator>(ravexUser, ravexPassword);

    // A module without its settings file cannot run its integrations anyway: nothing to point.
    const QString ini = QFileInfo(moduleFile_).absolutePath() + QStringLiteral("/kevra_mdfe.ini");
    if (QFileInfo::exists(ini)) {
        TIniFile settings(ini);
        settings.WriteString(QStringLiteral("Integracoes"), QStringLiteral("ApisulLogEndereco"),
                             QString::fromStdString(smp_->url()));
        settings.WriteString(QStringLiteral("Integracoes"), QStringLiteral("SeguroATMEndereco"),
                             QString::fromStdString(insurer_->url()));
    }

    // Insurers 1 and 2 share this one account, and its values must be those the simulator was
    // constructed with.
    db::ParamList seguradora{soapParam("usuario", QString::fromStdString(insurerUser)),
                             soapParam("senha", QString::fromStdString(insurerPassword)),
                             soapParam("codatm", QString::fromStdString(codAtm))};
    connection.execute(
        QStringLiteral("UPDATE KEVRA_FIS.SEGURADORA SET UTILIZA_WEB_SERVICE = 1, CODIGO_ATM = :codatm, "
                       "USUARIO_WEB_SERVICE = :usuario, SENHA_WEB_SERVICE = :senha WHERE ID_SEGURADORA IN (1, 2)"),
        seguradora);
    // Insurer 2 retries the registrations left pending (the demo's CT-e 9704).
    db::ParamList semParametros;
    connection.execute(QStringLiteral("UPDATE KEVRA_FIS.SEGURADORA SET BO_ENVIAR_AVERBACAO_PENDENTE = 1, "
                                      "NUMERO_DIA_ENVIO = 30 WHERE ID_SEGURADORA = 2"),
                       semParametros);
    db::ParamList parametros{soapParam("url", QString::fromStdString(ravex_->url())),
                             soapParam("usuario", QString::fromStdString(ravexUser)),
                             soapParam("senha", QString::fromStdString(ravexPassword))};
    // There is no WHERE clause, so every company's parameters row gets the Ravex address and
    // login.
    connection.execute(
        QStringLiteral("UPDATE KEVRA_VEN.PARAMETROS SET WEB_SERVICE_URL = :url, WEB_SERVICE_USUARIO = :usuario, "
                       "WEB_SERVICE_SENHA = :senha, CODIGO_CANCELAMENTO = '99'"),
        parametros);
}

}  // namespace hostsim
