#pragma once

// The list of NF-e per romaneio that a driver takes along ("Relação de Canhotos Motorista"),
// with a box for gluing back each note's delivery stub; by default only the notes whose stub
// has not come back. Filters: company, period, romaneio and collection species. The native
// centre's receipts choice runs it headless: carregaFShow, then VisualizaImprimeCanhoto(1, ...)
// with the company, romaneio and issue date of its current note.

#include "framework/C_Print_Form5.h"

class TCheckBox;
class TDBLookupComboBox;
class TDataSource;
class TDateTimePicker;
class TEdit;
class TLabel;
class TQuery;
class TSpeedButton;
class TppDBPipeline;
class TppReport;

class TF_RRelacaoCanhotoMotorista : public TF_Print_Form5 {
public:
    explicit TF_RRelacaoCanhotoMotorista(TComponent* owner);
    ~TF_RRelacaoCanhotoMotorista() override;
    QString ClassName() const override { return QStringLiteral("TF_RRelacaoCanhotoMotorista"); }

    TDBLookupComboBox* cmbEmpresa = nullptr;
    TDateTimePicker* edtDataInicial = nullptr;
    TDateTimePicker* edtDataFinal = nullptr;
    TEdit* edtRomaneio = nullptr;
    TSpeedButton* btnRomaneio = nullptr;
    TLabel* txtRomaneio = nullptr;
    TEdit* edtEspecie = nullptr;
    TSpeedButton* btnEspecie = nullptr;
    TLabel* txtExpecie = nullptr;
    TCheckBox* ckbCanhosPendentes = nullptr;

    TQuery* Q_Empresa = nullptr;
    TDataSource* DS_Empresa = nullptr;
    TQuery* Q_Relatorio = nullptr;
    TDataSource* DS_Relatorio = nullptr;
    TppDBPipeline* ppDBRelatorio = nullptr;
    TppReport* ppRelatorio = nullptr;

    void FormShow(TObject* Sender) override;
    void carregaFShow();
    void VisualizaImprimeCanhoto(int tela, TObject* Sender, int codigo_empresa, int sequencial_romenio,
                                 const QString& dt_ini, const QString& dt_fim);
    void B_VisualizaClick(TObject* Sender) override;
    void B_ImprimeClick(TObject* Sender) override;
    void btnRomaneioClick(TObject* Sender);
    void edtRomaneioExit(TObject* Sender);
    void btnEspecieClick(TObject* Sender);
    void edtEspecieExit(TObject* Sender);

private:
    void criaRelatorio();
    void detalheAntes();
    QVariant pesquisa(const QString& sql);
};

extern TF_RRelacaoCanhotoMotorista* F_RRelacaoCanhotoMotorista;
