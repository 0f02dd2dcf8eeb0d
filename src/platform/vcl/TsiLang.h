#pragma once

// A form's translation component: captions and hints of the form's components by component
// name, texts by id ("IDS_0", ...) and the message dialogs' captions, each per language.
// Portuguese (language 1) is the default: a text missing for the active language falls back
// to it, and a component without an entry keeps its caption.

#include <QHash>
#include <QMap>
#include <QStringList>

#include "platform/rtl/TComponent.h"

class TsiLangDispatcher;

class TsiLang : public TComponent {
public:
    explicit TsiLang(TComponent* owner);
    ~TsiLang() override;

    QString ClassName() const override { return QStringLiteral("TsiLang"); }

    TsiLangDispatcher* LangDispatcher() const { return dispatcher_; }
    // Binds to the dispatcher and translates to its active language.
    void setLangDispatcher(TsiLangDispatcher* dispatcher);
    int ActiveLanguage() const;

    // Texts per language, Portuguese first: {"&Sair", "&Salir", "E&xit"}.
    void setCaptions(const QString& component, const QStringList& perLanguage);
    void setHints(const QString& component, const QStringList& perLanguage);
    void setStrings(const QString& id, const QStringList& perLanguage);
    // Message-dialog captions ("mbYes", "mtError", ...) of one language (1-based).
    void setDialogCaptions(int language, const QMap<QString, QString>& captions);

    // The text of the id in the active language, else the Portuguese one.
    QString GetTextOrDefault(const QString& id) const;
    QString GetText(const QString& id) const { return GetTextOrDefault(id); }

    // Applies the active language to the owner's components and the message dialogs.
    void Translate();

private:
    friend class TsiLangDispatcher;
    QString pick(const QStringList& perLanguage) const;

    TsiLangDispatcher* dispatcher_ = nullptr;
    QHash<QString, QStringList> captions_;
    QHash<QString, QStringList> hints_;
    QHash<QString, QStringList> strings_;
    QHash<int, QMap<QString, QString>> dialogCaptions_;
};

// The run-time variant of the translation component behaves the same here.
using TsiLangRT = TsiLang;
