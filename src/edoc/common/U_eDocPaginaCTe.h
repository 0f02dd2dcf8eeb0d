#pragma once

// The CT-e and trip pages of the centres: the queries of the two lists and of the selection, the
// builder of the CT-e's TX2 text, the pages' grids, and what their operations keep between two
// calls. The operations are the centre's methods, in this unit's source; the transport steps
// (sending, consulting, cancelling through the fiscal component) are each centre's.

#include <functional>
#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/rtl/TComponent.h"
#include "edoc/common/U_eDocPagina.h"
#include "edoc/tx2/Tx2CTe.h"

class IAverbacaoSeguroCTe;
class TCheckBox;
class TDataSet;
class TSpeedButton;
class TppDBPipeline;
class TppReport;
namespace report {
class Label;
class Memo;
}  // namespace report

class TDataSource;
class TF_eDocCentro;
class TF_eDocNFeCancelamento;
class TQuery;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TPaginaCTe : public TComponent, public TPaginaDocumento {
public:
    // The page makes its queries and grids on the form (under their own names).
    explicit TPaginaCTe(TF_eDocCentro* form);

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

    // The CT-e handed over under CLAUSULA_IN key 15, and the CT-e of the trips under key 14
    // (or of the trips of a romaneio), each with its tick (cached updates).
    TQuery* Q_Cte = nullptr;
    TDataSource* DS_Cte = nullptr;
    TUpdateSQL* UpdCTe = nullptr;
    TQuery* Q_Viagem = nullptr;
    TDataSource* DS_Viagem = nullptr;
    TUpdateSQL* Upd_Viagem = nullptr;
    // The ticked CT-e of the list shown.
    TQuery* Q_CTeSelecionado = nullptr;
    TQuery* Q_ViagemCteNfe = nullptr;
    TQuery* Q_VerificaFat_NFe_CTe = nullptr;
    TQuery* Q_buscaNotaporCte = nullptr;

    // The grids of the two pages: a tick, the document, and the hidden id the selection reads.
    TcxGrid* cxGridCTe = nullptr;
    TcxGridDBTableView* cxGridDBTCTeAvulso = nullptr;
    TcxGridDBColumn* cxGridDBTCTeAvulsoSEL = nullptr;
    TcxGridDBColumn* cxGridDBTCTeAvulsoID_CTE = nullptr;
    TcxGrid* cxGridViagem = nullptr;
    TcxGridDBTableView* cxGridDBTViagem = nullptr;
    TcxGridDBColumn* cxGridDBTViagemSEL = nullptr;
    TcxGridDBColumn* cxGridDBTViagemID_CTE = nullptr;

    // The builder of the CT-e's TX2 text, with its field dictionary.
    std::unique_ptr<TMontadorTX2CTe> montadorTX2;

    // The CT-e a cancellation reads (ID_CTE bound).
    TQuery* Q_CancelamentoCTe = nullptr;
    // The cancellation-reasons dialog while a CT-e cancellation runs.
    TF_eDocNFeCancelamento* dialogoCancelamentoCTe = nullptr;

    // The trip page opened for a romaneio: its trip and romaneio, and the romaneio the cursor
    // link handled last.
    int v_id_viagem_romaneio = 0;
    int v_sequencial_romaneio_viagem = 0;
    // The message of the last CT-e cancellation, for the facade's closing line.
    QString mensagemCancelamento;

    // Freight letters of the ticked CT-e never printed (key 6) and printed before (key 5), the
    // emission rows of one letter, and the report that prints a letter in three copies.
    TQuery* Q_CartaFrete = nullptr;
    TDataSource* DS_CartaFrete = nullptr;
    TQuery* Q_CartaFreteImpressa = nullptr;
    TDataSource* dsCartaFreteImpressa = nullptr;
    TQuery* qryImpressaocartaFrete = nullptr;
    TppDBPipeline* ppBDECartaFrete = nullptr;
    TppReport* ppCartaFrete = nullptr;
    report::Label* pplblSemValor1 = nullptr;
    report::Label* pplblSemValor2 = nullptr;
    report::Label* pplblSemValor3 = nullptr;
    report::Memo* ppMemo1 = nullptr;
    report::Memo* ppMemo2 = nullptr;
    report::Memo* ppMemo3 = nullptr;
    report::Label* pplblcontrato = nullptr;
    report::Label* ppLabel278 = nullptr;
    // The header of the three copies: logos, the emitter's data and their captions, and the
    // labels "ADIANTAMENTO DE FRETE" and "MOTORISTA", which the carriers' header rule shows or
    // hides together.
    QList<TComponent*> cabecalhoCartaFrete;
    // Sends a report to its printer (the report's own print path unless a test puts a printer
    // of its own here).
    std::function<void(TppReport&)> enviarImpressora;

    // The trip page's insurance button, the pending registrations and the insurer's client (a
    // centre without one registers nothing).
    TSpeedButton* btnAverbarSeguro = nullptr;
    TQuery* Q_CtePendenteAverbacaoSeguro = nullptr;
    std::shared_ptr<IAverbacaoSeguroCTe> averbacao;

    // The DACTE conference report of the CT-e not yet valid (key 5; key 25 the paper ones).
    TQuery* Q_DacteConferencia = nullptr;
    TDataSource* DS_DacteConferencia = nullptr;
    TppDBPipeline* ppDBDacteConferencia = nullptr;
    TppReport* DacteConferencia = nullptr;

    // The manifests of a romaneio or a trip, for the manifest page.
    TQuery* Q_VerificaFatVia_MDFe = nullptr;
    TQuery* Q_MDFeRomaneioViagem = nullptr;
    int v_sequencial_viagem_selecionada = 0;
};

// The freight letters, the insurance registration, the DACTE conference report and the
// manifests of a romaneio or trip: their queries, reports and buttons on the form.
void criarCartaFreteCTe(TF_eDocCentro* form, TPaginaCTe* pagina);
void criarAverbacaoCTe(TF_eDocCentro* form, TPaginaCTe* pagina);
void criarConferenciaCTe(TF_eDocCentro* form, TPaginaCTe* pagina);
