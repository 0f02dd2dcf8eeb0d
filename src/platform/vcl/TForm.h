#pragma once

// A VCL form on a QDialog. Screens derive from it (through their base forms); a derived
// screen's constructor adds to and changes the components its base created.
//
// Lifecycle: OnCreate runs once, after construction (Application->CreateForm, TForm::Create,
// or at the latest before the first show); OnShow before the window appears, OnActivate
// after; Close asks OnCloseQuery, then OnClose decides the action (hide, free, minimize,
// none). A modal form closes when its ModalResult becomes non-zero. OnDestroy runs when the
// form is freed through Free, Release or its owner; a form deleted directly skips it.

#include <QDialog>

#include "platform/vcl/Events.h"
#include "platform/vcl/WidgetControl.h"

class QCloseEvent;
class QEventLoop;

class TForm : public vcl::WidgetControl<QDialog> {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    QString ClassName() const override { return QStringLiteral("TForm"); }

    // Creates a form of a derived class and runs its OnCreate.
    template <class T, class... Args>
    static T* Create(Args&&... args) {
        T* form = new T(std::forward<Args>(args)...);
        form->DoCreate();
        return form;
    }

    QString Caption() const override;
    void setCaption(const QString& caption) override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(TFormBorderStyle style);
    TPosition Position = poScreenCenter;
    bool KeyPreview = false;

    void setClientSize(int width, int height);

    TModalResult ModalResult() const { return modalResult_; }
    void setModalResult(TModalResult result);
    bool IsModal() const { return modalLoopDepth_ > 0; }

    TModalResult ShowModal();
    void Show();
    void Hide();
    void Close();
    // Frees the form once the current event has finished (OnDestroy runs then).
    void Release();
    // Runs OnDestroy and frees the form now.
    void Free();

    bool CloseQuery();
    // The closing step of the modal loop: true when the form closed; refused (OnCloseQuery
    // false or the action caNone) the form stays open and ModalResult returns to mrNone.
    bool CloseModal();

    TControl* ActiveControl() const;
    void setActiveControl(TControl* control);
    // Moves the focus to the next (or previous) control in tab order after `current`.
    void SelectNext(TControl* current, bool forward = true, bool checkTabStop = true);

    void DoCreate();
    void DoDestroy();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool clicksOnMouseRelease() const override { return false; }

private:
    friend class TApplication;
    void centre();
    void freeOwnedForms();

    TModalResult modalResult_ = mrNone;
    TFormBorderStyle borderStyle_ = bsSizeable;
    QEventLoop* modalLoop_ = nullptr;
    int modalLoopDepth_ = 0;
    bool created_ = false;
    bool destroyed_ = false;
    bool releasePending_ = false;
    bool modalClosed_ = false;
    bool showing_ = false;
};
