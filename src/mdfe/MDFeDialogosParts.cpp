/*
 * Builds the data-aware controls the manifest dialogs lay out and holds the dataset helpers and
 * SQL fragments they share. The builders set name, field and position but no data source for the
 * edited field, so a control has no record behind it until conecta gives it one. conecta walks the
 * components of the owner passed to the builders, so the dialog must use the same owner in both
 * places. Writes from code go through editando, which relies on emEdicao to leave a running edit
 * or insert alone.
 */
#include "mdfe/MDFeDialogosParts.h"

#include "framework/C_PesquisaGlobal5.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBCheckBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "platform/rtl/Variants.h"

namespace mdfe_dialogos {

TDBEdit* edicao(TComponent* owner, QWidget* parent, const QString& name, const QString& field, int left, int top,
                int width, int maxLength) {
    auto* e = new TDBEdit(owner, parent);
    e->Name = name;
    e->setDataField(field);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setBounds(left, top, width, 21);
    return e;
}

void maiusculas(TDBEdit* edit) {
    framework::maiusculas(edit);
}

TDBText* texto(TComponent* owner, QWidget* parent, const QString& name, const QString& field, int left, int top,
               int width) {
    auto* t = new TDBText(owner, parent);
    t->Name = name;
    t->setDataField(field);
    t->setBounds(left, top, width, 17);
    return t;
}

TDBCheckBox* caixa(TComponent* owner, QWidget* parent, const QString& name, const QString& caption,
                   const QString& field, int left, int top, int width) {
    auto* c = new TDBCheckBox(owner, parent);
    c->Name = name;
    c->setCaption(caption);
    c->setDataField(field);
    // The column holds these two values, and a click writes one of them back.
    c->ValueChecked = QStringLiteral("1");
    c->ValueUnchecked = QStringLiteral("0");
    c->setBounds(left, top, width, 17);
    return c;
}

// Two sources meet here: `field` belongs to the edited record and is bound later, while listSource
// supplies the rows offered. The chosen row's keyField is stored and its listField is shown.
TDBLookupComboBox* lista(TComponent* owner, QWidget* parent, const QString& name, const QString& field,
                         TDataSource* listSource, const QString& keyField, const QString& listField, int left, int top,
                         int width) {
    auto* l = new TDBLookupComboBox(owner, parent);
    l->Name = name;
    l->setDataField(field);
    l->setListSource(listSource);
    l->setKeyField(keyField);
    l->setListField(listField);
    l->setBounds(left, top, width, 21);
    return l;
}

TSpeedButton* botaoPesquisa(TComponent* owner, QWidget* parent, const QString& name, int left, int top) {
    auto* b = new TSpeedButton(owner, parent);
    b->Name = name;
    b->setCaption(QStringLiteral("..."));
    b->setBounds(left, top, 23, 21);
    return b;
}

// F_MDFe is looked up at each key press, so the keys do nothing here while it is null. The button
// is held by pointer and must live as long as the edit can receive keys.
void ligaF3(TDBEdit* edit, TSpeedButton* botao) {
    edit->OnKeyDown = [botao](TObject*, Word& key, TShiftState) {
        if (F_MDFe)
            F_MDFe->ApertaF3(key, botao);
    };
}

TDataSource* fonte(TComponent* owner, const QString& name, TDataSet* dataSet) {
    auto* d = new TDataSource(owner);
    d->Name = name;
    d->SetDataSet(dataSet);
    return d;
}

// Blanks count as empty: "  " trims to "" and gives true, while the number 0 gives false because
// its text is "0".
bool vazio(const QVariant& valor) {
    return VarIsNull(valor) || VarToStr(valor).trimmed().isEmpty();
}

// Text is read with a point as the decimal sign: "12.5" gives 12.5, while "12,5" fails the
// conversion and gives 0.
double numero(const QVariant& valor) {
    if (VarIsNull(valor))
        return 0;
    bool ok = false;
    const double d = valor.toDouble(&ok);
    return ok ? d : 0;
}

// The comparison with `anterior` decides what moves. A lookup combo is judged by its data source
// alone, so the source of its list is left as it was.
void conecta(TComponent* owner, TDataSource* anterior, TDataSource* novo) {
    for (TComponent* c : owner->Components()) {
        if (auto* e = dynamic_cast<TDBEdit*>(c)) {
            if (e->DataSource() == anterior)
                e->setDataSource(novo);
        } else if (auto* t = dynamic_cast<TDBText*>(c)) {
            if (t->DataSource() == anterior)
                t->setDataSource(novo);
        } else if (auto* k = dynamic_cast<TDBCheckBox*>(c)) {
            if (k->DataSource() == anterior)
                k->setDataSource(novo);
        } else if (auto* l = dynamic_cast<TDBLookupComboBox*>(c)) {
            if (l->DataSource() == anterior)
                l->setDataSource(novo);
        }
    }
}

void modoEdicao(TDBEdit* edit, bool editavel, int corSomenteLeitura, TSpeedButton* botao) {
    edit->setReadOnly(!editavel);
    edit->setColor(editavel ? TColor(clWindow) : static_cast<TColor>(corSomenteLeitura));
    if (botao)
        botao->setEnabled(editavel);
}

// A null dataset counts as not being edited.
bool emEdicao(TDataSet* dataSet) {
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

void editando(TDataSet* dataSet) {
    if (dataSet && !emEdicao(dataSet))
        dataSet->Edit();
}

QVariant pesquisaGlobal(const QString& sql, int resultado, int campo, int operador) {
    return PesquisaGlobal5()->Open(sql, resultado, campo, operador, pgWordSearch, QString());
}

// For the alias "c" this gives nvl(c.VALOR_TOTAL_CARGA, 0), so a null value adds as zero.
QString valorCargaCTe(const QString& cte) {
    return QStringLiteral("nvl(%1.VALOR_TOTAL_CARGA, 0)").arg(cte);
}

// A correlated subquery, so the alias must be visible in the query it is placed in. Lines of 500
// in "01" and 2 in "02" give 500 + 2000 = 2500; a CT-e with no lines sums to null, which the outer
// nvl turns into 0.
QString pesoCargaCTe(const QString& cte) {
    return QStringLiteral(
               "nvl((select sum(case cc.CODIGO_UNIDADE when '01' then cc.QUANTIDADE "
               "when '02' then cc.QUANTIDADE * 1000 else 0 end) "
               "from KEVRA_FIS.CTE_CARGA cc where cc.ID_CTE = %1.ID_CTE), 0)")
        .arg(cte);
}

}  // namespace mdfe_dialogos
