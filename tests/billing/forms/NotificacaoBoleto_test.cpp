/*
 * Sends one slip notification into a simulated host database and reads back the stored subject,
 * message and attachment name to prove that the tags were replaced.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "HostDb.h"
#include "billing/forms/NotificacaoBoleto.h"

namespace {

// The slip e-mail reaches the host's outbox with no dialog: one notification with its
// variables replaced and one attachment row per file.
TEST(NotificacaoBoleto, NoHostGravaANotificacaoEOsAnexos) {
    hostsim::HostDb db;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath(QStringLiteral("boleto_4711.pdf"));
    {
        // The inner scope closes the file, so its bytes are on disk before the notification is
        // sent.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF boleto");
    }
    // The test checks the growth by one, so rows already in the table do no harm.
    const int antes = db.scalar(QStringLiteral("select count(*) from KEVRA.NOTIFICACAO")).toInt();

    boletos::NotificacaoBoleto n;
    n.chave = 9901;
    n.tabela = QStringLiteral("KEVRA_FIN.TITULO_RECEBER");
    n.remetente = QStringLiteral("financeiro@serraazul.com.br");
    n.destinatario = QStringLiteral("financeiro@coopcampos.com.br");
    n.assunto = QStringLiteral("Boleto <TITULO_NUMERO_NOTA>");
    n.mensagem = QStringLiteral("Prezado(a) <CLIENTE_RAZAO_SOCIAL>. Anexos: <LISTA_ANEXO>");
    n.nome = QStringLiteral("Cooperativa");
    n.codigoEmpresa = 1;
    n.idProcesso = 1;
    n.idEntidade = 20;
    n.adicionarTag(QStringLiteral("<CLIENTE_RAZAO_SOCIAL>"), QStringLiteral("Coop Campos"));
    // A number is accepted as a tag value and appears in the subject as plain text, "Boleto 4711".
    n.adicionarTag(QStringLiteral("<TITULO_NUMERO_NOTA>"), 4711);
    // The tag is registered without a value, yet the stored message must read "Anexos:
    // boleto_4711.pdf". The list therefore comes from anexos and not from this call.
    n.adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QVariant());
    n.anexos.push_back({QStringLiteral("boleto_4711.pdf"), caminho});
    ASSERT_TRUE(boletos::NotificarNoHost(n));

    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from KEVRA.NOTIFICACAO")).toInt(), antes + 1);
    // The new row is found by the highest ID_NOTIFICACAO; the text is spliced in as a subquery by
    // the three reads below.
    const QString ultima = QStringLiteral("(select max(ID_NOTIFICACAO) from KEVRA.NOTIFICACAO)");
    EXPECT_EQ(
        db.scalar(QStringLiteral("select ASSUNTO from KEVRA.NOTIFICACAO where ID_NOTIFICACAO = ") + ultima).toString(),
        "Boleto 4711");
    EXPECT_EQ(
        db.scalar(QStringLiteral("select MENSAGEM from KEVRA.NOTIFICACAO where ID_NOTIFICACAO = ") + ultima).toString(),
        "Prezado(a) Coop Campos. Anexos: boleto_4711.pdf");
    EXPECT_EQ(
        db.scalar(QStringLiteral("select NOME_ARQUIVO from KEVRA.NOTIFICACAO_ANEXO where ID_NOTIFICACAO = ") + ultima)
            .toString(),
        "boleto_4711.pdf");
}

}  // namespace
