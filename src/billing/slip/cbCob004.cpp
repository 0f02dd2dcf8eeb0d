/*
 * Works out the title-number digit, the bar code free field and the slip texts for bank 004. The
 * title number is taken at seven positions throughout, so the digit inside the bar code and the
 * one on the slip belong to the same digits. Files are refused in both directions.
 */
#include "billing/slip/cbCob004.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco004::GetNomeBanco() const {
    return QStringLiteral("BANCO DO NORDESTE");
}

QString TcbBanco004::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return Mod11(N(t.NossoNumero, 7), 9);
}

QString TcbBanco004::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    // The parts add up to the 25 positions of the free field: 4 + 7 + 1 + 7 + 1 + 2, then three
    // fixed zeros. Changing one width shifts everything after it.
    return N(c.CodigoAgencia, 4) + N(c.NumeroConta, 7) + N(c.DigitoConta, 1) + N(t.NossoNumero, 7) +
           N(t.CalcularDigitoNossoNumero(), 1) + N(t.Carteira, 2) + "000";
}

void TcbBanco004::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" + N(ced.CodigoCedente, 7) + "-" + ced.DigitoCodigoCedente;
    nn = N(t.NossoNumero, 7) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 2);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco004::GerarRemessa(TcbCobranca&, QStringList&) const {
    // The helper must throw, since this bool function returns nothing itself.
    RecusarRemessa(QStringLiteral("004"), GetNomeBanco());
}

bool TcbBanco004::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("004"), GetNomeBanco());
}
