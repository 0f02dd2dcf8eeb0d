#pragma once

// The pick of one driver for the driver-inclusion event: an active employee of the configured
// driver function, whose entity, name and CPF go into the new driver row of the caller's query.

#include "framework/C_DetailGrid5.h"

class TEdit;
class TLabel;
class TNumEdit;
class TSpeedButton;

class TF_InformacoesCondutorDetalhe : public TF_DetailGrid5 {
public:
    explicit TF_InformacoesCondutorDetalhe(TComponent* owner);
    ~TF_InformacoesCondutorDetalhe() override;
    QString ClassName() const override { return QStringLiteral("TF_InformacoesCondutorDetalhe"); }

    TLabel* lblMotorista = nullptr;
    TNumEdit* edtMotorista = nullptr;
    TSpeedButton* btnMotorista = nullptr;
    TLabel* lblNome = nullptr;
    TEdit* edtNome = nullptr;
    TLabel* lblCPF = nullptr;
    TEdit* edtCPF = nullptr;

    void FormShow(TObject* Sender) override;
    void B_NovoClick(TObject* Sender) override;
    void B_GravaClick(TObject* Sender) override;
    void btnMotoristaClick(TObject* Sender);
    void edtMotoristaExit(TObject* Sender);

private:
    void limparCampos();
    void exigirMotorista();
};

extern TF_InformacoesCondutorDetalhe* F_InformacoesCondutorDetalhe;
