/*
 * Sends a JSON request to an API whose address and credentials are stored in the database, and
 * records the exchange there. RequestJson is the main path: it opens the session if needed, reads
 * the API row, sends, judges the answer and passes the outcome to RegistraLogIntegracao. The
 * session and the member queries are shared between calls and their SQL is replaced along the way,
 * so one object can serve only one call at a time. Queries need an open session, so the public
 * look-ups call Conexao themselves.
 */
#include "billing/rest/QuorvidaCheckout.API.Conn.h"

#include <memory>

#include <QDateTime>

#include "billing/rest/RestSettings.h"
#include "billing/rest/Webhooks.API.Conn.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "shared/InstallationSettings.h"
#include "shared/U_Datamodule_Library.h"

namespace {

using namespace IntegracaoConsole;

// Blanks around the id are tolerated, so " 12 " gives 12. Other text that is no integer raises,
// which RequestJson turns into an error result and the look-ups pass on to their caller.
int idInteiro(const QString& AIdAPI) {
    return StrToInt(AIdAPI.trimmed());
}

// Leaves one slash between the parts: "base//" and "/orders/1" give "base/orders/1". An empty
// resource returns the base without a trailing slash.
QString juntaEndereco(QString base, QString recurso) {
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    while (recurso.startsWith(QLatin1Char('/')))
        recurso.remove(0, 1);
    return recurso.isEmpty() ? base : base + QLatin1Char('/') + recurso;
}

}  // namespace

TQuorvidaCheckoutConn::TQuorvidaCheckoutConn(TComponent* owner) : TComponent(owner) {
    Name = QStringLiteral("QuorvidaCheckoutConn");
    FDConnection = new TDatabase(this);
    FDConnection->Name = QStringLiteral("FDConnection");
    FDConnection->DriverName = QStringLiteral("ORACLE");
    FDConnection->LoginPrompt = false;
    FDConnection->AfterConnect = [this](TObject* s) { FDConnectionAfterConnect(s); };
    TDadosAPI = NovaConsultaSessao(this, FDConnection, "TDadosAPI");
    TIntegracaoRecurso = NovaConsultaSessao(this, FDConnection, "TIntegracaoRecurso");
    TIntegracaoLog = NovaConsultaSessao(this, FDConnection, "TIntegracaoLog");
    // Read once here, so a changed setting reaches only objects built later.
    Timeout = RestSettings::timeoutMs();
}

TQuorvidaCheckoutConn::~TQuorvidaCheckoutConn() {
    FDConnection->Close();
}

TDatabase& TQuorvidaCheckoutConn::Conexao() {
    if (!FDConnection->Connected()) {
        // The login parameters must be in place before Open. Unlike FDConnectionAfterConnect, this
        // handler is not hooked to the connection, so it is called by hand.
        FDConnectionBeforeConnect(this);
        FDConnection->Open();
    }
    return *FDConnection;
}

void TQuorvidaCheckoutConn::FDConnectionBeforeConnect(TObject*) {
    // No application-server session exists in this module; the shared data module's login is
    // the first source there is.
    std::unique_ptr<TDatabase> origem(
        NovaSessao(nullptr, QString(), QStringLiteral("Não foi possível conectar ao banco de dados.")));
    // Only the parameters are taken over; the borrowed session is destroyed when this method ends.
    FDConnection->SetParams(origem->Params());
}

void TQuorvidaCheckoutConn::FDConnectionAfterConnect(TObject*) {
    // The password is checked to be letters and digits before it enters the statement.
    FDConnection->Execute(QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"") +
                          InstallationSettings::rolePassword() + QLatin1Char('"'));
    FDConnection->Execute(QStringLiteral(" BEGIN KEVRA.SET_NLS_PARAMETERS; END;"));
}

bool TQuorvidaCheckoutConn::RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso) {
    Conexao();
    TQuery q;
    q.SetDatabase(FDConnection);
    q.SQL = {
        QStringLiteral("SELECT COUNT(*) QTDE FROM KEVRA_MAT.INTEGRACAO_RECURSO R, KEVRA_MAT.INTEGRACAO_API A"
                       " WHERE A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API AND A.ID_INTEGRACAO_API = :ID"
                       "   AND UPPER(R.NOME_RECURSO) = UPPER(:NOME_RECURSO) AND A.URL IS NOT NULL")};
    q.ParamByName(QStringLiteral("ID"))->SetAsInteger(idInteiro(AIdAPI));
    q.ParamByName(QStringLiteral("NOME_RECURSO"))->SetAsString(ANomeRecurso);
    q.Open();
    // COUNT without GROUP BY yields a row even when nothing matches, so no empty check is needed:
    // an unknown id, an unknown resource or an API without URL gives 0 and therefore false.
    return q.FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0;
}

QString TQuorvidaCheckoutConn::RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso) {
    // Converted before Conexao, so a malformed id raises without opening a session.
    const int id = idInteiro(AIdAPI);
    Conexao();
    TQuery q;
    q.SetDatabase(FDConnection);
    q.SQL = {
        QStringLiteral("SELECT R.STORED_PROCEDURE FROM KEVRA_MAT.INTEGRACAO_RECURSO R, KEVRA_MAT.INTEGRACAO_API A"
                       " WHERE A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API AND A.ID_INTEGRACAO_API = :ID"
                       "   AND UPPER(R.NOME_RECURSO) = UPPER(:NOME_RECURSO) AND A.URL IS NOT NULL"
                       " ORDER BY R.ID_INTEGRACAO_RECURSO")};
    q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q.ParamByName(QStringLiteral("NOME_RECURSO"))->SetAsString(ANomeRecurso);
    q.Open();
    // The fallback covers only a missing row: the resource name then serves as the service name.
    // Among several rows of the same name, the lowest ID_INTEGRACAO_RECURSO wins.
    return q.IsEmpty() ? ANomeRecurso : q.FieldByName(QStringLiteral("STORED_PROCEDURE"))->AsString();
}

QString TQuorvidaCheckoutConn::MontaJsonLinkExpirado() {
    // The workstation's local time, written with the suffix "Z" as the reply's readers expect.
    const std::string agora =
        (CurrentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z')).toStdString();
    // Built from the inside out, since assigning one object into another copies it: a field added
    // to pagamento after it was placed in pedido would be missing from the reply. ordered_json
    // keeps insertion order, so "$id" leads each object.
    nlohmann::ordered_json pagamento;
    pagamento["$id"] = "3";
    pagamento["price"] = "0";
    pagamento["numberOfPayments"] = "1";
    pagamento["createdDate"] = agora;
    pagamento["status"] = "EXPIRED";
    nlohmann::ordered_json pedido;
    pedido["$id"] = "2";
    pedido["orderNumber"] = "";
    pedido["createdDate"] = agora;
    pedido["payment"] = pagamento;
    nlohmann::ordered_json raiz;
    raiz["$id"] = "1";
    raiz["productId"] = "";
    raiz["createdDate"] = agora;
    raiz["orders"] = nlohmann::ordered_json::array({pedido});
    return QString::fromStdString(raiz.dump());
}

QString TQuorvidaCheckoutConn::RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                                           const QString& ARecurso, const QString& Aid_integracao,
                                           const nlohmann::ordered_json& AJson, const QString& AParametro,
                                           int& AStatusCode, QString& AJsonRetorno, const QString& AMetodoLog,
                                           TAutenticacao AAutenticacao, bool AVerificaVigencia, bool ADataVigente) {
    // Cleared first so that an early failure does not leave the caller with the reply of a
    // previous call. AStatusCode is not reset: unless the URL is missing or an answer below 500
    // arrives, the value passed in is what the caller gets back and the log is given, so it must
    // be initialised beforehand.
    AJsonRetorno.clear();
    QString resultado = QStringLiteral("OK");
    const QString envio = QString::fromStdString(AJson.dump());
    // The nested handlers have separate tasks. The innermost rewrites a failed exchange into one
    // message, the middle one turns an Exception into the result text and logs it, and the outer
    // ones take what the middle one does not catch or what fails inside it, without logging.
    try {
        try {
            Conexao();
            TDadosAPI->Close();
            TDadosAPI->SQL = {QStringLiteral(
                "SELECT ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, TOKEN FROM KEVRA_MAT.INTEGRACAO_API"
                " WHERE ID_INTEGRACAO_API = :ID")};
            TDadosAPI->ParamByName(QStringLiteral("ID"))->SetAsInteger(idInteiro(AIdAPI));
            TDadosAPI->Open();
            // IsEmpty is asked first so that an unknown id and a blank URL end the same way:
            // status 500, an error envelope as reply, and a throw to the logging handler.
            QString url =
                TDadosAPI->IsEmpty() ? QString() : TDadosAPI->FieldByName(QStringLiteral("URL"))->AsString().trimmed();
            if (url.isEmpty()) {
                AStatusCode = 500;
                AJsonRetorno = MontaJsonErro(QStringLiteral("URL API não informado."));
                throw Exception(QStringLiteral("URL API não informado."));
            }
            const QString usuario = TDadosAPI->FieldByName(QStringLiteral("USUARIO"))->AsString().trimmed();
            const QString senha = TDadosAPI->FieldByName(QStringLiteral("SENHA"))->AsString().trimmed();
            const QString token = TDadosAPI->FieldByName(QStringLiteral("TOKEN"))->AsString().trimmed();
            TDadosAPI->Close();

            net::HttpRequest request;
            request.method = MetodoHttp(AOperacao);
            // The parameter brings its own slash before juntaEndereco strips leading ones, so an
            // empty AServico with parameter "7" gives base/7.
            request.url =
                juntaEndereco(url, AParametro.isEmpty() ? AServico : AServico + QLatin1Char('/') + AParametro);
            // The bearer token is the one stored in the API row; no step here obtains or renews
            // it.
            if (AAutenticacao == TAutenticacao::OAUTH2) {
                request.bearerToken = token;
            } else {
                request.userName = usuario;
                request.password = senha;
            }
            // Credentials go only over TLS.
            if ((!request.bearerToken.isEmpty() || !request.userName.isEmpty() || !request.password.isEmpty()) &&
                EnderecoSemTls(request.url))
                throw Exception(MensagemSemTls());
            // Other methods go without a body, yet envio is still what the log receives as
            // JSON_ENVIO.
            if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
                request.body = envio.toUtf8();
                request.contentType = "application/json";
            }
            request.headerLines << "Accept: application/json";
            request.followRedirects = true;
            request.connectTimeoutMs = Timeout;
            request.timeoutMs = Timeout;
            request.tls.caBundleFile = RestSettings::trustedCertificates();

            QString lido;
            try {
                const net::HttpResponse resposta = net::HttpClient().send(request);
                // An answer of 500 or more is a failure of the exchange itself: status and reply
                // are left as they were.
                if (resposta.statusCode >= 500)
                    throw Exception(resposta.statusLine());
                // Handed to the caller before the status is judged, so a rejected call, say 422
                // with a body, returns that status and body along with an error result.
                AJsonRetorno = resposta.text();
                AStatusCode = resposta.statusCode;
                lido = AJsonRetorno;
                if (AStatusCode > 299) {
                    // A 404 with an empty body, AVerificaVigencia true and ADataVigente false
                    // yields the expired-link reply and the result "OK", while AStatusCode stays
                    // 404. With a body, or with ADataVigente true, the same 404 is an error.
                    if (AVerificaVigencia && AJsonRetorno.isEmpty() && AStatusCode == 404 && !ADataVigente)
                        AJsonRetorno = MontaJsonLinkExpirado();
                    else
                        throw Exception(AJsonRetorno);
                }
            } catch (const Exception&) {
                // The caught message is dropped in favour of the received text. lido is still
                // empty when no answer came or its status was 500 or more, so the message is then
                // just the prefix.
                throw Exception(QStringLiteral("Erro ao executar ") + lido);
            }
            RegistraLogIntegracao(AIdAPI, ARecurso, AJsonRetorno, envio, Aid_integracao, AStatusCode, AMetodoLog);
        } catch (const Exception& e) {
            resultado = MontaJsonErro(e.Message);
            RegistraLogIntegracao(AIdAPI, ARecurso, resultado, envio, Aid_integracao, AStatusCode, AMetodoLog);
        }
    } catch (const Exception& e) {
        resultado = MontaJsonErro(e.Message);
    } catch (const std::exception& e) {
        resultado = MontaJsonErro(QString::fromUtf8(e.what()));
    }
    return resultado;
}

void TQuorvidaCheckoutConn::RegistraLogIntegracao(const QString& AIdAPI, const QString& ARecurso,
                                                  const QString& AJsonRetorno, const QString& AJsonEnvio,
                                                  const QString& Aid_integracao, int AStatusCode,
                                                  const QString& AMetodoLog) {
    try {
        const Situacao situacao = SituacaoPorStatus(AStatusCode);
        TIntegracaoRecurso->Close();
        TIntegracaoRecurso->SQL = {
            QStringLiteral("SELECT ID_INTEGRACAO_RECURSO FROM KEVRA_MAT.INTEGRACAO_RECURSO"
                           " WHERE UPPER(NOME_RECURSO) = UPPER(:NOME_RECURSO) AND ID_INTEGRACAO_API = :API"
                           " ORDER BY ID_INTEGRACAO_RECURSO")};
        TIntegracaoRecurso->ParamByName(QStringLiteral("NOME_RECURSO"))->SetAsString(ARecurso);
        TIntegracaoRecurso->ParamByName(QStringLiteral("API"))->SetAsInteger(idInteiro(AIdAPI));
        TIntegracaoRecurso->Open();
        // An exchange for an unregistered or unnamed resource leaves no log, since the log row
        // refers to the resource's id.
        if (TIntegracaoRecurso->IsEmpty() || ARecurso.isEmpty()) {
            TIntegracaoRecurso->Close();
            return;
        }
        const double recurso = TIntegracaoRecurso->FieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO"))->AsFloat();
        TIntegracaoRecurso->Close();

        TQuery sequencia;
        sequencia.SetDatabase(FDConnection);
        // The id is drawn before the insert because the update that follows needs it to find the
        // same row.
        sequencia.SQL = {QStringLiteral("SELECT kevra_mat.sq_integracao_log.NEXTVAL SEQUENCIAL FROM DUAL")};
        double id = 0;
        try {
            sequencia.Open();
            id = sequencia.FieldByName(QStringLiteral("SEQUENCIAL"))->AsFloat();
        } catch (...) {
            throw Exception(QStringLiteral("Sequence kevra_mat.sq_integracao_log não existe!"));
        }

        TIntegracaoLog->Close();
        TIntegracaoLog->SQL = {
            QStringLiteral("INSERT INTO KEVRA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, "
                           "TIMESTAMP_LOG, IDENTIFICADOR,"
                           " CHAVE, SITUACAO, RESOLVE_INTEGRACAO) VALUES (:ID, :RECURSO, :AGORA, :IDENTIFICADOR, "
                           ":CHAVE, :SITUACAO, :RESOLVE)")};
        TIntegracaoLog->ParamByName(QStringLiteral("ID"))->SetAsFloat(id);
        TIntegracaoLog->ParamByName(QStringLiteral("RECURSO"))->SetAsFloat(recurso);
        TIntegracaoLog->ParamByName(QStringLiteral("AGORA"))->SetAsDateTime(Now());
        TIntegracaoLog->ParamByName(QStringLiteral("IDENTIFICADOR"))->SetAsString(PalavraLog(AMetodoLog));
        TIntegracaoLog->ParamByName(QStringLiteral("CHAVE"))->SetAsString(Aid_integracao);
        TIntegracaoLog->ParamByName(QStringLiteral("SITUACAO"))->SetAsString(situacao.situacao);
        TIntegracaoLog->ParamByName(QStringLiteral("RESOLVE"))->SetAsInteger(situacao.resolve);
        TIntegracaoLog->ExecSQL();
        TIntegracaoLog->SQL = {
            QStringLiteral("UPDATE KEVRA_MAT.INTEGRACAO_LOG SET JSON_ENVIO = :ENVIO, JSON_RETORNO = :RETORNO, "
                           "MENSAGEM_RETORNO = :MENSAGEM"
                           " WHERE ID_INTEGRACAO_LOG = :ID")};
        TIntegracaoLog->ParamByName(QStringLiteral("ENVIO"))->SetAsString(AJsonEnvio);
        TIntegracaoLog->ParamByName(QStringLiteral("RETORNO"))->SetAsString(AJsonRetorno);
        // Only this column is cut, to 4000 characters; JSON_RETORNO is given the whole text.
        TIntegracaoLog->ParamByName(QStringLiteral("MENSAGEM"))->SetAsString(AJsonRetorno.left(4000));
        TIntegracaoLog->ParamByName(QStringLiteral("ID"))->SetAsFloat(id);
        TIntegracaoLog->ExecSQL();

        // The query object of the look-up is reused, which is why it was closed after its id was
        // read. The resource row keeps just the latest exchange, while the log gains a row per
        // exchange.
        TIntegracaoRecurso->SQL = {QStringLiteral(
            "UPDATE KEVRA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :AGORA, ULTIMA_MENSAGEM = :MENSAGEM"
            " WHERE ID_INTEGRACAO_RECURSO = :RECURSO")};
        TIntegracaoRecurso->ParamByName(QStringLiteral("AGORA"))->SetAsDateTime(Now());
        TIntegracaoRecurso->ParamByName(QStringLiteral("MENSAGEM"))->SetAsString(situacao.ultimaMensagem);
        TIntegracaoRecurso->ParamByName(QStringLiteral("RECURSO"))->SetAsFloat(recurso);
        TIntegracaoRecurso->ExecSQL();
    } catch (...) {
        // A log that cannot be written leaves the call's outcome as it is.
    }
}
