#pragma once

// The EPEC banner of the centre: over the pages, the count of the company's NF-e sent in EPEC
// contingency and not yet authorised, with "Transmitir" to send them again; it shows only while
// there are some. With the company's EPEC control on (ATIVA_CONTROLE_EPEC of the NF-e
// parameters) TimerStandBy counts them again every CONTROLE_EPEC_INTERVALO minutes. The
// components are the form's (owner and parent as the screen has them); the handlers of the
// button and the timer (btnContingenciaClick, TimerStandByTimer) are the form's.

class TF_eDocCentro;
class TLabel;
class TPanel;
class TSpeedButton;
class TTimer;
struct TFormaEmissao;

class TAvisoContingencia {
public:
    // Creates the banner at the top of the form (hidden until a count shows it) and its timer.
    explicit TAvisoContingencia(TF_eDocCentro* centro);
    TAvisoContingencia(const TAvisoContingencia&) = delete;
    TAvisoContingencia& operator=(const TAvisoContingencia&) = delete;

    TPanel* pnlAlerta = nullptr;
    TPanel* pnlDocumentoContingencia = nullptr;
    TPanel* Shape1 = nullptr;
    TLabel* lblTextoDocumentosPendentes = nullptr;
    TSpeedButton* btnContingencia = nullptr;
    TTimer* TimerStandBy = nullptr;

    // The banner after a new count of the pending EPEC notes, when the mode is normal (code 1)
    // and the company's control is on; otherwise it stays as it is.
    void TrataIndicadoresContingencia(const TFormaEmissao& forma);
    // The timer started (Habilitar) or stopped by the company's control; a control on without an
    // interval warns and aborts.
    void HabilitarControleContingenciaEPEC(bool Habilitar);

private:
    TF_eDocCentro* const f;
};
