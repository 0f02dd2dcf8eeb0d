// Service status and emission modes of the centre, and the helpers of its lists.

#include <functional>
#include <memory>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TComboBox.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaMDFe.h"

namespace {

// An item the FS-DA restriction marked: its object is the number 1.
bool itemDesabilitado(const TComboBox* combo, int index) {
    // ItemIndex is -1 while nothing is chosen, so both bounds are tested before Object(index) is
    // asked; an index outside the list counts as not marked.
    return index >= 0 && index < combo->count() && combo->Object(index).toInt() == 1;
}

}  // namespace

// The combo's Tag holds the index of the last accepted item. With Tag at 0, choosing the marked
// FS-DA item puts the combo back on 0, while choosing item 2 is kept and makes Tag 2. Where FS-DA
// is allowed nothing is refused, and Tag is left as it was.
void TF_eDocCentro::comboModoChange(TObject*) {
    if (caixaModo.vPermiteContigenciaFSDA)
        return;
    TComboBox* comboModo = caixaModo.comboModo;
    const int indice = comboModo->ItemIndex();
    if (itemDesabilitado(comboModo, indice))
        comboModo->setItemIndex(static_cast<int>(comboModo->Tag));
    else
        comboModo->Tag = indice;
}

// The marked item is refused before the question is asked: Abort raises EAbort, so neither the
// confirmation nor the change of mode below is reached.
void TF_eDocCentro::comboModoCloseUp(TObject*) {
    TComboBox* comboModo = caixaModo.comboModo;
    if (!caixaModo.vPermiteContigenciaFSDA && itemDesabilitado(comboModo, comboModo->ItemIndex())) {
        comboModo->setItemIndex(0);
        MessageDlg(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."), mtWarning, mbOK);
        Abort();
    }
    if (MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), mtConfirmation, mbYes | mbNo) !=
        mrYes) {
        // Not confirmed: the combo shows again the mode the documents are sent in.
        const int anterior = caixaModo.indiceModoAnterior;
        // An earlier index that does not fit the present list is ignored, and the combo then stays
        // on the item just chosen.
        if (anterior >= 0 && anterior < comboModo->Items().size())
            comboModo->setItemIndex(anterior);
        return;
    }
    alterarModoFacade();
}

// The mode box is common to all pages; the page shown decides, through its own alterarModo, which
// service is told of the new mode.
void TF_eDocCentro::alterarModoFacade() {
    paginaMostrada().alterarModo();
}

void TF_eDocCentro::exibirRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo) {
    const QString& s = retorno.situacao;
    const QString& forma = retorno.descricaoFormaEmissao;
    const QString sucesso =
        prefixo + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : ") + retorno.descricaoRetorno;
    const QString falha = prefixo + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : Código ") +
                          retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno;
    // In these four forms a document still in processing is a good result, so "P" with "EPEC" goes
    // out in green and "P" with "Normal" in red.
    const bool contingencia = forma == QLatin1String("FS-DA") || forma == QLatin1String("DPEC") ||
                              forma == QLatin1String("SCAN") || forma == QLatin1String("EPEC");
    // The contingency case of "P" has to be tested before the plain "P" of the next branch, which
    // would otherwise show it as a failure.
    if (s == QLatin1String("C") || (s == QLatin1String("P") && contingencia) || s == QLatin1String("A"))
        exibirLog(sucesso, clGreen);
    else if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
        exibirLog(falha, clRed);
    else
        exibirLog(falha, clBlack);
}

// ---------------------------------------------------------------------------------------------
// The lists.

QString TPaginaNFe::descricaoSituacaoNFe(const QString& situacao) {
    // The query lives only for this call. A select from dual gives one row, so the field is read
    // without testing for an empty result.
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = QStringLiteral("data_base");
    q->SQL = QStringList{
        QStringLiteral(" SELECT substr(KEVRA_NFE.descricao_situacao(:situacao),1,100) descricao_situacao "),
        QStringLiteral(" from dual "),
    };
    q->ParamByName(QStringLiteral("situacao"))->SetAsString(situacao);
    q->Open();
    return q->FieldByName(QStringLiteral("descricao_situacao"))->AsString();
}

// The first list that has a current row, in the centre's order of pages.
TQuery* TF_eDocCentro::listaAtiva() {
    // A list counts only when it is open and has rows, so the first match wins even when a later
    // page also has its list open.
    for (TQuery* q : {paginaNFe->Q_NFe, paginaNFe->Q_Romaneio, paginaNFe->Q_OrdemCompra, paginaCTe->Q_Cte,
                      paginaCTe->Q_Viagem, paginaNFSe->Q_NFSe, paginaMDFe->Q_MDFe})
        if (q->Active() && !q->IsEmpty())
            return q;
    if (paginaDFe->vIdentificador == QLatin1String("Ex_F_Nota_Entrada_Novo") &&
        paginaDFe->Q_NotasDestinadas->Active() && !paginaDFe->Q_NotasDestinadas->IsEmpty())
        return paginaDFe->Q_NotasDestinadas;
    return nullptr;
}

// The ids are taken out of the selection before the other overload reopens the list. A null or
// closed selection gives no ids, and every row of the list then ends unticked.
void TF_eDocCentro::reselecionarDocumentos(TQuery* notas) {
    try {
        reselecionarDocumentos(TPaginaDocumento::idsDaSelecao(notas, QStringLiteral("id_nota_fiscal")));
    } catch (const Exception& e) {
        exibirLog(e.Message, clBlack);
    }
}

void TF_eDocCentro::reselecionarDocumentos(const QList<QVariant>& notas) {
    try {
        TQuery* lista = listaAtiva();
        if (!lista)
            return;
        // Closing and opening reads the situations the operation has just written; the ticks that
        // come with the fresh rows are replaced right below.
        lista->Close();
        lista->Open();
        // Exactly the notes of the operation's selection: the list's own ticks (each note in
        // typing or processing) would bring back those the person had left out.
        TPaginaDocumento::marcarSomente(lista, QStringLiteral("id_nota_fiscal"), notas);
        // One ticked note in situation "C" is enough to show the cancellation group; nothing here
        // hides it again.
        if (paginaAtiva(paginaNFe->TabSheetNFe))
            for (lista->First(); !lista->Eof(); lista->Next())
                if (lista->FieldByName(QStringLiteral("sel"))->AsInteger() == 1 &&
                    lista->FieldByName(QStringLiteral("situacao"))->AsString() == QLatin1String("C"))
                    paginaNFe->GroupCancelamento->setVisible(true);
    } catch (const Exception& e) {
        exibirLog(e.Message, clBlack);
    }
}
