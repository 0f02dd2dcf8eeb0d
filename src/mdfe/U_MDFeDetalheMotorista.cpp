/*
 * Fills a driver row of the manifest from an employee code that is typed or picked in a search.
 * The constructor builds the controls, sets their click and exit handlers and joins them to the
 * editor's driver source when the editor exists. Leaving the code field looks the employee up and
 * writes CPF and name into the row that holds the code. A code that fails a check ends the exit
 * with a message, focus back on the code and Abort.
 */
#include "mdfe/U_MDFeDetalheMotorista.h"

#include "platform/rtl/Exception.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"

using namespace mdfe_dialogos;

TF_MDFeDetalheMotorista* F_MDFeDetalheMotorista = nullptr;

TF_MDFeDetalheMotorista::TF_MDFeDetalheMotorista(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_MDFeDetalheMotorista");
    setCaption(QStringLiteral("Detalhe MDFe Motorista"));
    setClientSize(480, 150);
    QWidget* p = this;
    lblCodigo = rotulo(this, p, QStringLiteral("lblCodigo"), QStringLiteral("Código"), 8, 48, 200, 13);
    DBECodigo = edicao(this, p, QStringLiteral("DBECodigo"), QStringLiteral("CODIGO_FUNCIONARIO"), 8, 64, 90);
    btnPesquisaMotorista = botaoPesquisa(this, p, QStringLiteral("btnPesquisaMotorista"), 100, 64);
    lblCPF = rotulo(this, p, QStringLiteral("lblCPF"), QStringLiteral("CPF"), 132, 48, 200, 13);
    DBECPF = edicao(this, p, QStringLiteral("DBECPF"), QStringLiteral("CPF"), 132, 64, 120, 11);
    lblNome = rotulo(this, p, QStringLiteral("lblNome"), QStringLiteral("Nome"), 8, 92, 200, 13);
    DBENome = edicao(this, p, QStringLiteral("DBENome"), QStringLiteral("NOME"), 8, 108, 460, 60);
    maiusculas(DBENome);
    btnPesquisaMotorista->OnClick = [this](TObject* s) { btnPesquisaMotoristaClick(s); };
    DBECodigo->OnExit = [this](TObject* s) { DBECodigoExit(s); };
    ligaF3(DBECodigo, btnPesquisaMotorista);
    // Without the editor dados_ stays null until ConectaDados is called with a source.
    if (F_MDFeDetalhe)
        ConectaDados(F_MDFeDetalhe->DS_Motorista);
    setActiveControl(DBECodigo);
}

void TF_MDFeDetalheMotorista::ConectaDados(TDataSource* dados) {
    // conecta receives the former source as well as the new one, so dados_ may change only after
    // this call.
    conecta(this, dados_, dados);
    dados_ = dados;
}

void TF_MDFeDetalheMotorista::btnPesquisaMotoristaClick(TObject*) {
    if (!F_MDFe)
        return;
    // Offers only employees in the active view whose function equals the one set in CONFIG_KEVRA,
    // the same function test that DBECodigoExit applies to a typed code.
    F_MDFe->btnPesquisa(
        QStringLiteral("select f.CODIGO_FUNCIONARIO \"Código\", e.CPF_CNPJ \"CPF\", f.NOME \"Nome\" "
                       "from KEVRA_RH.v_funcionario_ativo f, KEVRA_VEN.entidade e "
                       "where e.ID_ENTIDADE = f.ID_ENTIDADE "
                       "and f.CODIGO_FUNCAO = (select c.codigo_funcao_motorista from KEVRA.CONFIG_KEVRA c) "
                       "order by f.CODIGO_FUNCIONARIO"),
        DBECodigo, true);
}

void TF_MDFeDetalheMotorista::DBECodigoExit(TObject*) {
    TField* codigo = DBECodigo->Field();
    // An empty, zero or negative code is left alone, so the user can leave the field without
    // choosing a driver.
    if (!codigo || codigo->IsNull() || numero(codigo->Value()) <= 0)
        return;
    TDataSet* ds = codigo->DataSet();
    auto q = NovaConsulta(
        {QStringLiteral("select f.cpf_cnpj, f.nome, f.id_entidade from KEVRA_RH.funcionario f"),
         QStringLiteral(" where f.codigo_funcionario = :codigo_funcionario"),
         QStringLiteral("   and f.codigo_funcao = (select c.codigo_funcao_motorista from KEVRA.CONFIG_KEVRA c)")});
    q->ParamByName(QStringLiteral("codigo_funcionario"))->SetValue(codigo->Value());
    q->Open();
    // The row must be in edit state before either outcome, since both the rejection and the
    // success write CPF and NOME.
    editando(ds);
    if (q->IsEmpty()) {
        informacao(QStringLiteral("ATENÇÃO: Código do Motorista inválido!"));
        ds->FieldByName(QStringLiteral("CPF"))->Clear();
        ds->FieldByName(QStringLiteral("NOME"))->Clear();
        if (DBECodigo->CanFocus())
            DBECodigo->SetFocus();
        Abort();
    }
    ds->FieldByName(QStringLiteral("CPF"))->SetValue(q->FieldByName(QStringLiteral("cpf_cnpj"))->Value());
    ds->FieldByName(QStringLiteral("NOME"))->SetValue(q->FieldByName(QStringLiteral("nome"))->Value());
    // The lookup reads the whole employee table, not the active view used by the search, so the
    // activity of the person's entity is tested separately here.
    if (EntidadeAtiva(q->FieldByName(QStringLiteral("id_entidade"))->AsFloat()) != 1) {
        erro(QStringLiteral(
            "Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "));
        if (DBECodigo->CanFocus())
            DBECodigo->SetFocus();
        Abort();
    }
}
