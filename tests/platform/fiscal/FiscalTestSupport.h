#pragma once

// Helpers the fiscal tests share: fixture files, command lines and the schema checker.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ctime>

namespace fiscaltest {

// The workstation's time zone (a POSIX TZ rule: "BRT3" is UTC-3) for the span of a block.
class WorkstationZone {
public:
    explicit WorkstationZone(const char* rule) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", rule);
        tzset();
    }
    ~WorkstationZone() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

inline QString dataFile(const QString& name) {
    return QStringLiteral(KEVRA_SOURCE_DIR "/tests/platform/fiscal/data/") + name;
}

inline QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

inline void writeText(const QString& path, const QString& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

inline QString schemasDir() {
    return QStringLiteral(KEVRA_SCHEMAS_DIR "/mdfe-3.00/");
}

inline int run(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

inline QString nfeSchemas() {
    return QStringLiteral(KEVRA_SCHEMAS_DIR "/nfe-4.00/");
}

// The text against a schema file, with xmllint.
inline bool validatesWith(const QString& xml, const QString& schemaFile, QString* output) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    writeText(path, xml);
    return run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schemaFile, path},
               output) == 0;
}

// Against one of the NF-e 4.00 schemas.
inline bool validatesNfe(const QString& xml, const QString& schema, QString* output) {
    return validatesWith(xml, nfeSchemas() + schema, output);
}

inline bool validates(const QString& xml, const QString& schema, QString* output) {
    return validatesWith(xml, schemasDir() + schema, output);
}

// The bar codes zbarimg reads on the first page of a PDF rendered at 300 dpi into folder.
inline QString decodedCodes(const QString& pdf, const QString& folder) {
    const QString png = QDir(folder).filePath(QStringLiteral("page"));
    if (run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-singlefile"), pdf,
             png},
            nullptr) != 0)
        return {};
    QString codes;
    run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png + QStringLiteral(".png")}, &codes);
    return codes;
}

inline QString roadModal(const QString& manifestXml) {
    static const QRegularExpression rodo(QStringLiteral("<rodo>.*</rodo>"));
    QString modal = rodo.match(manifestXml).captured(0);
    modal.replace(0, 6, QStringLiteral("<rodo xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"));
    return modal;
}

}  // namespace fiscaltest
