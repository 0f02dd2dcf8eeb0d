/*
 * Describes the trip-monitoring service to the SOAP layer and sends its two calls. Tables of field
 * letters are turned into type and operation descriptors, which a one-time registration stores in
 * process-wide registries. The proxy methods look the interface up there by name, fill an argument
 * set built from the operation's descriptor, and pass both to the HTTP client, whose reply is
 * unpacked into a Retorno2. Registration must therefore come before a call; the factory function
 * and the constructors of the data classes both see to it.
 */
#include "integrations/WSIntegracaoRavex.h"

#include <mutex>

#include "shared/InstallationSettings.h"

namespace WSIntegracaoRavex {

using soap::FieldInfo;
using soap::Occurrence;
using soap::XsdType;

namespace {

// Registration and both proxy calls use this same key, so the lookup depends on it staying
// identical in all three places.
const QString kInterface = QStringLiteral("SiviraFullWebServiceSoap");

// One row of the tables below: a field or parameter in compact form, expanded by campo().
struct Campo {
    const char* nome;
    char tipo;        // s string, b boolean, h short, B unsignedByte, i int, m decimal, t dateTime, L list
    char ocorrencia;  // o optional, n nillable, r required
    // Registered name of the element type, given for 'L' rows only; shorter rows leave it null.
    const char* item = nullptr;
};

// Expands one row into the descriptor the SOAP layer reads. Members of data types are built
// without a namespace, while operation parameters receive the interface's.
FieldInfo campo(const Campo& c, const QString& ns = QString()) {
    FieldInfo f;
    f.name = QString::fromLatin1(c.nome);
    switch (c.tipo) {
    case 'b': f.type = XsdType::Boolean; break;
    case 'h': f.type = XsdType::Short; break;
    case 'B': f.type = XsdType::UnsignedByte; break;
    case 'i': f.type = XsdType::Int; break;
    case 'm': f.type = XsdType::Decimal; break;
    case 't': f.type = XsdType::DateTime; break;
    case 'L': f.type = XsdType::List; break;
    // Takes 's' and also any letter not listed above, so a mistyped letter registers the field as
    // text without an error.
    default: f.type = XsdType::String; break;
    }
    if (c.item)
        f.typeName = QString::fromLatin1(c.item);
    // Only 'o' makes a field optional. Both 'n' and 'r' give Always and differ in nillable alone:
    // Serie ('n') becomes Always and nillable, QtdCaixas ('r') Always and not nillable.
    f.occurrence = c.ocorrencia == 'o' ? Occurrence::Optional : Occurrence::Always;
    f.nillable = c.ocorrencia == 'n';
    f.ns = ns;
    return f;
}

// Registers class T from its table. The field names repeat the properties T declares in the
// header, so a property added there needs a row here as well.
template <class T>
void tipo(const char* nome, const char* xml, std::initializer_list<Campo> campos) {
    soap::TypeInfo info;
    // Has to equal the text T's constructor passes to registered(), for example "Retorno2".
    info.name = QString::fromLatin1(nome);
    // A null xml leaves this empty; only Retorno2 passes a separate wire name.
    info.xmlName = xml ? QString::fromLatin1(xml) : QString();
    info.ns = serviceNamespace();
    for (const Campo& c : campos)
        info.fields << campo(c);
    // The factory is handed over here, not run. T's constructor calls RegisterTypes(), so creating
    // a T while registerAll() is still running would re-enter the same once_flag and deadlock.
    info.create = [] { return new T; };
    soap::TypeRegistry::registerType(std::move(info));
}

// Runs once, through RegisterTypes(). Types go from innermost to outermost, so Item, NotaFiscal
// and Entrega are already registered when a list row names them.
void registerAll() {
    // Sequencia is an unsigned byte here and quint8 in the class, so an item number must stay
    // within 0 to 255; the invoice and delivery sequences are 16-bit.
    tipo<Item>("Item", nullptr,
               {{"Sequencia", 'B', 'r'},
                {"Codigo", 's', 'o'},
                {"Descricao", 's', 'o'},
                {"Unidade", 's', 'o'},
                {"Quantidade", 'm', 'r'},
                {"ValorUnitario", 'm', 'r'},
                {"PesoUnitario", 'm', 'r'},
                {"PesoTotalBruto", 'm', 'r'},
                {"PesoTotalLiquido", 'm', 'r'},
                {"PesoLiquidoUnitario", 'm', 'r'},
                {"CubagemUnitaria", 'm', 'r'},
                {"Lote", 's', 'o'},
                {"ValidoAte", 't', 'n'},
                {"FabricadoEm", 't', 'n'},
                {"DiasValidade", 'i', 'r'}});
    tipo<NotaFiscal>("NotaFiscal", nullptr,
                     {{"Sequencia", 'h', 'r'},
                      {"Numero", 's', 'o'},
                      {"Serie", 'i', 'n'},
                      {"TipoOperacao", 's', 'o'},
                      {"Referencia", 's', 'o'},
                      {"EstimativaInicio", 't', 'r'},
                      {"EstimativaFim", 't', 'r'},
                      {"Peso", 'm', 'n'},
                      {"PesoLiquido", 'm', 'n'},
                      {"Cubagem", 'm', 'n'},
                      {"Valor", 'm', 'n'},
                      {"Observacoes", 's', 'o'},
                      {"CodigoVendedor", 's', 'o'},
                      {"CodigoPromotor", 's', 'o'},
                      {"CodigoSupervisor", 's', 'o'},
                      {"CodigoGerente", 's', 'o'},
                      {"IdVendedor", 's', 'o'},
                      {"NomeVendedor", 's', 'o'},
                      {"FoneVendedor", 's', 'o'},
                      {"EmailVendedor", 's', 'o'},
                      {"NomeSupervisor", 's', 'o'},
                      {"FoneSupervisor", 's', 'o'},
                      {"EmailSupervisor", 's', 'o'},
                      {"IdPromotor", 's', 'o'},
                      {"NomePromotor", 's', 'o'},
                      {"FonePromotor", 's', 'o'},
                      {"EmailPromotor", 's', 'o'},
                      {"IdGerente", 's', 'o'},
                      {"NomeGerente", 's', 'o'},
                      {"FoneGerente", 's', 'o'},
                      {"EmailGerente", 's', 'o'},
                      {"Itens", 'L', 'o', "Item"},
                      {"DivisaoEmpresarial", 'i', 'n'},
                      {"NumeroOrdem", 's', 'o'},
                      {"QtdCaixas", 'i', 'r'},
                      {"OrdemEspecial", 'b', 'r'},
                      {"NumeroPedido", 'i', 'n'}});
    tipo<Entrega>("Entrega", nullptr,
                  {{"Sequencia", 'h', 'r'},     {"Codigo", 's', 'o'},        {"Referencia", 's', 'o'},
                   {"Latitude", 'm', 'n'},      {"Longitude", 'm', 'n'},     {"EstimativaInicio", 't', 'r'},
                   {"EstimativaFim", 't', 'r'}, {"Peso", 'm', 'n'},          {"Cubagem", 'm', 'n'},
                   {"Valor", 'm', 'n'},         {"Endereco", 's', 'o'},      {"Bairro", 's', 'o'},
                   {"Cidade", 's', 'o'},        {"TipoCliente", 's', 'o'},   {"NotasFiscais", 'L', 'o', "NotaFiscal"},
                   {"QtdCaixas", 'i', 'r'},     {"TempoEntrega", 'i', 'n'},  {"IniRecebManha", 's', 'o'},
                   {"FimRecebManha", 's', 'o'}, {"IniRecebTarde", 's', 'o'}, {"FimRecebTarde", 's', 'o'}});
    tipo<Viagem>("Viagem", nullptr,
                 {{"Identificador", 's', 'o'},
                  {"EstimativaInicio", 't', 'r'},
                  {"EstimativaFim", 't', 'r'},
                  {"IdCliente", 'i', 'n'},
                  {"IdEmbarcador", 'i', 'n'},
                  {"IdUnidade", 'i', 'n'},
                  {"CNPJUnidade", 's', 'o'},
                  {"IdCooperativa", 'i', 'n'},
                  {"IdTransportadora", 'i', 'n'},
                  {"CodigoOrigem", 's', 'o'},
                  {"Origem", 's', 'o'},
                  {"CodigoDestino", 's', 'o'},
                  {"Destino", 's', 'o'},
                  {"TemperaturaMinima", 'i', 'n'},
                  {"TemperaturaMaxima", 'i', 'n'},
                  {"Produto", 's', 'o'},
                  {"Observacoes", 's', 'o'},
                  {"Motorista", 's', 'o'},
                  {"Placa", 's', 'o'},
                  {"FoneMotorista", 's', 'o'},
                  {"Tipo", 's', 'o'},
                  {"Peso", 'm', 'n'},
                  {"Valor", 'm', 'n'},
                  {"Cubagem", 'm', 'n'},
                  {"ViagemPrioritaria", 'i', 'r'},
                  {"Entregas", 'L', 'o', "Entrega"},
                  {"NumeroOrdemCarregamento", 's', 'o'},
                  {"QtdCaixas", 'i', 'r'},
                  {"PossuiOrdemEspecial", 'b', 'r'},
                  {"InicioCarregamento", 't', 'n'},
                  {"FimCarregamento", 't', 'n'},
                  {"InicioPreFrio", 't', 'n'}});
    // The registry and the C++ code say "Retorno2", the XML type is "Retorno"; operation results
    // must refer to the registry name.
    tipo<Retorno2>("Retorno2", "Retorno", {{"Id", 'i', 'r'}, {"Mensagem", 's', 'o'}, {"Identificador", 's', 'o'}});

    soap::InterfaceInfo intf;
    intf.name = kInterface;
    intf.ns = serviceNamespace();
    intf.soapActionPattern = QStringLiteral("{ns}/{op}");
    intf.style = soap::SoapStyle::DocumentLiteral;
    intf.encoding = "utf-8";
    // Appends one operation to intf. The result element is the operation name plus "Result", so
    // ImportarViagem answers in ImportarViagemResult, and each operation registered here returns a
    // Retorno2.
    auto operacao = [&](const char* nome, std::initializer_list<Campo> params) {
        soap::OperationInfo op;
        op.name = QString::fromLatin1(nome);
        for (const Campo& c : params)
            op.params << campo(c, intf.ns);
        op.resultElement = op.name + QStringLiteral("Result");
        op.resultNs = intf.ns;
        op.result.type = XsdType::Object;
        op.result.typeName = QStringLiteral("Retorno2");
        intf.operations << op;
    };
    // Campo has no letter for a single object, so the trip parameter is built by hand.
    FieldInfo viagem;
    operacao("ImportarViagem", {{"Login", 's', 'o'}, {"Senha", 's', 'o'}});
    viagem.name = QStringLiteral("Viagem");
    viagem.type = XsdType::Object;
    viagem.typeName = QStringLiteral("Viagem");
    viagem.ns = intf.ns;
    // last() is ImportarViagem only until the next operacao() call; moved below that call, the
    // trip would be attached to CancelarViagem.
    intf.operations.last().params << viagem;
    operacao("CancelarViagem", {{"Login", 's', 'o'},
                                {"Senha", 's', 'o'},
                                {"IdViagem", 'i', 'r'},
                                {"Identificador", 's', 'o'},
                                {"Cnpj", 's', 'o'},
                                {"Anomalia", 's', 'o'}});
    // intf is moved away, so both operations must be complete by this point.
    soap::InvokableRegistry::registerInterface(std::move(intf));
}

}  // namespace

// Builds the text from the settings on each call. The registered descriptors keep the value read
// at registration, while the factory function below asks again for every proxy.
QString serviceNamespace() {
    return QStringLiteral("http://") +
           InstallationSettings::integrationSetting(QStringLiteral("RavexHost"),
                                                    QStringLiteral("ws.sivirafull.com.br")) +
           QStringLiteral("/sivirafull/Service.asmx");
}

void RegisterTypes() {
    static std::once_flag once;
    // Concurrent first callers wait until registration ends. If registerAll() throws, the flag
    // stays unset and the next call tries again.
    std::call_once(once, registerAll);
}

// rio_ is the client used for calls and must not be null; owned_ is set only when the proxy is to
// delete it. A client passed without owned_ has to outlive the proxy.
SiviraFullWebServiceSoap::SiviraFullWebServiceSoap(soap::THTTPRIO* rio, std::unique_ptr<soap::THTTPRIO> owned)
    : rio_(rio), owned_(std::move(owned)) {}

SiviraFullWebServiceSoap::~SiviraFullWebServiceSoap() = default;

// The reply object passes to the caller.
std::unique_ptr<Retorno2> SiviraFullWebServiceSoap::ImportarViagem(const QString& Login, const QString& Senha,
                                                                   const Viagem* viagem) {
    const soap::InterfaceInfo& intf = soap::InvokableRegistry::find(kInterface);
    // Argument names must be spelled as in registerAll(), since the set is built from that
    // operation's descriptor.
    soap::TSoapArguments args(intf.operation(QStringLiteral("ImportarViagem")));
    args.setText(QStringLiteral("Login"), Login);
    args.setText(QStringLiteral("Senha"), Senha);
    args.setObject(QStringLiteral("Viagem"), viagem);
    return rio_->Invoke(intf, args).object<Retorno2>();
}

// Works like ImportarViagem, but with plain values only. The numeric IdViagem and the text
// Identificador are both passed on as given; no choice between them is made here.
std::unique_ptr<Retorno2> SiviraFullWebServiceSoap::CancelarViagem(const QString& Login, const QString& Senha,
                                                                   int IdViagem, const QString& Identificador,
                                                                   const QString& Cnpj, const QString& Anomalia) {
    const soap::InterfaceInfo& intf = soap::InvokableRegistry::find(kInterface);
    soap::TSoapArguments args(intf.operation(QStringLiteral("CancelarViagem")));
    args.setText(QStringLiteral("Login"), Login);
    args.setText(QStringLiteral("Senha"), Senha);
    args.setInteger(QStringLiteral("IdViagem"), IdViagem);
    args.setText(QStringLiteral("Identificador"), Identificador);
    args.setText(QStringLiteral("Cnpj"), Cnpj);
    args.setText(QStringLiteral("Anomalia"), Anomalia);
    return rio_->Invoke(intf, args).object<Retorno2>();
}

std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool usarWSDL, const QString& endereco,
                                                                      soap::THTTPRIO* rio) {
    // Needed before the proxy is used: CancelarViagem looks up the interface without first
    // creating any of the data classes, so nothing else would guarantee the registration.
    RegisterTypes();
    const QString n = serviceNamespace();
    // n serves both as namespace and as the default service address, and n plus "?WSDL" as the
    // default in description mode.
    soap::ProxyBinding b =
        soap::BindProxy(rio, usarWSDL, endereco, n, n + QStringLiteral("?WSDL"), QStringLiteral("SiviraFullWebService"),
                        QStringLiteral("SiviraFullWebServiceSoap12"));
    // b.owned carries the client's ownership, if there is any, into the proxy; b.rio is the plain
    // pointer the calls go through.
    return std::make_unique<SiviraFullWebServiceSoap>(b.rio, std::move(b.owned));
}

}  // namespace WSIntegracaoRavex
