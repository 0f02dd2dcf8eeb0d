#pragma once

// A CT-e carried by the manifest: either the company's own authorized CT-e, chosen by its id
// and filled from KEVRA_FIS.CTE, or any CT-e given only by its access key. Edits the editor's
// current document row (Q_Documentos, MODELO_TIPO 1).

#include <QString>

#include "framework/C_DetailGrid5.h"

class TDBCheckBox;
class TDBEdit;
class TDBText;
class TDataSet;
class TDataSource;
class TLabel;
class TSpeedButton;

class TF_MDFeDetalheDocCte : public TF_DetailGrid5 {
public:
    explicit TF_MDFeDetalheDocCte(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_MDFeDetalheDocCte"); }

    TDBCheckBox* chkInformarCTe = nullptr;
    TLabel* lblCTe = nullptr;
    TDBEdit* DBECTe = nullptr;
    TSpeedButton* btnPesquisaCTe = nullptr;
    TLabel* lblSerie = nullptr;
    TDBText* DBTSerie = nullptr;
    TLabel* lblDataEmissao = nullptr;
    TDBText* DBTDataEmissao = nullptr;
    TLabel* lblTomador = nullptr;
    TDBText* DBTTomador = nullptr;
    TLabel* lblChaveAcesso = nullptr;
    TDBEdit* DBEChaveAcesso = nullptr;
    TLabel* lblMunicipio = nullptr;
    TDBEdit* DBEMunicipio = nullptr;
    TSpeedButton* btnPesquisaMunicipio = nullptr;
    TDBText* DBTMunicipio = nullptr;
    TLabel* lblDestinatario = nullptr;
    TDBEdit* DBEDestinatario = nullptr;
    TSpeedButton* btnPesquisaDestinatario = nullptr;
    TDBText* DBTDestinatario = nullptr;

    // Binds the controls to the data source of the editor's document query.
    void ConectaDados(TDataSource* dados);
    TDataSource* Dados() const { return dados_; }

    // Fills the current document row from the CT-e of the row's ID_CTE (cte not 0) or of the
    // row's CHAVE_ACESSO (chave not empty); also called by the editor when ID_CTE changes.
    void buscaInformacoesCTe(double cte, const QString& chave);

    void FormShow(TObject* Sender) override;
    void chkInformarCTeClick(TObject* Sender);
    void chkInformarCTeExit(TObject* Sender);
    void btnPesquisaCTeClick(TObject* Sender);
    void DBECTeExit(TObject* Sender);
    void DBEChaveAcessoExit(TObject* Sender);
    void btnPesquisaMunicipioClick(TObject* Sender);
    void DBEMunicipioExit(TObject* Sender);
    void btnPesquisaDestinatarioClick(TObject* Sender);
    void DBEDestinatarioExit(TObject* Sender);

private:
    TDataSet* documento() const;
    void configuraInformar();

    TDataSource* dados_ = nullptr;
};

extern TF_MDFeDetalheDocCte* F_MDFeDetalheDocCte;

// What the three document dialogs share: the unloading municipality and the recipient given
// by entity id.
namespace mdfe_documento {

QString sqlPesquisaMunicipio();
QString sqlPesquisaDestinatario();
// Name, IBGE code and (when comUF) UF of the municipality of the id edit; prefixo is
// "MUNICIPIO_DESCARREGAMENTO" or "MUNICIPIO_CARREGAMENTO".
void saidaMunicipio(TDBEdit* edit, TDBText* nome, const QString& prefixo, bool comUF);
// The recipient's name by DESTINATARIO_ID_ENTIDADE; an inactive entity is refused.
void saidaDestinatario(TDBEdit* edit, TDBText* nome);

}  // namespace mdfe_documento
