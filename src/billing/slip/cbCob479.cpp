/*
 * Builds the free field and the printed fields for bank 479 from CodigoCedente, NossoNumero and a
 * modulo 11 check digit. The agency appears on the slip only and has no part in the digit or the
 * barcode. Remittance and return files are refused.
 */
#include "billing/slip/cbCob479.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco479::GetNomeBanco() const {
    return QStringLiteral("Bank Boston");
}

QString TcbBanco479::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return Mod11(N(t.NossoNumero, 8), 9);
}

QString TcbBanco479::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbCedente& ced = t.Cedente;
    // The parts take 9 + 14 + 1 + 1 = 25 positions, the last being a fixed 8.
    return N(ced.CodigoCedente, 9) + N(t.NossoNumero, 14) + t.CalcularDigitoNossoNumero() + "8";
}

void TcbBanco479::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    // Both codes are joined as stored, so their length and any leading zeros depend on the account
    // and Cedente data.
    ag = c.CodigoAgencia + "/" + ced.CodigoCedente;
    nn = NB(t.NossoNumero, 14) + "-" + t.CalcularDigitoNossoNumero();
    cart = AR(t.Carteira, 3);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco479::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("479"), GetNomeBanco());
}

bool TcbBanco479::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("479"), GetNomeBanco());
}
