#pragma once

// The point of sale's local document-manager service beside its SAT device, on 127.0.0.1 over
// plain HTTP (the point of sale's SAT_IP and SAT_PORTA), with the SAT itself inside:
//
//   POST /ManagerAPIWeb/nfce/envia          the CF-e as TX2, URL-encoded as a whole
//        -> protocol|key|06000|description      (the key: model 59, the SAT's series, number)
//   GET  /ManagerAPIWeb/nfce/consultaoffline?consulta=sat&filtro=idintegracao=<id>
//        -> key|serie|status|number|yyyy-mm-dd|hhmmss|number|cnpj|value|description|protocol
//        or "Nenhum registro foi encontrado" when the SAT does not have the coupon
//   POST /ManagerAPIWeb/nfce/cancela         "chavenota=<key>", URL-encoded
//        -> protocol|07000|description, or protocol|07007|why it was refused
//   GET  /ManagerAPIWeb/nfce/imprime?ChaveNota=<key>&Url=1&ModoImpressao=PDF
//        -> the address of the coupon's PDF on this service (GET .../nfce/pdf/<key>.pdf)
//   GET  /ManagerAPIWeb/nfce/imprime?ChaveNota=<key>&Url=0&ModoImpressao=impressora[&Impressora=..]
//        -> "Impressão enviada" (the printer is kept)
//
// Every request needs the login cookie "ManagerAPIWeb=cnpj=..&grupo=..&usuario=..&senha=..;" of
// the options; another answers "EXCEPTION|EAutenticacao|...". A TX2 without the CF-e's required
// tags, an item or a payment, or whose payments do not cover the items, answers
// "EXCEPTION|ECFeInvalido|<what is wrong>". Replies use the options' delimiter.

#include <memory>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace hostsim {

class PdvLocalServiceSimulator {
public:
    struct Options {
        QString cnpj;  // the company the cookie must name (digits)
        QString grupo = QStringLiteral("KEVRA");
        QString usuario = QStringLiteral("kevra");
        QString senha;  // required
        QString delimitador = QStringLiteral("|");
        QString serieSat = QStringLiteral("900004019");
        // One line per request ("date method path?query"), without cookie or body; none when empty.
        QString arquivoLog;
    };

    struct Cupom {
        QString idIntegracao;
        QString chave;
        QString numero;
        QString status;  // 06000 authorised, 07000 cancelled
        QString data;    // yyyy-MM-dd
        QString hora;    // HHmmss
        QString valor;
        QStringList tx2;
    };

    struct Requisicao {
        QString metodo;
        QString caminho;
        QString consulta;  // raw
        QString corpo;     // decoded
        QString cookie;
    };

    explicit PdvLocalServiceSimulator(const Options& options);
    ~PdvLocalServiceSimulator();

    // Binds 127.0.0.1 (port 0: any free one) and serves on a thread of its own; returns the port.
    int start(int port = 0);
    void stop();
    int port() const;

    // The next sends answer this status and description instead of authorising.
    void recusarEnvios(const QString& status, const QString& descricao);
    // A coupon the SAT knows already, as if sent before.
    void registrarCupom(const Cupom& cupom);

    QList<Requisicao> requisicoes() const;
    QMap<QString, Cupom> cupons() const;  // by integration id
    QStringList impressoes() const;       // "<key> <printer>" of the printer requests

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace hostsim
