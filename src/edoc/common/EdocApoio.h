#pragma once

// Small helpers the centres' operations share: a field of the current row, the module's
// session (a document operation's own transaction on it is a TransacaoPropria) and a
// document's file.

#include <QFile>
#include <QString>

#include "platform/rtl/Exception.h"

#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "shared/TransacaoPropria.h"
#include "shared/U_KEVRA.h"

namespace edoc {

inline QString texto(TQuery* q, const char* campo) {
    return q->FieldByName(QString::fromLatin1(campo))->AsString();
}

inline double numero(TQuery* q, const char* campo) {
    return q->FieldByName(QString::fromLatin1(campo))->AsFloat();
}

// The module's session ("Data_Base").
inline TDatabase* baseDados() {
    auto q = NovaConsulta({});
    return q->Database();
}

// The file's text as UTF-8; empty when it cannot be read.
inline QString lerArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline void gravarArquivo(const QString& caminho, const QString& conteudo) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + caminho);
    f.write(conteudo.toUtf8());
}

}  // namespace edoc
