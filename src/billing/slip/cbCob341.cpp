#include "cbCob341.h"

#include "cbCobInterno.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"
#include "cbCnab.h"

using namespace cb;

QString TcbBanco341::GetNomeBanco() const { return QStringLiteral("Banco Itaú S.A."); }

QString TcbBanco341::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const
{
    [[maybe_unused]] const TcbTitulo& t = ATitulo;
    [[maybe_unused]] const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    [[maybe_unused]] const TcbCedente& ced = t.Cedente;
    return CalcularModulo10(N(c.CodigoAgencia, 4) + N(c.NumeroConta, 5) + N(t.Carteira, 3) + N(t.NossoNumero, 8));
}

QString TcbBanco341::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const
{
    [[maybe_unused]] const TcbTitulo& t = ATitulo;
    [[maybe_unused]] const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    [[maybe_unused]] const TcbCedente& ced = t.Cedente;
    return N(t.Carteira, 3) + N(t.NossoNumero, 8) + t.CalcularDigitoNossoNumero() + N(c.CodigoAgencia, 4) +
           N(c.NumeroConta, 5) + CalcularModulo10(N(c.CodigoAgencia, 4) + N(c.NumeroConta, 5)) + "000";
}

void TcbBanco341::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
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
    ag = N(c.CodigoAgencia, 4) + "/" + N(ced.CodigoCedente, 5) + "-" + ced.DigitoCodigoCedente;
    nn = N(t.Carteira, 3) + "/" + N(t.NossoNumero, 8) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco341::GerarRemessa(TcbCobranca& ACobranca, QStringList& Remessa) const
{
    return cnab::GerarRemessaItau(QStringLiteral("341"), GetNomeBanco(), ACobranca, Remessa);
}

bool TcbBanco341::LerRetorno(TcbCobranca& ACobranca, const QStringList& Retorno) const
{
    return cnab::LerRetornoItau(QStringLiteral("341"), GetNomeBanco(), ACobranca, Retorno);
}
