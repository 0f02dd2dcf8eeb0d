#include "PkgNotaFiscal.h"

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

struct SituacaoNota {
    const char* letra;
    const char* descricao;
};

const SituacaoNota kSituacoesNota[] = {
    {"D", "Digitação"}, {"P", "Processamento"}, {"A", "Autorizada"},       {"C", "Cancelada"},
    {"G", "Denegada"},  {"E", "Encerrada"},     {"X", "Consumo Indevido"},
};

}  // namespace

void PkgNotaFiscal::registerRoutines() {
    oracle::PackageRegistry::instance().addFunction(
        QStringLiteral("KEVRA_NFE.DESCRICAO_SITUACAO"), {inText("P_SITUACAO")}, db::FieldType::String,
        [](oracle::RoutineCall& call) {
            const QString letra = call.arg(0).toString().trimmed().toUpper();
            for (const SituacaoNota& s : kSituacoesNota)
                if (letra == QLatin1String(s.letra))
                    call.result = QString::fromUtf8(s.descricao);
        });
    auto& r = oracle::PackageRegistry::instance();
    // A denied note: the authority's denial recorded in its row.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE"), {inNumber("P_ID_NOTA")},
                   [](oracle::RoutineCall& call) {
                       NativeSql::exec(call.db,
                                       "UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'G' WHERE ID_NOTA_FISCAL = ?1",
                                       {call.arg(0)});
                   });
    // The carrier rules of the host: none refuses a note of the demo.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA"), {inNumber("P_ID_NOTA")},
                   [](oracle::RoutineCall&) {});
    // The note's NF-e records regenerated from its source document: the demo's notes have no
    // source documents of their own, so their records stay as they are.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.GERAR_NFE"), {inNumber("P_ID_NOTA"), inNumber("P_FLAG")},
                   [](oracle::RoutineCall&) {});
    // The note's emission form and contingency reason; its access key follows the form (the
    // 35th digit) with its check digit computed again.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO"),
                   {inNumber("P_ID_NOTA"), inNumber("P_FORMA_EMISSAO"), inText("P_JUSTIFICATIVA")},
                   [](oracle::RoutineCall& call) {
                       const int forma = call.arg(1).toInt();
                       QString chave = NativeSql::scalar(call.db,
                                                         "SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE "
                                                         "ID_NOTA_FISCAL = ?1",
                                                         {call.arg(0)})
                                           .toString();
                       if (chave.size() == 44 && forma >= 1 && forma <= 9) {
                           chave = chave.left(34) + QString::number(forma) + chave.mid(35, 8);
                           int soma = 0;
                           int peso = 2;
                           for (int i = chave.size() - 1; i >= 0; --i) {
                               soma += chave.at(i).digitValue() * peso;
                               peso = peso == 9 ? 2 : peso + 1;
                           }
                           const int resto = soma % 11;
                           chave += QString::number(resto < 2 ? 0 : 11 - resto);
                       }
                       const QString justificativa = call.arg(2).toString().trimmed();
                       NativeSql::exec(call.db,
                                       "UPDATE KEVRA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = ?1, MOTIVO_CONTINGENCIA = ?2, "
                                       "CHAVE_ACESSO = ?3 WHERE ID_NOTA_FISCAL = ?4",
                                       {forma, forma == 1 || justificativa.isEmpty() ? QVariant() : justificativa,
                                        chave.isEmpty() ? QVariant() : chave, call.arg(0)});
                   });
    // The note's cancellation in the books: its justification, motive, reception and destination
    // order and the mark.
    r.addProcedure(QStringLiteral("KEVRA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE"),
                   {inNumber("P_ID_NOTA"), inNumber("P_REIMPRIME"), inText("P_JUSTIFICATIVA"), inText("P_DATA"),
                    inText("P_MOTIVO"), inNumber("P_ID_RECEPCAO"), inNumber("P_PEDIDO_DESTINO")},
                   [](oracle::RoutineCall& call) {
                       NativeSql::exec(call.db,
                                       "UPDATE KEVRA_NFE.NOTA_FISCAL SET CANCELADA_LIVROS = 1, "
                                       "JUSTIFICATIVA_CANCELAMENTO = ?1, MOTIVO_CANCELAMENTO = ?2, "
                                       "ID_RECEPCAO_CANCELAMENTO = ?3, PEDIDO_DESTINO_CANCELAMENTO = ?4 "
                                       "WHERE ID_NOTA_FISCAL = ?5",
                                       {call.arg(2), call.arg(4), call.arg(5), call.arg(6), call.arg(0)});
                   });
}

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
            const QVariant nota = NativeSql::scalar(call.db,
                                                    "SELECT ID_NOTA_FISCAL FROM KEVRA_MAT.NOTA_SAIDA WHERE "
                                                    "SEQUENCIAL_ROMANEIO = ?1 AND SEQUENCIAL_PEDIDO = ?2",
                                                    {call.arg(0), call.arg(1)});
            NativeSql::exec(
                call.db, "DELETE FROM KEVRA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = ?1 AND SEQUENCIAL_PEDIDO = ?2",
                {call.arg(0), call.arg(1)});
            if (!nota.isNull()) {
                NativeSql::exec(call.db, "DELETE FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = ?1", {nota});
                NativeSql::exec(call.db, "DELETE FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?1", {nota});
            }
            NativeSql::exec(call.db, "UPDATE KEVRA_VEN.PEDIDO SET SITUACAO = 'A' WHERE SEQUENCIAL_PEDIDO = ?1",
                            {call.arg(1)});
        });
}

}  // namespace hostsim
