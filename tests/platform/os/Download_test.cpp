/*
 * Downloads twice to the same path from a local fake HTTP server, first a registered document and
 * then an unregistered one, to show that a 404 raises EHTTPError and keeps the earlier contents.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/os/Download.h"
#include "platform/rtl/Exception.h"
#include "FakeHttpServer.h"

TEST(Download, WritesTheBodyAndLeavesTheFileAloneOnAnErrorStatus)
{
    fakehttp::FakeHttpServer server;
    server.reply("GET", "/pdf/3522.pdf", {200, "%PDF-1.4 conteúdo", "application/pdf"});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("3522.pdf"));
    const QString base = QString::fromStdString(server.baseUrl());

    os::downloadFile(base + QStringLiteral("/pdf/3522.pdf"), file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.4 conteúdo"));
    // Closed so that the same QFile can be opened again below, since opening an already open one
    // fails.
    f.close();

    try {
        os::downloadFile(base + QStringLiteral("/pdf/outro.pdf"), file);
        FAIL() << "a 404 was taken as a download";
    } catch (const EHTTPError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("HTTP/1.1 404 Not Found"));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.4 conteúdo"));
}
