#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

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
