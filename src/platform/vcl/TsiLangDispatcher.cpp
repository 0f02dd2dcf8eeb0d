/*
 * Holds the active language and the components bound to it, and translates them again on a change.
 * The list holds plain pointers that bind and unbind maintain; the destructor clears the
 * components' back pointers.
 */
#include "platform/vcl/TsiLangDispatcher.h"

#include "platform/vcl/ScreenLook.h"

#include "platform/vcl/TsiLang.h"

TsiLangDispatcher::TsiLangDispatcher(TComponent* owner)
    : TComponent(owner), langNames_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                                    QStringLiteral("English")} {}

TsiLangDispatcher::~TsiLangDispatcher() {
    for (TsiLang* lang : langs_)
        lang->dispatcher_ = nullptr;
}

void TsiLangDispatcher::setActiveLanguage(int language) {
    if (language < 1 || language > LangCount())
        return;
    active_ = language;
    vcl::applySessionLanguage(language);
    // The loop runs over a copy, so binding or unbinding during Translate cannot disturb it.
    const QList<TsiLang*> langs = langs_;
    for (TsiLang* lang : langs)
        lang->Translate();
}

void TsiLangDispatcher::bind(TsiLang* lang) {
    if (!langs_.contains(lang))
        langs_.append(lang);
}

void TsiLangDispatcher::unbind(TsiLang* lang) {
    langs_.removeOne(lang);
}
