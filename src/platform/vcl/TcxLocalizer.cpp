/*
 * Reads an INI-like text into a list of languages, each with its own table of texts, and hands the
 * selected table to ControlStrings. Loading, selecting and activating all end in apply(), which
 * does nothing while the localizer is inactive. Deactivating or destroying an active localizer
 * clears the translations it supplied.
 */
#include "platform/vcl/TcxLocalizer.h"

#include <QFile>
#include <QStringDecoder>

#include "platform/vcl/ControlStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/RtlMessages.h"

namespace {

QString decode(const QByteArray& bytes) {
    // The file comes from Windows installations: UTF-8 when it is valid, else ANSI.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Storing the result in a QString is what runs the conversion; hasError means something only
    // after that.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return QString::fromLatin1(bytes);
}

QString unquote(QString value) {
    value = value.trimmed();
    // A lone quote both starts and ends with one; the size check leaves it as it is.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

TcxLocalizer::~TcxLocalizer() {
    if (active_)
        vcl::ControlStrings::clearTranslations();
}

void TcxLocalizer::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(rtl::messageText(rtl::Message::FileOpen).arg(fileName, file.errorString()));
    QList<Language> languages;
    const QStringList lines = decode(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            languages.append(Language{line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without an equals sign or with nothing before it are skipped, as are keys ahead of
        // the first section.
        if (eq <= 0 || languages.isEmpty())
            continue;
        languages.last().texts.insert(line.left(eq).trimmed(), unquote(line.mid(eq + 1)));
    }
    languages_ = languages;
    // Fits the earlier choice to the new list: with three languages, index 4 becomes 2 and the
    // initial -1 becomes 0.
    setLanguageIndex(languageIndex_);
}

QStringList TcxLocalizer::Languages() const {
    QStringList names;
    for (const Language& l : languages_)
        names.append(l.name);
    return names;
}

void TcxLocalizer::setLanguageIndex(int index) {
    languageIndex_ = languages_.isEmpty() ? -1 : qBound(0, index, LanguageCount() - 1);
    apply();
}

void TcxLocalizer::setActive(bool active) {
    const bool was = active_;
    active_ = active;
    if (was && !active)
        vcl::ControlStrings::clearTranslations();
    apply();
}

void TcxLocalizer::apply() {
    if (!active_)
        return;
    if (languageIndex_ < 0)
        vcl::ControlStrings::clearTranslations();
    else
        vcl::ControlStrings::setTranslations(languages_.at(languageIndex_).texts);
}
