/*
 * Asks what to do with the selected notes whose bank slips are still pending. The constructor lays
 * out the explanation and three buttons, and each button's handler stores its answer in
 * RespostaTela and ends the form with the same value as modal result. The form only reports the
 * choice; printing and generating are left to the caller.
 */
#include "edoc/dialogs/U_eDoc_MensagemBoleto.h"

#include "platform/vcl/TButton.h"
#include "platform/vcl/TLabel.h"

TF_eDoc_MensagemBoleto* F_eDoc_MensagemBoleto = nullptr;

TF_eDoc_MensagemBoleto::TF_eDoc_MensagemBoleto(TComponent* AOwner) : TForm(AOwner) {
    Name = QStringLiteral("F_eDoc_MensagemBoleto");
    F_eDoc_MensagemBoleto = this;
    setCaption(QStringLiteral("Alerta"));
    Position = poScreenCenter;
    // No title-bar buttons: the answer is one of the three below.
    setBorderStyle(bsDialog);
    // CustomizeWindowHint makes Qt honour the single title-bar hints instead of its defaults, so
    // masking out the close, minimise, maximise and help buttons takes effect. The call starts
    // from the flags already in place, and it is made before the form is shown because
    // setWindowFlags hides a visible window.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) &
                   ~(Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    setClientSize(470, 170);

    lblMensagem = new TLabel(this, this);
    lblMensagem->Name = QStringLiteral("lblMensagem");
    lblMensagem->setAlignment(taCenter);
    lblMensagem->setBounds(8, 8, 454, 112);
    lblMensagem->setCaption(
        QStringList{QStringLiteral("As notas selecionadas possuem Boletos Pendentes. "),
                    QStringLiteral("Deseja Imprimir Boletos Prontos, Gerar e Imprimir Boletos Pendentes?"), QString(),
                    QStringLiteral(" Sim = Imprime Boletos Prontos, Gera e Imprime Boletos Pendentes"),
                    QStringLiteral(" Não = Imprime Boletos Prontos e Gera Boletos Pendentes Posteriormente"),
                    QStringLiteral(" Cancela = Cancela Operação. Não Gera e Não Imprime.")}
            .join(QLatin1Char('\n')));

    // Each button is 90 wide. Lefts of 94, 190 and 286 leave gaps of 6 between them, and the last
    // ends at 376, so the row has 94 free on both sides of the 470 wide form.
    const auto botao = [this](const char* nome, const QString& texto, const QString& dica, int left) {
        auto* b = new TButton(this, this);
        b->Name = QString::fromLatin1(nome);
        b->setCaption(texto);
        b->setHint(dica);
        b->setBounds(left, 130, 90, 28);
        return b;
    };
    btnSim =
        botao("btnSim", QStringLiteral("Sim"),
              QStringLiteral("Imprimir Boletos já gerados anteriormente, executar automaticamente o processo do "
                             "botão \"Gerar Boleto\" e Imprimir Boletos Pendentes (se o processo for bem sucedido)"),
              94);
    btnSim->OnClick = [this](TObject* s) { btnSimClick(s); };
    btnNao = botao("btnNao", QStringLiteral("Não"), QStringLiteral("Imprimir Boletos Prontos"), 190);
    btnNao->OnClick = [this](TObject* s) { btnNaoClick(s); };
    btnCancela = botao("btnCancela", QStringLiteral("Cancela"),
                       QStringLiteral("Cancelar a Operação. Não Gerar e Não Imprimir boletos. Fechar tela"), 286);
    btnCancela->OnClick = [this](TObject* s) { btnCancelaClick(s); };
}

TF_eDoc_MensagemBoleto::~TF_eDoc_MensagemBoleto() {
    // Clears the global pointer only if no later form has replaced it.
    if (F_eDoc_MensagemBoleto == this)
        F_eDoc_MensagemBoleto = nullptr;
}

void TF_eDoc_MensagemBoleto::btnSimClick(TObject*) {
    RespostaTela = mrYes;
    setModalResult(mrYes);
}

void TF_eDoc_MensagemBoleto::btnNaoClick(TObject*) {
    RespostaTela = mrNo;
    setModalResult(mrNo);
}

void TF_eDoc_MensagemBoleto::btnCancelaClick(TObject*) {
    RespostaTela = mrCancel;
    setModalResult(mrCancel);
}
