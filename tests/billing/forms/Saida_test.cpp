// Stored slips and the fill: the outside slip printer (a recording double), the stored
// instruction lines, the guarantor's document, the copy's file name, the newest stored slip and
// the e-mail flags.

#include <map>

#include "BoletoFixture.h"
#include "billing/slip/cbCobranca.h"
#include "platform/db/SqliteConnection.h"
#include "platform/os/ComponentRegistry.h"

using namespace boletostest;

// Reaches the outside printer's document filling of a form.
class TF_eDocImpressaoBoletoTeste {
public:
    // Sets the number first, because the filling takes it from the form and not from a parameter.
    static void preencherCobreBemX(TF_eDocImpressaoBoleto* f, const QString& nossoNumero) {
        f->NumeroBoletoTitulo = nossoNumero;
        f->PreencherDocumentoCobreBemX();
    }
};

namespace {

// Records what the slip form sets and calls on the outside slip printer.
class ImpressoraExterna : public os::AutomationObject {
public:
    // The component registry creates the double through a factory, so a test never holds the
    // object. Static pointers let it write into the vectors of the running fixture, which must set
    // them before the first call.
    static inline std::vector<std::pair<QString, QVariant>>* propriedades = nullptr;
    static inline QStringList* chamadas = nullptr;
    QString className() const override { return QStringLiteral("CobreBemX.ContaCorrente"); }
    // Keeps the method name in call order and drops the arguments, so a test can check the
    // sequence but not what was passed.
    QVariant invoke(const QString& metodo, const QVariantList&) override {
        chamadas->append(metodo);
        return 0;
    }
    // Only the number mask has an answer, 10; any other property reads as an invalid QVariant.
    QVariant property(const QString& nome) const override {
        return nome == QLatin1String("MascaraNossoNumero") ? QVariant(10) : QVariant();
    }
    // Appends instead of replacing, so a property set twice shows up twice.
    void setProperty(const QString& nome, const QVariant& valor) override { propriedades->emplace_back(nome, valor); }
};

// Registers the recording double under the outside printer's class name for the length of one test
// and keeps what it records. Accounts that do not use that printer never touch these lists.
class BoletoSaida : public Estrada {
protected:
    std::vector<std::pair<QString, QVariant>> propriedades;
    QStringList chamadas;
    void SetUp() override {
        Estrada::SetUp();
        // Set before the class is registered, since the double writes through these pointers
        // without a null check.
        ImpressoraExterna::propriedades = &propriedades;
        ImpressoraExterna::chamadas = &chamadas;
        os::ComponentRegistry::registerClass(QStringLiteral("CobreBemX.ContaCorrente"),
                                             [] { return std::make_unique<ImpressoraExterna>(); });
    }
    void TearDown() override {
        os::ComponentRegistry::unregisterClass(QStringLiteral("CobreBemX.ContaCorrente"));
        Estrada::TearDown();
    }
    // Returns every value given to a property, in order. Comparing the result with a list of one
    // value therefore also proves that the property was set exactly once.
    QVariantList valores(const QString& nome) const {
        QVariantList r;
        for (const auto& [n, v] : propriedades)
            if (n == nome)
                r << v;
        return r;
    }
};

TEST_F(BoletoSaida, TheOutsidePrinterPrintsItsTitleAndEndsTheRun) {
    // Account 97104 alone is switched to the outside printer, so the run meets an ordinary title
    // before it and another after it.
    db.exec(QStringLiteral(
        "UPDATE KEVRA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 97104"));
    db.exec(QStringLiteral(
        "UPDATE KEVRA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = 'C:\\CobreBemX\\' WHERE CODIGO_EMPRESA = 1"));
    screen::ScreenScript script;
    notas({97001});
    auto* f = form();
    // EAbort is the expected end of the run, not a failure. The form stays usable afterwards, and
    // the refusals below are tried on the same one.
    EXPECT_THROW(f->GerenciarGeracaoBoleto(opEnviar, true, false, false), EAbort);
    // The whole list is compared, so an extra call, a missing one or a changed order fails the
    // test. The document has to be added before its e-mail address, and printing comes last.
    EXPECT_EQ(chamadas,
              (QStringList{QStringLiteral("DocumentosCobranca.Clear"), QStringLiteral("DocumentosCobranca.Add"),
                           QStringLiteral("DocumentosCobranca[0].EnderecosEmailSacado.Add"),
                           QStringLiteral("ImprimeBoletosSemPreview")}));
    // Bank 104 prints the number without its first digit.
    const QString nn = db.scalar(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM KEVRA_FIN.TITULO_RECEBER"
                                                " WHERE SEQUENCIAL_TITULO_RECEBER = 97012"))
                           .toString();
    // The stored number keeps its first digit; mid(1) drops it only for the comparison, so a
    // stored 1234 would be expected as 234.
    EXPECT_EQ(valores(QStringLiteral("DocumentosCobranca[0].NossoNumero")), QVariantList{nn.mid(1)});
    EXPECT_EQ(valores(QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.ArquivoLogotipo")),
              QVariantList{QStringLiteral("C:\\CobreBemX\\BannerCBX.gif")});
    EXPECT_EQ(valores(QStringLiteral("CodigoAgencia")), QVariantList{QStringLiteral("1234-5")});
    // The interest is set once, as a percentage under the installation's method.
    EXPECT_EQ(valores(QStringLiteral("DocumentosCobranca[0].PercentualJurosDiaAtraso")), QVariantList{0.5});
    // Without settings the mail login stays empty.
    EXPECT_EQ(valores(QStringLiteral("PadroesBoleto.PadroesBoletoEmail.SMTP.Senha")), QVariantList{QString()});
    // The title before it is stored and mailed; the printed one is neither, and the run ends
    // there: the title after it gets nothing and nothing is merged or printed.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 97011"),
              1);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER IN "
                     "(97012, 97013)"),
              0);
    // One queued e-mail belongs to title 97011, the only one that was stored.
    EXPECT_EQ(fila.size(), 1u);
    EXPECT_TRUE(recebidos(QStringLiteral("impressos"), 0).isEmpty());
    // A blank or zero number is refused by name; one that is not a number at all fails with the
    // conversion's own error.
    f->ImpressaoBoletoPelaTelaTituloReceber = true;
    const struct {
        const char* numero;
        const char* mensagem;
    } recusas[] = {{"0000000000", "Nosso Número em branco ou Inválido (0000000000)"},
                   {"", "Nosso Número em branco ou Inválido ()"},
                   {"12A45", "'12A45' não é um valor de ponto flutuante válido"}};
    // Each number goes straight to the document filling, without a new run. The blank and the
    // all-zero number share one message, with the refused text in brackets, while "12A45" fails
    // earlier, when it is converted.
    for (const auto& r : recusas) {
        try {
            TF_eDocImpressaoBoletoTeste::preencherCobreBemX(f, QString::fromLatin1(r.numero));
            // This failure is not fatal, so the remaining numbers are still tried and the form is
            // freed at the end.
            ADD_FAILURE() << r.numero;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(r.mensagem)) << r.numero;
        }
    }
    f->Free();
}

// The account's observation is cut at its full stops, one sentence to each of the eight stored
// lines, with unused lines left empty. In the third case the tags are replaced first, the line
// break after the first stop does not reach line two, and "E o resto" is dropped because no stop
// closes it.
TEST_F(BoletoSaida, StoredLinesTakeTheObservationsSentences) {
    struct Caso {
        const char* observacao;
        QStringList linhas;
    } casos[] = {
        {"Primeira frase. Segunda frase.", {"Primeira frase.", "Segunda frase.", "", "", "", "", "", ""}},
        // Text after the last full stop is not stored; an observation without one stores no line.
        {"Sem ponto algum", {"", "", "", "", "", "", "", ""}},
        {"Multa de R$ <valor_multa>.\r\nNF <numero nota>. E o resto",
         {"Multa de R$ 22,20.", "NF 97001.", "", "", "", "", "", ""}},
    };
    titulos({97011});
    for (const Caso& c : casos) {
        // Leaves the table with just the slip of the current case. The reads below have no WHERE
        // clause and would otherwise pick up a row of an earlier case.
        db.exec(QStringLiteral("DELETE FROM KEVRA_FIN.TITULO_RECEBER_BOLETO"));
        // The observation is bound as a parameter, so its line breaks and angle brackets arrive
        // unchanged.
        db.exec(
            QStringLiteral("UPDATE KEVRA_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 1, OBSERVACAO_BOLETO = :O"
                           " WHERE SEQUENCIAL_CONTA_CORRENTE = 97001"),
            {p("O", QString::fromUtf8(c.observacao))});
        screen::ScreenScript script;
        auto* f = form();
        f->Faturamento = 1;
        f->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, Date(), QString(), false, false, false, false);
        QStringList guardadas;
        // The columns are numbered from 1 to 8. NVL makes a null column read as empty text, so
        // unused lines compare equal to the empty strings of the case.
        for (int i = 1; i <= 8; ++i)
            guardadas << db.scalar(
                               QStringLiteral("SELECT NVL(LINHA_INSTRUCAO_%1, '') FROM KEVRA_FIN.TITULO_RECEBER_BOLETO")
                                   .arg(i))
                             .toString();
        EXPECT_EQ(guardadas, c.linhas) << c.observacao;
        f->Free();
    }
}

TEST_F(BoletoSaida, AGuarantorWithoutDigitsGetsFifteenZerosAndTheNoteBoundTextTakesTheServersInstalment) {
    // "ISENTO" is a document text with no digit in it. The guarantor is still printed with his
    // name, and the document number becomes a field of fifteen zeros.
    db.exec(QStringLiteral(
        "UPDATE KEVRA_FIN.CONTA_CORRENTE SET IMPRIME_SACADOR_AVALISTA = 1, SACADOR_AVALISTA = 'Avalista',"
        " CPF_CNPJ_AVALISTA = 'ISENTO' WHERE SEQUENCIAL_CONTA_CORRENTE = 97756"));
    boletos::RegistrarCentro(boletos::Centro::Nativo, &centro);
    centro.nfe = true;  // the note-bound text
    screen::ScreenScript script;
    titulos({97022});
    notas({97002});
    auto* f = form();
    f->Faturamento = 1;
    f->GerarBoleto(QStringLiteral("A"), QStringLiteral("I"), 0, Date(), QString(), false, false, false, false);
    EXPECT_EQ(f->cbBoleto->SacadoAvalista.Nome, QStringLiteral("Avalista"));
    EXPECT_EQ(f->cbBoleto->SacadoAvalista.NumeroCPFCGC, QString(15, QLatin1Char('0')));
    // The note-bound text has no bank-756 case: the second title of note 97002 is instalment 2.
    EXPECT_EQ(f->cbBoleto->Parcela, QStringLiteral("002"));
    f->Free();
}

// Covers three titles: 97011 has two slips, 97012 has one with a blank file name and 97013 has
// none. The newer slip of 97011 carries a path with parent folders, to show that only its last
// part is used.
TEST_F(BoletoSaida, TheNewestStoredSlipIsCopiedUnderItsBaseName) {
    // The older slip, two days back against one day for the next insert; its content "velho" would
    // reveal a wrong choice.
    db.exec(QStringLiteral(
        "INSERT INTO KEVRA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER,"
        " NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO) VALUES (97901, 97011, 'velho.pdf', 'velho',"
        " SYSDATE - 2)"));
    db.exec(QStringLiteral(
        "INSERT INTO KEVRA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER,"
        " NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO) VALUES (97902, 97011, '..\\..\\fora\\novo.pdf',"
        " 'novo', SYSDATE - 1)"));
    db.exec(QStringLiteral(
        "INSERT INTO KEVRA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER,"
        " NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO) VALUES (97903, 97012, '  ', 'sem nome', SYSDATE)"));
    screen::ScreenScript script;
    auto* f = form();
    const QString caminho = f->carregarBoleto(97011);
    // "..\..\fora\novo.pdf" is reduced to "novo.pdf", so the copy lands directly in the temporary
    // folder and not in a folder named by the stored row.
    EXPECT_EQ(caminho, os::temporaryFolder() + QStringLiteral("novo.pdf"));
    QFile a(caminho);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("novo"));
    // A name of blanks cannot name a file, so the copy gets one built from the title number,
    // beginning with "Tit97012".
    EXPECT_TRUE(QFileInfo(f->carregarBoleto(97012)).fileName().startsWith(QStringLiteral("Tit97012")));
    // Without a stored slip the path is empty, and printing the same title returns false.
    EXPECT_TRUE(f->carregarBoleto(97013).isEmpty());
    EXPECT_FALSE(f->ImprimeBoletoGerado(97013, true));
    EXPECT_TRUE(f->ImprimeBoletoGerado(97011, true));
    // Two prints were asked for and one file was opened, the one of title 97011; the title without
    // a slip opened nothing.
    EXPECT_EQ(recebidos(QStringLiteral("abertos"), 1).size(), 1);
    f->Free();
}

// Three calls on one form for two titles give a single log line. The first call returns false and
// logs the missing address; the later ones return true without logging it again, and nothing is
// queued by any of them.
TEST_F(BoletoSaida, AMissingRecipientIsLoggedOncePerForm) {
    db.exec(QStringLiteral("DELETE FROM KEVRA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 97001"));
    boletos::RegistrarCentro(boletos::Centro::Manager, &centro);
    screen::ScreenScript script;
    auto* f = form();
    EXPECT_FALSE(f->GerarNotificacaoEnvioBoleto(97011, true));
    EXPECT_TRUE(f->GerarNotificacaoEnvioBoleto(97012, true));
    EXPECT_TRUE(f->GerarNotificacaoEnvioBoleto(97012, false));
    EXPECT_EQ(centro.linhas,
              (QStringList{QStringLiteral("É necessário informar o email do destinatário(Grupo Financeiro dos "
                                          "emails da Entidade) para a NFe 97001 série 1")}));
    EXPECT_TRUE(fila.empty());
    f->Free();
}

}  // namespace

namespace {

// Proves that the slip row and the title's digit line are written together or not at all. A
// trigger makes the title update fail after the number has been drawn.
TEST_F(BoletoSaida, ASlipRowIsNotKeptWhenTheTitlesColumnsCannotBeWritten) {
    db::ParamList nenhum;
    // The trigger fires only for an UPDATE that names LINHA_DIGITAVEL_BOLETO, so the earlier
    // update that stores the bank number still passes. It is SQLite syntax and therefore goes
    // directly to the host connection.
    db.host().executeNative(QStringLiteral("CREATE TRIGGER KEVRA_FIN.TR_BOLETO_FALHA BEFORE UPDATE OF"
                                           " LINHA_DIGITAVEL_BOLETO ON TITULO_RECEBER"
                                           " BEGIN SELECT RAISE(ABORT, 'linha recusada'); END"),
                            nenhum);
    screen::ScreenScript script;
    titulos({97011});
    auto* f = form();
    f->Faturamento = 1;
    EXPECT_THROW(
        f->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, Date(), QString(), false, false, false, false),
        Exception);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 97011"),
              0);
    // The nosso número was committed before and stays drawn.
    EXPECT_FALSE(db.scalar(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM KEVRA_FIN.TITULO_RECEBER"
                                          " WHERE SEQUENCIAL_TITULO_RECEBER = 97011"))
                     .isNull());
    f->Free();
}

}  // namespace
