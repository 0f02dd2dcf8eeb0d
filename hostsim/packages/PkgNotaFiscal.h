#pragma once

// The host's NF-e functions the e-document centre asks:
//
// KEVRA_NFE.DESCRICAO_SITUACAO(situacao): the name of a document situation letter as the
//   centres show it ("A" Autorizada, "P" Processamento, ...); NULL for an unknown letter.
// KEVRA_NFE.PKG_NOTA_FISCAL.GERAR_NFE(sequencial_nota, origem, flag) and
//   KEVRA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE(item, origem, flag): a note's NF-e records generated
//   again from its source document, the header first (items dropped, totals zero), then each
//   source item; LINHA_DIGITAVEL_NOTA(sequencial_nota): the digitable line of its first slip.
// KEVRA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(romaneio, pedido): the order's invoicing on the
//   load undone (its output note and the note in typing dropped, the order open again).

namespace hostsim {

class PkgNotaFiscal {
public:
    static void registerRoutines();
    static void registerSalesRoutines();
};

}  // namespace hostsim
