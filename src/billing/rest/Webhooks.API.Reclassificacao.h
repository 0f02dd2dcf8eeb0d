#pragma once

// The stock reclassification post: gathers which stock passes from which product to which,
// in which warehouse, with what quantity and weight, for a load ("FAT"), a reclassification
// production table ("OP"), an incoming invoice ("NF") or a boning production table ("EP"),
// and posts it as one JSON document to the webhooks service of the integration console
// (API "QuorvidaWebhooks", resource "Reclassificacao") through TConexao.

#include <QString>

#include "platform/rtl/TComponent.h"

class TQuery;

class TReclassificacao : public TComponent {
public:
    explicit TReclassificacao(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TReclassificacao"); }

    // On "Data_Base": the document's header rows and its items.
    TQuery* TReclassificacaoQuery = nullptr;
    TQuery* TItemReclassificacao = nullptr;

    // "OK" when posted with an "OK" answer, when the integration is not configured or when
    // there is nothing to post; otherwise the connection's result or a failure's message.
    QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                 const QString& ATipoReclassificacao, const QString& AJsonRetorno);

    // The texts of the two queries for a kind; empty for an unknown kind.
    static QString TextoCabecalho(const QString& ATipoReclassificacao);
    static QString TextoItens(const QString& ATipoReclassificacao);
};
