#pragma once

// The gzip form (RFC 1952) of a block of bytes, as the authority's synchronous receptions take
// the signed document.

#include <optional>

#include <QByteArray>

namespace fiscal {

QByteArray gzipCompress(const QByteArray& data);
// The bytes a gzip stream holds; nothing when the data is not one whole, sound gzip stream.
std::optional<QByteArray> gzipDecompress(const QByteArray& data);

}  // namespace fiscal
