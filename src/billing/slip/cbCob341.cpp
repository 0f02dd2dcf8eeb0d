/*
 * Builds the check digits, the barcode free field and the printed fields for bank 341, and passes
 * billing data to and from bank files. The digits come from CalcularModulo10. Slip text is put
 * together here, whereas the file work goes to the cnab Itau functions, which get the bank's code
 * and name as arguments.
 */
#include "billing/slip/cbCob341.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "billing/slip/cbCnab.h"

using namespace cb;

QString TcbBanco341::GetNomeBanco() const {
    return QStringLiteral("Banco Itaú S.A.");
}

QString TcbBanco341::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    return CalcularModulo10(N(c.CodigoAgencia, 4) + N(c.NumeroConta, 5) + N(t.Carteira, 3) + N(t.NossoNumero, 8));
}

QString TcbBanco341::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    // Counting one position for each check digit, 3 + 8 + 1 + 4 + 5 + 1 + 3 fills the 25 positions
    // of the free field. The second digit covers agency and account only, so it is the same for
    // all slips of one account.
    return N(t.Carteira, 3) + N(t.NossoNumero, 8) + t.CalcularDigitoNossoNumero() + N(c.CodigoAgencia, 4) +
           N(c.NumeroConta, 5) + CalcularModulo10(N(c.CodigoAgencia, 4) + N(c.NumeroConta, 5)) + "000";
}

void TcbBanco341::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    // The slip shows CodigoCedente here, while the check digits above are computed from
    // NumeroConta.
    ag = N(c.CodigoAgencia, 4) + "/" + N(ced.CodigoCedente, 5) + "-" + ced.DigitoCodigoCedente;
    nn = N(t.Carteira, 3) + "/" + N(t.NossoNumero, 8) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco341::GerarRemessa(TcbCobranca& ACobranca, QStringList& Remessa) const {
    // The helper's result is returned unchanged, so it alone decides between success and failure.
    return cnab::GerarRemessaItau(QStringLiteral("341"), GetNomeBanco(), ACobranca, Remessa);
}

bool TcbBanco341::LerRetorno(TcbCobranca& ACobranca, const QStringList& Retorno) const {
    return cnab::LerRetornoItau(QStringLiteral("341"), GetNomeBanco(), ACobranca, Retorno);
}
