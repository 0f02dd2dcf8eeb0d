#pragma once

// The module's application object (the global Application): it owns the forms created
// through it, runs every event handler inside one exception wrapper (no exception crosses
// Qt's event loop), shows every dialog and runs every modal show, so that tests can script
// the user.

#include <functional>

#include <QString>

#include "platform/vcl/DialogRequest.h"
#include "platform/vcl/Events.h"
#include "platform/rtl/TComponent.h"

class Exception;
class TForm;

namespace vcl {
class UserScript;
}

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    QString ClassName() const override { return QStringLiteral("TApplication"); }

    QString Title;
    TExceptionEvent OnException;

    // Creates a form owned by the application object and runs its OnCreate.
    template <class T>
    void CreateForm(T*& reference) {
        reference = new T(this);
        reference->DoCreate();
    }

    // Runs an event handler: an exception goes to HandleException and never further.
    // Returns false when the handler raised.
    bool Run(TObject* sender, const std::function<void()>& handler);

    // The installed OnException handler, else ShowException; EAbort is silent.
    void HandleException(TObject* sender, const Exception& e);
    void ShowException(const Exception& e);

    void ProcessMessages();

    // Windows MessageBox: MB_... flags, ID... result.
    int MessageBox(const QString& text, const QString& caption, int flags = 0);

    // Shows a dialog, or hands it to the test script when one is installed.
    vcl::DialogAnswer ExecuteDialog(const vcl::DialogRequest& request);

    // The modal loop of TForm::ShowModal.
    TModalResult ExecuteModal(TForm* form);

    void setUserScript(vcl::UserScript* script) { script_ = script; }
    vcl::UserScript* userScript() const { return script_; }

    // Frees the forms and other components the application object owns (library exit).
    void DestroyOwnedComponents() { DestroyComponents(); }

private:
    vcl::UserScript* script_ = nullptr;
};

extern TApplication* Application;
