#pragma once

// The MDF-e page of the centres: the queries of the page and what its operations keep between
// two calls. The operations themselves are the centre's methods, in this unit's source; the
// page's tab, grid and buttons are the screen's. A page of another document kind gets a unit
// like this one, so the form's own members stay those of the screen.

#include <QStringList>

#include "platform/rtl/TComponent.h"
#include "edoc/tx2/Tx2MDFe.h"

class TDataSource;
class TF_eDocCentro;
class TF_eDocNFeCancelamento;
class TQuery;
class TUpdateSQL;

class TPaginaMDFe : public TComponent {
public:
    // The queries belong to the form (under their own names); the page keeps them.
    explicit TPaginaMDFe(TF_eDocCentro* form);

    // The manifest row a closing or a driver inclusion reads (ID_MDFE bound): its key,
    // protocol, event time and closing place.
    static QStringList sqlEncerramento();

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
    TQuery* Q_DadosCondutorMDFe = nullptr;
    // The cancellation-reasons dialog while a manifest cancellation runs.
    TF_eDocNFeCancelamento* dialogoCancelamentoMDFe = nullptr;

    // The manifest's TX2 writer, with the technical-note checks asked for the environment the
    // centre shows.
    TNotasTecnicasMDFe notas;
    TMontadorTX2MDFe montador;
};
