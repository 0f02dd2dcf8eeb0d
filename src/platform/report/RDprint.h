#pragma once

// Text printing on a dot-matrix printer: pages of a character grid (lines x columns) where
// texts are placed at (line, column) in a type of their own. The job goes to the printer as
// ESC/P bytes through a raw print queue, or is shown in a preview drawn from the same grid.
//
// Columns are those of the job's pitch (10, 12, 17 or 20 characters per inch): a text starts
// at its column whatever its type, and each of its characters takes one cell of the grid. A
// later text overprints the cells it covers. A text keeps what fits on the paper's width in
// its own type, so a compressed one may take cells past the last column. Accented letters are printed without their
// accents (the printers' character sets differ), every other non-ASCII character as "?".

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/report/PreparedPage.h"
#include "platform/rtl/TComponent.h"

namespace report {

// The type of a text: the job's pitch, compressed 12 or 17 characters per inch, or expanded
// (double width of the job's pitch).
enum class TipoFonte { Normal, Comp12, Comp17, Comp20, Expandido };

// One text placed on a page, as given.
struct GridText {
    int line = 1;    // from 1
    int column = 1;  // from 1
    QString text;    // transliterated
    TipoFonte fonte = TipoFonte::Normal;
};

struct GridPage {
    QList<GridText> texts;
};

class TRDprint : public TComponent {
public:
    explicit TRDprint(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TRDprint"); }

    // Page geometry of the next job.
    int TamanhoQteLinhas = 66;
    int TamanhoQteColunas = 80;
    int TamanhoQteLPP = 6;        // lines per inch: 6 or 8
    int FonteTamanhoPadrao = 10;  // characters per inch: 10, 12, 17 or 20
    double MargemEsquerda = 10;   // mm, preview only (the printer keeps its own margins)
    double MargemSuperior = 0;    // mm, preview only
    int Copias = 1;
    bool Preview = false;
    // The print queue of the job (a raw queue); the installation's setting.
    QString Impressora;
    QString Titulo = QStringLiteral("Impressão Matricial");

    // Starts a job: clears the pages and begins the first one. Raises on a geometry the
    // printer cannot take.
    void Abrir();
    bool Aberto() const { return open_; }
    void NovaPagina();
    // Places a text at (line, column) of the current page; parts beyond the grid are dropped.
    void Imp(int linha, int coluna, const QString& texto);
    void ImpF(int linha, int coluna, const QString& texto, TipoFonte fonte);
    // Ends the job: shows the preview (Preview on) or sends the bytes to Impressora Copias
    // times. The job is closed also when sending fails.
    void Fechar();
    // Ends the job without printing (a failure while the page was built).
    void Abortar();

    int PaginaAtual() const { return static_cast<int>(pages_.size()); }
    const QList<GridPage>& Paginas() const { return pages_; }

    // What the job holds, for the preview, PDF and printer: the grid of a page as text
    // (lines joined by "\n", each of TamanhoQteColunas characters, or up to the last cell
    // taken past them), the ESC/P bytes of the job, and its pages drawn in Liberation Mono.
    QString gridText(int page) const;
    QByteArray escp() const;
    PreparedReport prepared() const;

    // The window that shows a finished job; installed by the screens' layer. Without one
    // the preview raises.
    static std::function<void(const PreparedReport& pages)>& previewHandler();

    // Accents removed, "ç" as "c", other characters beyond ASCII as "?".
    static QString translitera(const QString& text);

private:
    struct Cell {
        QChar ch = QChar(u' ');
        int text = -1;  // index in the page's texts, -1 for blank
    };
    QList<QList<Cell>> grid(const GridPage& page) const;
    void check() const;

    QList<GridPage> pages_;
    bool open_ = false;
    int geometryLines_ = 66, geometryColumns_ = 80, geometryLpi_ = 6, geometryCpi_ = 10;
};

// Characters per inch of a type on a job of the given pitch.
double pitchOf(TipoFonte fonte, int jobCpi);

}  // namespace report
