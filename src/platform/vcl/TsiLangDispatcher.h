#pragma once

// The translation dispatcher: the module's languages (1 Portuguese, 2 Spanish, 3 English)
// and the active one. Changing the language re-translates every translation component bound
// to it, so open screens follow at once.

#include <QList>
#include <QStringList>

#include "platform/rtl/TComponent.h"

class TsiLang;

class TsiLangDispatcher : public TComponent {
public:
    explicit TsiLangDispatcher(TComponent* owner = nullptr);
    ~TsiLangDispatcher() override;

    QString ClassName() const override { return QStringLiteral("TsiLangDispatcher"); }

    QStringList LangNames() const { return langNames_; }
    int LangCount() const { return static_cast<int>(langNames_.size()); }

    // 1-based; a language outside 1..LangCount is refused and the active one stays.
    int ActiveLanguage() const { return active_; }
    void setActiveLanguage(int language);

private:
    friend class TsiLang;
    void bind(TsiLang* lang);
    void unbind(TsiLang* lang);

    QStringList langNames_;
    int active_ = 1;
    QList<TsiLang*> langs_;
};
