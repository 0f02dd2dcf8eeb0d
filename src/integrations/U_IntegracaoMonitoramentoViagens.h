#pragma once

// The trip-monitoring screen: sends one romaneio to its company's trip-monitoring service
// (Trafegus or PathFind over REST, the ApisulLog SMP over SOAP), makes it effective or checks its release, and cancels
// it. The centres drive it without showing it: they set vCodigoEmpresa and vSequencialRomaneio, call FormShow and
// btn_EnviaClick, then read memoRetorno and vViagemFaturada.
//
// Every outside call is one row of KEVRA_MAT.INTEGRACAO_LOG; addresses, paths and logins are
// the integration console's (KEVRA_MAT.INTEGRACAO_API, KEVRA_MAT.INTEGRACAO_RECURSO).

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <nlohmann/json.hpp>

#include "platform/vcl/Colors.h"
#include "platform/vcl/TForm.h"
#include "platform/net/TRESTClient.h"
#include "platform/soap/THTTPRIO.h"

class TButton;
class TGroupBox;
class TLabel;
class TMemo;
class TPanel;
class TQuery;
class TRichEdit;
namespace ApisulLogProd {
class RetornoModelo;
}

class TF_IntegracaoMonitoramentoViagens : public TForm {
public:
    explicit TF_IntegracaoMonitoramentoViagens(TComponent* AOwner);
    ~TF_IntegracaoMonitoramentoViagens() override;
    QString ClassName() const override { return QStringLiteral("TF_IntegracaoMonitoramentoViagens"); }

    // Header.
    TLabel* lblRomaneio = nullptr;
    TLabel* lblRomaneioValor = nullptr;
    TLabel* lblTransportador = nullptr;
    TLabel* lblCodigoTransportador = nullptr;
    TLabel* lblNomeTransportador = nullptr;
    TLabel* lblPlaca = nullptr;
    TLabel* lblPlacaValor = nullptr;
    // " Progresso ".
    TGroupBox* gbProgresso = nullptr;
    TRichEdit* memoRetorno = nullptr;
    TMemo* mmRequest = nullptr;
    // "Operações".
    TPanel* pnlOperacoes = nullptr;
    TButton* btn_Envia = nullptr;
    TButton* btnCorrige = nullptr;
    TButton* btnCancela = nullptr;
    TButton* btnEnviaCarga = nullptr;
    TButton* btnEnviaPedidos = nullptr;
    TButton* btnProcessaRetorno = nullptr;
    TButton* btnCancelaRota = nullptr;
    TButton* btnApisulEnvia = nullptr;
    TButton* btnApisulCancela = nullptr;
    TButton* btnApisulBusca = nullptr;

    // Queries.
    TQuery* Q_Parametros = nullptr;
    TQuery* Q_Romaneio = nullptr;
    TQuery* Q_ValidaStatusRomaneio = nullptr;
    TQuery* Q_ValidaRotaIdRomaneio = nullptr;
    TQuery* Q_ValidaRotaMonitoramentoPOI = nullptr;
    TQuery* Q_ParametrosIntegracao = nullptr;
    TQuery* Q_ValidaToken = nullptr;
    TQuery* Q_BuscaAjudanteRomaneio = nullptr;
    TQuery* Q_InserirViagemTrafegus = nullptr;
    TQuery* Q_VeiculoTrafegus = nullptr;
    TQuery* Q_MotoristaTrafegus = nullptr;
    TQuery* Q_OrigemEmpresaTrafegus = nullptr;
    TQuery* Q_LocalEntregaTrafegus = nullptr;
    TQuery* Q_ConhecimentosTrafegus = nullptr;
    TQuery* Q_NFeConhecimentosTrafegus = nullptr;
    TQuery* Q_ClienteUltimaEntregaTrafegus = nullptr;
    TQuery* Q_ConhecimentoUltimaEntregaTrafegus = nullptr;
    TQuery* Q_RomaneioApisul = nullptr;
    TQuery* Q_TipoOPeracaoApisul = nullptr;
    TQuery* Q_VeiculoApisul = nullptr;
    TQuery* Q_MotoristaApisul = nullptr;
    TQuery* Q_LocalEntregaApisul = nullptr;

    // REST components: the authenticator Autenticacao attaches stays on the client for the run.
    net::TRESTClient RESTClient1;
    // Milliseconds each request of the run may take, connection included.
    int TempoLimiteRequisicao = net::TRESTRequest::kDefaultTimeout;
    net::TRESTRequest RESTRequest1;
    net::TRESTResponse RESTResponse1;
    net::THTTPBasicAuthenticator HTTPBasicAuthenticator1;
    net::TOAuth2Authenticator OAuth2Authenticator1;
    // The SOAP client of the SMP insert; each request it sends is copied into mmRequest.
    soap::THTTPRIO HTTPRIO;

    // Set by the caller.
    int vCodigoEmpresa = 0;
    double vSequencialRomaneio = 0;
    // Read back by the caller: the send registered the trip with the service.
    bool vViagemFaturada = false;

    // Call state.
    int vIdApi = 0;
    int vStatusCode = 0;
    QString vRecurso;
    QString vJsonEnvio;
    QString vJsonRetorno;
    QString vIdentificador;
    QString vMsgRetorno;
    bool vErro = false;
    // The ApisulLog account token of the console row, first argument of every SMP call.
    int token = 0;
    QString accessToken;
    QString actionButton;

    void FormShow(TObject* Sender = nullptr);
    void CarregaDadosRomaneio(double CodigoEmpresa, double SequencialRomaneio);
    bool ValidaParametrizacao(double AIdAPI, const QString& AIntegracao);
    QString OperacaoEnvia(double AIdAPI, const QString& AIntegracao);
    QString OperacaoResolve(double AIdAPI, const QString& AIntegracao);
    QString OperacaoCancela(double AIdAPI, const QString& AIntegracao);

    void btn_EnviaClick(TObject* Sender = nullptr);
    void btnCorrigeClick(TObject* Sender = nullptr);
    void btnCancelaClick(TObject* Sender = nullptr);

    bool Autenticacao(double AIdAPI, const QString& ARecurso);
    double Sequence(const QString& ANome_Sequence);
    QString getCamposJsonString(const QString& json, const QString& value);
    void TratarStatusHTTP(int status);
    void exibirLog(const QString& texto, TColor cor);
    void GravarLogIntegracao(const QString& ARecurso, int ATipo, double AIdAPI, int AStatus, const QString& AChave,
                             const QString& AJsonEnvio, const QString& AJsonRetorno, const QString& AIdentificador,
                             bool AMovePonteiro = true);

    // Trafegus.
    bool BuscarVeiculoTrafegus(double AIdAPI, const QString& ARecurso);
    bool EnviarVeiculoTrafegus(double AIdAPI, const QString& ARecurso);
    bool BuscarMotorista(double AIdAPI, const QString& ARecurso);
    bool EnviarMotorista(double AIdAPI, const QString& ARecurso);
    bool BuscarAjudante(double AIdAPI, const QString& ARecurso);
    bool EnviarAjudante(double AIdAPI, const QString& ARecurso);
    bool BuscarTransportador(double AIdAPI, const QString& ARecurso);
    bool EnviarTransportador(double AIdAPI, const QString& ARecurso);
    bool InserirViagem(double AIdAPI, const QString& ARecurso);
    bool AtualizarViagem(double AIdAPI, const QString& ARecurso);
    bool CancelarViagem(double AIdAPI, const QString& ARecurso);
    bool AtualizarVeiculo(double AIdAPI, const QString& ARecurso);
    bool AtualizarMotorista(double AIdAPI, const QString& ARecurso);
    bool AtualizarAjudante(double AIdAPI, const QString& ARecurso);

    // PathFind.
    bool ConfirmarCarregamento(double AIdAPI, const QString& ARecurso);
    bool LiberarViagem(double AIdAPI, const QString& ARecurso);
    bool ConsultarLiberacaoViagem(double AIdAPI, const QString& ARecurso);
    bool ReverterLiberacaoViagem(double AIdAPI, const QString& ARecurso);

    // ApisulLog: the SMP of the romaneio inserted, looked up and cancelled.
    void btnApisulEnviaClick(TObject* Sender = nullptr);
    void btnApisulBuscaClick(TObject* Sender = nullptr);
    void btnApisulCancelaClick(TObject* Sender = nullptr);
    void HTTPRIOBeforeExecute(const QString& MethodName, const QString& SOAPRequest);
    // Ravex (layout "X"): the queries its operations read.
    TQuery* Q_ViagemFaturada = nullptr;
    TQuery* Q_Entregas = nullptr;
    TQuery* Q_NotasFiscais = nullptr;
    TQuery* Q_ItensNotasFiscais = nullptr;
    TQuery* Q_Pedido = nullptr;
    TQuery* Q_ValidaClienteRavex = nullptr;
    TQuery* Q_ItemPedido = nullptr;
    TQuery* Q_Peso = nullptr;
    TQuery* Q_Peso_Alt = nullptr;
    TQuery* Q_PedidoIntegracao = nullptr;
    TQuery* Q_TipoVeiculo = nullptr;
    TQuery* Q_Veiculo = nullptr;

    // Ravex: the records the operations are on.
    double vSequencialPedido = 0;
    double vSequencialNota = 0;
    double vSequencialItemNota = 0;
    double vSequencialProduto = 0;
    double vSequencialItemPedido = 0;
    double vCodigoCliente = 0;
    double vSequencialTipoCliente = 0;
    bool vExistePontoReferencia = false;
    bool vExisteTransportadora = false;
    QString vIdRota;
    double vidRetornoRoteirizador = 0;
    // What the host's route-planning screen hands over: its current vehicle, and the company's
    // default freight modality (empty: the company's FRETE_PADRAO, "0" when that is empty too).
    double vCodigoVeiculo = 0;
    QString vFretePadrao;
    // The route being imported: its length and the vehicle found by its plate.
    double vRotaKm = 0;
    int vRotaVeiculo = 0;

    void openQuerys(const QString& vProcesso);
    // Invoiced trip, deliveries and notes.
    bool localizarViagemFaturadaIdentificador(double AIdAPI, const QString& ARecurso);
    bool enviarViagemFaturada(double AIdAPI, const QString& ARecurso);
    bool localizarEntrega(double AIdAPI, const QString& ARecurso);
    bool enviarEntrega(double AIdAPI, const QString& ARecurso);
    bool enviarNotasFiscais(double AIdAPI, const QString& ARecurso);
    bool enviarItensNotasFiscais(double AIdAPI, const QString& ARecurso);
    bool cancelarViagemFaturada(double AIdAPI, const QString& ARecurso);
    // Master data.
    bool validarPontoReferencia(double AIdAPI, const QString& ARecurso);
    bool enviarPontoReferencia(double AIdAPI, const QString& ARecurso);
    bool enviarGrupoReferencia(double AIdAPI, const QString& ARecurso);
    bool ObterEstado(double AIdAPI, const QString& ARecurso);
    bool ObterCidade(double AIdAPI, const QString& ARecurso);
    bool enviarProdutos(double AIdAPI, const QString& ARecurso);
    bool enviarTipoVeiculo(double AIdAPI, const QString& ARecurso);
    bool localizarTransportadora(double AIdAPI, const QString& ARecurso);
    bool enviarVeiculoRavex(double AIdAPI, const QString& ARecurso);
    // The vehicle's update at Ravex (no caller in this module).
    bool alterarVeiculoRavex(double AIdAPI, const QString& ARecurso);
    // Order export.
    bool enviarPedido(double AIdAPI, const QString& ARecurso);
    bool enviarItensPedido(double AIdAPI, const QString& ARecurso);
    // Route planner.
    bool obterRotas(double AIdAPI, const QString& ARecurso);
    bool obterItensRota(double AIdAPI, const QString& ARecurso, const QString& APlaca, double idRetornoRoterizador);
    bool cancelarRota(double AIdAPI, const QString& ARecurso);
    bool cancelarPedido(double AIdAPI, const QString& ARecurso);

    QString OperacaoEnviaCarga(double AIdAPI, const QString& AIntegracao);
    QString OperacaoEnviaPedido(double AIdAPI, const QString& AIntegracao);
    QString OperacaoRoteirizadorRetorno(double AIdAPI, const QString& AIntegracao);
    QString OperacaoRoteirizadorCancelaRotas(double AIdAPI, const QString& AIntegracao);
    QString OperacaoRoteirizadorCancelaPedidos(double AIdAPI, const QString& AIntegracao);
    void btnEnviaCargaClick(TObject* Sender = nullptr);
    void btnEnviaPedidosClick(TObject* Sender = nullptr);
    void btnProcessaRetornoClick(TObject* Sender = nullptr);
    void btnCancelaRotaClick(TObject* Sender = nullptr);

    // The trip document of the Trafegus insert, as it is sent.
    QString DocumentoViagemTrafegus();

    // Checks of the route planner's import.
    int BuscarEquipamentoPlaca(const QString& APlaca, double ACodigoEmpresa, double ASequencialRomaneio);
    bool ValidarPedidoEmpresa(double ACodigoEmpresa, double ASequencialPedido);
    bool ValidarPedidoRomaneio(double ACodigoEmpresa, double ASequencialPedido);
    bool ValidarPedidoCancelado(double ACodigoEmpresa, double ASequencialPedido, double ASequencialRomaneio);

private:
    // KEVRA_VEN.ROMANEIO.ID_INTEGRACAO_APISUL as read once for a handler: empty (no SMP),
    // "number/year" (valido) or anything else (named in red by each handler).
    struct SmpRomaneio {
        QString texto;
        bool barra = false;  // holds a number part: the text before its first "/"
        bool valido = false;
        int numero = 0;
        int ano = 0;
    };
    void criarConsultasApisul();
    SmpRomaneio lerSmpRomaneio();
    bool smpInvalida(const SmpRomaneio& smp);
    void smpRomaneio(const QString& status, const QString& smp);
    QString requestSemToken() const;
    void logSmp(int status, const QString& envio, const QString& retorno, const QString& operacao);
    int tokenConsole();
    // The SMP a look-up or cancellation needs, or its red or blue line and false.
    bool smpParaChamada(const SmpRomaneio& smp);
    QString progresso() const;
    // A failed call: the red line and its log row (the line itself, or the whole progress).
    void falhaSmp(int status, const QString& linha, const QString& envio, const QString& operacao, bool linhaNoLog);
    // A refused call (TransacaoOk false): its error lines in red and a 400 row; false otherwise.
    bool smpRecusada(const ApisulLogProd::RetornoModelo& retorno, const QString& envio, const QString& operacao);

    using Operacao = QString (TF_IntegracaoMonitoramentoViagens::*)(double, const QString&);
    void iniciarBotao(const QString& acao);
    void executarBotao(Operacao operacao, bool mapear);
    // The console row's login and name checks; each failure goes to recusa (identificador, line).
    void checarConsole(double AIdAPI, const QString& ARecurso,
                       const std::function<void(const QString&, const QString&)>& recusa);
    // The updates of a registered vehicle or person: PUT path + key, logged as an alteration.
    bool atualizarCadastro(double AIdAPI, const QString& ARecurso, const QString& chaveUrl, const QString& corpo,
                           const QString& chaveLog, const QString& prefixo, const QString& linhaOk,
                           const QString& campoCodigo, const std::function<void(const QString&)>& gravar,
                           const QString& linhaErro);
    QString layout() const;
    QString romaneio() const;
    // Frame steps: the console row of the operation and its checks; a failure writes its red line
    // and ends with the silent abort (or raises the text, for the driver look-up).
    void abrirConsole(double AIdAPI, const QString& ARecurso, const QString& operacao, bool levantaTexto = false);
    void reabrirConsole(double AIdAPI, const QString& ARecurso);
    void prepararChamada(const QString& url, bool trafegus);
    void executar(net::TRESTRequestMethod metodo, const QString& corpo);
    std::optional<nlohmann::ordered_json> respostaObjeto();
    void falha(const QString& recurso, const QString& identificador, const QString& envio);
    QString urlRota() const;
    QString consoleTexto(const QString& campo) const;
    void handlerFalhou(const Exception& e, bool mapear);
    void statusRomaneio(const QString& status, const QString& idViagem = QString());
    void gravarIdPessoa(const QString& idEntidade, const QString& codigo);
    void gravarIdVeiculo(const QString& codigo);
    // Ravex.
    struct ChamadaRavex;
    void criarConsultasRavex();
    void enviaRavex(double AIdAPI);
    bool chamarRavex(double AIdAPI, const QString& ARecurso, const ChamadaRavex& chamada);
    // The vehicle's send or update: the id Ravex answers is stored in the vehicle and one log
    // row is written under the vehicle's code.
    bool chamarVeiculoRavex(double AIdAPI, const QString& ARecurso, ChamadaRavex& chamada);
    bool consoleRavexFalta(double AIdAPI, const QString& ARecurso);
    void abrirRavex(TQuery* q);
    bool enviarItensPendentes(double AIdAPI);
    bool importarRota(double AIdAPI, const nlohmann::ordered_json& rota, const QString& fretePadrao);
};

extern TF_IntegracaoMonitoramentoViagens* F_IntegracaoMonitoramentoViagens;
