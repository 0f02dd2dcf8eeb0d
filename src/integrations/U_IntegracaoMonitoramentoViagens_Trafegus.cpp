// The Trafegus operations of the trip-monitoring screen: vehicle, driver, assistant and carrier
// looked up and created when missing, the trip inserted, made effective and cancelled.

#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "platform/rtl/DateTimeISO.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"
#include "integrations/U_IntegracaoMonitoramentoViagens_Comum.h"

using net::TRESTRequestMethod;
using Json = nlohmann::ordered_json;

namespace {

// Passed as the body of the GET lookups below, and recorded as the request text by some of the log
// entries.
const QString kConsulta = QStringLiteral("{}");

// Changes the first comma to a dot and leaves text without a comma as it is: "1234,50" becomes
// "1234.50". One replacement is enough for the "0.00" format used below, which has no thousands
// separator.
QString comPonto(QString value) {
    const int virgula = value.indexOf(QLatin1Char(','));
    if (virgula >= 0)
        value[virgula] = QLatin1Char('.');
    return value;
}

// Folds just these three capitals, so "SÃO" becomes "SAO", while lower-case and other accented
// letters pass through. Each replacement is one character for one, so the text keeps its length.
QString semAcentos(QString value) {
    return value.replace(QStringLiteral("Ç"), QStringLiteral("C"))
        .replace(QStringLiteral("Ã"), QStringLiteral("A"))
        .replace(QStringLiteral("Õ"), QStringLiteral("O"));
}

// Address and number in at most 50 characters: the address gives way to the number.
QString enderecoComNumero(const QString& endereco, const QString& numero) {
    // Trimming comes before the length test, so padding from the database does not use up room in
    // the 50 characters.
    QString e = semAcentos(endereco.trimmed());
    const QString n = numero.trimmed();
    // The 1 is the comma. A 48-character address with number "123" counts 52, so the address is
    // cut to 49 - 3 = 46 characters and the result is 46 + 1 + 3 = 50. The limit holds for numbers
    // of up to 49 characters.
    if (e.size() + 1 + n.size() > 50)
        e = e.left(49 - n.size());
    // The comma is added even when the number is empty, so "RUA A" without a number gives "RUA
    // A,".
    return e + QLatin1Char(',') + n;
}

// The JSON text of the reply's member "error"; empty when there is none.
QString textoErro(const std::optional<Json>& json) {
    // Covers both a reply that gave no JSON and JSON without the member, so callers can join the
    // result to a message without testing first.
    if (!json || !json->contains("error"))
        return QString();
    // dump() keeps JSON notation: a string error comes out with its quotes and a list with its
    // brackets.
    return QString::fromStdString((*json)["error"].dump());
}

}  // namespace

// Builds the body of the trip insertion as indented JSON, one "viagem" element per row of
// Q_InserirViagemTrafegus. It reads the current company and romaneio from vCodigoEmpresa and
// vSequencialRomaneio, and the route from Q_Romaneio, which it does not open itself. The queries
// it opens stay open and positioned where the loops left them.
QString TF_IntegracaoMonitoramentoViagens::DocumentoViagemTrafegus() {
    // Reopens a query for the current company and romaneio. Parameters are looked up first because
    // not all these queries need declare both; other parameters, such as id_cte or codigo_cliente,
    // must be bound by the code that uses them.
    auto abrir = [this](TQuery* q) {
        q->Close();
        if (q->Params().FindParam(QStringLiteral("codigo_empresa")))
            q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
        if (q->Params().FindParam(QStringLiteral("sequencial_romaneio")))
            q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
        q->Open();
    };
    // These five depend on nothing but the company and romaneio, so one opening serves the whole
    // document. The delivery and freight document queries are opened further down, at the point
    // where their rows are needed.
    for (TQuery* q : {Q_InserirViagemTrafegus, Q_VeiculoTrafegus, Q_MotoristaTrafegus, Q_OrigemEmpresaTrafegus,
                      Q_ClienteUltimaEntregaTrafegus})
        abrir(q);

    // Turns the current row of the given query into one freight document with its invoices. It
    // does not move that query, so the caller keeps control of the loop, but it reuses
    // Q_NFeConhecimentosTrafegus and replaces its rows on each call.
    auto conhecimento = [this, &abrir](TQuery* cte) {
        Json item;
        item["vlco_numero"] = c(cte, "NUMERO_DOCUMENTO");
        item["vlco_valor"] = s(campo(cte, "VALOR_PRESTACAO_SERVICO_TOTAL"));
        // Started as an explicit array so that a document without invoices gives [] and not null.
        Json notas = Json::array();
        abrir(Q_NFeConhecimentosTrafegus);
        // abrir has bound the company and romaneio where the query declares them. The query is
        // then closed and opened again with this document's id_cte, because the invoices wanted
        // are those of this document and not of the one handled before it.
        Q_NFeConhecimentosTrafegus->Close();
        Q_NFeConhecimentosTrafegus->ParamByName(QStringLiteral("id_cte"))
            ->SetAsFloat(cte->FieldByName(QStringLiteral("ID_CTE"))->AsFloat());
        Q_NFeConhecimentosTrafegus->Open();
        for (Q_NFeConhecimentosTrafegus->First(); !Q_NFeConhecimentosTrafegus->Eof();
             Q_NFeConhecimentosTrafegus->Next())
            notas.push_back(Json{{"vnfi_numero", c(Q_NFeConhecimentosTrafegus, "vnfi_numero")},
                                 {"vnfi_pedido", c(Q_NFeConhecimentosTrafegus, "vnfi_pedido")},
                                 {"vnfi_valor", s(campo(Q_NFeConhecimentosTrafegus, "vnfi_valor"))}});
        item["notas_fiscais"] = notas;
        return item;
    };
    // Maps the current row to the place layout shared by deliveries and destination. With
    // comNumero the street line also carries the number, "AV CENTRAL" and "10" giving "AV
    // CENTRAL,10" within 50 characters; without it the address is sent with its accents folded and
    // no length limit. The "numero" member is filled in both cases.
    auto lugar = [](TQuery* q, bool comNumero) {
        return Json{{"vloc_descricao", c(q, "NOME_FANTASIA")},
                    {"logradouro", s(comNumero ? enderecoComNumero(campo(q, "ENDERECO"), campo(q, "NUMERO"))
                                               : semAcentos(campo(q, "ENDERECO")))},
                    {"complemento", ""},
                    {"cep", c(q, "CEP")},
                    {"numero", c(q, "NUMERO")},
                    {"bairro", c(q, "BAIRRO")},
                    {"cida_descricao_ibge", c(q, "CODIGO_MUNICIPIO_IBGE")},
                    {"sigla_estado", c(q, "ESTADO")},
                    {"pais", ""},
                    {"refe_latitude", c(q, "LATITUDE")},
                    {"refe_longitude", c(q, "LONGITUDE")}};
    };

    // An explicit array, so a romaneio without trip rows still produces "viagem": [] and not null.
    Json viagens = Json::array();
    for (Q_InserirViagemTrafegus->First(); !Q_InserirViagemTrafegus->Eof(); Q_InserirViagemTrafegus->Next()) {
        Json v;
        v["viag_codigo_externo"] = c(Q_InserirViagemTrafegus, "VIAG_CODIGO_EXTERNO");
        v["viag_ttra_codigo"] = c(Q_InserirViagemTrafegus, "VIAG_TTRA_CODIGO");
        v["viag_pgpg_codigo"] = c(Q_InserirViagemTrafegus, "VIAG_PGPG_CODIGO");
        v["documento_transportador"] = c(Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR");
        v["cnpj_emba"] = c(Q_InserirViagemTrafegus, "CNPJ_EMBA");
        // FormatFloat may write the decimal separator of the locale, so the comma is turned into a
        // dot: 1234.5 formatted as "1234,50" is sent as "1234.50".
        v["viag_valor_carga"] = s(
            comPonto(FormatFloat(QStringLiteral("0.00"),
                                 Q_InserirViagemTrafegus->FieldByName(QStringLiteral("VIAG_VALOR_CARGA"))->AsFloat())));
        Json veiculos = Json::array();
        // First() rewinds the query, which was opened once above. Without it a second trip row
        // would find the cursor at the end and get an empty vehicle list; the driver loop below
        // relies on the same rewind.
        for (Q_VeiculoTrafegus->First(); !Q_VeiculoTrafegus->Eof(); Q_VeiculoTrafegus->Next())
            veiculos.push_back(Json{{"placa", c(Q_VeiculoTrafegus, "placa")}});
        v["veiculos"] = veiculos;
        Json motoristas = Json::array();
        for (Q_MotoristaTrafegus->First(); !Q_MotoristaTrafegus->Eof(); Q_MotoristaTrafegus->Next())
            motoristas.push_back(Json{{"cpf_moto", c(Q_MotoristaTrafegus, "cpf_moto")}});
        v["motoristas"] = motoristas;
        // The planned times come from the clock at the moment the document is built, not from the
        // romaneio: the start is 600 seconds ahead and the end 24 hours ahead. A document built at
        // 08:00 plans 08:10 to 08:00 of the next day.
        v["viag_previsao_inicio"] = s(DateToISO8601(IncSecond(Now(), 600), false));
        v["viag_previsao_fim"] = s(DateToISO8601(IncHour(Now(), 24), false));
        // Q_Romaneio is not opened in this method, so it must already stand on the romaneio being
        // sent.
        v["coordenadas"] = c(Q_Romaneio, "polyline_roteirizador");
        // The origin's city goes by name, as the service has always received it from here.
        v["origem"] = Json{{"vloc_descricao", c(Q_OrigemEmpresaTrafegus, "nome_fantasia")},
                           {"logradouro", c(Q_OrigemEmpresaTrafegus, "endereco")},
                           {"complemento", ""},
                           {"cep", c(Q_OrigemEmpresaTrafegus, "cep")},
                           {"numero", c(Q_OrigemEmpresaTrafegus, "numero")},
                           {"bairro", c(Q_OrigemEmpresaTrafegus, "bairro")},
                           {"cida_descricao_ibge", c(Q_OrigemEmpresaTrafegus, "cidade")},
                           {"sigla_estado", c(Q_OrigemEmpresaTrafegus, "uf")},
                           {"pais", ""},
                           {"refe_latitude", c(Q_OrigemEmpresaTrafegus, "refe_latitude")},
                           {"refe_longitude", c(Q_OrigemEmpresaTrafegus, "refe_longitude")}};
        Json locais = Json::array();
        // Opened inside the trip loop, so each trip gets the full list of delivery places for the
        // romaneio.
        abrir(Q_LocalEntregaTrafegus);
        for (Q_LocalEntregaTrafegus->First(); !Q_LocalEntregaTrafegus->Eof(); Q_LocalEntregaTrafegus->Next()) {
            Json l = lugar(Q_LocalEntregaTrafegus, true);
            // Bound by hand instead of through abrir, because codigo_cliente changes with each
            // delivery row. The query has to be closed and reopened for every place, or the
            // documents of the previous client would be attached to this one.
            Q_ConhecimentosTrafegus->Close();
            Q_ConhecimentosTrafegus->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
            Q_ConhecimentosTrafegus->ParamByName(QStringLiteral("sequencial_romaneio"))
                ->SetAsFloat(vSequencialRomaneio);
            Q_ConhecimentosTrafegus->ParamByName(QStringLiteral("codigo_cliente"))
                ->SetAsFloat(Q_LocalEntregaTrafegus->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsFloat());
            Q_ConhecimentosTrafegus->Open();
            // A place without freight documents is sent with no "conhecimentos" member at all, not
            // with an empty list.
            if (!Q_ConhecimentosTrafegus->IsEmpty()) {
                Json ctes = Json::array();
                for (Q_ConhecimentosTrafegus->First(); !Q_ConhecimentosTrafegus->Eof(); Q_ConhecimentosTrafegus->Next())
                    ctes.push_back(conhecimento(Q_ConhecimentosTrafegus));
                l["conhecimentos"] = ctes;
            }
            locais.push_back(l);
        }
        v["locais"] = locais;
        // The destination is the first row of this query. It was opened before the loop, so it is
        // rewound for each trip.
        Q_ClienteUltimaEntregaTrafegus->First();
        Json destino = lugar(Q_ClienteUltimaEntregaTrafegus, false);
        abrir(Q_ConhecimentoUltimaEntregaTrafegus);
        // One document is taken, from the row the query stands on after opening, yet it is wrapped
        // in an array so that "conhecimentos" has the same shape here as in the delivery places.
        if (!Q_ConhecimentoUltimaEntregaTrafegus->IsEmpty())
            destino["conhecimentos"] = Json::array({conhecimento(Q_ConhecimentoUltimaEntregaTrafegus)});
        v["destino"] = destino;
        viagens.push_back(v);
    }
    // The inner braces make "viagem" the key of an object. dump(4) indents by four spaces, and
    // this same text is both sent and written to the integration log by InserirViagem.
    return QString::fromStdString(Json{{"viagem", viagens}}.dump(4));
}

// Looks the vehicle up by its plate. A reply with "codigo" is stored and ends the search; a reply
// without it leads to EnviarVeiculoTrafegus, whose result becomes this method's result. A caught
// exception is logged and passed on to the caller, so a failed lookup does not lead to an
// inclusion.
bool TF_IntegracaoMonitoramentoViagens::BuscarVeiculoTrafegus(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Buscando veículo"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("BuscarVeiculo"));
    const QString placa = campo(Q_Romaneio, "placa_veiculo");
    // The plate is appended straight to the configured recurso, so that text must already end with
    // whatever separates it from the key. abrirConsole has to run before this read, since each
    // operation opens the console under its own name.
    const QString url = consoleTexto(QStringLiteral("recurso")) + placa;
    QString codigo;
    try {
        prepararChamada(url, true);
        // Cleared before the request, so that a message left by the preceding operation is not
        // read as the outcome of this one.
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmGET, kConsulta);
        respostaObjeto();
        TratarStatusHTTP(RESTResponse1.StatusCode);
        codigo = getCamposJsonString(RESTResponse1.Content, QStringLiteral("codigo"));
        if (!codigo.isEmpty()) {
            gravarIdVeiculo(codigo);
            vStatusCode = RESTResponse1.StatusCode;
            exibirLog(QStringLiteral("Veículo encontrado, iniciando atualização do veículo"), clGreen);
            vMsgRetorno = QStringLiteral("Sucesso");
            // The second argument differs by kind of operation throughout these methods: 2 for
            // lookups, 1 for record updates, 0 for creations and the trip requests. A new
            // operation has to keep to this for its entries to be grouped with the others.
            GravarLogIntegracao(ARecurso, 2, AIdAPI, RESTResponse1.StatusCode, romaneio(), url, RESTResponse1.Content,
                                QStringLiteral("BuscarVeiculo Placa: ") + placa);
            return true;
        }
    } catch (const Exception&) {
        falha(ARecurso, QStringLiteral("BuscarVeiculo Placa: ") + placa, QString());
        exibirLog(QStringLiteral("Atenção! Falha na Busca de Veículo - ") + RESTResponse1.Content, clRed);
        // The original exception is passed on, which stops the caller's sequence before later
        // steps that depend on the vehicle.
        throw;
    }
    exibirLog(QStringLiteral("Veículo não encontrado, iniciando inclusão do veículo"), clBlack);
    // Called outside the try on purpose of order: an exception raised during the inclusion is
    // handled in that method and is not logged a second time as a failed lookup.
    return EnviarVeiculoTrafegus(AIdAPI, QStringLiteral("EnviarVeiculo"));
}

// Creates the vehicle from the plate and wheel type in Q_Romaneio. There are three ways out: a
// "codigo_veiculo" is stored and counts as success, a reply without it sets vErro, and an
// exception is logged and turned into an Abort().
bool TF_IntegracaoMonitoramentoViagens::EnviarVeiculoTrafegus(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Enviando veículo"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("EnviarVeiculo"));
    const QString placa = campo(Q_Romaneio, "placa_veiculo");
    // Json::array keeps the value of "veiculo" a list although it holds a single vehicle.
    const QString corpo = QString::fromStdString(
        Json{{"veiculo", Json::array({Json{{"placa", s(placa)}, {"tipo_veiculo", c(Q_Romaneio, "tipo_rodado")}}})}}
            .dump());
    // Declared before the try so that the catch can still show the service's error text. If the
    // failure came before a reply was parsed it is empty, and textoErro then adds nothing to the
    // message.
    std::optional<Json> json;
    try {
        prepararChamada(consoleTexto(QStringLiteral("recurso")), true);
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmPOST, corpo);
        json = respostaObjeto();
        const QString codigo = getCamposJsonString(RESTResponse1.Content, QStringLiteral("codigo_veiculo"));
        if (!codigo.isEmpty()) {
            gravarIdVeiculo(codigo);
            vStatusCode = RESTResponse1.StatusCode;
            vMsgRetorno = QStringLiteral("Sucesso");
            GravarLogIntegracao(ARecurso, 0, AIdAPI, RESTResponse1.StatusCode, romaneio(), corpo, RESTResponse1.Content,
                                QStringLiteral("EnviarVeiculo Placa: ") + placa);
            exibirLog(QStringLiteral("Veículo enviado com sucesso!"), clGreen);
            return true;
        }
        exibirLog(QStringLiteral("Falha! ") + textoErro(json), clRed);
        // A refused vehicle also returns true, so the caller has to look at vErro and vMsgRetorno
        // to tell it from a stored one.
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        return true;
    } catch (const Exception&) {
        falha(QStringLiteral("BuscarVeiculo"), QStringLiteral("EnviarVeiculo Placa: ") + placa, corpo);
        exibirLog(QStringLiteral("Atenção! Falha no Envio de Veículo - ") + textoErro(json), clRed);
        // Abort() leaves by its own exception, after the failure has been logged and shown; the
        // return below is there for the compiler's sake, as the other path out of the function.
        Abort();
    }
    return false;
}

// Same course as the vehicle lookup, but with the driver's document as key, and with the code
// stored against the driver's entity id. When the driver is not found, the result of
// EnviarMotorista is not passed on: true is returned unless an exception leaves first.
bool TF_IntegracaoMonitoramentoViagens::BuscarMotorista(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Buscando motorista"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("BuscarMotorista"), true);
    const QString cpf = campo(Q_Romaneio, "cpf_cnpj_motorista");
    const QString prefixo = QStringLiteral("BuscarMotorista Romaneio: ") + romaneio();
    const QString url = consoleTexto(QStringLiteral("recurso")) + cpf;
    try {
        prepararChamada(url, true);
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmGET, kConsulta);
        respostaObjeto();
        TratarStatusHTTP(RESTResponse1.StatusCode);
        const QString codigo = getCamposJsonString(RESTResponse1.Content, QStringLiteral("codigo"));
        if (!codigo.isEmpty()) {
            // The code goes to the person's entity record, not to the romaneio, which is why the
            // entity id also serves as the key of the log entry below.
            gravarIdPessoa(campo(Q_Romaneio, "id_entidade_motorista"), codigo);
            vStatusCode = RESTResponse1.StatusCode;
            exibirLog(QStringLiteral("Motorista encontrado, iniciando atualização do motorista"), clGreen);
            vMsgRetorno = QStringLiteral("Sucesso");
            GravarLogIntegracao(ARecurso, 2, AIdAPI, RESTResponse1.StatusCode,
                                campo(Q_Romaneio, "id_entidade_motorista"), url, RESTResponse1.Content, prefixo);
            return true;
        }
    } catch (const Exception&) {
        falha(ARecurso, prefixo, QString());
        exibirLog(QStringLiteral("Atenção! Falha na Busca de Motorista - ") + RESTResponse1.Content, clRed);
        throw;
    }
    exibirLog(QStringLiteral("Motorista não encontrado, iniciando inclusão do motorista"), clBlack);
    EnviarMotorista(AIdAPI, QStringLiteral("EnviarMotorista"));
    return true;
}

// Creates the driver from Q_Romaneio. "codigo_motorista" in the reply decides success; its absence
// sets vErro and still returns true, while an exception ends in Abort().
bool TF_IntegracaoMonitoramentoViagens::EnviarMotorista(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Enviando Motorista"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("EnviarMotorista"));
    const QString prefixo = QStringLiteral("EnviarMotorista Romaneio: ") + romaneio();
    const QString entidade = campo(Q_Romaneio, "id_entidade_motorista");
    const QString corpo = QString::fromStdString(Json{
        {"motorista",
         Json::array({Json{{"cpf_motorista", c(Q_Romaneio, "cpf_cnpj_motorista")}, {"nome", c(Q_Romaneio, "nome")}}})}}
                                                     .dump());
    std::optional<Json> json;
    try {
        prepararChamada(consoleTexto(QStringLiteral("recurso")), true);
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmPOST, corpo);
        json = respostaObjeto();
        // An "error" that is not a list is treated as a failed call and goes to the catch, as in
        // {"error": "x"}. A list does not throw: the code check below decides, and without a code
        // the reply ends as "Falha" with its errors shown.
        if (json && json->contains("error") && !(*json)["error"].is_array())
            throw Exception(QStringLiteral("error"));
        const QString codigo = getCamposJsonString(RESTResponse1.Content, QStringLiteral("codigo_motorista"));
        if (!codigo.isEmpty()) {
            gravarIdPessoa(entidade, codigo);
            vStatusCode = RESTResponse1.StatusCode;
            exibirLog(QStringLiteral("Motorista enviado com sucesso!"), clGreen);
            vMsgRetorno = QStringLiteral("Sucesso");
            GravarLogIntegracao(ARecurso, 0, AIdAPI, RESTResponse1.StatusCode, entidade, corpo, RESTResponse1.Content,
                                prefixo);
            return true;
        }
        exibirLog(QStringLiteral("Falha! ") + textoErro(json), clRed);
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        // 999 is written in the place of the HTTP status to mark a reply that arrived but carried
        // no code. A 200 without "codigo_motorista" is thus logged as 999 and not as a success.
        GravarLogIntegracao(ARecurso, 0, AIdAPI, 999, entidade, corpo, RESTResponse1.Content, prefixo);
        return true;
    } catch (const Exception&) {
        falha(ARecurso, prefixo, corpo);
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Motorista - ") + textoErro(json), clRed);
        Abort();
    }
    return false;
}

// Looks up the assistant on the current row of Q_BuscaAjudanteRomaneio, so with several assistants
// the caller has to move the query and call once per row. A missing "codigo" leads to
// EnviarAjudante, which reads the same row.
bool TF_IntegracaoMonitoramentoViagens::BuscarAjudante(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Buscando Ajudante"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("BuscarAjudante"));
    const QString prefixo = QStringLiteral("BuscarAjudante Romaneio:") + romaneio();
    const QString url = consoleTexto(QStringLiteral("recurso")) + campo(Q_BuscaAjudanteRomaneio, "cpf_cnpj_entregador");
    const QString entidade = campo(Q_BuscaAjudanteRomaneio, "id_entidade_entregador");
    try {
        prepararChamada(url, true);
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmGET, kConsulta);
        respostaObjeto();
        TratarStatusHTTP(RESTResponse1.StatusCode);
        vStatusCode = RESTResponse1.StatusCode;
        // Logged before the code is examined, so a reply that does not find the assistant leaves
        // an entry too. The vehicle and driver lookups write this entry just when a code came
        // back.
        GravarLogIntegracao(ARecurso, 2, AIdAPI, RESTResponse1.StatusCode, entidade, url, RESTResponse1.Content,
                            prefixo);
        const QString codigo = getCamposJsonString(RESTResponse1.Content, QStringLiteral("codigo"));
        if (!codigo.isEmpty()) {
            exibirLog(QStringLiteral("Ajudante encontrado, iniciando atualização do ajudante"), clBlack);
            gravarIdPessoa(entidade, codigo);
            return true;
        }
    } catch (const Exception&) {
        falha(ARecurso, prefixo, kConsulta);
        exibirLog(QStringLiteral("Atenção! Falha na Busca do Ajudante - ") + RESTResponse1.Content, clRed);
        throw;
    }
    exibirLog(QStringLiteral("Ajudante não encontrado, iniciando inclusão do ajudante"), clGreen);
    EnviarAjudante(AIdAPI, QStringLiteral("EnviarAjudante"));
    return true;
}

// Creates the assistant on the current row of Q_BuscaAjudanteRomaneio, which must not have moved
// since the lookup. The reply is logged first and judged afterwards.
bool TF_IntegracaoMonitoramentoViagens::EnviarAjudante(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Enviando ajudante"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("EnviarAjudante"));
    const QString prefixo = QStringLiteral("EnviarAjudante Romaneio: ") + romaneio();
    const QString entidade = campo(Q_BuscaAjudanteRomaneio, "id_entidade_entregador");
    const QString corpo = QString::fromStdString(
        Json{{"ajudante", Json::array({Json{{"cpf_ajudante", c(Q_BuscaAjudanteRomaneio, "cpf_cnpj_entregador")},
                                            {"nome", c(Q_BuscaAjudanteRomaneio, "entregador_nome")}}})}}
            .dump());
    try {
        prepararChamada(consoleTexto(QStringLiteral("recurso")), true);
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmPOST, corpo);
        respostaObjeto();
        vStatusCode = RESTResponse1.StatusCode;
        GravarLogIntegracao(ARecurso, 0, AIdAPI, RESTResponse1.StatusCode, entidade, corpo, RESTResponse1.Content,
                            prefixo);
        // The creation reply is read from "codigo_embarcador", whereas the lookup reads "codigo";
        // both values are stored in the same way through gravarIdPessoa.
        const QString codigo = getCamposJsonString(RESTResponse1.Content, QStringLiteral("codigo_embarcador"));
        if (!codigo.isEmpty()) {
            exibirLog(QStringLiteral("Ajudante enviado com sucesso!"), clGreen);
            gravarIdPessoa(entidade, codigo);
            return true;
        }
        exibirLog(QStringLiteral("Falha! ") + getCamposJsonString(RESTResponse1.Content, QStringLiteral("error")),
                  clRed);
        // The reply already has an entry with its HTTP status, so a refused assistant leaves two
        // entries: the real status first and then this 999.
        GravarLogIntegracao(ARecurso, 0, AIdAPI, 999, entidade, corpo, RESTResponse1.Content, prefixo);
        return true;
    } catch (const Exception&) {
        falha(ARecurso, prefixo, corpo);
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Ajudante - ") +
                      getCamposJsonString(RESTResponse1.Content, QStringLiteral("error")),
                  clRed);
        Abort();
    }
    return false;
}

// Looks up the carrier by its document. Unlike the vehicle and the people, its code is not stored:
// a non-empty "codigo" just proves that the carrier exists. When it is missing EnviarTransportador
// is called, and true is returned unless an exception leaves first.
bool TF_IntegracaoMonitoramentoViagens::BuscarTransportador(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Buscando Transportador"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("BuscarTransportador"));
    // The carrier's document comes from the trip query, so it is opened here for the current
    // company and romaneio. It is left open because EnviarTransportador reads the document and the
    // company name from the same row.
    Q_InserirViagemTrafegus->Close();
    Q_InserirViagemTrafegus->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
    Q_InserirViagemTrafegus->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
    Q_InserirViagemTrafegus->Open();
    const QString prefixo = QStringLiteral("BuscarTransportador Romaneio: ") + romaneio();
    const QString documento = campo(Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR");
    const QString url = consoleTexto(QStringLiteral("recurso")) + documento;
    try {
        prepararChamada(url, true);
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmGET, kConsulta);
        respostaObjeto();
        TratarStatusHTTP(RESTResponse1.StatusCode);
        if (!getCamposJsonString(RESTResponse1.Content, QStringLiteral("codigo")).isEmpty()) {
            vStatusCode = RESTResponse1.StatusCode;
            exibirLog(QStringLiteral("Transportador encontrado"), clGreen);
            vMsgRetorno = QStringLiteral("Sucesso");
            GravarLogIntegracao(ARecurso, 2, AIdAPI, RESTResponse1.StatusCode, documento, url, RESTResponse1.Content,
                                prefixo);
            return true;
        }
    } catch (const Exception&) {
        falha(ARecurso, prefixo, kConsulta);
        exibirLog(QStringLiteral("Atenção! Falha na Busca do Transportador - ") + RESTResponse1.Content, clRed);
        throw;
    }
    exibirLog(QStringLiteral("Transportador não encontrado, iniciando inclusão do transportador"), clGreen);
    EnviarTransportador(AIdAPI, QStringLiteral("EnviarTransportador"));
    return true;
}

// Creates the carrier from the row of Q_InserirViagemTrafegus that BuscarTransportador opened;
// this method does not open the query, so it depends on being called after it.
bool TF_IntegracaoMonitoramentoViagens::EnviarTransportador(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Enviando Transportador"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("EnviarTransportador"));
    const QString prefixo = QStringLiteral("EnviarTransportador Romaneio: ") + romaneio();
    const QString documento = campo(Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR");
    // Read once and sent under both "nome" and "razao_social". The person type in the body is
    // fixed, the same for every carrier.
    const std::string razao = c(Q_InserirViagemTrafegus, "RAZAO_SOCIAL");
    const QString corpo =
        QString::fromStdString(Json{{"transportador", Json::array({Json{{"documento_transportador", s(documento)},
                                                                        {"tipo_pessoa", "pjur"},
                                                                        {"nome", razao},
                                                                        {"razao_social", razao}}})}}
                                   .dump());
    try {
        prepararChamada(consoleTexto(QStringLiteral("recurso")), true);
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmPOST, corpo);
        respostaObjeto();
        // The code is tested for presence and not kept, as in the lookup.
        if (!getCamposJsonString(RESTResponse1.Content, QStringLiteral("codigo_transportador")).isEmpty()) {
            vStatusCode = RESTResponse1.StatusCode;
            exibirLog(QStringLiteral("Transportador enviado com sucesso!"), clGreen);
            vMsgRetorno = QStringLiteral("Sucesso");
            GravarLogIntegracao(ARecurso, 0, AIdAPI, RESTResponse1.StatusCode, documento, corpo, RESTResponse1.Content,
                                prefixo);
            return true;
        }
        exibirLog(QStringLiteral("Falha! ") + getCamposJsonString(RESTResponse1.Content, QStringLiteral("error")),
                  clRed);
        // The refused carrier is signalled through vErro and vMsgRetorno, since the return value
        // is true here as well.
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        GravarLogIntegracao(ARecurso, 0, AIdAPI, 999, documento, corpo, RESTResponse1.Content, prefixo);
        return true;
    } catch (const Exception&) {
        falha(ARecurso, prefixo, corpo);
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Transportador - ") +
                      getCamposJsonString(RESTResponse1.Content, QStringLiteral("error")),
                  clRed);
        Abort();
    }
    return false;
}

// Sends the trip and, when the reply has "cod_viagem", records status 1 and the trip code for the
// romaneio. A reply without the code sets vErro and returns true; an exception is logged and
// rethrown.
bool TF_IntegracaoMonitoramentoViagens::InserirViagem(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Enviando Viagem"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("InserirViagem"));
    const QString prefixo = QStringLiteral("InserirViagem Romaneio: ") + romaneio();
    prepararChamada(consoleTexto(QStringLiteral("recurso")), true);
    // Built before the try, so an exception while the queries are read goes straight to the
    // caller, without passing through the falha entry, which concerns the request itself.
    const QString corpo = DocumentoViagemTrafegus();
    vMsgRetorno.clear();
    // Kept outside the try so that the catch can show whatever messages had been read by then.
    QString textoMensagens;
    try {
        executar(TRESTRequestMethod::rmPOST, corpo);
        const std::optional<Json> json = respostaObjeto();
        TratarStatusHTTP(RESTResponse1.StatusCode);
        if (json) {
            // "mensagem" takes precedence: a reply with both members has its "error" ignored. With
            // neither, the text stays empty and no message line is shown on refusal.
            const char* membro = json->contains("mensagem") ? "mensagem" : json->contains("error") ? "error" : nullptr;
            if (membro) {
                // The messages are expected as a list. Any other type raises an exception before
                // the trip code is read, so such a reply counts as a failed insertion even if it
                // has a "cod_viagem".
                if (!(*json)[membro].is_array())
                    throw Exception(QStringLiteral("%1 não é uma lista").arg(QString::fromLatin1(membro)));
                textoMensagens = QString::fromStdString((*json)[membro].dump());
            }
        }
        const QString codigo = getCamposJsonString(RESTResponse1.Content, QStringLiteral("cod_viagem"));
        // The trip code alone decides success from here on. Messages that came along with a code
        // are not shown.
        if (!codigo.isEmpty()) {
            vStatusCode = RESTResponse1.StatusCode;
            // The service's trip code is handed over together with status 1; the later steps pass
            // a status alone, 2 once effective and 3 once cancelled.
            statusRomaneio(QStringLiteral("1"), codigo);
            exibirLog(QStringLiteral("Viagem enviado com sucesso!"), clGreen);
            vMsgRetorno = QStringLiteral("Sucesso");
            // Marks the trip as sent. AtualizarViagem takes the mark back if the service does not
            // make the trip effective.
            vViagemFaturada = true;
            GravarLogIntegracao(ARecurso, 0, AIdAPI, RESTResponse1.StatusCode, romaneio(), corpo, RESTResponse1.Content,
                                prefixo);
            return true;
        }
        if (!textoMensagens.isEmpty())
            exibirLog(textoMensagens, clRed);
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        GravarLogIntegracao(ARecurso, 0, AIdAPI, 999, romaneio(), corpo, RESTResponse1.Content, prefixo);
        return true;
    } catch (const Exception&) {
        falha(QStringLiteral("enviarViagem"), prefixo, corpo);
        exibirLog(QStringLiteral("Atenção! Falha no Envio de Viagem - ") + textoMensagens, clRed);
        throw;
    }
}

// Makes an inserted trip effective by a PUT on its status. It needs the trip id of the romaneio,
// so it belongs after InserirViagem. Returns true on status 201, false on any other status, and
// rethrows exceptions; in the last two cases vViagemFaturada goes back to false.
bool TF_IntegracaoMonitoramentoViagens::AtualizarViagem(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Efetivando Viagem"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("AtualizarViagem"));
    // Reloaded before the id is read, because the trip code is recorded during the insertion and a
    // Q_Romaneio loaded earlier may not show it.
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
    const QString viagem = campo(Q_Romaneio, "id_viagem_trafegus");
    // The id goes inside the configured path and not at its end: with trip 77, ":id_viagem" in the
    // recurso becomes "77".
    const QString url = consoleTexto(QStringLiteral("recurso")).replace(QStringLiteral(":id_viagem"), viagem);
    const QString copia = kConsulta;
    try {
        prepararChamada(url, true);
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmPUT, QStringLiteral(" {\"status_viagem\": {\"id_novo_status\": 1}}"));
        respostaObjeto();
        // Set before the status is judged, so the caller sees the real status of a refusal as
        // well.
        vStatusCode = RESTResponse1.StatusCode;
        // Exactly 201 counts as effective; a 200 would take the refusal path below.
        if (RESTResponse1.StatusCode == 201) {
            statusRomaneio(QStringLiteral("2"));
            exibirLog(QStringLiteral("Viagem Efetivada com sucesso!"), clGreen);
            vMsgRetorno = QStringLiteral("Sucesso");
            GravarLogIntegracao(ARecurso, 0, AIdAPI, 201, romaneio(), copia, RESTResponse1.Content,
                                QStringLiteral("Efetivando viagem"));
            return true;
        }
        // A trip the service did not make effective is no sent trip: it stays scheduled for Resolve.
        exibirLog(RESTResponse1.Content, clRed);
        vMsgRetorno = QStringLiteral("Falha");
        vViagemFaturada = false;
        GravarLogIntegracao(ARecurso, 0, AIdAPI, RESTResponse1.StatusCode, romaneio(), copia, RESTResponse1.Content,
                            QStringLiteral("Efetivando viagem"));
        return false;
    } catch (const Exception&) {
        falha(QStringLiteral("efetivarviagem"), QStringLiteral("Efetivando viagem Pendente"), copia);
        // The same reset as for a refusal. It has to come before the rethrow, or the mark set by
        // InserirViagem would survive the failure.
        vViagemFaturada = false;
        exibirLog(QStringLiteral("Atenção! Falha na efetivação da viagem - ") + RESTResponse1.Content, clRed);
        throw;
    }
}

// Cancels the trip through the same kind of PUT, with 2 as the new status. False is returned just
// for a caught exception, so true means that the request completed, not that the trip was
// cancelled.
bool TF_IntegracaoMonitoramentoViagens::CancelarViagem(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("CancelarViagem"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("CancelarViagem"));
    // The trip id is read from a fresh load of the romaneio, as it may have been recorded after
    // the last one.
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
    const QString viagem = campo(Q_Romaneio, "id_viagem_trafegus");
    const QString url = consoleTexto(QStringLiteral("recurso")).replace(QStringLiteral(":id_viagem"), viagem);
    try {
        prepararChamada(url, true);
        vMsgRetorno.clear();
        executar(TRESTRequestMethod::rmPUT, QStringLiteral(" {\"status_viagem\": {\"id_novo_status\": 2}}"));
        respostaObjeto();
        if (RESTResponse1.StatusCode == 201) {
            vStatusCode = 201;
            // The romaneio changes to status 3 only after the service answers 201; with another
            // status it keeps the one it had and the reply is shown in red.
            statusRomaneio(QStringLiteral("3"));
            exibirLog(QStringLiteral("Viagem Cancelada com sucesso!"), clGreen);
            GravarLogIntegracao(ARecurso, 0, AIdAPI, 201, romaneio(), kConsulta, RESTResponse1.Content,
                                QStringLiteral("Cancelamento viagem"));
            return true;
        }
        exibirLog(RESTResponse1.Content, clRed);
        return true;
    } catch (const Exception&) {
        falha(ARecurso, QStringLiteral("Cancelamento viagem Pendente"), kConsulta);
        exibirLog(QStringLiteral("Atenção! Falha no cancelamento da viagem - ") + RESTResponse1.Content +
                      QStringLiteral(", verique no console de integração"),
                  clRed);
        // The exception stops here, unlike in the insertion and the effective step, so the caller
        // must test the return value to notice the failure.
        return false;
    }
}

// Common PUT behind the three record updates. chaveUrl completes the address and chaveLog is the
// key of the log entry, and the two may differ. The caller must have run abrirConsole for its own
// operation, because the recurso is read here. A reply with any status returns true; an exception
// is logged and ends in Abort().
bool TF_IntegracaoMonitoramentoViagens::atualizarCadastro(double AIdAPI, const QString& ARecurso,
                                                          const QString& chaveUrl, const QString& corpo,
                                                          const QString& chaveLog, const QString& prefixo,
                                                          const QString& linhaOk, const QString& campoCodigo,
                                                          const std::function<void(const QString&)>& gravar,
                                                          const QString& linhaErro) {
    try {
        prepararChamada(consoleTexto(QStringLiteral("recurso")) + chaveUrl, true);
        executar(TRESTRequestMethod::rmPUT, corpo);
        respostaObjeto();
        // Written before the status is examined, so a refused update is on record with its real
        // status even though no screen line is shown for it.
        GravarLogIntegracao(ARecurso, 1, AIdAPI, RESTResponse1.StatusCode, chaveLog, corpo, RESTResponse1.Content,
                            prefixo);
        // Updates are confirmed by 200, while the trip status requests above expect 201.
        if (RESTResponse1.StatusCode == 200) {
            exibirLog(linhaOk, clBlack);
            const QString codigo = getCamposJsonString(RESTResponse1.Content, campoCodigo);
            // An update may be confirmed without returning a code; gravar is then skipped so that
            // the stored id is not overwritten with an empty one.
            if (!codigo.isEmpty())
                gravar(codigo);
        }
        return true;
    } catch (const Exception&) {
        falha(ARecurso, romaneio(), corpo);
        exibirLog(linhaErro + RESTResponse1.Content, clRed);
        Abort();
    }
    return false;
}

// Updates the vehicle found by its plate, which serves both as the end of the address and as the
// log prefix; the log key is the romaneio.
bool TF_IntegracaoMonitoramentoViagens::AtualizarVeiculo(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Atualizando veículo"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("AtualizarVeiculo"));
    const QString placa = campo(Q_Romaneio, "placa_veiculo");
    // The fields go at the top level of the body, without the "veiculo" list that the creation
    // wraps around them. The driver and assistant updates differ from their creations in the same
    // way.
    const QString corpo =
        QString::fromStdString(Json{{"placa", s(placa)}, {"tipo_veiculo", c(Q_Romaneio, "tipo_rodado")}}.dump());
    return atualizarCadastro(
        AIdAPI, ARecurso, placa, corpo, romaneio(), placa, QStringLiteral("Atualizando veículo"),
        QStringLiteral("codigo"), [this](const QString& codigo) { gravarIdVeiculo(codigo); },
        QStringLiteral("Atenção! Falha na Busca de Veículo - "));
}

// Updates the driver by the service's own id, not by the document number used in the lookup.
// Q_Romaneio is not reloaded here, so it must already show the id stored for this driver.
bool TF_IntegracaoMonitoramentoViagens::AtualizarMotorista(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Atualizando motorista"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("AtualizarMotorista"));
    const QString idServico = campo(Q_Romaneio, "id_motorista_trafegus");
    const QString entidade = campo(Q_Romaneio, "id_entidade_motorista");
    const QString corpo = QString::fromStdString(
        Json{{"cpf_motorista", c(Q_Romaneio, "cpf_cnpj_motorista")}, {"nome", c(Q_Romaneio, "nome")}}.dump());
    return atualizarCadastro(
        AIdAPI, ARecurso, idServico, corpo, entidade, romaneio(), QStringLiteral("Atualizando motorista"),
        QStringLiteral("codigo"), [this, entidade](const QString& codigo) { gravarIdPessoa(entidade, codigo); },
        QStringLiteral("Atenção! Falha na Atualização do Motorista - "));
}

// Updates the assistant on the current row of Q_BuscaAjudanteRomaneio, addressed by document
// number and not by a service id as the driver is.
bool TF_IntegracaoMonitoramentoViagens::AtualizarAjudante(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Atualizando judante"), clBlack);
    abrirConsole(AIdAPI, ARecurso, QStringLiteral("AtualizarAjudante"));
    const QString cpf = campo(Q_BuscaAjudanteRomaneio, "cpf_cnpj_entregador");
    const QString entidade = campo(Q_BuscaAjudanteRomaneio, "id_entidade_entregador");
    const QString corpo = QString::fromStdString(
        Json{{"cpf_ajudante", s(cpf)}, {"nome", c(Q_BuscaAjudanteRomaneio, "entregador_nome")}}.dump());
    // The returned code is read from "codigo_embarcador", the same member as in the creation
    // reply; the vehicle and driver updates pass "codigo" here.
    return atualizarCadastro(
        AIdAPI, ARecurso, cpf, corpo, entidade, romaneio(), QStringLiteral("Atualizando motorista"),
        QStringLiteral("codigo_embarcador"),
        [this, entidade](const QString& codigo) { gravarIdPessoa(entidade, codigo); },
        QStringLiteral("Atenção! Falha na Atualização do Ajudante - "));
}
