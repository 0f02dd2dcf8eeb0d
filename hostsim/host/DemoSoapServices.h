#pragma once

// The SOAP services of the demo: kevra-host starts the risk-management SMP service, the
// cargo insurer's registration service and the Ravex trip service on loopback and points the
// module at them:
// - the SMP and insurer addresses in the [Integracoes] section of "kevra_mdfe.ini" beside the
//   module, when it has one (ApisulLogEndereco, SeguroATMEndereco);
// - the insurer's registration account on the demo insurer (KEVRA_FIS.SEGURADORA), drawn at
//   each start, so a CT-e registered from a centre reaches the fake insurer;
// - the Ravex address and login in both demo companies' sales parameters, drawn at each start;
//   a company switched to layout 'R' (UTILIZA_MONITORAMENTO_VIAGEM 1) sends its trips there.
// The SMP account token is the console's (KEVRA_MAT.INTEGRACAO_API 37).

#include <memory>

#include <QString>

namespace db {
class Connection;
}

namespace hostsim {

class InsurerSimulator;
class RavexSoapSimulator;
class SmpSimulator;

class DemoSoapServices {
public:
    explicit DemoSoapServices(const QString& moduleFile);
    ~DemoSoapServices();

    // Throws Exception with a clear message on failure.
    void start(db::Connection& connection);

private:
    QString moduleFile_;
    std::unique_ptr<SmpSimulator> smp_;
    std::unique_ptr<InsurerSimulator> insurer_;
    std::unique_ptr<RavexSoapSimulator> ravex_;
};

}  // namespace hostsim
