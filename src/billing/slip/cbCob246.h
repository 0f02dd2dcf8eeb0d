/*
 * Declares a TcbBancoModeloA with its own name, slip layout and handling of remittance and return
 * files; whatever is not overridden here stays with the base class.
 */
#pragma once

// The rules of bank 246 ("ABC do Brasil").

#include "billing/slip/cbCobInterno.h"

class TcbBanco246 : public cb::TcbBancoModeloA {
public:
    QString GetNomeBanco() const override;
    void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const override;
    bool GerarRemessa(TcbCobranca& ACobranca, QStringList& Remessa) const override;
    bool LerRetorno(TcbCobranca& ACobranca, const QStringList& Retorno) const override;
};
