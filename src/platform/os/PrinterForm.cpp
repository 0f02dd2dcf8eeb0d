/*
 * Keeps a process-wide list of named paper sizes and turns a size into the media name that a CUPS
 * job requests. The static functions share one list behind one mutex and hand out copies, so a
 * form already obtained does not change when the list does. mediaFor works on the form's own size
 * and queries the printer without taking that lock, so a slow server does not hold up lookups.
 */
#include "platform/os/PrinterForm.h"

#include <cmath>

#include <QMutex>

#include <cups/cups.h>

#include "platform/rtl/Exception.h"

namespace os {

namespace {
QMutex formsMutex;
// Built on first use. A caller must hold formsMutex for as long as it uses the returned reference.
QList<PrinterForm>& forms() {
    static QList<PrinterForm> list;
    return list;
}

// 241.3 becomes "241.30" and then "241.3"; 210 becomes "210.00", "210." and then "210". The fixed
// decimals guarantee a point, which stops the zero stripping before it reaches the zero of 210.
QString mm(double value) {
    // Up to two decimals with a point, as CUPS reads them; no trailing zeros.
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
}  // namespace

PrinterForm::PrinterForm(const QString& name, double widthMm, double heightMm)
    : name_(name), size_(widthMm, heightMm) {}

QString PrinterForm::cupsMedia() const {
    return QStringLiteral("Custom.%1x%2mm").arg(mm(size_.width()), mm(size_.height()));
}

QString PrinterForm::mediaFor(const QString& printer) const {
    // Hundredths of a millimetre, as PWG sizes are given.
    const int width = int(std::lround(size_.width() * 100)), length = int(std::lround(size_.height() * 100));
    // 50 hundredths are 0.5 mm: for a width of 241.3 mm (24130) a listed 24180 still matches and
    // 24181 does not.
    constexpr int tolerance = 50;
    auto same = [](int a, int b) { return std::abs(a - b) <= tolerance; };
    QString media = cupsMedia();
    // A printer CUPS does not know is no error here: the custom size is returned, and the job
    // itself will report the printer.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), nullptr);
    if (!dest)
        return media;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        // When the printer reports no media the attribute is null, ippGetCount gives 0 and the
        // custom size stands.
        ipp_attribute_t* supported = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media");
        for (int i = 0; i < ippGetCount(supported); ++i) {
            const char* name = ippGetString(supported, i, nullptr);
            // The bounds of a custom size range name no size of their own.
            if (!name || qstrncmp(name, "custom_min_", 11) == 0 || qstrncmp(name, "custom_max_", 11) == 0)
                continue;
            const pwg_media_t* pwg = pwgMediaForPWG(name);
            // The second pair swaps the sides, so a form of 297 x 210 mm matches
            // "iso_a4_210x297mm". The first match in the printer's order wins, even if a later one
            // is closer.
            if (pwg && ((same(pwg->width, width) && same(pwg->length, length)) ||
                        (same(pwg->width, length) && same(pwg->length, width)))) {
                media = QString::fromUtf8(name);
                break;
            }
        }
        // The name belongs to data held by info; media has its own copy by now.
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return media;
}

QPageSize PrinterForm::pageSize() const {
    // ExactMatch keeps Qt from replacing the form with a standard size that is merely close to it.
    return QPageSize(size_, QPageSize::Millimeter, name_, QPageSize::ExactMatch);
}

void PrinterForm::add(const PrinterForm& form) {
    if (form.name_.trimmed().isEmpty())
        throw EArgumentException(QStringLiteral("Formulário sem nome"));
    // Written as a negated "greater than zero" so that a NaN side is refused too.
    if (!(form.size_.width() > 0 && form.size_.height() > 0))
        throw EArgumentException(QStringLiteral("Tamanho inválido para o formulário ") + form.name_);
    QMutexLocker lock(&formsMutex);
    QList<PrinterForm>& list = forms();
    for (PrinterForm& existing : list)
        if (existing.name_.compare(form.name_, Qt::CaseInsensitive) == 0) {
            // The form keeps its place in the list but takes the new spelling of the name along
            // with the new size.
            existing = form;
            return;
        }
    list.append(form);
}

void PrinterForm::remove(const QString& name) {
    QMutexLocker lock(&formsMutex);
    // A name that is not in the list removes nothing and raises nothing.
    forms().removeIf([&](const PrinterForm& f) { return f.name_.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<PrinterForm> PrinterForm::find(const QString& name) {
    QMutexLocker lock(&formsMutex);
    for (const PrinterForm& form : forms())
        if (form.name_.compare(name, Qt::CaseInsensitive) == 0)
            return form;
    return std::nullopt;
}

PrinterForm PrinterForm::require(const QString& name) {
    if (const std::optional<PrinterForm> form = find(name))
        return *form;
    throw EArgumentException(QStringLiteral("Formulário não encontrado: ") + name);
}

QList<PrinterForm> PrinterForm::all() {
    QMutexLocker lock(&formsMutex);
    return forms();
}

}  // namespace os
