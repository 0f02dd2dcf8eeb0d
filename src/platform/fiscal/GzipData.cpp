/*
 * Packs a block of bytes into one gzip stream, and unpacks such a stream, through zlib. Packing is
 * a single call into a buffer sized beforehand and throws on failure; unpacking loops over a fixed
 * buffer and returns nothing on failure. Both directions use the same window bits, so they agree
 * on the gzip wrapper.
 */
#include "platform/fiscal/GzipData.h"

#include <zlib.h>

#include "platform/rtl/Exception.h"

namespace fiscal {

namespace {
// zlib's window bits with 16 added: the gzip header and trailer instead of zlib's.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
}  // namespace

QByteArray gzipCompress(const QByteArray& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Exception(QStringLiteral("Falha ao iniciar a compactação gzip"));
    // deflateBound gives the largest size the output can take with these settings, so the one
    // Z_FINISH call below can end the stream; a result other than Z_STREAM_END is a failure.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    const uLong written = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw Exception(QStringLiteral("Falha na compactação gzip da mensagem"));
    out.truncate(static_cast<qsizetype>(written));
    return out;
}

std::optional<QByteArray> gzipDecompress(const QByteArray& data) {
    if (data.isEmpty())
        return std::nullopt;
    z_stream z{};
    if (inflateInit2(&z, kGzipWindowBits) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    char buffer[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_OK || result == Z_STREAM_END)
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        if (result == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            result = Z_BUF_ERROR;  // the stream ends before its trailer
    }
    // Bytes left over after the trailer also fail the whole input.
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole)
        return std::nullopt;
    return out;
}

}  // namespace fiscal
