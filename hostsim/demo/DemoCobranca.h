#pragma once

// The demo's bank-slip entries: the sample slips of each layout as PDF, a PIX location and
// charge at the bank's PSP that kevra-host runs on loopback, the CNAB files, the nosso-número
// range warning and the card-checkout operations.

void abrirBoletosPdf();
void abrirPixCobranca();
void abrirArquivosCnab();
void abrirAvisoFaixaNossoNumero();
void abrirOperacoesCheckout();
void abrirOperacoesPix();
