#pragma once

// The addresses a document is e-mailed to: an entity's billing addresses.

#include <QStringList>

// The e-mail addresses of type 'FA' of the entity (KEVRA_VEN.ENTIDADE_EMAIL), in address order;
// empty when it has none.
QStringList EmailsFaturamentoEntidade(double id_entidade);
