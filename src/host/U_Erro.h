#pragma once

// The application's error dialog: every exception that escapes a handler of the module is
// shown here, translated by the server's error package, with the exception's own text kept
// as technical information the user can copy. A message from the on-line accounting
// ("CTB_ONLINE") lists the recorded inconsistencies instead.

#include "platform/vcl/TForm.h"

class Exception;
class TImage;
class TMemo;
class TMenuItem;
class TPopupMenu;
class TSpeedButton;

class TF_Erro : public TForm {
public:
    explicit TF_Erro(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Erro"); }

    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TMemo* Memo1 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Copiarinformaestcnicas1 = nullptr;
    TMenuItem* Fechar1 = nullptr;

    void Translate(TObject* Sender, const Exception& E);
    void SpeedButton1Click(TObject* Sender);
    void Copiarinformaestcnicas1Click(TObject* Sender);

private:
    void contabilizacaoOnline();
    void ajustaAoTexto();

    QString sMensagemTecnica;
};

extern TF_Erro* F_Erro;
