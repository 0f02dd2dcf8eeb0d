/*
 * Keeps texts per language and pushes those of the active one into the owner's components. The
 * setters only store; a text shows once Translate runs, on binding to a dispatcher, on that
 * dispatcher's language change or on a direct call. Dispatcher and component point at each other,
 * so each clears the link when destroyed.
 */
#include "platform/vcl/TsiLang.h"

#include "platform/vcl/MessageDialogTexts.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TsiLangDispatcher.h"

TsiLang::TsiLang(TComponent* owner) : TComponent(owner) {}

TsiLang::~TsiLang() {
    if (dispatcher_)
        dispatcher_->unbind(this);
}

void TsiLang::setLangDispatcher(TsiLangDispatcher* dispatcher) {
    // The former dispatcher must let go first, or it would go on translating this component.
    if (dispatcher_)
        dispatcher_->unbind(this);
    dispatcher_ = dispatcher;
    if (dispatcher_) {
        dispatcher_->bind(this);
        Translate();
    }
}

int TsiLang::ActiveLanguage() const {
    return dispatcher_ ? dispatcher_->ActiveLanguage() : 1;
}

void TsiLang::setCaptions(const QString& component, const QStringList& perLanguage) {
    // Lower-case keys make a second call for the same name replace the first, whatever its case.
    captions_.insert(component.toLower(), perLanguage);
}

void TsiLang::setHints(const QString& component, const QStringList& perLanguage) {
    hints_.insert(component.toLower(), perLanguage);
}

void TsiLang::setStrings(const QString& id, const QStringList& perLanguage) {
    strings_.insert(id, perLanguage);
}

void TsiLang::setDialogCaptions(int language, const QMap<QString, QString>& captions) {
    dialogCaptions_.insert(language, captions);
}

QString TsiLang::pick(const QStringList& perLanguage) const {
    // Languages count from 1 and list entries from 0: language 3 reads entry 2. A list that is too
    // short yields an empty text and so falls back to entry 0.
    const QString text = perLanguage.value(ActiveLanguage() - 1);
    return text.isEmpty() ? perLanguage.value(0) : text;
}

QString TsiLang::GetTextOrDefault(const QString& id) const {
    return pick(strings_.value(id));
}

void TsiLang::Translate() {
    TComponent* owner = Owner();
    if (!owner)
        return;
    // The owner's own name is tried first, so a form's texts can be listed beside those of its
    // components.
    auto target = [owner](const QString& name) -> TComponent* {
        if (owner->Name.compare(name, Qt::CaseInsensitive) == 0)
            return owner;
        return owner->FindComponent(name);
    };
    for (auto it = captions_.constBegin(); it != captions_.constEnd(); ++it) {
        TComponent* c = target(it.key());
        if (auto* control = dynamic_cast<TControl*>(c))
            control->setCaption(pick(it.value()));
        else if (auto* item = dynamic_cast<TMenuItem*>(c))
            item->setCaption(pick(it.value()));
    }
    for (auto it = hints_.constBegin(); it != hints_.constEnd(); ++it) {
        TComponent* c = target(it.key());
        if (auto* control = dynamic_cast<TControl*>(c))
            control->setHint(pick(it.value()));
        else if (auto* item = dynamic_cast<TMenuItem*>(c))
            item->setHint(pick(it.value()));
    }
    // The dialogs' captions are global: the component translated last sets them.
    if (!dialogCaptions_.isEmpty()) {
        // Without the reset, captions of the former language would stay where the new one has no
        // entry.
        vcl::MessageDialogTexts::reset();
        const QMap<QString, QString> captions = dialogCaptions_.value(ActiveLanguage());
        for (auto it = captions.constBegin(); it != captions.constEnd(); ++it)
            vcl::MessageDialogTexts::setText(it.key(), it.value());
    }
}
