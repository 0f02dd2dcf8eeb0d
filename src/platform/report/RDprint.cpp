/*
 * Collects texts placed by line and column between Abrir() and Fechar(), then turns them into
 * ESC/P bytes or into drawn pages for the preview. Both outputs, and gridText(), start from
 * grid(), which settles overprinting by letting later texts take over cells. segmentsOf() then
 * cuts each line into runs of a single text, so each run is positioned and typed on its own.
 * Abrir() copies the public geometry into private fields, so changing the public ones affects the
 * next job and not the open one.
 */
#include "platform/report/RDprint.h"

#include <cmath>

#include <QFont>

#include "platform/os/PrinterRawJob.h"
#include "platform/rtl/Exception.h"

namespace report {

namespace {

constexpr char ESC = 0x1B;
constexpr char SI = 0x0F;   // condensed on
constexpr char DC2 = 0x12;  // condensed off
constexpr double kPointsPerInch = 72.0;

struct Segment {
    int column;  // from 1
    QString text;
    TipoFonte fonte;
};

// The printer's type state: 10 or 12 characters per inch (ESC P, ESC M), condensed (SI) and
// double width (ESC W).
struct TypeState {
    bool elite = false;  // 12 cpi base
    bool condensed = false;
    bool expanded = false;
};

// Builds 17 cpi as condensed 10 and 20 cpi as condensed 12. The compressed types replace the job's
// state altogether, while Expandido adds double width to it: on a 17 cpi job it is condensed and
// expanded at once.
TypeState stateOf(TipoFonte fonte, int jobCpi) {
    TypeState job;
    job.elite = jobCpi == 12 || jobCpi == 20;
    job.condensed = jobCpi == 17 || jobCpi == 20;
    switch (fonte) {
    case TipoFonte::Normal: return job;
    case TipoFonte::Comp12: return {true, false, false};
    case TipoFonte::Comp17: return {false, true, false};
    case TipoFonte::Comp20: return {true, true, false};
    case TipoFonte::Expandido: job.expanded = true; return job;
    }
    return job;
}

// Sends only the commands that differ from the current state, then records the new one. This works
// as long as every type change in the job goes through here, because now has to mirror the
// printer.
void switchTo(QByteArray& out, TypeState& now, const TypeState& want) {
    if (now.elite != want.elite)
        out += want.elite ? QByteArray("\x1bM") : QByteArray("\x1bP");
    if (now.condensed != want.condensed)
        out += want.condensed ? SI : DC2;
    if (now.expanded != want.expanded) {
        // Built byte by byte because the parameter may be a zero byte, which would end a C string.
        out += ESC;
        out += 'W';
        out += want.expanded ? char(1) : char(0);
    }
    now = want;
}

}  // namespace

double pitchOf(TipoFonte fonte, int jobCpi) {
    switch (fonte) {
    case TipoFonte::Normal: return jobCpi;
    case TipoFonte::Comp12: return 12;
    case TipoFonte::Comp17: return 17;
    case TipoFonte::Comp20: return 20;
    case TipoFonte::Expandido: return jobCpi / 2.0;
    }
    return jobCpi;
}

TRDprint::TRDprint(TComponent* owner) : TComponent(owner) {}

std::function<void(const PreparedReport&)>& TRDprint::previewHandler() {
    static std::function<void(const PreparedReport&)> handler;
    return handler;
}

// Decomposes the text so that "ç" becomes "c" and a combining mark, which is then dropped. The
// result holds printable ASCII only, one cell per character.
QString TRDprint::translitera(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const char16_t u = c.unicode();
        // Tabs and line breaks become a single space too, so no control code inside a text reaches
        // the printer.
        if (u < 0x20)
            out += QChar(u' ');
        else if (u == 0xBA)
            out += QChar(u'o');
        else if (u == 0xAA)
            out += QChar(u'a');
        else if (u > 0x7E)
            out += QChar(u'?');
        else
            out += c;
    }
    return out;
}

void TRDprint::check() const {
    if (TamanhoQteLPP != 6 && TamanhoQteLPP != 8)
        throw Exception(QStringLiteral("Espaçamento de %1 linhas por polegada não suportado pela impressora matricial")
                            .arg(TamanhoQteLPP));
    if (FonteTamanhoPadrao != 10 && FonteTamanhoPadrao != 12 && FonteTamanhoPadrao != 17 && FonteTamanhoPadrao != 20)
        throw Exception(QStringLiteral("Tamanho de fonte de %1 caracteres por polegada não suportado pela impressora "
                                       "matricial")
                            .arg(FonteTamanhoPadrao));
    // The line count is sent as a single byte in escp(), which bounds it.
    if (TamanhoQteLinhas < 1 || TamanhoQteLinhas > 127 || TamanhoQteColunas < 1 || TamanhoQteColunas > 400)
        throw Exception(QStringLiteral("Página de %1 linhas por %2 colunas não suportada pela impressora matricial")
                            .arg(TamanhoQteLinhas)
                            .arg(TamanhoQteColunas));
}

void TRDprint::Abrir() {
    // Checked before anything changes, so a refused geometry leaves the earlier pages and the open
    // state as they were.
    check();
    geometryLines_ = TamanhoQteLinhas;
    geometryColumns_ = TamanhoQteColunas;
    geometryLpi_ = TamanhoQteLPP;
    geometryCpi_ = FonteTamanhoPadrao;
    pages_.clear();
    pages_.append(GridPage());
    open_ = true;
}

void TRDprint::NovaPagina() {
    if (!open_)
        throw Exception(QStringLiteral("A impressão matricial não foi aberta"));
    pages_.append(GridPage());
}

void TRDprint::Imp(int linha, int coluna, const QString& texto) {
    ImpF(linha, coluna, texto, TipoFonte::Normal);
}

void TRDprint::ImpF(int linha, int coluna, const QString& texto, TipoFonte fonte) {
    if (!open_)
        throw Exception(QStringLiteral("A impressão matricial não foi aberta"));
    // A text off the grid is dropped silently, but a column below 1 goes on, because the end of
    // the text may still reach the paper.
    if (linha < 1 || linha > geometryLines_ || coluna > geometryColumns_)
        return;
    QString text = translitera(texto);
    if (coluna < 1) {
        // Cuts the characters left of the paper: "ABCDE" at column -1 loses two and prints "CDE"
        // from column 1.
        text = text.mid(1 - coluna);
        coluna = 1;
    }
    // What fits on the paper: a compressed text runs past the last column of the job's pitch.
    const double room = (geometryColumns_ - (coluna - 1)) * pitchOf(fonte, geometryCpi_) / geometryCpi_;
    // On 80 columns at 10 cpi, a Comp17 text at column 1 keeps 80 * 17 / 10 = 136 characters and
    // an Expandido one 40. The small addend keeps a whole number from being floored to the one
    // below by rounding error.
    text.truncate(int(std::floor(room + 1e-9)));
    pages_.last().texts.append({linha, coluna, text, fonte});
}

void TRDprint::Abortar() {
    open_ = false;
}

void TRDprint::Fechar() {
    if (!open_)
        return;
    // Closed before anything below can raise, so a failed job does not stay open. Calling this
    // again, or after Abortar(), does nothing.
    open_ = false;
    if (Preview) {
        if (!previewHandler())
            throw Exception(QStringLiteral("Nenhuma janela de visualização de relatórios disponível"));
        previewHandler()(prepared());
        return;
    }
    if (Impressora.trimmed().isEmpty())
        throw Exception(QStringLiteral("Nenhuma impressora matricial configurada para a impressão"));
    const QByteArray data = escp();
    for (int i = 0; i < qMax(1, Copias); ++i)
        os::PrinterRawJob::print(Impressora.trimmed(), Titulo, data);
}

// Writes the texts in the order they were placed, so the last one wins a cell. Each cell keeps the
// index of its text, from which segmentsOf() finds the type.
QList<QList<TRDprint::Cell>> TRDprint::grid(const GridPage& page) const {
    // Twice the columns: the most that the narrowest type puts on a line.
    QList<QList<Cell>> cells(geometryLines_, QList<Cell>(2 * geometryColumns_));
    for (int t = 0; t < page.texts.size(); ++t) {
        const GridText& text = page.texts[t];
        QList<Cell>& line = cells[text.line - 1];
        for (int i = 0; i < text.text.size() && text.column - 1 + i < line.size(); ++i)
            line[text.column - 1 + i] = {text.text[i], t};
    }
    return cells;
}

QString TRDprint::gridText(int page) const {
    QStringList lines;
    for (const QList<Cell>& line : grid(pages_.at(page))) {
        // Lines are padded to the job's columns and grow only when a compressed text goes past
        // them: 136 characters from column 1 give a line of 136.
        int width = geometryColumns_;
        for (int i = geometryColumns_; i < line.size(); ++i)
            if (line[i].text >= 0)
                width = i + 1;
        QString text;
        for (int i = 0; i < width; ++i)
            text += line[i].ch;
        lines << text;
    }
    return lines.join(QChar(u'\n'));
}

namespace {

// The runs of one line after overprinting: cells of one text side by side, blanks of a text
// kept (they erase what was under them on paper too), cells of no text skipped.
template <class Cells, class Texts>
QList<Segment> segmentsOf(const Cells& line, const Texts& texts) {
    QList<Segment> out;
    int i = 0;
    while (i < line.size()) {
        if (line[i].text < 0) {
            ++i;
            continue;
        }
        const int t = line[i].text;
        // If "xy" at column 3 overprints "ABCDEF" at column 1, the line yields "AB" at 1, "xy" at
        // 3 and "EF" at 5.
        Segment s{i + 1, QString(), texts[t].fonte};
        while (i < line.size() && line[i].text == t)
            s.text += line[i++].ch;
        out << s;
    }
    return out;
}

}  // namespace

QByteArray TRDprint::escp() const {
    QByteArray out;
    // The reset puts the printer at 10 cpi with condensed and expanded off, which is what a
    // default TypeState says.
    out += "\x1b@";
    // The literals are split because a hex escape would take the following digit as part of
    // itself.
    out += geometryLpi_ == 8 ? "\x1b"
                               "0"
                             : "\x1b"
                               "2";
    // The page length counts lines of the current spacing, so it has to follow the spacing
    // command.
    out += ESC;
    out += 'C';
    out += char(geometryLines_);
    TypeState state;
    switchTo(out, state, stateOf(TipoFonte::Normal, geometryCpi_));
    for (const GridPage& page : pages_) {
        const auto cells = grid(page);
        // Finds the last line with a text; the form feed covers the empty lines below it.
        int last = 0;
        for (int l = 0; l < cells.size(); ++l)
            for (const Cell& c : cells[l])
                if (c.text >= 0)
                    last = l + 1;
        for (int l = 0; l < last; ++l) {
            for (const Segment& s : segmentsOf(cells[l], page.texts)) {
                // The position is absolute, in 1/60 inch and at the job's pitch, low byte first:
                // column 11 at 10 cpi is 60. A run thus starts at its column whatever the width of
                // the type before it.
                const int position = int(std::lround((s.column - 1) * 60.0 / geometryCpi_));
                out += ESC;
                out += '$';
                out += char(position & 0xFF);
                out += char((position >> 8) & 0xFF);
                switchTo(out, state, stateOf(s.fonte, geometryCpi_));
                out += s.text.toLatin1();
            }
            out += "\r\n";
        }
        out += '\f';
    }
    return out;
}

PreparedReport TRDprint::prepared() const {
    PreparedReport report;
    report.title = Titulo;
    const double left = MargemEsquerda / 25.4 * kPointsPerInch;
    const double top = MargemSuperior / 25.4 * kPointsPerInch;
    const double lineHeight = kPointsPerInch / geometryLpi_;
    // At least 8.5 inches (612 points). 80 columns at 10 cpi with margins of 10 mm need 576 + 56.7
    // = 632.7 points, so there the columns decide.
    const double width = qMax(8.5 * kPointsPerInch, 2 * left + geometryColumns_ * kPointsPerInch / geometryCpi_);
    // The form is as long as its lines; the printer feeds it without a margin of its own.
    const double height = top + geometryLines_ * lineHeight;
    for (const GridPage& page : pages_) {
        PreparedPage out;
        out.size = QSizeF(width, height);
        const auto cells = grid(page);
        for (int l = 0; l < cells.size(); ++l) {
            for (const Segment& s : segmentsOf(cells[l], page.texts)) {
                // A blank run has already erased what it covers in the grid, so nothing is left to
                // draw.
                if (s.text.trimmed().isEmpty())
                    continue;
                const double pitch = pitchOf(s.fonte, geometryCpi_);
                // Liberation Mono advances 0.6 em: a size of 120/pitch points gives 1/pitch inch.
                QFont font(QStringLiteral("Liberation Mono"));
                font.setStyleHint(QFont::Monospace);
                // Keeps the job's type size and stretches it to double width, since a larger size
                // would also make the letters taller.
                if (s.fonte == TipoFonte::Expandido) {
                    font.setPointSizeF(120.0 / geometryCpi_);
                    font.setStretch(200);
                } else {
                    font.setPointSizeF(120.0 / pitch);
                }
                PageOp op;
                op.kind = PageOp::Text;
                // The start follows the job's pitch and the width the text's own, as on the
                // printer.
                op.rect = QRectF(left + (s.column - 1) * kPointsPerInch / geometryCpi_, top + l * lineHeight,
                                 s.text.size() * kPointsPerInch / pitch + 1, lineHeight);
                op.text = s.text;
                op.font = font;
                op.flags = Qt::AlignLeft | Qt::AlignBottom;
                out.ops << op;
            }
        }
        report.pages << out;
    }
    return report;
}

}  // namespace report
