#pragma once

// The NF-e pages of the centres: the single note handed over by another screen, the notes of
// the romaneio (loads under CLAUSULA_IN key 14) and the notes of a cattle purchase order. The
// page keeps the queries' statements, the grids' columns and what its operations keep between
// two calls; the operations are the centre's methods, in this unit's source. The transport
// steps (sending, resolving, the modes through the NF-e component) are each centre's.

#include <QStringList>

#include "platform/rtl/TComponent.h"

class TDataSource;
class TF_eDocCentro;
class TF_eDocNFeCancelamento;
class TFormularioNFe;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TPaginaNFe : public TComponent {
public:
    // The lists belong to the form (Q_NFe, Q_Romaneio, Q_OrdemCompra); the page gives them
    // their statements, their tick updates and their grids' columns.
    explicit TPaginaNFe(TF_eDocCentro* form);

    static QStringList sqlNFe();
    static QStringList sqlRomaneio();
    static QStringList sqlOrdemCompra();

    TUpdateSQL* UpdNFe = nullptr;
    TUpdateSQL* UpdRomaneio = nullptr;
    TUpdateSQL* UpdOrdemCompra = nullptr;

    // The NF-e page's note.
    TcxGrid* cxGridNFe = nullptr;
    TcxGridDBTableView* cxGridDBTNFe = nullptr;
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
