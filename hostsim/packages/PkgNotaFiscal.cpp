/*
 * Keeps the fiscal notes of the SQLite database through routines registered under their Oracle
 * names, in two groups with a registration method each. Regenerating a note takes a sequence of
 * calls: one clears its items and totals, then one call per source item inserts the item and adds
 * it to the totals. Other routines move a note between situations, change its emission form and
 * key, or undo an order's invoicing. Checks that refuse come before the writes of their routine.
 * The code opens and commits no transaction, so a routine's statements hold together only within
 * one the caller has open.
 */
#include "PkgNotaFiscal.h"

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

// One situation of a note: the letter stored in its row and the caption shown for it.
struct SituacaoNota {
    const char* letra;
    const char* descricao;
};

// Letters must be in upper case, since the lookup raises its argument to upper case before
// comparing. Captions carry accents and are read as UTF-8.
const SituacaoNota kSituacoesNota[] = {
    {"D", "Digitação"}, {"P", "Processamento"}, {"A", "Autorizada"},       {"C", "Cancelada"},
    {"G", "Denegada"},  {"E", "Encerrada"},     {"X", "Consumo Indevido"},
};

// The origins a source document may have. Keep this list in step with itemDaOrigem: a code added
// here without a branch there would fall through to the query for 'DE'.
const char* const kOrigens[] = {"F", "A", "ES", "FEA", "FEM", "FE", "DS", "DE"};

// Returns the origin in the normal form the queries compare with, so " es " gives "ES". NULL
// becomes empty text, matches no entry and is refused with 20410. The function relies on
// raiseApplicationError not returning, as no return follows it.
QString origemValida(const QVariant& valor) {
    const QString origem = valor.toString().trimmed().toUpper();
    for (const char* o : kOrigens)
        if (origem == QLatin1String(o))
            return origem;
    raiseApplicationError(20410, QStringLiteral("Origem de nota inválida: '%1'.").arg(valor.toString()));
}

// The note's id and situation.
QVariantList notaDaOrigem(sqlite3* db, const QVariant& sequencial, const QString& origem) {
    // The search takes number and origin together, so when two origins use the same number the
    // note of the requested origin is found.
    const QVariantList nota = NativeSql::firstRow(db,
                                                  "SELECT ID_NOTA_FISCAL, SITUACAO FROM KEVRA_NFE.NOTA_FISCAL WHERE "
                                                  "SEQUENCIAL_NOTA = ?1 AND ORIGEM = ?2",
                                                  {sequencial, origem});
    // Raising here lets callers read positions 0 and 1 of the row without checking for an empty
    // list.
    if (nota.isEmpty())
        raiseApplicationError(
            20411, QStringLiteral("Nota %1 de origem '%2' não encontrada.").arg(sequencial.toString(), origem));
    return nota;
}

// Per origin: the source item's note key, product, quantity, unit value and weight.
const char* itemDaOrigem(const QString& origem) {
    // Each query binds the item's id as ?1 and returns the same five columns in the same order,
    // because gerarItemNfe reads them by position: note key, product, quantity, unit value,
    // weight. A new branch must keep that order.
    if (origem == QLatin1String("F"))
        return "SELECT I.SEQUENCIAL_NOTA_SAIDA, P.CODIGO_PRODUTO, I.QUANTIDADE, I.VALOR_UNITARIO, I.PESO FROM "
               "KEVRA_VEN.ITEM_SAIDA_PRODUTO I JOIN KEVRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = "
               "I.SEQUENCIAL_PRODUTO WHERE I.ID_ITEM_SAIDA_PRODUTO = ?1";
    if (origem == QLatin1String("A"))
        return "SELECT SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO FROM "
               "KEVRA_MAT.ITEM_NOTA_SERVICO WHERE SEQUENCIAL_ITEM_NOTA_SERVICO = ?1";
    // Here the material code stands in the product's position, and it is later looked up as a
    // product code.
    if (origem == QLatin1String("ES"))
        return "SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, PESO FROM "
               "KEVRA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = ?1";
    if (origem == QLatin1String("FEA"))
        return "SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO FROM "
               "KEVRA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = ?1";
    if (origem == QLatin1String("FEM"))
        return "SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO FROM "
               "KEVRA_PEC.ITEM_DESCRICAO_NOTA WHERE ID_ITEM_DESCRICAO_NOTA = ?1";
    // An item of this origin may lie in either of two tables, so the query joins the searches of
    // 'FEA' and 'FEM'. The single bound id serves both halves.
    if (origem == QLatin1String("FE"))
        return "SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO FROM "
               "KEVRA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = ?1 UNION ALL SELECT "
               "SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO FROM "
               "KEVRA_PEC.ITEM_DESCRICAO_NOTA WHERE ID_ITEM_DESCRICAO_NOTA = ?1";
    // The item does not hold the note key itself; it is reached through the item's note and then
    // the return that note belongs to.
    if (origem == QLatin1String("DS"))
        return "SELECT D.SEQUENCIAL_NOTA_ENTRADA, I.CODIGO_PRODUTO, I.QUANTIDADE, I.VALOR_UNITARIO, I.PESO FROM "
               "KEVRA_VEN.DEVOLUCAO_CLIENTE_ITEM I JOIN KEVRA_VEN.DEVOLUCAO_CLIENTE_NOTA N ON "
               "N.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA JOIN KEVRA_VEN.DEVOLUCAO_CLIENTE D ON "
               "D.ID_DEVOLUCAO_CLIENTE = N.ID_DEVOLUCAO_CLIENTE WHERE I.ID_DEVOLUCAO_CLIENTE_ITEM = ?1";
    // Reached for 'DE', the one origin left once origemValida has accepted the code. Callers must
    // pass a validated origin, since other text would end up here too.
    return "SELECT D.SEQUENCIAL_NOTA_SAIDA, I.CODIGO_PRODUTO, I.QUANTIDADE, I.VALOR_UNITARIO, I.PESO FROM "
           "KEVRA_PEC.ITEM_NOTA_DEVOLUCAO I JOIN KEVRA_MAT.ENTRADA_NOTA_DEVOLUCAO E ON E.ID_ENTRADA_NOTA_DEVOLUCAO = "
           "I.ID_ENTRADA_NOTA_DEVOLUCAO JOIN KEVRA_MAT.NOTA_DEVOLUCAO D ON D.ID_NOTA_DEVOLUCAO = E.ID_NOTA_DEVOLUCAO "
           "WHERE I.ID_ITEM_NOTA_DEVOLUCAO = ?1";
}

// Copies one source item into its note. The source row gives the note key, the key and origin give
// the note, and the product table supplies the description and NCM. A missing item or note raises
// an error before anything is written. Each call inserts another row, so calling twice for the
// same item adds it and its value twice unless GERAR_NFE clears the note in between.
void gerarItemNfe(sqlite3* db, const QVariant& item, const QString& origem) {
    const QVariantList fonte = NativeSql::firstRow(db, itemDaOrigem(origem), {item});
    if (fonte.isEmpty())
        raiseApplicationError(20413,
                              QStringLiteral("Item %1 de origem '%2' não encontrado.").arg(item.toString(), origem));
    const QVariant idNota = notaDaOrigem(db, fonte.at(0), origem).at(0);
    const QString codigo = fonte.at(1).toString();
    // The LEFT JOIN keeps a product that has no fiscal classification: its description is still
    // found and just the NCM comes back NULL.
    const QVariantList produto = NativeSql::firstRow(db,
                                                     "SELECT P.DESCRICAO, C.CODIGO_NCM FROM KEVRA_VEN.PRODUTO P LEFT "
                                                     "JOIN KEVRA_FIS.CLASSIFICACAO_FISCAL C ON "
                                                     "C.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL WHERE "
                                                     "P.CODIGO_PRODUTO = ?1",
                                                     {codigo});
    // An unknown product, or one with an empty description, is described by its code, so the item
    // still has a text.
    const QString descricao =
        produto.isEmpty() || produto.at(0).toString().isEmpty() ? codigo : produto.at(0).toString();
    // Dots are removed before the length is tested: "8471.30.12" becomes "84713012" and is kept. A
    // missing code or one of another length is replaced by eight zeros.
    QString ncm = produto.isEmpty() ? QString() : produto.at(1).toString().remove(QLatin1Char('.'));
    if (ncm.size() != 8)
        ncm = QStringLiteral("00000000");
    const double quantidade = fonte.at(2).toDouble();
    const double unitario = fonte.at(3).toDouble();
    // The total is rounded to cents: 2.5 units at 1.25 make 3.125, times 100 is 312.5, which
    // rounds to 313 and gives 3.13.
    const double total = qRound64(quantidade * unitario * 100.0) / 100.0;
    const double peso = fonte.at(4).toDouble();
    // Document type 1 selects CFOP 5102 for the item; another type, or NULL, selects 1102.
    const bool saida =
        NativeSql::scalar(db, "SELECT TIPO_DOCUMENTO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?1", {idNota})
            .toInt() == 1;
    // The id is one more than the greatest in the whole table, while the item number below counts
    // within the note: with two items stored, the next is number 3. Both have to be read before
    // the insert.
    const QVariant id = NativeSql::scalar(db, "SELECT COALESCE(MAX(ID_ITEM_NOTA), 0) + 1 FROM KEVRA_NFE.ITEM_NOTA");
    const QVariant numero =
        NativeSql::scalar(db, "SELECT COUNT(*) + 1 FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = ?1", {idNota});
    // Unit, ORIGEM and CST are the same constants for each item. ORIGEM in this table receives 0,
    // not the origin code passed to the routine.
    NativeSql::exec(db,
                    "INSERT INTO KEVRA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                    "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ORIGEM, CST_ICMS) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'UN', ?8, ?9, ?10, 0, '41')",
                    {id, idNota, numero, codigo, descricao, ncm,
                     saida ? QStringLiteral("5102") : QStringLiteral("1102"), quantidade, unitario, total});
    // The note grows by the same rounded total the item stores, so it matches the sum of its
    // items. The weight is added as the source holds it, without multiplying by the quantity.
    // COALESCE is needed because NULL plus a number stays NULL in SQL.
    NativeSql::exec(db,
                    "UPDATE KEVRA_NFE.NOTA_FISCAL SET VALOR_TOTAL = COALESCE(VALOR_TOTAL, 0) + ?1, PESO_BRUTO = "
                    "COALESCE(PESO_BRUTO, 0) + ?2 WHERE ID_NOTA_FISCAL = ?3",
                    {total, peso, idNota});
}

}  // namespace

void PkgNotaFiscal::registerRoutines() {
    oracle::PackageRegistry::instance().addFunction(
        QStringLiteral("KEVRA_NFE.DESCRICAO_SITUACAO"), {inText("P_SITUACAO")}, db::FieldType::String,
        [](oracle::RoutineCall& call) {
            // A letter that matches no entry, or a NULL, leaves the result unset. The letters in
            // the table are distinct, so the loop sets at most one caption.
            const QString letra = call.arg(0).toString().trimmed().toUpper();
            for (const SituacaoNota& s : kSituacoesNota)
                if (letra == QLatin1String(s.letra))
                    call.result = QString::fromUtf8(s.descricao);
        });
    // The emission forms of a note in words, as the host's lists show them.
    oracle::PackageRegistry::instance().addFunction(
        QStringLiteral("KEVRA_NFE.DESCRICAO_FORMA_EMISSAO"), {inNumber("P_FORMA_EMISSAO")}, db::FieldType::String,
        [](oracle::RoutineCall& call) {
            // Indexed directly by the form's number, so the order of the entries matters.
            // Positions 0 and 8 hold "Normal" to keep the later ones in place.
            static const char* const formas[] = {"Normal", "Normal",  "Contingência", "SCAN",    "EPEC",
                                                 "FS-DA",  "SVC-AN",  "SVC-RS",       "Normal",  "Off-line"};
            // NULL counts as form 1, and a number outside 0 to 9 also reads "Normal", so this
            // function gives a caption for whatever it receives.
            const int forma = call.arg(0).isNull() ? 1 : call.arg(0).toInt();
            call.result = QString::fromUtf8(forma >= 0 && forma <= 9 ? formas[forma] : "Normal");
        });
    auto& r = oracle::PackageRegistry::instance();
    // A denied note: the authority's denial recorded in its row.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE"), {inNumber("P_ID_NOTA")},
                   [](oracle::RoutineCall& call) {
                       // Once the note is in 'G', GERAR_NFE refuses to generate it again.
                       NativeSql::exec(call.db,
                                       "UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'G' WHERE ID_NOTA_FISCAL = ?1",
                                       {call.arg(0)});
                   });
    // The carrier rules of the host: none refuses a note of the demo.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA"), {inNumber("P_ID_NOTA")},
                   [](oracle::RoutineCall&) {});
    // The note's NF-e header generated again from its source document (the note of that key and
    // origin): its items are dropped and its totals start over, each item of the source adding
    // itself back through GERAR_ITEM_NFE. An authorised, cancelled or denied note is refused.
    r.addProcedure(
        QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.GERAR_NFE"),
        {inNumber("P_SEQUENCIAL_NOTA"), inText("P_ORIGEM"), inNumber("P_FLAG")}, [](oracle::RoutineCall& call) {
            // Origin, note and situation are checked in this order before the delete, so a refused
            // call keeps the items and totals.
            const QString origem = origemValida(call.arg(1));
            const QVariantList nota = notaDaOrigem(call.db, call.arg(0), origem);
            const QString situacao = nota.at(1).toString();
            // Only these three letters block the regeneration; a note in typing, for one, passes.
            if (situacao == QLatin1String("A") || situacao == QLatin1String("C") || situacao == QLatin1String("G"))
                raiseApplicationError(20412, QStringLiteral("NF-e %1 na situação %2 não pode ser gerada "
                                                            "novamente.")
                                                 .arg(nota.at(0).toString(), situacao));
            // The items must all go, because gerarItemNfe numbers by counting those present: from
            // an empty note the numbering starts again at 1.
            NativeSql::exec(call.db, "DELETE FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = ?1", {nota.at(0)});
            // The totals return to 0 because each item adds to what is stored. Items of 3.13 and
            // 10.00 then give 13.13; without the reset the old total would be counted as well.
            NativeSql::exec(call.db,
                            "UPDATE KEVRA_NFE.NOTA_FISCAL SET VALOR_TOTAL = 0, PESO_BRUTO = 0 WHERE "
                            "ID_NOTA_FISCAL = ?1",
                            {nota.at(0)});
        });
    // One item of a source document written again as an item of its note: the product, the
    // quantity, the value and the weight the source holds; the note's totals grow by it.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE"),
                   {inNumber("P_ITEM"), inText("P_ORIGEM"), inNumber("P_FLAG")},
                   [](oracle::RoutineCall& call) { gerarItemNfe(call.db, call.arg(0), origemValida(call.arg(1))); });
    // The digitable line of the first bank slip of a note of sales.
    r.addFunction(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA"), {inNumber("P_SEQUENCIAL_NOTA")},
                  db::FieldType::String, [](oracle::RoutineCall& call) {
                      // The first slip is the title with the lowest sequence number among those
                      // that have a line; titles without one are passed over.
                      call.result = NativeSql::scalar(call.db,
                                                      "SELECT T.LINHA_DIGITAVEL_BOLETO FROM "
                                                      "KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R JOIN "
                                                      "KEVRA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = "
                                                      "R.SEQUENCIAL_TITULO_RECEBER WHERE R.SEQUENCIAL_NOTA_SAIDA = ?1 "
                                                      "AND T.LINHA_DIGITAVEL_BOLETO IS NOT NULL ORDER BY "
                                                      "T.SEQUENCIAL_TITULO_RECEBER LIMIT 1",
                                                      {call.arg(0)});
                  });
    // The note's emission form and contingency reason; its access key follows the form (the
    // 35th digit) with its check digit computed again.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO"),
                   {inNumber("P_ID_NOTA"), inNumber("P_FORMA_EMISSAO"), inText("P_JUSTIFICATIVA")},
                   [](oracle::RoutineCall& call) {
                       const int forma = call.arg(1).toInt();
                       // A NULL key reads as empty text here, and it is written back as NULL by
                       // the update below.
                       QString chave = NativeSql::scalar(call.db,
                                                         "SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE "
                                                         "ID_NOTA_FISCAL = ?1",
                                                         {call.arg(0)})
                                           .toString();
                       // The key is rebuilt only when it is complete and the form fits in one
                       // digit. Otherwise the stored key is written back unchanged.
                       if (chave.size() == 44 && forma >= 1 && forma <= 9) {
                           // The first 34 digits stay, the form takes index 34 and the eight
                           // digits from index 35 follow, 43 in all. The old check digit at index
                           // 43 is dropped, as it no longer fits the new form.
                           chave = chave.left(34) + QString::number(forma) + chave.mid(35, 8);
                           int soma = 0;
                           int peso = 2;
                           // Modulus 11 as in PkgMdfe::digitoChave, with weights 2 to 9 from the
                           // right. The form's digit weighs 2, so going from form 1 to 2 adds 2 to
                           // the sum: a remainder of 7 becomes 9, and the check digit goes from 4
                           // to 2.
                           for (int i = chave.size() - 1; i >= 0; --i) {
                               soma += chave.at(i).digitValue() * peso;
                               peso = peso == 9 ? 2 : peso + 1;
                           }
                           const int resto = soma % 11;
                           chave += QString::number(resto < 2 ? 0 : 11 - resto);
                       }
                       const QString justificativa = call.arg(2).toString().trimmed();
                       // Form 1 clears the contingency reason even when a text is passed, and a
                       // blank text is stored as NULL for the other forms.
                       NativeSql::exec(call.db,
                                       "UPDATE KEVRA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = ?1, MOTIVO_CONTINGENCIA = ?2, "
                                       "CHAVE_ACESSO = ?3 WHERE ID_NOTA_FISCAL = ?4",
                                       {forma, forma == 1 || justificativa.isEmpty() ? QVariant() : justificativa,
                                        chave.isEmpty() ? QVariant() : chave, call.arg(0)});
                   });
    // The note's cancellation in the books: its justification, motive, reception and destination
    // order, the mark and the situation 'C' (its date kept when already stored); the output note
    // made of it is cancelled too. A note already cancelled in the books is refused, as the
    // books take each cancellation once.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE"),
                   {inNumber("P_ID_NOTA"), inNumber("P_REIMPRIME"), inText("P_JUSTIFICATIVA"), inText("P_DATA"),
                    inText("P_MOTIVO"), inNumber("P_ID_RECEPCAO"), inNumber("P_PEDIDO_DESTINO")},
                   [](oracle::RoutineCall& call) {
                       // The mark is read before anything changes. NULL converts to 0, so a note
                       // never marked goes on to be cancelled.
                       const QVariant livros = NativeSql::scalar(
                           call.db, "SELECT CANCELADA_LIVROS FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?1",
                           {call.arg(0)});
                       if (livros.toInt() == 1)
                           raiseApplicationError(20414,
                                                 QStringLiteral("Nota fiscal %1 já cancelada nos livros fiscais.")
                                                     .arg(call.arg(0).toString()));
                       // COALESCE keeps a cancellation date already in the row and takes the
                       // current time only when there is none. The bound arguments skip positions,
                       // so check them against the parameter list above when changing either.
                       NativeSql::exec(call.db,
                                       "UPDATE KEVRA_NFE.NOTA_FISCAL SET CANCELADA_LIVROS = 1, SITUACAO = 'C', "
                                       "DATA_CANCELAMENTO = COALESCE(DATA_CANCELAMENTO, ora_sysdate()), "
                                       "JUSTIFICATIVA_CANCELAMENTO = ?1, MOTIVO_CANCELAMENTO = ?2, "
                                       "ID_RECEPCAO_CANCELAMENTO = ?3, PEDIDO_DESTINO_CANCELAMENTO = ?4 "
                                       "WHERE ID_NOTA_FISCAL = ?5",
                                       {call.arg(2), call.arg(4), call.arg(5), call.arg(6), call.arg(0)});
                       // The output note is found by its link to the fiscal note; when none is
                       // linked, the update simply touches no row.
                       NativeSql::exec(call.db,
                                       "UPDATE KEVRA_MAT.NOTA_SAIDA SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = ?1",
                                       {call.arg(0)});
                   });
}

// Registered apart from the other note routines, so a host that needs them all has to call both
// methods.
void PkgNotaFiscal::registerSalesRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    // The invoicing of an order on a load undone: its output note leaves the load and the note
    // in typing is dropped; the order is open again. An order blocked ('B') refuses.
    r.addProcedure(
        QStringLiteral("KEVRA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO"),
        {inNumber("P_SEQ_ROMANEIO"), inNumber("P_SEQUENCIAL_PEDIDO")}, [](oracle::RoutineCall& call) {
            const QString situacao =
                NativeSql::scalar(call.db, "SELECT SITUACAO FROM KEVRA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = ?1",
                                  {call.arg(1)})
                    .toString();
            if (situacao == QLatin1String("B"))
                raiseApplicationError(20300, QStringLiteral("Pedido %1 bloqueado: o faturamento não pode ser desfeito.")
                                                 .arg(call.arg(1).toString()));
            // The note's id must be read before the output note is deleted, because that row is
            // what links the load and the order to the fiscal note.
            const QVariant nota = NativeSql::scalar(call.db,
                                                    "SELECT ID_NOTA_FISCAL FROM KEVRA_MAT.NOTA_SAIDA WHERE "
                                                    "SEQUENCIAL_ROMANEIO = ?1 AND SEQUENCIAL_PEDIDO = ?2",
                                                    {call.arg(0), call.arg(1)});
            NativeSql::exec(
                call.db, "DELETE FROM KEVRA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = ?1 AND SEQUENCIAL_PEDIDO = ?2",
                {call.arg(0), call.arg(1)});
            // Without an output note, or with one that has no fiscal note, there is nothing to
            // drop here and the order is still opened again.
            if (!nota.isNull()) {
                // Items go before their note, so that none is left pointing to a note that is
                // gone.
                NativeSql::exec(call.db, "DELETE FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = ?1", {nota});
                NativeSql::exec(call.db, "DELETE FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?1", {nota});
            }
            // The order is opened last, after its output note and fiscal note have been removed.
            NativeSql::exec(call.db, "UPDATE KEVRA_VEN.PEDIDO SET SITUACAO = 'A' WHERE SEQUENCIAL_PEDIDO = ?1",
                            {call.arg(1)});
        });
}

}  // namespace hostsim
