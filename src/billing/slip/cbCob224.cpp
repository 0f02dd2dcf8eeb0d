/*
 * Builds the printed fields of a bank 224 slip from the title, its Cedente and that Cedente's bank
 * account, writing them through the caller's QString references.
 */
#include "billing/slip/cbCob224.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco224::GetNomeBanco() const {
    return QStringLiteral("BANCO FIBRA");
}

void TcbBanco224::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + N(ced.CodigoCedente, 9) + ced.DigitoCodigoCedente;
    // Carteira goes in with the same 3 as in cart below; change both together or the slip shows it
    // in two forms.
    nn = N(c.CodigoAgencia, 4) + "/" + N(t.Carteira, 3) + "/" + N(t.NossoNumero, 10) + "-" +
         t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    // Copied as stored, with no Trim, so surrounding blanks stay.
    uso = c.UsoBanco;
}
