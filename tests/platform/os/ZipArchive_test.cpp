/*
 * Writes archives with ZipArchive and checks them by three routes: libzip directly, ZipArchive
 * reading them back, and extraction to a folder. It also covers an archive with an entry that
 * points outside the target folder and one that does not exist. Archives are closed before they
 * are opened again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include "platform/rtl/Exception.h"
#include "platform/os/ZipArchive.h"

using os::ZipArchive;

TEST(ZipArchive, WritesDeflatedEntriesAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("nota.xml"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The run of 2000 equal bytes makes the entry certain to shrink when deflated, which the size
    // comparison below needs.
    const QByteArray xml = QByteArray("<MDFe>") + QByteArray(2000, 'x') + "</MDFe>";
    f.write(xml);
    f.close();

    const QString zipFile = dir.filePath(QStringLiteral("ArquivosCompactados - XML.zip"));
    {
        ZipArchive zip(zipFile, ZipArchive::Create);
        zip.addFile(QStringLiteral("3522.xml"), source);
        zip.addData(QStringLiteral("pasta/ação.txt"), "conteúdo");
        zip.close();
    }

    int error = 0;
    // Opened with libzip itself because the compression method and the stored size are read from
    // its entry record.
    zip_t* raw = zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(raw, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(raw, 0, 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    EXPECT_LT(st.comp_size, st.size);
    zip_close(raw);

    const ZipArchive reader(zipFile, ZipArchive::Read);
    EXPECT_EQ(reader.entryNames(), (QStringList{QStringLiteral("3522.xml"), QStringLiteral("pasta/ação.txt")}));
    EXPECT_EQ(reader.read(QStringLiteral("3522.xml")), xml);

    const QString out = dir.filePath(QStringLiteral("out"));
    // Has to create the pasta subfolder and keep the accented name.
    reader.extractAll(out);
    QFile extracted(out + QStringLiteral("/pasta/ação.txt"));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), QByteArray("conteúdo"));
}

TEST(ZipArchive, EntryEscapingTheTargetFolderIsRefused)
{
    QTemporaryDir dir;
    const QString zipFile = dir.filePath(QStringLiteral("evil.zip"));
    {
        ZipArchive zip(zipFile, ZipArchive::Create);
        zip.addData(QStringLiteral("ok.txt"), "ok");
        // Added after a harmless entry on purpose: ok.txt must not be extracted either, so the
        // names have to be checked before the first file is written.
        zip.addData(QStringLiteral("../escaped.txt"), "bad");
        zip.close();
    }
    EXPECT_THROW(ZipArchive(zipFile, ZipArchive::Read).extractAll(dir.filePath(QStringLiteral("out"))), EInOutError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.txt"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/ok.txt"))));
}

TEST(ZipArchive, MissingArchiveRaises)
{
    EXPECT_THROW(ZipArchive(QStringLiteral("/nonexistent/x.zip"), ZipArchive::Read), EInOutError);
}
