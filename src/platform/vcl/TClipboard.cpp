#include "platform/vcl/TClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

QString TClipboard::AsText() const {
    return QGuiApplication::clipboard()->text();
}

void TClipboard::setAsText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void TClipboard::Clear() {
    QGuiApplication::clipboard()->clear();
}

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
