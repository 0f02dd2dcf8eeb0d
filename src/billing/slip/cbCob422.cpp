/*
 * Builds the free field and the printed fields for bank 422 around one check digit, which Safra
 * computes from NossoNumero. The free field stands between the constants 7 and 2 and takes
 * NumeroConta, while the printed text takes CodigoCedente. Remittance and return files are
 * refused.
 */
#include "billing/slip/cbCob422.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco422::GetNomeBanco() const {
    return QStringLiteral("Banco Safra");
}

QString TcbBanco422::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    // NossoNumero goes in with 8, as it does in the barcode and on the slip, so the digit covers
    // the number as shown there.
    return Safra(N(t.NossoNumero, 8));
}

QString TcbBanco422::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    // The parts take 1 + 5 + 8 + 1 + 8 + 1 + 1 = 25 positions; a wider part would have to be paid
    // for by another.
    return "7" + N(c.CodigoAgencia, 5) + N(c.NumeroConta, 8) + N(ced.DigitoCodigoCedente, 1) + N(t.NossoNumero, 8) +
           N(t.CalcularDigitoNossoNumero(), 1) + "2";
}

void TcbBanco422::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 5) + "/" + N(ced.CodigoCedente, 8) + "-" + N(ced.DigitoCodigoCedente, 1);
    nn = N(t.NossoNumero, 8) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 2);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco422::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("422"), GetNomeBanco());
}

bool TcbBanco422::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("422"), GetNomeBanco());
}
