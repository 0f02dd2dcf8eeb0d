// Homologation in title-screen mode: the first slip writes the scrambled snapshot and a
// history row; once the pair is homologated a changed setting becomes a divergence of that
// title, which the divergence report lists; a count change is one divergence.

#include "BoletoFixture.h"
#include "billing/forms/U_Rel_DivergenciaHomologacao.h"
#include "billing/forms/U_ValidacaoHomologacaoBoleto.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"

using namespace boletostest;

namespace {

// Generates a slip for one title, changes the account's settings and generates again, then checks
// which changes are recorded as divergences. The first run leaves the snapshot that the second is
// compared with, so the order matters, and between them the test itself marks the pair as
// homologated. The report form then reads the recorded rows back. The last test skips generation
// and hands two lists of parts straight to registrarDivergenciasBoleto, with the keys set
// beforehand in the global HomologacaoAtual.
class BoletoHomologacao : public Estrada {
protected:
    // Makes and frees a form of its own, so two calls in a test share nothing but the database and
    // whatever globals the road keeps.
    void gerar(int titulo) {
        titulos({titulo});
        auto* f = form();
        f->ImpressaoBoletoPelaTelaTituloReceber = true;
        f->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, Date(), QString(), true, false, false, false);
        f->Free();
    }
};

TEST_F(BoletoHomologacao, AChangedHomologatedSettingIsListedByTheReport) {
    {
        screen::ScreenScript script;
        script.expectMessage(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"));
        gerar(97013);
        EXPECT_TRUE(script.satisfied());
    }
    const QString chave = db.scalar(QStringLiteral("SELECT CHAVE_BOLETO FROM KEVRA_FIN.HOMOLOGACAO_BOLETO"
                                                   " WHERE ID_HOMOLOGACAO_BOLETO = 97001"))
                              .toString();
    // Mode "D" turns the stored text back into plain parts separated by "|". The count is a hard
    // stop because a part is then read by position, 25 being the twenty-sixth.
    const QStringList partes = QuebraTexto(EmbaralhaTexto(QStringLiteral("D"), chave, QString()), QStringLiteral("|"));
    ASSERT_EQ(partes.size(), 58);
    EXPECT_EQ(partes[25], QStringLiteral("123456"));  // the account's number
    // Writing the snapshot must not approve it: the flag stays 0 until the test sets it.
    EXPECT_EQ(db.scalar(QStringLiteral(
                            "SELECT HOMOLOGADO FROM KEVRA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 97001"))
                  .toInt(),
              0);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.HISTORICO_HOMOLOGACAO WHERE SEQUENCIAL_TITULO_RECEBER = 97013"),
              1);

    // Homologated; then the account's acceptance and beneficiary change. Another title's old
    // divergence stays where it is.
    db.exec(
        QStringLiteral("UPDATE KEVRA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE ID_HOMOLOGACAO_BOLETO = 97001"));
    db.exec(
        QStringLiteral("UPDATE KEVRA_FIN.CONTA_CORRENTE SET ACEITE_COBRANCA = 'S', NOME_BENEFICIARIO = 'Outro'"
                       " WHERE SEQUENCIAL_CONTA_CORRENTE = 97341"));
    // This row has the same account and species as the title under test and differs in the title,
    // so a report that ignored the title would list a third entry.
    db.exec(
        QStringLiteral("INSERT INTO KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE,"
                       " ID_ESPECIE_COBRANCA, SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO)"
                       " VALUES (97341, 97004, 94301, 'Multa', '1', '2')"));
    {
        // No message is scripted this time: the pair is homologated now, so the warning of the
        // first run is not expected.
        screen::ScreenScript script;
        gerar(97013);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(
        linhas("SELECT COUNT(*) FROM KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 94301"),
        1);

    auto* rel = TForm::Create<TF_Rel_DivergenciaHomologacao>(Application);
    rel->SequencialContaCorrente = 97341;
    rel->IdEspecieCobranca = 97004;
    rel->SequencialTitulo = 97013;
    rel->AbrirDivergencias();
    TQuery* q = rel->Q_DivergenciaHomologacaoBoleto;
    QStringList listados;
    for (; !q->Eof(); q->Next())
        listados << q->FieldByName(QStringLiteral("CAMPO_ALTERADO"))->AsString() + QLatin1Char('=') +
                        q->FieldByName(QStringLiteral("VALOR_ANTIGO"))->AsString() + QLatin1Char('>') +
                        q->FieldByName(QStringLiteral("VALOR_NOVO"))->AsString();
    // Entries read field=old>new, so the empty side in "Nome Beneficiário=>Outro" means there was
    // no name before. The lists are compared in order.
    EXPECT_EQ(listados, (QStringList{QStringLiteral("Aceite=N>S"), QStringLiteral("Nome Beneficiário=>Outro")}));
    // The loop left the cursor past the last row; it has to go back before a field is read.
    q->First();
    EXPECT_EQ(q->FieldByName(QStringLiteral("BANCO_DESCRICAO"))->AsString(),
              QStringLiteral("341 - Itaú Unibanco S.A."));
    rel->Free();
}

// The values stored are the last index of each list and not its length: an empty list gives -1, 58
// parts give 57 and 59 give 58. All parts are the same "x", so the change in count is the one
// difference.
TEST_F(BoletoHomologacao, PartCountChangesGiveOneDivergence) {
    struct Caso {
        QStringList antigas, novas;
        const char* antigo;
        const char* novo;
    } casos[] = {
        {{}, QStringList(58, QStringLiteral("x")), "-1", "57"},
        {QStringList(58, QStringLiteral("x")), QStringList(59, QStringLiteral("x")), "57", "58"},
    };
    for (const Caso& c : casos) {
        // Cleared per case, since the check below wants exactly one row in the whole table.
        db.exec(QStringLiteral("DELETE FROM KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"));
        // The call below takes the two lists alone, so account, species and title have to be set
        // here first.
        HomologacaoAtual.sequencial_conta_corrente = 97341;
        HomologacaoAtual.Id_especie_cobranca = 97004;
        HomologacaoAtual.Sequencial_titulo_receber = 97013;
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!"));
        registrarDivergenciasBoleto(c.antigas, c.novas);
        EXPECT_EQ(db.scalar(QStringLiteral(
                                "SELECT VALOR_ANTIGO || '/' || VALOR_NOVO FROM KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"
                                " WHERE CAMPO_ALTERADO = 'ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE'"))
                      .toString(),
                  QString::fromLatin1(c.antigo) + QLatin1Char('/') + QString::fromLatin1(c.novo));
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"), 1);
        limparHomologacaoBoleto();
    }
}

}  // namespace
