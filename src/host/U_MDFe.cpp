/*
 * Sets up a list window on top of the shared list base. The constructor gives the base's main
 * table its query, then builds a grid on the base's data source, and at the end hands the grid
 * view back to the base. Column names must match fields of the query, which selects the whole
 * table.
 */
#include "U_MDFe.h"

#include "TDataSource.h"
#include "TQuery.h"
#include "TcxGrid.h"
#include "TcxGridDBColumn.h"
#include "TcxGridDBTableView.h"

TF_MDFe* F_MDFe = nullptr;

TF_MDFe::TF_MDFe(TComponent* owner) : TF_EntryGrid5(owner) {
    Name = QStringLiteral("F_MDFe");
    setCaption(QStringLiteral("Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    setClientSize(1000, 600);
    MainTable->SQL = QStringList{QStringLiteral("select m.* from kevra_fis.mdfe m"),
                                 QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */")};
    cxGrid1 = new TcxGrid(this);
    cxGrid1->Name = QStringLiteral("cxGrid1");
    cxGrid1->setAlign(alClient);
    cxGrid1DBTableView1 = new TcxGridDBTableView(this);
    cxGrid1DBTableView1->Name = QStringLiteral("cxGrid1DBTableView1");
    cxGrid1DBTableView1->setDataSource(DS_MainTable);
    // The view is made separately from the grid, so it has to be set as the active one for the
    // grid to show it.
    cxGrid1->setActiveView(cxGrid1DBTableView1);
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("NUMERO_MDFE"), QStringLiteral("Número"));
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("SERIE"), QStringLiteral("Série"));
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"))->setWidth(130);
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("SITUACAO_MDFE"), QStringLiteral("Situação"));
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("EMITENTE_RAZAO_SOCIAL"), QStringLiteral("Emitente"))->setWidth(260);
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("UF_CARREGAMENTO_INICIAL"), QStringLiteral("UF Carreg."));
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("UF_DESCARREGAMENTO_FINAL"), QStringLiteral("UF Descarreg."));
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("TOTAL_PESO_BRUTO_CARGA"), QStringLiteral("Peso Bruto"));
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("CHAVE_ACESSO"), QStringLiteral("Chave de Acesso"))->setWidth(320);
    // Header clicks go to the base's handler, so this class holds no sorting code of its own.
    cxGrid1DBTableView1->OnColumnHeaderClick = [this](TcxGridDBTableView* v, TcxGridDBColumn* c) { CliqueTituloCxGrid(v, c); };
    // The base gets its view through this inherited pointer, set here once the columns exist.
    cxGridTV = cxGrid1DBTableView1;
}
