#pragma once

// The listing of the accounting inconsistencies the server recorded for the last accounting
// attempt, with its print-out.

#include "C_Form5.h"

class TDataSet;
class TDataSource;
class TQuery;
class TcxGrid;
class TcxGridDBTableView;

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_ProcessarContabilizacaoInconsistencia"); }

    TQuery* Q_Inconsistencia = nullptr;
    TDataSource* DS_Inconsistencia = nullptr;
    TcxGrid* cxGrid1 = nullptr;
    TcxGridDBTableView* cxGrid1DBTableView1 = nullptr;
    TSpeedButton* B_Imprime = nullptr;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void B_ImprimeClick(TObject* Sender);

    // The print-out of the listing, built by the report unit; while none is installed the
    // print button does nothing.
    static std::function<void(TF_ProcessarContabilizacaoInconsistencia& form)> ImprimeRelatorio;
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
