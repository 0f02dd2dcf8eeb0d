/*
 * Shows an error to the user in a modal dialog, with the text looked up in the database. Translate
 * is the entry: a message with the accounting marker leads to the inconsistency listing, and
 * another one is stored raw, translated by a query, measured and shown. The raw text stays in
 * sMensagemTecnica so that the popup menu can copy it beside the shown one. The form is kept
 * between errors, so the text and the sizes are set anew for each message.
 */
#include "host/U_Erro.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QScreen>
#include <QTextDocument>
#include <QTextLayout>
#include <QStyle>

#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TClipboard.h"
#include "platform/db/TField.h"
#include "platform/vcl/TImage.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "host/U_ProcessarContabilizacaoInconsistencia.h"

TF_Erro* F_Erro = nullptr;

namespace {

// Runs one PL/SQL block through a query object that lives only for this call; an exception goes on
// to the caller.
void executaBloco(const QString& bloco) {
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = QStringLiteral("Data_Base");
    q->SQL = QStringList{bloco};
    q->ExecSQL();
}

}  // namespace

TF_Erro::TF_Erro(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_Erro");
    setCaption(QStringLiteral("Mensagem"));
    // A dialog of the desktop's own: a title and a frame the user can move it by.
    setBorderStyle(bsDialog);
    setColor(clWhite);
    setClientSize(479, 208);
    Position = poOwnerFormCenter;
    Image1 = new TImage(this);
    Image1->Name = QStringLiteral("Image1");
    Image1->setAlign(alClient);
    Image2 = new TImage(this);
    Image2->Name = QStringLiteral("Image2");
    Image2->setBounds(16, 16, 48, 48);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    Memo1 = new TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFontColor(clNavy);
    Memo1->setBounds(80, 16, 383, 136);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SpeedButton1 = new TSpeedButton(this);
    SpeedButton1->Name = QStringLiteral("SpeedButton1");
    SpeedButton1->setCaption(QStringLiteral("&OK"));
    // A button that looks like one on the white dialog.
    SpeedButton1->setFlat(false);
    SpeedButton1->widget()->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid #8a8a8a; border-radius: 3px; background: #f0f0f0; }"
                       "QToolButton:focus { border: 1px solid #3875d7; }"));
    SpeedButton1->setBounds(392, 168, 70, 26);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = QStringLiteral("PopupMenu1");
    Copiarinformaestcnicas1 = new TMenuItem(this);
    Copiarinformaestcnicas1->Name = QStringLiteral("Copiarinformaestcnicas1");
    Copiarinformaestcnicas1->setCaption(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->OnClick = [this](TObject* s) { Copiarinformaestcnicas1Click(s); };
    PopupMenu1->Add(Copiarinformaestcnicas1);
    Fechar1 = new TMenuItem(this);
    Fechar1->Name = QStringLiteral("Fechar1");
    Fechar1->setCaption(QStringLiteral("Fechar"));
    Fechar1->setShortCutText(QStringLiteral("Enter"));
    // Shares the button's handler, so both ways out give the same modal result.
    Fechar1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    PopupMenu1->Add(Fechar1);
    PopupMenu1->AttachTo(Memo1);
}

void TF_Erro::Translate(TObject*, const Exception& E) {
    // The marker may stand anywhere in the text. This path returns early and leaves the memo and
    // sMensagemTecnica as they were.
    if (E.Message.contains(QStringLiteral("CTB_ONLINE"))) {
        contabilizacaoOnline();
        return;
    }
    sMensagemTecnica = E.Message;
    {
        // The inner block frees the query before the modal dialog opens, so it is not held while
        // the user reads.
        auto q = std::make_unique<TQuery>(this);
        q->DatabaseName = QStringLiteral("Data_Base");
        q->SQL = QStringList{QStringLiteral("select kevra.pkg_erro.mensagem_erro(:1) mensagem from dual")};
        // Bound as a parameter, so quotes in the message cannot break the statement.
        q->Params().Items(0)->SetAsString(E.Message);
        q->Open();
        Memo1->setText(q->FieldByName(QStringLiteral("mensagem"))->AsString());
    }
    // Measuring needs the new text in the memo, and the size has to be set before the dialog is
    // shown.
    ajustaAoTexto();
    ShowModal();
}

void TF_Erro::ajustaAoTexto() {
    // The message wrapped at the memo's width sets the dialog's height, up to most of the
    // screen (a longer one scrolls).
    // Laid out as the memo lays it out: each paragraph broken at the memo's width.
    const int margem = static_cast<int>(Memo1->document()->documentMargin());
    // The frame and the document margin come off on both sides: a 383 pixel memo with no frame and
    // a margin of 4 leaves 375.
    const qreal largura = Memo1->width() - 2 * Memo1->frameWidth() - 2 * margem;
    qreal alturaTexto = 0;
    for (const QString& paragrafo : Memo1->Text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragrafo, Memo1->font());
        layout.setTextOption(Memo1->document()->defaultTextOption());
        layout.beginLayout();
        for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
            // The width decides how many characters this line takes, so it must be set before its
            // height is read and before the next line is created.
            linha.setLineWidth(largura);
            alturaTexto += linha.height();
        }
        layout.endLayout();
    }
    const int necessaria = static_cast<int>(std::ceil(alturaTexto)) + 2 * margem + 2 * Memo1->frameWidth() + 2;
    // A usable height of 1040 gives 693, and the memo may then take 693 - 72 = 621. The inner max
    // below keeps the upper limit from falling under 48, which std::clamp requires.
    const int maximo = screen() ? screen()->availableGeometry().height() * 2 / 3 : 600;
    // At least the icon's height: a one-line message makes a small dialog.
    const int altura = std::clamp(necessaria, 48, std::max(48, maximo - 72));
    Memo1->setHeight(altura);
    SpeedButton1->setTop(Memo1->Top() + altura + 16);
    // The limits are opened first, so that ones set earlier cannot hold back the new size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // With a memo 61 high the button's top is 16 + 61 + 16 = 93, and the client height 93 + 26 +
    // 14 = 133.
    setClientSize(479, SpeedButton1->Top() + SpeedButton1->Height() + 14);
}

void TF_Erro::contabilizacaoOnline() {
    // The pieces are joined without line breaks; the leading blanks keep BEGIN apart from the name
    // that follows.
    executaBloco(QStringLiteral("BEGIN") +
                 QStringLiteral("  KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
                 QStringLiteral("END;"));
    // The recorded inconsistencies are cleared whatever happens to the listing.
    auto zera = [] {
        executaBloco(QStringLiteral("BEGIN") +
                     QStringLiteral("  KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
                     QStringLiteral("  DELETE KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    };
    try {
        TF_ProcessarContabilizacaoInconsistencia* form = nullptr;
        Application->CreateForm(form);
        F_ProcessarContabilizacaoInconsistencia = form;
        std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia, void (*)(TF_ProcessarContabilizacaoInconsistencia*)>
            guard(form, [](TF_ProcessarContabilizacaoInconsistencia* f) {
                F_ProcessarContabilizacaoInconsistencia = nullptr;
                f->Free();
            });
        // Reopened so that the rows are read after the block above has recorded them.
        form->Q_Inconsistencia->Close();
        form->Q_Inconsistencia->Open();
        if (!form->Q_Inconsistencia->IsEmpty())
            form->ShowModal();
    } catch (...) {
        // The guard has already freed the form when this runs, since unwinding comes before the
        // handler's body.
        zera();
        throw;
    }
    zera();
}

void TF_Erro::SpeedButton1Click(TObject*) {
    setModalResult(mrOk);
}

void TF_Erro::Copiarinformaestcnicas1Click(TObject*) {
    Clipboard()->setAsText(QStringList{QStringLiteral("****** Mensagem Exibida ******"), Memo1->Text(), QString(),
                                       QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica}
                               .join(QStringLiteral("\r\n")));
}
