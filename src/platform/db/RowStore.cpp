#include "RowStore.h"

namespace db {

void RowStore::reset(int fieldCount) {
    chunks_.clear();
    used_ = 0;
    fieldCount_ = fieldCount;
}

int RowStore::allocate() {
    if (used_ % kRowsPerChunk == 0)
        chunks_.push_back(std::make_unique<QVariant[]>(static_cast<size_t>(kRowsPerChunk) * std::max(fieldCount_, 1)));
    return used_++;
}

QVector<QVariant> RowStore::copy(int slot) const {
    const QVariant* p = row(slot);
    return QVector<QVariant>(p, p + fieldCount_);
}

void RowStore::assign(int slot, const QVector<QVariant>& values) {
    QVariant* p = row(slot);
    for (int i = 0; i < fieldCount_; ++i)
        p[i] = i < values.size() ? values[i] : QVariant();
}

}  // namespace db
