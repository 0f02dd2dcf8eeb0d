/*
 * Declares a TcbBancoModeloB in which only the name and the slip layout are overridden; the
 * remaining behaviour is inherited.
 */
#pragma once

// The rules of bank 457 ("UY3").

#include "billing/slip/cbCobInterno.h"

class TcbBanco457 : public cb::TcbBancoModeloB {
public:
    QString GetNomeBanco() const override;
    void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const override;
};
