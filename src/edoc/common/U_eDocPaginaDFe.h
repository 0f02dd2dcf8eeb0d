#pragma once

// The received-documents page of the centres (tab " DFe "): opened from the entry-note screen
// (identifier "Ex_F_Nota_Entrada_Novo") on an entry note, it lists the NF-e and CT-e the tax
// authority addressed to the company that became that note. Print, preview and XML export act
// on the list's current row: the XML comes from the distribution download's store; how a
// DANFE or DACTE is made of it is each centre's (processarDocumentoDestinado). The page keeps
// its statement, grid and key label; the operations are the centre's, in this unit's source.

#include <QStringList>

#include "platform/rtl/TComponent.h"

class TDBText;
class TDataSource;
class TF_eDocCentro;
class TcxGrid;
class TcxGridDBTableView;

class TPaginaDFe : public TComponent {
public:
    explicit TPaginaDFe(TF_eDocCentro* form);

    // The received documents of one entry note (parameter ID_NOTA_FISCAL), an imported one first.
    static QStringList sqlNotasDestinadas();
    // The stored XML of one received document (parameter chave).
    static QStringList sqlXMLMDeExportados();

    TDataSource* DS_NotasDestinadas = nullptr;
    TcxGrid* cxGridDFe = nullptr;
    TcxGridDBTableView* cxGridDBTDFe = nullptr;
    // The current document's access key; a click offers its copy.
    TDBText* DBText18 = nullptr;
};
