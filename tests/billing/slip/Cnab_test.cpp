// Remittance and return files of the collection component, and its report.

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "SlipFixture.h"
#include "billing/slip/cbCobranca.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace {

using sliptest::Pasta;
using sliptest::titulo;

// KEVRA_SOURCE_DIR must expand to a string literal, because it is joined to the folder path at
// compile time. The name is read as Latin-1, so fixture names should stay in plain ASCII.
QString fixture(const char* nome) {
    return QStringLiteral(KEVRA_SOURCE_DIR "/tests/billing/slip/fixtures/") + QString::fromLatin1(nome);
}

// A failed open is recorded but does not stop the test. The caller goes on with whatever readAll
// gives, so the open failure is the one to look at first.
QByteArray bytes(const QString& arquivo) {
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    return f.readAll();
}

// The file's lines as written: every one must end in CR LF.
QStringList linhas(const QString& arquivo) {
    const QByteArray b = bytes(arquivo);
    EXPECT_TRUE(b.endsWith("\r\n"));
    // The bank layouts are single-byte and positional: a UTF-8 mark at the start would push every
    // column of the first record three bytes to the right.
    EXPECT_FALSE(b.startsWith("\xEF\xBB\xBF"));
    // Decoding as Ansi turns one byte into one character, so a character index is also a column of
    // the record. The final CR LF leaves an empty last piece after the split, which removeLast
    // drops; it is not a record.
    QStringList r = rtl::decode(b, rtl::Encoding::Ansi).split("\r\n");
    r.removeLast();
    for (const QString& l : r)
        EXPECT_FALSE(l.contains('\n') || l.contains('\r'));
    return r;
}

// Cuts a field by the columns a layout states: counted from 1, both ends included. campo(l, 395,
// 400) becomes mid(394, 6). On a line that is too short the result is shorter too, so the
// comparison fails instead of reading past the end.
QString campo(const QString& l, int de, int ate) {
    return l.mid(de - 1, ate - de + 1);
}

// A complete Itaú title that GerarRemessa accepts, for tests to change one field at a time. The
// values are picked to exercise the conversions: accented names that must be folded, and a
// five-digit CEP that must be filled to eight.
std::unique_ptr<TcbTitulo> tituloItau(const QString& nosso, const QString& seu) {
    auto t = titulo("341");
    t->Cedente.Nome = "Açúcar & Cia";
    t->Cedente.TipoInscricao = tiPessoaJuridica;
    t->Cedente.NumeroCPFCGC = "12345678000195";
    t->NossoNumero = nosso;
    t->SeuNumero = seu;
    t->Carteira = "109";
    t->EspecieDocumento = edDuplicataMercantil;
    t->ValorDocumento = 1500.0;
    t->Sacado.Nome = "José Pereira";
    t->Sacado.Endereco.Rua = "Rua das Flores";
    t->Sacado.Endereco.Numero = "10";
    t->Sacado.Endereco.Bairro = "Centro";
    t->Sacado.Endereco.CEP = "80010";
    t->Sacado.Endereco.Cidade = "Curitiba";
    t->Sacado.Endereco.Estado = "PR";
    return t;
}

// Two titles give four records: header, two details, trailer. The first title has no discount and
// the second has one, so the same columns are checked both empty and filled.
TEST(SlipCnab, ItauRemittanceOfTwoTitles) {
    Pasta pasta;
    TcbCobranca cob;
    cob.NomeArquivo = pasta.arquivo("remessa341.rem");
    cob.DataArquivo = EncodeDate(2024, 3, 15);
    // The helper's unique_ptr ends with this statement, so nothing here may rely on reaching the
    // title again except through the collection.
    cob.Titulos.Add(*tituloItau("1234567890", "NF 1"));
    auto segundo = tituloItau("22", "NF 2");
    segundo->DataDesconto = EncodeDate(2024, 3, 5);
    segundo->ValorDesconto = 2.5;
    segundo->AceiteDocumento = adSim;
    cob.Titulos.Add(*segundo);
    ASSERT_TRUE(cob.GerarRemessa());
    EXPECT_EQ(cob.TipoMovimento, tmRemessa);

    const QStringList l = linhas(cob.NomeArquivo);
    ASSERT_EQ(l.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l[i].size(), 400);
        // The last six columns number the records from 1, header and trailer included: 000001 to
        // 000004.
        EXPECT_EQ(campo(l[i], 395, 400), QString::number(i + 1).rightJustified(6, '0'));
    }
    // The beneficiary's name, accents folded: written in cp1252, read back the same.
    EXPECT_EQ(campo(l[0], 1, 26), "01REMESSA01COBRANCA       ");
    EXPECT_EQ(campo(l[0], 47, 76), "ACUCAR & CIA" + QString(18, ' '));
    EXPECT_EQ(campo(l[0], 77, 94), "341BANCO ITAU S.A.");
    EXPECT_EQ(campo(l[0], 95, 100), "150324");
    // Inscription type and number are adjacent: 02 for a company, then the 14 digits of its CNPJ.
    EXPECT_EQ(campo(l[1], 2, 17), "0212345678000195");
    EXPECT_EQ(campo(l[1], 63, 70), "34567890");  // ten digits keep their last eight
    EXPECT_EQ(campo(l[1], 108, 110), "I01");
    // Amounts have no decimal point; the last two digits are cents. 1500.00 becomes 150000,
    // zero-filled to 13 columns. The discount of 2.50 below becomes 250 in the same way.
    EXPECT_EQ(campo(l[1], 127, 139), "0000000150000");
    // Document kind 01 followed by the acceptance flag. N is what a title gets without
    // AceiteDocumento being set by this test; the second title sets adSim and shows A in column
    // 150.
    EXPECT_EQ(campo(l[1], 148, 150), "01N");
    // A title without a discount date carries six zeros here, not blanks.
    EXPECT_EQ(campo(l[1], 174, 179), "000000");
    EXPECT_EQ(campo(l[2], 174, 179), "050324");
    EXPECT_EQ(campo(l[2], 180, 192), "0000000000250");
    EXPECT_EQ(campo(l[2], 150, 150), "A");
    EXPECT_EQ(campo(l[1], 235, 264), "JOSE PEREIRA" + QString(18, ' '));
    // The short CEP is filled on the right: 80010 becomes 80010000. Filling on the left would name
    // a different postal area.
    EXPECT_EQ(campo(l[1], 327, 334), "80010000");
    EXPECT_EQ(campo(l[1], 350, 351), "PR");
    EXPECT_EQ(campo(l[3], 1, 394), "9" + QString(393, ' '));
    // No byte of the file is outside cp1252's single bytes, and none is a UTF-8 sequence.
    EXPECT_EQ(bytes(cob.NomeArquivo).size(), 4 * 402);
}

// In each case a good title comes before the bad one, so the refusal arrives when part of the file
// could already have been produced. The test requires that nothing be left on disk.
TEST(SlipCnab, ItauRefusalsWriteNoFile) {
    Pasta pasta;
    struct Case {
        std::function<void(TcbTitulo&)> muda;
        // Null means the wording is not fixed; the message then only has to name the title by its
        // Nosso número.
        const char* mensagem;
    };
    // The first two cases change the occurrence and the bank of title 5; the bank message still
    // names 341, the bank of title 4. In the third, 100000000000.00 is 10000000000000 in cents, 14
    // digits for a field of 13 columns.
    const Case cases[] = {
        {[](TcbTitulo& t) { t.TipoOcorrencia = toRemessaConcederDesconto; },
         "Ocorrência inválida em remessa - Nosso número: 5 / Seu número: NF 5"},
        {[](TcbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("653"); },
         "Titulo não pertence ao banco 341 - Banco Itaú S.A."},
        {[](TcbTitulo& t) { t.ValorDocumento = 100000000000.0; }, nullptr},
    };
    for (const Case& c : cases) {
        TcbCobranca cob;
        cob.NomeArquivo = pasta.arquivo("recusada.rem");
        cob.Titulos.Add(*tituloItau("4", "NF 4"));
        auto t = tituloItau("5", "NF 5");
        c.muda(*t);
        cob.Titulos.Add(*t);
        try {
            cob.GerarRemessa();
            // ADD_FAILURE records the failure without throwing, so the handler below does not
            // mistake it for the expected refusal.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            if (c.mensagem)
                EXPECT_EQ(e.Message, QString::fromUtf8(c.mensagem));
            else
                EXPECT_TRUE(e.Message.contains("Nosso número: 5")) << e.Message.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(cob.NomeArquivo));
    }
}

// Covers three different answers: an empty collection throws, bank 237 returns false, and the
// banks in the table throw a message that names them. Callers have to handle both the false result
// and the exception.
TEST(SlipCnab, BanksWithoutLayout) {
    Pasta pasta;
    TcbCobranca cob;
    cob.NomeArquivo = pasta.arquivo("x.rem");
    EXPECT_THROW(
        {
            try {
                cob.GerarRemessa();
            } catch (const Exception& e) {
                // The text is checked here and the exception is thrown again, because EXPECT_THROW
                // fails unless it sees the exception leave the block.
                EXPECT_EQ(e.Message, "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
                throw;
            }
        },
        Exception);
    cob.Titulos.Add(*titulo("237"));
    EXPECT_FALSE(cob.GerarRemessa());
    EXPECT_FALSE(QFileInfo::exists(cob.NomeArquivo));

    struct Case {
        const char* banco;
        const char* remessa;
        const char* retorno;
    };
    // Messages are compared whole, so the bank's code and name count too. Bank 275 answers as 356
    // - Banco Real S.A., which is why the expected text does not repeat the code asked for.
    const Case cases[] = {
        {"001", "Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil SA",
         "Processamento de arquivo retorno não está disponível para o banco 001 - Banco do Brasil SA"},
        {"275", "Geração de arquivo remessa não está disponível para o banco 356 - Banco Real S.A.",
         "Processamento de arquivo retorno não está disponível para o banco 356 - Banco Real S.A."},
        {"604", "Geração de arquivo remessa não está disponível para o banco 604 - BANCO INDUSTRIAL DO BRASIL",
         "Processamento de arquivo remessa não está disponível para o banco 604 - BANCO INDUSTRIAL DO BRASIL"},
    };
    for (const Case& c : cases) {
        TcbCobranca outra;
        outra.NomeArquivo = pasta.arquivo("y.rem");
        outra.Titulos.Add(*titulo(c.banco));
        try {
            outra.GerarRemessa();
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(c.remessa));
        }
        QStringList vazia;
        try {
            // GetClass finds the bank by its class name, and the second pair of parentheses
            // creates it. Calling the bank directly goes round the collection's own LerRetorno, so
            // no file has to exist and an empty list is enough.
            GetClass(QString("TcbBanco") + c.banco)()->LerRetorno(outra, vazia);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(c.retorno));
        }
    }
}

TEST(SlipCnab, ItauReturnFixture) {
    TcbCobranca cob;
    cob.NomeArquivo = fixture("retorno341.ret");
    ASSERT_TRUE(cob.LerRetorno());
    EXPECT_EQ(cob.LayoutArquivo, laCNAB400);
    EXPECT_EQ(cob.TipoMovimento, tmRetorno);
    EXPECT_EQ(cob.NumeroArquivo, 42);
    EXPECT_EQ(cob.DataArquivo, EncodeDate(2024, 3, 15));
    // ASSERT rather than EXPECT, because the loop below indexes both titles and must not run on a
    // shorter collection.
    ASSERT_EQ(cob.Titulos.Count(), 2);
    struct Linha {
        const char* nosso;
        TTipoOcorrencia ocorrencia;
        TEspecieDocumento especie;
        double valor, despesa, iof, abatimento, desconto, juros, outros;
        TDateTime credito;
        TTipoInscricao inscricao;
    };
    // The two rows complement each other: each amount that is zero in one title is filled in the
    // other, apart from the document value, which differs. A field taken from the wrong columns
    // therefore shows up in at least one row.
    const Linha esperado[] = {
        {"00000123", toRetornoLiquidado, edDuplicataMercantil, 178.32, 2.5, 0, 0, 0, 1.0, 0, EncodeDate(2024, 3, 15),
         tiPessoaJuridica},
        {"00000124", toRetornoRegistroConfirmado, edOutros, 1500.0, 0, 1.23, 10.0, 5.0, 0, 0.12,
         EncodeDate(2024, 3, 16), tiPessoaFisica},
    };
    for (int i = 0; i < 2; ++i) {
        const TcbTitulo& t = cob.Titulos[i];
        const Linha& e = esperado[i];
        EXPECT_EQ(t.NossoNumero, e.nosso);
        EXPECT_EQ(t.TipoOcorrencia, e.ocorrencia);
        EXPECT_EQ(t.EspecieDocumento, e.especie);
        // The expected doubles are converted to Currency first, so that values such as 178.32 are
        // compared as money and not as binary fractions.
        EXPECT_EQ(t.ValorDocumento, Currency(e.valor));
        EXPECT_EQ(t.ValorDespesaCobranca, Currency(e.despesa));
        EXPECT_EQ(t.ValorIOF, Currency(e.iof));
        EXPECT_EQ(t.ValorAbatimento, Currency(e.abatimento));
        EXPECT_EQ(t.ValorDesconto, Currency(e.desconto));
        EXPECT_EQ(t.ValorMoraJuros, Currency(e.juros));
        EXPECT_EQ(t.ValorOutrosCreditos, Currency(e.outros));
        EXPECT_EQ(t.DataCredito, e.credito);
        EXPECT_EQ(t.Cedente.TipoInscricao, e.inscricao);
        EXPECT_EQ(t.Cedente.Nome, "TRANSPORTES KEVRA LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "341");
        EXPECT_EQ(t.Cedente.CodigoCedente, "12345");
        EXPECT_EQ(t.Sacado.TipoInscricao, tiOutro);
    }
    EXPECT_EQ(cob.Titulos[0].Carteira, "109");
    // The field is kept as read, padding included: 7 characters and 18 blanks make its 25 columns.
    // Code that compares SeuNumero with its own records has to allow for the blanks.
    EXPECT_EQ(cob.Titulos[1].SeuNumero, "NF 1002" + QString(18, ' '));

    const QStringList r = cob.Relatorio();
    // The heading is checked by position, so adding a line above it breaks these indexes. The
    // title lines further down are searched for anywhere in the report.
    EXPECT_EQ(r[2], "Nome do arquivo  : " + cob.NomeArquivo);
    EXPECT_EQ(r[3], "Número do arquivo: 42");
    EXPECT_EQ(r[4], "Data do arquivo  : 15/03/2024");
    EXPECT_EQ(r[5], "Layout do arquivo: CNAB400");
    EXPECT_EQ(r[6], "Tipo de movimento: Retorno");
    // contains on a QStringList matches whole lines, so the blanks before the colon and at the
    // start of a line are part of what is tested.
    EXPECT_TRUE(r.contains("Tipo ocorrência  : O título foi liquidado"));
    EXPECT_TRUE(r.contains("Valor documento  : 178,32"));
    EXPECT_TRUE(r.contains("Valor documento  : 1.500,00"));
    // 178,32 - 2,50 + 1,00
    EXPECT_TRUE(r.contains("Valor do crédito : 176,82"));
    EXPECT_TRUE(r.contains(" Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 0057 / 12345-6"));
    EXPECT_TRUE(r.contains(" Código cedente  : 12345-6"));
    EXPECT_TRUE(r.contains("Valor desconto   : 5,00"));
    // Prints the report to the test output for reading; nothing is asserted here.
    for (const QString& l : r)
        std::printf("%s\n", l.toLocal8Bit().constData());
}

TEST(SlipCnab, ReturnDispatchAndRefusals) {
    Pasta pasta;
    // Writes the lines as a bank would, in Ansi with a final CR LF, and returns the path. Widths
    // are not checked, so malformed records can be written on purpose. The QFile closes when the
    // lambda returns, before the path is used for reading.
    auto escreve = [&](const QString& nome, const QStringList& l) {
        const QString a = pasta.arquivo(nome);
        QFile f(a);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtl::encode(l.join("\r\n") + "\r\n", rtl::Encoding::Ansi));
        return a;
    };
    TcbCobranca cob;
    cob.NomeArquivo = pasta.arquivo("nada.ret");
    try {
        cob.LerRetorno();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "O arquivo " + cob.NomeArquivo + " não foi localizado");
    }
    // A file of two lines is answered with false and no titles, not with an exception.
    cob.NomeArquivo = escreve("duas.ret", {QString(400, 'x'), QString(400, 'x')});
    EXPECT_FALSE(cob.LerRetorno());
    EXPECT_EQ(cob.Titulos.Count(), 0);

    // The file has three lines, one more than the one above, and a first line of 399 columns,
    // which is neither 240 nor 400. This time the read throws, and the layout is left as laOutro.
    cob.NomeArquivo = escreve("399.ret", {QString(399, ' '), "a", "b"});
    EXPECT_THROW(cob.LerRetorno(), Exception);
    EXPECT_EQ(cob.LayoutArquivo, laOutro);

    QString remessa240(240, ' ');
    remessa240.replace(0, 3, "104");
    // Index 142 is column 143. The digit 1 there is the one Caixa's own remittance header carries,
    // as the Caixa240Remittance test expects, so this file must be refused as a return.
    remessa240[142] = '1';
    cob.NomeArquivo = escreve("rem240.ret", {remessa240, "a", "b"});
    try {
        cob.LerRetorno();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, cob.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240");
    }

    // The Itau file read by the other bank of its layout.
    QStringList l = rtl::loadFromFile(fixture("retorno341.ret"), rtl::Encoding::Ansi);
    try {
        GetClass("TcbBanco653")()->LerRetorno(cob, l);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter");
    }
    // A zero credit date is not a date: the read fails after the titles before it.
    l[2].replace(295, 6, "000000");
    EXPECT_THROW(GetClass("TcbBanco341")()->LerRetorno(cob, l), EConvertError);
    EXPECT_EQ(cob.Titulos.Count(), 1);
    // Loaded again because the list above now holds the zeroed date.
    l = rtl::loadFromFile(fixture("retorno341.ret"), rtl::Encoding::Ansi);
    // A 237 return: read by no layout.
    l[0].replace(76, 3, "237");
    cob.NomeArquivo = escreve("237.ret", l);
    EXPECT_FALSE(cob.LerRetorno());
    // The title left by the failed read above must be gone as well: a read that returns false
    // still leaves the collection empty.
    EXPECT_EQ(cob.Titulos.Count(), 0);
}

// A return cut before its trailer, or with a field no bank writes, is refused: the message
// names what is wrong and where.
TEST(SlipCnab, ACutReturnOrAnImpossibleFieldIsRefusedNamingTheLine) {
    struct Caso {
        const char* arquivo;
        const char* banco;
        int linha;    // the detail line changed (from 0), or -1 to drop the last line
        int posicao;  // from 1
        const char* valor;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"retorno341.ret", "341", -1, 0, "", "a última linha (3) não é o registro trailer"},
        {"retorno104-400.ret", "104", -1, 0, "", "a última linha (3) não é o registro trailer"},
        {"retorno104-240.ret", "104", -1, 0, "", "a última linha (7) não é o registro trailer"},
        {"retorno341.ret", "341", 2, 296, "000000", "Linha 3 do arquivo retorno: Data inválida (000000)"},
        {"retorno341.ret", "341", 1, 296, "999999", "Linha 2 do arquivo retorno: Data inválida (999999)"},
        {"retorno341.ret", "341", 1, 153, "-000000000001", "Linha 2 do arquivo retorno: Valor negativo"},
        {"retorno104-400.ret", "104", 1, 294, "999999", "Linha 2 do arquivo retorno: Data inválida (999999)"},
        {"retorno104-240.ret", "104", 3, 146, "00000000", "Linha 4 do arquivo retorno: Data inválida (00000000)"},
        {"retorno104-240.ret", "104", 2, 82, "-00000000000001", "Linha 3 do arquivo retorno: Valor negativo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.arquivo) + " " + c.mensagem);
        // Each case loads the fixture afresh, so one case's damage does not reach the next.
        QStringList l = rtl::loadFromFile(fixture(c.arquivo), rtl::Encoding::Ansi);
        if (c.linha < 0)
            l.removeLast();
        else
            l[c.linha].replace(c.posicao - 1, int(strlen(c.valor)), QString::fromLatin1(c.valor));
        TcbCobranca cob;
        try {
            GetClass(QString("TcbBanco") + c.banco)()->LerRetorno(cob, l);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.mensagem))) << e.Message.toStdString();
        }
    }
}

// A Caixa title that both layouts accept. SeuNumero is derived from nosso, so titles in one file
// differ in both numbers; agency 1234 and account 5678 feed the check digit worked out in the 240
// test.
std::unique_ptr<TcbTitulo> tituloCaixa(const QString& nosso) {
    auto t = titulo("104");
    t->Cedente.TipoInscricao = tiPessoaJuridica;
    t->Cedente.NumeroCPFCGC = "12345678000195";
    t->Cedente.CodigoCedente = "123456";
    t->Cedente.ContaBancaria.CodigoAgencia = "1234";
    t->Cedente.ContaBancaria.NumeroConta = "5678";
    t->Cedente.ContaBancaria.DigitoConta = "9";
    t->NossoNumero = nosso;
    t->SeuNumero = "NF" + nosso;
    t->EspecieDocumento = edDuplicataMercantil;
    t->DataVencimento = EncodeDate(2024, 4, 1);
    t->DataDocumento = EncodeDate(2024, 3, 1);
    t->Sacado.Nome = "Maria Souza";
    t->Sacado.TipoInscricao = tiPessoaFisica;
    t->Sacado.NumeroCPFCGC = "12345678909";
    return t;
}

// Three titles for three situations: a has neither interest nor deadlines, b has interest with its
// date plus protest and write-off dates, and c has interest without a date and a 17-digit number.
TEST(SlipCnab, Caixa240Remittance) {
    Pasta pasta;
    TcbCobranca cob;
    cob.LayoutArquivo = laCNAB240;
    cob.TipoMovimento = tmRemessaTeste;
    cob.NomeArquivo = pasta.arquivo("caixa240.rem");
    cob.NumeroArquivo = 7;
    cob.DataArquivo = EncodeDateTime(2024, 3, 15, 10, 20, 30, 0);
    auto a = tituloCaixa("140000001");
    auto b = tituloCaixa("140000002");
    b->ValorMoraJuros = 1.5;
    b->DataMoraJuros = EncodeDate(2024, 4, 1);
    b->DataProtesto = b->DataVencimento + 5;
    b->DataBaixa = b->DataVencimento + 120;
    auto c = tituloCaixa("14000000000123456");
    c->ValorMoraJuros = 0.2;
    for (auto* t : {a.get(), b.get(), c.get()})
        cob.Titulos.Add(*t);
    ASSERT_TRUE(cob.GerarRemessa());
    const QStringList l = linhas(cob.NomeArquivo);
    const int n = 3;
    // Two records for each title (P and Q) plus four around them: file header, lot header, lot
    // trailer and file trailer. Three titles give 10 lines.
    ASSERT_EQ(l.size(), 2 * n + 4);
    for (const QString& r : l)
        EXPECT_EQ(r.size(), 240);
    // Agency 01234 and account 000000005678 side by side: 17 digits, modulo 11 by hand: 156 mod 11 = 2, digit 9.
    EXPECT_EQ(campo(l[0], 53, 72),
              "01234"
              "5"
              "000000005678"
              "9"
              "9");
    // Column 143 marks the file as a remittance, followed by the date as ddmmyyyy, the time as
    // hhmmss and the file number in six digits. The time comes from DataArquivo, so that field has
    // to carry one.
    EXPECT_EQ(campo(l[0], 143, 163),
              "1"
              "15032024"
              "102030"
              "000007");
    EXPECT_EQ(campo(l[0], 192, 211), "REMESSA-TESTE       ");
    EXPECT_EQ(campo(l[1], 9, 17), "R0100020 ");
    for (int i = 0; i < n; ++i) {
        // Numbering runs through the lot, not per title: P takes the odd numbers and Q the even
        // ones. The third title (i = 2) has 00005P and 00006Q.
        EXPECT_EQ(campo(l[2 + 2 * i], 8, 14), "3" + QString::number(2 * i + 1).rightJustified(5, '0') + "P");
        EXPECT_EQ(campo(l[3 + 2 * i], 8, 14), "3" + QString::number(2 * i + 2).rightJustified(5, '0') + "Q");
    }
    // No interest is written as code 4 with the date and amount zeroed; b below has code 1, its
    // date, and 1.50 as 150 in 15 digits.
    EXPECT_EQ(campo(l[2], 118, 141), "4" + QString(23, '0'));
    EXPECT_EQ(campo(l[4], 118, 141),
              "1"
              "01042024"
              "000000000000150");
    EXPECT_EQ(campo(l[6], 118, 126), "100000000");  // interest without a date
    // The number field carries the last 11 digits of a 17-digit number.
    EXPECT_EQ(campo(l[6], 47, 57), "00000123456");
    // Protest code and days, then write-off code and days. Title a has neither: 3, 00, 2, 000.
    // Title b is due on 1 April with protest 5 days later and write-off 120 days later: 1, 05, 1,
    // 120.
    EXPECT_EQ(campo(l[2], 221, 227), "3002000");
    EXPECT_EQ(campo(l[4], 221, 227), "1051120");
    // Type 1 for a person, then the 11-digit CPF filled on the left to 15 columns.
    EXPECT_EQ(campo(l[3], 18, 33), "1000012345678909");
    // Lot trailer: its records (2n + 2); file trailer: one lot and 2n + 4 records.
    EXPECT_EQ(campo(l[2 * n + 2], 8, 23), "5" + QString(9, ' ') + "000008");
    EXPECT_EQ(campo(l[2 * n + 3], 4, 29), "99999" + QString(9, ' ') +
                                              "000001"
                                              "000010");
}

TEST(SlipCnab, Caixa240Refusals) {
    Pasta pasta;
    struct Case {
        std::function<void(TcbTitulo&)> muda;
        const char* contem;
    };
    // The file carries only the last 11 digits of the number, so 100000000002 becomes 00000000002,
    // the same as title 2, and a return could not tell them apart. A protest 120 days after the
    // due date does not fit the two columns for protest days; write-off has three and accepts 120.
    const Case cases[] = {
        {[](TcbTitulo& t) { t.NossoNumero = "100000000002"; }, "coincide nos últimos 11 dígitos"},
        {[](TcbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("341"); },
         "O título (Nosso Número: 1) não pertence ao banco 104 (Caixa Econ. Federal)"},
        {[](TcbTitulo& t) { t.TipoOcorrencia = toRemessaDebitarEmConta; }, "Ocorrência inválida em remessa"},
        {[](TcbTitulo& t) { t.DataProtesto = t.DataVencimento + 120; }, "protesto"},
    };
    for (const Case& c : cases) {
        TcbCobranca cob;
        cob.LayoutArquivo = laCNAB240;
        cob.NomeArquivo = pasta.arquivo("r.rem");
        cob.Titulos.Add(*tituloCaixa("2"));
        auto t = tituloCaixa("1");
        c.muda(*t);
        cob.Titulos.Add(*t);
        try {
            cob.GerarRemessa();
            ADD_FAILURE() << c.contem;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.contem))) << e.Message.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(cob.NomeArquivo));
    }
    TcbCobranca outro;
    outro.LayoutArquivo = laOutro;
    outro.NomeArquivo = pasta.arquivo("o.rem");
    outro.Titulos.Add(*tituloCaixa("1"));
    // A layout that is neither 240 nor 400 is answered with false, unlike the faulty titles above,
    // which throw.
    EXPECT_FALSE(outro.GerarRemessa());
}

TEST(SlipCnab, Caixa240ReturnFixture) {
    TcbCobranca cob;
    cob.NomeArquivo = fixture("retorno104-240.ret");
    ASSERT_TRUE(cob.LerRetorno());
    EXPECT_EQ(cob.LayoutArquivo, laCNAB240);
    EXPECT_EQ(cob.NumeroArquivo, 7);
    EXPECT_EQ(cob.DataArquivo, EncodeDate(2024, 3, 15));
    // T+U, a Y segment passed over, then a T alone that keeps the first title's U values.
    ASSERT_EQ(cob.Titulos.Count(), 2);
    const TcbTitulo& a = cob.Titulos[0];
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.NossoNumero, "1400000001");
    EXPECT_EQ(a.DataVencimento, EncodeDate(2024, 3, 20));
    EXPECT_EQ(a.ValorDocumento, Currency(178.32));
    EXPECT_EQ(a.ValorDespesaCobranca, Currency(2.5));
    EXPECT_EQ(a.ValorMoraJuros, Currency(1.0));
    EXPECT_EQ(a.DataCredito, EncodeDate(2024, 3, 18));
    EXPECT_EQ(a.Sacado.Nome, "JOSE PEREIRA");
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.Cedente.Nome, "TRANSPORTES KEVRA LTDA");
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    // Account and rejection reasons are kept at full field width: 12 digits with leading zeros
    // here, and "A1" with eight trailing blanks for the second title.
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "000000005678");
    const TcbTitulo& b = cob.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(b.ValorDocumento, Currency(500.0));
    EXPECT_EQ(b.MotivoRejeicaoComando, "A1        ");
    // This interest and the credit date below were not sent for this title: they are the first
    // title's, since the T segment came without a U. Resetting them between titles would change
    // this result.
    EXPECT_EQ(b.ValorMoraJuros, Currency(1.0));
    EXPECT_EQ(b.DataCredito, EncodeDate(2024, 3, 18));
    EXPECT_EQ(b.Sacado.TipoInscricao, tiPessoaJuridica);
}

TEST(SlipCnab, Caixa400RemittanceAndReturn) {
    Pasta pasta;
    TcbCobranca cob;
    cob.LayoutArquivo = laCNAB400;
    cob.NomeArquivo = pasta.arquivo("caixa400.rem");
    cob.NumeroArquivo = 9;
    cob.DataArquivo = EncodeDate(2024, 3, 15);
    auto t = tituloCaixa("123");
    // Only the first instruction is checked below. It is folded to capitals without accents; its
    // 29 characters and one blank fill the 30 columns.
    t->Instrucoes = QStringList{"Não receber após o vencimento", "Multa de 2%"};
    cob.Titulos.Add(*t);
    ASSERT_TRUE(cob.GerarRemessa());
    const QStringList l = linhas(cob.NomeArquivo);
    ASSERT_EQ(l.size(), 3);
    for (const QString& r : l)
        EXPECT_EQ(r.size(), 400);
    EXPECT_EQ(campo(l[0], 80, 94), "C ECON FEDERAL ");
    EXPECT_EQ(campo(l[0], 390, 400), "00009000001");
    // The digit is taken from the title itself, so this checks where the number and its digit are
    // placed, not how the digit is calculated.
    EXPECT_EQ(campo(l[1], 63, 73), "0000000123" + t->CalcularDigitoNossoNumero());
    EXPECT_EQ(campo(l[1], 77, 106), "NAO RECEBER APOS O VENCIMENTO ");
    // The same document kind is 09 here and 01 in the Itaú file: each bank's layout has its own
    // codes.
    EXPECT_EQ(campo(l[1], 148, 150), "09N");
    EXPECT_EQ(campo(l[2], 395, 400), "000003");

    // The layout carries registrations only: a write-off goes as "01" too.
    EXPECT_EQ(campo(l[1], 109, 110), "01");
    t->TipoOcorrencia = toRemessaBaixar;
    cob.Titulos.Add(*t);
    // The old file is removed first, so the lines read next can only come from the second call.
    // The record at index 2 is the title added as a write-off.
    QFile::remove(cob.NomeArquivo);
    ASSERT_TRUE(cob.GerarRemessa());
    const QStringList baixa = linhas(cob.NomeArquivo);
    ASSERT_EQ(baixa.size(), 4);
    EXPECT_EQ(campo(baixa[2], 109, 110), "01");

    TcbCobranca ret;
    ret.NomeArquivo = fixture("retorno104-400.ret");
    ASSERT_TRUE(ret.LerRetorno());
    EXPECT_EQ(ret.NumeroArquivo, 9);
    ASSERT_EQ(ret.Titulos.Count(), 2);
    EXPECT_EQ(ret.Titulos[0].TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(ret.Titulos[0].MotivoRejeicaoComando, "021");
    EXPECT_EQ(ret.Titulos[0].ValorDespesaCobranca, Currency(2.5));
    EXPECT_EQ(ret.Titulos[0].DataCredito, EncodeDate(2024, 3, 15));
    EXPECT_EQ(ret.Titulos[1].TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(ret.Titulos[1].DataCredito, EncodeDate(1970, 1, 1));  // 70 is past the pivot
    EXPECT_EQ(ret.Titulos[1].Cedente.ContaBancaria.NumeroConta, "00000005678");

    QStringList curto = rtl::loadFromFile(fixture("retorno104-400.ret"), rtl::Encoding::Ansi);
    // One extra blank makes the header 401 columns wide. The same collection has just read a good
    // file, and the refusal must still put its layout back to laOutro.
    curto[0] += " ";
    try {
        GetClass("TcbBanco104")()->LerRetorno(ret, curto);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Tamanho de registro inválido: 401");
    }
    EXPECT_EQ(ret.LayoutArquivo, laOutro);
}

// The report is built from the collection's fields alone: the named file does not exist here.
// Without titles it still has nine lines; with one, amounts get a thousands point and a decimal
// comma, and the last line is a rule of 80 dashes.
TEST(SlipCnab, ReportOfAnEmptyCollection) {
    TcbCobranca cob;
    cob.NomeArquivo = "vazio.ret";
    EXPECT_EQ(cob.GerarRelatorio().size(), 9);
    auto t = titulo("341");
    t->ValorDocumento = 1234.5;
    t->ValorDesconto = 3.0;
    t->DataDesconto = EncodeDate(2024, 1, 10);
    cob.Titulos.Add(*t);
    const QStringList r = cob.GerarRelatorio();
    EXPECT_TRUE(r.contains("Valor documento  : 1.234,50"));
    EXPECT_TRUE(r.contains("Desconto até     : 10/01/2024"));
    EXPECT_TRUE(r.contains("Vr. desconto/dia : 3,00"));
    EXPECT_EQ(r.last(), QString(80, '-'));
}

}  // namespace
