// The generation road on the demo's titles: new slips stored with their PDFs, digitable lines
// and PIX, the e-mails queued and the merged PDF printed; the second run that reuses them; the
// refused PIX location.

#include <QFile>

#include "BoletoFixture.h"
#include "platform/db/TQuery.h"

using namespace boletostest;

namespace {

// Drives whole runs of the form and follows a slip through the places it reaches: the title and
// slip rows, the mail queue, the print spool and the centre's log. A test first puts a note or a
// title in the selection table, then makes the form, runs it and reads the results back. The
// queue, the simulated PSP and the print folder belong to the fixture, so they gather what
// successive runs within a test produce. The remaining cases cover reuse of stored slips, a PIX
// failure confined to one title, refusals that stop the run, and the mail written to the database.
class BoletoGeracao : public Estrada {};

TEST_F(BoletoGeracao, ThreeTitlesOfANoteAreStoredMailedMergedAndPrinted) {
    screen::ScreenScript script;
    notas({97001});
    auto* f = form();
    ASSERT_TRUE(f->GerenciarGeracaoBoleto(opEnviar, true, false, false));

    // Counted before the rows are read: the query below joins titles to slips, so a title without
    // a slip would drop out of the loop unnoticed.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER IN (97011, "
                     "97012, 97013)"),
              3);
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = QStringLiteral("Data_Base");
    // Both tables have a QR_CODE_COPIA_COLA column, so the slip's copy is read under the name
    // BOLETO_PIX.
    q->SQL = {
        QStringLiteral("SELECT T.SEQUENCIAL_TITULO_RECEBER, T.LINHA_DIGITAVEL_BOLETO, T.QR_CODE_COPIA_COLA,"
                       " B.BOLETO_IMPRESSO, B.NOME_ARQUIVO, B.QR_CODE_COPIA_COLA BOLETO_PIX, B.ORIGEM"
                       " FROM KEVRA_FIN.TITULO_RECEBER T JOIN KEVRA_FIN.TITULO_RECEBER_BOLETO B"
                       " ON B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER"
                       " WHERE T.SEQUENCIAL_TITULO_RECEBER IN (97011, 97012, 97013) ORDER BY 1")};
    q->Open();
    for (; !q->Eof(); q->Next()) {
        const QString titulo = q->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsString();
        EXPECT_TRUE(linhaDigitavelValida(q->FieldByName(QStringLiteral("LINHA_DIGITAVEL_BOLETO"))->AsString()))
            << titulo.toStdString();
        EXPECT_TRUE(q->FieldByName(QStringLiteral("BOLETO_IMPRESSO"))->Value().toByteArray().startsWith("%PDF"))
            << titulo.toStdString();
        EXPECT_EQ(q->FieldByName(QStringLiteral("ORIGEM"))->AsString(), QStringLiteral("A"));
        const QString pix = q->FieldByName(QStringLiteral("QR_CODE_COPIA_COLA"))->AsString();
        // Of the three titles 97013 alone carries a PIX payload. Its CRC is recomputed here, and
        // title and slip must hold the same text; the other two must have none.
        if (titulo == QLatin1String("97013")) {
            EXPECT_TRUE(crcBrCodeValido(pix)) << pix.toStdString();
            EXPECT_EQ(q->FieldByName(QStringLiteral("BOLETO_PIX"))->AsString(), pix);
        } else {
            EXPECT_TRUE(pix.isEmpty()) << titulo.toStdString();
        }
    }
    // The banks' own line: bank code first.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT LINHA_DIGITAVEL_BOLETO FROM KEVRA_FIN.TITULO_RECEBER"
                                         " WHERE SEQUENCIAL_TITULO_RECEBER = 97012"))
                    .toString()
                    .startsWith(QStringLiteral("104")));

    // A hard stop, because fila[0] is read after the loop.
    ASSERT_EQ(fila.size(), 3u);
    for (const auto& n : fila) {
        EXPECT_EQ(n.tabela.toString(), QStringLiteral("KEVRA_FIN.TITULO_RECEBER"));
        // Sorted before comparing, so the order in which the addresses were joined does not
        // matter.
        QStringList enderecos = n.destinatario.toString().split(QLatin1Char(';'));
        enderecos.sort();
        EXPECT_EQ(enderecos, (QStringList{QStringLiteral("contas@valeverde.com.br"),
                                          QStringLiteral("financeiro@valeverde.com.br")}));
        EXPECT_EQ(n.remetente.toString(), QStringLiteral("financeiro@serraazul.com.br"));
        ASSERT_EQ(n.anexos.size(), 1u);
        // The queued mail holds a path and not the content, so the attachment must still be on
        // disk after the run has returned.
        EXPECT_TRUE(QFileInfo::exists(n.anexos[0].caminhoArquivo));
        EXPECT_EQ(n.tags.back().first, QStringLiteral("<LISTA_ANEXO>"));
        EXPECT_EQ(n.tags.back().second.toString(), n.anexos[0].nomeArquivo);
    }
    EXPECT_EQ(fila[0].tags[0].first, QStringLiteral("<EMPRESA_CNPJ>"));

    const QStringList impressos = recebidos(QStringLiteral("impressos"), 1);
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos[0].endsWith(QStringLiteral("Merge.pdf")));
    EXPECT_EQ(qpdfCheck(impressos[0]), 0);
    // One page per slip: three titles, three pages in a single job.
    EXPECT_EQ(paginas(impressos[0]), 3);
    f->Free();
}

// Reuse is shown by the counters: the sum of NUMERO_BOLETO over the accounts must be the same
// after the second run, since a new slip would have drawn a number.
TEST_F(BoletoGeracao, ASecondRunReusesTheStoredSlipsMailsThemAgainAndPrintsNothing) {
    screen::ScreenScript script;
    notas({97001});
    auto* f = form();
    ASSERT_TRUE(f->GerenciarGeracaoBoleto(opEnviar, true, false, false));
    // Waits for the first job to land, so that it cannot turn up later and blur the count at the
    // end.
    recebidos(QStringLiteral("impressos"), 1);
    const QVariant numeros = db.scalar(QStringLiteral("SELECT SUM(NUMERO_BOLETO) FROM KEVRA_FIN.CONTA_CORRENTE"));
    f->Free();

    // Without this the three mails of the first run would be counted with those of the second.
    fila.clear();
    f = form(1);
    EXPECT_TRUE(f->GerenciarGeracaoBoleto(opReenviar, true, false, false));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SUM(NUMERO_BOLETO) FROM KEVRA_FIN.CONTA_CORRENTE")), numeros);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER IN (97011, "
                     "97012, 97013)"),
              3);
    EXPECT_EQ(fila.size(), 3u);
    for (const auto& n : fila)
        EXPECT_EQ(n.anexos.size(), 1u);
    // A print waits for the spool to take the job, so what the second run printed is there
    // when it returns: still the first run's merged file alone.
    EXPECT_EQ(recebidos(QStringLiteral("impressos"), 1).size(), 1);
    f->Free();
}

// The 503 answers the request for a PIX location, which 97013 needs and the other two titles do
// not. The failure therefore shows as a missing slip and a red log line, while 97011 and 97012 go
// through to a merged file of two pages.
TEST_F(BoletoGeracao, ARefusedPixLocationFailsOnlyItsTitle) {
    screen::ScreenScript script;
    // The centre is a member of the fixture; TearDown registers null again so that no pointer to
    // it outlives the test.
    boletos::RegistrarCentro(boletos::Centro::Nativo, &centro);
    psp.sim->script(
        "POST", "/pix_recebimentos/v2/loc",
        pixtest::resposta(503, R"({"title":"Serviço Indisponível","status":503,"detail":"Manutenção programada"})"));
    notas({97001});
    auto* f = form();
    // Only the refused title fails: the run's answer stays the print's.
    EXPECT_TRUE(f->GerenciarGeracaoBoleto(opEnviar, true, false, false));
    EXPECT_EQ(
        linhas(
            "SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER IN (97011, 97012)"),
        2);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 97013"),
              0);
    // One line in all: the two titles that succeed must log nothing. The stop also protects the
    // reads of the first entry below.
    ASSERT_EQ(centro.linhas.size(), 1);
    EXPECT_TRUE(centro.linhas[0].contains(QStringLiteral("97013")));
    EXPECT_TRUE(centro.linhas[0].contains(QStringLiteral("Manutenção programada")));
    EXPECT_EQ(centro.cores[0], clRed);
    // The two slips made are still merged and printed.
    const QStringList impressos = recebidos(QStringLiteral("impressos"), 1);
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_EQ(paginas(impressos[0]), 2);
    f->Free();
}

// Unlike a refused PIX location, these conditions stop the whole run. In the second case 97011
// alone is unapproved, yet 97012 and 97013 get no slip either.
TEST_F(BoletoGeracao, RunRefusalsShowTheirMessageAndAbort) {
    struct Caso {
        const char* preparo;
        const char* desfaz;
        const char* mensagem;
    } casos[] = {
        {"UPDATE KEVRA_FIN.TITULO_RECEBER SET DATA_BAIXA = SYSDATE WHERE SEQUENCIAL_TITULO_RECEBER IN (97011, 97012, "
         "97013)",
         "UPDATE KEVRA_FIN.TITULO_RECEBER SET DATA_BAIXA = NULL", "Não há boletos a serem impressos!"},
        {"UPDATE KEVRA_FIN.TITULO_RECEBER SET SITUACAO_APROVACAO = 'P' WHERE SEQUENCIAL_TITULO_RECEBER = 97011",
         "UPDATE KEVRA_FIN.TITULO_RECEBER SET SITUACAO_APROVACAO = NULL",
         "Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não autorizada!"},
        {"UPDATE KEVRA_FIN.TITULO_RECEBER SET SEQUENCIAL_CONTA_CORRENTE = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 97011;"
         "UPDATE KEVRA_FIN.BANCO SET SEQ_CONTA_CORRENTE_DEFAULT = NULL WHERE CODIGO_BANCO = 1",
         "UPDATE KEVRA_FIN.TITULO_RECEBER SET SEQUENCIAL_CONTA_CORRENTE = 97001 WHERE SEQUENCIAL_TITULO_RECEBER = "
         "97011;"
         "UPDATE KEVRA_FIN.BANCO SET SEQ_CONTA_CORRENTE_DEFAULT = 97001 WHERE CODIGO_BANCO = 1",
         "Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!"},
    };
    // Filled once for all the cases, which therefore run on the same selection.
    notas({97001});
    for (const Caso& c : casos) {
        // A case may hold several statements parted by semicolons, run one by one; the third
        // clears the title's account and then the bank's default. No statement may contain a
        // semicolon of its own.
        for (const QString& sql : QString::fromUtf8(c.preparo).split(QLatin1Char(';')))
            db.exec(sql);
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(c.mensagem));
        auto* f = form();
        EXPECT_THROW(f->GerenciarGeracaoBoleto(opEnviar, true, false, false), EAbort) << c.mensagem;
        EXPECT_TRUE(script.satisfied()) << c.mensagem;
        EXPECT_EQ(
            linhas("SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER > 97000"), 0);
        f->Free();
        // Undone before the next case, or its refusal would be mixed with this one.
        for (const QString& sql : QString::fromUtf8(c.desfaz).split(QLatin1Char(';')))
            db.exec(sql);
    }
}

}  // namespace

namespace {

TEST_F(BoletoGeracao, TheSlipEmailIsWrittenToTheHostsOutboxWithItsAttachment) {
    // Takes away the queue that SetUp installed, so the mail goes to the NOTIFICACAO tables
    // instead of the vector.
    boletos::InstalarFilaNotificacao(nullptr);
    screen::ScreenScript script;
    titulos({97011});
    auto* f = form();
    f->Faturamento = 1;
    // The second of the four closing flags is true here, the one difference from the call in the
    // range tests, and a mail is expected.
    EXPECT_TRUE(
        f->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, Date(), QString(), false, true, false, false));
    f->Free();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ASSUNTO FROM KEVRA.NOTIFICACAO WHERE TABELA = 'KEVRA_FIN.TITULO_RECEBER'"
                                       " AND CHAVE = '97011'"))
                  .toString(),
              QStringLiteral("Boleto da NF 97001 - Transportes Serra Azul Ltda"));
    // The name is read from the stored slip and not spelled out, so the attachment row and the
    // message body are both held to the slip's own name.
    const QString nome = db.scalar(QStringLiteral("SELECT NOME_ARQUIVO FROM KEVRA_FIN.TITULO_RECEBER_BOLETO"
                                                  " WHERE SEQUENCIAL_TITULO_RECEBER = 97011"))
                             .toString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT A.NOME_ARQUIVO FROM KEVRA.NOTIFICACAO_ANEXO A, KEVRA.NOTIFICACAO N"
                                       " WHERE N.ID_NOTIFICACAO = A.ID_NOTIFICACAO AND N.CHAVE = '97011'"))
                  .toString(),
              nome);
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT MENSAGEM FROM KEVRA.NOTIFICACAO WHERE CHAVE = '97011'"))
                    .toString()
                    .contains(QStringLiteral("Anexo: ") + nome));
}

}  // namespace
