#pragma once

// The received-documents page of the centres (tab " DFe "): opened from the entry-note screen
// (identifier "Ex_F_Nota_Entrada_Novo") on an entry note, it lists the NF-e and CT-e the tax
// authority addressed to the company that became that note. Print, preview and XML export act
// on the list's current row: the XML comes from the distribution download's store; how a
// DANFE or DACTE is made of it is each centre's transport (TTransporteDFe). The page owns
// its statement, grid, key label and routines (this unit's source).

#include <QStringList>

#include "platform/rtl/TComponent.h"
#include "edoc/common/U_eDocPagina.h"

class TDBText;
class TDataSource;
class TQuery;
class TSaveDialog;
class TTabSheet;
class TF_eDocCentro;
class TcxGrid;
class TcxGridDBTableView;

// What the received-documents page asks of the centre's transport for the DANFE or DACTE of the
// page's current document (the native centre draws it from the stored XML with its component,
// the document manager has the service make it); the page writes the lines around the request.
class TTransporteDFe {
public:
    virtual ~TTransporteDFe() = default;
    // A transport that draws the document itself needs its XML in the store (else the box
    // "Nenhum Documento Selecionado para ser Impresso!") and draws only a closed entry note's.
    virtual bool desenhaDocumentoDestinado() const { return false; }
    // The search line of an NF-e (nfe) or a CT-e.
    virtual QString buscaDocumentoDestinado(bool nfe) const;
    // The request, after the download line, for the page's vTipo ("Imprimir" or "Visualizar"):
    // the PDF of the DANFE (nfe) or DACTE to open, or empty when there is nothing to open (the
    // service printed it and the step said so). A refusal is raised.
    virtual QString requisitarDocumentoDestinado(bool nfe) = 0;
    // For a company that issues NF-e, the page's opening checks the certificate's validity and
    // shows its panel (true); a transport that answers false has set up its own connection
    // instead and keeps the panel hidden.
    virtual bool verificaCertificadoDestinados() { return true; }
};

class TPaginaDFe : public TComponent, public TPaginaDocumento {
public:
    // The page makes its statement, grid and key label on its tab, aba.
    TPaginaDFe(TF_eDocCentro* form, TTabSheet* aba);

    // The page's tab (" DFe ", captioned after the kind of the document shown).
    TTabSheet* TabSheetDFe = nullptr;
    // The caller's screen (fncSetIdentificador): only the entry-note screen
    // ("Ex_F_Nota_Entrada_Novo") opens the page's list.
    QString vIdentificador;

    // The centre's transport, set by the centre when it is made.
    TTransporteDFe* transporte = nullptr;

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

    // The received documents of one entry note (parameter ID_NOTA_FISCAL), an imported one first.
    static QStringList sqlNotasDestinadas();
    // The stored XML of one received document (parameter chave).
    static QStringList sqlXMLMDeExportados();

    // The entry note's received documents (closed unless the caller is the entry-note screen);
    // true when the current one was imported.
    bool abrirNotasDestinadas(int id_nota_fiscal);
    void mostrarDocumentosDestinados();
    bool notaImportadaAtual();
    // When the current received document is the facades' subject, its step runs (a failure in
    // red) and the answer is true.
    bool tratarDocumentoDestinado(const QString& tipo);
    // Export, print or preview (vTipo) of the current received NF-e or CT-e: the export is the
    // page's; the DANFE or DACTE is the transport's request between the page's lines, and the
    // PDF it answers is opened.
    void processarDocumentoDestinado();
    // The current document's stored XML (false when the store has none), and its export.
    bool abrirXMLDocumentoDestinado();
    QString xmlDocumentoDestinado();
    void exportarDocumentoDestinado();
    // Whether the current document is drawn: only a closed entry note's, and none while the
    // NFS-e page is the one shown.
    bool documentoDestinadoParaDesenhar();

    // Opened from the entry-note screen, print, preview and XML export act on the current row
    // instead of a page's selection: vTipo ("Exportar", "Imprimir" or "Visualizar") says which.
    QString vTipo;

    // The entry note's received documents (closed unless the caller is the entry-note screen),
    // the stored XML of the current one, and the dialog its export saves with.
    TQuery* Q_NotasDestinadas = nullptr;
    TDataSource* DS_NotasDestinadas = nullptr;
    TQuery* Q_XMLMDeExportados = nullptr;
    TSaveDialog* SalvarXMLDFe = nullptr;
    TcxGrid* cxGridDFe = nullptr;
    TcxGridDBTableView* cxGridDBTDFe = nullptr;
    // The current document's access key; a click offers its copy.
    TDBText* DBText18 = nullptr;
};
