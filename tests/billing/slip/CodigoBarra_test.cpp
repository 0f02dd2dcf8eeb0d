// Routines, model, bar code, digitable line and bar image of the slip component.

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include "SlipFixture.h"
#include "billing/slip/cbCobranca.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace {

using sliptest::titulo;

// ---- routines ----

TEST(SlipRotinas, FormatarCampoFoldsAccentsAndFits) {
    // Each row holds the text, the field width, the alignment, the fill asked for and the field
    // expected. With direita true the text sits on the left and is padded on the right. An
    // overlong text loses characters on the padded side, so 12345 in three places gives 345 one
    // way while abcdef gives ABC the other. A fill of '#' comes out as blanks.
    struct Case {
        const char* texto;
        int tamanho;
        bool direita;
        char fill;
        const char* want;
    };
    const Case cases[] = {
        {"ação", 6, true, 'X', "ACAOXX"},
        {"ação", 6, true, '#', "ACAO  "},
        {"12345", 3, false, '0', "345"},
        {"1", 3, false, '0', "001"},
        {"  Açúcar & Cia ", 14, true, ' ', "ACUCAR & CIA  "},
        {"sim?", 4, true, ' ', "SIM "},
        {"", 4, false, '0', "0000"},
        {"abcdef", 3, true, ' ', "ABC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatarCampo(QString::fromUtf8(c.texto), c.tamanho, c.direita, QLatin1Char(c.fill)),
                  QString::fromUtf8(c.want))
            << c.texto;
}

TEST(SlipRotinas, CheckDigitRoutines) {
    // Worked by hand: 0057 12345 110 12345678 is the bank's own example (DAC 8).
    EXPECT_EQ(CalcularModulo10("00571234511012345678"), "8");
    // The weights alternate 2, 1 from the right and the digits of each product are summed: 1 + 4 +
    // 6 + 2 + 2 + 7 + 1 = 23, and 30 - 23 = 7.
    EXPECT_EQ(CalcularModulo10("005712345"), "7");
    EXPECT_EQ(CalcularModulo10("0"), "0");
    // 1900000000002: 2x2 + 9x7 + 1x2 = 69, 69 mod 11 = 3.
    EXPECT_EQ(CalcularModulo11("1900000000002", 7, true), "3");
    // With false the same sum gives the check digit, 11 - 3 = 8; with true it gives the bare
    // remainder.
    EXPECT_EQ(CalcularModulo11("1900000000002", 7, false), "8");
    // Remainders 0 and 1 give 0; Safra maps them to 1 and 0.
    EXPECT_EQ(CalcularModulo11("0", 9, false), "0");
    // 5x2 = 10, so the remainder form can be two characters long and does not always fit a
    // one-digit field.
    EXPECT_EQ(CalcularModulo11("5", 9, true), "10");
    EXPECT_EQ(CalcularModulo11Safra("0", 9, false), "1");
    // 6x2 = 12 leaves the remainder 1, the second value for which 11 minus the remainder is not a
    // single digit.
    EXPECT_EQ(CalcularModulo11("6", 9, true), "1");
    EXPECT_EQ(CalcularModulo11Safra("6", 9, false), "0");
    // 021 weights from the left: 0 1 9 7 3 ...; "111" gives 0 + 1 + 9 = 10 -> 0.
    EXPECT_EQ(CalcularDigitoPesos1973("111"), "0");
    EXPECT_EQ(CalcularDigitoPesos1973("0123"), "0");  // 0 + 1 + 18 + 21 = 40
    // A letter or an inner blank raises an error instead of counting as zero.
    EXPECT_THROW(CalcularModulo10("12a4"), EConvertError);
    EXPECT_THROW(CalcularModulo11("1 2", 9, false), EConvertError);
}

TEST(SlipRotinas, DueFactorRestartsIn2025) {
    struct Case {
        int y, m, d;
        const char* want;
    };
    // The factor counts days from 1997-10-07, which puts 1000 on 2000-07-03. The day after 9999
    // needs a fifth digit, so the count goes back to 1000, not to 0.
    const Case cases[] = {
        {1997, 10, 7, "0"},    {2000, 7, 3, "1000"},  {2013, 2, 19, "5614"},
        {2025, 2, 21, "9999"}, {2025, 2, 22, "1000"}, {2025, 2, 23, "1001"},
    };
    // The added 0.75 makes the due date 18:00 of that day; the time must not move the factor.
    for (const Case& c : cases)
        EXPECT_EQ(CalcularFatorVencimento(EncodeDate(c.y, c.m, c.d) + 0.75), c.want) << c.y << "-" << c.m << "-" << c.d;
}

TEST(SlipRotinas, RemoverZerosEMascara) {
    EXPECT_EQ(RemoverZerosAEsquerda("000123"), "123");
    // Stripping stops at the first character that is not a zero, whatever it is. A text of zeros
    // alone ends empty, not as a single "0".
    EXPECT_EQ(RemoverZerosAEsquerda("00-5"), "-5");
    EXPECT_EQ(RemoverZerosAEsquerda("000"), "");
    EXPECT_EQ(FormatarMascara("!##\\.###\\.###\\/####\\-##;0; ", "12345678000195"), "12.345.678/0001-95");
}

// ---- model ----

TEST(SlipModelo, BankCodeDigitAndName) {
    struct Case {
        const char* codigo;
        const char* digito;
    };
    // The digit is the modulo 11 of the three-digit code: 001 gives 1x2 = 2 and 11 - 2 = 9. The
    // remainders 0 and 1 both give 0, as in 756 (12 + 15 + 28 = 55) and 104 (8 + 0 + 4 = 12).
    const Case cases[] = {{"001", "9"}, {"033", "7"}, {"104", "0"}, {"237", "2"},
                          {"341", "7"}, {"399", "9"}, {"422", "7"}, {"756", "0"}};
    for (const Case& c : cases) {
        TcbBanco b;
        b.SetCodigo(c.codigo);
        EXPECT_EQ(b.Digito(), c.digito) << c.codigo;
    }
    TcbBanco b;
    // A code is brought to three digits: a short one is padded with zeros, a long one keeps its
    // last three. All zeros counts as no bank, which leaves both code and digit empty.
    b.SetCodigo("1");
    EXPECT_EQ(b.Codigo(), "001");
    EXPECT_EQ(b.Nome(), "Banco do Brasil SA");
    b.SetCodigo("12345");
    EXPECT_EQ(b.Codigo(), "345");
    b.SetCodigo("000");
    EXPECT_EQ(b.Codigo(), "");
    EXPECT_EQ(b.Digito(), "");
    // Setting a code with no known bank behind it is accepted; the refusal comes when the name is
    // read, so only Nome() stands inside the try.
    b.SetCodigo("229");
    try {
        b.Nome();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "O banco 229 não está disponível");
    }
}

TEST(SlipModelo, InitialValues) {
    TcbTitulo t;
    EXPECT_EQ(t.TipoOcorrencia, toRemessaRegistrar);
    EXPECT_EQ(t.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(t.AceiteDocumento, adNao);
    EXPECT_EQ(t.EspecieDocumento, edRecibo);
    EXPECT_EQ(t.EmissaoBoleto, ebClienteEmite);
    EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
    EXPECT_EQ(t.CobrancaRegistrada, 1);
    // The casts pin the numeric values, so a change to the enumerations that shifts either of them
    // fails here.
    EXPECT_EQ(int(toRetornoOutrasOcorrencias), 70);
    EXPECT_EQ(int(edWarrant), 30);
    TcbCobranca cob;
    EXPECT_EQ(cob.LayoutArquivo, laCNAB400);
    EXPECT_EQ(cob.TipoMovimento, tmRetorno);
}

TEST(SlipModelo, AssignCopiesOnlyWhatCarriesOver) {
    auto a = titulo("237");
    a->Cedente.ContaBancaria.BancoCorrespondente = "422";
    a->Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
    a->Cedente.IdentificacaoEmpresa = "EMP";
    a->DataJuliana = "1234";
    a->ChaveASBACE = "chave";
    a->TipoImpressaoBoleto = 2;
    a->Instrucoes = QStringList{"linha 1", "linha 2"};
    a->ValorMoraJuros = 1.5;
    TcbTitulo b;
    // 320 differs both from the source's 422 and from an empty text, so the check below can tell a
    // kept value from a copied or a cleared one.
    b.Cedente.ContaBancaria.BancoCorrespondente = "320";
    b.Assign(*a);
    EXPECT_EQ(b.Cedente.ContaBancaria.Banco.Codigo(), "237");
    EXPECT_EQ(b.Cedente.ContaBancaria.NumeroConta, "123456");
    EXPECT_EQ(b.Cedente.CodigoCedente, "1234567");
    EXPECT_EQ(b.Instrucoes, a->Instrucoes);
    EXPECT_EQ(b.ValorMoraJuros, a->ValorMoraJuros);
    EXPECT_EQ(b.DataVencimento, a->DataVencimento);
    // Not carried over: the target keeps its own.
    EXPECT_EQ(b.Cedente.ContaBancaria.BancoCorrespondente, "320");
    EXPECT_EQ(b.Cedente.ContaBancaria.ImprimirDigitoBoleto, 0);
    EXPECT_EQ(b.Cedente.IdentificacaoEmpresa, "");
    EXPECT_EQ(b.DataJuliana, "");
    EXPECT_EQ(b.ChaveASBACE, "");
    EXPECT_EQ(b.TipoImpressaoBoleto, 0);
}

TEST(SlipModelo, ListOwnsItsTitles) {
    TcbTituloList lista;
    auto t = titulo("341");
    EXPECT_EQ(lista.Add(*t), 0);
    t->NossoNumero = "999";
    EXPECT_EQ(lista[0].NossoNumero, "12345678");  // a copy was stored
    auto* proprio = new TcbTitulo;
    // Inserting by pointer stores this very object, which is why IndexOf finds its address. The
    // copy added earlier moves to position 1.
    lista.Insert(0, proprio);
    EXPECT_EQ(lista.IndexOf(proprio), 0);
    // The last argument is the position the search starts from: from 1 it finds the copy, from 2
    // it is past the end and gives -1.
    EXPECT_EQ(lista.FindInstanceOf<TcbTitulo>(true, 1), 1);
    EXPECT_EQ(lista.FindInstanceOf<TcbTitulo>(true, 2), -1);
    EXPECT_EQ(lista.Remove(proprio), 0);
    EXPECT_EQ(lista.Count(), 1);
    // The list holds a copy of t and never t itself, so a removal by address finds nothing and
    // leaves the count alone.
    EXPECT_EQ(lista.Remove(t.get()), -1);
    EXPECT_THROW(lista.GetItem(5), EListError);
}

// ---- bar code ----

// The bar code rebuilt from a digitable line: its fields in their places.
QString codigoDaLinha(const QString& linha) {
    // Without separators the line has 47 digits. Those at 9, 20 and 31 close the three fields as
    // their check digits and are dropped. The general digit at 32 and the factor with the value at
    // 33 to 46 go back ahead of the free field, giving 4 + 1 + 14 + 5 + 10 + 10 = 44.
    QString s = linha;
    s.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
    return s.mid(0, 4) + s.mid(32, 1) + s.mid(33, 14) + s.mid(4, 5) + s.mid(10, 10) + s.mid(21, 10);
}

// The general digit as the interbank standard defines it, for the table below.
QString digitoGeral(const QString& codigo) {
    // The digit at position 4 is left out of its own sum; the other 43 are weighted 2 to 9 from
    // the right, starting over after 9.
    const QString semDigito = codigo.left(4) + codigo.mid(5);
    int soma = 0, peso = 2;
    for (qsizetype i = semDigito.size() - 1; i >= 0; --i) {
        soma += semDigito[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // For the published slip the sum is 601, 601 mod 11 = 7 and 11 - 7 = 4. The remainders 0 and 1
    // would give 11 and 10, which do not fit one digit and become 1.
    const int d = 11 - soma % 11;
    return QString::number(d == 0 || d >= 10 ? 1 : d);
}

TEST(SlipCodigoBarra, PublishedPairAndEveryBank) {
    const QString bancos[] = {"001", "004", "021", "033", "094", "104", "133", "208", "212", "224", "237", "246",
                              "274", "275", "329", "336", "341", "347", "356", "399", "409", "422", "453", "457",
                              "479", "594", "604", "637", "643", "653", "707", "745", "748", "756"};
    // Guards the table itself: a bank dropped from the list would otherwise go untested in
    // silence.
    EXPECT_EQ(std::size(bancos), 34u);
    for (const QString& banco : bancos) {
        auto t = titulo(banco);
        if (banco == "033") {
            // The published slip: beneficiary 6329640, title number 125, portfolio 102.
            t->Cedente.CodigoCedente = "6329640";
            t->NossoNumero = "125";
            t->Carteira = "102";
        }
        std::unique_ptr<TcbCobCodBar> cb = t->CodigoBarra();
        const QString codigo = cb->Codigo;
        SCOPED_TRACE(banco.toStdString() + " " + codigo.toStdString());
        ASSERT_EQ(codigo.size(), 44);
        EXPECT_EQ(codigo.left(4), banco + "9");
        // Factor 5614 for 2013-02-19, then 178,32 as ten digits of cents, the same for every bank.
        EXPECT_EQ(codigo.mid(5, 14), "56140000017832");
        EXPECT_EQ(codigo.mid(4, 1), digitoGeral(codigo));
        const QString linha = cb->LinhaDigitavel();
        EXPECT_EQ(linha.size(), 54);
        EXPECT_EQ(codigoDaLinha(linha), codigo);
        // Only bank 021 leaves its key in the title, and that key is the free field, the last 25
        // digits of the code. For the others it stays empty.
        EXPECT_EQ(t->ChaveASBACE, banco == "021" ? codigo.mid(19) : QString());
        EXPECT_FALSE(t->Cedente.ContaBancaria.Banco.Nome().isEmpty());
        if (banco == "033") {
            // The free field reads 9, 6329640, 0000000001252, 0, 102. The title number 125 carries
            // its own modulo 11 digit: 5x2 + 2x3 + 1x4 = 20, remainder 9, digit 2.
            EXPECT_EQ(codigo, "03394561400000178329632964000000000012520102");
            EXPECT_EQ(linha, "03399.63290 64000.000006 00125.201020 4 56140000017832");
        }
    }
}

TEST(SlipCodigoBarra, ValueFieldAndGeneralDigit) {
    auto t = titulo("341");
    t->ValorDocumento = 12.34;
    EXPECT_EQ(t->CodigoBarra()->Codigo.mid(9, 10), "0000001234");
    t->ValorDocumento = 1500.0;
    EXPECT_EQ(t->CodigoBarra()->Codigo.mid(9, 10), "0000150000");
    // The raw value counts ten-thousandths, so 50 is 0.005.
    t->ValorDocumento = Currency::fromRaw(50);  // half a cent rounds up, as FormatFloat does
    EXPECT_EQ(t->CodigoBarra()->Codigo.mid(9, 10), "0000000001");
    // No value gives the digit 0: search a title whose remainder makes it 1.
    bool visto = false;
    for (int n = 0; n < 200 && !visto; ++n) {
        t->NossoNumero = QString::number(n);
        const QString c = t->CodigoBarra()->Codigo;
        EXPECT_NE(c.mid(4, 1), "0");
        visto = c.mid(4, 1) == "1";
    }
    EXPECT_TRUE(visto);
}

TEST(SlipCodigoBarra, RefusesWhatCannotMakeFortyFourDigits) {
    auto t = titulo("341");
    t->NossoNumero = "77";
    t->SeuNumero = "NF 10";
    // In cents this is 10000000000, eleven digits for a field of ten. The error must name the
    // title and the value so that the user can find the slip.
    t->ValorDocumento = 100000000.0;
    try {
        t->CodigoBarra();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains("Nosso número: 77 / Seu número: NF 10")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("100.000.000,00")) << e.Message.toStdString();
    }
    // The largest value that fits: 9999999999 cents.
    t->ValorDocumento = 99999999.99;
    EXPECT_EQ(t->CodigoBarra()->Codigo.size(), 44);

    // One day before the base date the factor would be -1.
    t->DataVencimento = EncodeDate(1997, 10, 6);
    EXPECT_THROW(t->CodigoBarra(), Exception);
    t->DataVencimento = EncodeDate(2025, 2, 22) + 8999;  // factor 9999 after the restart
    EXPECT_EQ(t->CodigoBarra()->Codigo.mid(5, 4), "9999");
    // The day after 9999 would need a second restart, and the title is refused instead.
    t->DataVencimento += 1;
    EXPECT_THROW(t->CodigoBarra(), Exception);

    auto outro = titulo("229");
    try {
        outro->CodigoBarra();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Os boletos para o banco 237 não estão disponíveis");
    }
}

// The pattern of each digit, written out as the interleaved 2 of 5 tables give them.
const char* kPadroes[] = {"00110", "10001", "01001", "11000", "00101", "10100", "01100", "00011", "10010", "01010"};

QString padraoEsperado(QString digitos) {
    // The symbology codes digits in pairs, so an odd count gets a leading zero: "9" is drawn as
    // "09".
    if (digitos.size() % 2)
        digitos.prepend('0');
    QString r = "0000";
    // The first digit of a pair sets the five bars and the second the five spaces between them, 1
    // meaning wide. For "09", 00110 and 01010 interleave to 0001101100.
    for (qsizetype i = 0; i < digitos.size(); i += 2) {
        const char* barras = kPadroes[digitos[i].digitValue()];
        const char* espacos = kPadroes[digitos[i + 1].digitValue()];
        for (int k = 0; k < 5; ++k)
            r += QChar(barras[k]) + QString(QChar(espacos[k]));
    }
    return r + "100";
}

TEST(SlipCodigoBarra, BarPatternAndImage) {
    TcbCobCodBar cb;
    for (const char* codigo : {"12", "123", "03394561400000178329632964000000000012520102", "9"}) {
        cb.Codigo = codigo;
        EXPECT_EQ(cb.PadraoBarras(), padraoEsperado(codigo)) << codigo;
    }
    cb.Codigo = "12";
    const QImage img = cb.Imagem();
    // 0000 + (1 0 0 1 0 0 0 1 1 0) + 100: widths 4 + (3+1+1+3+1+1+1+3+3+1) + 3+1+1
    EXPECT_EQ(img.width(), 4 + 18 + 5);
    EXPECT_EQ(img.height(), 50);
    // The pattern starts with a bar one pixel wide, so column 0 is black and column 1 white.
    // Checking the top row in one and the bottom row in the other shows that they run the full
    // height.
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(1, 49)), QColor(Qt::white));
    cb.Codigo = "12A4";
    EXPECT_EQ(cb.PadraoBarras(), "Erro");
    // No bars: the text "Erro" at the top-left, the rest of the image white.
    const QImage erro = cb.Imagem();
    ASSERT_FALSE(erro.isNull());
    EXPECT_EQ(erro.height(), 50);
    EXPECT_LT(erro.width(), 40);
    int tinta = 0, abaixo = 0;
    for (int y = 0; y < erro.height(); ++y)
        for (int x = 0; x < erro.width(); ++x)
            if (qGray(erro.pixel(x, y)) < 128)
                ++(y < 16 ? tinta : abaixo);
    EXPECT_GT(tinta, 10) << "the text is written";
    EXPECT_EQ(abaixo, 0) << "and nothing below it: no bars";
}

TEST(SlipCodigoBarra, ImageDecodesToItsDigits) {
    auto t = titulo("104");
    const QString codigo = t->CodigoBarra()->Codigo;
    TcbCobCodBar cb;
    cb.Codigo = codigo;
    // 22 pairs of 18 pixels plus the 4 of the start and the 5 of the stop make 405, so the page
    // below is 890 wide with 40 white on each side.
    const QImage barras = cb.Imagem();
    // On paper the slip leaves a margin around the bars; the reader needs it too.
    QImage pagina(barras.width() * 2 + 80, 140, QImage::Format_RGB32);
    pagina.fill(Qt::white);
    // Doubling by a whole factor keeps the 3 to 1 ratio between wide and narrow.
    const QImage dobro = barras.scaled(barras.width() * 2, 100);
    for (int y = 0; y < dobro.height(); ++y)
        for (int x = 0; x < dobro.width(); ++x)
            pagina.setPixel(40 + x, 20 + y, dobro.pixel(x, y));
    sliptest::Pasta pasta;
    const QString png = pasta.arquivo("codigo.png");
    ASSERT_TRUE(pagina.save(png));
    QProcess p;
    p.start("zbarimg", {"--quiet", "--raw", png});
    ASSERT_TRUE(p.waitForFinished(30000));
    // The 44 digits are an even count, so no zero was prepended and the reader's text must equal
    // the code exactly.
    EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()).trimmed(), codigo);
}

}  // namespace
