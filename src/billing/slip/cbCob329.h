/*
 * Declares a TcbBancoModeloB that supplies its own bank name and slip layout and leaves the rest
 * to the base.
 */
#pragma once

// The rules of bank 329 ("QI SCD").

#include "billing/slip/cbCobInterno.h"

class TcbBanco329 : public cb::TcbBancoModeloB {
public:
    QString GetNomeBanco() const override;
    void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const override;
};
