/*
 * Lays out a banded report's page, header and footer with the shared helpers, then leaves the logo
 * and the preview to the functions it shares with the other report base.
 */
#include "framework/U_Relatorio_Default.h"

#include "framework/RelatorioItens.h"
#include "framework/U_Relatorio_Default5.h"

using namespace relatorio;

TF_Relatorio_Default::TF_Relatorio_Default(TComponent* owner) : TQuickRep(owner) {
    Name = QStringLiteral("F_Relatorio_Default");
    configuraPagina(this);
    const Cabecalho cabecalho = criaCabecalho(this, "QRShape1");
    QRBand2 = cabecalho.banda;
    QRImage1 = cabecalho.logo;
    QRLabel1 = cabecalho.titulo;
    QRShape1 = cabecalho.linha;
    const Rodape rodape = criaRodape(this, "QRShape2", QStringLiteral("KEVRA - Sistemas Corporativos"));
    QRBand4 = rodape.banda;
    QRShape2 = rodape.linha;
    QRLabel4 = rodape.sistema;
    QRLabel5 = rodape.emissao;
    QRSysData1 = rodape.data;
    QRLabel6 = rodape.pagina;
    QRSysData2 = rodape.numero;

    BeforePrint = [this](report::Report* sender) { QuickRepBeforePrint(sender); };
    ConfiguraVisualizacaoPropria(this);
}

void TF_Relatorio_Default::QuickRepBeforePrint(report::Report*) {
    // The logo is loaded at print time and not in the constructor, so code that runs after
    // construction can still hide the image first.
    CarregaLogotipo(QRImage1);
}

void TF_Relatorio_Default::Preview() {
    VisualizaRelatorioProprio(*this);
}
