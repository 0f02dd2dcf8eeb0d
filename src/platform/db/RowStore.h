#pragma once

// The values of a dataset's rows, in chunks of rows that never move: a row is one slot of
// fieldCount cells, read and written in place, with no allocation of its own. A cell is
// eight bytes and a kind byte: an integer, a float, a boolean, a Julian day number, a short
// text held in the cell itself, or a longer text or bytes kept in the store's own blocks;
// only other values (edited dates, texts that came as strings, ...) take a QVariant, in a
// pool the store reuses. value() makes the QVariant when asked for it.

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include <QVariant>
#include <QVector>

namespace db {

class RowStore {
private:
    static constexpr int kRowsPerChunk = 256;  // small enough to stay below the allocator's mmap threshold
    static constexpr size_t kBlockSize = 64 * 1024;

    // AsciiText is Text known to be ASCII, which reads back without UTF-8 decoding.
    enum Kind : quint8 {
        Null,
        Integer,
        Float,
        Boolean,
        JulianDay,
        Text,
        AsciiText,
        Bytes,
        NullBytes,
        Variant,
        ShortText
    };
    static constexpr int kShortText = 8;  // kind ShortText + n: n bytes of text in the cell

    // A chunk holds kRowsPerChunk rows: their cells' eight bytes, then their kinds.
    struct Ref {
        union Payload {
            qint64 i;
            double d;
            const char* p;  // Text, AsciiText, Bytes: a 32-bit size, then the bytes
            char text[kShortText];
        } * value;
        quint8* kind;
    };

public:
    void reset(int fieldCount);
    int allocate();  // a new row of nulls
    int fieldCount() const { return fieldCount_; }

    QVariant value(int slot, int field) const {
        // Numbers and nulls, most of a result's cells, are made here without a call.
        const Ref c = cell(slot, field);
        switch (*c.kind) {
        case Null: return QVariant();
        case Integer: return QVariant(static_cast<qlonglong>(c.value->i));
        case Float: return QVariant(c.value->d);
        default: return otherValue(c, field);
        }
    }
    // value(), and a text or bytes is kept as the variant made for it, so that reading the cell
    // again (a grid painting or sorting) shares the string instead of making another.
    QVariant sharedValue(int slot, int field) const;
    void set(int slot, int field, const QVariant& value);
    QVector<QVariant> copy(int slot) const;
    void assign(int slot, const QVector<QVariant>& values);

    // Typed writes for the engines' cursors; text and bytes are copied into the store.
    void setNull(int slot, int field) { replace(slot, field); }
    void setInteger(int slot, int field, qint64 v) { put(slot, field, Integer).i = v; }
    void setFloat(int slot, int field, double v) { put(slot, field, Float).d = v; }
    void setBoolean(int slot, int field, bool v) { put(slot, field, Boolean).i = v ? 1 : 0; }
    void setJulianDay(int slot, int field, double v) { put(slot, field, JulianDay).d = v; }  // read back as a QDateTime
    void setText(int slot, int field, const char* utf8, int size);
    void setBytes(int slot, int field, const void* data, int size);

    // The cells of the row allocate() has just given, for a cursor to fill in one pass. They
    // are null and hold nothing to give back, so a write finds its cell without looking the
    // row up again and without releasing what the cell held; a null value is not written.
    class NewRow {
    public:
        void setInteger(int field, qint64 v) { put(field, Integer).i = v; }
        void setFloat(int field, double v) { put(field, Float).d = v; }
        void setBoolean(int field, bool v) { put(field, Boolean).i = v ? 1 : 0; }
        void setJulianDay(int field, double v) { put(field, JulianDay).d = v; }
        void setText(int field, const char* utf8, int size) {
            if (size <= kShortText) {
                Ref::Payload& cell = put(field, static_cast<Kind>(ShortText + size));
                cell.i = 0;  // the bytes past the text compare equal
                if (size > 0)
                    std::memcpy(cell.text, utf8, static_cast<size_t>(size));
            } else {
                bool ascii;
                const char* kept = store_.keepText(utf8, static_cast<size_t>(size), &ascii);
                put(field, ascii ? AsciiText : Text).p = kept;
            }
        }
        void setBytes(int field, const void* data, int size) { store_.setBytes(slot_, field, data, size); }
        void set(int field, const QVariant& value) { store_.set(slot_, field, value); }

    private:
        friend class RowStore;
        NewRow(RowStore& store, int slot) : store_(store), slot_(slot), first_(store.cell(slot, 0)) {}
        Ref::Payload& put(int field, Kind kind) {
            first_.kind[field] = kind;
            return first_.value[field];
        }
        RowStore& store_;
        int slot_;
        Ref first_;  // the row's first cell; the others follow it, as their kinds do
    };
    NewRow newRow(int slot) { return NewRow(*this, slot); }

private:
    Ref cell(int slot, int field) const {
        const auto row = static_cast<size_t>(slot);  // slots are never negative
        char* chunk = chunks_[row / kRowsPerChunk].get();
        const size_t at = row % kRowsPerChunk * static_cast<size_t>(fieldCount_) + static_cast<size_t>(field);
        return {reinterpret_cast<Ref::Payload*>(chunk) + at,
                reinterpret_cast<quint8*>(chunk +
                                          static_cast<size_t>(kRowsPerChunk) * fieldWidth() * sizeof(Ref::Payload)) +
                    at};
    }
    size_t fieldWidth() const { return static_cast<size_t>(std::max(fieldCount_, 1)); }
    // The cell, null, with a pooled variant it held given back.
    Ref replace(int slot, int field) {
        const Ref c = cell(slot, field);
        if (*c.kind == Variant)
            release(c.value->i);
        *c.kind = Null;
        c.value->i = 0;
        return c;
    }
    Ref::Payload& put(int slot, int field, Kind kind) {
        const Ref c = replace(slot, field);
        *c.kind = kind;
        return *c.value;
    }
    QVariant otherValue(const Ref& c, int field) const;
    QVariant asciiValue(const char* text, qsizetype size, int field) const;
    void release(qint64 variant);
    // Puts value in the pool and the cell's kind to Variant.
    void pool(const Ref& c, const QVariant& value) const;
    const char* keep(const void* data, size_t size);
    // keep() of a text, telling whether it is all ASCII.
    const char* keepText(const char* utf8, size_t size, bool* ascii);

    int fieldCount_ = 0;
    int used_ = 0;
    std::vector<std::unique_ptr<char[]>> chunks_;
    // Text and bytes, appended to the last block; a block is never reallocated.
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockUsed_ = kBlockSize;
    mutable std::deque<QVariant> variants_;
    // Per field, a few short texts read lately, by a hash of their bytes: codes, flags and
    // states repeat down a column (often alternating, as "S" and "N") and share their strings.
    static constexpr int kShortTextsPerField = 8;
    struct ShortTextEntry {
        quint8 kind = Null;
        qint64 text = 0;  // the cell's eight bytes; a short text's unused bytes are zero
        QVariant value;
    };
    mutable std::vector<ShortTextEntry> shortTexts_;
    // Per field, the string the last read of a longer ASCII text made. Once its reader lets
    // it go the next read writes into it, so a walk down a column allocates no string per row.
    mutable std::vector<QString> lastText_;
    mutable std::vector<qint64> freeVariants_;
};

}  // namespace db
