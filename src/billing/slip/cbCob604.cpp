/*
 * Builds the printed fields for bank 604 and refuses its remittance and return files.
 */
#include "billing/slip/cbCob604.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco604::GetNomeBanco() const {
    return QStringLiteral("BANCO INDUSTRIAL DO BRASIL");
}

void TcbBanco604::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    // Each digit follows its code with no hyphen between them, unlike the number below, which has
    // one before its check digit.
    ag = N(c.CodigoAgencia, 4) + N(c.DigitoAgencia, 1) + "/" + N(ced.CodigoCedente, 8) + N(ced.DigitoCodigoCedente, 1);
    // The agency and its digit are built again just as in ag. Change both places together, or one
    // slip shows the agency in two forms.
    nn = N(c.CodigoAgencia, 4) + N(c.DigitoAgencia, 1) + "/" + N(t.Carteira, 3) + "/" + N(t.NossoNumero, 10) + "-" +
         t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco604::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("604"), GetNomeBanco());
}

// RecusarRetorno must not come back to this function, which has no value to return after the call.
bool TcbBanco604::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("604"), GetNomeBanco(), true);
}
