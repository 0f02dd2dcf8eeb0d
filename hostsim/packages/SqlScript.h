#pragma once

// Splits a script of Oracle statements as SQL*Plus reads it: a statement ends with ";" at the
// end of a line, a PL/SQL block (BEGIN, DECLARE) only with a line holding just "/". Quoted
// text and comments never end a statement. The text is read once, front to back.
//
// A quote that is never closed would take the rest of the script into one string: the statement
// holding it ends with the line the quote began on, is marked with where the quote began, and
// splitting goes on with the next line, so the statements after it are still there.

#include <QString>
#include <QStringList>
#include <QVector>

namespace hostsim {

class SqlScript {
public:
    struct Statement {
        QString text;
        int line = 1;                        // where the statement begins in the script
        int quoteLine = 0, quoteColumn = 0;  // an unterminated quote's start, 0 when none
        bool unterminatedQuote() const { return quoteLine > 0; }
        // "ORA-01756: quoted string not properly terminated (line L, column C)" for such a
        // statement, empty otherwise.
        QString error() const;
    };

    static QVector<Statement> split(const QString& text);
    static QStringList statements(const QString& text);  // the texts of split()

    // A script that begins with "-- keep existing objects" adds objects another script may have
    // made already: a table, index or column that exists (ORA-00955, ORA-01430) is kept as it is
    // and the script goes on.
    static bool keepsExistingObjects(const QString& text);
    static bool isExistingObjectError(const QString& message);
};

}  // namespace hostsim
