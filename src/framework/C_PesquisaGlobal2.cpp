/*
 * Adapts the inherited search dialog to a caller that passes its SELECT as text and wants one
 * column of the chosen row back. Open runs the statement, prepares the search controls from its
 * columns, shows the dialog and reads the result before closing the query. Searches go through
 * aplicaPesquisa.
 */
#include "framework/C_PesquisaGlobal2.h"

#include "platform/vcl/KeyCodes.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TApplication.h"

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2* PesquisaGlobal2() {
    // The form is created on first use and then shared, so Open has to set up again what each call
    // needs.
    if (!F_PesquisaGlobal2)
        Application->CreateForm(F_PesquisaGlobal2);
    return F_PesquisaGlobal2;
}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(TComponent* owner) : TF_PesquisaGlobal5(owner) {
    Name = QStringLiteral("F_PesquisaGlobal2");
    // The search button of this variant is B_Pesquisa, always enabled.
    B_Pesquisa = B_Localiza;
    B_Pesquisa->Name = QStringLiteral("B_Pesquisa");
    B_Pesquisa->setCaption(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setEnabled(true);
    B_Pesquisa->OnClick = [this](TObject* s) { B_PesquisaClick(s); };
    Pesquisar1->setCaption(QStringLiteral("&Pesquisar"));
    Localizar1->setCaption(QStringLiteral("&Localizar"));
    // The order matters to callers: DefaultOperator counts from 1, so 1 selects Contendo and 4
    // selects =.
    ComboBox2->setItems({QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    Word_Search->OnChange = nullptr;
    DBGrid1->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { DBGrid1KeyDown(s, k, sh); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int pResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style) {
    Query->Close();
    // The SELECT becomes a subquery, so it must be valid inside parentheses. The last two lines
    // are plain SQL comments and leave this first run unfiltered.
    Query->SQL = QStringList{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"),
                             QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */")};
    Query->Open();
    const bool palavra = Style == pgWordSearch;
    B_Pesquisa->setVisible(palavra);
    Panel1->setVisible(palavra);
    Pesquisar1->setEnabled(palavra);
    if (palavra) {
        // The field names come from the open query. DefaultField counts from 1, so 1 selects item
        // 0.
        ComboBox1->setItems(Query->FieldNames());
        ComboBox1->setItemIndex(DefaultField - 1);
        ComboBox2->setItemIndex(DefaultOperator - 1);
    }
    QVariant resultado;
    // A cancelled dialog, an empty list or a column number outside 1 to FieldCount leaves the
    // result null.
    if (ShowModal() == mrOk && !Query->IsEmpty() && pResultField >= 1 && pResultField <= Query->FieldCount())
        resultado = Query->Field(pResultField - 1)->Value();
    Query->Close();
    return resultado;
}

void TF_PesquisaGlobal2::FormShow(TObject*) {
    // Open hides the panel in the other styles, and a hidden edit cannot take the focus.
    if (Word_Search->CanFocus())
        Word_Search->SetFocus();
}

void TF_PesquisaGlobal2::B_PesquisaClick(TObject*) {
    aplicaPesquisa();
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(TObject*, Word& Key, TShiftState) {
    if (Key == VK_RETURN)
        B_OK->Click();
}
