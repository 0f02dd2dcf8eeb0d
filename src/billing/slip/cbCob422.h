/*
 * Declares a TcbBancoRegras that supplies its own name, check digit, free field, slip layout and
 * file operations. The class adds no data members and its methods are const, so the data they work
 * on arrives as arguments.
 */
#pragma once

// The rules of bank 422 ("Banco Safra").

#include "billing/slip/cbCobranca.h"

class TcbBanco422 : public TcbBancoRegras {
public:
    QString GetNomeBanco() const override;
    QString CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const override;
    QString GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const override;
    void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const override;
    bool GerarRemessa(TcbCobranca& ACobranca, QStringList& Remessa) const override;
    bool LerRetorno(TcbCobranca& ACobranca, const QStringList& Retorno) const override;
};
