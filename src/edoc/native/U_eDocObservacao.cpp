/*
 * Shows the observations held by the current row of a caller's data source and writes the edited
 * text back to the manifest table. The setters must run before the form is shown: they fix the
 * read-only state, the document kind, the database and the row. Saving checks the row and the
 * kind, updates the manifest in a transaction, reopens the caller's data set and closes the form
 * with mrOk.
 */
#include "U_eDocObservacao.h"

#include <memory>

#include "Exception.h"
#include "TButton.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TDatabase.h"
#include "TField.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TParam.h"
#include "TQuery.h"

TF_eDocObservacao* F_eDocObservacao = nullptr;

TF_eDocObservacao::TF_eDocObservacao(TComponent* AOwner) : TForm(AOwner) {
    Name = QStringLiteral("F_eDocObservacao");
    // The global points to the form created last.
    F_eDocObservacao = this;
    setCaption(QStringLiteral("Observações"));
    setBorderStyle(bsDialog);
    setClientSize(520, 260);
    lblObservacoes = new TLabel(this, this);
    lblObservacoes->Name = QStringLiteral("lblObservacoes");
    lblObservacoes->setCaption(QStringLiteral("Observações"));
    lblObservacoes->setBounds(8, 8, 200, 16);
    MemoObservacoes = new TMemo(this, this);
    MemoObservacoes->Name = QStringLiteral("MemoObservacoes");
    MemoObservacoes->setBounds(8, 26, 504, 190);
    btnGravar = new TButton(this, this);
    btnGravar->Name = QStringLiteral("btnGravar");
    btnGravar->setCaption(QStringLiteral("&Gravar"));
    btnGravar->setBounds(350, 226, 78, 26);
    btnGravar->OnClick = [this](TObject* s) { btnGravarClick(s); };
    btnCancelar = new TButton(this, this);
    btnCancelar->Name = QStringLiteral("btnCancelar");
    btnCancelar->setCaption(QStringLiteral("&Cancelar"));
    btnCancelar->setBounds(434, 226, 78, 26);
    btnCancelar->ModalResult = mrCancel;
}

TF_eDocObservacao::~TF_eDocObservacao() {
    // A newer form may have taken over the global, so it is cleared just when it still points
    // here.
    if (F_eDocObservacao == this)
        F_eDocObservacao = nullptr;
}

void TF_eDocObservacao::prc_set_situacaoDocumento(const QString& situacao) {
    situacao_ = situacao;
    // Only "C" locks the memo and the save button; any other letter leaves both open for editing.
    const bool leitura = situacao == QLatin1String("C");
    MemoObservacoes->setReadOnly(leitura);
    btnGravar->setEnabled(!leitura);
}

void TF_eDocObservacao::prc_set_tipoObservacao(const QString& tipo) {
    tipo_ = tipo;
}

void TF_eDocObservacao::prc_set_database(const QString& database) {
    database_ = database;
}

// Keeps the pointer without owning it; saving uses it again, so the data source must outlive the
// dialog's use. No source, a closed data set or one without rows gives an empty memo.
void TF_eDocObservacao::prc_set_dsObservacoes(TDataSource* dsObservacoes) {
    dsObservacoes_ = dsObservacoes;
    TDataSet* dados = dsObservacoes ? dsObservacoes->DataSet() : nullptr;
    MemoObservacoes->setPlainText(dados && dados->Active() && !dados->IsEmpty()
                                      ? dados->FieldByName(QStringLiteral("OBSERVACOES"))->AsString()
                                      : QString());
}

void TF_eDocObservacao::prc_set_telaEdoc(IImplementsEdoc* telaEdoc) {
    telaEdoc_ = telaEdoc;
}

void TF_eDocObservacao::btnGravarClick(TObject*) {
    TDataSet* dados = dsObservacoes_ ? dsObservacoes_->DataSet() : nullptr;
    // The same three conditions that empty the memo on loading stop the save here, since the row
    // supplies the document's id.
    if (!dados || !dados->Active() || dados->IsEmpty())
        throw Exception(QStringLiteral("Nenhum documento para gravar as observações."));
    // The module's documents with observations are its manifests; the notes and CT-e have
    // their own screens in the host.
    if (tipo_ != QLatin1String("mdf"))
        throw Exception(QStringLiteral("Observações deste tipo de documento não são gravadas neste módulo."));
    auto q = std::make_unique<TQuery>(nullptr);
    q->DatabaseName = database_.isEmpty() ? QStringLiteral("Data_Base") : database_;
    // The situation is tested in the update itself, so a manifest that has left 'D' since the form
    // was opened keeps its stored text.
    q->SQL = QStringList{QStringLiteral("update kevra_fis.mdfe set INFORMACAO_COMPLEMENTAR = :OBSERVACOES"),
                         QStringLiteral(" where ID_MDFE = :ID_MDFE and SITUACAO_MDFE = 'D'")};
    const QString texto = MemoObservacoes->toPlainText();
    // An empty memo is stored as null, not as an empty text.
    q->ParamByName(QStringLiteral("OBSERVACOES"))->SetValue(texto.isEmpty() ? QVariant() : QVariant(texto));
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(dados->FieldByName(QStringLiteral("ID_DOCUMENTO"))->Value());
    TDatabase* banco = q->Database();
    // A transaction is opened, committed or rolled back here only when none was active. Inside a
    // caller's transaction the update just joins it, and the caller decides its end.
    const bool propria = banco && !banco->InTransaction();
    if (propria)
        banco->StartTransaction();
    try {
        q->ExecSQL();
        if (propria)
            banco->Commit();
    } catch (...) {
        if (propria)
            banco->Rollback();
        // The error goes on to the caller after the rollback, so the form is not closed as saved.
        throw;
    }
    // Reopening runs the caller's query again, so its screen shows the text just written.
    dados->Close();
    dados->Open();
    setModalResult(mrOk);
}
