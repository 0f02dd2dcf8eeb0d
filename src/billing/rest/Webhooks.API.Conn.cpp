/*
 * Sends one JSON document per call to an API whose address and login are read from
 * KEVRA_MAT.INTEGRACAO_API, checks the reply envelope and records the outcome. TConexao opens an
 * Oracle session of its own to read the API row and write the log, while the resource look-ups run
 * on separate queries from NovaConsulta. RequestJson drives the path: configuration, request,
 * reply check, then RegistraLogIntegracao, which turns the status code into a situation and
 * settles earlier pending rows. The free functions in IntegracaoConsole hold the letter and status
 * mappings and the session set-up it relies on.
 */
#include "billing/rest/Webhooks.API.Conn.h"

#include <memory>

#include <QUrl>

#include "billing/rest/RestSettings.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransportError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TDateTime.h"
#include "shared/InstallationSettings.h"
#include "shared/U_Datamodule_Library.h"
#include "shared/U_KEVRA.h"

namespace IntegracaoConsole {

// The word goes into IDENTIFICADOR, and RegistraLogIntegracao also searches by it, so changing one
// leaves pending rows saved under the old word unmatched. Case matters: "I" gives INCLUSÃO, while
// "i" or an empty text gives PATCH.
QString PalavraLog(const QString& metodoLog) {
    switch (metodoLog.isEmpty() ? char16_t(0) : metodoLog.at(0).unicode()) {
    case u'I': return QStringLiteral("INCLUSÃO");
    case u'U': return QStringLiteral("ALTERAÇÃO");
    case u'D': return QStringLiteral("EXCLUSÃO");
    case u'G': return QStringLiteral("CONSULTA");
    default: return QStringLiteral("PATCH");
    }
}

// Classifies a call for the log: resolve 0 marks it finished, 1 leaves it pending until a later
// call with the same key takes it over. Codes outside the ranges, such as 415, end as ERRO
// DESCONHECIDO and stay pending.
Situacao SituacaoPorStatus(int statusCode) {
    if (statusCode >= 200 && statusCode <= 299)
        return {QStringLiteral("Integração Concluida"), QStringLiteral("Integração OK"), 0};
    // RequestJson also logs 404 for failures on this side, such as a reply out of format, so those
    // rows read as pending on the client.
    if (statusCode >= 300 && statusCode <= 414)
        return {QStringLiteral("Integração Pendente (Cliente)"), QStringLiteral("Integração com pendências"), 1};
    if (statusCode >= 500 && statusCode <= 511)
        return {QStringLiteral("Integração Pendente (Servidor)"), QStringLiteral("Integração com pendências"), 1};
    // Not an HTTP status: RequestJson passes 10061 when the transport reports a refused
    // connection.
    if (statusCode == 10061)
        return {QStringLiteral("Conexão Recusada (Servidor não está online)"), QStringLiteral("Não Houve Integração"),
                1};
    return {QStringLiteral("ERRO DESCONHECIDO"), QStringLiteral("Integração com pendências"), 1};
}

// Gives a local failure the same status/message shape as a service reply. The errorCode is the
// fixed text "404" whatever the cause, and dump() escapes quotation marks and line breaks in the
// message.
QString MontaJsonErro(const QString& mensagem) {
    nlohmann::ordered_json erro;
    erro["errorCode"] = "404";
    erro["status"] = "Erro";
    erro["message"] = mensagem.toStdString();
    return QString::fromStdString(erro.dump());
}

QString RetornaOperacao(const QString& AOperacao) {
    if (AOperacao.startsWith(QLatin1Char('D')))
        return QStringLiteral("delete");
    if (AOperacao.startsWith(QLatin1Char('I')))
        return QStringLiteral("insert");
    return QStringLiteral("update");
}

// id_integracao is written as a JSON number, never as a string: "1234" gives 1234, "12.5" gives
// 12.5, and an empty or non-numeric text gives 0.0. The integer reading comes first because a
// double is exact only up to 2^53 and would alter the last digits of a longer id.
nlohmann::ordered_json RetornaHeadJson(const QString& ADocumento, const QString& AOperacao,
                                       const QString& Aid_integracao) {
    nlohmann::ordered_json head;
    head["documento"] = ADocumento.toStdString();
    head["operacao"] = AOperacao.toStdString();
    bool ok = false;
    const qlonglong id = Aid_integracao.trimmed().toLongLong(&ok);
    if (ok)
        head["id_integracao"] = id;
    else
        head["id_integracao"] = Aid_integracao.trimmed().toDouble();
    return head;
}

// Works on the operation, while PalavraLog works on the log method; RequestJson takes the two
// separately, so a request can go out as POST and be logged as EXCLUSÃO.
QByteArray MetodoHttp(const QString& AOperacao) {
    switch (AOperacao.isEmpty() ? char16_t(0) : AOperacao.at(0).unicode()) {
    case u'I': return "POST";
    case u'U': return "PUT";
    case u'D': return "DELETE";
    case u'G': return "GET";
    default: return "PATCH";
    }
}

// Every scheme other than https counts, so an address with no scheme also returns true and
// RequestJson refuses to send credentials to it.
bool EnderecoSemTls(const QString& url) {
    return QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

QString MensagemSemTls() {
    return QStringLiteral(
        "As credenciais da API não são enviadas a um endereço sem TLS (http://). Configure a URL "
        "com https://.");
}

// Copies server, user and password from the shared Database1, so the new session logs in as the
// same user without a prompt. It comes back closed, which lets the caller set AfterConnect before
// opening it.
TDatabase* NovaSessao(TComponent* owner, const QString& name, const QString& semSessao) {
    if (!DataModule_Library)
        throw EDatabaseError(semSessao);
    auto* sessao = new TDatabase(owner);
    sessao->Name = name;
    sessao->DriverName = QStringLiteral("ORACLE");
    sessao->LoginPrompt = false;
    const TDatabase* compartilhada = DataModule_Library->Database1;
    sessao->SetParams({QStringLiteral("SERVER NAME=") + compartilhada->ParamValue(QStringLiteral("SERVER NAME")),
                       QStringLiteral("USER NAME=") + compartilhada->ParamValue(QStringLiteral("USER NAME")),
                       QStringLiteral("PASSWORD=") + compartilhada->ParamValue(QStringLiteral("PASSWORD"))});
    return sessao;
}

TQuery* NovaConsultaSessao(TComponent* owner, TDatabase* sessao, const char* name) {
    auto* q = new TQuery(owner);
    q->Name = QString::fromLatin1(name);
    q->SetDatabase(sessao);
    return q;
}

// SET ROLE lasts only for the Oracle session that runs it, so it has to run again after each
// connect.
void AtivaPapel(TDatabase& sessao) {
    sessao.Execute(QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"") + InstallationSettings::rolePassword() +
                   QLatin1Char('"'));
}

}  // namespace IntegracaoConsole

namespace {

using namespace IntegracaoConsole;

// RequestJson puts its own slash before the service, so "base/" and "base" both give
// "base/servico". Only one slash is removed.
QString semBarraFinal(QString url) {
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

std::unique_ptr<TQuery> consultaCompartilhada(const QString& sql) {
    return NovaConsulta({sql});
}

}  // namespace

TConexao::TConexao(TComponent* owner) : TComponent(owner) {
    Name = QStringLiteral("Conexao_API");
    Timeout = RestSettings::timeoutMs();
    DataModuleCreate(this);
}

TConexao::~TConexao() {
    Conexao->Close();
}

void TConexao::DataModuleCreate(TObject*) {
    Conexao = NovaSessao(this, QStringLiteral("Conexao"), QStringLiteral("Sessão do sistema não iniciada."));
    // Hooked before Open(), because this handler enables the role; set afterwards, it would miss
    // the connect and the queries would run without KEVRA_USER.
    Conexao->AfterConnect = [this](TObject* s) { ConexaoAfterConnect(s); };
    TDadosAPI = NovaConsultaSessao(this, Conexao, "TDadosAPI");
    TIntegracaoRecurso = NovaConsultaSessao(this, Conexao, "TIntegracaoRecurso");
    TIntegracaoLog = NovaConsultaSessao(this, Conexao, "TIntegracaoLog");
    Conexao->Open();
}

void TConexao::ConexaoAfterConnect(TObject*) {
    AtivaPapel(*Conexao);
}

// True when a resource of that name belongs to an API with an address. The API name is matched as
// a substring, so "Webhooks" also finds "QuorvidaWebhooks"; RequestJson compares the whole name
// and can find no row for a name accepted here.
bool TConexao::RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso) {
    auto q = consultaCompartilhada(
        QStringLiteral("SELECT COUNT(*) QTDE FROM KEVRA_MAT.INTEGRACAO_RECURSO R, KEVRA_MAT.INTEGRACAO_API A"
                       " WHERE A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API"
                       "   AND UPPER(R.NOME_RECURSO) = UPPER(:NOME_RECURSO)"
                       "   AND INSTR(UPPER(A.NOME), UPPER(:NOME_API)) > 0"
                       "   AND A.URL IS NOT NULL"));
    q->ParamByName(QStringLiteral("NOME_RECURSO"))->SetAsString(ANomeRecurso);
    q->ParamByName(QStringLiteral("NOME_API"))->SetAsString(ANomeApi);
    q->Open();
    return q->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0;
}

// Turns a resource name into the STORED_PROCEDURE value that RequestJson appends to the address.
// With several matches the lowest ID_INTEGRACAO_RECURSO wins; with none, the resource name itself
// serves as the service.
QString TConexao::RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso) {
    auto q = consultaCompartilhada(
        QStringLiteral("SELECT R.STORED_PROCEDURE FROM KEVRA_MAT.INTEGRACAO_RECURSO R, KEVRA_MAT.INTEGRACAO_API A"
                       " WHERE A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API"
                       "   AND UPPER(R.NOME_RECURSO) = UPPER(:NOME_RECURSO)"
                       "   AND INSTR(UPPER(A.NOME), UPPER(:NOME_API)) > 0"
                       "   AND A.URL IS NOT NULL"
                       " ORDER BY R.ID_INTEGRACAO_RECURSO"));
    q->ParamByName(QStringLiteral("NOME_RECURSO"))->SetAsString(ANomeRecurso);
    q->ParamByName(QStringLiteral("NOME_API"))->SetAsString(ANomeApi);
    q->Open();
    if (q->IsEmpty())
        return ANomeRecurso;
    return q->FieldByName(QStringLiteral("STORED_PROCEDURE"))->AsString();
}

// Reverse of RetornaNomeServico, used by the log; an unknown service comes back unchanged.
QString TConexao::RetornaNomeRecurso(const QString& ANomeApi, const QString& AServico) {
    auto q = consultaCompartilhada(
        QStringLiteral("SELECT R.NOME_RECURSO FROM KEVRA_MAT.INTEGRACAO_RECURSO R, KEVRA_MAT.INTEGRACAO_API A"
                       " WHERE A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API"
                       "   AND UPPER(R.STORED_PROCEDURE) = UPPER(:SERVICO)"
                       "   AND INSTR(UPPER(A.NOME), UPPER(:NOME_API)) > 0"
                       "   AND A.URL IS NOT NULL"
                       " ORDER BY R.ID_INTEGRACAO_RECURSO"));
    q->ParamByName(QStringLiteral("SERVICO"))->SetAsString(AServico);
    q->ParamByName(QStringLiteral("NOME_API"))->SetAsString(ANomeApi);
    q->Open();
    if (q->IsEmpty())
        return AServico;
    return q->FieldByName(QStringLiteral("NOME_RECURSO"))->AsString();
}

// Returns the reply, or just "OK" when AJsonRetorno is "N" and the status is "OK". A missing
// address or a non-success HTTP status also returns text without raising, so the caller must look
// at the result. Transport failures, credentials meant for an address without TLS, replies out of
// format and, in "N" mode, any other status raise an Exception. AStatusCode is written only once a
// reply arrives, so the caller has to initialise it.
QString TConexao::RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                              const QString& Aid_integracao, const nlohmann::ordered_json& AJson, int& AStatusCode,
                              const QString& AMetodoLog, const QString& AJsonRetorno) {
    const QString envio = QString::fromStdString(AJson.dump());
    QString resultado;
    QString retornoMantido;
    bool temRetorno = false;
    try {
        TDadosAPI->Close();
        TDadosAPI->SQL = {
            QStringLiteral("SELECT ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA FROM KEVRA_MAT.INTEGRACAO_API"
                           " WHERE UPPER(NOME) = UPPER(:NOME)")};
        TDadosAPI->ParamByName(QStringLiteral("NOME"))->SetAsString(ANomeApi);
        TDadosAPI->Open();
        const QString url =
            TDadosAPI->IsEmpty() ? QString() : TDadosAPI->FieldByName(QStringLiteral("URL"))->AsString().trimmed();
        // Covers both an unregistered API and a blank URL; this exit leaves no log row.
        if (url.isEmpty())
            return MontaJsonErro(QStringLiteral("URL API não informado."));
        const QString usuario = TDadosAPI->FieldByName(QStringLiteral("USUARIO"))->AsString().trimmed();
        const QString senha = TDadosAPI->FieldByName(QStringLiteral("SENHA"))->AsString().trimmed();
        TDadosAPI->Close();

        net::HttpRequest request;
        request.method = MetodoHttp(AOperacao);
        request.url = semBarraFinal(url) + QLatin1Char('/') + AServico;
        request.contentType = "application/json";
        request.headerLines << "Content-Encoding: UTF-8"
                            << "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"
                            << "User-Agent: Mozilla/3.0 (compatible; Indy Library)";
        // Basic authentication goes with every request, with the account's user and password as
        // stored (empty ones included); a user or password never goes to an http:// address.
        if ((!usuario.isEmpty() || !senha.isEmpty()) && EnderecoSemTls(request.url))
            throw Exception(MensagemSemTls());
        request.headerLines << "Authorization: Basic " + (usuario + QLatin1Char(':') + senha).toUtf8().toBase64();
        request.body = envio.toUtf8();
        // A redirect comes back as a reply of its own, so the Authorization header and the
        // document go only to the configured address.
        request.followRedirects = false;
        request.connectTimeoutMs = Timeout;
        request.timeoutMs = Timeout;
        request.tls.caBundleFile = RestSettings::trustedCertificates();

        const net::HttpResponse resposta = net::HttpClient().send(request);
        AStatusCode = resposta.statusCode;
        QString retorno = resposta.text();
        if (!resposta.isSuccess()) {
            // The service refused the call: its body, or the envelope of a blank 403.
            resultado = resposta.statusCode == 403 && retorno.trimmed().isEmpty()
                            ? MontaJsonErro(QStringLiteral("403 : Permissão negada"))
                            : retorno;
            const QString vazio;
            // JSON_RETORNO and MENSAGEM_RETORNO stay blank here; the row shows the refusal through
            // SITUACAO, and only the caller gets the body.
            RegistraLogIntegracao(AServico, AMetodoLog, AStatusCode, Aid_integracao, envio, vazio, ANomeApi, &vazio);
            return resultado;
        }
        // The first "mensagem" key becomes "message" so that the check below accepts it. The 10 is
        // the key's length with its quotation marks: 8 letters plus 2.
        const int chave = retorno.indexOf(QStringLiteral("\"mensagem\""));
        if (chave >= 0)
            retorno.replace(chave, 10, QStringLiteral("\"message\""));
        // A plain text search, not a parse: the two words may sit anywhere in the reply, which is
        // why the "N" path looks for the keys again.
        if (retorno.contains(QStringLiteral("status")) && retorno.contains(QStringLiteral("message"))) {
            RegistraLogIntegracao(AServico, AMetodoLog, AStatusCode, Aid_integracao, envio, retorno, ANomeApi);
            if (AJsonRetorno != QStringLiteral("N"))
                return retorno;
            // With exceptions turned off, malformed JSON yields a discarded value, which
            // is_object() then rejects.
            const nlohmann::ordered_json lido = nlohmann::ordered_json::parse(retorno.toStdString(), nullptr, false);
            if (!lido.is_object())
                throw Exception(QStringLiteral("Retorno da API não é um objeto JSON: ") + retorno);
            if (!lido.contains("status"))
                return retorno;
            const auto texto = [](const nlohmann::ordered_json& v) {
                return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
            };
            if (texto(lido["status"]) == QStringLiteral("OK"))
                return QStringLiteral("OK");
            // The handler below catches this and logs it with 404, in addition to the row already
            // written for the reply.
            throw Exception(lido.contains("message") ? texto(lido["message"]) : retorno);
        }
        // Keeps the received text so that the handler logs and stores what the service sent, with
        // the format warning as its message, instead of a generated envelope.
        retornoMantido = retorno;
        temRetorno = true;
        throw Exception(
            QStringLiteral("Atenção Json fora do padrão esperado pelo Quorvida ERP! Campos esperados: status e "
                           "message, por favor verifique!"));
    } catch (const Exception& e) {
        resultado = temRetorno ? retornoMantido : MontaJsonErro(e.Message);
        const auto* transporte = dynamic_cast<const net::EHttpTransportError*>(&e);
        const int statusLog =
            transporte && transporte->reason == net::EHttpTransportError::ConnectionRefused ? 10061 : 404;
        RegistraLogIntegracao(AServico, AMetodoLog, statusLog, Aid_integracao, envio, resultado, ANomeApi,
                              temRetorno ? &e.Message : nullptr);
        // A plain Exception with the same text goes out, so the transport type and its reason do
        // not reach the caller.
        throw Exception(e.Message);
    } catch (const nlohmann::json::exception& e) {
        const QString mensagem = QString::fromUtf8(e.what());
        resultado = MontaJsonErro(mensagem);
        RegistraLogIntegracao(AServico, AMetodoLog, 404, Aid_integracao, envio, resultado, ANomeApi);
        throw Exception(mensagem);
    }
}

// Writes the row for one call and settles older ones. Say call 101 for key 55 failed and was saved
// with RESOLVE_INTEGRACAO 1: call 102 for the same resource, word and key sets 101's
// ID_RESOLVE_INTEGRACAO to 102 and its flag to 0. If 102 fails too, it becomes the pending row.
void TConexao::RegistraLogIntegracao(const QString& AServico, const QString& AMetodoLog, int AStatusCode,
                                     const QString& Aid_integracao, const QString& AJsonEnvio,
                                     const QString& AJsonRetorno, const QString& ANomeApi, const QString* AMensagem) {
    const QString palavra = PalavraLog(AMetodoLog);
    const Situacao situacao = SituacaoPorStatus(AStatusCode);
    const QString mensagem = AMensagem ? *AMensagem : AJsonRetorno;
    const QString nomeRecurso = RetornaNomeRecurso(ANomeApi, AServico);

    TIntegracaoRecurso->Close();
    TIntegracaoRecurso->SQL = {QStringLiteral(
        "SELECT ID_INTEGRACAO_RECURSO FROM KEVRA_MAT.INTEGRACAO_RECURSO"
        " WHERE UPPER(NOME_RECURSO) = UPPER(:NOME_RECURSO) AND INSTR(UPPER(STORED_PROCEDURE), UPPER(:SERVICO)) > 0"
        " ORDER BY ID_INTEGRACAO_RECURSO")};
    TIntegracaoRecurso->ParamByName(QStringLiteral("NOME_RECURSO"))->SetAsString(nomeRecurso);
    TIntegracaoRecurso->ParamByName(QStringLiteral("SERVICO"))->SetAsString(AServico);
    TIntegracaoRecurso->Open();
    // A service with no registered resource gets no log row, and the call carries on.
    if (TIntegracaoRecurso->IsEmpty())
        return;
    const double recurso = TIntegracaoRecurso->FieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO"))->AsFloat();
    TIntegracaoRecurso->Close();

    // A missing sequence fails the call with its own message.
    const double id = ProximoSequencial(QStringLiteral("kevra_mat.sq_integracao_log"));

    bool assumiuPendentes = false;
    // Only the writes are covered by this handler: an error in the look-ups above still reaches
    // the caller.
    try {
        TIntegracaoLog->Close();
        // Older rows are taken over whatever the new call's status is. The word is part of the
        // match, so an INCLUSÃO does not settle a pending ALTERAÇÃO.
        TIntegracaoLog->SQL = {QStringLiteral(
            "UPDATE KEVRA_MAT.INTEGRACAO_LOG SET ID_RESOLVE_INTEGRACAO = :ID, RESOLVE_INTEGRACAO = 0"
            " WHERE ID_INTEGRACAO_RECURSO = :RECURSO AND ID_INTEGRACAO_LOG < :ID AND IDENTIFICADOR = :IDENTIFICADOR"
            "   AND RESOLVE_INTEGRACAO = 1 AND CHAVE = :CHAVE")};
        TIntegracaoLog->ParamByName(QStringLiteral("ID"))->SetAsFloat(id);
        TIntegracaoLog->ParamByName(QStringLiteral("RECURSO"))->SetAsFloat(recurso);
        TIntegracaoLog->ParamByName(QStringLiteral("IDENTIFICADOR"))->SetAsString(palavra);
        TIntegracaoLog->ParamByName(QStringLiteral("CHAVE"))->SetAsString(Aid_integracao);
        TIntegracaoLog->ExecSQL();
        assumiuPendentes = TIntegracaoLog->RowsAffected() > 0;

        TIntegracaoLog->SQL = {
            QStringLiteral("INSERT INTO KEVRA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, "
                           "TIMESTAMP_LOG, IDENTIFICADOR,"
                           " CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, RESOLVE_INTEGRACAO)"
                           " VALUES (:ID, :RECURSO, :AGORA, :IDENTIFICADOR, :CHAVE, :SITUACAO, :ENVIO, :RETORNO, "
                           ":MENSAGEM, :RESOLVE)")};
        TIntegracaoLog->ParamByName(QStringLiteral("ID"))->SetAsFloat(id);
        TIntegracaoLog->ParamByName(QStringLiteral("RECURSO"))->SetAsFloat(recurso);
        TIntegracaoLog->ParamByName(QStringLiteral("AGORA"))->SetAsDateTime(Now());
        TIntegracaoLog->ParamByName(QStringLiteral("IDENTIFICADOR"))->SetAsString(palavra);
        TIntegracaoLog->ParamByName(QStringLiteral("CHAVE"))->SetAsString(Aid_integracao);
        TIntegracaoLog->ParamByName(QStringLiteral("SITUACAO"))->SetAsString(situacao.situacao);
        TIntegracaoLog->ParamByName(QStringLiteral("ENVIO"))->SetAsString(AJsonEnvio);
        TIntegracaoLog->ParamByName(QStringLiteral("RETORNO"))->SetAsString(AJsonRetorno);
        // The message column holds 4000 characters: a longer reply would lose the whole row (the
        // reply itself is kept whole in JSON_RETORNO).
        TIntegracaoLog->ParamByName(QStringLiteral("MENSAGEM"))->SetAsString(mensagem.left(4000));
        TIntegracaoLog->ParamByName(QStringLiteral("RESOLVE"))->SetAsInteger(situacao.resolve);
        TIntegracaoLog->ExecSQL();

        // The resource's pointer and last message move only when no pending row was taken over;
        // repeating a pending call leaves them as they were.
        if (!assumiuPendentes) {
            TIntegracaoRecurso->SQL = {QStringLiteral(
                "UPDATE KEVRA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :AGORA, ULTIMA_MENSAGEM = :MENSAGEM"
                " WHERE ID_INTEGRACAO_RECURSO = :RECURSO")};
            TIntegracaoRecurso->ParamByName(QStringLiteral("AGORA"))->SetAsDateTime(Now());
            TIntegracaoRecurso->ParamByName(QStringLiteral("MENSAGEM"))->SetAsString(situacao.ultimaMensagem);
            TIntegracaoRecurso->ParamByName(QStringLiteral("RECURSO"))->SetAsFloat(recurso);
            TIntegracaoRecurso->ExecSQL();
        }
    } catch (const Exception&) {
        // A log row that cannot be saved does not change the call's outcome.
    }
}
