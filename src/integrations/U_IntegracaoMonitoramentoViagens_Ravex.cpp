// The Ravex REST operations of the trip-monitoring screen (layout "X"): the invoiced trip with
// its deliveries, notes and note items, sent and cancelled; the order export with the master
// data it needs (reference groups and points, states, cities, products); the vehicle upload;
// and the route planner's import and cancellation.
//
// Every record Ravex creates gets its id stored in the host's own row, and every step skips a
// record whose id is already there, so a run that stopped resumes where it stopped.

#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include <QDateTime>

#include "integrations/U_IntegracaoMonitoramentoViagens_Comum.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TButton.h"
#include "shared/U_KEVRA.h"

using net::TRESTRequestMethod;
using Json = nlohmann::ordered_json;

namespace {

// An empty JSON object, used as the body whenever a call has nothing to send. It is the default
// corpo of a ChamadaRavex and is also what the log stores as the request of the GET calls.
const QString kVazioRavex = QStringLiteral("{}");
// Tail appended to a failure line after Ravex's own response text. A call picks this one or
// kVerique through cauda, and an empty cauda ends the line with the bare response.
const QString kVerifique = QStringLiteral(", verifique no console de integração");
const QString kVerique = QStringLiteral(", verique no console de integração");

// A number as plain text: its shortest form with the workstation's decimal separator and no
// thousands separator.
QString numeroTexto(double value) {
    // Works on a copy, so the process-wide FormatSettings keeps its thousands separator for the
    // screens that show numbers.
    TFormatSettings local = FormatSettings;
    local.ThousandSeparator = QChar();
    return FloatToStr(value, local);
}

// A column as body text (the plain text): null gives "", numbers their shortest form, texts as
// stored; the point text has its first comma turned into a point.
QString plano(TQuery* q, const char* nome) {
    // The value is taken as a QVariant, so the stored type and not the column's name decides how
    // it is written. The same helper therefore serves numeric ids, quantities and plain texts.
    TField* f = q->FieldByName(QString::fromLatin1(nome));
    const QVariant v = f->Value();
    if (v.isNull())
        return QString();
    // Integers share the double path. A double holds whole numbers exactly up to 2^53, so ids
    // below that keep all their digits. Other types, dates included, fall to the field's own
    // AsString.
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return numeroTexto(v.toDouble());
    default: return f->AsString();
    }
}
// Converts to UTF-8, the encoding nlohmann::json expects in its strings. Since the result is a
// string, a numeric column goes into the body quoted, such as "12", and a null column as "".
std::string pl(TQuery* q, const char* nome) {
    return plano(q, nome).toStdString();
}
// For weights and money, which have decimals. With a comma as the workstation's decimal separator,
// 1234.5 is first written "1234,5" and leaves here as "1234.5". Replacing one comma is enough
// because numeroTexto writes no thousands separators.
std::string pt(TQuery* q, const char* nome) {
    QString t = plano(q, nome);
    const int virgula = t.indexOf(QLatin1Char(','));
    if (virgula >= 0)
        t[virgula] = QLatin1Char('.');
    return t.toStdString();
}

// A moment of the host in ISO form with milliseconds and "Z", as it stands (no time-zone
// conversion).
std::string instante(TDateTime value) {
    // The Z stands in quotes so that Qt prints it as a literal letter. The clock time is left
    // alone: a host time of 14:30 gives T14:30:00.000Z whatever the workstation's zone is.
    return DateTimeToQDateTime(value).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'")).toStdString();
}
// A null date gives an empty string. Without the test a null field would be converted like a real
// moment and Ravex would receive a date nobody entered.
std::string instante(TQuery* q, const char* nome) {
    TField* f = q->FieldByName(QString::fromLatin1(nome));
    return f->IsNull() ? std::string() : instante(f->AsDateTime());
}
// Turns a date text of the console into the form the route query takes. The text must match the
// pattern in full, time included; one that does not parse gives a null string, so the URL
// parameter it feeds stays empty.
QString instanteTexto(const QString& ddmmyyyy) {
    const QDateTime local = QDateTime::fromString(ddmmyyyy, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!local.isValid())
        return QString();
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'"));
}

// Tells whether a row still lacks a value, and is the test behind most of the skip-if-already-sent
// decisions. Blanks count as missing, but "0" does not, so a column read through nvl(..., '0') has
// to be compared with "0" instead.
bool nulo(TQuery* q, const char* nome) {
    return q->FieldByName(QString::fromLatin1(nome))->IsNull() || campo(q, nome).trimmed().isEmpty();
}

// One id column of one row, by key; table, column and key are the program's own constants.
void gravarId(const char* tabela, const char* coluna, const char* chave, const QVariant& valorChave,
              const QVariant& id) {
    // Table and column names cannot be bound as parameters, so they are put into the text, while
    // the id and the key are bound. Names must therefore keep coming from literals in this code,
    // never from data.
    auto q = NovaConsulta({QStringLiteral("update %1 set %2 = :id where %3 = :chave")
                               .arg(QLatin1String(tabela), QLatin1String(coluna), QLatin1String(chave))});
    // Passing an empty QVariant() clears the column. The cancellation relies on it: a cleared id
    // makes the record count as not sent, so the next run sends it again.
    if (id.isNull())
        q->ParamByName(QStringLiteral("id"))->Clear();
    else
        q->ParamByName(QStringLiteral("id"))->SetAsString(id.toString());
    // The key is bound as a number, so this helper suits numeric keys only. A key text that is no
    // number would turn into 0 and the update would look for row 0.
    q->ParamByName(QStringLiteral("chave"))->SetAsFloat(valorChave.toDouble());
    q->ExecSQL();
}

}  // namespace

// What one Ravex call differs in; the frame is chamarRavex.
struct TF_IntegracaoMonitoramentoViagens::ChamadaRavex {
    // Decides what happens when the request itself went through but Ravex did not confirm it,
    // meaning the status is not 200 or "success" is not "true". Exceptions do not come this way;
    // they end as fim says.
    enum class Resposta {
        ComoErro,      // a failed response takes the error path
        Quieta,        // returns True with nothing written
        QuietaFalsa,   // returns False with nothing written
        Destaque,      // writes `aviso` in the highlight colour, returns True
        Vermelha,      // writes the response in red, returns True
        VermelhaErro,  // writes the response in red, sets vErro, returns True
    };
    // How the error path ends after its red line. Abortar raises the silent abort, which stops the
    // whole operation; ErroFalso sets vErro and returns False; Falso returns False and leaves
    // vErro as it was, so the caller has to look at the result.
    enum class Fim { Abortar, ErroFalso, Falso };
    // Black line shown when the call starts. Left empty, nothing is shown, which suits callers
    // that print their own line first.
    QString inicio;
    // Moves the opening line behind the console check, so that a call with missing console rows
    // shows the red line alone.
    bool inicioDepoisDasChecagens = false;
    bool checagemQuieta = false;  // missing console rows: red line, vErro, False, no request
    TRESTRequestMethod metodo = TRESTRequestMethod::rmGET;
    // Builds the address from the console's recurso text, either by appending a key or by
    // replacing placeholders such as :id_viagem_monitoramento. Left unset, the text is used as it
    // stands. It is called after the console row is open.
    std::function<QString(const QString& recurso)> url;
    QString corpo = kVazioRavex;
    // Stores what Ravex answered, usually the new id, in the host's row. It runs for confirmed
    // responses only, before the green line and the log, and inside the try, so an Exception
    // thrown while storing takes the error path too.
    std::function<void(const QString& resposta)> gravar;
    QString verde;
    QString identificador;
    // Gives the key of the log row. It is called after gravar, so it sees any field or query that
    // gravar changed. Left unset, the key is empty.
    std::function<QString(const QString& resposta)> chave;
    Resposta resposta = Resposta::ComoErro;
    QString aviso;
    QString textoFalha;
    QString cauda = kVerifique;
    // Copied to vIdentificador when the call fails, as the counterpart of identificador, which
    // goes into the log of a call that worked.
    QString pendente;
    Fim fim = Fim::Abortar;
    // Set to False by callers that write their own success row, either because only some outcomes
    // deserve one or because its last column must carry the Ravex id instead of a fixed text.
    bool logarSucesso = true;
};

// Checks the console rows that a resource needs without raising. checarConsole calls the lambda
// for what it finds missing; every such call shows one red line and sets vErro, and the result
// tells whether it was called at all.
bool TF_IntegracaoMonitoramentoViagens::consoleRavexFalta(double AIdAPI, const QString& ARecurso) {
    reabrirConsole(AIdAPI, ARecurso);
    bool falta = false;
    checarConsole(AIdAPI, ARecurso, [&](const QString& identificador, const QString& linha) {
        // No request has gone out at this point, so the status is set by hand and the sent body is
        // cleared; otherwise both would still describe the previous call.
        vStatusCode = 999;
        vRecurso = ARecurso;
        vJsonEnvio.clear();
        vIdentificador = identificador;
        exibirLog(linha, clRed);
        vErro = true;
        falta = true;
    });
    return falta;
}

// Frame shared by nearly all Ravex calls: opening line, console check, URL, request, verdict,
// storing, green line, log. Callers only describe the differences in ch. True does not always mean
// that Ravex accepted the call: the Quieta, Destaque, Vermelha and VermelhaErro settings return
// True for a refusal as well.
bool TF_IntegracaoMonitoramentoViagens::chamarRavex(double AIdAPI, const QString& ARecurso, const ChamadaRavex& ch) {
    if (!ch.inicio.isEmpty() && !ch.inicioDepoisDasChecagens)
        exibirLog(ch.inicio, clBlack);
    // The quiet check reports missing rows itself and returns False before any request. The other
    // branch leaves the check to abrirConsole. Either way the console row of this resource is open
    // afterwards, and the URL is read from it.
    if (ch.checagemQuieta) {
        if (consoleRavexFalta(AIdAPI, ARecurso))
            return false;
    } else {
        abrirConsole(AIdAPI, ARecurso, ARecurso);
    }
    if (!ch.inicio.isEmpty() && ch.inicioDepoisDasChecagens)
        exibirLog(ch.inicio, clBlack);
    // Has to follow the console check, since consoleTexto reads the row just opened for this
    // resource. The same holds for the lambdas, which receive that text as their argument.
    const QString url =
        ch.url ? ch.url(consoleTexto(QStringLiteral("recurso"))) : consoleTexto(QStringLiteral("recurso"));
    try {
        prepararChamada(url, false);
        executar(ch.metodo, ch.corpo);
        respostaObjeto();
        const QString resposta = RESTResponse1.Content;
        // Both conditions are needed: a 200 may still carry "success": false, and then nothing may
        // be stored, because "data" would hold no usable id.
        const bool sucesso = RESTResponse1.StatusCode == 200 &&
                             getCamposJsonString(resposta, QStringLiteral("success")) == QLatin1String("true");
        if (!sucesso) {
            switch (ch.resposta) {
            // Thrown inside the try on purpose, so a refusal ends in the handler below and is
            // reported just like a network failure.
            case ChamadaRavex::Resposta::ComoErro: throw Exception(resposta);
            // The quiet, highlight and red cases return before vStatusCode is set and before
            // gravar and the log, so the host's row keeps its empty id and a later run tries the
            // record again.
            case ChamadaRavex::Resposta::Quieta: return true;
            case ChamadaRavex::Resposta::QuietaFalsa: return false;
            case ChamadaRavex::Resposta::Destaque: exibirLog(ch.aviso, clHighlight); return true;
            case ChamadaRavex::Resposta::Vermelha: exibirLog(resposta, clRed); return true;
            case ChamadaRavex::Resposta::VermelhaErro:
                exibirLog(resposta, clRed);
                // Returns True although the call was refused. The caller has to test vErro as well
                // as the result, as enviaRavex does after sending the trip.
                vErro = true;
                return true;
            }
        }
        vStatusCode = RESTResponse1.StatusCode;
        // Storing comes before the green line and the log, so success is announced only once the
        // id is in the host's row.
        if (ch.gravar)
            ch.gravar(resposta);
        if (!ch.verde.isEmpty())
            exibirLog(ch.verde, clGreen);
        if (ch.logarSucesso)
            GravarLogIntegracao(ARecurso, 0, AIdAPI, vStatusCode, ch.chave ? ch.chave(resposta) : QString(), ch.corpo,
                                resposta, ch.identificador);
        return true;
    } catch (const EAbort&) {
        // EAbort derives from Exception, so it needs its own handler in front. Without it a silent
        // abort raised further down would be reported as a failed call.
        throw;
    } catch (const Exception&) {
        // Leaves the details of the failed call in the shared fields, where the button handler
        // finds them for its log row: btnEnviaCargaClick passes vStatusCode, vJsonEnvio and
        // vIdentificador on.
        vStatusCode = RESTResponse1.StatusCode;
        vRecurso = ARecurso;
        vJsonEnvio = ch.corpo;
        vIdentificador = ch.pendente;
        exibirLog(ch.textoFalha + RESTResponse1.Content + ch.cauda, clRed);
        // Abort raises EAbort from within the handler, so it leaves this method directly and
        // cannot be caught by the EAbort handler of the same try.
        if (ch.fim == ChamadaRavex::Fim::Abortar)
            Abort();
        if (ch.fim == ChamadaRavex::Fim::ErroFalso)
            vErro = true;
        return false;
    }
}

// Reopens a query with the current context. The inputs are implicit: vCodigoEmpresa,
// vSequencialRomaneio, vSequencialPedido and vSequencialNota must be set before the call.
// Reopening is also how ids stored a moment ago become visible, at the price of losing the row
// position.
void TF_IntegracaoMonitoramentoViagens::abrirRavex(TQuery* q) {
    q->Close();
    // Each parameter is looked up before it is bound, because the queries do not all have the same
    // ones. Q_Pedido, for example, has no :sequencial_romaneio, and Q_ItensNotasFiscais is the one
    // that uses :id_nota_fiscal among the trip's lists.
    if (q->Params().FindParam(QStringLiteral("codigo_empresa")))
        q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
    if (q->Params().FindParam(QStringLiteral("sequencial_romaneio")))
        q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
    if (q->Params().FindParam(QStringLiteral("sequencial_pedido")))
        q->ParamByName(QStringLiteral("sequencial_pedido"))->SetAsFloat(vSequencialPedido);
    if (q->Params().FindParam(QStringLiteral("id_nota_fiscal")))
        q->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(vSequencialNota);
    q->Open();
}

// Reopens the queries of one process as a set, so their rows reflect the same state of the
// database. With a layout other than "X" it does nothing and the queries stay as they were.
void TF_IntegracaoMonitoramentoViagens::openQuerys(const QString& vProcesso) {
    if (layout() != QLatin1String("X"))
        return;
    if (vProcesso == QLatin1String("MonitoramentoRavex")) {
        // All three end on their first row. Code that was walking one of them must find its place
        // again, which is why enviaRavex goes through the notes by a list of ids.
        for (TQuery* q : {Q_ViagemFaturada, Q_Entregas, Q_NotasFiscais}) {
            abrirRavex(q);
            q->First();
        }
    } else if (vProcesso == QLatin1String("EnviaPedidoRavex")) {
        // Q_Pedido has to be opened first, because the customer code for Q_ValidaClienteRavex
        // comes from its row. That is the consignee when the order names one, else the ordering
        // customer.
        abrirRavex(Q_Pedido);
        Q_ValidaClienteRavex->Close();
        Q_ValidaClienteRavex->ParamByName(QStringLiteral("codigo_cliente"))
            ->SetAsLargeInt(Q_Pedido->FieldByName(QStringLiteral("codigo_cliente"))->AsLargeInt());
        Q_ValidaClienteRavex->Open();
        // Kept for the sends that follow: vCodigoCliente is the key under which a reference
        // point's id is stored, and vSequencialTipoCliente the one for a reference group's id.
        vCodigoCliente = Q_ValidaClienteRavex->FieldByName(QStringLiteral("codigo_cliente"))->AsFloat();
        vSequencialTipoCliente =
            Q_ValidaClienteRavex->FieldByName(QStringLiteral("sequencial_tipo_cliente"))->AsFloat();
    }
}

// ---------------------------------------------------------------------------------------------
// Invoiced trip, deliveries, notes

bool TF_IntegracaoMonitoramentoViagens::localizarViagemFaturadaIdentificador(double AIdAPI, const QString& ARecurso) {
    // Asks Ravex for the trip by the load's number. The answer stores nothing and an unknown trip
    // is only highlighted, so enviaRavex goes on to send it; what decides whether to send is the
    // id in the host's own row. False comes from missing console rows or a failed request.
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Localizando Viagem Faturada");
    ch.checagemQuieta = true;
    ch.url = [this](const QString& r) { return r + campo(Q_ViagemFaturada, "identificador"); };
    ch.verde = QStringLiteral("Viagem Faturada encontrada");
    ch.identificador = QStringLiteral("Localiza Viagem Faturada");
    ch.chave = [this](const QString&) { return campo(Q_ViagemFaturada, "identificador"); };
    ch.resposta = ChamadaRavex::Resposta::Destaque;
    ch.aviso = QStringLiteral("Viagem Faturada não encontrada");
    ch.textoFalha = QStringLiteral("Atenção! Falha no Localiza Viagem Faturada - ");
    ch.pendente = QStringLiteral("Localiza Viagem Faturada Pendente");
    ch.fim = ChamadaRavex::Fim::ErroFalso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

bool TF_IntegracaoMonitoramentoViagens::enviarViagemFaturada(double AIdAPI, const QString& ARecurso) {
    TQuery* v = Q_ViagemFaturada;
    // The trip's window starts at the database server's clock and ends one day later. The
    // departure-based estimates that the query also selects are not used here.
    const TDateTime agora = DataHoraServidor();
    Json corpo;
    // ordered_json keeps the members in the order they are assigned, so the body reads in the
    // order of these lines, both when sent and when logged.
    corpo["identificador"] = pl(v, "identificador");
    corpo["estimativaInicio"] = instante(agora);
    corpo["estimativaFim"] = instante(IncDay(agora, 1));
    corpo["temperaturaMinima"] = pl(v, "temperaturaminima");
    corpo["temperaturaMaxima"] = pl(v, "temperaturamaxima");
    corpo["produto"] = "";
    corpo["observacoes"] = "";
    corpo["tipo"] = pl(v, "tipo");
    corpo["pesoBrutoTotal"] = pt(v, "pesobrutototal");
    corpo["pesoLiquidoTotal"] = pt(v, "pesoliquidototal");
    corpo["valor"] = pt(v, "valor");
    corpo["numeroOrdemCarregamento"] = "";
    corpo["kmEstimado"] = pl(v, "kmestimado");
    corpo["quantidadeCaixas"] = pl(v, "quantidadecaixas");
    corpo["possuiOrdemEspecial"] = false;
    corpo["divisaoEmpresarial"] = pl(v, "divisaoempresarial");
    corpo["computarIndicador"] = true;
    corpo["origemId"] = pl(v, "origemid");
    corpo["destinoId"] = pl(v, "destinoid");
    corpo["tabelaFreteId"] = pl(v, "tabelafreteid");
    corpo["motoristaId"] = pl(v, "motoristaid");
    corpo["embarcadorId"] = pl(v, "id_embarcador_ravex");
    corpo["unidadeId"] = pl(v, "unidadeid");
    corpo["cooperativaId"] = pl(v, "cooperativaid");
    corpo["transportadoraId"] = pl(v, "transportadoraid");
    corpo["veiculoId"] = pl(v, "veiculoid");
    corpo["viagemPlanejadaId"] = pl(v, "viagemplanejadaid");
    corpo["projetoId"] = pl(v, "projetoid");

    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Enviando Viagem Faturada");
    ch.checagemQuieta = true;
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.corpo = QString::fromStdString(corpo.dump());
    // "data" in the response is the new trip's id. Once it is in the load's row, Q_ViagemFaturada
    // shows it as id_monitoramento instead of "0", and the next run skips this send.
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_ven.romaneio", "id_viagem_monitoramento", "sequencial_romaneio", vSequencialRomaneio,
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Viagem Faturada enviada com sucesso");
    ch.identificador = QStringLiteral("Confirmação de Envio de Viagem Faturada Concluído");
    // On a refusal this returns True with vErro set, so enviaRavex needs its vErro test after the
    // call to keep deliveries from being sent under a trip that does not exist.
    ch.resposta = ChamadaRavex::Resposta::VermelhaErro;
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio de Viagem Faturada - ");
    ch.cauda = kVerique;
    ch.pendente = QStringLiteral("Envio de Viagem Faturada Pendente");
    ch.fim = ChamadaRavex::Fim::ErroFalso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// Looks a delivery up under its trip. It needs the trip's stored id, so Q_ViagemFaturada must have
// been reopened after the trip was sent; otherwise the URL would still carry "0". No opening line
// is set, because enviaRavex prints one with the order's number.
bool TF_IntegracaoMonitoramentoViagens::localizarEntrega(double AIdAPI, const QString& ARecurso) {
    ChamadaRavex ch;
    ch.checagemQuieta = true;
    ch.url = [this](const QString& r) {
        return QString(r)
            .replace(QStringLiteral(":id_viagem_monitoramento"), campo(Q_ViagemFaturada, "id_monitoramento"))
            .replace(QStringLiteral(":id_integracao_ravex_pedido"), campo(Q_Entregas, "pontoreferenciaid"));
    };
    ch.verde = QStringLiteral("Entrega encontrada");
    ch.identificador = QStringLiteral("Localiza Entrega");
    ch.chave = [this](const QString&) { return campo(Q_ViagemFaturada, "identificador"); };
    ch.resposta = ChamadaRavex::Resposta::Destaque;
    ch.aviso = QStringLiteral("Entrega não encontrada");
    ch.textoFalha = QStringLiteral("Atenção! Falha no Localiza Entrega - ");
    ch.pendente = QStringLiteral("Localiza Entrega Pendente");
    ch.fim = ChamadaRavex::Fim::ErroFalso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// Sends the current row of Q_Entregas as a delivery of the trip. The caller must have set
// vSequencialPedido to that same row's order, because the id that comes back is stored under
// vSequencialPedido and not under the row.
bool TF_IntegracaoMonitoramentoViagens::enviarEntrega(double AIdAPI, const QString& ARecurso) {
    TQuery* e = Q_Entregas;
    Json corpo;
    corpo["sequencia"] = pl(e, "sequencia");
    corpo["quantidadeEstimadaNotasFiscais"] = pl(e, "quantidadeestimadanotasfiscais");
    corpo["latitude"] = pl(e, "latitude");
    corpo["longitude"] = pl(e, "longitude");
    // Sent as explicit JSON nulls, unlike missing columns, which pl turns into empty strings.
    corpo["dataEstimadaInicioEntrega"] = nullptr;
    corpo["dataEstimadaFimEntrega"] = nullptr;
    corpo["pesoBruto"] = pt(e, "peso_bruto");
    corpo["pesoLiquido"] = pt(e, "peso_liquido");
    corpo["cubagem"] = 0;
    corpo["tipoCliente"] = pl(e, "tipocliente");
    corpo["cidade"] = pl(e, "cidade");
    corpo["bairro"] = pl(e, "bairro");
    corpo["pontoReferenciaId"] = pl(e, "pontoreferenciaid");
    corpo["agendamentoDataHora"] = nullptr;

    ChamadaRavex ch;
    ch.checagemQuieta = true;
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.url = [this](const QString& r) {
        // QString(r) makes a copy, since replace changes the string in place and r is a const
        // reference.
        return QString(r).replace(QStringLiteral(":id_viagem_monitoramento"),
                                  campo(Q_ViagemFaturada, "id_monitoramento"));
    };
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_ven.pedido", "id_entrega_monitoramento", "sequencial_pedido", vSequencialPedido,
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Entrega enviada com sucesso");
    ch.identificador = QStringLiteral("Confirmação de Envio de Entrega Concluído");
    ch.chave = [this](const QString&) { return FloatToStr(vSequencialPedido); };
    // A refused delivery returns True with vErro set. The loop in enviaRavex then sends no further
    // delivery, and the check after the loop ends the run before any note goes out.
    ch.resposta = ChamadaRavex::Resposta::VermelhaErro;
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio de Entrega - ");
    ch.cauda = kVerique;
    ch.pendente = QStringLiteral("Envio de Entrega Pendente");
    ch.fim = ChamadaRavex::Fim::ErroFalso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// The note items still without a Ravex id, sent one by one; false when a send failed.
bool TF_IntegracaoMonitoramentoViagens::enviarItensPendentes(double AIdAPI) {
    for (Q_ItensNotasFiscais->First(); !Q_ItensNotasFiscais->Eof(); Q_ItensNotasFiscais->Next()) {
        const QString item = campo(Q_ItensNotasFiscais, "id_item_nota");
        // An item that already has its id is reported and passed over, so a note interrupted after
        // two of five items resumes at the third.
        if (!nulo(Q_ItensNotasFiscais, "id_integracao_monitoramento")) {
            exibirLog(QStringLiteral("Item Nota Fiscal: ") + item + QStringLiteral(" já está integrado com Ravex"),
                      clHighlight);
            continue;
        }
        // Set before the send because gravar stores the new id under vSequencialItemNota.
        vSequencialItemNota = Q_ItensNotasFiscais->FieldByName(QStringLiteral("id_item_nota"))->AsFloat();
        exibirLog(QStringLiteral("Item Nota Fiscal: ") + item, clBlack);
        // False means a failed request and ends the walk. An item that Ravex refused returns True,
        // so it shows in red while the remaining items still go out.
        if (!enviarItensNotasFiscais(AIdAPI, QStringLiteral("enviarItensNotasFiscais")))
            return false;
    }
    return true;
}

// Sends the current note of Q_NotasFiscais and then its items. On entry vSequencialNota must be
// the id of that row: it is the key for the returned id and the filter for the items. The query is
// reopened on the way, so the caller's position in the note list is lost.
bool TF_IntegracaoMonitoramentoViagens::enviarNotasFiscais(double AIdAPI, const QString& ARecurso) {
    TQuery* n = Q_NotasFiscais;
    Json corpo;
    corpo["sequencia"] = pl(n, "sequencia");
    corpo["numero"] = pl(n, "numero");
    corpo["serie"] = pl(n, "serie");
    corpo["tipoOperacao"] = pl(n, "tipoocorrencia");
    corpo["estimativaInicio"] = nullptr;
    corpo["estimativaFim"] = nullptr;
    corpo["pesoBruto"] = pt(n, "pesobruto");
    corpo["pesoLiquido"] = pt(n, "pesoliquido");
    corpo["cubagem"] = 0;
    corpo["valor"] = pt(n, "valor");
    corpo["quantidadeCaixas"] = pt(n, "quantidadecaixas");
    corpo["observacoes"] = nullptr;
    corpo["numeroOrdem"] = nullptr;
    corpo["ordemEspecial"] = false;
    // The three freight-document members are left out altogether when no such document is joined
    // to the note, instead of being sent empty.
    if (!n->FieldByName(QStringLiteral("numerocte"))->IsNull()) {
        corpo["numeroCte"] = pl(n, "numerocte");
        corpo["dataEmissaoCte"] = instante(n, "dataemissaocte");
        corpo["valorCte"] = pt(n, "valorcte");
    }
    corpo["remetenteId"] = pl(n, "remetendeid");
    corpo["quantidadeEstimadaItens"] = pt(n, "quantidadeestimadaitens");
    corpo["gerenteId"] = 0;
    corpo["supervisorId"] = 0;
    corpo["vendedorId"] = 0;
    corpo["numeroPedido"] = pl(n, "numeropedido");
    // The note goes under its own order's delivery (the id the body carries as numeroPedido),
    // and its items under the note just stored.
    const QString viagem = campo(n, "id_viagem_monitoramento");
    const QString entrega = campo(n, "numeropedido");

    ChamadaRavex ch;
    ch.checagemQuieta = false;
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.url = [viagem, entrega](const QString& r) {
        return QString(r)
            .replace(QStringLiteral(":id_viagem_monitoramento"), viagem)
            .replace(QStringLiteral(":id_entrega_monitoramento"), entrega);
    };
    // The body is dumped while the query still stands on this note; nothing after the call reads
    // the row again.
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_nfe.nota_fiscal", "id_integracao_monitoramento", "id_nota_fiscal", vSequencialNota,
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Nota Fiscal enviada com sucesso");
    ch.identificador = QStringLiteral("Confirmação de Envio de Nota Fiscal Concluído");
    ch.chave = [this](const QString&) { return FloatToStr(vSequencialNota); };
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio de Notas Fiscais - ");
    ch.cauda = kVerique;
    ch.pendente = QStringLiteral("Envio de Notas Fiscais Pendente");
    // A failed note returns False without setting vErro. enviaRavex stops at the result, and the
    // notes stored so far keep their ids.
    ch.fim = ChamadaRavex::Fim::Falso;
    if (!chamarRavex(AIdAPI, ARecurso, ch))
        return false;

    // Reopened so that the rows show the note's new id. The item list then opens for
    // vSequencialNota, which is still this note.
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    abrirRavex(Q_ItensNotasFiscais);
    exibirLog(QStringLiteral("Enviando Itens da Nota Fiscal"), clBlack);
    // The note's own result does not depend on its items. An item left without an id is picked up
    // by the next run, when enviaRavex finds the note integrated and checks for pending items.
    enviarItensPendentes(AIdAPI);
    return true;
}

// Sends the current item of Q_ItensNotasFiscais. vSequencialItemNota must already name that item,
// as enviarItensPendentes arranges, because it is the key for the id that comes back.
bool TF_IntegracaoMonitoramentoViagens::enviarItensNotasFiscais(double AIdAPI, const QString& ARecurso) {
    TQuery* i = Q_ItensNotasFiscais;
    Json corpo;
    corpo["sequencia"] = pl(i, "sequencia");
    corpo["referenciaItem"] = pl(i, "referenciaitem");
    corpo["descricaoItem"] = pl(i, "descricaoitem");
    corpo["unidade"] = pl(i, "unidade");
    corpo["valorUnitario"] = pt(i, "valorunitario");
    corpo["quantidade"] = pt(i, "quantidade");
    corpo["pesoBruto"] = pt(i, "pesobruto");
    corpo["pesoLiquido"] = pt(i, "pesoliquido");
    corpo["prioridade"] = pl(i, "prioridade");
    corpo["validoAte"] = nullptr;
    corpo["dataFabricacao"] = nullptr;
    corpo["produtoId"] = pl(i, "produtoid");
    // The item goes under its own note and that note's delivery.
    auto ids = NovaConsulta(
        {QStringLiteral("select r.id_viagem_monitoramento, p.id_entrega_monitoramento, nf.id_integracao_monitoramento"),
         QStringLiteral("  from kevra_nfe.nota_fiscal nf"),
         QStringLiteral("  join kevra_mat.nota_saida ns on ns.id_nota_fiscal = nf.id_nota_fiscal"),
         QStringLiteral("  join kevra_ven.pedido p on p.sequencial_pedido = ns.sequencial_pedido"),
         QStringLiteral("  join kevra_ven.romaneio r on r.sequencial_romaneio = ns.sequencial_romaneio"),
         QStringLiteral(" where nf.id_nota_fiscal = :id_nota_fiscal and ns.sequencial_romaneio = :romaneio")});
    // Reads the three parent ids fresh from the database instead of from the open lists, so they
    // include whatever this run has just stored. The load's number is part of the filter, so the
    // trip's id is the one of this load.
    ids->ParamByName(QStringLiteral("id_nota_fiscal"))
        ->SetAsFloat(i->FieldByName(QStringLiteral("id_nota_fiscal"))->AsFloat());
    ids->ParamByName(QStringLiteral("romaneio"))->SetAsFloat(vSequencialRomaneio);
    ids->Open();
    // Copied into strings that the URL lambda captures by value, so the lambda does not depend on
    // the ids query when chamarRavex runs it.
    const QString viagem = campo(ids.get(), "id_viagem_monitoramento");
    const QString entrega = campo(ids.get(), "id_entrega_monitoramento");
    const QString nota = campo(ids.get(), "id_integracao_monitoramento");

    ChamadaRavex ch;
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.url = [viagem, entrega, nota](const QString& r) {
        return QString(r)
            .replace(QStringLiteral(":id_viagem_monitoramento"), viagem)
            .replace(QStringLiteral(":id_entrega_monitoramento"), entrega)
            .replace(QStringLiteral(":id_integracao_monitoramento_nota"), nota);
    };
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_nfe.item_nota", "id_integracao_monitoramento", "id_item_nota", vSequencialItemNota,
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Itens da Nota Fiscal enviado com sucesso...");
    ch.identificador = QStringLiteral("Envio Itens da Nota Fiscal Concluído");
    ch.chave = [this](const QString&) { return FloatToStr(vSequencialItemNota); };
    // A refused item is shown in red and returns True without vErro. Its id column stays empty, so
    // it remains pending and is tried again by a later run.
    ch.resposta = ChamadaRavex::Resposta::Vermelha;
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio de Itens da Nota Fiscal - ");
    ch.cauda = kVerique;
    ch.pendente = QStringLiteral("Envio de Itens da Nota Fiscal Pendente");
    ch.fim = ChamadaRavex::Fim::Falso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// Cancels the trip at Ravex and, once that is confirmed, clears the ids of the load, its orders,
// its notes and their items. With those columns empty, a later enviaRavex builds the whole trip
// anew.
bool TF_IntegracaoMonitoramentoViagens::cancelarViagemFaturada(double AIdAPI, const QString& ARecurso) {
    // Reopened first, because the URL needs the trip's id as it is stored now.
    abrirRavex(Q_ViagemFaturada);
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Cancelando Viagem Faturada");
    ch.metodo = TRESTRequestMethod::rmPUT;
    ch.url = [this](const QString& r) {
        return QString(r).replace(QStringLiteral(":id_viagem_monitoramento"),
                                  campo(Q_ViagemFaturada, "id_monitoramento"));
    };
    // The nested braces make nlohmann build an object from a name and value pair, so the body is
    // {"motivoId":20020} and not an array.
    ch.corpo = QString::fromStdString(Json{{"motivoId", 20020}}.dump());
    // All the clearing happens here and so depends on a confirmed cancellation. After a refusal or
    // a failed request the host keeps its ids and still matches what Ravex holds.
    ch.gravar = [this](const QString&) {
        gravarId("kevra_ven.romaneio", "id_viagem_monitoramento", "sequencial_romaneio", vSequencialRomaneio,
                 QVariant());
        // Opens the deliveries and notes of this load. The walks below can use the queries
        // directly, since the updates run through separate queries and neither list is reopened
        // inside its loop.
        openQuerys(QStringLiteral("MonitoramentoRavex"));
        for (Q_Entregas->First(); !Q_Entregas->Eof(); Q_Entregas->Next()) {
            vSequencialPedido = Q_Entregas->FieldByName(QStringLiteral("sequencial_pedido"))->AsFloat();
            gravarId("kevra_ven.pedido", "id_entrega_monitoramento", "sequencial_pedido", vSequencialPedido,
                     QVariant());
        }
        for (Q_NotasFiscais->First(); !Q_NotasFiscais->Eof(); Q_NotasFiscais->Next()) {
            // vSequencialNota must be set before abrirRavex opens the items, because that is where
            // the query's :id_nota_fiscal comes from.
            vSequencialNota = Q_NotasFiscais->FieldByName(QStringLiteral("id_nota_fiscal"))->AsFloat();
            gravarId("kevra_nfe.nota_fiscal", "id_integracao_monitoramento", "id_nota_fiscal", vSequencialNota,
                     QVariant());
            abrirRavex(Q_ItensNotasFiscais);
            for (Q_ItensNotasFiscais->First(); !Q_ItensNotasFiscais->Eof(); Q_ItensNotasFiscais->Next()) {
                vSequencialItemNota = Q_ItensNotasFiscais->FieldByName(QStringLiteral("id_item_nota"))->AsFloat();
                gravarId("kevra_nfe.item_nota", "id_integracao_monitoramento", "id_item_nota", vSequencialItemNota,
                         QVariant());
            }
        }
    };
    ch.verde = QStringLiteral("Viagem Faturada cancelada com sucesso");
    ch.identificador = QStringLiteral("Cancelamento Viagem Faturada Concluído");
    // A response that says success is "false" is shown; one without the member passes quietly.
    ch.resposta = ChamadaRavex::Resposta::Quieta;
    ch.textoFalha = QStringLiteral("Atenção! Falha no Cancelamento da Viagem Faturada - ");
    ch.cauda = kVerique;
    ch.pendente = QStringLiteral("Envio de Viagem Faturada Pendente");
    ch.fim = ChamadaRavex::Fim::Falso;
    const bool ok = chamarRavex(AIdAPI, ARecurso, ch);
    // Reads the response that the call has just left in RESTResponse1. The result is still True in
    // this case, so the red line is what shows the refusal.
    if (ok && getCamposJsonString(RESTResponse1.Content, QStringLiteral("success")) == QLatin1String("false"))
        exibirLog(RESTResponse1.Content, clRed);
    return ok;
}

// Sends one load to Ravex in a fixed order: trip, deliveries, then notes with their items. Each
// level needs the Ravex id of the one above in its URL, so the queries are reopened between the
// levels and a failure higher up ends the run.
void TF_IntegracaoMonitoramentoViagens::enviaRavex(double AIdAPI) {
    abrirRavex(Q_ViagemFaturada);
    // No row means that a filter of Q_ViagemFaturada excluded the load. The status, resource and
    // identifier are filled by hand because no call has been made that could have set them.
    if (Q_ViagemFaturada->IsEmpty()) {
        // A load that is cancelled, transshipped or has a returned note is no invoiced trip.
        vStatusCode = 999;
        vRecurso = QStringLiteral("localizarViagemFaturadaIdentificador");
        vIdentificador = QStringLiteral("Localiza Viagem Faturada Pendente");
        vJsonEnvio.clear();
        vErro = true;
        exibirLog(QStringLiteral("Atenção! Romaneio ") + romaneio() +
                      QStringLiteral(" não é uma viagem faturada (cancelado, transbordo ou com devolução)"),
                  clRed);
        return;
    }
    // Stops for missing console rows or a failed request. An unknown trip returns True here, as it
    // is the normal state before the first send.
    if (!localizarViagemFaturadaIdentificador(AIdAPI, QStringLiteral("localizarViagemFaturadaIdentificador")))
        return;
    // The query turns a missing trip id into '0' with nvl, so "0" is the mark of a trip not sent
    // yet; nulo would not recognise it.
    if (Q_ViagemFaturada->FieldByName(QStringLiteral("id_monitoramento"))->AsString() == QLatin1String("0")) {
        if (!enviarViagemFaturada(AIdAPI, QStringLiteral("enviarViagemFaturada")))
            return;
    } else {
        exibirLog(QStringLiteral("Viagem já está integrado com Ravex"), clHighlight);
    }
    // Needed beside the return above, because a trip that Ravex refused comes back as True with
    // vErro set.
    if (vErro)
        return;
    // Brings the trip's new id into Q_ViagemFaturada, from which the delivery URLs take it.
    // Skipping this after a first send would address trip 0.
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    for (Q_Entregas->First(); !Q_Entregas->Eof(); Q_Entregas->Next()) {
        // Both localizarEntrega and enviarEntrega work on the current row, while the id is stored
        // by vSequencialPedido, so the two are aligned at the top of every pass.
        vSequencialPedido = Q_Entregas->FieldByName(QStringLiteral("sequencial_pedido"))->AsFloat();
        const QString numero = FloatToStr(vSequencialPedido);
        exibirLog(QStringLiteral("Localizando Entrega: ") + numero, clBlack);
        // A delivery that Ravex does not know returns True and goes on to the send. False has set
        // vErro, so the check after the loop ends the run.
        if (!localizarEntrega(AIdAPI, QStringLiteral("localizarEntrega")))
            break;
        exibirLog(QStringLiteral("Enviando Entrega"), clBlack);
        if (!nulo(Q_Entregas, "id_entrega_monitoramento") || vErro) {
            exibirLog(vSequencialPedido == 0 ? QStringLiteral("Entrega já está integrado com Ravex")
                                             : QStringLiteral("Entrega do pedido: ") + numero +
                                                   QStringLiteral(" já está integrado com Ravex"),
                      clHighlight);
        } else {
            exibirLog(QStringLiteral("Entrega do pedido: ") + numero, clBlack);
            if (!enviarEntrega(AIdAPI, QStringLiteral("enviarEntregas")))
                break;
        }
    }
    // A note needs its delivery's id in the URL, so no note is sent once a delivery has failed.
    // Deliveries already stored are skipped by the next run.
    if (vErro)
        return;
    // The notes query carries the deliveries' ids under the alias numeropedido, so it has to be
    // read again after the deliveries were stored.
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    exibirLog(QStringLiteral("Enviando Notas Fiscais"), clBlack);
    // The notes are walked by id, as enviarNotasFiscais reopens the note list after each one.
    QList<double> notas;
    for (Q_NotasFiscais->First(); !Q_NotasFiscais->Eof(); Q_NotasFiscais->Next())
        notas << Q_NotasFiscais->FieldByName(QStringLiteral("id_nota_fiscal"))->AsFloat();
    for (double id : notas) {
        // Reopened for every note, so the decision below rests on the ids stored up to now and not
        // on the list as it was at the start.
        openQuerys(QStringLiteral("MonitoramentoRavex"));
        // A note that no longer meets the query's conditions since the list was taken is passed
        // over.
        if (!Q_NotasFiscais->Locate(QStringLiteral("id_nota_fiscal"), id))
            continue;
        const QString texto = QStringLiteral("Nota Fiscal Documento: ") + campo(Q_NotasFiscais, "numero") +
                              QStringLiteral(" Série: ") + campo(Q_NotasFiscais, "serie");
        // Sets the key for storing the note's id and the filter for its items, whichever of the
        // two branches follows.
        vSequencialNota = id;
        if (nulo(Q_NotasFiscais, "id_monitoramento_nota")) {
            exibirLog(texto, clBlack);
            if (!enviarNotasFiscais(AIdAPI, QStringLiteral("enviarNotasFiscais")))
                return;
            continue;
        }
        // The note is already at Ravex, but an earlier run may have stopped among its items, so
        // the items are checked on their own and those without an id are sent.
        exibirLog(texto + QStringLiteral(" já está integrado com Ravex"), clHighlight);
        abrirRavex(Q_ItensNotasFiscais);
        exibirLog(QStringLiteral("Verificando Itens Pendentes de Nota Fiscal Integrada"), clBlack);
        if (!enviarItensPendentes(AIdAPI))
            return;
    }
    exibirLog(QStringLiteral("Notas Fiscal Concluída"), clGreen);
}

// ---------------------------------------------------------------------------------------------
// Master data

bool TF_IntegracaoMonitoramentoViagens::validarPontoReferencia(double AIdAPI, const QString& ARecurso) {
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Alterando Ponto de Referência...");
    // The customer's own code is the search key. It is also the codigo that enviarPontoReferencia
    // sends, so a point created here is found again by this look-up.
    ch.url = [this](const QString& r) { return r + campo(Q_Pedido, "codigo_cliente"); };
    bool existe = true;
    // Captures the local existe by reference. That holds because chamarRavex calls gravar before
    // it returns; the lambda must not be kept beyond this method.
    ch.gravar = [this, &existe](const QString& r) {
        // The whole "data" member: null when Ravex has no point for the customer.
        const std::optional<Json> json = respostaObjeto();
        existe = json && json->contains("data") && !(*json)["data"].is_null();
        // The caller's cue: OperacaoEnviaPedido calls enviarPontoReferencia when this is False. A
        // "data" of null is therefore a normal answer, not a failure, provided that "success" is
        // "true".
        vExistePontoReferencia = existe;
        if (existe)
            gravarId("kevra_fin.cliente", "id_integracao_ravex", "codigo_cliente", vCodigoCliente,
                     getCamposJsonString(r, QStringLiteral("id")));
    };
    ch.identificador = QStringLiteral("Update de Ponto de Referência Concluído");
    ch.chave = [this](const QString& r) { return getCamposJsonString(r, QStringLiteral("id")); };
    ch.textoFalha = QStringLiteral("Atenção! Falha na Validação do Ponto de Referência - ");
    ch.cauda = QString();
    ch.pendente = romaneio();
    // Logged only when a point was found.
    ch.logarSucesso = false;
    if (!chamarRavex(AIdAPI, ARecurso, ch))
        return false;
    if (existe) {
        exibirLog(QStringLiteral("Ponto de Referência validado com sucesso..."), clGreen);
        GravarLogIntegracao(ARecurso, 0, AIdAPI, vStatusCode,
                            getCamposJsonString(RESTResponse1.Content, QStringLiteral("id")), ch.corpo,
                            RESTResponse1.Content, ch.identificador);
    }
    return true;
}

// Creates the customer's reference point from the row of Q_Pedido and stores the new id under
// vCodigoCliente. Both must belong to the same order, which openQuerys ensures by setting them
// together.
bool TF_IntegracaoMonitoramentoViagens::enviarPontoReferencia(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Enviando Ponto de Referencia..."), clBlack);
    // Without the city's id the point cannot be placed, so the export stops before the request.
    // This is also where a city that ObterCidade did not find has its effect, as that method
    // merely highlights the miss and returns True.
    if (nulo(Q_Pedido, "id_cidade_ravex")) {
        exibirLog(QStringLiteral("cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro "
                                 "na plataforma Ravex e envie novamente."),
                  clRed);
        // The red line above is the whole message; Abort then leaves every caller up to the button
        // handler without a text of its own.
        Abort();
    }
    TQuery* p = Q_Pedido;
    Json corpo;
    corpo["codigo"] = pl(p, "codigo_cliente");
    corpo["tipoPessoa"] = "F";
    corpo["cnPjCpf"] = pl(p, "cgc");
    corpo["numeroIdentificacao"] = pl(p, "inscricao_estadual");
    corpo["nome"] = pl(p, "razao_social");
    corpo["telefone"] = pl(p, "telefone");
    corpo["email"] = pl(p, "e_mail");
    corpo["contato"] = pl(p, "contato");
    corpo["endereco"] = pl(p, "endereco");
    corpo["complemento"] = "";
    corpo["bairro"] = pl(p, "bairro");
    corpo["cep"] = pl(p, "cep");
    corpo["latitude"] = pl(p, "latitude");
    corpo["longitude"] = pl(p, "longitude");
    // The group's id comes from the customer type, so Q_Pedido must have been reopened after
    // enviarGrupoReferencia stored it.
    corpo["grupoReferenciaId"] = pl(p, "grupoReferenciaId");
    corpo["cidadeId"] = pl(p, "id_cidade_ravex");

    ChamadaRavex ch;
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_fin.cliente", "id_integracao_ravex", "codigo_cliente", vCodigoCliente,
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Ponto de Referência enviado com sucesso...");
    ch.identificador = QStringLiteral("Envio de Ponto de Referência Concluído");
    ch.chave = [this](const QString& r) { return getCamposJsonString(r, QStringLiteral("data")); };
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio do Ponto de Referência - ");
    ch.pendente = QStringLiteral("Envio de Ponto de Referência Pendente");
    return chamarRavex(AIdAPI, ARecurso, ch);
}

bool TF_IntegracaoMonitoramentoViagens::enviarGrupoReferencia(double AIdAPI, const QString& ARecurso) {
    // The group is the exported order's own customer type.
    const QString nome = campo(Q_Pedido, "descricao_tipo_cliente");
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Enviando Tipo de Cliente...");
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.corpo = QString::fromStdString(Json{{"nome", s(nome)}}.dump());
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_fin.tipo_cliente", "id_integracao_ravex", "sequencial_tipo_cliente", vSequencialTipoCliente,
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Tipo de Cliente enviado com sucesso...");
    ch.identificador = QStringLiteral("Confirmação de Envio do Grupo de Referência Concluído");
    // The row is keyed by the customer type's id as the export read it, before this send.
    ch.chave = [this](const QString&) { return campo(Q_ValidaClienteRavex, "tipo_cliente_integracao_ravex"); };
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio do Grupo de Referência - ");
    ch.pendente = QStringLiteral("Envio de Grupo de Referência Pendente");
    // A refused group is a failure, not a quiet success: passed over, the customer would go
    // without its group. The export stops there with the response in red.
    ch.resposta = ChamadaRavex::Resposta::ComoErro;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

namespace {

// Where a state or city id of the order's place goes: its delivery place when the state came
// from there, else the customer.
void gravarLugar(TQuery* pedido, const char* coluna, const QString& id) {
    // Has to follow the same rule as Q_Pedido, which reads id_uf_ravex and id_cidade_ravex from
    // the delivery place when that has a state, else from the customer. Written to the other
    // table, the id would still look missing after the reopen.
    if (campo(pedido, "identificaUF") == QLatin1String("localEntrega") &&
        !pedido->FieldByName(QStringLiteral("sequencial_local_entrega"))->IsNull())
        gravarId("kevra_fin.local_entrega", coluna, "sequencial_local_entrega",
                 pedido->FieldByName(QStringLiteral("sequencial_local_entrega"))->AsFloat(), id);
    else
        gravarId("kevra_fin.cliente", coluna, "codigo_cliente",
                 pedido->FieldByName(QStringLiteral("codigo_cliente"))->AsFloat(), id);
}

}  // namespace

// Looks up the Ravex id of the order's state by its abbreviation and stores it with the delivery
// place or the customer. A state Ravex does not know is highlighted and returns True. The caller
// must reopen Q_Pedido afterwards, because the city look-up reads the id from there.
bool TF_IntegracaoMonitoramentoViagens::ObterEstado(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Buscando Estado..."), clBlack);
    // An error already on record skips the request but reports True, so the caller's sequence is
    // not cut short at this point.
    if (vErro)
        return true;
    ChamadaRavex ch;
    ch.checagemQuieta = true;
    ch.url = [this](const QString& r) {
        return QString(r)
            .replace(QStringLiteral(":sigla"), campo(Q_Pedido, "UF"))
            .replace(QStringLiteral(":pais"), QStringLiteral("Brasil"));
    };
    ch.gravar = [this](const QString& r) {
        gravarLugar(Q_Pedido, "id_uf_ravex", getCamposJsonString(r, QStringLiteral("id")));
    };
    ch.verde = QStringLiteral("Estado encontrado com sucesso...");
    ch.identificador = QStringLiteral("ObterEstado");
    ch.chave = [this](const QString&) { return campo(Q_Pedido, "sequencial_pedido"); };
    ch.resposta = ChamadaRavex::Resposta::Destaque;
    ch.aviso = QStringLiteral("Estado não encontrada");
    ch.textoFalha = QStringLiteral("Atenção! Falha no ObterEstado - ");
    ch.pendente = QStringLiteral("Localiza ObterEstado Pendente");
    ch.fim = ChamadaRavex::Fim::ErroFalso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// Looks up the city by its name within the state found before. Q_Pedido must hold id_uf_ravex at
// this point, either from an earlier export or from the reopen after ObterEstado.
bool TF_IntegracaoMonitoramentoViagens::ObterCidade(double AIdAPI, const QString& ARecurso) {
    if (vErro)
        return true;
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Buscando Cidade...");
    ch.inicioDepoisDasChecagens = true;
    ch.checagemQuieta = true;
    ch.url = [this](const QString& r) {
        return QString(r)
            .replace(QStringLiteral(":estadoId"), campo(Q_Pedido, "id_uf_ravex"))
            .replace(QStringLiteral(":nome"), campo(Q_Pedido, "cidade"));
    };
    ch.gravar = [this](const QString& r) {
        gravarLugar(Q_Pedido, "id_cidade_ravex", getCamposJsonString(r, QStringLiteral("id")));
    };
    ch.verde = QStringLiteral("Cidade encontrado com sucesso...");
    ch.identificador = QStringLiteral("ObterCidade");
    ch.chave = [this](const QString&) { return campo(Q_Pedido, "sequencial_pedido"); };
    ch.resposta = ChamadaRavex::Resposta::Destaque;
    ch.aviso = QStringLiteral("Cidade não encontrada");
    ch.textoFalha = QStringLiteral("Atenção! Falha no Localiza Entrega - ");
    ch.pendente = QStringLiteral("Localiza Entrega Pendente");
    ch.fim = ChamadaRavex::Fim::ErroFalso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// Creates the product of the current item and stores its id under vSequencialProduto. The caller
// sets that field from the same row of Q_ItemPedido that supplies the body.
bool TF_IntegracaoMonitoramentoViagens::enviarProdutos(double AIdAPI, const QString& ARecurso) {
    TQuery* i = Q_ItemPedido;
    Json corpo;
    corpo["codigo"] = pl(i, "codigo_produto");
    corpo["descricao"] = pl(i, "descricao");
    corpo["unidade"] = pl(i, "unidade_medida_indea");
    corpo["pesoLiquido"] = pl(i, "peso_liquido");
    corpo["pesoBruto"] = pl(i, "peso_bruto");
    const QString produto = FloatToStr(vSequencialProduto);
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Enviando Produto: ") + produto;
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_ven.produto", "id_integracao_ravex", "sequencial_produto", vSequencialProduto,
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Produto: ") + produto + QStringLiteral(" enviado com sucesso!");
    ch.identificador = QStringLiteral("Envio de Produto Concluído");
    ch.chave = [produto](const QString&) { return produto; };
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio do Produto - ");
    ch.pendente = QStringLiteral("Envio de Produto Pendente");
    // A failure returns False instead of aborting, and OperacaoEnviaPedido then ends the whole
    // export, so no order goes out with a product that Ravex does not have.
    ch.fim = ChamadaRavex::Fim::Falso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// Creates the vehicle's type and stores the id in the type's row, from where every vehicle of that
// type can use it. OperacaoEnviaCarga reopens its queries afterwards, since the vehicle's body
// needs the new id.
bool TF_IntegracaoMonitoramentoViagens::enviarTipoVeiculo(double AIdAPI, const QString& ARecurso) {
    TQuery* t = Q_TipoVeiculo;
    Json corpo;
    corpo["nome"] = pl(t, "nome");
    corpo["peso"] = pl(t, "peso");
    corpo["cubagem"] = pl(t, "cubagem");
    corpo["tara"] = pl(t, "tara");
    corpo["descricao"] = "";
    corpo["ehCavalo"] = false;
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Enviando Tipo Veículo...");
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_fro.tipo_frota", "id_integracao_ravex", "codigo_tipo",
                 Q_TipoVeiculo->FieldByName(QStringLiteral("codigo_tipo"))->AsFloat(),
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Tipo Veículo enviado com sucesso...");
    ch.identificador = QStringLiteral("Envio de Tipo Veículo Concluído");
    ch.chave = [this](const QString&) { return campo(Q_TipoVeiculo, "codigo_tipo"); };
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio do Tipo Veículo - ");
    ch.pendente = QStringLiteral("Envio de Tipo Veículo Pendente");
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// Searches the carrier by the owner's tax number. True only means that the request worked; whether
// a carrier was found is told by vExisteTransportadora.
bool TF_IntegracaoMonitoramentoViagens::localizarTransportadora(double AIdAPI, const QString& ARecurso) {
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Localizando Transportadora...");
    ch.url = [this](const QString& r) { return r + campo(Q_TipoVeiculo, "cnpj_cpf"); };
    ch.gravar = [this](const QString& r) {
        // gravar runs for a confirmed response only, so this assignment is what separates a
        // carrier found from a quiet refusal, which also returns True.
        vExisteTransportadora = true;
        gravarId("kevra_fro.proprietario", "id_integracao_ravex", "id_proprietario",
                 Q_Veiculo->FieldByName(QStringLiteral("codigo_proprietario"))->AsFloat(),
                 getCamposJsonString(r, QStringLiteral("id")));
    };
    ch.verde = QStringLiteral("Atualização Transportadora enviado com sucesso...");
    ch.chave = [this](const QString&) { return campo(Q_Veiculo, "codigo_proprietario"); };
    ch.resposta = ChamadaRavex::Resposta::Quieta;
    ch.textoFalha = QStringLiteral("Atenção! Falha na Consulta da Transportadora - ");
    ch.pendente = QStringLiteral("Consulta de Transportadora Pendente");
    // The row is written below instead, because an unknown carrier gets none and because its last
    // column holds the carrier's Ravex id.
    ch.logarSucesso = false;
    vExisteTransportadora = false;
    if (!chamarRavex(AIdAPI, ARecurso, ch))
        return false;
    if (vExisteTransportadora)
        GravarLogIntegracao(ARecurso, 0, AIdAPI, vStatusCode, campo(Q_Veiculo, "codigo_proprietario"), ch.corpo,
                            RESTResponse1.Content, getCamposJsonString(RESTResponse1.Content, QStringLiteral("id")));
    return true;
}

// Sends the vehicle with the Ravex ids of its carrier and type, which are read from Q_Veiculo. The
// query must be reopened after those two were stored, as OperacaoEnviaCarga does. The part that
// concerns the response is added by chamarVeiculoRavex.
bool TF_IntegracaoMonitoramentoViagens::enviarVeiculoRavex(double AIdAPI, const QString& ARecurso) {
    TQuery* v = Q_Veiculo;
    Json corpo;
    corpo["transportadoraId"] = pl(v, "transportadorid");
    corpo["tipoVeiculoId"] = pl(v, "tipoVeiculoId");
    corpo["frota"] = pl(v, "frota");
    corpo["placa"] = pl(v, "placa");
    corpo["peso"] = pt(v, "peso");
    corpo["cubagem"] = pl(v, "cubagem");
    corpo["tara"] = pt(v, "tara");
    corpo["eixos"] = pl(v, "tipo_rodado");
    corpo["spot"] = false;
    corpo["estrangeiro"] = false;
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Enviando Veículo");
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio do Veículo - ");
    ch.pendente = QStringLiteral("Envio de Veículo Pendente");
    return chamarVeiculoRavex(AIdAPI, ARecurso, ch);
}

// Completes a vehicle call that the caller has started: it sets gravar, verde, chave and the
// logging in ch, overwriting anything put there before, and leaves the body, method, URL and
// failure texts as they are.
bool TF_IntegracaoMonitoramentoViagens::chamarVeiculoRavex(double AIdAPI, const QString& ARecurso, ChamadaRavex& ch) {
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_fro.equipamento", "id_integracao_ravex", "codigo_equipamento",
                 Q_Veiculo->FieldByName(QStringLiteral("codigo_equipamento"))->AsFloat(),
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Veículo enviado com sucesso...");
    ch.identificador.clear();
    ch.chave = [this](const QString&) { return campo(Q_Veiculo, "codigo_equipamento"); };
    ch.logarSucesso = false;
    if (!chamarRavex(AIdAPI, ARecurso, ch))
        return false;
    // The frame's own log row is switched off because the last column has to be the id Ravex
    // returned, known only from the response.
    GravarLogIntegracao(ARecurso, 0, AIdAPI, vStatusCode, campo(Q_Veiculo, "codigo_equipamento"), ch.corpo,
                        RESTResponse1.Content, getCamposJsonString(RESTResponse1.Content, QStringLiteral("data")));
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::alterarVeiculoRavex(double AIdAPI, const QString& ARecurso) {
    TQuery* v = Q_Veiculo;
    Json corpo;
    corpo["tipoVeiculoId"] = pl(v, "tipoVeiculoId");
    corpo["frota"] = pl(v, "frota");
    corpo["peso"] = pl(v, "peso");
    corpo["cubagem"] = pl(v, "cubagem");
    corpo["tara"] = pl(v, "tara");
    corpo["spot"] = true;
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Enviando Atualização Veículo...");
    ch.metodo = TRESTRequestMethod::rmPUT;
    ch.url = [this](const QString& r) { return r + campo(Q_Veiculo, "id_integracao_ravex"); };
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.textoFalha = QStringLiteral("Atenção! Falha na Atualização do Veículo - ");
    ch.pendente = QStringLiteral("Atualização de Veículo Pendente");
    return chamarVeiculoRavex(AIdAPI, ARecurso, ch);
}

// Uploads the vehicle of the load: its type first, then its carrier, then the vehicle, because the
// vehicle's body refers to the other two by their Ravex ids. Problems show as log lines or
// exceptions; the returned text is empty on every path.
QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga(double AIdAPI, const QString& AIntegracao) {
    vErro = false;
    // Authentication is tried only when the parameters are valid, as || stops at the first True.
    if (!ValidaParametrizacao(AIdAPI, AIntegracao) || !Autenticacao(AIdAPI, QStringLiteral("Authenticate")))
        return QString();
    // Both queries take the vehicle's code as their one parameter. The binding survives Close, so
    // the later reopenings need not set it again.
    for (TQuery* q : {Q_TipoVeiculo, Q_Veiculo}) {
        q->Close();
        q->ParamByName(QStringLiteral("codigo_equipamento"))->SetAsFloat(vCodigoVeiculo);
        q->Open();
    }
    if (nulo(Q_TipoVeiculo, "id_integracao_ravex")) {
        if (!enviarTipoVeiculo(AIdAPI, QStringLiteral("enviarTipoVeiculo")))
            return QString();
        // Makes the type's new id visible, in particular as the tipoVeiculoId of Q_Veiculo.
        for (TQuery* q : {Q_TipoVeiculo, Q_Veiculo}) {
            q->Close();
            q->Open();
        }
    }
    // Reset here as well, because an owner without a tax number skips the look-up; the value of an
    // earlier run would otherwise let the vehicle through.
    vExisteTransportadora = false;
    if (!nulo(Q_TipoVeiculo, "cnpj_cpf")) {
        if (!localizarTransportadora(AIdAPI, QStringLiteral("localizarTransportadora")))
            return QString();
        if (!vExisteTransportadora)
            exibirLog(QStringLiteral("Transportadora não localizada"), clHighlight);
    }
    // The vehicle goes with the carrier Ravex knows; a vehicle Ravex already has is not sent.
    Q_Veiculo->Close();
    Q_Veiculo->Open();
    // equipamentoId is the vehicle's own Ravex id. With no carrier found the vehicle is held back,
    // and the highlighted line above tells why when a search was made.
    if (vExisteTransportadora && nulo(Q_Veiculo, "equipamentoId"))
        enviarVeiculoRavex(AIdAPI, QStringLiteral("enviarVeiculo"));
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Order export

bool TF_IntegracaoMonitoramentoViagens::enviarPedido(double AIdAPI, const QString& ARecurso) {
    // Creates the order's header at Ravex and stores the id under vSequencialPedido. The items
    // need that id in their URL, so this runs before them. The success line is left to
    // OperacaoEnviaPedido, which prints it when the items are through as well.
    exibirLog(QStringLiteral("Enviando Pedido"), clBlack);
    reabrirConsole(AIdAPI, ARecurso);
    for (TQuery* q : {Q_Peso, Q_Peso_Alt}) {
        q->Close();
        // "0" is the queries' own mark for every product: their decode then compares the product
        // code with itself and lets all rows pass.
        q->ParamByName(QStringLiteral("codigo_produto"))->SetAsString(QStringLiteral("0"));
        q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
        q->ParamByName(QStringLiteral("sequencial_pedido"))->SetAsFloat(vSequencialPedido);
        q->Open();
    }
    // Q_Peso groups by product with a rollup, which adds one row for the grand total. The order's
    // weight is that total, read here from the last row.
    Q_Peso->Last();
    TQuery* p = Q_Pedido;
    Json corpo;
    corpo["numero"] = pl(p, "sequencial_pedido");
    corpo["estimativaEntrega"] = instante(p, "data_entrega");
    corpo["dataPedido"] = instante(p, "data_emissao");
    corpo["pesoBruto"] = pt(Q_Peso, "peso_bruto");
    corpo["pesoLiquido"] = pt(Q_Peso, "peso_bruto");
    // valor_total_geral is a total over the whole order and is the same on every row of
    // Q_Peso_Alt, so the row the query opens on will do.
    corpo["valorPedido"] = pt(Q_Peso_Alt, "valor_total_geral");
    corpo["observacoes"] = pl(p, "observacao_ravex");
    corpo["unidadeId"] = pl(Q_Parametros, "id_empresa_ravex");
    corpo["pontoReferenciaId"] = pl(p, "pontoReferenciaId");
    ChamadaRavex ch;
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_ven.pedido", "id_integracao_ravex", "sequencial_pedido", vSequencialPedido,
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.identificador = QStringLiteral("Confirmação de Envio do Pedido Concluído");
    ch.chave = [this](const QString& r) { return getCamposJsonString(r, QStringLiteral("data")); };
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio do Pedido - ");
    ch.cauda = kVerique;
    ch.pendente = QStringLiteral("Envio de Pedido Pendente");
    ch.fim = ChamadaRavex::Fim::Falso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// Sends the current item of Q_ItemPedido under its order. The order's and the product's Ravex ids
// come from that row, so the query must have been reopened after both were stored;
// vSequencialItemPedido is the key for the returned id.
bool TF_IntegracaoMonitoramentoViagens::enviarItensPedido(double AIdAPI, const QString& ARecurso) {
    TQuery* i = Q_ItemPedido;
    const QString item = FloatToStr(vSequencialItemPedido);
    Json corpo;
    corpo["quantidade"] = pt(i, "quantidade");
    corpo["valorUnitario"] = pt(i, "valor_unitario");
    corpo["produtoId"] = pl(i, "prod_integracao_ravex");
    // The product's weight over the whole order, in both members.
    Q_Peso->Close();
    // Narrows Q_Peso to this one product. Its rows are then the product and a total of the same
    // amount, and First() takes the product's.
    Q_Peso->ParamByName(QStringLiteral("codigo_produto"))->SetAsString(campo(i, "codigo_produto"));
    Q_Peso->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
    Q_Peso->ParamByName(QStringLiteral("sequencial_pedido"))->SetAsFloat(vSequencialPedido);
    Q_Peso->Open();
    Q_Peso->First();
    corpo["pesoBruto"] = pt(Q_Peso, "peso_bruto");
    corpo["pesoLiquido"] = pt(Q_Peso, "peso_bruto");
    const QString pedidoRavex = campo(i, "ped_integracao_ravex");
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Enviando Item: ") + item;
    ch.metodo = TRESTRequestMethod::rmPOST;
    ch.url = [pedidoRavex](const QString& r) { return QString(r).replace(QStringLiteral(":id_pedido"), pedidoRavex); };
    ch.corpo = QString::fromStdString(corpo.dump());
    ch.gravar = [this](const QString& r) {
        gravarId("kevra_ven.item_pedido", "id_integracao_ravex", "sequencial_item_pedido", vSequencialItemPedido,
                 getCamposJsonString(r, QStringLiteral("data")));
    };
    ch.verde = QStringLiteral("Itens do Pedido: ") + item + QStringLiteral(" enviado com sucesso...");
    ch.identificador = QStringLiteral("Confirmação de Envio de Itens do Pedido Concluído");
    ch.chave = [item](const QString&) { return item; };
    ch.textoFalha = QStringLiteral("Atenção! Falha no Envio de Itens do Pedido - ");
    // A refused item writes no line of its own and returns False, which makes OperacaoEnviaPedido
    // stop at this item.
    ch.resposta = ChamadaRavex::Resposta::QuietaFalsa;
    ch.pendente = QStringLiteral("Envio de Itens do Pedido Pendente");
    ch.fim = ChamadaRavex::Fim::Falso;
    return chamarRavex(AIdAPI, ARecurso, ch);
}

// Exports the selected orders one after another. For every order the master data comes first, in
// the order in which one record needs another: group, state, city, reference point, products. Then
// follow the header and the items. Steps with a stored id are skipped, and the first failure ends
// the run for the remaining orders too.
QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido(double AIdAPI, const QString& AIntegracao) {
    vErro = false;
    if (!ValidaParametrizacao(AIdAPI, AIntegracao) || !Autenticacao(AIdAPI, QStringLiteral("Authenticate")))
        return QString();
    // The selection is read from the rows with key 1 in KEVRA.CLAUSULA_IN, which must have been
    // filled before this runs.
    auto pedidos = NovaConsulta({QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM KEVRA_VEN.PEDIDO"),
                                 QStringLiteral(" WHERE EXISTS (SELECT 1 FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 1 AND "
                                                "NUMERO = PEDIDO.SEQUENCIAL_PEDIDO) ")});
    pedidos->Open();
    // Copied into a list first, so the loop does not depend on a query staying open while every
    // step runs queries and updates of its own.
    QList<double> lista;
    for (; !pedidos->Eof(); pedidos->Next())
        lista << pedidos->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat();
    for (double pedido : lista) {
        // Set before openQuerys, which binds it, and used later as the key for the order's id.
        vSequencialPedido = pedido;
        const QString numero = FloatToStr(pedido);
        exibirLog(QStringLiteral("Integrando Pedido ") + numero + QStringLiteral("..."), clBlack);
        openQuerys(QStringLiteral("EnviaPedidoRavex"));
        if (nulo(Q_ValidaClienteRavex, "tipo_cliente_integracao_ravex") &&
            !enviarGrupoReferencia(AIdAPI, QStringLiteral("enviarGrupoReferencia")))
            return QString();
        // Reopened so that grupoReferenciaId in Q_Pedido shows a group created just now;
        // enviarPontoReferencia sends it.
        openQuerys(QStringLiteral("EnviaPedidoRavex"));
        // The state matters only for finding the city, so a stored city id makes both look-ups
        // unnecessary.
        if (nulo(Q_Pedido, "id_cidade_ravex")) {
            if (nulo(Q_Pedido, "id_uf_ravex")) {
                if (!ObterEstado(AIdAPI, QStringLiteral("obterEstado")))
                    return QString();
                // The city is looked up under the state just stored.
                openQuerys(QStringLiteral("EnviaPedidoRavex"));
            }
            if (!ObterCidade(AIdAPI, QStringLiteral("obterCidade")))
                return QString();
        } else {
            exibirLog(QStringLiteral("Cidade e Estado já parametrizados..."), clBlack);
        }
        if (nulo(Q_ValidaClienteRavex, "cliente_integracao_ravex")) {
            // Brings in the city id stored by ObterCidade, without which enviarPontoReferencia
            // would stop.
            openQuerys(QStringLiteral("EnviaPedidoRavex"));
            // The point is searched before it is created: a customer who is already registered at
            // Ravex only gets the id copied into the host's row, and no second point is made.
            if (!validarPontoReferencia(AIdAPI, QStringLiteral("validarPontoReferencia")))
                return QString();
            if (!vExistePontoReferencia) {
                openQuerys(QStringLiteral("EnviaPedidoRavex"));
                if (!enviarPontoReferencia(AIdAPI, QStringLiteral("enviarPontoReferencia")))
                    return QString();
            }
        }
        // First pass over the items, for the products alone. It has to be complete before the item
        // pass, as an item is sent with its product's Ravex id.
        abrirRavex(Q_ItemPedido);
        for (Q_ItemPedido->First(); !Q_ItemPedido->Eof(); Q_ItemPedido->Next()) {
            vSequencialProduto = Q_ItemPedido->FieldByName(QStringLiteral("sequencial_produto"))->AsFloat();
            if (nulo(Q_ItemPedido, "prod_integracao_ravex")) {
                if (!enviarProdutos(AIdAPI, QStringLiteral("enviarProdutos")))
                    return QString();
                // A product in two items is sent once.
                const int linha = Q_ItemPedido->RecNo();
                // With items for products A, B and A, sending A at row 1 and reopening shows the
                // id on row 3 as well, so A is not sent again. The query sorts by item number, so
                // the saved row number leads back to the same item.
                abrirRavex(Q_ItemPedido);
                Q_ItemPedido->SetRecNo(linha);
            }
        }
        // The header's body takes pontoReferenciaId from Q_Pedido, which may have been stored
        // since the query was last opened.
        openQuerys(QStringLiteral("EnviaPedidoRavex"));
        if (nulo(Q_Pedido, "ped_integracao_ravex") && !enviarPedido(AIdAPI, QStringLiteral("enviarPedido")))
            return QString();
        // The item URL takes the order's Ravex id from ped_integracao_ravex, so the list is read
        // again after the header was sent.
        abrirRavex(Q_ItemPedido);
        // Counted by a subquery on the order's items alone, whereas the walk goes through a join
        // with the products. An item whose product row is missing makes the two differ, and the
        // order is then not marked as integrated.
        const int total = Q_ItemPedido->FieldByName(QStringLiteral("total_registro"))->AsInteger();
        int visitados = 0;
        for (Q_ItemPedido->First(); !Q_ItemPedido->Eof(); Q_ItemPedido->Next()) {
            vSequencialItemPedido = Q_ItemPedido->FieldByName(QStringLiteral("sequencial_item_pedido"))->AsFloat();
            if (nulo(Q_ItemPedido, "item_integracao_ravex") &&
                !enviarItensPedido(AIdAPI, QStringLiteral("enviarItensPedido")))
                return QString();
            // Counts items sent now and items that already had an id alike, so a resumed order can
            // still reach the total.
            ++visitados;
        }
        if (visitados == total) {
            Q_PedidoIntegracao->Close();
            Q_PedidoIntegracao->ParamByName(QStringLiteral("sequencial_pedido"))->SetAsFloat(vSequencialPedido);
            Q_PedidoIntegracao->Open();
            if (!Q_PedidoIntegracao->IsEmpty()) {
                // An order whose row already has this state is left untouched, so running the
                // export twice does not write it again.
                if (campo(Q_PedidoIntegracao, "situacao_integracao") != QLatin1String("E")) {
                    auto u =
                        NovaConsulta({QStringLiteral("update kevra_ven.pedido_integracao set situacao_integracao "
                                                     "= 'E' where id_pedido_integracao = :id")});
                    u->ParamByName(QStringLiteral("id"))
                        ->SetAsFloat(
                            Q_PedidoIntegracao->FieldByName(QStringLiteral("id_pedido_integracao"))->AsFloat());
                    u->ExecSQL();
                }
            } else {
                auto ins = NovaConsulta(
                    {QStringLiteral(
                         "insert into kevra_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido,"),
                     QStringLiteral("  situacao_pedido, situacao_integracao, nome_arquivo)"),
                     QStringLiteral("values (:id, :pedido, 'F', 'E', 'API')")});
                ins->ParamByName(QStringLiteral("id"))
                    ->SetAsFloat(Sequence(QStringLiteral("KEVRA_VEN.SQ_PEDIDO_INTEGRACAO")));
                ins->ParamByName(QStringLiteral("pedido"))->SetAsFloat(vSequencialPedido);
                ins->ExecSQL();
            }
            exibirLog(QStringLiteral("Pedido ") + numero + QStringLiteral(" integrado com sucesso..."), clGreen);
        }
        exibirLog(QStringLiteral("...................................."), clBlack);
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Route planner

bool TF_IntegracaoMonitoramentoViagens::obterItensRota(double AIdAPI, const QString& ARecurso, const QString& APlaca,
                                                       double idRetornoRoterizador) {
    // Reads the stops of route vIdRota, checks their orders and, when none is rejected, creates
    // the load and ties the orders to it. importarRota must have set vIdRota, vSequencialRomaneio,
    // vRotaKm, vRotaVeiculo and vFretePadrao. False means a rejected route with nothing written
    // but log rows; a failure aborts.
    exibirLog(QStringLiteral("Localizando Ítens Rotas..."), clBlack);
    abrirConsole(AIdAPI, ARecurso, ARecurso);
    // The console's text holds a placeholder for the route's id, which is an identifier from Ravex
    // and so stays a text.
    const QString url = consoleTexto(QStringLiteral("recurso")).replace(QStringLiteral(":id_rota"), vIdRota);
    struct Entrada {
        // One order to be tied to the load, collected during the check and written afterwards.
        // sequencia is the stop's number as Ravex gave it and ordem is the loading order derived
        // from its position in the list.
        double pedido;
        int sequencia;
        int ordem;
    };
    QList<Entrada> vincular;
    bool aceita = true;
    QString resposta;
    try {
        prepararChamada(url, false);
        executar(TRESTRequestMethod::rmGET, kVazioRavex);
        const std::optional<Json> json = respostaObjeto();
        resposta = RESTResponse1.Content;
        // The list is required to be an array here, so that the loop below can index it. Anything
        // else is treated like a failed call.
        if (RESTResponse1.StatusCode != 200 ||
            getCamposJsonString(resposta, QStringLiteral("success")) != QLatin1String("true") || !json ||
            !(*json)["data"].is_array())
            throw Exception(resposta);
        vStatusCode = 200;
        const QString chave = getCamposJsonString(resposta, QStringLiteral("id"));
        const Json& lista = (*json)["data"];
        const int n = static_cast<int>(lista.size());
        // Every order of the route is checked before anything of the route is written.
        for (int i = 0; i < n; ++i) {
            const Json& e = lista[i];
            // A stop without an order or a number gives 0 instead of throwing, since operator[] on
            // a const JSON object must not be used for a key that is absent. The contains calls
            // guard it.
            const double pedido = e.contains("pedido") && e["pedido"].contains("numero")
                                      ? StrToFloatDef(QString::fromStdString(e["pedido"]["numero"].dump()), 0)
                                      : 0;
            const int sequencia = e.contains("sequencia") && e["sequencia"].is_number() ? e["sequencia"].get<int>() : 0;
            // True from either check means that the order cannot be taken. The loop goes on all
            // the same, so every rejected order of the route gets its log row in one run.
            if (ValidarPedidoEmpresa(vCodigoEmpresa, pedido) || ValidarPedidoRomaneio(vCodigoEmpresa, pedido)) {
                aceita = false;
                GravarLogIntegracao(ARecurso, 0, AIdAPI, vStatusCode, chave, kVazioRavex, resposta,
                                    QStringLiteral("Atualização de Ítens Rotas Pendente"));
                continue;
            }
            // A cancelled order does not reject the route: it gets a log row that says why and is
            // left out, while the other orders are still tied to the load.
            if (ValidarPedidoCancelado(vCodigoEmpresa, pedido, vSequencialRomaneio)) {
                GravarLogIntegracao(ARecurso, 0, AIdAPI, vStatusCode, chave, kVazioRavex, resposta,
                                    QStringLiteral("O Pedido ") + FloatToStr(pedido) +
                                        QStringLiteral(" está cancelado e não será vinculado ao Romaneio ") +
                                        romaneio());
                continue;
            }
            // Loading runs against the stops. With n = 3 the stops at i = 0, 1, 2 get 3, 2, 1, so
            // the first stop has the highest number. Q_Entregas sorts by this column descending
            // and so returns to the order of delivery. A skipped stop leaves a gap but keeps the
            // sequence.
            vincular.push_back({pedido, sequencia, n - i});
        }
        // Leaves before the transaction starts. The False travels through importarRota to
        // obterRotas, which then does not move the import window.
        if (!aceita)
            return false;

        // The route's return row, its load and its orders are written together.
        TDatabase* banco = TDatabase::FindDatabase(QStringLiteral("Data_Base"));
        // Starts a transaction only when none is open. If one is, the commit and the rollback stay
        // with whoever opened it, and an error simply passes through.
        const bool propria = banco && !banco->InTransaction();
        if (propria)
            banco->StartTransaction();
        try {
            const TDateTime agora = DataHoraServidor();
            const QString usuario = UsuarioBanco();
            // The return row is written first, as the load and the order rows below carry its id.
            auto ret = NovaConsulta(
                {QStringLiteral("insert into kevra_ven.retorno_roteirizador (id_retorno_roteirizador, codigo_empresa,"),
                 QStringLiteral("  data_importacao, nome_arquivo, situacao)"),
                 QStringLiteral("values (:id, :empresa, :data, 'Retorno Integração RAVEX', 'F')")});
            ret->ParamByName(QStringLiteral("id"))->SetAsFloat(idRetornoRoterizador);
            ret->ParamByName(QStringLiteral("empresa"))->SetAsInteger(vCodigoEmpresa);
            ret->ParamByName(QStringLiteral("data"))->SetAsDateTime(agora);
            ret->ExecSQL();
            // The values follow the column list by position, so a column added in one place needs
            // its value at the same place in the other. :data, :km and :veiculo occur twice: for
            // the date and the departure, the final and the planned distance, and the vehicle and
            // the plate looked up from it.
            auto rom = NovaConsulta(
                {QStringLiteral("insert into kevra_ven.romaneio (id_integracao_ravex, id_retorno_roteirizador, "
                                "sequencial_romaneio, codigo_empresa,"),
                 QStringLiteral("  exportacao, tipo_transporte, expedido, liberado, valor_frete, local_expedicao, "
                                "possui_romaneio_transbordo,"),
                 QStringLiteral("  codigo_modalidade_frete, frete, data, data_saida, km_final, km_inicial, vale, "
                                "sobra, em_expedicao,"),
                 QStringLiteral("  impresso_faturamento, impresso_estoque, nao_possui_bo, nao_possui_cheque, "
                                "pagar_descarga, pagar_entrega,"),
                 QStringLiteral(
                     "  despesa_adicional_frete, expedicao_palm, usuario_visto, codigo_veiculo, placa_veiculo, "
                     "valor_pedagio,"),
                 QStringLiteral("  km_total_viagem_roteirizacao)"),
                 QStringLiteral("values (:id_rota, :id_retorno, :romaneio, :empresa, 0, 'PR', 1, 1, 0, 'L', 0, "
                                ":modalidade, 'E',"),
                 QStringLiteral(
                     "  :data, :data, :km, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, :usuario, :veiculo,"
                     "  (select e.numero_placa from kevra_fro.equipamento e where e.codigo_equipamento = :veiculo), 0, "
                     ":km)")});
            // Stored in the load's row, this is what importarRota searches to recognise a route
            // that was already taken over.
            rom->ParamByName(QStringLiteral("id_rota"))->SetAsString(vIdRota);
            rom->ParamByName(QStringLiteral("id_retorno"))->SetAsFloat(idRetornoRoterizador);
            rom->ParamByName(QStringLiteral("romaneio"))->SetAsFloat(vSequencialRomaneio);
            rom->ParamByName(QStringLiteral("empresa"))->SetAsInteger(vCodigoEmpresa);
            rom->ParamByName(QStringLiteral("modalidade"))->SetAsString(vFretePadrao);
            rom->ParamByName(QStringLiteral("data"))->SetAsDateTime(agora);
            // Fills km_final as well, which Q_ViagemFaturada later sends to Ravex as the trip's
            // estimated distance.
            rom->ParamByName(QStringLiteral("km"))->SetAsFloat(vRotaKm);
            rom->ParamByName(QStringLiteral("usuario"))->SetAsString(usuario);
            rom->ParamByName(QStringLiteral("veiculo"))->SetAsInteger(vRotaVeiculo);
            rom->ExecSQL();
            for (const Entrada& e : vincular) {
                auto rp = NovaConsulta(
                    {QStringLiteral(
                         "insert into kevra_ven.retorno_roteirizador_pedido (id_retorno_roteirizador_pedido,"),
                     QStringLiteral(
                         "  id_retorno_roteirizador, codigo_empresa, placa, ordem_carregamento, sequencial_pedido)"),
                     QStringLiteral("values (:id, :retorno, :empresa, :placa, :ordem, :pedido)")});
                rp->ParamByName(QStringLiteral("id"))
                    ->SetAsFloat(Sequence(QStringLiteral("KEVRA_VEN.SQ_RETORNO_ROTEIRIZADOR_PEDIDO")));
                rp->ParamByName(QStringLiteral("retorno"))->SetAsFloat(idRetornoRoterizador);
                rp->ParamByName(QStringLiteral("empresa"))->SetAsInteger(vCodigoEmpresa);
                rp->ParamByName(QStringLiteral("placa"))->SetAsString(APlaca);
                // The two tables keep different numbers under the same column name: the return row
                // has the stop's own sequence, and the order's row below has the reversed loading
                // order.
                rp->ParamByName(QStringLiteral("ordem"))->SetAsInteger(e.sequencia);
                rp->ParamByName(QStringLiteral("pedido"))->SetAsFloat(e.pedido);
                rp->ExecSQL();
                // This is what puts the order on the load. From here on the queries that filter by
                // sequencial_romaneio find it.
                auto up =
                    NovaConsulta({QStringLiteral("update kevra_ven.pedido set sequencial_romaneio = :romaneio, "
                                                 "usuario_inclusao_romaneio = :usuario,"),
                                  QStringLiteral("  data_inclusao_romaneio = :data, ordem_carregamento = :ordem where "
                                                 "sequencial_pedido = :pedido")});
                up->ParamByName(QStringLiteral("romaneio"))->SetAsFloat(vSequencialRomaneio);
                up->ParamByName(QStringLiteral("usuario"))->SetAsString(usuario);
                up->ParamByName(QStringLiteral("data"))->SetAsDateTime(agora);
                up->ParamByName(QStringLiteral("ordem"))->SetAsInteger(e.ordem);
                up->ParamByName(QStringLiteral("pedido"))->SetAsFloat(e.pedido);
                up->ExecSQL();
            }
            if (propria)
                banco->Commit();
        } catch (...) {
            // Undoes the return row, the load and the orders together, so a route is never left
            // half tied. The error is thrown on, and the outer handler writes the red line.
            if (propria && banco->InTransaction())
                banco->Rollback();
            throw;
        }
        // One row per order tied to the load, written after the commit so that it speaks only of
        // changes that have been kept.
        for (int i = 0; i < vincular.size(); ++i)
            GravarLogIntegracao(ARecurso, 0, AIdAPI, vStatusCode, chave, kVazioRavex, resposta,
                                QStringLiteral("Atualização de Ítens Rotas Concluído"));
        return true;
    } catch (const EAbort&) {
        // Lets an abort raised further down pass without a second red line.
        throw;
    } catch (const Exception&) {
        vStatusCode = RESTResponse1.StatusCode;
        vRecurso = ARecurso;
        vJsonEnvio = kVazioRavex;
        vIdentificador = QStringLiteral("Atualização de Ítens Rotas Pendente");
        exibirLog(
            QStringLiteral("Atenção! Falha na Atualização de Ítens Rotas - ") + RESTResponse1.Content + kVerifique,
            clRed);
        Abort();
    }
    return false;
}

// Fetches the routes of the console's time window and imports them one by one. True covers two
// endings: all routes taken, and a stop at a rejected route. Only the first moves the window and
// writes the closing log row.
bool TF_IntegracaoMonitoramentoViagens::obterRotas(double AIdAPI, const QString& ARecurso) {
    exibirLog(QStringLiteral("Localizando Rotas"), clBlack);
    abrirConsole(AIdAPI, ARecurso, ARecurso);
    // Read before any route is imported, because obterItensRota opens the console for its own
    // resource and Q_ParametrosIntegracao then stands on another row.
    const double idRecurso = Q_ParametrosIntegracao->FieldByName(QStringLiteral("id_integracao_recurso"))->AsFloat();
    // The window's two ends come from the console as day/month/year texts and go into the URL in
    // ISO form. A text that does not parse leaves its parameter empty.
    const QString url = consoleTexto(QStringLiteral("recurso")) + QStringLiteral("pDataInicial=") +
                        instanteTexto(consoleTexto(QStringLiteral("dataInicial"))) + QStringLiteral("&pDataFinal=") +
                        instanteTexto(consoleTexto(QStringLiteral("dataFinal")));
    // Falls back in three steps: the value already set on the form, the company's default, and
    // finally "0", so the load's insert always has something to bind.
    QString fretePadrao = vFretePadrao;
    if (fretePadrao.isEmpty())
        fretePadrao = campo(Q_Parametros, "frete_padrao");
    if (fretePadrao.isEmpty())
        fretePadrao = QStringLiteral("0");
    try {
        prepararChamada(url, false);
        executar(TRESTRequestMethod::rmGET, kVazioRavex);
        const std::optional<Json> json = respostaObjeto();
        // Copied at once, because importing a route makes a request of its own and replaces what
        // RESTResponse1 holds, while the closing log row needs this answer.
        const QString resposta = RESTResponse1.Content;
        const QString chave = getCamposJsonString(resposta, QStringLiteral("id"));
        if (RESTResponse1.StatusCode != 200 ||
            getCamposJsonString(resposta, QStringLiteral("success")) != QLatin1String("true") || !json ||
            !(*json)["data"].is_array()) {
            // Logged here with the full response, since the handler below shows a line without it.
            GravarLogIntegracao(ARecurso, 0, AIdAPI, RESTResponse1.StatusCode, chave, kVazioRavex, resposta,
                                QStringLiteral("Rotas Pendente"));
            throw Exception(resposta);
        }
        vStatusCode = 200;
        const Json rotas = (*json)["data"];
        QString identificador;
        if (rotas.empty()) {
            exibirLog(QStringLiteral("Nenhuma Roteirização Disponível..."), clHighlight);
            identificador = QStringLiteral("Roteirização id: ") + vIdRota + QStringLiteral(" concluída...");
        } else {
            exibirLog(QStringLiteral("Rotas Localizadas"), clBlack);
            for (const Json& rota : rotas) {
                // A rejected route ends the run quietly. The window stays where it was, so the
                // next run asks for the same routes again; those already on a load are recognised
                // by importarRota and skipped.
                if (!importarRota(AIdAPI, rota, fretePadrao))
                    return true;
                identificador = QStringLiteral("Roteirização id: ") + vIdRota + QStringLiteral(" concluída...");
            }
            // The window moves only after a run that took every route.
            auto u =
                NovaConsulta({QStringLiteral("update kevra_mat.integracao_recurso set ponteiro_integracao = :agora"),
                              QStringLiteral(" where id_integracao_recurso = :id")});
            u->ParamByName(QStringLiteral("agora"))->SetAsDateTime(Now());
            u->ParamByName(QStringLiteral("id"))->SetAsFloat(idRecurso);
            u->ExecSQL();
        }
        GravarLogIntegracao(ARecurso, 0, AIdAPI, vStatusCode, chave, kVazioRavex, resposta, identificador);
        // There is no separate EAbort handler after this, unlike in the other methods. An abort
        // from obterItensRota is thus caught as well, and its red line is followed by one for the
        // whole route import.
        return true;
    } catch (const Exception&) {
        vStatusCode = RESTResponse1.StatusCode;
        vJsonEnvio = kVazioRavex;
        vRecurso = ARecurso;
        vIdentificador = QStringLiteral("Atualização de Rotas Pendente");
        exibirLog(QStringLiteral("Atenção! Falha na Atualização de Rotas"), clRed);
        Abort();
    }
    return false;
}

// Turns one route of the answer into a load, or recognises that this has been done. It prepares
// the numbers and the shared fields, and obterItensRota does the checking and writing. False means
// that the route was rejected.
bool TF_IntegracaoMonitoramentoViagens::importarRota(double AIdAPI, const Json& rota, const QString& fretePadrao) {
    const QString texto = QString::fromStdString(rota.dump());
    const QString idRota = getCamposJsonString(texto, QStringLiteral("id"));
    // A route already on a load (an earlier run that stopped later on) is not made twice.
    auto existe =
        NovaConsulta({QStringLiteral("select sequencial_romaneio from kevra_ven.romaneio where "
                                     "id_integracao_ravex = :id and codigo_empresa = :empresa")});
    existe->ParamByName(QStringLiteral("id"))->SetAsString(idRota);
    existe->ParamByName(QStringLiteral("empresa"))->SetAsInteger(vCodigoEmpresa);
    existe->Open();
    if (!existe->IsEmpty()) {
        // Set in this case too, because obterRotas builds the text of its log row from vIdRota.
        vIdRota = idRota;
        exibirLog(QStringLiteral("Rota ") + idRota + QStringLiteral(" já importada no Romaneio ") +
                      campo(existe.get(), "sequencial_romaneio"),
                  clHighlight);
        return true;
    }
    exibirLog(QStringLiteral("Iniciando Roteirização"), clBlack);
    vFretePadrao = fretePadrao;
    // Drawn before the orders are checked, since the vehicle search, the cancelled-order check and
    // the log texts take the load's number. A rejected route leaves a number unused.
    vSequencialRomaneio = Sequence(QStringLiteral("KEVRA_VEN.SQ_ROMANEIO"));
    // Each level is tested before it is read, so a route without a vehicle, or with a plate that
    // is no text, gives an empty plate instead of an exception.
    const QString placa =
        rota.contains("veiculo") && rota["veiculo"].contains("Placa") && rota["veiculo"]["Placa"].is_string()
            ? QString::fromStdString(rota["veiculo"]["Placa"].get<std::string>())
            : QString();
    const double metros = rota.contains("distanciaAjustadaemMetros") && rota["distanciaAjustadaemMetros"].is_number()
                              ? rota["distanciaAjustadaemMetros"].get<double>()
                              : 0;
    // Ravex gives metres and the load keeps kilometres: 125400 becomes 125.4. A missing distance
    // counts as 0.
    vRotaKm = metros / 1000;
    vRotaVeiculo = BuscarEquipamentoPlaca(placa, vCodigoEmpresa, vSequencialRomaneio);
    vIdRota = idRota;
    exibirLog(QStringLiteral("Rota ") + vIdRota, clBlue);
    // Drawn here and handed over, as the return row and its order rows share this one number.
    const double idRetorno = Sequence(QStringLiteral("KEVRA_VEN.SQ_RETORNO_ROTEIRIZADOR"));
    if (!obterItensRota(AIdAPI, QStringLiteral("obterItensRota"), placa, idRetorno))
        return false;
    exibirLog(QStringLiteral("Roteirização id: ") + vIdRota + QStringLiteral(" concluída..."), clGreen);
    return true;
}

// Cancels the orders of the route-planner return in vidRetornoRoteirizador. It has no fim of its
// own, so a failure aborts; cancelarRota catches that to add its own line.
bool TF_IntegracaoMonitoramentoViagens::cancelarPedido(double AIdAPI, const QString& ARecurso) {
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Cancelando Pedidos...");
    ch.metodo = TRESTRequestMethod::rmPUT;
    ch.url = [this](const QString& r) {
        return QString(r).replace(QStringLiteral(":roteiro_integracao_ravex"), FloatToStr(vidRetornoRoteirizador));
    };
    ch.verde = QStringLiteral("Roteirização Cancelada com sucesso...");
    ch.logarSucesso = false;
    ch.textoFalha = QStringLiteral("Atenção! Falha na Atualização do Veículo - ");
    ch.pendente = QStringLiteral("Cancelamento da Roteirização Pendente");
    if (!chamarRavex(AIdAPI, ARecurso, ch))
        return false;
    GravarLogIntegracao(ARecurso, 0, AIdAPI, vStatusCode, FloatToStr(vidRetornoRoteirizador), ch.corpo,
                        RESTResponse1.Content, getCamposJsonString(RESTResponse1.Content, QStringLiteral("data")));
    return true;
}

// Cancels a route and then its orders, in that order. The route's log row is written once both are
// through. No green line is set here, because the one from cancelarPedido closes the operation.
bool TF_IntegracaoMonitoramentoViagens::cancelarRota(double AIdAPI, const QString& ARecurso) {
    ChamadaRavex ch;
    ch.inicio = QStringLiteral("Cancelando Rota...");
    ch.metodo = TRESTRequestMethod::rmPUT;
    ch.url = [this](const QString& r) {
        return QString(r).replace(QStringLiteral(":roteiro_integracao_ravex"), FloatToStr(vidRetornoRoteirizador));
    };
    ch.logarSucesso = false;
    ch.textoFalha = QStringLiteral("Atenção! Falha no Cancelamento da Roteirização - ");
    ch.pendente = QStringLiteral("Cancelamento da Roteirização Pendente");
    if (!chamarRavex(AIdAPI, ARecurso, ch))
        return false;
    // Saved before the second request, which overwrites RESTResponse1. The route's log row needs
    // the answer to the route's own cancellation.
    const QString resposta = RESTResponse1.Content;
    // The log rows of the cancellations are keyed by the route-planner return they cancel.
    bool pedidos = false;
    try {
        pedidos = cancelarPedido(AIdAPI, QStringLiteral("cancelarPedido"));
    } catch (const EAbort&) {
        // The orders' failure is the route's too: its own line follows, then the silent abort.
        vStatusCode = RESTResponse1.StatusCode;
        vJsonEnvio = ch.corpo;
        vIdentificador = ch.pendente;
        exibirLog(ch.textoFalha + RESTResponse1.Content + ch.cauda, clRed);
        // Rethrows the same EAbort, so the button handler still sees a silent abort and adds no
        // text.
        throw;
    }
    if (pedidos)
        GravarLogIntegracao(ARecurso, 0, AIdAPI, 200, FloatToStr(vidRetornoRoteirizador), ch.corpo, resposta,
                            getCamposJsonString(resposta, QStringLiteral("data")));
    return true;
}

// The result of obterRotas is not needed, as the log lines already tell how the import ended. An
// empty text is returned in every case.
QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno(double AIdAPI, const QString& AIntegracao) {
    vErro = false;
    if (ValidaParametrizacao(AIdAPI, AIntegracao) && Autenticacao(AIdAPI, QStringLiteral("Authenticate")))
        obterRotas(AIdAPI, QStringLiteral("obterRotas"));
    return QString();
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas(double AIdAPI, const QString& AIntegracao) {
    vErro = false;
    if (ValidaParametrizacao(AIdAPI, AIntegracao) && Autenticacao(AIdAPI, QStringLiteral("Authenticate")))
        cancelarRota(AIdAPI, QStringLiteral("cancelarRota"));
    return QString();
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaPedidos(double, const QString&) {
    return QString();
}

// Runs the vehicle upload and turns whatever it throws into one red line and one log row. EAbort
// is caught here as well, since it derives from Exception.
void TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick(TObject*) {
    iniciarBotao(QStringLiteral("Envia Carga"));
    try {
        OperacaoEnviaCarga(vIdApi, layout());
    } catch (const Exception& e) {
        // As the Envia handler, but logged under the operation the console last looked up.
        QString mensagem = e.Message;
        // The two access errors get a readable text in place of the raw message. An abort has its
        // text cleared, because the step that failed has already shown its own red line.
        if (vStatusCode == 403)
            mensagem = QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet");
        else if (vStatusCode == 401)
            mensagem = QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
        else if (mensagem.compare(QStringLiteral("Operation aborted"), Qt::CaseInsensitive) == 0)
            mensagem.clear();
        exibirLog(mensagem, clRed);
        vJsonRetorno = mensagem;
        // An error before the first look-up has no console row to log under: its line is all.
        if (Q_ParametrosIntegracao->Active())
            GravarLogIntegracao(campo(Q_ParametrosIntegracao, "nome_recurso"), 0, vIdApi, vStatusCode, romaneio(),
                                vJsonEnvio, mensagem, vIdentificador);
    }
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick(TObject*) {
    iniciarBotao(QStringLiteral("Envia Pedido"));
    // The operations share one signature, so executarBotao can take any of them as a member
    // pointer and the buttons differ in the name and the operation alone.
    executarBotao(&TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido, false);
}

void TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick(TObject*) {
    iniciarBotao(QStringLiteral("Processa Retorno"));
    executarBotao(&TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno, false);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick(TObject*) {
    iniciarBotao(QStringLiteral("Cancela Rota"));
    executarBotao(&TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas, false);
}

// ---------------------------------------------------------------------------------------------
// Queries

void TF_IntegracaoMonitoramentoViagens::criarConsultasRavex() {
    // The company condition: company 0 stands for any company.
    const QString empresa =
        QStringLiteral("   and r.codigo_empresa = decode(:codigo_empresa, 0, r.codigo_empresa, :codigo_empresa)");
    // Template for the sums over a load's notes, with %1 as the column. As a subselect it yields
    // one value per load, so the notes do not multiply the trip's row as a join would.
    const QString somaNotas = QStringLiteral(
        "(select sum(ns.%1) from kevra_mat.nota_saida ns where ns.sequencial_romaneio = r.sequencial_romaneio)");
    // One row for the load, or none when it is no invoiced trip: the load must not be a
    // transshipment or cancelled, and a single returned note among its orders is enough to exclude
    // it. The aliases are the names enviarViagemFaturada reads, so they have to change together.
    Q_ViagemFaturada = NovaConsulta(
        this, QStringLiteral("Q_ViagemFaturada"),
        {QStringLiteral("select r.sequencial_romaneio identificador, r.data_saida estimativainicio,"),
         QStringLiteral("       r.data_saida + 1 estimativafim, 0 temperaturaminima, 0 temperaturamaxima, 'DIS' tipo,"),
         somaNotas.arg(QStringLiteral("peso_bruto")) + QStringLiteral(" pesobrutototal,"),
         somaNotas.arg(QStringLiteral("peso_liquido")) + QStringLiteral(" pesoliquidototal,"),
         somaNotas.arg(QStringLiteral("valor_total")) + QStringLiteral(" valor,"),
         somaNotas.arg(QStringLiteral("quantidade_volumes")) + QStringLiteral(" quantidadecaixas,"),
         QStringLiteral("       r.km_final kmestimado, 0 possuemordemespecial, 0 divisaoempresarial, 0 origemid,"),
         QStringLiteral(
             "       0 destinoid, 0 tabelafreteid, 0 motoristaid, pa.id_embarcador_ravex, pa.id_empresa_ravex "
             "unidadeid,"),
         QStringLiteral("       pr.id_integracao_ravex cooperativaid, pr.id_integracao_ravex transportadoraid,"),
         QStringLiteral("       e.id_integracao_ravex veiculoid, 0 viagemplanejadaid, 0 projetoid,"),
         QStringLiteral("       nvl(r.id_viagem_monitoramento, '0') id_monitoramento"),
         QStringLiteral("  from kevra_ven.romaneio r"),
         QStringLiteral("  join kevra_fis.empresa em on em.codigo_empresa = r.codigo_empresa"),
         QStringLiteral("  left join kevra_fro.equipamento e on e.codigo_equipamento = r.codigo_veiculo"),
         QStringLiteral("  left join kevra_fro.proprietario pr on pr.id_proprietario = e.id_proprietario"),
         QStringLiteral("  left join kevra_ven.parametros pa on pa.codigo_empresa = r.codigo_empresa"),
         QStringLiteral(" where r.sequencial_romaneio = :sequencial_romaneio"),
         empresa,
         QStringLiteral("   and nvl(r.transbordo_carga, 0) = 0 and nvl(r.situacao, 'A') <> 'C'"),
         QStringLiteral("   and not exists (select 1 from kevra_mat.nota_devolucao d"),
         QStringLiteral("                     join kevra_mat.nota_saida ns on ns.sequencial_nota_saida = "
                        "d.sequencial_nota_saida"),
         QStringLiteral("                     join kevra_ven.pedido p on p.sequencial_pedido = ns.sequencial_pedido"),
         QStringLiteral("                    where p.sequencial_romaneio = r.sequencial_romaneio)"),
         QStringLiteral(" order by r.data, r.sequencial_romaneio desc")});
    // Sums an order's notes, limited to the load the order is on now, so notes it may have under
    // another load are not counted.
    const QString somaPedido = QStringLiteral(
        "(select sum(ns.%1) from kevra_mat.nota_saida ns where ns.sequencial_pedido = p.sequencial_pedido"
        " and ns.sequencial_romaneio = p.sequencial_romaneio)");
    // The deliveries of a load, one row per order. sequencia is numbered by the same sort as the
    // result: loading orders 3, 2, 1 become deliveries 1, 2, 3, and equal ones are decided by the
    // order's number. Place data come from the delivery place, with the customer's as fallback
    // column by column.
    Q_Entregas = NovaConsulta(
        this, QStringLiteral("Q_Entregas"),
        {QStringLiteral(
             "select row_number() over (order by p.ordem_carregamento desc, p.sequencial_pedido) sequencia,"),
         QStringLiteral("       1 quantidadeestimadanotasfiscais, nvl(le.latitude, c.latitude) latitude,"),
         QStringLiteral("       nvl(le.longitude, c.longitude) longitude, null dataestimadainicioentrega,"),
         QStringLiteral("       null dataestimadafimentrega, null agendamentodatahora,"),
         somaPedido.arg(QStringLiteral("peso_bruto")) + QStringLiteral(" peso_bruto,"),
         somaPedido.arg(QStringLiteral("peso_liquido")) + QStringLiteral(" peso_liquido,"),
         QStringLiteral("       0 cubagem, tc.descricao tipocliente,"),
         QStringLiteral("       nvl(cle.descricao, cc.descricao) || '/' || nvl(le.uf, c.uf) cidade,"),
         QStringLiteral("       nvl(le.bairro, c.bairro) bairro, c.id_integracao_ravex pontoreferenciaid,"),
         QStringLiteral("       p.sequencial_pedido, p.id_entrega_monitoramento"),
         QStringLiteral("  from kevra_ven.pedido p"),
         QStringLiteral("  join kevra_ven.romaneio r on r.sequencial_romaneio = p.sequencial_romaneio"),
         QStringLiteral("  left join kevra_fin.cliente c on c.codigo_cliente = p.codigo_cliente"),
         QStringLiteral(
             "  left join kevra_fin.tipo_cliente tc on tc.sequencial_tipo_cliente = c.sequencial_tipo_cliente"),
         QStringLiteral(
             "  left join kevra_fin.local_entrega le on le.sequencial_local_entrega = p.sequencial_local_entrega"),
         QStringLiteral("  left join kevra_fin.cidade cle on cle.id_cidade = le.id_cidade"),
         QStringLiteral("  left join kevra_fin.cidade cc on cc.id_cidade = c.id_cidade"),
         QStringLiteral(" where p.sequencial_romaneio = :sequencial_romaneio"),
         empresa,
         QStringLiteral("   and nvl(r.situacao, 'A') <> 'C'"),
         QStringLiteral(" order by p.ordem_carregamento desc, p.sequencial_pedido")});
    // Adds up the outgoing rows of a note, so a note with several of them appears once per
    // delivery and freight document. Only notes in state 'A' count. Every unsummed column has to
    // be repeated in the group by, and numeropedido is in fact the delivery's Ravex id.
    Q_NotasFiscais = NovaConsulta(
        this, QStringLiteral("Q_NotasFiscais"),
        {QStringLiteral("select 1 sequencia, 'E' tipoocorrencia, nf.numero_documento numero, nf.serie,"),
         QStringLiteral(
             "       sum(ns.peso_bruto) pesobruto, sum(ns.peso_liquido) pesoliquido, sum(ns.valor_total) valor,"),
         QStringLiteral("       sum(ns.quantidade_volumes) quantidadecaixas, ct.numero_documento numerocte,"),
         QStringLiteral("       ct.data_emissao dataemissaocte, nvl(ct.valor_total_carga, 0) valorcte,"),
         QStringLiteral(
             "       pa.id_embarcador_ravex remetendeid, sum(ns.quantidade_volumes) quantidadeestimadaitens,"),
         QStringLiteral("       r.id_viagem_monitoramento, min(ns.sequencial_nota_saida) sequencial_nota_saida,"),
         QStringLiteral("       p.id_entrega_monitoramento numeropedido, nf.id_integracao_monitoramento "
                        "id_monitoramento_nota,"),
         QStringLiteral("       nf.id_nota_fiscal"),
         QStringLiteral("  from kevra_mat.nota_saida ns"),
         QStringLiteral(
             "  join kevra_nfe.nota_fiscal nf on nf.id_nota_fiscal = ns.id_nota_fiscal and nf.situacao = 'A'"),
         QStringLiteral("  join kevra_ven.pedido p on p.sequencial_pedido = ns.sequencial_pedido"),
         QStringLiteral("                         and p.sequencial_romaneio = ns.sequencial_romaneio"),
         QStringLiteral("  join kevra_ven.romaneio r on r.sequencial_romaneio = ns.sequencial_romaneio"),
         QStringLiteral(
             "  left join kevra_fis.cte_viagem_pedido vp on vp.sequencial_nota_saida = ns.sequencial_nota_saida"),
         QStringLiteral("  left join kevra_fis.cte ct on ct.id_cte = vp.id_cte and ct.situacao = 'A'"),
         QStringLiteral("  left join kevra_ven.parametros pa on pa.codigo_empresa = r.codigo_empresa"),
         QStringLiteral(" where ns.sequencial_romaneio = :sequencial_romaneio"),
         empresa,
         QStringLiteral("   and nvl(r.situacao, 'A') <> 'C'"),
         QStringLiteral(" group by nf.numero_documento, nf.serie, ct.numero_documento, ct.data_emissao, "
                        "ct.valor_total_carga,"),
         QStringLiteral("          pa.id_embarcador_ravex, r.id_viagem_monitoramento, p.id_entrega_monitoramento,"),
         QStringLiteral("          nf.id_integracao_monitoramento, nf.id_nota_fiscal"),
         QStringLiteral(" order by nf.id_nota_fiscal")});
    // The items of one note on this load. An item sold in 'KG' weighs its quantity; any other is
    // multiplied by the product's gross weight, so 10 units of 2.5 weigh 25. The left join keeps
    // an item whose product is missing, with an empty produtoid.
    Q_ItensNotasFiscais = NovaConsulta(
        this, QStringLiteral("Q_ItensNotasFiscais"),
        {QStringLiteral("select row_number() over (order by i.sequencial_nota_saida, i.id_item_nota) sequencia,"),
         QStringLiteral("       row_number() over (order by i.sequencial_nota_saida, i.id_item_nota) prioridade,"),
         QStringLiteral("       i.codigo_produto referenciaitem, i.descricao descricaoitem, i.unidade_medida unidade,"),
         QStringLiteral("       i.valor_unitario valorunitario, i.quantidade_volumes quantidade,"),
         QStringLiteral(
             "       case when i.unidade_medida = 'KG' then i.quantidade else i.quantidade * pr.peso_bruto end "
             "pesobruto,"),
         QStringLiteral(
             "       case when i.unidade_medida = 'KG' then i.quantidade else i.quantidade * pr.peso_bruto end "
             "pesoliquido,"),
         QStringLiteral("       i.id_item_nota, i.id_integracao_monitoramento, i.id_nota_fiscal,"),
         QStringLiteral("       pr.id_integracao_ravex produtoid"), QStringLiteral("  from kevra_nfe.item_nota i"),
         QStringLiteral("  join kevra_mat.nota_saida ns on ns.id_nota_fiscal = i.id_nota_fiscal"),
         QStringLiteral("  join kevra_ven.romaneio r on r.sequencial_romaneio = ns.sequencial_romaneio"),
         QStringLiteral("  left join kevra_ven.produto pr on pr.codigo_produto = i.codigo_produto"),
         QStringLiteral(" where i.id_nota_fiscal = :id_nota_fiscal and ns.sequencial_romaneio = :sequencial_romaneio"),
         empresa, QStringLiteral("   and nvl(r.situacao, 'A') <> 'C'"),
         QStringLiteral(" order by i.sequencial_nota_saida, i.id_item_nota")});

    // The order's place: its delivery place's when it has one, else the customer's.
    auto lugar = [](const char* coluna) { return QStringLiteral("nvl(le.%1, c.%1)").arg(QLatin1String(coluna)); };
    // The order with all that its reference point needs. The customer is the consignee when the
    // order has one. identificaUF records whether the state came from the delivery place, and both
    // Ravex id columns follow that same test, which gravarLugar relies on. Line breaks are taken
    // out of the remarks, and missing coordinates become '0'.
    Q_Pedido = NovaConsulta(
        this, QStringLiteral("Q_Pedido"),
        {QStringLiteral("select c.codigo_cliente, c.cgc, c.inscricao_estadual, c.razao_social,"),
         QStringLiteral(
             "       substr(kevra.so_numero(kevra_ven.pkg_entidade.telefone_entidade(c.id_entidade, null)), 1, "
             "20) TELEFONE,"),
         QStringLiteral("       c.e_mail, c.contato,"),
         QStringLiteral("       case when le.sequencial_local_entrega is not null"),
         QStringLiteral("            then le.endereco || case when le.numero is not null then ', ' || le.numero end"),
         QStringLiteral("            else c.endereco || case when c.numero is not null then ', ' || c.numero end end "
                        "ENDERECO,"),
         QStringLiteral("       nvl(") + lugar("bairro") + QStringLiteral(", ' ') BAIRRO,"),
         QStringLiteral("       substr(kevra.so_numero(") + lugar("cep") + QStringLiteral("), 1, 10) CEP,"),
         QStringLiteral("       nvl(") + lugar("latitude") + QStringLiteral(", '0') latitude, nvl(") +
             lugar("longitude") + QStringLiteral(", '0') longitude,"),
         QStringLiteral("       ") + lugar("uf") + QStringLiteral(" UF, nvl(cle.descricao, cc.descricao) cidade,"),
         QStringLiteral("       case when le.uf is not null then 'localEntrega' else 'cliente' end identificaUF,"),
         QStringLiteral("       case when le.uf is not null then le.id_uf_ravex else c.id_uf_ravex end id_uf_ravex,"),
         QStringLiteral("       case when le.uf is not null then le.id_cidade_ravex else c.id_cidade_ravex end "
                        "id_cidade_Ravex,"),
         QStringLiteral("       p.sequencial_local_entrega, tc.id_integracao_ravex grupoReferenciaId,"),
         QStringLiteral("       tc.descricao descricao_tipo_cliente,"),
         QStringLiteral("       c.id_integracao_ravex pontoReferenciaId, p.sequencial_pedido, p.data_entrega, "
                        "p.data_emissao,"),
         QStringLiteral("       replace(replace(p.observacao, chr(10), ''), chr(13), '') observacao_ravex,"),
         QStringLiteral("       p.id_integracao_ravex ped_integracao_ravex"),
         QStringLiteral("  from kevra_ven.pedido p"),
         QStringLiteral(
             "  join kevra_fin.cliente c on c.codigo_cliente = nvl(p.codigo_cliente_remessa, p.codigo_cliente)"),
         QStringLiteral(
             "  left join kevra_fin.tipo_cliente tc on tc.sequencial_tipo_cliente = c.sequencial_tipo_cliente"),
         QStringLiteral(
             "  left join kevra_fin.local_entrega le on le.sequencial_local_entrega = p.sequencial_local_entrega"),
         QStringLiteral("  left join kevra_fin.cidade cle on cle.id_cidade = le.id_cidade"),
         QStringLiteral("  left join kevra_fin.cidade cc on cc.id_cidade = c.id_cidade"),
         QStringLiteral(" where p.sequencial_pedido = :sequencial_pedido"),
         QStringLiteral("   and p.codigo_empresa = decode(:codigo_empresa, 0, p.codigo_empresa, :codigo_empresa)")});
    // Shows whether the customer and its type already have Ravex ids. The left join keeps a
    // customer without a type in the result, with the type's id empty.
    Q_ValidaClienteRavex = NovaConsulta(
        this, QStringLiteral("Q_ValidaClienteRavex"),
        {QStringLiteral("select c.codigo_cliente, c.sequencial_tipo_cliente, c.id_integracao_ravex "
                        "cliente_integracao_ravex,"),
         QStringLiteral("       tc.id_integracao_ravex tipo_cliente_integracao_ravex"),
         QStringLiteral("  from kevra_fin.cliente c"),
         QStringLiteral(
             "  left join kevra_fin.tipo_cliente tc on tc.sequencial_tipo_cliente = c.sequencial_tipo_cliente"),
         QStringLiteral(" where c.codigo_cliente = :codigo_cliente")});
    // An item's boxes and weight: what was shipped for an item that left other than in bulk;
    // else its quantity, in units or divided by the average weight.
    const QString caixas = QStringLiteral(
        "case when nvl(ip.expedido, 0) = 1 and nvl(ip.modo_embarque, ' ') <> 'B'"
        " then decode(nvl(ip.quantidade_expedido, 0), 0, ip.quantidade, ip.quantidade_expedido)"
        " when pr.tipo_unidade_medida = 'U' then nvl(ip.quantidade, 1)"
        " when ip.quantidade / nvl(pr.peso_medio_estoque, pr.peso_liquido) < 1 then 1"
        " else ip.quantidade / nvl(pr.peso_medio_estoque, pr.peso_liquido) end");
    // Weight: what left, weighed; else the quantity in kilos, or units times their average
    // stock weight (the net weight when the stock has none).
    const QString peso = QStringLiteral(
        "case when nvl(ip.expedido, 0) = 1 and nvl(ip.modo_embarque, ' ') <> 'B'"
        " then decode(nvl(ip.quantidade_peso, 0), 0, ip.quantidade, ip.quantidade_peso)"
        " when pr.tipo_unidade_medida = 'U' then ip.quantidade * nvl(pr.peso_medio_estoque, pr.peso_liquido)"
        " else ip.quantidade end");
    // Oracle number format with two decimals and no padding, where D is the session's decimal
    // character. The queries replace a comma by a point afterwards, so 1234.5 gives 1234.50 under
    // either setting.
    const QString mascara = QStringLiteral("'FM9999999999999D00'");
    // Shared by both weight queries. A product code of '0' lets every product pass. The company
    // has to match exactly here, without the 0-for-any rule of the other queries.
    const QString filtro = QStringLiteral(
        " where ip.sequencial_pedido = :sequencial_pedido and p.codigo_empresa = :codigo_empresa"
        "   and pr.codigo_produto = decode(:codigo_produto, '0', pr.codigo_produto, :codigo_produto)");
    // Its aliases ip, p and pr are the ones used inside the box and weight expressions, so these
    // pieces only work together.
    const QString origem = QStringLiteral(
        "  from kevra_ven.item_pedido ip"
        "  join kevra_ven.pedido p on p.sequencial_pedido = ip.sequencial_pedido"
        "  join kevra_ven.produto pr on pr.sequencial_produto = ip.sequencial_produto");
    // The order's items with the Ravex ids of item, product and order side by side, so one
    // reopening refreshes all three. Sorting by item number keeps the rows in place between
    // reopenings, which the return to a saved row number depends on.
    Q_ItemPedido = NovaConsulta(
        this, QStringLiteral("Q_ItemPedido"),
        {QStringLiteral("select ip.sequencial_item_pedido, ip.quantidade, ip.valor_unitario, ip.id_integracao_ravex "
                        "item_integracao_ravex,"),
         QStringLiteral(
             "       pr.codigo_produto, pr.descricao, pr.unidade_medida_indea, pr.peso_bruto, pr.peso_liquido,"),
         QStringLiteral("       pr.sequencial_produto, pr.id_integracao_ravex prod_integracao_ravex,"),
         QStringLiteral("       p.id_integracao_ravex ped_integracao_ravex,"),
         QStringLiteral("       (select count(*) from kevra_ven.item_pedido x where x.sequencial_pedido = "
                        "p.sequencial_pedido) total_registro"),
         QStringLiteral("  from kevra_ven.item_pedido ip"),
         QStringLiteral("  join kevra_ven.pedido p on p.sequencial_pedido = ip.sequencial_pedido"),
         QStringLiteral("  join kevra_ven.produto pr on pr.sequencial_produto = ip.sequencial_produto"),
         QStringLiteral(" where ip.sequencial_pedido = :sequencial_pedido"),
         QStringLiteral("   and p.codigo_empresa = decode(:codigo_empresa, 0, p.codigo_empresa, :codigo_empresa)"),
         QStringLiteral(" order by ip.sequencial_item_pedido")});
    // Weight and boxes per product, plus the total row of the rollup. In that row the product code
    // is null, and nvl names it 'TOTAL'. enviarPedido reads the last row, and enviarItensPedido
    // the first one for a single product.
    Q_Peso = NovaConsulta(
        this, QStringLiteral("Q_Peso"),
        {QStringLiteral("select nvl(pr.codigo_produto, 'TOTAL') codigo_produto,"),
         QStringLiteral("       replace(to_char(round(sum(") + caixas + QStringLiteral(")), ") + mascara +
             QStringLiteral("), ',', '.') quantidade_caixa,"),
         QStringLiteral("       replace(to_char(sum(") + peso + QStringLiteral("), ") + mascara +
             QStringLiteral("), ',', '.') peso_bruto,"),
         QStringLiteral("       0 volume"), origem, filtro, QStringLiteral(" group by rollup (pr.codigo_produto)")});
    // The values per product and price, next to the value of the whole order. The inner select
    // uses the weight expression with its aliases renamed to ip2 and pr2, so that it sums all
    // items of the order and not the outer row: 10 kg at 5 and 4 kg at 2.5 give 60.00.
    Q_Peso_Alt = NovaConsulta(
        this, QStringLiteral("Q_Peso_Alt"),
        {QStringLiteral("select pr.codigo_produto, ip.valor_unitario,"),
         QStringLiteral("       replace(to_char(sum(") + peso + QStringLiteral(" * ip.valor_unitario), ") + mascara +
             QStringLiteral("), ',', '.') valor_total,"),
         QStringLiteral("       (select replace(to_char(sum(") +
             QString(peso)
                 .replace(QStringLiteral("ip."), QStringLiteral("ip2."))
                 .replace(QStringLiteral("pr."), QStringLiteral("pr2.")) +
             QStringLiteral(" * ip2.valor_unitario), ") + mascara + QStringLiteral("), ',', '.')"),
         QStringLiteral(
             "          from kevra_ven.item_pedido ip2 join kevra_ven.produto pr2 on pr2.sequencial_produto = "
             "ip2.sequencial_produto"),
         QStringLiteral("         where ip2.sequencial_pedido = :sequencial_pedido) valor_total_geral"), origem, filtro,
         QStringLiteral(" group by pr.codigo_produto, ip.valor_unitario")});
    // Sorted by id, so when an order has several rows the oldest number is the one that is tested
    // and updated.
    Q_PedidoIntegracao = NovaConsulta(
        this, QStringLiteral("Q_PedidoIntegracao"),
        {QStringLiteral("select id_pedido_integracao, situacao_integracao from kevra_ven.pedido_integracao"),
         QStringLiteral(" where sequencial_pedido = :sequencial_pedido order by id_pedido_integracao")});
    // The vehicle's type together with its owner. The tare is the highest among all vehicles of
    // that type, because it describes the type and not this one vehicle. The join to the type is
    // an inner one, so a vehicle without a type gives no row.
    Q_TipoVeiculo = NovaConsulta(
        this, QStringLiteral("Q_TipoVeiculo"),
        {QStringLiteral("select pr.cpf_cnpj cnpj_cpf, pr.id_integracao_ravex transportadorid,"),
         QStringLiteral(
             "       tf.id_integracao_ravex tipoVeiculoId, tf.id_integracao_ravex, e.numero_patrimonio frota,"),
         // peso carries the volume capacity and cubagem the weight capacity; the type's name is
         // its owner's.
         QStringLiteral("       e.numero_placa, tf.capacidade_m3 peso, tf.capacidade_kg cubagem,"),
         QStringLiteral(
             "       (select max(x.tara_kg) from kevra_fro.equipamento x where x.codigo_tipo = tf.codigo_tipo) "
             "tara,"),
         QStringLiteral("       tf.codigo_tipo, pr.descricao nome, pr.id_proprietario codigo_proprietario"),
         QStringLiteral("  from kevra_fro.v_equipamento e"),
         QStringLiteral("  join kevra_fro.tipo_frota tf on tf.codigo_tipo = e.codigo_tipo"),
         QStringLiteral("  left join kevra_fro.proprietario pr on pr.id_proprietario = e.id_proprietario"),
         QStringLiteral(" where e.codigo_equipamento = :codigo_equipamento")});
    // Names the Ravex ids apart: transportadorid is the owner's, tipoVeiculoId the type's and
    // equipamentoId the vehicle's own. The number of axles is 2 for the wheel types '02' and '05'
    // and 3 for the rest, a missing type included.
    Q_Veiculo = NovaConsulta(
        this, QStringLiteral("Q_Veiculo"),
        {QStringLiteral("select pr.id_integracao_ravex transportadorid, tf.id_integracao_ravex tipoVeiculoId,"),
         QStringLiteral(
             "       e.numero_patrimonio frota, e.numero_placa placa, tf.capacidade_m3 peso, tf.capacidade_kg "
             "cubagem,"),
         QStringLiteral(
             "       e.tara_kg tara, case when e.tipo_rodado in ('02', '05') then 2 else 3 end tipo_rodado,"),
         QStringLiteral("       pr.id_integracao_ravex, pr.id_proprietario codigo_proprietario, pr.cpf_cnpj CNPJ_CPF,"),
         QStringLiteral("       e.codigo_equipamento, e.id_integracao_ravex equipamentoId"),
         QStringLiteral("  from kevra_fro.v_equipamento e"),
         QStringLiteral("  left join kevra_fro.tipo_frota tf on tf.codigo_tipo = e.codigo_tipo"),
         QStringLiteral("  left join kevra_fro.proprietario pr on pr.id_proprietario = e.id_proprietario"),
         QStringLiteral(" where e.codigo_equipamento = :codigo_equipamento")});
}
