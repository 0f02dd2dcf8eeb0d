#pragma once

// A TX2 text as read: the group instances in the order the text gives them, each with
// its field lines and the instances nested in it. Ids and group names keep the case the
// text used; lookups ignore case.

#include <QList>
#include <QString>

namespace fiscal {

struct Tx2Field {
    QString id;
    QString value;
    int line = 0;
};

struct Tx2Group {
    QString name;  // group name of the command ("infMunCarrega", "INFCIOT", ...); empty at the root
    int line = 0;  // line of the opening command
    QList<Tx2Field> fields;
    QList<Tx2Group> children;

    const Tx2Field* field(const QString& id) const;
    QString value(const QString& id) const;
};

// Parses TX2 text. Both command vocabularies are accepted without regard to case:
// "incluir<group>"/"salvar<group>" and "INCLUIR"/"SALVAR", "INCLUIRITEM"/"SALVARITEM",
// "INCLUIRCOBRANCA"/"SALVARCOBRANCA", "INCLUIRPARTE=<group>"/"SALVARPARTE=<group>".
// The head line "Formato=tx2" is optional. A closing command that does not close the
// innermost open group, a field outside every group, or a group left open raises
// EConvertError naming the line.
Tx2Group readTx2(const QString& text);

}  // namespace fiscal
