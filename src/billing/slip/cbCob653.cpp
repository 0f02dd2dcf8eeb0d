/*
 * Gives bank 653 its check digit, bar code free field and printed boxes, and hands remittance and
 * return files to shared cnab routines together with its code and name. The check digit is part of
 * neither the free field nor the printed number; other code gets it through
 * TcbTitulo::CalcularDigitoNossoNumero.
 */
#include "billing/slip/cbCob653.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "billing/slip/cbCnab.h"

using namespace cb;

QString TcbBanco653::GetNomeBanco() const {
    return QStringLiteral("Banco Indusval S. A. - Voiter");
}

QString TcbBanco653::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    // "12345678" adds up, from the right, to 7+7+3+5+8+3+4+1 = 38, and 10 - 8 gives "2".
    return CalcularModulo10(N(t.NossoNumero, 8));
}

QString TcbBanco653::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbCedente& ced = t.Cedente;
    // 5 + 8 + 8 + 4 makes the 25 characters that TcbTitulo::CodigoBarra demands.
    return "30000" + N(t.NossoNumero, 8) + N(ced.CodigoEmpresaBanco, 8) + "0000";
}

void TcbBanco653::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + N(ced.CodigoCedente, 9) + "-" + ced.DigitoCodigoCedente;
    nn = N(t.NossoNumero, 8);
    cart = N(t.Carteira, 3);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco653::GerarRemessa(TcbCobranca& ACobranca, QStringList& Remessa) const {
    return cnab::GerarRemessaItau(QStringLiteral("653"), GetNomeBanco(), ACobranca, Remessa);
}

bool TcbBanco653::LerRetorno(TcbCobranca& ACobranca, const QStringList& Retorno) const {
    return cnab::LerRetornoItau(QStringLiteral("653"), GetNomeBanco(), ACobranca, Retorno);
}
