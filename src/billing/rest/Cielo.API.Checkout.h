#pragma once

// The card payment of a sales order at the checkout API of its charge species' console
// account: the order's payment link (create, update, read, delete), its payment by link or by
// order number, and the capture or cancellation of the authorised transaction. Every outcome
// is recorded on the order (KEVRA_VEN.PEDIDO) and in its card history
// (KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO). Calls go through TQuorvidaCheckoutConn with a bearer
// token that is renewed into the API row when it has expired.
//
// No operation raises: the result is "OK" or the message of what failed.

#include <QString>

#include "platform/rtl/TComponent.h"
#include "platform/rtl/TDateTime.h"

class TQuery;
class TQuorvidaCheckoutConn;

class TCieloCheckout : public TComponent {
public:
    explicit TCieloCheckout(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCieloCheckout"); }

    QString CriarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString AtualizarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ExcluirLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoIDLink(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno);
    QString CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno);
    QString CancelarTransacao(const QString& AIdPedido, QString& AJsonRetorno);

    // The value text of the first pair named value (trimmed, without regard to case) that is
    // not an object or array and not empty, searched depth first, arrays by their first
    // element; empty when there is none or the text is no JSON object.
    static QString getCamposJsonString(const QString& json, const QString& value);
    // 1 pending ... 8 chargeback by the API's status name; 0 for any other.
    static int RetornaStatusPagamento(const QString& nome);
    // An ISO 8601 date and time: a text with an offset is brought to UTC by it; one with "Z" or
    // without an offset is taken as it stands.
    static TDateTime LeDataIso(const QString& texto);

private:
    enum class Operacao {
        Criar,
        Atualizar,
        ConsultarLink,
        Excluir,
        PagamentoLink,
        PagamentoPedido,
        Capturar,
        Cancelar
    };
    QString Executa(Operacao operacao, const QString& AIdPedido, QString& AJsonRetorno);

    void AtualizaPercPreAutorizacao(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido);
    void ObtemToken(TQuorvidaCheckoutConn& conexao, const QString& AIdAPI, const QString& AIdPedido);
    void GeraNovoToken(TQuorvidaCheckoutConn& conexao, const QString& AIdAPI, const QString& AIdPedido);
    void GravaLinkPagamento(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido, const QString& AJson,
                            const QString& AOperacao);
    void GravaTransacao(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido, const QString& AJson,
                        const QString& AOperacao, double AValorCentavos);
    void GravaPagamentoPedido(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido, const QString& AJson);
    void GravaPagamentoLink(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido, const QString& AJson);
    bool AutorizacaoVigente(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido);
    QString DescricaoProdutos(TQuorvidaCheckoutConn& conexao, double pedido);
};
