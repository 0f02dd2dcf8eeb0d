/*
 * Serves the manifest package over SQLite, with each routine bound to its Oracle name in the
 * package registry. A routine reads its arguments from the call and either sets the result or
 * changes rows; failed checks raise an application error before the first write. Closing a
 * manifest also rebuilds its loading cities from its documents. The access key is put together
 * from fixed-width digit fields and ends in a check digit computed over them.
 */
#include "PkgMdfe.h"

#include <QMap>

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

// Keeps the digits in their order and drops the rest, so "12.345/6-7" becomes "1234567". Text
// without digits gives an empty string, which chaveAcesso takes as a missing CNPJ.
QString digitsOf(const QString& text) {
    QString d;
    for (QChar c : text)
        if (c.isDigit())
            d += c;
    return d;
}

// Gives exactly width characters: longer input loses its leading digits, shorter input gains zeros
// on the left. With width 3, "12345" gives "345", "7" gives "007" and an empty string gives "000".
QString padded(const QString& digits, int width) {
    return digits.right(width).rightJustified(width, QLatin1Char('0'));
}

// Numbering by the greatest number in use keeps no counter of its own: two sessions that
// number before either saves get the same number, and the unique index on emitter, series
// and number refuses the second save.
void gerarNumero(oracle::RoutineCall& call) {
    // The series is trimmed here and in the query, so blanks around it on either side do not start
    // a second numbering.
    const QString serie = call.arg(1).toString().trimmed();
    if (call.arg(0).isNull() || serie.isEmpty())
        raiseApplicationError(20100, QStringLiteral("Emitente e série são obrigatórios para numerar o MDFe."));
    const QString especie = call.arg(2).toString().trimmed().toUpper();
    if (especie != QLatin1String("MDF"))
        raiseApplicationError(20101, QStringLiteral("Espécie %1 não é numerada como MDFe.").arg(call.arg(2).toString()));
    // COALESCE covers a series with no manifest, where MAX is NULL: the first number is 0 + 1 = 1,
    // and after 41 comes 42.
    call.result = NativeSql::scalar(call.db,
                                    "SELECT COALESCE(MAX(NUMERO_MDFE), 0) + 1 FROM KEVRA_FIS.MDFE "
                                    "WHERE EMITENTE_ID_ENTIDADE = ?1 AND TRIM(SERIE) = ?2",
                                    {call.arg(0), serie});
}

// On release the host records where the manifest's cargo is loaded: the distinct loading cities
// of its documents (a document's own, else its CT-e's start of service). A manifest whose
// documents name none keeps the rows it has.
void preencherLocaisCarregamento(sqlite3* db, const QVariant& idMdfe) {
    // The count and the insert share this fragment, so both see the same set of cities. IN yields
    // a city once however many documents name it, and a city without an IBGE code is left out.
    static const char* const cidades =
        "FROM KEVRA_FIN.CIDADE C WHERE C.CODIGO_MUNICIPIO_IBGE IS NOT NULL AND C.ID_CIDADE IN ("
        " SELECT COALESCE(D.MUNICIPIO_CARREGAMENTO_ID, CT.ID_CIDADE_INICIO_PRESTACAO)"
        "   FROM KEVRA_FIS.MDFE_DOCUMENTO D LEFT JOIN KEVRA_FIS.CTE CT ON CT.ID_CTE = D.ID_CTE"
        "  WHERE D.ID_MDFE = ?1)";
    // Counting comes before the delete; otherwise a manifest whose documents name no city would
    // lose the rows it has.
    const QVariantList found = NativeSql::firstRow(db, (QByteArray("SELECT COUNT(*) ") + cidades).constData(), {idMdfe});
    if (found.isEmpty() || found[0].toInt() == 0)
        return;
    NativeSql::exec(db, "DELETE FROM KEVRA_FIS.MDFE_LOCAL_CARREGAMENTO WHERE ID_MDFE = ?1", {idMdfe});
    // The numbered parameter ?1 appears in the select list and again in the shared fragment, so
    // one bound value serves both. Names are cut to 60 characters before going to upper case.
    NativeSql::exec(db,
                    (QByteArray("INSERT INTO KEVRA_FIS.MDFE_LOCAL_CARREGAMENTO (ID_MDFE_LOCAL_CARREGAMENTO, ID_MDFE, "
                                "MUNICIPIO_ID, MUNICIPIO_CODIGO, MUNICIPIO_NOME) "
                                "SELECT ora_nextval('KEVRA_FIS.SQ_MDFE_LOCAL_CARREGAMENTO'), ?1, C.ID_CIDADE, "
                                "C.CODIGO_MUNICIPIO_IBGE, UPPER(SUBSTR(C.DESCRICAO, 1, 60)) ") +
                     cidades + " ORDER BY C.ID_CIDADE")
                        .constData(),
                    {idMdfe});
}

// Toggles the closing state of a manifest still in typing. Both checks come before the update, so
// a refused call leaves the row as it was.
void fecharReabrir(oracle::RoutineCall& call) {
    const QVariantList row = NativeSql::firstRow(
        call.db, "SELECT SITUACAO_MDFE, SITUACAO_FECHAMENTO FROM KEVRA_FIS.MDFE WHERE ID_MDFE = ?1", {call.arg(0)});
    if (row.isEmpty())
        raiseApplicationError(20110, QStringLiteral("MDFe %1 não encontrado.").arg(call.arg(0).toString()));
    if (row[0].toString() != QLatin1String("D"))
        raiseApplicationError(20111, QStringLiteral("MDFe já transmitido, a digitação não pode ser fechada nem reaberta."));
    // Just 'A' leads to 'F'; another value, NULL included, leads to 'A'.
    const QString next = row[1].toString() == QLatin1String("A") ? QStringLiteral("F") : QStringLiteral("A");
    NativeSql::exec(call.db, "UPDATE KEVRA_FIS.MDFE SET SITUACAO_FECHAMENTO = ?1 WHERE ID_MDFE = ?2", {next, call.arg(0)});
    // The loading cities are rebuilt on closing alone. Reopening leaves the stored ones in place
    // until the next closing replaces them.
    if (next == QLatin1String("F"))
        preencherLocaisCarregamento(call.db, call.arg(0));
}

}  // namespace

// For the short input "12" the sum is 2*2 + 1*3 = 7 and the digit is 11 - 7 = 4. Remainders 0 and
// 1 would give 11 and 10, which do not fit one digit, hence the 0.
int PkgMdfe::digitoChave(const QString& digits43) {
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits43.size() - 1; i >= 0; --i) {
        sum += digits43.at(i).digitValue() * weight;
        // After weight 9 the cycle starts again at 2, so the ninth digit from the right weighs 2
        // like the last one.
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

QString PkgMdfe::chaveAcesso(int uf, const QDateTime& emissao, const QString& cnpj, const QString& modelo,
                             const QString& serie, qint64 numero, int formaEmissao, qint64 codigo) {
    const QString cnpjDigits = digitsOf(cnpj);
    if (!emissao.isValid() || cnpjDigits.isEmpty())
        return {};
    // The widths 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 add up to the 43 digits digitoChave expects.
    // Changing one width shifts the fields after it and breaks the layout of the key.
    const QString key = padded(QString::number(uf), 2) + emissao.toString(QStringLiteral("yyMM")) +
                        padded(cnpjDigits, 14) + padded(digitsOf(modelo), 2) + padded(digitsOf(serie), 3) +
                        padded(QString::number(numero), 9) + padded(QString::number(formaEmissao), 1) +
                        padded(QString::number(codigo), 8);
    return key + QString::number(digitoChave(key));
}

void PkgMdfe::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    r.addFunction(QStringLiteral("KEVRA_FIS.PKG_MDFE.GERAR_NUMERO_MDFE"),
                  {inNumber("P_ENTIDADE"), inText("P_SERIE"), inText("P_ESPECIE")}, FieldType::Float, gerarNumero);
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_MDFE.FECHAR_REABRIR_MDFE"), {inNumber("P_ID_MDFE")}, fecharReabrir);
    r.addFunction(QStringLiteral("KEVRA_FIS.PKG_MDFE.CHAVE_ACESSO"),
                  {inNumber("P_UF"), {QStringLiteral("P_EMISSAO"), oracle::ParamMode::In, FieldType::DateTime},
                   inText("P_CNPJ"), inText("P_MODELO"), inText("P_SERIE"), inNumber("P_NUMERO"),
                   inNumber("P_FORMA_EMISSAO"), inNumber("P_CODIGO")},
                  FieldType::String, [](oracle::RoutineCall& call) {
                      // A NULL number converts to 0 and a NULL series to empty text, so both
                      // become zeros in the key rather than errors.
                      const QString key = chaveAcesso(call.arg(0).toInt(), call.arg(1).toDateTime(), call.arg(2).toString(),
                                                      call.arg(3).toString(), call.arg(4).toString(),
                                                      call.arg(5).toLongLong(), call.arg(6).toInt(), call.arg(7).toLongLong());
                      call.result = key.isEmpty() ? QVariant() : QVariant(key);
                  });
    // The captions of a manifest's codes in the lists; an unknown code has none.
    auto descricao = [&r](const char* nome, const char* parametro, QMap<QString, QString> textos) {
        // The inner lambda captures the map by value because it outlives this call: the registry
        // keeps it, while the parameter textos ends with the call.
        r.addFunction(QString::fromLatin1(nome), {inText(parametro)}, FieldType::String,
                      [textos](oracle::RoutineCall& call) {
                          // The code is trimmed and put in upper case to meet the map's keys, so "
                          // d " finds 'D'.
                          const QString texto = textos.value(call.arg(0).toString().trimmed().toUpper());
                          call.result = texto.isEmpty() ? QVariant() : QVariant(texto);
                      });
    };
    descricao("KEVRA_FIS.PKG_MDFE.DESCRICAO_SITUACAO", "P_SITUACAO",
              {{QStringLiteral("D"), QStringLiteral("Em Digitação")}, {QStringLiteral("P"), QStringLiteral("Em Processamento")},
               {QStringLiteral("A"), QStringLiteral("Autorizado")}, {QStringLiteral("G"), QStringLiteral("Denegado")},
               {QStringLiteral("C"), QStringLiteral("Cancelado")}, {QStringLiteral("E"), QStringLiteral("Encerrado")}});
    descricao("KEVRA_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO", "P_FORMA_EMISSAO",
              {{QStringLiteral("1"), QStringLiteral("Normal")}, {QStringLiteral("2"), QStringLiteral("Contingência")}});
    descricao("KEVRA_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE", "P_TIPO_EMITENTE",
              {{QStringLiteral("1"), QStringLiteral("Prestador de Serviço de Transporte")},
               {QStringLiteral("2"), QStringLiteral("Transportador de Carga Própria")},
               {QStringLiteral("3"), QStringLiteral("Prestador de Serviço de Transporte (CT-e Globalizado)")}});
}

}  // namespace hostsim
