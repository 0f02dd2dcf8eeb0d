// The text routines of U_KEVRA: replacing, joining, marker regions, splitting, scrambling.

#include <QRandomGenerator>
#include <QRegularExpression>

#include "platform/rtl/Exception.h"
#include "shared/InstallationSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"
#include "platform/rtl/RtlMessages.h"

// The scan moves past each match in the source and never rereads inserted text, so replacing ":"
// with "::" turns "a:b" into "a::b" and ends.
QString SubstituiTexto(const QString& Texto, const QString& Antigo, const QString& Novo) {
    // An empty search text would match at the same position forever.
    if (Antigo.isEmpty())
        return Texto;
    QString r;
    qsizetype de = 0;
    for (qsizetype p = Texto.indexOf(Antigo); p >= 0; p = Texto.indexOf(Antigo, de)) {
        r += QStringView(Texto).mid(de, p - de);
        r += Novo;
        de = p + Antigo.size();
    }
    r += QStringView(Texto).mid(de);
    return r;
}

void SubstituiNoSQL(TQuery* Query, const QString& Antigo, const QString& Novo) {
    // Works line by line, so a text that spans a line break is not found.
    for (QString& linha : Query->SQL)
        linha = SubstituiTexto(linha, Antigo, Novo);
}

QString JuntaLinhas(const QString& Texto) {
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas = Texto.split(quebra);
    // A final line break ends the last line; it starts no empty one.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    QString r;
    for (const QString& linha : linhas)
        r += Trim(linha) + QLatin1Char(' ');
    return Trim(r);
}

// Switches each named region between live SQL and a comment. For the name X, the live text and id
// = :id stands between X(I) and X(F); switched off, it becomes and id = ::id between two X(R)
// markers, all one comment. The region must therefore hold no comment of its own, whose end would
// close it early.
QString AjustaMarcadoresTexto(const QString& SQL, const QStringList& Nomes, bool Ativa) {
    QString texto = SQL;
    for (const QString& nome : Nomes) {
        const QString ligadoIni = QStringLiteral("/*") + nome + QStringLiteral("(I)*/");
        const QString ligadoFim = QStringLiteral("/*") + nome + QStringLiteral("(F)*/");
        const QString desligadoIni = QStringLiteral("/*") + nome + QStringLiteral("(R)");
        const QString desligadoFim = nome + QStringLiteral("(R)*/");
        const QString& deIni = Ativa ? desligadoIni : ligadoIni;
        const QString& deFim = Ativa ? desligadoFim : ligadoFim;
        const QString& paraIni = Ativa ? ligadoIni : desligadoIni;
        const QString& paraFim = Ativa ? ligadoFim : desligadoFim;
        // Each pass turns one pair into the other form, which no longer matches, so the loop ends.
        // A region already in the wanted state keeps its colons as they are; an opening marker
        // without its end stops the work for that name.
        for (;;) {
            const qsizetype ini = texto.indexOf(deIni);
            if (ini < 0)
                break;
            const qsizetype fim = texto.indexOf(deFim, ini + deIni.size());
            if (fim < 0)
                break;
            QString miolo = texto.mid(ini + deIni.size(), fim - ini - deIni.size());
            // Inside a comment a parameter is written with a doubled colon, so that the query
            // does not take it for one of its own.
            miolo = Ativa ? SubstituiTexto(miolo, QStringLiteral("::"), QStringLiteral(":"))
                          : SubstituiTexto(miolo, QStringLiteral(":"), QStringLiteral("::"));
            texto = texto.left(ini) + paraIni + miolo + paraFim + texto.mid(fim + deFim.size());
        }
    }
    return texto;
}

void AjustaMarcadoresSQL(TQuery* Query, const QStringList& Nomes, bool Ativa) {
    // Joined first, because a region may begin on one line and end on another.
    const QString texto = AjustaMarcadoresTexto(Query->SQL.join(QLatin1Char('\n')), Nomes, Ativa);
    Query->SQL = texto.split(QLatin1Char('\n'));
}

QString NomeMes(int Mes) {
    static const char* const kMeses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                         "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    // Months count from 1. The names are decoded as UTF-8 for the "ç" of Março.
    return Mes >= 1 && Mes <= 12 ? QString::fromUtf8(kMeses[Mes - 1]) : QString();
}

QString NomeArquivoValido(const QString& Texto) {
    QString r = Texto;
    // Path separators are replaced too, so pass a bare name, not a path: "NF 1/2" gives "NF 1-2".
    for (QChar c : QStringLiteral("\"*/:<>?\\|"))
        r.replace(c, u'-');
    return r;
}

// Each character of Delimitador separates on its own and empty parts are kept: "a;;b;" at ";"
// gives "a", "", "b", "". Line breaks are dropped, not split at.
QStringList QuebraTexto(const QString& Texto, const QString& Delimitador) {
    QString t = Texto;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    if (t.isEmpty())
        return {};
    QStringList partes;
    QString parte;
    for (QChar c : t) {
        if (Delimitador.contains(c)) {
            partes << parte;
            parte.clear();
        } else {
            parte += c;
        }
    }
    partes << parte;
    return partes;
}

namespace {

// Hexadecimal digits only: no sign, blank or "0x" prefix is part of a scrambled text.
int hexPar(const QString& texto, qsizetype posicao) {
    // Near the end this may be one digit, which is accepted, or nothing, which throws below.
    const QString par = texto.mid(posicao, 2);
    int v = 0;
    for (QChar c : par) {
        const int digito = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digito < 0) {
            v = -1;
            break;
        }
        v = v * 16 + digito;
    }
    if (par.isEmpty() || v < 0)
        throw EConvertError(rtl::messageText(rtl::Message::InvalidInteger).arg(QLatin1Char('$') + par));
    return v;
}

}  // namespace

QString EmbaralhaTexto(const QString& Modo, const QString& Texto, const QString& ChaveExtra) {
    if (Modo != QLatin1String("E") && Modo != QLatin1String("D"))
        return QString();
    const QString chave = ChaveExtra + InstallationSettings::scramblerKey();
    qsizetype k = 0;
    // Walks the key in a circle from its first character, so both modes need the same ChaveExtra,
    // and the key must not be empty.
    auto proximaChave = [&]() {
        const int c = chave.at(k).unicode();
        k = (k + 1) % chave.size();
        return c;
    };
    QString r;
    if (Modo == QLatin1String("E")) {
        // A random start value makes the same text scramble differently each time; it is written
        // first because "D" needs it.
        int b = static_cast<int>(QRandomGenerator::global()->bounded(256));
        r += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        for (QChar c : Texto) {
            // With b = 200, "A" (65) and key code 51: 265 % 255 = 10, and 10 ^ 51 = 57, written
            // "39". That 57 is the b of the next character.
            b = ((b + c.unicode()) % 255) ^ proximaChave();
            r += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        }
        return r;
    }
    int b = hexPar(Texto, 0);
    qsizetype posicao = 2;
    do {
        const int c = hexPar(Texto, posicao);
        const int d = c ^ proximaChave();
        // Undoes the sum modulo 255: pair 57 gives d = 57 ^ 51 = 10, and with b = 200 the result
        // is 10 - 200 + 255 = 65, "A" again.
        r += QChar(b < d ? d - b : d - b + 255);
        b = c;
        posicao += 2;
        // A further pair must start before the last character: a lone trailing digit is left unread.
    } while (posicao + 1 < Texto.size());
    return r;
}
