#include "platform/db/RowStore.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QByteArray>
#include <QString>

#include "platform/db/SqliteStatement.h"

namespace db {

void RowStore::reset(int fieldCount) {
    chunks_.clear();
    blocks_.clear();
    blockUsed_ = kBlockSize;
    variants_.clear();
    freeVariants_.clear();
    shortTexts_.assign(static_cast<size_t>(std::max(fieldCount, 0)) * kShortTextsPerField, ShortTextEntry());
    lastText_.assign(static_cast<size_t>(std::max(fieldCount, 0)), QString());
    used_ = 0;
    fieldCount_ = fieldCount;
}

int RowStore::allocate() {
    if (used_ % kRowsPerChunk == 0) {
        // Only the kinds need clearing: a null cell's eight bytes are never read.
        const size_t cells = static_cast<size_t>(kRowsPerChunk) * fieldWidth();
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(cells * (sizeof(Ref::Payload) + 1)));
        std::memset(chunks_.back().get() + cells * sizeof(Ref::Payload), Null, cells);
    }
    return used_++;
}

namespace {

// The string moved into the variant: QVariant(const QString&) would take a reference to it
// and give the temporary's back, two atomic operations per text read.
QVariant textVariant(QString text) {
    QVariant v{QString()};  // a null string is copied without touching a reference count
    static_cast<QString*>(v.data())->swap(text);
    return v;
}

bool isAscii(const char* text, int size) {
    // Eight bytes at a time: the high bit of any byte makes the text UTF-8 beyond ASCII.
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    quint64 bits = 0;
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, text + i, sizeof word);
        bits |= word;
    }
    for (; i < size; ++i)
        bits |= static_cast<unsigned char>(text[i]);
    return (bits & kHighBits) == 0;
}

// ASCII bytes as UTF-16 code units, sixteen at a time where the machine has SSE2.
void widenAscii(const char* text, qsizetype size, char16_t* out) {
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    if (i + 8 <= size) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        i += 8;
    }
#endif
    for (; i < size; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
}

}  // namespace

QVariant RowStore::otherValue(const Ref& c, int field) const {
    switch (*c.kind) {
    case Null: return QVariant();
    case Integer: return QVariant(static_cast<qlonglong>(c.value->i));
    case Float: return QVariant(c.value->d);
    case Boolean: return QVariant(c.value->i != 0);
    case JulianDay: return QVariant(fromJulianDay(c.value->d));
    case Text: {
        quint32 size;
        std::memcpy(&size, c.value->p, sizeof size);
        return textVariant(QString::fromUtf8(c.value->p + sizeof size, static_cast<qsizetype>(size)));
    }
    case AsciiText: {
        quint32 size;
        std::memcpy(&size, c.value->p, sizeof size);
        return asciiValue(c.value->p + sizeof size, static_cast<qsizetype>(size), field);
    }
    case Bytes: {
        quint32 size;
        std::memcpy(&size, c.value->p, sizeof size);
        return QVariant(QByteArray(c.value->p + sizeof size, static_cast<qsizetype>(size)));
    }
    case NullBytes: return QVariant(QByteArray());
    case Variant: return variants_[static_cast<size_t>(c.value->i)];
    default: {
        static_assert(kShortTextsPerField == 8, "the hash's top three bits pick the entry");
        const quint64 hash = (static_cast<quint64>(c.value->i) ^ *c.kind) * 0x9E3779B97F4A7C15ULL;
        ShortTextEntry& last = shortTexts_[static_cast<size_t>(field) * kShortTextsPerField + (hash >> 61)];
        if (last.kind != *c.kind || last.text != c.value->i) {
            last.kind = *c.kind;
            last.text = c.value->i;
            last.value = textVariant(QString::fromUtf8(c.value->text, static_cast<qsizetype>(*c.kind - ShortText)));
        }
        return last.value;
    }
    }
}

QVariant RowStore::asciiValue(const char* text, qsizetype size, int field) const {
    QString& last = lastText_[static_cast<size_t>(field)];
    // Written in place only while no reader shares it (a shared string would be copied first);
    // a column's texts are often all of one length, which leaves nothing to resize.
    if (last.isDetached() && last.capacity() >= size) {
        if (last.size() != size)
            last.resize(size);  // keeps the capacity
        widenAscii(text, size, reinterpret_cast<char16_t*>(last.data()));
    } else {
        last = QString::fromLatin1(text, size);
    }
    return QVariant(last);
}

void RowStore::release(qint64 variant) {
    variants_[static_cast<size_t>(variant)] = QVariant();
    freeVariants_.push_back(variant);
}

void RowStore::set(int slot, int field, const QVariant& value) {
    // Only the types a cell reads back as the same variant are stored typed.
    switch (value.typeId()) {
    case QMetaType::UnknownType: setNull(slot, field); return;
    case QMetaType::LongLong: setInteger(slot, field, value.toLongLong()); return;
    case QMetaType::Double: setFloat(slot, field, value.toDouble()); return;
    case QMetaType::Bool: setBoolean(slot, field, value.toBool()); return;
    default: break;
    }
    pool(replace(slot, field), value);
}

void RowStore::pool(const Ref& c, const QVariant& value) const {
    qint64 index;
    if (!freeVariants_.empty()) {
        index = freeVariants_.back();
        freeVariants_.pop_back();
        variants_[static_cast<size_t>(index)] = value;
    } else {
        index = static_cast<qint64>(variants_.size());
        variants_.push_back(value);
    }
    *c.kind = Variant;
    c.value->i = index;
}

QVariant RowStore::sharedValue(int slot, int field) const {
    const Ref c = cell(slot, field);
    if (*c.kind != Text && *c.kind != AsciiText && *c.kind != Bytes && *c.kind < ShortText)
        return value(slot, field);
    pool(c, value(slot, field));
    return variants_[static_cast<size_t>(c.value->i)];
}

void RowStore::setText(int slot, int field, const char* utf8, int size) {
    if (size <= kShortText) {
        const Ref c = replace(slot, field);  // zero: the bytes past the text compare equal
        if (size > 0)
            std::memcpy(c.value->text, utf8, static_cast<size_t>(size));
        *c.kind = static_cast<quint8>(ShortText + size);
        return;
    }
    bool ascii;
    const char* kept = keepText(utf8, static_cast<size_t>(size), &ascii);
    const Ref c = replace(slot, field);
    *c.kind = ascii ? AsciiText : Text;
    c.value->p = kept;
}

const char* RowStore::keepText(const char* utf8, size_t size, bool* ascii) {
    const size_t total = sizeof(quint32) + size;
    if (total > kBlockSize / 4 || blockUsed_ + total > kBlockSize) {
        *ascii = isAscii(utf8, static_cast<int>(size));
        return keep(utf8, size);
    }
    // The usual text, into the current block: copied eight bytes at a time, the high bits of
    // the words copied telling whether it is all ASCII.
    char* p = blocks_.back().get() + blockUsed_;
    blockUsed_ += total;
    const quint32 length = static_cast<quint32>(size);
    std::memcpy(p, &length, sizeof length);
    char* out = p + sizeof length;
    quint64 bits = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, utf8 + i, sizeof word);
        std::memcpy(out + i, &word, sizeof word);
        bits |= word;
    }
    for (; i < size; ++i) {
        out[i] = utf8[i];
        bits |= static_cast<unsigned char>(utf8[i]);
    }
    *ascii = (bits & 0x8080808080808080ULL) == 0;
    return p;
}

void RowStore::setBytes(int slot, int field, const void* data, int size) {
    if (!data) {
        // SQLite's empty BLOB: a null array, as QByteArray(nullptr, 0) is.
        *replace(slot, field).kind = NullBytes;
        return;
    }
    const char* kept = keep(data, static_cast<size_t>(size));
    const Ref c = replace(slot, field);
    *c.kind = Bytes;
    c.value->p = kept;
}

const char* RowStore::keep(const void* data, size_t size) {
    const quint32 length = static_cast<quint32>(size);
    const size_t total = sizeof length + size;
    char* p;
    if (total > kBlockSize / 4) {
        // A large value gets a block of its own; the current block stays the last.
        auto own = std::make_unique_for_overwrite<char[]>(total);
        p = own.get();
        blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(own));
    } else {
        if (blockUsed_ + total > kBlockSize) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            blockUsed_ = 0;
        }
        p = blocks_.back().get() + blockUsed_;
        blockUsed_ += total;
    }
    std::memcpy(p, &length, sizeof length);
    if (size > 0)
        std::memcpy(p + sizeof length, data, size);
    return p;
}

QVector<QVariant> RowStore::copy(int slot) const {
    QVector<QVariant> values;
    values.reserve(fieldCount_);
    for (int i = 0; i < fieldCount_; ++i)
        values.append(value(slot, i));
    return values;
}

void RowStore::assign(int slot, const QVector<QVariant>& values) {
    for (int i = 0; i < fieldCount_; ++i)
        set(slot, i, i < values.size() ? values[i] : QVariant());
}

}  // namespace db
