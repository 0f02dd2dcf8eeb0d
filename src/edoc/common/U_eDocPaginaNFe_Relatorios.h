#pragma once

// The reports of the NF-e pages: the delivery receipt of the selected notes, the DANFE
// conference report of the notes that are not yet valid documents, the return vouchers and the
// pallet voucher of a note, the listing of receipts still pending. The form owns one of these from the first print on:
// the queries, pipelines and reports are made once and each logo is loaded once per form.

#include <QList>
#include <QString>

#include "platform/rtl/TComponent.h"

class TDataSource;
class TF_eDocCentro;
class TQuery;
class TppDBPipeline;
class TppReport;
namespace report {
class Label;
class Memo;
class Picture;
}  // namespace report

class TRelatoriosNFe : public TComponent {
public:
    explicit TRelatoriosNFe(TF_eDocCentro* form);

    static const QString kNome;
    // The lines of items on each page of a delivery receipt.
    static constexpr int kLinhasComprovante = 13;

    // Delivery receipts: one row of Q_ComprovanteQuebra per page and copy of each selected note
    // (key 1); the page's items, the note's titles and totals, and the traceability of the
    // orders printed (key 13).
    TQuery* Q_ComprovanteQuebra = nullptr;
    TQuery* Q_Comprovante = nullptr;
    TQuery* Q_ComprovanteTitulos = nullptr;
    TQuery* Q_ComprovanteTotal = nullptr;
    TQuery* Q_ComprovanteRastreabilidade = nullptr;
    TppDBPipeline* ppDBComprovanteQuebra = nullptr;
    TppDBPipeline* ppDBRastreabilidade = nullptr;
    TppReport* ppComprovante = nullptr;
    report::Picture* ppImageComprovante = nullptr;
    report::Picture* ppImageRastreabilidade = nullptr;
    report::Label* ppLabelVia = nullptr;
    report::Label* ppLabelPagina = nullptr;
    report::Label* ppLabelTotais = nullptr;
    report::Label* ppLabelContinua = nullptr;
    report::Label* ppLabelRecibo = nullptr;
    report::Memo* ppMemoTitulos = nullptr;
    // Whether the payment receipt is printed under the totals (the sales setting, when the
    // orders have no traceability to show).
    bool imprimeRecibo = false;
    // The orders already put under key 13 by this print.
    QList<double> pedidosRastreados;

    // DANFE conference report over Q_DanfeConferencia (notes under key 5), with each note's
    // items and instalments.
    TQuery* Q_DanfeConferencia = nullptr;
    TQuery* Q_DanfeConferenciaItem = nullptr;
    TQuery* Q_DanfeConferenciaFatura = nullptr;
    TppDBPipeline* ppDanfe = nullptr;
    TppDBPipeline* ppItem = nullptr;
    TppDBPipeline* ppFatura = nullptr;
    TppReport* Relatorio = nullptr;
    report::Picture* ppImage2 = nullptr;
    report::Label* ppLabelTitulo1 = nullptr;
    report::Label* ppLabelTitulo2 = nullptr;
    report::Label* ppLabelTitulo3 = nullptr;

    // Return vouchers and the pallet voucher of a note.
    TQuery* QVoucher = nullptr;
    TppDBPipeline* ppDBVoucher = nullptr;
    TppReport* ppVoucher = nullptr;
    report::Picture* ppImage7 = nullptr;
    TQuery* Q_ValePallet = nullptr;
    TppDBPipeline* ppDBValePallet = nullptr;
    TppReport* ValePallet = nullptr;
    report::Picture* ppImage9 = nullptr;

    // The listing of the notes whose receipts have not come back, for the customers of the loads
    // under key 14 ("Relação de Canhotos").
    TQuery* Q_Relatorio = nullptr;
    TppDBPipeline* ppDBRelatorio = nullptr;
    TppReport* ppRelatorio = nullptr;
    report::Picture* ppImage3 = nullptr;
    // Previewed when the company lists them and there is any.
    void imprimirCanhotosPendentes();

    // Print-time handlers.
    void ppDetailBand8BeforePrint();
    void ppSummaryBand5BeforePrint(bool& imprimir);
    void RelatorioBeforePrint();
    void ppDetailBand2BeforePrint();
    void ppGroupHeaderBand2BeforePrint();
    void ppVoucherBeforePrint();
    void ValePalletBeforePrint();
    void ppRelatorioBeforePrint();

    // The company's logo into the image, once: only while it is visible and its tag is 0; a
    // failure leaves the report without it.
    static void carregarLogotipo(report::Picture* imagem);

private:
    void criarComprovante();
    void criarConferencia(bool comComplemento);
    void criarVouchers();
    void criarCanhotosPendentes();
    TF_eDocCentro* form_;
};
