#pragma once

// Helpers the fiscal tests share: fixture files, command lines and the schema checker.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fiscaltest {


inline QString dataFile(const QString& name)
{
    return QStringLiteral(KEVRA_SOURCE_DIR "/tests/platform/fiscal/data/") + name;
}

inline QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

inline void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

inline QString schemasDir()
{
    return QStringLiteral(KEVRA_SCHEMAS_DIR "/mdfe-3.00/");
}

inline int run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

inline bool validates(const QString& xml, const QString& schema, QString* output)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    writeText(path, xml);
    return run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                           schemasDir() + schema, path}, output) == 0;
}

inline QString roadModal(const QString& manifestXml)
{
    static const QRegularExpression rodo(QStringLiteral("<rodo>.*</rodo>"));
    QString modal = rodo.match(manifestXml).captured(0);
    modal.replace(0, 6, QStringLiteral("<rodo xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"));
    return modal;
}

} // namespace fiscaltest
