/*
 * Lets the user build a list of criteria and rewrites the WHERE part of a caller's query from it.
 * The edit controls and the grid share Q_Criterio through DS_Criterio, one row per criterion.
 * Filtro runs the whole cycle: it shows the dialog, turns the rows into SQL with named parameters,
 * tries the result on QryTeste and only then replaces the SQL of the caller's query. Callers must
 * run DoCreate, load any earlier criteria and then call Filtro; the OK member tells them
 * afterwards whether the new filter is in place.
 */
#include "framework/C_FiltroGlobal2.h"

#include <QHash>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TDBComboBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/db/TUpdateSQL.h"

namespace {

// Filtro cuts the SQL at these marker lines and writes kWhere back ahead of the new criteria, so
// the next run finds the old filter and replaces it instead of adding to it.
const QString kWhere = QStringLiteral("/* Clausula WHERE */");
const QString kOrder = QStringLiteral("/* Clausula ORDER BY */");

bool isTextField(const TField* f) {
    const TFieldType t = f->DataType();
    return t == ftString || t == ftWideString || t == ftMemo || t == ftWideMemo || t == ftFmtMemo;
}

// Operands for these types are parsed as dates in Filtro. A field in neither this group nor the
// text group has its operand read as a number.
bool isDateField(const TField* f) {
    const TFieldType t = f->DataType();
    return t == ftDate || t == ftTime || t == ftDateTime;
}

// The SQL of one criterion and the values of its operands, by parameter name.
struct Criterio {
    QString linha;
    QHash<QString, QVariant> valores;
};

}  // namespace

TF_FiltroGlobal2::TF_FiltroGlobal2(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_FiltroGlobal2");
    setCaption(QStringLiteral("Filtro"));
    Position = poScreenCenter;
    setClientSize(640, 330);
    const framework::ToolBar bar = framework::createToolBar(this);
    B_OK = framework::addButton(this, bar.ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_OK->OnClick = [this](TObject* s) { B_OK1Click(s); };
    B_Cancela =
        framework::addButton(this, bar.ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Cancela->OnClick = [this](TObject* s) { B_Cancela1Click(s); };

    Q_Criterio = new TQuery(this);
    Q_Criterio->Name = QStringLiteral("Q_Criterio");
    Q_Criterio->DatabaseName = QStringLiteral("Data_Base");
    // Criteria exist only as cached rows of this dialog; the update statements below are SQL
    // comments, so there is nothing that would write them to a table.
    Q_Criterio->CachedUpdates = true;
    Q_Criterio->SQL = QStringList{framework::criteriaQuerySql()};
    Upd_Criterio = new TUpdateSQL(this);
    Upd_Criterio->Name = QStringLiteral("Upd_Criterio");
    Upd_Criterio->ModifySQL = QStringList{QStringLiteral("/* sem gravação */")};
    Upd_Criterio->InsertSQL = QStringList{QStringLiteral("/* sem gravação */")};
    Upd_Criterio->DeleteSQL = QStringList{QStringLiteral("/* sem gravação */")};
    Q_Criterio->SetUpdateObject(Upd_Criterio);
    Q_Criterio->AfterInsert = [this](TDataSet* d) { Q_CriterioAfterInsert(d); };
    DS_Criterio = new TDataSource(this);
    DS_Criterio->Name = QStringLiteral("DS_Criterio");
    DS_Criterio->SetDataSet(Q_Criterio);

    auto* painel = new TPanel(this);
    painel->Name = QStringLiteral("Panel1");
    painel->setHeight(70);
    painel->setAlign(alTop);
    auto* titulo = new TLabel(this, painel);
    titulo->Name = QStringLiteral("Label1");
    titulo->setCaption(QStringLiteral("Critério de Seleção"));
    titulo->setBounds(8, 2, 200, 16);
    int x = 8;
    for (const char* texto : {"Campo", "Operador", "Valor"}) {
        auto* l = new TLabel(this, painel);
        l->setCaption(QString::fromUtf8(texto));
        l->setBounds(x, 20, 120, 16);
        x += 160;
    }
    // The list of fields stays empty until Filtro fills it from the query being filtered.
    DBComboBox1 = new TDBComboBox(this, painel);
    DBComboBox1->Name = QStringLiteral("DBComboBox1");
    DBComboBox1->setStyle(TComboBox::csDropDownList);
    DBComboBox1->setDataSource(DS_Criterio);
    DBComboBox1->setDataField(QStringLiteral("CAMPO"));
    DBComboBox1->setBounds(8, 40, 150, 22);
    DBComboBox2 = new TDBComboBox(this, painel);
    DBComboBox2->Name = QStringLiteral("DBComboBox2");
    DBComboBox2->setStyle(TComboBox::csDropDownList);
    // Filtro compares these texts literally. A name added here without a matching branch there
    // would fall into its last case and produce IS NULL.
    DBComboBox2->setItems({QStringLiteral("CONTENDO"), QStringLiteral("DENTRO"), QStringLiteral("DIFERENTE"),
                           QStringLiteral("ENTRE"), QStringLiteral("FINALIZADO"), QStringLiteral("IGUAL"),
                           QStringLiteral("INICIADO"), QStringLiteral("MAIOR"), QStringLiteral("MAIOR IGUAL"),
                           QStringLiteral("MENOR"), QStringLiteral("MENOR IGUAL"), QStringLiteral("NULO")});
    DBComboBox2->setDataSource(DS_Criterio);
    DBComboBox2->setDataField(QStringLiteral("OPERADOR"));
    DBComboBox2->setBounds(168, 40, 150, 22);
    DBComboBox2->OnChange = [this](TObject* s) { DBComboBox2Change(s); };
    DBEdit1 = new TDBEdit(this, painel);
    DBEdit1->Name = QStringLiteral("DBEdit1");
    DBEdit1->setDataSource(DS_Criterio);
    DBEdit1->setDataField(QStringLiteral("VALOR1"));
    DBEdit1->setBounds(328, 40, 110, 22);
    DBEdit1->OnClick = [this](TObject* s) { DBEdit1Click(s); };
    DBEdit2 = new TDBEdit(this, painel);
    DBEdit2->Name = QStringLiteral("DBEdit2");
    DBEdit2->setDataSource(DS_Criterio);
    DBEdit2->setDataField(QStringLiteral("VALOR2"));
    DBEdit2->setBounds(444, 40, 110, 22);
    DBEdit2->OnClick = [this](TObject* s) { DBEdit2Click(s); };
    DBEdit2->OnDblClick = [this](TObject* s) { DBEdit2Click(s); };
    // Entering the field refreshes its read-only state as well, so reaching it with the keyboard
    // works like clicking it.
    DBEdit2->OnEnter = [this](TObject* s) { DBEdit2Click(s); };
    DBComboBox3 = new TDBComboBox(this, painel);
    DBComboBox3->Name = QStringLiteral("DBComboBox3");
    DBComboBox3->setStyle(TComboBox::csDropDownList);
    DBComboBox3->setItems({QStringLiteral("E"), QStringLiteral("OU")});
    DBComboBox3->setDataSource(DS_Criterio);
    DBComboBox3->setDataField(QStringLiteral("CONECTOR"));
    DBComboBox3->setBounds(560, 40, 60, 22);
    DBNavigator1Insert =
        framework::addButton(this, bar.ToolBar1, QStringLiteral("DBNavigator1Insert"), QStringLiteral("+"), QString());
    DBNavigator1Insert->OnClick = [this](TObject*) { Q_Criterio->Append(); };
    DBNavigator1Delete =
        framework::addButton(this, bar.ToolBar1, QStringLiteral("DBNavigator1Delete"), QStringLiteral("-"), QString());
    // Delete raises an error on an empty dataset, hence the check.
    DBNavigator1Delete->OnClick = [this](TObject*) {
        if (!Q_Criterio->IsEmpty())
            Q_Criterio->Delete();
    };
    DBCtrlGrid1 = new TDBGrid(this);
    DBCtrlGrid1->Name = QStringLiteral("DBCtrlGrid1");
    DBCtrlGrid1->setAlign(alClient);
    // The grid only shows the rows and selects the current one; changes go through the bound
    // controls above it.
    DBCtrlGrid1->setReadOnly(true);
    DBCtrlGrid1->setDataSource(DS_Criterio);
}

// Shows the dialog and, on OK, applies the criteria to MTable. A cancel, an invalid operand or a
// failed trial leaves MTable with its present SQL and rows, because it is not touched until the
// trial query has opened.
void TF_FiltroGlobal2::Filtro(TQuery* MTable) {
    DBComboBox1->setItems(MTable->FieldNames());
    CampoDefault = MTable->FieldCount() > 0 ? MTable->Field(0)->FieldName : QString();
    // The current parameter values are saved because assigning new SQL rebuilds the parameter
    // list; ajustaParametros puts them back.
    ParametersValues.clear();
    for (int i = 0; i < MTable->Params().Count(); ++i)
        ParametersValues << MTable->Params().Items(i)->Value();
    QStringList trabalho = MTable->SQL;
    OK = false;
    // Clears the saved values however the method ends, including by an exception.
    struct Limpa {
        QVariantList& v;
        ~Limpa() { v.clear(); }
    } limpa{ParametersValues};
    if (ShowModal() != mrOk)
        return;
    // The criterion still being edited is posted so that the loop below reads its final values.
    if (Q_Criterio->State() == dsEdit || Q_Criterio->State() == dsInsert)
        Q_Criterio->Post();

    const int w = framework::lastMarkerLine(trabalho, kWhere);
    const int o = framework::lastMarkerLine(trabalho, kOrder);
    QStringList ordem;
    if (o >= 0) {
        ordem = trabalho.mid(o);
        trabalho = trabalho.mid(0, o);
    }
    // The size check fails when the WHERE marker stood after the ORDER BY marker and so has
    // already left trabalho.
    if (w >= 0 && w < trabalho.size())
        trabalho = trabalho.mid(0, w);

    QHash<QString, QVariant> valores;
    int n = 0;
    for (Q_Criterio->First(); !Q_Criterio->Eof(); Q_Criterio->Next(), ++n) {
        const QString conectorTexto = Trim(Q_Criterio->FieldByName(QStringLiteral("CONECTOR"))->AsString());
        // The first criterion has nothing to connect to, so its CONECTOR is ignored; for later
        // ones OU gives OR and any other text gives AND.
        const QString conector = n == 0                                 ? QString()
                                 : conectorTexto == QLatin1String("OU") ? QStringLiteral("OR")
                                                                        : QStringLiteral("AND");
        // Written only when there is at least one criterion. With no rows the statement ends where
        // the marker was, which removes the earlier filter.
        if (n == 0)
            trabalho << kWhere << QStringLiteral("WHERE ");
        const QString campo = Trim(Q_Criterio->FieldByName(QStringLiteral("CAMPO"))->AsString());
        const QString operador = Trim(Q_Criterio->FieldByName(QStringLiteral("OPERADOR"))->AsString());
        const QString valor1 = Trim(Q_Criterio->FieldByName(QStringLiteral("VALOR1"))->AsString());
        const QString valor2 = Trim(Q_Criterio->FieldByName(QStringLiteral("VALOR2"))->AsString());
        TField* alvo = MTable->FindField(campo);
        int k = 0;
        // Each operand is a parameter of its own; its value never enters the statement text.
        auto operando = [&](const QString& texto, bool padrao) -> QString {
            // The row number and an operand counter make each name unique: ENTRE in the third
            // criterion uses FILTRO_2_0 and FILTRO_2_1.
            const QString nome = QStringLiteral("FILTRO_%1_%2").arg(n).arg(k++);
            // LIKE patterns set padrao, because a text such as %12% has to be bound as text even
            // when the field is numeric. A field not found in MTable is treated as text too.
            if (padrao || !alvo || isTextField(alvo)) {
                valores.insert(nome, texto);
            } else if (isDateField(alvo)) {
                TDateTime data = 0;
                if (!TryStrToDate(texto, data)) {
                    MessageDlg(QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"), mtError, mbOK);
                    // Abort raises a silent exception, so Filtro ends here with OK still false.
                    Abort();
                }
                valores.insert(nome, DateTimeToQDateTime(data));
            } else {
                // StrToFloat raises an exception for text that is not a number, which also leaves
                // Filtro before MTable changes.
                valores.insert(nome, StrToFloat(texto));
            }
            return QLatin1Char(':') + nome;
        };
        QString op, rhs;
        static const QHash<QString, QString> simples{
            {QStringLiteral("IGUAL"), QStringLiteral("=")}, {QStringLiteral("DIFERENTE"), QStringLiteral("<>")},
            {QStringLiteral("MAIOR"), QStringLiteral(">")}, {QStringLiteral("MAIOR IGUAL"), QStringLiteral(">=")},
            {QStringLiteral("MENOR"), QStringLiteral("<")}, {QStringLiteral("MENOR IGUAL"), QStringLiteral("<=")}};
        if (simples.contains(operador)) {
            op = simples.value(operador);
            rhs = operando(valor1, false);
        } else if (operador == QLatin1String("INICIADO")) {
            op = QStringLiteral("LIKE");
            rhs = operando(valor1 + QLatin1Char('%'), true);
        } else if (operador == QLatin1String("FINALIZADO")) {
            op = QStringLiteral("LIKE");
            rhs = operando(QLatin1Char('%') + valor1, true);
        } else if (operador == QLatin1String("CONTENDO")) {
            op = QStringLiteral("LIKE");
            rhs = operando(QLatin1Char('%') + valor1 + QLatin1Char('%'), true);
        } else if (operador == QLatin1String("ENTRE")) {
            op = QStringLiteral("BETWEEN");
            rhs = operando(valor1, false);
            rhs += QStringLiteral(" AND ") + operando(valor2, false);
        } else if (operador == QLatin1String("DENTRO")) {
            op = QStringLiteral("IN");
            QStringList lista;
            // Each list item gets its own parameter: "1, 2,3" becomes three operands, with the
            // blanks trimmed. An empty VALOR1 still yields one empty operand.
            for (const QString& item : valor1.split(QLatin1Char(',')))
                lista << operando(Trim(item), false);
            rhs = QLatin1Char('(') + lista.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else {
            // NULO ends up here and needs no operand, so rhs stays empty.
            op = QStringLiteral("IS NULL");
        }
        // One line per criterion. IGUAL followed by an OU row with ENTRE gives "field =
        // :FILTRO_0_0" and then "OR  field BETWEEN :FILTRO_1_0 AND :FILTRO_1_1".
        trabalho << conector + QStringLiteral("  ") + framework::quotedField(campo) + QLatin1Char(' ') + op +
                        (rhs.isEmpty() ? QString() : QLatin1Char(' ') + rhs);
    }

    // Filter parameters are matched by name, ignoring case, and the rest by position from the
    // saved values. If the query has one parameter of its own ahead of the WHERE marker, index 0
    // gets its saved value and FILTRO_0_0 at index 1 gets the operand. The position match relies
    // on the query's own parameters keeping their places.
    auto ajustaParametros = [&](TQuery* q) {
        for (int i = 0; i < q->Params().Count(); ++i) {
            TParam* p = q->Params().Items(i);
            if (valores.contains(p->Name.toUpper()))
                p->SetValue(valores.value(p->Name.toUpper()));
            else if (i < ParametersValues.size())
                p->SetValue(ParametersValues.at(i));
        }
    };
    // Created once, owned by the form and reused by later calls.
    QryTeste = QryTeste ? QryTeste : new TQuery(this);
    QryTeste->DatabaseName = MTable->DatabaseName;
    QryTeste->SetDatabase(MTable->Database());
    QryTeste->SQL = trabalho;
    // The added condition continues the WHERE clause when there are criteria and starts one when
    // there are none. The ORDER BY part is not included in the trial.
    QryTeste->SQL << (n > 0 ? QStringLiteral("AND 1 = 0") : QStringLiteral("WHERE 1 = 0"));
    bool abriu = false;
    try {
        ajustaParametros(QryTeste);
        QryTeste->Open();
        abriu = true;
    } catch (const Exception&) {
    }
    QryTeste->Close();
    if (!abriu) {
        MessageDlg(QStringLiteral("Erro no Critério de Seleção!"), mtError, mbOK);
        return;
    }
    MTable->Close();
    MTable->SQL = trabalho + ordem;
    ajustaParametros(MTable);
    MTable->Open();
    // Set last, so an exception while reopening MTable leaves it false.
    OK = true;
}

// Gives a new row usable defaults: connector E, operator IGUAL and, when no field is selected in
// the combo box, the first field of the query.
void TF_FiltroGlobal2::Q_CriterioAfterInsert(TDataSet*) {
    Q_Criterio->FieldByName(QStringLiteral("CONECTOR"))->SetAsString(QStringLiteral("E"));
    Q_Criterio->FieldByName(QStringLiteral("OPERADOR"))->SetAsString(QStringLiteral("IGUAL"));
    if (DBComboBox1->ItemIndex() < 0)
        Q_Criterio->FieldByName(QStringLiteral("CAMPO"))->SetAsString(CampoDefault);
}

// Removes values the chosen operator does not use: NULO clears both, ENTRE keeps both, and the
// others clear only VALOR2. Field values can be changed only while the row is being edited or
// inserted, hence the state check.
void TF_FiltroGlobal2::DBComboBox2Change(TObject*) {
    if (Q_Criterio->State() != dsEdit && Q_Criterio->State() != dsInsert)
        return;
    const QString operador = DBComboBox2->Text();
    if (operador == QLatin1String("NULO"))
        Q_Criterio->FieldByName(QStringLiteral("VALOR1"))->Clear();
    if (operador != QLatin1String("ENTRE"))
        Q_Criterio->FieldByName(QStringLiteral("VALOR2"))->Clear();
}

// The state is worked out from the operator at the moment of the click, so VALOR1 is locked only
// under NULO.
void TF_FiltroGlobal2::DBEdit1Click(TObject*) {
    const bool nulo = DBComboBox2->Text() == QLatin1String("NULO");
    DBEdit1->setReadOnly(nulo);
    DBEdit1->widget()->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

void TF_FiltroGlobal2::DBEdit2Click(TObject*) {
    DBEdit2->setReadOnly(DBComboBox2->Text() != QLatin1String("ENTRE"));
}

// Only ends the modal show; posting the open row and building the filter happen in Filtro once
// ShowModal returns.
void TF_FiltroGlobal2::B_OK1Click(TObject*) {
    setModalResult(mrOk);
}

void TF_FiltroGlobal2::B_Cancela1Click(TObject*) {
    setModalResult(mrCancel);
}
