#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"

using os::DynamicLibrary;

TEST(DynamicLibrary, LoadsResolvesAndCallsAnExport)
{
    DynamicLibrary library;
    ASSERT_TRUE(library.load(QStringLiteral(KEVRA_TEST_PLUGIN))) << library.errorString().toStdString();
    const auto add = library.function<int (*)(int, int)>("kevra_test_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(library.resolve("envioXML"), nullptr);
    EXPECT_TRUE(library.errorString().contains(QLatin1String("envioXML")));
    library.unload();
    EXPECT_FALSE(library.isLoaded());
}

TEST(DynamicLibrary, WindowsNameFoundInAFolder)
{
    const QFileInfo plugin(QStringLiteral(KEVRA_TEST_PLUGIN));
    DynamicLibrary library;
    EXPECT_TRUE(library.loadFromFolder(plugin.absolutePath(), QStringLiteral("kevra_test_plugin.dll")))
        << library.errorString().toStdString();
    EXPECT_EQ(library.fileName(), plugin.absoluteFilePath());
}

TEST(DynamicLibrary, FailureCarriesTheSystemsReason)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.load(QStringLiteral("/nonexistent/DLLSafeTrace.so")));
    EXPECT_TRUE(library.errorString().contains(QLatin1String("DLLSafeTrace.so")));
    EXPECT_FALSE(DynamicLibrary::canLoad(QStringLiteral(KEVRA_SOURCE_DIR "/CMakeLists.txt")));
    EXPECT_TRUE(DynamicLibrary::canLoad(QStringLiteral(KEVRA_TEST_PLUGIN)));
}

TEST(Folders, ModuleFileHostFolderAndTemporaryFolder)
{
    // The test program links this code statically, so it is the module's own file here.
    EXPECT_EQ(os::moduleLibraryFile(), QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    // The test program gives itself a host folder of its own; without one it is the executable's.
    const QString own = os::hostProgramFolder();
    os::setHostProgramFolder(QString());
    EXPECT_EQ(os::hostProgramFolder(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    os::setHostProgramFolder(own);
    EXPECT_EQ(os::hostProgramFolder(), own);
    EXPECT_TRUE(os::temporaryFolder().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(os::temporaryFolder()).isDir());
    EXPECT_EQ(os::specialFolder(0x0023), os::commonAppDataFolder());
    EXPECT_EQ(os::specialFolder(0x7777), QString());
}

// The shared temporary folder is everyone's: the module's files go into a folder of the user's
// own there, and never into one another user could have made or can read.
TEST(Folders, TheTemporaryFolderIsTheUsersOwn)
{
    QTemporaryDir shared;
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const QString mine = os::temporaryFolder();
    EXPECT_EQ(mine, shared.path() + QStringLiteral("/kevra-%1/").arg(getuid()));
    EXPECT_EQ(QFileInfo(mine).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(os::temporaryFolder(), mine) << "the same folder for the next file, and the next run";

    // A folder of that name open to others (or a link to one) is left alone.
    QTemporaryDir other;
    qputenv("TMPDIR", QFile::encodeName(other.path()));
    const QString planted = other.path() + QStringLiteral("/kevra-%1").arg(getuid());
    ASSERT_TRUE(QDir().mkdir(planted));
    QFile::setPermissions(planted, QFileDevice::Permissions(0x7777));
    const QString own = os::temporaryFolder();
    EXPECT_NE(own, planted + QLatin1Char('/'));
    EXPECT_TRUE(own.startsWith(planted + QLatin1Char('-'))) << own.toStdString();
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_EQ(os::temporaryFolder(), own);
    qputenv("TMPDIR", saved);
}
