#pragma once

// The NF-e issued in EPEC contingency that still wait for their authorisation: the list of the
// centre's company, their ticks, and the batch that resolves the ticked ones through the centre
// that opened the dialog (its resolve, its log), optionally regenerating each note first.

#include <functional>

#include <QSet>

#include "framework/C_DetailGrid5.h"
#include "platform/vcl/Colors.h"

class TDataSet;
class TDataSource;
class TGroupBox;
class TLabel;
class TRichEdit;
class TSpeedButton;
class TcxGrid;
class TcxGridDBTableView;
class TcxGridDBColumn;

class TF_eDocContingenciaEPEC : public TF_DetailGrid5 {
public:
    // resolver: the centre's resolve of a list of notes; progressoCentro: the centre's log;
    // selecaoCentro: the centre's selection of the notes listed under key 1, read again before
    // the centre resolves.
    TF_eDocContingenciaEPEC(TComponent* owner, double codigoEmpresa, std::function<void(TQuery*)> resolver,
                            TRichEdit* progressoCentro, TQuery* selecaoCentro = nullptr);
    QString ClassName() const override { return QStringLiteral("TF_eDocContingenciaEPEC"); }

    TQuery* Q_Nota = nullptr;
    TDataSource* DS_Nota = nullptr;
    TcxGrid* cxGridNFe = nullptr;
    TcxGridDBTableView* cxGridNFeDBTableView1 = nullptr;
    TcxGridDBColumn* cxGridNFeSEL = nullptr;
    TLabel* lblTransmQTD = nullptr;
    TLabel* lblAutorizadosQTD = nullptr;
    TLabel* lblErrosQTD = nullptr;
    TGroupBox* GroupBoxProgresso = nullptr;
    TRichEdit* RichProgresso = nullptr;
    TSpeedButton* b_Resolver = nullptr;
    TSpeedButton* b_localiza = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TSpeedButton* SpeedButton2 = nullptr;
    TSpeedButton* b_SelecionarTodos = nullptr;
    TSpeedButton* b_DesmarcarTodos = nullptr;
    TSpeedButton* b_InverterSelecao = nullptr;
    TSpeedButton* btnExportaRomaneioExcel = nullptr;

    bool vEnviandoSefaz = false;
    int qtdEnvio = 0;

    void FormCreate(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void B_GravaClick(TObject* Sender) override;
    void b_ResolverClick(TObject* Sender);
    void b_localizaClick(TObject* Sender);
    void B_SairClick(TObject* Sender) override;
    void b_SelecionarTodosClick(TObject* Sender);
    void b_DesmarcarTodosClick(TObject* Sender);
    void b_InverterSelecaoClick(TObject* Sender);
    void Q_NotaAfterOpen(TDataSet* DataSet);
    void Q_NotaAfterScroll(TDataSet* DataSet);
    void btnExportaRomaneioExcelClick(TObject* Sender);

private:
    void processar(bool regerar);
    void regerarNota(double id_nota_fiscal);
    void marcar(const std::function<int(int)>& valor);
    void progresso(const QString& texto, TColor cor);
    int total();

    double codigoEmpresa_ = 0;
    std::function<void(TQuery*)> resolver_;
    TRichEdit* progressoCentro_ = nullptr;
    TQuery* centroSelecionada_ = nullptr;
    QSet<double> enviadas_;
};

extern TF_eDocContingenciaEPEC* F_eDocContingenciaEPEC;
