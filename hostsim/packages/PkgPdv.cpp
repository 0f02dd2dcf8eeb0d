/*
 * Serves the coupon functions of the point of sale: situation names, text forms of values and
 * dates, digit extraction, the payment indicator and the coupon's access key. Most are small
 * lambdas that work on their arguments alone, while the access key and the payment indicator query
 * the coupon tables. The key is put together from fixed-width pieces by the helpers above
 * chaveCupom and closed with a digit from PkgMdfe.
 */
#include "PkgPdv.h"

#include <cmath>

#include <QDateTime>
#include <QLocale>

#include "NativeSql.h"
#include "PackageSupport.h"
#include "PkgMdfe.h"
#include "platform/db/oracle/OracleFormat.h"

namespace hostsim {

namespace {

// Accepts a value that is already a date-time, and reads anything else as a Julian day number.
QDateTime dataHoraPdv(const QVariant& v) {
    return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : oracle::dateTimeFromJulian(v.toDouble());
}

QString digitos(const QString& texto) {
    QString d;
    for (QChar c : texto)
        if (c.isDigit())
            d += c;
    return d;
}

// The lookup ignores case and outer blanks. A state missing from the table, or an empty one, falls
// back to "41", the code of PR.
QString codigoUF(const QString& uf) {
    static const QMap<QString, QString> codigos{
        {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
        {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
        {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
        {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}};
    return codigos.value(uf.trimmed().toUpper(), QStringLiteral("41"));
}

void chaveCupom(oracle::RoutineCall& call) {
    // The inner join means that a coupon whose company is not registered yields no row, and so a
    // null key, just like an unknown coupon.
    const QVariantList row = NativeSql::firstRow(
        call.db,
        "SELECT E.UF, E.CGC, C.CODIGO_MODELO_DOCUMENTO, C.TIPO_NOTA, C.SERIE, C.NUMERO_CUPOM, C.SERIE_NFE, "
        "       C.NUMERO_DOCUMENTO, C.TIPO_EMISSAO_NFCE, C.SENHA_CHAVE_ACESSO, C.ID_CUPOM, C.DATA_EMISSAO "
        "  FROM KEVRA_PDV.CUPOM C JOIN KEVRA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
        " WHERE C.ID_CUPOM = ?1",
        {call.arg(0)});
    if (row.isEmpty()) {
        call.result = QVariant();
        return;
    }
    // The document type decides three pieces of the key: an NF-e uses model 55 with SERIE_NFE and
    // NUMERO_DOCUMENTO, while other coupons use their own model with SERIE and NUMERO_CUPOM.
    const bool nfe = row[3].toString() == QLatin1String("NFE");
    // Without an emission date the current clock supplies the year and month, so the key of such a
    // coupon depends on when it is asked for.
    const QDateTime emissao = row[11].isNull() ? QDateTime::currentDateTime() : dataHoraPdv(row[11]);
    // The coupon's id stands in when no code is stored, which gives the same digits on each call.
    const QString codigo = row[9].toString().isEmpty() ? QString::number(row[10].toLongLong()) : row[9].toString();
    // The pieces must keep this order and these widths: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43
    // digits. Padding on the left and then taking the rightmost digits handles both short and long
    // values: series 5 becomes "005", and number 1234567890 becomes "234567890". A null emission
    // type counts as 1.
    const QString chave =
        codigoUF(row[0].toString()) + emissao.toString(QStringLiteral("yyMM")) +
        digitos(row[1].toString()).rightJustified(14, QLatin1Char('0')).right(14) +
        (nfe ? QStringLiteral("55") : row[2].toString().rightJustified(2, QLatin1Char('0'))) +
        digitos((nfe ? row[6] : row[4]).toString()).rightJustified(3, QLatin1Char('0')).right(3) +
        QString::number((nfe ? row[7] : row[5]).toLongLong()).rightJustified(9, QLatin1Char('0')).right(9) +
        QString::number(row[8].isNull() ? 1 : row[8].toInt()).right(1) +
        digitos(codigo).rightJustified(8, QLatin1Char('0')).right(8);
    // The check digit is computed over the 43 digits before it and becomes the 44th, so a change
    // to any piece must happen above this line.
    call.result = chave + QString::number(PkgMdfe::digitoChave(chave));
}

}  // namespace

void PkgPdv::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    r.addFunction(QStringLiteral("KEVRA_PDV.DESCRICAO_SITUACAO"), {inText("P_SITUACAO")}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      // D and R share one description, so the text cannot be mapped back to a
                      // single letter.
                      static const QMap<QString, QString> textos{
                          {QStringLiteral("D"), QStringLiteral("Em Digitação")},
                          {QStringLiteral("P"), QStringLiteral("Em Processamento")},
                          {QStringLiteral("A"), QStringLiteral("Autorizada")},
                          {QStringLiteral("G"), QStringLiteral("Denegada")},
                          {QStringLiteral("C"), QStringLiteral("Cancelada")},
                          {QStringLiteral("B"), QStringLiteral("Não Transmitida")},
                          {QStringLiteral("I"), QStringLiteral("Inutilizar")},
                          {QStringLiteral("R"), QStringLiteral("Em Digitação")}};
                      const QString s = call.arg(0).toString().trimmed().toUpper();
                      // An unknown letter is answered with itself, trimmed and in upper case,
                      // rather than with null.
                      call.result = textos.value(s, s);
                  });
    r.addFunction(QStringLiteral("KEVRA_PDV.FORMAT_VALOR_NFCE"), {inNumber("P_VALOR"), inNumber("P_CASAS")},
                  FieldType::String, [](oracle::RoutineCall& call) {
                      if (call.arg(0).isNull()) {
                          call.result = QVariant();
                          return;
                      }
                      // QString::number ignores the locale, so the separator is a point: 12.5 with
                      // 2 places gives "12.50".
                      call.result = QString::number(call.arg(0).toDouble(), 'f', call.arg(1).toInt());
                  });
    r.addFunction(QStringLiteral("KEVRA_PDV.FORMAT_DATE_NFCE"),
                  {{QStringLiteral("P_DATA"), oracle::ParamMode::In, FieldType::DateTime}}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      if (call.arg(0).isNull()) {
                          call.result = QVariant();
                          return;
                      }
                      // The offset is fixed text added to the stored clock time; no time zone
                      // conversion takes place.
                      call.result = dataHoraPdv(call.arg(0)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                                    QStringLiteral("-03:00");
                  });
    r.addFunction(QStringLiteral("KEVRA_PDV.FORMAT_DATE_PDV"), {inText("P_DATA")}, FieldType::DateTime,
                  [](oracle::RoutineCall& call) {
                      // The whole pattern has to match, time included: "05/03/2024 14:30:00" is
                      // read as 5 March, while "05/03/2024" alone gives null.
                      const QDateTime d = QDateTime::fromString(call.arg(0).toString().trimmed(),
                                                                QStringLiteral("dd/MM/yyyy HH:mm:ss"));
                      call.result = d.isValid() ? QVariant(d) : QVariant();
                  });
    r.addFunction(QStringLiteral("KEVRA_PDV.SO_NUMERO"), {inText("P_TEXTO")}, FieldType::String,
                  [](oracle::RoutineCall& call) { call.result = digitos(call.arg(0).toString()); });
    r.addFunction(QStringLiteral("KEVRA_PDV.CHAVE_ACESSO_CUPOM"), {inNumber("P_ID_CUPOM")}, FieldType::String,
                  chaveCupom);
    // The payment indicator of an NF-e layout 3.10: 1 (on credit) when a receipt of the coupon is
    // the shop's credit or a bank slip, else 0 (cash).
    r.addFunction(QStringLiteral("KEVRA_PDV.RETORNA_FORMA_PGTO_NFCE"), {inNumber("P_ID_CUPOM")}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      // COUNT(*) returns a row even when nothing matches, so a coupon without
                      // receipts, or an unknown one, answers "0". One matching receipt among
                      // several is enough for "1".
                      const QVariantList row = NativeSql::firstRow(
                          call.db,
                          "SELECT COUNT(*) FROM KEVRA_PDV.CUPOM_RECEBIMENTO R JOIN KEVRA_PDV.FORMA_PAGAMENTO F "
                          "    ON F.CODIGO_FORMA_PAGAMENTO = R.CODIGO_FORMA_PAGAMENTO "
                          " WHERE R.ID_CUPOM = ?1 AND F.CODIGO_FORMA_PGTO_SEFAZ IN ('05', '15')",
                          {call.arg(0)});
                      call.result = !row.isEmpty() && row[0].toInt() > 0 ? QStringLiteral("1") : QStringLiteral("0");
                  });
}

}  // namespace hostsim
