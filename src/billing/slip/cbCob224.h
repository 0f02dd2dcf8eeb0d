/*
 * Declares a TcbBancoModeloA that replaces the bank name and the slip layout and inherits the rest
 * of its behaviour.
 */
#pragma once

// The rules of bank 224 ("BANCO FIBRA").

#include "billing/slip/cbCobInterno.h"

class TcbBanco224 : public cb::TcbBancoModeloA {
public:
    QString GetNomeBanco() const override;
    void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const override;
};
