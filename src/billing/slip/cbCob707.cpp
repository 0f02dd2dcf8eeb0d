/*
 * Prints the slip boxes of bank 707; the check digit and free field come from the TcbBancoModeloA
 * base. With no file methods of its own, the class keeps the TcbBancoRegras defaults, so
 * TcbCobranca::GerarRemessa returns false for it and writes nothing.
 */
#include "billing/slip/cbCob707.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco707::GetNomeBanco() const {
    return QStringLiteral("DAYCOVAL");
}

void TcbBanco707::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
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
    // The agency digit joins the agency here without the hyphen used in the box above.
    nn = N(c.CodigoAgencia, 4) + c.DigitoAgencia + "/" + N(t.Carteira, 3) + "/" + N(t.NossoNumero, 10) + "-" +
         t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    uso = c.UsoBanco;
}
