#pragma once

// The list screen: a main query with new / alter / delete / filter / print / search buttons,
// per-screen permissions from the server package, and sorting by column title.

#include <functional>

#include "platform/vcl/TForm.h"

class TBevel;
class TColumn;
class TDBGrid;
class TDataSet;
class TDataSource;
class TF_FiltroGlobal2;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TQuery;
class TSpeedButton;
class TUpdateSQL;
class TcxGridDBBandedTableView;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TsiLang;

class TF_EntryGrid5 : public TForm {
public:
    explicit TF_EntryGrid5(TComponent* owner);
    ~TF_EntryGrid5() override;
    QString ClassName() const override { return QStringLiteral("TF_EntryGrid5"); }

    TPanel* Panel_ToolBar = nullptr;
    TPanel* Panel_TopToolBar = nullptr;
    TBevel* Bevel_Panel = nullptr;
    TPanel* ToolBar1 = nullptr;
    TQuery* MainTable = nullptr;
    TDataSource* DS_MainTable = nullptr;
    TUpdateSQL* UPD_MainTable = nullptr;
    TQuery* Q_Criterio_Filtro2 = nullptr;
    TUpdateSQL* Upd_Criterio = nullptr;
    TSpeedButton* B_Novo = nullptr;
    TSpeedButton* B_Altera = nullptr;
    TSpeedButton* B_Exclui = nullptr;
    TSpeedButton* B_Localiza = nullptr;
    TSpeedButton* B_Pesquisa_Principal = nullptr;
    TSpeedButton* B_Filtro = nullptr;
    TSpeedButton* B_Print = nullptr;
    TSpeedButton* B_Sair = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Novo1 = nullptr;
    TMenuItem* Altera1 = nullptr;
    TMenuItem* Exclui1 = nullptr;
    TMenuItem* Filtro1 = nullptr;
    TMenuItem* Imprime1 = nullptr;
    TMenuItem* Sair1 = nullptr;
    TsiLang* siLang_F_EntryGrid5 = nullptr;

    // The screen's data grid, the source of the listing report; the derived screen sets one.
    TDBGrid* Grid = nullptr;
    TcxGridDBTableView* cxGridTV = nullptr;
    TcxGridDBBandedTableView* cxGridBandTV = nullptr;
    QObject* Report = nullptr;
    QStringList ReportFields;
    QString Log_Kevra;

    // The listing report of the print button: built from the screen's grid and previewed
    // with the given title. Installed by the report unit; while none is, printing does nothing.
    static std::function<void(TF_EntryGrid5& screen, const QString& title)> MostraListagem5;

    void Ativa_Desativa_Botoes();
    void CliqueTitulo(TColumn* Column);
    void CliqueTituloCxGrid(TcxGridDBTableView* pGrid, TcxGridDBColumn* Column);

    virtual void FormCreate(TObject* Sender);
    virtual void FormShow(TObject* Sender);
    virtual void FormClose(TObject* Sender, TCloseAction& Action);
    virtual void FormDestroy(TObject* Sender);
    virtual void FormKeyPress(TObject* Sender, QChar& Key);
    virtual void MainTableAfterOpen(TDataSet* DataSet);
    virtual void MainTableAfterPost(TDataSet* DataSet);
    virtual void MainTableAfterDelete(TDataSet* DataSet);
    virtual void B_AlteraClick(TObject* Sender);
    virtual void B_ExcluiClick(TObject* Sender);
    virtual void B_LocalizaClick(TObject* Sender);
    virtual void B_FiltroClick(TObject* Sender);
    virtual void B_PrintClick(TObject* Sender);
    virtual void B_SairClick(TObject* Sender);

    bool NoInsert() const { return NO_Insert; }
    bool NoUpdate() const { return NO_Update; }
    bool NoDelete() const { return NO_Delete; }

private:
    TF_FiltroGlobal2* F_FiltroGlobal2 = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};
