#pragma once

// The driver-inclusion event of one authorised manifest: drivers added here (ORIGEM 'E') stay
// pending until the authority registers their inclusion event, sent for each of them through
// a free-standing MDF-e component configured for the manifest's company and carrier.

#include <QString>

#include "framework/C_DetailGrid5.h"
#include "platform/vcl/Colors.h"

class TDataSource;
class TGroupBox;
class TLabel;
class TPanel;
class TQuery;
class TRichEdit;
class TSpeedButton;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBTableView;
class TF_InformacoesCondutorDetalhe;

class TF_InformacoesCondutor : public TF_DetailGrid5 {
public:
    explicit TF_InformacoesCondutor(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_InformacoesCondutor"); }

    int vIdMDFe = 0;
    int vCodigoEmpresa = 0;

    TPanel* pnlCabecalho = nullptr;
    TLabel* lblDocumento = nullptr;
    TLabel* lblTextDocumento = nullptr;
    TLabel* lblSerie = nullptr;
    TLabel* lblTextSerie = nullptr;
    TLabel* lblTipoEmitente = nullptr;
    TLabel* lblTextTipoEmitente = nullptr;
    TLabel* lblEmitente = nullptr;
    TLabel* lblTextEmitente = nullptr;
    TLabel* lblPlaca = nullptr;
    TLabel* lblTextPlaca = nullptr;

    TQuery* qryCondutor = nullptr;
    TUpdateSQL* updCondutor = nullptr;
    TDataSource* dsCondutor = nullptr;
    TQuery* qryTransmitirCondutor = nullptr;
    TQuery* qryDHEvento = nullptr;

    TPanel* pnlCondutor = nullptr;
    TcxGrid* grdCondutor = nullptr;
    TcxGridDBTableView* viewCondutor = nullptr;
    TSpeedButton* btnIncluir = nullptr;
    TSpeedButton* btnExcluir = nullptr;
    TPanel* pnlLegenda = nullptr;
    TPanel* pnlTransmissaoConcluida = nullptr;
    TLabel* lblTransmissaoConcluida = nullptr;
    TPanel* pnlTransmissaoPendente = nullptr;
    TLabel* lblTransmissaoPendente = nullptr;
    TGroupBox* gbProgresso = nullptr;
    TRichEdit* redtProgresso = nullptr;

    TF_InformacoesCondutorDetalhe* F_InformacoesCondutorDetalhe = nullptr;

    void exibirLog(const QString& texto, TColor cor);
    static QString LeTagXML(const QString& tag, const QString& xml);

    void FormShow(TObject* Sender) override;
    void B_NovoClick(TObject* Sender) override;
    void btnIncluirClick(TObject* Sender);
    void btnExcluirClick(TObject* Sender);
    void qryCondutorAfterInsert();
    void viewCondutorCustomDrawCell(int record, bool selected, TColor& fontColor, TColor& color);

private:
    void abrirCondutores();
    // Applies the screen's permissions, and keeps "&Transmitir" off while a run goes on.
    void habilitarAcoes();
    bool transmitindo_ = false;
};

extern TF_InformacoesCondutor* F_InformacoesCondutor;
