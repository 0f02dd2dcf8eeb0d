#pragma once

// The authority's answer to a document consult, as the reply readers leave it: the status code
// in situacao, and the consulted key where the answer names none. An answer the event reader
// refuses is read for its status, protocol, key (tagChave, e.g. "chCTe") and reason alone.

#include <QString>

#include "shared/U_KEVRA.h"

TRetornoManager LerRespostaConsulta(const QString& resposta, const QString& chave_acesso, const QString& tagChave);
