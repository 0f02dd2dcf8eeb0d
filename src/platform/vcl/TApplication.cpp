#include "platform/vcl/TApplication.h"

#include <QApplication>
#include <QEventLoop>

#include "platform/rtl/Exception.h"
#include "platform/vcl/HandlerWatch.h"
#include "platform/vcl/StandardDialogs.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/UserScript.h"

TApplication* Application = new TApplication;

namespace {
TExceptionEvent handlerRaisedWatcher;
}

TExceptionEvent vcl::setHandlerRaisedWatcher(TExceptionEvent watcher) {
    std::swap(watcher, handlerRaisedWatcher);
    return watcher;
}

TApplication::TApplication() = default;

TApplication::~TApplication() {
    DestroyComponents();
}

bool TApplication::Run(TObject* sender, const std::function<void()>& handler) {
    // Nothing may leave this function: it is the border between the handlers and Qt.
    try {
        handler();
        return true;
    } catch (const Exception& e) {
        try {
            if (handlerRaisedWatcher)
                handlerRaisedWatcher(sender, e);
            HandleException(sender, e);
        } catch (...) {
            qWarning("exception raised by the exception handler");
        }
    } catch (const std::exception& e) {
        try {
            const Exception converted(QString::fromLocal8Bit(e.what()));
            if (handlerRaisedWatcher)
                handlerRaisedWatcher(sender, converted);
            HandleException(sender, converted);
        } catch (...) {
            qWarning("exception raised by the exception handler");
        }
    } catch (...) {
        try {
            HandleException(sender, Exception(QStringLiteral("Unknown exception")));
        } catch (...) {
            qWarning("exception raised by the exception handler");
        }
    }
    return false;
}

void TApplication::HandleException(TObject* sender, const Exception& e) {
    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (OnException)
        OnException(sender, e);
    else
        ShowException(e);
}

void TApplication::ShowException(const Exception& e) {
    QString message = e.Message;
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message += QLatin1Char('.');
    MessageBox(message, Title, MB_OK | MB_ICONSTOP);
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags) {
    vcl::DialogRequest request;
    request.kind = vcl::DialogKind::MessageBox;
    request.title = caption;
    request.text = text;
    request.flags = flags;
    return ExecuteDialog(request).result;
}

vcl::DialogAnswer TApplication::ExecuteDialog(const vcl::DialogRequest& request) {
    if (script_)
        return script_->answerDialog(request);
    return vcl::StandardDialogs::execute(request);
}

TModalResult TApplication::ExecuteModal(TForm* form) {
    form->DoCreate();
    form->modalResult_ = mrNone;
    form->modalClosed_ = false;
    ++form->modalLoopDepth_;
    const Qt::WindowModality oldModality = form->windowModality();
    form->setWindowModality(Qt::ApplicationModal);
    struct Restore {
        TForm* form;
        Qt::WindowModality modality;
        ~Restore() {
            --form->modalLoopDepth_;
            form->modalLoop_ = nullptr;
            form->setVisible(false);
            form->setWindowModality(modality);
        }
    };
    {
        Restore restore{form, oldModality};
        form->Show();
        if (script_) {
            script_->driveModal(form);
            if (!form->modalClosed_ && (form->modalResult_ == mrNone || !form->CloseModal())) {
                script_->modalLeftOpen(form);
                form->modalResult_ = mrCancel;
            }
        } else {
            for (;;) {
                if (form->modalResult_ == mrNone) {
                    QEventLoop loop;
                    form->modalLoop_ = &loop;
                    loop.exec(QEventLoop::DialogExec);
                    form->modalLoop_ = nullptr;
                }
                if (form->modalClosed_ || form->CloseModal())
                    break;
            }
        }
    }
    const TModalResult result = form->modalResult_;
    if (form->releasePending_)
        form->Release();
    return result;
}
