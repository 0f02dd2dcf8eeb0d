#pragma once

// The CT-e's TX2 text: the field dictionary (one query per group, whose column aliases are the
// layout's field ids), the builder that brackets each group with its command lines, and the
// check of the values the tax authority would refuse before the text is built.

#include <functional>

#include <QString>

#include "edoc/records/EdocRegistros.h"
#include "platform/vcl/Colors.h"

class TComponent;
class TQuery;

// Writes one CT-e (KEVRA_FIS.CTE with its detail rows) as TX2 text. The builder owns its tag
// queries, made on the owner under their names; each is opened for one CT-e and closed again
// when its group is done, also when it raised.
class TMontadorTX2CTe {
public:
    explicit TMontadorTX2CTe(TComponent* owner);
    TMontadorTX2CTe(const TMontadorTX2CTe&) = delete;
    TMontadorTX2CTe& operator=(const TMontadorTX2CTe&) = delete;

    // A line of the centre's log, in its colour.
    using Log = std::function<void(const QString& texto, TColor cor)>;

    // Checks the values the authority would refuse (the vehicles' capacity and states, the ICMS
    // fields of the CT-e's CST), naming each in the log; false when one fails. A CT-e without a
    // vehicle is named in black and not refused.
    bool validarTX2CTe(const QString& chave, double id_cte, const Log& log);

    // Fills cte.CTe (a new list) and cte.chave_acesso for cte.id_cte and stores the text in
    // ARQUIVO_TX2 (antesDeGravar, when given, adds its lines first). When the company sends the
    // technical responsible's hash, the hash of its CSRT over the key the CT-e carries goes
    // with the text; a company that sends it without a CSRT raises "Atenção! O código CSRT do
    // responsável técnico não está informado nos parâmetros da empresa!". A CT-e without a key
    // raises "Atenção! A Chave de acesso não foi gerada corretamente!". Without reformaTributaria
    // (the document manager's dictionary has no such fields) the reform's group is never written.
    void montarTX2CTe(TCTe& cte, TQuery* parametros, const std::function<void(TCTe&)>& antesDeGravar = {},
                      bool reformaTributaria = true);

    // Stores the text in the CT-e's ARQUIVO_TX2; a failure to store is not the send's: it is
    // ignored.
    static void gravarTX2CTe(const TCTe& cte);

    TQuery* Q_TagsCTe = nullptr;
    TQuery* Q_TagsCTeInfNFe = nullptr;
    TQuery* Q_TagsCTeInfOutros = nullptr;
    TQuery* Q_TagsCTeCompPrest = nullptr;
    TQuery* Q_TagsCTeCarga = nullptr;
    TQuery* Q_TagsCTeSeguro = nullptr;
    TQuery* Q_CTeDocAnteeriorEmissor = nullptr;
    TQuery* Q_CteDocAnterior = nullptr;
    TQuery* Q_TagsCTeDocMultimodal = nullptr;
    TQuery* Q_TagsCTeComplemento = nullptr;
    TQuery* Q_TagsCTeComplementoCompPrest = nullptr;
    TQuery* Q_TagsCTeValePedagio = nullptr;
    TQuery* Q_TagsCTeVeiculos = nullptr;
    TQuery* Q_TagsCTeMotoristas = nullptr;
    // Whether the consumption-tax reform's group goes with the CT-e (its emission day).
    TQuery* Qr_ReformaTributariaAtivaCTE = nullptr;

private:
    // 1 while the reform is in force on the CT-e's day; 0 also when that cannot be read.
    int reformaTributariaAtivaCTe(double id_cte);
    void incluirDocumentosCTe(TCTe& cte);
    void incluirDocumentoAnteriorCTe(TCTe& cte);
    void incluirComplementoCTe(TCTe& cte);
    void incluirComponentesComplementoCTe(double id_cte_complemento, TCTe& cte);
    void incluirVeiculosCTe(TCTe& cte);
};

// True for an empty text, or a text whose first place in the state-code table (the 27 states
// and "FN") is where a code starts: a whole code or its first letter.
bool validarUF(const QString& uf);
