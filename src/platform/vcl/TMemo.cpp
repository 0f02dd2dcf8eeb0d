/*
 * Keeps the text in the widget and converts it to and from lines on request; text changes reach
 * Change() through Application->Run.
 */
#include "platform/vcl/TMemo.h"

#include "platform/vcl/TApplication.h"

TMemo::TMemo(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    resize(185, 89);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { Application->Run(this, [this] { Change(); }); });
}

QStringList TMemo::Lines() const {
    const QString text = toPlainText();
    // Splitting an empty text would give one empty line instead of none.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    return lines;
}

void TMemo::setLines(const QStringList& lines) {
    setPlainText(lines.join(QLatin1Char('\n')));
}

void TMemo::AddLine(const QString& line) {
    appendPlainText(line);
}

void TMemo::Change() {
    if (OnChange)
        OnChange(this);
}
