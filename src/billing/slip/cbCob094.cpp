/*
 * Works out the title-number digit, the bar code free field and the slip texts for bank 094,
 * leaning on shared helpers for the digit rule, the beneficiary code and the bank-use text.
 */
#include "billing/slip/cbCob094.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco094::GetNomeBanco() const {
    return QStringLiteral("Banco FINAXIS");
}

QString TcbBanco094::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    // The wallet goes in front of the title number, so the same number under another wallet is a
    // different input to the digit rule.
    return RegraP(N(t.Carteira, 2) + N(t.NossoNumero, 10));
}

QString TcbBanco094::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbCedente& ced = t.Cedente;
    // 12 + 10 + 2 and the fixed "3" make 25 positions.
    return N(ced.CodigoCedente, 12) + N(t.NossoNumero, 10) + N(t.Carteira, 2) + "3";
}

void TcbBanco094::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag =
        N(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" + N7mais(ced.CodigoCedente) + "-" + ced.DigitoCodigoCedente;
    // Only the first 10 characters of the title number are printed.
    nn = N(Sub(t.NossoNumero, 1, 10), 10) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 2);
    esp = "DM";
    UsoBanco7(t, uso);
}
