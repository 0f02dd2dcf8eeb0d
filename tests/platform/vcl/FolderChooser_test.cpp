/*
 * Opens the folder chooser on a temporary directory with one subfolder and reads that subfolder's
 * type and date cells through the dialog's proxy model, first under a Brazilian default locale,
 * then after a change of message language.
 */
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/rtl/RtlMessages.h"
#include "platform/vcl/StandardDialogs.h"

namespace {

// A folder's type and date in the folder chooser speak the session's language, whatever the
// system's locale: "Pasta" and a Portuguese date, not "Folder" and "17 Dec 2026".
TEST(FolderChooser, FoldersTypeAndDateFollowTheSession) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("notas"));
    // A default-constructed QLocale copies the current default, so it has to be taken before
    // setDefault.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto dialog = vcl::StandardDialogs::folderChooser(nullptr, "Pasta de destino", dir.path());
    QAbstractProxyModel* proxy = dialog->proxyModel();
    ASSERT_NE(proxy, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    const QModelIndex sub = files->index(QDir(dir.path()).filePath("notas"));
    ASSERT_TRUE(sub.isValid());
    // The index belongs to the source file model and must be mapped before the proxy's type (2)
    // and date (3) columns can be read.
    const QModelIndex row = proxy->mapFromSource(sub);
    EXPECT_EQ(row.siblingAtColumn(2).data().toString(), "Pasta");
    const QString date = row.siblingAtColumn(3).data().toString();
    EXPECT_EQ(date, QLocale().toString(files->lastModified(sub), QLocale::ShortFormat));
    EXPECT_TRUE(date.contains('/')) << date.toStdString();
    rtl::setMessageLanguage(3);
    EXPECT_EQ(row.siblingAtColumn(2).data().toString(), "Folder");
    rtl::setMessageLanguage(1);
    QLocale::setDefault(saved);
}

}  // namespace
