/*
 * Builds and fills the demo database by running the SQL scripts of two folders on an open
 * connection. createSchema runs the schema scripts and then stores a hash over both folders, which
 * isCurrent compares with a freshly computed one to tell whether the database still matches the
 * scripts on disk. seed needs the tables in place: it runs the data scripts, creates the demo
 * role, then updates existing rows with office documents and logos generated in code.
 */
#include "HostDatabase.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTemporaryDir>

#include "DatabaseRoles.h"
#include "platform/db/Engine.h"
#include "platform/os/OfficeDocument.h"
#include "platform/rtl/Exception.h"
#include "SqlScript.h"

namespace hostsim {

namespace {

void run(db::Connection& connection, const QString& sql, db::ParamList params = {}) {
    connection.execute(sql, params);
}

}  // namespace

QString HostDatabase::schemaFolder() {
    return QStringLiteral(KEVRA_HOSTSIM_DIR "/schema");
}

QString HostDatabase::seedFolder() {
    return QStringLiteral(KEVRA_HOSTSIM_DIR "/seed");
}

// Sorting by name fixes both the order in which scripts run and the order in which they are
// hashed. A file 10_x.sql comes before 2_x.sql, so numbered names need leading zeros.
QStringList HostDatabase::scriptFiles(const QString& folder) {
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

void HostDatabase::runScriptFile(db::Connection& connection, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    // Decided once from the whole text, so it holds for each statement of the script.
    const bool keepExisting = SqlScript::keepsExistingObjects(text);
    const QStringList statements = SqlScript::statements(text);
    for (const QString& statement : statements) {
        try {
            run(connection, statement);
        } catch (const EDatabaseError& e) {
            // Only a script that keeps existing objects may pass over an error, and only one
            // saying that the object is already there. Other errors stop the script and are raised
            // again with the file name and the statement added and the error code kept.
            if (keepExisting && SqlScript::isExistingObjectError(e.Message))
                continue;
            throw EDatabaseError(QStringLiteral("%1: %2\n%3").arg(QFileInfo(path).fileName(), e.Message, statement),
                                 e.ErrorCode);
        }
    }
}

void HostDatabase::runScripts(db::Connection& connection, const QString& folder) {
    const QStringList files = scriptFiles(folder);
    // An empty or wrong folder must fail here, or it would look like a successful run that created
    // nothing.
    if (files.isEmpty())
        throw EDatabaseError(QStringLiteral("No SQL scripts in %1").arg(folder));
    for (const QString& path : files)
        runScriptFile(connection, path);
}

// The count itself is not looked at: an empty table still means the schema is there, and a
// database error means it is not.
bool HostDatabase::hasSchema(db::Connection& connection) {
    try {
        run(connection, QStringLiteral("SELECT COUNT(*) FROM KEVRA.KEVRA_SESSION"));
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void HostDatabase::createSchema(db::Connection& connection) {
    runScripts(connection, schemaFolder());
    // Stored after the scripts, so a run that throws partway records no fingerprint.
    db::ParamList params{{QStringLiteral("F"), db::FieldType::String, db::ParamDirection::Input, scriptsFingerprint()}};
    run(connection, QStringLiteral("INSERT INTO KEVRA.HOST_SCHEMA (FINGERPRINT) VALUES (:F)"), params);
}

// Editing, adding, removing or renaming a script in either folder changes the result. It covers
// .sql files alone, not the logos and document models made in code.
QString HostDatabase::scriptsFingerprint() {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& folder : {schemaFolder(), seedFolder()})
        for (const QString& path : scriptFiles(folder)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw EDatabaseError(QStringLiteral("cannot read %1").arg(path));
            // Only the bare file name is hashed, so the same scripts under another path give the
            // same fingerprint.
            hash.addData(QFileInfo(path).fileName().toUtf8());
            hash.addData(file.readAll());
        }
    return QString::fromLatin1(hash.result().toHex());
}

bool HostDatabase::isCurrent(db::Connection& connection) {
    db::ParamList none;
    try {
        db::ExecResult rows = connection.execute(QStringLiteral("SELECT FINGERPRINT FROM KEVRA.HOST_SCHEMA"), none);
        // No cursor, no row or a different value each give false. A script that cannot be read
        // does too, as scriptsFingerprint then throws the type caught below.
        return rows.cursor && rows.cursor->fetch() && rows.cursor->value(0).toString() == scriptsFingerprint();
    } catch (const EDatabaseError&) {
        return false;  // made before the fingerprint was kept
    }
}

void HostDatabase::seed(db::Connection& connection) {
    // The scripts go first because the models and logos are written by UPDATE, which changes
    // nothing where the row is not there yet.
    runScripts(connection, seedFolder());
    DatabaseRoles::createRole(connection, QStringLiteral("KEVRA_USER"), DatabaseRoles::demoRolePassword());
    seedDocumentModels(connection);
    for (int code : {1, 2}) {
        db::ParamList params{
            {QStringLiteral("LOGO"), db::FieldType::Blob, db::ParamDirection::Input, companyLogo(code)},
            {QStringLiteral("CODIGO"), db::FieldType::Integer, db::ParamDirection::Input, code}};
        run(connection, QStringLiteral("UPDATE KEVRA_FIS.EMPRESA SET LOGOTIPO = :LOGO WHERE CODIGO_EMPRESA = :CODIGO"),
            params);
    }
}

void HostDatabase::seedDocumentModels(db::Connection& connection) {
    // The office models of the demo, made by the module's own document writer.
    QTemporaryDir folder;
    // Without a temporary folder the models are skipped and seeding goes on.
    if (!folder.isValid())
        return;
    // id is the key of the row to update. Each inner list is one paragraph in pieces, and a
    // placeholder may be cut between pieces: the first model splits <<EMPRESA>> in two, so it is
    // found only by reading across them.
    struct Model {
        int id;
        os::OfficeFormat format;
        QList<QStringList> paragraphs;
    };
    const QList<Model> models{
        {9401,
         os::OfficeFormat::Docx,
         {{QStringLiteral("TERMO DE COMPROMISSO")},
          {QStringLiteral("A empresa "), QStringLiteral("<<EMP"), QStringLiteral("RESA>>"),
           QStringLiteral(
               " compromete-se a entregar a carga do romaneio <<ROMANEIO>>, com <<NOTAS>> nota(s) fiscal(is).")},
          {QStringLiteral("Assinatura do motorista: ______________________")}}},
        {9402,
         os::OfficeFormat::Odt,
         {{QStringLiteral("DECLARAÇÃO DE ENTREGA")},
          {QStringLiteral("Declaramos que <<NOME>> (código <<CODIGO>>), de <<cidade>>, recebeu a mercadoria em "),
           QStringLiteral("<<DATA_ENTREGA>>.")}}},
        {9404,
         os::OfficeFormat::Docx,
         {{QStringLiteral("CONTRATO DE PRESTAÇÃO DE SERVIÇO DE TRANSPORTE")},
          {QStringLiteral("<<CONTRATANTE>> contrata <<CONTRATADO>> para o transporte do CT-e <<CTE>>, pelo valor "
                          "de R$ <<VALOR>>.")}}},
        {9405,
         os::OfficeFormat::Odt,
         {{QStringLiteral("DECLARAÇÃO")},
          {QStringLiteral("<<TOMADOR>> declara ter contratado o transporte do CT-e <<CTE>>.")}}},
    };
    for (const Model& m : models) {
        // The folder and the files in it are removed when folder goes out of scope, so each
        // document is read back into memory within this loop.
        const QString file = folder.filePath(QStringLiteral("modelo%1").arg(m.id) + os::officeExtension(m.format));
        os::writeOfficeDocument(file, m.format, m.paragraphs);
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        db::ParamList params{{QStringLiteral("MODELO"), db::FieldType::Blob, db::ParamDirection::Input, in.readAll()},
                             {QStringLiteral("ID"), db::FieldType::Integer, db::ParamDirection::Input, m.id}};
        run(connection,
            QStringLiteral("UPDATE KEVRA.MODELO_DOCUMENTO SET MODELO = :MODELO WHERE ID_MODELO_DOCUMENTO = :ID"),
            params);
    }
}

// Odd codes get the blue ground and even ones the green, so companies 1 and 2 can be told apart.
QByteArray HostDatabase::companyLogo(int companyCode) {
    // Shapes only, no text: painting needs no font database, so any Qt program can seed.
    const QColor ground = companyCode % 2 ? QColor(0x1f, 0x4e, 0x8c) : QColor(0x2e, 0x7d, 0x4f);
    QImage image(160, 64, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the corners outside the rounded frame would show
    // them.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        frame.addRoundedRect(QRectF(2, 2, 156, 60), 10, 10);
        p.fillPath(frame, ground);
        p.setPen(Qt::NoPen);
        p.setBrush(ground.lighter(170));
        p.drawPolygon(QPolygonF({QPointF(14, 54), QPointF(52, 14), QPointF(90, 54)}));
        p.setBrush(Qt::white);
        // Drawn second, so it covers the lighter triangle where they overlap, between x 62 and 90.
        p.drawPolygon(QPolygonF({QPointF(62, 54), QPointF(100, 22), QPointF(146, 54)}));
        p.setBrush(QColor(0xf2, 0xb1, 0x34));
        // Centre and radii: the circle spans x 116 to 132 and y 10 to 26, above the white slope.
        p.drawEllipse(QPointF(124, 18), 8, 8);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to take it from.
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace hostsim
