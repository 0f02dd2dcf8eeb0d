/*
 * Supplies the withholding receipt with two texts: the list of its title numbers and an amount in
 * Spanish words. The list comes straight from one query. The amount is turned into whole cents,
 * split into millions, thousands and the rest, and ate999() words the groups, which are then
 * joined by spaces.
 */
#include "PkgComprovanteRetencao.h"

#include <cmath>

#include <QStringList>
#include <QVariant>

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

// The index is the number itself, 0 to 29, since Spanish writes these as single words.
const char* const kAte29[] = {"cero",         "uno",         "dos",        "tres",        "cuatro",     "cinco",
                              "seis",         "siete",       "ocho",       "nueve",       "diez",       "once",
                              "doce",         "trece",       "catorce",    "quince",      "dieciséis",  "diecisiete",
                              "dieciocho",    "diecinueve",  "veinte",     "veintiuno",   "veintidós",  "veintitrés",
                              "veinticuatro", "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
// Indexed by the tens digit. The first three stay empty because numbers below 30 come from kAte29.
const char* const kDecenas[] = {"",          "",        "",        "treinta", "cuarenta",
                                "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
// "ciento" serves 101 to 199; exactly 100 is "cien" and is handled before this table is read.
const char* const kCentenas[] = {"",           "ciento",      "doscientos",  "trescientos", "cuatrocientos",
                                 "quinientos", "seiscientos", "setecientos", "ochocientos", "novecientos"};

// 1 to 999; `apocope` shortens a final "uno" before a noun ("veintiún mil", "un millón").
QString ate999(int n, bool apocope) {
    QStringList partes;
    if (n == 100)
        return QStringLiteral("cien");
    // Takes the hundreds off and leaves 0 to 99: 231 gives "doscientos", then 31 gives "treinta y
    // uno", or "treinta y un" when shortened. A remainder of 0 adds nothing, so 200 is just
    // "doscientos".
    if (n >= 100) {
        partes << QString::fromUtf8(kCentenas[n / 100]);
        n %= 100;
    }
    if (n > 0) {
        QString resto;
        if (n < 30)
            resto = QString::fromUtf8(kAte29[n]);
        else
            resto = QString::fromUtf8(kDecenas[n / 10]) +
                    (n % 10 ? QStringLiteral(" y ") + QString::fromUtf8(kAte29[n % 10]) : QString());
        // Must be tested before the plain "uno", which also matches "veintiuno" and would give it
        // no accent.
        if (apocope && resto.endsWith(QLatin1String("veintiuno")))
            resto = resto.left(resto.size() - 3) + QStringLiteral("ún");
        else if (apocope && resto.endsWith(QLatin1String("uno")))
            resto.chop(1);
        partes << resto;
    }
    return partes.join(QLatin1Char(' '));
}

void titulos(oracle::RoutineCall& call) {
    const QVariant lista = NativeSql::scalar(call.db,
                                             "SELECT GROUP_CONCAT(NUMERO_TITULO, ', ') FROM (SELECT NUMERO_TITULO"
                                             "  FROM KEVRA_FIS.COMPROVANTE_RETENCAO_TITULO"
                                             " WHERE ID_RELACIONAMENTO_RETENCAO_IVA = ?1 ORDER BY NUMERO_TITULO)",
                                             {call.arg(0)});
    // Aggregating no rows gives null; the caller gets an empty text instead.
    call.result = lista.isNull() ? QVariant(QString()) : lista;
}

}  // namespace

QString PkgComprovanteRetencao::extensoEspanhol(double valor) {
    // Rounding to cents comes before the split, so 1.999 becomes 200 cents and reads "dos con
    // 00/100", not one and a hundred cents. The sign is dropped. As a full example, 1234567.89
    // gives "un millón doscientos treinta y cuatro mil quinientos sesenta y siete con 89/100".
    const qlonglong centavosTotal = std::llround(std::fabs(valor) * 100);
    qlonglong inteiro = centavosTotal / 100;
    const int centavos = static_cast<int>(centavosTotal % 100);
    QStringList partes;
    // Without a whole part the later groups add nothing, so 0.5 reads "cero con 50/100".
    if (inteiro == 0)
        partes << QStringLiteral("cero");
    const qlonglong milhoes = inteiro / 1000000;
    if (milhoes > 0) {
        partes << (milhoes == 1 ? QStringLiteral("un millón")
                                : ate999(static_cast<int>(milhoes % 1000), true) + QStringLiteral(" millones"));
        inteiro %= 1000000;
    }
    const int milhares = static_cast<int>(inteiro / 1000);
    // One thousand is plain "mil", without "un"; 21000 is "veintiún mil".
    if (milhares > 0)
        partes << (milhares == 1 ? QStringLiteral("mil") : ate999(milhares, true) + QStringLiteral(" mil"));
    // No noun follows this group directly, so the full form stays: 21 reads "veintiuno con
    // 00/100".
    if (const int resto = static_cast<int>(inteiro % 1000); resto > 0)
        partes << ate999(resto, false);
    return partes.join(QLatin1Char(' ')) + QStringLiteral(" con %1/100").arg(centavos, 2, 10, QLatin1Char('0'));
}

void PkgComprovanteRetencao::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    r.addFunction(QStringLiteral("KEVRA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE"),
                  {inNumber("P_ID_RELACIONAMENTO")}, FieldType::String, titulos);
    r.addFunction(QStringLiteral("KEVRA.EXTENSO_ESPANHOL"), {inNumber("P_VALOR")}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      // A null amount leaves the result unset instead of reading as zero.
                      if (!call.arg(0).isNull())
                          call.result = extensoEspanhol(call.arg(0).toDouble());
                  });
}

}  // namespace hostsim
