/*
 * Edits the observations text of the fiscal documents shown by the centre and writes it to their
 * tables. The caller first hands over situation, kind, database, data source and screen through
 * the setters, then shows the form, which fixes the memo's read-only state at that moment. Saving
 * picks a target by kind: notes and CT-e go through the screen's selection row by row, while an
 * MDF-e is taken from the data source's current row. Each of these paths runs inside
 * gravarEmTransacao, which supplies query and transaction and turns failures into a message.
 */
#include "edoc/dialogs/U_eDocObservacao.h"

#include <memory>

#include <QTextCursor>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBMemo.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "edoc/records/IImplementsEdoc.h"

// Holds the latest instance constructed; the destructor clears it only while it still points to
// the form being destroyed.
TF_eDocObservacao* F_eDocObservacao = nullptr;

namespace {

// Used by banco() when the caller gave neither a database object nor a name.
const QString kDataBase = QStringLiteral("Data_Base");
const QString kQuebraLinha = QStringLiteral("\r\n");

QString perguntaVarios(const QString& documento, const QString& documentos) {
    return QStringLiteral("Atenção! Existe mais de uma ") + documento +
           QStringLiteral(" selecionada. Esta observação será aplicada em todas ") + documentos +
           QStringLiteral(" selecionadas.") + kQuebraLinha + QStringLiteral("Cofirma a operação?");
}

}  // namespace

TF_eDocObservacao::TF_eDocObservacao(TComponent* AOwner) : TF_DetailGrid5(AOwner) {
    Name = QStringLiteral("F_eDocObservacao");
    F_eDocObservacao = this;
    setCaption(QStringLiteral("Observações"));
    setClientSize(560, 300);
    // Nothing is inserted here: the editor works on the centre's current document only.
    B_Novo->setVisible(false);
    Novo1->setEnabled(false);

    Label1 = new TLabel(this, this);
    Label1->Name = QStringLiteral("Label1");
    Label1->setCaption(QStringLiteral("Observações"));
    Label1->setBounds(8, 44, 200, 16);
    DBMemo1 = new TDBMemo(this, this);
    DBMemo1->Name = QStringLiteral("DBMemo1");
    DBMemo1->setBounds(8, 62, 544, 230);
    // Only the field name is bound here; the data source arrives later through
    // prc_set_dsObservacoes, and its row must offer OBSERVACOES.
    DBMemo1->setDataField(QStringLiteral("OBSERVACOES"));
    FirstTabField = DBMemo1;
}

TF_eDocObservacao::~TF_eDocObservacao() {
    if (F_eDocObservacao == this)
        F_eDocObservacao = nullptr;
}

// Must be set before the form is shown, because FormShow reads it once to decide whether the memo
// can be edited.
void TF_eDocObservacao::prc_set_situacaoDocumento(const QString& p_situacao) {
    _situacao = p_situacao;
}

// Recognised values are "mdf", "ne" and "ct", in lower case; anything else is saved as an outgoing
// note.
void TF_eDocObservacao::prc_set_tipoObservacao(const QString& p_tipoObservacao) {
    _tipoObservacao = p_tipoObservacao;
}

// The two overloads exclude each other: each clears what the other stored, so the last call
// decides which database banco() returns.
void TF_eDocObservacao::prc_set_database(const QString& p_database) {
    _databaseName = p_database;
    _database = nullptr;
}

void TF_eDocObservacao::prc_set_database(TDatabase* p_database) {
    _database = p_database;
    _databaseName.clear();
}

void TF_eDocObservacao::prc_set_dsObservacoes(TDataSource* p_dataSource) {
    _dataSource = p_dataSource;
    DBMemo1->setDataSource(p_dataSource);
}

void TF_eDocObservacao::prc_set_telaEdoc(IImplementsEdoc* p_telaEdoc) {
    _telaEdoc = p_telaEdoc;
}

// An object given by the caller wins over a name, and a name over the default. An unknown name
// throws, which gravarEmTransacao reports because it calls this inside its try block.
TDatabase* TF_eDocObservacao::banco() const {
    if (_database)
        return _database;
    TDatabase* db = TDatabase::FindDatabase(_databaseName.isEmpty() ? kDataBase : _databaseName);
    if (!db)
        throw Exception(QStringLiteral("Banco de dados \"") + _databaseName + QStringLiteral("\" não encontrado."));
    return db;
}

void TF_eDocObservacao::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    DBMemo1->setReadOnly(_situacao == QLatin1String("C"));
    // With the cursor at the end, typing continues the existing text.
    DBMemo1->moveCursor(QTextCursor::End);
}

void TF_eDocObservacao::FormClose(TObject* Sender, TCloseAction& Action) {
    TF_DetailGrid5::FormClose(Sender, Action);
    // The memo's typing is never applied to the centre's row: what is stored is what the save
    // wrote. The row goes back to browsing so the centre can move and reopen it.
    TDataSet* dados = _dataSource ? _dataSource->DataSet() : nullptr;
    // The base handler runs first and may set caNone; the form then stays open, so the row's edit
    // must survive. Otherwise only a row in edit or insert state is cancelled.
    if (Action != caNone && dados && (dados->State() == dsEdit || dados->State() == dsInsert))
        dados->Cancel();
}

void TF_eDocObservacao::B_GravaClick(TObject*) {
    gravaObservacoes();
    // Closing comes last because FormClose cancels the row's edit, and the save still needs the
    // typed text in the memo.
    Close();
}

void TF_eDocObservacao::gravaObservacoes() {
    // Handled before the screen check, since a manifest is found through the data source and needs
    // no screen.
    if (_tipoObservacao == QLatin1String("mdf")) {
        gravarObservacaoMDFe();
        return;
    }
    if (!_telaEdoc) {
        MessageDlg(QStringLiteral("Problemas ao gravar Observações!") + kQuebraLinha +
                       QStringLiteral("Nenhuma tela de documentos informada."),
                   mtError, mbOK);
        return;
    }
    // Incoming and outgoing notes share selecionarNFe; only the table and column written differ.
    if (_tipoObservacao == QLatin1String("ne"))
        gravarObservacaoEntrada(_telaEdoc->selecionarNFe());
    else if (_tipoObservacao == QLatin1String("ct"))
        gravarObservacaoCTe(_telaEdoc->selecionarCTe());
    else
        gravarObservacaoSaida(_telaEdoc->selecionarNFe());
}

void TF_eDocObservacao::gravarObservacaoEntrada(TQuery* selecao) {
    gravarObservacoes(selecao,
                      QStringLiteral("begin update KEVRA_MAT.nota_entrada set observacoes_adicionais = :observacoes "
                                     "where id_nota_fiscal = :id_nota_fiscal; end;"),
                      QStringLiteral("id_nota_fiscal"), QStringLiteral("NFe"), QStringLiteral("NFe´s"));
}

void TF_eDocObservacao::gravarObservacaoSaida(TQuery* selecao) {
    gravarObservacoes(selecao,
                      QStringLiteral("begin update KEVRA_MAT.nota_saida set observacoes_corpo = :observacoes "
                                     "where id_nota_fiscal = :id_nota_fiscal; end;"),
                      QStringLiteral("id_nota_fiscal"), QStringLiteral("NFe"), QStringLiteral("NFe´s"));
}

void TF_eDocObservacao::gravarObservacaoCTe(TQuery* selecao) {
    gravarObservacoes(selecao,
                      QStringLiteral("begin update KEVRA_FIS.cte set observacoes_gerais = :observacoes "
                                     "where id_cte = :id_cte; end;"),
                      QStringLiteral("id_cte"), QStringLiteral("CTe"), QStringLiteral("CTe´s"));
}

// Runs the given save with a query on the chosen database. The callback must call iniciar before
// writing and confirmar at its end; if it returns before iniciar, nothing is written. Both
// arguments are valid only during the call.
void TF_eDocObservacao::gravarEmTransacao(const std::function<void(TransacaoPropria&, TQuery*)>& grava) {
    // The save ends only the transaction it started: one the caller holds open stays the
    // caller's, with the text written into it.
    std::unique_ptr<TransacaoPropria> transacao;
    try {
        TDatabase* db = banco();
        transacao = std::make_unique<TransacaoPropria>(db);
        auto q = std::make_unique<TQuery>(nullptr);
        q->DatabaseName = db->DatabaseName;
        grava(*transacao, q.get());
    } catch (const EAbort&) {
        // Caught ahead of the general handler so that a silent abort reaches the caller without a
        // message.
        throw;
    } catch (const Exception& e) {
        // Null when banco() failed. The undo precedes the message so that a transaction begun here
        // does not stay open while the user reads it. It can also run before iniciar, for instance
        // when no document is selected.
        if (transacao)
            transacao->desfazer();
        MessageDlg(QStringLiteral("Problemas ao gravar Observações!") + kQuebraLinha + e.Message, mtError, mbOK);
    }
}

// campoId names both the SQL parameter and the selection's field, so the two must match. With
// three notes selected, the user is asked once, the update runs three times and one confirmation
// follows; an error on the third leads to the undo of the whole batch.
void TF_eDocObservacao::gravarObservacoes(TQuery* selecao, const QString& sql, const QString& campoId,
                                          const QString& documento, const QString& documentos) {
    gravarEmTransacao([&](TransacaoPropria& t, TQuery* q) {
        if (!selecao || !selecao->Active())
            throw Exception(QStringLiteral("Nenhum documento selecionado."));
        const int quantidade = selecao->RecordCount();
        selecao->First();
        // "No" is the default button, and any answer but yes leaves before the transaction starts.
        if (quantidade > 1 && Application->MessageBox(perguntaVarios(documento, documentos), QStringLiteral("Atenção"),
                                                      MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return;
        const QString texto = DBMemo1->Text();
        q->SQL = QStringList{sql};
        t.iniciar();
        // First() above put the cursor on the top row, so the loop covers the selection wherever
        // it stood; afterwards the cursor is left at the end.
        while (!selecao->Eof()) {
            q->ParamByName(QStringLiteral("observacoes"))->SetAsString(texto);
            q->ParamByName(campoId)->SetValue(selecao->FieldByName(campoId)->Value());
            q->ExecSQL();
            selecao->Next();
        }
        t.confirmar();
    });
}

// The centre offers no selection of manifests: the text goes into the manifest the observation
// row stands for, and only while that manifest is still in typing, since a manifest sent to the
// authority must keep the text it was sent with. Saving a later manifest's text unchanged (as
// "&Grava" on a cancelled one does) is no error.
void TF_eDocObservacao::gravarObservacaoMDFe() {
    gravarEmTransacao([&](TransacaoPropria& t, TQuery* q) {
        TDataSet* dados = _dataSource ? _dataSource->DataSet() : nullptr;
        if (!dados || !dados->Active() || dados->IsEmpty())
            throw Exception(QStringLiteral("Nenhum MDF-e selecionado."));
        // ID_DOCUMENTO is preferred when the row has it; ID_MDFE is the fallback.
        TField* id = dados->FindField(QStringLiteral("ID_DOCUMENTO"));
        if (!id)
            id = dados->FieldByName(QStringLiteral("ID_MDFE"));
        const QString texto = DBMemo1->Text();
        // Testing the situation inside the update leaves no gap between check and write, and
        // RowsAffected then tells whether the manifest qualified.
        q->SQL =
            QStringList{QStringLiteral("update KEVRA_FIS.mdfe set informacao_complementar = :observacoes "
                                       "where id_mdfe = :id_mdfe and situacao_mdfe = 'D'")};
        q->ParamByName(QStringLiteral("observacoes"))->SetAsString(texto);
        q->ParamByName(QStringLiteral("id_mdfe"))->SetValue(id->Value());
        t.iniciar();
        q->ExecSQL();
        // No row changed means the manifest is no longer in typing or does not exist. The stored
        // text settles it: stored "A" with "A" in the memo passes, while "B" or a missing manifest
        // throws and ends in the undo.
        if (q->RowsAffected() == 0) {
            q->SQL =
                QStringList{QStringLiteral("select nvl(informacao_complementar, '') TEXTO from KEVRA_FIS.mdfe "
                                           "where id_mdfe = :id_mdfe")};
            q->ParamByName(QStringLiteral("id_mdfe"))->SetValue(id->Value());
            q->Open();
            if (q->IsEmpty() || q->FieldByName(QStringLiteral("TEXTO"))->AsString() != texto)
                throw Exception(
                    QStringLiteral("O MDF-e não está em digitação: suas observações não podem ser alteradas."));
            q->Close();
        }
        // Also reached when the text was unchanged, so the transaction begun above is ended on
        // that path too.
        t.confirmar();
    });
}
