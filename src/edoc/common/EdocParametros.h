#pragma once

// The company's e-document settings and the small look-ups every centre and the factory read.

#include <QString>

// The company's e-document settings: one set for the whole module, replaced by each
// CarregarParametrosEmpresa (the last load wins) and emptied when the module is unloaded.
// The certificate password is held for the fiscal components only: never log or show it.
struct TParametrosEmpresaEdoc {
    QString Mensageiro;  // "M": the Manager centre serves the company
    QString CNPJ;        // digits only
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;
    QString ArquivoLogo;
};

const TParametrosEmpresaEdoc& ParametrosEmpresaEdoc();
void CarregarParametrosEmpresa(double codigo_empresa);
void LimparParametrosEmpresa();

// The company's messenger, without touching the loaded settings; empty for an unknown company.
void LerMensageiro(int codigo_empresa, QString& mensageiro);

// The time-zone text of a state ("-03:00"); empty for an unknown state.
void FusoHorarioUF(const QString& uf, QString& fuso_horario);

// The offset of the workstation's clock ("-03:00", "+00:00"), the one the times it reads are in.
QString FusoHorarioEstacao();
