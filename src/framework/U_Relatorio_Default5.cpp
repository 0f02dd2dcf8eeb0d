#include "U_Relatorio_Default5.h"

#include <memory>

#include <QPixmap>

#include "RelatorioItens.h"
#include "U_KEVRA.h"
#include "U_Preview.h"

using namespace relatorio;

void CarregaLogotipo(TQRImage* imagem) {
    if (!imagem->Visible || imagem->Tag != 0)
        return;
    imagem->Tag = 1;
    try {
        std::unique_ptr<QPixmap> logo(LogotipoEmpresa());
        if (logo)
            imagem->Image = logo->toImage();
    } catch (...) {
    }
}

TF_Relatorio_Default5::TF_Relatorio_Default5(TComponent* owner) : TQuickRep(owner) {
    Name = QStringLiteral("F_Relatorio_Default5");
    configuraPagina(this);
    const Cabecalho cabecalho = criaCabecalho(this, "QRShape2");
    QRBand2 = cabecalho.banda;
    QRLabel1 = cabecalho.titulo;
    QRImage1 = cabecalho.logo;
    QRShape2 = cabecalho.linha;
    const Rodape rodape = criaRodape(this, "ShapeRodape", QStringLiteral(" KEVRA - Sistemas Corporativos"));
    QRBand4 = rodape.banda;
    ShapeRodape = rodape.linha;
    QRLabel4 = rodape.sistema;
    QRLabel4->AlignToBand = true;
    QRLabel5 = rodape.emissao;
    QRSysData1 = rodape.data;
    QRLabel6 = rodape.pagina;
    QRSysData2 = rodape.numero;

    BeforePrint = [this](report::Report* sender) { QuickRepBeforePrint(sender); };
    QRBand2->BeforePrint = [this](report::Band* sender, bool& printBand) { QRBand2BeforePrint(sender, printBand); };
    InstalaVisualizacaoRelatorios();
}

void TF_Relatorio_Default5::QuickRepBeforePrint(report::Report*) { CarregaLogotipo(QRImage1); }

void TF_Relatorio_Default5::QRBand2BeforePrint(report::Band*, bool&) { CarregaLogotipo(QRImage1); }

void TF_Relatorio_Default5::Preview() { VisualizaRelatorio(*this, TF_Preview::ZoomInicial::PaginaInteira); }
