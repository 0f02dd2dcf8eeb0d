/*
 * Works out the title-number digit, the bar code free field and the slip texts for bank 104, and
 * routes its collection files to the cnab functions. Writing follows the layout the caller has set
 * in ACobranca, while reading finds the layout from the file itself and stores it there before the
 * matching reader runs.
 */
#include "billing/slip/cbCob104.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "billing/slip/cbCnab.h"

using namespace cb;

namespace {
// The beneficiary's code: seven positions, or six and its digit.
QString beneficiario(const TcbTitulo& t, bool impresso) {
    // Printing gets the six-position code bare because FormatarBoleto appends the digit after a
    // hyphen. The bar code needs seven positions in either case, so there the digit is joined on.
    const TcbCedente& ced = t.Cedente;
    if (ced.Cedente7posicoes)
        return N(ced.CodigoCedente, 7);
    return impresso ? N(ced.CodigoCedente, 6) : N(ced.CodigoCedente, 6) + N(ced.DigitoCodigoCedente, 1);
}

QString EspecieCaixa(TEspecieDocumento e) {
    switch (e) {
    case edApoliceSeguro: return "AP";
    case edCheque: return "CH";
    case edDuplicataMercantil: return "DM";
    case edDuplicataMercantialIndicacao: return "DMI";
    case edDuplicataRural: return "DR";
    case edDuplicataServico: return "DS";
    case edDuplicataServicoIndicacao: return "DSI";
    case edFatura: return "FAT";
    case edLetraCambio: return "LC";
    case edMensalidadeEscolar: return "ME";
    case edNotaCreditoComercial: return "NCC";
    case edNotaCreditoExportacao: return "NCE";
    case edNotaCreditoIndustrial: return "NCI";
    case edNotaCreditoRural: return "NCR";
    case edNotaDebito: return "ND";
    case edNotaPromissoria: return "NP";
    case edNotaPromissoriaRural: return "NPR";
    case edNotaSeguro: return "NS";
    case edParcelaConsorcio: return "PC";
    case edRecibo: return "RC";
    case edTriplicataMercantil: return "TM";
    case edTriplicataServico: return "TS";
    // A species not listed above leaves the field on the slip empty.
    default: return QString();
    }
}
}  // namespace

QString TcbBanco104::GetNomeBanco() const {
    return QStringLiteral("Caixa Econ. Federal");
}

QString TcbBanco104::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return Mod11(N(t.NossoNumero, 17), 9);
}

QString TcbBanco104::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const QString s = N(t.NossoNumero, 17);
    // The 17 positions are reordered, with the first and second digits moved in between the
    // groups: 24123456789012345 goes in as 123 2 456 4 789012345. With seven positions of
    // beneficiary in front that makes 24, and the digit over all of them is the 25th.
    const QString k =
        beneficiario(t, false) + Sub(s, 3, 5) + Sub(s, 1, 1) + Sub(s, 6, 8) + Sub(s, 2, 2) + Sub(s, 9, 17);
    return k + Mod11(k, 9);
}

void TcbBanco104::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + beneficiario(t, true) + "-" + ced.DigitoCodigoCedente;
    nn = N(t.NossoNumero, 17) + "-" + t.CalcularDigitoNossoNumero();
    cart = AR(t.Carteira, 2);
    esp = EspecieCaixa(t.EspecieDocumento);
    uso = Trim(c.UsoBanco);
}

bool TcbBanco104::GerarRemessa(TcbCobranca& ACobranca, QStringList& Remessa) const {
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240: return cnab::GerarRemessaCaixa240(ACobranca, Remessa);
    case laCNAB400: return cnab::GerarRemessaCaixa400(ACobranca, Remessa);
    // Another layout is reported by false, without an exception and with Remessa left untouched.
    default: return false;
    }
}

bool TcbBanco104::LerRetorno(TcbCobranca& ACobranca, const QStringList& Retorno) const {
    // Clearing comes before the checks, so a rejected file also leaves the title list empty.
    ACobranca.Titulos.Clear();
    if (Retorno.isEmpty())
        throw Exception(QStringLiteral("O retorno está vazio. Não há dados para processar"));
    // The first line alone decides the layout, and its length must match exactly: a line cut to
    // 399 characters by trimming is rejected.
    const qsizetype tamanho = Retorno.first().size();
    if (tamanho == 240) {
        ACobranca.LayoutArquivo = laCNAB240;
        return cnab::LerRetornoCaixa240(ACobranca, Retorno);
    }
    if (tamanho == 400) {
        ACobranca.LayoutArquivo = laCNAB400;
        return cnab::LerRetornoCaixa400(ACobranca, Retorno);
    }
    // The layout is changed before the throw, so a caller that catches the exception finds laOutro
    // here, not its earlier setting.
    ACobranca.LayoutArquivo = laOutro;
    throw Exception(QStringLiteral("Tamanho de registro inválido: %1").arg(tamanho));
}
