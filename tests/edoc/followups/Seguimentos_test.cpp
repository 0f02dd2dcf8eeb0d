// The steps after a send, resolve or cancellation: Supplier Pay, card capture, trip monitoring
// and traceability, and the whole send of two notes of one load against the simulators.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CheckoutSimulator.h"
#include "DatabaseRoles.h"
#include "MonitoramentoFixture.h"
#include "PlugBoletoSimulator.h"
#include "RavexSoapSimulator.h"
#include "SmpSimulator.h"
#include "TestCertificates.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/os/Shell.h"
#include "platform/rtl/Exception.h"
#include "shared/U_Datamodule_Library.h"
#include "shared/U_KEVRA.h"

namespace {

using monitoramento::p;

// Drives the steps that follow a send, a resolve or a cancellation against the test database and
// local simulators of the trip, bank-slip and checkout services. A test prepares rows by SQL, puts
// notes under key 1 with selecionar() or loads under key 14, and runs one step or the whole
// sequence on a TSeguimentosNFe built by seguimentos(). The service answers through callbacks that
// fill linhas and emProcessamento, and the tests check these along with the rows and what the
// simulators received. Positions in linhas prove the order of the steps. FollowupsCartao adds a
// checkout and a data module of its own, and the closing part checks how cached note lists take
// over a new number.
struct LinhaSeguimento {
    QString texto;
    TColor cor;
};

// The simulators are built with this pair and the settings file repeats it, which is why
// inclusions are accepted; a test that writes another token to the settings gets refusals instead.
const char* const kCnpjSh = "12345678000195";
const char* const kTokenSh = "5a4b3c2d1e0f69788796a5b4c3d2e1f0";

// The demo's integration loads (30: notes 30 and 31 to two customers, carrier 1; 40 and on),
// company 1 on the Ravex SOAP layout with its service on loopback, and both environments of
// the bank-slip platform on loopback over TLS.
class FollowupsSeguimentos : public monitoramento::Monitoramento {
protected:
    void SetUp() override {
        // host and trafegus belong to the base fixture, so its set-up comes before anything that
        // uses them.
        Monitoramento::SetUp();
        ASSERT_TRUE(pasta.isValid());
        // Both environments get a simulator of their own, so a test can tell which of the two a
        // slip went to.
        configurarPlataforma(producao.baseUrl(), sandbox.baseUrl());
        // Layout 'R' is the one the SOAP trip steps serve; tests of the form's layouts switch this
        // same column to 'T'. The address is bound because the simulator only knows it at run
        // time.
        host.exec(
            QStringLiteral("update kevra_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = "
                           "'R', web_service_url = :url, web_service_usuario = 'kevra.ravex', web_service_senha = "
                           "'r4vex', codigo_cancelamento = '99' where codigo_empresa = 1"),
            {p("url", QString::fromStdString(ravex.url()))});
        // Makes load 30 ready for its trip: status 'P' means not sent yet, and carrier 1 takes
        // part in monitoring. WhichLoadsGoToTripMonitoring takes such conditions away one at a
        // time.
        for (const char* sql : {
                 "insert into kevra_fin.regiao_venda (sequencial_regiao_venda, nome) values (3, 'Campos Gerais')",
                 "update kevra_ven.romaneio set sequencial_regiao_venda = 3, possui_romaneio_transbordo = 0,"
                 " status_monitoramento = 'P' where sequencial_romaneio = 30",
                 "update kevra_ven.transportadora set utiliza_sistema_monitoramento = 1 where "
                 "sequencial_transportadora = 1",
             })
            host.exec(QString::fromUtf8(sql));
    }

    // Replaces the whole list under key 1, so a second call never adds to the first. Loads under
    // key 14 are not touched.
    void selecionar(const QList<int>& notas) {
        LimpaClausulaIn(1);
        for (int n : notas)
            InsereClausulaIn(1, n);
    }

    // The installation's settings: the trip monitoring's application code and the platform's
    // addresses and credentials.
    void configurarPlataforma(const std::string& enderecoProducao, const std::string& enderecoSandbox,
                              const std::string& token = kTokenSh) {
        // Writes the complete settings file again on every call, so a test can call it once more
        // to change addresses or token before it builds its service.
        const QString ini = pasta.filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The CA file is listed as trusted because the slip simulators present certificates issued
        // by the tests themselves; without it no TLS connection to them would be accepted. The
        // printing addresses lead to the same two simulators as the inclusion ones.
        f.write(("[Integracoes]\nAplicacaoTrafegus=417\nTempoLimiteRest=5000\nCertificadosConfiaveis=" + certs.caFile +
                 "\n[PlugBoleto]\nEnderecoProducao=" + enderecoProducao + "\nEnderecoHomologacao=" + enderecoSandbox +
                 "\nEnderecoImpressaoProducao=" + enderecoProducao + "\nEnderecoImpressaoHomologacao=" +
                 enderecoSandbox + "\nCnpjSoftwareHouse=" + kCnpjSh + "\nTokenSoftwareHouse=" + token + "\n")
                    .c_str());
        // Closed before the name is handed over, so nothing is still waiting in QFile's buffer
        // when the settings are read.
        f.close();
        InstallationSettings::setFileName(ini);
    }

    // Builds a new service for company 1; the flags choose the romaneio page and the
    // document-manager centre. The callbacks capture this fixture, so the service must not outlive
    // the test.
    TSeguimentosNFe seguimentos(bool romaneio = true, bool manager = false) {
        TContextoSeguimentos c;
        c.exibirLog = [this](const QString& t, TColor cor) { linhas.push_back({t, cor}); };
        // Always records the id, but writes situation 'P' to the note only when
        // gravarProcessamento is set. By default a test therefore sees the note's row as the step
        // itself left it.
        c.setarSituacaoNFeProcessamento = [this](double id) {
            emProcessamento << int(id);
            if (gravarProcessamento)
                host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'P' where id_nota_fiscal = %1")
                              .arg(qint64(id)));
        };
        // Writes just a PDF header in place of a rendered DANFE, which gives the e-mail step a
        // file to attach for each note.
        c.exportarDanfe = [](TQuery*, const QString& pdf) {
            QFile f(pdf);
            f.open(QIODevice::WriteOnly);
            f.write("%PDF-1.4");
        };
        c.pastaTemporaria = pasta.path() + QLatin1Char('/');
        c.codigoEmpresa = 1;
        c.paginaRomaneio = romaneio;
        c.esperaPlugBoleto = 0;
        c.plugBoletoManager = manager;
        return TSeguimentosNFe(c);
    }

    // What a romaneio send runs after its lot, in the centre's order: the slips, the trip
    // integrations once the list is ticked again, the carrier e-mail and expedition files once
    // the buttons are back.
    void aposEnvioRomaneio() {
        // The same object runs all three steps, and their order here is what the tests compare
        // with the positions of the logged lines.
        TSeguimentosNFe s = seguimentos();
        s.aposEnvio();
        s.integracoesAposEnvio(1);
        s.aposEnvioRomaneio();
    }

    // Leaves out lines that hold only blanks, because the trip step writes " " as a spacer and
    // that would otherwise count as a message.
    QStringList textos(TColor cor) const {
        QStringList r;
        for (const LinhaSeguimento& l : linhas)
            if (l.cor == cor && !l.texto.trimmed().isEmpty())
                r << l.texto;
        return r;
    }
    // Gives the position of the first line that starts with this text, or -1. As -1 is smaller
    // than any position, a comparison of two positions proves an order only once the earlier line
    // is known to exist; hence the checks against 0 before the comparisons.
    int indice(const QString& inicio) const {
        for (size_t i = 0; i < linhas.size(); ++i)
            if (linhas[i].texto.startsWith(inicio))
                return int(i);
        return -1;
    }

    // Turns a result into one text, a line per row with the columns joined by " | ", so a whole
    // table state fits one comparison. No rows give an empty text. The local linhas hides the
    // fixture's log of the same name, which stays untouched.
    QString consulta(const QString& sql) {
        auto q = NovaConsulta({sql});
        q->Open();
        QStringList linhas;
        for (; !q->Eof(); q->Next()) {
            QStringList colunas;
            for (TField* f : q->Fields())
                colunas << f->AsString();
            linhas << colunas.join(QStringLiteral(" | "));
        }
        return linhas.join(QLatin1Char('\n'));
    }

    hostsim::RavexSoapSimulator ravex{"kevra.ravex", "r4vex"};
    // Must stand before the two platform simulators: members are built in the order of their
    // declaration, and both read the certificate files from here.
    fakehttp::TestCertificates certs;
    // Its slips get ids beginning with "prd", so an id stored in a title also tells which
    // environment issued it.
    hostsim::PlugBoletoSimulator producao{kCnpjSh, kTokenSh, certs.serverCertFile, certs.serverKeyFile, "producao"};
    hostsim::PlugBoletoSimulator sandbox{kCnpjSh, kTokenSh, certs.serverCertFile, certs.serverKeyFile, "sandbox"};
    // Keeps the open and print requests in a list instead of carrying them out, so tests can read
    // the document and the verb of each. It stands before the guard, which holds its address and
    // is destroyed first.
    os::RecordingShell shell;
    os::ShellGuard guarda{&shell};
    QTemporaryDir pasta;
    // The log of every service built in the test. It is not cleared between steps, so positions
    // can be compared across them; a test that checks a second run clears it first.
    std::vector<LinhaSeguimento> linhas;
    // Note ids in the order in which the service asked for them to go back to processing.
    QList<int> emProcessamento;
    // The note put back in processing is also written so (as the centre writes it).
    bool gravarProcessamento = false;
};

TEST_F(FollowupsSeguimentos, ASendOfTwoNotesOfOneLoadRegistersTheTripThenQueuesTheCarrierEmail) {
    // The carrier's address is inserted through a select on the carrier's own row, so it hangs on
    // the right entity whatever its id. Both notes are authorised and hold an XML, since the
    // e-mail attaches the XML and the DANFE of each: two notes, four files.
    for (const char* sql : {
             "insert into kevra_ven.entidade_email (id_entidade, tipo, email, tipo_mail) select id_entidade, 'NF',"
             " 'frota@transportadora.com.br', 'NF' from kevra_ven.transportadora where sequencial_transportadora = 1",
             "update kevra_ven.transportadora set enviar_email_transportadora = 1, id_auto_texto = 9951 where "
             "sequencial_transportadora = 1",
             "update kevra_nfe.nota_fiscal set situacao = 'A', chave_acesso = "
             "'41261211222333000181550010000000301739205143',"
             " arquivo_nfe = '<nfeProc/>' where id_nota_fiscal = 30",
             "update kevra_nfe.nota_fiscal set situacao = 'A', chave_acesso = "
             "'41261211222333000181550010000000311264819379',"
             " arquivo_nfe = '<nfeProc/>' where id_nota_fiscal = 31",
         })
        host.exec(QString::fromUtf8(sql));
    selecionar({30, 31});
    aposEnvioRomaneio();

    // Checked first, with the lines in the message, because a red line usually explains why the
    // counts below are wrong.
    EXPECT_TRUE(textos(clRed).isEmpty()) << textos(clRed).join('\n').toStdString();
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao where destinatario = "
                                         "'frota@transportadora.com.br'"))
                  .toInt(),
              1);
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao_anexo a join kevra.notificacao n on"
                                         " n.id_notificacao = a.id_notificacao where n.destinatario = "
                                         "'frota@transportadora.com.br'"))
                  .toInt(),
              4)
        << "the XML and DANFE of both notes";
    // Two notes were selected, but both belong to load 30, so a single trip is registered and its
    // value is that load.
    const auto viagens = ravex.trips();
    ASSERT_EQ(viagens.size(), 1u);
    EXPECT_EQ(viagens.begin()->second, QStringLiteral("30"));
    EXPECT_EQ(host.scalar(QStringLiteral("select status_monitoramento from kevra_ven.romaneio where "
                                         "sequencial_romaneio = 30"))
                  .toString(),
              QStringLiteral("A"));
    // The log is searched by the beginning of each line. Trip start, trip end and e-mail must
    // appear in this order, since aposEnvioRomaneio() of the service runs last.
    const int email = indice(QStringLiteral("E-mail do Romaneio (30) enviado para Transportadora (1)."));
    const int viagem = indice(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: 30"));
    const int concluido = indice(QStringLiteral("Envio do XML Concluído!"));
    EXPECT_GE(viagem, 0);
    EXPECT_GT(concluido, viagem);
    EXPECT_GT(email, concluido);

    // Sent once: a second send leaves the trip as it is.
    linhas.clear();
    // The first run left the load's status at 'A', so this time the trip step does not even write
    // its opening line.
    aposEnvioRomaneio();
    EXPECT_EQ(ravex.trips().size(), 1u);
    EXPECT_EQ(indice(QStringLiteral("Iniciando o envio do XML da Viagem")), -1);
}

// The demo's load 9950 sent: its titles get their slips from the platform, then the trip is
// registered, then the carrier's e-mail and the customer's expedition files are queued.
TEST_F(FollowupsSeguimentos, TheDemoLoadOfTheFollowUpsGetsItsSlipsMailsAndTrip) {
    // The situation makes the notes' titles eligible for slips, and the stored XML is what the
    // carrier's e-mail attaches.
    host.exec(
        QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'A', arquivo_nfe = '<nfeProc/>' where "
                       "id_nota_fiscal in (9951, 9952)"));
    selecionar({9951, 9952});
    aposEnvioRomaneio();
    EXPECT_TRUE(textos(clRed).isEmpty()) << textos(clRed).join('\n').toStdString();

    // The slips: each title numbered, included in the homologated account's environment, its
    // rendered PDF stored, and both printed as one document.
    EXPECT_EQ(consulta(QStringLiteral(
                  "select t.sequencial_titulo_receber, t.numero_titulo_banco, t.id_integracao_plugboleto,"
                  " (select count(*) from kevra_fin.titulo_receber_boleto b where b.sequencial_titulo_receber ="
                  " t.sequencial_titulo_receber and b.origem = 'A') from kevra_fin.titulo_receber t"
                  " where t.sequencial_titulo_receber in (8501, 8502) order by 1")),
              QStringLiteral("8501 | 8501 | prd100001 | 1\n8502 | 8502 | prd100002 | 1"));
    // Both slips must be in the production simulator and none in the other one; otherwise the
    // choice of environment by account would have gone wrong.
    EXPECT_EQ(producao.slips().size(), 2u);
    EXPECT_TRUE(sandbox.slips().empty());
    EXPECT_EQ(QString::fromStdString(producao.slips()["prd100001"].cnpjCedente), QStringLiteral("11222333000181"));
    ASSERT_EQ(shell.pedidos.size(), 1);
    EXPECT_TRUE(shell.pedidos.first().conteudo.startsWith("%PDF")) << "the merged slips";

    // The carrier's e-mail with both notes' XML and DANFE; one expedition file per note.
    EXPECT_EQ(consulta(QStringLiteral(
                  "select n.destinatario, (select count(*) from kevra.notificacao_anexo a where a.id_notificacao ="
                  " n.id_notificacao) from kevra.notificacao n where n.destinatario in"
                  " ('frota@rapidosdosul.example', 'compras@bompreco.example') order by n.id_notificacao")),
              QStringLiteral("frota@rapidosdosul.example | 4\ncompras@bompreco.example | 1\n"
                             "compras@bompreco.example | 1"));
    // Notes 9951 and 9952 share load 9950, so one trip stands for both.
    const auto viagens = ravex.trips();
    ASSERT_EQ(viagens.size(), 1u);
    EXPECT_EQ(viagens.begin()->second, QStringLiteral("9950"));

    // In the order of the send's follow-ups.
    const int boletos = indice(QStringLiteral("Integração PlugBoleto. Incluindo boletos, Aguarde..."));
    const int incluido = indice(QStringLiteral("Boleto com título nosso número 8501 foi incluído."));
    const int email = indice(QStringLiteral("E-mail do Romaneio (9950) enviado para Transportadora (9990)."));
    const int viagem = indice(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: 9950"));
    EXPECT_GE(boletos, 0);
    EXPECT_GT(incluido, boletos);
    EXPECT_GT(viagem, incluido);
    EXPECT_GT(email, viagem);

    // A second send includes nothing again and stores each slip once more, in place of the first.
    linhas.clear();
    // No slip is included twice: the platform still holds two, and the table still holds one
    // stored slip per title, two in all.
    aposEnvioRomaneio();
    EXPECT_EQ(producao.slips().size(), 2u);
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_fin.titulo_receber_boleto where "
                                         "sequencial_titulo_receber in (8501, 8502)"))
                  .toInt(),
              2);
}

TEST_F(FollowupsSeguimentos, AFailedSlipRequestLeavesItsLineAndTheTitlesAndNotesAsTheyWere) {
    // Nothing listens on the platform's addresses.
    configurarPlataforma("https://127.0.0.1:1", "https://127.0.0.1:1");
    host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (9951, 9952)"));
    selecionar({9951, 9952});
    // Runs the steps after a resolve, outside the romaneio page.
    seguimentos(false).aposResolucao();
    EXPECT_GE(indice(QStringLiteral("Integração PlugBoleto. Incluindo boletos, Aguarde...")), 0);
    // The processing line belongs to a later stage, which must not begin when no slip was
    // included.
    EXPECT_EQ(indice(QStringLiteral("Integração PlugBoleto. Processando boletos...")), -1);
    // Exactly one red line for the whole request, not one per title, because the platform could
    // not be reached at all. The message shows the black lines to tell how far the step got.
    ASSERT_EQ(textos(clRed).size(), 1) << textos(clBlack).join('\n').toStdString();
    EXPECT_TRUE(
        textos(clRed).first().startsWith(QStringLiteral("Integração PlugBoleto. Os boletos não foram "
                                                        "incluídos: ")))
        << textos(clRed).first().toStdString();
    // nvl turns a missing platform id into "-", so a title left as it was reads "- | 0": no id and
    // no stored slip.
    EXPECT_EQ(consulta(QStringLiteral(
                  "select nvl(t.id_integracao_plugboleto, '-'), (select count(*) from kevra_fin.titulo_receber_boleto"
                  " b where b.sequencial_titulo_receber = t.sequencial_titulo_receber) from kevra_fin.titulo_receber t"
                  " where t.sequencial_titulo_receber in (8501, 8502) order by 1")),
              QStringLiteral("- | 0\n- | 0"));
    // "distinct" over both notes gives a single 'A' only when neither of them has changed.
    EXPECT_EQ(consulta(QStringLiteral("select distinct situacao from kevra_nfe.nota_fiscal where id_nota_fiscal in "
                                      "(9951, 9952)")),
              QStringLiteral("A"));
    EXPECT_TRUE(emProcessamento.isEmpty());
    EXPECT_TRUE(shell.pedidos.isEmpty());
    // The step's working lists under these keys must be empty after a failure too, or the next
    // step would find leftover ids in them.
    EXPECT_EQ(
        host.scalar(QStringLiteral("select count(*) from kevra.clausula_in where chave in (9, 10, 12, 13)")).toInt(),
        0);
}

// After a resolve the slips are made before the card sales are captured: note 9951's card sale
// cannot be captured (the checkout is not configured), which puts the note back in processing,
// but only after the platform took both notes' titles.
TEST_F(FollowupsSeguimentos, AResolveMakesTheSlipsBeforeACardCaptureThatFails) {
    // Makes the callback really write 'P' to the note. If the capture ran before the slips, note
    // 9951 would no longer be authorised by then and its title would get no slip, so the result
    // below depends on the order.
    gravarProcessamento = true;
    // Only the order of note 9951 gets the card species, so note 9952 must come through the
    // capture unchanged.
    for (const char* sql : {
             "insert into kevra_fin.especie_cobranca (id_especie_cobranca, descricao, tipo, tipo_integracao_api) "
             "values (9990, 'Cartão de crédito', 'CT', 1)",
             "update kevra_ven.pedido set id_especie_cobranca = 9990 where sequencial_pedido = 9951",
             "update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (9951, 9952)",
         })
        host.exec(QString::fromUtf8(sql));
    selecionar({9951, 9952});
    seguimentos(false).aposResolucao();
    EXPECT_EQ(consulta(QStringLiteral("select t.sequencial_titulo_receber, t.id_integracao_plugboleto from "
                                      "kevra_fin.titulo_receber t where t.sequencial_titulo_receber in (8501, 8502) "
                                      "order by 1")),
              QStringLiteral("8501 | prd100001\n8502 | prd100002"));
    EXPECT_EQ(producao.slips().size(), 2u);
    // Exactly one entry: note 9952 is no card sale, and note 9951 is put back only once.
    EXPECT_EQ(emProcessamento, QList<int>{9951});
    EXPECT_EQ(consulta(QStringLiteral("select id_nota_fiscal, situacao from kevra_nfe.nota_fiscal where "
                                      "id_nota_fiscal in (9951, 9952) order by 1")),
              QStringLiteral("9951 | P\n9952 | A"));
    // The slip line must exist before its position is compared, because a missing line would count
    // as -1 and let the comparison pass.
    const int incluido = indice(QStringLiteral("Boleto com título nosso número 8501 foi incluído."));
    const int captura = indice(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ..."));
    EXPECT_GE(incluido, 0);
    EXPECT_GT(captura, incluido);
}

// The platform answers every inclusion with a refusal the client does not describe (here the
// software house's token is wrong): each title left out is told in red.
TEST_F(FollowupsSeguimentos, ARefusalTheClientDoesNotDescribeIsToldPerTitle) {
    // Only the token in the settings changes while the simulators keep theirs. The platform can
    // therefore be reached and answers each title, unlike in the test where nothing listens.
    configurarPlataforma(producao.baseUrl(), sandbox.baseUrl(), "token-errado");
    host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (9951, 9952)"));
    selecionar({9951, 9952});
    seguimentos(false).aposResolucao();
    // Compares the full list, so one red line per title is expected, in the order of the titles
    // and with no general line beside them.
    EXPECT_EQ(textos(clRed), QStringList({QStringLiteral("Boleto com título nosso número 8501 não foi incluído na "
                                                         "plataforma PlugBoleto."),
                                          QStringLiteral("Boleto com título nosso número 8502 não foi incluído na "
                                                         "plataforma PlugBoleto.")}));
    EXPECT_TRUE(producao.slips().empty());
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_fin.titulo_receber_boleto where "
                                         "sequencial_titulo_receber in (8501, 8502)"))
                  .toInt(),
              0);
}

TEST_F(FollowupsSeguimentos, TheDocumentManagerCentreOpensOnlyTheFirstStoredSlip) {
    host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (9951, 9952)"));
    selecionar({9951, 9952});
    // The second argument chooses the document-manager centre, which writes its own opening line;
    // no line with the native centre's prefix may appear.
    seguimentos(false, true).processarBoletosPlugBoleto();
    EXPECT_TRUE(textos(clRed).isEmpty()) << textos(clRed).join('\n').toStdString();
    EXPECT_GE(indice(QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...")), 0);
    EXPECT_EQ(indice(QStringLiteral("Integração PlugBoleto.")), -1);
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_fin.titulo_receber_boleto where "
                                         "sequencial_titulo_receber in (8501, 8502)"))
                  .toInt(),
              2);
    // Two slips are stored but only one request reaches the shell, and its content is the slip of
    // prd100001 alone. The native centre merges both into one document instead.
    ASSERT_EQ(shell.pedidos.size(), 1);
    EXPECT_EQ(shell.pedidos.first().verbo, QStringLiteral("open"));
    EXPECT_EQ(shell.pedidos.first().conteudo,
              QByteArray::fromStdString(hostsim::PlugBoletoSimulator::pdfFor("prd100001")));
}

// The document-manager centre's own titles: those of the notes' sales orders, whatever the
// note's situation and whether the account and species have a platform collection parameter;
// its inclusion passes the certificate check without one.
TEST_F(FollowupsSeguimentos, TheDocumentManagerCentreListsTheTitlesOfTheNotesOrders) {
    // Takes away what ties the titles to the native road: the notes' authorisation, the account's
    // collection through the platform and the link from title to output note. What remains is the
    // sales order, which is enough for the document-manager centre.
    for (const char* sql : {
             "update kevra_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal in (9951, 9952)",
             "update kevra_fin.parametros_cobranca set tipo_cobranca_conta = 'B' where sequencial_conta_corrente = "
             "8500",
             "update kevra_fin.relacionamento_titulo_receber set sequencial_nota_saida = null where "
             "sequencial_titulo_receber in (8501, 8502)",
         })
        host.exec(QString::fromUtf8(sql));
    // The native centre goes first because it must include nothing; the titles then still have no
    // slip when the document-manager centre takes them. The simulator's count runs on through both
    // rounds, from 0 to 2.
    for (bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "manager" : "native");
        linhas.clear();
        selecionar({9951, 9952});
        EXPECT_EQ(seguimentos(false, manager).tipoRemessaBoleto(), manager ? "PG" : "SM");
        // The selection is set again, so this step does not depend on what the one before left of
        // the list.
        selecionar({9951, 9952});
        seguimentos(false, manager).processarBoletosPlugBoleto();
        EXPECT_TRUE(textos(clRed).isEmpty()) << textos(clRed).join('\n').toStdString();
        EXPECT_EQ(producao.slips().size(), manager ? 2u : 0u);
        // With no title to take, the native centre writes nothing at all, not even its opening
        // line.
        EXPECT_EQ(linhas.empty(), !manager);
    }
    EXPECT_EQ(consulta(QStringLiteral("select id_integracao_plugboleto from kevra_fin.titulo_receber where "
                                      "sequencial_titulo_receber in (8501, 8502) order by 1")),
              QStringLiteral("prd100001\nprd100002"));
}

// tipoRemessaBoleto() gives "PG" for the platform, "SM" for the host's own slips, or else the
// account's remittance kind.
TEST_F(FollowupsSeguimentos, WhichRoadTheSlipsOfTheNotesTake) {
    struct Caso {
        const char* nome;
        const char* preparo;
        const char* tipo;
    };
    // Each preparation starts from a state that gives "PG" and changes one condition. The
    // account's kind counts only when titles were found and it has no platform id: with the titles
    // settled the answer is "SM", although the account still says CNAB400.
    const Caso casos[] = {
        {"an account on the platform", "", "PG"},
        {"an account without the platform's id takes its remittance kind",
         "update kevra_fin.conta_corrente set id_conta_plugboleto = null, tipo_remessa = 'PA' where "
         "sequencial_conta_corrente = 8500",
         "PA"},
        {"an empty remittance kind is the host's own slips",
         "update kevra_fin.conta_corrente set id_conta_plugboleto = null, tipo_remessa = null where "
         "sequencial_conta_corrente = 8500",
         "SM"},
        {"titles that do not collect through the platform",
         "update kevra_fin.parametros_cobranca set tipo_cobranca_conta = 'B' where sequencial_conta_corrente = 8500",
         "SM"},
        {"a settled title",
         "update kevra_fin.titulo_receber set data_baixa = sysdate where sequencial_titulo_receber in "
         "(8501, 8502)",
         "SM"},
        {"notes not authorised", "update kevra_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal in (9951, 9952)",
         "SM"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The four updates put the whole starting state back, so the cases do not depend on their
        // order. The kind CNAB400 set here also shows that an account with a platform id gives
        // "PG" whatever its kind.
        host.exec(
            QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (9951, 9952)"));
        host.exec(
            QStringLiteral("update kevra_fin.conta_corrente set id_conta_plugboleto = 'pb-conta-8500', "
                           "tipo_remessa = 'CNAB400' where sequencial_conta_corrente = 8500"));
        host.exec(
            QStringLiteral("update kevra_fin.parametros_cobranca set tipo_cobranca_conta = 'P' where "
                           "sequencial_conta_corrente = 8500"));
        host.exec(
            QStringLiteral("update kevra_fin.titulo_receber set data_baixa = null where "
                           "sequencial_titulo_receber in (8501, 8502)"));
        // The first case prepares nothing, and an empty text is not a statement to run.
        if (*c.preparo)
            host.exec(QString::fromUtf8(c.preparo));
        // Asks on both pages, each time with another note of the same load, and expects the same
        // road.
        for (bool romaneio : {true, false}) {
            selecionar({romaneio ? 9951 : 9952});
            EXPECT_EQ(seguimentos(romaneio).tipoRemessaBoleto(), QString::fromLatin1(c.tipo));
        }
    }
}

TEST_F(FollowupsSeguimentos, OnlyTitlesWithoutANossoNumeroAreNumbered) {
    host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (9951, 9952)"));
    // A lone '.' counts as no number, so title 8501 is numbered by the step.
    host.exec(
        QStringLiteral("update kevra_fin.titulo_receber set numero_titulo_banco = '.' where "
                       "sequencial_titulo_receber = 8501"));
    // A real number with leading zeros, which must stay exactly as it is.
    host.exec(
        QStringLiteral("update kevra_fin.titulo_receber set numero_titulo_banco = '00077' where "
                       "sequencial_titulo_receber = 8502"));
    selecionar({9951, 9952});
    seguimentos(false).processarBoletosPlugBoleto();
    // The column holds text, so '00077' of title 8502 sorts before the new '8501' of title 8501,
    // and the lines come in the reverse order of the titles.
    EXPECT_EQ(consulta(QStringLiteral("select numero_titulo_banco from kevra_fin.titulo_receber where "
                                      "sequencial_titulo_receber in (8501, 8502) order by 1")),
              QStringLiteral("00077\n8501"));
    // Numbered here or before, both titles must reach the platform.
    EXPECT_EQ(producao.slips().size(), 2u);
}

TEST_F(FollowupsSeguimentos, WhichLoadsGoToTripMonitoring) {
    // preparo breaks one condition, and enviada tells whether the service must still hear of the
    // load.
    struct Caso {
        const char* nome;
        const char* preparo;
        bool enviada;
    };
    const Caso casos[] = {
        {"every note invoiced", "", true},
        {"a note still pending", "update kevra_mat.nota_saida set situacao = 'G' where sequencial_nota_saida = 31",
         false},
        // The SOAP send counts a note without a situation as pending too (the form's loads do not).
        {"a note without situation", "update kevra_mat.nota_saida set situacao = null where sequencial_nota_saida = 31",
         false},
        {"already sent", "update kevra_ven.romaneio set status_monitoramento = 'A' where sequencial_romaneio = 30",
         false},
        {"carrier without monitoring",
         "update kevra_ven.transportadora set utiliza_sistema_monitoramento = 0 where sequencial_transportadora = 1",
         false},
    };
    // Brings load 30 back to a state that can be sent: all its notes invoiced, its trip not sent,
    // and the carriers in monitoring. Without this a case that sends would leave status 'A' and
    // block the ones after it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'I' where sequencial_romaneio = 30"));
        host.exec(
            QStringLiteral("update kevra_ven.romaneio set status_monitoramento = 'P' where sequencial_romaneio = 30"));
        host.exec(QStringLiteral("update kevra_ven.transportadora set utiliza_sistema_monitoramento = 1"));
        if (*c.preparo)
            host.exec(QString::fromUtf8(c.preparo));
        ravex.setAnswer(hostsim::RavexSoapSimulator::Answer::Accepted);
        // The simulator keeps its requests across the cases, so only growth beyond this number
        // belongs to the current one.
        const size_t antes = ravex.received().size();
        // Only note 30 is selected, yet a pending note 31 holds the trip back: the step looks at
        // all notes of the load, not just the selected ones.
        selecionar({30});
        seguimentos().enviarXMLViagemMonitoramento();
        EXPECT_EQ(ravex.received().size() > antes, c.enviada);
    }
}

// The form's layouts run for the loads handed over under key 14, not for the notes' loads of
// key 1; the step opens with its own line and a blank line goes before each load.
TEST_F(FollowupsSeguimentos, TheTripMonitoringFormRunsForTheLoadsOfKey14) {
    host.exec(QStringLiteral("update kevra_ven.parametros set layout_integracao = 'T' where codigo_empresa = 1"));
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'I' where sequencial_romaneio = 30"));
    // Fills key 1 with notes of a load that is ready to go, so a step that read this key by
    // mistake would register a trip in the first half.
    selecionar({30, 31});
    LimpaClausulaIn(14);
    seguimentos().integrarMonitoramentoViagem();
    EXPECT_TRUE(linhas.empty()) << "no load under key 14";
    EXPECT_TRUE(trafegus.trips().empty());

    // The same step, with key 14 as the only difference, now registers the trip.
    InsereClausulaIn(14, 30);
    seguimentos().integrarMonitoramentoViagem();
    LimpaClausulaIn(14);
    // Guards the fixed positions read below: the opening line, the spacer, and at least one line
    // of the integration itself.
    ASSERT_GE(linhas.size(), 3u);
    EXPECT_EQ(linhas[0].texto, QStringLiteral("Iniciando Integração"));
    EXPECT_EQ(linhas[0].cor, clBlack);
    EXPECT_EQ(linhas[1].texto, QStringLiteral(" "));
    EXPECT_EQ(linhas[1].cor, clBlack);
    EXPECT_EQ(trafegus.trips().size(), 1u);
    EXPECT_GE(indice(QStringLiteral("Envio da Integração Concluída!")), 2) << textos(clRed).join('\n').toStdString();
}

// The demo's company 4 follows its trips on the SMP layout: after a send on the document-manager
// centre's romaneio page its load 8640, handed over under key 14, gets its SMP.
TEST_F(FollowupsSeguimentos, TheDemoCompanyOnTheSmpLayoutRegistersItsLoadAfterASend) {
    hostsim::SmpSimulator smp{4711};
    // Writes over the settings of the fixture, because this layout needs an address that they do
    // not hold. The simulator is local to the test, so the address is known only now.
    const QString ini = pasta.filePath(QStringLiteral("kevra_mdfe.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Integracoes]\nAplicacaoTrafegus=417\nApisulLogEndereco=" + QByteArray::fromStdString(smp.url()) + "\n");
    f.close();
    InstallationSettings::setFileName(ini);
    // Built by hand because seguimentos() is fixed to company 1 and does not set the list of the
    // form's layouts.
    TContextoSeguimentos c;
    c.exibirLog = [this](const QString& t, TColor cor) { linhas.push_back({t, cor}); };
    c.codigoEmpresa = 4;
    c.paginaRomaneio = true;
    c.layoutsFormularioMonitoramento = {QStringLiteral("T"), QStringLiteral("A")};
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 8640);
    TSeguimentosNFe(c).integrarMonitoramentoViagem();
    LimpaClausulaIn(14);
    // Gathers the lines of every colour for the failure messages, since the reason for a missing
    // trip may stand in any of them.
    QStringList todas;
    for (const LinhaSeguimento& l : linhas)
        todas << l.texto;
    ASSERT_GE(linhas.size(), 2u) << todas.join('\n').toStdString();
    EXPECT_EQ(linhas[0].texto, QStringLiteral("Iniciando Integração"));
    EXPECT_GE(indice(QStringLiteral("Envio da Integração Concluída!")), 1) << todas.join('\n').toStdString();
    // One request for the one load; the id stored in its row below shows that the answer was taken
    // over as well.
    EXPECT_EQ(smp.received().size(), 1u);
    EXPECT_FALSE(
        host.scalar(
                QStringLiteral("select id_integracao_apisul from kevra_ven.romaneio where sequencial_romaneio = 8640"))
            .isNull());
}

// Only a note still being generated ("G") holds its load back; a note without a situation does not.
TEST_F(FollowupsSeguimentos, ANoteWithoutSituationDoesNotHoldItsLoadBack) {
    host.exec(QStringLiteral("update kevra_ven.parametros set layout_integracao = 'T' where codigo_empresa = 1"));
    // Sets all notes of the load to 'G', so nothing of it can go yet.
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'G' where sequencial_romaneio = 30"));
    InsereClausulaIn(14, 30);
    seguimentos().integrarMonitoramentoViagem();
    EXPECT_TRUE(trafegus.trips().empty()) << "a note being generated holds the load";
    // Key 14 still holds load 30, so the second call differs only in the situation of the notes:
    // 'G' held the load, null lets it go.
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = null where sequencial_romaneio = 30"));
    seguimentos().integrarMonitoramentoViagem();
    LimpaClausulaIn(14);
    EXPECT_EQ(trafegus.trips().size(), 1u);
    const int i = indice(QStringLiteral("Envio da Integração Concluída!"));
    // Both bounds are asserted because the next line reads the entry after this one; without them
    // a missing line would lead to a wrong or invalid index.
    ASSERT_GE(i, 0);
    ASSERT_LT(i + 1, int(linhas.size()));
    EXPECT_EQ(linhas[size_t(i) + 1].cor, clGreen) << "the form's progress follows in green";
}

// The centres call the SOAP trip steps whatever the company's layout; the client answers a
// company of another layout with an empty refusal, which the centre writes as a bare red
// "Erro: ". Nothing reaches the service and the load stays as it was.
TEST_F(FollowupsSeguimentos, ACompanyOfAnotherLayoutGetsABareErrorLineFromEachSoapTripStep) {
    host.exec(QStringLiteral("update kevra_ven.parametros set layout_integracao = 'T' where codigo_empresa = 1"));
    selecionar({30});
    seguimentos().enviarXMLViagemMonitoramento();
    ASSERT_GE(indice(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: 30")), 0);
    // The text after the colon is empty, but the line is not blank and so textos() keeps it.
    // Exactly one such line is expected.
    EXPECT_EQ(textos(clRed), QStringList{QStringLiteral("Erro: ")});
    EXPECT_EQ(host.scalar(QStringLiteral("select status_monitoramento from kevra_ven.romaneio where "
                                         "sequencial_romaneio = 30"))
                  .toString(),
              QStringLiteral("P"));
    linhas.clear();
    // The cancellation looks for a load whose trip was sent and whose notes are cancelled, so both
    // are set here by hand; the send above left the status at 'P'.
    host.exec(
        QStringLiteral("update kevra_ven.romaneio set status_monitoramento = 'A' where sequencial_romaneio = 30"));
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'C' where sequencial_romaneio = 30"));
    seguimentos().cancelarIntegracaoViagem();
    ASSERT_GE(indice(QStringLiteral("Iniciando o cancelamento da Integração da Viagem...")), 0);
    EXPECT_EQ(textos(clRed), QStringList{QStringLiteral("Erro: ")});
    // Checked once at the end and valid for both steps, since the simulator keeps all it receives.
    EXPECT_TRUE(ravex.received().empty());
    EXPECT_EQ(host.scalar(QStringLiteral("select status_monitoramento from kevra_ven.romaneio where "
                                         "sequencial_romaneio = 30"))
                  .toString(),
              QStringLiteral("A"));
}

// The demo's load 9950: its trip goes with its notes, and goes away once the last of them is
// cancelled in the books (the host cancels the output note with it).
TEST_F(FollowupsSeguimentos, TheDemoLoadsTripIsCancelledWithItsLastNote) {
    // Cancels through the database package, as the host does, instead of setting the situation
    // directly, so the output note follows its invoice. Clear() passes the two optional parameters
    // as null.
    const auto cancelarNosLivros = [](int nota) {
        auto q =
            NovaConsulta({QStringLiteral("begin kevra_nfe.pkg_nota_fiscal.cancelar_nfe(:id_nota, 0, "
                                         "'Pedido cancelado', '17/12/2026', 'Cliente', :recepcao, :pedido); end;")});
        q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(nota);
        q->ParamByName(QStringLiteral("recepcao"))->Clear();
        q->ParamByName(QStringLiteral("pedido"))->Clear();
        q->ExecSQL();
    };
    // Reads the row again at each call, so the same name serves before and after the
    // cancellations.
    const auto status = [this] {
        return host
            .scalar(
                QStringLiteral("select status_monitoramento from kevra_ven.romaneio where sequencial_romaneio = 9950"))
            .toString();
    };
    selecionar({9951, 9952});
    seguimentos().enviarXMLViagemMonitoramento();
    // Asserted, because without a registered trip the cancellations below would have nothing to
    // prove.
    ASSERT_EQ(status(), QStringLiteral("A")) << textos(clRed).join('\n').toStdString();
    ASSERT_EQ(ravex.trips().size(), 1u);
    cancelarNosLivros(9951);
    // Only the note just cancelled is selected; the step itself must find that note 9952 of the
    // same load still stands.
    selecionar({9951});
    seguimentos().aposCancelamentos();
    EXPECT_EQ(ravex.trips().size(), 1u) << "note 9952 still stands";
    cancelarNosLivros(9952);
    selecionar({9952});
    seguimentos().aposCancelamentos();
    // The service has lost the trip and the row reads 'C', so both sides agree that it is gone.
    EXPECT_TRUE(ravex.trips().empty());
    EXPECT_EQ(status(), QStringLiteral("C"));
}

TEST_F(FollowupsSeguimentos, ACancelledLoadCancelsItsTripUnderTheMasterLoad) {
    selecionar({30});
    // Registers the trip first, since a cancellation needs one to cancel.
    seguimentos().enviarXMLViagemMonitoramento();
    ASSERT_EQ(ravex.trips().size(), 1u);
    // While one note is still invoiced the trip stays.
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'C' where sequencial_nota_saida = 30"));
    // The selection is still note 30, now cancelled, while note 31 keeps the trip alive.
    seguimentos().aposCancelamentos();
    EXPECT_EQ(ravex.trips().size(), 1u);
    // Cancels every note still on load 30, note 31 included, before that one is moved to the other
    // load.
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'C' where sequencial_romaneio = 30"));
    // A transshipment load of the same trip stands for its master load.
    host.exec(
        QStringLiteral("insert into kevra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, "
                       "transbordo_carga, sequencial_romaneio_mestre, sequencial_transportadora) values (9990, 1,"
                       " sysdate, 1, 30, 1)"));
    // From here note 31 leads to load 9990, and only the master link of that load leads back to
    // 30. The trip was registered as 30, so it must be cancelled, and the status set, under that
    // number.
    host.exec(
        QStringLiteral("update kevra_mat.nota_saida set sequencial_romaneio = 9990 where sequencial_nota_saida = 31"));
    selecionar({31});
    seguimentos().aposCancelamentos();
    EXPECT_TRUE(ravex.trips().empty());
    EXPECT_GE(indice(QStringLiteral("Integração Viagem Cancelada! ")), 0);
    EXPECT_EQ(host.scalar(QStringLiteral("select status_monitoramento from kevra_ven.romaneio where "
                                         "sequencial_romaneio = 30"))
                  .toString(),
              QStringLiteral("C"));
}

// Supplier Pay: the customer of note 30 is financed through it; note 31's is not.
TEST_F(FollowupsSeguimentos, SupplierPayCallsTheirPackageWithTheirLines) {
    host.exec(QStringLiteral("update kevra_fin.cliente set forma_analise_credito = 2 where codigo_cliente = 20"));
    host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (30, 31)"));
    // A row in this table makes the package refuse this operation for this note; the other
    // operations go through.
    host.exec(
        QStringLiteral("insert into kevra_ven.supplier_pay_recusa (id_nota_fiscal, operacao, mensagem) values "
                       "(30, 'SOLICITARBOLETOS', 'Limite de crédito excedido')"));
    selecionar({30, 31});
    // One service is kept for the whole test, and its lines and ids gather in the fixture across
    // the steps.
    TSeguimentosNFe s = seguimentos();
    s.supplierPayValidarPreAutorizacao();
    s.supplierPayEnviarFaturamento();
    s.supplierPaySolicitarBoletos();
    // Sorted by the id of the log, so the list gives the calls in the order they were made.
    auto log =
        NovaConsulta({QStringLiteral("select operacao, id_nota_fiscal from kevra_ven.supplier_pay_log order by "
                                     "id_supplier_pay_log")});
    log->Open();
    QStringList chamadas;
    for (; !log->Eof(); log->Next())
        chamadas << log->Fields().at(0)->AsString() + QLatin1Char(' ') + log->Fields().at(1)->AsString();
    // Three steps ran but two calls are logged: the refused request for slips shows up as a red
    // line instead. Note 31 appears nowhere, as its customer is not financed.
    EXPECT_EQ(chamadas,
              QStringList({QStringLiteral("REVALIDARPREAUTORIZACAO 30"), QStringLiteral("ENVIARFATURAMENTO 30")}));
    EXPECT_GE(indice(QStringLiteral("Supplier Pay - Pré-Autorizações - Ok")), 0);
    EXPECT_GE(indice(QStringLiteral("Supplier Pay - Faturamento OK")), 0);
    ASSERT_EQ(textos(clRed).size(), 1);
    EXPECT_TRUE(textos(clRed).first().contains(QStringLiteral("Limite de crédito excedido")));
    EXPECT_TRUE(emProcessamento.isEmpty()) << "a refused slip request leaves the note as it is";

    // A refused invoicing puts the note back in processing, for a later resolve.
    host.exec(
        QStringLiteral("insert into kevra_ven.supplier_pay_recusa (id_nota_fiscal, operacao) values "
                       "(30, 'ENVIARFATURAMENTO')"));
    // The refusal row now exists, so the call that went through before fails this time. The list
    // was empty up to here, so note 30 is its only entry.
    s.supplierPayEnviarFaturamento();
    EXPECT_EQ(emProcessamento, QList<int>{30});
    // A refused pre-authorisation stops the send before its lot.
    host.exec(
        QStringLiteral("insert into kevra_ven.supplier_pay_recusa (id_nota_fiscal, operacao, mensagem) values "
                       "(30, 'REVALIDARPREAUTORIZACAO', 'Pré-autorização vencida')"));
    // Unlike the other refusals, this one reaches the caller as an exception, which lets the
    // caller stop before anything is sent.
    EXPECT_THROW(s.antesDoEnvio(), Exception);

    // The cancellation runs once for a cancelled note of an order with a transaction.
    host.exec(
        QStringLiteral("update kevra_ven.pedido set supplier_codigo_transacao = 'TX-1' where sequencial_pedido = 30"));
    host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set data_cancelamento = sysdate where id_nota_fiscal = 30"));
    linhas.clear();
    // Called twice on purpose: the second call must find the cancellation done and add nothing to
    // the package's log.
    s.aposCancelamentoNota(30);
    s.aposCancelamentoNota(30);
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_ven.supplier_pay_log where operacao = "
                                         "'CANCELARFATURAMENTO'"))
                  .toInt(),
              1);
    // The log was cleared just before, so position 1 means that exactly one line comes ahead of
    // the success line.
    EXPECT_EQ(indice(QStringLiteral("Supplier Pay - Cancelamento Ok")), 1);
}

TEST_F(FollowupsSeguimentos, AFailedCardCaptureLeavesItsLineAndThePaymentAsItWas) {
    // The species is a card species but names no integration, unlike the one FollowupsCartao sets
    // up, so the capture has no service to call.
    for (const char* sql : {
             "insert into kevra_fin.especie_cobranca (id_especie_cobranca, descricao, tipo, tipo_integracao_api) "
             "values "
             "(9990, 'Cartão de crédito', 'CT', 1)",
             "update kevra_ven.pedido set id_especie_cobranca = 9990, cartao_situacao = 'A' where sequencial_pedido = "
             "30",
             "update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = 30",
         })
        host.exec(QString::fromUtf8(sql));
    // Note 31 is selected too, but its order has no card species, so it must not appear among the
    // notes put back.
    selecionar({30, 31});
    seguimentos().capturarTransacoesCartao();
    EXPECT_GE(indice(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...")), 0);
    EXPECT_EQ(indice(QStringLiteral("Integração Vendas Cartão - Transação OK")), -1);
    EXPECT_EQ(textos(clRed).size(), 1);
    EXPECT_EQ(emProcessamento, QList<int>{30}) << "back in processing, so a resolve captures again";
    EXPECT_EQ(host.scalar(QStringLiteral("select cartao_situacao from kevra_ven.pedido where sequencial_pedido = 30"))
                  .toString(),
              QStringLiteral("A"));
    // A capture that did not take place must leave no 'V' row, just as the order keeps its
    // situation 'A'.
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_ven.historico_transacao_cartao where "
                                         "sequencial_pedido = 30 and operacao = 'V'"))
                  .toInt(),
              0);
}

// The card sales of the selection against the checkout fake: order 30 of note 30 (authorised,
// 100,00) pays by a card species of the checkout; the checkout reads the payment as pending, so
// the history the consultation judges is the one stored.
class FollowupsCartao : public FollowupsSeguimentos {
protected:
    void SetUp() override {
        FollowupsSeguimentos::SetUp();
        // Replaces the settings that the base fixture wrote: the slip platform is not needed here,
        // while the role password and the CA file are, the latter because the checkout also speaks
        // TLS with the tests' own certificate.
        const QString ini = pasta.filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("[Instalacao]\nSenhaPapel=" + hostsim::DatabaseRoles::demoRolePassword().toStdString() +
                 "\n[Integracoes]\nCertificadosConfiaveis=" + certs.caFile + "\nTempoLimiteRest=5000\n")
                    .c_str());
        f.close();
        InstallationSettings::setFileName(ini);
        // The card client works through the shared data module, so that module gets a connection
        // to the same test database.
        modulo.Database1->DatabaseName = QStringLiteral("Data_Base_Modulo");
        modulo.Database1->SetParams({QStringLiteral("SERVER NAME=") + host.uri(), QStringLiteral("USER NAME=DEMO"),
                                     QStringLiteral("PASSWORD=")});
        // DataModule_Library is global: the old pointer is kept for TearDown, which must put it
        // back because modulo dies with this fixture.
        anterior = DataModule_Library;
        DataModule_Library = &modulo;
        // The stored address ends in /api/public and the paths below are relative to it: with
        // v2/orders and order ORD-30, the request goes to /api/public/v2/orders/ORD-30, the path
        // scripted further down.
        host.exec(QStringLiteral("insert into kevra_mat.integracao_api (id_integracao_api, nome, url, usuario, senha)"
                                 " values (902, 'Cielo Checkout', :url, 'cli', 'segredo')"),
                  {p("url", QString::fromStdString(checkout.baseUrl()) + QStringLiteral("/api/public"))});
        int id = 9021;
        for (const char* r :
             {"Token|v2/token", "ConsultarPagamentoCheckoutOrderNumber|v2/orders", "CapturarTransacao|v2/orders"}) {
            // Each entry holds the resource name and its path, split at "|"; the ids run from 9021
            // to 9023.
            const QStringList partes = QString::fromLatin1(r).split(QLatin1Char('|'));
            host.exec(QStringLiteral("insert into kevra_mat.integracao_recurso (id_integracao_recurso,"
                                     " id_integracao_api, nome_recurso, stored_procedure) values (%1, 902, '%2', '%3')")
                          .arg(id++)
                          .arg(partes[0], partes[1]));
        }
        // Order 30 gets a species tied to integration 902 and an order number for the checkout,
        // and its note the value 100, which the consultation compares with the authorised amount.
        for (const char* sql : {
                 "insert into kevra_fin.especie_cobranca (id_especie_cobranca, descricao, tipo, tipo_integracao_api,"
                 " id_integracao_api) values (9990, 'Cartão de crédito', 'CT', 1, 902)",
                 "update kevra_ven.pedido set id_especie_cobranca = 9990, cartao_situacao = 'A', order_number_link ="
                 " 'ORD-30' where sequencial_pedido = 30",
                 "update kevra_nfe.nota_fiscal set situacao = 'A', valor_total = 100 where id_nota_fiscal = 30",
             })
            host.exec(QString::fromUtf8(sql));
        checkout.peer().script("GET", "/api/public/v2/orders/ORD-30",
                               {200, R"({"orderNumber":"ORD-30","payment":{"status":"Pending"}})"});
        selecionar({30, 31});
    }
    // The global pointer goes back before the base fixture is taken down, so nothing that runs
    // later can reach a module about to be destroyed.
    void TearDown() override {
        DataModule_Library = anterior;
        FollowupsSeguimentos::TearDown();
    }

    // Takes the certificate files from the base fixture, whose members are built before those of
    // this class.
    hostsim::CheckoutSimulator checkout{"cli", "segredo", certs.serverCertFile, certs.serverKeyFile};
    TDataModule_Library modulo{nullptr};
    TDataModule_Library* anterior = nullptr;
};

// The first rule that holds decides, on the newest 'F' row: an authorisation whose validity
// has run out (or none at all), a status other than paid or authorised, a note above the
// authorised value (both amounts "#,##0.00"); an authorised payment of the note's value passes
// without a line.
TEST_F(FollowupsCartao, TheConsultationJudgesTheNewestAuthorisation) {
    const struct {
        const char* caso;
        const char* historico;  // values (vigencia, status, valor) of the 'F' row; null: none
        const char* linha;      // the red line; null: none
    } casos[] = {
        {"no history", nullptr, "A Pré Autorização do Cartão de Crédito do Pedido 30 expirou!"},
        {"validity over", "to_date('01/01/2000', 'dd/mm/yyyy'), 7, 100",
         "A Pré Autorização do Cartão de Crédito do Pedido 30 expirou!"},
        {"denied", "to_date('01/01/2099', 'dd/mm/yyyy'), 3, 100",
         "A Pré Autorização do Cartão de Crédito do Pedido 30 está com status (Negado)"},
        {"a cent short", "to_date('01/01/2099', 'dd/mm/yyyy'), 7, 99.99",
         "O Valor da Nota Fiscal (100,00) ultrapassa o valor Pré Autorizado no Cartão de Crédito (99,99)"},
        {"paid in full", "to_date('01/01/2099', 'dd/mm/yyyy'), 2, 100", nullptr},
        {"authorised in full", "to_date('01/01/2099', 'dd/mm/yyyy'), 7, 100", nullptr},
    };
    // The cases share the database and the log, so each starts by deleting the history of order 30
    // and later clears both lists.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        host.exec(QStringLiteral("delete from kevra_ven.historico_transacao_cartao where sequencial_pedido = 30"));
        // An older row that would pass, under the newest one judged.
        host.exec(QStringLiteral(
            "insert into kevra_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido,"
            " operacao, data, vigencia_autorizacao, status, valor) values (30001, 30, 'F', to_date('01/01/2001',"
            " 'dd/mm/yyyy'), to_date('01/01/2099', 'dd/mm/yyyy'), 7, 500)"));
        // The older row from 2001 would pass, valid until 2099 with 500 against a note of 100, so
        // a judgement on the wrong row would show. When the case wants no history, that older row
        // has to go as well.
        if (c.historico)
            host.exec(QStringLiteral(
                          "insert into kevra_ven.historico_transacao_cartao (id_historico_transacao_cartao,"
                          " sequencial_pedido, operacao, data, vigencia_autorizacao, status, valor) values (30002, 30,"
                          " 'F', to_date('01/01/2002', 'dd/mm/yyyy'), %1)")
                          .arg(QLatin1String(c.historico)));
        else
            host.exec(QStringLiteral("delete from kevra_ven.historico_transacao_cartao where sequencial_pedido = 30"));
        linhas.clear();
        emProcessamento.clear();
        seguimentos().consultarPagamentosCartao();
        EXPECT_GE(indice(QStringLiteral("Integração Vendas Cartão - Consultando Pagamento ...")), 0);
        // A red line and the return to processing go together: a refused payment gives exactly one
        // of each, an accepted one neither.
        if (c.linha) {
            EXPECT_EQ(textos(clRed), QStringList{QString::fromUtf8(c.linha)});
            EXPECT_EQ(emProcessamento, QList<int>{30});
        } else {
            EXPECT_TRUE(textos(clRed).isEmpty()) << textos(clRed).join('\n').toStdString();
            EXPECT_TRUE(emProcessamento.isEmpty());
        }
    }
}

// The card lines name the note by its own species and number, not by the species its invoice
// carries.
TEST_F(FollowupsCartao, TheCardLinesNameTheNoteBySpeciesAndNumber) {
    // The invoice and its output note get different species, so the text of the line shows which
    // of the two was read: "NFE", not "NF".
    host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set especie = 'NFE' where id_nota_fiscal = 30"));
    host.exec(QStringLiteral("update kevra_mat.nota_saida set especie = 'NF' where id_nota_fiscal = 30"));
    const QString documento =
        QStringLiteral("NFE ") +
        host.scalar(QStringLiteral("select numero_documento from kevra_nfe.nota_fiscal where id_nota_fiscal = 30"))
            .toString();
    // Capture and consultation write to the same log, so the comparison covers both opening lines
    // at once. Only the black lines are compared; what either step reports in another colour does
    // not matter here.
    seguimentos().capturarTransacoesCartao();
    seguimentos().consultarPagamentosCartao();
    EXPECT_EQ(textos(clBlack).join(QLatin1Char('\n')),
              QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...") + documento +
                  QStringLiteral("\nIntegração Vendas Cartão - Consultando Pagamento ...") + documento);
}

// A failed traceability send writes no line of its own: its green line is missing.
TEST_F(FollowupsSeguimentos, AFailedTraceabilitySendLeavesOutItsGreenLine) {
    // Brings in the data of the traceability tests; note 800 belongs to load 80, whose notes are
    // then set as invoiced.
    monitoramento::executarScript(host, QStringLiteral("safetrace.sql"));
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'I' where sequencial_romaneio = 80"));
    // No vendor library beside the host program: the send cannot reach the service.
    os::setHostProgramFolder(pasta.path());
    selecionar({800});
    seguimentos().enviarXMLSafeTrace();
    // The program folder is shared by the whole process, so it is reset before the checks and does
    // not stay set for later tests.
    os::setHostProgramFolder(QString());
    EXPECT_GE(indice(QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: 80")), 0);
    EXPECT_EQ(indice(QStringLiteral("Envio do XML Concluído!")), -1);
    EXPECT_TRUE(textos(clRed).isEmpty()) << textos(clRed).join('\n').toStdString();
}

TEST_F(FollowupsSeguimentos, APresumedCreditCompanyIsOne) {
    // Company 1 has no row with this setting yet and counts as 0; the row inserted next, with the
    // flag at 1, turns the answer to 1.
    EXPECT_EQ(TSeguimentosNFe::enviaGrupoCreditoPresumido(1), 0);
    host.exec(
        QStringLiteral("insert into kevra_fis.parametro_livros (codigo_empresa, envia_grupo_cred_presumido_xml) "
                       "values (1, 1)"));
    EXPECT_EQ(TSeguimentosNFe::enviaGrupoCreditoPresumido(1), 1);
}

}  // namespace

namespace {

// Opens a list of notes that the caller owns. The cache mode is set before Open, and it decides
// whether edits stay in the list or go through to the table. Another query can be given, for rows
// that the table does not hold.
std::unique_ptr<TQuery> notasDoLote(bool cache, const char* sql = nullptr) {
    auto q = NovaConsulta({QString::fromLatin1(
        sql ? sql
            : "select id_nota_fiscal, numero_documento, serie, chave_acesso from kevra_nfe.nota_fiscal"
              " where id_nota_fiscal in (30, 31) order by 1")});
    q->CachedUpdates = cache;
    q->Open();
    return q;
}

// Moves the list to the note and gives "number/series key", such as "4711/2" followed by the
// access key, or a fixed text when the list lacks the note. As it moves the cursor, a caller that
// needs a certain row must locate it again.
QString numeracao(TQuery* q, int id) {
    if (!q->Locate(QStringLiteral("ID_NOTA_FISCAL"), id))
        return QStringLiteral("(sem a nota)");
    return q->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString() + QLatin1Char('/') +
           q->FieldByName(QStringLiteral("SERIE"))->AsString() + QLatin1Char(' ') +
           q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
}

}  // namespace

TEST_F(FollowupsSeguimentos, ANoteJoiningABatchShowsItsNumberInTheCachedLists) {
    // All three lists are opened before the update, so they hold the old number until something
    // refreshes them.
    auto lista = notasDoLote(true);
    auto selecao = notasDoLote(true);
    auto direta = notasDoLote(false);
    const QString antes = numeracao(direta.get(), 31);
    host.exec(
        QStringLiteral("update kevra_nfe.nota_fiscal set numero_documento = 4711, serie = '2', chave_acesso = "
                       "'41261211222333000181550020000047111915374027' where id_nota_fiscal = 31"));
    // The note to refresh is the current row of the first list, so it has to be placed there. The
    // second list is left on its first row, note 30, and must still get the new number on the row
    // of note 31.
    ASSERT_TRUE(selecao->Locate(QStringLiteral("ID_NOTA_FISCAL"), 31));
    TSeguimentosNFe::atualizarNumeracaoNota(selecao.get(), lista.get());
    const QString nova = QStringLiteral("4711/2 41261211222333000181550020000047111915374027");
    EXPECT_EQ(numeracao(selecao.get(), 31), nova);
    EXPECT_EQ(numeracao(lista.get(), 31), nova);
    EXPECT_NE(numeracao(lista.get(), 30), nova) << "only the note's own row";

    // A list that writes through to the table is left alone.
    ASSERT_TRUE(direta->Locate(QStringLiteral("ID_NOTA_FISCAL"), 31));
    // Without cached updates an edit would be written to the table, so the list keeps its old text
    // here. The second list may be null.
    TSeguimentosNFe::atualizarNumeracaoNota(direta.get(), nullptr);
    EXPECT_EQ(numeracao(direta.get(), 31), antes);

    // A note that no longer exists leaves both lists as they were.
    auto perdida =
        notasDoLote(true, "select 99999 id_nota_fiscal, 1 numero_documento, '1' serie, 'X' chave_acesso from dual");
    // The row comes from dual with an id that the table lacks, so there is no number to take over:
    // its own list keeps "1/1 X" and the other keeps the number given before.
    TSeguimentosNFe::atualizarNumeracaoNota(perdida.get(), lista.get());
    EXPECT_EQ(numeracao(perdida.get(), 99999), QStringLiteral("1/1 X"));
    EXPECT_EQ(numeracao(lista.get(), 31), nova);
}
