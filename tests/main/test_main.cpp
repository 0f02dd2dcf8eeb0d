#include <cstdlib>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Folders.h"

int main(int argc, char** argv) {
    // Screens are real widgets without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // CTest runs the cases of one program side by side: the files a case puts beside the host
    // program (component configuration, translations) go to a folder of this process's own.
    QTemporaryDir hostFolder;
    if (hostFolder.isValid())
        os::setHostProgramFolder(hostFolder.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
