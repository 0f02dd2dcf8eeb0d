/*
 * Declares a dialog that keeps no document data of its own: its edits and texts are bound to
 * columns of one data source. ConectaDados chooses that source, and the exit handlers refresh the
 * names shown beside the municipality and recipient codes.
 */
#pragma once

// A paper CT carried by the manifest: number, series, date, value and weight typed, with the
// unloading municipality and the recipient. Edits the editor's current document row
// (Q_Documentos, MODELO_TIPO 2).

#include <QString>

#include "framework/C_DetailGrid5.h"

class TDBEdit;
class TDBText;
class TDataSource;
class TLabel;
class TSpeedButton;
class TcxDBCalcEdit;
class TcxDBDateEdit;

class TF_MDFeDetalheDocCt : public TF_DetailGrid5 {
public:
    explicit TF_MDFeDetalheDocCt(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_MDFeDetalheDocCt"); }

    TLabel* lblMunicipio = nullptr;
    TDBEdit* DBEMunicipio = nullptr;
    TSpeedButton* btnPesquisaMunicipio = nullptr;
    TDBText* DBTMunicipio = nullptr;
    TLabel* lblNumero = nullptr;
    TDBEdit* DBENumero = nullptr;
    TLabel* lblSerie = nullptr;
    TDBEdit* DBESerie = nullptr;
    TLabel* lblDataEmissao = nullptr;
    TcxDBDateEdit* DBEDataEmissao = nullptr;
    TLabel* lblValor = nullptr;
    TcxDBCalcEdit* DBEValor = nullptr;
    TLabel* lblPeso = nullptr;
    TcxDBCalcEdit* DBEPeso = nullptr;
    TLabel* lblDestinatario = nullptr;
    TDBEdit* DBEDestinatario = nullptr;
    TSpeedButton* btnPesquisaDestinatario = nullptr;
    TDBText* DBTDestinatario = nullptr;

    // May be called again to move the dialog to another source; the one connected before is handed
    // over along with the new one.
    void ConectaDados(TDataSource* dados);
    TDataSource* Dados() const { return dados_; }

    void FormShow(TObject* Sender) override;
    void btnPesquisaMunicipioClick(TObject* Sender);
    void DBEMunicipioExit(TObject* Sender);
    void btnPesquisaDestinatarioClick(TObject* Sender);
    void DBEDestinatarioExit(TObject* Sender);

private:
    // Borrowed, not owned: the constructor takes it from the editor's DS_Documentos. Null until a
    // source has been connected.
    TDataSource* dados_ = nullptr;
};

extern TF_MDFeDetalheDocCt* F_MDFeDetalheDocCt;
