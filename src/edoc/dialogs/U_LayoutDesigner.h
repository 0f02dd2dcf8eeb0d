#pragma once

// The layout designer ("Gerador de Relatórios"): edits a report of the report engine on the
// screen. A band list with heights; a canvas in millimetres with zoom where labels, data
// texts, memos, images, lines, shapes and bar codes are placed, moved and resized with the
// mouse or the arrow keys (Shift resizes) on a 0.5 mm grid; a property panel; the fields of
// the pipelines (a double click places a data text); a live preview of the data the caller
// prepares for an invoice id; undo and redo; a template file may be opened or saved.
// Sub-reports are shown, not edited. Whoever opens it decides on close (OnClose) what
// becomes of the changes (Modified).

#include <functional>

#include <QByteArray>
#include <QList>
#include <QStack>
#include <QWidget>

#include "platform/vcl/TForm.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QTreeWidget;
class TSpeedButton;

namespace report {
class Band;
class Item;
class Pipeline;
class PreviewWidget;
class Report;
}  // namespace report

class TF_LayoutDesigner;

// The canvas: the bands one under the other, each under a strip with its name.
class LayoutDesignCanvas : public QWidget {
public:
    explicit LayoutDesignCanvas(TF_LayoutDesigner* designer);

    static constexpr int kFaixa = 16;  // pixels of each band's name strip
    // Pixels per millimetre at the current zoom.
    double pixelsPorMm() const;
    // The component's box on the canvas, in pixels.
    QRectF caixa(const report::Item* item) const;
    // The band's drawing area on the canvas, in pixels.
    QRectF area(const report::Band* band) const;
    void atualiza();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TF_LayoutDesigner* d_;
    enum class Arrasto { Nenhum, Move, Redimensiona } arrasto_ = Arrasto::Nenhum;
    QPointF inicio_;
    QRectF original_;  // the item's Left, Top, Width, Height (mm) when the drag began
    bool arrastou_ = false;
};

class TF_LayoutDesigner : public TForm {
public:
    explicit TF_LayoutDesigner(TComponent* owner);
    ~TF_LayoutDesigner() override;
    QString ClassName() const override { return QStringLiteral("TF_LayoutDesigner"); }

    TSpeedButton* B_Label = nullptr;
    TSpeedButton* B_DBText = nullptr;
    TSpeedButton* B_Memo = nullptr;
    TSpeedButton* B_Imagem = nullptr;
    TSpeedButton* B_Linha = nullptr;
    TSpeedButton* B_Forma = nullptr;
    TSpeedButton* B_CodigoBarras = nullptr;
    TSpeedButton* B_Excluir = nullptr;
    TSpeedButton* B_Desfazer = nullptr;
    TSpeedButton* B_Refazer = nullptr;
    TSpeedButton* B_AbrirArquivo = nullptr;
    TSpeedButton* B_SalvarArquivo = nullptr;
    TSpeedButton* B_Visualizar = nullptr;
    TSpeedButton* B_Fechar = nullptr;
    QComboBox* CB_Zoom = nullptr;
    QListWidget* LB_Bandas = nullptr;
    QDoubleSpinBox* SE_AlturaBanda = nullptr;
    QTreeWidget* TV_Campos = nullptr;
    QLineEdit* E_Nome = nullptr;
    QLineEdit* E_Caption = nullptr;
    QComboBox* CB_Pipeline = nullptr;
    QComboBox* CB_Campo = nullptr;
    QLineEdit* E_Fonte = nullptr;
    QDoubleSpinBox* SE_TamanhoFonte = nullptr;
    QCheckBox* CK_Negrito = nullptr;
    QCheckBox* CK_Italico = nullptr;
    QComboBox* CB_Alinhamento = nullptr;
    QLineEdit* E_Mascara = nullptr;
    QComboBox* CB_TipoCodigo = nullptr;
    QDoubleSpinBox* SE_Esquerda = nullptr;
    QDoubleSpinBox* SE_Topo = nullptr;
    QDoubleSpinBox* SE_Largura = nullptr;
    QDoubleSpinBox* SE_Altura = nullptr;
    QLineEdit* E_Nota = nullptr;
    QScrollArea* SB_Canvas = nullptr;
    LayoutDesignCanvas* Canvas = nullptr;
    report::PreviewWidget* Preview = nullptr;

    // Gives the designer its report and the pipelines its components may read.
    void Abre(report::Report* report, const QList<report::Pipeline*>& pipelines);
    report::Report* Relatorio() const { return report_; }
    const QList<report::Pipeline*>& Pipelines() const { return pipelines_; }

    // Changed since opened, or since the last setModified(false).
    bool Modified() const;
    void setModified(bool modified);

    // Called before each preview with the invoice id typed in E_Nota, so the caller can set
    // its queries' parameters.
    std::function<void(int idNota)> PreparaDados;

    report::Item* Selecionado() const { return selecionado_; }
    report::Band* BandaAtual() const { return banda_; }
    void Seleciona(report::Item* item);
    void SelecionaBanda(report::Band* band);
    // A new component of the kind ("label", "dbText", "memo", "image", "line", "shape",
    // "barcode") at the top left of the current band; nullptr without a band.
    report::Item* Adiciona(const QString& tipo);
    // Moves or resizes the selected component by millimetres, on the grid.
    void Move(double dxMm, double dyMm);
    void Redimensiona(double dwMm, double dhMm);
    void Exclui();
    void Desfazer();
    void Refazer();
    bool PodeDesfazer() const { return !desfazer_.isEmpty(); }
    bool PodeRefazer() const { return !refazer_.isEmpty(); }
    // Replaces the layout by a template file; raises on a malformed file (nothing changes).
    void AbreArquivo(const QString& fileName);
    void SalvaArquivo(const QString& fileName);
    // Prepares the report on the invoice in E_Nota and shows its pages.
    void AtualizaPreview();
    int ZoomPercent() const { return zoom_; }
    void setZoomPercent(int percent);

    // The units of the report's geometry in millimetres.
    double mmPorUnidade() const;
    static double grade(double mm);

    // Before a change: keeps the layout to go back to. After it: shows it and the preview.
    void antesDeMudar();
    void depoisDeMudar();

private:
    void B_AbrirArquivoClick(TObject* Sender);
    void B_SalvarArquivoClick(TObject* Sender);
    QByteArray modelo() const;
    void restaura(const QByteArray& json);
    void nomeiaComponentes();
    QString novoNome(const QString& base) const;
    void preencheBandas();
    void preencheCampos();
    void preencheCamposDoPipeline();
    void mostraPropriedades();
    void aplicaPropriedades();
    report::Pipeline* pipeline(const QString& name) const;

    report::Report* report_ = nullptr;
    QList<report::Pipeline*> pipelines_;
    report::Item* selecionado_ = nullptr;
    report::Band* banda_ = nullptr;
    QByteArray base_;
    QStack<QByteArray> desfazer_;
    QStack<QByteArray> refazer_;
    int zoom_ = 100;
    bool mostrando_ = false;
};
