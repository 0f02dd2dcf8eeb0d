/*
 * Sends the requests to the document-manager service and checks its replies. configurar has to
 * supply the address and the login cookie first, since get, post and baixarPdf all pass through
 * executar, which refuses to send while ServerURL is empty and rewords timeouts for the user.
 * Replies to get and post come back as plain text; the caller hands them to validaException or its
 * boolean counterpart, which read them with the delimiter stored by configurar.
 */
#include "edoc/common/ClienteManager.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "edoc/common/ErroServico.h"
#include "platform/net/HttpTransportError.h"
#include "platform/net/TIdHTTP.h"
#include "platform/rtl/Exception.h"
#include "shared/InstallationSettings.h"

QString CodificarURLManager(const QString& texto) {
    static const QByteArray livres = QByteArrayLiteral("!$'()*-.@_");
    QString saida;
    const QByteArray bytes = texto.toUtf8();
    // Reserves for the worst case, in which each byte becomes three characters.
    saida.reserve(bytes.size() * 3);
    // Works on UTF-8 bytes, not characters, so one accented letter yields two escapes: "São 1"
    // becomes "S%C3%A3o+1".
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || livres.contains(c))
            saida += QLatin1Char(c);
        else if (u == ' ')
            saida += QLatin1Char('+');
        else
            saida += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return saida;
}

QString DecodificarURLManager(const QString& texto) {
    QByteArray bytes = texto.toLatin1();
    // Has to come before the percent decoding; afterwards an escaped plus sign would also turn
    // into a space. In this order "a+b%2Bc" gives "a b+c".
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

TClienteManager::TClienteManager(TComponent* owner) {
    IdHTTP1 = new TIdHTTP(owner);
    IdHTTP1->Name = QStringLiteral("IdHTTP1");
    // The setting is in seconds and the client takes milliseconds. Connecting and reading each get
    // the full limit.
    IdHTTP1->ReadTimeout = InstallationSettings::managerTimeoutSeconds() * 1000;
    IdHTTP1->ConnectTimeout = IdHTTP1->ReadTimeout;
    TIdHTTPRequest& r = IdHTTP1->Request;
    // Form posts go as "application/x-www-form-urlencoded"; the body is UTF-8 and carries no
    // content coding, so no Content-Encoding header is sent.
    r.ContentType = QStringLiteral("text/html");
    r.ContentEncoding.clear();
    r.ContentLanguage = QStringLiteral("pt-br");
    r.Accept = QStringLiteral("*/*");
    r.BasicAuthentication = false;
    // A placeholder until the connection is set up for the documents shown.
    r.CustomHeaders = QStringList{QStringLiteral("Cookie: ManagerAPIWeb=")};
}

void TClienteManager::configurar(const QString& host, const QString& porta, const QString& grupo,
                                 const QString& usuario, const QString& senha, const QString& delim,
                                 const QString& cnpj) {
    ServerURL = QStringLiteral("http://") + host + QLatin1Char(':') + porta;
    cnpj_ = cnpj;
    // The service reads its login from this cookie; it is sent only in the request header.
    IdHTTP1->Request.CustomHeaders = QStringList{
        QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + CodificarURLManager(cnpj) + QStringLiteral("&grupo=") +
        CodificarURLManager(grupo) + QStringLiteral("&usuario=") + CodificarURLManager(usuario) +
        QStringLiteral("&senha=") + CodificarURLManager(senha) + QLatin1Char(';')};
    delimitador = delim;
}

// Emptying the address is enough to block requests, because executar and configurado look only at
// ServerURL. The cookie, the CNPJ and the delimiter keep their values until the next configurar.
void TClienteManager::limpar() {
    ServerURL.clear();
}

// Common path of the requests: envio receives the full address and does the sending, while caminho
// also names the operation in the timeout message.
QString TClienteManager::executar(const QString& caminho, const std::function<QString(const QString&)>& envio) {
    if (ServerURL.isEmpty())
        throw Exception(QStringLiteral("Atenção! A conexão com o Manager eDoc não está configurada."));
    try {
        return envio(ServerURL + caminho);
    } catch (const net::EHttpTransportError& e) {
        // Only a timeout is reworded; other transport errors reach the caller unchanged.
        if (e.reason != net::EHttpTransportError::Timeout)
            throw;
        // The path names the operation; its query may carry a key, never a credential.
        const int limite = (qMax(IdHTTP1->ReadTimeout, IdHTTP1->ConnectTimeout) + 999) / 1000;
        // The limit shown is the larger of the two timeouts, rounded up to whole seconds: 1500 ms
        // gives 2. Everything from the first "?" on is cut, so
        // "/ManagerAPIWeb/nfe/modo?GetConfig=1" appears as "/ManagerAPIWeb/nfe/modo".
        throw Exception(QStringLiteral("Atenção! O Manager eDoc não respondeu em %1 segundo(s) a \"%2\". Verifique "
                                       "se ele está ativo e tente novamente.")
                            .arg(limite)
                            .arg(caminho.section(QLatin1Char('?'), 0, 0)));
    }
}

QString TClienteManager::get(const QString& caminho) {
    return executar(caminho, [this](const QString& url) { return IdHTTP1->Get(url); });
}

QString TClienteManager::post(const QString& caminho, const QStringList& campos) {
    return executar(caminho, [this, &campos](const QString& url) { return IdHTTP1->Post(url, campos); });
}

QString TClienteManager::consultarNumeroAutomatico(const QString& tipo) {
    static const QStringList tipos{QStringLiteral("NFCE"), QStringLiteral("NFE"), QStringLiteral("MDFE"),
                                   QStringLiteral("CTE")};
    // The comparison is exact, so "nfe" in lower case also returns empty without a request; the
    // path itself uses the lower-case form.
    if (!tipos.contains(tipo))
        return QString();
    const QString config =
        get(QStringLiteral("/ManagerAPIWeb/") + tipo.toLower() + QStringLiteral("/modo?GetConfig=1"));
    // Lines of name=value, however the service spaces them.
    for (const QString& linha : config.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        // Splits at the first "=" only, so a value may contain others. A position of 0 or -1 means
        // no name or no sign, and the line is skipped. "NumeroAutomatico = 1" gives "1".
        const int igual = linha.indexOf(QLatin1Char('='));
        if (igual > 0 &&
            linha.left(igual).trimmed().compare(QLatin1String("NumeroAutomatico"), Qt::CaseInsensitive) == 0)
            return linha.mid(igual + 1).trimmed();
    }
    return QString();
}

void TClienteManager::baixarPdf(const QString& endereco, const QString& arquivo) {
    // Scheme, host and port must all match the configured address. With the client configured, a
    // relative address such as "/a.pdf" is refused too, since its scheme is empty.
    const QUrl base(ServerURL);
    const QUrl url(endereco.trimmed());
    // The address comes in a reply: only the service's own host and port are followed.
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port())
        throw Exception(QStringLiteral("Atenção! O endereço do PDF não pertence ao Manager eDoc: ") +
                        endereco.trimmed().left(200));
    // The download goes to a neighbouring file, so an existing PDF at the destination survives
    // until the new content has been checked.
    const QString parcial = arquivo + QStringLiteral(".parcial");
    // executar gets only the path, for its timeout message; the lambda ignores the address built
    // from it and downloads the complete one, query included.
    executar(url.path(), [&](const QString&) {
        IdHTTP1->Download(url.toString(), parcial);
        return QString();
    });
    QFile f(parcial);
    // Stays empty if the partial file cannot be opened, so that case fails the signature test
    // below as well.
    QByteArray inicio;
    if (f.open(QIODevice::ReadOnly))
        inicio = f.read(5);
    // Closed before the removal or renaming, which Windows refuses on a file still open this way.
    f.close();
    if (inicio != QByteArrayLiteral("%PDF-")) {
        QFile::remove(parcial);
        throw Exception(QStringLiteral("Atenção! O Manager eDoc não devolveu um PDF em ") + url.path());
    }
    // QFile::rename does not overwrite, so the old file has to go first.
    QFile::remove(arquivo);
    if (!QFile::rename(parcial, arquivo)) {
        QFile::remove(parcial);
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
    }
}

// ErroManager decides whether the reply is an error and fills both texts, which become the message
// in the form "class message".
void TClienteManager::validaException(const QString& retorno) const {
    QString classe, mensagem;
    if (ErroManager(retorno, delimitador, classe, mensagem))
        throw Exception(classe + QLatin1Char(' ') + mensagem);
}

bool TClienteManager::validaExceptionSemRetornarExcecao(const QString& retorno) const {
    return RespostaComErroManager(retorno, delimitador);
}
