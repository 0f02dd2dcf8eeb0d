/*
 * Provides a report screen base with preview, print and several exports of a dataset or report to
 * a file. Clicks on the preview and print buttons pass through a guard, also offered to other
 * forms as free functions, that ignores a click while an earlier one is still being handled. The
 * workbook exports all write through Planilha, which builds a draft file and moves it over the
 * target in salva. The two families of workbook export differ in how they type a cell: one by what
 * the text reads as, the other by the field's data type.
 */
#include "framework/C_Print_Form5.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>
#include <xlsxwriter.h>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "platform/os/Process.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TDataSet.h"
#include "platform/rtl/TDateTime.h"
#include "platform/db/TField.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPrintDialog.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/report/TppReport.h"
#include "platform/vcl/TsiLang.h"
#include "shared/U_Datamodule_Library.h"
#include "framework/U_Preview.h"
#include "framework/U_RelatorioExportar.h"

TF_Print_Form5* F_Print_Form5 = nullptr;

namespace {

// Lets unique_ptr end a workbook that was never saved: workbook_close also frees the book's
// memory, so no other release is needed.
struct FechaPlanilha {
    void operator()(lxw_workbook* book) const { workbook_close(book); }
};

// A workbook being written. It goes to a file of its own beside the target and replaces the
// target only when it was saved whole: a failure on the way leaves the file that was there
// untouched, and a failed save is reported.
class Planilha {
public:
    explicit Planilha(const QString& arquivo) : destino_(arquivo) {
        const QFileInfo info(arquivo);
        // The draft lies in the target's own directory, so the later rename stays on one file
        // system. The random part, written in base 36, keeps two exports to the same target apart:
        // "a.xlsx" is drafted as ".a.xlsx." plus that part.
        rascunho_ = info.dir().filePath(QStringLiteral(".%1.%2").arg(
            info.fileName(), QString::number(QRandomGenerator::global()->generate64(), 36)));
        book_.reset(workbook_new(QFile::encodeName(rascunho_).constData()));
        if (!book_)
            throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(arquivo));
        // The format belongs to the workbook and is valid only until the book is closed.
        dataHora_ = workbook_add_format(book_.get());
        format_set_num_format(dataHora_, "dd/mm/yyyy hh:mm:ss");
    }
    // The book is closed first, because closing writes the draft that is then removed. After a
    // successful salva the book is already released and the draft renamed, so nothing is left to
    // do.
    ~Planilha() {
        book_.reset();
        QFile::remove(rascunho_);
    }
    lxw_worksheet* folha(const QString& nome) { return workbook_add_worksheet(book_.get(), nome.toUtf8().constData()); }
    // A sheet under the next default name ("Sheet1", "Sheet2", ...).
    lxw_worksheet* folha() { return workbook_add_worksheet(book_.get(), nullptr); }
    lxw_format* dataHora() const { return dataHora_; }
    void salva() {
        // Ownership is given up before the call because workbook_close frees the book even when it
        // fails; otherwise the destructor would close it a second time. After this call no sheet
        // or format of the book may be used.
        const lxw_error erro = workbook_close(book_.release());
        if (erro != LXW_NO_ERROR)
            throw EFCreateError(QString::fromUtf8(lxw_strerror(erro)));
        std::error_code falha;
        // The overload with an error code does not throw, so a failed rename can be reported as
        // EFCreateError like the other failures. An existing target is replaced.
        std::filesystem::rename(QFile::encodeName(rascunho_).constData(), QFile::encodeName(destino_).constData(),
                                falha);
        if (falha)
            throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(destino_));
    }

private:
    QString destino_;
    QString rascunho_;
    // Empty once salva has run, so a Planilha can be saved only once.
    std::unique_ptr<lxw_workbook, FechaPlanilha> book_;
    lxw_format* dataHora_ = nullptr;
};

// The query's field at a column the caller counted; past its last field is an error, as a
// field list's index is.
TField* campoDaColuna(TDataSet* dados, int coluna) {
    // With 5 fields, column 4 is the last valid one and 5 raises the error.
    if (coluna < 0 || coluna >= dados->FieldCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(coluna));
    return dados->Field(coluna);
}

void escreveTexto(lxw_worksheet* folha, lxw_row_t linha, lxw_col_t coluna, const QString& texto) {
    worksheet_write_string(folha, linha, coluna, texto.toUtf8().constData(), nullptr);
}

// The seconds of lxw_datetime are a double, so milliseconds travel as a fraction: 7 s and 250 ms
// become 7.25. The cell needs the date format, or it would show as a plain number.
void escreveDataHora(lxw_worksheet* folha, lxw_row_t linha, lxw_col_t coluna, TDateTime valor, lxw_format* formato) {
    const QDateTime momento = DateTimeToQDateTime(valor);
    lxw_datetime celula{momento.date().year(),   momento.date().month(),
                        momento.date().day(),    momento.time().hour(),
                        momento.time().minute(), momento.time().second() + momento.time().msec() / 1000.0};
    worksheet_write_datetime(folha, linha, coluna, &celula, formato);
}

const QString kSobrescrever = QStringLiteral("O Arquivo informado já existe. ") + QStringLiteral("\r\n") +
                              QStringLiteral("Deseja sobrescrever o arquivo existente?");

}  // namespace

TF_Print_Form5::TF_Print_Form5(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_Print_Form5");
    setCaption(QStringLiteral("Relatorio"));
    KeyPreview = true;

    ToolBar1 = framework::createToolBar(this).ToolBar1;
    using framework::addButton;
    B_Visualiza = addButton(this, ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                            QStringLiteral("Exibir o relatório em vídeo"));
    B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
    B_Imprime = addButton(this, ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                          QStringLiteral("Imprimir o relatório"));
    B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
    B_Exportar = addButton(this, ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                           QStringLiteral("Exportar"));
    // Stays hidden, and without a click handler, until a derived screen sets it up; B_Envia below
    // is treated the same way.
    B_Exportar->setVisible(false);
    B_Envia =
        addButton(this, ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"), QStringLiteral("Enviar E-mail"));
    B_Envia->setVisible(false);
    B_Sair =
        addButton(this, ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };

    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->Name = QStringLiteral("PrintDialog1");

    siLang_F_Print_Form5 = new TsiLang(this);
    siLang_F_Print_Form5->Name = QStringLiteral("siLang_F_Print_Form5");
    // Each list holds the Portuguese, Spanish and English text in that order, and every caption
    // and hint below has to keep it.
    siLang_F_Print_Form5->setCaptions(
        Name, {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")});
    siLang_F_Print_Form5->setCaptions(QStringLiteral("B_Visualiza"),
                                      {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")});
    siLang_F_Print_Form5->setHints(QStringLiteral("B_Visualiza"), {QStringLiteral("Exibir o relatório em vídeo"),
                                                                   QStringLiteral("Vea el informe en video"),
                                                                   QStringLiteral("View the report on video")});
    siLang_F_Print_Form5->setCaptions(
        QStringLiteral("B_Imprime"),
        {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")});
    siLang_F_Print_Form5->setHints(QStringLiteral("B_Imprime"),
                                   {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
                                    QStringLiteral("Print the report")});
    siLang_F_Print_Form5->setCaptions(QStringLiteral("B_Envia"),
                                      {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")});
    siLang_F_Print_Form5->setHints(
        QStringLiteral("B_Envia"),
        {QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"), QStringLiteral("Send E-mail")});
    siLang_F_Print_Form5->setCaptions(QStringLiteral("B_Sair"),
                                      {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    siLang_F_Print_Form5->setHints(
        QStringLiteral("B_Sair"),
        {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"), QStringLiteral("Close the window")});
    const QMap<QString, QString> ingles{{QStringLiteral("mtWarning"), QStringLiteral("Warning")},
                                        {QStringLiteral("mtInformation"), QStringLiteral("Information")},
                                        {QStringLiteral("mtConfirmation"), QStringLiteral("Confirm")},
                                        {QStringLiteral("mbYes"), QStringLiteral("&Yes")},
                                        {QStringLiteral("mbCancel"), QStringLiteral("Cancel")}};
    siLang_F_Print_Form5->setDialogCaptions(1, ingles);
    siLang_F_Print_Form5->setDialogCaptions(2, {{QStringLiteral("mtWarning"), QStringLiteral("Advertencia")},
                                                {QStringLiteral("mtInformation"), QStringLiteral("Información")},
                                                {QStringLiteral("mtConfirmation"), QStringLiteral("Confirmar")},
                                                {QStringLiteral("mbYes"), QStringLiteral("&Sí")},
                                                {QStringLiteral("mbCancel"), QStringLiteral("Cancelar")}});
    siLang_F_Print_Form5->setDialogCaptions(3, ingles);
    // The form can be made before or without the library's data module; it then simply has no
    // language dispatcher.
    if (DataModule_Library)
        siLang_F_Print_Form5->setLangDispatcher(DataModule_Library->siLangDispatcher_Main);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyPress = [this](TObject* s, QChar& k) { FormKeyPress(s, k); };
}

// An override has to call this method, or the buttons run their handlers without the guard.
void TF_Print_Form5::FormCreate(TObject*) {
    InstalaGuardaBotoes(this, B_Visualiza, B_Imprime, BotaoClicado, EventoVisualizaFilho, EventoImprimeFilho);
}

// Moves the buttons' current handlers into the caller's variables and puts guarded ones in their
// place. Call it once per form: a second call would store the guard as the inner handler, the
// guard would then find its own flag set, and the buttons would do nothing.
void InstalaGuardaBotoes(TForm* form, TSpeedButton* visualiza, TSpeedButton* imprime, bool& BotaoClicado,
                         TNotifyEvent& EventoVisualizaFilho, TNotifyEvent& EventoImprimeFilho) {
    Application->ProcessMessages();
    EventoVisualizaFilho = visualiza->OnClick;
    EventoImprimeFilho = imprime->OnClick;
    // The lambdas hold addresses, since capturing the references by value would give each button
    // its own copy of the flag. The three variables must therefore live as long as the buttons can
    // be clicked.
    bool* clicado = &BotaoClicado;
    TNotifyEvent* eventoVisualiza = &EventoVisualizaFilho;
    TNotifyEvent* eventoImprime = &EventoImprimeFilho;
    visualiza->OnClick = [form, clicado, eventoVisualiza](TObject* s) {
        ExecutaBotaoGuardado(form, *clicado, s, *eventoVisualiza);
    };
    imprime->OnClick = [form, clicado, eventoImprime](TObject* s) {
        ExecutaBotaoGuardado(form, *clicado, s, *eventoImprime);
    };
    BotaoClicado = false;
}

void ExecutaBotaoGuardado(TForm* form, bool& BotaoClicado, TObject* Sender, const TNotifyEvent& evento) {
    // The focus is dropped before the flag is tested, so this happens even for a click that is
    // then ignored.
    form->setActiveControl(nullptr);
    // A handler that processes messages, or shows a window, can let a second click in while it is
    // still running; that click ends here.
    if (BotaoClicado)
        return;
    BotaoClicado = true;
    try {
        if (evento)
            evento(Sender);
    } catch (...) {
        // Without this reset one failed report would leave both buttons dead for the life of the
        // form. The error itself goes on to the caller.
        BotaoClicado = false;
        throw;
    }
    BotaoClicado = false;
}

void TF_Print_Form5::FormKeyPress(TObject*, QChar& Key) {
    framework::handleEnter(this, Key, {.leaveMemos = true});
}

void TF_Print_Form5::FormShow(TObject*) {}
void TF_Print_Form5::B_VisualizaClick(TObject*) {}
void TF_Print_Form5::B_ImprimeClick(TObject*) {}
void TF_Print_Form5::B_ConfiguraClick(TObject*) {
    PrintDialog1->Execute();
}
void TF_Print_Form5::B_SairClick(TObject*) {
    Close();
}
void TF_Print_Form5::ToolButton6Click(TObject*) {
    Close();
}

void TF_Print_Form5::Preview(TObject*, report::Report* Report) {
    // The pointer is dereferenced here, so Report must not be null.
    VisualizaRelatorio(*Report);
}

bool TF_Print_Form5::podeSobrescrever(const QString& arquivo) {
    // The question appears only when the file exists; a free path is accepted without asking.
    return !QFileInfo::exists(arquivo) || MessageDlg(kSobrescrever, mtWarning, mbYes | mbNo) != mrNo;
}

// The workbook the office program was driven to fill: display names in the first row,
// columns widened to their contents, values typed by what their text reads as.
void TF_Print_Form5::exportar_excel(TDataSet* Q_Registro, const QString& caminho, int NumeroTotalColunas) {
    if (!podeSobrescrever(caminho))
        return;
    Planilha planilha(caminho);
    lxw_worksheet* folha = planilha.folha();
    // Zero means all fields. A number above the field count raises EListError from campoDaColuna
    // at the first record, and the draft is then discarded with the target untouched.
    const int colunas = NumeroTotalColunas == 0 ? Q_Registro->FieldCount() : NumeroTotalColunas;
    {
        // The block ends before salva and the message box, so the wait cursor covers only the
        // filling of the sheet.
        vcl::WaitCursor espera;
        // Columns start at the sheet's standard width and only ever widen.
        QVector<double> larguras(colunas, LXW_DEF_COL_WIDTH);
        // Row 0 is for the headings. They are written while the first record is handled, so a
        // dataset without records gives an empty sheet.
        lxw_row_t linha = 1;
        Q_Registro->First();
        while (!Q_Registro->Eof()) {
            for (int c = 0; c < colunas; ++c) {
                TField* campo = campoDaColuna(Q_Registro, c);
                const auto col = static_cast<lxw_col_t>(c);
                if (linha == 1) {
                    // The default width is 8.43. A label of 12 characters sets the column to 15, a
                    // later text of 20 raises it to 30, and a text of 25 after that changes
                    // nothing.
                    if (larguras[c] < campo->DisplayLabel().size())
                        larguras[c] = static_cast<double>(campo->DisplayLabel().size()) + 3;
                    escreveTexto(folha, 0, col, campo->DisplayLabel());
                }
                const QString texto = campo->AsString();
                if (!campo->IsNull() && larguras[c] < texto.size())
                    larguras[c] = static_cast<double>(texto.size()) + 10;
                double numero = 0;
                TDateTime momento = 0;
                // The test for a number comes before the test for a date, and text that reads as
                // neither, an empty one included, is written as a string. The text only picks the
                // cell type; the value comes from the field itself.
                if (TryStrToFloat(texto, numero))
                    worksheet_write_number(folha, linha, col, campo->AsFloat(), nullptr);
                else if (TryStrToDateTime(texto, momento))
                    escreveDataHora(folha, linha, col, campo->AsDateTime(), planilha.dataHora());
                else
                    escreveTexto(folha, linha, col, texto);
            }
            ++linha;
            Q_Registro->Next();
        }
        for (int c = 0; c < colunas; ++c)
            if (larguras[c] != LXW_DEF_COL_WIDTH)
                worksheet_set_column(folha, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), larguras[c], nullptr);
    }
    // The success message follows only if this returns, since salva throws when the file could not
    // be written or moved into place.
    planilha.salva();
    MessageDlg(QStringLiteral("Relatório exportado com sucesso"), mtInformation, mbOK);
}

// The spreadsheet component's workbook: the data on its first sheet, named "Relatório",
// followed by the empty sheet added to it.
void TF_Print_Form5::exportaPlanilha(TDataSet* Q_Registro, const QString& caminho, const QString* pFields) {
    Planilha planilha(caminho);
    lxw_worksheet* folha = planilha.folha(QStringLiteral("Relatório"));
    planilha.folha();
    QList<TField*> campos;
    for (int i = 0; i < Q_Registro->FieldCount(); ++i) {
        TField* campo = Q_Registro->Field(i);
        // A null pFields takes every field. Otherwise the list holds display labels with a comma
        // on both sides of each, as in ",Nome,Valor,"; the commas make the match whole, so "Nome"
        // is not found in ",Sobrenome,". The columns keep the dataset's order, not the list's.
        if (!pFields || pFields->contains(QLatin1Char(',') + campo->DisplayLabel() + QLatin1Char(',')))
            campos << campo;
    }
    // The headings do not depend on the records, so an empty dataset still produces them.
    for (int c = 0; c < campos.size(); ++c)
        escreveTexto(folha, 0, static_cast<lxw_col_t>(c), campos[c]->DisplayLabel());
    lxw_row_t linha = 1;
    Q_Registro->First();
    while (!Q_Registro->Eof()) {
        for (int c = 0; c < campos.size(); ++c) {
            TField* campo = campos[c];
            const auto col = static_cast<lxw_col_t>(c);
            // A null leaves the cell empty instead of writing a zero or an empty text.
            if (campo->IsNull())
                continue;
            // The field's declared type decides here, so a text field holding "00123" stays text,
            // while exportar_excel would make a number of it.
            switch (campo->DataType()) {
            case ftFloat:
            case ftCurrency: worksheet_write_number(folha, linha, col, campo->AsFloat(), nullptr); break;
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftLargeint:
            case ftAutoInc:
                // A cell number is a double, so integers are exact up to 2^53 and may be rounded
                // beyond that.
                worksheet_write_number(folha, linha, col, static_cast<double>(campo->AsLargeInt()), nullptr);
                break;
            case ftDate:
            case ftDateTime: escreveDataHora(folha, linha, col, campo->AsDateTime(), planilha.dataHora()); break;
            default: escreveTexto(folha, linha, col, campo->DisplayText());
            }
        }
        ++linha;
        Q_Registro->Next();
    }
    // The target is replaced without asking whether it may be overwritten.
    planilha.salva();
}

// No office program is driven here: the desktop opens the workbook with the program the
// user has for it.
void TF_Print_Form5::abrePlanilha(const QString& caminho) {
    // A false result covers any failure to open the file, and the user is told by a message
    // instead of an exception.
    if (!os::shellOpen(caminho))
        Application->MessageBox(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.") +
                                    QStringLiteral("\r\n") +
                                    QStringLiteral("Verifique se algum destes softwares estão instalado!"),
                                QStringLiteral(".:: Advertência ::."), MB_OK | MB_ICONWARNING);
}

void TF_Print_Form5::exportar_excel2(TDataSet* Q_Registro, const QString& caminho) {
    exportaPlanilhaConcluida(Q_Registro, caminho, nullptr);
}

void TF_Print_Form5::exportar_excel_filtro_fields(TDataSet* Q_Registro, const QString& pFields,
                                                  const QString& caminho) {
    // The pointer to the caller's string is used only during this call, so passing its address is
    // enough.
    exportaPlanilhaConcluida(Q_Registro, caminho, &pFields);
}

void TF_Print_Form5::exportaPlanilhaConcluida(TDataSet* Q_Registro, const QString& caminho, const QString* pFields) {
    // An Exception raised while exporting or opening ends here in a message and does not reach the
    // caller. The offer to open the workbook comes only after it was saved.
    try {
        exportaPlanilha(Q_Registro, caminho, pFields);
        if (Application->MessageBox(QStringLiteral("Exportação concluída! ") + QStringLiteral("\r\n") +
                                        QStringLiteral("Deseja visualizar a planilha?"),
                                    QStringLiteral(".:: Processo Concluído ::."), MB_YESNO | MB_ICONQUESTION) == IDYES)
            abrePlanilha(caminho);
    } catch (const Exception&) {
        MessageDlg(
            QStringLiteral(
                "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice."),
            mtInformation, mbOK);
    }
}

void TF_Print_Form5::exportar_csv_filtro_fields(TDataSet* DataSet, const QString& caminho,
                                                const QString& pJsonArrayStr) {
    try {
        // Expects a JSON array of objects with "campo" and "descricao", such as
        // [{"campo":"NOME","descricao":"Nome"}]. The order of the array is the order of the
        // columns, and a missing key or malformed text throws into the handlers below.
        const nlohmann::ordered_json colunas = nlohmann::ordered_json::parse(pJsonArrayStr.toStdString());
        QList<TField*> campos;
        QString conteudo;
        for (const auto& coluna : colunas) {
            const QString nome = QString::fromStdString(coluna.at("campo").get<std::string>());
            const QString descricao = QString::fromStdString(coluna.at("descricao").get<std::string>());
            for (int i = 0; i < DataSet->FieldCount(); ++i)
                if (DataSet->Field(i)->FieldName == nome) {
                    campos << DataSet->Field(i);
                    conteudo += descricao + QLatin1Char(';');
                }
        }
        conteudo += QStringLiteral("\r\n");
        // Reading starts at the dataset's current record, without a call to First, so the caller
        // must place it on the first record to export everything.
        while (!DataSet->Eof()) {
            for (TField* campo : campos)
                conteudo += campo->AsString().remove(QLatin1Char(';')) + QLatin1Char(';');
            conteudo += QStringLiteral("\r\n");
            DataSet->Next();
        }
        // The file is opened only when all the text is built, so an error in the JSON or while
        // reading leaves an existing file as it was. From here on its old content is gone.
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(conteudo.toUtf8()) < 0)
            throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(caminho));
    } catch (const Exception& e) {
        // JSON errors arrive as std::exception and those of the platform as Exception; both leave
        // as one Exception with the cause after a carriage return.
        throw Exception(QStringLiteral("Erro ao Gerar Arquivo!") + QLatin1Char('\r') + e.Message);
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Erro ao Gerar Arquivo!") + QLatin1Char('\r') + QString::fromUtf8(e.what()));
    }
}

void TF_Print_Form5::exportar_pdf(TppReport* ppRelatorio, const QString& caminho) {
    if (!podeSobrescrever(caminho))
        return;
    // The device and the file name must be set before Print. They are not put back afterwards, so
    // the report object keeps pointing at the PDF file.
    ppRelatorio->DeviceType = QStringLiteral("PDFFile");
    ppRelatorio->TextFileName = caminho;
    ppRelatorio->ShowPrintDialog = false;
    ppRelatorio->Print();
    MessageDlg(QStringLiteral("Relatório exportado com sucesso"), mtInformation, mbOK);
}

void TF_Print_Form5::exportar_relatorio(TQuery* Q_Registro, TppReport* ppRelatorio, int NumeroTotalColunas) {
    // The form is reached through the global pointer that CreateForm fills; the local copy is what
    // gets freed on both ways out.
    Application->CreateForm(F_RelatorioExportar);
    TF_RelatorioExportar* form = F_RelatorioExportar;
    try {
        // The form works on these three values, so they are set before ShowModal, which returns
        // only when it is closed. Query and report stay the caller's and must outlive the call.
        form->Q_Registro = Q_Registro;
        form->ppRelatorio = ppRelatorio;
        form->NumeroTotalColunas = NumeroTotalColunas;
        form->ShowModal();
    } catch (...) {
        // Frees the form and clears the global on an error too, so no pointer to a destroyed form
        // is left behind.
        form->Free();
        F_RelatorioExportar = nullptr;
        throw;
    }
    form->Free();
    F_RelatorioExportar = nullptr;
}
