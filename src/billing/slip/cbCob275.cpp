#include "cbCob275.h"

#include "cbCobInterno.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

using namespace cb;

QString TcbBanco275::GetNomeBanco() const { return QStringLiteral("Banco Real S.A."); }

QString TcbBanco275::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const
{
    [[maybe_unused]] const TcbTitulo& t = ATitulo;
    [[maybe_unused]] const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    [[maybe_unused]] const TcbCedente& ced = t.Cedente;
    return CalcularModulo10(N(t.NossoNumero, 15) + N(c.CodigoAgencia, 4) + N(c.NumeroConta, 7));
}

QString TcbBanco275::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const
{
    [[maybe_unused]] const TcbTitulo& t = ATitulo;
    [[maybe_unused]] const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    [[maybe_unused]] const TcbCedente& ced = t.Cedente;
    return N(c.CodigoAgencia, 4) + N(c.NumeroConta, 7) + N(c.DigitoConta, 1) + N(t.NossoNumero, 13);
}

void TcbBanco275::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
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
    ag = N(c.CodigoAgencia, 4) + "/" + N(c.NumeroConta, 7) + "-" + c.DigitoConta;
    nn = N(t.NossoNumero, 15) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 1);
    esp = QString();
    uso = Trim(c.UsoBanco);
}

bool TcbBanco275::GerarRemessa(TcbCobranca&, QStringList&) const
{
    RecusarRemessa(QStringLiteral("356"), GetNomeBanco());
}

bool TcbBanco275::LerRetorno(TcbCobranca&, const QStringList&) const
{
    RecusarRetorno(QStringLiteral("356"), GetNomeBanco());
}
