/*
 * Looks up when a technical note takes effect, tells whether the consumption-tax reform is in
 * force and composes the contingency security code of a note. Each handler takes its arguments by
 * position from the RoutineCall, runs one query through NativeSql and leaves its answer in
 * call.result. Dates read from the tables go through dataHora, so both storage forms work.
 */
#include "PkgNotaTecnica.h"

#include <cmath>

#include "NativeSql.h"
#include "platform/db/oracle/OracleFormat.h"
#include "PackageSupport.h"
#include "PkgMdfe.h"

namespace hostsim {

namespace {

// The session reads DATE columns as date-times already; a bare number is a Julian day.
QDateTime dataHora(const QVariant& v) {
    return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : oracle::dateTimeFromJulian(v.toDouble());
}

// The last `width` digits of the text, zeros in front.
QString digitos(const QString& texto, int width) {
    QString d;
    for (QChar c : texto)
        if (c.isDigit())
            d += c;
    // Cutting comes before padding, so the result has exactly `width` characters: "123" at width 2
    // gives "23" and "5" gives "05". A text without digits gives zeros only.
    return d.right(width).rightJustified(width, QLatin1Char('0'));
}

// The environment as the table keeps it: 'P' or 'H'; the service's codes 1 and 2 (its status
// texts begin with them) name the same environments.
QString ambienteNota(const QString& texto) {
    const QString letra = texto.trimmed().left(1).toUpper();
    return letra == QLatin1String("1")   ? QStringLiteral("P")
           : letra == QLatin1String("2") ? QStringLiteral("H")
                                         : letra;
}

void dataVigencia(oracle::RoutineCall& call) {
    // The bindings follow ?1 to ?5, not the order of the parameters: the version is argument 3 and
    // the company argument 1. VERSAO is matched within a tolerance because both sides are floating
    // point. The CASE sorts the company's own row (0) before the general one (1), and LIMIT 1
    // keeps the first.
    const QVariant julian = NativeSql::scalar(
        call.db,
        "SELECT DATA_VIGENCIA FROM KEVRA_PDV.NOTA_TECNICA_VIGENCIA "
        " WHERE CODIGO_NOTA = ?1 AND ABS(VERSAO - ?2) < 0.000001 AND MODELO_DOCUMENTO = ?3 AND AMBIENTE = ?4 "
        "   AND (CODIGO_EMPRESA = ?5 OR CODIGO_EMPRESA IS NULL) "
        " ORDER BY CASE WHEN CODIGO_EMPRESA IS NULL THEN 1 ELSE 0 END LIMIT 1",
        {call.arg(0).toString(), call.arg(3).toDouble(), call.arg(2).toString(), ambienteNota(call.arg(4).toString()),
         call.arg(1).toDouble()});
    // The null test has to come first, as dataHora would turn a null into Julian day 0.
    call.result = julian.isNull() ? QVariant() : QVariant(dataHora(julian));
}

// 1 when the consumption-tax reform is in force on the day, else 0.
void reformaAtiva(oracle::RoutineCall& call) {
    const QDate dia = dataHora(call.arg(0)).date();
    const QVariant inicio =
        NativeSql::scalar(call.db, "SELECT MIN(DATA_INICIO) FROM KEVRA_FIS.REFORMA_TRIBUTARIA_CONSUMO", {});
    // The first day itself counts as in force. An empty table makes MIN null, and that or an
    // invalid date answers 0.
    call.result = !inicio.isNull() && dia.isValid() && dataHora(inicio).date() <= dia ? 1 : 0;
}

void chaveContingencia(oracle::RoutineCall& call) {
    // The LEFT JOIN keeps a note whose recipient is not registered; its document then becomes
    // fourteen zeros.
    const QVariantList row = NativeSql::firstRow(
        call.db,
        "SELECT NF.CHAVE_ACESSO, NF.FORMA_EMISSAO, E.CPF_CNPJ, NF.VALOR_TOTAL, NF.DATA_EMISSAO "
        "  FROM KEVRA_NFE.NOTA_FISCAL NF LEFT JOIN KEVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = NF.ID_ENTIDADE_DEST "
        " WHERE NF.ID_NOTA_FISCAL = ?1",
        {call.arg(0)});
    if (row.isEmpty()) {
        call.result = QVariant();
        return;
    }
    // The state code is taken from the first two characters of the note's access key.
    const QString uf = digitos(row[0].toString().left(2), 2);
    // Rounding keeps cents that floating point would lose: 1.15 * 100 is slightly below 115 and
    // would truncate to 114.
    const qint64 centavos = std::llround(row[3].toDouble() * 100);
    const QString dia = digitos(QString::number(dataHora(row[4]).date().day()), 2);
    // The widths add up to 2 + 1 + 14 + 14 + 2 + 2 = 35 digits, and the check digit computed over
    // them makes 36.
    const QString codigo = uf + digitos(row[1].toString(), 1) + digitos(row[2].toString(), 14) +
                           digitos(QString::number(centavos), 14) + QStringLiteral("22") + dia;
    call.result = codigo + QString::number(PkgMdfe::digitoChave(codigo));
}

}  // namespace

void PkgNotaTecnica::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    r.addFunction(
        QStringLiteral("KEVRA_PDV.DATAVIGENCIANOTATECNICA"),
        {inText("CODTECNICO"), inNumber("EMPRESA"), inText("MODELO_DOCUMENTO"), inNumber("VERSAO"), inText("AMBIENTE")},
        FieldType::DateTime, dataVigencia);
    r.addFunction(QStringLiteral("KEVRA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA"),
                  {{QStringLiteral("P_DATA"), oracle::ParamMode::In, FieldType::DateTime}}, FieldType::Float,
                  reformaAtiva);
    // The CT-e reads the reform's first day from the same table.
    r.addFunction(QStringLiteral("KEVRA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA_CTE"),
                  {{QStringLiteral("P_DATA"), oracle::ParamMode::In, FieldType::DateTime}}, FieldType::Float,
                  reformaAtiva);
    r.addFunction(QStringLiteral("KEVRA_NFE.CHAVE_ACESSO_CONTINGENCIA"), {inNumber("P_ID_NOTA_FISCAL")},
                  FieldType::String, chaveContingencia);
}

}  // namespace hostsim
