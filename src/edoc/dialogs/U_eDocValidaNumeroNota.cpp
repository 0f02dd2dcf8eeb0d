/*
 * Makes the user confirm the number of the note before going on. The caller sets v_numero_nota and
 * shows the form; SpeedButton2Click compares it with the text of Edit1. A wrong or empty answer
 * shows a message and ends in Abort, so the base class's click handler runs only for a matching
 * number.
 */
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"

TF_eDocValidaNumeroNota* F_eDocValidaNumeroNota = nullptr;

TF_eDocValidaNumeroNota::TF_eDocValidaNumeroNota(TComponent* AOwner) : TFilter5(AOwner) {
    Name = QStringLiteral("F_eDocValidaNumeroNota");
    F_eDocValidaNumeroNota = this;
    setCaption(QStringLiteral("Formulário de Confirmação"));
    Position = poScreenCenter;
    setBorderStyle(bsDialog);
    setClientSize(300, 120);
    GroupBox1 = new TGroupBox(this, this);
    GroupBox1->Name = QStringLiteral("GroupBox1");
    GroupBox1->setCaption(QStringLiteral("Informe o Número da Nota"));
    GroupBox1->setBounds(8, 44, 284, 66);
    Label1 = new TLabel(this, GroupBox1);
    Label1->Name = QStringLiteral("Label1");
    Label1->setCaption(QStringLiteral("Número"));
    Label1->setBounds(12, 30, 50, 16);
    Edit1 = new TEdit(this, GroupBox1);
    Edit1->Name = QStringLiteral("Edit1");
    Edit1->setBounds(70, 26, 200, 22);
}

TF_eDocValidaNumeroNota::~TF_eDocValidaNumeroNota() {
    if (F_eDocValidaNumeroNota == this)
        F_eDocValidaNumeroNota = nullptr;
}

void TF_eDocValidaNumeroNota::SpeedButton2Click(TObject* Sender) {
    const QString digitado = Edit1->Text();
    if (digitado.isEmpty()) {
        MessageDlg(QStringLiteral("É necessário informar o número da Nota!"), mtError, mbOK);
        // The focus goes back to the field before Abort, because Abort raises an exception and
        // nothing after it runs.
        Edit1->SetFocus();
        Abort();
    }
    // Compared as numbers: leading zeros typed from the paper form do not matter. Text that is
    // no number can never be the expected one.
    double numero = 0;
    // With 123 expected, "000123" and " 123 " pass. "12a" fails the conversion, and the || then
    // skips the comparison, so numero is never read from a failed parse.
    if (!TryStrToFloat(digitado.trimmed(), numero) || numero != v_numero_nota) {
        MessageDlg(QStringLiteral("O Número de Documento informado (") + digitado +
                       QStringLiteral(") não corresponde com a Sequencia correta de Numeração das Notas (") +
                       FloatToStr(v_numero_nota) + QStringLiteral("). Por favor, verifique!"),
                   mtError, mbOK);
        Abort();
    }
    TFilter5::SpeedButton2Click(Sender);
}
