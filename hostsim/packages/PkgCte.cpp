/*
 * Serves the database package calls that screens make about CT-e documents, answering them with Qt
 * code and SQL run on the caller's connection. Registration ties each qualified routine name to a
 * handler, and a handler sees its arguments only by position, so the declared parameter order and
 * the arg numbers must agree. The describing routines work from fixed letter tables and touch no
 * data. The others look up the CT-e first, raise a numbered application error when a condition
 * fails, and write only after that.
 */
#include "PkgCte.h"

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

// One situation letter with the label and the colour name shown for it; the pointers refer to
// string literals, so a row owns nothing.
struct Situacao {
    const char* letra;
    const char* rotulo;
    const char* cor;
};

// Labels for the screens' situation boxes, kept apart from the wording of DESCRICAO_SITUACAO
// registered below: 'A' is "Emitidos" here and "Autorizado" there. Both 'R' and 'G' give the
// denied label.
const Situacao kSituacoes[] = {
    {"D", "Abertos", "clBlack"},    {"A", "Emitidos", "clBlue"},  {"R", "Denegados", "clPurple"},
    {"G", "Denegados", "clPurple"}, {"C", "Cancelados", "clRed"}, {"E", "Encerrados", "clGreen"},
};

// Scans the table for the trimmed, upper-cased letter, so " a " gives "Emitidos" and "clBlue". The
// labels are read as UTF-8, while the colour names are plain ASCII.
void descricaoSituacao(oracle::RoutineCall& call) {
    const QString letra = call.arg(0).toString().trimmed().toUpper();
    for (const Situacao& s : kSituacoes) {
        if (letra == QLatin1String(s.letra)) {
            call.setOut(0, QString::fromUtf8(s.rotulo));
            call.setOut(1, QString::fromLatin1(s.cor));
            return;
        }
    }
    // With no matching letter, 'P' for instance, only the colour is set; position 0 is left alone
    // so that the IN OUT argument keeps the text it came with.
    call.setOut(1, QStringLiteral("clBlack"));
}

// Undoing a trip CT-e's invoicing: only a CT-e the authority never saw, and (from the trip) only
// one of that trip; each call is recorded and the CT-e is no longer invoiced.
void desfaturar(oracle::RoutineCall& call, bool romaneio) {
    // The first argument is a trip or a romaneio depending on the caller, while the second is the
    // CT-e in both cases. The code after each check relies on raiseApplicationError not returning:
    // cte[0] would be out of range for an unknown CT-e.
    const QVariantList cte =
        NativeSql::firstRow(call.db, "SELECT SITUACAO FROM KEVRA_FIS.CTE WHERE ID_CTE = ?1", {call.arg(1)});
    if (cte.isEmpty())
        raiseApplicationError(20120, QStringLiteral("CTe %1 não encontrado.").arg(call.arg(1).toString()));
    const QString situacao = cte[0].toString();
    // Exactly these two letters block the undo; a CT-e in 'D' goes on to the next check.
    if (situacao == QLatin1String("A") || situacao == QLatin1String("P"))
        raiseApplicationError(20121, QStringLiteral("O CTe %1 já foi transmitido à SEFAZ; o faturamento não pode ser "
                                                    "desfeito.")
                                         .arg(call.arg(1).toString()));
    // The link to the trip is tested only for the trip routine. A romaneio call short-circuits
    // here, so its first argument is not compared with anything.
    if (!romaneio && NativeSql::scalar(call.db,
                                       "SELECT COUNT(*) FROM KEVRA_FIS.CTE_VIAGEM_PEDIDO "
                                       "WHERE ID_CTE_VIAGEM = ?1 AND ID_CTE = ?2",
                                       {call.arg(0), call.arg(1)})
                             .toInt() == 0)
        raiseApplicationError(
            20122,
            QStringLiteral("O CTe %1 não pertence à viagem %2.").arg(call.arg(1).toString(), call.arg(0).toString()));
    // ID_CTE_VIAGEM receives whichever id the caller gave, and ROMANEIO (1 or 0) tells a reader of
    // the row which kind it is. The insert comes after all the checks, so a refused call leaves no
    // record.
    NativeSql::exec(call.db,
                    "INSERT INTO KEVRA_FIS.CTE_DESFATURAMENTO (ID_CTE_VIAGEM, ID_CTE, ROMANEIO, USUARIO) "
                    "VALUES (?1, ?2, ?3, ?4)",
                    {call.arg(0), call.arg(1), romaneio ? 1 : 0, sessionUser(call)});
    // The current value of FATURADO is not looked at, so a repeated call adds another record and
    // sets the same 0 again.
    NativeSql::exec(call.db, "UPDATE KEVRA_FIS.CTE SET FATURADO = 0 WHERE ID_CTE = ?1", {call.arg(1)});
}

// The entry note of a CT-e's freight letter (the subcontractor's service bought), once per letter.
void gerarNotaEntradaCartaFrete(oracle::RoutineCall& call) {
    // The join brings the letter's number from the freight letter and the company from the CT-e
    // itself; carta holds them in that order, which the insert below relies on.
    const QVariantList carta = NativeSql::firstRow(call.db,
                                                   "SELECT F.SEQUENCIAL_CARTA_FRETE, C.CODIGO_EMPRESA "
                                                   "FROM KEVRA_FIS.CTE_CARTA_FRETE F, KEVRA_FIS.CTE C "
                                                   "WHERE C.ID_CTE = F.ID_CTE AND F.ID_CTE = ?1",
                                                   {call.arg(0)});
    if (carta.isEmpty())
        raiseApplicationError(20123, QStringLiteral("O CTe %1 não possui carta frete.").arg(call.arg(0).toString()));
    // The new id is one above the highest in the table, or 900001 when the table has no rows.
    const QVariant id =
        NativeSql::scalar(call.db, "SELECT COALESCE(MAX(ID_NOTA_FISCAL), 900000) + 1 FROM KEVRA_MAT.NOTA_ENTRADA");
    // ?1 is used twice, so the note's id also becomes its SEQUENCIAL_NOTA_ENTRADA.
    NativeSql::exec(call.db,
                    "INSERT INTO KEVRA_MAT.NOTA_ENTRADA (ID_NOTA_FISCAL, CODIGO_EMPRESA, SEQUENCIAL_NOTA_ENTRADA, "
                    "SEQUENCIAL_CARTA_FRETE) VALUES (?1, ?2, ?1, ?3)",
                    {id, carta[1], carta[0]});
}

}  // namespace

void PkgCte::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    // Builds a function that maps a code to a text. The handler stays in the registry after this
    // method ends, so it holds its own copy of the map rather than a reference; a code absent from
    // the map gives a null result.
    auto descricao = [&r](const char* nome, const char* parametro, QMap<QString, QString> textos) {
        r.addFunction(QString::fromLatin1(nome), {inText(parametro)}, FieldType::String,
                      [textos](oracle::RoutineCall& call) {
                          const QString texto = textos.value(call.arg(0).toString().trimmed().toUpper());
                          call.result = texto.isEmpty() ? QVariant() : QVariant(texto);
                      });
    };
    descricao("KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO", "P_SITUACAO",
              {{QStringLiteral("D"), QStringLiteral("Em Digitação")},
               {QStringLiteral("P"), QStringLiteral("Em Processamento")},
               {QStringLiteral("A"), QStringLiteral("Autorizado")},
               {QStringLiteral("G"), QStringLiteral("Denegado")},
               {QStringLiteral("C"), QStringLiteral("Cancelado")}});
    descricao("KEVRA_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO", "P_FORMA_EMISSAO",
              {{QStringLiteral("1"), QStringLiteral("Normal")},
               {QStringLiteral("5"), QStringLiteral("FS-DA")},
               {QStringLiteral("7"), QStringLiteral("SVC-RS")},
               {QStringLiteral("8"), QStringLiteral("SVC-SP")},
               {QStringLiteral("2"), QStringLiteral("EPEC")},
               {QStringLiteral("4"), QStringLiteral("EPEC")},
               {QStringLiteral("3"), QStringLiteral("NFF")}});
    // The books' side of a cancelled or denied CT-e; each call is recorded.
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_CTE.CANCELAR_CTE"),
                   {inNumber("P_ID_CTE"),
                    {QStringLiteral("P_DATA"), oracle::ParamMode::In, FieldType::DateTime},
                    inText("P_TIPO")},
                   [](oracle::RoutineCall& call) {
                       NativeSql::exec(call.db,
                                       "INSERT INTO KEVRA_FIS.CTE_CANCELAMENTO_LIVROS (ID_CTE, DATA, TIPO, USUARIO) "
                                       "VALUES (?1, ?2, ?3, ?4)",
                                       {call.arg(0), call.arg(1), call.arg(2), sessionUser(call)});
                   });
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_CTE.DESFATURAR_CTE"), {inNumber("P_ID_VIAGEM"), inNumber("P_ID_CTE")},
                   [](oracle::RoutineCall& call) { desfaturar(call, false); });
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO"),
                   {inNumber("P_ID_ROMANEIO"), inNumber("P_ID_CTE")},
                   [](oracle::RoutineCall& call) { desfaturar(call, true); });
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE"), {inNumber("P_ID_CTE")},
                   gerarNotaEntradaCartaFrete);
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS"),
                   {{QStringLiteral("SITUACAO"), oracle::ParamMode::InOut, db::FieldType::String},
                    {QStringLiteral("COR_LABEL"), oracle::ParamMode::Out, db::FieldType::String}},
                   descricaoSituacao);
}

}  // namespace hostsim
