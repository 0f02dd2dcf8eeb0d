#pragma once

// The readers of the tax authority's XML replies, with the map from its status codes to
// document situations.

#include <QString>

#include "platform/rtl/TDateTime.h"
#include "shared/U_KEVRA.h"

// The tax authority's replies. Each reader raises on text that is not XML and on a node
// missing where it expects one; a reply without a document element leaves the record as it
// was. The readers leave the raw cStat in situacao; SituacaoDoRetorno maps it.
void LerRetornoSefazSimples(const QString& retorno, TRetornoManager& resultado);  // service status
void LerRetornoAutorizacao(const QString& retorno, TRetornoManager& resultado);   // sending
void LerRetornoEvento(const QString& retorno, TRetornoManager& resultado);        // consultation
void LerRetornoProtocolos(const QString& retorno, int quantidade, TRetornoRecibo& resultado);
void LerDetalheEvento(const QString& retorno, TRetornoManager& resultado);  // event registration
void LerRetornoInutilizacao(const QString& retorno, TRetornoManager& resultado);

// A reply the XML reader refused, read by its tags as text (the first of each): the status
// (as a number, 0 when it is none), the protocol, the document's key under tagChave (chMDFe,
// chCTe, chNFe) and the reason; a tag that is absent leaves its field empty.
void LerRetornoPorTags(const QString& retorno, const QString& tagChave, TRetornoManager& resultado);

// The text between the first opening text (its ">" skipped) and the first closing text; empty
// when the opening text is absent or the closing one is absent or comes first.
void ExtrairValorTag(const QString& xml, const QString& abertura, const QString& fechamento, QString& valor);

// The situation letter of an authority status: A, C, P, G, E, X, else D.
void SituacaoDoRetorno(int cStat, QString& situacao);

// "yyyy-mm-ddThh:nn:ss[zone]" -> "dd/mm/yyyy hh:nn:ss".
void ConverterDataHoraSefaz(const QString& dataHora, QString& resultado);

// "yyyy-mm-ddThh:nn:ss" followed by the zone suffix when there is one.
void FormatarDataHoraEvento(const QString& fuso, TDateTime dataHora, QString& resultado);
