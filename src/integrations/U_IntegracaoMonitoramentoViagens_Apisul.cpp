// The trip-monitoring screen's operations for the risk-management provider ApisulLog (layout
// "A"): the SMP insert, look-up and cancellation over the provider's SOAP service.

#include <optional>

#include <QRegularExpression>

#include "integrations/ApisulLogProd.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/U_IntegracaoMonitoramentoViagens_Comum.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/xml/XmlDocument.h"
#include "shared/U_KEVRA.h"

using namespace ApisulLogProd;

namespace {

// Registers a load with the provider, looks the registration up and cancels it. The stored text
// "number/year" in id_integracao_apisul links the three button handlers: the insert writes it and
// refuses to run while one is there, the other two need it and can clear it. Each handler reads
// that text and the token, makes one service call, and passes the outcome to the load's row, the
// screen and the integration log. The insert fills its request from queries that
// criarConsultasApisul must have built beforehand. Exceptions and missing replies go through
// falhaSmp, replies that refuse the request through smpRecusada.
const QStringList kSemSMP = {QStringLiteral("Cancelada"), QStringLiteral("Não aprovada"), QStringLiteral("Recusada")};

// Puts code and text of a provider message on one line; with the separator " - " a code 12 reads
// "Código: 12 - " followed by the message.
QString linhaMensagem(const RetornoMensagem* m, const QString& separador) {
    return QStringLiteral("Código: ") + QString::number(m->Codigo()) + separador + m->Mensagem();
}

// A number as the provider's decimal: its text with the first "," read as the decimal point.
soap::XsdDecimal decimal(TField* f) {
    // Null is answered here with a default decimal, so the parser is not handed an empty text for
    // it.
    if (f->IsNull())
        return soap::XsdDecimal();
    QString t = f->AsString().trimmed();
    const int virgula = t.indexOf(QLatin1Char(','));
    // "1234,56" becomes "1234.56"; a text without a comma goes to the parser as it is.
    if (virgula >= 0)
        t[virgula] = QLatin1Char('.');
    return soap::XsdDecimal::fromXml(t);
}

}  // namespace

// Only the SQL is fixed here; the insert sets the parameters and opens the queries for each load.
// It uses these pointers without a check, so this has to run before the button can be pressed.
void TF_IntegracaoMonitoramentoViagens::criarConsultasApisul() {
    // The carrier and the company are inner joins, so a load without a carrier gives no row at
    // all; the insert relies on that to detect it. Plates lose blanks and hyphens: "ABC-1234" is
    // read as "ABC1234".
    Q_RomaneioApisul = NovaConsulta(
        this, QStringLiteral("Q_RomaneioApisul"),
        {QStringLiteral("select r.sequencial_romaneio, r.codigo_veiculo, r.codigo_motorista,"),
         QStringLiteral("       replace(replace(r.placa_veiculo, ' ', ''), '-', '') placa_veiculo,"),
         QStringLiteral("       nvl(r.status_monitoramento, 0) status_monitoramento,"),
         QStringLiteral("       t.razao_social transportadora_nome, t.cgc transportadora_cnpj,"),
         QStringLiteral("       r.data_saida estimativainicio, e.cgc cnpj_empresa, r.data_saida, r.horario_saida,"),
         QStringLiteral("       r.observacoes, e.uf, r.id_tipo_operacao_transp"),
         QStringLiteral("  from kevra_ven.romaneio r, kevra_fis.empresa e, kevra_ven.transportadora t"),
         QStringLiteral(" where e.codigo_empresa = r.codigo_empresa"),
         QStringLiteral("   and t.sequencial_transportadora = r.sequencial_transportadora"),
         QStringLiteral("   and r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio")});
    // Translates the load's own operation type into the provider's code; it is opened only when
    // the load has a type.
    Q_TipoOPeracaoApisul =
        NovaConsulta(this, QStringLiteral("Q_TipoOPeracaoApisul"),
                     {QStringLiteral("select codigo_integracao_apisullog from kevra_ven.tipo_operacao_transp"),
                      QStringLiteral(" where id_tipo_operacao_transp = :id_tipo_operacao_transp")});
    // One row per plate of the load, tractor first; each with the tractor's fleet type and tracker.
    Q_VeiculoApisul = NovaConsulta(
        this, QStringLiteral("Q_VeiculoApisul"),
        {QStringLiteral("select v.tipo, v.placa, r.codigo_veiculo, e.uf_placa, e.codigo_tipo, tf.descricao tipofrota,"),
         QStringLiteral("       t.cgc transportadora_cnpj, e.rastreador, e.id_fabricante, e.id_tipo_comunicacao"),
         QStringLiteral("  from (select 1 ordem, 'PLACA_VEICULO' tipo,"),
         QStringLiteral("               replace(replace(placa_veiculo, ' ', ''), '-', '') placa, sequencial_romaneio"),
         QStringLiteral("          from kevra_ven.romaneio"), QStringLiteral("        union all"),
         QStringLiteral("        select 2, 'PLACA_CARRETA', replace(replace(placa_carreta, ' ', ''), '-', ''),"),
         QStringLiteral("               sequencial_romaneio from kevra_ven.romaneio"),
         QStringLiteral("        union all"),
         QStringLiteral("        select 3, 'PLACA_CARRETA2', replace(replace(placa_carreta2, ' ', ''), '-', ''),"),
         QStringLiteral("               sequencial_romaneio from kevra_ven.romaneio) v,"),
         QStringLiteral("       kevra_ven.romaneio r, kevra_fro.equipamento e, kevra_fro.tipo_frota tf,"),
         QStringLiteral("       kevra_ven.transportadora t"),
         QStringLiteral(" where v.sequencial_romaneio = r.sequencial_romaneio and v.placa is not null"),
         QStringLiteral("   and e.codigo_equipamento = r.codigo_veiculo and r.codigo_veiculo is not null"),
         QStringLiteral("   and tf.codigo_tipo = e.codigo_tipo"),
         QStringLiteral("   and t.sequencial_transportadora = r.sequencial_transportadora"),
         QStringLiteral("   and r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio"),
         QStringLiteral(" order by v.ordem")});
    // TipoMotorista is 2 for an entity of type 'J' and 1 for anything else, null included. A
    // driver without an employee or entity record gives no row, and the request then goes out
    // without drivers.
    Q_MotoristaApisul = NovaConsulta(
        this, QStringLiteral("Q_MotoristaApisul"),
        {QStringLiteral("select f.nome motorista_nome, en.cpf_cnpj cpf_cnpj_moto,"),
         QStringLiteral("       case when en.tipo_entidade = 'J' then 2 else 1 end TipoMotorista"),
         QStringLiteral("  from kevra_ven.romaneio r, kevra_rh.funcionario f, kevra_ven.entidade en"),
         QStringLiteral(" where f.codigo_funcionario = r.codigo_motorista and en.id_entidade = f.id_entidade"),
         QStringLiteral("   and r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio")});
    // The origin (the company, without loading order) and then one row per delivery place, by
    // loading order descending; street, comma and number of a delivery within 50 characters.
    Q_LocalEntregaApisul = NovaConsulta(
        this, QStringLiteral("Q_LocalEntregaApisul"),
        {QStringLiteral("select * from ("),
         QStringLiteral("select e.codigo_empresa CODIGO_CLIENTE, e.razao_social NOME_FANTASIA, e.endereco ENDERECO,"),
         QStringLiteral(
             "       e.numero NUMERO, e.cidade MUNICIPIO, null BAIRRO, e.uf ESTADO, e.cep CEP, null LATITUDE,"),
         QStringLiteral("       null LONGITUDE, null CNPJ, null CODIGO_MUNICIPIO_IBGE, null VALOR,"),
         QStringLiteral("       'DEMAIS PERCURSOS' PROJETO, 'DIVERSOS' TIPO_CARGA, null ORDEM_CARREGAMENTO"),
         QStringLiteral("  from kevra_fis.empresa e where e.codigo_empresa = :codigo_empresa"),
         QStringLiteral("union all"),
         QStringLiteral("select g.codigo_cliente, g.nome_fantasia,"),
         QStringLiteral("       case when length(trim(g.rua)) + length(',' || trim(g.numero)) > 50"),
         QStringLiteral(
             "            then substr(trim(g.rua), 1, length(substr(trim(g.rua), 1, 49)) - length(trim(g.numero)))"),
         QStringLiteral("                 || trim(',' || g.numero)"),
         QStringLiteral("            else trim(g.rua) || trim(',' || g.numero) end,"),
         QStringLiteral("       g.numero, g.municipio, g.bairro, g.estado, g.cep, g.latitude, g.longitude, g.cnpj,"),
         QStringLiteral(
             "       g.codigo_municipio_ibge, sum(g.valor), 'DEMAIS PERCURSOS', 'DIVERSOS', g.ordem_carregamento"),
         QStringLiteral("  from (select c.codigo_cliente,"),
         QStringLiteral(
             "               substr(replace(replace(replace(c.razao_social, 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O'), 1, 60)"),
         QStringLiteral("                 nome_fantasia,"),
         QStringLiteral("               replace(replace(replace(nvl(le.endereco, c.endereco), 'Ç', 'C'), 'Ã', 'A'), "
                        "'Õ', 'O') rua,"),
         QStringLiteral("               nvl(le.numero, c.numero) numero, substr(cid.descricao, 1, 30) municipio,"),
         QStringLiteral("               substr(nvl(le.bairro, c.bairro), 1, 30) bairro, nvl(le.uf, c.uf) estado,"),
         QStringLiteral("               kevra.so_numero(nvl(le.cep, c.cep)) cep,"),
         QStringLiteral("               substr(nvl(le.latitude, c.latitude), 1, 10) latitude,"),
         QStringLiteral("               substr(nvl(le.longitude, c.longitude), 1, 10) longitude,"),
         QStringLiteral(
             "               substr(replace(replace(replace(c.cgc, '.', ''), '/', ''), '-', ''), 1, 14) cnpj,"),
         QStringLiteral("               cid.codigo_municipio_ibge,"),
         QStringLiteral("               (select sum(nvl(n.valor_total, 0)) from kevra_mat.nota_saida n"),
         QStringLiteral("                 where n.sequencial_pedido = p.sequencial_pedido) valor,"),
         QStringLiteral("               p.ordem_carregamento"),
         QStringLiteral("          from kevra_ven.pedido p"),
         QStringLiteral("          join kevra_fin.cliente c on c.codigo_cliente = nvl(p.codigo_cliente_remessa, "
                        "p.codigo_cliente)"),
         QStringLiteral("          left join kevra_fin.local_entrega le on le.sequencial_local_entrega = "
                        "p.sequencial_local_entrega"),
         QStringLiteral("          left join kevra_fin.cidade cid on cid.id_cidade = nvl(le.id_cidade, c.id_cidade)"),
         QStringLiteral(
             "         where p.codigo_empresa = :codigo_empresa and p.sequencial_romaneio = :sequencial_romaneio"),
         QStringLiteral("           and nvl(p.situacao, 'A') <> 'C'"),
         QStringLiteral("           and upper(nvl(nvl(le.uf, c.uf), ' ')) <> 'EX') g"),
         QStringLiteral(
             " group by g.codigo_cliente, g.nome_fantasia, g.rua, g.numero, g.municipio, g.bairro, g.estado,"),
         QStringLiteral(
             "          g.cep, g.latitude, g.longitude, g.cnpj, g.codigo_municipio_ibge, g.ordem_carregamento"),
         QStringLiteral(") order by ORDEM_CARREGAMENTO desc")});
    // Only the insert hands this HTTPRIO to GetISMP; the look-up and the cancellation pass nullptr
    // and store an empty request in the log. The lambda holds a bare this, so the form must
    // outlive any call made through it.
    HTTPRIO.OnBeforeExecute = [this](const QString& methodName, const QString& request) {
        HTTPRIOBeforeExecute(methodName, request);
    };
}

// The memo is also the source for the log: requestSemToken reads the envelope back from here, so
// this text has to stay complete, parseable XML.
void TF_IntegracaoMonitoramentoViagens::HTTPRIOBeforeExecute(const QString&, const QString& SOAPRequest) {
    mmRequest->setText(SOAPRequest);
}

// Gives one of three results: nothing stored (texto empty), a text that cannot be used (texto and
// barra only), or a usable pair with valido set. "1234/2024" yields numero 1234, ano 2024 and
// valido true. Callers choose their reaction from these fields and do not parse the text again.
TF_IntegracaoMonitoramentoViagens::SmpRomaneio TF_IntegracaoMonitoramentoViagens::lerSmpRomaneio() {
    // The dispatch has the console row open; a handler run on its own opens it itself.
    if (!Q_ParametrosIntegracao->Active())
        reabrirConsole(vIdApi, QStringLiteral("SMP"));
    // Closed and reopened on each call, so the answer reflects what an earlier insert or
    // cancellation wrote to the row and not a result set left open before it.
    Q_ValidaStatusRomaneio->Close();
    Q_ValidaStatusRomaneio->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
    Q_ValidaStatusRomaneio->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
    Q_ValidaStatusRomaneio->Open();
    SmpRomaneio smp;
    TField* f = Q_ValidaStatusRomaneio->FieldByName(QStringLiteral("id_integracao_apisul"));
    // A null and a blank column both count as "no SMP", which leaves the load open for an insert.
    if (f->IsNull() || f->AsString().trimmed().isEmpty())
        return smp;
    smp.texto = f->AsString().trimmed();
    // Kept apart from valido so that smpInvalida can tell a damaged number/year from a text that
    // never had that shape.
    smp.barra = smp.texto.contains(QLatin1Char('/'));
    // At most nine digits keep the number inside an int, so toInt cannot overflow; at most four
    // keep the year inside the qint16 that the look-up and the cancellation cast it to.
    static const QRegularExpression formato(QStringLiteral(R"(^(\d{1,9})/(\d{1,4})$)"));
    const QRegularExpressionMatch m = formato.match(smp.texto);
    if (m.hasMatch() && m.captured(2).toInt() <= 32767) {
        smp.numero = m.captured(1).toInt();
        smp.ano = m.captured(2).toInt();
        smp.valido = true;
    }
    return smp;
}

// A number and year that are not digits cannot go into the service's numeric fields.
bool TF_IntegracaoMonitoramentoViagens::smpInvalida(const SmpRomaneio& smp) {
    // Only a text with a slash is reported as malformed: "ABC/2024" is, while "123" or an empty
    // text returns false here and is left to the caller's own check.
    if (!smp.barra || smp.valido)
        return false;
    exibirLog(QStringLiteral("SMP do romaneio em formato inválido: \"") + smp.texto +
                  QStringLiteral("\" (esperado número/ano). Verifique o romaneio ") + romaneio() + QLatin1Char('.'),
              clRed);
    return true;
}

// Writes status and SMP text in one statement, so that the two cannot drift apart. A null QString
// clears the column, which is what lets the load be sent again; the test is isNull, so an empty
// but non-null string would be stored as a value. The callers pass status 7 with a new SMP and 0
// with a cleared one.
void TF_IntegracaoMonitoramentoViagens::smpRomaneio(const QString& status, const QString& smp) {
    auto q = NovaConsulta({QStringLiteral("update kevra_ven.romaneio set status_monitoramento = :status,"),
                           QStringLiteral("       id_integracao_apisul = :id_integracao_apisul"),
                           QStringLiteral(" where sequencial_romaneio = :sequencial_romaneio")});
    q->ParamByName(QStringLiteral("status"))->SetAsString(status);
    if (smp.isNull())
        q->ParamByName(QStringLiteral("id_integracao_apisul"))->Clear();
    else
        q->ParamByName(QStringLiteral("id_integracao_apisul"))->SetAsString(smp);
    q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
    q->ExecSQL();
}

// Returns the last request for the log with the token's text blanked. An empty memo, as after a
// failure before the call, gives an empty text.
QString TF_IntegracaoMonitoramentoViagens::requestSemToken() const {
    const QString texto = mmRequest->Text();
    if (texto.isEmpty())
        return texto;
    try {
        xml::Document doc = xml::Document::fromString(texto);
        // The token is looked for as a direct child of the first element inside Body. If the
        // request's structure changes, this path has to change with it, or the blanking no longer
        // finds its target.
        const xml::Element body = doc.root().firstChild(QStringLiteral("Body"));
        xml::Element token = body.firstChild().firstChild(QStringLiteral("token"));
        if (token)
            token.setText(QString());
        return QString::fromUtf8(doc.toBytes("utf-8", true));
    } catch (const xml::EXmlError&) {
        return QString();  // never store a copy the token could not be taken out of
    }
}

// Takes the resource name and the API id from Q_ParametrosIntegracao, so that query must be open.
// lerSmpRomaneio and tokenConsole both see to it, and each handler runs them before it logs.
void TF_IntegracaoMonitoramentoViagens::logSmp(int status, const QString& envio, const QString& retorno,
                                               const QString& operacao) {
    GravarLogIntegracao(campo(Q_ParametrosIntegracao, "nome_recurso"), 0,
                        Q_ParametrosIntegracao->FieldByName(QStringLiteral("id_integracao_api"))->AsFloat(), status,
                        romaneio(), envio, retorno, operacao);
}

// Gate for the look-up and the cancellation: true only when a number and a year were parsed. It
// shows the reason itself, red for a malformed text and blue for a load not sent yet, so callers
// just return.
bool TF_IntegracaoMonitoramentoViagens::smpParaChamada(const SmpRomaneio& smp) {
    if (smpInvalida(smp))
        return false;
    if (!smp.valido) {
        exibirLog(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), clBlue);
        return false;
    }
    return true;
}

// Joins the lines of the return memo into one text, which the log stores as the reply. Whatever
// the memo still holds from earlier steps goes along with it.
QString TF_IntegracaoMonitoramentoViagens::progresso() const {
    return memoRetorno->Lines().join(QLatin1Char('\n'));
}

// linhaNoLog decides what the log keeps as the reply: just this line, as for exceptions, or the
// whole return memo, as for a missing reply. It does not abort; whether to go on is left to the
// caller.
void TF_IntegracaoMonitoramentoViagens::falhaSmp(int status, const QString& linha, const QString& envio,
                                                 const QString& operacao, bool linhaNoLog) {
    exibirLog(linha, clRed);
    logSmp(status, envio, linhaNoLog ? linha : progresso(), operacao);
}

// True means refused and already shown and logged, so the caller only has to return. It takes a
// reference, which is why each caller deals with a null reply first. A refusal is logged as 400
// even though the call itself went through.
bool TF_IntegracaoMonitoramentoViagens::smpRecusada(const RetornoModelo& retorno, const QString& envio,
                                                    const QString& operacao) {
    if (retorno.TransacaoOk())
        return false;
    for (const RetornoMensagem* m : retorno.MensagensErro())
        exibirLog(linhaMensagem(m, QStringLiteral(" - Mensagem: ")), clRed);
    logSmp(400, envio, progresso(), operacao);
    return true;
}

// An empty token is sent as 0. Any other text must be a whole number, since StrToInt throws
// otherwise; during an insert that exception ends in the handler's own catch and is logged there.
int TF_IntegracaoMonitoramentoViagens::tokenConsole() {
    if (!Q_ParametrosIntegracao->Active())
        reabrirConsole(vIdApi, QStringLiteral("SMP"));
    const QString t = campo(Q_ParametrosIntegracao, "token");
    return t.isEmpty() ? 0 : StrToInt(t);
}

// Builds the whole SMP in memory, sends it in one call and touches the load's row only after the
// provider has accepted it and returned a number and year. A problem found while building
// therefore leaves the load unchanged.
void TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick(TObject*) {
    const SmpRomaneio atual = lerSmpRomaneio();
    // Tests the raw text and not valido, so a malformed stored value also blocks a second
    // registration instead of being overwritten.
    if (!atual.texto.isEmpty()) {
        exibirLog(QStringLiteral("Romaneio já possui SMP"), clGreen);
        return;
    }
    const QString operacao = QStringLiteral("InsereSMP");
    // Without this, a failure before the call would be logged with the envelope of the previous
    // insert.
    mmRequest->Clear();
    try {
        exibirLog(QStringLiteral("Enviando Romaneio:") + romaneio(), clBlack);
        token = tokenConsole();
        Q_RomaneioApisul->Close();
        Q_RomaneioApisul->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
        Q_RomaneioApisul->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
        Q_RomaneioApisul->Open();
        TField* dataSaida = Q_RomaneioApisul->FieldByName(QStringLiteral("data_saida"));
        // No row means the join found no carrier or company, and a null date leaves the trip
        // without a start; both are reported with one message through the catch at the end.
        if (Q_RomaneioApisul->IsEmpty() || dataSaida->IsNull())
            throw Exception(QStringLiteral("Romaneio %1 sem transportadora ou sem data de saída").arg(romaneio()));
        TField* horario = Q_RomaneioApisul->FieldByName(QStringLiteral("horario_saida"));
        const QDate dia = DateTimeToQDateTime(dataSaida->AsDateTime()).date();
        // Date and time of departure come from two columns. A missing time counts as midnight, so
        // the trip then starts at 00:00 of data_saida.
        const QTime hora = horario->IsNull() ? QTime(0, 0) : DateTimeToQDateTime(horario->AsDateTime()).time();
        // Rebuilt from hour, minute and second to drop the milliseconds: 14:30:45.250 becomes
        // 14:30:45.
        const QTime segundos(hora.hour(), hora.minute(), hora.second());

        SMPModeloIntegracao smp;
        smp.setDataInicioViagem(soap::XsdDateTime(dia, segundos));
        // Stays 0 in three cases: the load has no operation type, the type is not found, or its
        // provider code is blank. A code that is not a number throws and ends the insert.
        int tipoOperacao = 0;
        TField* idTipo = Q_RomaneioApisul->FieldByName(QStringLiteral("id_tipo_operacao_transp"));
        if (!idTipo->IsNull()) {
            Q_TipoOPeracaoApisul->Close();
            Q_TipoOPeracaoApisul->ParamByName(QStringLiteral("id_tipo_operacao_transp"))->SetAsFloat(idTipo->AsFloat());
            Q_TipoOPeracaoApisul->Open();
            const QString codigo = Q_TipoOPeracaoApisul->IsEmpty()
                                       ? QString()
                                       : campo(Q_TipoOPeracaoApisul, "codigo_integracao_apisullog").trimmed();
            tipoOperacao = codigo.isEmpty() ? 0 : StrToInt(codigo);
        }
        smp.setIdTipoOperacao(qint16(tipoOperacao));
        // Q_Parametros is read here without being opened, so it must already be open when the
        // handler runs.
        smp.setCNPJEmbarcador(campo(Q_Parametros, "cnpj_embarcador_apisullog"));
        smp.setCNPJTransportadora(campo(Q_RomaneioApisul, "transportadora_cnpj"));
        smp.setObservacao(campo(Q_RomaneioApisul, "observacoes"));

        // The three list queries share the same two parameters. Closing first makes each one run
        // again for the current load.
        auto abrir = [this](TQuery* q) {
            q->Close();
            q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
            q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
            q->Open();
        };
        abrir(Q_VeiculoApisul);
        // With no rows the list is left unset and not filled with an empty one; drivers and points
        // follow the same pattern.
        if (!Q_VeiculoApisul->IsEmpty()) {
            std::vector<std::unique_ptr<VeiculoModeloIntegracao>> veiculos;
            for (Q_VeiculoApisul->First(); !Q_VeiculoApisul->Eof(); Q_VeiculoApisul->Next()) {
                auto v = std::make_unique<VeiculoModeloIntegracao>();
                const QString tipo = campo(Q_VeiculoApisul, "tipo");
                v->setEmitenteCNPJ(campo(Q_VeiculoApisul, "transportadora_cnpj"));
                // The tag comes from the query's union, not from the vehicle record: 1 for the
                // tractor's plate, 2 for either trailer plate.
                v->setIdTipoClassificacao(tipo == QLatin1String("PLACA_VEICULO") ? 1 : 2);
                v->setTipoVeiculo(campo(Q_VeiculoApisul, "tipofrota"));
                v->setIdPerfil(1);
                v->setIdTipoFaturamento(2);
                v->setPlaca(campo(Q_VeiculoApisul, "placa"));
                v->setAutonomo(true);
                // The query repeats the tractor's tracker on each plate's row, since it joins the
                // equipment through codigo_veiculo. Without this test the trailers would be sent
                // with the same tracker as the tractor.
                if (tipo == QLatin1String("PLACA_VEICULO")) {
                    auto r = std::make_unique<RastreadorModeloIntegracao>();
                    r->setIdFabricante(Q_VeiculoApisul->FieldByName(QStringLiteral("id_fabricante"))->AsInteger());
                    r->setEmitenteCNPJ(campo(Q_VeiculoApisul, "transportadora_cnpj"));
                    r->setNumero(campo(Q_VeiculoApisul, "rastreador"));
                    const int comunicacao =
                        Q_VeiculoApisul->FieldByName(QStringLiteral("id_tipo_comunicacao"))->AsInteger();
                    // The provider's field is one unsigned byte, and the cast below would turn 256
                    // into 0 without a sound. The exception stops the insert before anything is
                    // sent; a null column reads as 0 and passes.
                    if (comunicacao < 0 || comunicacao > 255)
                        throw EConvertError(
                            QStringLiteral("Tipo de comunicação do rastreador fora de 0 a 255: %1").arg(comunicacao));
                    r->setIdTipoComunicacao(quint8(comunicacao));
                    std::vector<std::unique_ptr<RastreadorModeloIntegracao>> rastreadores;
                    // The object moves into the vector and the vector into the vehicle, which then
                    // owns it. A unique_ptr cannot be copied, so a braced initializer list would
                    // not compile here.
                    rastreadores.push_back(std::move(r));
                    v->setRastreadores(std::move(rastreadores));
                }
                veiculos.push_back(std::move(v));
            }
            smp.setVeiculos(std::move(veiculos));
        }
        abrir(Q_MotoristaApisul);
        if (!Q_MotoristaApisul->IsEmpty()) {
            std::vector<std::unique_ptr<MotoristaModeloIntegracao>> motoristas;
            for (Q_MotoristaApisul->First(); !Q_MotoristaApisul->Eof(); Q_MotoristaApisul->Next()) {
                auto m = std::make_unique<MotoristaModeloIntegracao>();
                m->setNome(campo(Q_MotoristaApisul, "motorista_nome"));
                // Fixed at 1 for each driver. The query's TipoMotorista is, despite its name, the
                // document type and goes into setIdTipoDocumento below.
                m->setIdTipoMotorista(1);
                m->setNumeroDocumento(campo(Q_MotoristaApisul, "cpf_cnpj_moto"));
                m->setIdTipoDocumento(
                    qint16(Q_MotoristaApisul->FieldByName(QStringLiteral("TipoMotorista"))->AsInteger()));
                motoristas.push_back(std::move(m));
            }
            smp.setMotoristas(std::move(motoristas));
        }
        // Row order matters from here on. The origin has a null loading order, and Oracle puts
        // nulls first in a descending sort, which brings the company's row to the front.
        abrir(Q_LocalEntregaApisul);
        if (!Q_LocalEntregaApisul->IsEmpty()) {
            std::vector<std::unique_ptr<SMPPontoModeloIntegracao>> pontos;
            // The origin is recognised by position and not by a column: the first row becomes
            // point type 1 without cargo, later rows type 2 with one. A change to the query's
            // ordering changes what is sent as the origin.
            bool origem = true;
            for (Q_LocalEntregaApisul->First(); !Q_LocalEntregaApisul->Eof(); Q_LocalEntregaApisul->Next()) {
                auto p = std::make_unique<SMPPontoModeloIntegracao>();
                const QString nome = campo(Q_LocalEntregaApisul, "NOME_FANTASIA");
                p->setIdentificador(campo(Q_LocalEntregaApisul, "CODIGO_CLIENTE") + QStringLiteral(" - ") + nome);
                p->setApelido(nome);
                // The origin's street and number come apart; a delivery's street already ends
                // with "," and its number.
                QString endereco = campo(Q_LocalEntregaApisul, "ENDERECO").trimmed();
                // The query has already shortened long delivery streets: with 60 characters and
                // number 123 it keeps 49 - 3 = 46 characters and appends ",123", which makes 50.
                // Appending the number again for a delivery would break that limit.
                const QString numero = campo(Q_LocalEntregaApisul, "NUMERO").trimmed();
                if (origem && !numero.isEmpty())
                    endereco += QStringLiteral(", ") + numero;
                p->setEndereco(endereco);
                p->setCidade(campo(Q_LocalEntregaApisul, "MUNICIPIO"));
                p->setEstado(campo(Q_LocalEntregaApisul, "ESTADO"));
                p->setPais(QStringLiteral("BR"));
                p->setCEP(campo(Q_LocalEntregaApisul, "CEP"));
                p->setTempoPermanencia(1);
                p->setIdTipoPontoSMP(origem ? 1 : 2);
                // Only deliveries carry cargo; the origin's row has a null VALOR and goes out as a
                // bare point.
                if (!origem) {
                    auto carga = std::make_unique<SMPPontoCargaModeloIntegracao>();
                    carga->setProjeto(campo(Q_LocalEntregaApisul, "PROJETO"));
                    carga->setTipoCarga(campo(Q_LocalEntregaApisul, "TIPO_CARGA"));
                    // VALOR sums the outgoing invoices of the orders grouped into this place. It
                    // is null when none of them has an invoice, and decimal() then sends its
                    // default value.
                    carga->setValorCarga(decimal(Q_LocalEntregaApisul->FieldByName(QStringLiteral("VALOR"))));
                    std::vector<std::unique_ptr<SMPPontoCargaModeloIntegracao>> cargas;
                    cargas.push_back(std::move(carga));
                    p->setCargas(std::move(cargas));
                }
                origem = false;
                pontos.push_back(std::move(p));
            }
            smp.setPontos(std::move(pontos));
        }

        std::unique_ptr<RetornoInsereSMP> retorno;
        // This inner try separates a failed call from the other errors: it logs the failure and
        // then aborts, so the caller's sequence stops too. The EAbort passes through the outer
        // handler unlogged, which avoids a second entry.
        try {
            // Passing HTTPRIO makes its before-execute event copy the envelope into mmRequest,
            // from where the log entries below take it.
            retorno = GetISMP(false, QString(), &HTTPRIO)->InsereSMP(token, &smp);
        } catch (const Exception& e) {
            falhaSmp(500, QStringLiteral("Erro: ") + e.Message, requestSemToken(), operacao, true);
            Abort();
        }
        if (!retorno)
            throw Exception(QStringLiteral("O serviço SMP não devolveu resposta ao InsereSMP"));
        if (smpRecusada(*retorno, requestSemToken(), operacao))
            return;
        // An accepted SMP is only of use with its number and year: without them nothing can be
        // looked up or cancelled later.
        if (!retorno->NumeroSMP_Specified() || !retorno->AnoSMP_Specified() || retorno->NumeroSMP() <= 0)
            throw Exception(QStringLiteral("O serviço SMP aceitou o romaneio sem informar o número e o ano da SMP"));
        const QString numero = QString::number(retorno->NumeroSMP());
        const QString ano = QString::number(retorno->AnoSMP());
        for (const RetornoMensagem* m : retorno->MensagensSucesso())
            exibirLog(linhaMensagem(m, QStringLiteral(" - ")), clGreen);
        // Stored in the form lerSmpRomaneio parses: number 1234 and year 2024 become "1234/2024".
        // From here on a new insert is refused until the look-up or the cancellation clears the
        // text.
        smpRomaneio(QStringLiteral("7"), numero + QLatin1Char('/') + ano);
        for (const RetornoMensagem* m : retorno->MensagensAviso())
            exibirLog(linhaMensagem(m, QStringLiteral(" - ")), clBlue);
        exibirLog(QStringLiteral("SMP Inserido"), clGreen);
        vViagemFaturada = true;
        // Logged last, so that the memo text taken as the reply can include the messages shown
        // above.
        logSmp(200, requestSemToken(), progresso(), operacao);
    } catch (const EAbort&) {
        // EAbort derives from Exception, so this handler must stand before the general one;
        // otherwise the silent abort would be logged as another error.
        throw;
    } catch (const Exception& e) {
        // Unlike a failed service call, an error caught here is shown and logged without an abort,
        // and the handler returns normally.
        falhaSmp(500, QStringLiteral("Erro: ") + e.Message, requestSemToken(), operacao, true);
    }
}

// Asks the provider for the current status of the stored SMP and releases the load when that
// status means the registration no longer counts. Nothing is written to the load otherwise.
void TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick(TObject*) {
    const SmpRomaneio atual = lerSmpRomaneio();
    if (!smpParaChamada(atual))
        return;
    const QString operacao = QStringLiteral("BuscaSMP");
    exibirLog(QStringLiteral("Iniciando Busca Romaneio:") + romaneio(), clBlack);
    token = tokenConsole();
    BuscaSMPModeloIntegracao busca;
    busca.setNumeroSMP(atual.numero);
    busca.setAnoSMP(qint16(atual.ano));
    std::unique_ptr<RetornoBuscaSMP> retorno;
    try {
        retorno = GetISMP(false, QString(), nullptr)->BuscaSMP(token, &busca);
    } catch (const Exception& e) {
        falhaSmp(500, QStringLiteral("Erro: ") + e.Message, QString(), operacao, true);
        Abort();
    }
    // A missing reply, or a success without the SMP in it, counts as a failure. A refusal is left
    // to smpRecusada so that its messages are shown. After both checks retorno->SMP() cannot be
    // null.
    if (!retorno || (retorno->TransacaoOk() && !retorno->SMP())) {
        falhaSmp(500, QStringLiteral("Erro: o serviço SMP não devolveu a SMP ") + atual.texto, QString(), operacao,
                 false);
        return;
    }
    if (smpRecusada(*retorno, QString(), operacao))
        return;
    const QString status = retorno->SMP()->Status();
    exibirLog(status, clGreen);
    // The comparison is exact, accents and case included. For these statuses the text is cleared
    // and the status set to 0, so the load can be sent again; any other status is only displayed
    // and logged.
    if (kSemSMP.contains(status)) {
        exibirLog(QStringLiteral("Executando update para reutilização do SMP"), clBlue);
        smpRomaneio(QStringLiteral("0"), QString());
        exibirLog(QStringLiteral("Update concluído"), clGreen);
    }
    logSmp(200, QString(), progresso(), operacao);
}

// Asks the provider to cancel the stored SMP and, once it confirms, frees the load for a new
// insert. It needs the same valid number and year as the look-up.
void TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick(TObject*) {
    token = tokenConsole();
    const SmpRomaneio atual = lerSmpRomaneio();
    if (!smpParaChamada(atual))
        return;
    const QString operacao = QStringLiteral("CancelamentoSMP");
    exibirLog(QStringLiteral("Cancelando Romaneio:") + romaneio(), clBlack);
    CancelaSMPModeloIntegracao cancela;
    cancela.setNumeroSMP(atual.numero);
    cancela.setAnoSMP(qint16(atual.ano));
    std::unique_ptr<RetornoCancelaSMP> retorno;
    try {
        retorno = GetISMP(false, QString(), nullptr)->CancelaSMP(token, &cancela);
    } catch (const Exception& e) {
        falhaSmp(400, QStringLiteral("Erro: ") + e.Message, QString(), operacao, true);
        Abort();
    }
    // Must come before smpRecusada, which dereferences the reply.
    if (!retorno) {
        falhaSmp(400, QStringLiteral("Erro: o serviço SMP não respondeu ao cancelamento da SMP ") + atual.texto,
                 QString(), operacao, false);
        return;
    }
    if (smpRecusada(*retorno, QString(), operacao))
        return;
    // Acceptance of the request is not enough to release the load; the reply has to say that the
    // SMP is cancelled. Clearing the text earlier would lose the number of a registration still
    // active at the provider.
    if (retorno->SMPCancelada()) {
        smpRomaneio(QStringLiteral("0"), QString());
        logSmp(200, QString(), progresso(), operacao);
        exibirLog(QStringLiteral("Cancelamento SMP Concluído"), clGreen);
    }
}
