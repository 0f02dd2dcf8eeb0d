/*
 * Edits one toll voucher row of the manifest with text fields and two lookup lists. The
 * constructor creates the lists' queries and sources before the controls that use them, then joins
 * the fields to the editor's voucher source when the editor exists. The lookup queries are opened
 * again each time the form is shown, so the lists follow the present contents of their views. The
 * chosen code is what goes into the voucher row, while the list displays code and description
 * together.
 */
#include "mdfe/U_MDFeDetalheValePedagio.h"

#include "mdfe/MDFeDialogosParts.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "mdfe/U_MDFeDetalhe.h"

using namespace mdfe_dialogos;

TF_MDFeDetalheValePedagio* F_MDFeDetalheValePedagio = nullptr;

TF_MDFeDetalheValePedagio::TF_MDFeDetalheValePedagio(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_MDFeDetalheValePedagio");
    setCaption(QStringLiteral("Detalhe MDFe Vale Pedágio"));
    setClientSize(520, 200);
    QWidget* p = this;

    // DESCRITIVO joins both columns for display, so code 1 with description X reads "1 - X".
    // CODIGO stays a column of its own because it is the key that the lookup control stores in
    // TIPO.
    Q_TipoValePedagio =
        NovaConsulta(this, QStringLiteral("Q_TipoValePedagio"),
                     {QStringLiteral("select CODIGO, DESCRICAO, CODIGO || ' - ' || DESCRICAO DESCRITIVO"),
                      QStringLiteral("  from KEVRA_FIS.V_TIPO_VALE_PEDAGIO order by CODIGO")});
    DS_TipoValePedagio = fonte(this, QStringLiteral("DS_TipoValePedagio"), Q_TipoValePedagio);
    // Built in the same way for the vehicle combination: CODIGO is stored in COMBINACAO_VEICULAR
    // and DESCRITIVO is only shown.
    Q_CombinacaoVeicular =
        NovaConsulta(this, QStringLiteral("Q_CombinacaoVeicular"),
                     {QStringLiteral("select CODIGO, DESCRICAO, CODIGO || ' - ' || DESCRICAO DESCRITIVO"),
                      QStringLiteral("  from KEVRA_FIS.V_COMBINACAO_VEICULAR order by CODIGO")});
    DS_CombinacaoVeicular = fonte(this, QStringLiteral("DS_CombinacaoVeicular"), Q_CombinacaoVeicular);

    lblFornecedorCNPJ =
        rotulo(this, p, QStringLiteral("lblFornecedorCNPJ"), QStringLiteral("CNPJ Fornecedor"), 8, 48, 200, 13);
    DBEFornecedorCNPJ = edicao(this, p, QStringLiteral("DBEFornecedorCNPJ"),
                               QStringLiteral("VALE_PEDAGIO_FORNECEDOR_CNPJ"), 8, 64, 160, 14);
    lblNumComprovante =
        rotulo(this, p, QStringLiteral("lblNumComprovante"), QStringLiteral("Número Comprovante"), 176, 48, 200, 13);
    DBENumComprovante = edicao(this, p, QStringLiteral("DBENumComprovante"),
                               QStringLiteral("VALE_PEDAGIO_NUM_COMPROVANTE"), 176, 64, 160, 20);
    lblResponsavelCNPJ = rotulo(this, p, QStringLiteral("lblResponsavelCNPJ"),
                                QStringLiteral("CNPJ Responsável pelo Pagamento"), 8, 92, 200, 13);
    DBEResponsavelCNPJ = edicao(this, p, QStringLiteral("DBEResponsavelCNPJ"),
                                QStringLiteral("VALE_PEDAGIO_RESPONSAVEL_CNPJ"), 8, 108, 160, 14);
    lblValor = rotulo(this, p, QStringLiteral("lblValor"), QStringLiteral("Valor"), 192, 92, 200, 13);
    DBEValor = edicao(this, p, QStringLiteral("DBEValor"), QStringLiteral("VALOR"), 192, 108, 110);
    for (TDBEdit* e : {DBEFornecedorCNPJ, DBENumComprovante, DBEResponsavelCNPJ, DBEValor})
        maiusculas(e);
    lblTipo = rotulo(this, p, QStringLiteral("lblTipo"), QStringLiteral("Tipo"), 8, 136, 200, 13);
    DBLKTipo = lista(this, p, QStringLiteral("DBLKTipo"), QStringLiteral("TIPO"), DS_TipoValePedagio,
                     QStringLiteral("CODIGO"), QStringLiteral("DESCRITIVO"), 8, 152, 200);
    lblCombinacao =
        rotulo(this, p, QStringLiteral("lblCombinacao"), QStringLiteral("Combinação Veicular"), 216, 136, 200, 13);
    DBLKCombinacao =
        lista(this, p, QStringLiteral("DBLKCombinacao"), QStringLiteral("COMBINACAO_VEICULAR"), DS_CombinacaoVeicular,
              QStringLiteral("CODIGO"), QStringLiteral("DESCRITIVO"), 216, 152, 290);
    // When the editor does not exist yet, dados_ remains null and a later ConectaDados has to
    // supply the source.
    if (F_MDFeDetalhe)
        ConectaDados(F_MDFeDetalhe->DS_ValePedagio);
}

void TF_MDFeDetalheValePedagio::ConectaDados(TDataSource* dados) {
    // Both the former and the new source are passed, so the member is overwritten only afterwards.
    conecta(this, dados_, dados);
    dados_ = dados;
}

void TF_MDFeDetalheValePedagio::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    // Focus is asked for only when the control can take it.
    if (DBEFornecedorCNPJ->CanFocus())
        DBEFornecedorCNPJ->SetFocus();
    // Close comes before Open because opening a query that is already active would not read its
    // rows again.
    Q_TipoValePedagio->Close();
    Q_TipoValePedagio->Open();
    Q_CombinacaoVeicular->Close();
    Q_CombinacaoVeicular->Open();
}
