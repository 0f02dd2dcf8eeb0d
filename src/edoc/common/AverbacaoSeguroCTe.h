#pragma once

// The cargo-insurance registration service as the centres' CT-e pages see it: one call per CT-e
// (kind 0 registers the emitted CT-e, 1 cancels its registration) that fills the insurer's
// answer. The native centre hands it the insurer's client; a centre without one gets the
// answer "no web service" for every CT-e, so nothing is logged or stored.

#include "integrations/U_AverbacaoSeguro.h"

class IAverbacaoSeguroCTe {
public:
    virtual ~IAverbacaoSeguroCTe() = default;
    virtual void AverbarCTe(int tipo, U_AverbacaoSeguro::TXMLAverbacao& retorno, double id_cte) = 0;
};
