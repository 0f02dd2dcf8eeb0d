/*
 * Manages Cielo checkout payment links for sales orders: it reads the order from Oracle, calls the
 * service and records the reply on the order and in the card history. The eight link and
 * transaction calls go through Executa, which checks the order, builds path and body, obtains a
 * token and hands the reply to a Grava method. The order row ties the calls together: creating a
 * link stores ID_LINK for the link calls, and querying payments by link stores ORDER_NUMBER_LINK,
 * from which the order query, capture and cancellation build their paths. Callers receive "OK" or
 * an error text.
 */
#include "billing/rest/Cielo.API.Checkout.h"

#include <cmath>
#include <memory>

#include <QDateTime>

#include <nlohmann/json.hpp>

#include "billing/rest/QuorvidaCheckout.API.Conn.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/RtlMessages.h"

namespace {

using Json = nlohmann::ordered_json;

const QString kRetornoVazio = QStringLiteral("Retorno da API vazio. Por favor verifique.");

// Money and weight as digits only: two decimals (weight three) without separators.
QString digitos(const QString& expressao, const char* mascara) {
    // A null becomes 0 and comes out as "000". With the money mask 1234.5 is formatted as 1,234.50
    // and leaves as 123450; removing both marks gives the same digits whichever of them the
    // session uses for decimals. The masks have room for nine digits before the decimal mark.
    return QStringLiteral("REPLACE(REPLACE(TO_CHAR(NVL(%1, 0), '%2'), '.', ''), ',', '')")
        .arg(expressao, QString::fromLatin1(mascara));
}

// Builds the select Executa runs for one order. Amounts and weight leave the database as digit
// strings, so they can go into the request unchanged, and two amounts can be compared directly in
// cents.
QString textoSql() {
    // The highest history id stands for the latest row, whatever operation that row records.
    const QString ultimoValor = QStringLiteral(
        "(SELECT H.VALOR FROM KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO H WHERE H.ID_HISTORICO_TRANSACAO_CARTAO ="
        " (SELECT MAX(H2.ID_HISTORICO_TRANSACAO_CARTAO) FROM KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO H2"
        " WHERE H2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO))");
    const QString titulos = QStringLiteral(
        "(SELECT SUM(T.VALOR) FROM KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R, KEVRA_FIN.TITULO_RECEBER T"
        " WHERE R.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND T.SEQUENCIAL_TITULO_RECEBER = "
        "R.SEQUENCIAL_TITULO_RECEBER)");
    // A shipped item (EXPEDIDO = 1) counts its weighed quantity, or its plain quantity when no
    // weight was recorded. An unshipped item measured in 'U' is converted through the average
    // weight, or the net weight when there is no average: 10 units at 2.5 give 25. Other items
    // count their quantity as it is.
    const QString peso = QStringLiteral(
        "(SELECT SUM(CASE WHEN NVL(I.EXPEDIDO, 0) = 1"
        "                 THEN CASE WHEN NVL(I.QUANTIDADE_PESO, 0) = 0 THEN I.QUANTIDADE ELSE I.QUANTIDADE_PESO END"
        "                 WHEN PR.UNIDADE_MEDIDA = 'U' THEN I.QUANTIDADE * NVL(PR.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO)"
        "                 ELSE I.QUANTIDADE END)"
        "   FROM KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.PRODUTO PR"
        "  WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO)");
    // Without linked receivables the sum is null and VALOR_TOTAL_NOTA falls back to the last
    // recorded value. It then equals VALOR_ENVIADO, and a capture or cancellation goes out without
    // an amount. The join needs a matching ESPECIE_COBRANCA row; an order without one returns no
    // row and is reported as not found.
    return QStringLiteral(
               "SELECT P.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.CARTAO_SITUACAO,"
               " E.TIPO_INTEGRACAO_API, E.ID_INTEGRACAO_API, ") +
           digitos(QStringLiteral("KEVRA_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO(P.SEQUENCIAL_PEDIDO)"),
                   "FM999G999G990D00") +
           QStringLiteral(" VALOR_TOTAL, ") + digitos(ultimoValor, "FM999G999G990D00") +
           QStringLiteral(" VALOR_ENVIADO, ") +
           digitos(QStringLiteral("NVL(%1, NVL(%2, 0))").arg(titulos, ultimoValor), "FM999G999G990D00") +
           QStringLiteral(" VALOR_TOTAL_NOTA, ") + digitos(peso, "FM999G999G990D000") +
           QStringLiteral(
               " PESO FROM KEVRA_VEN.PEDIDO P, KEVRA_FIN.ESPECIE_COBRANCA E"
               " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"
               "   AND E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA");
}

// Text that is not a number gives 0 instead of an error, so a bad id goes into the queries as 0.
// Ids travel as doubles, which hold whole numbers exactly up to 2^53.
double idNumero(const QString& texto) {
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// A string comes back without its quotes and null as an empty string. Other values come back as
// their JSON text, so the number 1500 and the string "1500" read the same to the callers.
QString texto(const Json& v) {
    if (v.is_null())
        return QString();
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

Json leObjeto(const QString& retorno) {
    if (retorno.trimmed().isEmpty())
        throw Exception(kRetornoVazio);
    // With exceptions switched off, malformed text parses to a discarded value. That fails the
    // object test, so broken JSON and a valid array or scalar raise the same message, with the
    // reply attached.
    Json j = Json::parse(retorno.toStdString(), nullptr, false);
    if (!j.is_object())
        throw Exception(QStringLiteral("Retorno da API não é um objeto JSON: ") + retorno);
    return j;
}

// Returns a reference into objeto, which must outlive it. The key is tested before operator[]
// because on a const object that operator requires the key to exist.
const Json& obrigatorio(const Json& objeto, const char* chave) {
    if (!objeto.is_object() || !objeto.contains(chave) || objeto[chave].is_null())
        throw Exception(QStringLiteral("Retorno da API sem o campo \"%1\".").arg(QString::fromLatin1(chave)));
    return objeto[chave];
}

// Accepts a JSON number or a string that holds one, such as 1500 or "1500". Null, an empty string
// or other text raises instead of passing as 0.
double numero(const Json& v) {
    if (v.is_number())
        return v.get<double>();
    bool ok = false;
    const double d = texto(v).trimmed().toDouble(&ok);
    if (!ok)
        throw EConvertError(rtl::messageText(rtl::Message::InvalidFloat).arg(texto(v)));
    return d;
}

// A date of 0 means "no date" here and is stored as NULL. A real date stays a double, which
// executa needs in order to bind it as a date.
QVariant dataOuNulo(TDateTime d) {
    return d > 0 ? QVariant(d) : QVariant();
}

// One statement on the checkout session, values bound by name.
void executa(TDatabase& db, const QString& sql, const QList<QPair<QString, QVariant>>& valores) {
    TQuery q;
    q.SetDatabase(&db);
    q.SQL = {sql};
    for (const auto& [nome, valor] : valores) {
        // The type of the value selects the binding. Dates and amounts are both doubles, so a date
        // parameter must have a name starting with D_: :D_DATA is bound as a date, :VALOR as a
        // float. A date passed under another name would be bound as a plain number. Null is tested
        // first because it has no type to go by.
        TParam* p = q.ParamByName(nome);
        if (valor.isNull())
            p->Clear();
        else if (valor.typeId() == QMetaType::Double && nome.startsWith(QLatin1String("D_")))
            p->SetAsDateTime(valor.toDouble());
        else if (valor.typeId() == QMetaType::Double)
            p->SetAsFloat(valor.toDouble());
        else if (valor.typeId() == QMetaType::Int)
            p->SetAsInteger(valor.toInt());
        else
            p->SetAsString(valor.toString());
    }
    q.ExecSQL();
}

// A rollback does not return a sequence number, so the history ids can have gaps. What matters is
// that a later row gets a higher id, since textoSql takes the highest as the latest.
double proximoHistorico(TDatabase& db) {
    TQuery q;
    q.SetDatabase(&db);
    q.SQL = {QStringLiteral("SELECT KEVRA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL SEQUENCIAL FROM DUAL")};
    q.Open();
    return q.FieldByName(QStringLiteral("SEQUENCIAL"))->AsFloat();
}

// One row of the card history. Dates left at 0, an unset valor and an empty bandeira,
// codigoAutorizacao or link are stored as NULL; status is stored as it stands, even when it is 0.
struct Historico {
    QString operacao;
    TDateTime dataEvento = 0;
    TDateTime vigencia = 0;
    QVariant valor;
    int status = 0;
    QString bandeira;
    QString codigoAutorizacao;
    QString link;
};

// DATA receives the moment of recording and DATA_EVENTO the time of the event itself. The callers
// run this inside emBloco, so the history row and the change to the order are kept or dropped
// together.
void insereHistorico(TDatabase& db, double pedido, const Historico& h) {
    executa(db,
            QStringLiteral(
                "INSERT INTO KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO,"
                " OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, BANDEIRA, CODIGO_AUTORIZACAO,"
                " LINK_PREAUTORIZACAO) VALUES (:ID, :PEDIDO, :OPERACAO, :D_DATA, :D_EVENTO, :D_VIGENCIA, :VALOR,"
                " :STATUS, :BANDEIRA, :CODIGO, :LINK)"),
            {{QStringLiteral("ID"), proximoHistorico(db)},
             {QStringLiteral("PEDIDO"), pedido},
             {QStringLiteral("OPERACAO"), h.operacao},
             {QStringLiteral("D_DATA"), Now()},
             {QStringLiteral("D_EVENTO"), dataOuNulo(h.dataEvento)},
             {QStringLiteral("D_VIGENCIA"), dataOuNulo(h.vigencia)},
             {QStringLiteral("VALOR"), h.valor},
             {QStringLiteral("STATUS"), h.status},
             {QStringLiteral("BANDEIRA"), h.bandeira.isEmpty() ? QVariant() : QVariant(h.bandeira)},
             {QStringLiteral("CODIGO"), h.codigoAutorizacao.isEmpty() ? QVariant() : QVariant(h.codigoAutorizacao)},
             {QStringLiteral("LINK"), h.link.isEmpty() ? QVariant() : QVariant(h.link)}});
}

// Runs body as one transaction on the session: all of it or nothing.
template <class F>
void emBloco(TDatabase& db, F body) {
    // The commit sits inside the try, so a failing commit is rolled back too. The body must not
    // commit by itself, or the rollback could no longer undo its earlier statements.
    db.StartTransaction();
    try {
        body();
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

// Searches depth first, in document order, and stops at the first non-empty scalar whose key
// matches without regard to case or outer spaces. A nested object is searched as soon as it is
// met, so in {"a":{"id":1},"id":2} a search for "id" finds 1. A key that holds an object or array
// is not itself a match. achado changes only when the result is true.
bool buscaCampo(const Json& j, const QString& chave, QString& achado) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it->is_object() || it->is_array()) {
                if (buscaCampo(*it, chave, achado))
                    return true;
            } else if (QString::fromStdString(it.key()).trimmed().compare(chave, Qt::CaseInsensitive) == 0 &&
                       !texto(*it).isEmpty()) {
                achado = texto(*it);
                return true;
            }
        }
    } else if (j.is_array() && !j.empty()) {
        // Of an array only the first element is searched, so a field present just in later
        // elements is not found.
        return buscaCampo(j.front(), chave, achado);
    }
    return false;
}

}  // namespace

TCieloCheckout::TCieloCheckout(TComponent* owner) : TComponent(owner) {
    Name = QStringLiteral("CieloCheckout");
}

// This call and the seven after it differ only in the operation they pass on. In all of them id is
// the order's SEQUENCIAL_PEDIDO, even where the name speaks of a link id or an order number;
// Executa looks those up in the order row. r receives the raw reply.
QString TCieloCheckout::CriarLinkPagamento(const QString& id, QString& r) {
    return Executa(Operacao::Criar, id, r);
}
QString TCieloCheckout::AtualizarLinkPagamento(const QString& id, QString& r) {
    return Executa(Operacao::Atualizar, id, r);
}
QString TCieloCheckout::ConsultarLinkPagamento(const QString& id, QString& r) {
    return Executa(Operacao::ConsultarLink, id, r);
}
QString TCieloCheckout::ExcluirLinkPagamento(const QString& id, QString& r) {
    return Executa(Operacao::Excluir, id, r);
}
QString TCieloCheckout::ConsultarPagamentoIDLink(const QString& id, QString& r) {
    return Executa(Operacao::PagamentoLink, id, r);
}
QString TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber(const QString& id, QString& r) {
    return Executa(Operacao::PagamentoPedido, id, r);
}
QString TCieloCheckout::CapturarTransacao(const QString& id, QString& r) {
    return Executa(Operacao::Capturar, id, r);
}
QString TCieloCheckout::CancelarTransacao(const QString& id, QString& r) {
    return Executa(Operacao::Cancelar, id, r);
}

QString TCieloCheckout::Executa(Operacao op, const QString& AIdPedido, QString& AJsonRetorno) {
    AJsonRetorno.clear();
    auto conexao = std::make_unique<TQuorvidaCheckoutConn>();
    try {
        TDatabase& db = conexao->Conexao();
        // The percentage is updated and committed before the select below, which takes VALOR_TOTAL
        // from the same database package.
        if (op == Operacao::Criar)
            AtualizaPercPreAutorizacao(*conexao, AIdPedido);

        TQuery pedido;
        pedido.Name = QStringLiteral("TPedido");
        pedido.SetDatabase(&db);
        pedido.SQL = {textoSql()};
        pedido.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->SetAsFloat(idNumero(AIdPedido));
        pedido.Open();
        // Reads from the current row of pedido, so it works only while the query is open and has a
        // row.
        const auto campo = [&](const char* nome) { return pedido.FieldByName(QString::fromLatin1(nome))->AsString(); };
        // These checks need nothing but the order row, and they run before a token is obtained or
        // a request is sent.
        if (pedido.IsEmpty())
            throw Exception(QStringLiteral("Pedido não foi encontrado, Verifique."));
        if (pedido.FieldByName(QStringLiteral("TIPO_INTEGRACAO_API"))->AsInteger() != 1)
            throw Exception(QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique."));
        // The operations fall into two groups by what identifies their target: the link id or the
        // order number of the link. Creating a link belongs to neither and sends an empty
        // parameter.
        const bool porLink = op == Operacao::Atualizar || op == Operacao::ConsultarLink || op == Operacao::Excluir ||
                             op == Operacao::PagamentoLink;
        const bool porPedido = op == Operacao::PagamentoPedido || op == Operacao::Capturar || op == Operacao::Cancelar;
        if (porLink && campo("ID_LINK").trimmed().isEmpty())
            throw Exception(QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));
        if (op == Operacao::PagamentoPedido && campo("ORDER_NUMBER_LINK").isEmpty())
            throw Exception(QStringLiteral("Order Number Link não gerado para o pedido, Verifique."));
        if (op == Operacao::Cancelar && campo("CARTAO_SITUACAO") == QStringLiteral("C"))
            throw Exception(QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique."));
        // Both are digit strings in cents, so 150.00 is "15000". A capture or cancellation is
        // refused when the invoice total exceeds the amount last recorded for the card.
        const QString enviado = campo("VALOR_ENVIADO");
        const QString totalNota = campo("VALOR_TOTAL_NOTA");
        if ((op == Operacao::Capturar || op == Operacao::Cancelar) && enviado.toDouble() < totalNota.toDouble())
            throw Exception(
                QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão "
                               "de Crédito, Verifique."));

        QString recurso;
        QString letra;
        QString parametro;
        Json corpo = Json::object();
        // recurso is the name under which the integration's service is looked up, and letra goes
        // with it to RequestJson. A new operation needs an entry here, a place in one of the two
        // groups above if it uses an identifier, and a branch in the recording switch below.
        switch (op) {
        case Operacao::Criar:
            recurso = QStringLiteral("CriarLinkPagamento");
            letra = QStringLiteral("I");
            break;
        case Operacao::Atualizar:
            recurso = QStringLiteral("AtualizarLinkPagamento");
            letra = QStringLiteral("U");
            break;
        case Operacao::ConsultarLink:
            recurso = QStringLiteral("ConsultarLinkPagamento");
            letra = QStringLiteral("G");
            break;
        case Operacao::Excluir:
            recurso = QStringLiteral("ExcluirLinkPagamento");
            letra = QStringLiteral("D");
            break;
        case Operacao::PagamentoLink:
            recurso = QStringLiteral("ConsultarPagamentoIDLink");
            letra = QStringLiteral("G");
            break;
        case Operacao::PagamentoPedido:
            recurso = QStringLiteral("ConsultarPagamentoCheckoutOrderNumber");
            letra = QStringLiteral("G");
            break;
        case Operacao::Capturar:
            recurso = QStringLiteral("CapturarTransacao");
            letra = QStringLiteral("U");
            break;
        case Operacao::Cancelar:
            recurso = QStringLiteral("CancelarTransacao");
            letra = QStringLiteral("U");
            break;
        }
        // For a link id "abc" the update, query and deletion use "abc", while the payment query
        // uses "abc/payments".
        if (porLink)
            parametro =
                campo("ID_LINK").trimmed() + (op == Operacao::PagamentoLink ? QStringLiteral("/payments") : QString());
        if (porPedido) {
            parametro = campo("ORDER_NUMBER_LINK");
            if (op != Operacao::PagamentoPedido) {
                parametro += op == Operacao::Capturar ? QStringLiteral("/capture") : QStringLiteral("/void");
                // An amount is added only when it differs from the one recorded: with 20000 sent
                // and 15000 invoiced, a capture ends in "/capture?amount=15000". With equal
                // amounts the path has no amount.
                if (enviado != totalNota)
                    parametro += QStringLiteral("?amount=") + totalNota;
            }
        }
        // The other operations send the empty object. The JSON type keeps its keys in insertion
        // order, so the body is written in the order of these lines.
        if (op == Operacao::Criar || op == Operacao::Atualizar) {
            const QString numero = campo("NUMERO_PEDIDO");
            corpo["Type"] = "Asset";
            corpo["name"] = (QStringLiteral("Pedido (") + numero + QLatin1Char(')')).toStdString();
            corpo["description"] = DescricaoProdutos(*conexao, idNumero(AIdPedido)).toStdString();
            if (op == Operacao::Criar)
                corpo["showDescription"] = "true";
            // Price and weight are sent as the digit strings of the select: 150.00 becomes "15000"
            // and a weight of 12.5 becomes "12500".
            corpo["price"] = campo("VALOR_TOTAL").toStdString();
            corpo["weight"] = campo("PESO").toStdString();
            corpo["shipping"] = Json{{"type", "Free"}};
            corpo["SoftDescriptor"] = (QStringLiteral("Pedido") + numero).toStdString();
        }
        const QString apiId = campo("ID_INTEGRACAO_API");
        // Everything still needed from the row has been copied by now; enviado, totalNota and
        // apiId are read before the query closes, and totalNota is used again when the result is
        // recorded.
        pedido.Close();

        // Without the operation's resource nothing is sent, and the recording meets an empty reply.
        QString resultado = QStringLiteral("OK");
        if (conexao->RecursoHabilitado(apiId, recurso)) {
            try {
                // ObtemToken returns nothing; it leaves a current token in the INTEGRACAO_API
                // table, so it must run before the OAUTH2 request.
                ObtemToken(*conexao, apiId, AIdPedido);
                const QString servico = conexao->RetornaNomeServico(apiId, recurso);
                int status = 0;
                const bool verifica = op == Operacao::PagamentoLink;
                // The validity of the authorisation is looked up only for the payment query by
                // link; the other operations pass true without a database query.
                const bool vigente = verifica ? AutorizacaoVigente(*conexao, AIdPedido) : true;
                resultado = conexao->RequestJson(apiId, letra, servico, recurso, AIdPedido, corpo, parametro, status,
                                                 AJsonRetorno, letra, TAutenticacao::OAUTH2, verifica, vigente);
            } catch (const Exception& e) {
                return e.Message;
            }
        }
        // Any text other than "OK" goes back to the caller and nothing is recorded. AJsonRetorno
        // keeps whatever reply came with it.
        if (resultado != QStringLiteral("OK"))
            return resultado;
        switch (op) {
        case Operacao::Criar: GravaLinkPagamento(*conexao, AIdPedido, AJsonRetorno, QStringLiteral("I")); break;
        case Operacao::Atualizar: GravaLinkPagamento(*conexao, AIdPedido, AJsonRetorno, QStringLiteral("U")); break;
        case Operacao::ConsultarLink: GravaLinkPagamento(*conexao, AIdPedido, AJsonRetorno, QStringLiteral("G")); break;
        case Operacao::Excluir: GravaLinkPagamento(*conexao, AIdPedido, AJsonRetorno, QStringLiteral("D")); break;
        case Operacao::PagamentoLink: GravaPagamentoLink(*conexao, AIdPedido, AJsonRetorno); break;
        case Operacao::PagamentoPedido: GravaPagamentoPedido(*conexao, AIdPedido, AJsonRetorno); break;
        // The recorded value of a capture or cancellation is the invoice total in cents taken from
        // the order, not a figure read from the reply.
        case Operacao::Capturar:
            GravaTransacao(*conexao, AIdPedido, AJsonRetorno, QStringLiteral("U"), totalNota.toDouble());
            break;
        case Operacao::Cancelar:
            GravaTransacao(*conexao, AIdPedido, AJsonRetorno, QStringLiteral("D"), totalNota.toDouble());
            break;
        }
        return QStringLiteral("OK");
    } catch (const Exception& e) {
        // Errors raised in the steps above, including those of the Grava methods after their
        // rollback, become the returned text. The second handler also covers the JSON library's
        // own exceptions.
        return e.Message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

void TCieloCheckout::AtualizaPercPreAutorizacao(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido) {
    // A blank id or "0" is skipped here without an error; the order query that follows in Executa
    // reports the missing order.
    if (AIdPedido.trimmed().isEmpty() || AIdPedido.trimmed() == QStringLiteral("0"))
        return;
    // The block commits by itself, so this must not be called inside emBloco, where it would make
    // the open transaction's earlier statements permanent.
    executa(conexao.Conexao(),
            QStringLiteral("BEGIN kevra_ven.pkg_pedido.atualiza_perc_pre_autorizacao(:PEDIDO); COMMIT; END;"),
            {{QStringLiteral("PEDIDO"), idNumero(AIdPedido)}});
}

// Reuses the stored token while its expiry lies in the future and requests a new one otherwise. A
// missing row or a null expiry also leads to a new token. The expiry was written from Now() and is
// compared with Now(), so both sides use this program's clock.
void TCieloCheckout::ObtemToken(TQuorvidaCheckoutConn& conexao, const QString& AIdAPI, const QString& AIdPedido) {
    TQuery api;
    api.SetDatabase(&conexao.Conexao());
    api.SQL = {
        QStringLiteral("SELECT ID_INTEGRACAO_API, NOME, USUARIO, SENHA, TOKEN, VALIDADE_TOKEN"
                       " FROM KEVRA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :ID")};
    api.ParamByName(QStringLiteral("ID"))->SetAsFloat(idNumero(AIdAPI));
    api.Open();
    const TField* validade = api.FieldByName(QStringLiteral("VALIDADE_TOKEN"));
    if (!api.IsEmpty() && !validade->IsNull() && validade->AsDateTime() > Now())
        return;
    api.Close();
    GeraNovoToken(conexao, AIdAPI, AIdPedido);
}

void TCieloCheckout::GeraNovoToken(TQuorvidaCheckoutConn& conexao, const QString& AIdAPI, const QString& AIdPedido) {
    try {
        QString token;
        int segundos = 0;
        {
            // The token request runs on a connection of its own, which ends with this block,
            // before the caller's connection stores the result.
            TQuorvidaCheckoutConn propria;
            int status = 0;
            QString retorno;
            QString resultado = QStringLiteral("sem recurso");
            if (propria.RecursoHabilitado(AIdAPI, QStringLiteral("Token"))) {
                const QString servico = propria.RetornaNomeServico(AIdAPI, QStringLiteral("Token"));
                // An empty resource name: the token call is never logged.
                resultado = propria.RequestJson(AIdAPI, QStringLiteral("I"), servico, QString(), AIdPedido,
                                                Json::object(), QString(), status, retorno, QStringLiteral("I"),
                                                TAutenticacao::BASIC, false, true);
            }
            // When the "Token" resource is not enabled, resultado keeps its initial text and fails
            // here as well. Otherwise both the "OK" and a status from 200 to 299 are required.
            if (resultado != QStringLiteral("OK") || status < 200 || status > 299)
                throw Exception(QStringLiteral("Falha ao gerar o Token de Autenticação."));
            const Json j = leObjeto(retorno);
            token = texto(obrigatorio(j, "access_token"));
            texto(j.value("token_type", Json()));
            // The lifetime arrives in seconds, as a number or a numeric string; a missing or null
            // value raises.
            segundos = static_cast<int>(numero(obrigatorio(j, "expires_in")));
        }
        // Dates count in days, so the seconds are divided by 86400: a lifetime of 3600 adds about
        // 0.0417 of a day, one hour.
        executa(conexao.Conexao(),
                QStringLiteral("UPDATE KEVRA_MAT.INTEGRACAO_API SET TOKEN = :TOKEN, VALIDADE_TOKEN = :D_VALIDADE"
                               " WHERE ID_INTEGRACAO_API = :ID"),
                {{QStringLiteral("TOKEN"), token},
                 {QStringLiteral("D_VALIDADE"), Now() + segundos / 86400.0},
                 {QStringLiteral("ID"), idNumero(AIdAPI)}});
    } catch (...) {
        // Whatever failed, the request, the reply or the update, the caller sees this one message;
        // the inner text is dropped.
        throw Exception(QStringLiteral("Falha ao gerar novo token."));
    }
}

// Turns an ISO date text into a date value and raises EConvertError for anything else, including
// an empty text, so callers test for a missing field first. The result carries no zone:
// 09:00:00-03:00 becomes 12:00.
TDateTime TCieloCheckout::LeDataIso(const QString& texto) {
    const QString t = texto.trimmed();
    // The format with milliseconds is tried first and the plain ISO format second.
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid())
        throw EConvertError(rtl::messageText(rtl::Message::InvalidDateTime).arg(texto));
    // An offset brings the instant to UTC; "Z" or no offset at all is taken as it stands.
    if (d.timeSpec() == Qt::OffsetFromUTC)
        d = d.toUTC();
    return QDateTimeToDateTime(d);
}

// Records the result of creating, updating, querying or deleting a link. Only "D" is told apart;
// "I", "U" and "G" follow the same path, so a query also rewrites the link fields, adds a history
// row and inserts a notification.
void TCieloCheckout::GravaLinkPagamento(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido, const QString& AJson,
                                        const QString& AOperacao) {
    TDatabase& db = conexao.Conexao();
    const double pedido = idNumero(AIdPedido);
    const bool exclusao = AOperacao == QStringLiteral("D");
    QString id, url;
    double preco = 0;
    TDateTime vigencia = 0;
    // The reply is read completely before the transaction begins, so a missing id, shortUrl or
    // price leaves the database untouched. A deletion does not look at the reply.
    if (!exclusao) {
        const Json j = leObjeto(AJson);
        id = texto(obrigatorio(j, "id"));
        url = texto(obrigatorio(j, "shortUrl"));
        preco = numero(obrigatorio(j, "price"));
        // Without an expiry in the reply the link counts as valid for 360 / 24 = 15 days from now.
        // The key is tested before it is read because operator[] on a const object requires it to
        // exist.
        vigencia = j.contains("expirationDate") && !texto(j["expirationDate"]).isEmpty()
                       ? LeDataIso(texto(j["expirationDate"]))
                       : Now() + 360.0 / 24.0;
    }
    emBloco(db, [&] {
        // A deletion clears both link fields, after which the link operations stop at the ID_LINK
        // check in Executa until a new link is stored.
        if (exclusao)
            executa(db,
                    QStringLiteral("UPDATE KEVRA_VEN.PEDIDO SET ID_LINK = NULL, URL_LINK = NULL, CARTAO_SITUACAO = 'C'"
                                   " WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                    {{QStringLiteral("PEDIDO"), pedido}});
        else
            executa(db,
                    QStringLiteral("UPDATE KEVRA_VEN.PEDIDO SET ID_LINK = :ID, URL_LINK = :URL, SITUACAO = 'E',"
                                   " CARTAO_SITUACAO = 'P' WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                    {{QStringLiteral("ID"), id}, {QStringLiteral("URL"), url}, {QStringLiteral("PEDIDO"), pedido}});
        Historico h;
        // The rows written with "A" are the ones AutorizacaoVigente later searches for the
        // authorisation's validity.
        h.operacao = exclusao ? QStringLiteral("C") : QStringLiteral("A");
        h.dataEvento = Now();
        h.status = exclusao ? 5 : 1;
        if (!exclusao) {
            h.vigencia = vigencia;
            // The price comes in cents: 15000 is stored as 150.00.
            h.valor = preco / 100.0;
            h.link = url;
        }
        insereHistorico(db, pedido, h);
        // The notification belongs to the same transaction, so if it fails the link and the
        // history row are rolled back too.
        if (!exclusao)
            executa(db, QStringLiteral("BEGIN KEVRA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO(:PEDIDO); END;"),
                    {{QStringLiteral("PEDIDO"), pedido}});
    });
}

// Records a capture ("U") or, for any other letter, a cancellation. AValorCentavos is divided by
// 100 for the history, so 15000 becomes 150.00.
void TCieloCheckout::GravaTransacao(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido, const QString& AJson,
                                    const QString& AOperacao, double AValorCentavos) {
    const Json j = leObjeto(AJson);
    const QString statusTexto = texto(j.value("status", Json()));
    bool ok = false;
    // A missing or null status reads as an empty text, which is not an integer and raises here
    // instead of counting as 0.
    const int status = statusTexto.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(rtl::messageText(rtl::Message::InvalidInteger).arg(statusTexto));
    const bool captura = AOperacao == QStringLiteral("U");
    // A capture with one of the listed codes raises before anything is written; of the codes 1 to
    // 8 only 2 and 7 go on. A cancellation skips this table and meets just the range check below.
    if (captura) {
        QString motivo;
        switch (status) {
        case 1:
        case 6: motivo = QStringLiteral("Transação em processamento"); break;
        case 3: motivo = QStringLiteral("Transação não autorizada"); break;
        case 4: motivo = QStringLiteral("Transação expirada"); break;
        case 5: motivo = QStringLiteral("Transação cancelada pelo logista"); break;
        case 8: motivo = QStringLiteral("Transação cancelada pelo cliente"); break;
        default: break;
        }
        if (!motivo.isEmpty())
            throw Exception(QStringLiteral("Erro ao capturar a transação: ") + motivo);
    }
    // A status the service does not define records nothing.
    if (status < 1 || status > 8)
        return;
    TDatabase& db = conexao.Conexao();
    const double pedido = idNumero(AIdPedido);
    // The order's card situation and the history row change in one transaction; the history keeps
    // the service's own status code beside the local letter.
    emBloco(db, [&] {
        executa(
            db,
            QStringLiteral("UPDATE KEVRA_VEN.PEDIDO SET CARTAO_SITUACAO = :SITUACAO WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
            {{QStringLiteral("SITUACAO"), captura ? QStringLiteral("A") : QStringLiteral("C")},
             {QStringLiteral("PEDIDO"), pedido}});
        Historico h;
        h.operacao = captura ? QStringLiteral("V") : QStringLiteral("C");
        h.dataEvento = Now();
        h.valor = AValorCentavos / 100.0;
        h.status = status;
        insereHistorico(db, pedido, h);
    });
}

// Records the payment found by order number. The card situation and the history operation both
// follow from the status code; a code outside the three groups below leaves the database as it
// was.
void TCieloCheckout::GravaPagamentoPedido(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido,
                                          const QString& AJson) {
    const Json j = leObjeto(AJson);
    // The value comes from the unit price of the first cart item. Each level is tested before it
    // is read, and a reply without such an item records 0.
    QString unitario = QStringLiteral("0");
    if (j.contains("cart") && j["cart"].is_object() && j["cart"].contains("items") && j["cart"]["items"].is_array() &&
        !j["cart"]["items"].empty() && j["cart"]["items"][0].contains("unitPrice"))
        unitario = texto(j["cart"]["items"][0]["unitPrice"]);
    const Json pagamento = j.value("payment", Json::object());
    // A missing createdDate gives 0, which is stored as NULL. The validity is the finish date plus
    // 360 / 24 = 15 days, or NULL when the payment has no finish date.
    const TDateTime evento = pagamento.contains("createdDate") ? LeDataIso(texto(pagamento["createdDate"])) : 0;
    const TDateTime vigencia =
        pagamento.contains("finishedDate") ? LeDataIso(texto(pagamento["finishedDate"])) + 360.0 / 24.0 : 0;
    const int codigo = RetornaStatusPagamento(texto(pagamento.value("status", Json())));
    QString cartao, operacao;
    // Codes 2 and 7 (paid, authorised) set "A"; 3 (denied) sets "R"; 4, 5 and 8 (expired,
    // cancelled, chargeback) set "C". Pending, unfinished and unknown, which are 1, 6 and 0,
    // return without recording.
    if (codigo == 2 || codigo == 7) {
        cartao = QStringLiteral("A");
        operacao = QStringLiteral("F");
    } else if (codigo == 3) {
        cartao = QStringLiteral("R");
        operacao = QStringLiteral("C");
    } else if (codigo == 4 || codigo == 5 || codigo == 8) {
        cartao = QStringLiteral("C");
        operacao = QStringLiteral("C");
    } else {
        return;
    }
    TDatabase& db = conexao.Conexao();
    const double pedido = idNumero(AIdPedido);
    emBloco(db, [&] {
        // The order changes only if it already has a card situation and that differs from the new
        // one. The history row below is added in either case, so repeating the query adds another
        // row.
        executa(
            db,
            QStringLiteral("UPDATE KEVRA_VEN.PEDIDO SET CARTAO_SITUACAO = :SITUACAO WHERE SEQUENCIAL_PEDIDO = :PEDIDO"
                           " AND CARTAO_SITUACAO IS NOT NULL AND CARTAO_SITUACAO <> :SITUACAO"),
            {{QStringLiteral("SITUACAO"), cartao}, {QStringLiteral("PEDIDO"), pedido}});
        Historico h;
        h.operacao = operacao;
        h.dataEvento = evento;
        h.vigencia = vigencia;
        // The price was kept as text, and wrapping it in a JSON value lets numero check and
        // convert it: "12990" becomes 129.90.
        h.valor = numero(Json(unitario.toStdString())) / 100.0;
        h.status = codigo;
        h.bandeira = texto(pagamento.value("brand", Json()));
        h.codigoAutorizacao = texto(pagamento.value("authorizationCode", Json()));
        insereHistorico(db, pedido, h);
    });
}

// Records the payment found through the link. Unlike GravaPagamentoPedido it also sets the order's
// own SITUACAO and stores the order number that the later query, capture and cancellation need.
void TCieloCheckout::GravaPagamentoLink(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido,
                                        const QString& AJson) {
    const Json j = leObjeto(AJson);
    const Json pedidos = j.value("orders", Json::array());
    // A link nobody has used yet has no orders; this returns without an error and Executa still
    // answers "OK".
    if (!pedidos.is_array() || pedidos.empty())
        return;
    // Of several orders on the link only the first is recorded. The reference points into pedidos,
    // which must stay alive while it is used.
    const Json& primeiro = pedidos.front();
    const QString numeroPedido = texto(primeiro.value("orderNumber", Json()));
    const Json pagamento = primeiro.value("payment", Json::object());
    const TDateTime evento = pagamento.contains("createdDate") ? LeDataIso(texto(pagamento["createdDate"])) : 0;
    const int codigo = RetornaStatusPagamento(texto(pagamento.value("status", Json())));
    const double preco = pagamento.contains("price") ? numero(pagamento["price"]) : 0;
    texto(j.value("productId", Json()));
    QString situacao, cartao, operacao;
    // The grouping of codes matches GravaPagamentoPedido, but an approved payment is written with
    // operation "P" here and "F" there. Codes 0, 1 and 6 return before the replication mode is
    // touched.
    if (codigo == 3) {
        situacao = QStringLiteral("C"), cartao = QStringLiteral("R"), operacao = QStringLiteral("C");
    } else if (codigo == 4 || codigo == 5 || codigo == 8) {
        situacao = QStringLiteral("C"), cartao = QStringLiteral("C"), operacao = QStringLiteral("C");
    } else if (codigo == 2 || codigo == 7) {
        situacao = QStringLiteral("A"), cartao = QStringLiteral("A"), operacao = QStringLiteral("P");
    } else {
        return;
    }
    TDatabase& db = conexao.Conexao();
    const double pedido = idNumero(AIdPedido);
    // The mode is enabled before the transaction and must be disabled on both ways out, hence the
    // call in the handler and the one after it. A new return between them would leave it enabled
    // on this session.
    db.Execute(QStringLiteral("BEGIN KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
    try {
        emBloco(db, [&] {
            // NVL keeps the stored order number when the reply carries none, so a later reply
            // without it does not erase the value the capture depends on.
            executa(db,
                    QStringLiteral("UPDATE KEVRA_VEN.PEDIDO SET ORDER_NUMBER_LINK = NVL(:NUMERO, ORDER_NUMBER_LINK),"
                                   " SITUACAO = :SITUACAO, CARTAO_SITUACAO = :CARTAO, DATA_ALTERACAO = :D_AGORA"
                                   " WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                    {{QStringLiteral("NUMERO"), numeroPedido.isEmpty() ? QVariant() : QVariant(numeroPedido)},
                     {QStringLiteral("SITUACAO"), situacao},
                     {QStringLiteral("CARTAO"), cartao},
                     {QStringLiteral("D_AGORA"), Now()},
                     {QStringLiteral("PEDIDO"), pedido}});
            Historico h;
            h.operacao = operacao;
            h.dataEvento = evento;
            // The validity runs 15 days from the moment of recording, not from a date in the
            // reply.
            h.vigencia = Now() + 360.0 / 24.0;
            h.valor = preco / 100.0;
            h.status = codigo;
            insereHistorico(db, pedido, h);
        });
    } catch (...) {
        db.Execute(QStringLiteral("BEGIN KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
        throw;
    }
    db.Execute(QStringLiteral("BEGIN KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
}

// Tells whether the order's link authorisation is still valid, judged by the history rows with
// operation "A", which GravaLinkPagamento writes. An order without such a row, or without any date
// to compare, counts as not valid.
bool TCieloCheckout::AutorizacaoVigente(TQuorvidaCheckoutConn& conexao, const QString& AIdPedido) {
    TQuery q;
    q.SetDatabase(&conexao.Conexao());
    // MAX skips nulls, so the order's delivery date is used only when none of the "A" rows has a
    // validity. The aggregate returns one row even without matches, which is why QTDE is tested
    // instead of an empty result.
    q.SQL = {QStringLiteral(
        "SELECT COUNT(*) QTDE, NVL(MAX(H.VIGENCIA_AUTORIZACAO),"
        "       (SELECT P.DATA_ENTREGA FROM KEVRA_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO)) VIGENCIA"
        "  FROM KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO H"
        " WHERE H.SEQUENCIAL_PEDIDO = :PEDIDO AND H.OPERACAO = 'A'")};
    q.ParamByName(QStringLiteral("PEDIDO"))->SetAsFloat(idNumero(AIdPedido));
    q.Open();
    if (q.FieldByName(QStringLiteral("QTDE"))->AsInteger() == 0 || q.FieldByName(QStringLiteral("VIGENCIA"))->IsNull())
        return false;
    const TDateTime vigencia = q.FieldByName(QStringLiteral("VIGENCIA"))->AsDateTime();
    q.Close();
    // The comparison uses the database server's clock, and a validity equal to it still counts.
    // The query object is reused, so vigencia is copied out before the close.
    q.SQL = {QStringLiteral("SELECT SYSDATE AGORA FROM DUAL")};
    q.Open();
    return vigencia >= q.FieldByName(QStringLiteral("AGORA"))->AsDateTime();
}

// Builds the description sent with the link: one segment per item with name, weight and value, in
// item order. The weight shown and the quantity that is priced are chosen separately and can
// differ for the same item.
QString TCieloCheckout::DescricaoProdutos(TQuorvidaCheckoutConn& conexao, double pedido) {
    TQuery q;
    q.SetDatabase(&conexao.Conexao());
    q.SQL = {QStringLiteral(
        "SELECT PR.DESCRICAO, NVL(I.EXPEDIDO, 0) EXPEDIDO, I.EMBALAGEM, PR.UNIDADE_MEDIDA, PR.UNIDADE_PESO,"
        "       NVL(I.QUANTIDADE, 0) QUANTIDADE, NVL(I.QUANTIDADE_PESO, 0) QUANTIDADE_PESO,"
        "       NVL(I.QUANTIDADE_EXPEDIDA, 0) QUANTIDADE_EXPEDIDA, NVL(I.PRECO_UNITARIO, 0) PRECO_UNITARIO,"
        "       NVL(PR.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0)) PESO_MEDIO"
        "  FROM KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.PRODUTO PR"
        " WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
        " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO")};
    q.ParamByName(QStringLiteral("PEDIDO"))->SetAsFloat(pedido);
    q.Open();
    QStringList partes;
    for (; !q.Eof(); q.Next()) {
        const auto f = [&](const char* n) { return q.FieldByName(QString::fromLatin1(n)); };
        const bool expedido = f("EXPEDIDO")->AsInteger() == 1;
        const bool unidades = f("UNIDADE_MEDIDA")->AsString() == QStringLiteral("U");
        // A product without a weight unit is judged by its measuring unit, so one measured in KG
        // still counts as sold by kilogram.
        const QString unidadePeso =
            f("UNIDADE_PESO")->AsString().isEmpty() ? f("UNIDADE_MEDIDA")->AsString() : f("UNIDADE_PESO")->AsString();
        const bool kg = unidadePeso.compare(QLatin1String("KG"), Qt::CaseInsensitive) == 0;
        const double qtd = f("QUANTIDADE")->AsFloat();
        // A weight of 0 means it was not recorded, and the ordered quantity takes its place. The
        // shipped quantity below follows the same rule.
        const double pesada = f("QUANTIDADE_PESO")->AsFloat() == 0 ? qtd : f("QUANTIDADE_PESO")->AsFloat();
        const double expedida = f("QUANTIDADE_EXPEDIDA")->AsFloat() == 0 ? qtd : f("QUANTIDADE_EXPEDIDA")->AsFloat();
        const double preco = f("PRECO_UNITARIO")->AsFloat();
        const double medio = f("PESO_MEDIO")->AsFloat();
        double peso = qtd;
        // The recorded weight is shown only for a shipped item with packaging "L". Otherwise units
        // are converted by the average weight, 10 units at 2.5 giving 25.000, and other items show
        // their quantity.
        if (expedido && f("EMBALAGEM")->AsString() == QStringLiteral("L"))
            peso = pesada;
        else if (unidades)
            peso = qtd * medio;
        double valor = qtd * preco;
        // Tests the raw weight again because pesada has already replaced 0 with a number of units,
        // which must not be priced as kilograms. With 10 units, an average of 2.5 and a price of
        // 8, a recorded weight of 26.3 gives 210.40 and no recorded weight gives 10 * 2.5 * 8 =
        // 200.00.
        if (expedido && unidades && kg)
            valor = (f("QUANTIDADE_PESO")->AsFloat() == 0 ? qtd * medio : pesada) * preco;
        else if (expedido && unidades)
            valor = expedida * preco;
        else if (expedido)
            valor = pesada * preco;
        else if (unidades && kg)
            valor = qtd * medio * preco;
        // Rounds to cents, halves away from zero: 12.344 becomes 12.34.
        valor = std::round(valor * 100.0) / 100.0;
        // Names are cut or padded to exactly 20 characters, so the segments line up.
        partes << f("DESCRICAO")->AsString().left(20).leftJustified(20, QLatin1Char(' ')) + QStringLiteral(" - ") +
                      FormatFloat(QStringLiteral("0.000"), peso) + QStringLiteral("(KG) - ") +
                      FormatFloat(QStringLiteral("#,##0.00"), valor) + QStringLiteral("|");
    }
    // Joining gives "|," between segments, and the replacement reduces that to a single "|". The
    // text is cut at 512 characters, which can end in the middle of an item.
    return partes.join(QLatin1Char(',')).replace(QStringLiteral("|,"), QStringLiteral("|")).left(512);
}

// Maps the service's status names, in Portuguese or English and in any letter case, to the numeric
// codes kept in the history. An unknown or empty name gives 0, which both payment recorders treat
// as nothing to record.
int TCieloCheckout::RetornaStatusPagamento(const QString& nome) {
    const QString n = nome.trimmed().toUpper();
    if (n == QStringLiteral("PENDENTE") || n == QStringLiteral("PENDING"))
        return 1;
    if (n == QStringLiteral("PAGO") || n == QStringLiteral("PAID"))
        return 2;
    if (n == QStringLiteral("NEGADO") || n == QStringLiteral("DENIED"))
        return 3;
    if (n == QStringLiteral("EXPIRADO") || n == QStringLiteral("EXPIRED"))
        return 4;
    if (n == QStringLiteral("CANCELADO") || n == QStringLiteral("CANCELED") || n == QStringLiteral("ANULADO") ||
        n == QStringLiteral("VOIDED"))
        return 5;
    if (n == QStringLiteral("NÃO FINALIZADO") || n == QStringLiteral("NOT FINISHED"))
        return 6;
    if (n == QStringLiteral("AUTORIZADO") || n == QStringLiteral("AUTHORIZED"))
        return 7;
    if (n == QStringLiteral("CHARGEBACK"))
        return 8;
    return 0;
}

// Returns the first non-empty value found under the key anywhere in the object, following
// buscaCampo's search order. Invalid JSON, a reply that is not an object and a missing key all
// give an empty string, so the caller cannot tell them apart.
QString TCieloCheckout::getCamposJsonString(const QString& json, const QString& value) {
    try {
        QByteArray ascii;
        // Each character outside ASCII becomes '?' before parsing, so a value such as "São" comes
        // back as "S?o", and a key with an accent cannot be matched by its accented name.
        for (QChar c : json)
            ascii += c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?';
        const Json j = Json::parse(ascii.toStdString(), nullptr, false);
        if (!j.is_object())
            return QString();
        QString achado;
        return buscaCampo(j, value.trimmed(), achado) ? achado : QString();
    } catch (...) {
        return QString();
    }
}
