/*
 * Sends HTTP requests through libcurl, one exchange at a time, and follows redirects itself so
 * that it can decide at each hop what may still be sent. The convenience methods fill an
 * HttpRequest and end in sendOver, which calls perform once per hop; perform sets up the handle,
 * runs the transfer and builds the HttpResponse from what the callbacks gathered in a Received.
 * Statuses such as 404 come back as ordinary responses, while transport failures, an oversized
 * reply and too many redirects raise EHttpTransportError. HttpSession takes the same path with a
 * handle it keeps, so connections can be reused between calls.
 */
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <QUrl>

#include <curl/curl.h>

#include "platform/net/HttpTransportError.h"

namespace net {
namespace {

struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// call_once makes concurrent first requests wait until the library is initialised, and later ones
// skip it.
void ensureGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What two addresses must share for credentials to go to both: sendOver compares each hop's origin
// with that of the first address.
struct Origin {
    QString scheme;
    QString host;
    int port = -1;
    bool operator==(const Origin&) const = default;
};

Origin originOf(const QString& url) {
    const QUrl u(url);
    Origin o;
    o.scheme = u.scheme().toLower();
    o.host = u.host().toLower();
    o.port = u.port(o.scheme == QLatin1String("https") ? 443 : 80);
    return o;
}

// Host and port only: error messages never show a path, a query or user information.
QString targetOf(const QString& url) {
    const Origin o = originOf(url);
    return o.host.isEmpty() ? QStringLiteral("(endereço inválido)")
                            : o.host + QLatin1Char(':') + QString::number(o.port);
}

// A line without a colon counts as a name as a whole, so "Accept: text/xml" and "Accept" both give
// "Accept".
QByteArray headerName(const QByteArray& line) {
    const int colon = line.indexOf(':');
    return (colon < 0 ? line : line.left(colon)).trimmed();
}

// Header lines the caller wrote by hand that perform leaves out once a redirect has gone to
// another origin.
bool isCredentialHeader(const QByteArray& line) {
    const QByteArray name = headerName(line).toLower();
    return name == "authorization" || name == "cookie" || name == "proxy-authorization";
}

bool hasHeader(const QList<QByteArray>& lines, const char* name) {
    for (const QByteArray& line : lines)
        if (headerName(line).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Filled by onHeader and onBody during one transfer and read by perform afterwards. A limit of 0
// means no limit; tooLarge tells a refusal by the callbacks apart from other transfer errors.
struct Received {
    int statusCode = 0;
    QByteArray reason;
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 limit = 0;
    bool tooLarge = false;
};

// Returning less than was given makes the library abandon the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Received*>(user);
    const qint64 n = qint64(size * count);
    // Tested before appending, so the body never grows past the limit: with a limit of 100 and 90
    // bytes held, 10 more are accepted and 11 are refused.
    if (r->limit > 0 && r->body.size() + n > r->limit) {
        r->tooLarge = true;
        return 0;
    }
    r->body.append(data, qsizetype(n));
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Received*>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new status line (after "100 Continue", for instance) starts a new header block.
        r->headers.clear();
        const QList<QByteArray> parts = line.split(' ');
        r->version = parts.value(0);
        r->statusCode = parts.size() > 1 ? parts[1].toInt() : 0;
        // The reason is all that follows the second space, since it may hold spaces itself:
        // "HTTP/1.1 404 Not Found" has that space at index 12 and gives "Not Found". "HTTP/2 200"
        // has none and gives an empty reason.
        const int second = line.indexOf(' ', line.indexOf(' ') + 1);
        r->reason = second > 0 ? line.mid(second + 1) : QByteArray();
    } else if (const int colon = line.indexOf(':'); colon > 0) {
        // Split at the first colon only, so a value keeps its own colons, as in a date or an
        // address. The blank line that ends the block has no colon and is passed over.
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A body announced larger than the limit is refused before any of it is read (the
        // announcement of a redirect or an interim answer carries no body to speak of).
        if (r->limit > 0 && r->statusCode >= 200 && name.compare("Content-Length", Qt::CaseInsensitive) == 0 &&
            value.toLongLong() > r->limit) {
            r->tooLarge = true;
            return 0;
        }
        // A list of pairs keeps repeated headers, such as several Set-Cookie lines, apart and in
        // the order they arrived.
        r->headers.append({name, value});
    }
    return size * count;
}

// handshakeCut: the TCP connection stood but the TLS handshake never completed.
bool isTlsFailure(CURLcode code, const char* detail, const QString& url, bool handshakeCut) {
    if (handshakeCut)
        return true;
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CLIENTCERT: return true;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // A server that refuses the client's certificate says so with an alert after the
        // handshake (TLS 1.3): the failure then surfaces on the first read.
        return url.startsWith(QLatin1String("https"), Qt::CaseInsensitive) && QByteArray(detail).contains("SSL");
    default: return false;
    }
}

// Turns a libcurl failure into one kind of EHttpTransportError. The order of the tests matters: a
// timeout is reported as Timeout before the TLS test can claim it. The more specific text of the
// error buffer is preferred, with libcurl's general text for the code when the buffer is empty.
[[noreturn]] void raiseTransportError(CURLcode code, long osErrno, const char* detail, const QString& url,
                                      bool handshakeCut) {
    const QString target = targetOf(url);
    const QString reason = QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
    using E = EHttpTransportError;
    if (code == CURLE_COULDNT_CONNECT && osErrno == ECONNREFUSED)
        throw E(E::ConnectionRefused, QStringLiteral("Conexão recusada por %1").arg(target));
    if (code == CURLE_OPERATION_TIMEDOUT)
        throw E(E::Timeout, QStringLiteral("Tempo esgotado na comunicação com %1").arg(target));
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        throw E(E::HostNotFound, QStringLiteral("Endereço não encontrado: %1").arg(originOf(url).host));
    if (isTlsFailure(code, detail, url, handshakeCut))
        throw E(E::Tls, QStringLiteral("Falha na conexão segura com %1: %2").arg(target, reason));
    if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL)
        throw E(E::InvalidUrl, QStringLiteral("Endereço inválido para a requisição HTTP: %1").arg(target));
    throw E(E::Other, QStringLiteral("Falha na comunicação com %1: %2").arg(target, reason));
}

// An explicit type wins over the file's extension. Without one, "client.PFX" gives P12 and every
// other name gives PEM, as does a certificate passed in memory with no file name.
QByteArray certificateType(const TlsSettings& tls) {
    if (!tls.clientCertificateType.isEmpty())
        return tls.clientCertificateType.toUpper().toLatin1();
    const QString file = tls.clientCertificateFile.toLower();
    return file.endsWith(QLatin1String(".p12")) || file.endsWith(QLatin1String(".pfx")) ? "P12" : "PEM";
}

// The byte arrays a handle points to must outlive the transfer: they live here.
struct Transfer {
    QByteArray url, method, user, password, caFile, certFile, certType, keyFile, keyPassword;
    // libcurl keeps only a pointer to the header list, so the list must stay alive until the
    // transfer ends.
    std::unique_ptr<curl_slist, ListFree> headers;
};

// withCredentials false (a redirect left the original origin): no client certificate either.
void setTls(CURL* curl, const TlsSettings& tls, Transfer& t, bool withCredentials) {
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!tls.caBundleFile.isEmpty()) {
        t.caFile = tls.caBundleFile.toLocal8Bit();
        curl_easy_setopt(curl, CURLOPT_CAINFO, t.caFile.constData());
    }
    // The verification options and the CA bundle are set before this return, so they also hold for
    // a hop that gets no client certificate.
    if (!withCredentials || !tls.hasClientCertificate())
        return;
    t.certType = certificateType(tls);
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, t.certType.constData());
    // Data in memory takes precedence over a file, here and for the key below. CURL_BLOB_COPY
    // makes libcurl take its own copy, so the blob struct can be a local.
    if (!tls.clientCertificateData.isEmpty()) {
        curl_blob blob{const_cast<char*>(tls.clientCertificateData.constData()),
                       size_t(tls.clientCertificateData.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &blob);
    } else {
        t.certFile = tls.clientCertificateFile.toLocal8Bit();
        curl_easy_setopt(curl, CURLOPT_SSLCERT, t.certFile.constData());
    }
    // With neither key data nor a key file no key option is set, which suits a PKCS#12 certificate
    // that brings its key with it.
    if (!tls.clientKeyData.isEmpty()) {
        curl_blob blob{const_cast<char*>(tls.clientKeyData.constData()), size_t(tls.clientKeyData.size()),
                       CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &blob);
    } else if (!tls.clientKeyFile.isEmpty()) {
        t.keyFile = tls.clientKeyFile.toLocal8Bit();
        curl_easy_setopt(curl, CURLOPT_SSLKEY, t.keyFile.constData());
    }
    if (!tls.clientKeyPassword.isEmpty()) {
        t.keyPassword = tls.clientKeyPassword.toUtf8();
        curl_easy_setopt(curl, CURLOPT_KEYPASSWD, t.keyPassword.constData());
    }
}

// One exchange, no redirect followed. withCredentials is false once a redirect left the
// original scheme, host and port.
HttpResponse perform(CURL* reused, const HttpRequest& r, const QString& url, bool withCredentials,
                     QString* redirectTo) {
    // Owns a handle only when the caller passed none; a reused handle stays the caller's and is
    // not freed here.
    std::unique_ptr<CURL, EasyFree> own(reused ? nullptr : curl_easy_init());
    CURL* curl = reused ? reused : own.get();
    // A reused handle keeps its open connections and TLS sessions across a reset, and nothing
    // of the request before (options, credentials, the key's copy).
    struct Reset {
        CURL* c;
        // Runs on every way out, exceptions included. The options point to locals of perform, such
        // as received and detail, and must not stay on a handle that lives longer.
        ~Reset() {
            if (c)
                curl_easy_reset(c);
        }
    } resetAfter{reused};
    if (reused) {
        curl_easy_reset(reused);
        // Only open connections are reused, no TLS session resumed on a new one: a server that
        // asks for a client certificate may refuse a resumption it has no context for.
        curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
    Transfer t;
    Received received;
    char detail[CURL_ERROR_SIZE] = {};

    t.url = HttpClient::wireUrl(url);
    curl_easy_setopt(curl, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Sends the path as written: without this libcurl would resolve "/../" and "/./" segments
    // itself.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Keeps libcurl from using signals for its timeouts, which would not suit a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Redirects are left to sendOver, which compares origins and drops credentials before the next
    // hop.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(r.connectTimeoutMs > 0 ? r.connectTimeoutMs : 30000));
    // A total time limit takes precedence; the stall limit applies only when there is none. Both
    // are set per exchange, so each redirect starts with a full allowance.
    if (r.timeoutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(r.timeoutMs));
    } else if (r.stallTimeoutMs > 0) {
        // Less than a byte a second for that long (the library counts whole seconds).
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 1 ms gives 1.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (r.stallTimeoutMs + 999) / 1000)));
    }

    t.method = r.method.toUpper();
    // POST, PUT and PATCH count as sending a body even when it is empty, so that a length of zero
    // is announced.
    const bool sendsBody = !r.body.isEmpty() || t.method == "POST" || t.method == "PUT" || t.method == "PATCH";
    if (t.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        // libcurl does not copy these bytes; they stay in the request, which outlives the
        // transfer. The explicit size lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
    }
    // Setting POSTFIELDS already makes the request a POST, so only other methods need their name
    // put in. A DELETE without a body is a GET under another name, and a GET with a body has to
    // get its own name back.
    if (t.method != "GET" && t.method != "HEAD" && !(t.method == "POST" && sendsBody))
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, t.method.constData());
    else if (t.method == "GET" && sendsBody)
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");

    curl_slist* list = nullptr;
    for (const QByteArray& line : r.headerLines) {
        if (!withCredentials && isCredentialHeader(line))
            continue;
        // "Name:" with nothing after it would make the library drop its own header of that
        // name instead of sending an empty one; "Name;" is how it sends "Name:".
        const int colon = line.indexOf(':');
        const QByteArray wire = colon > 0 && line.mid(colon + 1).trimmed().isEmpty() ? line.left(colon) + ';' : line;
        list = curl_slist_append(list, wire.constData());
    }
    if (sendsBody && !r.contentType.isEmpty() && !hasHeader(r.headerLines, "Content-Type"))
        list = curl_slist_append(list, ("Content-Type: " + r.contentType).constData());
    // An empty "Expect:" stops libcurl from adding "Expect: 100-continue" and waiting for an
    // interim answer before larger bodies. A caller's own Expect line is left in force.
    if (!hasHeader(r.headerLines, "Expect"))
        list = curl_slist_append(list, "Expect:");
    if (withCredentials && !r.bearerToken.isEmpty())
        list = curl_slist_append(list, ("Authorization: Bearer " + r.bearerToken.toUtf8()).constData());
    t.headers.reset(list);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

    if (withCredentials && !r.userName.isEmpty()) {
        t.user = r.userName.toUtf8();
        t.password = r.password.toUtf8();
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, t.user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, t.password.constData());
    }
    setTls(curl, r.tls, t, withCredentials);

    received.limit = r.maxReplyBytes;
    const CURLcode code = curl_easy_perform(curl);
    // Tested before the result code: a callback that refuses data makes libcurl report a write
    // error, which would otherwise be raised as a general failure.
    if (received.tooLarge)
        throw EHttpTransportError(
            EHttpTransportError::ReplyTooLarge,
            QStringLiteral("Resposta de %1 maior que o limite de %2 bytes").arg(targetOf(url)).arg(r.maxReplyBytes));
    if (code != CURLE_OK) {
        long osErrno = 0;
        curl_off_t connected = 0, handshaken = 0;
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &handshaken);
        // On https, a connect time without a handshake time means the connection broke off during
        // the TLS handshake, whatever code libcurl gave. A timeout at that stage still counts as a
        // timeout.
        const bool handshakeCut = url.startsWith(QLatin1String("https"), Qt::CaseInsensitive) && connected > 0 &&
                                  handshaken == 0 && code != CURLE_OPERATION_TIMEDOUT;
        raiseTransportError(code, osErrno, detail, url, handshakeCut);
    }

    HttpResponse response;
    long status = 0, connects = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Stays 0 when the exchange went over a connection that was already open.
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
    response.newConnections = int(connects);
    response.statusCode = int(status);
    response.reasonPhrase = received.reason;
    response.httpVersion = received.version;
    response.headers = std::move(received.headers);
    response.body = std::move(received.body);
    response.url = url;
    char* location = nullptr;
    // With following switched off libcurl still works out the absolute address a Location header
    // leads to. The string belongs to the handle, so it is copied before the reset.
    if (redirectTo && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        *redirectTo = QString::fromUtf8(location);
    return response;
}

// Other 3xx answers, such as 304, are returned to the caller as they are.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Escapes the UTF-8 bytes that may not stand raw in a request line: controls, spaces and
// everything from 0x7F up. "é" is the bytes C3 A9 and becomes "%C3%A9". A "%" passes unchanged, so
// escapes already present are not doubled.
QByteArray HttpClient::wireUrl(const QString& url) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : url.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

HttpResponse HttpClient::send(const HttpRequest& original) const {
    return sendOver(nullptr, original);
}

// Runs the exchange and its redirects. With a null handle perform creates a new one for each hop;
// otherwise all hops share the one given.
HttpResponse HttpClient::sendOver(void* handle, const HttpRequest& original) {
    ensureGlobalInit();
    const Origin origin = originOf(original.url);
    HttpRequest request = original;
    QString url = original.url;
    for (int redirects = 0;; ++redirects) {
        QString next;
        // Each hop is compared with the first address, not with the previous one: credentials are
        // withheld on another origin and sent again if the chain returns. Going from https to http
        // on the same host also counts as leaving.
        HttpResponse response = perform(static_cast<CURL*>(handle), request, url, originOf(url) == origin,
                                        request.followRedirects ? &next : nullptr);
        response.redirectCount = redirects;
        if (!request.followRedirects || !isRedirect(response.statusCode) || next.isEmpty())
            return response;
        // With maxRedirects at 5, five redirects are followed and a sixth raises; at 0 the first
        // one does.
        if (redirects >= request.maxRedirects)
            throw EHttpTransportError(
                EHttpTransportError::Other,
                QStringLiteral("Redirecionamentos demais a partir de %1").arg(targetOf(original.url)));
        // A 303 turns every method but HEAD into GET, while 301 and 302 do so only for POST. A PUT
        // answered with 302, or anything answered with 307 or 308, is repeated with its method and
        // body.
        const bool toGet = response.statusCode == 303
                               ? request.method.toUpper() != "HEAD"
                               : (response.statusCode <= 302 && request.method.toUpper() == "POST");
        if (toGet) {
            request.method = "GET";
            request.body.clear();
            request.contentType.clear();
            // The body is gone, so a Content-Type the caller wrote as a header line must go with
            // it.
            request.headerLines.removeIf([](const QByteArray& line) {
                return headerName(line).compare("Content-Type", Qt::CaseInsensitive) == 0;
            });
        }
        url = next;
    }
}

HttpResponse HttpClient::get(const QString& url, const QList<QByteArray>& headerLines) const {
    HttpRequest r;
    r.url = url;
    r.headerLines = headerLines;
    return send(r);
}

HttpResponse HttpClient::post(const QString& url, const QByteArray& body, const QByteArray& contentType,
                              const QList<QByteArray>& headerLines) const {
    return sendBody("POST", url, body, contentType, headerLines);
}

HttpResponse HttpClient::put(const QString& url, const QByteArray& body, const QByteArray& contentType,
                             const QList<QByteArray>& headerLines) const {
    return sendBody("PUT", url, body, contentType, headerLines);
}

HttpResponse HttpClient::sendBody(const QByteArray& method, const QString& url, const QByteArray& body,
                                  const QByteArray& contentType, const QList<QByteArray>& headerLines) const {
    HttpRequest r;
    r.method = method;
    r.url = url;
    r.body = body;
    r.contentType = contentType;
    r.headerLines = headerLines;
    return send(r);
}

HttpResponse HttpClient::deleteResource(const QString& url, const QList<QByteArray>& headerLines) const {
    HttpRequest r;
    r.method = "DELETE";
    r.url = url;
    r.headerLines = headerLines;
    return send(r);
}

struct HttpSession::Impl {
    // Held for a whole send, redirects included: a libcurl easy handle must not be used by two
    // threads at once, so calls on one session wait for each other.
    std::mutex mutex;
    std::unique_ptr<CURL, EasyFree> handle;
};

HttpSession::HttpSession() : d(std::make_unique<Impl>()) {}

// Defaulted here, where Impl is complete, because the unique_ptr needs its full definition to
// delete it.
HttpSession::~HttpSession() = default;

HttpResponse HttpSession::send(const HttpRequest& request) {
    ensureGlobalInit();
    std::lock_guard<std::mutex> lock(d->mutex);
    // Created on the first send and then kept, since the open connections belong to the handle and
    // close with it.
    if (!d->handle)
        d->handle.reset(curl_easy_init());
    return HttpClient::sendOver(d->handle.get(), request);
}

}  // namespace net
