/*
 * Computes the check digit, the barcode free field and the printed fields for bank 336. RegraP
 * gets Carteira and NossoNumero joined, and the printed number is the same join with the digit
 * behind it. The free field leaves that digit out.
 */
#include "billing/slip/cbCob336.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco336::GetNomeBanco() const {
    return QStringLiteral("C6 BANK");
}

QString TcbBanco336::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return RegraP(N(t.Carteira, 3) + N(t.NossoNumero, 10));
}

QString TcbBanco336::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbCedente& ced = t.Cedente;
    // The numbers passed, 12 + 10 + 2, plus one last character fill the 25 positions of the free
    // field. That character is 4 for a non-zero TipoImpressaoBoleto and 3 for zero. Its
    // parentheses are needed because + binds tighter than != and ?:.
    return N(ced.CodigoCedente, 12) + N(t.NossoNumero, 10) + N(t.Carteira, 2) +
           (t.TipoImpressaoBoleto != 0 ? "4" : "3");
}

void TcbBanco336::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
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
    nn = N(t.Carteira, 3) + N(t.NossoNumero, 10) + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    uso = c.UsoBanco;
}
