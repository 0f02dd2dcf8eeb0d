/*
 * Runs one slip request through a form created for it, handing the note and title numbers over by
 * way of the IN-clause keys.
 */
#include "billing/forms/GeracaoBoleto.h"

#include "platform/vcl/TApplication.h"
#include "shared/U_KEVRA.h"

namespace boletos {

bool GerarBoletos(const PedidoGeracaoBoleto& pedido) {
    Application->CreateForm(F_eDocImpressaoBoleto);
    TF_eDocImpressaoBoleto* form = F_eDocImpressaoBoleto;
    const auto limpar = [] {
        LimpaClausulaIn(9);
        LimpaClausulaIn(10);
    };
    try {
        form->Empresa = pedido.empresa;
        form->SetEnviaBoletoApenasSeNaoExistir(pedido.enviaBoletoApenasSeNaoExistir);
        form->NotaDevolucao = pedido.notaDevolucao;
        // Numbers left under the keys by earlier work would otherwise join this selection.
        limpar();
        for (double n : pedido.notas)
            InsereClausulaIn(9, n);
        for (double t : pedido.titulos)
            InsereClausulaIn(10, t);
        const bool r = form->GerenciarGeracaoBoleto(pedido.operacao, pedido.enviar, pedido.somenteLinhaDigitavel,
                                                    pedido.somenteGerado);
        limpar();
        form->Free();
        return r;
    } catch (...) {
        // A failure clears the keys and frees the form too, before the exception goes on.
        limpar();
        form->Free();
        throw;
    }
}

}  // namespace boletos
