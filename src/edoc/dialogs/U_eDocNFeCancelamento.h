#pragma once

// The cancellation-reasons dialog of the native centre (NF-e, CT-e and MDF-e). It asks the
// justification and, for notes whose orders were shipped box by box with a reader and when
// the cancellation starts from the romaneio page, the commercial motive with what it needs
// (a closed physical reception, or a destination order and the transfer of the shipped
// boxes to it). It reports through the callback it is given: once on OK (vCancelar true)
// and once more when it is destroyed (vCancelar false, vReimprime 0), so a caller must copy
// the answer before it frees the dialog. Transfers started here are undone when the dialog
// is left without OK.

#include <functional>

#include <QHash>
#include <QString>

#include "framework/C_Form5.h"
#include "platform/vcl/Events.h"

class TCheckBox;
class TDataSource;
class TEdit;
class TGroupBox;
class TImageList;
class TLabel;
class TMemo;
class TPanel;
class TQuery;
class TRadioButton;
class TSpeedButton;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

// The shipped-goods transfer between a note's order and a destination order, which the
// dialog drives for a re-invoicing. Made per use with the dialog as owner and freed after it.
class ITransferenciaExpedicao {
public:
    // Freed with delete by the dialog that asked for it.
    virtual ~ITransferenciaExpedicao() = default;
    virtual void SetarPedidoOrigemDestino(double pedidoOrigem, double pedidoDestino) = 0;
    virtual bool DesfazerTransferenciaPedidoOrigemDestino(double pedidoOrigem, double pedidoDestino) = 0;
    // True when every shipped box of the origin reached the destination.
    virtual bool vFinalizadaTransferencia() const = 0;
};
using TCriaTransferenciaExpedicao = std::function<ITransferenciaExpedicao*(TComponent* owner)>;

class TF_eDocNFeCancelamento : public TF_Single_Form5 {
public:
    TF_eDocNFeCancelamento(TComponent* AOwner, TQuery* Q_NFeSelecionada, TQuery* Q_ParametrosVendas,
                           bool pTabRomaneioVisible, TNotifyEvent pProcedure);
    ~TF_eDocNFeCancelamento() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocNFeCancelamento"); }

    // Tool bar: OK first, then the exit button (the base's B_Sair).
    TSpeedButton* btnOK = nullptr;
    TSpeedButton* SpeedButton3 = nullptr;

    TPanel* pnlJustificativa = nullptr;
    TLabel* Label1 = nullptr;
    TMemo* MemoJustificativaCancelamento = nullptr;

    TPanel* pnlMotivoCancelamento = nullptr;
    TLabel* lblMotivo = nullptr;
    TPanel* Panel1 = nullptr;
    TRadioButton* rdbDesistenciaVenda = nullptr;
    TRadioButton* rdbNovoFaturamento = nullptr;

    TPanel* pnlRecepcaoFisica = nullptr;
    TLabel* lblRecpFisica = nullptr;
    TEdit* edtRecepcaoFisica = nullptr;
    TSpeedButton* spBtnPesquisaRecepFisica = nullptr;

    TPanel* pnlPedidoDestino = nullptr;
    TLabel* lblPedidoDestino = nullptr;
    TEdit* edtPedidoDestino = nullptr;
    TSpeedButton* spBtnPesquisaPedidoDestino = nullptr;
    TSpeedButton* btnTranferenciaExpedicao = nullptr;

    TPanel* pnlRealizouTransferencia = nullptr;
    TCheckBox* ckbRealizaTransferencia = nullptr;

    TPanel* pnlDocumentosItensLeitor = nullptr;
    TGroupBox* grpBoxVariasNotasSelecionadas = nullptr;
    TDataSource* dtsDocumentosComLeitor = nullptr;
    TPanel* Panel2 = nullptr;
    // The grid shows its table view over dtsDocumentosComLeitor: several cells may be selected,
    // no row is added or deleted.
    TcxGrid* cxGrid2 = nullptr;
    TcxGridDBTableView* cxGrid2Level1NotasFat = nullptr;
    // The cells' buttons: the reception's look-up (an ellipsis), the destination's look-up (a
    // search glyph) and the row's transfer (a button column, its glyph from ImageList1).
    TcxGridDBColumn* cxGrid2Level1NotasFatNumeroDocumento = nullptr;
    TcxGridDBColumn* cxGrid2Level1NotasFatRecepcaoFisica = nullptr;
    TcxGridDBColumn* cxGrid2Level1NotasFatPedidoDestino = nullptr;
    TcxGridDBColumn* cxGrid2Level1NotasFatTranferenciaExpedicao = nullptr;
    TcxGridDBColumn* cxGrid2Level1NotasFatbotaoTranferenciaExpedicao = nullptr;
    TImageList* ImageList1 = nullptr;

    // Results and state, read by the callback.
    bool vCancelar = false;
    QString vMotivoCancelamento;
    int vRecepcaoFisica = 0;
    int vPedidoDestino = 0;
    int imprime = 0;
    int vReimprime = 0;
    bool vNotaFaturamento = false;
    bool vExigeRecepcaoFisicaDesistencia = false;
    bool vRecepcaoAutomatica = false;
    bool vVariosDocumentosComLeitor = false;
    int vQtdNfeSelecComLeitor = 0;

    // How the transfer form is made; unset, a transfer is refused with a message.
    static void setCriaTransferenciaExpedicao(TCriaTransferenciaExpedicao cria);

    // The reprint option of a document kind; it has no effect.
    void validaReimpressao(const QString& tipo);

    void validaJustificativa(const QString& justificativa);
    void ValidarRecepcaoFisica();
    void ValidaPedidoDestino();
    bool ValidaPedido(double vOrigem, double vDestino, double vOldDestino);

    void FormShow(TObject* Sender) override;
    void FormDestroy(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action);
    void SpeedButton3Click(TObject* Sender);
    void rdbDesistenciaVendaClick(TObject* Sender);
    void rdbNovoFaturamentoClick(TObject* Sender);
    void edtRecepcaoFisicaExit(TObject* Sender);
    void edtPedidoDestinoExit(TObject* Sender);
    void edtRecepcaoFisicaKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void edtPedidoDestinoKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void spBtnPesquisaRecepFisicaClick(TObject* Sender);
    void spBtnPesquisaPedidoDestinoClick(TObject* Sender);
    void btnTranferenciaExpedicaoClick(TObject* Sender);
    // The grid's cell buttons (the clicked row is the selection's current one) and Enter.
    void cxGrid2Level1NotasFatRecepcaoFisicaPropertiesButtonClick(TObject* Sender);
    void cxGrid2Level1NotasFatPedidoDestinoPropertiesButtonClick(TObject* Sender);
    void cxGrid2Level1NotasFatbotaoTranferenciaExpedicaoPropertiesButtonClick(TObject* Sender);
    void cxGrid2Level1NotasFatEditKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    // The selection's data changed while a reception is asked for.
    void dtsDocumentosComLeitorDataChange(TObject* Sender);

protected:
    // The reason letter and the two ids from the controls (an id that is not a number is 0).
    void carregaDadosCancelamento();
    // The centre's selection, shown filtered to the notes with reader items.
    TQuery* selecaoNotas() const { return vQ_NFeSelecionada; }
    bool queryOpen() const;

private:
    void verificaItensLeitor();
    void limpaDocumentosComLeitor();
    void configuraPaineis();
    void arrumaPaineis();
    void habilitaCamposMotivo();
    void habilitaTransferencia();
    void motiveChecks();
    bool validaTransferenciaConcluida();
    void transferirLinha(double pedidoOrigem, double pedidoDestino, bool& finalizada);
    QVariant pesquisar(const QString& sql, int defaultField);
    double valorLinha(const QString& campo) const;
    bool temCampo(const QString& campo) const;
    void limpaDestinoExpedido();
    bool desfazerTransferencias();
    bool desfazerTransferencia(double AOrigem, double ADestino);
    QString sqlPesquisaRecepcaoFisica() const;
    QString sqlPesquisaPedidoDestino() const;

    TQuery* vQ_NFeSelecionada;
    TQuery* vQ_ParametrosVendas;
    bool vTabRomaneioVisible;
    bool vExistePedidoItensLeitor = false;
    bool vConfirma = false;
    double oldPedido = 0;
    double newPedido = 0;
    // Per note (sequencial_nota): the destination its grid row held before the current edit.
    QHash<int, double> destinoAnteriorLinha_;
    bool mostrado_ = false;
    // The destruction report went out (through OnDestroy, or from the destructor when the form
    // is deleted directly).
    bool destruicaoInformada_ = false;
    void informaDestruicao();
    TNotifyEvent procedimento_;
};

extern TF_eDocNFeCancelamento* F_eDocNFeCancelamento;
