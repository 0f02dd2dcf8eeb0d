#include "cbCob745.h"

#include "cbCobInterno.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

using namespace cb;

QString TcbBanco745::GetNomeBanco() const { return QStringLiteral("CITIBANK"); }

QString TcbBanco745::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const
{
    [[maybe_unused]] const TcbTitulo& t = ATitulo;
    [[maybe_unused]] const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    [[maybe_unused]] const TcbCedente& ced = t.Cedente;
    return Mod11(N(t.NossoNumero, 11), 9);
}

QString TcbBanco745::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const
{
    [[maybe_unused]] const TcbTitulo& t = ATitulo;
    [[maybe_unused]] const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    [[maybe_unused]] const TcbCedente& ced = t.Cedente;
    return "3" + N(t.Carteira, 3) + N(Trim(ced.CodigoConvenio), 9) + N(t.NossoNumero, 11) + t.CalcularDigitoNossoNumero();
}

void TcbBanco745::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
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
    ag = N(c.CodigoAgencia, 4) + "/" + N(Trim(ced.CodigoConvenio), 9);
    nn = N(t.NossoNumero, 10) + "-" + t.CalcularDigitoNossoNumero();
    if (t.EspecieDocumento == edDuplicataMercantil)
        esp = "DM";
    else if (t.EspecieDocumento == edDuplicataMercantialIndicacao)
        esp = "DMI";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco745::GerarRemessa(TcbCobranca&, QStringList&) const
{
    RecusarRemessa(QStringLiteral("745"), GetNomeBanco());
}

bool TcbBanco745::LerRetorno(TcbCobranca&, const QStringList&) const
{
    RecusarRetorno(QStringLiteral("745"), GetNomeBanco());
}
