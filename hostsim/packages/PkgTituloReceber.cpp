/*
 * Numbers receivable titles for the bank, works out what they are worth on a day and formats
 * documents and amounts for printing. The title routines read and write the KEVRA_FIN tables
 * through NativeSql, while extenso and formataCnpj work on their arguments alone. An amount in
 * words is built in layers: extenso splits reais from centavos, inteiro splits the reais into
 * thousands groups, and ate999 spells a single group. Several functions leave call.result
 * untouched when the input is null or the title is missing.
 */
#include "PkgTituloReceber.h"

#include <cmath>

#include <QStringList>

#include "HostFunctions.h"
#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

void geraNossoNumero(oracle::RoutineCall& call) {
    const QVariant titulo = call.arg(0);
    // Returns the bank, the account and the numbering type. A correspondent bank or account takes
    // precedence over the title's own, and the default account of the title's own bank comes last.
    // The numbering type belongs to the bank that was chosen, hence the second join to BANCO, and
    // is 'B' when not set.
    const QVariantList t = NativeSql::firstRow(
        call.db,
        "SELECT IFNULL(T.BANCO_CORRESPONDENTE, T.CODIGO_BANCO),"
        "       COALESCE(T.SEQ_CONTA_CORRESPONDENTE, T.SEQUENCIAL_CONTA_CORRENTE, B.SEQ_CONTA_CORRENTE_DEFAULT),"
        "       IFNULL(B2.TIPO_NUMERACAO_BOLETO, 'B')"
        "  FROM KEVRA_FIN.TITULO_RECEBER T"
        "  LEFT JOIN KEVRA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO"
        "  LEFT JOIN KEVRA_FIN.BANCO B2 ON B2.CODIGO_BANCO = IFNULL(T.BANCO_CORRESPONDENTE, T.CODIGO_BANCO)"
        " WHERE T.SEQUENCIAL_TITULO_RECEBER = ?1",
        {titulo});
    if (t.isEmpty())
        raiseApplicationError(20101, QStringLiteral("Título %1 não encontrado.").arg(titulo.toString()));
    if (t[0].isNull())
        raiseApplicationError(20102, QStringLiteral("O título %1 não tem banco.").arg(titulo.toString()));
    QVariant numero;
    if (t[2].toString() == QLatin1String("B")) {
        // The counter is raised first and read afterwards, so the number read is the one this
        // title takes and the counter holds the last number used. A null counter starts at 1.
        NativeSql::exec(
            call.db, "UPDATE KEVRA_FIN.BANCO SET NUMERO_BOLETO = IFNULL(NUMERO_BOLETO, 0) + 1 WHERE CODIGO_BANCO = ?1",
            {t[0]});
        numero =
            NativeSql::scalar(call.db, "SELECT NUMERO_BOLETO FROM KEVRA_FIN.BANCO WHERE CODIGO_BANCO = ?1", {t[0]});
    } else {
        // An account is required only here, where the counter is kept per account; numbering by
        // bank works without one.
        if (t[1].isNull())
            raiseApplicationError(20103, QStringLiteral("O título %1 não tem conta corrente.").arg(titulo.toString()));
        NativeSql::exec(call.db,
                        "UPDATE KEVRA_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = IFNULL(NUMERO_BOLETO, 0) + 1"
                        " WHERE SEQUENCIAL_CONTA_CORRENTE = ?1",
                        {t[1]});
        numero = NativeSql::scalar(
            call.db, "SELECT NUMERO_BOLETO FROM KEVRA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = ?1", {t[1]});
    }
    // The number is stored as text, and going through an integer keeps a decimal part out of it.
    NativeSql::exec(call.db,
                    "UPDATE KEVRA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = ?1 WHERE SEQUENCIAL_TITULO_RECEBER = ?2",
                    {QString::number(numero.toLongLong()), titulo});
}

QVariant valorTitulo(oracle::RoutineCall& call) {
    return NativeSql::scalar(call.db, "SELECT VALOR FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = ?1",
                             {call.arg(0)});
}

// Dates arrive as Julian day numbers.
void valorAtualizado(oracle::RoutineCall& call) {
    const QVariantList t = NativeSql::firstRow(
        call.db,
        "SELECT VALOR, IFNULL(MULTA, 0), IFNULL(MORA_DIARIA, 0), DATA_VENCIMENTO FROM KEVRA_FIN.TITULO_RECEBER"
        " WHERE SEQUENCIAL_TITULO_RECEBER = ?1",
        {call.arg(0)});
    // A title that is missing or has no value leaves the result unset.
    if (t.isEmpty() || t[0].isNull())
        return;
    double valor = t[0].toDouble();
    // Only whole days count, and a missing date on either side means no delay.
    const double dias =
        t[3].isNull() || call.arg(1).isNull() ? 0 : std::floor(call.arg(1).toDouble() - t[3].toDouble());
    // MULTA is a percentage charged once and MORA_DIARIA an amount per day late. For a value of
    // 1000, a MULTA of 2 and a MORA_DIARIA of 0.33, ten days late gives 1000 + 20 + 3.30 =
    // 1023.30. On the due date or earlier the value stays as it is.
    if (dias > 0)
        valor += valor * t[1].toDouble() / 100 + t[2].toDouble() * dias;
    call.result = std::round(valor * 100) / 100;
}

void parcela(oracle::RoutineCall& call) {
    // The position is the count of titles on the same output note whose sequence number is not
    // above this one, so the title counts itself and the third answers "003".
    const QVariant n = NativeSql::scalar(
        call.db,
        "SELECT COUNT(*) FROM KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R, KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER O"
        " WHERE R.SEQUENCIAL_TITULO_RECEBER = ?1 AND O.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA"
        "   AND O.SEQUENCIAL_TITULO_RECEBER <= R.SEQUENCIAL_TITULO_RECEBER",
        {call.arg(0)});
    // A title tied to no note counts 0 and is raised to 1, giving "001".
    call.result = QStringLiteral("%1").arg(std::max<qlonglong>(1, n.toLongLong()), 3, 10, QLatin1Char('0'));
}

// The index is the number itself, up to 19, because those words are not composed from tens and
// units.
const char* const kUnidades[] = {"",         "um",     "dois",      "três",      "quatro",  "cinco",   "seis",
                                 "sete",     "oito",   "nove",      "dez",       "onze",    "doze",    "treze",
                                 "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// The first two entries are placeholders that keep the index equal to the tens digit; values below
// 20 come from kUnidades.
const char* const kDezenas[] = {"",          "",         "vinte",   "trinta",  "quarenta",
                                "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char* const kCentenasTitulo[] = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                                       "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// Expects 0 to 999, as larger values would index past the hundreds table. Zero gives an empty
// text, so callers deal with it themselves. For example, 342 gives "trezentos e quarenta e dois".
QString ate999(int n) {
    // Exactly one hundred has its own word, while 101 to 199 begin with "cento" from the table.
    if (n == 100)
        return QStringLiteral("cem");
    QStringList partes;
    if (n >= 100)
        partes << QString::fromUtf8(kCentenasTitulo[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        partes << QString::fromUtf8(kDezenas[resto / 10]);
        if (resto % 10)
            partes << QString::fromUtf8(kUnidades[resto % 10]);
    } else if (resto > 0) {
        partes << QString::fromUtf8(kUnidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

// Spells a non-negative whole number by taking off billions, millions and thousands in turn. The
// count of each group is spelled by calling itself, which also covers counts above 999 in the
// billions.
QString inteiro(qlonglong n) {
    if (n == 0)
        return QStringLiteral("zero");
    struct Grupo {
        qlonglong valor;
        const char* um;
        const char* varios;
    };
    // The order must run from largest to smallest, because each step leaves only the remainder for
    // the next.
    const Grupo grupos[] = {
        {1000000000LL, "bilhão", "bilhões"}, {1000000LL, "milhão", "milhões"}, {1000LL, "mil", "mil"}};
    QStringList partes;
    for (const Grupo& g : grupos) {
        const qlonglong q = n / g.valor;
        if (q == 0)
            continue;
        n %= g.valor;
        // One thousand is plain "mil", without "um" in front, unlike "um milhão".
        if (g.valor == 1000 && q == 1)
            partes << QStringLiteral("mil");
        else
            partes << inteiro(q) + QLatin1Char(' ') + QString::fromUtf8(q == 1 ? g.um : g.varios);
    }
    // What is left is below 1000 by now, within the range of ate999.
    if (n > 0)
        partes << ate999(int(n));
    if (partes.size() == 1)
        return partes.first();
    // The last group is joined with "e" when it is below a hundred or a whole hundred.
    const QString ultimo = partes.takeLast();
    // Here n is the remainder after the thousands: 1200 gives "mil e duzentos", while 1234 gives
    // "mil, duzentos e trinta e quatro". When n is 0 the last part is itself a large group and
    // takes a comma, as in "um milhão, mil" for 1001000.
    const bool comE = n > 0 && (n < 100 || n % 100 == 0);
    return partes.join(QStringLiteral(", ")) + (comE ? QStringLiteral(" e ") : QStringLiteral(", ")) + ultimo;
}

}  // namespace

QString PkgTituloReceber::extenso(double valor) {
    // The sign is dropped, and the amount is rounded to whole cents before it is split: 0.29 * 100
    // falls just below 29 and would otherwise lose a cent.
    const qlonglong centavosTotal = qlonglong(std::llround(std::fabs(valor) * 100));
    const qlonglong reais = centavosTotal / 100;
    const int centavos = int(centavosTotal % 100);
    QString texto;
    if (reais > 0) {
        texto = inteiro(reais);
        // Whole millions take "de": 2000000 gives "dois milhões de reais", but 2000001 ends in
        // plain "reais".
        const bool milhao = reais % 1000000 == 0;
        texto +=
            reais == 1 ? QStringLiteral(" real") : (milhao ? QStringLiteral(" de reais") : QStringLiteral(" reais"));
    }
    // The joining "e" appears only after a reais part: 1.50 gives "um real e cinquenta centavos"
    // and 0.01 just "um centavo".
    if (centavos > 0) {
        if (!texto.isEmpty())
            texto += QStringLiteral(" e ");
        texto += ate999(centavos) + (centavos == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    }
    return texto.isEmpty() ? QStringLiteral("zero reais") : texto;
}

// The digit count picks the mask: 11 digits take the CPF form and 14 the CNPJ form. Any other
// length returns the text exactly as it came, punctuation included.
QString PkgTituloReceber::formataCnpj(const QString& texto) {
    const QString d = HostFunctions::soNumero(texto);
    if (d.size() == 11)
        return d.mid(0, 3) + '.' + d.mid(3, 3) + '.' + d.mid(6, 3) + '-' + d.mid(9, 2);
    if (d.size() != 14)
        return texto;
    return d.mid(0, 2) + '.' + d.mid(2, 3) + '.' + d.mid(5, 3) + '/' + d.mid(8, 4) + '-' + d.mid(12, 2);
}

void PkgTituloReceber::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    const oracle::RoutineParam data{QStringLiteral("P_DATA"), oracle::ParamMode::In, FieldType::DateTime};
    r.addProcedure(QStringLiteral("KEVRA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO"),
                   {inNumber("P_SEQUENCIAL_TITULO_RECEBER")}, geraNossoNumero);
    r.addFunction(QStringLiteral("KEVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO"), {inNumber("P_TITULO"), data},
                  FieldType::Float, [](oracle::RoutineCall& call) { call.result = valorTitulo(call); });
    r.addFunction(QStringLiteral("KEVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO"), {inNumber("P_TITULO"), data},
                  FieldType::Float, valorAtualizado);
    r.addFunction(QStringLiteral("KEVRA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE"),
                  {inNumber("P_BANCO"), inText("P_CODIGO")}, FieldType::String, [](oracle::RoutineCall& call) {
                      const QString d = HostFunctions::soNumero(call.arg(1).toString());
                      // The last digit is set apart as "1234-5" for "12345"; with fewer than two
                      // digits there is nothing to separate.
                      call.result = d.size() < 2 ? QVariant(d) : QVariant(d.left(d.size() - 1) + '-' + d.right(1));
                  });
    r.addFunction(QStringLiteral("KEVRA_FIN.PARCELA"), {inNumber("P_TITULO")}, FieldType::String, parcela);
    r.addFunction(QStringLiteral("KEVRA.FORMATA_CNPJ"), {inText("P_TEXTO")}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      if (!call.arg(0).isNull())
                          call.result = formataCnpj(call.arg(0).toString());
                  });
    // What was received of a title, over all its settlements.
    r.addFunction(QStringLiteral("KEVRA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS"), {inNumber("P_TITULO")},
                  FieldType::Float, [](oracle::RoutineCall& call) {
                      // IFNULL turns an empty amount into 0 for a title that exists; an unknown
                      // title has no row to apply it to.
                      call.result = NativeSql::scalar(call.db,
                                                      "SELECT IFNULL(VALOR_RECEBIDO, 0) FROM KEVRA_FIN.TITULO_RECEBER"
                                                      " WHERE SEQUENCIAL_TITULO_RECEBER = ?1",
                                                      {call.arg(0)});
                  });
    r.addFunction(QStringLiteral("KEVRA.FORMATA_CPF"), {inText("P_TEXTO")}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      if (call.arg(0).isNull())
                          return;
                      const QString d = HostFunctions::soNumero(call.arg(0).toString());
                      // The length is tested before formataCnpj is called, since that would also
                      // mask 14 digits as a CNPJ; here such a text comes back unchanged.
                      call.result = d.size() == 11 ? formataCnpj(d) : call.arg(0).toString();
                  });
    r.addFunction(QStringLiteral("KEVRA.EXTENSO"), {inNumber("P_VALOR")}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      if (!call.arg(0).isNull())
                          call.result = extenso(call.arg(0).toDouble());
                  });
}

}  // namespace hostsim
