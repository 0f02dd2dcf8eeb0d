/*
 * Describes a SOAP service in tables and calls it through a proxy class. RegisterTypes fills the
 * shared type and interface registries once, and GetISMP runs it before it binds a proxy to an
 * address. A proxy method finds its operation in the registry, sets the arguments by name, sends
 * them and turns the reply into an object. Some replies have a C++ class of their own; the others
 * come back as a plain TRemotable built from the registered description. The strings in the tables
 * are names on the wire, so the compiler does not check them.
 */
#include "integrations/ApisulLogProd.h"

#include <mutex>

#include "platform/rtl/Exception.h"
#include "shared/InstallationSettings.h"

namespace ApisulLogProd {

using soap::FieldInfo;
using soap::TypeInfo;
using soap::XsdType;

namespace {

// The key under which registerPortType stores the interface and by which the calls find it again.
const QString kInterface = QStringLiteral("ISMP");

// The fallback is handed to the settings lookup together with the key, so namespaces and address
// can differ from one installation to another.
QString setting(const char* key, const char* fallback) {
    return InstallationSettings::integrationSetting(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

struct Campo {
    const char* nome;
    char tipo;  // s string, b boolean, h short, B unsignedByte, i int, l long, d double, m decimal, t dateTime, o
                // object, L list
    bool nillable;
    // Stays null for plain values. Otherwise it is the name of another registered type, given as
    // text, so a misspelling still compiles.
    const char* tipoDe = nullptr;  // object / list item type
};

// Case matters: 'b' is Boolean and 'B' UnsignedByte, 'l' is Long and 'L' List. The letter 's' has
// no case of its own and falls to the default, as an unknown letter would.
XsdType xsd(char c) {
    switch (c) {
    case 'b': return XsdType::Boolean;
    case 'h': return XsdType::Short;
    case 'B': return XsdType::UnsignedByte;
    case 'i': return XsdType::Int;
    case 'l': return XsdType::Long;
    case 'd': return XsdType::Double;
    case 'm': return XsdType::Decimal;
    case 't': return XsdType::DateTime;
    case 'o': return XsdType::Object;
    case 'L': return XsdType::List;
    default: return XsdType::String;
    }
}

// Registers one wire type with its name, namespace, base type and own fields, in the order of the
// table. T is the C++ class to create for it. With the default void no factory is set, and the
// type is known by its description alone. Inherited fields are not repeated here; the base is
// given by name.
template <class T = void>
void tipo(const char* nome, const QString& model, const char* base, std::initializer_list<Campo> campos) {
    TypeInfo info;
    info.name = QString::fromLatin1(nome);
    info.ns = dataContractNamespace(model);
    info.base = base ? QString::fromLatin1(base) : QString();
    for (const Campo& c : campos) {
        FieldInfo f;
        f.name = QString::fromLatin1(c.nome);
        f.type = xsd(c.tipo);
        f.nillable = c.nillable;
        if (c.tipoDe)
            f.typeName = QString::fromLatin1(c.tipoDe);
        info.fields << f;
    }
    // Has to be a compile-time test, because new void would not compile for the types that have no
    // class.
    if constexpr (!std::is_void_v<T>)
        info.create = [] { return new T; };
    // Moved into the registry, so info must not be used after this.
    soap::TypeRegistry::registerType(std::move(info));
}

constexpr bool S = true;   // nillable
constexpr bool N = false;  // not nillable

void registerWireTypes() {
    const QString& M = kModelo;
    const QString& C = kChamada;
    const QString& R = kRetornoIntegracao;
    const QString& MR = kRetornoModelo;

    // Has no fields, but is registered because many of the types below name it as their base.
    tipo("BaseModeloIntegracao", M, nullptr, {});
    // A row reads as name, type letter, nillable and item type: EmitenteCNPJ is a nillable string,
    // and IdTipoComunicacao is an unsigned byte that is not nillable. The fourth value is left out
    // for plain types.
    tipo<RastreadorModeloIntegracao>("RastreadorModeloIntegracao", M, "BaseModeloIntegracao",
                                     {{"EmitenteCNPJ", 's', S},
                                      {"EquipamentoMovel", 'b', N},
                                      {"IdFabricante", 'i', N},
                                      {"IdRastreador", 'i', N},
                                      {"IdTipoComunicacao", 'B', N},
                                      {"Numero", 's', S}});
    // Rastreadores shows the four-value form: 'L' makes it a list, and the last value names the
    // type of its items.
    tipo<VeiculoModeloIntegracao>("VeiculoModeloIntegracao", M, "BaseModeloIntegracao",
                                  {{"ANTT", 's', S},
                                   {"Altura", 'i', S},
                                   {"AnoFabricacao", 'h', S},
                                   {"AnoModelo", 'h', S},
                                   {"Autonomo", 'b', N},
                                   {"Capacidade", 'i', S},
                                   {"Chassi", 's', S},
                                   {"Emblemado", 'b', N},
                                   {"EmitenteCNPJ", 's', S},
                                   {"Frota", 's', S},
                                   {"IdCor", 'h', S},
                                   {"IdPerfil", 'h', S},
                                   {"IdTipoClassificacao", 'h', N},
                                   {"IdTipoCombustivel", 'h', S},
                                   {"IdTipoFaturamento", 'B', S},
                                   {"IdVeiculo", 'i', N},
                                   {"Largura", 'i', S},
                                   {"Marca", 's', S},
                                   {"Modelo", 's', S},
                                   {"Observacao", 's', S},
                                   {"Placa", 's', S},
                                   {"Profundidade", 'i', S},
                                   {"Rastreadores", 'L', S, "RastreadorModeloIntegracao"},
                                   {"Renavam", 's', S},
                                   {"TipoVeiculo", 's', S},
                                   {"VelocidadeMedia", 'h', S}});
    tipo<MotoristaModeloIntegracao>("MotoristaModeloIntegracao", M, "BaseModeloIntegracao",
                                    {{"Ativo", 'b', N},
                                     {"DataInclusao", 't', S},
                                     {"IdMotorista", 'i', N},
                                     {"IdPais", 'i', S},
                                     {"IdTipoDocumento", 'h', N},
                                     {"IdTipoMotorista", 'h', N},
                                     {"Nome", 's', S},
                                     {"NumeroDocumento", 's', S},
                                     {"Sobrenome", 's', S}});
    // ValorCarga uses 'm' for Decimal, whereas the coordinates further down use 'd' for Double.
    tipo<SMPPontoCargaModeloIntegracao>("SMPPontoCargaModeloIntegracao", M, "BaseModeloIntegracao",
                                        {{"CNPJRemetente", 's', S},
                                         {"IdEmitente", 'i', N},
                                         {"IdProjeto", 'i', N},
                                         {"IdSMPPonto", 'l', N},
                                         {"IdTipoCarga", 'i', N},
                                         {"Projeto", 's', S},
                                         {"TipoCarga", 's', S},
                                         {"ValorCarga", 'm', N}});
    // ListDocumentoSMP has its own type as item, so a document can hold further documents. This
    // works because the item type is only a name and need not be registered yet.
    tipo<SMPPontoDocumentoSMPModeloIntegracao>("SMPPontoDocumentoSMPModeloIntegracao", M, "BaseModeloIntegracao",
                                               {{"Documento", 's', S},
                                                {"IdTipoDocumentoSMP", 'B', N},
                                                {"ListDocumentoSMP", 'L', S, "SMPPontoDocumentoSMPModeloIntegracao"},
                                                {"Valor", 'm', N}});
    tipo<Coordenada>("Coordenada", M, nullptr, {{"Latitude", 'd', N}, {"Longitude", 'd', N}});
    // An initializer_list only points at its rows. As a named variable it keeps them alive until
    // the function ends, which is enough because tipo copies what it needs into the registered
    // description.
    const std::initializer_list<Campo> ponto = {{"Apelido", 's', S},
                                                {"ApelidoRota", 's', S},
                                                {"CEP", 's', S},
                                                {"CNPJ", 's', S},
                                                {"Cargas", 'L', S, "SMPPontoCargaModeloIntegracao"},
                                                {"Cidade", 's', S},
                                                {"CodigoIBGECidade", 'i', S},
                                                {"Coordenadas", 'L', S, "Coordenada"},
                                                {"Documentos", 'L', S, "SMPPontoDocumentoSMPModeloIntegracao"},
                                                {"Endereco", 's', S},
                                                {"Estado", 's', S},
                                                {"IdPontoGeografico", 'i', S},
                                                {"IdSMPPonto", 'l', N},
                                                {"IdTipoPontoSMP", 'B', N},
                                                {"Identificador", 's', S},
                                                {"JanelaFinal", 't', S},
                                                {"JanelaInicial", 't', S},
                                                {"NomeRota", 's', S},
                                                {"Pais", 's', S},
                                                {"PrevisaoChegada", 't', S},
                                                {"Raio", 'i', S},
                                                {"Telefone", 's', S},
                                                {"TempoPermanencia", 'i', S}};
    tipo<SMPPontoModeloIntegracao>("SMPPontoModeloIntegracao", M, "BaseModeloIntegracao", ponto);
    // The request that ties the earlier types together: its lists hold drivers, points, trackers
    // and vehicles by the type names registered above.
    tipo<SMPModeloIntegracao>("SMPModeloIntegracao", M, "BaseModeloIntegracao",
                              {{"AnoSMP", 'h', N},
                               {"CNPJEmbarcador", 's', S},
                               {"CNPJTransportadora", 's', S},
                               {"DataInicioViagem", 't', N},
                               {"DocumentoControle", 's', S},
                               {"IdEmitenteEmbarcador", 'i', N},
                               {"IdEmitenteTransportadora", 'i', N},
                               {"IdRota", 'i', S},
                               {"IdSMP", 'l', N},
                               {"IdTipoOperacao", 'h', N},
                               {"Manifesto", 's', S},
                               {"Motoristas", 'L', S, "MotoristaModeloIntegracao"},
                               {"NomeRota", 's', S},
                               {"NomeSolicitante", 's', S},
                               {"NumeroSMP", 'i', N},
                               {"Observacao", 's', S},
                               {"Pontos", 'L', S, "SMPPontoModeloIntegracao"},
                               {"Rastreadores", 'L', S, "RastreadorModeloIntegracao"},
                               {"Status", 's', S},
                               {"Veiculos", 'L', S, "VeiculoModeloIntegracao"}});
    // Searching takes the id as well as the year and number, while the cancel type below has the
    // year and number only.
    tipo<BuscaSMPModeloIntegracao>("BuscaSMPModeloIntegracao", C, nullptr,
                                   {{"AnoSMP", 'h', N}, {"IdSMP", 'l', N}, {"NumeroSMP", 'i', N}});
    tipo<CancelaSMPModeloIntegracao>("CancelaSMPModeloIntegracao", C, nullptr,
                                     {{"AnoSMP", 'h', N}, {"NumeroSMP", 'i', N}});
    tipo<RetornoMensagem>("RetornoMensagem", MR, nullptr, {{"Codigo", 'i', N}, {"Mensagem", 's', S}});
    tipo<RetornoModelo>("RetornoModelo", MR, nullptr,
                        {{"MensagensErro", 'L', S, "RetornoMensagem"}, {"TransacaoOk", 'b', N}});
    // Replies build up in layers. RetornoModelo carries TransacaoOk and the errors, this type adds
    // warnings and success messages, and RetornoInsereSMP adds the numbers of the new record. A
    // field added to a lower layer therefore reaches the types above it.
    tipo<RetornoMensagemModelo>(
        "RetornoMensagemModelo", MR, "RetornoModelo",
        {{"MensagensAviso", 'L', S, "RetornoMensagem"}, {"MensagensSucesso", 'L', S, "RetornoMensagem"}});
    tipo<RetornoInsereSMP>("RetornoInsereSMP", R, "RetornoMensagemModelo",
                           {{"AnoSMP", 'h', N}, {"IdSMP", 'l', N}, {"NumeroSMP", 'i', N}});
    // Here 'o' means one nested object, not a list, so the reply holds at most a single SMP.
    tipo<RetornoBuscaSMP>("RetornoBuscaSMP", R, "RetornoModelo", {{"SMP", 'o', S, "SMPModeloIntegracao"}});
    tipo<RetornoCancelaSMP>("RetornoCancelaSMP", R, "RetornoModelo", {{"SMPCancelada", 'b', N}});

    // The further operations' types.
    tipo("SMPResumidaModeloIntegracao", M, nullptr,
         {{"CNPJTransportadora", 's', S},
          {"DataInicioViagem", 't', N},
          {"DocumentoControle", 's', S},
          {"Frota", 's', S},
          {"NumeroSMP", 'i', N},
          {"Placa", 's', S},
          {"Status", 's', S}});
    // No C++ class is given from the previous type onwards, so these are handled through their
    // descriptions. This is the type name that BuscaListaSMP passes to generic.
    tipo("RetornoBuscaListaSMP", R, "RetornoModelo", {{"ListaResumidaSMPs", 'L', S, "SMPResumidaModeloIntegracao"}});
    // Adds nothing to its base, and InserePontoSMP reads the reply straight into a
    // RetornoMensagemModelo.
    tipo("RetornoInserePontoSMP", R, "RetornoMensagemModelo", {});
    // Has the same two fields as the cancel type but needs its own name, since the operation table
    // refers to it by that name.
    tipo("FinalizaSMPModeloIntegracao", C, nullptr, {{"AnoSMP", 'h', N}, {"NumeroSMP", 'i', N}});
    tipo("RetornoFinalizaSMP", R, "RetornoModelo", {{"SMPFinalizada", 'b', N}});
    tipo("BuscaTiposCargaModeloIntegracao", C, nullptr, {{"TipoCarga", 's', S}});
    // Differs from the type above by one letter. The plural one belongs to the operation that
    // returns a list, this one to the operation that returns a single object.
    tipo("BuscaTipoCargaModeloIntegracao", C, nullptr, {{"TipoCarga", 's', S}});
    tipo("TipoCargaModeloIntegracao", M, nullptr, {{"IdTipoCarga", 'i', N}, {"TipoCarga", 's', S}});
    tipo("RetornoBuscaTiposCarga", R, "RetornoModelo", {{"TiposCarga", 'L', S, "TipoCargaModeloIntegracao"}});
    tipo("RetornoBuscaTipoCarga", R, "RetornoModelo", {{"TipoCarga", 'o', S, "TipoCargaModeloIntegracao"}});
    // Sits in a namespace of its own, although the type below that lists it as item belongs to the
    // one in C.
    tipo("FiltroBuscaSMPPlanoViagem", kFiltroPlanoViagem, nullptr, {{"AnoSMP", 'h', N}, {"NumeroSMP", 'i', N}});
    tipo("BuscaSMPPlanoViagemModeloIntegracao", C, nullptr,
         {{"BuscaSMPPlanoViagem", 'L', S, "FiltroBuscaSMPPlanoViagem"}});
    tipo("SMPPlanoViagemPontoInteresseModeloIntegracao", M, nullptr,
         {{"Cidade", 's', S}, {"Endereco", 's', S}, {"Identificador", 's', S}, {"Tipo", 's', S}, {"UF", 's', S}});
    // PrevisaoChegada is not nillable here, unlike the field of the same name in the point type.
    tipo("SMPPlanoViagemModeloIntegracao", M, nullptr,
         {{"AnoSMP", 'h', N},
          {"DescricaoRota", 's', S},
          {"DocumentoControle", 's', S},
          {"Embarcador", 's', S},
          {"LocalizacaoDestino", 's', S},
          {"LocalizacaoOrigem", 's', S},
          {"Motoristas", 'L', S, "MotoristaModeloIntegracao"},
          {"NumeroSMP", 'i', N},
          {"ObservacaoSMP", 's', S},
          {"OrientacoesGerais", 's', S},
          {"Pontos", 'L', S, "SMPPontoModeloIntegracao"},
          {"PontosInteresse", 'L', S, "SMPPlanoViagemPontoInteresseModeloIntegracao"},
          {"PrevisaoChegada", 't', N},
          {"PrevisaoInicio", 't', N},
          {"TipoOperacao", 's', S},
          {"Transportador", 's', S},
          {"Veiculos", 'L', S, "VeiculoModeloIntegracao"}});
    tipo("RetornoBuscaSMPPlanoViagem", R, "RetornoModelo",
         {{"ListaSMPPlanoViagem", 'L', S, "SMPPlanoViagemModeloIntegracao"}});
    tipo("PreSMPCarregamentoModeloIntegracao", M, "BaseModeloIntegracao",
         {{"AnoSMP", 'h', N},
          {"CNPJEmbarcador", 's', S},
          {"CNPJTransportadora", 's', S},
          {"DataInicioCarregamento", 't', N},
          {"DocumentoControle", 's', S},
          {"IdTipoOperacao", 'h', N},
          {"NumeroSMP", 'i', N},
          {"Pontos", 'L', S, "SMPPontoModeloIntegracao"},
          {"Veiculos", 'L', S, "VeiculoModeloIntegracao"}});
    tipo("RetornoAtualizaPreSMPCarregamento", R, "RetornoMensagemModelo", {{"AnoSMP", 'h', N}, {"NumeroSMP", 'i', N}});
    // Takes the whole field list of SMPPontoModeloIntegracao through its base and adds only
    // StatusPonto. A change to the shared point fields therefore changes this type too.
    tipo("SMPPontoReprogramacaoModeloIntegracao", M, "SMPPontoModeloIntegracao", {{"StatusPonto", 'i', N}});
    tipo("ReprogramaSMPModeloIntegracao", M, "BaseModeloIntegracao",
         {{"AnoSMP", 'h', N},
          {"NomeRota", 's', S},
          {"NumeroSMP", 'i', N},
          {"Pontos", 'L', S, "SMPPontoReprogramacaoModeloIntegracao"}});
    tipo("RetornoReprogramaSMP", R, "RetornoMensagemModelo",
         {{"AnoSMP", 'h', N}, {"IdSMP", 'l', N}, {"NumeroSMP", 'i', N}});

    // The types registered with this namespace repeat many names of the earlier ones, but they are
    // separate types and a field added to one side does not appear on the other.
    const QString& P = kPreSMP;
    // Close to VeiculoModeloIntegracao but not equal: IdVeiculo, Rastreadores and VelocidadeMedia
    // are absent, and Autonomo, Emblemado and IdTipoClassificacao are nillable.
    tipo("PreSMPVeiculoModeloIntegracao", P, "BaseModeloIntegracao",
         {{"ANTT", 's', S},
          {"Altura", 'i', S},
          {"AnoFabricacao", 'h', S},
          {"AnoModelo", 'h', S},
          {"Autonomo", 'b', S},
          {"Capacidade", 'i', S},
          {"Chassi", 's', S},
          {"Emblemado", 'b', S},
          {"EmitenteCNPJ", 's', S},
          {"Frota", 's', S},
          {"IdCor", 'h', S},
          {"IdPerfil", 'h', S},
          {"IdTipoClassificacao", 'h', S},
          {"IdTipoCombustivel", 'h', S},
          {"IdTipoFaturamento", 'B', S},
          {"Largura", 'i', S},
          {"Marca", 's', S},
          {"Modelo", 's', S},
          {"Observacao", 's', S},
          {"Placa", 's', S},
          {"Profundidade", 'i', S},
          {"Renavam", 's', S},
          {"TipoVeiculo", 's', S}});
    // Lacks the IdRastreador of the earlier tracker type; the other fields are the same.
    tipo("PreSMPRastreadorModeloIntegracao", P, "BaseModeloIntegracao",
         {{"EmitenteCNPJ", 's', S},
          {"EquipamentoMovel", 'b', N},
          {"IdFabricante", 'i', N},
          {"IdTipoComunicacao", 'B', N},
          {"Numero", 's', S}});
    tipo("PreSMPMotoristaModeloIntegracao", P, "BaseModeloIntegracao",
         {{"IdTipoDocumento", 'h', N},
          {"IdTipoMotorista", 'h', N},
          {"Nome", 's', S},
          {"NumeroDocumento", 's', S},
          {"Sobrenome", 's', S}});
    tipo("PreSMPPontoCargaModeloIntegracao", P, "BaseModeloIntegracao",
         {{"CNPJRemetente", 's', S}, {"Projeto", 's', S}, {"TipoCarga", 's', S}, {"ValorCarga", 'm', N}});
    // Lacks Documentos, IdPontoGeografico and IdSMPPonto. Its loads use the type registered just
    // above, but Coordenada is the shared type, so its elements keep the namespace in M.
    tipo("PreSMPPontoModeloIntegracao", P, "BaseModeloIntegracao",
         {{"Apelido", 's', S},
          {"ApelidoRota", 's', S},
          {"CEP", 's', S},
          {"CNPJ", 's', S},
          {"Cargas", 'L', S, "PreSMPPontoCargaModeloIntegracao"},
          {"Cidade", 's', S},
          {"CodigoIBGECidade", 'i', S},
          {"Coordenadas", 'L', S, "Coordenada"},
          {"Endereco", 's', S},
          {"Estado", 's', S},
          {"IdTipoPontoSMP", 'B', N},
          {"Identificador", 's', S},
          {"JanelaFinal", 't', S},
          {"JanelaInicial", 't', S},
          {"NomeRota", 's', S},
          {"Pais", 's', S},
          {"PrevisaoChegada", 't', S},
          {"Raio", 'i', S},
          {"Telefone", 's', S},
          {"TempoPermanencia", 'i', S}});
    // Its four lists name the PreSMP variants and not the similar types registered earlier.
    tipo("PreSMPModeloIntegracao", P, "BaseModeloIntegracao",
         {{"CNPJEmbarcador", 's', S},
          {"CNPJTransportadora", 's', S},
          {"DataInicioViagem", 't', N},
          {"DocumentoControle", 's', S},
          {"IdTipoOperacao", 'h', N},
          {"Motoristas", 'L', S, "PreSMPMotoristaModeloIntegracao"},
          {"NomeRota", 's', S},
          {"Observacao", 's', S},
          {"Pontos", 'L', S, "PreSMPPontoModeloIntegracao"},
          {"Rastreadores", 'L', S, "PreSMPRastreadorModeloIntegracao"},
          {"Veiculos", 'L', S, "PreSMPVeiculoModeloIntegracao"}});
    // Lives in the kRetornoNegocio namespace, and its row in the operation table has negocio set
    // to match.
    tipo("RetornoInserePreSMP", kRetornoNegocio, "RetornoMensagemModelo", {{"AnoSMP", 'h', N}, {"NumeroSMP", 'i', N}});
}

// Describes the interface and its operations for the registry. Each row of the table becomes an
// OperationInfo with its parameters in order and the name, namespace and type of its result.
void registerPortType() {
    soap::InterfaceInfo intf;
    intf.name = kInterface;
    intf.ns = serviceNamespace();
    // The default service namespace ends in a slash, so the pattern puts none before ISMP.
    intf.soapActionPattern = QStringLiteral("{ns}ISMP/{op}");
    intf.style = soap::SoapStyle::DocumentLiteral;
    intf.encoding = "utf-8";
    // Lists the model namespaces that registerWireTypes uses; a type put in a new namespace needs
    // an entry here as well.
    for (const QString& model :
         {kModelo, kChamada, kRetornoIntegracao, kRetornoModelo, kFiltroPlanoViagem, kPreSMP, kRetornoNegocio})
        intf.namespaces << dataContractNamespace(model);
    // One row for each operation. A null parametro, as for BuscaListaSMP, means that the token is
    // the only argument, and tipo and genero are then not read.
    struct Operacao {
        const char* nome;
        const char* parametro;
        const char* tipo;
        char genero;  // 'o' object, 'L' list
        const char* resultado;
        // Selects the namespace of the result element; InserePreSMP is the only row that sets it.
        bool negocio;
    };
    // The parameter names here must equal those that the ISMP methods pass, because arguments are
    // set by name.
    static const Operacao operacoes[] = {
        {"InsereSMP", "smp", "SMPModeloIntegracao", 'o', "RetornoInsereSMP", false},
        {"BuscaSMP", "buscaSMPModeloIntegracao", "BuscaSMPModeloIntegracao", 'o', "RetornoBuscaSMP", false},
        {"BuscaListaSMP", nullptr, nullptr, 0, "RetornoBuscaListaSMP", false},
        {"CancelaSMP", "cancelaSMPModeloIntegracao", "CancelaSMPModeloIntegracao", 'o', "RetornoCancelaSMP", false},
        {"InserePontoSMP", "listPontoSMP", "SMPPontoModeloIntegracao", 'L', "RetornoInserePontoSMP", false},
        {"FinalizaSMP", "finalizaSMPModeloIntegracao", "FinalizaSMPModeloIntegracao", 'o', "RetornoFinalizaSMP", false},
        {"BuscaTiposCarga", "buscaTiposCargaModeloIntegracao", "BuscaTiposCargaModeloIntegracao", 'o',
         "RetornoBuscaTiposCarga", false},
        {"BuscaTipoCarga", "buscaTipoCargaModeloIntegracao", "BuscaTipoCargaModeloIntegracao", 'o',
         "RetornoBuscaTipoCarga", false},
        {"BuscaSMPPlanoViagem", "buscaSMPPlanoViagem", "BuscaSMPPlanoViagemModeloIntegracao", 'o',
         "RetornoBuscaSMPPlanoViagem", false},
        {"AtualizaPreSMPCarregamento", "preSMPModeloIntegracao", "PreSMPCarregamentoModeloIntegracao", 'o',
         "RetornoAtualizaPreSMPCarregamento", false},
        {"ReprogramaSMP", "reprogramacaoModeloIntegracao", "ReprogramaSMPModeloIntegracao", 'o', "RetornoReprogramaSMP",
         false},
        {"InserePreSMP", "preSMP", "PreSMPModeloIntegracao", 'o', "RetornoInserePreSMP", true},
    };
    for (const Operacao& o : operacoes) {
        soap::OperationInfo op;
        op.name = QString::fromLatin1(o.nome);
        // The token is added before anything else, so it is the first parameter of every
        // operation.
        FieldInfo token;
        token.name = QStringLiteral("token");
        token.type = XsdType::Int;
        token.ns = intf.ns;
        op.params << token;
        if (o.parametro) {
            FieldInfo p;
            p.name = QString::fromLatin1(o.parametro);
            // InserePontoSMP has 'L' and gets a list parameter; the rows with 'o' get a single
            // object.
            p.type = o.genero == 'L' ? XsdType::List : XsdType::Object;
            p.typeName = QString::fromLatin1(o.tipo);
            p.nillable = true;
            p.ns = intf.ns;
            op.params << p;
        }
        // The one operation with a further argument. Added after the list, it gives the order
        // token, listPontoSMP, idSMP.
        if (op.name == QLatin1String("InserePontoSMP")) {
            FieldInfo id;
            id.name = QStringLiteral("idSMP");
            id.type = XsdType::Long;
            id.ns = intf.ns;
            op.params << id;
        }
        // The result element is the operation's name plus a suffix: InsereSMP gives
        // InsereSMPResult.
        op.resultElement = op.name + QStringLiteral("Result");
        op.resultNs = dataContractNamespace(o.negocio ? kRetornoNegocio : kRetornoIntegracao);
        op.result.type = XsdType::Object;
        op.result.typeName = QString::fromLatin1(o.resultado);
        op.result.nillable = true;
        intf.operations << op;
    }
    soap::InvokableRegistry::registerInterface(std::move(intf));
}

}  // namespace

// The path brings its own leading slash, so a configured value should not end in one.
QString dataContractNamespace(const QString& model) {
    return setting("ApisulLogDataContract", "http://schemas.datacontract.org") + QStringLiteral("/2004/07/") + model;
}

// Unlike the data contract setting, the default ends in a slash, and the action pattern relies on
// that.
QString serviceNamespace() {
    return setting("ApisulLogNamespace", "http://tempuri.org/");
}

// GetISMP also derives the WSDL address from this one by appending a query, so a configured value
// should carry no query of its own.
QString serviceAddress() {
    return setting("ApisulLogEndereco", "https://smp.apisullog.com.br/ApisulLog.Integracao.SMP.svc");
}

void RegisterTypes() {
    static std::once_flag once;
    // Threads that arrive together wait until both registrations are done, and if one throws, the
    // next call tries again. The namespaces are read from the settings here, so a later change to
    // them does not reach types already registered.
    std::call_once(once, [] {
        registerWireTypes();
        registerPortType();
    });
}

// Calls go through the plain pointer rio_, so its object must live as long as the proxy. What
// owned_ holds is destroyed together with the proxy.
ISMP::ISMP(soap::THTTPRIO* rio, std::unique_ptr<soap::THTTPRIO> owned) : rio_(rio), owned_(std::move(owned)) {}

ISMP::~ISMP() = default;

// The common path for operations with at most one argument besides the token. An empty param
// leaves value unused. The operation must be one of those in the registered table, under the same
// name.
soap::SoapReply ISMP::call(const QString& operation, int token, const QString& param, const soap::TRemotable* value) {
    const soap::InterfaceInfo& intf = soap::InvokableRegistry::find(kInterface);
    soap::TSoapArguments args(intf.operation(operation));
    args.setInteger(QStringLiteral("token"), token);
    if (!param.isEmpty())
        args.setObject(param, value);
    return rio_->Invoke(intf, args);
}

// Reads a reply by type name: the registry creates the object and readObject fills it from the
// result. A reply without a result gives null, so callers have to test for it. The object belongs
// to the caller.
std::unique_ptr<soap::TRemotable> ISMP::generic(const soap::SoapReply& reply, const QString& type) {
    if (!reply.hasResult())
        return nullptr;
    std::unique_ptr<soap::TRemotable> out = soap::TypeRegistry::create(type);
    soap::readObject(reply.result, *out);
    return out;
}

// The request is only read through a const pointer and stays with the caller, while the returned
// object belongs to the caller. The other typed calls work the same way.
std::unique_ptr<RetornoInsereSMP> ISMP::InsereSMP(int token, const SMPModeloIntegracao* smp) {
    return call(QStringLiteral("InsereSMP"), token, QStringLiteral("smp"), smp).object<RetornoInsereSMP>();
}

std::unique_ptr<RetornoBuscaSMP> ISMP::BuscaSMP(int token, const BuscaSMPModeloIntegracao* busca) {
    return call(QStringLiteral("BuscaSMP"), token, QStringLiteral("buscaSMPModeloIntegracao"), busca)
        .object<RetornoBuscaSMP>();
}

std::unique_ptr<soap::TRemotable> ISMP::BuscaListaSMP(int token) {
    // No param is given, so only the token is sent, which matches the row without a parameter.
    return generic(call(QStringLiteral("BuscaListaSMP"), token), QStringLiteral("RetornoBuscaListaSMP"));
}

std::unique_ptr<RetornoCancelaSMP> ISMP::CancelaSMP(int token, const CancelaSMPModeloIntegracao* cancela) {
    return call(QStringLiteral("CancelaSMP"), token, QStringLiteral("cancelaSMPModeloIntegracao"), cancela)
        .object<RetornoCancelaSMP>();
}

// Does not use call(), which sets one object at most, because this operation sends a list and an
// id. The points are taken over by value, so the caller gives them up.
std::unique_ptr<RetornoMensagemModelo> ISMP::InserePontoSMP(
    int token, std::vector<std::unique_ptr<SMPPontoModeloIntegracao>> listPontoSMP, qint64 idSMP) {
    const soap::InterfaceInfo& intf = soap::InvokableRegistry::find(kInterface);
    soap::TSoapArguments args(intf.operation(QStringLiteral("InserePontoSMP")));
    args.setInteger(QStringLiteral("token"), token);
    // A vector of pointers to the derived class does not convert to one of base pointers, so the
    // elements are moved over one by one. That leaves null pointers in listPontoSMP.
    std::vector<std::unique_ptr<soap::TRemotable>> itens;
    for (auto& p : listPontoSMP)
        itens.push_back(std::move(p));
    args.setItems(QStringLiteral("listPontoSMP"), std::move(itens));
    args.setInteger(QStringLiteral("idSMP"), idSMP);
    const soap::SoapReply reply = rio_->Invoke(intf, args);
    // Null tells the caller that the reply carried no result, as in generic.
    if (!reply.hasResult())
        return nullptr;
    // The reply adds nothing to its base: read it by its own description.
    auto out = std::unique_ptr<RetornoMensagemModelo>(new RetornoMensagemModelo());
    soap::readObject(reply.result, *out);
    return out;
}

// Defines a method whose request and reply are both handled as TRemotable. #Op turns the method's
// name into the operation's name on the wire, so renaming a method in the rows below would also
// change the request.
#define KEVRA_SMP_GENERIC(Op, Param, Result)                                                                    \
    std::unique_ptr<soap::TRemotable> ISMP::Op(int token, const soap::TRemotable* value) {                      \
        return generic(call(QStringLiteral(#Op), token, QStringLiteral(Param), value), QStringLiteral(Result)); \
    }
// FinalizaSMP expands to a call of the operation of that name with value under
// finalizaSMPModeloIntegracao, read back as RetornoFinalizaSMP. Parameter and result in each row
// must agree with the operation table; a difference would still compile.
KEVRA_SMP_GENERIC(FinalizaSMP, "finalizaSMPModeloIntegracao", "RetornoFinalizaSMP")
KEVRA_SMP_GENERIC(BuscaTiposCarga, "buscaTiposCargaModeloIntegracao", "RetornoBuscaTiposCarga")
KEVRA_SMP_GENERIC(BuscaTipoCarga, "buscaTipoCargaModeloIntegracao", "RetornoBuscaTipoCarga")
KEVRA_SMP_GENERIC(BuscaSMPPlanoViagem, "buscaSMPPlanoViagem", "RetornoBuscaSMPPlanoViagem")
KEVRA_SMP_GENERIC(AtualizaPreSMPCarregamento, "preSMPModeloIntegracao", "RetornoAtualizaPreSMPCarregamento")
KEVRA_SMP_GENERIC(ReprogramaSMP, "reprogramacaoModeloIntegracao", "RetornoReprogramaSMP")
KEVRA_SMP_GENERIC(InserePreSMP, "preSMP", "RetornoInserePreSMP")
#undef KEVRA_SMP_GENERIC

std::unique_ptr<ISMP> GetISMP(bool useWSDL, const QString& addr, soap::THTTPRIO* httpRio) {
    // Must come before the proxy is used, since each call looks up the interface in the registry.
    RegisterTypes();
    // Read again for each proxy, unlike the namespaces, which are fixed at the first registration.
    const QString address = serviceAddress();
    soap::ProxyBinding b = soap::BindProxy(httpRio, useWSDL, addr, address, address + QStringLiteral("?singleWsdl"),
                                           QStringLiteral("SMP"), QStringLiteral("BasicHttpBinding_ISMP"));
    // Ownership moves into the proxy, so a transport held in owned stays alive while the proxy
    // does. Moving it does not change the object that b.rio points to.
    return std::make_unique<ISMP>(b.rio, std::move(b.owned));
}

}  // namespace ApisulLogProd
