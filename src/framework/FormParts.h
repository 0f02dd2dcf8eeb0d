#pragma once

// Pieces every base form shares: the white tool bar at the top, its speed buttons, pop-up
// menu items that click a button, the Enter key that moves to the next control, the
// per-screen permissions of the server package and the sort-by-title rewrite of a query.

#include <functional>

#include <QString>

#include "platform/vcl/Events.h"
#include "platform/vcl/VclTypes.h"

class QLineEdit;
class QChar;
class TBevel;
class TComponent;
class TForm;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TQuery;
class TSpeedButton;

namespace framework {

struct ToolBar {
    TPanel* Panel_ToolBar = nullptr;
    TPanel* Panel_TopToolBar = nullptr;
    TBevel* Bevel_Panel = nullptr;
    TPanel* ToolBar1 = nullptr;
};

// Panel_ToolBar (white, 37 pixels, aligned to the top) with Panel_TopToolBar, Bevel_Panel and
// ToolBar1.
ToolBar createToolBar(TForm* form);

// A 70 x 26 speed button appended to the right of the tool bar's buttons; hidden buttons take
// no room on the bar.
TSpeedButton* addButton(TForm* form, TPanel* toolBar, const QString& name, const QString& caption, const QString& hint);
// The same button left where the caller puts it (beside other controls of the bar).
TSpeedButton* createButton(TForm* form, TPanel* toolBar, const QString& name, const QString& caption,
                           const QString& hint);

TMenuItem* addMenuItem(TComponent* owner, TPopupMenu* menu, const QString& name, const QString& caption,
                       const QString& shortCut, TNotifyEvent onClick);

// The form's Enter handling: in a DB grid the next column (wrapping), in the excluded kinds
// nothing, elsewhere the key is swallowed and the focus moves on in tab order.
struct EnterRules {
    bool leaveMemos = false;
    bool leaveGridSites = false;
    // Moves on only when some control has the focus; an error while moving the focus is
    // dropped with the key.
    bool onlyFromFocus = false;
};
void handleEnter(TForm* form, QChar& key, EnterRules rules);

// "SELECT NVL(kevra.pkg_kevra.get_NO_INSERT,0) ..." on "Data_Base"; true forbids.
void readPermissions(TComponent* owner, bool& noInsert, bool& noUpdate, bool& noDelete);

// Rewrites the query's SQL to sort by one field: drops the last ORDER BY marker line and
// everything after it, adds the WHERE marker where the caller's rule asks for it, then the
// ORDER BY marker and the order line, and opens the query.
enum class WhereMarkerRule { WhenNoWhereMarker, WhenNoOrderMarker };
void sortQueryBy(TQuery* query, const QString& fieldName, const QString& direction, WhereMarkerRule rule);

// The field name as a quoted identifier, inner double quotes doubled.
QString quotedField(const QString& fieldName);

// Index of the last SQL line holding the text; a marker on the first line counts as absent.
int lastMarkerLine(const QStringList& sql, const QString& marker);

}  // namespace framework

class TDataSet;

namespace framework {

// The empty five-column criteria query of the filter dialog and of the list's last criteria.
QString criteriaQuerySql();
// Replaces the rows of `to` by copies of the rows of `from`, field by position.
void copyRows(TDataSet* from, TDataSet* to);

}  // namespace framework

class TDBGrid;
class TDataSource;

namespace framework {

// The result list of a search dialog: "Query" on "Data_Base", its data source and the
// read-only, client-aligned grid over it.
struct SearchList {
    TQuery* Query = nullptr;
    TDataSource* DataSource1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
};
SearchList createSearchList(TForm* form);

// The grid's pop-up menu of a search dialog: search (F3), OK (Enter) and Cancela (Esc).
struct SearchMenu {
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Pesquisar1 = nullptr;
    TMenuItem* OK1 = nullptr;
    TMenuItem* Cancela1 = nullptr;
};
SearchMenu createSearchMenu(TForm* form, TDBGrid* grid, const QString& searchCaption, TNotifyEvent search,
                            TSpeedButton* ok, TSpeedButton* cancel);

}  // namespace framework

class QWidget;
class TDataSet;
class TGroupBox;
class TLabel;
class TPageControl;
class TTabSheet;

namespace framework {

// The screens' message boxes, all through the application object (so a test can answer them).
void avisar(const QString& texto);                // a warning with OK
[[noreturn]] void recusar(const QString& texto);  // the warning, then the silent abort
bool confirmar(const QString& texto);             // a Yes/No question: true on Yes
void aviso(const QString& texto);                 // an "Atenção" box
void erro(const QString& texto);                  // an "Erro" box
void informacao(const QString& texto);            // an "Informação" box

// Controls of a screen, named and placed on their parent and owned by the form.
TSpeedButton* botao(TComponent* owner, QWidget* parent, const QString& name, const QString& caption, int left, int top,
                    int width, int height);
TLabel* rotulo(TComponent* owner, QWidget* parent, const QString& name, const QString& caption, int left, int top,
               int width, int height);
TGroupBox* grupo(TComponent* owner, QWidget* parent, const QString& name, const QString& caption);
// A borderless panel aligned on its parent.
TPanel* painel(TComponent* owner, QWidget* parent, const QString& name, TAlign align, int height);
TTabSheet* pagina(TComponent* owner, TPageControl* control, const QString& name, const QString& caption);
TDataSource* fonte(TComponent* owner, const QString& name, TDataSet* dataSet);
// Typed letters become capitals (the VCL's upper-case character case).
void maiusculas(QLineEdit* edit);

}  // namespace framework
