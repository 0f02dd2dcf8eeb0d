#pragma once

// The NF-e's TX2 text ("INCLUIR" ... "SALVAR", model 55, layout 4.00), written from the note's
// rows in KEVRA_NFE by the tag queries whose column aliases are the layout's field ids.

#include "edoc/common/EdocRegistros.h"

// Fills nota.NFe and nota.chave_acesso from the note nota.id_nota: the note's fields, its
// invoice and instalments (no instalment without an invoice), its observations and its items
// with their taxes; stores the text in the note's ARQUIVO_TX2. A note without a key raises
// "Atenção! A Chave de acesso não foi gerada corretamente!".
void montarTX2NFe(TNFe& nota);
