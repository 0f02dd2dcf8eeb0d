#pragma once

// The cargo-insurance registration service as the centres' CT-e pages see it: one call per CT-e
// (kind 0 registers the emitted CT-e, 1 cancels its registration) that fills the insurer's
// answer. Both centres hand it the insurer's client; a centre without one gets the answer "no
// web service" for every CT-e, so nothing is logged or stored.

#include "integrations/U_AverbacaoSeguro.h"

class IAverbacaoSeguroCTe {
public:
    virtual ~IAverbacaoSeguroCTe() = default;
    virtual void AverbarCTe(int tipo, U_AverbacaoSeguro::TXMLAverbacao& retorno, double id_cte) = 0;
};

// The insurer's registration service of the logistics integrations: it reads the CT-e's XML and
// its insurer's account itself, and answers "no web service" for an insurer without one.
class TAverbacaoSeguroIntegracao : public IAverbacaoSeguroCTe {
public:
    void AverbarCTe(int tipo, U_AverbacaoSeguro::TXMLAverbacao& retorno, double id_cte) override {
        U_AverbacaoSeguro::AverbarCTe(tipo, retorno, id_cte);
    }
};
