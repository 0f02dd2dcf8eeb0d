#include "U_MDFeDetalhe.h"

void TF_MDFeDetalhe::criarPercurso() {}

void TF_MDFeDetalhe::abrirPercurso() {}

void TF_MDFeDetalhe::abrirPagamentoFrete() {}

void TF_MDFeDetalhe::abrirContratante() {}
