#include "PrinterForm.h"

#include <QMutex>

#include "Exception.h"

namespace os {

namespace {
QMutex formsMutex;
QList<PrinterForm>& forms()
{
    static QList<PrinterForm> list;
    return list;
}

QString mm(double value)
{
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
    : name_(name)
    , size_(widthMm, heightMm)
{
}

QString PrinterForm::cupsMedia() const
{
    return QStringLiteral("Custom.%1x%2mm").arg(mm(size_.width()), mm(size_.height()));
}

QPageSize PrinterForm::pageSize() const
{
    return QPageSize(size_, QPageSize::Millimeter, name_, QPageSize::ExactMatch);
}

void PrinterForm::add(const PrinterForm& form)
{
    if (form.name_.trimmed().isEmpty())
        throw EArgumentException(QStringLiteral("Formulário sem nome"));
    if (!(form.size_.width() > 0 && form.size_.height() > 0))
        throw EArgumentException(QStringLiteral("Tamanho inválido para o formulário ") + form.name_);
    QMutexLocker lock(&formsMutex);
    QList<PrinterForm>& list = forms();
    for (PrinterForm& existing : list)
        if (existing.name_.compare(form.name_, Qt::CaseInsensitive) == 0) {
            existing = form;
            return;
        }
    list.append(form);
}

void PrinterForm::remove(const QString& name)
{
    QMutexLocker lock(&formsMutex);
    forms().removeIf([&](const PrinterForm& f) { return f.name_.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<PrinterForm> PrinterForm::find(const QString& name)
{
    QMutexLocker lock(&formsMutex);
    for (const PrinterForm& form : forms())
        if (form.name_.compare(name, Qt::CaseInsensitive) == 0)
            return form;
    return std::nullopt;
}

QList<PrinterForm> PrinterForm::all()
{
    QMutexLocker lock(&formsMutex);
    return forms();
}

}  // namespace os
