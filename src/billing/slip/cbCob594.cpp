/*
 * Builds the printed fields for bank 594 and refuses its remittance and return files.
 */
#include "billing/slip/cbCob594.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco594::GetNomeBanco() const {
    return QStringLiteral("ASA SCD.");
}

void TcbBanco594::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    // These references are other names for the output parameters, so each assignment below writes
    // directly into the caller's string.
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + N7mais(ced.CodigoCedente) + "-" + ced.DigitoCodigoCedente;
    nn = N(Sub(t.NossoNumero, 1, 11), 11) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    // This call is the one place where uso is handed on to be set; it gets the whole title, not
    // just UsoBanco.
    UsoBanco7(t, uso);
}

// Depends on RecusarRemessa not returning, because the bool result is not supplied after it.
bool TcbBanco594::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("594"), GetNomeBanco());
}

bool TcbBanco594::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("594"), GetNomeBanco());
}
