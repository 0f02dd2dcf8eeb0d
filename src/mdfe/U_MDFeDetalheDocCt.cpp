/*
 * Builds the dialog for a paper CT and ties its edits to the row the manifest editor stands on.
 * The constructor creates the controls, wires the handlers and connects the editor's
 * DS_Documentos, if an editor exists by then. Number, series, date, value and weight go straight
 * to their columns. Only the two coded fields need work on exit, done by the mdfe_documento
 * functions shared with the CT-e dialog: they turn a code into the name beside it, and the
 * municipality one also fills related columns of the row.
 */
#include "mdfe/U_MDFeDetalheDocCt.h"

#include "mdfe/MDFeDialogosParts.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxDBCalcEdit.h"
#include "platform/vcl/TcxDBDateEdit.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheDocCte.h"

using namespace mdfe_dialogos;

// Starts null and is not set by the constructor below, so creating a dialog does not by itself
// make it the one found through this variable.
TF_MDFeDetalheDocCt* F_MDFeDetalheDocCt = nullptr;

TF_MDFeDetalheDocCt::TF_MDFeDetalheDocCt(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_MDFeDetalheDocCt");
    setCaption(QStringLiteral("Detalhes CT Papel Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    setClientSize(560, 230);
    QWidget* p = this;

    lblMunicipio =
        rotulo(this, p, QStringLiteral("lblMunicipio"), QStringLiteral("Município Descarregamento"), 8, 48, 200, 13);
    DBEMunicipio =
        edicao(this, p, QStringLiteral("DBEMunicipio"), QStringLiteral("MUNICIPIO_DESCARREGAMENTO_ID"), 8, 64, 90);
    btnPesquisaMunicipio = botaoPesquisa(this, p, QStringLiteral("btnPesquisaMunicipio"), 100, 64);
    DBTMunicipio =
        texto(this, p, QStringLiteral("DBTMunicipio"), QStringLiteral("MUNICIPIO_DESCARREGAMENTO_NOM"), 132, 68, 300);
    lblNumero = rotulo(this, p, QStringLiteral("lblNumero"), QStringLiteral("Número"), 8, 92, 200, 13);
    DBENumero = edicao(this, p, QStringLiteral("DBENumero"), QStringLiteral("NUMERO_DOCUMENTO"), 8, 108, 150, 20);
    lblSerie = rotulo(this, p, QStringLiteral("lblSerie"), QStringLiteral("Série"), 166, 92, 200, 13);
    DBESerie = edicao(this, p, QStringLiteral("DBESerie"), QStringLiteral("SERIE"), 166, 108, 40, 3);
    lblDataEmissao =
        rotulo(this, p, QStringLiteral("lblDataEmissao"), QStringLiteral("Data Emissão"), 214, 92, 200, 13);
    DBEDataEmissao = new TcxDBDateEdit(this, p);
    DBEDataEmissao->Name = QStringLiteral("DBEDataEmissao");
    DBEDataEmissao->setDataField(QStringLiteral("DATA_EMISSAO"));
    DBEDataEmissao->setBounds(214, 108, 100, 21);
    lblValor = rotulo(this, p, QStringLiteral("lblValor"), QStringLiteral("Valor Total Carga"), 322, 92, 200, 13);
    DBEValor = new TcxDBCalcEdit(this, p);
    DBEValor->Name = QStringLiteral("DBEValor");
    DBEValor->setDataField(QStringLiteral("VALOR_TOTAL_CARGA"));
    DBEValor->setBounds(322, 108, 110, 21);
    lblPeso = rotulo(this, p, QStringLiteral("lblPeso"), QStringLiteral("Peso Total Carga"), 440, 92, 200, 13);
    DBEPeso = new TcxDBCalcEdit(this, p);
    DBEPeso->Name = QStringLiteral("DBEPeso");
    DBEPeso->setDataField(QStringLiteral("PESO_TOTAL_CARGA"));
    DBEPeso->setBounds(440, 108, 110, 21);
    lblDestinatario =
        rotulo(this, p, QStringLiteral("lblDestinatario"), QStringLiteral("Destinatário"), 8, 136, 200, 13);
    DBEDestinatario =
        edicao(this, p, QStringLiteral("DBEDestinatario"), QStringLiteral("DESTINATARIO_ID_ENTIDADE"), 8, 152, 90);
    btnPesquisaDestinatario = botaoPesquisa(this, p, QStringLiteral("btnPesquisaDestinatario"), 100, 152);
    DBTDestinatario = texto(this, p, QStringLiteral("DBTDestinatario"), QStringLiteral("RAZAO_SOCIAL"), 132, 156, 300);

    // The handlers are lambdas that capture this, so they must not outlive the dialog; the buttons
    // and edits they hang on are created with it as owner.
    btnPesquisaMunicipio->OnClick = [this](TObject* s) { btnPesquisaMunicipioClick(s); };
    DBEMunicipio->OnExit = [this](TObject* s) { DBEMunicipioExit(s); };
    btnPesquisaDestinatario->OnClick = [this](TObject* s) { btnPesquisaDestinatarioClick(s); };
    DBEDestinatario->OnExit = [this](TObject* s) { DBEDestinatarioExit(s); };
    ligaF3(DBEMunicipio, btnPesquisaMunicipio);
    ligaF3(DBEDestinatario, btnPesquisaDestinatario);
    // F_MDFeDetalhe has to point at the owning editor before the dialog is created. If it is null,
    // dados_ stays null and ConectaDados must be called later.
    if (F_MDFeDetalhe)
        ConectaDados(F_MDFeDetalhe->DS_Documentos);
}

void TF_MDFeDetalheDocCt::ConectaDados(TDataSource* dados) {
    // conecta needs the previous source as well as the new one, so dados_ may be replaced only
    // after this call.
    conecta(this, dados_, dados);
    dados_ = dados;
}

void TF_MDFeDetalheDocCt::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    // Runs the exit step by hand so that the municipality name matches the row just shown. With a
    // municipality present this also calls editando and rewrites its IBGE code and UF, so showing
    // the dialog is not a read-only act.
    DBEMunicipioExit(DBEMunicipio);
    if (DBEMunicipio->CanFocus())
        DBEMunicipio->SetFocus();
}

void TF_MDFeDetalheDocCt::btnPesquisaMunicipioClick(TObject*) {
    // The chosen code goes into DBEMunicipio; the name, IBGE code and UF are filled by that edit's
    // exit step.
    if (F_MDFe)
        F_MDFe->btnPesquisa(mdfe_documento::sqlPesquisaMunicipio(), DBEMunicipio, true);
}

void TF_MDFeDetalheDocCt::DBEMunicipioExit(TObject*) {
    // The prefix selects the column to fill, here MUNICIPIO_DESCARREGAMENTO_COD, and true asks for
    // the UF too.
    mdfe_documento::saidaMunicipio(DBEMunicipio, DBTMunicipio, QStringLiteral("MUNICIPIO_DESCARREGAMENTO"), true);
}

void TF_MDFeDetalheDocCt::btnPesquisaDestinatarioClick(TObject*) {
    if (F_MDFe)
        F_MDFe->btnPesquisa(mdfe_documento::sqlPesquisaDestinatario(), DBEDestinatario, true);
}

void TF_MDFeDetalheDocCt::DBEDestinatarioExit(TObject*) {
    // An inactive recipient ends in Abort, so a statement added after this call would not run in
    // that case.
    mdfe_documento::saidaDestinatario(DBEDestinatario, DBTDestinatario);
}
