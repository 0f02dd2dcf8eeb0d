#pragma once

// What a dialog asks the user and what the user answered. Every dialog of the module is
// described this way and handed to the application object, which shows it (or lets a test
// script answer it).

#include <QString>
#include <QStringList>

#include "platform/vcl/VclTypes.h"

namespace vcl {

enum class DialogKind {
    Message,     // MessageDlg, ShowMessage: buttons and type
    MessageBox,  // Application->MessageBox: Windows flags
    Input,       // InputBox, InputQuery: a prompt and a value
    OpenFile,
    SaveFile,
    Print,
    Folder,
};

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    TMsgDlgType type = mtCustom;
    QString title;
    QString text;                // the message, the prompt
    TMsgDlgButtons buttons;      // Message
    QStringList buttonCaptions;  // Message: the captions shown, in button order
    int flags = 0;               // MessageBox
    QString value;               // Input: the initial value; files: the initial file name or folder
    QString filter;              // files: the VCL filter "Text|*.txt|All|*.*"
    QString defaultExt;
    bool multiSelect = false;
    int fromPage = 0, toPage = 0, minPage = 0, maxPage = 0;  // Print

    // One line for test failures: the kind, the title and the text.
    QString describe() const;
};

struct DialogAnswer {
    int result = mrCancel;  // mr... for Message, ID... for MessageBox, mrOk/mrCancel otherwise
    QString value;          // Input, file and folder choices
    QStringList values;     // several files
    int fromPage = 0, toPage = 0;
    int copies = 1;  // print dialog
};

QString dialogKindName(DialogKind kind);

}  // namespace vcl
