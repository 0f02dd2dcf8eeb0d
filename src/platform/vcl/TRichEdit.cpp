/*
 * Writes each log line as a text block whose character format carries colour and weight, and reads
 * both back from the block's first fragment. lines_ is counted apart from the blocks, because an
 * empty document already has one.
 */
#include "platform/vcl/TRichEdit.h"

#include <QTextBlock>
#include <QTextCursor>

TRichEdit::TRichEdit(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    // This stops the user's editing only; AddLine still writes, through a cursor on the document.
    setReadOnly(true);
    setAcceptRichText(false);
    resize(185, 89);
}

void TRichEdit::AddLine(const QString& line, TColor color) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(vcl::toQColor(color));
    format.setFontWeight(color == clBlack ? QFont::Normal : QFont::Bold);
    // The document always holds one (empty) block; the first line goes into it.
    if (lines_ > 0)
        cursor.insertBlock();
    cursor.insertText(line, format);
    ++lines_;
    ensureCursorVisible();
}

int TRichEdit::LineCount() const {
    return lines_;
}

QStringList TRichEdit::Lines() const {
    QStringList lines;
    // The bound by lines_ keeps the block of an empty log from being returned as a line.
    for (QTextBlock b = document()->begin(); b.isValid() && lines.size() < lines_; b = b.next())
        lines.append(b.text());
    return lines;
}

TColor TRichEdit::LineColor(int index) const {
    const QTextBlock b = document()->findBlockByNumber(index);
    // An index out of range or a block without text has no fragment to read, and gives black here
    // and not bold in LineBold.
    if (!b.isValid() || b.begin() == b.end())
        return clBlack;
    return vcl::fromQColor(b.begin().fragment().charFormat().foreground().color());
}

bool TRichEdit::LineBold(int index) const {
    const QTextBlock b = document()->findBlockByNumber(index);
    if (!b.isValid() || b.begin() == b.end())
        return false;
    return b.begin().fragment().charFormat().fontWeight() >= QFont::Bold;
}

void TRichEdit::Clear() {
    clear();
    // Must go with clear(): a count left above 0 would make the next AddLine start with a new
    // block and leave an empty line on top.
    lines_ = 0;
}
