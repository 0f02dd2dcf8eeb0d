/*
 * Writes and reads the fixed-width text files exchanged with banks for the collection of titles,
 * in 400-character and 240-character records. A writer turns the title list into a header, one or
 * two records per title and closing trailers, passing each record with its length to Registro. A
 * reader tests the header and the trailer first, then refills one working title from the records
 * and adds it to ACobranca.Titulos. Writers empty Remessa and readers empty the title list before
 * any test. Failures are thrown, so a list is complete only after a normal return.
 */
#include "billing/slip/cbCnab.h"

#include <QHash>

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

namespace cnab {

namespace {

const QString kVazio = QStringLiteral("O retorno está vazio. Não há dados para processar");
const QString kCaixa = QStringLiteral("Caixa Econ. Federal");

QString brancos(int n) {
    return QString(n, QLatin1Char(' '));
}
QString zeros(int n) {
    return QString(n, QLatin1Char('0'));
}
// N keeps the right-hand digits and pads with zeros on the left, so 7 in six places is 000007. A
// value wider than the field would lose its leading digits.
QString numero(qint64 v, int n) {
    return N(QString::number(v), n);
}
QString cep(const TcbTitulo& t) {
    return FormatarCampo(t.Sacado.Endereco.CEP, 8, true, QLatin1Char('0'));
}
QString uf(const TcbTitulo& t) {
    return FormatarCampo(t.Sacado.Endereco.Estado, 2, false, QLatin1Char(' '));
}
// Padding to three digits lets the result be compared directly with codes such as "104".
QString bancoDoTitulo(const TcbTitulo& t) {
    return N(t.Cedente.ContaBancaria.Banco.Codigo(), 3);
}

// Two-digit form used by the 400-character records. Types other than the two named are written as
// "03", which lerInscricao2 reads back as tiOutro.
QString inscricao2(TTipoInscricao t) {
    switch (t) {
    case tiPessoaFisica: return QStringLiteral("01");
    case tiPessoaJuridica: return QStringLiteral("02");
    default: return QStringLiteral("03");
    }
}

TTipoInscricao lerInscricao2(const QString& campo) {
    if (campo == QLatin1String("01"))
        return tiPessoaFisica;
    if (campo == QLatin1String("02"))
        return tiPessoaJuridica;
    return tiOutro;
}

// One-digit counterpart of lerInscricao2, for the 240-character return. An unknown digit or a
// blank gives tiOutro instead of an error.
TTipoInscricao lerInscricao1(const QString& campo) {
    if (campo == QLatin1String("1"))
        return tiPessoaFisica;
    if (campo == QLatin1String("2"))
        return tiPessoaJuridica;
    return tiOutro;
}

QString aceite(const TcbTitulo& t) {
    return t.AceiteDocumento == adSim ? QStringLiteral("A") : QStringLiteral("N");
}

// The first column holds the record type. The 400-character readers skip lines between header and
// trailer that do not start with 1.
bool linhaDetalhe(const QString& linha) {
    return linha.startsWith(QLatin1Char('1'));
}

// A return ends with its trailer: a file cut short would lose its last titles unseen.
void exigirTrailer(const QStringList& Retorno, bool trailer) {
    if (!trailer)
        throw Exception(QStringLiteral("O arquivo retorno está incompleto: a última linha (%1) não é o registro "
                                       "trailer do arquivo")
                            .arg(Retorno.size()));
}

// The size test keeps a lone header from being examined as its own trailer. The readers call this
// before their loops, which can then leave out the last line.
void exigirTrailer400(const QStringList& Retorno) {
    exigirTrailer(Retorno, Retorno.size() > 1 && Retorno.last().startsWith(QLatin1Char('9')));
}

// Reads one record; a field the record cannot give fails the read naming its line.
template <typename F>
void lerLinha(qsizetype i, F&& ler) {
    try {
        ler();
    } catch (const EConvertError& e) {
        throw EConvertError(QStringLiteral("Linha %1 do arquivo retorno: %2").arg(i + 1).arg(e.Message));
    }
}

// ---- 341 / 653 ----

QString ocorrenciaItau(const TcbTitulo& t) {
    // These codes fill columns 109-110 of the detail record. The default branch has no return
    // value, so it relies on OcorrenciaInvalida not coming back. A new operation needs a case here
    // before it can be sent.
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return QStringLiteral("01");
    case toRemessaBaixar: return QStringLiteral("02");
    case toRemessaConcederAbatimento: return QStringLiteral("04");
    case toRemessaCancelarAbatimento: return QStringLiteral("05");
    case toRemessaAlterarVencimento: return QStringLiteral("06");
    case toRemessaAlterarNumeroControle: return QStringLiteral("08");
    case toRemessaProtestar: return QStringLiteral("09");
    case toRemessaCancelarInstrucaoProtesto: return QStringLiteral("18");
    case toRemessaDispensarJuros: return QStringLiteral("47");
    default: OcorrenciaInvalida(t);
    }
}

// Some kinds share a code: both mercantile duplicates are written as "01" and both service
// duplicates as "08". lerEspecieItau can therefore return only one kind of each pair, and kinds
// outside the table are sent as "99".
QString especieItau(TEspecieDocumento e) {
    switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao: return QStringLiteral("01");
    case edNotaPromissoria:
    case edNotaPromissoriaRural: return QStringLiteral("02");
    case edNotaSeguro: return QStringLiteral("03");
    case edMensalidadeEscolar: return QStringLiteral("04");
    case edRecibo: return QStringLiteral("05");
    case edContrato: return QStringLiteral("06");
    case edCosseguros: return QStringLiteral("07");
    case edDuplicataServico:
    case edDuplicataServicoIndicacao: return QStringLiteral("08");
    case edLetraCambio: return QStringLiteral("09");
    case edNotaDebito: return QStringLiteral("13");
    default: return QStringLiteral("99");
    }
}

// A code outside the table becomes toRetornoOutrasOcorrencias, so an unfamiliar occurrence does
// not stop the reading. These numbers belong to this return only; the tables for bank 104 give the
// same numbers other meanings.
TTipoOcorrencia lerOcorrenciaItau(int codigo) {
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: return toRetornoRegistroRecusado;
    case 6:
    case 8: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 16:
    case 17: return toRetornoComandoRecusado;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    // This run of codes is reported as fee debits. The numbers have gaps: 32, 34, 35, 45 and 46
    // lie between them but have cases of their own below.
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 33:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 48:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56: return toRetornoDebitoTarifas;
    case 32: return toRetornoProtestado;
    case 34:
    case 45: return toRetornoDespesasProtesto;
    case 35:
    case 46: return toRetornoDespesasSustacaoProtesto;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Reverses especieItau for the codes that stand for a single kind. Where two kinds share a code
// the first one is chosen, so 1 gives edDuplicataMercantil and never the indication variant.
TEspecieDocumento lerEspecieItau(int codigo) {
    switch (codigo) {
    case 1: return edDuplicataMercantil;
    case 2: return edNotaPromissoria;
    case 3: return edNotaSeguro;
    case 4: return edMensalidadeEscolar;
    case 5: return edRecibo;
    case 6: return edContrato;
    case 7: return edCosseguros;
    case 8: return edDuplicataServico;
    case 9: return edLetraCambio;
    case 13: return edNotaDebito;
    default: return edOutros;
    }
}

// The header of a 400-character return: its tests, the beneficiary name and bank given to the
// working title, the file's date and number.
void lerHeader400(TcbCobranca& ACobranca, const QStringList& Retorno, const QString& layout, const QString& codigo,
                  const QString& nome, int numeroDe, int numeroAte, TcbTitulo& titulo) {
    // Must come before Retorno.first(), which needs a list with at least one line.
    if (Retorno.isEmpty())
        throw Exception(kVazio);
    const QString& header = Retorno.first();
    // Campo takes one-based columns with both ends included: 1 to 19 covers exactly the 19
    // characters of this literal. The layout text only completes the error message.
    if (Campo(header, 1, 19) != QLatin1String("02RETORNO01COBRANCA"))
        throw Exception(ACobranca.NomeArquivo + QStringLiteral(" não é um arquivo de retorno de cobrança") + layout);
    // The code is compared as three characters of text, so the caller has to pass it with three
    // digits.
    if (Campo(header, 77, 79) != codigo)
        throw Exception(QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2").arg(codigo, nome));
    // Name and bank are put in the working title once. The detail loops do not overwrite them, so
    // they carry over to the titles read afterwards.
    titulo.Cedente.Nome = Trim(Campo(header, 47, 76));
    titulo.Cedente.ContaBancaria.Banco.SetCodigo(Campo(header, 77, 79));
    ACobranca.DataArquivo = LerData6(Campo(header, 95, 100));
    // The place of the file number is the one header difference between the two layouts: columns
    // 109-113 in one and 390-394 in the other. This runs outside lerLinha, so a conversion error
    // here carries no line number.
    ACobranca.NumeroArquivo = StrToInt(Trim(Campo(header, numeroDe, numeroAte)));
}

// The amounts and the payer's name, at the same places in both 400-character returns.
void lerValores400(const QString& l, TcbTitulo& titulo) {
    // Each amount takes 13 columns. Both 400-character readers call this from inside lerLinha, so
    // a field that cannot be converted is reported with its line. Moving a column here changes
    // both readers.
    titulo.ValorDocumento = LerValor(Campo(l, 153, 165));
    titulo.ValorDespesaCobranca = LerValor(Campo(l, 176, 188));
    titulo.ValorIOF = LerValor(Campo(l, 215, 227));
    titulo.ValorAbatimento = LerValor(Campo(l, 228, 240));
    titulo.ValorDesconto = LerValor(Campo(l, 241, 253));
    titulo.ValorMoraJuros = LerValor(Campo(l, 267, 279));
    titulo.ValorOutrosCreditos = LerValor(Trim(Campo(l, 280, 292)));
    titulo.Sacado.Nome = Campo(l, 325, 354);
}

}  // namespace

// The caller supplies the bank code and name, so one routine serves more than one bank with the
// same layout. The records are the header, one detail per title and a trailer.
bool GerarRemessaItau(const QString& codigo, const QString& nome, TcbCobranca& ACobranca, QStringList& Remessa) {
    Remessa.clear();
    const TcbTituloList& titulos = ACobranca.Titulos;
    const TcbTitulo& primeiro = titulos[0];
    const TcbContaBancaria& conta = primeiro.Cedente.ContaBancaria;
    // The widths add up to 400, so widening a field means taking the same amount from the blanks.
    // The beneficiary comes from the first title. The name falls in columns 47-76, the bank in
    // 77-79 and the date in 95-100, where lerHeader400 also looks in a return.
    Registro(Remessa,
             QStringLiteral("01REMESSA01") + A(QStringLiteral("COBRANCA"), 15) + N(conta.CodigoAgencia, 4) +
                 QStringLiteral("00") + N(conta.NumeroConta, 5) + A(conta.DigitoConta, 1) + brancos(8) +
                 A(primeiro.Cedente.Nome, 30) + N(conta.Banco.Codigo(), 3) + A(conta.Banco.Nome(), 15) +
                 Data6(ACobranca.DataArquivo) + brancos(294) + QStringLiteral("000001"),
             400);
    for (int i = 0; i < titulos.Count(); ++i) {
        const TcbTitulo& t = titulos[i];
        // Tested for each title, since the caller's list may mix banks. The refusal comes after
        // earlier records were added, so Remessa is then incomplete.
        if (bancoDoTitulo(t) != codigo)
            throw Exception(QStringLiteral("Titulo não pertence ao banco %1 - %2").arg(codigo, nome));
        const TcbContaBancaria& c = t.Cedente.ContaBancaria;
        const TcbEndereco& e = t.Sacado.Endereco;
        // Agency, two zeros, account and digit fill columns 18 to 29, the places LerRetornoItau
        // reads. A discount date of 0 means no date and is sent as six zeros. The last field
        // numbers the lines of the file: the header is 1, so the title at index 0 is 000002.
        Registro(Remessa,
                 QStringLiteral("1") + N(inscricao2(t.Cedente.TipoInscricao), 2) + N(t.Cedente.NumeroCPFCGC, 14) +
                     N(c.CodigoAgencia, 4) + QStringLiteral("00") + N(c.NumeroConta, 5) + A(c.DigitoConta, 1) +
                     brancos(8) + A(t.SeuNumero, 25) + N(t.NossoNumero, 8) + zeros(13) + N(t.Carteira, 3) +
                     brancos(21) + QStringLiteral("I") + ocorrenciaItau(t) + A(t.NumeroDocumento, 10) +
                     Data6(t.DataVencimento) + V(t.ValorDocumento, 13, t) + N(c.Banco.Codigo(), 3) + zeros(5) +
                     especieItau(t.EspecieDocumento) + aceite(t) + Data6(t.DataDocumento) + brancos(4) +
                     V(t.ValorMoraJuros, 13, t) + (t.DataDesconto != 0 ? Data6(t.DataDesconto) : zeros(6)) +
                     V(t.ValorDesconto, 13, t) + V(t.ValorIOF, 13, t) + V(t.ValorAbatimento, 13, t) +
                     N(inscricao2(t.Sacado.TipoInscricao), 2) + N(t.Sacado.NumeroCPFCGC, 14) + A(t.Sacado.Nome, 30) +
                     brancos(10) + A(EnderecoSacado(t), 40) + A(e.Bairro, 12) + cep(t) + A(e.Cidade, 15) + uf(t) +
                     brancos(43) + numero(i + 2, 6),
                 400);
    }
    // Continues the line numbering. With three titles the header is 1, the details are 2 to 4 and
    // the trailer is 000005.
    Registro(Remessa, QStringLiteral("9") + brancos(393) + numero(titulos.Count() + 2, 6), 400);
    return true;
}

bool LerRetornoItau(const QString& codigo, const QString& nome, TcbCobranca& ACobranca, const QStringList& Retorno) {
    // Cleared before the header is tested, so a refused file leaves no titles from an earlier
    // reading.
    ACobranca.Titulos.Clear();
    TcbTitulo titulo;
    lerHeader400(ACobranca, Retorno, QString(), codigo, nome, 109, 113, titulo);
    exigirTrailer400(Retorno);

    // The first and last lines are left out because the header and trailer were already tested. In
    // a file of five lines the loop visits indexes 1 to 3.
    for (qsizetype i = 1; i < Retorno.size() - 1; ++i) {
        const QString& l = Retorno[i];
        if (!linhaDetalhe(l))
            continue;
        lerLinha(i, [&] {
            TcbContaBancaria& c = titulo.Cedente.ContaBancaria;
            titulo.Cedente.TipoInscricao = lerInscricao2(Campo(l, 2, 3));
            titulo.Cedente.NumeroCPFCGC = Campo(l, 4, 17);
            c.CodigoAgencia = Campo(l, 18, 21);
            // Columns 22-23 are skipped: they hold the two zeros that the remittance writes
            // between agency and account.
            c.NumeroConta = Campo(l, 24, 28);
            // In this layout the account number and its digit also serve as the beneficiary's code
            // and digit.
            titulo.Cedente.CodigoCedente = c.NumeroConta;
            c.DigitoConta = Campo(l, 29, 29);
            titulo.Cedente.DigitoCodigoCedente = c.DigitoConta;
            titulo.SeuNumero = Campo(l, 38, 62);
            titulo.NossoNumero = Campo(l, 63, 70);
            titulo.Carteira = Campo(l, 83, 85);
            titulo.TipoOcorrencia = lerOcorrenciaItau(StrToInt(Campo(l, 109, 110)));
            lerValores400(l, titulo);
            const QString especie = Campo(l, 174, 175);
            // A blank kind is accepted as edOutros before any conversion, because StrToInt would
            // fail on spaces. A filled field such as "04" goes through the table and gives
            // edMensalidadeEscolar.
            titulo.EspecieDocumento = Trim(especie).isEmpty() ? edOutros : lerEspecieItau(StrToInt(especie));
            titulo.DataCredito = LerData6(Campo(l, 296, 301));
            titulo.Sacado.TipoInscricao = tiOutro;
        });
        ACobranca.Titulos.Add(titulo);
    }
    return true;
}

// ---- 104, 240 characters ----

namespace {

// Used for the beneficiary in both headers. The payer has a separate function because other types
// are coded "3" here but "9" there.
QString inscricaoCaixa(TTipoInscricao t) {
    switch (t) {
    case tiPessoaFisica: return QStringLiteral("1");
    case tiPessoaJuridica: return QStringLiteral("2");
    default: return QStringLiteral("3");
    }
}

QString inscricaoSacadoCaixa(TTipoInscricao t) {
    switch (t) {
    case tiPessoaFisica: return QStringLiteral("1");
    case tiPessoaJuridica: return QStringLiteral("2");
    default: return QStringLiteral("9");
    }
}

// The agency-account digit: modulo 11 over the agency (5) and the account (12) side by side.
QString digitoAgenciaConta(const TcbContaBancaria& c) {
    // The fixed widths matter: agency 123 and account 4567 become 00123 followed by 000000004567.
    // Padding the account to 12 places keeps the agency digits in the same positions, and so under
    // the same weights, whatever the account's length.
    return CalcularModulo11(N(c.CodigoAgencia, 5) + N(c.NumeroConta, 12), 9, false);
}

// Gives the two-digit movement written in both records of a title. Waiving interest and changing
// the payer's name or address share "31", so the code alone does not tell them apart. An operation
// outside the table ends in OcorrenciaInvalida.
QString movimentoCaixa(const TcbTitulo& t) {
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return QStringLiteral("01");
    case toRemessaBaixar: return QStringLiteral("02");
    case toRemessaConcederAbatimento: return QStringLiteral("04");
    case toRemessaCancelarAbatimento: return QStringLiteral("05");
    case toRemessaAlterarVencimento: return QStringLiteral("06");
    case toRemessaConcederDesconto: return QStringLiteral("07");
    case toRemessaCancelarDesconto: return QStringLiteral("08");
    case toRemessaProtestar: return QStringLiteral("09");
    case toRemessaCancelarInstrucaoProtesto: return QStringLiteral("10");
    case toRemessaDispensarJuros:
    case toRemessaAlterarNomeEnderecoSacado: return QStringLiteral("31");
    default: OcorrenciaInvalida(t);
    }
}

// Gives two adjoining one-character fields in one text, columns 61-62 of the P record. A value
// outside the four cases leaves the switch and reaches the exception, so it is never sent as a
// blank.
QString emissaoCaixa(const TcbTitulo& t) {
    switch (t.EmissaoBoleto) {
    case ebBancoEmite: return QStringLiteral("11");
    case ebClienteEmite: return QStringLiteral("22");
    case ebBancoReemite: return QStringLiteral("41");
    case ebBancoNaoReemite: return QStringLiteral("52");
    }
    throw Exception(
        QStringLiteral("Identificação inválida de emissão de boleto em remessa - Nosso número: %1 / Seu número: %2")
            .arg(t.NossoNumero, t.SeuNumero));
}

// This numbering is separate from especieItau: a mercantile duplicate is "02" here and "01" there.
// The two tables cannot be merged or swapped.
QString especieCaixa240(TEspecieDocumento e) {
    switch (e) {
    case edCheque: return QStringLiteral("01");
    case edDuplicataMercantil: return QStringLiteral("02");
    case edDuplicataMercantialIndicacao: return QStringLiteral("03");
    case edDuplicataServico: return QStringLiteral("04");
    case edDuplicataServicoIndicacao: return QStringLiteral("05");
    case edDuplicataRural: return QStringLiteral("06");
    case edLetraCambio: return QStringLiteral("07");
    case edNotaCreditoComercial: return QStringLiteral("08");
    case edNotaCreditoExportacao: return QStringLiteral("09");
    case edNotaCreditoIndustrial: return QStringLiteral("10");
    case edNotaCreditoRural: return QStringLiteral("11");
    case edNotaPromissoria: return QStringLiteral("12");
    case edNotaPromissoriaRural: return QStringLiteral("13");
    case edTriplicataMercantil: return QStringLiteral("14");
    case edTriplicataServico: return QStringLiteral("15");
    case edNotaSeguro: return QStringLiteral("16");
    case edRecibo: return QStringLiteral("17");
    case edFatura: return QStringLiteral("18");
    case edNotaDebito: return QStringLiteral("19");
    case edApoliceSeguro: return QStringLiteral("20");
    case edMensalidadeEscolar: return QStringLiteral("21");
    case edParcelaConsorcio: return QStringLiteral("22");
    default: return QStringLiteral("99");
    }
}

// Whole days from the due date to a later date, refused when they do not fit the field (a
// protest in 120 days must not be written as 20).
QString diasApos(const TcbTitulo& t, TDateTime data, int largura, const QString& oQue) {
    // The conversion drops any part of a day, so 10.75 days counts as 10. In a two-digit field 5
    // becomes "05" and 99 still fits, while a three-digit count is refused. The size is tested
    // before N because N would cut the number without notice.
    const qint64 dias = qint64(data - t.DataVencimento);
    const QString texto = QString::number(dias);
    if (texto.size() > largura)
        throw Exception(QStringLiteral("O prazo de %1 de %2 dias do título (%3) não cabe no arquivo remessa")
                            .arg(oQue, texto, t.Identificacao()));
    return N(texto, largura);
}

void naoPertenceCaixa(const TcbTitulo& t) {
    // Throws when the title is not from bank 104 and returns quietly when it is, so callers use it
    // as a guard and have no result to test.
    if (bancoDoTitulo(t) != QLatin1String("104"))
        throw Exception(QStringLiteral("O título (Nosso Número: %1) não pertence ao banco %2 (%3)")
                            .arg(t.NossoNumero, QStringLiteral("104"), kCaixa));
}

TTipoOcorrencia lerOcorrenciaCaixa240(int codigo) {
    // Codes outside the table are kept as toRetornoOutrasOcorrencias instead of stopping the read.
    // Codes 6 and 17 both count as settlement, and 3 and 30 both as refusal.
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3:
    case 30: return toRetornoRegistroRecusado;
    case 6:
    case 17: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 12: return toRetornoRecebimentoInstrucaoConcederAbatimento;
    case 13: return toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14: return toRetornoRecebimentoInstrucaoAlterarVencimento;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 24: return toRetornoRetiradoDeCartorio;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoComandoRecusado;
    case 27: return toRetornoRecebimentoInstrucaoAlterarDados;
    case 28: return toRetornoDebitoTarifas;
    case 36: return toRetornoRecebimentoInstrucaoConcederDesconto;
    case 37: return toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 43: return toRetornoProtestoOuSustacaoEstornado;
    case 44: return toRetornoBaixaOuLiquidacaoEstornada;
    case 45: return toRetornoDadosAlterados;
    default: return toRetornoOutrasOcorrencias;
    }
}

// A table apart from the 240-character one, because the same number differs between the layouts: 2
// confirms a registration there but is a write-off here, and 6 is a settlement there but changed
// data here.
TTipoOcorrencia lerOcorrenciaCaixa400(int codigo) {
    switch (codigo) {
    case 1: return toRetornoRegistroConfirmado;
    case 2:
    case 23:
    case 24: return toRetornoBaixado;
    case 3: return toRetornoAbatimentoConcedido;
    case 4: return toRetornoAbatimentoCancelado;
    case 5: return toRetornoVencimentoAlterado;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 30: return toRetornoDadosAlterados;
    case 20: return toRetornoTituloEmSer;
    case 21:
    case 22: return toRetornoLiquidado;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoEncaminhadoACartorio;
    case 27: return toRetornoProtestoSustado;
    case 28:
    case 29: return toRetornoProtestoOuSustacaoEstornado;
    case 31:
    case 32: return toRetornoDebitoTarifas;
    case 33: return toRetornoBaixaOuLiquidacaoEstornada;
    case 99: return toRetornoRegistroRecusado;
    default: return toRetornoOutrasOcorrencias;
    }
}

}  // namespace

// Produces a single lot: file header, lot header, a P and a Q record for each title, lot trailer
// and file trailer. The counts in the trailers come from the size of Remessa, so this order and
// the one-line-per-call use of Registro must be kept.
bool GerarRemessaCaixa240(TcbCobranca& ACobranca, QStringList& Remessa) {
    Remessa.clear();
    const TcbTituloList& titulos = ACobranca.Titulos;
    if (titulos.Count() == 0)
        throw Exception(QStringLiteral("Não há títulos para gerar remessa"));
    const TcbTitulo& primeiro = titulos[0];
    // Checked before the headers are built, since both take the beneficiary and account from this
    // first title. The remaining titles are tested in the second loop.
    naoPertenceCaixa(primeiro);
    const TcbCedente& ced = primeiro.Cedente;
    const TcbContaBancaria& conta = ced.ContaBancaria;
    const QString dac = digitoAgenciaConta(conta);

    // The widths add up to 240. Column 143 receives "1", marking a remittance; LerRetornoCaixa240
    // requires "2" in the same column. The 20-column test label stays blank unless TipoMovimento
    // is tmRemessaTeste.
    Registro(Remessa,
             QStringLiteral("104") + QStringLiteral("0000") + QStringLiteral("0") + brancos(9) +
                 inscricaoCaixa(ced.TipoInscricao) + N(ced.NumeroCPFCGC, 14) + N(ced.CodigoCedente, 16) + brancos(4) +
                 N(conta.CodigoAgencia, 5) + N(conta.DigitoAgencia, 1) + N(conta.NumeroConta, 12) +
                 N(conta.DigitoConta, 1) + dac + A(ced.Nome, 30) + A(QStringLiteral("CAIXA ECONOMICA FEDERAL"), 30) +
                 brancos(10) + QStringLiteral("1") + Data8(ACobranca.DataArquivo) + Hora6(ACobranca.DataArquivo) +
                 numero(ACobranca.NumeroArquivo, 6) + QStringLiteral("030") + zeros(5) + brancos(20) +
                 A(ACobranca.TipoMovimento == tmRemessaTeste ? QStringLiteral("REMESSA-TESTE") : QString(), 20) +
                 brancos(29),
             240);
    // The registration number takes 15 places here against 14 in the file header, so the fields
    // after it sit one column further right. File number and date land in columns 184-191 and
    // 192-199, the places the return reader uses in its own lot header.
    Registro(Remessa,
             QStringLiteral("104") + numero(1, 4) + QStringLiteral("1") + QStringLiteral("R") + QStringLiteral("01") +
                 QStringLiteral("00") + QStringLiteral("020") + QStringLiteral(" ") +
                 inscricaoCaixa(ced.TipoInscricao) + N(ced.NumeroCPFCGC, 15) + N(ced.CodigoCedente, 16) + brancos(4) +
                 N(conta.CodigoAgencia, 5) + N(conta.DigitoAgencia, 1) + N(conta.NumeroConta, 12) +
                 N(conta.DigitoConta, 1) + dac + A(ced.Nome, 30) + brancos(40) + brancos(40) +
                 numero(ACobranca.NumeroArquivo, 8) + Data8(ACobranca.DataArquivo) + brancos(8) + brancos(33),
             240);

    // The bank's field holds the last 11 digits of the number: two titles whose numbers differ
    // only before them would reach the bank as one.
    QHash<QString, QString> numeros;
    // A separate pass, so a clash is found before any title record is written. For example,
    // 14000000000012345 and 24000000000012345 both shorten to 00000012345 and are refused. The
    // same full number appearing twice passes, because the 17-digit forms are equal.
    for (int i = 0; i < titulos.Count(); ++i) {
        const TcbTitulo& t = titulos[i];
        const QString campo = N(t.NossoNumero, 11);
        const QString inteiro = N(t.NossoNumero, 17);
        const auto outro = numeros.constFind(campo);
        if (outro != numeros.constEnd() && outro.value() != inteiro)
            throw Exception(QStringLiteral("O nosso número do título (%1) coincide nos últimos 11 dígitos com o de "
                                           "outro título e não cabe no arquivo remessa")
                                .arg(t.Identificacao()));
        numeros.insert(campo, inteiro);
    }
    for (int i = 0; i < titulos.Count(); ++i) {
        const TcbTitulo& t = titulos[i];
        naoPertenceCaixa(t);
        const TcbContaBancaria& c = t.Cedente.ContaBancaria;
        // Worked out once so that the P and Q records of a title carry the same movement.
        const QString movimento = movimentoCaixa(t);
        const Currency zero;
        // These four flags choose both a code and the fields that go with it, so an absent value
        // is sent as its "none" code with zeros. Each alternative has the same width: a protest
        // after 5 days is "105" against "300", and a write-off after 30 days is "1030" against
        // "2000".
        const bool juros = t.ValorMoraJuros > zero;
        const bool desconto = t.ValorDesconto > zero;
        // The date must be later than the due date. An unset date of 0 therefore counts as no
        // protest, and diasApos is not given a negative interval.
        const bool protesto = t.DataProtesto > t.DataVencimento;
        const bool baixa = t.DataBaixa > t.DataVencimento;
        // Interest code "4" (exempt) is what the bank's manual of this layout version shows
        // for a title without interest; kept as the bank has always received it.
        Registro(Remessa,
                 QStringLiteral("104") + numero(1, 4) + QStringLiteral("3") + numero(2 * i + 1, 5) +
                     QStringLiteral("P") + QStringLiteral(" ") + movimento + N(c.CodigoAgencia, 5) +
                     N(c.DigitoAgencia, 1) + N(c.NumeroConta, 12) + N(c.DigitoConta, 1) + digitoAgenciaConta(c) +
                     brancos(9) + N(t.NossoNumero, 11) + QStringLiteral("111") + emissaoCaixa(t) + N(t.SeuNumero, 11) +
                     brancos(4) + Data8(t.DataVencimento) + V(t.ValorDocumento, 15, t) + zeros(5) +
                     QStringLiteral(" ") + especieCaixa240(t.EspecieDocumento) + aceite(t) + Data8(t.DataDocumento) +
                     (juros ? QStringLiteral("1") : QStringLiteral("4")) +
                     (juros && t.DataMoraJuros != 0 ? Data8(t.DataMoraJuros) : zeros(8)) +
                     (juros ? V(t.ValorMoraJuros, 15, t) : zeros(15)) +
                     (desconto ? QStringLiteral("1") : QStringLiteral("0")) +
                     (desconto && t.DataDesconto != 0 ? Data8(t.DataDesconto) : zeros(8)) +
                     (desconto ? V(t.ValorDesconto, 15, t) : zeros(15)) + V(t.ValorIOF, 15, t) +
                     V(t.ValorAbatimento, 15, t) + A(t.SeuNumero, 25) +
                     (protesto ? QStringLiteral("1") + diasApos(t, t.DataProtesto, 2, QStringLiteral("protesto"))
                               : QStringLiteral("300")) +
                     (baixa ? QStringLiteral("1") + diasApos(t, t.DataBaixa, 3, QStringLiteral("baixa"))
                            : QStringLiteral("2000")) +
                     QStringLiteral("09") + brancos(10) + brancos(1),
                 240);
        const TcbEndereco& e = t.Sacado.Endereco;
        // The Q record holds the payer's data and follows its P record directly. Numbering runs
        // through the lot: the title at index 0 takes 1 and 2, the title at index 1 takes 3 and 4.
        Registro(Remessa,
                 QStringLiteral("104") + numero(1, 4) + QStringLiteral("3") + numero(2 * i + 2, 5) +
                     QStringLiteral("Q") + QStringLiteral(" ") + movimento +
                     inscricaoSacadoCaixa(t.Sacado.TipoInscricao) + N(t.Sacado.NumeroCPFCGC, 15) +
                     A(t.Sacado.Nome, 40) + A(EnderecoSacado(t), 40) + A(e.Bairro, 15) + cep(t) + A(e.Cidade, 15) +
                     uf(t) + QStringLiteral("0") + zeros(15) + brancos(40) + brancos(3) + brancos(20) + brancos(8),
                 240);
    }
    // The lot count covers lot header, title records and this trailer. Remessa already holds the
    // file header, which is not part of the lot but stands in for the trailer about to be added.
    // With three titles the size is 8: 1 + 6 + 1.
    Registro(Remessa,
             QStringLiteral("104") + numero(1, 4) + QStringLiteral("5") + brancos(9) + numero(Remessa.size(), 6) +
                 zeros(6) + zeros(17) + brancos(23) + zeros(6) + zeros(17) + brancos(31) + brancos(117),
             240);
    // This count covers the whole file, so it adds 1 for the trailer itself. With three titles
    // Remessa holds 9 lines at this point and the field receives 10.
    Registro(Remessa,
             QStringLiteral("104") + QStringLiteral("9999") + QStringLiteral("9") + brancos(9) + numero(1, 6) +
                 numero(Remessa.size() + 1, 6) + brancos(6) + brancos(205),
             240);
    return true;
}

bool LerRetornoCaixa240(TcbCobranca& ACobranca, const QStringList& Retorno) {
    ACobranca.Titulos.Clear();
    if (Retorno.isEmpty())
        throw Exception(kVazio);
    const QString& header = Retorno.first();
    // The length is tested before any column is read. LayoutArquivo is set to laOutro before
    // throwing, so the caller can still see that the layout was not recognised.
    if (header.size() != 240) {
        ACobranca.LayoutArquivo = laOutro;
        throw Exception(
            QStringLiteral("Tamanho de registro diferente de 240 bytes. Tamanho = %1 bytes").arg(header.size()));
    }
    ACobranca.LayoutArquivo = laCNAB240;
    // Column 143 tells the direction of the file: "2" is a return, while the remittance written
    // above carries "1".
    if (Campo(header, 143, 143) != QLatin1String("2"))
        throw Exception(ACobranca.NomeArquivo +
                        QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240"));
    if (Campo(header, 1, 3) != QLatin1String("104"))
        throw Exception(
            QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2").arg(QStringLiteral("104"), kCaixa));
    if (Campo(header, 8, 8) != QLatin1String("0"))
        throw Exception(QStringLiteral(
            "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"));

    TcbTitulo titulo;
    // Copies the beneficiary and account from the file header into the working title. It works by
    // reference, so it is run once here and again for each T record, which restores these fields
    // before the title is added.
    auto beneficiario = [&]() {
        TcbCedente& ced = titulo.Cedente;
        ced.ContaBancaria.Banco.SetCodigo(Campo(header, 1, 3));
        ced.TipoInscricao = lerInscricao1(Campo(header, 18, 18));
        ced.NumeroCPFCGC = Campo(header, 19, 32);
        ced.CodigoCedente = Campo(header, 33, 48);
        ced.ContaBancaria.CodigoAgencia = Campo(header, 53, 57);
        ced.ContaBancaria.DigitoAgencia = Campo(header, 58, 58);
        ced.ContaBancaria.NumeroConta = Campo(header, 59, 70);
        ced.ContaBancaria.DigitoConta = Campo(header, 71, 71);
        ced.Nome = Trim(Campo(header, 73, 102));
    };
    beneficiario();

    // The conditional avoids reading a second line that a one-line file does not have. The lot
    // header must show "T01", the mark of a collection return.
    const QString lote = Retorno.size() > 1 ? Retorno[1] : QString();
    if (Campo(lote, 9, 11) != QLatin1String("T01"))
        throw Exception(QStringLiteral("Este não é um lote de retorno de cobrança"));
    // File number and date are taken from the lot header, not from the file header, so the lot
    // test has to come first.
    ACobranca.NumeroArquivo = StrToInt(Trim(Campo(lote, 184, 191)));
    ACobranca.DataArquivo = LerData8(Campo(lote, 192, 199));

    // The lot's trailer and the file's close the file.
    exigirTrailer(Retorno, Retorno.size() > 3 && Campo(Retorno.last(), 8, 8) == QLatin1String("9") &&
                               Campo(Retorno[Retorno.size() - 2], 8, 8) == QLatin1String("5"));

    // The first two lines are headers and the last two are trailers, already tested above. In a
    // file of eight lines the loop covers indexes 2 to 5.
    qsizetype i = 2;
    const qsizetype fim = Retorno.size() - 2;
    // One turn consumes a T record, the U record directly after it, or both, and adds one title. A
    // T at index 2 followed by a U at 3 gives one title and the next turn starts at 4. Other
    // segments are stepped over without adding a title.
    while (i < fim) {
        bool lido = false;
        if (Campo(Retorno[i], 14, 14) == QLatin1String("T")) {
            const QString& l = Retorno[i];
            // The T record gives the identity of the title: occurrence, numbers, due date, face
            // value, payer, fee and the reason codes, which are kept as raw text.
            lerLinha(i, [&] {
                beneficiario();
                titulo.TipoOcorrencia = lerOcorrenciaCaixa240(StrToInt(Campo(l, 16, 17)));
                titulo.NossoNumero = Campo(l, 47, 56);
                titulo.SeuNumero = Campo(l, 59, 69);
                titulo.DataVencimento = LerData8(Campo(l, 74, 81));
                titulo.ValorDocumento = LerValor(Campo(l, 82, 96));
                titulo.Sacado.TipoInscricao = lerInscricao1(Campo(l, 133, 133));
                titulo.Sacado.NumeroCPFCGC = Campo(l, 134, 148);
                titulo.Sacado.Nome = Trim(Campo(l, 149, 188));
                titulo.ValorDespesaCobranca = LerValor(Campo(l, 199, 213));
                titulo.MotivoRejeicaoComando = Campo(l, 214, 223);
            });
            ++i;
            lido = true;
        }
        // The index may have moved past the T record, so the limit is tested again. This keeps the
        // lot trailer from being taken for a detail.
        if (i < fim && Campo(Retorno[i], 14, 14) == QLatin1String("U")) {
            const QString& l = Retorno[i];
            lerLinha(i, [&] {
                // The U record completes the same working title with the amounts and the credit
                // date, which is why the title is added only after this block.
                titulo.ValorMoraJuros = LerValor(Campo(l, 18, 32));
                titulo.ValorDesconto = LerValor(Campo(l, 33, 47));
                titulo.ValorAbatimento = LerValor(Campo(l, 48, 62));
                titulo.ValorIOF = LerValor(Campo(l, 63, 77));
                titulo.ValorOutrasDespesas = LerValor(Trim(Campo(l, 108, 122)));
                titulo.ValorOutrosCreditos = LerValor(Trim(Campo(l, 123, 137)));
                titulo.DataCredito = LerData8(Campo(l, 146, 153));
            });
            ++i;
            lido = true;
        }
        // The step in the else branch is what moves past an unknown segment; without it the loop
        // would stay on that line forever.
        if (lido)
            ACobranca.Titulos.Add(titulo);
        else
            ++i;
    }
    return true;
}

// ---- 104, 400 characters ----

bool GerarRemessaCaixa400(TcbCobranca& ACobranca, QStringList& Remessa) {
    // Same shape as the other 400-character remittance: header, one detail per title, trailer. An
    // empty list is refused before the first title is used for the header.
    Remessa.clear();
    const TcbTituloList& titulos = ACobranca.Titulos;
    if (titulos.Count() == 0)
        throw Exception(QStringLiteral("Não há títulos para gerar remessa"));
    const TcbTitulo& primeiro = titulos[0];
    const TcbContaBancaria& conta = primeiro.Cedente.ContaBancaria;
    // The file number occupies columns 390-394, just before the line number. LerRetornoCaixa400
    // passes those same columns to lerHeader400.
    Registro(Remessa,
             QStringLiteral("01REMESSA01") + A(QStringLiteral("COBRANCA"), 15) + N(conta.CodigoAgencia, 4) +
                 N(conta.NumeroConta, 11) + A(conta.DigitoConta, 1) + brancos(4) + A(primeiro.Cedente.Nome, 30) +
                 N(conta.Banco.Codigo(), 3) + A(QStringLiteral("C ECON FEDERAL"), 15) + Data6(ACobranca.DataArquivo) +
                 brancos(289) + numero(ACobranca.NumeroArquivo, 5) + QStringLiteral("000001"),
             400);
    for (int i = 0; i < titulos.Count(); ++i) {
        const TcbTitulo& t = titulos[i];
        if (bancoDoTitulo(t) != QLatin1String("104"))
            throw Exception(QStringLiteral("Titulo não pertence ao banco %1 - %2").arg(QStringLiteral("104"), kCaixa));
        // The layout carries registrations only: every title goes as "01".
        const TcbContaBancaria& c = t.Cedente.ContaBancaria;
        const TcbEndereco& e = t.Sacado.Endereco;
        // Several fields are fixed whatever the title holds: kind "09", acceptance "N", and zeros
        // for interest, discount, tax and rebate. The check digit of the bank's number is
        // calculated here, not taken from the title's data. The account has 11 places, columns
        // 22-32, with its digit in 33. Widths add up to 400.
        Registro(Remessa,
                 QStringLiteral("1") + N(inscricao2(t.Cedente.TipoInscricao), 2) + N(t.Cedente.NumeroCPFCGC, 14) +
                     N(c.CodigoAgencia, 4) + N(c.NumeroConta, 11) + A(c.DigitoConta, 1) + brancos(2) +
                     QStringLiteral("00") + A(t.SeuNumero, 25) + N(t.NossoNumero, 10) +
                     N(t.CalcularDigitoNossoNumero(), 1) + brancos(3) + A(rtl::text(t.Instrucoes), 30) +
                     N(t.Carteira, 2) + QStringLiteral("01") + A(t.SeuNumero, 10) + Data6(t.DataVencimento) +
                     V(t.ValorDocumento, 13, t) + N(c.Banco.Codigo(), 3) + zeros(5) + QStringLiteral("09") +
                     QStringLiteral("N") + Data6(t.DataDocumento) + brancos(4) + zeros(13) + zeros(6) + zeros(13) +
                     zeros(13) + zeros(13) + N(inscricao2(t.Sacado.TipoInscricao), 2) + N(t.Sacado.NumeroCPFCGC, 14) +
                     A(t.Sacado.Nome, 40) + A(EnderecoSacado(t), 40) + A(e.Bairro, 12) + cep(t) + A(e.Cidade, 15) +
                     uf(t) + zeros(6) + zeros(10) + brancos(22) + QStringLiteral("00") + QStringLiteral("00") +
                     QStringLiteral("1") + numero(i + 2, 6),
                 400);
    }
    // The trailer carries the last line number: header and trailer add 2 to the number of titles,
    // so three titles give 000005.
    Registro(Remessa, QStringLiteral("9") + brancos(393) + numero(titulos.Count() + 2, 6), 400);
    return true;
}

bool LerRetornoCaixa400(TcbCobranca& ACobranca, const QStringList& Retorno) {
    ACobranca.Titulos.Clear();
    // lerHeader400 also refuses an empty list, but the length test below needs the first line
    // before that call is reached.
    if (Retorno.isEmpty())
        throw Exception(kVazio);
    const QString& header = Retorno.first();
    // Only the first line is measured. A different length marks the layout as laOutro before
    // throwing, so the caller can tell this refusal from one made by the header tests, which run
    // with laCNAB400 already set.
    if (header.size() != 400) {
        ACobranca.LayoutArquivo = laOutro;
        throw Exception(
            QStringLiteral("Tamanho de registro diferente de 400 bytes. Tamanho = %1 bytes").arg(header.size()));
    }
    ACobranca.LayoutArquivo = laCNAB400;
    TcbTitulo titulo;
    lerHeader400(ACobranca, Retorno, QStringLiteral(" com layout CNAB400"), QStringLiteral("104"), kCaixa, 390, 394,
                 titulo);
    exigirTrailer400(Retorno);

    // Runs between the header and the trailer, both tested above. Lines of other types are skipped
    // and add no title.
    for (qsizetype i = 1; i < Retorno.size() - 1; ++i) {
        const QString& l = Retorno[i];
        if (!linhaDetalhe(l))
            continue;
        lerLinha(i, [&] {
            TcbContaBancaria& c = titulo.Cedente.ContaBancaria;
            titulo.Cedente.TipoInscricao = lerInscricao2(Campo(l, 2, 3));
            titulo.Cedente.NumeroCPFCGC = Campo(l, 4, 17);
            c.CodigoAgencia = Campo(l, 18, 21);
            c.NumeroConta = Campo(l, 22, 32);
            c.DigitoConta = Campo(l, 33, 33);
            titulo.SeuNumero = Campo(l, 38, 62);
            titulo.NossoNumero = Campo(l, 63, 72);
            // The occurrence has three columns here, so "021" converts to 21 and reads as settled.
            // The raw text is also kept in MotivoRejeicaoComando, because several codes share one
            // type: 21 and 22 both become toRetornoLiquidado and only the text tells them apart.
            const QString ocorrencia = Campo(l, 80, 82);
            titulo.TipoOcorrencia = lerOcorrenciaCaixa400(StrToInt(ocorrencia));
            titulo.MotivoRejeicaoComando = ocorrencia;
            titulo.Carteira = Campo(l, 107, 108);
            lerValores400(l, titulo);
            titulo.DataCredito = LerData6(Campo(l, 294, 299));
        });
        // Reached only when the whole record converted. An error in the lambda leaves the function
        // first, with the titles of the earlier lines still in the list.
        ACobranca.Titulos.Add(titulo);
    }
    return true;
}

}  // namespace cnab
