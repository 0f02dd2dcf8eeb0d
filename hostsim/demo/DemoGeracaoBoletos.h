#pragma once

// The demo's slip road: the centres' "send slips" step on the demo's three invoiced notes.

void gerarBoletosDasNotas();
