#pragma once

// The rules of bank 399 ("HSBC").

#include "billing/slip/cbCobranca.h"

class TcbBanco399 : public TcbBancoRegras {
public:
    QString GetNomeBanco() const override;
    QString CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const override;
    QString GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const override;
    void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const override;
    bool GerarRemessa(TcbCobranca& ACobranca, QStringList& Remessa) const override;
    bool LerRetorno(TcbCobranca& ACobranca, const QStringList& Retorno) const override;
    // The Julian form of a date as the bank's unregistered slips carry it: the day of the year
    // (3 digits) followed by the year's last digit.
    int DataJuliano(TDateTime DT) const;
};
