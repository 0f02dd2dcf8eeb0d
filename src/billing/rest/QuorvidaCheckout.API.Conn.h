#pragma once

// The checkout connection: the integration console's REST/JSON connection as the card
// checkout uses it. The API is found by id; requests go with basic or bearer authentication
// by any of the five methods, to the service path with an optional "/" + parameter appended
// verbatim (query included); the result is "OK" or an error envelope and nothing is raised.
// A 404 without a body for a payment link whose authorisation has lapsed is answered with a
// synthetic reply of an expired link. Look-ups, sequence and log run on a session of its own,
// opened on first use with the host's login.

#include <QString>

#include <nlohmann/json.hpp>

#include "platform/rtl/TComponent.h"

class TDatabase;
class TQuery;

enum class TAutenticacao { BASIC, OAUTH2 };

class TQuorvidaCheckoutConn : public TComponent {
public:
    explicit TQuorvidaCheckoutConn(TComponent* owner = nullptr);
    ~TQuorvidaCheckoutConn() override;
    QString ClassName() const override { return QStringLiteral("TQuorvidaCheckoutConn"); }

    TDatabase* FDConnection = nullptr;
    TQuery* TDadosAPI = nullptr;
    TQuery* TIntegracaoRecurso = nullptr;
    TQuery* TIntegracaoLog = nullptr;

    // Milliseconds a call may take, connection included.
    int Timeout = 30000;

    QString RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                        const QString& ARecurso, const QString& Aid_integracao, const nlohmann::ordered_json& AJson,
                        const QString& AParametro, int& AStatusCode, QString& AJsonRetorno, const QString& AMetodoLog,
                        TAutenticacao AAutenticacao, bool AVerificaVigencia, bool ADataVigente);

    bool RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso);
    // Raises the conversion error for an id that is no integer.
    QString RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso);

    // The session, connected on first use.
    TDatabase& Conexao();

    void FDConnectionBeforeConnect(TObject* Sender);
    void FDConnectionAfterConnect(TObject* Sender);

    // The reply that stands for an expired link: no product, no order number, price "0",
    // status "EXPIRED", created now (UTC).
    static QString MontaJsonLinkExpirado();

private:
    void RegistraLogIntegracao(const QString& AIdAPI, const QString& ARecurso, const QString& AJsonRetorno,
                               const QString& AJsonEnvio, const QString& Aid_integracao, int AStatusCode,
                               const QString& AMetodoLog);
};
