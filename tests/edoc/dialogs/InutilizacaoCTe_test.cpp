/*
 * Tests the dialog that asks the document service to invalidate a range of CT-e numbers, using a
 * simulated service on loopback and a demo database. SetUp starts the service, stores its address
 * in the parameters and shows the dialog for company 98. The tests fill the fields, confirm, and
 * compare the message, the rows of CTE_INUTILIZACAO and the request the service received. An
 * accepted request starts a new entry, while a refused one keeps what was typed, so several
 * attempts can follow one another in the same dialog.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QUrl>

#include "DocumentManagerSimulator.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_Inutilizacao_CTe.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "shared/U_KEVRA.h"

namespace {

// Used both for the simulator and for EDOC_SENHA, so the two sides agree on the password.
const QString kSenhaServicoInut = QStringLiteral("gerenciador-9850");
const QString kConfirma = QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?");

// The demo company 98 on the document manager, its own carrier preset, and the service on
// loopback.
class InutilizacaoCTeDialogo : public ::testing::Test {
protected:
    // The order matters: start() supplies the port that the UPDATE stores, and the session's
    // company must be set before the dialog is built and shown, because it presets that company's
    // carrier.
    void SetUp() override {
        hostsim::DocumentManagerSimulator::Options o;
        o.senha = kSenhaServicoInut;
        servico = std::make_unique<hostsim::DocumentManagerSimulator>(o);
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(98); END;");
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                               "EDOC_GRUPO = 'KEVRA', EDOC_USUARIO = 'kevra', EDOC_SENHA = '%2'")
                    .arg(servico->start())
                    .arg(kSenhaServicoInut));
        dialogo = std::make_unique<TF_Inutilizacao_CTe>(nullptr);
        dialogo->FormShow(dialogo.get());
    }

    // Fills only the typed fields. The carrier is left as it is, so a test can send the same range
    // with and without one.
    void preencher(const char* serie, const char* inicial, const char* final_, const char* motivo) {
        dialogo->edSerie->setText(QString::fromUtf8(serie));
        dialogo->edFaixaInicial->setText(QString::fromUtf8(inicial));
        dialogo->edFaixaFinal->setText(QString::fromUtf8(final_));
        dialogo->edMotivo->setText(QString::fromUtf8(motivo));
    }
    // Confirms and expects the one message the request ends with.
    bool inutilizar(const QString& mensagem) {
        // The script is prepared before the click because the confirmation and the message appear
        // while B_GravaClick is running. A false result means that the expected dialogs were not
        // all met.
        screen::ScreenScript script;
        script.expectConfirmation(kConfirma, IDYES);
        script.expectMessage(mensagem);
        dialogo->B_GravaClick(nullptr);
        return script.satisfied();
    }
    // Counts the whole table without filtering by company or entry, so a row written under any key
    // is noticed.
    int linhas() { return db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.CTE_INUTILIZACAO").toInt(); }

    hostsim::HostDb db;
    std::unique_ptr<hostsim::DocumentManagerSimulator> servico;
    std::unique_ptr<TF_Inutilizacao_CTe> dialogo;
};

}  // namespace

TEST_F(InutilizacaoCTeDialogo, TheServiceInvalidatesTheRangeForTheCompanysOwnCarrier) {
    EXPECT_EQ(dialogo->Caption(), QStringLiteral("Inutilização CTe"));
    EXPECT_EQ(dialogo->edEmitente->Text(), QStringLiteral("9850"));
    EXPECT_EQ(dialogo->lblNomeEmitente->Caption(), QStringLiteral("Serra Azul Logística Ltda"));
    // Read before the request: once it is accepted the dialog moves to a new entry, and
    // idEntrada() then returns a different id.
    const double id = dialogo->idEntrada();

    preencher("1", "10", "12", "Numeração saltada & perdida");
    EXPECT_TRUE(inutilizar(QStringLiteral("Inutilização de número homologado")));

    // Reads one column without a WHERE clause, which works because the table holds a single row at
    // this point.
    const auto valor = [&](const char* coluna) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_FIS.CTE_INUTILIZACAO").arg(QLatin1String(coluna)));
    };
    EXPECT_EQ(valor("ID_CTE_INUTILIZACAO").toDouble(), id);
    EXPECT_EQ(valor("NUMERO_PROTOCOLO").toString(), dialogo->protocolo());
    EXPECT_FALSE(dialogo->protocolo().isEmpty());
    EXPECT_EQ(valor("CODIGO_EMPRESA").toInt(), 98);
    EXPECT_EQ(valor("ID_ENTIDADE_EMIT").toInt(), 9850);
    EXPECT_EQ(valor("NUMERO_FINAL").toInt(), 12);
    EXPECT_EQ(valor("MOTIVO").toString(), QStringLiteral("Numeração saltada & perdida"));
    EXPECT_EQ(dialogo->Q_Inutilizacao->RecordCount(), 1);
    // After success the fields are emptied for the next entry, in contrast to a refusal, which
    // leaves them filled.
    EXPECT_TRUE(dialogo->edSerie->Text().isEmpty());

    // The form carries the lines in plain fields and, encoded twice, in "arquivo".
    QList<hostsim::DocumentManagerSimulator::Requisicao> pedidos;
    for (const auto& r : servico->requisicoes())
        if (r.caminho == QLatin1String("/ManagerAPIWeb/cte/inutiliza"))
            pedidos << r;
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].cnpj, QStringLiteral("11222333009804"));
    QString arquivo;
    // Splitting at '&' is possible although the reason contains one, because that one is encoded
    // twice: '&' becomes %26 and then %2526. mid(8) drops the 8 characters of "arquivo=" and the
    // two decodings undo the two layers.
    for (const QString& campo : pedidos[0].corpo.split(QLatin1Char('&')))
        if (campo.startsWith(QLatin1String("arquivo=")))
            arquivo = QUrl::fromPercentEncoding(QUrl::fromPercentEncoding(campo.mid(8).toUtf8()).toUtf8());
    EXPECT_TRUE(arquivo.startsWith(QStringLiteral("Ano=")));
    EXPECT_TRUE(
        arquivo.contains(QStringLiteral("\r\ncnpj=11222333009804\r\nSerie=1\r\nCTIni=10\r\nCTFin=12\r\n"
                                        "Justificativa=Numeração saltada & perdida\r\n")))
        << arquivo.toStdString();

    // The next entry has no carrier until "Emitente" is resolved again.
    EXPECT_NE(dialogo->idEntrada(), id);
    preencher("1", "20", "21", "Numeração saltada na emissão");
    EXPECT_TRUE(inutilizar(QStringLiteral("O Emitente deve ser preenchido!")));
    // The refusal just before left 20 to 21 and the reason in the fields, so resolving the carrier
    // is enough for the same range to go through.
    dialogo->resolverEmitente();
    EXPECT_TRUE(inutilizar(QStringLiteral("Inutilização de número homologado")));
    EXPECT_EQ(linhas(), 2);
}

TEST_F(InutilizacaoCTeDialogo, RefusalsLeaveTheEntryAsTypedAndWriteNothing) {
    const struct {
        const char* nome;
        const char* sql;
        int falhas;  // requests the service fails first
        const char* mensagem;
    } casos[] = {
        {"empresa na central nativa", "UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 98", 0,
         "A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o serviço de "
         "Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001"},
        {"serviço fora do ar", "UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'M' WHERE CODIGO_EMPRESA = 98", 1, ""},
        {"empresa sem parâmetros", "DELETE FROM KEVRA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 98", 0,
         "Parâmetros não cadastrados para empresa 98! Por Favor verifique!"},
    };
    // The cases share one database and run in order: the first sets MENSAGEIRO to 'N', the second
    // must set it back to 'M' to reach the service, and the third removes the row altogether.
    for (const auto& c : casos) {
        db.exec(QString::fromUtf8(c.sql));
        servico->falharRequisicoes(c.falhas);
        preencher("1", "30", "31", "Numeração saltada na emissão");
        screen::ScreenScript script;
        script.expectConfirmation(kConfirma, IDYES);
        // An empty text marks the case whose message carries details of the failure. Any message
        // box is then accepted, and its beginning is checked afterwards.
        if (*c.mensagem)
            script.expectMessage(QString::fromUtf8(c.mensagem));
        else
            script.expectChoice(vcl::DialogKind::Message, mrOk);
        dialogo->B_GravaClick(nullptr);
        EXPECT_TRUE(script.satisfied()) << c.nome;
        if (!*c.mensagem) {
            EXPECT_TRUE(
                script.seen().last().text.startsWith(QStringLiteral("Problemas ao inutilizar faixa de "
                                                                    "numeração!\r")))
                << script.seen().last().text.toStdString();
        }
        EXPECT_EQ(linhas(), 0) << c.nome;
        // The typed start of the range is still there, so the user can correct the cause and
        // confirm again without retyping.
        EXPECT_EQ(dialogo->edFaixaInicial->Text(), QStringLiteral("30")) << c.nome;
    }
}

TEST_F(InutilizacaoCTeDialogo, ACompanyWithoutACarrierOfItsOwnChoosesOneByHand) {
    db.exec("UPDATE KEVRA_FIS.EMPRESA SET CGC = '99888777000166' WHERE CODIGO_EMPRESA = 98");
    // The dialog from SetUp was shown before the company's tax number changed and already has its
    // carrier preset, so a new one is built and shown.
    dialogo = std::make_unique<TF_Inutilizacao_CTe>(nullptr);
    dialogo->FormShow(dialogo.get());
    EXPECT_TRUE(dialogo->edEmitente->Text().isEmpty());
    preencher("2", "40", "40", "Numeração saltada na emissão");
    EXPECT_TRUE(inutilizar(QStringLiteral("O Emitente deve ser preenchido!")));
    // Planalto, an outside carrier that issues CT-e.
    dialogo->edEmitente->setText(QStringLiteral("10"));
    dialogo->resolverEmitente();
    EXPECT_EQ(dialogo->emitente().toInt(), 10);
    EXPECT_TRUE(inutilizar(QStringLiteral("Inutilização de número homologado")));
    // With an outside carrier the row is stored without a company, while the company's own carrier
    // stores 98.
    EXPECT_TRUE(db.scalar("SELECT CODIGO_EMPRESA FROM KEVRA_FIS.CTE_INUTILIZACAO").isNull());
    EXPECT_EQ(db.scalar("SELECT ID_ENTIDADE_EMIT FROM KEVRA_FIS.CTE_INUTILIZACAO").toInt(), 10);
}

// The service invalidated the range but its row cannot be written (here its id is taken): the
// message names the protocol, so the user can record it by hand.
TEST_F(InutilizacaoCTeDialogo, AnAcceptedRangeWhoseRowCannotBeWrittenShowsItsProtocol) {
    // Occupies the id that the open dialog will use, so its insert fails after the service has
    // accepted the range. The 'f' format with 0 decimals writes the double as a plain integer,
    // without an exponent.
    db.exec(QStringLiteral("INSERT INTO KEVRA_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, "
                           "NUMERO_FINAL) VALUES (%1, '9', 1, 1)")
                .arg(dialogo->idEntrada(), 0, 'f', 0));
    preencher("1", "30", "31", "Numeração saltada na emissão");
    screen::ScreenScript script;
    script.expectConfirmation(kConfirma, IDYES);
    script.expectChoice(vcl::DialogKind::Message, mrOk);
    dialogo->B_GravaClick(nullptr);
    ASSERT_TRUE(script.satisfied());
    const QString mensagem = script.seen().last().text;
    // Without this check an empty protocol would still satisfy the endsWith below, as the message
    // would merely end with the label.
    EXPECT_FALSE(dialogo->protocolo().isEmpty());
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r")))
        << mensagem.toStdString();
    EXPECT_TRUE(mensagem.endsWith(QStringLiteral("\rProtocolo da inutilização: ") + dialogo->protocolo()))
        << mensagem.toStdString();
    // The only row is the one inserted at the start; the accepted range left none.
    EXPECT_EQ(linhas(), 1);
}
