/*
 * Carries PIX requests from a component, which holds the receiver, the log settings and the hooks,
 * through an attached PSP object that authenticates, builds the address and speaks HTTP. A request
 * starts with PrepararHTTP, which obtains a valid token and then empties the request fields; only
 * after that may the caller fill path, query, body and content type. AcessarEndPoint then adds the
 * token, builds the URL and hands over to TransmitirHttp, which follows redirects and unpacks the
 * reply. Callers judge the outcome by the HTTP status and turn an unexpected one into a problem
 * record with TratarRetornoComErro. Component and PSP point at each other without owning each
 * other, so both setters and both destructors keep the two pointers in step. The Itaú class
 * supplies the addresses, the token request, extra headers and the charge operations.
 */
#include "billing/pix/PixCD.h"

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <QUrl>
#include <QUuid>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransportError.h"
#include "platform/os/Folders.h"
#include "platform/os/TIniFile.h"

namespace {

using json = nlohmann::json;

// The symmetric scrambler of the secrets held in memory: a key stream drawn from the key text.
QByteArray embaralhar(const QByteArray& data, const QString& chave) {
    // The starting state is an FNV-1a style hash of the key's UTF-16 units, so one key text gives
    // one stream. The unsigned arithmetic is meant to wrap at 32 bits.
    quint32 estado = 2166136261u;
    for (const QChar c : chave)
        estado = (estado ^ c.unicode()) * 16777619u;
    QByteArray out = data;
    for (char& b : out) {
        estado = estado * 1103515245u + 12345u;
        // XOR makes the function its own inverse: a second pass with the same key restores the
        // bytes. Bits 16 to 23 are taken because the lowest bits of such a generator repeat after
        // very few steps.
        b = char(quint8(b) ^ quint8(estado >> 16));
    }
    return out;
}

// Gives hour, minute, second and millisecond as digits, so 14:05:09.027 becomes "140509027". The
// result can't be computed again later, so the setters store it beside the bytes it scrambled.
QString chaveDoMomento() {
    return QTime::currentTime().toString(QStringLiteral("hhmmsszzz"));
}

// Reduces a URL to scheme, host and port in one spelling, so that two addresses can be compared as
// text. The default port is written out, which makes an https host with and without ":443" equal,
// while http and https on the same host differ.
QString origemDe(const QString& url) {
    const QUrl u(url);
    return u.scheme().toLower() + QLatin1String("://") + u.host().toLower() + QLatin1Char(':') +
           QString::number(u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

// Compares only the name before the first colon, without regard to case or outer spaces. Both the
// log masking and the redirect filter depend on this list, so a new header that carries a secret
// has to be added here.
bool linhaDeCredencial(const QByteArray& linha) {
    const QByteArray nome = linha.left(linha.indexOf(':')).trimmed().toLower();
    return nome == "authorization" || nome == "cookie" || nome == "x-sandbox-token";
}

// Keeps the header name and, when the value holds a space, the part up to the first one:
// "Authorization:Bearer abc" is logged as "Authorization:Bearer ********". A value without a space
// is hidden whole.
QString mascarado(const QByteArray& linha) {
    QString s = QString::fromUtf8(linha);
    if (linhaDeCredencial(linha)) {
        const int colon = s.indexOf(QLatin1Char(':'));
        const QString valor = s.mid(colon + 1);
        const int espaco = valor.indexOf(QLatin1Char(' '));
        return s.left(colon + 1) + (espaco >= 0 ? valor.left(espaco + 1) : QString()) + QStringLiteral("********");
    }
    return s;
}

// Hides the secret up to the next "&" or the end of the form. That covers the whole value because
// Autenticar percent-encodes it, so an "&" inside the secret appears as "%26".
QString corpoMascarado(const QByteArray& body) {
    QString s = QString::fromUtf8(body);
    static const QRegularExpression segredo(QStringLiteral("(client_secret=)[^&]*"));
    return s.replace(segredo, QStringLiteral("\\1********"));
}

// The body inflated when it is a gzip, zlib or raw deflate stream; as it is otherwise.
QByteArray inflado(const QByteArray& body) {
    // Adding 32 to the window bits makes zlib recognise a gzip or zlib header by itself; the
    // negative value means raw deflate, which has no header and is therefore tried second.
    for (const int bits : {15 + 32, -15}) {
        z_stream z{};
        if (inflateInit2(&z, bits) != Z_OK)
            continue;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
        z.avail_in = uInt(body.size());
        QByteArray out;
        char chunk[16384];
        int rc = Z_OK;
        // The loop leaves on the end of the stream, on an error, or when the input runs out and
        // zlib reports that it can't go on. Only the first counts as success, so a truncated
        // stream falls back to the untouched body.
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            rc = inflate(&z, Z_NO_FLUSH);
            out.append(chunk, int(sizeof chunk - z.avail_out));
        }
        // Frees zlib's state on success and failure alike, before the result is examined.
        inflateEnd(&z);
        if (rc == Z_STREAM_END)
            return out;
    }
    return body;
}

// Also encodes "/" as "%2F", which CalcularURLEndPoint relies on when it strips trailing slashes
// from a path part.
QString codificado(const QString& s) {
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

QString txt(const json& j, const char* name) {
    if (!j.is_object() || !j.contains(name))
        return {};
    const json& v = j.at(name);
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    if (v.is_number())
        return QString::number(v.get<double>());
    return {};
}

}  // namespace

// ---- TPixCDLoc ----

TPixCDLoc::TPixCDLoc() = default;

// Detaches the PSP so that it isn't left pointing at a destroyed component.
TPixCDLoc::~TPixCDLoc() {
    SetPSP(nullptr);
}

// Keeps the link two-way: after the call the PSP's component_ and this psp_ refer to each other.
// Neither object is deleted here, so the caller keeps ownership of both.
void TPixCDLoc::SetPSP(TPixCDPSP* psp) {
    if (psp == psp_)
        return;
    RegistrarLog(psp ? QStringLiteral("Atribuindo PSP: %1, Nome: %2").arg(psp->ClassName(), psp->Name)
                     : QStringLiteral("Atribuindo PSP: Nil"));
    TPixCDPSP* anterior = psp_;
    psp_ = nullptr;
    // The former PSP is released only if it still points here; it may have been given to another
    // component in the meantime.
    if (anterior && anterior->component_ == this)
        anterior->component_ = nullptr;
    psp_ = psp;
    if (psp && psp->component_ != this) {
        // A PSP serves one component at a time, so taking it over clears the pointer in the
        // component that had it.
        if (psp->component_)
            psp->component_->psp_ = nullptr;
        psp->component_ = this;
    }
}

// The hook gets the line first, whatever the log level, and can set handled to keep it out of the
// file. Otherwise the line is written when NivelLog is at least aNivelLog and a file name is set.
void TPixCDLoc::RegistrarLog(const QString& ALinha, int aNivelLog) {
    bool handled = false;
    if (QuandoGravarLog)
        QuandoGravarLog(ALinha, handled);
    if (handled || NivelLog < aNivelLog || ArqLOG.isEmpty())
        return;
    QFile f(ArqLOG);
    // A log file that can't be opened loses the line without an error, so that logging doesn't
    // stop a payment operation.
    if (!f.open(QIODevice::Append))
        return;
    f.write(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz")).toLocal8Bit() + " - " +
            ALinha.toLocal8Bit() + "\n");
}

// Builds the copy-and-paste text around a payload location and needs no PSP or request. The
// receiver's name and city must be set, or brCode raises; the transaction id and value enter the
// log line only when present.
QString TPixCDLoc::GerarQRCodeDinamico(const QString& Location, const QString& TxID, double Valor) {
    QString linha = QStringLiteral("GerarQRCodeDinamico( ") + Location;
    if (!TxID.trimmed().isEmpty())
        linha += QStringLiteral(", ") + TxID;
    if (Valor > 0)
        linha += QStringLiteral(", ") + QString::number(Valor, 'f', 2);
    RegistrarLog(linha + QStringLiteral(" )"));
    TACBrPixBRCode qr = brCode(QString());
    qr.location = Location;
    qr.txId = TxID;
    qr.valor = Valor;
    const QString payload = qr.payload();
    RegistrarLog(QStringLiteral("   ") + payload);
    return payload;
}

// Collects the errors of the key and passes them to brCode instead of raising at once, so one
// exception lists them together with a missing receiver name or city.
QString TPixCDLoc::GerarQRCodeEstatico(const QString& ChavePix, double Valor, const QString& infoAdicional,
                                       const QString& TxId) {
    RegistrarLog(QStringLiteral("GerarQRCodeEstatico( %1, %2, %3, %4 )")
                     .arg(QString::number(Valor, 'f', 2), ChavePix, infoAdicional, TxId));
    QString erros;
    if (ChavePix.trimmed().isEmpty())
        erros += QStringLiteral("Chave Pix não informada\n");
    else if (pix::detectarTipoChave(ChavePix) == pix::TACBrPIXTipoChave::tchNenhuma)
        erros += QStringLiteral("Chave Pix inválida\n");
    TACBrPixBRCode qr = brCode(erros);
    qr.chave = ChavePix;
    qr.infoAdicional = infoAdicional;
    qr.txId = TxId;
    qr.valor = Valor;
    const QString payload = qr.payload();
    RegistrarLog(QStringLiteral("   ") + payload);
    return payload;
}

// Shared start of both QR codes: checks the receiver, adds the caller's own errors after its own,
// and raises them in one text, one per line. Only with no errors does it return a record holding
// the receiver's data for the caller to complete.
TACBrPixBRCode TPixCDLoc::brCode(const QString& outrosErros) {
    QString erros;
    if (Recebedor.Nome().isEmpty())
        erros += QStringLiteral("Nome do Recebedor não informado\n");
    if (Recebedor.Cidade().isEmpty())
        erros += QStringLiteral("Cidade do Recebedor não informada\n");
    erros += outrosErros;
    if (!erros.isEmpty())
        raise(EACBrPixException(erros));
    TACBrPixBRCode qr;
    qr.nomeRecebedor = Recebedor.Nome();
    qr.cidadeRecebedor = Recebedor.Cidade();
    qr.cepRecebedor = Recebedor.CEP();
    qr.categoriaComerciante = Recebedor.CodCategoriaComerciante();
    return qr;
}

// Takes the key from the attached PSP, so unlike the overload with an explicit key it can't work
// without one.
QString TPixCDLoc::GerarQRCodeEstatico(double Valor, const QString& infoAdicional, const QString& TxId) {
    if (!psp_)
        raise(EACBrPixException(QStringLiteral("Componente ACBrPSP não atribuido")));
    return GerarQRCodeEstatico(psp_->ChavePIX(), Valor, infoAdicional, TxId);
}

// ---- TACBrPixEndPointLoc ----

TACBrPixEndPointLoc::TACBrPixEndPointLoc(TPixCDPSP* psp) : psp_(psp) {
    // The other methods use psp_ without checking it, so a null PSP is refused here. The
    // constructor only stores the pointer, which matters because TPixCDPSP passes itself while it
    // is still being constructed.
    if (!psp)
        throw EACBrPixException(QStringLiteral("Componente ACBrPSP não atribuido"));
}

void TACBrPixEndPointLoc::Clear() {
    Problema.Clear();
    LocCompleta.Clear();
    CopiaECola.clear();
}

// Asks the bank for a new payload location. Success means exactly status 201; any other code,
// including the 0 left by a failed connection, fills Problema and returns false.
bool TACBrPixEndPointLoc::CriarLocation(const QString& TxId) {
    psp_->trace(1, QStringLiteral("CriarLocation( ") + TxId + QStringLiteral(" )"));
    QByteArray body;
    if (!LocSolicitadaTipoCob.trimmed().isEmpty())
        body = QByteArray::fromStdString(json{{"tipoCob", LocSolicitadaTipoCob.toStdString()}}.dump());
    // A body that is blank once its braces are removed carries no field. This is the case when no
    // charge type was requested, and the default type "cob" is then sent.
    QByteArray semChaves = body;
    semChaves.replace('{', "").replace('}', "");
    if (semChaves.trimmed().isEmpty())
        body = R"({"tipoCob" : "cob"})";
    // Must come before the body is set, since it empties the request fields and may itself send a
    // token request that uses them.
    psp_->PrepararHTTP();
    psp_->HttpBody = body;
    psp_->HttpContentType = "application/json";
    Clear();
    int code = 0;
    QByteArray resposta;
    psp_->AcessarEndPoint(QStringLiteral("POST"), EndPoint, code, resposta);
    if (code != 201) {
        psp_->TratarRetornoComErro(code, resposta, Problema);
        return false;
    }
    // Parsing runs with exceptions off: a reply that isn't JSON gives a discarded value, from
    // which the reads below yield empty texts and an id of 0.
    const json j = json::parse(resposta.toStdString(), nullptr, false);
    // Accepts the id as a JSON number or as digits in a string.
    LocCompleta.id =
        j.is_object() && j.contains("id") && j["id"].is_number() ? j["id"].get<qint64>() : txt(j, "id").toLongLong();
    LocCompleta.location = txt(j, "location");
    LocCompleta.txid = txt(j, "txid");
    LocCompleta.tipoCob = txt(j, "tipoCob");
    LocCompleta.criacao = txt(j, "criacao");
    TPixCDLoc* comp = psp_->ACBrPixCD();
    // Name and city are tested beforehand because brCode would raise without them, and a location
    // can be created without receiver data.
    if (CopiaECola.isEmpty() && comp && !LocCompleta.location.isEmpty() && !comp->Recebedor.Nome().isEmpty() &&
        !comp->Recebedor.Cidade().isEmpty()) {
        // The location already exists at the bank at this point, so a failure to build the text
        // leaves CopiaECola empty and doesn't turn the result into false.
        try {
            CopiaECola = comp->GerarQRCodeDinamico(LocCompleta.location);
        } catch (const Exception&) {
            CopiaECola.clear();
        }
    }
    return true;
}

// Reads a stored location by its id. An empty id returns false before anything is cleared or sent.
// Unlike CriarLocation it expects status 200 and leaves CopiaECola empty.
bool TACBrPixEndPointLoc::ConsultarLocation(const QString& idLocation) {
    if (idLocation.isEmpty())
        return false;
    psp_->trace(1, QStringLiteral("ConsultarLocation( ") + idLocation + QStringLiteral(" )"));
    Clear();
    psp_->PrepararHTTP();
    // Added after PrepararHTTP, which empties URLPathParams; earlier, the id would be lost and the
    // request would address the bare endpoint.
    psp_->URLPathParams << idLocation;
    int code = 0;
    QByteArray resposta;
    psp_->AcessarEndPoint(QStringLiteral("GET"), EndPoint, code, resposta);
    if (code != 200) {
        psp_->TratarRetornoComErro(code, resposta, Problema);
        return false;
    }
    const json j = json::parse(resposta.toStdString(), nullptr, false);
    LocCompleta.id =
        j.is_object() && j.contains("id") && j["id"].is_number() ? j["id"].get<qint64>() : txt(j, "id").toLongLong();
    LocCompleta.location = txt(j, "location");
    LocCompleta.txid = txt(j, "txid");
    LocCompleta.tipoCob = txt(j, "tipoCob");
    LocCompleta.criacao = txt(j, "criacao");
    return true;
}

// ---- TPixCDPSP ----

TPixCDPSP::TPixCDPSP() : epLoc_(std::make_unique<TACBrPixEndPointLoc>(this)) {}

// Clears the component's pointer to this PSP, the counterpart of the component's own destructor.
TPixCDPSP::~TPixCDPSP() {
    SetACBrPixCD(nullptr);
}

// Undoes the old link here but leaves the new one to SetPSP, so that both pointers are set in one
// place, including the case where the new component already had another PSP.
void TPixCDPSP::SetACBrPixCD(TPixCDLoc* component) {
    if (component == component_)
        return;
    if (component_ && component_->psp_ == this)
        component_->psp_ = nullptr;
    component_ = nullptr;
    if (component)
        component->SetPSP(this);
}

// For steps that can't go on without a component. Logging goes through trace instead, which
// accepts a missing one.
TPixCDLoc& TPixCDPSP::component() {
    if (!component_)
        throw EACBrPixException(QStringLiteral("Componente ACBrPSP não atribuido"));
    return *component_;
}

// Writes when NivelLog is above the threshold: trace(1, ...) needs a level of 2 or more. Because
// the test comes before RegistrarLog, the log hook doesn't see lines below the chosen level
// either.
void TPixCDPSP::trace(int threshold, const QString& line) {
    if (component_ && component_->NivelLog > threshold)
        component_->RegistrarLog(line, threshold + 1);
}

// Compares and stores the trimmed key, but quotes the value as given in the error. The type check
// comes before the assignment, so a rejected key doesn't replace the current one.
void TPixCDPSP::SetChavePIX(const QString& value) {
    const QString k = value.trimmed();
    if (k == chave_)
        return;
    if (pix::detectarTipoChave(k) == pix::TACBrPIXTipoChave::tchNenhuma)
        raise(EACBrPixException(QStringLiteral("Chave Inválida: %1").arg(value)));
    chave_ = k;
}

// Unscrambles on demand with the key saved at the last change; the plain text isn't kept in a
// field.
QString TPixCDPSP::ClientID() const {
    return QString::fromUtf8(embaralhar(clientId_, clientIdKey_));
}

// Setting the same id again keeps the current session. A different one gets a fresh scrambling key
// and drops the authenticated state, so the next PrepararHTTP asks for a token that belongs to it.
void TPixCDPSP::SetClientID(const QString& value) {
    if (value == ClientID())
        return;
    clientIdKey_ = chaveDoMomento();
    clientId_ = embaralhar(value.toUtf8(), clientIdKey_);
    Autenticado = false;
}

QString TPixCDPSP::ClientSecret() const {
    return QString::fromUtf8(embaralhar(clientSecret_, clientSecretKey_));
}

// Follows the same rule as the client id: only a real change forces a new authentication.
void TPixCDPSP::SetClientSecret(const QString& value) {
    if (value == ClientSecret())
        return;
    clientSecretKey_ = chaveDoMomento();
    clientSecret_ = embaralhar(value.toUtf8(), clientSecretKey_);
    Autenticado = false;
}

// Empties the request, the last reply and the location results. Token, expiry and authenticated
// state stay, so the next request can go out without a new login.
void TPixCDPSP::Clear() {
    LimparHTTP();
    URLQueryParams.clear();
    epLoc_->Clear();
}

// The base version asks nobody for a token and only marks the session as open; a PSP that needs
// one overrides it.
void TPixCDPSP::Autenticar() {
    Autenticado = true;
}

// An invalid date stands for an unknown expiry, and such a token isn't renewed here; it stays in
// use until a 401 clears Autenticado. Both sides are instants, so the UTC clock compares correctly
// with an expiry in another time zone.
void TPixCDPSP::VerificarValidadeToken() {
    if (ValidadeToken.isValid() && QDateTime::currentDateTimeUtc() > ValidadeToken) {
        trace(2, QStringLiteral("RenovarToken"));
        RenovarToken();
    }
}

// Renewal is a complete new authentication. The hook then receives the new token and expiry, so
// that the host program can keep them for OnAntesAutenticar.
void TPixCDPSP::RenovarToken() {
    Autenticar();
    if (OnDepoisAutenticar)
        OnDepoisAutenticar(Token, ValidadeToken);
}

// Lets the host program supply a token it already has before asking the bank for one. The supplied
// token counts only if it isn't blank and its expiry is a valid date; otherwise Autenticar runs as
// usual.
void TPixCDPSP::VerificarAutenticacao() {
    if (!Autenticado) {
        bool manual = false;
        if (OnAntesAutenticar) {
            QString token;
            QDateTime validade;
            OnAntesAutenticar(token, validade);
            if (!token.trimmed().isEmpty() && validade.isValid()) {
                Token = token;
                ValidadeToken = validade;
                Autenticado = true;
                manual = true;
                trace(1, QStringLiteral("Efetuada autenticação manual ") + validade.toString(Qt::ISODate));
            }
        }
        if (!manual) {
            trace(2, QStringLiteral("Autenticar"));
            Autenticar();
            if (OnDepoisAutenticar)
                OnDepoisAutenticar(Token, ValidadeToken);
        }
    }
    // Runs for a token just supplied by the hook as well, so one that has already expired is
    // renewed before it is used.
    VerificarValidadeToken();
}

// There is no general address: a PSP that reaches CalcularURLEndPoint has to override this.
QString TPixCDPSP::ObterURLAmbiente(TACBrPixCDAmbienteLoc) {
    raise(EACBrPixHttpException(QStringLiteral("Método %1 não implementado na Classe %2")
                                    .arg(QStringLiteral("ObterURLAmbiente"), ClassName())));
}

void TPixCDPSP::PrepararHTTP() {
    // Called only for its exception, so that a PSP without a component stops before any request.
    component();
    trace(2, QStringLiteral("PrepararHTTP"));
    // Authentication has to precede LimparHTTP: it uses the same body and content type fields, and
    // in the other order its form with the client credentials would remain in the request being
    // prepared.
    VerificarAutenticacao();
    LimparHTTP();
}

// Empties the request fields together with the headers and status text of the last reply, so
// nothing from one request reaches the next. The token isn't touched.
void TPixCDPSP::LimparHTTP() {
    trace(2, QStringLiteral("LimparHTTP"));
    HttpHeaders.clear();
    HttpBody.clear();
    HttpContentType.clear();
    RespostaHeaders.clear();
    RespostaStatusText.clear();
    URLPathParams.clear();
    URLQueryParams.clear();
}

// Adds the bearer line only when a token exists. The token request calls TransmitirHttp directly
// and skips this step, so it doesn't get a bearer header from here.
void TPixCDPSP::ConfigurarAutenticacao(const QString& method, const QString& endPoint) {
    trace(2, QStringLiteral("ConfigurarAutenticacao( %1, %2 )").arg(method, endPoint));
    if (!Token.isEmpty())
        HttpHeaders.prepend("Authorization:Bearer " + Token.toUtf8());
}

// Joins the environment's base address, the endpoint, the path parts and the query. With endpoint
// "/cob", path part "abc" and query revisao=2, the result is the base followed by
// "/cob/abc?revisao=2".
QString TPixCDPSP::CalcularURLEndPoint(const QString& method, const QString& endPoint) {
    trace(3, QStringLiteral("CalcularURLEndPoint( %1, %2 )").arg(method, endPoint));
    QString base = ObterURLAmbiente(component().Ambiente);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString url = base + endPoint.trimmed();
    // Gives the derived class its chance to add query parameters, so it must run before the query
    // is assembled below.
    PrepararParametrosConsulta(method, endPoint);
    // Works on a copy of each part, leaving URLPathParams as the caller set it. A trailing slash
    // has become "%2F" by the encoding and is cut off, so "12/" is sent as "12".
    for (QString p : URLPathParams) {
        p = codificado(p);
        while (p.endsWith(QLatin1String("%2F")))
            p.chop(3);
        if (!url.endsWith(QLatin1Char('/')))
            url += QLatin1Char('/');
        url += p;
    }
    QStringList query;
    for (const auto& [nome, valor] : URLQueryParams)
        if (!nome.isEmpty())
            query << codificado(nome) + QLatin1Char('=') + codificado(valor);
    if (!query.isEmpty())
        url += QLatin1Char('?') + query.join(QLatin1Char('&'));
    trace(3, QStringLiteral("  ") + url);
    return url;
}

// Runs one prepared request from token header to logged reply. The return value only tells whether
// an HTTP reply arrived: a 404 still gives true, so callers compare resultCode with the status
// they expect.
bool TPixCDPSP::AcessarEndPoint(const QString& method, const QString& endPoint, int& resultCode,
                                QByteArray& respostaHttp) {
    trace(1, QStringLiteral("AcessarEndPoint( %1, %2 )").arg(method, endPoint));
    ConfigurarAutenticacao(method, endPoint);
    QString url = CalcularURLEndPoint(method, endPoint);
    QString metodo = method;
    if (QuandoAcessarEndPoint)
        QuandoAcessarEndPoint(endPoint, url, metodo);
    const bool ok = TransmitirHttp(metodo, url, resultCode, respostaHttp);
    if (QuandoReceberRespostaEndPoint)
        QuandoReceberRespostaEndPoint(endPoint, url, metodo, respostaHttp, resultCode);
    trace(1, QStringLiteral("  ResultCode:") + QString::number(resultCode));
    trace(2, QStringLiteral("  RespostaHttp: ") + QString::fromUtf8(respostaHttp));
    return ok;
}

// Offers compressed replies, which TransmitirHttp unpacks by their Content-Encoding. Overrides
// call this version first and append their own lines.
void TPixCDPSP::ConfigurarHeaders(const QString& method, const QString& url, QList<QByteArray>& headers) {
    trace(2, QStringLiteral("ConfigurarHeaders( %1, %2 )").arg(method, url));
    headers << "Accept-Encoding: gzip, compress, deflate";
}

// A plain PSP presents no client certificate; TACBrPSPCertificate overrides this to fill tls.
void TPixCDPSP::ConfigurarCredenciais(const QString&, const QString&, TlsCredenciais&) {}

// Sends the request and follows redirects itself. It returns false only when the transport fails,
// with resultCode 0; any HTTP reply, errors included, returns true.
bool TPixCDPSP::TransmitirHttp(const QString& method, const QString& url, int& resultCode, QByteArray& respostaHttp) {
    TPixCDLoc& comp = component();
    trace(1, QStringLiteral("TransmitirHttp( %1, %2 )").arg(method, url));
    // Copies are taken so that each redirect starts from the prepared headers and the changes made
    // in the loop don't alter the object's own fields.
    const QList<QByteArray> headers = HttpHeaders;
    const QByteArray contentType = HttpContentType;
    QByteArray body = HttpBody;
    QString metodo = method;
    QString endereco = url;
    // Fixed from the address passed in, before any hook or redirect, and used as the reference for
    // where credentials may go.
    const QString origem = origemDe(url);
    resultCode = 0;
    respostaHttp.clear();
    net::HttpClient http;
    for (int redirects = 0;; ++redirects) {
        trace(2, QStringLiteral("ConfigurarHTTP"));
        net::HttpRequest r;
        // Redirects are handled by this loop because the origin must be checked again before each
        // hop.
        r.followRedirects = false;
        r.connectTimeoutMs = comp.TimeOut;
        r.timeoutMs = comp.TimeOut;
        r.headerLines = headers;
        ConfigurarHeaders(metodo, endereco, r.headerLines);
        // A fresh copy for each round: what the hook changes in the body applies to this send
        // only, while its changes to address and method carry over to later hops.
        QByteArray corpo = body;
        if (QuandoTransmitirHttp) {
            const QString antes = endereco, metodoAntes = metodo;
            QuandoTransmitirHttp(endereco, metodo, corpo, r.headerLines);
            if (antes != endereco)
                trace(2, QStringLiteral("  URL modificada: ") + antes + QStringLiteral(" -> ") + endereco);
            if (metodoAntes != metodo)
                trace(2, QStringLiteral("  Method modificado: ") + metodoAntes + QStringLiteral(" -> ") + metodo);
        }
        // Credentials stay with the origin they were made for: a redirect elsewhere, or from
        // https to http, carries no token, cookie or client certificate.
        const bool mesmaOrigem = origemDe(endereco) == origem;
        // Comes after ConfigurarHeaders and the hook, so credential lines added by either of them
        // are removed too.
        if (!mesmaOrigem)
            r.headerLines.removeIf(linhaDeCredencial);
        TlsCredenciais tls;
        if (mesmaOrigem)
            ConfigurarCredenciais(metodo, endereco, tls);
        // Set for any origin, since this file serves to verify the server and doesn't identify the
        // client.
        if (auto* cert = dynamic_cast<TACBrPSPCertificate*>(this))
            tls.caFile = cert->ArquivoCA;
        r.tls.caBundleFile = tls.caFile;
        // A PFX holds certificate and key together, so it takes the place of the separate pair.
        if (!tls.pfxData.isEmpty() || !tls.pfxFile.isEmpty()) {
            r.tls.clientCertificateData = tls.pfxData;
            r.tls.clientCertificateFile = tls.pfxFile;
            r.tls.clientCertificateType = QStringLiteral("P12");
            r.tls.clientKeyPassword = tls.keyPassword;
        } else {
            r.tls.clientCertificateData = tls.certData;
            r.tls.clientCertificateFile = tls.certFile;
            // Certificate data in memory is marked DER because ConfigurarCredenciais converts PEM
            // text beforehand. A certificate given as a file keeps the default type.
            if (!tls.certData.isEmpty())
                r.tls.clientCertificateType = QStringLiteral("DER");
            r.tls.clientKeyData = tls.keyData;
            r.tls.clientKeyFile = tls.keyFile;
            r.tls.clientKeyPassword = tls.keyPassword;
        }
        if (!tls.certFile.isEmpty() || !tls.keyFile.isEmpty())
            trace(3, QStringLiteral("Http.Sock.SSL.PrivateKeyFile: ") + tls.keyFile +
                         QStringLiteral(", Http.Sock.SSL.CertificateFile: ") + tls.certFile);
        r.method = metodo.toUtf8();
        r.url = endereco;
        r.body = corpo;
        r.contentType = contentType;
        // The same condition as trace(2, ...), tested early to spare the masking work when nothing
        // would be logged. Headers and body must pass through the masking functions before they
        // reach the log.
        if (component_ && component_->NivelLog > 2) {
            QStringList linhas;
            for (const QByteArray& l : r.headerLines)
                linhas << mascarado(l);
            trace(2, QStringLiteral("  Req.Headers: ") + linhas.join(QStringLiteral(", ")));
            trace(2, QStringLiteral("  Req.Body: ") + corpoMascarado(corpo));
        }
        net::HttpResponse resposta;
        try {
            resposta = http.send(r);
        } catch (const net::EHttpTransportError& e) {
            // A transport failure ends as status 0 without an exception. The headers and status
            // text are cleared so that those of an earlier hop aren't taken for this one's.
            trace(3, QStringLiteral("  Sock.LastError: ") + e.Message);
            resultCode = 0;
            RespostaHeaders.clear();
            RespostaStatusText.clear();
            return false;
        }
        resultCode = resposta.statusCode;
        RespostaHeaders = resposta.headers;
        RespostaStatusText = resposta.reasonPhrase;
        respostaHttp = resposta.body;
        trace(1, QStringLiteral("  ResultCode: %1 - %2").arg(resultCode).arg(QString::fromUtf8(resposta.reasonPhrase)));
        const bool redireciona = resultCode == 301 || resultCode == 302 || resultCode == 303 || resultCode == 307;
        // The counter starts at 0, so as many as 11 redirects are followed and 12 requests sent.
        // After that, the last redirect reply is returned as the result.
        if (!redireciona || redirects > 10)
            break;
        QString location = QString::fromUtf8(resposta.header("Location"));
        // Drops anything after a semicolon in the header, together with surrounding spaces.
        location =
            location.left(location.indexOf(QLatin1Char(';')) < 0 ? location.size() : location.indexOf(QLatin1Char(';')))
                .trimmed();
        if (location.isEmpty())
            break;
        trace(2, QStringLiteral("  Redirect: %1").arg(redirects + 1));
        static const QRegularExpression absoluta(QStringLiteral("^(//|http://|https://|ftp://|www\\.)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (absoluta.match(location).hasMatch()) {
            if (location.startsWith(QLatin1String("//")))
                location = QUrl(endereco).scheme() + QLatin1Char(':') + location;
            else if (location.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
                location = QUrl(endereco).scheme() + QLatin1String("://") + location;
            endereco = location;
        } else {
            endereco = endereco.left(endereco.lastIndexOf(QLatin1Char('/')) + 1) + location;
        }
        // A 303, or a 301 or 302 answering a POST, continues as a GET without a body. A 307
        // repeats the method and the body unchanged.
        if (resultCode == 303 ||
            ((resultCode == 301 || resultCode == 302) && metodo.toUpper() == QLatin1String("POST"))) {
            metodo = QStringLiteral("GET");
            body.clear();
        }
    }
    // Takes the encoding from the final reply; redirect replies before it don't matter.
    const QByteArray encoding = [&] {
        for (const auto& [n, v] : RespostaHeaders)
            if (n.compare("Content-Encoding", Qt::CaseInsensitive) == 0)
                return v.toLower();
        return QByteArray();
    }();
    if (encoding.contains("gzip") || encoding.contains("compress") || encoding.contains("deflate")) {
        trace(2, QStringLiteral("    Decompress Content"));
        // A body that isn't a compressed stream despite its header comes back unchanged, so this
        // step does no harm to plain content.
        respostaHttp = inflado(respostaHttp);
    }
    if (QuandoReceberRespostaHttp) {
        const int antes = resultCode;
        // Runs on the unpacked body of the final reply and may replace the status, which then
        // decides how the callers judge the request. It isn't reached after a transport failure.
        QuandoReceberRespostaHttp(endereco, metodo, respostaHttp, resultCode);
        if (antes != resultCode)
            trace(2, QStringLiteral("  ResultCode modificado: %1 -> %2").arg(antes).arg(resultCode));
    }
    return true;
}

// Turns an unexpected reply into a problem record, preferring the bank's own JSON fields over the
// plain HTTP data.
void TPixCDPSP::TratarRetornoComErro(int resultCode, const QByteArray& respostaHttp, TACBrPIXProblema& problema) {
    trace(2, QStringLiteral("TratarRetornoComErro( %1 )").arg(resultCode));
    // A refused token closes the session, so the next PrepararHTTP authenticates again. The
    // request that failed isn't repeated.
    if (resultCode == 401)
        Autenticado = false;
    problema.Clear();
    const bool vazio = respostaHttp.trimmed().isEmpty();
    if (!vazio) {
        const json j = json::parse(respostaHttp.toStdString(), nullptr, false);
        if (j.is_object()) {
            problema.type_uri = txt(j, "type");
            problema.title = txt(j, "title");
            problema.detail = txt(j, "detail");
            problema.correlationId = txt(j, "correlationId");
            problema.status = txt(j, "status").toInt();
            // Each violation becomes one line of property and reason, such as "valor: inválido"; a
            // missing part stays empty.
            if (j.contains("violacoes") && j["violacoes"].is_array())
                for (const json& v : j["violacoes"])
                    problema.violacoes << txt(v, "propriedade") + QStringLiteral(": ") + txt(v, "razao");
        }
    }
    // Without a detail from the bank, the gaps are filled from the HTTP reply. A 502 with an HTML
    // page gives status 502, the reason phrase as title and the page as detail; fields the bank
    // did send are kept.
    if (vazio || problema.detail.isEmpty()) {
        if (problema.status == 0)
            problema.status = resultCode;
        if (problema.title.isEmpty())
            problema.title = QString::fromUtf8(RespostaStatusText);
        if (problema.detail.isEmpty())
            problema.detail = QString::fromUtf8(respostaHttp);
    }
}

// ---- TACBrPSPCertificate ----

void TACBrPSPCertificate::SetArquivoCertificado(const QString& v) {
    // Certificate file and certificate data exclude each other: setting one clears the other, so
    // the last one set is used. A blank path only removes the path and leaves data in memory as it
    // is.
    arqCert_ = v.trimmed();
    if (!arqCert_.isEmpty())
        cert_.clear();
}
// The private key follows the same last-one-wins rule, independently of the certificate.
void TACBrPSPCertificate::SetArquivoChavePrivada(const QString& v) {
    arqKey_ = v.trimmed();
    if (!arqKey_.isEmpty())
        key_.clear();
}
// The PFX has its own file and data pair under that rule; setting it doesn't clear a separate
// certificate or key, which merely go unused.
void TACBrPSPCertificate::SetArquivoPFX(const QString& v) {
    arqPfx_ = v.trimmed();
    if (!arqPfx_.isEmpty())
        pfx_.clear();
}
// The reverse direction: non-empty data clears the path, while empty data leaves it in place.
void TACBrPSPCertificate::SetCertificado(const QByteArray& v) {
    cert_ = v;
    if (!v.isEmpty())
        arqCert_.clear();
}
void TACBrPSPCertificate::SetChavePrivada(const QByteArray& v) {
    key_ = v;
    if (!v.isEmpty())
        arqKey_.clear();
}
void TACBrPSPCertificate::SetPFX(const QByteArray& v) {
    pfx_ = v;
    if (!v.isEmpty())
        arqPfx_.clear();
}
// Returns bytes rather than text, restored with the key saved at the last change.
QByteArray TACBrPSPCertificate::SenhaPFX() const {
    return embaralhar(senhaPfx_, senhaKey_);
}
// An unchanged password keeps its scrambled form. Unlike the client id and secret, a change here
// leaves the token valid.
void TACBrPSPCertificate::SetSenhaPFX(const QByteArray& v) {
    if (v == SenhaPFX())
        return;
    senhaKey_ = chaveDoMomento();
    senhaPfx_ = embaralhar(v, senhaKey_);
}

bool TACBrPSPCertificate::UsaPFX(const QString&, const QString&) {
    return !pfx_.isEmpty() || !arqPfx_.isEmpty();
}
// Receives method and address so that a derived class can decide request by request; this version
// looks only at whether a certificate was set.
bool TACBrPSPCertificate::UsaCertificado(const QString&, const QString&) {
    return !cert_.isEmpty() || !arqCert_.isEmpty();
}
bool TACBrPSPCertificate::UsaChavePrivada(const QString&, const QString&) {
    return !key_.isEmpty() || !arqKey_.isEmpty();
}

namespace {
// The DER bytes of a PEM text (its base64 between the armour lines).
QByteArray derDePem(const QByteArray& pem) {
    // Input without PEM armour is taken to be DER already and passed through.
    if (!pem.contains("-----BEGIN"))
        return pem;
    QByteArray b64;
    // Drops the lines that begin with dashes and joins the trimmed rest, which also removes
    // carriage returns from files with Windows line ends.
    for (const QByteArray& linha : pem.split('\n'))
        if (!linha.startsWith("-----"))
            b64 += linha.trimmed();
    return QByteArray::fromBase64(b64);
}
}  // namespace

// A PFX wins and ends the choice. Otherwise certificate and key are chosen separately, each from
// memory if set there and from its file if not. Only the certificate is converted to DER; the key
// is passed on as it was set.
void TACBrPSPCertificate::ConfigurarCredenciais(const QString& method, const QString& url, TlsCredenciais& tls) {
    const QString senha = QString::fromUtf8(SenhaPFX());
    if (UsaPFX(method, url)) {
        tls.pfxData = pfx_;
        tls.pfxFile = arqPfx_;
        tls.keyPassword = senha;
        return;
    }
    if (UsaCertificado(method, url)) {
        if (!cert_.isEmpty())
            tls.certData = derDePem(cert_);
        else
            tls.certFile = arqCert_;
    }
    if (UsaChavePrivada(method, url)) {
        if (!key_.isEmpty())
            tls.keyData = key_;
        else
            tls.keyFile = arqKey_;
        tls.keyPassword = senha;
    }
}

// ---- TPixCDPSPItau ----

TPixCDPSPItau::TPixCDPSPItau() {
    Name = QStringLiteral("PSPItau");
    // Addresses are read at construction, so a new object is ready without a further call; a later
    // call with another file replaces them.
    LerConfiguracao();
}

// Reads the bank's addresses from the given file, or from pixPsp.ini in the program folder. If the
// file doesn't exist the present values stay; if it exists, a missing entry becomes empty and is
// reported by base() when that address is needed.
void TPixCDPSPItau::LerConfiguracao(const QString& arquivo) {
    const QString nome =
        arquivo.isEmpty() ? QDir(os::hostProgramFolder()).filePath(QStringLiteral("pixPsp.ini")) : arquivo;
    if (!QFileInfo::exists(nome))
        return;
    const TIniFile ini(nome);
    const QString secao = QStringLiteral("PSP341");
    URLPixProducao = ini.ReadString(secao, QStringLiteral("URLPixProducao"), QString()).trimmed();
    URLTokenProducao = ini.ReadString(secao, QStringLiteral("URLTokenProducao"), QString()).trimmed();
    URLSandbox = ini.ReadString(secao, QStringLiteral("URLSandbox"), QString()).trimmed();
    ArquivoCA = ini.ReadString(secao, QStringLiteral("ArquivoCA"), QString()).trimmed();
}

// Raises with the name of the missing setting, so the error tells which ini entry to fill.
// Trailing slashes are removed because callers append paths that begin with one. The const_cast is
// there because raise isn't a const operation.
QString TPixCDPSPItau::base(const QString& valor, const QString& nome) const {
    if (valor.trimmed().isEmpty())
        const_cast<TPixCDPSPItau*>(this)->raise(EACBrPixHttpException(
            QStringLiteral("Endereço do PSP não configurado: %1 (pixPsp.ini, seção PSP341)").arg(nome)));
    QString b = valor.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b;
}

// Only production has its own address; the other environments share URLSandbox with the sandbox
// path.
QString TPixCDPSPItau::ObterURLAmbiente(TACBrPixCDAmbienteLoc ambiente) {
    if (ambiente == TACBrPixCDAmbienteLoc::ambProducao)
        return base(URLPixProducao, QStringLiteral("URLPixProducao")) + QStringLiteral("/pix_recebimentos/v2");
    return base(URLSandbox, QStringLiteral("URLSandbox")) + QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2");
}

// Requests a token with the client credentials form. It uses the same request fields as an
// ordinary call, which is why PrepararHTTP clears them afterwards.
void TPixCDPSPItau::Autenticar() {
    LimparHTTP();
    const bool producao = component().Ambiente == TACBrPixCDAmbienteLoc::ambProducao;
    const QString url =
        producao ? base(URLTokenProducao, QStringLiteral("URLTokenProducao")) + QStringLiteral("/as/token.oauth2")
                 : base(URLSandbox, QStringLiteral("URLSandbox")) + QStringLiteral("/api/jwt");
    // Each value is percent-encoded, so a "&" or "=" inside the secret can't split the form.
    HttpBody = (QStringLiteral("grant_type=") + codificado(QStringLiteral("client_credentials")) +
                QStringLiteral("&client_id=") + codificado(ClientID()) + QStringLiteral("&client_secret=") +
                codificado(ClientSecret()))
                   .toUtf8();
    HttpContentType = "application/x-www-form-urlencoded";
    int code = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, code, resposta);
    // Also catches a failed connection, which arrives here as code 0.
    if (code != 200)
        raise(EACBrPixHttpException(
            QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(code).arg(QStringLiteral("POST"), url)));
    const json j = json::parse(resposta.toStdString(), nullptr, false);
    Token = txt(j, "access_token").trimmed();
    RefreshToken = txt(j, "refresh_token");
    if (Token.isEmpty())
        raise(EACBrPixHttpException(QStringLiteral("Erro de Autenticação")));
    const qint64 segundos = txt(j, "expires_in").toLongLong();
    // An expires_in of 300 sets the expiry to 300,000 ms from now. Missing or zero gives an
    // invalid date, which VerificarValidadeToken reads as no known expiry.
    ValidadeToken = segundos > 0 ? QDateTime::currentDateTimeUtc().addMSecs(segundos * 1000) : QDateTime();
    Autenticado = true;
}

void TPixCDPSPItau::ConfigurarHeaders(const QString& method, const QString& url, QList<QByteArray>& headers) {
    TACBrPSPCertificate::ConfigurarHeaders(method, url, headers);
    // A correlation id set by the caller is reused; otherwise each send gets a new UUID, redirect
    // hops included.
    const QString id =
        xCorrelationID.trimmed().isEmpty() ? QUuid::createUuid().toString(QUuid::WithBraces) : xCorrelationID.trimmed();
    headers << "x-correlationID: " + id.toUtf8();
    // The test environment receives the token in this header in addition to the bearer line. The
    // name must match the one in linhaDeCredencial so that it is masked and kept from other
    // origins.
    if (ACBrPixCD() && ACBrPixCD()->Ambiente == TACBrPixCDAmbienteLoc::ambTeste && !Token.isEmpty())
        headers << "x-sandbox-token: " + Token.toUtf8();
}

// Called while the URL is built, so this parameter follows those of the caller. It is added anew
// for each request because LimparHTTP empties the list.
void TPixCDPSPItau::PrepararParametrosConsulta(const QString&, const QString&) {
    if (!SandboxStatusCode.isEmpty())
        URLQueryParams << qMakePair(QStringLiteral("status_code"), SandboxStatusCode);
}

// Presents the certificate only in production, and not for addresses containing "/solicitacao";
// the base class then decides whether one is set.
bool TPixCDPSPItau::UsaCertificado(const QString& method, const QString& url) {
    return ACBrPixCD() && ACBrPixCD()->Ambiente == TACBrPixCDAmbienteLoc::ambProducao &&
           !url.contains(QLatin1String("/solicitacao")) && TACBrPSPCertificate::UsaCertificado(method, url);
}

// Must keep the same conditions as UsaCertificado, or a request would carry a key without its
// certificate or the reverse.
bool TPixCDPSPItau::UsaChavePrivada(const QString& method, const QString& url) {
    return ACBrPixCD() && ACBrPixCD()->Ambiente == TACBrPixCDAmbienteLoc::ambProducao &&
           !url.contains(QLatin1String("/solicitacao")) && TACBrPSPCertificate::UsaChavePrivada(method, url);
}

// Common path of the charge operations: the transaction id goes into the path, and exactly one
// status counts as success. The reply is left in CobGerada, or the error in Problema.
bool TPixCDPSPItau::cobranca(const QString& method, const QString& endPoint, const QString& txid,
                             const QByteArray& body, int esperado, const QList<QPair<QString, QString>>& consulta) {
    // Both results are emptied before PrepararHTTP, so if authentication raises, no result of an
    // earlier charge remains to be mistaken for this one.
    Problema.Clear();
    CobGerada = json();
    PrepararHTTP();
    URLPathParams << txid;
    URLQueryParams << consulta;
    // Queries pass an empty body and so send no content type either.
    if (!body.isEmpty()) {
        HttpBody = body;
        HttpContentType = "application/json";
    }
    int code = 0;
    QByteArray resposta;
    AcessarEndPoint(method, endPoint, code, resposta);
    if (code != esperado) {
        TratarRetornoComErro(code, resposta, Problema);
        return false;
    }
    // A reply that isn't JSON is stored as a discarded value, which cobCompletaDeJson turns into
    // an empty record.
    CobGerada = json::parse(resposta.toStdString(), nullptr, false);
    return true;
}

// Uses PUT because the caller chooses the transaction id; the bank must answer 201.
bool TPixCDPSPItau::CriarCobrancaImediata(const QString& txid, const json& cob) {
    return cobranca(QStringLiteral("PUT"), QStringLiteral("/cob"), txid, QByteArray::fromStdString(cob.dump()), 201);
}

// A revision of 0 or less leaves the parameter out of the query.
bool TPixCDPSPItau::ConsultarCobrancaImediata(const QString& txid, int revisao) {
    QList<QPair<QString, QString>> q;
    if (revisao > 0)
        q << qMakePair(QStringLiteral("revisao"), QString::number(revisao));
    return cobranca(QStringLiteral("GET"), QStringLiteral("/cob"), txid, {}, 200, q);
}

// Works like the immediate charge but on the "/cobv" endpoint, with the JSON built by the caller.
bool TPixCDPSPItau::CriarCobranca(const QString& txid, const json& cobv) {
    return cobranca(QStringLiteral("PUT"), QStringLiteral("/cobv"), txid, QByteArray::fromStdString(cobv.dump()), 201);
}

// Sends the caller's changes to an existing charge; success is 200 here, not the 201 of a
// creation.
bool TPixCDPSPItau::RevisarCobranca(const QString& txid, const json& cobv) {
    return cobranca(QStringLiteral("PATCH"), QStringLiteral("/cobv"), txid, QByteArray::fromStdString(cobv.dump()),
                    200);
}

bool TPixCDPSPItau::ConsultarCobranca(const QString& txid, int revisao) {
    QList<QPair<QString, QString>> q;
    if (revisao > 0)
        q << qMakePair(QStringLiteral("revisao"), QString::number(revisao));
    return cobranca(QStringLiteral("GET"), QStringLiteral("/cobv"), txid, {}, 200, q);
}

// The comparison is exact and case-sensitive. An empty or unknown text gives stcNENHUM, so a new
// status at the bank isn't mistaken for a paid charge.
TACBrPIXStatusCobranca statusDeTexto(const QString& status) {
    if (status == QLatin1String("ATIVA"))
        return TACBrPIXStatusCobranca::stcATIVA;
    if (status == QLatin1String("CONCLUIDA"))
        return TACBrPIXStatusCobranca::stcCONCLUIDA;
    if (status == QLatin1String("REMOVIDA_PELO_USUARIO_RECEBEDOR"))
        return TACBrPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
    if (status == QLatin1String("REMOVIDA_PELO_PSP"))
        return TACBrPIXStatusCobranca::stcREMOVIDA_PELO_PSP;
    return TACBrPIXStatusCobranca::stcNENHUM;
}

// Copies what the reply contains and leaves the rest at empty, 0 or stcNENHUM, so callers needn't
// check for missing members. Anything but a JSON object gives an untouched record.
TACBrPIXCobCompleta cobCompletaDeJson(const json& cob) {
    TACBrPIXCobCompleta c;
    if (!cob.is_object())
        return c;
    c.txId = txt(cob, "txid");
    c.revisao = txt(cob, "revisao").toInt();
    c.status = statusDeTexto(txt(cob, "status"));
    // The check is required: operator[] on a const JSON object has undefined behaviour for a
    // missing key. A calendar that isn't an object is handled by txt.
    if (cob.contains("calendario")) {
        c.calendarioCriacao = QDateTime::fromString(txt(cob["calendario"], "criacao"), Qt::ISODate);
        c.calendarioExpiracao = txt(cob["calendario"], "expiracao").toInt();
    }
    c.chave = txt(cob, "chave");
    if (cob.contains("valor"))
        c.valorOriginal = txt(cob["valor"], "original").toDouble();
    c.pixCopiaECola = txt(cob, "pixCopiaECola");
    c.locationUrl = txt(cob, "location");
    c.solicitacaoPagador = txt(cob, "solicitacaoPagador");
    return c;
}
