/*
 * Computes the check digit, free field and printed boxes of bank 745 and refuses its remittance
 * and return files. The agreement code stands where other banks use the beneficiary code, both in
 * the bar code and in the agency box. FormatarBoleto leaves ACarteira as the caller passed it.
 */
#include "billing/slip/cbCob745.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco745::GetNomeBanco() const {
    return QStringLiteral("CITIBANK");
}

QString TcbBanco745::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    // Weights run from 2 to 9 from the right: "12345678901" sums to 254, remainder 1, and Mod11
    // turns both 0 and 1 into "0".
    return Mod11(N(t.NossoNumero, 11), 9);
}

QString TcbBanco745::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbCedente& ced = t.Cedente;
    // 1 + 3 + 9 + 11 + 1 = 25 characters.
    return "3" + N(t.Carteira, 3) + N(Trim(ced.CodigoConvenio), 9) + N(t.NossoNumero, 11) +
           t.CalcularDigitoNossoNumero();
}

void TcbBanco745::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + N(Trim(ced.CodigoConvenio), 9);
    nn = N(t.NossoNumero, 10) + "-" + t.CalcularDigitoNossoNumero();
    // Other kinds of document keep the text the caller put in AEspecieDocumento.
    if (t.EspecieDocumento == edDuplicataMercantil)
        esp = "DM";
    else if (t.EspecieDocumento == edDuplicataMercantialIndicacao)
        esp = "DMI";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco745::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("745"), GetNomeBanco());
}

bool TcbBanco745::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("745"), GetNomeBanco());
}
