#pragma once

// Splits a script of Oracle statements as SQL*Plus reads it: a statement ends with ";" at the
// end of a line, a PL/SQL block (BEGIN, DECLARE) only with a line holding just "/". Quoted
// text and comments never end a statement.

#include <QString>
#include <QStringList>

namespace hostsim {

class SqlScript {
public:
    static QStringList statements(const QString& text);
};

}  // namespace hostsim
