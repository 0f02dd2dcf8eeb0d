// The printed slip: layout choice, fillers, PDF and images, read back by independent tools.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "platform/report/PrintLayoutCheck.h"
#include "SlipFixture.h"
#include "billing/pix/PixBrCode.h"
#include "billing/slip/cbBoleto.h"
#include "billing/slip/cbCobranca.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MaskUtils.h"

namespace {

using sliptest::titulo;

// Fills payment slips from titles and checks them at three depths: the captions and positions of
// the layout's components, the drawing operations of prepared pages, and the finished PDF or
// image. A test starts from completo, adjusts the title, then either fills a TBoleto directly or
// goes through CriarBoletoPreenchido, which also picks the layout class. The PDF tests pass the
// file made by GerarPDF to the command-line tools pdftotext, pdfinfo, pdftoppm and zbarimg, so
// these must be installed. What they print is compared with the title's own values.
const QString kMascaraCnpj = QStringLiteral("!00\\.000\\.000\\/0000\\-00;0; ");

// Adds a payer and one instruction line to the fixture's title, so the boxes that depend on them
// have something to print. Tests count on exactly one instruction: FieldRules expects two lines
// once an automatic one joins it.
std::unique_ptr<TcbTitulo> completo(const QString& banco) {
    auto t = titulo(banco);
    t->NumeroDocumento = QStringLiteral("456");
    t->Sacado.Nome = QStringLiteral("Cliente Exemplo Ltda");
    t->Sacado.TipoInscricao = tiPessoaJuridica;
    t->Sacado.NumeroCPFCGC = QStringLiteral("11222333000181");
    t->Sacado.Endereco.Rua = QStringLiteral("Rua das Flores");
    t->Sacado.Endereco.Numero = QStringLiteral("100");
    t->Sacado.Endereco.Bairro = QStringLiteral("Centro");
    t->Sacado.Endereco.Cidade = QStringLiteral("Curitiba");
    t->Sacado.Endereco.Estado = QStringLiteral("PR");
    t->Sacado.Endereco.CEP = QStringLiteral("80010000");
    t->Instrucoes << QStringLiteral("Não receber após 30 dias do vencimento");
    return t;
}

// Returns standard output alone; the exit code is not looked at. A tool that is missing or fails
// gives empty or short text, so a caller has to check for content that must be there. The wait
// ends after 60 seconds.
QString run(const QString& program, const QStringList& args, QByteArray* raw = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    // The untouched bytes are for callers that compare exactly, since decoding to QString may drop
    // or replace some, a byte-order mark for one.
    if (raw)
        *raw = out;
    return QString::fromUtf8(out);
}

// The option -layout keeps texts of one printed line together, and the final dash sends the result
// to standard output instead of a file.
QString texto(const QString& pdf) {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Returns the path of the new PDF. The instruction lines filled by GerarPDF are handed on when the
// caller passes a list.
QString gerar(TcbTitulo& t, QStringList* instrucoes = nullptr) {
    QStringList linhas;
    const QString pdf = t.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), linhas);
    if (instrucoes)
        *instrucoes = linhas;
    return pdf;
}

TEST(SlipBoleto, LayoutFollowsTheBankAndTheCollection) {
    // Bank 399 changes class with the registration flag, bank 104 has its own class either way,
    // and 341 stands for the banks on the standard layout.
    const struct {
        const char* banco;
        int registrada;
        const char* classe;
    } casos[] = {{"399", 0, "TBoletoSemRegistro"}, {"399", 1, "TBoleto"},    {"104", 0, "TBoleto104"},
                 {"104", 1, "TBoleto104"},         {"021", 1, "TBoleto021"}, {"341", 1, "TBoleto"}};
    for (const auto& c : casos) {
        auto t = completo(QString::fromLatin1(c.banco));
        t->CobrancaRegistrada = c.registrada;
        // ClassName tells the real class although the pointer is to the base TBoleto, so no cast
        // is needed.
        EXPECT_EQ(t->CriarBoletoPreenchido()->ClassName(), QString::fromLatin1(c.classe)) << c.banco;
    }
}

// A number that is empty or made of zeros is refused with a message that quotes it, for example
// (0000000), in the standard layout as well as in those of banks 104 and 021. Text that is no
// number fails differently, with a conversion error.
TEST(SlipBoleto, EmptyOrZeroNossoNumeroStopsTheFill) {
    for (const char* banco : {"341", "104", "021"}) {
        for (const char* nn : {"", "0000000"}) {
            auto t = completo(QString::fromLatin1(banco));
            t->NossoNumero = QString::fromLatin1(nn);
            try {
                t->CriarBoletoPreenchido();
                // Records the failure and goes on, so one bank that does not throw does not hide
                // the results of the others.
                ADD_FAILURE() << banco << " " << nn;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message,
                          QStringLiteral("Nosso Número em branco ou Inválido (%1)!").arg(QString::fromLatin1(nn)));
            }
        }
    }
    auto t = completo(QStringLiteral("341"));
    t->NossoNumero = QStringLiteral("12A");
    EXPECT_THROW(t->CriarBoletoPreenchido(), EConvertError);
    QStringList linhas;
    // Making the PDF fills the slip too, so the same error has to come out of GerarPDF and not be
    // swallowed there.
    EXPECT_THROW(t->GerarPDF(QStringLiteral("X"), QStringLiteral("A"), linhas), EConvertError);
}

// What pdftotext reads from the slip of one bank, with a title adjusted by a case.
TEST(SlipBoleto, PrintedTextsOfTheBanksRules) {
    // Each case names at least one text that must be present, so an empty reading of the PDF
    // cannot pass on the absent texts alone. Where the two lists hold similar texts, as 237-2
    // against 237-4 or 094-9 against 094-1, the case proves that one replaced the other and was
    // not printed beside it.
    const struct {
        const char* banco;
        int registrada;
        // May be null when the title needs no change; the loop tests it, because calling an empty
        // std::function throws.
        std::function<void(TcbTitulo&)> ajuste;
        QStringList presentes;
        QStringList ausentes;
    } casos[] = {
        {"399",
         1,
         nullptr,
         {"REAL", "PD", "Local de Pagamento (Pagar preferencialmente em agência do HSBC)", "399-9"},
         {}},
        {"399",
         0,
         nullptr,
         {"CNR - COBRANÇA NÃO REGISTRADA", "Recibo do Sacado", "REAL", "Agência/Código Cedente"},
         {"Beneficiário"}},
        {"594", 1, nullptr, {"ASA", "Local de Pagamento (Pagável preferencialmente em qualquer Agência ASA)"}, {}},
        {"094", 1, nullptr, {"094-9"}, {"094-1"}},
        {"341",
         0,
         [](TcbTitulo& t) {
             // Same bank and amounts as in the next case, with the registration flag as the one
             // difference: unregistered, neither the amounts nor their captions are printed.
             t.ValorCobrado = 200;
             t.ValorOutrosCreditos = 3.5;
         },
         {"Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)"},
         {"200,00", "3,50", "(-) Outras Deduções", "(+) Outros Acréscimos"}},
        {"341",
         1,
         [](TcbTitulo& t) {
             t.ValorCobrado = 200;
             t.ValorOutrosCreditos = 3.5;
         },
         {"200,00", "3,50", "(-) Outras Deduções", "(+) Outros Acréscimos"},
         {}},
        {"237",
         1,
         [](TcbTitulo& t) { t.Cedente.ContaBancaria.BancoCorrespondente = "707"; },
         {"237-2", "TRANSPORTES KEVRA LTDA / BANCO DAYCOVAL S.A"},
         {"237-4"}},
        {"748", 1, nullptr, {"748-X"}, {}},
        {"104",
         1,
         [](TcbTitulo& t) {
             // Correspondent 320 brings in the notice about the assigned title. The notice carries
             // the company name set on the next line, so the name in the expected text has to
             // change along with it.
             t.Cedente.ContaBancaria.BancoCorrespondente = "320";
             t.Cedente.RazaoSocial = "Kevra Securitizadora SA";
             t.Cedente.NumeroCPFCGC = "11222333000181";
         },
         {"SAC CAIXA", "Titulo cedido fiduciariamente, não pagar diretamente a Kevra Securitizadora SA",
          "Instruções (Texto de Responsabilidade do Beneficiário)"},
         {}},
        {"021", 1, [](TcbTitulo& t) { t.ChaveASBACE = "0211234567890123456789"; }, {"CHAVE ASBACE: "}, {}},
    };
    for (const auto& c : casos) {
        auto t = completo(QString::fromLatin1(c.banco));
        t->CobrancaRegistrada = c.registrada;
        if (c.ajuste)
            c.ajuste(*t);
        const QString pdf = gerar(*t);
        const QString lido = texto(pdf);
        // The message names bank and registration flag, as several banks occur more than once in
        // the table.
        for (const QString& s : c.presentes)
            EXPECT_TRUE(lido.contains(s)) << c.banco << "/" << c.registrada << ": " << qPrintable(s);
        for (const QString& s : c.ausentes)
            EXPECT_FALSE(lido.contains(s)) << c.banco << "/" << c.registrada << ": " << qPrintable(s);
    }
}

// The place of payment is upper-cased in every region, except for bank 409, whose text prints as
// the account gives it.
TEST(SlipBoleto, PlaceOfPaymentCase) {
    const QString local = QStringLiteral("Pagável em qualquer banco até o vencimento");
    for (const char* banco : {"409", "341"}) {
        auto t = completo(QString::fromLatin1(banco));
        t->LocalPagamento = local;
        // Switches on the delivery receipt, and the next line the registration form, so the
        // optional regions are part of the slip as well.
        t->ImprimeComprovanteEntrega = aSim;
        t->ImprimeFichaRegistro = tSim;
        // The layout object is made by hand, so captions can be read from its components by name
        // without producing a PDF.
        TBoleto b;
        t->PreencherBoleto(b);
        // QString::toUpper also raises accented letters, so "Pagável" is expected as "PAGÁVEL".
        const QString esperado = QLatin1String(banco) == QLatin1String("409") ? local : local.toUpper();
        // The suffix of a component's name selects the region; the empty one is a region of its
        // own, not a default for the others.
        for (const char* sufixo : {"Entrega", "", "2", "3"})
            EXPECT_EQ(b.component<TQRLabel>(QStringLiteral("txtLocalPagamento") + QString::fromLatin1(sufixo))->Caption,
                      esperado)
                << banco << " " << sufixo;
    }
}

// Bank 399, registered or not: in each region the opaque bank name lies over the HSBC logo, so
// the logo's own lettering never shows through beside the name.
TEST(SlipBoleto, Bank399NameCoversItsLogo) {
    for (int registrada : {0, 1}) {
        auto t = completo(QStringLiteral("399"));
        t->CobrancaRegistrada = registrada;
        t->ImprimeComprovanteEntrega = aSim;
        std::unique_ptr<TBoleto> b = t->CriarBoletoPreenchido();
        // The page operations exist after this call; reading Prepared() earlier would leave the
        // loops nothing to inspect.
        b->Prepare();
        int nomes = 0;
        for (const report::PreparedPage& pagina : b->Prepared().pages) {
            const auto& ops = pagina.ops;
            for (int i = 0; i < ops.size(); ++i) {
                // An exact match picks the bank name alone and skips longer texts that mention
                // HSBC, such as the place of payment.
                if (ops[i].kind != report::PageOp::Text || ops[i].text != QLatin1String("HSBC"))
                    continue;
                ++nomes;
                // The name needs a filled background, since a transparent text would let the image
                // beneath show between its letters.
                EXPECT_EQ(ops[i].background, QColor(Qt::white)) << registrada;
                bool logoAtras = false;
                // Runs over the whole list and not just up to i, so an image painted after the
                // name is found as well. Operations are in painting order, so a smaller index lies
                // underneath.
                for (int j = 0; j < ops.size(); ++j)
                    if (ops[j].kind == report::PageOp::Image && ops[j].rect.intersects(ops[i].rect)) {
                        EXPECT_LT(j, i) << "a logo drawn over the name, " << registrada;
                        logoAtras = true;
                    }
                // Guards the order check above, which would pass unnoticed if no image touched the
                // name.
                EXPECT_TRUE(logoAtras) << registrada;
            }
        }
        // The checks above run once per name found, so with none they would prove nothing; the
        // count closes that gap.
        EXPECT_EQ(nomes, 3) << registrada;  // delivery receipt, payer's receipt, compensation slip
    }
}

// Collects rules for single fields in two titles, the first for bank 341 with a guarantor and
// negative amounts, the second for bank 329 with a protest date. Both are filled into a plain
// TBoleto and read by component name.
TEST(SlipBoleto, FieldRules) {
    auto t = completo(QStringLiteral("341"));
    t->SacadoAvalista.Nome = QStringLiteral("Avalista Pessoa");
    t->SacadoAvalista.TipoInscricao = tiPessoaFisica;
    // Blanks instead of digits: the guarantor's document box is still printed, with the CNPJ
    // prefix even though the guarantor is registered as a natural person.
    t->SacadoAvalista.NumeroCPFCGC = QStringLiteral("   ");
    // With this correspondent the beneficiary's name in the region with suffix 3 is followed by
    // the CNPJ as stored, without the mask, while the delivery receipt keeps the bare name.
    t->Cedente.ContaBancaria.BancoCorrespondente = QStringLiteral("637");
    t->Cedente.NumeroCPFCGC = QStringLiteral("11222333000181");
    t->GeraObsevacaoPadraoVariaveis = 1;
    // The two negative amounts show different treatment: the discount box stays empty, while the
    // instruction line prints the amount with its sign, as -R$ 5,00.
    t->ValorAbatimento = -5;
    t->DescontoAbatimento = -5;
    t->ImprimeComprovanteEntrega = aSim;
    TBoleto b;
    t->PreencherBoleto(b);
    // Component names are looked up at run time, so renaming one in the layout shows up here and
    // not at compile time.
    const auto cap = [&](const char* n) { return b.component<TQRLabel>(QString::fromLatin1(n))->Caption; };
    EXPECT_EQ(cap("txtSacadoAvalistaNome"), "AVALISTA PESSOA");
    // A document without digits still prints the prefix and the mask's literals.
    EXPECT_EQ(cap("txtSacadoAvalistaCPFCGC"), QStringLiteral("CNPJ: ") + FormatMaskText(kMascaraCnpj, "   "));
    EXPECT_EQ(cap("txtSacadoAvalistaCPFCGC3"), cap("txtSacadoAvalistaCPFCGC"));
    EXPECT_EQ(cap("txtSacadoCPFCGC3"), "CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(cap("txtNomeCedente3"), "TRANSPORTES KEVRA LTDA      CNPJ: 11222333000181");
    EXPECT_EQ(cap("txtNomeCedenteEntrega"), "TRANSPORTES KEVRA LTDA");
    EXPECT_EQ(cap("txtValorDescontoAbatimento3"), "");
    // For bank 341 the automatic line comes first and the title's own instruction second.
    const QStringList linhas = b.component<TQRMemo>(QStringLiteral("txtInstrucoes"))->Lines;
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Conceder abatimento de -R$ 5,00 para pagamento até 19/02/2013")))
        << qPrintable(linhas.join("|"));
    EXPECT_EQ(linhas[1], t->Instrucoes[0]);
    EXPECT_EQ(cap("lblReciboSacado"), "Recibo do Pagador");
    // Hidden here because LinhaDigitavelRecibPagador is not set; the second title sets it to "1"
    // and finds the line in this label.
    EXPECT_FALSE(b.component<TQRLabel>(QStringLiteral("txtLinhaDigitavel"))->Visible);

    // Bank 329 puts the title's own lines first; the digitable line on the payer's receipt.
    auto q = completo(QStringLiteral("329"));
    q->GeraObsevacaoPadraoVariaveis = 1;
    // The fixture's title falls due on 19/02/2013, as the rebate line above shows. Ten days later
    // is 01/03/2013, since February had 28 days that year, and that is the date expected in the
    // protest line.
    q->DataProtesto = q->DataVencimento + 10;
    q->Cedente.LinhaDigitavelRecibPagador = QStringLiteral("1");
    TBoleto b2;
    q->PreencherBoleto(b2);
    const QStringList l2 = b2.component<TQRMemo>(QStringLiteral("txtInstrucoes3"))->Lines;
    ASSERT_EQ(l2.size(), 2);
    EXPECT_EQ(l2[0], q->Instrucoes[0]);
    EXPECT_EQ(l2[1], QStringLiteral("Protestar em 01/03/2013"));
    EXPECT_EQ(b2.component<TQRLabel>(QStringLiteral("txtLinhaDigitavel"))->Caption, q->CodigoBarra()->LinhaDigitavel());
    EXPECT_EQ(b2.component<TQRLabel>(QStringLiteral("lblReciboPagador"))->Caption, "Recibo Pagador");
}

// The beneficiary's name and caption sit where the regions' table puts them, with and without
// an address line under the name.
TEST(SlipBoleto, BeneficiaryNameTopsByRegion) {
    // The first pair of positions applies when an address line follows the name, the pair ending
    // in Sem when there is none.
    struct Caso {
        const char* sufixo;
        double nome, legenda, nomeSem, legendaSem;
    };
    // Without an address the name moves down and the caption up. In the first region the name goes
    // from 61 to 71 and the caption from 63 to 61, which puts the caption above the name.
    const Caso casos[] = {{"", 61, 63, 71, 61}, {"2", 59, 61, 68, 59}, {"3", 63, 65, 72, 61}};
    for (bool endereco : {true, false}) {
        auto t = completo(QStringLiteral("341"));
        // An empty address stands for a beneficiary without one; this setting alone decides which
        // pair of positions is expected.
        t->Cedente.EnderecoCedente = endereco ? QStringLiteral("Rua XV de Novembro, 100") : QString();
        t->ImprimeFichaRegistro = tSim;
        TBoleto b;
        t->PreencherBoleto(b);
        for (const Caso& c : casos) {
            // Adds region and address setting to a failure message, which would otherwise show two
            // bare numbers.
            SCOPED_TRACE(std::string(c.sufixo) + (endereco ? " with address" : " without address"));
            const QString s = QString::fromLatin1(c.sufixo);
            EXPECT_EQ(b.component<TQRLabel>(QStringLiteral("txtNomeCedente") + s)->Top, endereco ? c.nome : c.nomeSem);
            EXPECT_EQ(b.component<TQRLabel>(QStringLiteral("lblNomeCedente") + s)->Top,
                      endereco ? c.legenda : c.legendaSem);
        }
    }
}

TEST(SlipBoleto, PdfNameInstructionsAndPages) {
    auto t = completo(QStringLiteral("341"));
    // This number and the document number on the next line make up the file name. The slash of
    // "45/6" is dropped, so "123" and "45/6" give Tit123456, followed by 14 digits.
    t->NossoNumero = QStringLiteral("123");
    t->NumeroDocumento = QStringLiteral("45/6");
    // Starts with an old line to show that GerarPDF replaces the list's contents and does not
    // append to them.
    QStringList linhas{QStringLiteral("antiga")};
    const QString pdf = t->GerarPDF(QStringLiteral("i"), QStringLiteral("A"), linhas);
    EXPECT_TRUE(QFileInfo(pdf).fileName().contains(QRegularExpression(QStringLiteral("^Tit123456\\d{14}\\.pdf$"))))
        << qPrintable(pdf);
    EXPECT_TRUE(pdf.startsWith(QDir::tempPath()));
    EXPECT_EQ(linhas, t->Instrucoes);
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // The word boundary after the 1 keeps a count such as 10 or 12 pages from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << qPrintable(info);
    // A4 in points. Both spellings are accepted because pdfinfo may print the size with or without
    // decimals.
    EXPECT_TRUE(info.contains(QStringLiteral("595.276 x 841.89")) || info.contains(QStringLiteral("595 x 842")))
        << qPrintable(info);

    // With the receipt and the registration form both switched on, the slip no longer fits one
    // page and must come out as two.
    t->ImprimeComprovanteEntrega = aSim;
    t->ImprimeFichaRegistro = tSim;
    const QString dois = gerar(*t);
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {dois}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
    const QString lido = texto(dois);
    EXPECT_TRUE(lido.contains(QStringLiteral("Comprovante de Entrega")));
    EXPECT_TRUE(lido.contains(QStringLiteral("Ficha de Registro")));
}

TEST(SlipBoleto, BarCodeAndPixQrDecode) {
    auto t = completo(QStringLiteral("341"));
    TACBrPixBRCode qr;
    qr.location = QStringLiteral("127.0.0.1:8443/qr/v2/2353c790eefb11eaadc10242ac120002");
    qr.nomeRecebedor = QStringLiteral("Transportes Kevra");
    qr.cidadeRecebedor = QStringLiteral("Curitiba");
    t->EmissaoQrCode.Gerar = 1;
    t->QRCodePix.QrCode = qr.payload();
    const QString pdf = gerar(*t);
    QTemporaryDir pasta;
    // A path without extension: pdftoppm adds .png itself and, with -singlefile, no page number,
    // which is why the reader below is given png + ".png".
    const QString png = pasta.filePath(QStringLiteral("slip"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
    // Taken as bytes, because the payload and the byte-order mark must be judged before any text
    // decoding.
    QByteArray bytes;
    // First turns off the other symbologies and then enables QR alone, so the slip's bar code does
    // not mix into the output. The binary option makes zbarimg write the symbol's bytes without
    // converting them.
    run(QStringLiteral("zbarimg"),
        {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"),
         QStringLiteral("-Sbinary"), png + ".png"},
        &bytes);
    // Two QR symbols (payer's receipt and compensation slip), each the payload byte for byte,
    // with no byte-order mark before it: a BR Code begins with its "000201", and a payer's app
    // refuses one that does not.
    const QByteArray payload = t->QRCodePix.QrCode.toUtf8();
    EXPECT_TRUE(bytes.startsWith(payload)) << bytes.constData();
    // Searches the whole output, so it covers the second symbol too, where startsWith looks at the
    // first.
    EXPECT_FALSE(bytes.contains("\xEF\xBB\xBF"));
    // The same image is read again with Interleaved 2 of 5 as the one symbology, which is the
    // slip's bar code.
    const QString itf =
        run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                        QStringLiteral("-Si25.enable"), png + ".png"});
    // zbarimg ends its output with a newline, hence the trimming before the comparison with the
    // title's 44-digit code.
    EXPECT_EQ(itf.trimmed(), t->CodigoBarra()->Codigo);
    const QString lido = texto(pdf);
    EXPECT_TRUE(lido.contains(t->CodigoBarra()->LinhaDigitavel()));
}

TEST(SlipBoleto, EveryLayoutPrintsDecodableBars) {
    QTemporaryDir pasta;
    // One case for each of the special layout classes; the standard one is decoded in the test
    // above with bank 341.
    for (const auto& [banco, registrada] : {std::pair{"104", 1}, std::pair{"021", 1}, std::pair{"399", 0}}) {
        auto t = completo(QString::fromLatin1(banco));
        t->CobrancaRegistrada = registrada;
        const QString pdf = gerar(*t);
        // The bank code in the name keeps the images apart within the shared temporary folder,
        // which is deleted at the end of the test.
        const QString png = pasta.filePath(QStringLiteral("barras-") + QString::fromLatin1(banco));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, png});
        const QString itf =
            run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                            QStringLiteral("-Si25.enable"), png + ".png"});
        // Fails with an empty string on the left when zbarimg finds no readable bars, so a layout
        // that prints them too small or too close shows up here.
        EXPECT_EQ(itf.trimmed(), t->CodigoBarra()->Codigo) << banco;
    }
}

// Each layout (the standard one, the 104 and 021 ones, the unregistered one) with a full title:
// no text of the slip runs into another or across a box.
TEST(SlipBoleto, NoTextRunsIntoAnotherOrAcrossABox) {
    for (const auto& [banco, registrada] :
         {std::pair{"001", 1}, std::pair{"341", 1}, std::pair{"104", 1}, std::pair{"021", 1}, std::pair{"399", 0}}) {
        auto t = completo(QString::fromLatin1(banco));
        t->CobrancaRegistrada = registrada;
        // Goes through the title's own choice of layout, so a bank and flag pair is checked in the
        // class it is really printed with.
        std::unique_ptr<TBoleto> b = t->CriarBoletoPreenchido();
        b->Prepare();
        // The faults come back as a list of texts, joined into one string and compared with an
        // empty one, so a failure prints each fault on its own line.
        EXPECT_EQ(report::printLayoutFaults(b->Prepared()).join(QLatin1Char('\n')).toStdString(), "") << banco;
    }
}

TEST(SlipBoleto, PageImages) {
    auto t = completo(QStringLiteral("001"));
    const QImage page = t->ImagemBoleto();
    // A4 at 96 dots per inch: 210 mm gives 793.7 and 297 mm gives 1122.5, rounded up to 794 by
    // 1123.
    EXPECT_EQ(page.size(), QSize(794, 1123));
    // One bit per pixel, so the page image is pure black and white with no grey levels.
    EXPECT_EQ(page.depth(), 1);
    const QImage ficha = t->ImagemFichaCompensacao();
    // The compensation slip is a strip of the same width as the page, 404 pixels high.
    EXPECT_EQ(ficha.size(), QSize(794, 404));
}

}  // namespace
