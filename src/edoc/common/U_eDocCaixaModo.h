#pragma once

// The mode box of the centre (the "Gerenciador e-Doc" group): the environment, the emission
// mode list with its contingency reason, the authority's normal and contingency status, and the
// company's FS-DA switch. The components are created with the form as owner (the form's
// criarComponentes); the box holds them and what reads, fills and changes them. The printer
// list and the status button sit in the same group but are the form's.
//
// A change of the emission mode is framed here once for every page and both centres
// (alterarModo): the page names the mode, its transport makes the request and answers.

#include <functional>

#include <QString>
#include <QStringList>

class TComboBox;
class TF_eDocCentro;
class TGroupBox;
class TLabel;

// What a transport answered to a change of the emission mode.
struct TRespostaModo {
    // Whether the documents now go out in a contingency: the reason group is shown and the
    // success box asks for the reason.
    bool contingencia = false;
    // The mode as the success box names it ("... para Contingência <nome>", "... para <nome>").
    QString nome;
    // The service's reply; none where the mode is the fiscal component's.
    QString resposta;
};

// How a transport's mode change is framed.
struct TQuadroModo {
    // The mode is the document manager's service's: the progress log is cleared, the request and
    // the reply are logged, the reply is checked for the service's error form and its text after
    // the delimiter is logged. Otherwise (a fiscal component's mode, set at once) nothing goes
    // to the log, and a change to "Normal" clears the reason chosen.
    bool servico = false;
    // The kind's status is read again after a change to a mode that is no contingency, before
    // the success box (a failure there is the change's).
    bool atualizaStatusForaContingencia = false;
    // The kind's status is read again after the error box of a failed change, so the labels and
    // the combo follow the mode the service says it is in; its failure is logged in red.
    bool atualizaStatusAposFalha = false;
};

class TCaixaModo {
public:
    explicit TCaixaModo(TF_eDocCentro* form) : f(form) {}
    TCaixaModo(const TCaixaModo&) = delete;
    TCaixaModo& operator=(const TCaixaModo&) = delete;

    TGroupBox* GroupBoxEdoc = nullptr;
    TLabel* lblAmbiente = nullptr;
    TComboBox* comboModo = nullptr;
    TGroupBox* GroupBoxMotivoContingencia = nullptr;
    TComboBox* ComboBoxMotivoContingencia = nullptr;
    TLabel* lblSefaz = nullptr;
    TLabel* Label22 = nullptr;
    TLabel* lblScan = nullptr;

    // The company's FS-DA switch (KEVRA_VEN.PARAMETROS): without it the FS-DA item is marked
    // disabled and cannot be chosen.
    bool vPermiteContigenciaFSDA = true;
    // The mode combo's item before its last change: a mode change the user does not confirm
    // puts it back.
    int indiceModoAnterior = -1;
    int indiceModoAtual = -1;

    // The reasons of the form's Q_Parametros' EDOC_MOTIVOS_CONTINGENCIA, or of the text:
    // ";"-separated, none chosen.
    void carregarMotivosContingencia();
    void carregarMotivosContingencia(const QString& motivos);
    // The reason chosen or typed: the reasons are suggestions, a user may write another.
    QString motivoContingencia();

    // Whether the company may emit in FS-DA (a company without parameters may not).
    bool permiteContingenciaFSDA(double codigo_empresa);
    // The switch read for the company, and the combo drawn with its disabled items grey when
    // FS-DA is not allowed (a plain list otherwise).
    void aplicarPermissaoFSDA(double codigo_empresa);
    // The item marked disabled (" (Desabilitado)" after its text) when FS-DA is not allowed.
    void desabilitarItemCombo(TComboBox* combo, int index, bool desabilitar);
    // The mode list refilled with the modes in their order; itemFSDA, when given, is the FS-DA
    // item marked when the company may not use it.
    void carregarModos(const QStringList& modos, int itemFSDA = -1);

    // A document-manager status text into the labels and the combo (the reason group shown
    // unless item 0 is chosen); the mode text read.
    QString validarStatus(const QString& texto);
    // A mode-change reply: its text after the service's delimiter, in black in the progress log.
    void validarModo(const QString& texto);
    // The item of a mode as the service names it ("Normal", "FSDA" or "FS", "SVCAN" or "SVCRS",
    // "EPEC"); -1 for any other text.
    static int itemDoModo(const QString& modo, bool ignorarCaixa);
    // The environment of a fiscal component (0: production).
    void exibirAmbiente(int ambiente);

    // The emission mode changed to the one named: the transport's request (requisitar), framed
    // as quadro says; the reason group follows the answer and the success box tells the mode.
    // A failure shows "Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo
    // Progresso!" with its message and goes no further; atualizarStatus is the kind's status
    // refresh the frame may run.
    void alterarModo(const QString& modo, const TQuadroModo& quadro, const std::function<TRespostaModo()>& requisitar,
                     const std::function<void()>& atualizarStatus);

private:
    TF_eDocCentro* const f;
};
