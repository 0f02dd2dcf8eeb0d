/*
 * Hands the sending, resending and cancelling of a CF-e to a TCFeSATPontoVenda built for that one
 * call. The client is a temporary that ends with the statement, so no state passes from one call
 * to the next and each reads the connection kind, log origin and parameters anew.
 */
#include "edoc/common/U_eDoc_PDV.h"
#include "edoc/common/U_eDocCFeSAT.h"

// Both centres send, resend and cancel CF-e alike, through the point of sale's SAT client, on the
// connection kind the point-of-sale set-up chose.

TRetornoManager TCentroPDV::EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, TFormaEmissao FormaEmissaoSelecionada,
                                         TTipoEnvioNFCe TipoEnvio) {
    return TCFeSATPontoVenda(tipoConexaoPDV(), origemEnvioLog(), parametrosNFCeDBE())
        .EnviarCFeSAT(id_Cupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

bool TCentroPDV::ReenviarCFe(double idCupom, TRichEdit* mmFita, TFormaEmissao FormaEmissaoSelecionada,
                             const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
    return TCFeSATPontoVenda(tipoConexaoPDV(), origemEnvioLog(), parametrosNFCeDBE())
        .ReenviarCFe(idCupom, mmFita, FormaEmissaoSelecionada, UserName, TipoEnvio);
}

void TCentroPDV::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa,
                             TRichEdit* mmFita, const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
    // Nothing is returned here, so a caller learns of a failure only by an exception or through
    // what the client itself reports.
    TCFeSATPontoVenda(tipoConexaoPDV(), origemEnvioLog(), parametrosNFCeDBE())
        .CancelarCFe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}
