// The document manager's NF-e text against the native one, over one note whose rows feed the
// queries the two texts write differently.

#include <gtest/gtest.h>

#include "HostDb.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/tx2/Tx2NFe.h"

namespace {

// The text writes the tags' names in capitals.
int contar(const QStringList& linhas, const QString& linha) {
    int n = 0;
    for (const QString& l : linhas)
        if (l.compare(linha, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

bool comeca(const QStringList& linhas, const QString& inicio) {
    for (const QString& l : linhas)
        if (l.startsWith(inicio, Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList texto(bool gerenciador) {
    TMontadorTX2NFe::Contexto c;
    c.gerenciador = gerenciador;
    TNFe nota;
    nota.id_nota = 101;
    TMontadorTX2NFe(c).montarTX2NFe(nota);
    return nota.NFe;
}

}  // namespace

// Note 101 with a recipient's complement, one instalment due on the issue day, a livestock
// guide, a returned item with its lot, and one key referred to by two sources. The manager's
// text leaves the complement out, sends the instalment, writes neither the guide nor the
// returned item's note, writes the lot only on a "3" layout and as stored, and writes the key
// under both sources.
TEST(Tx2NFeGerenciador, TheManagersQueriesAreItsOwn) {
    hostsim::HostDb db;
    db.exec(
        "UPDATE KEVRA_VEN.ENTIDADE SET COMPLEMENTO = 'Sala 2' WHERE ID_ENTIDADE = (SELECT ID_ENTIDADE_DEST FROM "
        "KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101)");
    db.exec("DELETE FROM KEVRA_NFE.DUPLICATA_NOTA WHERE ID_NOTA_FISCAL = 101");
    db.exec(
        "INSERT INTO KEVRA_NFE.DUPLICATA_NOTA (ID_NOTA_FISCAL, NUMERO, VENCIMENTO, VALOR) SELECT 101, 1, "
        "TRUNC(DATA_EMISSAO), 10 FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101");
    // The note stands as an entry note of the demo's cattle settlement 6412, whose purchase has a guide.
    db.exec(
        "INSERT INTO KEVRA_MAT.NOTA_ENTRADA (ID_NOTA_FISCAL, CODIGO_EMPRESA, SEQUENCIAL_NOTA_ENTRADA, NUMERO_NOTA, "
        "SERIE, ID_ENTIDADE) VALUES (101, 1, 10177, 10177, '1', 6500)");
    db.exec(
        "INSERT INTO KEVRA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO_NOTA_FISCAL, ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA, "
        "TIPO_NOTA) VALUES (10177, 6412, 10177, 'F')");
    db.exec("UPDATE KEVRA_NFE.ITEM_NOTA SET ID_ITEM_NOTA_ORIGEM = 64011 WHERE ID_ITEM_NOTA = 1011");
    db.exec(
        "INSERT INTO KEVRA_NFE.ITEM_NOTA_RASTRO (ID_ITEM_NOTA, NUMERO_LOTE, QUANTIDADE_LOTE, DATA_FABRICACAO, "
        "DATA_VALIDADE) VALUES (1011, 'L-77', 100, TO_DATE('2026-10-01', 'YYYY-MM-DD'), "
        "TO_DATE('2027-10-01', 'YYYY-MM-DD'))");
    const QString chave =
        db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 6401").toString();
    ASSERT_EQ(chave.size(), 44);
    for (const auto& [sequencia, origem] : {std::pair{1, "CE"}, std::pair{2, "EN"}})
        db.exec(QStringLiteral("INSERT INTO KEVRA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, SEQUENCIA, ORIGEM, "
                               "CHAVE_ACESSO) VALUES (101, %1, '%2', '%3')")
                    .arg(sequencia)
                    .arg(QLatin1String(origem), chave));

    const QStringList nativo = texto(false);
    const QStringList gerenciador = texto(true);
    const std::string n = nativo.join(QLatin1Char('\n')).toStdString();
    const std::string g = gerenciador.join(QLatin1Char('\n')).toStdString();
    const struct {
        QString linha;
        int nativo;
        int gerenciador;
    } casos[] = {
        {QStringLiteral("xCpl_E08=Sala 2"), 1, 0},
        {QStringLiteral("nDup_Y08=001"), 0, 1},
        {QStringLiteral("tpGuia_ZF05=1"), 1, 0},
        {QStringLiteral("chaveAcesso_VC02=") + db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL n JOIN "
                                                         "KEVRA_NFE.ITEM_NOTA i ON i.ID_NOTA_FISCAL = "
                                                         "n.ID_NOTA_FISCAL WHERE i.ID_ITEM_NOTA = 64011")
                                                   .toString(),
         1, 0},
        {QStringLiteral("nLote_I81=L-77"), 1, 0},
        {QStringLiteral("refNFe_BA02=") + chave, 1, 2},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(contar(nativo, c.linha), c.nativo) << c.linha.toStdString() << "\n" << n;
        EXPECT_EQ(contar(gerenciador, c.linha), c.gerenciador) << c.linha.toStdString() << "\n" << g;
    }

    // On a "3" layout the manager writes the lot with its values as stored.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET VERSAO_XML = '3.10' WHERE CODIGO_EMPRESA = 1");
    const QStringList leiaute3 = texto(true);
    const std::string l3 = leiaute3.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(contar(leiaute3, QStringLiteral("nLote_I81=L-77")), 1) << l3;
    EXPECT_TRUE(comeca(leiaute3, QStringLiteral("dVal_I84="))) << l3;
    EXPECT_EQ(contar(leiaute3, QStringLiteral("dVal_I84=2027-10-01")), 0) << l3;
}
