// The carrier e-mail of the loads of the sent notes: groups of ten notes per e-mail, one
// e-mail per address, the given notes' XML and DANFE attached.

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "HostDb.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/db/TField.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "shared/U_KEVRA.h"

namespace {

// The access key of the fixture note `id` (a real key, its check digit right).
QString chave(int id) {
    // The note number and the last argument both come from `id`, and the rest is fixed, so a test
    // can recompute the key of a note it seeded, and two ids never share one.
    return fiscal::AccessKey::compose(QStringLiteral("41"), QStringLiteral("2612"), QStringLiteral("11222333000181"),
                                      QStringLiteral("55"), QStringLiteral("1"), QString::number(id),
                                      QStringLiteral("1"), QString::number(id));
}

// Each test seeds carriers and loads straight into the host database, runs the real follow-up
// through `enviar`, then reads the queue tables back with `emails` and the log from `linhas`. Rows
// must be in place before `enviar`, as it queries the notes when called.
class FollowupsTransportadora : public testing::Test {
protected:
    void SetUp() override {
        // The run gets this folder as its temporary folder; a fatal failure here keeps the test
        // body from running without one.
        ASSERT_TRUE(pasta.isValid());
        // The default carrier has a text and two addresses, so one group of notes makes two
        // e-mails. Text 9951 is not inserted by this fixture and must already be in the database.
        transportadora(9960, 9951, {QStringLiteral("a@rapidos.com.br"), QStringLiteral("b@rapidos.com.br")});
    }

    // `id` serves as entity id, entity code and carrier number alike. A null `autoTexto` leaves
    // the carrier without a text, and an empty `emails` leaves it without an address.
    void transportadora(int id, const QVariant& autoTexto, const QStringList& emails) {
        host.exec(QStringLiteral("insert into kevra_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa,"
                                 " tipo_entidade, ativa) values (%1, %1, 'Transportes %1', 'J', 'J', 1)")
                      .arg(id));
        for (const QString& e : emails)
            host.exec(QStringLiteral("insert into kevra_ven.entidade_email (id_entidade, tipo, email, tipo_mail)"
                                     " values (%1, 'NF', '%2', 'NF')")
                          .arg(id)
                          .arg(e));
        // The text id is pasted into the SQL, so a null variant has to become the word `null`; its
        // empty string would leave a hole in the values list.
        host.exec(QStringLiteral("insert into kevra_ven.transportadora (sequencial_transportadora, id_entidade, "
                                 "mdfe_gerar, razao_social, enviar_email_transportadora, id_auto_texto) values (%1, %1,"
                                 " 0, 'Transportes Rápidos %1', 1, %2)")
                      .arg(id)
                      .arg(autoTexto.isNull() ? QStringLiteral("null") : autoTexto.toString()));
    }

    // Load `romaneio` of the carrier with `n` authorised notes numbered from `primeira`.
    void romaneio(int romaneio, int transportadora, int primeira, int n) {
        // The load number and this plate are what the subject is checked for: "Romaneio 9960 -
        // XYZ9A87".
        host.exec(QStringLiteral("insert into kevra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, "
                                 "placa_veiculo, sequencial_transportadora) values (%1, 1, sysdate, 'XYZ9A87', %2)")
                      .arg(romaneio)
                      .arg(transportadora));
        // `i` is the note's id and number and also its order and exit note, so 9961 with `n` = 23
        // fills 9961 to 9983. Two loads in one test need ranges that do not overlap.
        for (int i = primeira; i < primeira + n; ++i) {
            host.exec(
                QStringLiteral("insert into kevra_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, modelo, "
                               "numero_documento, serie, data_emissao, tipo_documento, situacao, forma_emissao,"
                               " valor_total, chave_acesso, arquivo_nfe) values (%1, 1, '55', %1, '1', sysdate, 1,"
                               " 'A', 1, 100, '%2', '<nfeProc>%1</nfeProc>')")
                    .arg(i)
                    .arg(chave(i)));
            // This row ties the note to its load. Its fixed date, weight and value are the ones
            // the first test looks for in the message.
            host.exec(QStringLiteral("insert into kevra_mat.nota_saida (sequencial_nota_saida, codigo_empresa, "
                                     "id_nota_fiscal, sequencial_pedido, sequencial_romaneio, nota_saida, data_emissao,"
                                     " peso_bruto, valor_total) values (%1, 1, %1, %1, %2, %1, to_date('15/12/2026',"
                                     " 'dd/mm/yyyy'), 12.5, 100)")
                          .arg(i)
                          .arg(romaneio));
        }
    }

    // `ids` is a comma-separated list pasted into the `in (...)` clause, so it must name at least
    // one note. These are the given notes; the load may hold others.
    void enviar(const QString& ids, bool comArquivos = true) {
        auto notas =
            NovaConsulta({QStringLiteral("select situacao, id_nota_fiscal, chave_acesso, arquivo_nfe, "
                                         "codigo_empresa from kevra_nfe.nota_fiscal where id_nota_fiscal in (") +
                          ids + QStringLiteral(") order by id_nota_fiscal")});
        notas->Open();
        TContextoSeguimentos c;
        // Only the text of a log line is kept; its colour is dropped. Lines pile up over several
        // calls in the same test.
        c.exibirLog = [this](const QString& t, TColor) { linhas << t; };
        // `QTemporaryDir::path()` ends without a slash, so one is added here.
        c.pastaTemporaria = pasta.path() + QLatin1Char('/');
        c.codigoEmpresa = 1;
        c.anexosEmailTransportadora = comArquivos;
        // Writes a small file holding the key where the DANFE would be exported, so no printing is
        // needed.
        c.exportarDanfe = [this](TQuery* nota, const QString& pdf) {
            // Throws before the file is opened, so a simulated failure leaves no partial PDF. The
            // flag is read at export time, so setting it any time before `enviar` is enough.
            if (falharDanfe)
                throw Exception(QStringLiteral("impressora de PDF indisponível"));
            QFile f(pdf);
            f.open(QIODevice::WriteOnly);
            f.write("%PDF " + nota->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString().toLatin1());
        };
        TSeguimentosNFe(c).EnviarEmailTransportadora(notas.get());
    }

    struct Email {
        QString destino;
        QString assunto;
        QString mensagem;
        QStringList anexos;
    };
    // Returns the queued e-mails in id order, which the tests rely on when they index the result.
    // It also checks the sender of every row it reads.
    std::vector<Email> emails() {
        std::vector<Email> r;
        auto q =
            NovaConsulta({QStringLiteral("select id_notificacao, destinatario, assunto, mensagem, remetente from "
                                         "kevra.notificacao order by id_notificacao")});
        q->Open();
        for (; !q->Eof(); q->Next()) {
            Email e{q->FieldByName(QStringLiteral("DESTINATARIO"))->AsString(),
                    q->FieldByName(QStringLiteral("ASSUNTO"))->AsString(),
                    q->FieldByName(QStringLiteral("MENSAGEM"))->AsString(),
                    {}};
            EXPECT_EQ(q->FieldByName(QStringLiteral("REMETENTE"))->AsString(),
                      QStringLiteral("faturamento@serraazul.com.br"));
            // Sorting by name makes the list comparable as a whole: for one key, ".pdf" comes
            // before ".xml".
            auto a =
                NovaConsulta({QStringLiteral("select nome_arquivo from kevra.notificacao_anexo where "
                                             "id_notificacao = :id order by nome_arquivo")});
            a->ParamByName(QStringLiteral("id"))->SetValue(q->FieldByName(QStringLiteral("ID_NOTIFICACAO"))->Value());
            a->Open();
            for (; !a->Eof(); a->Next())
                e.anexos << a->Fields().first()->AsString();
            r.push_back(e);
        }
        return r;
    }

    // Counts the label with its five leading spaces and colon, so the "notas" of the opening
    // sentence is not counted.
    static int notasNaMensagem(const QString& m) { return int(m.count(QStringLiteral("     Nota: "))); }

    hostsim::HostDb host;
    QTemporaryDir pasta;
    // `enviar` never empties this list; a test that sends repeatedly and checks each run must
    // clear it itself.
    QStringList linhas;
    bool falharDanfe = false;
};

TEST_F(FollowupsTransportadora, ALoadOfTwentyThreeNotesGoesInGroupsOfTenToEachAddress) {
    romaneio(9960, 9960, 9961, 23);
    QStringList ids;
    for (int i = 9961; i < 9961 + 23; ++i)
        ids << QString::number(i);
    enviar(ids.join(QLatin1Char(',')));
    const auto e = emails();
    // 23 notes make three groups, and two addresses each get all three: 3 x 2 = 6.
    ASSERT_EQ(e.size(), 6u);
    const int esperadas[] = {10, 10, 3};
    for (int g = 0; g < 3; ++g) {
        for (int d = 0; d < 2; ++d) {
            // Both addresses of a group come before the next group, so index 3 (g = 1, d = 1) is
            // the second group for the second address.
            const Email& m = e[size_t(g * 2 + d)];
            SCOPED_TRACE(g * 2 + d);
            EXPECT_EQ(m.destino, d == 0 ? QStringLiteral("a@rapidos.com.br") : QStringLiteral("b@rapidos.com.br"));
            EXPECT_EQ(m.assunto, QStringLiteral("Romaneio 9960 - XYZ9A87"));
            EXPECT_TRUE(
                m.mensagem.startsWith(QStringLiteral("Prezada Transportes Rápidos 9960, seguem as notas do "
                                                     "romaneio 9960 de ")));
            EXPECT_EQ(notasNaMensagem(m.mensagem), esperadas[g]);
            // The continuation mark closes the first two groups and must be missing from the last.
            EXPECT_EQ(m.mensagem.endsWith(QStringLiteral("CONTINUE...")), g < 2);
            // Two files per note, XML and DANFE: 20, 20 and 6.
            EXPECT_EQ(m.anexos.size(), 2 * esperadas[g]);
        }
    }
    // The weight goes through `FloatToStr` so that the expected text follows the decimal separator
    // in force.
    EXPECT_TRUE(
        e[0].mensagem.contains(QStringLiteral("     Pedido: 9961\r\n     Nota: 9961\r\n     Data: 15/12/2026\r\n"
                                              "     Chave de Acesso: ") +
                               chave(9961) + QStringLiteral("\r\n     Peso Bruto: ") + FloatToStr(12.5) +
                               QStringLiteral(" Kg \r\n     Valor Total: R$ 100\r\n\r\n")));
    // The log has one line per group, not per address: three lines for six e-mails.
    EXPECT_EQ(linhas.count(QStringLiteral("E-mail do Romaneio (9960) enviado para Transportadora (9960).")), 3);
    EXPECT_EQ(linhas.first(), QStringLiteral("Enviando e-mail para Transportadora ..."));
    EXPECT_EQ(linhas.last(), QStringLiteral("Envio de email para Transportadora finalizado."));
}

TEST_F(FollowupsTransportadora, NotesNotGivenAreListedWithoutFiles) {
    romaneio(9960, 9960, 9961, 3);
    enviar(QStringLiteral("9961,9963"));
    const auto e = emails();
    ASSERT_EQ(e.size(), 2u);
    // Note 9962 belongs to the load but was not given: it still counts in the message, while the
    // attachments below name just 9961 and 9963.
    EXPECT_EQ(notasNaMensagem(e[0].mensagem), 3);
    EXPECT_EQ(e[0].anexos, QStringList({chave(9961) + QStringLiteral(".pdf"), chave(9961) + QStringLiteral(".xml"),
                                        chave(9963) + QStringLiteral(".pdf"), chave(9963) + QStringLiteral(".xml")}));
    // The document-manager centre queues the text alone.
    host.exec(QStringLiteral("delete from kevra.notificacao"));
    enviar(QStringLiteral("9961"), false);
    // `at(0)` throws when nothing was queued, so the check cannot pass merely because no e-mail
    // exists.
    EXPECT_TRUE(emails().at(0).anexos.isEmpty());
}

// The three keys fail in different ways: a path that climbs out of the folder, 43 digits instead
// of 44, and 44 characters with a letter among them.
TEST_F(FollowupsTransportadora, AStoredKeyThatIsNotOneNamesNoAttachment) {
    romaneio(9960, 9960, 9961, 1);
    for (const char* ruim :
         {"../x", "4126121122233300018155001000000030100000030", "41261211222333000181550010000000301A00000300"}) {
        host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set chave_acesso = '%1' where id_nota_fiscal = 9961")
                      .arg(QLatin1String(ruim)));
        // Without this, the error line of the previous key would satisfy the check for the next
        // one.
        linhas.clear();
        enviar(QStringLiteral("9961"));
        EXPECT_TRUE(emails().empty()) << ruim;
        EXPECT_TRUE(
            linhas.contains(QStringLiteral("Erro ao enviar email. Verifique os dados do Remetente e/ou "
                                           "Destinatário")))
            << ruim;
        EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty()) << ruim;
        // With "../x" as a file name, the XML would land beside the temporary folder, where the
        // listing above does not look.
        EXPECT_FALSE(QFileInfo::exists(QDir(pasta.path()).filePath(QStringLiteral("../x.xml"))));
    }
}

TEST_F(FollowupsTransportadora, EachLoadIsItsOwnGroupAndAMissingTextOrAddressIsSaid) {
    // Carrier 9970 has an address but no text; 9980, next, has a text but no address. Each lacks
    // one thing, so each message has a single cause.
    transportadora(9970, QVariant(), {QStringLiteral("c@lentos.com.br")});
    transportadora(9980, 9951, {});
    romaneio(9960, 9960, 9961, 1);
    romaneio(9970, 9970, 9971, 1);
    romaneio(9980, 9980, 9981, 1);
    enviar(QStringLiteral("9961,9971,9981"));
    // Just load 9960 can be sent, once to each of its two addresses.
    EXPECT_EQ(emails().size(), 2u);
    // Comparing the whole list fixes the order as well: loads are reported as 9980, 9970, 9960,
    // though the notes are given in ascending order.
    EXPECT_EQ(linhas, QStringList({QStringLiteral("Enviando e-mail para Transportadora ..."),
                                   QStringLiteral("Nenhum e-mail da Transportadora (9980) configurado!"),
                                   QStringLiteral("Texto de E-mail da Transportadora (9970) não configurado!"),
                                   QStringLiteral("E-mail do Romaneio (9960) enviado para Transportadora (9960)."),
                                   QStringLiteral("Envio de email para Transportadora finalizado.")}));
}

TEST_F(FollowupsTransportadora, AFailedAttachmentLeavesNoNotificationBehind) {
    romaneio(9960, 9960, 9961, 2);
    falharDanfe = true;
    enviar(QStringLiteral("9961,9962"));
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao")).toInt(), 0);
    // Counted directly in the table, because `emails` reaches attachments through their
    // notification and would miss orphaned rows.
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao_anexo")).toInt(), 0);
    // One group for two addresses: the failure is logged once per address.
    EXPECT_EQ(linhas.count(QStringLiteral("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário")),
              2);
    // The lines are joined because `contains` on the list would match whole lines, not a fragment.
    EXPECT_FALSE(linhas.join('\n').contains(QStringLiteral("enviado para Transportadora")));
}

}  // namespace
