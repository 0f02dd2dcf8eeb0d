#include "U_MDFeDetalhe.h"

void TF_MDFeDetalhe::criarTransporte() {}

void TF_MDFeDetalhe::abrirTransporte() {}

void TF_MDFeDetalhe::transporteAoAbrir() {}

void TF_MDFeDetalhe::edtProdutoPredominanteExit(TObject*) {}

void TF_MDFeDetalhe::edtVeiculoExit(TObject*) {}
