#pragma once

// An NF-e carried by the manifest: either one of the host's outbound (authorized) or inbound
// NF-e, chosen by id and filled from KEVRA_NFE.NOTA_FISCAL, or any NF-e given by its key with
// municipalities, value and weight typed. Edits the editor's current document row
// (Q_Documentos, MODELO_TIPO 3); the recipient is given by entity code.

#include <QString>

#include "framework/C_DetailGrid5.h"

class TDBCheckBox;
class TDBEdit;
class TDBText;
class TDataSet;
class TDataSource;
class TLabel;
class TRadioGroup;
class TSpeedButton;
class TcxDBCalcEdit;

class TF_MDFeDetalheDocNfe : public TF_DetailGrid5 {
public:
    explicit TF_MDFeDetalheDocNfe(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_MDFeDetalheDocNfe"); }

    TDBCheckBox* chkInformarNFe = nullptr;
    TRadioGroup* rdgTipoNF = nullptr;
    TLabel* lblNFe = nullptr;
    TDBEdit* DBENFe = nullptr;
    TSpeedButton* btnPesquisaNFe = nullptr;
    TLabel* lblSerie = nullptr;
    TDBText* DBTSerie = nullptr;
    TLabel* lblDataEmissao = nullptr;
    TDBText* DBTDataEmissao = nullptr;
    TLabel* lblTomador = nullptr;
    TDBText* DBTTomador = nullptr;
    TLabel* lblChaveAcesso = nullptr;
    TDBEdit* DBEChaveAcesso = nullptr;
    TLabel* lblMunicipioDescarregamento = nullptr;
    TDBEdit* DBEMunicipioDescarregamento = nullptr;
    TSpeedButton* btnPesquisaMunicipioDescarregamento = nullptr;
    TDBText* DBTMunicipioDescarregamento = nullptr;
    TLabel* lblMunicipioCarregamento = nullptr;
    TDBEdit* DBEMunicipioCarregamento = nullptr;
    TSpeedButton* btnPesquisaMunicipioCarregamento = nullptr;
    TDBText* DBTMunicipioCarregamento = nullptr;
    TLabel* lblValor = nullptr;
    TcxDBCalcEdit* DBEValor = nullptr;
    TLabel* lblPeso = nullptr;
    TcxDBCalcEdit* DBEPeso = nullptr;
    TLabel* lblDestinatario = nullptr;
    TDBEdit* DBEDestinatario = nullptr;
    TSpeedButton* btnPesquisaDestinatario = nullptr;
    TDBText* DBTDestinatario = nullptr;

    void ConectaDados(TDataSource* dados);
    TDataSource* Dados() const { return dados_; }

    // Fills the current document row from the NF-e of the row's CHAVE_ACESSO (chave not
    // empty) or of the row's ID_NOTA_FISCAL (nota not 0).
    void buscaInformacoesNFe(const QString& chave, double nota);

    void FormShow(TObject* Sender) override;
    void chkInformarNFeClick(TObject* Sender);
    void chkInformarNFeExit(TObject* Sender);
    void btnPesquisaNFeClick(TObject* Sender);
    void DBENFeExit(TObject* Sender);
    void DBEChaveAcessoExit(TObject* Sender);
    void btnPesquisaMunicipioDescarregamentoClick(TObject* Sender);
    void DBEMunicipioDescarregamentoExit(TObject* Sender);
    void btnPesquisaMunicipioCarregamentoClick(TObject* Sender);
    void DBEMunicipioCarregamentoExit(TObject* Sender);
    void btnPesquisaDestinatarioClick(TObject* Sender);
    void DBEDestinatarioExit(TObject* Sender);

private:
    TDataSet* documento() const;
    void configuraInformar();
    QString condicaoTipoNF() const;

    TDataSource* dados_ = nullptr;
};

extern TF_MDFeDetalheDocNfe* F_MDFeDetalheDocNfe;
