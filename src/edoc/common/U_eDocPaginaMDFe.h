#pragma once

// The MDF-e page of the centres: the manifests another screen hands over (KEVRA.CLAUSULA_IN key
// 16), their selection, send, consult, cancellation, closing, driver inclusion, e-mail, export
// and preview, the writers of their situations and the page's queries. What reaches the
// authority is the centre's transport (TTransporteMDFe: the fiscal component or the
// document-manager service), which the page holds; the frame around each step is this page's.
// The page's tab, grid and buttons are made by the form, on the form, and held here.

#include <functional>

#include <QStringList>

#include "platform/rtl/TComponent.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/tx2/Tx2MDFe.h"
#include "edoc/common/U_eDocPagina.h"
#include "shared/U_KEVRA.h"

class TDataSet;
class TDataSource;
class TF_eDocCentro;
class TF_eDocNFeCancelamento;
class TQuery;
class TSpeedButton;
class TTabSheet;
class TTransporteMDFe;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TPaginaMDFe : public TComponent, public TPaginaDocumento {
public:
    // The page makes its queries on the form (under their own names); aba is its tab.
    TPaginaMDFe(TF_eDocCentro* form, TTabSheet* aba);

    bool ativa() override;
    void selecionarTodos(int valor) override;
    void inverterSelecao() override;
    void enviar() override;
    void resolver() override;
    void cancelar() override;
    void exportarXml() override;
    void visualizar() override;
    void imprimir() override;
    void reenviarEmail() override;
    void atualizarStatus() override;
    void alterarModo() override;
    void inutilizar() override;
    // The page shown: the transport's set-up; the mode, the transport's.
    void ajustarAbaAtiva() override;
    QString lerModoTransporte() override;
    TRecusasFaturamento recusasFaturamento() const override;

    // The manifest row a closing or a driver inclusion reads (ID_MDFE bound): its key,
    // protocol, event time and closing place.
    static QStringList sqlEncerramento();

    // Selection, modes, send and consult, and the situations they leave.
    TQuery* selecionarMDFe();
    void selecionarTodosMDFe(int valor);
    void inverterSelecaoMDFe();
    void Q_MDFeAfterOpen(TDataSet* DataSet);
    void carregarModosMDFe();
    // The entry's manifests (Q_MDFe) opened; with none the warning "Nenhum documento eletrônico
    // (Próprio) a ser gerenciado" and false.
    bool abrirManifestosEntrada();
    // The MDF-e entry (gerenciarMDFe) up to its showing: the entry's manifests opened, then the
    // centre's preparation (preparar); with none the centre, never shown, released, and false.
    bool abrirEntradaMDFe(const std::function<void()>& preparar);
    TFormaEmissao formaEmissaoMDFe();
    // The MDF-e emission mode changed to the one named (the mode box's frame around the
    // transport's request).
    void alterarModoMDFe(const QString& modo);
    void enviarMDFeSelecionados(TQuery* selecao);
    bool validarSelecaoMDFe(const QString& operacao);
    // The send of the selection through the transport (the last result left in retorno), and
    // the resolve of one manifest.
    void enviarLoteMDFe(TQuery* selecao, TRetornoManager& retorno);
    void resolverMDFeSelecionados(TQuery* selecao);
    void resolverMDFe(int id_mdfe, const QString& chave_acesso, TRetornoManager& retorno);
    void aplicarSituacaoMDFe(const TRetornoManager& retorno, bool resolvendo);
    void exibirRetornoMDFe(const TRetornoManager& retorno);
    void remarcarSelecaoMDFe(TQuery* selecao);
    // The centre's status read before an operation on a selection that holds a manifest, when
    // the centre asks for it.
    void atualizarStatusAntesOperacaoMDFe(TQuery* selecao);
    // "Atualiza" on the manifest page: the page's status refresh around the transport's request.
    void atualizarStatusMDFe();
    void setarSituacaoMDFeProcessamento(double id_mdfe);
    void setarSituacaoMDFeAutorizado(const TRetornoManager& retorno);
    void setarSituacaoMDFeDenegado(double id_mdfe);
    void setarSituacaoMDFeCancelado(double id_mdfe, const QString& chave_acesso, const QStringList* pXmlCancelamento,
                                    const QString& dataCancelamento);
    void setarSituacaoMDFeDigitacao(double id_mdfe);
    void setarSituacaoMDFeEncerrado(const TRetornoManager& retorno);
    void setarFormaEmissaoMDFe(TMDFe& mdfe, int codigo, const QString& motivo);
    void gravarXMLMDFe(int id_mdfe, const QString& xml);
    double proximoLoteMDFe();

    // The same routines under the names the document manager's centre gives them.
    bool abaMDFeAtiva() { return ativa(); }
    void marcarTodosMDFe(int valor) { selecionarTodosMDFe(valor); }
    TFormaEmissao lerFormaEmissaoMDFe() { return formaEmissaoMDFe(); }
    void enviarMDFeFacade(TQuery* selecao) { enviarMDFeSelecionados(selecao); }
    void resolverMDFeFacade(TQuery* selecao) { resolverMDFeSelecionados(selecao); }
    void restaurarSelecaoMDFe(TQuery* selecao) { remarcarSelecaoMDFe(selecao); }
    void setarSituacaoMDFeAutorizada(const TRetornoManager& retorno) { setarSituacaoMDFeAutorizado(retorno); }
    void setarSituacaoMDFeEncerrada(const TRetornoManager& retorno) { setarSituacaoMDFeEncerrado(retorno); }
    void gravarFormaEmissaoMDFe(TMDFe& mdfe, int codigo, const QString& motivo) {
        setarFormaEmissaoMDFe(mdfe, codigo, motivo);
    }

    // Closing, cancellation, e-mail, export, preview and print, observations and drivers.
    void encerrarFacade();
    void gerenciaEncerramentoMDFe(TQuery* selecao);
    // The opening checks of a closing (only an authorised manifest), then, in the manifest's
    // own transaction, the transport's request (requisitarEncerramentoMDFe), the consult and
    // the closed situation; a failure is shown in the error box and raised.
    void encerrarMDFe(double id_mdfe);
    void cancelarMDFeFacade();
    void verificaSelecaoCancelamentoMDFe(TQuery* selecao);
    void gerenciaCancelamentoMDFe(TQuery* selecao);
    // The opening checks of a cancellation: only an authorised manifest, put in processing,
    // and only once the dialog confirmed; then, in a transaction of its own, the transport's
    // request (requisitarCancelamentoMDFe) and, for an event registered ("135"), the cancelled
    // manifest written with the authority's protocol.
    void cancelarMDFe(double id_mdfe);
    void reenviarEmailMDFeFacade();
    void verificaSelecaoReenviarEmailMDFe(TQuery* selecao, bool pEnviandoAposAutorizacao);
    void gerenciaReenvioEmailsMDFe(TQuery* selecao, bool pEnviandoAposAutorizacao);
    // XML and DAMDFE of one manifest to the addresses of its parties (Q_MDFeEmail), through the
    // transport's steps; never raises but for a stop the transport passes on.
    void enviarEmailMDFe(const QString& chave_acesso, double id_mdfe, bool exibirLogEmail, const QStringList& xml,
                         double codigo_empresa, const QString& numero_mdfe);
    void exportarXmlMDFeFacade();
    void verificaSelecaoExportaXMLMDFe(TQuery* selecao);
    // Writes the manifest's exported XML (the transport's, from the stored text) as
    // "<key>.xml" in the folder.
    void gravarXMLExportado(const QString& chave_acesso, const QString& pasta, const QString& arquivo_mdfe);
    void previewMDFe();
    void imprimirMDFeFacade();
    void verificaSelecaoObservacaoMDFe(TQuery* selecao);
    void incluirCondutorMDFe();
    bool pesquisarCondutor(QVariant& codigo);
    void gravarCondutorMDFe(TQuery* condutor, double id_mdfe);

    // The page's tab, the buttons of its bar ("Observações", "Inserir Condutor") and its grid,
    // with the tick, number and hidden id columns the selection reads.
    TTabSheet* TabSheetMDFe = nullptr;
    TSpeedButton* btnObservacaoMDFe = nullptr;
    TSpeedButton* btnInserirCondutor = nullptr;
    TcxGrid* cxGridMDFe = nullptr;
    TcxGridDBTableView* cxGridDBTVMDFe = nullptr;
    TcxGridDBColumn* cxGridDBTVMDFeSEL = nullptr;
    TcxGridDBColumn* cxGridDBTVMDFeNUMERO_MDFE = nullptr;
    TcxGridDBColumn* cxGridDBTVMDFeID_MDFE = nullptr;

    // The handed-over manifests released for emission, each with its tick (cached updates).
    TQuery* Q_MDFe = nullptr;
    TDataSource* DS_MDFe = nullptr;
    TUpdateSQL* UpdMDFe = nullptr;
    // The ticked manifests of the list, written under CLAUSULA_IN key 1.
    TQuery* Q_MDFeSelecionado = nullptr;
    // The manifests that list a note or a CT-e (the cancellation checks of those documents).
    TQuery* Q_MDFeDocumentos = nullptr;
    // Made on first use by the operation that reads them.
    TQuery* Q_CancelamentoMDFe = nullptr;
    TQuery* Q_EncerramentoMDFe = nullptr;
    TQuery* Q_MDFeEmail = nullptr;
    // Q_MDFeEmail, made on first use with the transport's text.
    TQuery* consultaEmailMDFe();
    TQuery* Q_DadosCondutorMDFe = nullptr;
    // The cancellation-reasons dialog while a manifest cancellation runs.
    TF_eDocNFeCancelamento* dialogoCancelamentoMDFe = nullptr;

    // The centre's MDF-e transport, set by the centre when it is made.
    TTransporteMDFe* transporte = nullptr;

    // The manifest's TX2 writer, with the technical-note checks asked for the environment the
    // centre shows.
    TNotasTecnicasMDFe notas;
    TMontadorTX2MDFe montador;

private:
    QList<QVariant> idsMDFeNaOrdemDaGrade();
};
