#pragma once

// The centre interface: what a screen that hands documents to an e-document centre calls,
// whatever the centre's transport.

#include <QString>

#include "edoc/records/EdocRegistros.h"

class TQuery;

// The centre interface. Both centre forms implement it and count no references: a caller
// drops its pointer when done and never deletes through it; the form governs its own life
// (the native centre frees itself when closed, the Manager centre belongs to the
// application object). The slot order is the interface's contract.
class IImplementsEdoc {
public:
    static constexpr const char* IID = "{1851FACA-EBFC-4AA1-AF01-9E543CEF22BA}";

    virtual void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                  int pCodigoEmpresa) = 0;
    virtual void gerenciarRomaneio() = 0;                // loads under CLAUSULA_IN key 14
    virtual void gerenciarCTe() = 0;                     // CT-e under key 15
    virtual void gerenciarMDFe() = 0;                    // manifests under key 16
    virtual void gerenciarViagem() = 0;                  // trips under key 14
    virtual void gerenciarNFSe(int id_nota_fiscal) = 0;  // NFS-e under the key given
    virtual void gerenciarOrdemCompra(int id_ordem_compra) = 0;
    virtual TNFe gerenciarNFe(int id_nota_fiscal) = 0;
    virtual void fncSetIdentificador(const QString& pIdentificador) = 0;
    virtual void fncSetEmitenteCTe(double pEmitente) = 0;
    virtual TQuery* selecionarNFe() = 0;
    virtual TQuery* selecionarCTe() = 0;

protected:
    // Not a deleting interface: nobody frees a centre through it.
    ~IImplementsEdoc() = default;
};
