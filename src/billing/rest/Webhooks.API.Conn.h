#pragma once

// The REST/JSON connection of the integration console: sends one JSON document to a service
// of an API registered in KEVRA_MAT.INTEGRACAO_API, reads the reply envelope
// {"status": ..., "message": ...} and logs the call in KEVRA_MAT.INTEGRACAO_LOG. It opens a
// session of its own with the host's login; the console look-ups run on "Data_Base".
//
//     TConexao conexao;                       // connects and enables the role
//     int status = 0;
//     QString r = conexao.RequestJson("QuorvidaWebhooks", "I", servico, chave, documento,
//                                     status, "D", "N");   // raises on a failed call

#include <QString>

#include <nlohmann/json.hpp>

#include "platform/rtl/TComponent.h"

class TDatabase;
class TQuery;
class TComponent;

// What the console's two connections share: the log words, the situation of a call by its
// status code and the error envelope.
namespace IntegracaoConsole {

struct Situacao {
    QString situacao;
    QString ultimaMensagem;
    int resolve = 1;
};

// "INCLUSÃO", "ALTERAÇÃO", "EXCLUSÃO", "CONSULTA" or "PATCH" by the first character.
QString PalavraLog(const QString& metodoLog);
Situacao SituacaoPorStatus(int statusCode);
// {"errorCode":"404","status":"Erro","message":<mensagem>}
QString MontaJsonErro(const QString& mensagem);
// "delete", "insert" or "update" by the first character.
QString RetornaOperacao(const QString& AOperacao);
nlohmann::ordered_json RetornaHeadJson(const QString& ADocumento, const QString& AOperacao,
                                       const QString& Aid_integracao);
// "POST", "PUT", "DELETE", "GET" or "PATCH" by the first character ("I", "U", "D", "G", other).
QByteArray MetodoHttp(const QString& AOperacao);
// True for an address whose scheme is http: credentials never go there in clear.
bool EnderecoSemTls(const QString& url);
// The failure message for credentials that would go to such an address.
QString MensagemSemTls();

// A session of the console's own, on the host's login as the shared data module holds it
// (server, user and password); raises `semSessao` when the module has not started.
TDatabase* NovaSessao(TComponent* owner, const QString& name, const QString& semSessao);
// A query of owner's on that session.
TQuery* NovaConsultaSessao(TComponent* owner, TDatabase* sessao, const char* name);
// Enables the application's role on the session; the password is checked to be letters and
// digits before it enters the statement.
void AtivaPapel(TDatabase& sessao);

}  // namespace IntegracaoConsole

class TConexao : public TComponent {
public:
    // Opens the session (DataModuleCreate); a connection failure raises the database's error.
    explicit TConexao(TComponent* owner = nullptr);
    ~TConexao() override;
    QString ClassName() const override { return QStringLiteral("TConexao"); }

    TDatabase* Conexao = nullptr;
    TQuery* TDadosAPI = nullptr;
    TQuery* TIntegracaoRecurso = nullptr;
    TQuery* TIntegracaoLog = nullptr;

    // Milliseconds a call may take, connection included.
    int Timeout = 30000;

    QString RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                        const QString& Aid_integracao, const nlohmann::ordered_json& AJson, int& AStatusCode,
                        const QString& AMetodoLog, const QString& AJsonRetorno);

    bool RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso);
    QString RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso);
    static QString RetornaOperacao(const QString& AOperacao) { return IntegracaoConsole::RetornaOperacao(AOperacao); }
    static nlohmann::ordered_json RetornaHeadJson(const QString& ADocumento, const QString& AOperacao,
                                                  const QString& Aid_integracao) {
        return IntegracaoConsole::RetornaHeadJson(ADocumento, AOperacao, Aid_integracao);
    }

    void DataModuleCreate(TObject* Sender);
    void ConexaoAfterConnect(TObject* Sender);

private:
    QString RetornaNomeRecurso(const QString& ANomeApi, const QString& AServico);
    void RegistraLogIntegracao(const QString& AServico, const QString& AMetodoLog, int AStatusCode,
                               const QString& Aid_integracao, const QString& AJsonEnvio, const QString& AJsonRetorno,
                               const QString& ANomeApi, const QString* AMensagem = nullptr);
};
