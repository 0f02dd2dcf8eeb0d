#include "platform/vcl/StandardDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "platform/rtl/RtlMessages.h"
#include "platform/vcl/Dialogs.h"

namespace vcl {

namespace {

// The file model's columns: name, size, type, date modified.
class FolderTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && (index.column() == 2 || index.column() == 3)) {
            const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
            if (files) {
                const QModelIndex source = mapToSource(index);
                if (index.column() == 3)
                    return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
                if (files->isDir(source))
                    switch (rtl::messageLanguage()) {
                    case 2: return QStringLiteral("Carpeta");
                    case 3: return QStringLiteral("Folder");
                    default: return QStringLiteral("Pasta");
                    }
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

int mrOfButton(TMsgDlgBtn b) {
    switch (b) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: break;
    }
    return mrNone;
}

QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

DialogAnswer runMessage(const DialogRequest& r) {
    QMessageBox box(iconOf(r.type), r.title, r.text, QMessageBox::NoButton, QApplication::activeWindow());
    const QList<TMsgDlgBtn> buttons = dialogButtons(r.buttons);
    QHash<QAbstractButton*, int> results;
    for (int i = 0; i < buttons.size(); ++i) {
        const QString caption = i < r.buttonCaptions.size() ? r.buttonCaptions.at(i) : QString();
        QPushButton* b = box.addButton(caption, QMessageBox::ActionRole);
        results.insert(b, mrOfButton(buttons.at(i)));
        if (buttons.at(i) == mbOK || buttons.at(i) == mbYes)
            box.setDefaultButton(b);
        if (buttons.at(i) == mbCancel || (buttons.at(i) == mbNo && !r.buttons.testFlag(mbCancel)))
            box.setEscapeButton(b);
    }
    box.exec();
    DialogAnswer a;
    a.result = results.value(box.clickedButton(), mrCancel);
    return a;
}

DialogAnswer runMessageBox(const DialogRequest& r) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (r.flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    struct B {
        QMessageBox::StandardButton qt;
        int id;
    };
    QList<B> buttons;
    switch (r.flags & 0xF) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox box(icon, r.title, r.text, QMessageBox::NoButton, QApplication::activeWindow());
    for (const B& b : buttons)
        box.addButton(b.qt);
    const int def = (r.flags >> 8) & 0xF;
    if (def < buttons.size())
        box.setDefaultButton(buttons.at(def).qt);
    const int chosen = box.exec();
    DialogAnswer a;
    a.result = IDCANCEL;
    for (const B& b : buttons)
        if (b.qt == chosen)
            a.result = b.id;
    return a;
}

}  // namespace

std::unique_ptr<QFileDialog> StandardDialogs::folderChooser(QWidget* parent, const QString& title,
                                                            const QString& start) {
    auto dialog = std::make_unique<QFileDialog>(parent, title, start);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setProxyModel(new FolderTexts(dialog.get()));
    return dialog;
}

QString StandardDialogs::qtFilter(const QString& vclFilter) {
    const QStringList parts = vclFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts.at(i) + QStringLiteral(" (") +
                       QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')'));
    return filters.join(QStringLiteral(";;"));
}

DialogAnswer StandardDialogs::execute(const DialogRequest& r) {
    QWidget* parent = QApplication::activeWindow();
    DialogAnswer a;
    switch (r.kind) {
    case DialogKind::Message: return runMessage(r);
    case DialogKind::MessageBox: return runMessageBox(r);
    case DialogKind::Input: {
        bool ok = false;
        a.value = QInputDialog::getText(parent, r.title, r.text, QLineEdit::Normal, r.value, &ok);
        a.result = ok ? mrOk : mrCancel;
        return a;
    }
    case DialogKind::OpenFile:
    case DialogKind::SaveFile: {
        QFileDialog dialog(parent, r.title, r.value, qtFilter(r.filter));
        dialog.setAcceptMode(r.kind == DialogKind::SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(r.kind == DialogKind::SaveFile ? QFileDialog::AnyFile
                           : r.multiSelect                ? QFileDialog::ExistingFiles
                                                          : QFileDialog::ExistingFile);
        if (!r.defaultExt.isEmpty())
            dialog.setDefaultSuffix(r.defaultExt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return a;
        a.result = mrOk;
        a.values = dialog.selectedFiles();
        a.value = a.values.first();
        return a;
    }
    case DialogKind::Folder: {
        const std::unique_ptr<QFileDialog> dialog = folderChooser(parent, r.title, r.value);
        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            a.value = dialog->selectedFiles().first();
        a.result = a.value.isEmpty() ? mrCancel : mrOk;
        return a;
    }
    case DialogKind::Print: {
        QPrinter printer;
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(r.minPage, r.maxPage);
        if (r.fromPage > 0)
            dialog.setFromTo(r.fromPage, r.toPage);
        if (dialog.exec() != QDialog::Accepted)
            return a;
        a.result = mrOk;
        a.value = printer.printerName();
        a.fromPage = printer.fromPage();
        a.toPage = printer.toPage();
        a.copies = printer.copyCount();
        return a;
    }
    }
    return a;
}

}  // namespace vcl
