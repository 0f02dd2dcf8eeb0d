#pragma once

// Installation settings of the REST clients, in the module's settings file (see
// InstallationSettings), section [Integracoes]:
//
//   [Integracoes]
//   CertificadosConfiaveis=<PEM file of the CAs trusted for https addresses; empty: the system's>
//   TempoLimiteRest=<milliseconds a REST call may take; empty: 30000>

#include <QString>

namespace RestSettings {

QString trustedCertificates();
int timeoutMs();

}  // namespace RestSettings
