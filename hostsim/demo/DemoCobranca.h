#pragma once

// The demo's bank-slip entries: the sample slips of each layout as PDF, and a PIX location and
// charge at the bank's PSP that kevra-host runs on loopback.

void abrirBoletosPdf();
void abrirPixCobranca();
