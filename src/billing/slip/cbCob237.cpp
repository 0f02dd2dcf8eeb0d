/*
 * Supplies the check digit, the barcode free field and the printed fields for bank 237. The digit
 * and the free field come whole from shared Bradesco helpers. FormatarBoleto instead picks one of
 * three layouts from the account's BancoCorrespondente and NossoNumeroRegraPadrao.
 */
#include "billing/slip/cbCob237.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco237::GetNomeBanco() const {
    return QStringLiteral("BRADESCO S.A.");
}

QString TcbBanco237::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return DigitoBradesco(t);
}

QString TcbBanco237::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return CampoLivreBradesco(t);
}

void TcbBanco237::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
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
    // Trimming first lets a BancoCorrespondente made of blanks count as empty, and lets 422 with
    // blanks around it still match its branch.
    const QString bc = Trim(c.BancoCorrespondente);
    esp = "DM";
    if (bc.isEmpty() && c.NossoNumeroRegraPadrao == 1) {
        nn = N(t.Carteira, 3) + "/" + N(Sub(t.NossoNumero, 1, 4), 4) + "/" + N(t.NossoNumero, 7) + "-" +
             t.CalcularDigitoNossoNumero();
        cart = N(t.Carteira, 3);
        UsoBanco7(t, uso);
    } else if (bc == "422") {
        nn = N(t.Carteira, 2) + "/" + AnoDocumento(t) + N(t.NossoNumero, 8) + Safra(t.NossoNumero) + "-" +
             t.CalcularDigitoNossoNumero();
        cart = N(t.Carteira, 2);
        // A blank UsoBanco prints CIP130; other text is printed trimmed.
        uso = Trim(c.UsoBanco).isEmpty() ? QStringLiteral("CIP130") : Trim(c.UsoBanco);
    } else {
        // Reached for any other correspondent bank, and also when none is set but
        // NossoNumeroRegraPadrao is not 1. By now ag and esp are already filled in, while nn, cart
        // and uso still hold the caller's text.
        FormatarBoletoModeloB(t, ag, nn, cart, esp, uso);
    }
}
