#pragma once

// REST components in the shape the screens use them: a client (base address, redirects, an
// authenticator), a request (method, parameters, body, time-out, synchronous Execute) and a
// response (status, text, JSON), on the module's HttpClient.
//
//     TRESTClient client;  TRESTRequest request;  TRESTResponse response;
//     request.Client = &client;  request.Response = &response;
//     client.BaseURL = url;  request.Method = TRESTRequestMethod::rmPOST;
//     request.AddBody(text, QStringLiteral("application/json"));
//     request.Execute();   // a status of 500 or more, or no answer at all, raises ERESTError
//
// ResetToDefaults clears what a call sets (address, parameters, body, method, time-out) but
// leaves the client's authenticator attached: a run authenticates once and every later call
// of the run carries it.

#include <optional>

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include "platform/rtl/Exception.h"
#include "platform/net/HttpClient.h"

namespace net {

class ERESTError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ERESTError"; }
};

class TCustomAuthenticator {
public:
    virtual ~TCustomAuthenticator() = default;
    virtual void ResetToDefaults() = 0;
    virtual void Authenticate(HttpRequest& request) const = 0;
};

class THTTPBasicAuthenticator : public TCustomAuthenticator {
public:
    QString Username;
    QString Password;
    void ResetToDefaults() override;
    void Authenticate(HttpRequest& request) const override;
};

enum class TOAuth2TokenType { ttNONE, ttBEARER };

class TOAuth2Authenticator : public TCustomAuthenticator {
public:
    QString AccessToken;
    TOAuth2TokenType TokenType = TOAuth2TokenType::ttNONE;
    void ResetToDefaults() override;
    void Authenticate(HttpRequest& request) const override;
};

class TRESTClient {
public:
    QString BaseURL;
    bool HandleRedirects = true;
    TCustomAuthenticator* Authenticator = nullptr;

    void ResetToDefaults();
};

enum class TRESTRequestMethod { rmGET, rmPOST, rmPUT, rmPATCH, rmDELETE };
// pkGETorPOST: a form field of a POST or PUT, a query item of the other methods.
enum class TRESTRequestParameterKind { pkGETorPOST, pkHTTPHEADER, pkREQUESTBODY };

struct TRESTRequestParameter {
    QString Name;
    QString Value;
    TRESTRequestParameterKind Kind = TRESTRequestParameterKind::pkGETorPOST;
    QString ContentType;
};

class TRESTResponse {
public:
    int StatusCode = 0;
    QString StatusText;
    QString HttpVersion;
    QString Content;
    QString ContentType;

    void ResetToDefaults();
    // The reply as JSON, members in the order received: none when the text does not parse;
    // a text that parses to something other than an object raises ERESTError.
    std::optional<nlohmann::ordered_json> JSONValue() const;
};

class TRESTRequest {
public:
    static constexpr int kDefaultTimeout = 30000;

    TRESTClient* Client = nullptr;
    TRESTResponse* Response = nullptr;
    TRESTRequestMethod Method = TRESTRequestMethod::rmGET;
    QString Resource;  // appended to the client's BaseURL when not empty
    int Timeout = kDefaultTimeout;
    QList<TRESTRequestParameter> Params;

    void ResetToDefaults();
    void AddParameter(const QString& name, const QString& value,
                      TRESTRequestParameterKind kind = TRESTRequestParameterKind::pkGETorPOST);
    void AddBody(const QString& body, const QString& contentType = QStringLiteral("application/json"));

    // Synchronous. Fills Response with any answer below 500; an answer of 500 or more raises
    // its status line ("HTTP/1.1 503 Service Unavailable") before Response is filled; a call
    // that gets no answer raises "REST request failed: " and the reason.
    void Execute();

    // The request Execute would send, for inspection.
    HttpRequest BuildHttpRequest() const;
};

QString RESTMethodName(TRESTRequestMethod method);

}  // namespace net
