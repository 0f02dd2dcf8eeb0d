/*
 * Edits a CT-e carried by the manifest, found either by its code or by its access key. Leaving
 * either edit leads to buscaInformacoesCTe, which reads the CT-e with its final municipality and
 * copies them into the current document row. The INFORMAR_CTE_NFE box decides which of the two
 * edits is open. The mdfe_documento functions hold the searches and exit steps for municipality
 * and recipient, which the paper CT dialog uses too. They depend on the list form F_MDFe and do
 * nothing while it is null.
 */
#include "mdfe/U_MDFeDetalheDocCte.h"

#include "platform/vcl/Colors.h"
#include "platform/rtl/Exception.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TDBCheckBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "platform/rtl/Variants.h"

using namespace mdfe_dialogos;

TF_MDFeDetalheDocCte* F_MDFeDetalheDocCte = nullptr;

namespace {

const QString kDestinatarioInativo =
    QStringLiteral("Atenção! Esse Destinatário encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");

// Returns the focus to an edit whose value was refused. CanFocus is asked first because in the VCL
// SetFocus raises an error on a control that is hidden or disabled.
void volta(TDBEdit* edit) {
    if (edit->CanFocus())
        edit->SetFocus();
}

}  // namespace

namespace mdfe_documento {

QString sqlPesquisaMunicipio() {
    return QStringLiteral(
        "select ID_CIDADE \"Código\", DESCRICAO \"Descrição\" from KEVRA_FIN.CIDADE order by ID_CIDADE");
}

// The first column is the code that ends up in the recipient edit, so it has to stay the entity's
// ID_ENTIDADE.
QString sqlPesquisaDestinatario() {
    return QStringLiteral(
        "select ID_ENTIDADE \"Código\", NOME \"Razão Social\", CPF_CNPJ \"CNPJ\", FANTASIA \"Fantasia\" "
        "from KEVRA_VEN.V_ENTIDADE order by ID_ENTIDADE");
}

// Shows the city's name in nome and then stores what depends on the city in the same row. prefixo
// names the column group: MUNICIPIO_DESCARREGAMENTO leads to MUNICIPIO_DESCARREGAMENTO_COD, which
// must exist in the dataset.
void saidaMunicipio(TDBEdit* edit, TDBText* nome, const QString& prefixo, bool comUF) {
    TField* id = edit->Field();
    if (!id || !F_MDFe)
        return;
    F_MDFe->DBEditOnExit(QStringLiteral("KEVRA_FIN.CIDADE"), QStringLiteral("DESCRICAO"), QStringLiteral("ID_CIDADE"),
                         QString(), id->Value(), nome, QString());
    // With no city chosen the function stops before editando, so opening a dialog on a row without
    // a municipality does not start an edit.
    const double cidade = numero(id->Value());
    if (cidade == 0)
        return;
    TDataSet* ds = id->DataSet();
    // The row must be in editing before the SetValue calls below, since this step also runs from
    // FormShow, when the user has typed nothing.
    editando(ds);
    ds->FieldByName(prefixo + QStringLiteral("_COD"))
        ->SetValue(BuscaValor(QStringLiteral("KEVRA_FIN.CIDADE"), QStringLiteral("CODIGO_MUNICIPIO_IBGE"),
                              QStringLiteral("ID_CIDADE"), QString(), id->Value()));
    // UF is optional: FindField tests for the column, so a document query without it can still use
    // this function.
    if (comUF && ds->FindField(QStringLiteral("UF")))
        ds->FieldByName(QStringLiteral("UF"))
            ->SetValue(BuscaValor(QStringLiteral("KEVRA_FIN.CIDADE"), QStringLiteral("UF"), QStringLiteral("ID_CIDADE"),
                                  QString(), id->Value()));
}

// Shows the recipient's name and refuses an inactive entity. The name is displayed before the
// check, so the user sees which entity the message is about. An empty code passes, as the
// recipient is not required here.
void saidaDestinatario(TDBEdit* edit, TDBText* nome) {
    TField* id = edit->Field();
    if (!id || !F_MDFe)
        return;
    F_MDFe->DBEditOnExit(QStringLiteral("KEVRA_VEN.ENTIDADE"), QStringLiteral("NOME"), QStringLiteral("ID_ENTIDADE"),
                         QString(), id->Value(), nome, QString());
    const double entidade = numero(id->Value());
    if (entidade != 0 && EntidadeAtiva(entidade) != 1) {
        erro(kDestinatarioInativo);
        // The focus has to move back before Abort, which raises a silent exception: nothing after
        // it runs, and callers are left as well.
        volta(edit);
        Abort();
    }
}

}  // namespace mdfe_documento

TF_MDFeDetalheDocCte::TF_MDFeDetalheDocCte(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_MDFeDetalheDocCte");
    setCaption(QStringLiteral("Detalhes CTe Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    setClientSize(620, 250);
    QWidget* p = this;

    chkInformarCTe =
        caixa(this, p, QStringLiteral("chkInformarCTe"), QStringLiteral("Informar Conhecimento de Transporte"),
              QStringLiteral("INFORMAR_CTE_NFE"), 8, 48, 260);
    lblCTe = rotulo(this, p, QStringLiteral("lblCTe"), QStringLiteral("CTe"), 8, 72, 200, 13);
    DBECTe = edicao(this, p, QStringLiteral("DBECTe"), QStringLiteral("ID_CTE"), 8, 88, 90);
    btnPesquisaCTe = botaoPesquisa(this, p, QStringLiteral("btnPesquisaCTe"), 100, 88);
    lblSerie = rotulo(this, p, QStringLiteral("lblSerie"), QStringLiteral("Série"), 132, 72, 200, 13);
    DBTSerie = texto(this, p, QStringLiteral("DBTSerie"), QStringLiteral("SERIE"), 132, 92, 40);
    lblDataEmissao =
        rotulo(this, p, QStringLiteral("lblDataEmissao"), QStringLiteral("Data Emissão"), 180, 72, 200, 13);
    DBTDataEmissao = texto(this, p, QStringLiteral("DBTDataEmissao"), QStringLiteral("DATA_EMISSAO"), 180, 92, 120);
    lblTomador = rotulo(this, p, QStringLiteral("lblTomador"), QStringLiteral("Tomador"), 308, 72, 200, 13);
    DBTTomador = texto(this, p, QStringLiteral("DBTTomador"), QStringLiteral("TOMADOR_RAZAO_SOCIAL"), 308, 92, 300);
    lblChaveAcesso = rotulo(this, p, QStringLiteral("lblChaveAcesso"), QStringLiteral("Chave Acesso"), 8, 116, 200, 13);
    DBEChaveAcesso = edicao(this, p, QStringLiteral("DBEChaveAcesso"), QStringLiteral("CHAVE_ACESSO"), 8, 132, 330, 44);
    lblMunicipio =
        rotulo(this, p, QStringLiteral("lblMunicipio"), QStringLiteral("Município Descarregamento"), 8, 160, 200, 13);
    DBEMunicipio =
        edicao(this, p, QStringLiteral("DBEMunicipio"), QStringLiteral("MUNICIPIO_DESCARREGAMENTO_ID"), 8, 176, 90);
    btnPesquisaMunicipio = botaoPesquisa(this, p, QStringLiteral("btnPesquisaMunicipio"), 100, 176);
    DBTMunicipio =
        texto(this, p, QStringLiteral("DBTMunicipio"), QStringLiteral("MUNICIPIO_DESCARREGAMENTO_NOM"), 132, 180, 300);
    lblDestinatario =
        rotulo(this, p, QStringLiteral("lblDestinatario"), QStringLiteral("Destinatário"), 8, 204, 200, 13);
    DBEDestinatario =
        edicao(this, p, QStringLiteral("DBEDestinatario"), QStringLiteral("DESTINATARIO_ID_ENTIDADE"), 8, 220, 90);
    btnPesquisaDestinatario = botaoPesquisa(this, p, QStringLiteral("btnPesquisaDestinatario"), 100, 220);
    DBTDestinatario = texto(this, p, QStringLiteral("DBTDestinatario"), QStringLiteral("RAZAO_SOCIAL"), 132, 224, 300);

    // The mode is applied on click and again on exit, so the open edits agree with the box however
    // it was changed while it had the focus.
    chkInformarCTe->OnClick = [this](TObject* s) { chkInformarCTeClick(s); };
    chkInformarCTe->OnExit = [this](TObject* s) { chkInformarCTeExit(s); };
    btnPesquisaCTe->OnClick = [this](TObject* s) { btnPesquisaCTeClick(s); };
    DBECTe->OnExit = [this](TObject* s) { DBECTeExit(s); };
    DBEChaveAcesso->OnExit = [this](TObject* s) { DBEChaveAcessoExit(s); };
    btnPesquisaMunicipio->OnClick = [this](TObject* s) { btnPesquisaMunicipioClick(s); };
    DBEMunicipio->OnExit = [this](TObject* s) { DBEMunicipioExit(s); };
    btnPesquisaDestinatario->OnClick = [this](TObject* s) { btnPesquisaDestinatarioClick(s); };
    DBEDestinatario->OnExit = [this](TObject* s) { DBEDestinatarioExit(s); };
    ligaF3(DBECTe, btnPesquisaCTe);
    ligaF3(DBEMunicipio, btnPesquisaMunicipio);
    ligaF3(DBEDestinatario, btnPesquisaDestinatario);
    // Works only if F_MDFeDetalhe is already set when the dialog is created; otherwise documento()
    // falls back to MainTable until ConectaDados is called.
    if (F_MDFeDetalhe)
        ConectaDados(F_MDFeDetalhe->DS_Documentos);
}

void TF_MDFeDetalheDocCte::ConectaDados(TDataSource* dados) {
    // The old source is still needed here, so dados_ is replaced afterwards.
    conecta(this, dados_, dados);
    dados_ = dados;
}

// The dataset all look-ups read from and write to: the connected source's one when there is one,
// otherwise the form's own MainTable.
TDataSet* TF_MDFeDetalheDocCte::documento() const {
    if (dados_ && dados_->DataSet())
        return dados_->DataSet();
    return MainTable;
}

void TF_MDFeDetalheDocCte::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    // Refreshes the municipality name for the row shown; when a municipality is set it also
    // rewrites the IBGE code and UF, which puts the row into editing.
    DBEMunicipioExit(DBEMunicipio);
    // The box now reflects the row shown, so the open and locked edits are set again for each
    // showing, before the focus is placed.
    configuraInformar();
    if (chkInformarCTe->CanFocus())
        chkInformarCTe->SetFocus();
}

void TF_MDFeDetalheDocCte::configuraInformar() {
    // The company's own CT-e brings its key and unloading municipality; a CT-e given by key
    // alone has them typed.
    const bool propria = chkInformarCTe->Checked();
    // The code edit and the key edit always get opposite modes. With the box ticked, the code is
    // open while key and municipality are locked; unticked, it is the reverse. The search buttons
    // follow their edits.
    modoEdicao(DBECTe, propria, clBtnFace, btnPesquisaCTe);
    modoEdicao(DBEChaveAcesso, !propria, clBtnFace);
    modoEdicao(DBEMunicipio, !propria, clBtnFace, btnPesquisaMunicipio);
}

void TF_MDFeDetalheDocCte::chkInformarCTeClick(TObject*) {
    configuraInformar();
}

void TF_MDFeDetalheDocCte::chkInformarCTeExit(TObject*) {
    configuraInformar();
}

void TF_MDFeDetalheDocCte::btnPesquisaCTeClick(TObject*) {
    // A locked code edit must not be filled through the search either, so the handler checks the
    // mode itself.
    if (DBECTe->ReadOnly() || !F_MDFe)
        return;
    F_MDFe->btnPesquisa(QStringLiteral("select C.ID_CTE \"Código\", C.NUMERO_DOCUMENTO \"Número\", "
                                       "C.EMITENTE_RAZAO_SOCIAL \"Emintente\" from KEVRA_FIS.CTE C "
                                       "where C.SITUACAO = 'A' order by C.ID_CTE"),
                        DBECTe, true);
}

// Checks the typed code before loading the CT-e. The series serves as the proof of existence: it
// is looked up only among CT-e with SITUACAO 'A', and a null result refuses the code, clears
// SERIE, returns the focus and aborts.
void TF_MDFeDetalheDocCte::DBECTeExit(TObject*) {
    if (DBECTe->Text().trimmed().isEmpty())
        return;
    TDataSet* ds = documento();
    const QVariant serie =
        BuscaValor(QStringLiteral("KEVRA_FIS.CTE C"), QStringLiteral("C.SERIE"), QStringLiteral("C.ID_CTE"),
                   QStringLiteral("C.SITUACAO = 'A'"), ds->FieldByName(QStringLiteral("ID_CTE"))->Value());
    // Placed before the check because both outcomes write SERIE: one clears it, the other stores
    // the series found.
    editando(ds);
    if (VarIsNull(serie)) {
        aviso(QStringLiteral("CTe inválido ou não cadastrado."));
        ds->FieldByName(QStringLiteral("SERIE"))->Clear();
        volta(DBECTe);
        Abort();
    }
    ds->FieldByName(QStringLiteral("SERIE"))->SetValue(serie);
    buscaInformacoesCTe(ds->FieldByName(QStringLiteral("ID_CTE"))->AsFloat(), QString());
}

// Searches by key alone: the 0 leaves the code condition out. An empty key does nothing, so it
// cannot start a search without a condition.
void TF_MDFeDetalheDocCte::DBEChaveAcessoExit(TObject*) {
    const QString chave = DBEChaveAcesso->Text().trimmed();
    if (!chave.isEmpty())
        buscaInformacoesCTe(0, chave);
}

// Fills the row from one CT-e. The arguments only decide which conditions the query gets; the
// values compared are read from the row's ID_CTE and CHAVE_ACESSO, so the row must already hold
// what was typed. At least one argument has to be given, or the query would match every CT-e.
void TF_MDFeDetalheDocCte::buscaInformacoesCTe(double cte, const QString& chave) {
    TDataSet* ds = documento();
    if (!ds)
        return;
    QStringList sql{
        QStringLiteral("select C.ID_CTE, C.SERIE, C.DATA_EMISSAO, C.TOMADOR_RAZAO_SOCIAL, C.ID_CIDADE_FIM_PRESTACAO,"),
        QStringLiteral(
            "       M.CODIGO_MUNICIPIO_IBGE, M.DESCRICAO DESC_MUNICIPIO, M.UF, C.CHAVE_ACESSO, C.NUMERO_DOCUMENTO,"),
        // The same value and weight as a CT-e brought by a trip.
        QStringLiteral("       ") + valorCargaCTe(QStringLiteral("C")) + QStringLiteral(" VALOR,"),
        QStringLiteral("       ") + pesoCargaCTe(QStringLiteral("C")) + QStringLiteral(" PESO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral("  left join KEVRA_FIN.CIDADE M on M.ID_CIDADE = C.ID_CIDADE_FIM_PRESTACAO"),
        QStringLiteral(" where 1 = 1")};
    // The "where 1 = 1" above lets each condition begin with "and", whichever of them is present.
    // The parameters further down must be set under the same tests as the conditions added here.
    if (cte != 0)
        sql << QStringLiteral("   and C.ID_CTE = :ID_CTE");
    if (!chave.isEmpty())
        sql << QStringLiteral("   and C.CHAVE_ACESSO = :CHAVE_ACESSO");
    auto q = NovaConsulta(sql);
    if (cte != 0)
        q->ParamByName(QStringLiteral("ID_CTE"))->SetValue(ds->FieldByName(QStringLiteral("ID_CTE"))->Value());
    if (!chave.isEmpty())
        q->ParamByName(QStringLiteral("CHAVE_ACESSO"))
            ->SetAsString(ds->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString());
    q->Open();
    // A look-up that finds no CT-e leaves the row as it is: filling it from the empty result
    // would wipe the document the user gave.
    if (q->IsEmpty())
        return;
    // Both identifiers are compared because the one just typed already matches. If a row holding
    // CT-e 15 is changed to 20, ID_CTE is 20 on both sides, but the key in the row is still that
    // of 15, so the row is refilled. After a search by key it is the code that reveals the change.
    const bool outraChave = q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString() !=
                            ds->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
    const bool outroId =
        q->FieldByName(QStringLiteral("ID_CTE"))->AsFloat() != ds->FieldByName(QStringLiteral("ID_CTE"))->AsFloat();
    // Leaving the edit without changing the CT-e stops here, which keeps values the user has since
    // altered, such as weight or unloading municipality.
    if (!outraChave && !outroId)
        return;
    editando(ds);
    auto poe = [&](const char* destino, const QVariant& valor) {
        ds->FieldByName(QString::fromLatin1(destino))->SetValue(valor);
    };
    auto de = [&](const char* origem) { return q->FieldByName(QString::fromLatin1(origem))->Value(); };
    poe("ID_CTE", de("ID_CTE"));
    poe("SERIE", de("SERIE"));
    poe("DATA_EMISSAO", de("DATA_EMISSAO"));
    poe("TOMADOR_RAZAO_SOCIAL", de("TOMADOR_RAZAO_SOCIAL"));
    // The municipality comes through a left join: a CT-e whose final city is not registered is
    // still found, with the IBGE code, name and UF empty.
    poe("MUNICIPIO_DESCARREGAMENTO_ID", de("ID_CIDADE_FIM_PRESTACAO"));
    poe("MUNICIPIO_DESCARREGAMENTO_COD", de("CODIGO_MUNICIPIO_IBGE"));
    poe("MUNICIPIO_DESCARREGAMENTO_NOM", q->FieldByName(QStringLiteral("DESC_MUNICIPIO"))->AsString().toUpper());
    if (ds->FindField(QStringLiteral("UF")))
        poe("UF", de("UF"));
    poe("CHAVE_ACESSO", de("CHAVE_ACESSO"));
    poe("NUMERO_DOCUMENTO", de("NUMERO_DOCUMENTO"));
    // Finding the CT-e makes it one of the registered ones, even when it was reached by key, so
    // the row is marked as informed by code.
    poe("INFORMAR_CTE_NFE", 1);
    // Weight and value come from the expressions built by pesoCargaCTe and valorCargaCTe and
    // replace what the row held.
    poe("PESO_TOTAL_CARGA", de("PESO"));
    poe("VALOR_TOTAL_CARGA", de("VALOR"));
}

void TF_MDFeDetalheDocCte::btnPesquisaMunicipioClick(TObject*) {
    // The button is disabled together with the municipality edit, so this keeps the search shut
    // while the CT-e supplies the municipality.
    if (!btnPesquisaMunicipio->Enabled() || !F_MDFe)
        return;
    F_MDFe->btnPesquisa(mdfe_documento::sqlPesquisaMunicipio(), DBEMunicipio, true);
}

void TF_MDFeDetalheDocCte::DBEMunicipioExit(TObject*) {
    mdfe_documento::saidaMunicipio(DBEMunicipio, DBTMunicipio, QStringLiteral("MUNICIPIO_DESCARREGAMENTO"), true);
}

void TF_MDFeDetalheDocCte::btnPesquisaDestinatarioClick(TObject*) {
    if (F_MDFe)
        F_MDFe->btnPesquisa(mdfe_documento::sqlPesquisaDestinatario(), DBEDestinatario, true);
}

void TF_MDFeDetalheDocCte::DBEDestinatarioExit(TObject*) {
    // Aborts when the recipient is inactive, after the message and the return of the focus.
    mdfe_documento::saidaDestinatario(DBEDestinatario, DBTDestinatario);
}
