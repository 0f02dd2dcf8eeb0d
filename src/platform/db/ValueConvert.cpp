#include "ValueConvert.h"

#include <cmath>

#include <QDateTime>
#include <QRegularExpression>

#include "Exception.h"

namespace db {

namespace {

QString floatToText(double v) {
    // Up to 15 significant digits, no exponent for ordinary magnitudes, "," as separator.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        const double a = std::fabs(v);
        if (a >= 1e-5 && a < 1e15) {
            s = QString::number(v, 'f', 15);
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        } else {
            s = s.toUpper();
        }
    }
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString dateTimeToText(const QDateTime& dt, TFieldType type) {
    if (type == ftDate)
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    if (type == ftTime)
        return dt.toString(QStringLiteral("HH:mm:ss"));
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

double textToFloat(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

QDateTime textToDateTime(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() <= 2)
            year += year < 50 ? 2000 : 1900;
        const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (d.isValid() && t.isValid())
            return QDateTime(d, t);
    }
    const QDateTime iso = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (iso.isValid())
        return iso;
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
}

}  // namespace

QString variantToText(const QVariant& value, TFieldType type) {
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return dateTimeToText(value.toDateTime(), type);
    case QMetaType::QDate:
        return dateTimeToText(QDateTime(value.toDate(), QTime(0, 0)), type == ftUnknown ? ftDate : type);
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

qint64 variantToInteger(const QVariant& value) {
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return std::llround(value.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 v = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        return v;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return static_cast<qint64>(std::floor(variantToDateTime(value)));
    default:
        return value.toLongLong();
    }
}

double variantToFloat(const QVariant& value) {
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        return textToFloat(value.toString());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return variantToDateTime(value);
    default:
        return value.toDouble();
    }
}

bool variantToBoolean(const QVariant& value) {
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0") || t.isEmpty())
            return false;
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(t));
    }
    return value.toDouble() != 0;
}

TDateTime variantToDateTime(const QVariant& value) {
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return QDateTimeToDateTime(value.toDateTime());
    case QMetaType::QDate:
        return QDateToDateTime(value.toDate());
    case QMetaType::QString:
        return QDateTimeToDateTime(textToDateTime(value.toString()));
    default:
        return value.toDouble();
    }
}

QByteArray variantToBytes(const QVariant& value) {
    if (value.isNull())
        return QByteArray();
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8();
    return value.toByteArray();
}

QVariant coerce(const QVariant& value, TFieldType type) {
    if (value.isNull())
        return QVariant();
    switch (type) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
        if (value.typeId() == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(value.toByteArray()));
        return QVariant(variantToText(value, type));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return QVariant(static_cast<qlonglong>(variantToInteger(value)));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return QVariant(variantToFloat(value));
    case ftBoolean:
        return QVariant(variantToBoolean(value));
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        return QVariant(DateTimeToQDateTime(variantToDateTime(value)));
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
        return QVariant(variantToBytes(value));
    default:
        return value;
    }
}

}  // namespace db
