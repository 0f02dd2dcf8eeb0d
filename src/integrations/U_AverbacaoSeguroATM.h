#pragma once

// Client of the cargo insurer's registration service ATM (port type ATMWebSvrPortType):
// RPC/encoded SOAP in ISO-8859-1, every parameter and answer a text. The endpoint is an
// installation setting ([Integracoes] SeguroATMEndereco).

#include <memory>

#include <QString>
#include <QStringList>

#include "platform/soap/THTTPRIO.h"

namespace U_AverbacaoSeguroATM {

QString defaultAddress();
// Registers the port type with the SOAP runtime (once per process).
void RegisterTypes();

class ATMWebSvrPortType {
public:
    explicit ATMWebSvrPortType(soap::THTTPRIO* rio, std::unique_ptr<soap::THTTPRIO> owned = nullptr);
    ~ATMWebSvrPortType();

    QString averbaCTe(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlCTe);
    QString averbaCTe20(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlCTe);
    QString averbaNFe(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlNFe);
    QString averbaNFe20(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlNFe);
    // The 46 shipment texts in the operation's order, after the three credentials.
    QString averbaATM(const QString& usuario, const QString& senha, const QString& codatm, const QStringList& dados);
    QString listaErros(const QString& usuario, const QString& senha, const QString& codatm);
    // aplicacao, assunto, remetentes, destinatarios, corpo, chave, chaveresp.
    QString AddBackMail(const QString& usuario, const QString& senha, const QString& codatm, const QStringList& dados);

    soap::THTTPRIO& rio() { return *rio_; }

private:
    QString call(const QString& operation, const QStringList& values);
    soap::THTTPRIO* rio_;
    std::unique_ptr<soap::THTTPRIO> owned_;
};

// Without an address, the setting's (with usarWSDL the description address, service
// "ATMWebSvr", port "ATMWebSvrPort"; nothing is fetched). Without a client a new one is made
// and dies with the proxy.
std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool usarWSDL = false, const QString& endereco = QString(),
                                                        soap::THTTPRIO* rio = nullptr);

}  // namespace U_AverbacaoSeguroATM
