#pragma once

// Client of the Ravex trip-monitoring web service (port type SiviraFullWebServiceSoap):
// document/literal SOAP in UTF-8. Its namespace N is the service's built-in address
// ("http://" + [Integracoes] RavexHost + "/sivirafull/Service.asmx"); the address called is the
// company's WEB_SERVICE_URL. Only the two operations the module calls are carried, with their
// wire types: ImportarViagem (a trip with its deliveries, NF-e and items) and CancelarViagem,
// both answered by a Retorno.
//
// Field occurrence follows the service: an optional field is written only when assigned, a
// nillable one always (nil when unassigned), a required one always (0, false or the zero
// date when unassigned).

#include <memory>
#include <vector>

#include <QString>

#include "platform/soap/Remotable.h"
#include "platform/soap/THTTPRIO.h"

namespace WSIntegracaoRavex {

QString serviceNamespace();
void RegisterTypes();
inline QString registered(const char* type) {
    RegisterTypes();
    return QString::fromLatin1(type);
}

class Item : public soap::TRemotable {
public:
    Item() : TRemotable(registered("Item")) {}
    KEVRA_SOAP_INTEGER(Sequencia, quint8)
    KEVRA_SOAP_STRING(Codigo)
    KEVRA_SOAP_STRING(Descricao)
    KEVRA_SOAP_STRING(Unidade)
    KEVRA_SOAP_DECIMAL(Quantidade)
    KEVRA_SOAP_DECIMAL(ValorUnitario)
    KEVRA_SOAP_DECIMAL(PesoUnitario)
    KEVRA_SOAP_DECIMAL(PesoTotalBruto)
    KEVRA_SOAP_DECIMAL(PesoTotalLiquido)
    KEVRA_SOAP_DECIMAL(PesoLiquidoUnitario)
    KEVRA_SOAP_DECIMAL(CubagemUnitaria)
    KEVRA_SOAP_STRING(Lote)
    KEVRA_SOAP_DATETIME(ValidoAte)
    KEVRA_SOAP_DATETIME(FabricadoEm)
    KEVRA_SOAP_INTEGER(DiasValidade, qint32)
};

class NotaFiscal : public soap::TRemotable {
public:
    NotaFiscal() : TRemotable(registered("NotaFiscal")) {}
    KEVRA_SOAP_INTEGER(Sequencia, qint16)
    KEVRA_SOAP_STRING(Numero)
    KEVRA_SOAP_INTEGER(Serie, qint32)
    KEVRA_SOAP_STRING(TipoOperacao)
    KEVRA_SOAP_STRING(Referencia)
    KEVRA_SOAP_DATETIME(EstimativaInicio)
    KEVRA_SOAP_DATETIME(EstimativaFim)
    KEVRA_SOAP_DECIMAL(Peso)
    KEVRA_SOAP_DECIMAL(PesoLiquido)
    KEVRA_SOAP_DECIMAL(Cubagem)
    KEVRA_SOAP_DECIMAL(Valor)
    KEVRA_SOAP_STRING(Observacoes)
    KEVRA_SOAP_STRING(CodigoVendedor)
    KEVRA_SOAP_STRING(CodigoPromotor)
    KEVRA_SOAP_STRING(CodigoSupervisor)
    KEVRA_SOAP_STRING(CodigoGerente)
    KEVRA_SOAP_STRING(IdVendedor)
    KEVRA_SOAP_STRING(NomeVendedor)
    KEVRA_SOAP_STRING(FoneVendedor)
    KEVRA_SOAP_STRING(EmailVendedor)
    KEVRA_SOAP_STRING(NomeSupervisor)
    KEVRA_SOAP_STRING(FoneSupervisor)
    KEVRA_SOAP_STRING(EmailSupervisor)
    KEVRA_SOAP_STRING(IdPromotor)
    KEVRA_SOAP_STRING(NomePromotor)
    KEVRA_SOAP_STRING(FonePromotor)
    KEVRA_SOAP_STRING(EmailPromotor)
    KEVRA_SOAP_STRING(IdGerente)
    KEVRA_SOAP_STRING(NomeGerente)
    KEVRA_SOAP_STRING(FoneGerente)
    KEVRA_SOAP_STRING(EmailGerente)
    KEVRA_SOAP_LIST(Itens, Item)
    KEVRA_SOAP_INTEGER(DivisaoEmpresarial, qint32)
    KEVRA_SOAP_STRING(NumeroOrdem)
    KEVRA_SOAP_INTEGER(QtdCaixas, qint32)
    KEVRA_SOAP_BOOL(OrdemEspecial)
    KEVRA_SOAP_INTEGER(NumeroPedido, qint32)
};

class Entrega : public soap::TRemotable {
public:
    Entrega() : TRemotable(registered("Entrega")) {}
    KEVRA_SOAP_INTEGER(Sequencia, qint16)
    KEVRA_SOAP_STRING(Codigo)
    KEVRA_SOAP_STRING(Referencia)
    KEVRA_SOAP_DECIMAL(Latitude)
    KEVRA_SOAP_DECIMAL(Longitude)
    KEVRA_SOAP_DATETIME(EstimativaInicio)
    KEVRA_SOAP_DATETIME(EstimativaFim)
    KEVRA_SOAP_DECIMAL(Peso)
    KEVRA_SOAP_DECIMAL(Cubagem)
    KEVRA_SOAP_DECIMAL(Valor)
    KEVRA_SOAP_STRING(Endereco)
    KEVRA_SOAP_STRING(Bairro)
    KEVRA_SOAP_STRING(Cidade)
    KEVRA_SOAP_STRING(TipoCliente)
    KEVRA_SOAP_LIST(NotasFiscais, NotaFiscal)
    KEVRA_SOAP_INTEGER(QtdCaixas, qint32)
    KEVRA_SOAP_INTEGER(TempoEntrega, qint32)
    KEVRA_SOAP_STRING(IniRecebManha)
    KEVRA_SOAP_STRING(FimRecebManha)
    KEVRA_SOAP_STRING(IniRecebTarde)
    KEVRA_SOAP_STRING(FimRecebTarde)
};

class Viagem : public soap::TRemotable {
public:
    Viagem() : TRemotable(registered("Viagem")) {}
    KEVRA_SOAP_STRING(Identificador)
    KEVRA_SOAP_DATETIME(EstimativaInicio)
    KEVRA_SOAP_DATETIME(EstimativaFim)
    KEVRA_SOAP_INTEGER(IdCliente, qint32)
    KEVRA_SOAP_INTEGER(IdEmbarcador, qint32)
    KEVRA_SOAP_INTEGER(IdUnidade, qint32)
    KEVRA_SOAP_STRING(CNPJUnidade)
    KEVRA_SOAP_INTEGER(IdCooperativa, qint32)
    KEVRA_SOAP_INTEGER(IdTransportadora, qint32)
    KEVRA_SOAP_STRING(CodigoOrigem)
    KEVRA_SOAP_STRING(Origem)
    KEVRA_SOAP_STRING(CodigoDestino)
    KEVRA_SOAP_STRING(Destino)
    KEVRA_SOAP_INTEGER(TemperaturaMinima, qint32)
    KEVRA_SOAP_INTEGER(TemperaturaMaxima, qint32)
    KEVRA_SOAP_STRING(Produto)
    KEVRA_SOAP_STRING(Observacoes)
    KEVRA_SOAP_STRING(Motorista)
    KEVRA_SOAP_STRING(Placa)
    KEVRA_SOAP_STRING(FoneMotorista)
    KEVRA_SOAP_STRING(Tipo)
    KEVRA_SOAP_DECIMAL(Peso)
    KEVRA_SOAP_DECIMAL(Valor)
    KEVRA_SOAP_DECIMAL(Cubagem)
    KEVRA_SOAP_INTEGER(ViagemPrioritaria, qint32)
    KEVRA_SOAP_LIST(Entregas, Entrega)
    KEVRA_SOAP_STRING(NumeroOrdemCarregamento)
    KEVRA_SOAP_INTEGER(QtdCaixas, qint32)
    KEVRA_SOAP_BOOL(PossuiOrdemEspecial)
    KEVRA_SOAP_DATETIME(InicioCarregamento)
    KEVRA_SOAP_DATETIME(FimCarregamento)
    KEVRA_SOAP_DATETIME(InicioPreFrio)
};

// XML type "Retorno".
class Retorno2 : public soap::TRemotable {
public:
    Retorno2() : TRemotable(registered("Retorno2")) {}
    KEVRA_SOAP_INTEGER(Id, qint32)
    KEVRA_SOAP_STRING(Mensagem)
    KEVRA_SOAP_STRING(Identificador)
};

class SiviraFullWebServiceSoap {
public:
    explicit SiviraFullWebServiceSoap(soap::THTTPRIO* rio, std::unique_ptr<soap::THTTPRIO> owned = nullptr);
    ~SiviraFullWebServiceSoap();

    // A transport failure, an HTTP error or a Fault raises; a reply without result is null.
    std::unique_ptr<Retorno2> ImportarViagem(const QString& Login, const QString& Senha, const Viagem* viagem);
    std::unique_ptr<Retorno2> CancelarViagem(const QString& Login, const QString& Senha, int IdViagem,
                                             const QString& Identificador, const QString& Cnpj,
                                             const QString& Anomalia);

    soap::THTTPRIO& rio() { return *rio_; }

private:
    soap::THTTPRIO* rio_;
    std::unique_ptr<soap::THTTPRIO> owned_;
};

// Without an address the built-in one (N, or N + "?WSDL" in description mode; nothing is
// fetched); without a client a new one is made and dies with the proxy.
std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool usarWSDL = false,
                                                                      const QString& endereco = QString(),
                                                                      soap::THTTPRIO* rio = nullptr);

}  // namespace WSIntegracaoRavex
