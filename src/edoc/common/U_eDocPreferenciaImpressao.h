#pragma once

// The printer preference of the centre's person: the local printer box of the "Gerenciador
// e-Doc" group (cmbImpressoras; the native centre fills it with the machine's printers and
// keeps the choice, FNomeImpressora, in eDOC.ini) and the person's row of
// KEVRA.USUARIO_PREFERENCIAS (Q_UsuarioPreferencias, written back by its id; a new row takes the
// next value of KEVRA.SQ_USUARIO_PREFERENCIAS). The components are the form's (owner and parent
// as the screen has them).

#include <functional>

#include <QString>

class QWidget;
class TComboBox;
class TF_eDocCentro;
class TQuery;

class TPreferenciaImpressao {
public:
    // Creates the printer box in the group and the person's preference query.
    TPreferenciaImpressao(TF_eDocCentro* centro, QWidget* grupo);
    TPreferenciaImpressao(const TPreferenciaImpressao&) = delete;
    TPreferenciaImpressao& operator=(const TPreferenciaImpressao&) = delete;

    TComboBox* cmbImpressoras = nullptr;
    TQuery* Q_UsuarioPreferencias = nullptr;
    QString FNomeImpressora;

    // The box on the item that is FNomeImpressora (the last such), none when no item is.
    void selecionarImpressoraPreferida();
    // The box's choice as FNomeImpressora, kept under [NFe] Printer of eDOC.ini in the temporary
    // folder.
    void gravarImpressoraPreferida();
    // The preference as the centre loads it when shown: the centre's own reading when it gives
    // one (the Manager centre reads its printer boxes with the row), otherwise the row alone.
    void carregarPreferenciaUsuario();
    std::function<void()> carregamentoDoCentro;
    // The printing preference row of the session's person opened for editing (a new row when
    // the person has none).
    void abrirPreferenciaUsuario();

private:
    TF_eDocCentro* const f;
};
