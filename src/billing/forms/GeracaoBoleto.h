#pragma once

// The entry through which the e-document centres have slips made for the notes of a hand-over:
// it creates the slip form, sets the company and the "only when not stored yet" switch, lists the
// notes under KEVRA.CLAUSULA_IN key 9 (and the titles under key 10 when given), runs the road,
// clears the keys again and releases the form. Exceptions of the road pass to the caller.

#include <QList>

#include "billing/forms/U_EdocImpressaoBoleto.h"

namespace boletos {

struct PedidoGeracaoBoleto {
    TOperacaoBoleto operacao = opEnviar;
    double empresa = 0;
    int enviaBoletoApenasSeNaoExistir = 1;
    QList<double> notas;    // key 9
    QList<double> titulos;  // key 10
    bool enviar = true;
    bool somenteLinhaDigitavel = false;
    bool somenteGerado = false;
    int notaDevolucao = 0;  // the slip form's NotaDevolucao: the notes are returns
};

bool GerarBoletos(const PedidoGeracaoBoleto& pedido);

// The trade bills of the notes (key 8) in the preview window: creates the slip form, lists the
// notes, shows its report when the query has rows, clears the key and releases the form. False
// when the notes have no title to print.
bool ImprimirDuplicatas(const QList<double>& notas, double empresa);

}  // namespace boletos
