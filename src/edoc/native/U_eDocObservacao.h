#pragma once

// The observations dialog of the centres: the text of the document that the centre's
// Q_Observacoes row shows, edited and saved back into that document. A document no longer in
// typing ("C") is shown read-only.

#include <QString>

#include "TForm.h"

class IImplementsEdoc;
class TButton;
class TDataSource;
class TLabel;
class TMemo;

class TF_eDocObservacao : public TForm {
public:
    explicit TF_eDocObservacao(TComponent* AOwner);
    ~TF_eDocObservacao() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocObservacao"); }

    TLabel* lblObservacoes = nullptr;
    TMemo* MemoObservacoes = nullptr;
    TButton* btnGravar = nullptr;
    TButton* btnCancelar = nullptr;

    // Set in this order before the dialog is shown.
    void prc_set_situacaoDocumento(const QString& situacao);
    void prc_set_tipoObservacao(const QString& tipo);
    void prc_set_database(const QString& database);
    void prc_set_dsObservacoes(TDataSource* dsObservacoes);
    void prc_set_telaEdoc(IImplementsEdoc* telaEdoc);

    void btnGravarClick(TObject* Sender);

private:
    QString situacao_;
    QString tipo_;
    QString database_;
    TDataSource* dsObservacoes_ = nullptr;
    IImplementsEdoc* telaEdoc_ = nullptr;
};

extern TF_eDocObservacao* F_eDocObservacao;
