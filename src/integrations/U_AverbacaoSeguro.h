#pragma once

// Registration of a CT-e (or of its cancellation) with the cargo insurer that covers it, and
// the reading of the insurer's answer. The centres decide when to call AverbarCTe and store
// its outcome; nothing here writes to the database.
//
// Usage from a centre, per CT-e: tipo 1 when the CT-e is cancelled ("C"), else 0;
//   TXMLAverbacao r; AverbarCTe(tipo, r, idCte);
// then by r.tipoRetorno: trAverbado / trTeste registered (r.ProtocoloAverbacao,
// r.DataAverbacao, r.HoraAverbacao), trErroAverbacao refused (r.CodigoErro,
// r.DescCompletaErro), trNaoUtilizaWebService / trNaoPossuiSeguradora nothing sent.
// A transport failure, a SOAP fault or an unreadable answer raises.

#include <QString>

namespace U_AverbacaoSeguro {

enum TTipoRetorno {
    trAverbado = 0,
    trErroAverbacao = 1,
    trTeste = 2,
    trNaoUtilizaWebService = 3,
    trNaoPossuiSeguradora = 4,
};

struct TEnvioAverbacao {
    bool utilizaWebService = false;
    QString usuario;
    QString senha;
    QString codAtm;
    QString xmlCte;
    QString xmlCteCancel;
    // 1 row found and its insurer uses the service, 0 found but it does not, -1 no row.
    int retorno = -1;
};

struct TXMLAverbacao {
    QString XML;
    QString NumDoc;
    QString SerieDoc;
    QString FilialDoc;
    QString CNPJEmissor;
    QString DataAverbacao;
    QString HoraAverbacao;
    QString ProtocoloAverbacao;
    QString CodigoErro;
    QString ValorEnviado;
    QString ValorEsperado;
    QString Limite;
    QString DescCompletaErro;
    TTipoRetorno tipoRetorno = trNaoPossuiSeguradora;
};

// tipo 0 registers the CT-e, 1 its cancellation; any other sends nothing. The insurer row
// taken is the CT-e's first qualifying insurance row by its id.
void AverbarCTe(int tipo, TXMLAverbacao& retorno, double idCte);
void CarregarDadosAverbacao(TEnvioAverbacao& dados, double idCte);
// Raises when the answer is not XML or lacks the element its marker announces.
void LerRetornoAverbacao(const QString& xml, TXMLAverbacao& retorno);

}  // namespace U_AverbacaoSeguro
