#pragma once

// Small helpers the centres' operations share: a field of the current row, the module's
// session (a document operation's own transaction on it is a TransacaoPropria) and a
// document's file.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"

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

// The field's text or number when the result has the field; empty or zero when it has not.
inline QString textoSeHouver(TQuery* q, const char* campo) {
    TField* f = q->FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
}

inline double numeroSeHouver(TQuery* q, const char* campo) {
    TField* f = q->FindField(QString::fromLatin1(campo));
    return f ? f->AsFloat() : 0;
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

// The name of a merged PDF in the temporary folder: prefixo ("Danfe", "Dactes") followed by the
// local date and time "ddmmyyyyhhnnss"; a second merge within the same second gets "_2", "_3",
// ... so that no merged file overwrites another the viewer or the spool may still read.
inline QString nomePdfJuntado(const QString& prefixo) {
    const QString base = prefixo + FormatDateTime(QStringLiteral("ddmmyyyyhhnnss"), Now());
    QString nome = base + QStringLiteral(".pdf");
    for (int n = 2; QFileInfo::exists(os::temporaryFolder() + nome); ++n)
        nome = base + QStringLiteral("_%1.pdf").arg(n);
    return nome;
}

}  // namespace edoc
