#pragma once

// The NF-e pages of the centres: the single note handed over by another screen, the notes of
// the romaneio (loads under CLAUSULA_IN key 14) and the notes of a cattle purchase order. The
// page keeps the queries' statements, the grids' columns and what its operations keep between
// two calls; the operations are the centre's methods, in this unit's source. The transport
// steps (sending, resolving, the modes through the NF-e component) are each centre's.

#include <QStringList>

#include "platform/rtl/TComponent.h"
#include "edoc/common/U_eDocPagina.h"

class TDataSource;
class TQuery;
class TF_eDocCentro;
class TF_eDocNFeCancelamento;
class TFormularioNFe;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TPaginaNFe : public TComponent, public TPaginaDocumento {
public:
    // The page makes its lists, their tick updates and their grids on the form's tabs.
    explicit TPaginaNFe(TF_eDocCentro* form);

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

    static QStringList sqlNFe();
    static QStringList sqlRomaneio();
    static QStringList sqlOrdemCompra();

    // The single note (key 1 of the NF-e entry), the romaneio's notes and the purchase order's
    // notes, each with its tick (cached updates), and the ticked notes of the list shown.
    TQuery* Q_NFe = nullptr;
    TDataSource* DS_NFE = nullptr;
    TQuery* Q_Romaneio = nullptr;
    TDataSource* DS_Romaneio = nullptr;
    TQuery* Q_OrdemCompra = nullptr;
    TDataSource* DS_Ordemcompra = nullptr;
    TQuery* Q_NFeSelecionada = nullptr;
    TUpdateSQL* UpdNFe = nullptr;
    TUpdateSQL* UpdRomaneio = nullptr;
    TUpdateSQL* UpdOrdemCompra = nullptr;

    // The NF-e page's note.
    TcxGrid* cxGridNFe = nullptr;
    TcxGridDBTableView* cxGridDBTNFe = nullptr;
    // The romaneio and purchase-order grids.
    TcxGrid* cxGrid2 = nullptr;
    TcxGridDBTableView* DBTVRomaneio = nullptr;
    TcxGrid* cxGrid3 = nullptr;
    TcxGridDBTableView* DBTVOrdemCompra = nullptr;
    TcxGridDBColumn* DBTVOrdemCompraIdNotaFiscal = nullptr;
    // The romaneio grid's tick, key and pending-slips columns.
    TcxGridDBColumn* DBTVRomaneioSEL = nullptr;
    TcxGridDBColumn* DBTVRomaneioIdNotaFiscal = nullptr;
    TcxGridDBColumn* DBTVRomaneioBoletosPendentes = nullptr;
    TcxGridDBColumn* DBTVOrdemCompraSEL = nullptr;
    // The cancellation-reasons dialog while an NF-e cancellation runs.
    TF_eDocNFeCancelamento* dialogoCancelamentoNFe = nullptr;
    // The pre-printed notes' print data, made on their first print.
    TFormularioNFe* formulario = nullptr;
};
