/*
 * Edits one insurance row of the manifest and, in a grid below it, the averbação numbers that
 * belong to it. The averbação query is opened for one insurance id, and that parameter is what
 * links each new row to its insurance, so the list has to be open for the right id before a row is
 * added. Its events give the row a key, refuse an empty number and copy the number into the
 * manifest header's complementary information. An insurance row still being inserted is saved
 * before the grid buttons work on its averbações.
 */
#include "mdfe/U_MDFeDetalheSeguro.h"

#include "platform/rtl/Exception.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/db/TUpdateSQL.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

using namespace mdfe_dialogos;

TF_MDFeDetalheSeguro* F_MDFeDetalheSeguro = nullptr;

namespace {
// An averbação with exactly this text is stored like the others but adds no note to the manifest
// header.
const QString kSemAverbacao = QStringLiteral("00000000000000000000");
}

TF_MDFeDetalheSeguro::TF_MDFeDetalheSeguro(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_MDFeDetalheSeguro");
    setCaption(QStringLiteral("Detalhe Seguro"));
    setClientSize(560, 360);
    QWidget* p = this;

    // Codes 1 and 4 share one description, as do 2 and 5, so the text alone does not tell which
    // code is stored. The import in the manifest editor fills the responsible CNPJ for codes 4 and
    // 5 only.
    Q_Responsavel = NovaConsulta(this, QStringLiteral("Q_Responsavel"),
                                 {QStringLiteral("select 1 CODIGO, 'Emitente do MDF-e' DESCRICAO from dual union all"),
                                  QStringLiteral("select 2, 'Tomador de Serviço' from dual union all"),
                                  QStringLiteral("select 4, 'Emitente do MDF-e' from dual union all"),
                                  QStringLiteral("select 5, 'Tomador de Serviço' from dual")});
    DS_Responsavel = fonte(this, QStringLiteral("DS_Responsavel"), Q_Responsavel);

    lblResponsavel = rotulo(this, p, QStringLiteral("lblResponsavel"), QStringLiteral("Responsável"), 8, 48, 200, 13);
    DBLKResponsavel = lista(this, p, QStringLiteral("DBLKResponsavel"), QStringLiteral("RESPONSAVEL_SEGURO"),
                            DS_Responsavel, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 8, 64, 200);
    lblCNPJResponsavel =
        rotulo(this, p, QStringLiteral("lblCNPJResponsavel"), QStringLiteral("CNPJ Responsável"), 216, 48, 200, 13);
    DBECNPJResponsavel =
        edicao(this, p, QStringLiteral("DBECNPJResponsavel"), QStringLiteral("CNPJ_RESPONSAVEL"), 216, 64, 160, 14);
    lblNomeSeguradora =
        rotulo(this, p, QStringLiteral("lblNomeSeguradora"), QStringLiteral("Nome Seguradora"), 8, 92, 200, 13);
    DBENomeSeguradora =
        edicao(this, p, QStringLiteral("DBENomeSeguradora"), QStringLiteral("NOME_SEGURADORA"), 8, 108, 368, 100);
    lblCNPJSeguradora =
        rotulo(this, p, QStringLiteral("lblCNPJSeguradora"), QStringLiteral("CNPJ Seguradora"), 384, 92, 200, 13);
    DBECNPJSeguradora =
        edicao(this, p, QStringLiteral("DBECNPJSeguradora"), QStringLiteral("CNPJ_SEGURADORA"), 384, 108, 160, 14);
    lblNumeroApolice =
        rotulo(this, p, QStringLiteral("lblNumeroApolice"), QStringLiteral("Número Apólice"), 8, 136, 200, 13);
    DBENumeroApolice =
        edicao(this, p, QStringLiteral("DBENumeroApolice"), QStringLiteral("NUMERO_APOLICE"), 8, 152, 200, 20);
    for (TDBEdit* e : {DBENomeSeguradora, DBENumeroApolice, DBECNPJResponsavel, DBECNPJSeguradora})
        maiusculas(e);

    Q_Averbacao = NovaConsulta(this, QStringLiteral("Q_Averbacao"),
                               {QStringLiteral("select ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO"),
                                QStringLiteral("  from KEVRA_FIS.MDFE_SEGURO_AVERBACAO"),
                                QStringLiteral(" where ID_MDFE_SEGURO = :ID_MDFE_SEGURO"),
                                QStringLiteral(" order by ID_MDFE_SEGURO_AVERBACAO")});
    U_Averbacao = new TUpdateSQL(this);
    U_Averbacao->Name = QStringLiteral("U_Averbacao");
    U_Averbacao->InsertSQL = {
        QStringLiteral(
            "insert into KEVRA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO)"),
        QStringLiteral("values (:ID_MDFE_SEGURO_AVERBACAO, :ID_MDFE_SEGURO, :NUMERO_AVERBACAO)")};
    // The OLD_ parameter carries the key as it was read, and only the number can change: a row
    // never moves to another insurance through this statement.
    U_Averbacao->ModifySQL = {
        QStringLiteral("update KEVRA_FIS.MDFE_SEGURO_AVERBACAO set NUMERO_AVERBACAO = :NUMERO_AVERBACAO"),
        QStringLiteral(" where ID_MDFE_SEGURO_AVERBACAO = :OLD_ID_MDFE_SEGURO_AVERBACAO")};
    U_Averbacao->DeleteSQL = {QStringLiteral("delete from KEVRA_FIS.MDFE_SEGURO_AVERBACAO"),
                              QStringLiteral(" where ID_MDFE_SEGURO_AVERBACAO = :OLD_ID_MDFE_SEGURO_AVERBACAO")};
    Q_Averbacao->SetUpdateObject(U_Averbacao);
    // The order of these events matters: the insert event supplies key and insurance id, the one
    // before posting checks the number and keeps the earlier one, and the one after posting uses
    // that earlier number to correct the header note.
    Q_Averbacao->AfterInsert = [this](TDataSet* d) { Q_AverbacaoAfterInsert(d); };
    Q_Averbacao->BeforePost = [this](TDataSet* d) { Q_AverbacaoBeforePost(d); };
    Q_Averbacao->AfterPost = [this](TDataSet* d) { Q_AverbacaoAfterPost(d); };
    DS_Averbacao = fonte(this, QStringLiteral("DS_Averbacao"), Q_Averbacao);

    lblAverbacao = rotulo(this, p, QStringLiteral("lblAverbacao"), QStringLiteral("Averbações"), 8, 184, 200, 13);
    grdAverbacao = new TDBGrid(this, p);
    grdAverbacao->Name = QStringLiteral("grdAverbacao");
    grdAverbacao->setDataSource(DS_Averbacao);
    grdAverbacao->AddColumn(QStringLiteral("NUMERO_AVERBACAO"), QStringLiteral("Número Averbação"))->setWidth(320);
    grdAverbacao->setBounds(8, 200, 500, 150);
    SpeedButton4 = botaoPesquisa(this, p, QStringLiteral("SpeedButton4"), 516, 200);
    SpeedButton4->setCaption(QStringLiteral("+"));
    SpeedButton4->setHint(QStringLiteral("Incluir Averbação"));
    SpeedButton3 = botaoPesquisa(this, p, QStringLiteral("SpeedButton3"), 516, 226);
    SpeedButton3->setCaption(QStringLiteral("-"));
    SpeedButton3->setHint(QStringLiteral("Excluir Averbação"));
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    if (F_MDFeDetalhe)
        ConectaDados(F_MDFeDetalhe->DS_mdfe_seguro);
    setActiveControl(DBLKResponsavel);
}

void TF_MDFeDetalheSeguro::ConectaDados(TDataSource* dados) {
    // The former source is still needed by this call, so dados_ is replaced after it.
    conecta(this, dados_, dados);
    dados_ = dados;
}

TDataSet* TF_MDFeDetalheSeguro::seguro() const {
    // The connected source wins; MainTable serves when no source or no data set is attached. The
    // result can be null, which FormShow allows for.
    if (dados_ && dados_->DataSet())
        return dados_->DataSet();
    return MainTable;
}

void TF_MDFeDetalheSeguro::AbreAverbacoes(const QVariant& id_mdfe_seguro) {
    // The query is closed first so that the new parameter value takes effect when it opens again.
    Q_Averbacao->Close();
    Q_Averbacao->ParamByName(QStringLiteral("ID_MDFE_SEGURO"))->SetValue(id_mdfe_seguro);
    Q_Averbacao->Open();
}

void TF_MDFeDetalheSeguro::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    Q_Responsavel->Close();
    Q_Responsavel->Open();
    TDataSet* ds = seguro();
    // Without an insurance row the parameter becomes null, and since a null equals no id in SQL
    // the list opens empty.
    AbreAverbacoes(ds ? ds->FieldByName(QStringLiteral("ID_MDFE_SEGURO"))->Value() : QVariant());
}

void TF_MDFeDetalheSeguro::gravaSeguroNovo() {
    // An averbação needs its insurance row stored first.
    if (MainTable && MainTable->State() == dsInsert) {
        Grava();
        Altera();
    }
}

void TF_MDFeDetalheSeguro::SpeedButton4Click(TObject*) {
    gravaSeguroNovo();
    const QVariant id = seguro()->FieldByName(QStringLiteral("ID_MDFE_SEGURO"))->Value();
    // The list is reopened only when it is closed or belongs to another insurance. This matters
    // because Q_AverbacaoAfterInsert takes the insurance id from the query parameter, so a stale
    // parameter would tie the new row to the wrong insurance.
    if (!Q_Averbacao->Active() || Q_Averbacao->ParamByName(QStringLiteral("ID_MDFE_SEGURO"))->Value() != id)
        AbreAverbacoes(id);
    Q_Averbacao->Append();
}

void TF_MDFeDetalheSeguro::SpeedButton3Click(TObject*) {
    gravaSeguroNovo();
    if (!Q_Averbacao->Active())
        return;
    // A row not yet posted exists only in the data set, so it is cancelled; a posted row is
    // deleted.
    if (Q_Averbacao->State() == dsInsert) {
        Q_Averbacao->Cancel();
        return;
    }
    if (!Q_Averbacao->IsEmpty())
        Q_Averbacao->Delete();
}

void TF_MDFeDetalheSeguro::Q_AverbacaoAfterInsert(TDataSet* DataSet) {
    // The key is drawn as soon as the row is begun, so a cancelled row leaves a gap in the
    // sequence.
    DataSet->FieldByName(QStringLiteral("ID_MDFE_SEGURO_AVERBACAO"))
        ->SetAsFloat(ProximoSequencial(QStringLiteral("kevra_fis.sq_mdfe_seguro_averbacao")));
    // The insurance row the list was opened for, also when the editor adds averbações itself.
    DataSet->FieldByName(QStringLiteral("ID_MDFE_SEGURO"))
        ->SetValue(Q_Averbacao->ParamByName(QStringLiteral("ID_MDFE_SEGURO"))->Value());
}

void TF_MDFeDetalheSeguro::Q_AverbacaoBeforePost(TDataSet* DataSet) {
    // Abort raises a silent exception, which keeps the row unposted after the warning.
    if (vazio(DataSet->FieldByName(QStringLiteral("NUMERO_AVERBACAO"))->Value())) {
        aviso(QStringLiteral("Atenção! É obrigatório informar a averbação!"));
        Abort();
    }
    // OldValue has to be read here, because once the post is done the earlier number is no longer
    // available to Q_AverbacaoAfterPost. A new row has no earlier number and gets an empty string.
    averbacaoAnterior_ = DataSet->State() == dsEdit
                             ? Trim(VarToStr(DataSet->FieldByName(QStringLiteral("NUMERO_AVERBACAO"))->OldValue()))
                             : QString();
}

namespace {

// Where the note of averbação `numero` stands in `texto` as a whole number, or -1.
int posicaoDaAverbacao(const QString& texto, const QString& numero) {
    // The number must end at a space or at the end of the text. With the notes for 123 and then
    // 12, a search for 12 first hits position 0, where the label and number take 24 characters and
    // the next one is 3, so it goes on and returns 25.
    const QString nota = QStringLiteral(" NUMERO DE AVERBACAO: ") + numero;
    for (int i = texto.indexOf(nota); i >= 0; i = texto.indexOf(nota, i + 1)) {
        const int fim = i + static_cast<int>(nota.size());
        if (fim == texto.size() || texto.at(fim).isSpace())
            return i;
    }
    return -1;
}

}  // namespace

void TF_MDFeDetalheSeguro::Q_AverbacaoAfterPost(TDataSet* DataSet) {
    const QString numeroAverbacao = DataSet->FieldByName(QStringLiteral("NUMERO_AVERBACAO"))->AsString();
    // Without an open manifest header there is nowhere to put the note, and the averbação stays
    // stored without it.
    if (numeroAverbacao == kSemAverbacao || !F_MDFe || !F_MDFe->MainTable || !F_MDFe->MainTable->Active())
        return;
    TDataSet* cabecalho = F_MDFe->MainTable;
    editando(cabecalho);
    TField* info = cabecalho->FieldByName(QStringLiteral("INFORMACAO_COMPLEMENTAR"));
    // The note stands once per number: posting the row again adds nothing, and a corrected
    // number replaces the note of the number it corrects.
    QString texto = info->AsString();
    if (posicaoDaAverbacao(texto, numeroAverbacao) >= 0)
        return;
    const QString anterior = averbacaoAnterior_;
    averbacaoAnterior_.clear();
    // An earlier number whose note is no longer in the text gives -1, and the new note is then
    // appended. If 12 becomes 45, the label plus two characters are replaced in place, so text
    // around the note survives.
    const int i = anterior.isEmpty() ? -1 : posicaoDaAverbacao(texto, anterior);
    if (i >= 0)
        texto.replace(i, QStringLiteral(" NUMERO DE AVERBACAO: ").size() + anterior.size(),
                      QStringLiteral(" NUMERO DE AVERBACAO: ") + numeroAverbacao);
    else
        texto += QStringLiteral(" NUMERO DE AVERBACAO: ") + numeroAverbacao;
    info->SetAsString(texto);
}

void TF_MDFeDetalheSeguro::B_GravaClick(TObject* Sender) {
    // The insurance row is saved before the pending averbação is posted, because the averbação
    // refers to it. If the first save raises, the second is not reached.
    TF_DetailGrid5::B_GravaClick(Sender);
    if (emEdicao(Q_Averbacao))
        Q_Averbacao->Post();
}
