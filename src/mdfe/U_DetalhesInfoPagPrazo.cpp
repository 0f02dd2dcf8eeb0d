/*
 * Edits the due date and value of one instalment, with two buttons that clear the date or set it
 * to today. Both buttons go through poeData, which writes to the field behind the date edit rather
 * than to the control. ConectaDados records the data source in use so that a later call can
 * replace it.
 */
#include "mdfe/U_DetalhesInfoPagPrazo.h"

#include "mdfe/MDFeDialogosParts.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxDBDateEdit.h"
#include "shared/U_KEVRA.h"

using namespace mdfe_dialogos;

TF_DetalhesInfoPagPrazo* F_DetalhesInfoPagPrazo = nullptr;

TF_DetalhesInfoPagPrazo::TF_DetalhesInfoPagPrazo(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_DetalhesInfoPagPrazo");
    setCaption(QStringLiteral("Detalhes Informações do Pagamento a Prazo"));
    setClientSize(400, 110);
    QWidget* p = this;
    lblDataVencimento =
        rotulo(this, p, QStringLiteral("lblDataVencimento"), QStringLiteral("Data Vencimento"), 8, 48, 200, 13);
    DBEDataVencimento = new TcxDBDateEdit(this, p);
    DBEDataVencimento->Name = QStringLiteral("DBEDataVencimento");
    DBEDataVencimento->setDataField(QStringLiteral("DATA_VENCIMENTO"));
    DBEDataVencimento->setBounds(8, 64, 100, 21);
    B_LimparData = new TSpeedButton(this, p);
    B_LimparData->Name = QStringLiteral("B_LimparData");
    B_LimparData->setCaption(QStringLiteral("Limpar"));
    B_LimparData->setBounds(110, 64, 50, 21);
    B_Hoje = new TSpeedButton(this, p);
    B_Hoje->Name = QStringLiteral("B_Hoje");
    B_Hoje->setCaption(QStringLiteral("Hoje"));
    B_Hoje->setBounds(162, 64, 50, 21);
    lblValorParcela =
        rotulo(this, p, QStringLiteral("lblValorParcela"), QStringLiteral("Valor Parcela"), 226, 48, 200, 13);
    // The instalment's value is kept in the column VALOR_CONTRATO.
    DBEValorParcela =
        edicao(this, p, QStringLiteral("DBEValorParcela"), QStringLiteral("VALOR_CONTRATO"), 226, 64, 120);
    B_LimparData->OnClick = [this](TObject*) { poeData(QVariant()); };
    // Date() carries no time of day, so the field receives today at midnight.
    B_Hoje->OnClick = [this](TObject*) { poeData(DateTimeToQDateTime(Date())); };
    setActiveControl(DBEDataVencimento);
}

// dados_ still holds the previous source while conecta searches for it, so the assignment has to
// come last.
void TF_DetalhesInfoPagPrazo::ConectaDados(TDataSource* dados) {
    conecta(this, dados_, dados);
    dados_ = dados;
}

// An empty QVariant clears the date. Without a bound field nothing happens; otherwise the dataset
// is put into edit first, because a field cannot be written while the dataset is only browsing.
void TF_DetalhesInfoPagPrazo::poeData(const QVariant& data) {
    TField* campo = DBEDataVencimento->Field();
    if (!campo)
        return;
    editando(campo->DataSet());
    campo->SetValue(data);
}
