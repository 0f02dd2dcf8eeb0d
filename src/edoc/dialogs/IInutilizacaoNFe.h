#pragma once

// How the invalidation dialog reaches the native centre's fiscal component without depending
// on the centre: the open native centre registers itself here while it lives.

#include <QString>

#include "shared/U_KEVRA.h"

class IInutilizacaoNFe {
public:
    // The authority's answer to an NF-e number-range invalidation: codigoRetorno (cStat),
    // descricaoRetorno, protocolo and the reply in XML.
    virtual TRetornoManager InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                          const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                          const QString& aJustificativa) = 0;

    // The open native centre, or none.
    static IInutilizacaoNFe* centroAberto();
    static void registrar(IInutilizacaoNFe* centro);
    static void retirar(IInutilizacaoNFe* centro);

protected:
    ~IInutilizacaoNFe() = default;
};
