#include "edoc/common/ErroServico.h"

namespace {

const QString& palavra() {
    static const QString p = QStringLiteral("EXCEPTION");
    return p;
}

// Where the error form's word starts (leading blanks and line breaks skipped), or -1.
qsizetype inicioErro(const QString& resposta) {
    qsizetype i = 0;
    while (i < resposta.size() && resposta.at(i).isSpace())
        ++i;
    // A reply read as UTF-8 may open with a byte-order mark.
    if (i < resposta.size() && resposta.at(i) == QChar(0xFEFF))
        ++i;
    return resposta.mid(i, palavra().size()).compare(palavra(), Qt::CaseInsensitive) == 0 ? i : -1;
}

}  // namespace

bool RespostaComErroManager(const QString& resposta, const QString& delimitador) {
    const qsizetype inicio = inicioErro(resposta);
    if (inicio < 0)
        return false;
    const qsizetype depois = inicio + palavra().size();
    // "EXCEPTION" must be the whole first field: followed by the delimiter or the end of the
    // reply ("EXCEPTIONAL..." is a word of the text, not the error form).
    if (delimitador.isEmpty() || depois == resposta.size())
        return true;
    return QStringView(resposta).mid(depois).startsWith(delimitador) || resposta.at(depois).isSpace() ||
           resposta.at(depois) == QLatin1Char(':');
}

bool ErroManager(const QString& resposta, const QString& delimitador, QString& classe, QString& mensagem) {
    if (!RespostaComErroManager(resposta, delimitador))
        return false;
    classe.clear();
    mensagem = resposta;
    if (delimitador.isEmpty())
        return true;
    const qsizetype primeiro = resposta.indexOf(delimitador);
    if (primeiro < 0)
        return true;
    QString resto = resposta.mid(primeiro + delimitador.size());
    const qsizetype segundo = resto.indexOf(delimitador);
    if (segundo >= 0) {
        classe = resto.left(segundo);
        resto = resto.mid(segundo + delimitador.size());
    }
    mensagem = resto;
    return true;
}
