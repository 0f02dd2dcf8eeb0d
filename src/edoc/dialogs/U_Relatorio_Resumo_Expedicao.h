#pragma once

// The shipment summary of the selected romaneios of the loading list: quantities and weights
// per product, boxes ("Caixa") and pieces ("Peça") apart, with the part of them under
// restriction, and on request per product line. The loading list creates, runs and frees it.

#include "framework/U_Relatorio_Default.h"

class TQuery;

class TF_Relatorio_Resumo_Expedicao : public TF_Relatorio_Default {
public:
    explicit TF_Relatorio_Resumo_Expedicao(TComponent* owner = nullptr);
    ~TF_Relatorio_Resumo_Expedicao() override;
    QString ClassName() const override { return QStringLiteral("TF_Relatorio_Resumo_Expedicao"); }

    TQuery* Q_ProdutoCaixa = nullptr;
    TQuery* Q_ProdutoPeca = nullptr;
    TQuery* Q_LinhaCaixa = nullptr;
    TQuery* Q_LinhaPeca = nullptr;

    TQRBand* QRBandTitulo = nullptr;
    TQRMemo* QRMemoRomaneios = nullptr;
    TQRBand* QRBand6 = nullptr;  // the (empty) detail
    TQRBand* QRBand8 = nullptr;  // box header
    TQRBand* QRBandCaixaRodape = nullptr;
    TQRBand* QRBandPecaRodape = nullptr;
    TQRBand* QRChildBand1 = nullptr;  // products' grand total
    TQRBand* QRBandLinhaCaixaRodape = nullptr;
    TQRBand* QRBandLinhaPecaRodape = nullptr;
    TQRBand* QRChildBand2 = nullptr;  // lines' grand total

    // Filters and opens the queries for the romaneios (numbers joined by ","), attaches the
    // grand totals, then previews or prints with the copies on the printer given.
    // Raises when the list holds anything but romaneio numbers.
    void Executa(const QString& romaneios, bool resumoLinha, bool visualiza, const QString& impressora = QString(),
                 int copias = 1);

    // The romaneio list as it goes into the queries: numbers only.
    static QString validaRomaneios(const QString& romaneios);

private:
    QList<TQuery*> abertas_;
    QList<TQRBand*> bandasLinha_;
    QList<QPair<TQRBand*, TQuery*>> linhasDados_;
};

extern TF_Relatorio_Resumo_Expedicao* F_Relatorio_Resumo_Expedicao;
