/*
 * Reads TX2 text in one pass into a tree of groups. textLines cuts the text into lines,
 * parseCommand decides whether a line opens or closes a group, and readTx2 keeps the open groups
 * on a stack whose bottom is the unnamed root, hanging each new group or field on the top one. The
 * first line that breaks the nesting ends the reading with an exception carrying its number, so a
 * caller gets a whole tree or none.
 */
#include "platform/fiscal/Tx2Document.h"

#include <QStringList>

#include "platform/rtl/Exception.h"

namespace fiscal {

// The first field with the id wins, so a repeated id is hidden by its earlier line. The pointer
// leads into fields and holds only while that list is unchanged.
const Tx2Field* Tx2Group::field(const QString& id) const {
    for (const Tx2Field& f : fields)
        if (f.id.compare(id, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Gives an empty string both for a missing field and for one written as "id="; call field to tell
// them apart.
QString Tx2Group::value(const QString& id) const {
    const Tx2Field* f = field(id);
    return f ? f->value : QString();
}

namespace {

enum class Command { None, Open, Close };

struct Parsed {
    Command kind = Command::None;
    QString group;
};

Parsed parseCommand(QStringView line) {
    const qsizetype eq = line.indexOf(u'=');
    const QStringView head = (eq < 0 ? line : line.left(eq)).trimmed();
    for (const auto& [prefix, kind] :
         {std::pair{QLatin1String("incluir"), Command::Open}, std::pair{QLatin1String("salvar"), Command::Close}}) {
        if (!head.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QStringView rest = head.mid(prefix.size());
        // With an "=" only the word PARTE makes a command: "INCLUIRPARTE=cobr" opens "cobr", while
        // "incluirX=5" comes back as None and is read as a field.
        if (eq >= 0) {
            if (rest.compare(QLatin1String("PARTE"), Qt::CaseInsensitive) != 0)
                return {};
            return {kind, line.mid(eq + 1).trimmed().toString()};
        }
        // "INCLUIR"/"SALVAR" alone open and close the whole document; "INCLUIRITEM" and
        // "INCLUIRCOBRANCA" name their group by the word itself, as the group style does.
        return {kind, rest.isEmpty() ? QStringLiteral("documento") : rest.toString()};
    }
    return {};
}

[[noreturn]] void refuseLine(int line, const QString& what) {
    throw EConvertError(QStringLiteral("TX2 inválido, linha %1: %2").arg(line).arg(what));
}

// The lines of a text ended by CR LF, CR or LF, as views of it.
QList<QStringView> textLines(const QString& text) {
    QList<QStringView> lines;
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(all.mid(start, i - start));
        // CR LF is one line end; taken as two it would add an empty line and shift the numbers
        // given in the errors.
        if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(all.mid(start));
    return lines;
}

}  // namespace

Tx2Group readTx2(const QString& text) {
    Tx2Group root;
    QList<Tx2Group*> open{&root};
    const QList<QStringView> lines = textLines(text);
    bool first = true;
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QStringView line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (first) {
            first = false;
            if (line.compare(QLatin1String("formato=tx2"), Qt::CaseInsensitive) == 0)
                continue;
        }
        const Parsed cmd = parseCommand(line);
        if (cmd.kind == Command::Open) {
            if (cmd.group.isEmpty())
                refuseLine(number, QStringLiteral("grupo sem nome"));
            Tx2Group& parent = *open.last();
            parent.children.append(Tx2Group{cmd.group, number, {}, {}});
            // The stacked pointers survive later appends because only the top group's children
            // list grows, and by then its earlier children have been closed and popped.
            open.append(&parent.children.last());
            continue;
        }
        if (cmd.kind == Command::Close) {
            // A size of 1 means only the root is open. It is never popped, so open.last() is valid
            // throughout the loop.
            if (open.size() == 1)
                refuseLine(number, QStringLiteral("\"%1\" sem grupo aberto").arg(line));
            if (open.last()->name.compare(cmd.group, Qt::CaseInsensitive) != 0)
                refuseLine(number, QStringLiteral("\"%1\" não fecha o grupo \"%2\" aberto na linha %3")
                                       .arg(line, open.last()->name)
                                       .arg(open.last()->line));
            open.removeLast();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Refuses a line without "=" and also one that starts with it, since "=5" would be a field
        // without an id.
        if (eq <= 0)
            refuseLine(number, QStringLiteral("linha \"%1\" não é comando nem campo").arg(line));
        if (open.size() == 1)
            refuseLine(number, QStringLiteral("campo \"%1\" fora de grupo").arg(line.left(eq)));
        // Everything after the first "=" is the value, "=" signs included.
        open.last()->fields.append(
            Tx2Field{line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString(), number});
    }
    // With several groups left open the innermost is reported, at the line that opened it.
    if (open.size() > 1)
        refuseLine(open.last()->line, QStringLiteral("grupo \"%1\" não foi fechado").arg(open.last()->name));
    return root;
}

}  // namespace fiscal
