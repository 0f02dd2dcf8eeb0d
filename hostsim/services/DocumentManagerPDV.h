#pragma once

// The document manager's point-of-sale coupons (requests under /ManagerAPIWeb/nfce/ and the
// print manager): each coupon comes as TX2 text in a lot, is written as an NFC-e (model 65) by
// the NF-e component's writer, signed with the issuer's certificate and judged by a simulated
// authority: authorised (nfeProc with its protocol), rejected by script, only received (a
// resolve then authorises it) or, in the off-line contingency mode ("10"), registered. It answers
// consults by key with the fields the request's Campos name, resolve, discard, cancellation,
// e-mail, printing (its own printer, its print manager or a PDF address), number-range
// invalidation, status and mode requests in the service's delimited text.

#include <functional>
#include <map>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hostsim {

class ServicoPDVSimulado {
public:
    struct Cupom {
        QString chave;
        QString cnpj;
        QString numero;
        QString serie;
        QString lote;
        QString situacao;  // AUTORIZADA, REJEITADA, ENVIADA, REGISTRADA, CANCELADA
        QString cstat;
        QString motivo;
        QString protocolo;
        QString dataAutorizacao;
        QString xml;
        QString protocoloCancelamento;
        QString dataCancelamento;
    };

    // assinar signs the element of an XML text (the identity when the service has no
    // certificate); protocolo gives the next protocol number; autorizar fills an authorised
    // coupon's protocol, date and nfeProc from its key and signed XML, as the service's notes
    // are authorised.
    ServicoPDVSimulado(const QString& delimitador, int ambiente,
                       std::function<QString(const QString&, const QString&)> assinar,
                       std::function<QString()> protocolo, std::function<void(Cupom&, const QString&)> autorizar);

    // One request: operacao is the path after "/ManagerAPIWeb/nfce/" ("printmanager" for the
    // print manager), consulta and corpo raw.
    QString atender(const QString& metodo, const QString& operacao, const QString& consulta, const QString& corpo,
                    const QString& cnpj, int porta, int& status);
    // The PDF of the coupon of that key; empty when there is none.
    QByteArray pdf(const QString& chave) const;

    // Scripts for the tests and the demo.
    QString rejeicaoStatus, rejeicaoMotivo;  // the next sends are rejected with these
    bool adiar = false;                      // sends are only received; a resolve authorises
    bool numeracaoAutomatica = false;
    QString erroResolve;                 // "Class message": the next resolves fail with it
    bool recusarCancelamento = false;    // cancellations are refused (the coupon stays authorised)
    bool autorizarSemProtocolo = false;  // a faulty service: authorised coupons lack their protocol
    QString modo = QStringLiteral("1");  // "1" normal, "FSDA", "10" off-line contingency

    std::map<QString, Cupom> cupons;  // by key
    QStringList emails;               // "address;key"
    QStringList impressoes;           // "printer;key" (the print manager: "printmanager;key")
    QStringList inutilizacoes;        // "serie;ini;fin"

private:
    QString erro(const QString& classe, const QString& mensagem) const;
    QString envio(const QString& arquivo, const QString& cnpj);
    QString consulta(const QString& consultaBruta, const QString& cnpj) const;
    Cupom* achar(const QString& chave, const QString& cnpj);

    QString d_;
    int ambiente_;
    std::function<QString(const QString&, const QString&)> assinar_;
    std::function<QString()> protocolo_;
    std::function<void(Cupom&, const QString&)> autorizar_;
};

}  // namespace hostsim
