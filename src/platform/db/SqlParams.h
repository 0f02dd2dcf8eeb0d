#pragma once

// Parameter markers in statement text. One parser serves the datasets (which build their
// parameter lists from it) and the engines (which rewrite the markers for their own API).
//
// A marker is ":name" (letters, digits, "_", "$", "#"; names compare without regard to
// case) or ":1" (positional, named "1"). "::" is a literal colon. A name used several times
// is one parameter. Nothing inside quoted strings, quoted identifiers or comments is a marker.

#include <QString>
#include <QStringList>
#include <QVector>

namespace db {

struct SqlParams {
    struct Marker {
        int start = 0;   // position of the colon in the original text
        int length = 0;  // colon and name
        int param = 0;   // index into names
    };
    QStringList names;           // distinct names in order of first appearance, as written
    QVector<Marker> markers;     // every occurrence, in text order
    QVector<int> literalColons;  // positions of "::" pairs, each to become one colon

    // Parses text once; cheap enough to run on every change of a query's SQL.
    static SqlParams parse(const QString& sql);

    // The text with every marker replaced by replace(paramIndex) and every "::" by ":".
    template <typename F>
    QString rewrite(const QString& sql, F replace) const;

    int indexOf(const QString& name) const;

    // The text without its comments (quoted text kept as it is).
    static QString stripComments(const QString& sql);
};

template <typename F>
QString SqlParams::rewrite(const QString& sql, F replace) const {
    QString out;
    out.reserve(sql.size() + 8);
    int pos = 0, m = 0, c = 0;
    while (m < markers.size() || c < literalColons.size()) {
        const bool takeMarker =
            c >= literalColons.size() || (m < markers.size() && markers[m].start < literalColons[c]);
        if (takeMarker) {
            const Marker& mk = markers[m++];
            out += QStringView(sql).mid(pos, mk.start - pos);
            out += replace(mk.param);
            pos = mk.start + mk.length;
        } else {
            const int at = literalColons[c++];
            out += QStringView(sql).mid(pos, at - pos);
            out += QLatin1Char(':');
            pos = at + 2;
        }
    }
    out += QStringView(sql).mid(pos);
    return out;
}

}  // namespace db
