/*
 * Lists recorded accounting inconsistencies in a grid and prints the same rows. One column table
 * drives both the grid and the report, and both read the same query through DS_Inconsistencia. The
 * constructor builds everything but does not open the query; the code that shows the form does
 * that. FormCreate works out the company and period texts, and the report's print event puts them
 * into the header.
 */
#include "host/U_ProcessarContabilizacaoInconsistencia.h"

#include "framework/FormParts.h"
#include "framework/RelatorioItens.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/report/TppReport.h"
#include "shared/U_KEVRA.h"

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// The listing's columns, on the grid and on the print-out (left edge and width in mm).
struct Coluna {
    // Read as UTF-8 because captions carry accents, while the field names are plain ASCII and go
    // through fromLatin1.
    const char* caption;
    const char* field;
    double left;
    double width;
};
// Each column starts 1 mm after the one before it ends, as in 15 + 28 = 43 and then 44. The last
// ends at 108 + 89.3 = 197.3, the A4 width of 210 less two margins of 6.35. The description must
// stay last, since criaRelatorio gives the last field its wrapping.
const Coluna kColunas[] = {{"Empresa", "CODIGO_EMPRESA", 0, 14}, {"Data", "DATA", 15, 28},
                           {"Chave", "CHAVE", 44, 20},           {"Espécie", "ESPECIE", 65, 16},
                           {"Documento", "DOCUMENTO", 82, 25},   {"Descrição", "DESCRICAO", 108, 89.3}};

}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(TComponent* owner)
    : TF_Single_Form5(owner) {
    Name = QStringLiteral("F_ProcessarContabilizacaoInconsistencia");
    setCaption(QStringLiteral("Inconsistências Contábeis"));
    setClientSize(885, 560);
    Q_Inconsistencia = new TQuery(this);
    Q_Inconsistencia->Name = QStringLiteral("Q_Inconsistencia");
    Q_Inconsistencia->DatabaseName = QStringLiteral("Data_Base");
    // The alias descricao holds the first 250 characters of the error text and is the field that
    // the grid and the print-out show.
    Q_Inconsistencia->SQL = QStringList{QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao"),
                                        QStringLiteral("from kevra_fis.inconsistencia_contabilizacao i"),
                                        QStringLiteral("order by i.data, i.especie")};
    DS_Inconsistencia = new TDataSource(this);
    DS_Inconsistencia->Name = QStringLiteral("DS_Inconsistencia");
    DS_Inconsistencia->SetDataSet(Q_Inconsistencia);
    cxGrid1 = new TcxGrid(this);
    cxGrid1->Name = QStringLiteral("cxGrid1");
    cxGrid1->setAlign(alClient);
    cxGrid1DBTableView1 = new TcxGridDBTableView(this);
    cxGrid1DBTableView1->Name = QStringLiteral("cxGrid1DBTableView1");
    cxGrid1DBTableView1->setDataSource(DS_Inconsistencia);
    cxGrid1->setActiveView(cxGrid1DBTableView1);
    for (const Coluna& c : kColunas) {
        TcxGridDBColumn* col =
            cxGrid1DBTableView1->CreateColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
        col->HeaderAlignment = taCenter;
    }
    // Column 0 is the table's first row, Empresa; its footer counts the rows.
    TcxGridDBColumn* empresa = cxGrid1DBTableView1->Column(0);
    empresa->FooterKind = skCount;
    empresa->FooterFormat = QStringLiteral("Total:,0");
    cxGrid1DBTableView1->setFooterVisible(true);
    B_Imprime = framework::addButton(this, ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                     QStringLiteral("Imprimir o relatório"));
    B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
    // Comes last because the report takes the window's caption and DS_Inconsistencia, which are
    // set above.
    criaRelatorio();
}

// Builds the report in code: a header with title, company, period and column captions, and a
// detail band with one field for each column.
void TF_ProcessarContabilizacaoInconsistencia::criaRelatorio() {
    using relatorio::novo;
    Q_Relatorio = new TppDBPipeline(this);
    Q_Relatorio->Name = QStringLiteral("Q_Relatorio");
    Q_Relatorio->DataSource = DS_Inconsistencia;

    Relatorio = new TppReport(this);
    Relatorio->Name = QStringLiteral("Relatorio");
    Relatorio->Title = Caption();
    Relatorio->SetPaper(report::PaperSize::A4);
    Relatorio->PageOrientation = report::Orientation::Portrait;
    Relatorio->LeftMargin = Relatorio->RightMargin = Relatorio->TopMargin = 6.35;
    Relatorio->BottomMargin = 19.05;
    Relatorio->PreviewDefaultSaveFormat = report::SaveFormat::Pdf;
    // The pipeline reads through the grid's own data source, so the print-out follows the same
    // rows as the screen.
    Relatorio->DataPipeline = Q_Relatorio;
    Relatorio->BeforePrint = [this](report::Report* s) { RelatorioBeforePrint(s); };

    const double largura = Relatorio->BandWidth();
    auto* cabecalho = new TppHeaderBand(Relatorio);
    cabecalho->Name = QStringLiteral("ppHeaderBand1");
    cabecalho->Height = 24;
    auto* titulo = novo<TppLabel>(Relatorio, cabecalho, "ppLabelTitulo", 0, 0, largura, 7);
    titulo->Caption = Caption();
    titulo->Font.setPointSize(12);
    titulo->Font.setBold(true);
    titulo->Alignment = Qt::AlignHCenter;
    // Company and period share one line: of 197.3 mm the period takes the last 60 and the company
    // the first 137.3.
    pplbEmpresa = novo<TppLabel>(Relatorio, cabecalho, "pplbEmpresa", 0, 9, largura - 60, 5);
    pplbPeriodo = novo<TppLabel>(Relatorio, cabecalho, "pplbPeriodo", largura - 60, 9, 60, 5);
    pplbPeriodo->Alignment = Qt::AlignRight;
    novo<TppLine>(Relatorio, cabecalho, "ppLineCabecalho", 0, 22.5, largura, 1);

    auto* detalhe = new TppDetailBand(Relatorio);
    detalhe->Name = QStringLiteral("ppDetailBand1");
    detalhe->Height = 5;
    detalhe->AutoStretch = true;
    int n = 0;
    // Declared outside the loop because it is used after it, when it still points at the last
    // column's field.
    TppDBText* campo = nullptr;
    for (const Coluna& c : kColunas) {
        ++n;
        // The captions fill 17 to 22 mm of the 24 mm header, just above the line at 22.5. Their
        // names are set afterwards, numbered from 1.
        auto* rotulo = novo<TppLabel>(Relatorio, cabecalho, "", c.left, 17, c.width, 5);
        rotulo->Name = QStringLiteral("ppLabel%1").arg(n);
        rotulo->Caption = QString::fromUtf8(c.caption);
        rotulo->Font.setPointSize(8);
        rotulo->Font.setBold(true);
        campo = novo<TppDBText>(Relatorio, detalhe, "", c.left, 0.5, c.width, 4);
        campo->Name = QStringLiteral("ppDBText%1").arg(n);
        campo->DataPipeline = Q_Relatorio;
        campo->DataField = QString::fromLatin1(c.field);
        campo->Font.setPointSize(8);
    }
    // The description, the last and long one, wraps and the line grows to show it all.
    campo->WordWrap = true;
    campo->AutoStretch = true;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(TObject* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    // Both ends of the period are the server's current date, not the workstation's.
    sPeriodoContabil = FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataHoraServidor()) + QStringLiteral(" a ") +
                       FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataHoraServidor());
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(TObject* Sender) {
    TF_Single_Form5::FormShow(Sender);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(report::Report*) {
    // The labels are filled here because the report is built in the constructor, before FormCreate
    // has set these texts.
    pplbEmpresa->Caption = sEmpresaContabil;
    pplbPeriodo->Caption = sPeriodoContabil;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(TObject*) {
    // Set on each click, so the print does not depend on an earlier device choice.
    Relatorio->DeviceType = QStringLiteral("Printer");
    Relatorio->Print();
}
