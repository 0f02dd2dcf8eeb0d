#include "platform/rtl/Encoding.h"

namespace rtl {

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the
// C1 control of the same number, as the system's conversion does, so they round-trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char cp1252Byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

template <typename ToByte>
QByteArray encodeSingleByte(const QString& text, ToByte toByte) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the basic plane is one character, so one "?".
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        out.append(toByte(c.unicode()));
    }
    return out;
}

}  // namespace

QByteArray encode(const QString& text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Ansi: return encodeSingleByte(text, cp1252Byte);
    case Encoding::Latin1:
        return encodeSingleByte(text, [](char16_t c) { return c <= 0xFF ? static_cast<char>(c) : '?'; });
    case Encoding::Utf8: break;
    }
    return text.toUtf8();
}

QString decode(const QByteArray& bytes, Encoding encoding) {
    switch (encoding) {
    case Encoding::Ansi: {
        QString out(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            out[i] = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
        }
        return out;
    }
    case Encoding::Latin1: return QString::fromLatin1(bytes);
    case Encoding::Utf8: break;
    }
    return QString::fromUtf8(bytes);
}

}  // namespace rtl
