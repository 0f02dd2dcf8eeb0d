/*
 * Describes the insurer's SOAP port type to the runtime and forwards its operations as lists of
 * texts. RegisterTypes builds the description once; the proxy's public methods put usuario, senha
 * and codatm before their own data and hand the list to call, which pairs it by position with the
 * registered parameters and returns the answer's text. Because the pairing is positional, the
 * order given at registration and the order used in a method must change together.
 * GetATMWebSvrPortType makes the proxy, bound to the caller's client or to a new one that the
 * proxy owns.
 */
#include "integrations/U_AverbacaoSeguroATM.h"

#include <mutex>

#include "shared/InstallationSettings.h"

namespace U_AverbacaoSeguroATM {

namespace {

// RegisterTypes stores the interface under this name and call looks it up by the same constant, so
// the two cannot drift apart.
const QString kInterface = QStringLiteral("ATMWebSvrPortType");
const QString kNamespace = QStringLiteral("urn:ATMWebSvr");

// The order is part of the contract with averbaATM's callers: the three credentials come first, so
// dados[0] fills Serie at parameter index 3 and dados[45] fills TipoDeViagem at index 48.
// Inserting or moving a name shifts the values that follow it.
const char* const kAverbaATM[] = {"Serie",
                                  "Numero",
                                  "UFOrigem",
                                  "UFDestino",
                                  "Urbano",
                                  "TipoMercadoria",
                                  "ValorMercadoria",
                                  "Placa",
                                  "CodigoLiberacao",
                                  "CPFMotorista",
                                  "CNPJEmissor",
                                  "OCD",
                                  "IC",
                                  "RI",
                                  "TranspProprio",
                                  "DataEmissao",
                                  "TipoDocto",
                                  "TipoTransporte",
                                  "TipoMovimento",
                                  "TaxaRCFDC",
                                  "PercursoComplementar",
                                  "PercursoComplementarTransporte",
                                  "PercursoComplementarUFOrigem",
                                  "PercursoComplementarUFDestino",
                                  "RGMotorista",
                                  "Ramo",
                                  "Filial",
                                  "Rastreado",
                                  "Escolta",
                                  "Observacoes",
                                  "ValorContainner",
                                  "ValorAcessorios",
                                  "MeiosProprios",
                                  "DataEmbarque",
                                  "ValorFrete",
                                  "ValorDespesas",
                                  "ValorImpostos",
                                  "ValorLucrosEsperados",
                                  "ValorAvarias",
                                  "CodigoDaMercadoria",
                                  "HoraEmbarque",
                                  "CEPOrigem",
                                  "CEPDestino",
                                  "CNPJDDR",
                                  "MercadoriaNova",
                                  "TipoDeViagem"};

// Builds one operation whose parameters and result are all strings. The credentials are prepended
// in reverse, so {"xmlCTe"} ends up as usuario, senha, codatm, xmlCTe, the order in which the
// proxy methods list their values.
soap::OperationInfo operation(const char* name, QStringList params) {
    soap::OperationInfo op;
    op.name = QString::fromLatin1(name);
    params.prepend(QStringLiteral("codatm"));
    params.prepend(QStringLiteral("senha"));
    params.prepend(QStringLiteral("usuario"));
    for (const QString& p : params) {
        soap::FieldInfo f;
        f.name = p;
        f.type = soap::XsdType::String;
        op.params << f;  // unqualified, as RPC/encoded parts are
    }
    op.result.type = soap::XsdType::String;
    return op;
}

}  // namespace

QString defaultAddress() {
    // Read again for each proxy that GetATMWebSvrPortType makes, not captured when the interface
    // is registered.
    return InstallationSettings::integrationSetting(QStringLiteral("SeguroATMEndereco"),
                                                    QStringLiteral("https://webserver.averba.com.br/index.soap"));
}

void RegisterTypes() {
    static std::once_flag once;
    // Concurrent first callers wait here until the registration has finished, so none of them goes
    // on to look up an interface that is not there yet. If the lambda throws, the next caller runs
    // it again.
    std::call_once(once, [] {
        soap::InterfaceInfo intf;
        intf.name = kInterface;
        intf.ns = kNamespace;
        intf.soapActionPattern = QStringLiteral("urn:ATMWebSvr#{op}");
        intf.style = soap::SoapStyle::RpcEncoded;
        intf.encoding = "ISO-8859-1";
        intf.operations << operation("averbaCTe", {QStringLiteral("xmlCTe")})
                        << operation("averbaCTe20", {QStringLiteral("xmlCTe")})
                        << operation("averbaNFe", {QStringLiteral("xmlNFe")})
                        << operation("averbaNFe20", {QStringLiteral("xmlNFe")});
        QStringList atm;
        for (const char* p : kAverbaATM)
            atm << QString::fromLatin1(p);
        intf.operations << operation("averbaATM", atm) << operation("listaErros", {})
                        << operation("AddBackMail",
                                     {QStringLiteral("aplicacao"), QStringLiteral("assunto"),
                                      QStringLiteral("remetentes"), QStringLiteral("destinatarios"),
                                      QStringLiteral("corpo"), QStringLiteral("chave"), QStringLiteral("chaveresp")});
        soap::InvokableRegistry::registerInterface(std::move(intf));
    });
}

// Calls go through rio_, while owned_ only governs lifetime. With owned left null the client
// belongs to the caller and must outlive the proxy; with it set, both are expected to refer to the
// same client.
ATMWebSvrPortType::ATMWebSvrPortType(soap::THTTPRIO* rio, std::unique_ptr<soap::THTTPRIO> owned)
    : rio_(rio), owned_(std::move(owned)) {}

ATMWebSvrPortType::~ATMWebSvrPortType() = default;

// Registers first because a proxy can also be built through the public constructor, without the
// factory. The loop follows the operation's parameters, not the values: a list that is too short
// sends empty texts for the rest, since QStringList::value returns an empty string out of range,
// and surplus values are dropped.
QString ATMWebSvrPortType::call(const QString& operationName, const QStringList& values) {
    RegisterTypes();
    const soap::InterfaceInfo& intf = soap::InvokableRegistry::find(kInterface);
    const soap::OperationInfo& op = intf.operation(operationName);
    soap::TSoapArguments args(op);
    for (int i = 0; i < op.params.size(); ++i)
        args.setText(op.params[i].name, values.value(i));
    return rio_->Invoke(intf, args).text();
}

QString ATMWebSvrPortType::averbaCTe(const QString& usuario, const QString& senha, const QString& codatm,
                                     const QString& xmlCTe) {
    return call(QStringLiteral("averbaCTe"), {usuario, senha, codatm, xmlCTe});
}

QString ATMWebSvrPortType::averbaCTe20(const QString& usuario, const QString& senha, const QString& codatm,
                                       const QString& xmlCTe) {
    return call(QStringLiteral("averbaCTe20"), {usuario, senha, codatm, xmlCTe});
}

QString ATMWebSvrPortType::averbaNFe(const QString& usuario, const QString& senha, const QString& codatm,
                                     const QString& xmlNFe) {
    return call(QStringLiteral("averbaNFe"), {usuario, senha, codatm, xmlNFe});
}

QString ATMWebSvrPortType::averbaNFe20(const QString& usuario, const QString& senha, const QString& codatm,
                                       const QString& xmlNFe) {
    return call(QStringLiteral("averbaNFe20"), {usuario, senha, codatm, xmlNFe});
}

QString ATMWebSvrPortType::averbaATM(const QString& usuario, const QString& senha, const QString& codatm,
                                     const QStringList& dados) {
    // The list is passed on without a length check, so the caller must give one entry per shipment
    // field and use an empty text for a field it has no value for; leaving one out would move the
    // later ones.
    return call(QStringLiteral("averbaATM"), QStringList{usuario, senha, codatm} + dados);
}

QString ATMWebSvrPortType::listaErros(const QString& usuario, const QString& senha, const QString& codatm) {
    return call(QStringLiteral("listaErros"), {usuario, senha, codatm});
}

QString ATMWebSvrPortType::AddBackMail(const QString& usuario, const QString& senha, const QString& codatm,
                                       const QStringList& dados) {
    // With the seven texts of dados the operation has ten parameters, aplicacao being the fourth.
    return call(QStringLiteral("AddBackMail"), QStringList{usuario, senha, codatm} + dados);
}

std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool usarWSDL, const QString& endereco, soap::THTTPRIO* rio) {
    RegisterTypes();
    // The setting's address serves twice: as the fallback for an empty endereco and as the base of
    // the description address used with usarWSDL.
    const QString address = defaultAddress();
    soap::ProxyBinding b =
        soap::BindProxy(rio, usarWSDL, endereco, address, address + QStringLiteral("?wsdl/averbaCTeRequest"),
                        QStringLiteral("ATMWebSvr"), QStringLiteral("ATMWebSvrPort"));
    // The plain pointer stays valid when ownership moves, because moving a unique_ptr does not
    // relocate the client it holds.
    return std::make_unique<ATMWebSvrPortType>(b.rio, std::move(b.owned));
}

}  // namespace U_AverbacaoSeguroATM
