/*
 * Declares a bank that changes just the name and printed boxes and inherits its number rules from
 * the A template.
 */
#pragma once

// The rules of bank 707 ("DAYCOVAL").

#include "billing/slip/cbCobInterno.h"

class TcbBanco707 : public cb::TcbBancoModeloA {
public:
    QString GetNomeBanco() const override;
    void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const override;
};
