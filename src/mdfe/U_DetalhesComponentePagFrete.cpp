/*
 * Edits one component of a freight payment and keeps its description tied to its type.
 * ConectaDados binds the controls to the payment's data source and remembers it; without one, the
 * type and description are read from MainTable. FormShow sets the description's state for the
 * record shown, and a change of type sets it again and also clears a description that no longer
 * applies.
 */
#include "mdfe/U_DetalhesComponentePagFrete.h"

#include "mdfe/MDFeDialogosParts.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"
#include "platform/rtl/Variants.h"

using namespace mdfe_dialogos;

TF_DetalhesComponentePagFrete* F_DetalhesComponentePagFrete = nullptr;

TF_DetalhesComponentePagFrete::TF_DetalhesComponentePagFrete(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_DetalhesComponentePagFrete");
    setCaption(QStringLiteral("Detalhes Componentes do Pagamento do Frete"));
    setClientSize(480, 150);
    QWidget* p = this;
    // The code and its text are joined for display, as in "99 - ...", but the combo stores only
    // CODIGO.
    Q_TipoComponente = NovaConsulta(this, QStringLiteral("Q_TipoComponente"),
                                    {QStringLiteral("select CODIGO, CODIGO || ' - ' || DESCRICAO DESCRICAO"),
                                     QStringLiteral("  from KEVRA_FIS.V_TIPO_COMPONENTE_FRETE order by CODIGO")});
    DS_TipoComponente = fonte(this, QStringLiteral("DS_TipoComponente"), Q_TipoComponente);
    lblTipoComponente =
        rotulo(this, p, QStringLiteral("lblTipoComponente"), QStringLiteral("Tipo do Componente"), 8, 48, 200, 13);
    DBLK_TipoComponente = lista(this, p, QStringLiteral("DBLK_TipoComponente"), QStringLiteral("TIPO_COMPONENTE"),
                                DS_TipoComponente, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 8, 64, 330);
    lblValorComponente =
        rotulo(this, p, QStringLiteral("lblValorComponente"), QStringLiteral("Valor do Componente"), 346, 48, 200, 13);
    DBEValorComponente =
        edicao(this, p, QStringLiteral("DBEValorComponente"), QStringLiteral("VALOR_COMPONENTE"), 346, 64, 120);
    lblDescricao = rotulo(this, p, QStringLiteral("lblDescricao"), QStringLiteral("Descrição"), 8, 92, 200, 13);
    DBEDescricao = edicao(this, p, QStringLiteral("DBEDescricao"), QStringLiteral("DESCRICAO"), 8, 108, 458, 60);
    // Runs on every change of the combo, whatever the handler's name suggests, so the description
    // follows the type at once.
    DBLK_TipoComponente->OnChange = [this](TObject* s) { DBLK_TipoComponenteCloseUp(s); };
    setActiveControl(DBLK_TipoComponente);
}

// The old source goes in as the one to replace, so dados_ is updated only after conecta; otherwise
// a second call would find no control to move.
void TF_DetalhesComponentePagFrete::ConectaDados(TDataSource* dados) {
    conecta(this, dados_, dados);
    dados_ = dados;
}

// Reopens the type list so that each showing reads it afresh. The description is only enabled or
// disabled here, never cleared, so showing a record does not change it.
void TF_DetalhesComponentePagFrete::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    Q_TipoComponente->Close();
    Q_TipoComponente->Open();
    TDataSet* ds = dados_ ? dados_->DataSet() : MainTable;
    HabilitaCampo(DBEDescricao,
                  ds && VarToStr(ds->FieldByName(QStringLiteral("TIPO_COMPONENTE"))->Value()) == QLatin1String("99"));
}

void TF_DetalhesComponentePagFrete::DBLK_TipoComponenteCloseUp(TObject*) {
    TDataSet* ds = dados_ ? dados_->DataSet() : MainTable;
    if (!ds)
        return;
    // Only "Outros" carries a description of its own.
    const bool outros = VarToStr(ds->FieldByName(QStringLiteral("TIPO_COMPONENTE"))->Value()) == QLatin1String("99");
    HabilitaCampo(DBEDescricao, outros);
    // Going from "99" with a text to "01" clears the text. When there is nothing to clear, the
    // dataset is not put into edit by this handler.
    if (!outros && !vazio(ds->FieldByName(QStringLiteral("DESCRICAO"))->Value())) {
        editando(ds);
        ds->FieldByName(QStringLiteral("DESCRICAO"))->Clear();
    }
}
