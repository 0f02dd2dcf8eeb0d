#pragma once

// The PIX component and the PSP that reaches the receiving bank's PIX API:
// - TPixCDLoc: receiver data, environment, time-out, trace and the BR Code payloads;
// - TPixCDPSP: the HTTP exchange with the API (OAuth2 token, headers, redirects, compressed
//   replies, problem documents, masked trace), with the location end point "/loc";
// - TACBrPSPCertificate: the TLS client credentials;
// - TPixCDPSPItau: the bank's PSP (bank 341) with its addresses, token request, charge end
//   points ("/cob", "/cobv") and the request and renewal of its client certificate.
// The bank's three base addresses are installation settings ("pixPsp.ini" in the host program's
// folder, section "PSP341": URLPixProducao, URLTokenProducao, URLSandbox, and ArquivoCA for the
// trust roots when they are not the system's); there is no built-in address.
// Everything runs synchronously on the caller's thread; one PSP serves one component.

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "billing/pix/PixBrCode.h"
#include "billing/pix/PixTypes.h"

class TPixCDPSP;

enum class TACBrPixCDAmbienteLoc { ambTeste = 0, ambProducao = 1, ambPreProducao = 2 };

struct TACBrPixDadosAutomacao {
    QString NomeSoftwareHouse, CNPJSoftwareHouse, NomeAplicacao, VersaoAplicacao;
    void Clear() { *this = TACBrPixDadosAutomacao(); }
};

struct TACBrHttpProxy {
    QString Host, Port, User, Pass;
    void Clear() { *this = TACBrHttpProxy(); }
};

// A problem document of the PIX API (RFC 7807 with the API's "violacoes").
struct TACBrPIXProblema {
    QString type_uri, title, detail, correlationId;
    int status = 0;
    QStringList violacoes;  // "propriedade: razao"
    void Clear() { *this = TACBrPIXProblema(); }
};

// A payload location as the API returns it.
struct TACBrPIXLocCompleta {
    qint64 id = 0;
    QString location, txid, tipoCob, criacao;
    void Clear() { *this = TACBrPIXLocCompleta(); }
};

class TPixCDLoc {
public:
    TPixCDLoc();
    ~TPixCDLoc();
    TPixCDLoc(const TPixCDLoc&) = delete;
    TPixCDLoc& operator=(const TPixCDLoc&) = delete;

    TACBrPixRecebedor Recebedor;
    TACBrPixDadosAutomacao DadosAutomacao;
    TACBrHttpProxy Proxy;
    int TimeOut = 90000;
    TACBrPixCDAmbienteLoc Ambiente = TACBrPixCDAmbienteLoc::ambTeste;
    QString ArqLOG;
    int NivelLog = 1;
    // Offered each trace line first; setting handled keeps it out of the file.
    std::function<void(const QString& linha, bool& handled)> QuandoGravarLog;

    TPixCDPSP* PSP() const { return psp_; }
    void SetPSP(TPixCDPSP* psp);

    // The dynamic BR Code of a location; raises when the receiver has no name or city.
    QString GerarQRCodeDinamico(const QString& Location, const QString& TxID = QString(), double Valor = 0);
    // The static BR Code of a key (the PSP's key in the overload without one).
    QString GerarQRCodeEstatico(const QString& ChavePix, double Valor, const QString& infoAdicional,
                                const QString& TxId);
    QString GerarQRCodeEstatico(double Valor, const QString& infoAdicional = QString(),
                                const QString& TxId = QString());

    void RegistrarLog(const QString& ALinha, int aNivelLog = 1);

private:
    friend class TPixCDPSP;
    // A BR Code of the receiver; raises with the missing receiver data and outrosErros.
    TACBrPixBRCode brCode(const QString& outrosErros);
    // Traces the exception (class and message), then raises it as it is.
    template <class E>
    [[noreturn]] void raise(const E& e) {
        RegistrarLog(QString::fromLatin1(e.ClassName()) + QStringLiteral(": ") + e.Message);
        throw e;
    }
    TPixCDPSP* psp_ = nullptr;
};

// The location end point "/loc" of a PSP.
class TACBrPixEndPointLoc {
public:
    explicit TACBrPixEndPointLoc(TPixCDPSP* psp);

    QString EndPoint = QStringLiteral("/loc");
    QString LocSolicitadaTipoCob;  // the requested location: empty for an immediate charge
    TACBrPIXLocCompleta LocCompleta;
    TACBrPIXProblema Problema;
    QString CopiaECola;

    void Clear();
    // POST "/loc"; true on 201. TxId only labels the trace.
    bool CriarLocation(const QString& TxId = QString());
    // GET "/loc/{id}"; true on 200.
    bool ConsultarLocation(const QString& idLocation);

private:
    TPixCDPSP* psp_;
};

class TPixCDPSP {
public:
    TPixCDPSP();
    virtual ~TPixCDPSP();
    TPixCDPSP(const TPixCDPSP&) = delete;
    TPixCDPSP& operator=(const TPixCDPSP&) = delete;
    virtual QString ClassName() const { return QStringLiteral("TPixCDPSP"); }
    QString Name;

    TPixCDLoc* ACBrPixCD() const { return component_; }
    void SetACBrPixCD(TPixCDLoc* component);

    QString ChavePIX() const { return chave_; }
    void SetChavePIX(const QString& value);
    pix::TACBrPIXTipoChave TipoChave() const { return pix::detectarTipoChave(chave_); }

    // Kept scrambled in memory; another value clears Autenticado.
    QString ClientID() const;
    void SetClientID(const QString& value);
    QString ClientSecret() const;
    void SetClientSecret(const QString& value);

    bool Autenticado = false;
    QString Token, RefreshToken;
    QDateTime ValidadeToken;  // invalid when unknown

    QStringList URLPathParams;
    QList<QPair<QString, QString>> URLQueryParams;

    TACBrPixEndPointLoc& epLoc() { return *epLoc_; }

    // Hooks (none is set by the module).
    std::function<void(QString& url, QString& method, QByteArray& body, QList<QByteArray>& headers)>
        QuandoTransmitirHttp;
    std::function<void(const QString& url, const QString& method, QByteArray& body, int& resultCode)>
        QuandoReceberRespostaHttp;
    std::function<void(const QString& endPoint, QString& url, QString& method)> QuandoAcessarEndPoint;
    std::function<void(const QString& endPoint, const QString& url, const QString& method, QByteArray& body,
                       int& resultCode)>
        QuandoReceberRespostaEndPoint;
    std::function<void(QString& token, QDateTime& validade)> OnAntesAutenticar;
    std::function<void(const QString& token, const QDateTime& validade)> OnDepoisAutenticar;

    void Clear();
    virtual void Autenticar();
    void VerificarValidadeToken();
    void RenovarToken();
    void VerificarAutenticacao();

    // What the end points use for one request.
    virtual QString ObterURLAmbiente(TACBrPixCDAmbienteLoc ambiente);
    void PrepararHTTP();
    void LimparHTTP();
    virtual void ConfigurarAutenticacao(const QString& method, const QString& endPoint);
    bool AcessarEndPoint(const QString& method, const QString& endPoint, int& resultCode, QByteArray& respostaHttp);
    QString CalcularURLEndPoint(const QString& method, const QString& endPoint);
    bool TransmitirHttp(const QString& method, const QString& url, int& resultCode, QByteArray& respostaHttp);
    void TratarRetornoComErro(int resultCode, const QByteArray& respostaHttp, TACBrPIXProblema& problema);

    // The request being prepared: header lines, body and content type.
    QList<QByteArray> HttpHeaders;
    QByteArray HttpBody;
    QByteArray HttpContentType;
    // Of the last exchange.
    QList<QPair<QByteArray, QByteArray>> RespostaHeaders;
    QByteArray RespostaStatusText;

    // Traces a line when the component's level is above threshold.
    void trace(int threshold, const QString& line);
    template <class E>
    [[noreturn]] void raise(const E& e) {
        if (component_)
            component_->RegistrarLog(QString::fromLatin1(e.ClassName()) + QStringLiteral(": ") + e.Message);
        throw e;
    }
    TPixCDLoc& component();

protected:
    virtual void ConfigurarHeaders(const QString& method, const QString& url, QList<QByteArray>& headers);
    virtual void PrepararParametrosConsulta(const QString& method, const QString& endPoint) {
        Q_UNUSED(method);
        Q_UNUSED(endPoint);
    }
    // The TLS credentials of a request to url (none in the base).
    virtual void ConfigurarCredenciais(const QString& method, const QString& url, struct TlsCredenciais& tls);

private:
    friend class TPixCDLoc;
    TPixCDLoc* component_ = nullptr;
    QString chave_;
    QByteArray clientId_, clientSecret_;
    QString clientIdKey_, clientSecretKey_;
    std::unique_ptr<TACBrPixEndPointLoc> epLoc_;
};

struct TlsCredenciais {
    QString caFile, certFile, keyFile, keyPassword;
    QByteArray certData, keyData, pfxData;
    QString pfxFile;
};

class TACBrPSPCertificate : public TPixCDPSP {
public:
    QString ClassName() const override { return QStringLiteral("TACBrPSPCertificate"); }

    QString ArquivoCertificado() const { return arqCert_; }
    void SetArquivoCertificado(const QString& v);
    QString ArquivoChavePrivada() const { return arqKey_; }
    void SetArquivoChavePrivada(const QString& v);
    QString ArquivoPFX() const { return arqPfx_; }
    void SetArquivoPFX(const QString& v);
    QByteArray Certificado() const { return cert_; }
    void SetCertificado(const QByteArray& v);
    QByteArray ChavePrivada() const { return key_; }
    void SetChavePrivada(const QByteArray& v);
    QByteArray PFX() const { return pfx_; }
    void SetPFX(const QByteArray& v);
    QByteArray SenhaPFX() const;
    void SetSenhaPFX(const QByteArray& v);
    // The trust roots of the bank's servers: empty for the system's.
    QString ArquivoCA;

protected:
    virtual bool UsaPFX(const QString& method, const QString& url);
    virtual bool UsaCertificado(const QString& method, const QString& url);
    virtual bool UsaChavePrivada(const QString& method, const QString& url);
    void ConfigurarCredenciais(const QString& method, const QString& url, TlsCredenciais& tls) override;

private:
    QString arqCert_, arqKey_, arqPfx_;
    QByteArray cert_, key_, pfx_, senhaPfx_;
    QString senhaKey_;
};

class TPixCDPSPItau : public TACBrPSPCertificate {
public:
    // Reads the installation settings of the bank's addresses.
    TPixCDPSPItau();
    QString ClassName() const override { return QStringLiteral("TPixCDPSPItau"); }

    // The bank's base addresses (scheme, host and port; paths are appended).
    QString URLPixProducao, URLTokenProducao, URLSandbox;
    QString xCorrelationID;
    QString SandboxStatusCode;
    // Asked for a credential ("ChavePrivada") the PSP needs and does not hold.
    std::function<void(const QString& credencial, QString& valor)> QuandoNecessitarCredenciais;

    // Reads "pixPsp.ini" of the host program's folder (or file), section "PSP341".
    void LerConfiguracao(const QString& arquivo = QString());

    QString ObterURLAmbiente(TACBrPixCDAmbienteLoc ambiente) override;
    void Autenticar() override;

    // Charges of the PIX API; the documents are the API's JSON.
    bool CriarCobrancaImediata(const QString& txid, const nlohmann::json& cobSolicitada);
    bool ConsultarCobrancaImediata(const QString& txid, int revisao = 0);
    bool CriarCobranca(const QString& txid, const nlohmann::json& cobVSolicitada);
    bool RevisarCobranca(const QString& txid, const nlohmann::json& cobVRevisada);
    bool ConsultarCobranca(const QString& txid, int revisao = 0);
    nlohmann::json CobGerada;  // reply of the last charge call
    TACBrPIXProblema Problema;

    QString GerarCertificadoCSR();
    QString SolicitarCertificado(const QString& TokenTemporario);
    QString RenovarCertificado();

protected:
    void ConfigurarHeaders(const QString& method, const QString& url, QList<QByteArray>& headers) override;
    void PrepararParametrosConsulta(const QString& method, const QString& endPoint) override;
    bool UsaCertificado(const QString& method, const QString& url) override;
    bool UsaChavePrivada(const QString& method, const QString& url) override;

private:
    QString base(const QString& valor, const QString& nome) const;
    QString enderecoCertificado(const QString& caminho);
    // Sends the prepared request and hands back the reply of a 200; raises otherwise.
    QString enviarCertificado(const QString& url);
    bool cobranca(const QString& method, const QString& endPoint, const QString& txid, const QByteArray& body,
                  int esperado, const QList<QPair<QString, QString>>& consulta = {});
};

// The complete charge of a query reply (the fields the title keeps).
TACBrPIXCobCompleta cobCompletaDeJson(const nlohmann::json& cob);
TACBrPIXStatusCobranca statusDeTexto(const QString& status);
