#pragma once

// Pieces the manifest's detail dialogs share: labelled data-aware controls laid out by
// position, the search button beside a code edit (F3 in the edit clicks it through the list's
// ApertaF3), queries on "Data_Base", the message boxes, and the binding of a dialog's
// controls to the data source of the editor's query.

#include <memory>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/FormParts.h"
#include "shared/U_KEVRA.h"

class QWidget;
class TComponent;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;
class TDataSet;
class TDataSource;
class TLabel;
class TQuery;
class TSpeedButton;

namespace mdfe_dialogos {

using framework::rotulo;
// A data-aware edit of `field` (bound later, see conecta); maxLength 0 leaves it unlimited.
TDBEdit* edicao(TComponent* owner, QWidget* parent, const QString& name, const QString& field, int left, int top,
                int width, int maxLength = 0);
// Typed letters become capitals (the VCL's upper-case character case).
void maiusculas(TDBEdit* edit);
TDBText* texto(TComponent* owner, QWidget* parent, const QString& name, const QString& field, int left, int top,
               int width);
TDBCheckBox* caixa(TComponent* owner, QWidget* parent, const QString& name, const QString& caption,
                   const QString& field, int left, int top, int width);
TDBLookupComboBox* lista(TComponent* owner, QWidget* parent, const QString& name, const QString& field,
                         TDataSource* listSource, const QString& keyField, const QString& listField, int left, int top,
                         int width);
TSpeedButton* botaoPesquisa(TComponent* owner, QWidget* parent, const QString& name, int left, int top);
// F3 in the edit clicks the button, through the manifest list's ApertaF3.
void ligaF3(TDBEdit* edit, TSpeedButton* botao);

TDataSource* fonte(TComponent* owner, const QString& name, TDataSet* dataSet);

// The shared search dialog F_PesquisaGlobal5 made at the library's start-up (and freed by
// LibExit) in word-search style with no order field: the chosen row's column `resultado`, or
// null when the user cancels. Without a start-up (a screen made on its own) the dialog is made
// then, owned by the application, and shared from there on.
QVariant pesquisaGlobal(const QString& sql, int resultado, int campo, int operador);

using framework::aviso;
using framework::erro;
using framework::informacao;

// The cargo of a CT-e as a manifest carries it, the same wherever a CT-e enters (its dialog,
// a trip): the goods' value, and the gross weight in kilograms from its cargo lines (unit "01"
// kilograms, "02" tonnes, other units not a weight). `cte` is the alias of KEVRA_FIS.CTE.
QString valorCargaCTe(const QString& cte);
QString pesoCargaCTe(const QString& cte);

bool vazio(const QVariant& valor);
// The field's value as a number, 0 for null or a non-number.
double numero(const QVariant& valor);

// Rebinds every data-aware control of the owner bound to `anterior` (null: not yet bound) to
// `novo`; controls bound to the dialog's own lists stay where they are.
void conecta(TComponent* owner, TDataSource* anterior, TDataSource* novo);
// Editable (window colour) or read-only with the given colour; the search button beside it,
// when there is one, follows.
void modoEdicao(TDBEdit* edit, bool editavel, int corSomenteLeitura, TSpeedButton* botao = nullptr);
// Puts the dataset into edit unless it is editing or inserting already.
void editando(TDataSet* dataSet);
bool emEdicao(TDataSet* dataSet);

}  // namespace mdfe_dialogos
