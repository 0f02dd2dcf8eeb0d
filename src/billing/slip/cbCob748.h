/*
 * Declares the number, bar code and slip rules of one bank directly on TcbBancoRegras; its
 * remittance and return operations stay the base defaults, which return false.
 */
#pragma once

// The rules of bank 748 ("SICREDI").

#include "billing/slip/cbCobranca.h"

class TcbBanco748 : public TcbBancoRegras {
public:
    QString GetNomeBanco() const override;
    QString CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const override;
    QString GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const override;
    void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const override;
};
