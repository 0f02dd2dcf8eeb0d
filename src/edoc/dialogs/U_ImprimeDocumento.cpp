/*
 * Runs a document model stored in the database: the user picks a model, a parameter panel is built
 * from its rows, and the run prints or previews either a report or a set of filled Office files.
 * Control names tie the panel to the model's SQL, since each query parameter is filled from the
 * control carrying its name. A run loads the model row, creates its queries, copies the panel into
 * them and only then opens them. List parameters travel through the shared table
 * KEVRA.CLAUSULA_IN, whose earlier rows are saved and put back when the run ends. The headless
 * entries fill the same panel from code and take the same path.
 */
#include "edoc/dialogs/U_ImprimeDocumento.h"
#include "edoc/dialogs/ModeloRelatorio.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTemporaryDir>

#include "framework/C_PesquisaGlobal5.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TParams.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/os/OfficeDocument.h"
#include "platform/os/PrinterSpool.h"
#include "platform/os/Process.h"
#include "platform/report/TppDBPipeline.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/KeyCodes.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPrintDialog.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

// Follows the form built last: the constructor sets it, and the destructor clears it only while it
// still points at the form being destroyed.
TF_ImprimeDocumento* F_ImprimeDocumento = nullptr;
// In milliseconds, so two minutes. The limit applies afresh to each printed document, not to the
// whole run.
int TF_ImprimeDocumento::tempoEsperaSpoolMs = 120000;
int TF_ImprimeDocumento::tempoConversaoMs = 120000;
// Replaceable hook used by the preview. A false result, or an empty function, puts the document on
// the failure list shown at the end.
std::function<bool(const QString&)> TF_ImprimeDocumento::abrirDocumento = [](const QString& f) {
    return os::shellOpen(f);
};

namespace {

const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");
const QString kAviso = QStringLiteral(".:: Aviso ::.");
const QString kSemSoftware = QStringLiteral(
    "Não existe nenhum Software necessário para visualizar o documento!\rVerifique a instalação do Microsoft Office ou "
    "OpenOffice");
const QString kSemModelo = QStringLiteral(
    "Não foi possível acessar o modelo do OpenOffice.\r\nVerifique se existe layout do modelo cadastrado ou se o mesmo "
    "não está sendo visualizado!");

// The models the session user reaches: a group of the model's folder lists the user.
const QString kAcesso = QStringLiteral(
    "EXISTS (SELECT 1 FROM KEVRA.GRUPO_DOCUMENTO_PASTA PASTA, KEVRA.GRUPO_DOCUMENTO_USUARIO GRUPO"
    " WHERE PASTA.ID_GRUPO_DOCUMENTO_PASTA = MODELO.ID_GRUPO_DOCUMENTO_PASTA"
    "   AND GRUPO.ID_GRUPO_DOCUMENTO = PASTA.ID_GRUPO_DOCUMENTO"
    "   AND TRIM(GRUPO.USUARIO) = TRIM(USER))");

void caixa(const QString& texto, const QString& titulo, int flags) {
    Application->MessageBox(texto, titulo, flags);
}

// MontaParametros compares types in capitals, so "Numérico" and "NUMÉRICO" both lead to the same
// control.
QString tipoParametro(const QString& tipo) {
    return tipo.toUpper();
}

}  // namespace

TF_ImprimeDocumento::TF_ImprimeDocumento(TComponent* AOwner) : TF_Print_Form5(AOwner) {
    Name = QStringLiteral("F_ImprimeDocumento");
    F_ImprimeDocumento = this;
    setCaption(QStringLiteral("Impressão de Documentos"));
    setClientSize(520, 145);
    // arquivoDocumento appends the file name to this by plain concatenation, so the folder has to
    // end in a separator.
    DiretorioTemp = os::temporaryFolder();

    lblModelo = new TLabel(this, this);
    lblModelo->setCaption(QStringLiteral("Documento"));
    lblModelo->setBounds(8, 48, 70, 16);
    edtDocumento = new TEdit(this, this);
    edtDocumento->Name = QStringLiteral("edtDocumento");
    edtDocumento->setBounds(80, 45, 80, 22);
    edtDocumento->OnExit = [this](TObject* s) { edtDocumentoExit(s); };
    // Enter and Tab commit the code as leaving the field does. When the field then really loses
    // focus, the second call returns early because an accepted code has not changed.
    edtDocumento->OnKeyDown = [this](TObject* s, Word& key, TShiftState) {
        if (key == VK_RETURN || key == VK_TAB)
            edtDocumentoExit(s);
    };
    btnDocumento = new TSpeedButton(this, this);
    btnDocumento->Name = QStringLiteral("btnDocumento");
    btnDocumento->setCaption(QStringLiteral("..."));
    btnDocumento->setBounds(162, 45, 24, 22);
    btnDocumento->OnClick = [this](TObject* s) { btnDocumentoClick(s); };
    lblDocumento = new TLabel(this, this);
    lblDocumento->Name = QStringLiteral("lblDocumento");
    lblDocumento->setCaption(QStringLiteral("<Nenhum>"));
    lblDocumento->setBounds(192, 48, 320, 16);
    lblDocumento->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    gbParametros = new TGroupBox(this, this);
    gbParametros->Name = QStringLiteral("gbParametros");
    gbParametros->setCaption(QStringLiteral("Parâmetros"));
    gbParametros->setAlign(alBottom);
    gbParametros->setHeight(25);
    // Entering the group box itself moves the focus on to its first control.
    gbParametros->OnEnter = [this](TObject*) { SelectNext(gbParametros, true, true); };

    // Internal parameters are left out, and a null flag counts as not internal. CriaConsultas
    // reads the parameters again with the internal ones included, because they still need a data
    // type.
    qryParametros =
        NovaConsulta(this, QStringLiteral("qryParametros"),
                     {QStringLiteral("SELECT /*PRG #7730*/ P.*, M.TIPO TIPO_MODELO"),
                      QStringLiteral("  FROM KEVRA.MODELO_DOCUMENTO_PARAMETRO P, KEVRA.MODELO_DOCUMENTO M"),
                      QStringLiteral(" WHERE M.ID_MODELO_DOCUMENTO = P.ID_MODELO_DOCUMENTO"),
                      QStringLiteral("   AND P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO"),
                      QStringLiteral("   AND NVL(P.PARAMETRO_INTERNO, 0) = 0"), QStringLiteral(" ORDER BY P.ORDEM")});
    // Holds the whole model row for the length of a run: its type, the template bytes, the
    // description and the output file name are read from here.
    Q_Reports = NovaConsulta(this, QStringLiteral("Q_Reports"),
                             {QStringLiteral("SELECT /*PRG #7730*/ * FROM KEVRA.MODELO_DOCUMENTO"),
                              QStringLiteral(" WHERE ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO")});
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

TF_ImprimeDocumento::~TF_ImprimeDocumento() {
    LiberaConsultas();
    if (F_ImprimeDocumento == this)
        F_ImprimeDocumento = nullptr;
}

void TF_ImprimeDocumento::FormClose(TObject*, TCloseAction&) {
    LiberaConsultas();
}

// Text that is not an integer gives 0, so " 12 " means model 12 and "abc" is searched for as model
// 0.
int TF_ImprimeDocumento::modeloAtual() const {
    return StrToIntDef(edtDocumento->Text().trimmed(), 0);
}

// ---- model and panel ---------------------------------------------------------------------

void TF_ImprimeDocumento::btnDocumentoClick(TObject*) {
    edtDocumento->setFocus();
    const QVariant escolhido = PesquisaGlobal5()->Open(
        QStringLiteral("SELECT MODELO.ID_MODELO_DOCUMENTO \"Código\", MODELO.DESCRICAO \"Descrição\" FROM "
                       "KEVRA.MODELO_DOCUMENTO MODELO WHERE ") +
            kAcesso,
        1, 1, 2, pgWordSearch, QString());
    // A cancelled search leaves the current model and its panel as they are.
    if (escolhido.isNull() || !escolhido.isValid())
        return;
    edtDocumento->setText(escolhido.toString());
    // Called directly so that the panel is rebuilt at once instead of waiting for the focus to
    // leave the field.
    edtDocumentoExit(edtDocumento);
}

// Switches the form to the typed model: frees the queries of the previous one, empties the panel,
// checks that the user may reach the new model and builds its parameters. An empty code stops
// after the clean-up.
void TF_ImprimeDocumento::edtDocumentoExit(TObject*) {
    NovoDocumento = edtDocumento->Text().trimmed();
    // The same code again keeps the panel, and with it whatever the user has already typed in the
    // parameters.
    if (NovoDocumento == AntigoDocumento)
        return;
    LiberaConsultas();
    AntigoDocumento = NovoDocumento;
    LimpaParametros();
    lblDocumento->setCaption(QStringLiteral("<Nenhum>"));
    if (NovoDocumento.isEmpty())
        return;
    auto q = NovaConsulta({QStringLiteral("SELECT MODELO.DESCRICAO FROM KEVRA.MODELO_DOCUMENTO MODELO"),
                           QStringLiteral(" WHERE MODELO.ID_MODELO_DOCUMENTO = :ID AND ") + kAcesso});
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(modeloAtual());
    q->Open();
    if (q->IsEmpty()) {
        // Forgetting the rejected code makes the next exit look it up again. If it stayed, a retry
        // would count as unchanged and return silently with an empty panel.
        AntigoDocumento.clear();
        MessageDlg(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."), mtWarning, mbOK);
        // Raises the silent EAbort, which also stops semTela before it fills or runs anything.
        Abort();
    }
    lblDocumento->setCaption(q->Fields().first()->AsString());
    MontaParametros(modeloAtual());
}

// Empties the panel and returns the group box and the window to the constructor's heights, 25 and
// 145, which is the starting point MontaParametros grows from.
void TF_ImprimeDocumento::LimpaParametros() {
    // The loop walks a separate list because each delete takes the component out of its owner's
    // own one.
    const QList<TComponent*> antigos = gbParametros->Components();
    for (TComponent* c : antigos)
        delete c;
    // Child widgets that are not owned components are released later by the event loop, so the
    // child list does not change while it is being walked.
    for (QObject* o : gbParametros->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            w->deleteLater();
    gbParametros->setHeight(25);
    setClientSize(width(), 145);
}

// Builds one row per visible parameter, in ORDEM order: a label, an input control chosen by type
// and, if the parameter has a look-up, a search button. It adds to the current heights, so
// LimpaParametros has to run first.
void TF_ImprimeDocumento::MontaParametros(int modelo) {
    qryParametros->Close();
    qryParametros->ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO"))->SetAsInteger(modelo);
    qryParametros->Open();
    int topo = 25;
    const int alturaTela = screen() ? screen()->availableGeometry().height() : 1000;
    // The group box grows for each row, but the window stops 70 pixels short of the usable screen
    // height. With 800 available, a window of 700 may become 725, while the next 25 would pass 730
    // and are skipped.
    const auto cresce = [&](int pixels) {
        gbParametros->setHeight(gbParametros->Height() + pixels);
        if (height() + pixels <= alturaTela - 70)
            resize(width(), height() + pixels);
    };
    for (qryParametros->First(); !qryParametros->Eof(); qryParametros->Next()) {
        const QString nome = qryParametros->FieldByName(QStringLiteral("NOME"))->AsString();
        const QString tipo = tipoParametro(qryParametros->FieldByName(QStringLiteral("TIPO"))->AsString());
        const int largura = qryParametros->FieldByName(QStringLiteral("TAMANHO"))->AsInteger();
        const int ordem = qryParametros->FieldByName(QStringLiteral("ORDEM"))->AsInteger();
        const bool pesquisa = qryParametros->FieldByName(QStringLiteral("PESQUISA_DESCRICAO"))->AsInteger() == 1;
        cresce(25);
        auto* rotulo = new TLabel(gbParametros, gbParametros);
        rotulo->Name = QStringLiteral("lbl") + nome;
        rotulo->setCaption(qryParametros->FieldByName(QStringLiteral("LABEL"))->AsString());
        rotulo->setAlignment(taRightJustify);
        rotulo->setBounds(2, topo + 3, 100, 16);
        rotulo->setStyleSheet(QStringLiteral("font-weight: normal;"));
        QWidget* controleCriado = nullptr;
        // Marks the list type, whose memo is taller than a normal row and whose search adds values
        // instead of replacing one.
        bool lista = false;
        // Text and numbers share a plain edit; the number is only converted when
        // PreencheParametros binds it.
        if (tipo == QStringLiteral("CARACTER") || tipo == QStringLiteral("NUMÉRICO")) {
            auto* e = new TEdit(gbParametros, gbParametros);
            // The control takes the parameter's exact name, as controle() finds it by that name
            // for the queries, the look-ups and the headless values.
            e->Name = nome;
            e->Tag = ordem;
            e->setText(qryParametros->FieldByName(QStringLiteral("VALOR_DEFAULT"))->AsString());
            e->setBounds(104, topo, largura, 22);
            controleCriado = e;
        } else if (tipo == QStringLiteral("DATA")) {
            auto* d = new TDateTimePicker(gbParametros, gbParametros);
            d->Name = nome;
            d->Tag = ordem;
            // Dates start at today; the model's VALOR_DEFAULT is not read for them here.
            d->setDate(QDate::currentDate());
            d->setBounds(104, topo, largura, 22);
            controleCriado = d;
        } else if (tipo == QStringLiteral("LISTA DE VALORES")) {
            auto* m = new TMemo(gbParametros, gbParametros);
            m->Name = nome;
            // For a list this is more than a position: gravaListas uses the Tag as the CHAVE of
            // its rows in KEVRA.CLAUSULA_IN, so ORDEM has to match the key the model's SQL reads.
            m->Tag = ordem;
            m->setHint(QStringLiteral("Pressione Ctrl+ENTER para adicionar itens"));
            m->setBounds(104, topo, largura, 50);
            controleCriado = m;
            lista = true;
        }
        // A parameter of an unrecognised type has a label but no control, so it gets no search
        // button either.
        if (pesquisa && controleCriado) {
            auto* b = new TSpeedButton(gbParametros, gbParametros);
            b->Name = QStringLiteral("psq") + nome;
            b->Tag = ordem;
            b->setCaption(QStringLiteral("..."));
            // Placed just right of the control: with a width of 80 the button starts at 186 and
            // the description label at 211.
            b->setBounds(104 + largura + 2, topo, 24, 22);
            // F3 in the control clicks its search button.
            if (auto* comTecla = dynamic_cast<TControl*>(controleCriado))
                comTecla->OnKeyDown = [b](TObject*, Word& key, TShiftState) {
                    if (key == VK_F3)
                        b->Click();
                };
            // A list has no single value to describe, so only the other controls get a description
            // label. Edits also refresh theirs when the focus leaves them.
            if (lista) {
                b->OnClick = [this, nome](TObject*) { pesquisaLista(nome); };
            } else {
                auto* d = new TLabel(gbParametros, gbParametros);
                d->Name = QStringLiteral("lblPsq") + nome;
                d->setCaption(QString());
                d->setBounds(104 + largura + 27, topo + 3, 200, 16);
                d->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
                b->OnClick = [this, nome](TObject*) { pesquisaParametro(nome); };
                if (auto* e = dynamic_cast<TEdit*>(controleCriado))
                    e->OnExit = [this, nome](TObject*) { descricaoParametro(nome); };
            }
        }
        if (lista) {
            // A memo is 50 high, so its row takes 53 pixels of the group (25 + 28) and the next
            // control starts 50 lower instead of 25.
            cresce(28);
            topo += 25;
        }
        topo += 25;
    }
}

// Finds an input control of the panel by name, ignoring case as SQL parameter names may differ in
// it. Labels and buttons never match, which lets callers pass any component name and test for
// null.
QWidget* TF_ImprimeDocumento::controle(const QString& nome) const {
    for (TComponent* c : gbParametros->Components())
        if (c->Name.compare(nome, Qt::CaseInsensitive) == 0) {
            if (auto* w = dynamic_cast<QWidget*>(c))
                if (dynamic_cast<TEdit*>(c) || dynamic_cast<TMemo*>(c) || dynamic_cast<TDateTimePicker*>(c))
                    return w;
        }
    return nullptr;
}

// Gives the single value used to bind a look-up's parameters. A memo yields just its first line,
// or an empty text when it has none, and a null control yields an invalid variant.
QVariant TF_ImprimeDocumento::valorControle(QWidget* w) const {
    if (auto* e = dynamic_cast<TEdit*>(w))
        return e->Text();
    if (auto* m = dynamic_cast<TMemo*>(w))
        return m->Lines().value(0);
    if (auto* d = dynamic_cast<TDateTimePicker*>(w))
        return d->Date();
    return {};
}

// A memo receives the entire text, so a caller passes a list as one string with line breaks. A
// null control, or one of another kind, is ignored.
void TF_ImprimeDocumento::setaControle(QWidget* w, const QVariant& valor) {
    if (auto* e = dynamic_cast<TEdit*>(w))
        e->setText(valor.toString());
    else if (auto* m = dynamic_cast<TMemo*>(w))
        m->setText(valor.toString());
    else if (auto* d = dynamic_cast<TDateTimePicker*>(w))
        d->setDate(valor.toDate());
}

// Returns the SQL of the query linked to the parameter in the current model, comparing names
// without case, or an empty text when none is linked.
QString TF_ImprimeDocumento::ComandoConsultaParametro(const QString& nome) {
    auto q = NovaConsulta({QStringLiteral("SELECT /*PRG #7730*/ Q.COMANDO_SQL"),
                           QStringLiteral("  FROM KEVRA.MODELO_DOCUMENTO_QUERY Q, KEVRA.MODELO_DOCUMENTO_PARAMETRO P"),
                           QStringLiteral(" WHERE Q.ID_MODELO_DOCUMENTO_QUERY = P.ID_MODELO_DOCUMENTO_QUERY"),
                           QStringLiteral("   AND P.ID_MODELO_DOCUMENTO = :MODELO"),
                           QStringLiteral("   AND UPPER(P.NOME) = UPPER(:NOME)")});
    q->ParamByName(QStringLiteral("MODELO"))->SetAsInteger(modeloAtual());
    q->ParamByName(QStringLiteral("NOME"))->SetAsString(nome);
    q->Open();
    return q->IsEmpty() ? QString() : q->Fields().first()->AsString();
}

void TF_ImprimeDocumento::pesquisaParametro(const QString& nome) {
    QWidget* w = controle(nome);
    const QVariant v = PesquisaGlobal5()->Open(ComandoConsultaParametro(nome), 1, 1, 2, pgWordSearch, QString());
    // A cancelled search changes neither the value nor its description, but the focus goes back to
    // the control in both cases.
    if (v.isValid() && !v.isNull()) {
        setaControle(w, v);
        descricaoParametro(nome);
    }
    if (w)
        w->setFocus();
}

// Shows the description of the typed code by running the parameter's own look-up SQL, filtered on
// its first column. It does nothing for parameters without an edit and a description label, and an
// empty edit blanks the label without a query.
void TF_ImprimeDocumento::descricaoParametro(const QString& nome) {
    auto* rotulo = dynamic_cast<TLabel*>(gbParametros->FindComponent(QStringLiteral("lblPsq") + nome));
    auto* e = dynamic_cast<TEdit*>(controle(nome));
    if (!rotulo || !e)
        return;
    if (e->Text().isEmpty()) {
        rotulo->setCaption(QString());
        return;
    }
    const QString sql = ComandoConsultaParametro(nome);
    // Opened only to learn the column names: the first is taken as the code and the second as its
    // description, hence the check for two columns.
    auto estrutura = NovaConsulta({sql});
    estrutura->Open();
    if (estrutura->FieldCount() < 2)
        throw Exception(QStringLiteral("A pesquisa do parâmetro %1 precisa de código e descrição").arg(nome));
    const QString primeira = estrutura->Fields().first()->FieldName;
    // The look-up becomes an inline view. For code 12 and a first column CODIGO the filter reads
    // to_char(CODIGO) = '12', which works for numeric and text codes alike. A column name cannot
    // be bound, so it is joined into the text, while the value is bound.
    auto q = NovaConsulta({QStringLiteral("SELECT * FROM ("), sql,
                           QStringLiteral(") WHERE to_char(") + primeira + QStringLiteral(") = :VALOR")});
    q->ParamByName(QStringLiteral("VALOR"))->SetAsString(e->Text());
    q->Open();
    // A code that the look-up does not return leaves the label blank and raises no message.
    rotulo->setCaption(q->IsEmpty() ? QString() : q->Fields().at(1)->AsString());
}

void TF_ImprimeDocumento::pesquisaLista(const QString& nome) {
    // Writes the lists to the table first, so that a look-up whose SQL reads KEVRA.CLAUSULA_IN
    // sees what the memos hold now.
    gravaListas();
    auto* memo = dynamic_cast<TMemo*>(controle(nome));
    // The look-up's references to other controls of the panel are bound with their values.
    TF_PesquisaGlobal5* dialogo = PesquisaGlobal5();
    // Taken before the dialog opens and copied into the handler, which therefore does not touch
    // the controls while the search runs.
    QList<QPair<QString, QVariant>> valores;
    for (TComponent* c : gbParametros->Components())
        if (QWidget* w = controle(c->Name))
            valores.append({c->Name, valorControle(w)});
    // The search wraps the SQL; its parameters exist once the text is set, just before it opens.
    dialogo->Query->BeforeOpen = [valores](TDataSet* d) {
        auto* q = static_cast<TQuery*>(d);
        for (int i = 0; i < q->ParamCount(); ++i) {
            TParam* p = q->Params().Items(i);
            for (const auto& [nomeControle, valor] : valores)
                if (nomeControle.compare(p->Name, Qt::CaseInsensitive) == 0) {
                    // Dates are bound as dates, so the SQL can compare them without relying on a
                    // text format; the other values go as text.
                    if (valor.typeId() == QMetaType::QDate)
                        p->SetAsDateTime(QDateToDateTime(valor.toDate()));
                    else
                        p->SetAsString(valor.toString());
                }
        }
    };
    // The shared dialog goes back to its own reading afterwards.
    struct Restaura {
        TQuery* q;
        // Being a destructor, it also runs when the search throws. Otherwise the next user of the
        // shared dialog would have this panel's values bound to its query.
        ~Restaura() { q->BeforeOpen = nullptr; }
    } restaura{dialogo->Query};
    const QVariant v = dialogo->Open(ComandoConsultaParametro(nome), 1, 2, 3, pgWordSearch, QString());
    if (memo && v.isValid() && !v.isNull()) {
        // An empty memo starts from an empty list, so the first value does not end up below a
        // blank line. Values are appended without a check for duplicates.
        QStringList linhas = memo->Text().isEmpty() ? QStringList{} : memo->Lines();
        linhas.append(v.toString());
        memo->setLines(linhas);
    }
    if (memo)
        memo->setFocus();
}

// ---- list hand-over ------------------------------------------------------------------------

void TF_ImprimeDocumento::gravaListas() {
    for (TComponent* c : gbParametros->Components()) {
        // Only memos hold lists; the other controls are bound straight to query parameters.
        auto* memo = dynamic_cast<TMemo*>(c);
        if (!memo)
            continue;
        const int chave = memo->Tag;
        // The backup is taken once per key until it is restored. This method runs on every list
        // search and again in the run, and a second backup would store the form's own rows in
        // place of the other screen's.
        bool guardada = false;
        for (const auto& g : listasGuardadas_)
            guardada = guardada || g.first == chave;
        if (!guardada) {
            // What another screen left under this key is kept and put back after the run.
            auto q = NovaConsulta({QStringLiteral("SELECT NUMERO, DATA, CARACTER FROM KEVRA.CLAUSULA_IN"),
                                   QStringLiteral(" WHERE CHAVE = :CHAVE")});
            q->ParamByName(QStringLiteral("CHAVE"))->SetAsInteger(chave);
            q->Open();
            QList<QVariantList> linhas;
            // Keeps the order NUMERO, DATA, CARACTER, which restauraListas relies on when it reads
            // positions 0, 1 and 2.
            for (; !q->Eof(); q->Next())
                linhas.append({q->Fields().at(0)->Value(), q->Fields().at(1)->Value(), q->Fields().at(2)->Value()});
            // Stored even without rows, so that the restore knows the key has to end up empty.
            listasGuardadas_.append({chave, linhas});
        }
        // The key is rewritten in full each time, so lines removed from the memo also leave the
        // table.
        LimpaClausulaIn(chave);
        for (const QString& linha : memo->Lines())
            if (!linha.isEmpty())
                InsereClausulaIn(chave, linha);
    }
}

// Puts back what gravaListas found under each key, replacing the rows written for the run.
void TF_ImprimeDocumento::restauraListas() {
    for (const auto& [chave, linhas] : listasGuardadas_) {
        LimpaClausulaIn(chave);
        auto q = NovaConsulta({QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER)"),
                               QStringLiteral(" VALUES (:CHAVE, :NUMERO, :DATA, :CARACTER)")});
        for (const QVariantList& l : linhas) {
            q->ParamByName(QStringLiteral("CHAVE"))->SetAsInteger(chave);
            q->ParamByName(QStringLiteral("NUMERO"))->SetValue(l.at(0));
            q->ParamByName(QStringLiteral("DATA"))->SetValue(l.at(1));
            q->ParamByName(QStringLiteral("CARACTER"))->SetValue(l.at(2));
            q->ExecSQL();
        }
    }
    // Reached only when every key was restored. If a statement throws, the backup stays in memory,
    // and once it is cleared the next list run takes a new one.
    listasGuardadas_.clear();
}

// ---- dynamic queries -------------------------------------------------------------------------

void TF_ImprimeDocumento::CriaConsultas(const QString& tipo, int modelo) {
    // Look-up queries (PESQUISA other than 0) are left out. A missing master counts as 0, so the
    // top-level queries come first and those with a master follow.
    auto q = NovaConsulta(
        {QStringLiteral("SELECT /*PRG #7730*/ Q.NOME, Q.COMANDO_SQL, NVL(Q.ID_QUERY_MASTER, 0) MASTER,"),
         QStringLiteral("       M.NOME NOME_MASTER"), QStringLiteral("  FROM KEVRA.MODELO_DOCUMENTO_QUERY Q"),
         QStringLiteral("  LEFT JOIN KEVRA.MODELO_DOCUMENTO_QUERY M"),
         QStringLiteral("    ON M.ID_MODELO_DOCUMENTO_QUERY = Q.ID_QUERY_MASTER"),
         QStringLiteral(" WHERE Q.ID_MODELO_DOCUMENTO = :MODELO AND NVL(Q.PESQUISA, 0) = 0"),
         QStringLiteral(" ORDER BY NVL(Q.ID_QUERY_MASTER, 0), Q.ID_MODELO_DOCUMENTO_QUERY")});
    q->ParamByName(QStringLiteral("MODELO"))->SetAsInteger(modelo);
    q->Open();
    auto parametros = NovaConsulta({QStringLiteral("SELECT /*PRG #7730*/ NOME, TIPO, VALOR_DEFAULT, PARAMETRO_INTERNO"),
                                    QStringLiteral("  FROM KEVRA.MODELO_DOCUMENTO_PARAMETRO"),
                                    QStringLiteral(" WHERE ID_MODELO_DOCUMENTO = :MODELO")});
    parametros->ParamByName(QStringLiteral("MODELO"))->SetAsInteger(modelo);
    parametros->Open();
    for (; !q->Eof(); q->Next()) {
        const QString nome = q->FieldByName(QStringLiteral("NOME"))->AsString();
        // The "RBqry_" prefix plus the query's name is the key by which PreencheParametros and
        // documentosOffice find the query again through FindComponent.
        auto* consulta = new TQuery(this);
        consulta->Name = QStringLiteral("RBqry_") + nome;
        consulta->DatabaseName = QStringLiteral("DATA_BASE");
        consulta->SQL = QStringList{q->FieldByName(QStringLiteral("COMANDO_SQL"))->AsString()};
        // The query is stored first, then its source, then its pipeline. LiberaConsultas deletes
        // from the end, so this order decides that users go before what they use.
        dinamicos_.append(consulta);
        for (parametros->First(); !parametros->Eof(); parametros->Next()) {
            const QString p = parametros->FieldByName(QStringLiteral("NOME"))->AsString().toUpper();
            for (int i = 0; i < consulta->ParamCount(); ++i) {
                TParam* alvo = consulta->Params().Items(i);
                if (alvo->Name.toUpper() != p)
                    continue;
                const QString t = parametros->FieldByName(QStringLiteral("TIPO"))->AsString();
                // These spellings are compared exactly. A list type matches none of them and
                // leaves the data type as it was.
                if (t == QStringLiteral("Caracter"))
                    alvo->DataType = ftString;
                else if (t == QStringLiteral("Numérico"))
                    alvo->DataType = ftFloat;
                else if (t == QStringLiteral("Data"))
                    alvo->DataType = ftDateTime;
                // An internal parameter gets its type but no default value, and as the panel does
                // not show it, no control fills it later either.
                if (parametros->FieldByName(QStringLiteral("PARAMETRO_INTERNO"))->AsInteger() == 0) {
                    const QVariant padrao = parametros->FieldByName(QStringLiteral("VALOR_DEFAULT"))->Value();
                    // A numeric default that cannot be read becomes 0, whereas a missing one stays
                    // null.
                    if (alvo->DataType == ftFloat && !padrao.isNull())
                        alvo->SetAsFloat(StrToFloatDef(padrao.toString(), 0));
                    else
                        alvo->SetValue(padrao);
                }
                break;
            }
        }
        auto* fonte = new TDataSource(this);
        fonte->Name = QStringLiteral("RBds_") + nome;
        fonte->SetDataSet(consulta);
        dinamicos_.append(fonte);
        // Only the report engine reads through pipelines; Office documents take the fields
        // directly from the queries.
        if (tipo == QStringLiteral("R")) {
            auto* pipeline = new TppDBPipeline(this);
            pipeline->Name = QStringLiteral("RBpp_") + nome;
            pipeline->UserName = nome;
            pipeline->DataSource = fonte;
            dinamicos_.append(pipeline);
        }
        // The last value marks a query without a master. Only those produce documents of their own
        // in documentosOffice.
        consultas_.append({nome, q->FieldByName(QStringLiteral("NOME_MASTER"))->AsString(),
                           q->FieldByName(QStringLiteral("MASTER"))->AsFloat() == 0});
    }
}

// Copies the panel into the created queries, so it has to run after CriaConsultas and before
// anything opens them.
void TF_ImprimeDocumento::PreencheParametros(const QString&, int) {
    for (const Consulta& c : consultas_) {
        auto* q = dynamic_cast<TQuery*>(FindComponent(QStringLiteral("RBqry_") + c.nome));
        if (!q)
            continue;
        // Closed first, so that the next opening reads with the new values.
        q->Close();
        for (int i = 0; i < q->ParamCount(); ++i) {
            TParam* p = q->Params().Items(i);
            QWidget* w = controle(p->Name);
            // No control of that name: the parameter keeps the default set by CriaConsultas.
            if (!w)
                continue;
            // A date parameter is only taken from a date picker; with any other control it keeps
            // its default.
            if (p->DataType == ftDateTime) {
                if (auto* d = dynamic_cast<TDateTimePicker*>(w))
                    p->SetAsDateTime(QDateToDateTime(d->Date()));
            } else if (auto* e = dynamic_cast<TEdit*>(w)) {
                // An empty or unreadable number is bound as 0 and raises no error.
                if (p->DataType == ftFloat)
                    p->SetAsFloat(StrToFloatDef(e->Text(), 0));
                else
                    p->SetAsString(e->Text());
            } else if (auto* m = dynamic_cast<TMemo*>(w)) {
                p->SetAsString(m->Text());
            } else if (auto* d = dynamic_cast<TDateTimePicker*>(w)) {
                // A date picker behind a parameter of another type hands over the date as text.
                p->SetAsString(DateToStr(QDateToDateTime(d->Date())));
            }
        }
    }
    // Done here, ahead of the first opening, because the model's SQL may select its list from
    // KEVRA.CLAUSULA_IN.
    gravaListas();
}

// Frees what CriaConsultas made and empties both lists, so repeated calls are harmless. Closing,
// destruction, a change of model and the start and end of a run all go through it.
void TF_ImprimeDocumento::LiberaConsultas() {
    // Pipelines first, then sources, then queries: nothing is left pointing at a freed one.
    for (auto it = dinamicos_.rbegin(); it != dinamicos_.rend(); ++it)
        delete *it;
    dinamicos_.clear();
    consultas_.clear();
}

// ---- runs ----------------------------------------------------------------------------------

void TF_ImprimeDocumento::B_VisualizaClick(TObject* Sender) {
    // The preview handler also prints when the print button is the sender.
    executa(Sender == B_Imprime, Sender);
}

void TF_ImprimeDocumento::B_ImprimeClick(TObject* Sender) {
    executa(true, Sender);
}

// Common path of the buttons and the headless entries: loads the model row, then hands over to the
// report or the Office run according to its type.
void TF_ImprimeDocumento::executa(bool imprimir, TObject*) {
    if (edtDocumento->Text().trimmed().isEmpty()) {
        caixa(QStringLiteral("Informe um modelo antes !!!"), kAdvertencia, MB_OK | MB_ICONWARNING);
        return;
    }
    try {
        Q_Reports->Close();
        Q_Reports->ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO"))->SetAsInteger(modeloAtual());
        Q_Reports->Open();
        // Thrown to reach the handler below, so a missing model and a failed query give the user
        // the same message.
        if (Q_Reports->IsEmpty())
            throw Exception(QStringLiteral("modelo inexistente"));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        caixa(QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"), kAdvertencia,
              MB_OK | MB_ICONERROR);
        return;
    }
    // Cleans up however the run ends, by return or by exception. It is declared after the model
    // check, so a run refused earlier leaves the saved lists alone. Errors of the restore are
    // swallowed because an exception leaving a destructor would terminate the program.
    struct Fim {
        TF_ImprimeDocumento* f;
        ~Fim() {
            f->LiberaConsultas();
            try {
                f->restauraListas();
            } catch (...) {
            }
        }
    } fim{this};
    // "R" is a report layout; any other type is handled as an Office template.
    if (Q_Reports->FieldByName(QStringLiteral("TIPO"))->AsString() == QStringLiteral("R"))
        relatorio(imprimir);
    else
        documentosOffice(imprimir);
}

// The order matters: the pipelines have to exist before the layout is loaded against them, and the
// parameters have to be filled before Print reads the data. The previous report is deleted first,
// and the new one stays in CurrentReport.
void TF_ImprimeDocumento::relatorio(bool imprimir) {
    LiberaConsultas();
    delete CurrentReport;
    CurrentReport = new TppReport(this);
    CriaConsultas(QStringLiteral("R"), modeloAtual());
    QList<report::Pipeline*> pipelines;
    for (TComponent* c : dinamicos_)
        if (auto* p = dynamic_cast<TppDBPipeline*>(c))
            pipelines.append(p);
    carregarModeloRelatorio(CurrentReport, Q_Reports->FieldByName(QStringLiteral("MODELO"))->Value().toByteArray(),
                            pipelines, Q_Reports->FieldByName(QStringLiteral("DESCRICAO"))->AsString().trimmed());
    PreencheParametros(QStringLiteral("R"), modeloAtual());
    CurrentReport->DeviceType = imprimir ? QStringLiteral("Printer") : QStringLiteral("Screen");
    CurrentReport->Print();
}

// Builds the output path from the model's file name. For "contrato", ".docx" and three documents
// the results are contrato.docx0.docx, contrato.docx1.docx and, for the last, contrato.docx.
QString TF_ImprimeDocumento::arquivoDocumento(int numero, int total, const QString& extensao) const {
    QString base = Q_Reports->FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString().trimmed();
    if (base.isEmpty())
        base = QStringLiteral("documento");
    // Drops any folder in the stored name, so the output stays in DiretorioTemp.
    base = QFileInfo(base).fileName();
    // Another extension is replaced: "contrato.doc" becomes "contrato.docx". Whatever follows the
    // last dot counts as the extension, so "rel.final" becomes "rel.docx".
    if (!base.endsWith(extensao, Qt::CaseInsensitive))
        base = QFileInfo(base).completeBaseName() + extensao;
    // The suffix goes before the extension: "_2" turns contrato.docx into contrato_2.docx.
    if (!sufixoArquivo.isEmpty())
        base = QFileInfo(base).completeBaseName() + sufixoArquivo + extensao;
    // The last document keeps the model's name; the ones before it are numbered copies.
    const QString nome = numero == total - 1 ? base : base + QString::number(numero) + extensao;
    return DiretorioTemp + nome;
}

void TF_ImprimeDocumento::documentosOffice(bool imprimir) {
    // Fills one document per record of the top-level queries, then opens or prints them. Failures
    // of single documents are collected and reported together, while a template that cannot be
    // used ends the run.
    documentos_.clear();
    QByteArray modelo = Q_Reports->FieldByName(QStringLiteral("MODELO"))->Value().toByteArray();
    os::OfficeFormat formato = os::detectOfficeFormat(modelo);
    const bool temLibreOffice = os::LibreOffice::available();
    // LibreOffice converts the old .doc format and makes the PDF for printing. Previewing a .docx
    // or .odt model needs neither, so it goes on without it.
    if ((formato == os::OfficeFormat::Doc || imprimir) && !temLibreOffice) {
        caixa(kSemSoftware, kAdvertencia, MB_OK | MB_ICONERROR);
        return;
    }
    // Removed with its contents when the method ends. The finished documents go to DiretorioTemp
    // instead, since a viewer may still have them open by then.
    QTemporaryDir trabalho;
    if (formato == os::OfficeFormat::Doc) {
        try {
            const QString doc = trabalho.filePath(QStringLiteral("modelo.doc"));
            QFile f(doc);
            // A partial write counts as a failure too, so a truncated template never reaches the
            // converter.
            if (!f.open(QIODevice::WriteOnly) || f.write(modelo) != modelo.size())
                throw EInOutError(f.errorString());
            f.close();
            QFile convertido(os::LibreOffice::convert(doc, QStringLiteral("docx"), trabalho.path(), tempoConversaoMs));
            if (!convertido.open(QIODevice::ReadOnly))
                throw EInOutError(convertido.errorString());
            modelo = convertido.readAll();
            // The format is detected again from the converted bytes, and the check below decides
            // on that result.
            formato = os::detectOfficeFormat(modelo);
        } catch (const Exception&) {
            // A failed conversion ends in the same message as a template whose format is not
            // recognised.
            formato = os::OfficeFormat::Unknown;
        }
    }
    if (formato != os::OfficeFormat::Docx && formato != os::OfficeFormat::Odt) {
        caixa(kSemModelo, kAdvertencia, MB_OK | MB_ICONWARNING);
        return;
    }
    const QString extensao = os::officeExtension(formato);
    const QString arquivoModelo = trabalho.filePath(QStringLiteral("modelo") + extensao);
    QStringList falhas;
    try {
        QFile f(arquivoModelo);
        if (!f.open(QIODevice::WriteOnly) || f.write(modelo) != modelo.size())
            throw EInOutError(f.errorString());
        f.close();
        LiberaConsultas();
        CriaConsultas(QStringLiteral("D"), modeloAtual());
        PreencheParametros(QStringLiteral("D"), modeloAtual());
        QList<TQuery*> topo;
        for (const Consulta& c : consultas_)
            if (c.topo)
                if (auto* q = dynamic_cast<TQuery*>(FindComponent(QStringLiteral("RBqry_") + c.nome)))
                    topo.append(q);
        // Without a top-level query there is nothing to fill in, and the template itself becomes
        // the only document.
        if (topo.isEmpty()) {
            const QString alvo = arquivoDocumento(0, 1, extensao);
            // QFile::copy does not overwrite, so a file left by an earlier run has to go first.
            QFile::remove(alvo);
            QFile::copy(arquivoModelo, alvo);
            documentos_.append(alvo);
        }
        // Every top-level query gets its own documents, numbered on across them.
        int total = 0;
        // The records are counted beforehand because arquivoDocumento must know which document is
        // the last. Two queries with 2 and 3 records give a total of 5 and numbers 0 to 4, where
        // number 4 gets the plain name.
        for (TQuery* q : topo) {
            if (!q->Active())
                q->Open();
            total += q->RecordCount();
        }
        int numero = 0;
        // The number advances with each record and is not reset between queries, so their files do
        // not overwrite each other.
        for (TQuery* q : topo)
            for (q->First(); !q->Eof(); q->Next(), ++numero) {
                os::OfficeFields campos;
                // Field names are passed to the filler in capitals, with each value as text.
                for (TField* campo : q->Fields())
                    campos.append({campo->FieldName.toUpper(), campo->AsString()});
                const QString alvo = arquivoDocumento(numero, total, extensao);
                // A document that fails is noted and the loop goes on. Its number stays used, so
                // the names of the following ones do not shift.
                try {
                    os::fillOfficeDocument(arquivoModelo, alvo, campos);
                    documentos_.append(alvo);
                } catch (const Exception& e) {
                    falhas.append(QFileInfo(alvo).fileName() + QStringLiteral(": ") + e.Message);
                }
            }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        caixa(kSemModelo + QStringLiteral("\r\n") + e.Message, kAdvertencia, MB_OK | MB_ICONWARNING);
        return;
    }

    if (!imprimir) {
        for (const QString& d : documentos_)
            if (!abrirDocumento || !abrirDocumento(d))
                falhas.append(QFileInfo(d).fileName() + QStringLiteral(": não foi possível abrir"));
    } else {
        TPrintDialog dialogo(nullptr);
        // One dialog serves all the documents. Cancelling ends the run without a message, and the
        // generated files stay in DiretorioTemp.
        if (!dialogo.Execute())
            return;
        const QString impressora = dialogo.PrinterName;
        for (const QString& d : documentos_) {
            try {
                // Each document is turned into a PDF inside the working folder, which disappears
                // with it after the run.
                const QString pdf = os::LibreOffice::convert(
                    d, QStringLiteral("pdf"), trabalho.filePath(QStringLiteral("pdf")), tempoConversaoMs);
                os::printPdfFile(impressora, pdf, QFileInfo(d).fileName(), dialogo.Copies);
            } catch (const Exception& e) {
                falhas.append(QFileInfo(d).fileName() + QStringLiteral(": ") + e.Message);
                // Nothing reached the printer, so there is no queue to wait for.
                continue;
            }
            // The next document goes only when this one left the spool; a queue that never
            // empties stops the run.
            if (!os::PrinterSpool::waitUntilEmpty(impressora, tempoEsperaSpoolMs)) {
                falhas.append(
                    QStringLiteral("A fila da impressora %1 não esvaziou; impressão interrompida.").arg(impressora));
                break;
            }
        }
    }
    if (falhas.isEmpty()) {
        // avisaConclusao silences only the success message; failures are shown regardless.
        if (avisaConclusao)
            caixa(QStringLiteral("Processo Concluído!"), kAviso, MB_OK | MB_ICONINFORMATION);
    } else {
        caixa(QStringLiteral("Documentos não gerados:\r\n") + falhas.join(QStringLiteral("\r\n")), kAdvertencia,
              MB_OK | MB_ICONWARNING);
    }
}

// ---- headless entries --------------------------------------------------------------------

void TF_ImprimeDocumento::semTela(double ID, const TParams& Params, bool imprimir, TObject* Sender) {
    // Runs a model without user input by filling the same panel the user would see. The code goes
    // in as text, and if it is the one already loaded, the panel and its values are kept.
    edtDocumento->setText(FloatToStr(ID));
    // Builds the controls that receive the values below. For a model the user cannot reach it
    // raises EAbort, and nothing is run.
    edtDocumentoExit(edtDocumento);
    // Parameters are matched to controls by name. Those without a control are ignored, and
    // controls without a parameter keep their default.
    for (int i = 0; i < Params.Count(); ++i)
        if (QWidget* w = controle(Params.Items(i)->Name))
            setaControle(w, Params.Items(i)->Value());
    executa(imprimir, Sender);
}

void TF_ImprimeDocumento::ImprimeDocumentoSemTela(double ID, const TParams& Params, TObject* Sender) {
    semTela(ID, Params, true, Sender);
}

void TF_ImprimeDocumento::VisualizaDocumentoSemTela(double ID, const TParams& Params, TObject* Sender) {
    semTela(ID, Params, false, Sender);
}

// Prints the company's commitment term for the shipments of the invoices listed in
// KEVRA.CLAUSULA_IN under key 1, which the caller has to fill beforehand.
void ImprimeTermoCompromisso(double codigoEmpresa) {
    const QVariant modelo =
        BuscaValor(QStringLiteral("KEVRA_VEN.PARAMETROS"), QStringLiteral("ID_DOCUMENTO_TERMO_COMPROMISSO"),
                   QStringLiteral("CODIGO_EMPRESA"), QString(), codigoEmpresa);
    if (modelo.isNull() || modelo.toString().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Não existe modelo de Termo de Compromisso cadastrado nos parâmetros da empresa!"),
                   mtWarning, mbOK);
        return;
    }
    // Several invoices may share one SEQUENCIAL_ROMANEIO, so each is taken once; invoices without
    // one are skipped.
    auto q = NovaConsulta({QStringLiteral("SELECT DISTINCT N.SEQUENCIAL_ROMANEIO FROM KEVRA_MAT.NOTA_SAIDA N"),
                           QStringLiteral(" WHERE N.SEQUENCIAL_ROMANEIO IS NOT NULL"),
                           QStringLiteral("   AND N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C"),
                           QStringLiteral("                             WHERE C.CHAVE = 1)"),
                           QStringLiteral(" ORDER BY 1")});
    q->Open();
    // Read into memory before the form runs, since a list parameter with key 1 would replace the
    // very rows this query reads.
    QStringList romaneios;
    for (; !q->Eof(); q->Next())
        romaneios.append(q->Fields().first()->AsString());
    // With no shipment among the invoices there is nothing to print, and no message is shown.
    if (romaneios.isEmpty())
        return;
    std::unique_ptr<TF_ImprimeDocumento> tela(new TF_ImprimeDocumento(Application));
    TParams parametros;
    // One value per line, such as "101\r\n102", which a list parameter of that name stores as two
    // separate rows.
    parametros.CreateParam(ftString, QStringLiteral("SEQUENCIAL_ROMANEIO"))
        ->SetAsString(romaneios.join(QStringLiteral("\r\n")));
    tela->ImprimeDocumentoSemTela(modelo.toDouble(), parametros, tela->B_Visualiza);
}
