#pragma once

// The tax authority's status codes that deny a document's use. A denied document keeps its
// number and key at the authority for good: it never goes back to typing, where it could be
// edited and sent again under the same number.

#include <QString>

#include "shared/U_KEVRA.h"

// 110 and 301-303 deny the use; 205 answers that the document is denied in the authority's base.
inline bool CodigoDenegacao(int cStat) {
    switch (cStat) {
    case 110:
    case 205:
    case 301:
    case 302:
    case 303: return true;
    default: return false;
    }
}

// A contingency receipt (the code 999 of FS-DA and MDF-e contingency, 124 of DPEC and EPEC)
// read as the document still in processing, with the text that says in which form it went.
inline void RetornoEmContingencia(TRetornoManager& r, const QString& codigo, const QString& descricaoFormaEmissao) {
    r.codigoRetorno = codigo;
    r.situacao = QStringLiteral("P");
    r.descricaoSituacao = QStringLiteral("Processamento");
    r.descricaoRetorno = descricaoFormaEmissao.toUpper() == QLatin1String("CONTINGENCIA")
                             ? QStringLiteral("MDFe emitido em Contingência")
                             : QStringLiteral("NFe emitida em Contingência ") + descricaoFormaEmissao;
    r.descricaoFormaEmissao = descricaoFormaEmissao;
}

// An EPEC note the authority refused with 468 waits for the event to be shared nationally.
inline void AvisoEventoEpecPendente(TRetornoManager& r) {
    if (r.EPEC && r.codigoRetorno == QLatin1String("468"))
        r.descricaoRetorno += QStringLiteral(
            "\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz "
            "Nacional e Realize a Trasmissão da NFe Novamente.");
}
