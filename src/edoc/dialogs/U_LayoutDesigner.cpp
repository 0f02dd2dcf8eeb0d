/*
 * Edits a report layout visually: a canvas paints the bands and their components to scale, and a
 * form around it adds, moves, binds, undoes and previews them. Report geometry is kept in the
 * report's own units and worked on here in millimetres, with mmPorUnidade converting between the
 * two. Abre must supply the report first. A change is bracketed by antesDeMudar, which stores the
 * serialized layout for undo, and depoisDeMudar, which refreshes lists, properties, canvas and
 * preview. Band and component selection is shared by the canvas and the panels, and mostrando_
 * keeps the panels' refills from being taken for user edits.
 */
#include "edoc/dialogs/U_LayoutDesigner.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/FormParts.h"
#include "platform/report/BarCode.h"
#include "platform/report/Band.h"
#include "platform/report/CalcText.h"
#include "platform/report/DataText.h"
#include "platform/report/Label.h"
#include "platform/report/Memo.h"
#include "platform/report/Picture.h"
#include "platform/report/Pipeline.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Region.h"
#include "platform/report/Report.h"
#include "platform/report/RichText.h"
#include "platform/report/Shape.h"
#include "platform/report/SubReport.h"
#include "platform/report/SysData.h"
#include "platform/report/TemplateReader.h"
#include "platform/report/TemplateWriter.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/vcl/TSpeedButton.h"

using report::Band;
using report::Item;

namespace {

// The step that positions and sizes are rounded to, and also the smallest width or height a
// component can be given here.
constexpr double kGrade = 0.5;  // mm
constexpr double kAlca = 6;     // pixels of the resize handle at a component's bottom right

// The literals are UTF-8 with accents, so callers convert the result with QString::fromUtf8 and
// not fromLatin1.
const char* nomeBanda(report::BandKind kind) {
    switch (kind) {
    case report::BandKind::Title: return "Título";
    case report::BandKind::PageHeader: return "Cabeçalho";
    case report::BandKind::ColumnHeader: return "Cabeçalho de Coluna";
    case report::BandKind::GroupHeader: return "Cabeçalho de Grupo";
    case report::BandKind::Detail: return "Detalhe";
    case report::BandKind::SubDetail: return "Sub-detalhe";
    case report::BandKind::GroupFooter: return "Rodapé de Grupo";
    case report::BandKind::Summary: return "Sumário";
    case report::BandKind::PageFooter: return "Rodapé";
    }
    // Reached only by a value outside the enumerators above; the caller then shows empty
    // parentheses after the band's name.
    return "";
}

// What the canvas writes inside a component's box.
QString rotuloDe(const Item* item) {
    // The first cast that succeeds decides the text. The properties panel allows for a DataText or
    // a Memo that is a Label as well, so the specific kinds are tested before Label. A field shows
    // as [field], or by its component name while no field is bound.
    if (auto* d = dynamic_cast<const report::DataText*>(item))
        return d->DataField.isEmpty() ? d->Name : QLatin1Char('[') + d->DataField + QLatin1Char(']');
    if (auto* m = dynamic_cast<const report::Memo*>(item))
        return m->Lines.join(QLatin1Char(' '));
    if (auto* s = dynamic_cast<const report::SysData*>(item))
        return QStringLiteral("<") + s->Name + QLatin1Char('>');
    if (auto* l = dynamic_cast<const report::Label*>(item))
        return l->Caption;
    if (auto* b = dynamic_cast<const report::BarCode*>(item))
        return QStringLiteral("||| ") + (b->DataField.isEmpty() ? b->Data : b->DataField);
    if (dynamic_cast<const report::SubReport*>(item))
        return QStringLiteral("Sub-relatório ") + item->Name;
    if (dynamic_cast<const report::RichText*>(item))
        return QStringLiteral("Texto formatado ") + item->Name;
    // Shapes, pictures and plain regions have no text; paintEvent skips the drawing of an empty
    // one.
    return QString();
}

// The component's top left in the band, in the report's units, through its regions.
QPointF origemNaBanda(const Item* item) {
    // Left and Top are relative to the direct parent, so each enclosing region's offset is added
    // until the parent is no region. A component at 2 in a region at 10 gives 12 in the band.
    QPointF p(item->Left, item->Top);
    for (auto* c = item->Parent(); c;) {
        auto* region = dynamic_cast<report::Region*>(c);
        if (!region)
            break;
        p += QPointF(region->Left, region->Top);
        c = region->Parent();
    }
    return p;
}

// Climbs through nested regions to the band that holds the component. The result is null when the
// chain ends, or meets a parent that is neither band nor region, and callers must check for it.
Band* bandaDe(const Item* item) {
    for (auto* c = item->Parent(); c;) {
        if (auto* band = dynamic_cast<Band*>(c))
            return band;
        auto* region = dynamic_cast<report::Region*>(c);
        c = region ? region->Parent() : nullptr;
    }
    return nullptr;
}

// Every component of the band, regions' contents after their region (drawing order).
void coleta(const QList<Item*>& items, QList<Item*>& out) {
    // A region comes before its contents. Painting runs forward, so contents lie over their
    // region; hit testing and deletion run backward and meet the contents first.
    for (Item* item : items) {
        out << item;
        if (auto* region = dynamic_cast<report::Region*>(item))
            coleta(region->Items(), out);
    }
}

// Builds a box for millimetres or points that cannot hold a negative value and keeps one decimal,
// which is enough to show the half-millimetre steps exactly.
QDoubleSpinBox* numero(QWidget* parent, double max, double passo = kGrade) {
    auto* s = new QDoubleSpinBox(parent);
    s->setDecimals(1);
    s->setRange(0, max);
    s->setSingleStep(passo);
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------

LayoutDesignCanvas::LayoutDesignCanvas(TF_LayoutDesigner* designer) : QWidget(nullptr), d_(designer) {
    setObjectName(QStringLiteral("Canvas"));
    // Lets the canvas hold the keyboard focus, without which the arrow and Delete keys would not
    // reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Move events come only while a button is held, which is all that dragging needs.
    setMouseTracking(false);
    setAutoFillBackground(true);
}

// Screen scale at 96 pixels per inch: 100% gives 96 / 25.4, about 3.78 pixels per mm, and 200%
// gives about 7.56. Multiply by mmPorUnidade as well when starting from report units.
double LayoutDesignCanvas::pixelsPorMm() const {
    return d_->ZoomPercent() / 100.0 * 96.0 / 25.4;
}

// The band's white area in canvas pixels, without the title strip above it. Bands are stacked in
// report order, each taking a strip of kFaixa plus its height, so the second band's area starts at
// two strips plus the first band's height. The result is a null rectangle without a report or for
// a band the report does not hold.
QRectF LayoutDesignCanvas::area(const Band* band) const {
    const report::Report* r = d_->Relatorio();
    if (!r)
        return {};
    const double k = pixelsPorMm() * d_->mmPorUnidade();
    const double largura = r->BandWidth() * k;
    double y = 0;
    for (const Band* b : r->Bands()) {
        y += kFaixa;
        // A band of zero height still gets one pixel. Painting, hit testing and the canvas size
        // all come from this method, so they agree on the stacking.
        const double altura = std::max(1.0, b->Height * k);
        if (b == band)
            return QRectF(0, y, largura, altura);
        y += altura;
    }
    return {};
}

// The component's rectangle in canvas pixels: its origin in the band, scaled, on top of the band's
// own place. It is null for a component that is in no band.
QRectF LayoutDesignCanvas::caixa(const Item* item) const {
    const Band* band = bandaDe(item);
    if (!band)
        return {};
    const double k = pixelsPorMm() * d_->mmPorUnidade();
    const QRectF a = area(band);
    const QPointF o = origemNaBanda(item);
    return QRectF(a.left() + o.x() * k, a.top() + o.y() * k, item->Width * k, item->Height * k);
}

// Fits the canvas to the last band's right and bottom edges, plus one pixel so the border lines
// are not cut off. The scroll area does not resize the canvas, so this must run whenever zoom,
// band heights or the set of bands change; a plain repaint would keep the old scroll range.
void LayoutDesignCanvas::atualiza() {
    const report::Report* r = d_->Relatorio();
    QSize tamanho(200, 100);
    if (r && !r->Bands().isEmpty()) {
        const QRectF ultima = area(r->Bands().last());
        tamanho = QSize(int(std::ceil(ultima.right())) + 1, int(std::ceil(ultima.bottom())) + 1);
    }
    resize(tamanho);
    setMinimumSize(tamanho);
    update();
}

void LayoutDesignCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xe0, 0xe0, 0xe0));
    const report::Report* r = d_->Relatorio();
    if (!r)
        return;
    const double k = pixelsPorMm() * d_->mmPorUnidade();
    for (const Band* band : r->Bands()) {
        const QRectF a = area(band);
        // The title strip lies just above the area, in the space that area() leaves free for it.
        const QRectF faixa(a.left(), a.top() - kFaixa, a.width(), kFaixa);
        p.fillRect(faixa, band == d_->BandaAtual() ? QColor(0x9f, 0xc5, 0xe8) : QColor(0xc8, 0xc8, 0xc8));
        p.setPen(Qt::black);
        p.drawText(faixa.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("%1 (%2)").arg(band->Name, QString::fromUtf8(nomeBanda(band->Kind))));
        p.fillRect(a, Qt::white);
        // The grid every 5 mm.
        p.setPen(QColor(0xee, 0xee, 0xee));
        // Taken from pixelsPorMm alone, because the step is already in millimetres: about 18.9
        // pixels at 100%.
        const double passo = 5 * pixelsPorMm();
        for (double x = a.left(); x < a.right(); x += passo)
            p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
        QList<Item*> items;
        coleta(band->Items(), items);
        // Later components are painted over earlier ones, the order that mousePressEvent walks
        // backward to find the one on top.
        for (const Item* item : items) {
            const QRectF c = caixa(item);
            // A picture without a loaded image, such as one filled from data at print time, shows
            // only the outline drawn further down.
            if (auto* pic = dynamic_cast<const report::Picture*>(item); pic && !pic->Image.isNull())
                p.drawImage(c, pic->Image);
            if (auto* shape = dynamic_cast<const report::Shape*>(item)) {
                p.setPen(QPen(shape->PenColor, std::max(1.0, shape->PenWidth * k * 25.4 / 72)));
                switch (shape->Kind) {
                case report::ShapeKind::TopLine: p.drawLine(c.topLeft(), c.topRight()); break;
                case report::ShapeKind::BottomLine: p.drawLine(c.bottomLeft(), c.bottomRight()); break;
                case report::ShapeKind::HorLine:
                    p.drawLine(QPointF(c.left(), c.center().y()), QPointF(c.right(), c.center().y()));
                    break;
                case report::ShapeKind::VertLine:
                    p.drawLine(QPointF(c.center().x(), c.top()), QPointF(c.center().x(), c.bottom()));
                    break;
                case report::ShapeKind::Ellipse: p.drawEllipse(c); break;
                default: p.drawRect(c); break;
                }
            }
            const QString texto = rotuloDe(item);
            if (!texto.isEmpty()) {
                QFont fonte = font();
                if (auto* l = dynamic_cast<const report::Label*>(item)) {
                    fonte = l->Font;
                    // The text follows the zoom as the boxes do: 12 points at 150% is drawn at 18.
                    // A font sized in pixels reports a point size of -1 and is left as it is.
                    if (l->Font.pointSizeF() > 0)
                        fonte.setPointSizeF(l->Font.pointSizeF() * d_->ZoomPercent() / 100.0);
                }
                p.setFont(fonte);
                p.setPen(Qt::black);
                p.drawText(c, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texto);
            }
            // Every component gets an outline, so that empty ones can be seen and clicked. The
            // selected one is solid blue and carries the resize handle, painted last so its own
            // content does not hide it.
            p.setPen(QPen(item == d_->Selecionado() ? QColor(Qt::blue) : QColor(0xa0, 0xa0, 0xa0), 1,
                          item == d_->Selecionado() ? Qt::SolidLine : Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(c);
            if (item == d_->Selecionado())
                p.fillRect(QRectF(c.right() - kAlca, c.bottom() - kAlca, kAlca, kAlca), Qt::blue);
        }
    }
}

// Chooses what a click selects and whether a following drag moves or resizes it. Nothing in the
// layout is changed here; the undo snapshot waits for the first real movement.
void LayoutDesignCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const report::Report* r = d_->Relatorio();
    if (!r || event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    for (Band* band : r->Bands()) {
        const QRectF a = area(band);
        // The title strip counts as part of its band, so a click on it selects the band.
        const QRectF inteira = a.adjusted(0, -kFaixa, 0, 0);
        if (!inteira.contains(at))
            continue;
        QList<Item*> items;
        coleta(band->Items(), items);
        // Backward through the drawing order, so that the component on top wins and a region's
        // contents win over the region.
        for (auto it = items.crbegin(); it != items.crend(); ++it) {
            // One pixel of margin on each side makes very thin components, such as a 1 mm line at
            // low zoom, easier to hit.
            const QRectF c = caixa(*it).adjusted(-1, -1, 1, 1);
            if (!c.contains(at))
                continue;
            d_->Seleciona(*it);
            // The box was already widened by one pixel, so this 8-pixel square runs from 7 pixels
            // inside the real corner to 1 pixel outside it: the 6-pixel handle painted there, with
            // one pixel around it.
            const QRectF alca(c.right() - kAlca - 2, c.bottom() - kAlca - 2, kAlca + 2, kAlca + 2);
            arrasto_ = alca.contains(at) ? Arrasto::Redimensiona : Arrasto::Move;
            inicio_ = at;
            // Kept in report units and relative to the direct parent, just as the component stores
            // them, so a drag inside a region needs no extra conversion.
            original_ = QRectF((*it)->Left, (*it)->Top, (*it)->Width, (*it)->Height);
            arrastou_ = false;
            return;
        }
        // An empty spot makes the band current and drops the component. Seleciona(nullptr) leaves
        // the current band alone, so the second call does not undo the first.
        d_->SelecionaBanda(band);
        d_->Seleciona(nullptr);
        return;
    }
}

void LayoutDesignCanvas::mouseMoveEvent(QMouseEvent* event) {
    Item* item = d_->Selecionado();
    if (arrasto_ == Arrasto::Nenhum || !item || !(event->buttons() & Qt::LeftButton))
        return;
    // Pixels per millimetre, without the report's units: the mouse distance is wanted in
    // millimetres, where the rounding takes place.
    const double k = pixelsPorMm();
    const QPointF delta = (event->position() - inicio_) / k;  // mm
    if (!arrastou_) {
        // Below a quarter of a millimetre on both axes the press is still a click, so merely
        // selecting a component leaves no undo step and does not run the preview.
        if (std::abs(delta.x()) < kGrade / 2 && std::abs(delta.y()) < kGrade / 2)
            return;
        // Taken once per drag, before the first change, so a single undo reverts the whole drag
        // however many move events it had.
        d_->antesDeMudar();
        arrastou_ = true;
    }
    const double u = d_->mmPorUnidade();
    if (arrasto_ == Arrasto::Move) {
        // Counted from the place at the press plus the total distance, not from the last event;
        // otherwise small movements would be rounded away one by one. A start at 10 mm moved by
        // 1.3 mm gives 11.3, which is rounded to 11.5.
        item->Left = TF_LayoutDesigner::grade(original_.left() * u + delta.x()) / u;
        item->Top = TF_LayoutDesigner::grade(original_.top() * u + delta.y()) / u;
    } else {
        item->Width = std::max(kGrade, TF_LayoutDesigner::grade(original_.width() * u + delta.x())) / u;
        item->Height = std::max(kGrade, TF_LayoutDesigner::grade(original_.height() * u + delta.y())) / u;
    }
    // Only a repaint while dragging. The lists, the properties and the preview wait for the
    // release, since the preview runs the whole report.
    update();
}

void LayoutDesignCanvas::mouseReleaseEvent(QMouseEvent*) {
    const bool mudou = arrastou_;
    // The drag is closed before the refresh below, so a preview that raises does not leave it
    // open. The flag is copied first because it is still needed.
    arrasto_ = Arrasto::Nenhum;
    arrastou_ = false;
    // The preview runs the report: a failure goes to the application's handler, not to Qt.
    if (mudou)
        Application->Run(d_, [this] { d_->depoisDeMudar(); });
}

void LayoutDesignCanvas::keyPressEvent(QKeyEvent* event) {
    // Without a selection the key goes to the base class, which ignores it, so Qt passes it on to
    // the scroll area and the arrows scroll.
    if (!d_->Selecionado()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Each arrow press is one 0.5 mm step; with Shift it changes the size instead of the position.
    // Every press is an undo step of its own, as Move and Redimensiona each take a snapshot.
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -kGrade; break;
    case Qt::Key_Right: dx = kGrade; break;
    case Qt::Key_Up: dy = -kGrade; break;
    case Qt::Key_Down: dy = kGrade; break;
    case Qt::Key_Delete: Application->Run(d_, [this] { d_->Exclui(); }); return;
    default: QWidget::keyPressEvent(event); return;
    }
    // The event is captured by pointer and belongs to Qt, so the lambda has to run before this
    // handler returns.
    Application->Run(d_, [this, event, dx, dy] {
        if (event->modifiers() & Qt::ShiftModifier)
            d_->Redimensiona(dx, dy);
        else
            d_->Move(dx, dy);
    });
}

// ---------------------------------------------------------------------------------------

TF_LayoutDesigner::TF_LayoutDesigner(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_LayoutDesigner");
    setCaption(QStringLiteral("Gerador de Relatórios"));
    setClientSize(1200, 800);
    setWindowState(Qt::WindowMaximized);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(4, 4, 4, 4);
    // Two rows of tools: what goes on a band, then editing, files and zoom.
    auto* barra = new QWidget(this);
    auto* linhas = new QVBoxLayout(barra);
    linhas->setContentsMargins(0, 0, 0, 0);
    auto* componentes = new QHBoxLayout();
    auto* edicao = new QHBoxLayout();
    linhas->addLayout(componentes);
    linhas->addLayout(edicao);
    auto botao = [this, barra](QHBoxLayout* linha, const char* name, const QString& caption, const QString& hint) {
        TSpeedButton* b = framework::botao(this, barra, QString::fromLatin1(name), caption, 0, 0, 84, 26);
        b->setHint(hint);
        // The buttons are at least 84 pixels wide and grow with longer captions. The & that marks
        // the shortcut is not drawn, so it is removed from a copy before measuring.
        b->setMinimumWidth(
            std::max(84, b->fontMetrics().horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) + 20));
        linha->addWidget(b);
        return b;
    };
    B_Label = botao(componentes, "B_Label", QStringLiteral("Rótulo"), QStringLiteral("Põe um texto fixo na banda"));
    B_DBText =
        botao(componentes, "B_DBText", QStringLiteral("Campo"), QStringLiteral("Põe um campo de dados na banda"));
    B_Memo =
        botao(componentes, "B_Memo", QStringLiteral("Memo"), QStringLiteral("Põe um texto de várias linhas na banda"));
    B_Imagem = botao(componentes, "B_Imagem", QStringLiteral("Imagem"), QStringLiteral("Põe uma imagem na banda"));
    B_Linha = botao(componentes, "B_Linha", QStringLiteral("Linha"), QStringLiteral("Põe uma linha na banda"));
    B_Forma = botao(componentes, "B_Forma", QStringLiteral("Forma"), QStringLiteral("Põe um retângulo na banda"));
    B_CodigoBarras = botao(componentes, "B_CodigoBarras", QStringLiteral("Cód. Barras"),
                           QStringLiteral("Põe um código de barras na banda"));
    B_Excluir =
        botao(componentes, "B_Excluir", QStringLiteral("Excluir"), QStringLiteral("Exclui o componente selecionado"));
    componentes->addStretch();
    B_Desfazer = botao(edicao, "B_Desfazer", QStringLiteral("&Desfazer"), QStringLiteral("Desfaz a última alteração"));
    B_Refazer = botao(edicao, "B_Refazer", QStringLiteral("&Refazer"), QStringLiteral("Refaz a alteração desfeita"));
    B_AbrirArquivo = botao(edicao, "B_AbrirArquivo", QStringLiteral("A&brir Arquivo"),
                           QStringLiteral("Carrega o layout de um arquivo"));
    B_SalvarArquivo = botao(edicao, "B_SalvarArquivo", QStringLiteral("Salvar Arquivo"),
                            QStringLiteral("Grava o layout em um arquivo"));
    CB_Zoom = new QComboBox(barra);
    CB_Zoom->setObjectName(QStringLiteral("CB_Zoom"));
    for (int z : {50, 75, 100, 150, 200})
        CB_Zoom->addItem(QStringLiteral("%1%").arg(z), z);
    // The third entry, 100%. It is chosen before the signal is connected, as setZoomPercent uses
    // Canvas, which is created further down.
    CB_Zoom->setCurrentIndex(2);
    edicao->addWidget(CB_Zoom);
    edicao->addStretch();
    B_Fechar = botao(edicao, "B_Fechar", QStringLiteral("&Fechar"), QStringLiteral("Fecha o gerador de relatórios"));
    principal->addWidget(barra);

    auto* divisor = new QSplitter(Qt::Horizontal, this);
    principal->addWidget(divisor, 1);

    // Left: the bands with their heights, and the pipelines' fields.
    auto* esquerda = new QWidget(divisor);
    auto* esquerdaLayout = new QVBoxLayout(esquerda);
    esquerdaLayout->addWidget(new QLabel(QStringLiteral("Bandas"), esquerda));
    LB_Bandas = new QListWidget(esquerda);
    LB_Bandas->setObjectName(QStringLiteral("LB_Bandas"));
    esquerdaLayout->addWidget(LB_Bandas);
    auto* alturaLayout = new QFormLayout();
    SE_AlturaBanda = numero(esquerda, 500);
    SE_AlturaBanda->setObjectName(QStringLiteral("SE_AlturaBanda"));
    alturaLayout->addRow(QStringLiteral("Altura (mm)"), SE_AlturaBanda);
    esquerdaLayout->addLayout(alturaLayout);
    esquerdaLayout->addWidget(new QLabel(QStringLiteral("Campos"), esquerda));
    TV_Campos = new QTreeWidget(esquerda);
    TV_Campos->setObjectName(QStringLiteral("TV_Campos"));
    TV_Campos->setHeaderHidden(true);
    esquerdaLayout->addWidget(TV_Campos, 1);

    SB_Canvas = new QScrollArea(divisor);
    Canvas = new LayoutDesignCanvas(this);
    // The canvas is created without a parent; setWidget hands its ownership to the scroll area.
    SB_Canvas->setWidget(Canvas);
    // The canvas sets its own size in atualiza, and a resizable widget would have it stretched to
    // the viewport instead.
    SB_Canvas->setWidgetResizable(false);

    // Right: the selected component's properties and the preview.
    auto* direita = new QWidget(divisor);
    auto* direitaLayout = new QVBoxLayout(direita);
    auto* props = new QFormLayout();
    E_Nome = new QLineEdit(direita);
    // Names are not editable because undo and redo find the selection again by name, which needs
    // them to stay unique.
    E_Nome->setReadOnly(true);
    E_Caption = new QLineEdit(direita);
    CB_Pipeline = new QComboBox(direita);
    CB_Campo = new QComboBox(direita);
    // Editable, so that a field can be named even when its source cannot be read now and lists
    // none.
    CB_Campo->setEditable(true);
    E_Fonte = new QLineEdit(direita);
    SE_TamanhoFonte = numero(direita, 96, 1);
    CK_Negrito = new QCheckBox(QStringLiteral("Negrito"), direita);
    CK_Italico = new QCheckBox(QStringLiteral("Itálico"), direita);
    CB_Alinhamento = new QComboBox(direita);
    // The order of these entries matters: mostraPropriedades selects them by index, 0 left, 1
    // centre, 2 right, while aplicaPropriedades reads the alignment from the entry's data.
    CB_Alinhamento->addItem(QStringLiteral("Esquerda"), int(Qt::AlignLeft));
    CB_Alinhamento->addItem(QStringLiteral("Centro"), int(Qt::AlignHCenter));
    CB_Alinhamento->addItem(QStringLiteral("Direita"), int(Qt::AlignRight));
    E_Mascara = new QLineEdit(direita);
    CB_TipoCodigo = new QComboBox(direita);
    CB_TipoCodigo->addItem(QStringLiteral("Code 128"), int(report::BarcodeKind::Code128));
    CB_TipoCodigo->addItem(QStringLiteral("Intercalado 2 de 5"), int(report::BarcodeKind::Interleaved2of5));
    CB_TipoCodigo->addItem(QStringLiteral("QR Code"), int(report::BarcodeKind::QRCode));
    SE_Esquerda = numero(direita, 1000);
    SE_Topo = numero(direita, 1000);
    SE_Largura = numero(direita, 1000);
    SE_Altura = numero(direita, 1000);
    props->addRow(QStringLiteral("Nome"), E_Nome);
    props->addRow(QStringLiteral("Texto"), E_Caption);
    props->addRow(QStringLiteral("Dados"), CB_Pipeline);
    props->addRow(QStringLiteral("Campo"), CB_Campo);
    props->addRow(QStringLiteral("Fonte"), E_Fonte);
    props->addRow(QStringLiteral("Tamanho"), SE_TamanhoFonte);
    props->addRow(QString(), CK_Negrito);
    props->addRow(QString(), CK_Italico);
    props->addRow(QStringLiteral("Alinhamento"), CB_Alinhamento);
    props->addRow(QStringLiteral("Máscara"), E_Mascara);
    props->addRow(QStringLiteral("Código de barras"), CB_TipoCodigo);
    props->addRow(QStringLiteral("Esquerda (mm)"), SE_Esquerda);
    props->addRow(QStringLiteral("Topo (mm)"), SE_Topo);
    props->addRow(QStringLiteral("Largura (mm)"), SE_Largura);
    props->addRow(QStringLiteral("Altura (mm)"), SE_Altura);
    direitaLayout->addLayout(props);
    auto* notaLayout = new QHBoxLayout();
    notaLayout->addWidget(new QLabel(QStringLiteral("Nota"), direita));
    E_Nota = new QLineEdit(direita);
    E_Nota->setObjectName(QStringLiteral("E_Nota"));
    notaLayout->addWidget(E_Nota);
    B_Visualizar =
        framework::botao(this, direita, QStringLiteral("B_Visualizar"), QStringLiteral("&Visualizar"), 0, 0, 84, 26);
    notaLayout->addWidget(B_Visualizar);
    direitaLayout->addLayout(notaLayout);
    Preview = new report::PreviewWidget(direita);
    Preview->setZoomMode(report::PreviewWidget::ZoomMode::WholePage);
    Preview->setMinimumHeight(240);
    direitaLayout->addWidget(Preview, 1);
    divisor->setStretchFactor(1, 1);

    // The strings are the type keys that Adiciona tests, and also the base of the new component's
    // name; a key it does not know raises.
    B_Label->OnClick = [this](TObject*) { Adiciona(QStringLiteral("label")); };
    B_DBText->OnClick = [this](TObject*) { Adiciona(QStringLiteral("dbText")); };
    B_Memo->OnClick = [this](TObject*) { Adiciona(QStringLiteral("memo")); };
    B_Imagem->OnClick = [this](TObject*) { Adiciona(QStringLiteral("image")); };
    B_Linha->OnClick = [this](TObject*) { Adiciona(QStringLiteral("line")); };
    B_Forma->OnClick = [this](TObject*) { Adiciona(QStringLiteral("shape")); };
    B_CodigoBarras->OnClick = [this](TObject*) { Adiciona(QStringLiteral("barcode")); };
    B_Excluir->OnClick = [this](TObject*) { Exclui(); };
    B_Desfazer->OnClick = [this](TObject*) { Desfazer(); };
    B_Refazer->OnClick = [this](TObject*) { Refazer(); };
    B_AbrirArquivo->OnClick = [this](TObject* s) { B_AbrirArquivoClick(s); };
    B_SalvarArquivo->OnClick = [this](TObject* s) { B_SalvarArquivoClick(s); };
    B_Visualizar->OnClick = [this](TObject*) { AtualizaPreview(); };
    B_Fechar->OnClick = [this](TObject*) { Close(); };
    // Handlers of plain Qt signals run through the application's wrapper too.
    auto protegido = [this](std::function<void()> f) { return [this, f]() { Application->Run(this, f); }; };
    // The wrapped functions take no arguments and read the new state from the widgets. The zoom is
    // kept as the entry's data, so the text with its % sign need not be parsed.
    connect(CB_Zoom, qOverload<int>(&QComboBox::currentIndexChanged), this,
            protegido([this] { setZoomPercent(CB_Zoom->currentData().toInt()); }));
    connect(LB_Bandas, &QListWidget::currentRowChanged, this, protegido([this] {
                const int row = LB_Bandas->currentRow();
                // preencheBandas clears and reselects this list. Without the mostrando_ test that
                // would call SelecionaBanda, which refills the list again.
                if (!mostrando_ && report_ && row >= 0 && row < report_->Bands().size())
                    SelecionaBanda(report_->Bands().at(row));
            }));
    connect(SE_AlturaBanda, &QDoubleSpinBox::editingFinished, this, protegido([this] {
                if (mostrando_ || !banda_)
                    return;
                const double altura = grade(SE_AlturaBanda->value()) / mmPorUnidade();
                // editingFinished also fires when the box merely loses focus. Comparing after the
                // rounding keeps an unchanged height from adding an undo step; a typed 12.3
                // becomes 12.5 mm before the test.
                if (std::abs(altura - banda_->Height) < 1e-9)
                    return;
                antesDeMudar();
                banda_->Height = altura;
                depoisDeMudar();
            }));
    connect(TV_Campos, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it, int) {
        Application->Run(this, [this, it] {
            // Top-level entries are pipelines; only their children are fields that can be placed.
            if (!it || !it->parent())
                return;
            auto* novo = dynamic_cast<report::DataText*>(Adiciona(QStringLiteral("dbText")));
            if (!novo)
                return;
            // Adiciona has already taken the snapshot, so the binding needs none and one undo
            // removes the field together with its binding. The tree entry is still valid here,
            // because the refresh inside Adiciona does not rebuild this tree.
            novo->DataPipeline = pipeline(it->parent()->text(0));
            novo->DataField = it->text(0);
            depoisDeMudar();
        });
    });
    // Applied on Enter or on leaving the box, so a typed text makes one undo step and not one per
    // letter.
    for (QLineEdit* e : {E_Caption, E_Fonte, E_Mascara})
        connect(e, &QLineEdit::editingFinished, this, protegido([this] { aplicaPropriedades(); }));
    for (QDoubleSpinBox* s : {SE_TamanhoFonte, SE_Esquerda, SE_Topo, SE_Largura, SE_Altura})
        connect(s, &QDoubleSpinBox::editingFinished, this, protegido([this] { aplicaPropriedades(); }));
    for (QCheckBox* c : {CK_Negrito, CK_Italico})
        connect(c, &QCheckBox::toggled, this, protegido([this] { aplicaPropriedades(); }));
    for (QComboBox* c : {CB_Alinhamento, CB_TipoCodigo})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, protegido([this] { aplicaPropriedades(); }));
    connect(CB_Pipeline, qOverload<int>(&QComboBox::currentIndexChanged), this, protegido([this] {
                // The test is needed here although aplicaPropriedades has its own, because the
                // list of fields would be refilled before that one is reached.
                if (mostrando_)
                    return;
                preencheCamposDoPipeline();
                aplicaPropriedades();
            }));
    // Fires for a chosen entry and for each letter typed, so typing a field name applies it, and
    // stores undo steps, as it goes.
    connect(CB_Campo, &QComboBox::currentTextChanged, this, protegido([this] { aplicaPropriedades(); }));
}

TF_LayoutDesigner::~TF_LayoutDesigner() = default;

double TF_LayoutDesigner::grade(double mm) {
    return std::round(mm / kGrade) * kGrade;
}

// Points per report unit over points per millimetre: 1 for a report in millimetres, while a unit
// of 72 points would give 25.4. Without a report it is 1, so callers can multiply and divide by it
// freely.
double TF_LayoutDesigner::mmPorUnidade() const {
    return report_ ? report::pointsPerUnit(report_->GeometryUnits) / report::mmToPoints(1) : 1.0;
}

// Starts editing a report. The order counts: default bands and missing names are put in first and
// the base is serialized after them, so they do not make the layout count as modified. A null
// report is accepted and leaves the panels empty.
void TF_LayoutDesigner::Abre(report::Report* report, const QList<report::Pipeline*>& pipelines) {
    report_ = report;
    pipelines_ = pipelines;
    selecionado_ = nullptr;
    banda_ = nullptr;
    if (report_ && report_->Bands().isEmpty()) {
        // An empty layout starts with the bands an invoice needs.
        for (auto [kind, name, altura] : {std::tuple{report::BandKind::PageHeader, "Cabecalho", 40.0},
                                          std::tuple{report::BandKind::Detail, "Detalhe", 6.0},
                                          std::tuple{report::BandKind::PageFooter, "Rodape", 20.0}}) {
            auto* band = new Band(report_, kind);
            band->SetParentReport(report_);
            band->Name = QString::fromLatin1(name);
            // The heights in the table are millimetres; the band stores report units.
            band->Height = altura / mmPorUnidade();
        }
        // A layout that already names its pipeline keeps it; the first one is only a default for a
        // layout that started empty.
        if (!pipelines_.isEmpty() && !report_->DataPipeline)
            report_->DataPipeline = pipelines_.first();
    }
    nomeiaComponentes();
    base_ = modelo();
    // The snapshots belong to the report edited before, and restoring one would write that layout
    // into this report.
    desfazer_.clear();
    refazer_.clear();
    if (report_ && !report_->Bands().isEmpty())
        banda_ = report_->Bands().first();
    preencheBandas();
    preencheCampos();
    mostraPropriedades();
    Canvas->atualiza();
}

// Compares the serialized layouts instead of keeping a flag, so undoing back to the opening state
// makes it false again.
bool TF_LayoutDesigner::Modified() const {
    return report_ && modelo() != base_;
}

void TF_LayoutDesigner::setModified(bool modified) {
    // An empty base differs from a written layout, so Modified turns true; otherwise the present
    // layout becomes the new base. AbreArquivo and SalvaArquivo do not touch the base, so a caller
    // that stores the layout has to call this itself.
    base_ = modified ? QByteArray() : modelo();
}

// The whole layout as bytes, used both for undo snapshots and to detect changes. Without a report
// it is empty.
QByteArray TF_LayoutDesigner::modelo() const {
    return report_ ? report::TemplateWriter().write(*report_) : QByteArray();
}

// Matches without regard to case and returns the first hit. Null for an unknown name, which is how
// the blank entry of the pipeline list comes to mean no pipeline.
report::Pipeline* TF_LayoutDesigner::pipeline(const QString& name) const {
    for (report::Pipeline* p : pipelines_)
        if (p->pipelineName().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

// Appends the lowest free number: with Label1 and Label3 present the next is Label2, so a deleted
// component's name is used again. A report must be open.
QString TF_LayoutDesigner::novoNome(const QString& base) const {
    for (int n = 1;; ++n) {
        const QString nome = base + QString::number(n);
        if (!report_->FindItem(nome))
            return nome;
    }
}

void TF_LayoutDesigner::nomeiaComponentes() {
    if (!report_)
        return;
    // Undo, redo and the selection find components by name: each gets one.
    for (Band* band : report_->Bands()) {
        if (band->Name.isEmpty())
            band->Name = novoNome(QStringLiteral("Banda"));
        QList<Item*> items;
        coleta(band->Items(), items);
        // A component that FindItem does not return for its own name shares that name with
        // another. Of two called Label1, the one not found is renamed, to Componente1 if that is
        // free.
        for (Item* item : items)
            if (item->Name.isEmpty() || report_->FindItem(item->Name) != item)
                item->Name = novoNome(QStringLiteral("Componente"));
    }
}

// Makes a component current and, with it, the band that holds it, so that later additions go into
// the same band. Null drops the component but keeps the band. The geometry does not change, so a
// repaint of the canvas is enough.
void TF_LayoutDesigner::Seleciona(Item* item) {
    selecionado_ = item;
    if (item)
        if (Band* band = bandaDe(item))
            banda_ = band;
    preencheBandas();
    mostraPropriedades();
    Canvas->update();
}

void TF_LayoutDesigner::SelecionaBanda(Band* band) {
    banda_ = band;
    // The selected component must lie in the current band; one from another band is dropped, one
    // from this band stays selected.
    if (selecionado_ && bandaDe(selecionado_) != band)
        selecionado_ = nullptr;
    preencheBandas();
    mostraPropriedades();
    Canvas->update();
}

// Creates a component in the current band, names it, selects it and refreshes. Returns null
// without a report or a current band, so callers must test the result; an unknown type raises.
Item* TF_LayoutDesigner::Adiciona(const QString& tipo) {
    if (!report_ || !banda_)
        return nullptr;
    antesDeMudar();
    Item* item = nullptr;
    const double u = mmPorUnidade();
    // Millimetres, converted to report units when the size is set below; the branches change them
    // where another default suits the type.
    double largura = 30, altura = 5;
    if (tipo == QLatin1String("label")) {
        auto* l = new report::Label(report_);
        l->Caption = QStringLiteral("Texto");
        item = l;
    } else if (tipo == QLatin1String("dbText")) {
        auto* d = new report::DataText(report_);
        // Starts on the report's own pipeline with no field chosen, so the canvas shows the
        // component's name until one is bound.
        d->DataPipeline = report_->DataPipeline;
        item = d;
    } else if (tipo == QLatin1String("memo")) {
        auto* m = new report::Memo(report_);
        m->Lines << QStringLiteral("Texto");
        m->WordWrap = true;
        altura = 10;
        item = m;
    } else if (tipo == QLatin1String("image")) {
        largura = altura = 20;
        item = new report::Picture(report_);
    } else if (tipo == QLatin1String("line")) {
        auto* s = new report::Shape(report_);
        s->Kind = report::ShapeKind::TopLine;
        largura = 50;
        altura = 1;
        item = s;
    } else if (tipo == QLatin1String("shape")) {
        largura = altura = 20;
        item = new report::Shape(report_);
    } else if (tipo == QLatin1String("barcode")) {
        auto* b = new report::BarCode(report_);
        b->Data = QStringLiteral("123456");
        largura = 50;
        altura = 10;
        item = b;
    } else {
        // Nothing was created, so the snapshot pushed above is taken off again; otherwise the next
        // undo would appear to do nothing.
        desfazer_.pop();
        throw Exception(QStringLiteral("Componente desconhecido: ") + tipo);
    }
    // Only the first letter is raised: dbText becomes DbText, and the first such component
    // DbText1.
    const QString base = tipo.left(1).toUpper() + tipo.mid(1);
    item->Name = novoNome(base);
    item->SetParent(banda_);
    item->Width = largura / u;
    item->Height = altura / u;
    selecionado_ = item;
    depoisDeMudar();
    return item;
}

void TF_LayoutDesigner::Move(double dxMm, double dyMm) {
    if (!selecionado_)
        return;
    antesDeMudar();
    const double u = mmPorUnidade();
    // Rounds first and then holds at zero, so a component cannot be pushed past the left or top
    // edge of its parent. From 10.2 mm a step of 0.5 gives 10.7, rounded to 10.5, which also
    // brings an off-grid component onto the grid.
    selecionado_->Left = std::max(0.0, grade(selecionado_->Left * u + dxMm)) / u;
    selecionado_->Top = std::max(0.0, grade(selecionado_->Top * u + dyMm)) / u;
    depoisDeMudar();
}

void TF_LayoutDesigner::Redimensiona(double dwMm, double dhMm) {
    if (!selecionado_)
        return;
    antesDeMudar();
    const double u = mmPorUnidade();
    // Never below half a millimetre, so a component shrunk step by step keeps a size that can
    // still be seen and grabbed.
    selecionado_->Width = std::max(kGrade, grade(selecionado_->Width * u + dwMm)) / u;
    selecionado_->Height = std::max(kGrade, grade(selecionado_->Height * u + dhMm)) / u;
    depoisDeMudar();
}

void TF_LayoutDesigner::Exclui() {
    if (!selecionado_)
        return;
    antesDeMudar();
    // A region's contents belong to the report: they go with it.
    QList<Item*> items;
    coleta({selecionado_}, items);
    // The reverse of coleta's order deletes a region's contents before the region itself.
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        delete *it;
    // Cleared before the refresh, which would otherwise read the deleted component.
    selecionado_ = nullptr;
    depoisDeMudar();
}

// Must be called before the layout is touched, since the snapshot is what undo returns to. A new
// change also ends the line of undone ones, so redo is emptied.
void TF_LayoutDesigner::antesDeMudar() {
    desfazer_.push(modelo());
    refazer_.clear();
}

// Must follow every change to the layout. The preview comes last because it runs the report and
// may raise; by then the lists, properties and canvas already show the new state.
void TF_LayoutDesigner::depoisDeMudar() {
    preencheBandas();
    mostraPropriedades();
    Canvas->atualiza();
    AtualizaPreview();
}

void TF_LayoutDesigner::restaura(const QByteArray& json) {
    // Only the names are carried over the read, because the components are looked up again
    // afterwards and the old pointers must not be used. That is why nomeiaComponentes gives each
    // one a name.
    const QString selecionado = selecionado_ ? selecionado_->Name : QString();
    const QString banda = banda_ ? banda_->Name : QString();
    report::TemplateReader(pipelines_).read(*report_, json);
    // Null when the restored layout has no such component, for example after undoing its addition.
    selecionado_ = dynamic_cast<Item*>(report_->FindItem(selecionado));
    banda_ = dynamic_cast<Band*>(report_->FindItem(banda));
    // Falls back to the first band, so components can still be added after the current band has
    // gone.
    if (!banda_ && !report_->Bands().isEmpty())
        banda_ = report_->Bands().first();
    depoisDeMudar();
}

void TF_LayoutDesigner::Desfazer() {
    if (desfazer_.isEmpty())
        return;
    // The present layout goes to the other stack before it is overwritten. After a change from A
    // to B, undo stores B for redo and restores A. restaura does not call antesDeMudar, which
    // would empty the redo stack.
    refazer_.push(modelo());
    restaura(desfazer_.pop());
}

void TF_LayoutDesigner::Refazer() {
    if (refazer_.isEmpty())
        return;
    // The mirror of Desfazer: the present layout is stored for undo, then the last undone one is
    // restored.
    desfazer_.push(modelo());
    restaura(refazer_.pop());
}

void TF_LayoutDesigner::AbreArquivo(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Não foi possível abrir o arquivo ") + fileName + QStringLiteral(": ") +
                          f.errorString());
    const QByteArray json = f.readAll();
    // Checked on a report of its own first, so a bad file changes nothing.
    {
        report::Report prova;
        report::TemplateReader(pipelines_).read(prova, json);
    }
    // Taken once the trial read has passed, so a rejected file leaves no undo step and an accepted
    // one can be undone like any other change.
    antesDeMudar();
    // Cleared before the read, which replaces the components these point to.
    selecionado_ = nullptr;
    banda_ = nullptr;
    report::TemplateReader(pipelines_).read(*report_, json);
    // A file may hold unnamed or repeated components, which undo could not find again.
    nomeiaComponentes();
    if (!report_->Bands().isEmpty())
        banda_ = report_->Bands().first();
    depoisDeMudar();
}

void TF_LayoutDesigner::SalvaArquivo(const QString& fileName) {
    QFile f(fileName);
    // Serialized before the file is opened, as opening truncates it: a layout that fails to
    // serialize leaves an existing file untouched.
    const QByteArray json = report::TemplateWriter().write(*report_, 2);
    // A write of fewer bytes than asked for counts as a failure too, so a partly written file is
    // reported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(json) != json.size())
        throw EFCreateError(QStringLiteral("Não foi possível gravar o arquivo ") + fileName + QStringLiteral(": ") +
                            f.errorString());
}

void TF_LayoutDesigner::B_AbrirArquivoClick(TObject*) {
    TOpenDialog dialogo(this);
    dialogo.Filter = QStringLiteral("Layout (*.json)|*.json|Todos os arquivos (*.*)|*.*");
    dialogo.Title = QStringLiteral("Abrir Layout");
    if (dialogo.Execute())
        AbreArquivo(dialogo.FileName);
}

void TF_LayoutDesigner::B_SalvarArquivoClick(TObject*) {
    TSaveDialog dialogo(this);
    dialogo.Filter = QStringLiteral("Layout (*.json)|*.json");
    dialogo.DefaultExt = QStringLiteral("json");
    dialogo.Title = QStringLiteral("Salvar Layout");
    if (dialogo.Execute())
        SalvaArquivo(dialogo.FileName);
}

// Runs the report for the number typed in E_Nota. depoisDeMudar calls it after each change, so the
// data is prepared again every time while a number is present.
void TF_LayoutDesigner::AtualizaPreview() {
    if (!report_)
        return;
    bool ok = false;
    const int nota = E_Nota->text().trimmed().toInt(&ok);
    // With an empty or non-numeric entry, such as 12a, the preview keeps what it last showed and
    // editing goes on without data.
    if (!ok)
        return;
    // The callback is optional; it has to come before Prepare, so that the pipelines are ready
    // when the report reads them.
    if (PreparaDados)
        PreparaDados(nota);
    Preview->setReport(report_->Prepare());
}

void TF_LayoutDesigner::setZoomPercent(int percent) {
    // The limits are wider than the list's 50 to 200, for callers that set the zoom directly; the
    // lower one keeps the scale above zero, by which mouse distances are divided.
    zoom_ = std::clamp(percent, 10, 800);
    Canvas->atualiza();
}

// Rebuilds the band list and the height box from the report. mostrando_ is set to false at the end
// and not put back to its former value, so this must not be called in the middle of another
// refill.
void TF_LayoutDesigner::preencheBandas() {
    mostrando_ = true;
    LB_Bandas->clear();
    const double u = mmPorUnidade();
    if (report_) {
        for (const Band* band : report_->Bands())
            LB_Bandas->addItem(QStringLiteral("%1 (%2) - %3 mm")
                                   .arg(band->Name, QString::fromUtf8(nomeBanda(band->Kind)))
                                   .arg(band->Height * u, 0, 'f', 1));
        // indexOf gives -1 when there is no current band, which leaves no row selected.
        LB_Bandas->setCurrentRow(static_cast<int>(report_->Bands().indexOf(banda_)));
    }
    SE_AlturaBanda->setEnabled(banda_ != nullptr);
    SE_AlturaBanda->setValue(banda_ ? banda_->Height * u : 0);
    mostrando_ = false;
}

// Builds the two-level tree, pipelines with their fields beneath, that the double-click handler
// relies on. Abre alone calls it, so fields that appear in a source later are not listed until the
// next Abre.
void TF_LayoutDesigner::preencheCampos() {
    TV_Campos->clear();
    for (report::Pipeline* p : pipelines_) {
        auto* raiz = new QTreeWidgetItem(TV_Campos, QStringList{p->pipelineName()});
        QStringList campos;
        // One failing source must not keep the others from being listed, so the exception is
        // caught for each pipeline by itself.
        try {
            p->open();
            campos = p->fieldNames();
        } catch (const Exception&) {
            // A source that cannot open now lists no fields; the layout may still name them.
        }
        for (const QString& campo : campos)
            new QTreeWidgetItem(raiz, QStringList{campo});
        raiz->setExpanded(true);
    }
}

// Refills the field list for the chosen pipeline but keeps the text in the box, so changing the
// pipeline does not lose the field name.
void TF_LayoutDesigner::preencheCamposDoPipeline() {
    const QString atual = CB_Campo->currentText();
    // Put back at the end instead of cleared: mostraPropriedades calls this with the flag already
    // set and still has boxes to fill, while the pipeline box's handler calls it with the flag
    // off.
    const bool antes = mostrando_;
    mostrando_ = true;
    CB_Campo->clear();
    if (report::Pipeline* p = pipeline(CB_Pipeline->currentText())) {
        try {
            CB_Campo->addItems(p->fieldNames());
        } catch (const Exception&) {
        }
    }
    // clear and addItems change the text. It is set back while the flag is still on, or
    // aplicaPropriedades would store the passing values in the component.
    CB_Campo->setCurrentText(atual);
    mostrando_ = antes;
}

// Loads the selected component into the property boxes and disables those that do not apply to its
// type. The flag stays on throughout, since many of these setters fire the signals that lead to
// aplicaPropriedades, which would write half-loaded values back.
void TF_LayoutDesigner::mostraPropriedades() {
    mostrando_ = true;
    Item* item = selecionado_;
    auto* label = dynamic_cast<report::Label*>(item);
    auto* data = dynamic_cast<report::DataText*>(item);
    auto* code = dynamic_cast<report::BarCode*>(item);
    auto* picture = dynamic_cast<report::Picture*>(item);
    const double u = mmPorUnidade();
    E_Nome->setText(item ? item->Name : QString());
    // Only fixed text can be typed here; what a data field prints comes from its pipeline.
    E_Caption->setEnabled(label && !data);
    // A memo's lines share one box, joined by |, and aplicaPropriedades splits them at the same
    // sign: the lines A and B show as A|B.
    E_Caption->setText(label ? (dynamic_cast<report::Memo*>(item)
                                    ? static_cast<report::Memo*>(item)->Lines.join(QLatin1Char('|'))
                                    : label->Caption)
                             : QString());
    CB_Pipeline->clear();
    CB_Pipeline->addItem(QString());
    for (report::Pipeline* p : pipelines_)
        CB_Pipeline->addItem(p->pipelineName());
    report::Pipeline* pp = data      ? data->DataPipeline
                           : code    ? code->DataPipeline
                           : picture ? picture->DataPipeline
                                     : nullptr;
    const QString campo = data ? data->DataField : code ? code->DataField : picture ? picture->DataField : QString();
    CB_Pipeline->setEnabled(data || code || picture);
    CB_Campo->setEnabled(data || code || picture);
    CB_Pipeline->setCurrentText(pp ? pp->pipelineName() : QString());
    preencheCamposDoPipeline();
    mostrando_ = true;
    // Has to come after the refill, which kept the text of the component shown before.
    CB_Campo->setCurrentText(campo);
    for (QWidget* w : std::initializer_list<QWidget*>{E_Fonte, SE_TamanhoFonte, CK_Negrito, CK_Italico, CB_Alinhamento})
        w->setEnabled(label != nullptr);
    E_Fonte->setText(label ? label->Font.family() : QString());
    // Zero stands for a font without a size in points; aplicaPropriedades skips it and so leaves
    // such a font's size alone.
    SE_TamanhoFonte->setValue(label && label->Font.pointSizeF() > 0 ? label->Font.pointSizeF() : 0);
    CK_Negrito->setChecked(label && label->Font.bold());
    CK_Italico->setChecked(label && label->Font.italic());
    // The alignment may carry vertical bits too, so these are masked off before the index is
    // chosen.
    const Qt::Alignment h = label ? (label->Alignment & Qt::AlignHorizontal_Mask) : Qt::Alignment(Qt::AlignLeft);
    CB_Alinhamento->setCurrentIndex(h.testFlag(Qt::AlignHCenter) ? 1 : h.testFlag(Qt::AlignRight) ? 2 : 0);
    E_Mascara->setEnabled(data != nullptr);
    E_Mascara->setText(data ? data->DisplayFormat : QString());
    CB_TipoCodigo->setEnabled(code != nullptr);
    CB_TipoCodigo->setCurrentIndex(code ? CB_TipoCodigo->findData(int(code->Kind)) : 0);
    for (QDoubleSpinBox* s : {SE_Esquerda, SE_Topo, SE_Largura, SE_Altura})
        s->setEnabled(item != nullptr);
    SE_Esquerda->setValue(item ? item->Left * u : 0);
    SE_Topo->setValue(item ? item->Top * u : 0);
    SE_Largura->setValue(item ? item->Width * u : 0);
    SE_Altura->setValue(item ? item->Height * u : 0);
    mostrando_ = false;
}

// Writes all the property boxes into the selected component, whichever of them changed. It does
// not use antesDeMudar, because only a comparison afterwards tells whether there is anything to
// undo.
void TF_LayoutDesigner::aplicaPropriedades() {
    Item* item = selecionado_;
    if (mostrando_ || !item)
        return;
    const QByteArray antes = modelo();
    const double u = mmPorUnidade();
    auto* label = dynamic_cast<report::Label*>(item);
    auto* data = dynamic_cast<report::DataText*>(item);
    auto* code = dynamic_cast<report::BarCode*>(item);
    auto* picture = dynamic_cast<report::Picture*>(item);
    // A memo takes its lines from the box and must be tested first, as it may also pass for a
    // Label, whose Caption would then be set instead.
    if (auto* memo = dynamic_cast<report::Memo*>(item))
        memo->Lines = E_Caption->text().split(QLatin1Char('|'));
    else if (label && !data)
        label->Caption = E_Caption->text();
    if (label) {
        // An emptied font name or a size of zero is ignored, and the component keeps what it had.
        if (!E_Fonte->text().trimmed().isEmpty())
            label->Font.setFamily(E_Fonte->text().trimmed());
        if (SE_TamanhoFonte->value() > 0)
            label->Font.setPointSizeF(SE_TamanhoFonte->value());
        label->Font.setBold(CK_Negrito->isChecked());
        label->Font.setItalic(CK_Italico->isChecked());
        // Replaces only the horizontal part; the vertical alignment, which this panel does not
        // show, is kept.
        label->Alignment = (label->Alignment & ~Qt::AlignHorizontal_Mask) |
                           Qt::Alignment::fromInt(CB_Alinhamento->currentData().toInt());
    }
    // The blank entry finds no pipeline, so choosing it unbinds the component.
    report::Pipeline* pp = pipeline(CB_Pipeline->currentText());
    if (data) {
        data->DataPipeline = pp;
        data->DataField = CB_Campo->currentText().trimmed();
        data->DisplayFormat = E_Mascara->text();
    } else if (code) {
        code->DataPipeline = pp;
        code->DataField = CB_Campo->currentText().trimmed();
        code->Kind = static_cast<report::BarcodeKind>(CB_TipoCodigo->currentData().toInt());
    } else if (picture) {
        picture->DataPipeline = pp;
        picture->DataField = CB_Campo->currentText().trimmed();
    }
    // The boxes hold millimetres: values are rounded to the grid, then turned into report units.
    // Width and height are also held at half a millimetre or more.
    item->Left = grade(SE_Esquerda->value()) / u;
    item->Top = grade(SE_Topo->value()) / u;
    item->Width = std::max(kGrade, grade(SE_Largura->value())) / u;
    item->Height = std::max(kGrade, grade(SE_Altura->value())) / u;
    // Leaving a box without changing it ends here, with no undo step, redo still intact and no run
    // of the preview.
    if (modelo() == antes)
        return;
    // The snapshot from before the writes, since the component has already been changed at this
    // point.
    desfazer_.push(antes);
    refazer_.clear();
    depoisDeMudar();
}
