#pragma once

// Records with the same value of DataField (or of Key, when set) form a group: its header
// band prints before the first of them and its footer band after the last. Groups nest in
// the order the report holds them, the first outermost.

#include <functional>

#include <QVariant>

#include "platform/rtl/TComponent.h"

namespace report {

class Band;
class Pipeline;
class Report;

class Group : public TComponent {
public:
    // When the owner is a report the group belongs to it.
    explicit Group(TComponent* owner = nullptr);
    ~Group() override;
    QString ClassName() const override { return QStringLiteral("TppGroup"); }

    Pipeline* DataPipeline = nullptr;
    QString DataField;
    std::function<QVariant()> Key;
    // Each group starts on a new page.
    bool NewPage = false;
    // The header prints again at the top of each page the group continues on.
    bool ReprintHeader = false;

    Band* HeaderBand() const;
    Band* FooterBand() const;

    Report* ParentReport() const { return report_; }
    void SetParentReport(Report* report);

private:
    friend class Report;
    Report* report_ = nullptr;
};

}  // namespace report
