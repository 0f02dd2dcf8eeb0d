#pragma once

// Installation settings of the REST clients, in the module's settings file (see
// InstallationSettings), section [Integracoes]:
//
//   [Integracoes]
//   CertificadosConfiaveis=<PEM file of the CAs trusted for https addresses; empty: the system's>
//   TempoLimiteRest=<milliseconds a REST call may take; empty: 30000>
//
// and, for the bank-slip platform, section [PlugBoleto] (each one required where it is used):
//
//   [PlugBoleto]
//   EnderecoProducao=<base address of the platform, production>
//   EnderecoHomologacao=<base address of the platform, sandbox>
//   EnderecoImpressaoProducao=<base address of the print service, production>
//   EnderecoImpressaoHomologacao=<base address of the print service, sandbox>
//   CnpjSoftwareHouse=<14 digits>
//   TokenSoftwareHouse=<32 lower-case hexadecimal digits>
//   CnpjCedentePadrao=<14 digits: the beneficiary when the titles carry no CNPJ>

#include <QString>

namespace RestSettings {

QString trustedCertificates();
int timeoutMs();

// A [PlugBoleto] value; a missing one raises an error naming the key.
QString plugBoleto(const QString& key);

}  // namespace RestSettings
