// The MDF-e page of the centre.

#include "TPageControl.h"
#include "TQuery.h"
#include "TTabSheet.h"
#include "U_eDoc_Nativo.h"

bool TF_eDoc_Nativo::paginaMDFeAtiva() {
    return TabSheetMDFe->isVisible() || PageControl1->ActivePage() == TabSheetMDFe;
}

TQuery* TF_eDoc_Nativo::selecionarMDFe() {
    return Q_MDFeSelecionado;
}

void TF_eDoc_Nativo::selecionarTodosMDFe(int) {}

void TF_eDoc_Nativo::inverterSelecaoMDFe() {}

void TF_eDoc_Nativo::Q_MDFeAfterOpen(TDataSet*) {}

void TF_eDoc_Nativo::carregarModosMDFe() {}

TFormaEmissao TF_eDoc_Nativo::formaEmissaoMDFe() {
    TFormaEmissao forma;
    forma.codigo = 1;
    forma.descricao = QStringLiteral("NORMAL");
    return forma;
}

void TF_eDoc_Nativo::atualizarStatusMDFe() {}

void TF_eDoc_Nativo::enviarMDFeSelecionados(TQuery*) {}

void TF_eDoc_Nativo::resolverMDFeSelecionados(TQuery*) {}

void TF_eDoc_Nativo::remarcarSelecaoMDFe(TQuery*) {}

void TF_eDoc_Nativo::encerrarFacade() {}

void TF_eDoc_Nativo::cancelarMDFeFacade() {}

void TF_eDoc_Nativo::reenviarEmailMDFeFacade() {}

void TF_eDoc_Nativo::exportarXmlMDFeFacade() {}

void TF_eDoc_Nativo::previewMDFe() {}

void TF_eDoc_Nativo::imprimirMDFeFacade() {}

void TF_eDoc_Nativo::btnObservacaoMDFeClick(TObject*) {}

void TF_eDoc_Nativo::btnInserirCondutorClick(TObject*) {}

void TF_eDoc_Nativo::gravarXMLExportado(const QString&, const QString&, const QString&) {}
