#include "cbCob246.h"

#include "cbCobInterno.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

using namespace cb;

QString TcbBanco246::GetNomeBanco() const { return QStringLiteral("ABC do Brasil"); }

void TcbBanco246::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
{
    [[maybe_unused]] const TcbTitulo& t = ATitulo;
    [[maybe_unused]] const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    [[maybe_unused]] const TcbCedente& ced = t.Cedente;
    [[maybe_unused]] QString& ag = AAgenciaCodigoCedente;
    [[maybe_unused]] QString& nn = ANossoNumero;
    [[maybe_unused]] QString& cart = ACarteira;
    [[maybe_unused]] QString& esp = AEspecieDocumento;
    [[maybe_unused]] QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 5) + "/" + N(ced.CodigoCedente, 8) + ced.DigitoCodigoCedente;
    nn = N(c.CodigoAgencia, 4) + N(c.DigitoAgencia, 1) + "/" + N(t.Carteira, 3) + "/" + N(t.NossoNumero, 10) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco246::GerarRemessa(TcbCobranca&, QStringList&) const
{
    RecusarRemessa(QStringLiteral("246"), GetNomeBanco());
}

bool TcbBanco246::LerRetorno(TcbCobranca&, const QStringList&) const
{
    RecusarRetorno(QStringLiteral("246"), GetNomeBanco());
}
