#pragma once

// The host's cash-register window on the demo's points of sale: company 1's terminal through the
// native centre, company 3's through the document-manager centre.

void abrirFrenteCaixaNativo();
void abrirFrenteCaixaManager();
