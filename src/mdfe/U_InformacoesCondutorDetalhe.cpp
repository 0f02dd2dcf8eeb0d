/*
 * Lets the user pick one driver by employee code and copies that person's entity, name and CPF
 * into the row the caller has open in MainTable. The code is typed or comes from the search
 * button, and both ways end in edtMotoristaExit, which looks the employee up, fills the read-only
 * edits and writes the three fields. New and save pass through exigirMotorista first, which
 * refuses a pending row with a blank CPF. The search and the F3 key borrow the list screen's
 * routines through F_MDFe.
 */
#include "mdfe/U_InformacoesCondutorDetalhe.h"

#include <memory>

#include "platform/rtl/Exception.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/rtl/MaskUtils.h"
#include "framework/NumEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "platform/rtl/Variants.h"

TF_InformacoesCondutorDetalhe* F_InformacoesCondutorDetalhe = nullptr;

TF_InformacoesCondutorDetalhe::TF_InformacoesCondutorDetalhe(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_InformacoesCondutorDetalhe");
    setCaption(QStringLiteral("Detalhes Condutor"));
    setClientSize(460, 150);

    auto rotulo = [this](const QString& name, const QString& caption, int left, int top, int width, int height) {
        return framework::rotulo(this, this, name, caption, left, top, width, height);
    };
    lblMotorista = rotulo(QStringLiteral("lblMotorista"), QStringLiteral("Motorista"), 8, 48, 200, 13);
    edtMotorista = new TNumEdit(this, this);
    edtMotorista->Name = QStringLiteral("edtMotorista");
    edtMotorista->setDecimals(0);
    edtMotorista->setShowSeparator(false);
    edtMotorista->setBounds(8, 64, 80, 21);
    btnMotorista = mdfe_dialogos::botaoPesquisa(this, this, QStringLiteral("btnMotorista"), 90, 64);
    lblNome = rotulo(QStringLiteral("lblNome"), QStringLiteral("Nome"), 120, 48, 200, 13);
    edtNome = new TEdit(this, this);
    edtNome->Name = QStringLiteral("edtNome");
    edtNome->setReadOnly(true);
    edtNome->setBounds(120, 64, 330, 21);
    lblCPF = rotulo(QStringLiteral("lblCPF"), QStringLiteral("CPF"), 8, 94, 200, 13);
    edtCPF = new TEdit(this, this);
    edtCPF->Name = QStringLiteral("edtCPF");
    edtCPF->setReadOnly(true);
    edtCPF->setBounds(8, 110, 120, 21);

    btnMotorista->OnClick = [this](TObject* s) { btnMotoristaClick(s); };
    // A typed code is looked up and written to the row by this exit handler, not while the user
    // types.
    edtMotorista->OnExit = [this](TObject* s) { edtMotoristaExit(s); };
    // F3 in the code edit clicks the search button, through the list's ApertaF3.
    edtMotorista->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
        if (F_MDFe)
            F_MDFe->ApertaF3(key, btnMotorista);
    };
    setActiveControl(edtMotorista);
}

// The screen that made this dialog frees it: the global no longer names it.
TF_InformacoesCondutorDetalhe::~TF_InformacoesCondutorDetalhe() {
    // Another instance may have taken the global in the meantime, so it is cleared only while it
    // still points here.
    if (F_InformacoesCondutorDetalhe == this)
        F_InformacoesCondutorDetalhe = nullptr;
}

void TF_InformacoesCondutorDetalhe::limparCampos() {
    edtMotorista->setValue(0);
    edtNome->setText(QString());
    edtCPF->setText(QString());
}

// The edits are blanked before the inherited steps run, so a dialog shown again does not start
// with the previous driver.
void TF_InformacoesCondutorDetalhe::FormShow(TObject* Sender) {
    limparCampos();
    FirstTabField = edtMotorista;
    TF_DetailGrid5::FormShow(Sender);
}

void TF_InformacoesCondutorDetalhe::btnMotoristaClick(TObject*) {
    const QVariant codigo = F_MDFe->PesquisaMotorista();
    // Null means that the search returned no code; the driver already shown then stays.
    if (VarIsNull(codigo))
        return;
    edtMotorista->setValue(codigo.toDouble());
    if (edtMotorista->CanFocus())
        edtMotorista->SetFocus();
    // The focus is still in the edit at this point, so its exit event has not fired; the look-up
    // is called by hand to fill name and CPF at once.
    edtMotoristaExit(edtMotorista);
}

void TF_InformacoesCondutorDetalhe::edtMotoristaExit(TObject*) {
    if (edtMotorista->Value() == 0) {
        limparCampos();
        return;
    }
    // Both the active-employee view and the configured driver function must match, so the code of
    // an employee with another function also ends in the invalid-code message.
    auto q = NovaConsulta(
        {QStringLiteral("select e.CPF_CNPJ, f.NOME, f.ID_ENTIDADE"),
         QStringLiteral("  from kevra_rh.v_funcionario_ativo f, kevra_ven.v_entidade e"),
         QStringLiteral(" where e.ID_ENTIDADE = f.ID_ENTIDADE"),
         QStringLiteral("   and f.CODIGO_FUNCIONARIO = :CODIGO_FUNCIONARIO"),
         QStringLiteral("   and f.CODIGO_FUNCAO in (select c.CODIGO_FUNCAO_MOTORISTA from kevra.config_kevra c)")});
    q->ParamByName(QStringLiteral("CODIGO_FUNCIONARIO"))->SetAsFloat(edtMotorista->Value());
    q->Open();
    if (q->IsEmpty()) {
        mdfe_dialogos::informacao(QStringLiteral("ATENÇÃO: Código do Motorista inválido!"));
        limparCampos();
        return;
    }
    const double idEntidade = q->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsFloat();
    // Abort raises a silent exception, so for an inactive entity nothing below runs and no field
    // of MainTable is written.
    if (idEntidade != 0 && EntidadeAtiva(idEntidade) != 1) {
        mdfe_dialogos::erro(
            QStringLiteral("Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o "
                           "Cadastro de Entidades! "));
        limparCampos();
        if (edtMotorista->CanFocus())
            edtMotorista->SetFocus();
        Abort();
    }
    const QString nome = q->FieldByName(QStringLiteral("NOME"))->AsString();
    const QString cpf = q->FieldByName(QStringLiteral("CPF_CNPJ"))->AsString();
    if (MainTable) {
        // Fields accept values only in edit or insert state. A row the caller is inserting is kept
        // as it is; a row merely browsed is put into edit first.
        if (MainTable->State() != dsEdit && MainTable->State() != dsInsert)
            MainTable->Edit();
        MainTable->FieldByName(QStringLiteral("ID_ENTIDADE"))->SetAsFloat(idEntidade);
        MainTable->FieldByName(QStringLiteral("NOME"))->SetAsString(nome);
        MainTable->FieldByName(QStringLiteral("CPF"))->SetAsString(cpf);
    }
    edtNome->setText(nome);
    // The row receives the CPF as it was read and only the display is masked: 11122233344 shows as
    // 111.222.333-44.
    edtCPF->setText(FormatMaskText(QStringLiteral("000\\.000\\.000\\-00;0;"), cpf));
}

// A driver row without a driver would be transmitted to the authority with an empty name
// and CPF; it is refused here, before the protocol writes it.
void TF_InformacoesCondutorDetalhe::exigirMotorista() {
    ExecutaOnExit();
    if (MainTable && (MainTable->State() == dsInsert || MainTable->State() == dsEdit) &&
        Trim(MainTable->FieldByName(QStringLiteral("CPF"))->AsString()).isEmpty()) {
        // Abort keeps the inherited handler of B_NovoClick or B_GravaClick from running, so the
        // row stays pending with the focus back on the code.
        mdfe_dialogos::informacao(QStringLiteral("Atenção! Informe o Motorista!"));
        if (edtMotorista->CanFocus())
            edtMotorista->SetFocus();
        Abort();
    }
}

void TF_InformacoesCondutorDetalhe::B_NovoClick(TObject* Sender) {
    exigirMotorista();
    TF_DetailGrid5::B_NovoClick(Sender);
}

void TF_InformacoesCondutorDetalhe::B_GravaClick(TObject* Sender) {
    exigirMotorista();
    TF_DetailGrid5::B_GravaClick(Sender);
}
