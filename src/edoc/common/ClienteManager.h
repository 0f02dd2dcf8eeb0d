#pragma once

// The client of the outside document-manager service: one HTTP client whose only request header
// is the login cookie of the issuer it is bound to, the service's base address and its reply
// delimiter. Every screen that talks to the service (the centres' pages, the driver inclusion)
// sends through one of these; nothing else builds the service's addresses or cookie.

#include <functional>

#include <QString>
#include <QStringList>

class TComponent;
class TIdHTTP;

// ASCII letters, digits and ! $ ' ( ) * - . @ _ stay; a space becomes "+"; every other
// character goes as "%XX" per byte of its UTF-8 form.
QString CodificarURLManager(const QString& texto);
QString DecodificarURLManager(const QString& texto);

class TClienteManager {
public:
    // The HTTP client belongs to owner (a form); each request gets the installation's time
    // limit, connecting included.
    explicit TClienteManager(TComponent* owner);

    // Binds the client to one issuer: the base address "http://host:port" and the cookie
    // "ManagerAPIWeb=cnpj=..&grupo=..&usuario=..&senha=..;", each value URL-encoded so that no
    // stored value can add a field to the login.
    void configurar(const QString& host, const QString& porta, const QString& grupo, const QString& usuario,
                    const QString& senha, const QString& delimitador, const QString& cnpj);
    // Forgets the connection: requests refuse until the next configurar.
    void limpar();
    bool configurado() const { return !ServerURL.isEmpty(); }

    // Requests to ServerURL followed by the path. A service that lets the time limit run out
    // raises a message naming the operation (the path without its query).
    QString get(const QString& caminho);
    QString post(const QString& caminho, const QStringList& campos);
    // The PDF at an address the service answered. Only an address of the service itself is
    // fetched, and only a PDF is written; anything else raises and leaves no file.
    void baixarPdf(const QString& endereco, const QString& arquivo);

    // The service's automatic numbering of a kind of document ("NFCE", "NFE", "MDFE" or "CTE"):
    // the value of the "NumeroAutomatico" line of the kind's settings, empty without the line;
    // "1" means the service numbers the documents itself. Another kind asks nothing.
    QString consultarNumeroAutomatico(const QString& tipo);

    // A reply in the service's error form raises its class and message; the other replies pass.
    void validaException(const QString& retorno) const;
    bool validaExceptionSemRetornarExcecao(const QString& retorno) const;

    TIdHTTP* http() const { return IdHTTP1; }
    // The CNPJ the cookie names.
    QString cnpj() const { return cnpj_; }

    QString ServerURL;
    QString delimitador;

private:
    QString executar(const QString& caminho, const std::function<QString(const QString&)>& envio);
    TIdHTTP* IdHTTP1 = nullptr;
    QString cnpj_;
};
