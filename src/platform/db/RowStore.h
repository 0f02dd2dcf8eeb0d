#pragma once

// The values of a dataset's rows, fieldCount variants per row, in chunks of rows that never
// move: a row is one slot, read and written in place, with no allocation of its own.

#include <memory>
#include <vector>

#include <QVariant>
#include <QVector>

namespace db {

class RowStore {
public:
    void reset(int fieldCount);
    int allocate();  // a new row of nulls
    QVariant* row(int slot) { return chunks_[slot / kRowsPerChunk].get() + (slot % kRowsPerChunk) * fieldCount_; }
    const QVariant* row(int slot) const {
        return chunks_[slot / kRowsPerChunk].get() + (slot % kRowsPerChunk) * fieldCount_;
    }
    QVector<QVariant> copy(int slot) const;
    void assign(int slot, const QVector<QVariant>& values);
    int fieldCount() const { return fieldCount_; }

private:
    static constexpr int kRowsPerChunk = 256;  // small enough to stay below the allocator's mmap threshold
    int fieldCount_ = 0;
    int used_ = 0;
    std::vector<std::unique_ptr<QVariant[]>> chunks_;
};

}  // namespace db
