#pragma once

// The grid localizer: translations of the grid and editor controls' own texts, read from an
// INI file in which each section is one language (in file order) and each key a resource id
// with its text. Active, it supplies the texts of the selected language to ControlStrings.

#include <QHash>
#include <QList>
#include <QStringList>

#include "platform/rtl/TComponent.h"

class TcxLocalizer : public TComponent {
public:
    explicit TcxLocalizer(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TcxLocalizer() override;

    QString ClassName() const override { return QStringLiteral("TcxLocalizer"); }

    // Reads the languages and texts; raises EFOpenError when the file cannot be read.
    void LoadFromFile(const QString& fileName);

    QStringList Languages() const;
    int LanguageCount() const { return static_cast<int>(languages_.size()); }
    // 0-based; clamped to the languages present (-1 when there are none).
    int LanguageIndex() const { return languageIndex_; }
    void setLanguageIndex(int index);

    bool Active() const { return active_; }
    void setActive(bool active);

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts;
    };
    void apply();

    QList<Language> languages_;
    int languageIndex_ = -1;
    bool active_ = false;
};
