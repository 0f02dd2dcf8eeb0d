/*
 * Turns the raw text of an Oracle error into something a user can read. Both public functions
 * parse the text the same way, down to the first error code and its own message, and differ only
 * in what they return for codes outside the application range. Nothing here touches the database
 * or the session, so the result depends on the text alone.
 */
#include "PkgErro.h"

#include <QRegularExpression>

#include "PackageSupport.h"

namespace hostsim {

namespace {

// The first server error found in a text; code 0 stands for none found.
struct OraError {
    int code = 0;
    QString text;  // after "ORA-nnnnn: ", up to the next ORA line
};

// For "ORA-20001: Empresa 9 não cadastrada.", a line break and "ORA-06512: ...", this gives code
// 20001 and the sentence alone.
OraError firstError(const QString& message) {
    static const QRegularExpression ora(QStringLiteral("ORA-(\\d{5}):[ \\t]*"));
    const QRegularExpressionMatch m = ora.match(message);
    if (!m.hasMatch())
        return {};
    OraError e;
    e.code = m.captured(1).toInt();
    e.text = message.mid(m.capturedEnd());
    // The cut needs a line break followed by another code, so a message that itself runs over
    // several lines is kept whole.
    static const QRegularExpression nextLine(QStringLiteral("[\\r\\n]+\\s*ORA-\\d{5}"));
    const QRegularExpressionMatch n = nextLine.match(e.text);
    if (n.hasMatch())
        e.text.truncate(n.capturedStart());
    e.text = e.text.trimmed();
    return e;
}

bool isApplicationError(int code) {
    return code >= 20000 && code <= 20999;
}

// "(SCHEMA.NAME)" of a constraint message, empty when absent.
QString objectOf(const QString& text) {
    // Takes the first parenthesised part and puts a space before it, so it fits straight after a
    // sentence: "Registro já cadastrado (KEVRA.PK_X)." With no parentheses the %1 simply vanishes.
    static const QRegularExpression paren(QStringLiteral("\\(([^)]*)\\)"));
    const QRegularExpressionMatch m = paren.match(text);
    return m.hasMatch() ? QStringLiteral(" (") + m.captured(1) + QLatin1Char(')') : QString();
}

}  // namespace

QString PkgErro::mensagemErro(const QString& text) {
    const OraError e = firstError(text);
    if (e.code == 0)
        return text.trimmed();
    if (isApplicationError(e.code))
        return e.text;
    // The codes are compared as numbers, so ORA-00001 arrives here as 1 and ORA-01400 as 1400.
    switch (e.code) {
    case 1:
        return QStringLiteral("Registro já cadastrado%1.").arg(objectOf(e.text));
    case 54:
        return QStringLiteral("Registro bloqueado por outro usuário. Tente novamente.");
    case 1400:
        return QStringLiteral("Campo obrigatório não informado%1.").arg(objectOf(e.text));
    case 1403:
        return QStringLiteral("Nenhum registro encontrado.");
    case 2291:
        return QStringLiteral("Registro relacionado não encontrado%1.").arg(objectOf(e.text));
    case 2292:
        return QStringLiteral("Existem registros dependentes; o registro não pode ser excluído%1.").arg(objectOf(e.text));
    default:
        return e.text;
    }
}

QString PkgErro::mensagemPkg(const QString& text) {
    // A text without a code yields 0, which is outside the range, and so takes the same null path
    // as a server error.
    const OraError e = firstError(text);
    return isApplicationError(e.code) ? e.text : QString();
}

void PkgErro::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    r.addFunction(QStringLiteral("KEVRA.PKG_ERRO.MENSAGEM_ERRO"), {inText("P_MENSAGEM")}, db::FieldType::String,
                  [](oracle::RoutineCall& call) { call.result = mensagemErro(call.arg(0).toString()); });
    r.addFunction(QStringLiteral("KEVRA.PKG_ERRO.MENSAGEM_PKG"), {inText("P_MENSAGEM")}, db::FieldType::String,
                  [](oracle::RoutineCall& call) { call.result = mensagemPkg(call.arg(0).toString()); });
}

}  // namespace hostsim
