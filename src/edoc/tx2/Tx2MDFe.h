#pragma once

// The writer of a manifest's TX2 text from the manifest tables.

#include "edoc/tx2/Tx2Texto.h"

class TComponent;
class TQuery;
struct TMDFe;

// Writes one manifest (KEVRA_FIS.MDFE with its detail rows) as TX2 text with the MDF-e layout
// 3.00 field ids, road modal. Every value comes from the tag queries, whose column aliases are
// the field ids; the writer adds the command lines, the batch and the version.
class TMontadorTX2MDFe {
public:
    TMontadorTX2MDFe(TComponent* owner, const TNotasTecnicasMDFe& notas);

    // Fills mdfe.MDFe (a new list) and mdfe.chave_acesso for mdfe.id_mdfe and stores the text
    // in ARQUIVO_TX2. A manifest without an access key is refused; database errors propagate.
    void montarTX2MDFe(TMDFe& mdfe, double lote);
    void montarTX2MDFeCIOT(TMDFe& mdfe);
    void montarTX2MDFeContratante(TMDFe& mdfe);
    void montarTX2MDFeSeguro(TMDFe& mdfe);
    // A failure to store is left unreported: the text goes on to the component all the same.
    void gravarTX2MDFe(const TMDFe& mdfe);

    // The technical responsible's hash: Base64 of the SHA-1 of the CSRT followed by the key.
    static QString hashCSRT(const QString& csrt, const QString& chaveAcesso);

    TQuery* Q_TagsMDFe = nullptr;
    TQuery* Q_TagsMDFeMunicipioCarregamento = nullptr;
    TQuery* Q_TagsMDFePercurso = nullptr;
    TQuery* Q_TagsMunicipioDescarga = nullptr;
    TQuery* Q_TagsMDFeCTe = nullptr;
    TQuery* Q_TagsMDFeCT = nullptr;
    TQuery* Q_TagsMDFeNFe = nullptr;
    TQuery* Q_TagsMDFeNF = nullptr;
    TQuery* Q_TagsMDFeLacre = nullptr;
    TQuery* Q_TagsMDFeModalRodoviario = nullptr;
    TQuery* Q_TagsMDFeCiotRodoviario = nullptr;
    TQuery* Q_TagsMDFeCondutor = nullptr;
    TQuery* Q_TagsMDFeReboque = nullptr;
    TQuery* Q_TagsMDFeValePedagio = nullptr;
    TQuery* Q_TagsMDFeContratante = nullptr;
    TQuery* Q_TagsMDFeSeguro = nullptr;
    TQuery* Q_TagsMDFeAverbacao = nullptr;
    TQuery* Q_TagsMDFeInfPag = nullptr;
    TQuery* Q_TagsMDFeComp = nullptr;
    TQuery* Q_TagsMDFeInfPrazo = nullptr;

private:
    void grupo(TMDFe& mdfe, TQuery* query, const QString& incluir, const QString& salvar);
    void municipiosDescarga(TMDFe& mdfe);

    const TNotasTecnicasMDFe& notas_;
};
