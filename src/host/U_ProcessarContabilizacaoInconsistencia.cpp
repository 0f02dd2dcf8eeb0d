#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "FormParts.h"
#include "SysUtils.h"
#include "TDataSource.h"
#include "TQuery.h"
#include "TSpeedButton.h"
#include "TcxGrid.h"
#include "TcxGridDBColumn.h"
#include "TcxGridDBTableView.h"
#include "U_KEVRA.h"

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;
std::function<void(TF_ProcessarContabilizacaoInconsistencia&)> TF_ProcessarContabilizacaoInconsistencia::ImprimeRelatorio;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(TComponent* owner)
    : TF_Single_Form5(owner) {
    Name = QStringLiteral("F_ProcessarContabilizacaoInconsistencia");
    setCaption(QStringLiteral("Inconsistências Contábeis"));
    setClientSize(885, 560);
    Q_Inconsistencia = new TQuery(this);
    Q_Inconsistencia->Name = QStringLiteral("Q_Inconsistencia");
    Q_Inconsistencia->DatabaseName = QStringLiteral("Data_Base");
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
    const struct {
        const char* caption;
        const char* field;
    } colunas[] = {{"Empresa", "CODIGO_EMPRESA"}, {"Data", "DATA"},           {"Chave", "CHAVE"},
                   {"Espécie", "ESPECIE"},        {"Documento", "DOCUMENTO"}, {"Descrição", "DESCRICAO"}};
    for (const auto& c : colunas) {
        TcxGridDBColumn* col = cxGrid1DBTableView1->CreateColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
        col->HeaderAlignment = taCenter;
    }
    TcxGridDBColumn* empresa = cxGrid1DBTableView1->Column(0);
    empresa->FooterKind = skCount;
    empresa->FooterFormat = QStringLiteral("Total:,0");
    cxGrid1DBTableView1->setFooterVisible(true);
    B_Imprime = framework::addButton(this, ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                     QStringLiteral("Imprimir o relatório"));
    B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(TObject* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    sPeriodoContabil = FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataHoraServidor()) + QStringLiteral(" a ") +
                       FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataHoraServidor());
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(TObject* Sender) {
    TF_Single_Form5::FormShow(Sender);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(TObject*) {
    if (ImprimeRelatorio)
        ImprimeRelatorio(*this);
}
