#pragma once

// Value types of PIX charges that the bank-slip title carries in its query results. Only what
// the slip's model holds is here; the PIX operations themselves (locations, charges, queries at
// the bank's PSP) build on these types and add what they need. Header-only on purpose: the slip
// component depends on these types, never the other way round.

#include <QDateTime>
#include <QString>

// The status of a PIX charge as the PSP reports it.
enum class TACBrPIXStatusCobranca {
    stcNENHUM,
    stcATIVA,
    stcCONCLUIDA,
    stcREMOVIDA_PELO_USUARIO_RECEBEDOR,
    stcREMOVIDA_PELO_PSP,
};

// A complete immediate charge as returned by a charge query. It holds the fields a query
// answer carries at the top level; the PSP client fills them.
struct TACBrPIXCobCompleta {
    QString txId;
    int revisao = 0;
    TACBrPIXStatusCobranca status = TACBrPIXStatusCobranca::stcNENHUM;
    QDateTime calendarioCriacao;
    int calendarioExpiracao = 0;  // seconds
    QString chave;
    double valorOriginal = 0.0;
    QString pixCopiaECola;
    QString locationUrl;
    QString solicitacaoPagador;
};

// What a PSP reported when it refused a request, kept for the caller (status, title, detail of
// the problem document, or the HTTP status and reply when there was none).
struct TProblemaPix {
    int status = 0;
    QString title, detail;
    bool vazio() const { return status == 0 && title.isEmpty() && detail.isEmpty(); }
};
