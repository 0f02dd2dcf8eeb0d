#pragma once

// Paper forms: a named paper size in mm (a continuous form, a label sheet) that reports and
// print jobs choose by name. The forms live for the process. A job on a form asks CUPS for
// its media: the printer's own named size when the printer lists one of the form's size,
// else the custom media size "Custom.WxHmm".

#include <optional>

#include <QList>
#include <QPageSize>
#include <QSizeF>
#include <QString>

namespace os {

class PrinterForm {
public:
    PrinterForm() = default;
    PrinterForm(const QString& name, double widthMm, double heightMm);

    QString name() const { return name_; }
    QSizeF sizeMm() const { return size_; }
    // "Custom.241.3x139.7mm": the media option a CUPS job takes for this size.
    QString cupsMedia() const;
    QPageSize pageSize() const;
    // The media a job on this form asks of the printer: a size the printer lists in its
    // "media-supported" (a PWG name such as "iso_a4_210x297mm"), within half a millimetre
    // and either way round, else cupsMedia().
    QString mediaFor(const QString& printer) const;

    // Adds the form, replacing one of the same name (names compare without regard to case).
    // Raises EArgumentException for an empty name or a size that is not positive.
    static void add(const PrinterForm& form);
    static void remove(const QString& name);
    static std::optional<PrinterForm> find(const QString& name);
    // As find, raising EArgumentException naming the form when there is none.
    static PrinterForm require(const QString& name);
    static QList<PrinterForm> all();

private:
    QString name_;
    QSizeF size_;
};

}  // namespace os
