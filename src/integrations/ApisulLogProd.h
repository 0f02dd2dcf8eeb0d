#pragma once

// Client of the risk-management provider's SOAP service SMP (port type ISMP): its twelve
// operations, the SOAP conventions they share and the wire types of the data-contract
// namespaces. The service namespace, the data-contract base and the service address are
// installation settings ([Integracoes] ApisulLogNamespace, ApisulLogDataContract,
// ApisulLogEndereco).
//
// Every field of every type is optional: only assigned fields are written, reading a reply
// sets the flags of the elements present. The typed classes below are the types the trip-
// monitoring screen builds and reads; the wire types of the other nine operations are
// registered with the same descriptions and travel as generic remotable objects.

#include <memory>
#include <vector>

#include <QString>

#include "platform/soap/Remotable.h"
#include "platform/soap/THTTPRIO.h"

namespace ApisulLogProd {

// The data-contract namespace of a model name: base, "/2004/07/", model.
QString dataContractNamespace(const QString& model);
QString serviceNamespace();
QString serviceAddress();

inline const QString kModelo = QStringLiteral("ApisulLog.Integracao.Modelo");
inline const QString kChamada = QStringLiteral("ApisulLog.Integracao.Modelo.Chamada");
inline const QString kRetornoIntegracao = QStringLiteral("ApisulLog.Integracao.Modelo.Retorno");
inline const QString kRetornoModelo = QStringLiteral("ApisulLog.Modelo.Retorno");
inline const QString kFiltroPlanoViagem = QStringLiteral("ApisulLog.Modelo.Filtro.SMPPlanoViagem");
inline const QString kPreSMP = QStringLiteral("ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP");
inline const QString kRetornoNegocio = QStringLiteral("ApisulLog.Negocio.Integracao.Modelo.Retorno");

// Registers the port type and every wire type with the SOAP runtime (once per process).
void RegisterTypes();
// The name of a registered type, registering them all first.
inline QString registered(const char* type) {
    RegisterTypes();
    return QString::fromLatin1(type);
}

class RastreadorModeloIntegracao : public soap::TRemotable {
public:
    RastreadorModeloIntegracao() : TRemotable(registered("RastreadorModeloIntegracao")) {}
    KEVRA_SOAP_STRING(EmitenteCNPJ)
    KEVRA_SOAP_BOOL(EquipamentoMovel)
    KEVRA_SOAP_INTEGER(IdFabricante, qint32)
    KEVRA_SOAP_INTEGER(IdRastreador, qint32)
    KEVRA_SOAP_INTEGER(IdTipoComunicacao, quint8)
    KEVRA_SOAP_STRING(Numero)
};

class VeiculoModeloIntegracao : public soap::TRemotable {
public:
    VeiculoModeloIntegracao() : TRemotable(registered("VeiculoModeloIntegracao")) {}
    KEVRA_SOAP_STRING(ANTT)
    KEVRA_SOAP_INTEGER(Altura, qint32)
    KEVRA_SOAP_INTEGER(AnoFabricacao, qint16)
    KEVRA_SOAP_INTEGER(AnoModelo, qint16)
    KEVRA_SOAP_BOOL(Autonomo)
    KEVRA_SOAP_INTEGER(Capacidade, qint32)
    KEVRA_SOAP_STRING(Chassi)
    KEVRA_SOAP_BOOL(Emblemado)
    KEVRA_SOAP_STRING(EmitenteCNPJ)
    KEVRA_SOAP_STRING(Frota)
    KEVRA_SOAP_INTEGER(IdCor, qint16)
    KEVRA_SOAP_INTEGER(IdPerfil, qint16)
    KEVRA_SOAP_INTEGER(IdTipoClassificacao, qint16)
    KEVRA_SOAP_INTEGER(IdTipoCombustivel, qint16)
    KEVRA_SOAP_INTEGER(IdTipoFaturamento, quint8)
    KEVRA_SOAP_INTEGER(IdVeiculo, qint32)
    KEVRA_SOAP_INTEGER(Largura, qint32)
    KEVRA_SOAP_STRING(Marca)
    KEVRA_SOAP_STRING(Modelo)
    KEVRA_SOAP_STRING(Observacao)
    KEVRA_SOAP_STRING(Placa)
    KEVRA_SOAP_INTEGER(Profundidade, qint32)
    KEVRA_SOAP_LIST(Rastreadores, RastreadorModeloIntegracao)
    KEVRA_SOAP_STRING(Renavam)
    KEVRA_SOAP_STRING(TipoVeiculo)
    KEVRA_SOAP_INTEGER(VelocidadeMedia, qint16)
};

class MotoristaModeloIntegracao : public soap::TRemotable {
public:
    MotoristaModeloIntegracao() : TRemotable(registered("MotoristaModeloIntegracao")) {}
    KEVRA_SOAP_BOOL(Ativo)
    KEVRA_SOAP_DATETIME(DataInclusao)
    KEVRA_SOAP_INTEGER(IdMotorista, qint32)
    KEVRA_SOAP_INTEGER(IdPais, qint32)
    KEVRA_SOAP_INTEGER(IdTipoDocumento, qint16)
    KEVRA_SOAP_INTEGER(IdTipoMotorista, qint16)
    KEVRA_SOAP_STRING(Nome)
    KEVRA_SOAP_STRING(NumeroDocumento)
    KEVRA_SOAP_STRING(Sobrenome)
};

class SMPPontoCargaModeloIntegracao : public soap::TRemotable {
public:
    SMPPontoCargaModeloIntegracao() : TRemotable(registered("SMPPontoCargaModeloIntegracao")) {}
    KEVRA_SOAP_STRING(CNPJRemetente)
    KEVRA_SOAP_INTEGER(IdEmitente, qint32)
    KEVRA_SOAP_INTEGER(IdProjeto, qint32)
    KEVRA_SOAP_INTEGER(IdSMPPonto, qint64)
    KEVRA_SOAP_INTEGER(IdTipoCarga, qint32)
    KEVRA_SOAP_STRING(Projeto)
    KEVRA_SOAP_STRING(TipoCarga)
    KEVRA_SOAP_DECIMAL(ValorCarga)
};

class SMPPontoDocumentoSMPModeloIntegracao : public soap::TRemotable {
public:
    SMPPontoDocumentoSMPModeloIntegracao() : TRemotable(registered("SMPPontoDocumentoSMPModeloIntegracao")) {}
    KEVRA_SOAP_STRING(Documento)
    KEVRA_SOAP_INTEGER(IdTipoDocumentoSMP, quint8)
    KEVRA_SOAP_LIST(ListDocumentoSMP, SMPPontoDocumentoSMPModeloIntegracao)
    KEVRA_SOAP_DECIMAL(Valor)
};

class Coordenada : public soap::TRemotable {
public:
    Coordenada() : TRemotable(registered("Coordenada")) {}
    KEVRA_SOAP_DOUBLE(Latitude)
    KEVRA_SOAP_DOUBLE(Longitude)
};

class SMPPontoModeloIntegracao : public soap::TRemotable {
public:
    SMPPontoModeloIntegracao() : TRemotable(registered("SMPPontoModeloIntegracao")) {}
    KEVRA_SOAP_STRING(Apelido)
    KEVRA_SOAP_STRING(ApelidoRota)
    KEVRA_SOAP_STRING(CEP)
    KEVRA_SOAP_STRING(CNPJ)
    KEVRA_SOAP_LIST(Cargas, SMPPontoCargaModeloIntegracao)
    KEVRA_SOAP_STRING(Cidade)
    KEVRA_SOAP_INTEGER(CodigoIBGECidade, qint32)
    KEVRA_SOAP_LIST(Coordenadas, Coordenada)
    KEVRA_SOAP_LIST(Documentos, SMPPontoDocumentoSMPModeloIntegracao)
    KEVRA_SOAP_STRING(Endereco)
    KEVRA_SOAP_STRING(Estado)
    KEVRA_SOAP_INTEGER(IdPontoGeografico, qint32)
    KEVRA_SOAP_INTEGER(IdSMPPonto, qint64)
    KEVRA_SOAP_INTEGER(IdTipoPontoSMP, quint8)
    KEVRA_SOAP_STRING(Identificador)
    KEVRA_SOAP_DATETIME(JanelaFinal)
    KEVRA_SOAP_DATETIME(JanelaInicial)
    KEVRA_SOAP_STRING(NomeRota)
    KEVRA_SOAP_STRING(Pais)
    KEVRA_SOAP_DATETIME(PrevisaoChegada)
    KEVRA_SOAP_INTEGER(Raio, qint32)
    KEVRA_SOAP_STRING(Telefone)
    KEVRA_SOAP_INTEGER(TempoPermanencia, qint32)
};

class SMPModeloIntegracao : public soap::TRemotable {
public:
    SMPModeloIntegracao() : TRemotable(registered("SMPModeloIntegracao")) {}
    KEVRA_SOAP_INTEGER(AnoSMP, qint16)
    KEVRA_SOAP_STRING(CNPJEmbarcador)
    KEVRA_SOAP_STRING(CNPJTransportadora)
    KEVRA_SOAP_DATETIME(DataInicioViagem)
    KEVRA_SOAP_STRING(DocumentoControle)
    KEVRA_SOAP_INTEGER(IdEmitenteEmbarcador, qint32)
    KEVRA_SOAP_INTEGER(IdEmitenteTransportadora, qint32)
    KEVRA_SOAP_INTEGER(IdRota, qint32)
    KEVRA_SOAP_INTEGER(IdSMP, qint64)
    KEVRA_SOAP_INTEGER(IdTipoOperacao, qint16)
    KEVRA_SOAP_STRING(Manifesto)
    KEVRA_SOAP_LIST(Motoristas, MotoristaModeloIntegracao)
    KEVRA_SOAP_STRING(NomeRota)
    KEVRA_SOAP_STRING(NomeSolicitante)
    KEVRA_SOAP_INTEGER(NumeroSMP, qint32)
    KEVRA_SOAP_STRING(Observacao)
    KEVRA_SOAP_LIST(Pontos, SMPPontoModeloIntegracao)
    KEVRA_SOAP_LIST(Rastreadores, RastreadorModeloIntegracao)
    KEVRA_SOAP_STRING(Status)
    KEVRA_SOAP_LIST(Veiculos, VeiculoModeloIntegracao)
};

class BuscaSMPModeloIntegracao : public soap::TRemotable {
public:
    BuscaSMPModeloIntegracao() : TRemotable(registered("BuscaSMPModeloIntegracao")) {}
    KEVRA_SOAP_INTEGER(AnoSMP, qint16)
    KEVRA_SOAP_INTEGER(IdSMP, qint64)
    KEVRA_SOAP_INTEGER(NumeroSMP, qint32)
};

class CancelaSMPModeloIntegracao : public soap::TRemotable {
public:
    CancelaSMPModeloIntegracao() : TRemotable(registered("CancelaSMPModeloIntegracao")) {}
    KEVRA_SOAP_INTEGER(AnoSMP, qint16)
    KEVRA_SOAP_INTEGER(NumeroSMP, qint32)
};

class RetornoMensagem : public soap::TRemotable {
public:
    RetornoMensagem() : TRemotable(registered("RetornoMensagem")) {}
    KEVRA_SOAP_INTEGER(Codigo, qint32)
    KEVRA_SOAP_STRING(Mensagem)
};

class RetornoModelo : public soap::TRemotable {
public:
    RetornoModelo() : TRemotable(registered("RetornoModelo")) {}
    KEVRA_SOAP_LIST(MensagensErro, RetornoMensagem)
    KEVRA_SOAP_BOOL(TransacaoOk)

protected:
    explicit RetornoModelo(const QString& type) : TRemotable(type) {}
};

class RetornoMensagemModelo : public RetornoModelo {
public:
    RetornoMensagemModelo() : RetornoModelo(registered("RetornoMensagemModelo")) {}
    KEVRA_SOAP_LIST(MensagensAviso, RetornoMensagem)
    KEVRA_SOAP_LIST(MensagensSucesso, RetornoMensagem)

protected:
    explicit RetornoMensagemModelo(const QString& type) : RetornoModelo(type) {}
};

class RetornoInsereSMP : public RetornoMensagemModelo {
public:
    RetornoInsereSMP() : RetornoMensagemModelo(registered("RetornoInsereSMP")) {}
    KEVRA_SOAP_INTEGER(AnoSMP, qint16)
    KEVRA_SOAP_INTEGER(IdSMP, qint64)
    KEVRA_SOAP_INTEGER(NumeroSMP, qint32)
};

class RetornoBuscaSMP : public RetornoModelo {
public:
    RetornoBuscaSMP() : RetornoModelo(registered("RetornoBuscaSMP")) {}
    KEVRA_SOAP_OBJECT(SMP, SMPModeloIntegracao)
};

class RetornoCancelaSMP : public RetornoModelo {
public:
    RetornoCancelaSMP() : RetornoModelo(registered("RetornoCancelaSMP")) {}
    KEVRA_SOAP_BOOL(SMPCancelada)
};

// The port type. Every operation takes the account token first; a transport failure, an
// HTTP error or a Fault raises (the message is the transport's or the fault's text); a reply
// whose result element is absent or nil gives a null reply.
class ISMP {
public:
    explicit ISMP(soap::THTTPRIO* rio, std::unique_ptr<soap::THTTPRIO> owned = nullptr);
    ~ISMP();

    std::unique_ptr<RetornoInsereSMP> InsereSMP(int token, const SMPModeloIntegracao* smp);
    std::unique_ptr<RetornoBuscaSMP> BuscaSMP(int token, const BuscaSMPModeloIntegracao* buscaSMPModeloIntegracao);
    std::unique_ptr<soap::TRemotable> BuscaListaSMP(int token);
    std::unique_ptr<RetornoCancelaSMP> CancelaSMP(int token,
                                                  const CancelaSMPModeloIntegracao* cancelaSMPModeloIntegracao);
    std::unique_ptr<RetornoMensagemModelo> InserePontoSMP(
        int token, std::vector<std::unique_ptr<SMPPontoModeloIntegracao>> listPontoSMP, qint64 idSMP);
    std::unique_ptr<soap::TRemotable> FinalizaSMP(int token, const soap::TRemotable* finalizaSMPModeloIntegracao);
    std::unique_ptr<soap::TRemotable> BuscaTiposCarga(int token,
                                                      const soap::TRemotable* buscaTiposCargaModeloIntegracao);
    std::unique_ptr<soap::TRemotable> BuscaTipoCarga(int token, const soap::TRemotable* buscaTipoCargaModeloIntegracao);
    std::unique_ptr<soap::TRemotable> BuscaSMPPlanoViagem(int token, const soap::TRemotable* buscaSMPPlanoViagem);
    std::unique_ptr<soap::TRemotable> AtualizaPreSMPCarregamento(int token,
                                                                 const soap::TRemotable* preSMPModeloIntegracao);
    std::unique_ptr<soap::TRemotable> ReprogramaSMP(int token, const soap::TRemotable* reprogramacaoModeloIntegracao);
    std::unique_ptr<soap::TRemotable> InserePreSMP(int token, const soap::TRemotable* preSMP);

    soap::THTTPRIO& rio() { return *rio_; }

private:
    soap::SoapReply call(const QString& operation, int token, const QString& param = QString(),
                         const soap::TRemotable* value = nullptr);
    std::unique_ptr<soap::TRemotable> generic(const soap::SoapReply& reply, const QString& type);
    soap::THTTPRIO* rio_;
    std::unique_ptr<soap::THTTPRIO> owned_;
};

// The proxy. An empty address takes the setting's default (with useWSDL the description
// address, the service address followed by "?singleWsdl"); without a client a new one is
// made and dies with the proxy, a client passed in stays its owner's.
std::unique_ptr<ISMP> GetISMP(bool useWSDL = false, const QString& addr = QString(), soap::THTTPRIO* httpRio = nullptr);

}  // namespace ApisulLogProd
