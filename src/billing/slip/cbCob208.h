/*
 * Derives bank 208 from the shared model B class and overrides its name, title digit, free field
 * and slip texts; other behaviour comes from the base class.
 */
#pragma once

// The rules of bank 208 ("BTG Pactual").

#include "billing/slip/cbCobInterno.h"

class TcbBanco208 : public cb::TcbBancoModeloB {
public:
    QString GetNomeBanco() const override;
    QString CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const override;
    QString GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const override;
    void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const override;
};
