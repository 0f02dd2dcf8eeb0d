/*
 * Drives XmlDocumentTools::validate with one-element schemas written to a temporary folder. One
 * path is rewritten as the test goes on (integer, then string, then a broken schema), so each
 * verdict tells which text of the file was in force.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "XmlDocumentTools.h"
#include "platform/xml/XmlDocument.h"

namespace {

void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    // A failed ASSERT leaves this helper alone; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A schema whose element "n" holds the given type.
QByteArray schemaOf(const char* type) {
    return QByteArray(
               "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
               "<xs:element name=\"n\" type=\"xs:") +
           type + "\"/></xs:schema>";
}

bool validates(const char* document, const QString& schema, QString* error) {
    return hostsim::XmlDocumentTools::validate(xml::Document::fromString(QString::fromLatin1(document)), schema, error);
}

// The compiled schema is kept per file, and compiled again when the file changes.
TEST(HostsimXmlDocumentTools, SchemaKeptPerFileAndCompiledAgainWhenItChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.xsd"));
    writeFile(path, schemaOf("integer"));
    struct Case {
        const char* document;
        bool valid;
    };
    // The second round meets an unchanged file, so a kept schema must give the same verdicts as a
    // newly compiled one.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : {Case{"<n>12</n>", true}, Case{"<n>doze</n>", false}, Case{"<m>12</m>", false}}) {
            QString error;
            EXPECT_EQ(validates(c.document, path, &error), c.valid) << c.document << " round " << round;
            EXPECT_EQ(error.isEmpty(), c.valid) << qPrintable(error);
        }

    // "doze" was refused as an integer above, so a schema kept from the first writing would refuse
    // it here too.
    writeFile(path, schemaOf("string"));
    QString error;
    EXPECT_TRUE(validates("<n>doze</n>", path, &error)) << qPrintable(error);

    EXPECT_FALSE(validates("<n>12</n>", dir.filePath(QStringLiteral("ausente.xsd")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("schema ilegível"))) << qPrintable(error);
    writeFile(path, "<xs:schema");
    EXPECT_FALSE(validates("<n>12</n>", path, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("schema ilegível"))) << qPrintable(error);
}

}  // namespace
