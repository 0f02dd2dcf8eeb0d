/*
 * Holds the core of slips and collections: text and check digit routines, the title data, the bar
 * code and its image, the title list, the registry of bank classes, and the writing, reading and
 * reporting of a collection. A title's bank code is padded to three digits and looked up as
 * TcbBanco plus that code, and a fresh rules object then does the bank's part. CodigoBarra builds
 * the 44-character code from which LinhaDigitavel and Imagem derive their output. The registry is
 * shared state, filled on the first lookup and guarded by one mutex.
 */
#include "billing/slip/cbCobranca.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include "billing/slip/cbCobInterno.h"
#include "platform/report/BarcodeSymbol.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MaskUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace cb {
void RegistrarBancos();
}

namespace {

bool asciiLetra(char16_t u) {
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
bool digito(char16_t u) {
    return u >= '0' && u <= '9';
}

int valorDigito(QChar c) {
    return StrToInt(QString(c));
}

// ---- class registry ----

struct RegistroBanco {
    QString nome;
    TcbBancoClasse classe;
};

// Built on the first call, so it exists even when a static initialiser registers a class. The
// vector has no lock of its own; callers hold registroMutex.
std::vector<RegistroBanco>& registrosBancos() {
    static std::vector<RegistroBanco> r;
    return r;
}

std::mutex& registroMutex() {
    static std::mutex m;
    return m;
}

// Runs the bank registration once; threads arriving meanwhile wait for it, and if it throws, the
// next lookup tries again. It has to be called before registroMutex is taken: RegisterClass locks
// that same non-recursive mutex, so registering through it with the lock held would block.
void garantirBancos() {
    static std::once_flag once;
    std::call_once(once, [] { cb::RegistrarBancos(); });
}

// The bank code of a title as the lookup uses it.
QString codigoBanco(const TcbTitulo& t) {
    // "1" and "001" find the same class, and a title with no bank asks for "000".
    return cb::N(t.Cedente.ContaBancaria.Banco.Codigo(), 3);
}
// The title messages name 229 (a correspondent only) as the bank it stands for.
QString codigoNaMensagem(const QString& codigo) {
    return codigo == QLatin1String("229") ? QStringLiteral("237") : codigo;
}

// Each call makes a new object owned by the caller, so a rules class cannot keep state in its
// members from one call to the next. The caller supplies the error text because slips, files and
// bank names word it differently.
std::unique_ptr<TcbBancoRegras> instanciar(const QString& codigo, const QString& semClasse) {
    TcbBancoClasse classe = GetClass(QStringLiteral("TcbBanco") + codigo);
    if (!classe)
        throw Exception(semClasse);
    return classe();
}

// Functions, not constants: the date routines' own statics may not be set up yet while this
// unit's are.
TDateTime base1997() {
    return EncodeDate(1997, 10, 7);
}
TDateTime base2025() {
    return EncodeDate(2025, 2, 22);
}
// The last day the four-digit factor reaches (9999) after its 2025 restart.
TDateTime ultimoFator() {
    // 8999 days after 22 February 2025 is 13 October 2049.
    return base2025() + (9999 - 1000);
}
// Ten digits, the room the bar code gives to the amount in cents.
constexpr qint64 kMaxCentavosCodigo = 9999999999LL;

QString moeda(const Currency& c) {
    return FormatFloat(QStringLiteral("#,##0.00"), c.toDouble());
}

}  // namespace

// ---- shared routines ----

QString FormatarCampo(const QString& Texto, int Tamanho, bool ADireita, QChar Preenchimento) {
    // Returns exactly Tamanho characters when it is positive: the text is trimmed, upper-cased and
    // reduced to printable ASCII, then padded or cut. With ADireita false both happen on the left,
    // so "123456" in 4 gives "3456"; with true they happen on the right and it gives "1234".
    const char16_t f = Preenchimento.unicode();
    if (!digito(f) && !asciiLetra(f))
        Preenchimento = QLatin1Char(' ');
    // Upper case comes before the mapping, so just the capital accents need listing: "ã" is
    // already "Ã" (195) when tested and ends as "A".
    QString s = Trim(Texto.toUpper());
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        // One character is replaced by one, which keeps positions. "?" is treated like an
        // unprintable character and becomes a space.
        if (u >= 0x20 && u <= 0x7E && u != '?')
            continue;
        if (u >= 192 && u <= 196)
            c = QLatin1Char('A');
        else if (u == 199)
            c = QLatin1Char('C');
        else if (u >= 200 && u <= 203)
            c = QLatin1Char('E');
        else if (u >= 204 && u <= 207)
            c = QLatin1Char('I');
        else if (u == 209)
            c = QLatin1Char('N');
        else if (u >= 210 && u <= 214)
            c = QLatin1Char('O');
        else if (u >= 217 && u <= 220)
            c = QLatin1Char('U');
        else
            c = QLatin1Char(' ');
    }
    // Needed before the cut: left() and right() return the whole string for a negative length.
    if (Tamanho <= 0)
        return QString();
    QString r;
    if (ADireita)
        r = s.left(Tamanho) + QString(std::max<qsizetype>(0, Tamanho - s.size()), Preenchimento);
    else
        r = QString(std::max<qsizetype>(0, Tamanho - s.size()), Preenchimento) + s.right(Tamanho);
    return r.toUpper();
}

// Weights 2 and 1 alternate from the right, and the digits of each product are added. "789" gives
// 9 (from 18) + 8 + 5 (from 14) = 22, so the digit is 10 - 2 = "8". A sum that is a multiple of
// ten gives "0", as does empty text.
QString CalcularModulo10(const QString& Texto) {
    int soma = 0;
    int peso = 2;
    for (qsizetype i = Texto.size() - 1; i >= 0; --i) {
        const int produto = valorDigito(Texto[i]) * peso;
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    }
    const int d = 10 - soma % 10;
    return QString::number(d == 10 ? 0 : d);
}

namespace {

// Weights climb from 2 to Base, starting at the rightmost digit, then begin again at 2: with Base
// 7 the seventh digit from the right weighs 2. The remainder is returned because the callers
// differ in how they turn it into a digit.
int somaModulo11(const QString& Texto, int Base) {
    int soma = 0;
    int peso = 2;
    for (qsizetype i = Texto.size() - 1; i >= 0; --i) {
        soma += valorDigito(Texto[i]) * peso;
        peso = peso < Base ? peso + 1 : 2;
    }
    return soma % 11;
}

}  // namespace

// Resto true hands back the raw remainder, 0 to 10, for rules that treat some remainders
// specially. Otherwise remainders 0 and 1, which would give 11 and 10, both become "0"; remainder
// 4 gives "7".
QString CalcularModulo11(const QString& Texto, int Base, bool Resto) {
    const int r = somaModulo11(Texto, Base);
    if (Resto)
        return QString::number(r);
    const int d = 11 - r;
    return QString::number(d >= 10 ? 0 : d);
}

// Differs from CalcularModulo11 in one case: remainder 0 gives "1" instead of "0".
QString CalcularModulo11Safra(const QString& Texto, int Base, bool Resto) {
    const int r = somaModulo11(Texto, Base);
    if (Resto)
        return QString::number(r);
    if (r == 0)
        return QStringLiteral("1");
    if (r == 1)
        return QStringLiteral("0");
    return QString::number(11 - r);
}

// Weights apply from the left and restart after 21 digits; the first is 0, so the leading digit
// does not count. The last digit of the sum is the result, with no subtraction: "012" gives 1*1 +
// 2*9 = 19, hence "9".
QString CalcularDigitoPesos1973(const QString& Texto) {
    static const char pesos[] = "019731973197319731973";
    int soma = 0;
    for (qsizetype i = 0; i < Texto.size(); ++i)
        soma += valorDigito(Texto[i]) * (pesos[i % 21] - '0');
    return QString::number(soma % 10);
}

// Counts days from one of two bases. 21 February 2025 is day 9999 of the first, the last that fits
// four digits; the next day restarts at 1000, so 1 March 2025 is 1007. The cast drops any time of
// day. The range is checked in CodigoBarra, not here.
QString CalcularFatorVencimento(TDateTime Data) {
    if (Data >= base2025())
        return QString::number(qint64(Data - base2025()) + 1000);
    return QString::number(qint64(Data - base1997()));
}

QString FormatarMascara(const QString& Mascara, const QString& Texto) {
    return FormatMaskText(Mascara, Texto);
}

// Returns the text from the first digit 1 to 9 or minus sign onwards, so anything before it goes,
// not zeros alone: "000120" gives "120", "A07" gives "7" and "000" gives empty text.
QString RemoverZerosAEsquerda(const QString& Texto) {
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const char16_t u = Texto[i].unicode();
        if (u == '-' || (u >= '1' && u <= '9'))
            return Texto.mid(i);
    }
    return QString();
}

// ---- data model ----

void TcbEndereco::Assign(const TcbEndereco& a) {
    Rua = a.Rua;
    Numero = a.Numero;
    Complemento = a.Complemento;
    Bairro = a.Bairro;
    Cidade = a.Cidade;
    Estado = a.Estado;
    CEP = a.CEP;
    EMail = a.EMail;
}

// Keeps the code as three characters or empty: "1" becomes "001", "00756" becomes "756", and blank
// or zero clears it. Empty is therefore the one form of "no bank".
void TcbBanco::SetCodigo(const QString& value) {
    const QString v = FormatarCampo(value, 3, false, QLatin1Char('0'));
    if (v == QLatin1String("000"))
        codigo_.clear();
    else if (v != codigo_)
        codigo_ = v;
}

QString TcbBanco::Digito() const {
    return codigo_.isEmpty() ? QString() : CalcularModulo11(codigo_, 9);
}

// The name lives in the bank's rules class, so a code with no registered class raises an exception
// instead of returning empty text.
QString TcbBanco::Nome() const {
    const QString codigo = cb::N(codigo_, 3);
    return instanciar(codigo, QStringLiteral("O banco %1 não está disponível").arg(codigo))->GetNomeBanco();
}

void TcbBanco::Assign(const TcbBanco& b) {
    SetCodigo(b.Codigo());
}

void TcbContaBancaria::Assign(const TcbContaBancaria& c) {
    Banco.Assign(c.Banco);
    CodigoAgencia = c.CodigoAgencia;
    DigitoAgencia = c.DigitoAgencia;
    PostoAgencia = c.PostoAgencia;
    NumeroConta = c.NumeroConta;
    DigitoConta = c.DigitoConta;
    NomeCliente = c.NomeCliente;
    TipoConta = c.TipoConta;
    UsoBanco = c.UsoBanco;
    TipoContrato = c.TipoContrato;
    NumeroContrato = c.NumeroContrato;
    DigitoContrato = c.DigitoContrato;
}

void TcbPessoa::Assign(const TcbPessoa& p) {
    TipoInscricao = p.TipoInscricao;
    NumeroCPFCGC = p.NumeroCPFCGC;
    Nome = p.Nome;
    EnderecoCedente = p.EnderecoCedente;
    RazaoSocial = p.RazaoSocial;
    Endereco.Assign(p.Endereco);
    ContaBancaria.Assign(p.ContaBancaria);
}

void TcbCedente::Assign(const TcbCedente& c) {
    TcbPessoa::Assign(c);
    CodigoConvenio = c.CodigoConvenio;
    CodigoCedente = c.CodigoCedente;
    DigitoCodigoCedente = c.DigitoCodigoCedente;
    LinhaDigitavelRecibPagador = c.LinhaDigitavelRecibPagador;
    Cedente7posicoes = c.Cedente7posicoes;
}

TcbTitulo::TcbTitulo(TComponent* AOwner) : TComponent(AOwner) {}

// Copies value by value, with the parties copied through their own Assign. A field added to the
// class reaches the copies made by TcbTituloList::Add once it is listed here. The component's
// owner is not touched.
void TcbTitulo::Assign(const TcbTitulo& t) {
    OcorrenciaOriginal = t.OcorrenciaOriginal;
    TipoOcorrencia = t.TipoOcorrencia;
    MotivoRejeicaoComando = t.MotivoRejeicaoComando;
    Cedente.Assign(t.Cedente);
    Sacado.Assign(t.Sacado);
    SacadoAvalista.Assign(t.SacadoAvalista);
    LocalPagamento = t.LocalPagamento;
    SeuNumero = t.SeuNumero;
    NossoNumero = t.NossoNumero;
    NumeroDocumento = t.NumeroDocumento;
    Carteira = t.Carteira;
    AceiteDocumento = t.AceiteDocumento;
    ImprimeComprovanteEntrega = t.ImprimeComprovanteEntrega;
    ImprimeFichaRegistro = t.ImprimeFichaRegistro;
    EspecieDocumento = t.EspecieDocumento;
    DataProcessamento = t.DataProcessamento;
    DataDocumento = t.DataDocumento;
    DataVencimento = t.DataVencimento;
    DataOcorrencia = t.DataOcorrencia;
    DataCredito = t.DataCredito;
    DataAbatimento = t.DataAbatimento;
    DataDesconto = t.DataDesconto;
    DataMoraJuros = t.DataMoraJuros;
    DataProtesto = t.DataProtesto;
    DataBaixa = t.DataBaixa;
    ValorDocumento = t.ValorDocumento;
    ValorDespesaCobranca = t.ValorDespesaCobranca;
    ValorAbatimento = t.ValorAbatimento;
    ValorDesconto = t.ValorDesconto;
    ValorMoraJuros = t.ValorMoraJuros;
    ValorIOF = t.ValorIOF;
    ValorOutrasDespesas = t.ValorOutrasDespesas;
    ValorOutrosCreditos = t.ValorOutrosCreditos;
    DescontoAbatimento = t.DescontoAbatimento;
    ValorCobrado = t.ValorCobrado;
    Instrucoes = t.Instrucoes;
    EmissaoBoleto = t.EmissaoBoleto;
    Parcela = t.Parcela;
    TipoIdentificadorBoleto = t.TipoIdentificadorBoleto;
    CobrancaRegistrada = t.CobrancaRegistrada;
    GeraObsevacaoPadraoVariaveis = t.GeraObsevacaoPadraoVariaveis;
}

QString TcbTitulo::Identificacao() const {
    return QStringLiteral("Nosso número: %1 / Seu número: %2").arg(NossoNumero, SeuNumero);
}

// Passes the title to the rules class of its own bank. Bank classes call this for the free field
// and the printed number, and the lookup is repeated each time; calling it from a class's own
// CalcularDigitoNossoNumero would recurse without end. The result is text, since some rules answer
// "P".
QString TcbTitulo::CalcularDigitoNossoNumero() const {
    const QString codigo = codigoBanco(*this);
    const QString nome = codigoNaMensagem(codigo);
    return instanciar(codigo, QStringLiteral("Os boletos para o banco %1 não estão disponíveis").arg(nome))
        ->CalcularDigitoNossoNumero(*this);
}

// Checks the due date, amount and free field before assembling, and raises an exception naming the
// title when one does not fit. The layout is bank 3, a fixed "9", check digit 1, factor 4, amount
// 10 and free field 25, 44 characters in all. The returned object belongs to the caller.
std::unique_ptr<TcbCobCodBar> TcbTitulo::CodigoBarra() {
    const QString codigo = codigoBanco(*this);
    const QString nome = codigoNaMensagem(codigo);
    std::unique_ptr<TcbBancoRegras> banco =
        instanciar(codigo, QStringLiteral("Os boletos para o banco %1 não estão disponíveis").arg(nome));

    const QString recusa =
        QStringLiteral("Não é possível gerar o código de barras do título (%1): ").arg(Identificacao());
    // An unset date of 0 lies before the first base and is refused as well. Whole days are
    // compared at the upper end, so a time on the last day still passes.
    if (DataVencimento < base1997() || qint64(DataVencimento) > qint64(ultimoFator()))
        throw Exception(recusa + QStringLiteral("o vencimento %1 está fora da faixa do fator de vencimento (%2 a %3)")
                                     .arg(DateToStr(DataVencimento), DateToStr(base1997()), DateToStr(ultimoFator())));
    const qint64 centavos = ValorDocumento.cents();
    // rightJustified pads but does not cut, so a longer amount would push the free field out of
    // place.
    if (centavos < 0 || centavos > kMaxCentavosCodigo)
        throw Exception(recusa + QStringLiteral("o valor %1 não cabe no código de barras (máximo 99.999.999,99)")
                                     .arg(moeda(ValorDocumento)));

    const QString campoLivre = banco->GetCampoLivreCodigoBarra(*this);
    if (campoLivre.size() != 25)
        throw Exception(recusa + QStringLiteral("o campo livre do banco %1 tem %2 caracteres em vez de 25")
                                     .arg(nome)
                                     .arg(campoLivre.size()));
    // A side effect kept on the title: filled for bank 021 and cleared for the others, which is
    // why this method is not const.
    ChaveASBACE = codigo == QLatin1String("021") ? campoLivre : QString();

    const QString semDigito = codigo + QLatin1Char('9') + cb::N(CalcularFatorVencimento(DataVencimento), 4) +
                              QString::number(centavos).rightJustified(10, QLatin1Char('0')) + campoLivre;
    // The digit is computed over the 43 characters without it, then inserted as the fifth.
    // Remainders 0 and 1 come back as "0" and are written as "1", so this position is never zero.
    QString dv = CalcularModulo11(semDigito, 9, false);
    if (dv == QLatin1String("0"))
        dv = QStringLiteral("1");
    auto resultado = std::make_unique<TcbCobCodBar>();
    resultado->Codigo = semDigito.left(4) + dv + semDigito.mid(4);
    return resultado;
}

// Adds the three as floating-point numbers and does not join them: "12", "3" and "5" give "20".
QString TcbTitulo::ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3) const {
    return FloatToStr(StrToFloat(Valor1) + StrToFloat(Valor2) + StrToFloat(Valor3));
}

// ---- bar code ----

QString TcbCobCodBar::LinhaDigitavel() const {
    // Rearranges the 44 characters into 47 digits: three fields take the bank, the "9" and the
    // free field, each closed by a modulo 10 digit, then come the general digit and the factor
    // with the amount. Dots and blanks bring the line to 54 characters. Slices go by position, so
    // Codigo must be complete.
    const QString& c = Codigo;
    QString f1 = c.mid(0, 4) + c.mid(19, 5);
    f1 += CalcularModulo10(f1);
    QString f2 = c.mid(24, 10);
    f2 += CalcularModulo10(f2);
    QString f3 = c.mid(34, 10);
    f3 += CalcularModulo10(f3);
    return f1.left(5) + QLatin1Char('.') + f1.mid(5) + QLatin1Char(' ') + f2.left(5) + QLatin1Char('.') + f2.mid(5) +
           QLatin1Char(' ') + f3.left(5) + QLatin1Char('.') + f3.mid(5) + QLatin1Char(' ') + c.mid(4, 1) +
           QLatin1Char(' ') + c.mid(5, 14);
}

// Gives one character per element, bar and gap in turn starting with a bar: "1" is wide and "0"
// narrow. A 44-digit code yields 4 + 220 + 3 = 227 characters. "Erro" is the answer when the code
// has a non-digit or encodes to no bars.
QString TcbCobCodBar::MontarPadraoBarras() const {
    const QString erro = QStringLiteral("Erro");
    for (QChar c : Codigo)
        if (!digito(c.unicode()))
            return erro;
    // The start pattern 0000 followed directly by the stop pattern 100.
    if (Codigo.isEmpty())
        return QStringLiteral("0000100");
    // zint encodes the symbol (a leading zero for an odd count, no check digit of its own);
    // its bars and the gaps between them are the elements, 1 module narrow and 3 wide.
    report::BarcodeSymbol::Options opcoes;
    opcoes.quietZones = false;
    const report::BarcodeSymbol simbolo =
        report::BarcodeSymbol::encode(report::BarcodeKind::Interleaved2of5, Codigo.toLatin1(), opcoes);
    QVector<QRectF> barras = simbolo.bars();
    // Gaps are measured between neighbours, so the bars must be ordered from the left.
    std::sort(barras.begin(), barras.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    QVector<double> larguras;
    for (int i = 0; i < barras.size(); ++i) {
        if (i > 0)
            larguras.append(barras[i].left() - barras[i - 1].right());
        larguras.append(barras[i].width());
    }
    if (larguras.isEmpty())
        return erro;
    // Comparing with the narrowest element makes the result independent of the symbol's scale; 1.5
    // lies between the two widths, 1 and 3.
    const double estreita = *std::min_element(larguras.begin(), larguras.end());
    QString padrao;
    padrao.reserve(larguras.size());
    for (double l : larguras)
        padrao += l > estreita * 1.5 ? QLatin1Char('1') : QLatin1Char('0');
    return padrao;
}

// Draws 50 pixels high, one pixel per narrow element and three per wide one, with no margin: 44
// digits take 44*9 + 4 + 5 = 405 pixels. A code that cannot be encoded gives a picture of the word
// "Erro".
QImage TcbCobCodBar::Imagem() const {
    const QString padrao = MontarPadraoBarras();
    if (padrao == QLatin1String("Erro")) {
        // No bars: the text "Erro" at the top-left corner, on an image as wide as the text
        // (an image of no width cannot hold it).
        const QFont fonte(QStringLiteral("Arial"), 8);
        const QString texto = QStringLiteral("Erro");
        QImage imagem(QFontMetrics(fonte).horizontalAdvance(texto) + 1, 50, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        QPainter pintor(&imagem);
        pintor.setFont(fonte);
        pintor.setPen(Qt::black);
        pintor.drawText(QPoint(0, QFontMetrics(fonte).ascent()), texto);
        return imagem;
    }
    int largura = 0;
    for (QChar c : padrao)
        largura += c == QLatin1Char('1') ? 3 : 1;
    QImage imagem(largura, 50, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    int x = 0;
    for (qsizetype i = 0; i < padrao.size(); ++i) {
        const int l = padrao[i] == QLatin1Char('1') ? 3 : 1;
        // Even positions are bars; odd ones are gaps and just advance x over the white fill.
        if (i % 2 == 0)
            for (int dx = 0; dx < l; ++dx)
                for (int y = 0; y < 50; ++y)
                    imagem.setPixel(x + dx, y, qRgb(0, 0, 0));
        x += l;
    }
    return imagem;
}

// ---- title list ----

namespace {
[[noreturn]] void indiceInvalido(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
}  // namespace

// Stores a copy made with Assign, so later changes to ATitulo do not reach the list, and returns
// the copy's index.
int TcbTituloList::Add(const TcbTitulo& ATitulo) {
    auto copia = std::make_unique<TcbTitulo>(nullptr);
    copia->Assign(ATitulo);
    items_.push_back(std::move(copia));
    return Count() - 1;
}

// Takes ownership of ATitulo, unlike Add. Index may equal Count, which appends. A bad index throws
// before ownership passes, so the title is still the caller's to free.
void TcbTituloList::Insert(int Index, TcbTitulo* ATitulo) {
    if (Index < 0 || Index > Count())
        indiceInvalido(Index);
    items_.insert(items_.begin() + Index, std::unique_ptr<TcbTitulo>(ATitulo));
}

TcbTitulo& TcbTituloList::GetItem(int Index) const {
    if (Index < 0 || Index >= Count())
        indiceInvalido(Index);
    return *items_[size_t(Index)];
}

void TcbTituloList::SetItem(int Index, TcbTitulo* ATitulo) {
    if (Index < 0 || Index >= Count())
        indiceInvalido(Index);
    // Resetting to the pointer already held would destroy the title and keep a dangling pointer. A
    // different pointer is owned from here on, and the old title is destroyed.
    if (items_[size_t(Index)].get() != ATitulo)
        items_[size_t(Index)].reset(ATitulo);
}

// Destroys the title found, so ATitulo dangles afterwards. Returns its former index, or -1 with
// nothing changed.
int TcbTituloList::Remove(const TcbTitulo* ATitulo) {
    const int i = IndexOf(ATitulo);
    if (i >= 0)
        items_.erase(items_.begin() + i);
    return i;
}

// Compares addresses, not contents: a title given to Add is not found by its own address, since
// the list holds a copy.
int TcbTituloList::IndexOf(const TcbTitulo* ATitulo) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].get() == ATitulo)
            return i;
    return -1;
}

// ---- registry and the bank operations' defaults ----

void RegisterClass(const QString& AClassName, TcbBancoClasse AClasse) {
    // A name already present, in any letter case, gets the new factory in place, so names stay
    // unique and the latest registration wins.
    std::lock_guard<std::mutex> lock(registroMutex());
    for (RegistroBanco& r : registrosBancos())
        if (SameText(r.nome, AClassName)) {
            r.classe = std::move(AClasse);
            return;
        }
    registrosBancos().push_back({AClassName, std::move(AClasse)});
}

// Returns a copy of the factory, so it can be called after the lock is released. An unknown name
// gives an empty one, which instanciar turns into an exception.
TcbBancoClasse GetClass(const QString& AClassName) {
    garantirBancos();
    std::lock_guard<std::mutex> lock(registroMutex());
    for (const RegistroBanco& r : registrosBancos())
        if (SameText(r.nome, AClassName))
            return r.classe;
    return {};
}

QStringList RegisteredClasses() {
    garantirBancos();
    std::lock_guard<std::mutex> lock(registroMutex());
    QStringList nomes;
    for (const RegistroBanco& r : registrosBancos())
        nomes << r.nome;
    return nomes;
}

bool TcbBancoRegras::GerarRemessa(TcbCobranca&, QStringList&) const {
    return false;
}
bool TcbBancoRegras::LerRetorno(TcbCobranca&, const QStringList&) const {
    return false;
}

// ---- collection ----

namespace {

std::unique_ptr<TcbBancoRegras> bancoArquivos(const QString& codigo) {
    return instanciar(
        codigo,
        QStringLiteral("Processamento de arquivos remessa / retorno para o banco %1 não está disponível").arg(codigo));
}

}  // namespace

// The first title alone picks the bank, so the titles are expected to share one. The rules class
// fills linhas, every record is measured, and the file is written last, so an earlier failure
// leaves the disk untouched. False means the bank's class declined; an empty collection or a bad
// record raises an exception.
bool TcbCobranca::GerarRemessa() {
    if (Titulos.Count() == 0)
        throw Exception(QStringLiteral("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"));
    QStringList linhas;
    // Another kind, such as the one left by LerRetorno, turns into an ordinary remittance, while
    // the test kind is kept. The field stays changed afterwards.
    if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste)
        TipoMovimento = tmRemessa;
    const QString codigo = codigoBanco(Titulos[0]);
    std::unique_ptr<TcbBancoRegras> banco = bancoArquivos(codigo);
    if (!banco->GerarRemessa(*this, linhas))
        return false;
    // A file the bank would refuse is never written: every record has the layout's length.
    const qsizetype tamanho = linhas.isEmpty() ? 0 : linhas.first().size();
    if (tamanho != 240 && tamanho != 400)
        throw Exception(
            QStringLiteral("Registro 1 do arquivo remessa tem %1 caracteres (esperados 240 ou 400)").arg(tamanho));
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (linhas[i].size() != tamanho)
            throw Exception(QStringLiteral("Registro %1 do arquivo remessa tem %2 caracteres (esperados %3)")
                                .arg(i + 1)
                                .arg(linhas[i].size())
                                .arg(tamanho));
    rtl::saveToFile(linhas, NomeArquivo, rtl::Encoding::Ansi);
    return true;
}

// Identifies the layout and bank from the first record, then leaves the parsing to the bank's
// class. Titles are cleared before anything else, so they are gone even when the file does not
// exist. Fewer than three lines returns false; an unrecognised header raises an exception.
bool TcbCobranca::LerRetorno() {
    Titulos.Clear();
    if (!QFileInfo(NomeArquivo).isFile())
        throw Exception(QStringLiteral("O arquivo %1 não foi localizado").arg(NomeArquivo));
    const QStringList linhas = rtl::loadFromFile(NomeArquivo, rtl::Encoding::Ansi);
    if (linhas.size() < 3)
        return false;
    const QString& primeira = linhas.first();
    QString codigo;
    if (primeira.size() == 240) {
        LayoutArquivo = laCNAB240;
        // mid counts from 0, so this is position 143 of the record.
        if (primeira.mid(142, 1) != QLatin1String("2"))
            throw Exception(NomeArquivo +
                            QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240"));
        codigo = primeira.mid(0, 3);
    } else if (primeira.size() == 400) {
        LayoutArquivo = laCNAB400;
        if (primeira.mid(0, 19) != QLatin1String("02RETORNO01COBRANCA"))
            throw Exception(NomeArquivo +
                            QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB400"));
        codigo = primeira.mid(76, 3);
    } else {
        LayoutArquivo = laOutro;
        throw Exception(NomeArquivo +
                        QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"));
    }
    // Set once the header is accepted, whereas LayoutArquivo has already changed when a header is
    // refused.
    TipoMovimento = tmRetorno;
    std::unique_ptr<TcbBancoRegras> banco = bancoArquivos(codigo);
    return banco->LerRetorno(*this, linhas);
}

namespace {

// Wording for the report. A value without a case of its own gets the default text, so a new
// enumerator prints as unidentified until it is added here.
QString textoOcorrencia(TTipoOcorrencia o) {
    switch (o) {
    case toRemessaRegistrar: return QStringLiteral("Registrar o título no banco");
    case toRemessaBaixar: return QStringLiteral("Baixar o título no banco");
    case toRemessaDebitarEmConta: return QStringLiteral("Debitar em conta");
    case toRemessaConcederAbatimento: return QStringLiteral("Conceder abatimento");
    case toRemessaCancelarAbatimento: return QStringLiteral("Cancelar abatimento");
    case toRemessaConcederDesconto: return QStringLiteral("Conceder desconto");
    case toRemessaCancelarDesconto: return QStringLiteral("Cancelar desconto");
    case toRemessaAlterarVencimento: return QStringLiteral("Alterar vencimento");
    case toRemessaProtestar: return QStringLiteral("Protestar o título");
    case toRemessaCancelarInstrucaoProtesto: return QStringLiteral("Cancelar instrução de protesto");
    case toRemessaDispensarJuros: return QStringLiteral("Dispensar juros");
    case toRemessaAlterarNomeEnderecoSacado: return QStringLiteral("Alterar nome e endereço do sacado");
    case toRemessaOutrasOcorrencias: return QStringLiteral("Outras ocorrências de remessa");
    case toRetornoRegistroConfirmado: return QStringLiteral("Registro do título foi confirmado");
    case toRetornoRegistroRecusado: return QStringLiteral("Registro do título foi recusado");
    case toRetornoComandoRecusado: return QStringLiteral("Comando recusado");
    case toRetornoLiquidado: return QStringLiteral("O título foi liquidado");
    case toRetornoBaixado: return QStringLiteral("O título foi baixado");
    case toRetornoRecebimentoInstrucaoBaixar: return QStringLiteral("Recebimento de instrução para baixar título");
    case toRetornoBaixaOuLiquidacaoEstornada: return QStringLiteral("Baixa / liquidação estornada");
    case toRetornoTituloEmSer: return QStringLiteral("Título em ser");
    case toRetornoRecebimentoInstrucaoConcederAbatimento:
        return QStringLiteral("Recebimento de instrução para conceder abatimento");
    case toRetornoAbatimentoConcedido: return QStringLiteral("Abatimento concedido");
    case toRetornoRecebimentoInstrucaoCancelarAbatimento:
        return QStringLiteral("Recebimento de instrução para cancelar abatimento");
    case toRetornoAbatimentoCancelado: return QStringLiteral("Abatimento cancelado");
    case toRetornoRecebimentoInstrucaoConcederDesconto:
        return QStringLiteral("Recebimento de instrução para conceder desconto");
    case toRetornoDescontoConcedido: return QStringLiteral("Desconto concedido");
    case toRetornoRecebimentoInstrucaoCancelarDesconto:
        return QStringLiteral("Recebimento de instrução para cancelar desconto");
    case toRetornoDescontoCancelado: return QStringLiteral("Desconto cancelado");
    case toRetornoRecebimentoInstrucaoAlterarDados:
        return QStringLiteral("Recebimento de instrução para alterar dados");
    case toRetornoDadosAlterados: return QStringLiteral("Dados alterados");
    case toRetornoRecebimentoInstrucaoAlterarVencimento:
        return QStringLiteral("Recebimento de instrução para alterar vencimento");
    case toRetornoVencimentoAlterado: return QStringLiteral("Vencimento alterado");
    case toRetornoRecebimentoInstrucaoProtestar:
        return QStringLiteral("Recebimento de instrução para protestar título");
    case toRetornoProtestado: return QStringLiteral("Título protestado");
    case toRetornoRecebimentoInstrucaoSustarProtesto:
        return QStringLiteral("Recebimento de instrução para sustar protesto");
    case toRetornoProtestoSustado: return QStringLiteral("Protesto sustado");
    case toRetornoDebitoEmConta: return QStringLiteral("Debitado em conta");
    case toRetornoRecebimentoInstrucaoAlterarNomeSacado:
        return QStringLiteral("Recebimento de instrução para alterar nome do sacado");
    case toRetornoNomeSacadoAlterado: return QStringLiteral("Nome do sacado alterado");
    case toRetornoRecebimentoInstrucaoAlterarEnderecoSacado:
        return QStringLiteral("Recebimento instrução para alterar endereço do sacado");
    case toRetornoEnderecoSacadoAlterado: return QStringLiteral("Endereço do sacado alterado");
    case toRetornoEncaminhadoACartorio: return QStringLiteral("Título encaminhado para cartório");
    case toRetornoRetiradoDeCartorio: return QStringLiteral("Título retirado do cartório");
    case toRetornoRecebimentoInstrucaoDispensarJuros:
        return QStringLiteral("Recebimento de instrucão para dispensar juros");
    case toRetornoJurosDispensados: return QStringLiteral("Juros dispensados");
    case toRetornoManutencaoTituloVencido: return QStringLiteral("Manutenção de título vencido");
    case toRetornoRecebimentoInstrucaoAlterarTipoCobranca:
        return QStringLiteral("Recebimento de instrução para alterar tipo de cobrança");
    case toRetornoTipoCobrancaAlterado: return QStringLiteral("Tipo de cobrança alterado");
    case toRetornoDespesasProtesto: return QStringLiteral("Despesas com protesto");
    case toRetornoDespesasSustacaoProtesto: return QStringLiteral("Despesas com sustação de protesto");
    case toRetornoProtestoOuSustacaoEstornado: return QStringLiteral("Protesto ou sustação estornado");
    case toRetornoDebitoTarifas: return QStringLiteral("Débito de tarifas");
    case toRetornoOutrasOcorrencias: return QStringLiteral("Outra ocorrência de retorno");
    default: return QStringLiteral("Outra ocorrência não identificada");
    }
}

// Appends the lines of one party, skipping the address, bank and code when blank. cedente is null
// for the payer; for the beneficiary it is the same object as p, passed again because the
// beneficiary code belongs to TcbCedente and not to TcbPessoa.
void linhasParte(QStringList& r, const TcbPessoa& p, const TcbCedente* cedente) {
    switch (p.TipoInscricao) {
    case tiPessoaFisica:
        r << QStringLiteral(" Nome / CPF      : ") + p.Nome + QStringLiteral(" / ") +
                 FormatarMascara(QStringLiteral("!###\\.###\\.###\\.###\\-##;0; "), p.NumeroCPFCGC);
        break;
    case tiPessoaJuridica:
        r << QStringLiteral(" Nome / CNPJ     : ") + p.Nome + QStringLiteral(" / ") +
                 FormatarMascara(QStringLiteral("!##\\.###\\.###\\/####\\-##;0; "), p.NumeroCPFCGC);
        break;
    default: r << QStringLiteral(" Nome / Inscrição: ") + p.Nome + QStringLiteral(" / ") + p.NumeroCPFCGC; break;
    }
    const TcbEndereco& e = p.Endereco;
    if (!Trim(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado + e.CEP).isEmpty())
        r << QStringLiteral(" Endereço        : ") + e.Rua + QLatin1Char(' ') + e.Numero + QLatin1Char(' ') +
                 e.Complemento + QStringLiteral(" - ") + e.Bairro + QStringLiteral(" - ") + e.Cidade +
                 QStringLiteral(" - ") + e.Estado + QStringLiteral(" - ") +
                 FormatarMascara(QStringLiteral("#####\\-##;0; "), e.CEP);
    const TcbContaBancaria& c = p.ContaBancaria;
    // Nome needs a registered bank class, so an account without a bank must not reach it. A code
    // with no class ends the report with Nome's exception.
    if (!Trim(c.Banco.Codigo()).isEmpty())
        r << QStringLiteral(" Banco/Ag./Conta : ") + c.Banco.Codigo() + QLatin1Char('-') + c.Banco.Digito() +
                 QStringLiteral(" - ") + c.Banco.Nome() + QStringLiteral(" / ") + Trim(c.CodigoAgencia) +
                 QStringLiteral(" / ") + Trim(c.NumeroConta) + QLatin1Char('-') + Trim(c.DigitoConta);
    if (cedente && !Trim(cedente->CodigoCedente + cedente->DigitoCodigoCedente).isEmpty())
        r << QStringLiteral(" Código cedente  : ") + Trim(cedente->CodigoCedente) + QLatin1Char('-') +
                 Trim(cedente->DigitoCodigoCedente);
}

}  // namespace

// Returns a header, then one block per title closed by a dashed line. Optional amounts appear when
// above zero and dates when not 0, the mark of an unset date. Bank classes are called for check
// digits and names, so their exceptions can come out of here.
QStringList TcbCobranca::GerarRelatorio() const {
    QStringList r;
    const QString igual(80, QLatin1Char('='));
    r << igual << QString() << QStringLiteral("Nome do arquivo  : ") + NomeArquivo
      << QStringLiteral("Número do arquivo: ") + QString::number(NumeroArquivo)
      << QStringLiteral("Data do arquivo  : ") + DateTimeToStr(DataArquivo);
    switch (LayoutArquivo) {
    case laCNAB240: r << QStringLiteral("Layout do arquivo: CNAB240"); break;
    case laCNAB400: r << QStringLiteral("Layout do arquivo: CNAB400"); break;
    default: r << QStringLiteral("Layout do arquivo: Outro"); break;
    }
    switch (TipoMovimento) {
    case tmRemessa: r << QStringLiteral("Tipo de movimento: Remessa"); break;
    case tmRetorno: r << QStringLiteral("Tipo de movimento: Retorno"); break;
    case tmRemessaTeste: r << QStringLiteral("Tipo de movimento: Remessa - Teste"); break;
    case tmRetornoTeste: r << QStringLiteral("Tipo de movimento: Retorno - Teste"); break;
    default: r << QStringLiteral("Tipo de movimento: Outro"); break;
    }
    r << QString() << igual;

    const Currency zero;
    for (int i = 0; i < Titulos.Count(); ++i) {
        const TcbTitulo& t = Titulos[i];
        r << QString() << QStringLiteral("Tipo ocorrência  : ") + textoOcorrencia(t.TipoOcorrencia);
        if (!Trim(t.MotivoRejeicaoComando).isEmpty())
            r << QStringLiteral("Motivo rejeição  : ") + t.MotivoRejeicaoComando;
        if (!Trim(t.SeuNumero).isEmpty())
            r << QStringLiteral("Seu número       : ") + t.SeuNumero;
        if (!Trim(t.NossoNumero).isEmpty()) {
            QString linha = QStringLiteral("Nosso número     : ") + t.NossoNumero;
            if (t.Cedente.ContaBancaria.ImprimirDigitoBoleto == 1)
                linha += QLatin1Char('-') + t.CalcularDigitoNossoNumero();
            r << linha;
        }
        if (!Trim(t.Carteira).isEmpty())
            r << QStringLiteral("Carteira         : ") + t.Carteira;
        if (!Trim(t.NumeroDocumento).isEmpty())
            r << QStringLiteral("Número documento : ") + t.NumeroDocumento;
        const std::pair<const char*, TDateTime> datas[] = {{"Data documento   : ", t.DataDocumento},
                                                           {"Data vencimento  : ", t.DataVencimento},
                                                           {"Data ocorrência  : ", t.DataOcorrencia},
                                                           {"Data crédito     : ", t.DataCredito}};
        for (const auto& [rotulo, data] : datas)
            if (data != 0)
                r << QString::fromUtf8(rotulo) + DateToStr(data);
        r << QStringLiteral("Valor documento  : ") + moeda(t.ValorDocumento);
        if (t.ValorDespesaCobranca > zero)
            r << QStringLiteral("Despesa cobrança : ") + moeda(t.ValorDespesaCobranca);
        if (t.DataAbatimento != 0)
            r << QStringLiteral("Abatimento até   : ") + DateToStr(t.DataAbatimento);
        if (t.ValorAbatimento > zero)
            r << QStringLiteral("Valor abatimento : ") + moeda(t.ValorAbatimento);
        if (t.ValorDesconto > zero) {
            if (t.DataDesconto != 0)
                r << QStringLiteral("Desconto até     : ") + DateToStr(t.DataDesconto)
                  << QStringLiteral("Vr. desconto/dia : ") + moeda(t.ValorDesconto);
            else
                r << QStringLiteral("Valor desconto   : ") + moeda(t.ValorDesconto);
        }
        if (t.ValorMoraJuros > zero) {
            if (t.DataMoraJuros != 0)
                r << QStringLiteral("Juros a partir de: ") + DateToStr(t.DataMoraJuros)
                  << QStringLiteral("Valor juros/dia  : ") + moeda(t.ValorMoraJuros);
            else
                r << QStringLiteral("Valor mora/juros : ") + moeda(t.ValorMoraJuros);
        }
        if (t.ValorOutrosCreditos > zero)
            r << QStringLiteral("Outros acréscimos: ") + moeda(t.ValorOutrosCreditos);
        if (t.ValorIOF > zero)
            r << QStringLiteral("Valor IOF        : ") + moeda(t.ValorIOF);
        // Shown once a credit date exists: 100.00 with 2.50 of charges, 5.00 of discount and 1.20
        // of interest gives 93.70. ValorIOF is not part of the sum.
        if (t.DataCredito != 0)
            r << QStringLiteral("Valor do crédito : ") +
                     moeda(t.ValorDocumento - t.ValorDespesaCobranca - t.ValorAbatimento - t.ValorDesconto +
                           t.ValorMoraJuros + t.ValorOutrosCreditos - t.ValorOutrasDespesas);
        if (t.DataProtesto != 0)
            r << QStringLiteral("Protestar em     : ") + DateToStr(t.DataProtesto);
        if (t.DataBaixa != 0)
            r << QStringLiteral("Baixar em        : ") + DateToStr(t.DataBaixa);
        r << QStringLiteral("CEDENTE");
        linhasParte(r, t.Cedente, &t.Cedente);
        r << QStringLiteral("SACADO");
        linhasParte(r, t.Sacado, nullptr);
        // The whole text goes in as one list entry, so r can have fewer entries than the report
        // has printed lines.
        const QString instrucoes = rtl::text(t.Instrucoes);
        if (!Trim(instrucoes).isEmpty())
            r << QStringLiteral("<INSTRUÇÕES>     :") << instrucoes;
        r << QString() << QString(80, QLatin1Char('-'));
    }
    return r;
}
