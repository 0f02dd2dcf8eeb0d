#pragma once

// The demo's slip road: the centres' "send slips" step on the demo's three invoiced notes.

void gerarBoletosDasNotas();
// The trade bills of notes 9851 and 9852 in the preview window.
void imprimirDuplicatas();
// The slip form's direct print of note 97001's titles, each slip in its own preview.
void impressaoDiretaBoletos();
// The homologation check of the 341 account's slip settings on title 97013 and, once the
// settings are homologated, the divergence report.
void homologacaoBoleto();
