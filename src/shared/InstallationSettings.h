#pragma once

// The installation's own values that must not live in the code: the password of the
// application's database role and the fixed part of the scrambler's key. They are read from
// "kevra_mdfe.ini" in the folder of the module's library file, section [Instalacao]:
//
//   [Instalacao]
//   SenhaPapel=<password of the role KEVRA_USER>
//   ChaveEmbaralhamento=<47 printable ASCII characters>
//
//   [Integracoes]
//   AplicacaoTrafegus=<three digits>
//   TempoLimiteManagerEdoc=<seconds the document manager has to answer; 60 when absent>
//
//   [Banco]
//   TempoLimiteComando=<seconds one statement run from a screen may take; 300 when absent>
//
//   [Impressoras]
//   Matricial=<raw print queue of the dot-matrix printer>
//
//   [Layouts]
//   RegistroVinsketa=, RegistroPomBrita=, RegistroHaskeli=<the plants' S.I.F. numbers>
//
// A missing file or key raises an error naming the key, so a half-installed module fails
// where the value is needed instead of running with a guessed one.

#include <QString>

namespace InstallationSettings {

// The settings file: beside the module unless a test points it elsewhere.
QString fileName();
void setFileName(const QString& fileName);

QString rolePassword();
QString scramblerKey();
// [Integracoes] AplicacaoTrafegus: the three-digit application code the Trafegus service gives
// an installation, sent with every call in "X-App-Trafegus".
QString trafegusApplicationCode();
// [Integracoes] TempoLimiteManagerEdoc: how long, in seconds, a request to the document-manager
// service may take (connecting included) before it is given up; 60 when the file or the key
// is absent or holds no positive number.
int managerTimeoutSeconds();

// [Banco] TempoLimiteComando: how long, in seconds, one statement may run before it is
// interrupted; 300 when the file or the key is absent or holds no positive number.
int statementTimeLimitSeconds();

// Another [Integracoes] value (a service's address or namespace); fallback when the file or
// the key is missing.
QString integrationSetting(const QString& key, const QString& fallback);

// [Impressoras] value: the print queue the installation gives a kind of printer ("Matricial",
// the raw queue of the dot-matrix printer); empty when the file or the key is missing.
QString printerSetting(const QString& key);
// [Layouts] value: a setting of a print layout (a plant's registration number); empty when the
// file or the key is missing.
QString layoutSetting(const QString& key);

}  // namespace InstallationSettings
