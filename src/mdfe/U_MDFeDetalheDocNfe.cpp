/*
 * Builds and runs the dialog that edits one NF-e row of the manifest's document dataset. The
 * constructor creates the bound controls and wires their events; the checkbox then decides which
 * fields are typed and which come from the database. Leaving the NF-e id validates it against the
 * chosen type before the row is filled, while leaving the access key goes straight to the fill.
 * Both paths end in buscaInformacoesNFe, which reads the row's own fields and writes the result
 * back to that row. Searches go through F_MDFe, and the municipality rules are shared through
 * mdfe_documento.
 */
#include "mdfe/U_MDFeDetalheDocNfe.h"

#include "platform/vcl/Colors.h"
#include "platform/rtl/Exception.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/vcl/TDBCheckBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxDBCalcEdit.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "platform/rtl/Variants.h"

using namespace mdfe_dialogos;

TF_MDFeDetalheDocNfe* F_MDFeDetalheDocNfe = nullptr;

namespace {

// Puts the user back on the edit that was refused. CanFocus is asked first because focusing a
// hidden or disabled control raises an error in the VCL, which would take the place of the refusal
// being reported.
void voltaNfe(TControl* edit) {
    if (edit->CanFocus())
        edit->SetFocus();
}

TcxDBCalcEdit* calculo(TComponent* owner, QWidget* parent, const QString& name, const QString& field, int left,
                       int top) {
    auto* e = new TcxDBCalcEdit(owner, parent);
    e->Name = name;
    e->setDataField(field);
    e->setBounds(left, top, 110, 21);
    return e;
}

}  // namespace

TF_MDFeDetalheDocNfe::TF_MDFeDetalheDocNfe(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_MDFeDetalheDocNfe");
    setCaption(QStringLiteral("Detalhes NFe Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    setClientSize(640, 330);
    QWidget* p = this;

    chkInformarNFe = caixa(this, p, QStringLiteral("chkInformarNFe"), QStringLiteral("Informar Nota Fiscal"),
                           QStringLiteral("INFORMAR_CTE_NFE"), 8, 52, 160);
    rdgTipoNF = new TRadioGroup(this, p);
    rdgTipoNF->Name = QStringLiteral("rdgTipoNF");
    // The order matters: index 0 is outbound and index 1 inbound, and both condicaoTipoNF and
    // btnPesquisaNFeClick test for index 1.
    rdgTipoNF->setItems({QStringLiteral("NFe Saída"), QStringLiteral("NFe Entrada")});
    rdgTipoNF->Columns = 2;
    rdgTipoNF->setItemIndex(0);
    rdgTipoNF->setBounds(176, 42, 230, 36);
    lblNFe = rotulo(this, p, QStringLiteral("lblNFe"), QStringLiteral("NFe"), 8, 84, 200, 13);
    DBENFe = edicao(this, p, QStringLiteral("DBENFe"), QStringLiteral("ID_NOTA_FISCAL"), 8, 100, 90);
    btnPesquisaNFe = botaoPesquisa(this, p, QStringLiteral("btnPesquisaNFe"), 100, 100);
    lblSerie = rotulo(this, p, QStringLiteral("lblSerie"), QStringLiteral("Série"), 132, 84, 200, 13);
    DBTSerie = texto(this, p, QStringLiteral("DBTSerie"), QStringLiteral("SERIE"), 132, 104, 40);
    lblDataEmissao =
        rotulo(this, p, QStringLiteral("lblDataEmissao"), QStringLiteral("Data Emissão"), 180, 84, 200, 13);
    DBTDataEmissao = texto(this, p, QStringLiteral("DBTDataEmissao"), QStringLiteral("DATA_EMISSAO"), 180, 104, 120);
    lblTomador = rotulo(this, p, QStringLiteral("lblTomador"), QStringLiteral("Tomador"), 308, 84, 200, 13);
    DBTTomador = texto(this, p, QStringLiteral("DBTTomador"), QStringLiteral("TOMADOR_RAZAO_SOCIAL"), 308, 104, 320);
    lblChaveAcesso = rotulo(this, p, QStringLiteral("lblChaveAcesso"), QStringLiteral("Chave Acesso"), 8, 128, 200, 13);
    DBEChaveAcesso = edicao(this, p, QStringLiteral("DBEChaveAcesso"), QStringLiteral("CHAVE_ACESSO"), 8, 144, 330, 44);
    lblMunicipioDescarregamento = rotulo(this, p, QStringLiteral("lblMunicipioDescarregamento"),
                                         QStringLiteral("Município Descarregamento"), 8, 172, 200, 13);
    DBEMunicipioDescarregamento = edicao(this, p, QStringLiteral("DBEMunicipioDescarregamento"),
                                         QStringLiteral("MUNICIPIO_DESCARREGAMENTO_ID"), 8, 188, 90);
    btnPesquisaMunicipioDescarregamento =
        botaoPesquisa(this, p, QStringLiteral("btnPesquisaMunicipioDescarregamento"), 100, 188);
    DBTMunicipioDescarregamento = texto(this, p, QStringLiteral("DBTMunicipioDescarregamento"),
                                        QStringLiteral("MUNICIPIO_DESCARREGAMENTO_NOM"), 132, 192, 300);
    lblMunicipioCarregamento = rotulo(this, p, QStringLiteral("lblMunicipioCarregamento"),
                                      QStringLiteral("Município Carregamento"), 8, 216, 200, 13);
    DBEMunicipioCarregamento = edicao(this, p, QStringLiteral("DBEMunicipioCarregamento"),
                                      QStringLiteral("MUNICIPIO_CARREGAMENTO_ID"), 8, 232, 90);
    btnPesquisaMunicipioCarregamento =
        botaoPesquisa(this, p, QStringLiteral("btnPesquisaMunicipioCarregamento"), 100, 232);
    DBTMunicipioCarregamento = texto(this, p, QStringLiteral("DBTMunicipioCarregamento"),
                                     QStringLiteral("MUNICIPIO_CARREGAMENTO_NOM"), 132, 236, 300);
    lblValor = rotulo(this, p, QStringLiteral("lblValor"), QStringLiteral("Valor Total Carga"), 440, 172, 200, 13);
    DBEValor = calculo(this, p, QStringLiteral("DBEValor"), QStringLiteral("VALOR_TOTAL_CARGA"), 440, 188);
    lblPeso = rotulo(this, p, QStringLiteral("lblPeso"), QStringLiteral("Peso Total Carga"), 440, 216, 200, 13);
    DBEPeso = calculo(this, p, QStringLiteral("DBEPeso"), QStringLiteral("PESO_TOTAL_CARGA"), 440, 232);
    lblDestinatario =
        rotulo(this, p, QStringLiteral("lblDestinatario"), QStringLiteral("Destinatário"), 8, 260, 200, 13);
    DBEDestinatario = edicao(this, p, QStringLiteral("DBEDestinatario"), QStringLiteral("CODIGO_ENTIDADE"), 8, 276, 90);
    btnPesquisaDestinatario = botaoPesquisa(this, p, QStringLiteral("btnPesquisaDestinatario"), 100, 276);
    DBTDestinatario = texto(this, p, QStringLiteral("DBTDestinatario"), QStringLiteral("RAZAO_SOCIAL"), 132, 280, 300);

    chkInformarNFe->OnClick = [this](TObject* s) { chkInformarNFeClick(s); };
    chkInformarNFe->OnExit = [this](TObject* s) { chkInformarNFeExit(s); };
    btnPesquisaNFe->OnClick = [this](TObject* s) { btnPesquisaNFeClick(s); };
    DBENFe->OnExit = [this](TObject* s) { DBENFeExit(s); };
    DBEChaveAcesso->OnExit = [this](TObject* s) { DBEChaveAcessoExit(s); };
    btnPesquisaMunicipioDescarregamento->OnClick = [this](TObject* s) { btnPesquisaMunicipioDescarregamentoClick(s); };
    DBEMunicipioDescarregamento->OnExit = [this](TObject* s) { DBEMunicipioDescarregamentoExit(s); };
    btnPesquisaMunicipioCarregamento->OnClick = [this](TObject* s) { btnPesquisaMunicipioCarregamentoClick(s); };
    DBEMunicipioCarregamento->OnExit = [this](TObject* s) { DBEMunicipioCarregamentoExit(s); };
    btnPesquisaDestinatario->OnClick = [this](TObject* s) { btnPesquisaDestinatarioClick(s); };
    DBEDestinatario->OnExit = [this](TObject* s) { DBEDestinatarioExit(s); };
    // Each edit is paired with its own search button, so the four edits that have a search also
    // answer to F3.
    ligaF3(DBENFe, btnPesquisaNFe);
    ligaF3(DBEMunicipioDescarregamento, btnPesquisaMunicipioDescarregamento);
    ligaF3(DBEMunicipioCarregamento, btnPesquisaMunicipioCarregamento);
    ligaF3(DBEDestinatario, btnPesquisaDestinatario);
    // The binding comes last because the controls must exist by then. When the dialog is created
    // without the editor, dados_ stays null until ConectaDados is called from outside.
    if (F_MDFeDetalhe)
        ConectaDados(F_MDFeDetalhe->DS_Documentos);
}

void TF_MDFeDetalheDocNfe::ConectaDados(TDataSource* dados) {
    // conecta receives both the source in use and the new one, so dados_ may only be replaced
    // after the call; swapped, the two arguments would be the same and the previous source would
    // be lost.
    conecta(this, dados_, dados);
    dados_ = dados;
}

// Gives the row to edit: the dataset of the bound source, or MainTable when there is no source or
// the source has no dataset. The result can therefore change after ConectaDados and is fetched
// anew by each handler.
TDataSet* TF_MDFeDetalheDocNfe::documento() const {
    if (dados_ && dados_->DataSet())
        return dados_->DataSet();
    return MainTable;
}

void TF_MDFeDetalheDocNfe::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    // The exit handler is called by hand so that the unloading municipality of an existing row is
    // looked up on opening, without the user having to pass through the edit.
    DBEMunicipioDescarregamentoExit(DBEMunicipioDescarregamento);
    configuraInformar();
    if (chkInformarNFe->CanFocus())
        chkInformarNFe->SetFocus();
}

void TF_MDFeDetalheDocNfe::configuraInformar() {
    // One of the host's NF-e brings key, unloading municipality, value and weight; an NF-e
    // given by key alone has them typed.
    const bool propria = chkInformarNFe->Checked();
    // The two modes mirror each other: the id edit takes the value of propria, while key,
    // unloading municipality, value and weight take its opposite. With the box checked the id is
    // typed and the other four are locked; unchecked, it is the reverse.
    modoEdicao(DBENFe, propria, clBtnFace, btnPesquisaNFe);
    rdgTipoNF->setEnabled(propria);
    // Every call goes back to outbound, including the one made on leaving the checkbox. The
    // inbound choice therefore has to be made after the checkbox has been left, and it is not
    // stored in the row.
    rdgTipoNF->setItemIndex(0);
    modoEdicao(DBEMunicipioDescarregamento, !propria, clBtnFace, btnPesquisaMunicipioDescarregamento);
    // The loading municipality stays editable in both modes, since the NF-e query brings no value
    // for it.
    modoEdicao(DBEMunicipioCarregamento, true, clBtnFace, btnPesquisaMunicipioCarregamento);
    modoEdicao(DBEChaveAcesso, !propria, clBtnFace);
    modoEdicao(DBEValor, !propria, clBtnFace);
    modoEdicao(DBEPeso, !propria, clBtnFace);
}

void TF_MDFeDetalheDocNfe::chkInformarNFeClick(TObject*) {
    configuraInformar();
}

void TF_MDFeDetalheDocNfe::chkInformarNFeExit(TObject*) {
    configuraInformar();
}

// Extra filter used when a typed id is validated. Outbound notes must also have SITUACAO 'A',
// while inbound ones are filtered by document type alone. The search button writes the same two
// conditions in its own WHERE, so a change here has to be repeated there, or the list would offer
// notes that the exit then refuses.
QString TF_MDFeDetalheDocNfe::condicaoTipoNF() const {
    return rdgTipoNF->ItemIndex() == 1 ? QStringLiteral("N.TIPO_DOCUMENTO = 0 ")
                                       : QStringLiteral("N.SITUACAO = 'A' AND N.TIPO_DOCUMENTO = 1 ");
}

void TF_MDFeDetalheDocNfe::btnPesquisaNFeClick(TObject*) {
    if (DBENFe->ReadOnly() || !F_MDFe)
        return;
    const QString condicao = rdgTipoNF->ItemIndex() == 1
                                 ? QStringLiteral(" WHERE N.TIPO_DOCUMENTO = 0")
                                 : QStringLiteral(" WHERE N.SITUACAO = 'A' AND N.TIPO_DOCUMENTO = 1");
    F_MDFe->btnPesquisa(QStringLiteral("select N.ID_NOTA_FISCAL \"Código\", N.NUMERO_DOCUMENTO \"Número\", "
                                       "N.NOME_DEST \"Destinatário\", N.SEQUENCIAL_NOTA \"Sequêncial Nota\" "
                                       "from KEVRA_NFE.NOTA_FISCAL N") +
                            condicao + QStringLiteral(" order by N.ID_NOTA_FISCAL"),
                        DBENFe, true);
}

// Accepts the typed id only if a note of the chosen type has it; the series doubles as the proof
// that the note exists. With inbound selected, for example, the id of a note with TIPO_DOCUMENTO 1
// finds no series and is refused.
void TF_MDFeDetalheDocNfe::DBENFeExit(TObject*) {
    if (DBENFe->Text().trimmed().isEmpty())
        return;
    TDataSet* ds = documento();
    const QVariant serie = BuscaValor(QStringLiteral("KEVRA_NFE.NOTA_FISCAL N"), QStringLiteral("N.SERIE"),
                                      QStringLiteral("N.ID_NOTA_FISCAL"), condicaoTipoNF(),
                                      ds->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    // The row enters edit mode before the test because both outcomes write to SERIE.
    editando(ds);
    if (VarIsNull(serie)) {
        aviso(QStringLiteral("NFe inválida ou não cadastrada."));
        ds->FieldByName(QStringLiteral("SERIE"))->Clear();
        voltaNfe(DBENFe);
        // Abort leaves the handler at once, so the fill below does not run for a refused id.
        Abort();
    }
    ds->FieldByName(QStringLiteral("SERIE"))->SetValue(serie);
    // The empty key makes the fill search by id alone. The outbound or inbound filter is not
    // applied again there, which is why the check above has to come first.
    buscaInformacoesNFe(QString(), ds->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
}

void TF_MDFeDetalheDocNfe::DBEChaveAcessoExit(TObject*) {
    const QString chave = DBEChaveAcesso->Text().trimmed();
    if (!chave.isEmpty())
        buscaInformacoesNFe(chave, 0);
}

// The arguments only select which criterion is used; the values searched come from the row's
// CHAVE_ACESSO and ID_NOTA_FISCAL, so these must already hold what the user typed. At least one
// criterion has to be given, because with an empty key and a zero id no filter is added. If both
// are given, the note must match both.
void TF_MDFeDetalheDocNfe::buscaInformacoesNFe(const QString& chave, double nota) {
    TDataSet* ds = documento();
    if (!ds)
        return;
    // A municipality's IBGE code may be shared by more than one city row: the lowest id
    // stands for it, so one NF-e gives one row.
    QStringList sql{
        QStringLiteral("select N.ID_NOTA_FISCAL, N.SERIE, N.DATA_EMISSAO, N.NOME_DEST, N.CODIGO_MUNICIPIO_DEST,"),
        QStringLiteral("       N.MUNICIPIO_DEST, N.CHAVE_ACESSO, N.VALOR_TOTAL, N.PESO_BRUTO, N.NUMERO_DOCUMENTO,"),
        QStringLiteral("       M.ID_CIDADE, M.UF"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL N"),
        QStringLiteral(
            "  left join KEVRA_FIN.CIDADE M on M.ID_CIDADE = (select min(C.ID_CIDADE) from KEVRA_FIN.CIDADE C"),
        QStringLiteral("                                                  where C.CODIGO_MUNICIPIO_IBGE = "
                       "N.CODIGO_MUNICIPIO_DEST)"),
        QStringLiteral(" where 1 = 1")};
    if (!chave.isEmpty())
        sql << QStringLiteral("   and N.CHAVE_ACESSO = :CHAVE_ACESSO");
    if (nota != 0)
        sql << QStringLiteral("   and N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
    auto q = NovaConsulta(sql);
    if (!chave.isEmpty())
        q->ParamByName(QStringLiteral("CHAVE_ACESSO"))
            ->SetAsString(ds->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString());
    if (nota != 0)
        q->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))
            ->SetValue(ds->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    q->Open();
    // Nothing found leaves the row as the user gave it.
    if (q->IsEmpty())
        return;
    // The fill runs only if the note found differs from the row in key or id. A key typed into a
    // row without an id finds, say, note 57: the ids differ and the row is filled. Leaving the
    // same edit again finds both equal and returns, which keeps the loading municipality entered
    // in the meantime.
    const bool outraChave = q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString() !=
                            ds->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
    const bool outroId = q->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat() !=
                         ds->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    if (!outraChave && !outroId)
        return;
    editando(ds);
    auto poe = [&](const char* destino, const QVariant& valor) {
        ds->FieldByName(QString::fromLatin1(destino))->SetValue(valor);
    };
    auto de = [&](const char* origem) { return q->FieldByName(QString::fromLatin1(origem))->Value(); };
    poe("ID_NOTA_FISCAL", de("ID_NOTA_FISCAL"));
    poe("SERIE", de("SERIE"));
    poe("DATA_EMISSAO", de("DATA_EMISSAO"));
    poe("TOMADOR_RAZAO_SOCIAL", de("NOME_DEST"));
    // The left join keeps a note whose city code has no match in CIDADE; the id and UF are then
    // written as null, while the code and name still come from the note itself.
    poe("MUNICIPIO_DESCARREGAMENTO_ID", de("ID_CIDADE"));
    poe("MUNICIPIO_DESCARREGAMENTO_COD", de("CODIGO_MUNICIPIO_DEST"));
    poe("MUNICIPIO_DESCARREGAMENTO_NOM", q->FieldByName(QStringLiteral("MUNICIPIO_DEST"))->AsString().toUpper());
    // UF is optional in the dataset: FindField returns null for a missing field, where FieldByName
    // would raise an exception.
    if (ds->FindField(QStringLiteral("UF")))
        poe("UF", de("UF"));
    poe("CHAVE_ACESSO", de("CHAVE_ACESSO"));
    poe("PESO_TOTAL_CARGA", de("PESO_BRUTO"));
    poe("VALOR_TOTAL_CARGA", de("VALOR_TOTAL"));
    poe("NUMERO_DOCUMENTO", de("NUMERO_DOCUMENTO"));
    // Marks the row as one of the host's notes even when the search was by key, so a typed key
    // that matches a stored note changes the row's mode.
    poe("INFORMAR_CTE_NFE", 1);
    // The loading municipality is cleared because the one in the row was entered for the previous
    // document and the query has no replacement for it.
    poe("MUNICIPIO_CARREGAMENTO_ID", QVariant());
    poe("MUNICIPIO_CARREGAMENTO_COD", QVariant());
    poe("MUNICIPIO_CARREGAMENTO_NOM", QVariant());
}

void TF_MDFeDetalheDocNfe::btnPesquisaMunicipioDescarregamentoClick(TObject*) {
    if (btnPesquisaMunicipioDescarregamento->Enabled() && F_MDFe)
        F_MDFe->btnPesquisa(mdfe_documento::sqlPesquisaMunicipio(), DBEMunicipioDescarregamento, true);
}

// The last argument asks for the UF as well, which the unloading municipality needs and the
// loading one, handled below with false, does not.
void TF_MDFeDetalheDocNfe::DBEMunicipioDescarregamentoExit(TObject*) {
    mdfe_documento::saidaMunicipio(DBEMunicipioDescarregamento, DBTMunicipioDescarregamento,
                                   QStringLiteral("MUNICIPIO_DESCARREGAMENTO"), true);
}

void TF_MDFeDetalheDocNfe::btnPesquisaMunicipioCarregamentoClick(TObject*) {
    if (btnPesquisaMunicipioCarregamento->Enabled() && F_MDFe)
        F_MDFe->btnPesquisa(mdfe_documento::sqlPesquisaMunicipio(), DBEMunicipioCarregamento, true);
}

void TF_MDFeDetalheDocNfe::DBEMunicipioCarregamentoExit(TObject*) {
    mdfe_documento::saidaMunicipio(DBEMunicipioCarregamento, DBTMunicipioCarregamento,
                                   QStringLiteral("MUNICIPIO_CARREGAMENTO"), false);
}

void TF_MDFeDetalheDocNfe::btnPesquisaDestinatarioClick(TObject*) {
    if (!F_MDFe)
        return;
    F_MDFe->btnPesquisa(QStringLiteral("select CODIGO_ENTIDADE \"Código\", NOME \"Razão Social\", CPF_CNPJ \"CNPJ\", "
                                       "FANTASIA \"Fantasia\" from KEVRA_VEN.V_ENTIDADE order by CODIGO_ENTIDADE"),
                        DBEDestinatario, true);
}

// Turns the entity code typed by the user into the entity id that the row keeps. An empty code is
// a valid way to remove the recipient; an unknown or inactive one returns the focus to the edit
// and aborts.
void TF_MDFeDetalheDocNfe::DBEDestinatarioExit(TObject*) {
    TField* codigo = DBEDestinatario->Field();
    if (!codigo)
        return;
    TDataSet* ds = codigo->DataSet();
    editando(ds);
    // Id and name are cleared before any lookup, so an emptied or unknown code cannot leave the
    // previous recipient's data in the row.
    ds->FieldByName(QStringLiteral("DESTINATARIO_ID_ENTIDADE"))->Clear();
    ds->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->Clear();
    if (vazio(codigo->Value()))
        return;
    if (F_MDFe)
        F_MDFe->DBEditOnExit(QStringLiteral("KEVRA_VEN.ENTIDADE"), QStringLiteral("NOME"),
                             QStringLiteral("CODIGO_ENTIDADE"), QString(), codigo->Value(), DBTDestinatario, QString());
    const QVariant id = BuscaValor(QStringLiteral("KEVRA_VEN.ENTIDADE"), QStringLiteral("ID_ENTIDADE"),
                                   QStringLiteral("CODIGO_ENTIDADE"), QString(), codigo->Value());
    // An id that reads as 0 counts as not found.
    if (numero(id) == 0) {
        aviso(QStringLiteral("Destinatário inválido ou não cadastrado."));
        ds->FieldByName(QStringLiteral("DESTINATARIO_ID_ENTIDADE"))->Clear();
        voltaNfe(DBEDestinatario);
        Abort();
    }
    ds->FieldByName(QStringLiteral("DESTINATARIO_ID_ENTIDADE"))->SetValue(id);
    // Only a result of 1 lets the recipient through; any other value is refused.
    if (EntidadeAtiva(numero(id)) != 1) {
        erro(QStringLiteral(
            "Atenção! Esse Destinatário encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "));
        voltaNfe(DBEDestinatario);
        Abort();
    }
}
