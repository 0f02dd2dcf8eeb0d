/*
 * Declares the window that lists accounting inconsistencies and prints them. Grid and report hang
 * on one query, so whoever opens Q_Inconsistencia before showing the form decides what both
 * contain. The two strings wait in the form until the report's print event copies them into its
 * labels.
 */
#pragma once

// The listing of the accounting inconsistencies the server recorded for the last accounting
// attempt, with its print-out.

#include "framework/C_Form5.h"

class TDataSet;
class TDataSource;
class TQuery;
class TcxGrid;
class TcxGridDBTableView;
class TppDBPipeline;
class TppReport;
namespace report {
// Declared under its real name because TppLabel is an alias, and an alias cannot be
// forward-declared.
class Label;
class Report;
}  // namespace report
using TppLabel = report::Label;

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_ProcessarContabilizacaoInconsistencia"); }

    TQuery* Q_Inconsistencia = nullptr;
    TDataSource* DS_Inconsistencia = nullptr;
    TcxGrid* cxGrid1 = nullptr;
    TcxGridDBTableView* cxGrid1DBTableView1 = nullptr;
    TSpeedButton* B_Imprime = nullptr;
    TppDBPipeline* Q_Relatorio = nullptr;
    TppReport* Relatorio = nullptr;
    TppLabel* pplbEmpresa = nullptr;
    TppLabel* pplbPeriodo = nullptr;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void RelatorioBeforePrint(report::Report* Sender);
    void B_ImprimeClick(TObject* Sender);

private:
    // Called once, at the end of the constructor.
    void criaRelatorio();
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
