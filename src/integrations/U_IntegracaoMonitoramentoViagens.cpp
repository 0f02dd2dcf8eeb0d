/*
 * Drives the trip-monitoring form, which sends, resolves or cancels one romaneio at the outside
 * service that the company's sales parameters choose by a layout letter. Showing the form reads
 * those parameters, which give the API account, and then the romaneio. A button click runs an
 * operation that checks the romaneio's state, authenticates, and hands over to the steps of that
 * layout. The steps share one REST client, request and response. They also leave status, resource,
 * identifier and JSON texts in member fields, from which the failure handler writes the
 * integration log.
 */
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "platform/rtl/DateTimeISO.h"
#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "integrations/IProgressoCentroGerenciador.h"
#include "shared/InstallationSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"
#include "integrations/U_IntegracaoMonitoramentoViagens_Comum.h"

using net::TRESTRequestMethod;
using Json = nlohmann::ordered_json;

// Points at the form built last. The destructor clears it only while it still points at the form
// being destroyed, so with two forms alive the end of the older one leaves the newer one
// reachable.
TF_IntegracaoMonitoramentoViagens* F_IntegracaoMonitoramentoViagens = nullptr;

namespace {

// handlerFalhou blanks a message equal to this text, ignoring case, because the step that called
// Abort() has already put its own reason on the log.
const QString kAbortado = QStringLiteral("Operation aborted");
// FormShow builds the full caption from this base each time, so showing the form again replaces
// the service name instead of adding a second one.
const QString kCaption = QStringLiteral("Integração Monioramento de Viagem");

// Gives a JSON value as plain text. Strings need their own branch because dump() would keep the
// quotes; numbers and booleans come out in their JSON spelling, such as 12 or true.
QString texto(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // dump() would spell null as the word "null", which buscarCampo would take for a value that
    // was found.
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

// The field search of the replies: the first member of that name, depth first, walking into
// objects and into the first element of arrays; an empty value lets the walk go on. An empty
// array, or one whose first element is no object, anywhere in the walk empties the whole answer.
enum class Busca { Segue, Achou, Vazia };

// Achou and Vazia are handed up through each level and end the whole walk, while Segue sends the
// parent on to its next member. Searching id in {"a":{"id":""},"b":[{"id":7}]} finds an empty text
// in a, goes on, and answers "7" from the first element of b.
Busca buscarCampo(const Json& object, const QString& nome, QString& achado) {
    // The ordered JSON type keeps members as the reply wrote them, so "first" means first in the
    // text and not first by name.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const Json& valor = it.value();
        // Objects and arrays are tested before the name, so a member that has the wanted name but
        // holds an object is only searched inside and never returned itself.
        if (valor.is_object()) {
            if (const Busca b = buscarCampo(valor, nome, achado); b != Busca::Segue)
                return b;
        } else if (valor.is_array()) {
            // Position matters here: {"erros":[],"id":5} gives no answer for id, while
            // {"id":5,"erros":[]} gives "5", because the match comes before the empty array is
            // reached.
            if (valor.empty() || !valor[0].is_object())
                return Busca::Vazia;
            if (const Busca b = buscarCampo(valor[0], nome, achado); b != Busca::Segue)
                return b;
        } else if (QString::fromStdString(it.key()).trimmed().compare(nome, Qt::CaseInsensitive) == 0) {
            achado = texto(valor);
            if (!achado.isEmpty())
                return Busca::Achou;
            // Leaves this object only. Its remaining members are not visited, and the search
            // resumes with the next member of the object around it.
            break;
        }
    }
    return Busca::Segue;
}

}  // namespace

// Builds the controls, wires the events and prepares the queries without opening them. FormShow
// reads vCodigoEmpresa and vSequencialRomaneio, so both must be set before the form appears.
TF_IntegracaoMonitoramentoViagens::TF_IntegracaoMonitoramentoViagens(TComponent* AOwner) : TForm(AOwner) {
    Name = QStringLiteral("F_IntegracaoMonitoramentoViagens");
    F_IntegracaoMonitoramentoViagens = this;
    setCaption(kCaption);
    Position = poScreenCenter;
    setColor(clWhite);
    setClientSize(809, 468);

    // The last argument marks a label that shows data: it gets bold navy text and starts with an
    // empty caption, which CarregaDadosRomaneio fills.
    auto label = [this](const char* nome, const QString& caption, int left, int top, int width, bool valor) {
        auto* l = new TLabel(this, this);
        l->Name = QString::fromLatin1(nome);
        l->setCaption(caption);
        l->setBounds(left, top, width, 16);
        if (valor) {
            l->setFontBold(true);
            l->setFontColor(clNavy);
        }
        return l;
    };
    lblRomaneio = label("lblRomaneio", QStringLiteral("Romaneio:"), 8, 10, 70, false);
    lblRomaneioValor = label("lblRomaneioValor", QString(), 80, 10, 100, true);
    lblTransportador = label("lblTransportador", QStringLiteral("Transportador:"), 190, 10, 90, false);
    lblCodigoTransportador = label("lblCodigoTransportador", QString(), 282, 10, 60, true);
    lblNomeTransportador = label("lblNomeTransportador", QString(), 346, 10, 300, true);
    lblPlaca = label("lblPlaca", QStringLiteral("Placa:"), 660, 10, 40, false);
    lblPlacaValor = label("lblPlacaValor", QString(), 702, 10, 100, true);

    gbProgresso = new TGroupBox(this, this);
    gbProgresso->Name = QStringLiteral("gbProgresso");
    gbProgresso->setCaption(QStringLiteral(" Progresso "));
    gbProgresso->setBounds(8, 34, 793, 370);
    memoRetorno = new TRichEdit(this, gbProgresso);
    memoRetorno->Name = QStringLiteral("memoRetorno");
    memoRetorno->setBounds(8, 18, 777, 344);
    memoRetorno->setReadOnly(true);
    memoRetorno->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // This hidden memo starts at the same corner as memoRetorno, so showing it without moving it
    // would put it over the log lines.
    mmRequest = new TMemo(this, gbProgresso);
    mmRequest->Name = QStringLiteral("mmRequest");
    mmRequest->setBounds(8, 18, 200, 100);
    mmRequest->setVisible(false);

    pnlOperacoes = new TPanel(this, this);
    pnlOperacoes->Name = QStringLiteral("pnlOperacoes");
    pnlOperacoes->setCaption(QStringLiteral("Operações"));
    pnlOperacoes->setBounds(8, 410, 793, 50);
    // The running left edge is captured by reference and moves on only for visible buttons: 75 of
    // width plus a gap of 6. The three visible ones land at 8, 89 and 170, and the hidden ones all
    // share 251, so showing several of them needs new positions.
    int left = 8;
    auto botao = [this, &left](const char* nome, const QString& caption, bool visivel) {
        auto* b = new TButton(this, pnlOperacoes);
        b->Name = QString::fromLatin1(nome);
        b->setCaption(caption);
        b->setBounds(left, 12, 75, 27);
        b->setVisible(visivel);
        if (visivel)
            left += 81;
        return b;
    };
    btn_Envia = botao("btn_Envia", QStringLiteral("Envia"), true);
    btnCorrige = botao("btnCorrige", QStringLiteral("Resolve"), true);
    btnCancela = botao("btnCancela", QStringLiteral("Cancela"), true);
    btnEnviaCarga = botao("btnEnviaCarga", QStringLiteral("Envia Carga"), false);
    btnEnviaPedidos = botao("btnEnviaPedidos", QStringLiteral("Envia Pedidos"), false);
    btnProcessaRetorno = botao("btnProcessaRetorno", QStringLiteral("Processa Retorno"), false);
    btnCancelaRota = botao("btnCancelaRota", QStringLiteral("Cancelar Rotas"), false);
    // Layout "A" works through the click handlers of these three hidden buttons. The operations
    // call them directly and pass the button as sender, so the buttons must exist although nobody
    // can press them.
    btnApisulEnvia = botao("btnApisulEnvia", QStringLiteral("Envia Apisul"), false);
    btnApisulCancela = botao("btnApisulCancela", QStringLiteral("Cancela Apisul"), false);
    btnApisulBusca = botao("btnApisulBusca", QStringLiteral("Busca Apisul"), false);
    // Shown as a form, it loads its company and romaneio as it appears.
    OnShow = [this](TObject* sender) { FormShow(sender); };
    btn_Envia->OnClick = [this](TObject* sender) { btn_EnviaClick(sender); };
    btnCorrige->OnClick = [this](TObject* sender) { btnCorrigeClick(sender); };
    btnCancela->OnClick = [this](TObject* sender) { btnCancelaClick(sender); };
    btnEnviaCarga->OnClick = [this](TObject* sender) { btnEnviaCargaClick(sender); };
    btnEnviaPedidos->OnClick = [this](TObject* sender) { btnEnviaPedidosClick(sender); };
    btnProcessaRetorno->OnClick = [this](TObject* sender) { btnProcessaRetornoClick(sender); };
    btnCancelaRota->OnClick = [this](TObject* sender) { btnCancelaRotaClick(sender); };

    // The whole form shares this client, request and response, so a new call overwrites the
    // previous answer. What must outlive a call has to be copied out first, as Autenticacao does
    // with status and content.
    RESTRequest1.Client = &RESTClient1;
    RESTRequest1.Response = &RESTResponse1;
    OAuth2Authenticator1.TokenType = net::TOAuth2TokenType::ttBEARER;

    // Holds the layout letter and, in one column per service, the id of its API account. An
    // account column left null makes ValidaParametrizacao refuse layouts "P", "T" and "X".
    Q_Parametros = NovaConsulta(
        this, QStringLiteral("Q_Parametros"),
        {QStringLiteral("select layout_integracao, id_api_carga_pathfind, id_api_carga_trafegus, codigo_pgr_padrao, "
                        "frete_padrao,"),
         QStringLiteral(
             "       id_api_ravex, id_empresa_ravex, id_embarcador_ravex, id_api_apisul, cnpj_embarcador_apisullog"),
         QStringLiteral("  from kevra_ven.parametros where codigo_empresa = :codigo_empresa")});
    // Gives one row per pedido, with the romaneio's own columns repeated on each, so the labels
    // can be read from the first row. The inner joins mean that a romaneio without orders or
    // without a known vehicle gives no rows at all. A null status becomes '0', the value that the
    // button rules treat as not sent.
    Q_Romaneio = NovaConsulta(
        this, QStringLiteral("Q_Romaneio"),
        {QStringLiteral("select nvl(r.id_viagem_trafegus, '0') id_viagem_trafegus, nvl(p.rota_monitoramento_id, 0) "
                        "rota_monitoramento_id,"),
         QStringLiteral("       lpad(p.sequencial_pedido, 15, '0') sequencial_pedido, nvl(r.status_monitoramento, '0') "
                        "status_monitoramento,"),
         QStringLiteral(
             "       r.sequencial_romaneio, decode(p.rota_monitoramento_id, null, 1, 0) rota_monitoramento_pendente,"),
         QStringLiteral(
             "       r.codigo_veiculo, r.codigo_motorista, replace(r.placa_veiculo, ' ', '') placa_veiculo,"),
         QStringLiteral("       decode(e.tipo_rodado, '00', '1', '03', '2', '01', '3', '04', '5', '05', '6', '02', "
                        "'7', '') tipo_rodado,"),
         QStringLiteral("       en.cpf_cnpj cpf_cnpj_motorista, f.nome, f.id_entidade id_entidade_motorista, "
                        "f.id_motorista_trafegus,"),
         QStringLiteral("       r.polyline_roteirizador"), QStringLiteral("  from kevra_ven.romaneio r"),
         QStringLiteral("  join kevra_ven.pedido p on p.sequencial_romaneio = r.sequencial_romaneio"),
         QStringLiteral("  join kevra_fro.equipamento e on e.codigo_equipamento = r.codigo_veiculo"),
         QStringLiteral("  left join kevra_rh.funcionario f on f.codigo_funcionario = r.codigo_motorista"),
         QStringLiteral("  left join kevra_ven.entidade en on en.id_entidade = f.id_entidade"),
         QStringLiteral(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio"),
         QStringLiteral(" order by p.sequencial_pedido")});
    // ValidaParametrizacao reopens this before it applies the rules. The stored id is split at its
    // first slash: "1234/56" gives NumeroSMP 1234 and AnoSMP 56. Without a slash NumeroSMP is null
    // and AnoSMP is the whole text.
    Q_ValidaStatusRomaneio = NovaConsulta(
        this, QStringLiteral("Q_ValidaStatusRomaneio"),
        {QStringLiteral("select nvl(r.status_monitoramento, '0') status_monitoramento,"),
         QStringLiteral("       substr(r.id_integracao_apisul, 1, instr(r.id_integracao_apisul, '/') - 1) NumeroSMP,"),
         QStringLiteral("       substr(r.id_integracao_apisul, instr(r.id_integracao_apisul, '/') + 1) AnoSMP,"),
         QStringLiteral("       r.id_integracao_apisul id_integracao_apisul"),
         QStringLiteral("  from kevra_ven.romaneio r"),
         QStringLiteral(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio")});
    // Lists the orders that still lack a route id, lowest number first, so an empty result is the
    // good case and the first row names the order shown in the refusal.
    Q_ValidaRotaIdRomaneio = NovaConsulta(
        this, QStringLiteral("Q_ValidaRotaIdRomaneio"),
        {QStringLiteral("select p.rota_monitoramento_id, p.sequencial_pedido from kevra_ven.pedido p"),
         QStringLiteral(" where p.codigo_empresa = :codigo_empresa and p.sequencial_romaneio = :sequencial_romaneio"),
         QStringLiteral("   and p.rota_monitoramento_id is null order by p.sequencial_pedido")});
    // Here an empty result is the refused case, the reverse of the query above. Grouping leaves
    // one row per pair of poi and route id, sorted by the lowest order number in each group.
    Q_ValidaRotaMonitoramentoPOI = NovaConsulta(
        this, QStringLiteral("Q_ValidaRotaMonitoramentoPOI"),
        {QStringLiteral("select p.rota_monitoramento_poi, p.rota_monitoramento_id from kevra_ven.pedido p"),
         QStringLiteral(" where p.codigo_empresa = :codigo_empresa and p.sequencial_romaneio = :sequencial_romaneio"),
         QStringLiteral("   and p.rota_monitoramento_poi is not null"),
         QStringLiteral(" group by p.rota_monitoramento_poi, p.rota_monitoramento_id"),
         QStringLiteral(" order by min(p.sequencial_pedido)")});
    // Joins an API account with one of its resources. The address is the account's url and the
    // resource's stored_procedure put together with nothing between them, so any slash has to be
    // part of one of the two columns. The names are compared in upper case, and nome_recurso also
    // comes back in upper case.
    Q_ParametrosIntegracao = NovaConsulta(
        this, QStringLiteral("Q_ParametrosIntegracao"),
        {QStringLiteral(
             "select a.id_integracao_api, a.nome integracao, trim(a.dominio) operador, trim(a.usuario) usuario,"),
         QStringLiteral("       trim(a.senha) senha, trim(a.token) token, upper(r.nome_recurso) nome_recurso,"),
         QStringLiteral("       a.url || r.stored_procedure recurso, r.id_integracao_recurso,"),
         QStringLiteral("       to_char(r.ponteiro_integracao, 'dd/mm/yyyy hh24:mi:ss') dataInicial,"),
         QStringLiteral("       to_char(sysdate + 1, 'dd/mm/yyyy hh24:mi:ss') dataFinal"),
         QStringLiteral("  from kevra_mat.integracao_recurso r, kevra_mat.integracao_api a"),
         QStringLiteral(" where a.id_integracao_api = r.id_integracao_api"),
         QStringLiteral(
             "   and upper(r.nome_recurso) = upper(:nome_recurso) and r.id_integracao_api = :id_integracao_api")});
    // The pointer stays a date here, not text as in Q_ParametrosIntegracao, because Autenticacao
    // adds minutes to it. The token belongs to the account while the pointer belongs to the
    // resource row, so the validity depends on which resource is asked for.
    Q_ValidaToken = NovaConsulta(
        this, QStringLiteral("Q_ValidaToken"),
        {// The token's validity (the pointer plus 120 minutes) is reckoned on the workstation's clock.
         QStringLiteral(
             "select a.nome integracao, r.nome_recurso, trim(a.token) token, r.ponteiro_integracao ponteiro,"),
         QStringLiteral("       r.frequencia"),
         QStringLiteral("  from kevra_mat.integracao_recurso r, kevra_mat.integracao_api a"),
         QStringLiteral(" where a.id_integracao_api = r.id_integracao_api"),
         QStringLiteral(
             "   and upper(r.nome_recurso) = upper(:nome_recurso) and r.id_integracao_api = :id_integracao_api")});
    // Left joins keep the row when the carrier, the driver or the helpers are absent.
    // possui_entregador is 1 as soon as one of the two helper codes is filled, and OperacaoEnvia
    // uses it to decide on the helper step.
    Q_BuscaAjudanteRomaneio = NovaConsulta(
        this, QStringLiteral("Q_BuscaAjudanteRomaneio"),
        {QStringLiteral("select t.razao_social, fm.nome motorista_nome,"),
         QStringLiteral(
             "       f1.id_entidade id_entidade_entregador, e1.cpf_cnpj cpf_cnpj_entregador, f1.nome entregador_nome,"),
         QStringLiteral("       f2.id_entidade id_entidade_entregador2, e2.cpf_cnpj cpf_cnpj_entregador2, f2.nome "
                        "entregador_nome2,"),
         QStringLiteral("       substr(kevra_fro.descricao_equipamento(r.codigo_veiculo), 1, 100) veiculo_descricao,"),
         QStringLiteral("       case when r.codigo_entregador is null and r.codigo_entregador2 is null then 0 else 1 "
                        "end possui_entregador"),
         QStringLiteral("  from kevra_ven.romaneio r"),
         QStringLiteral(
             "  left join kevra_ven.transportadora t on t.sequencial_transportadora = r.sequencial_transportadora"),
         QStringLiteral("  left join kevra_rh.funcionario fm on fm.codigo_funcionario = r.codigo_motorista"),
         QStringLiteral("  left join kevra_rh.funcionario f1 on f1.codigo_funcionario = r.codigo_entregador"),
         QStringLiteral("  left join kevra_ven.entidade e1 on e1.id_entidade = f1.id_entidade"),
         QStringLiteral("  left join kevra_rh.funcionario f2 on f2.codigo_funcionario = r.codigo_entregador2"),
         QStringLiteral("  left join kevra_ven.entidade e2 on e2.id_entidade = f2.id_entidade"),
         QStringLiteral(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio")});
    // No row comes back for a romaneio that has no nota_saida or whose situacao is 'C'; a null
    // situacao counts as 'A'. VIAG_TTRA_CODIGO is '2' when at least one nota goes to another state
    // than its own, and a missing destination counts as the same state. Passing 0 as
    // codigo_empresa switches the company filter off.
    Q_InserirViagemTrafegus = NovaConsulta(
        this, QStringLiteral("Q_InserirViagemTrafegus"),
        {QStringLiteral("select r.sequencial_romaneio VIAG_CODIGO_EXTERNO,"),
         QStringLiteral("       case when exists (select 1 from kevra_mat.nota_saida n where n.sequencial_romaneio = "
                        "r.sequencial_romaneio"),
         QStringLiteral(
             "                          and nvl(n.uf_dest, n.uf) <> n.uf) then '2' else '1' end VIAG_TTRA_CODIGO,"),
         QStringLiteral("       pa.codigo_pgr_padrao VIAG_PGPG_CODIGO, t.cgc DOCUMENTO_TRANSPORTADOR, t.razao_social "
                        "RAZAO_SOCIAL,"),
         QStringLiteral("       t.id_entidade ID_ENTIDADE,"),
         QStringLiteral("       (select round(nvl(sum(nvl(n.valor_total, 0)), 0), 2) from kevra_mat.nota_saida n"),
         QStringLiteral("         where n.sequencial_romaneio = r.sequencial_romaneio) VIAG_VALOR_CARGA,"),
         QStringLiteral("       pa.cnpj_embarcador_trafegus CNPJ_EMBA"), QStringLiteral("  from kevra_ven.romaneio r"),
         QStringLiteral(
             "  join kevra_ven.transportadora t on t.sequencial_transportadora = r.sequencial_transportadora"),
         QStringLiteral("  left join kevra_ven.parametros pa on pa.codigo_empresa = r.codigo_empresa"),
         QStringLiteral(" where r.sequencial_romaneio = :sequencial_romaneio"),
         QStringLiteral("   and (:codigo_empresa = 0 or r.codigo_empresa = :codigo_empresa)"),
         QStringLiteral("   and nvl(r.situacao, 'A') <> 'C'"),
         QStringLiteral("   and exists (select 1 from kevra_mat.nota_saida n where n.sequencial_romaneio = "
                        "r.sequencial_romaneio)")});
    Q_VeiculoTrafegus = NovaConsulta(
        this, QStringLiteral("Q_VeiculoTrafegus"),
        {QStringLiteral("select e.numero_placa placa, e.uf_placa from kevra_ven.romaneio r"),
         QStringLiteral("  join kevra_fro.equipamento e on e.codigo_equipamento = r.codigo_veiculo"),
         QStringLiteral(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio")});
    // Both joins are inner, so a driver without an employee or entity record gives no row here,
    // although Q_Romaneio still returns the romaneio with those columns null.
    Q_MotoristaTrafegus = NovaConsulta(
        this, QStringLiteral("Q_MotoristaTrafegus"),
        {QStringLiteral("select f.nome motorista_nome, en.cpf_cnpj cpf_moto from kevra_ven.romaneio r"),
         QStringLiteral("  join kevra_rh.funcionario f on f.codigo_funcionario = r.codigo_motorista"),
         QStringLiteral("  join kevra_ven.entidade en on en.id_entidade = f.id_entidade"),
         QStringLiteral(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio")});
    // The customer is matched by cgc and left joined: a company that is not registered as a
    // customer still gives its address, with null coordinates and customer code.
    Q_OrigemEmpresaTrafegus =
        NovaConsulta(this, QStringLiteral("Q_OrigemEmpresaTrafegus"),
                     {QStringLiteral("select e.nome_fantasia, e.endereco, e.cep, e.numero, e.bairro, e.cidade, e.uf,"),
                      QStringLiteral("       c.latitude refe_latitude, c.longitude refe_longitude, c.codigo_cliente"),
                      QStringLiteral("  from kevra_fis.empresa e left join kevra_fin.cliente c on c.cgc = e.cgc"),
                      QStringLiteral(" where e.codigo_empresa = :codigo_empresa")});
    // Delivery places of the romaneio's orders. Each address column falls back from the delivery
    // place to the customer on its own, so one row can mix both sources. The inner nvl to ' '
    // keeps rows with no state at all, because comparing null with 'EX' would drop them. distinct
    // works on the whole row, so a customer with two loading positions appears twice.
    const QStringList lugares = {
        QStringLiteral("select distinct c.codigo_cliente CODIGO_CLIENTE, p.ordem_carregamento,"),
        QStringLiteral("       c.nome_fantazia NOME_FANTAZIA,"),
        QStringLiteral("       substr(replace(replace(replace(c.nome_fantazia, 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O'), 1, 30) "
                       "NOME_FANTASIA,"),
        QStringLiteral("       trim(replace(replace(replace(nvl(le.endereco, c.endereco), 'Ç', 'C'), 'Ã', 'A'), 'Õ', "
                       "'O')) ENDERECO,"),
        QStringLiteral("       trim(nvl(le.numero, c.numero)) NUMERO, substr(cid.descricao, 1, 30) MUNICIPIO,"),
        QStringLiteral("       substr(nvl(le.bairro, c.bairro), 1, 30) BAIRRO, nvl(le.uf, c.uf) ESTADO,"),
        QStringLiteral(
            "       kevra.so_numero(nvl(le.cep, c.cep)) CEP, substr(nvl(le.latitude, c.latitude), 1, 10) LATITUDE,"),
        QStringLiteral("       substr(nvl(le.longitude, c.longitude), 1, 10) LONGITUDE,"),
        QStringLiteral("       substr(replace(replace(replace(c.cgc, '.', ''), '/', ''), '-', ''), 1, 14) CNPJ,"),
        QStringLiteral("       cid.codigo_municipio_ibge CODIGO_MUNICIPIO_IBGE"),
        QStringLiteral("  from kevra_ven.pedido p"),
        QStringLiteral(
            "  join kevra_fin.cliente c on c.codigo_cliente = nvl(p.codigo_cliente_remessa, p.codigo_cliente)"),
        QStringLiteral(
            "  left join kevra_fin.local_entrega le on le.sequencial_local_entrega = p.sequencial_local_entrega"),
        QStringLiteral("  left join kevra_fin.cidade cid on cid.id_cidade = nvl(le.id_cidade, c.id_cidade)"),
        QStringLiteral(" where p.codigo_empresa = :codigo_empresa and p.sequencial_romaneio = :sequencial_romaneio"),
        QStringLiteral("   and nvl(nvl(le.uf, c.uf), ' ') <> 'EX'"),
        QStringLiteral(" order by p.ordem_carregamento")};
    Q_LocalEntregaTrafegus = NovaConsulta(this, QStringLiteral("Q_LocalEntregaTrafegus"), lugares);
    // Same SQL as the query before it but a separate object, so each keeps its own parameters,
    // rows and current position.
    Q_ClienteUltimaEntregaTrafegus = NovaConsulta(this, QStringLiteral("Q_ClienteUltimaEntregaTrafegus"), lugares);
    // The joins give one row per nota, and distinct brings them back to one row per CT-e. The
    // customer is chosen with the same nvl rule as in the delivery place list, so a code taken
    // from there matches here. With distinct, Oracle accepts only selected columns in the order
    // by, which id_cte satisfies.
    Q_ConhecimentosTrafegus = NovaConsulta(
        this, QStringLiteral("Q_ConhecimentosTrafegus"),
        {QStringLiteral("select distinct c.numero_documento NUMERO_DOCUMENTO,"),
         QStringLiteral("       c.valor_prestacao_servico_total VALOR_PRESTACAO_SERVICO_TOTAL, c.id_cte ID_CTE"),
         QStringLiteral("  from kevra_fis.cte c"),
         QStringLiteral("  join kevra_fis.cte_viagem_pedido vp on vp.id_cte = c.id_cte"),
         QStringLiteral("  join kevra_fis.cte_viagem v on v.id_cte_viagem = vp.id_cte_viagem"),
         QStringLiteral("  join kevra_mat.nota_saida n on n.sequencial_nota_saida = vp.sequencial_nota_saida"),
         QStringLiteral("  join kevra_ven.pedido p on p.sequencial_pedido = n.sequencial_pedido"),
         QStringLiteral(" where c.situacao = 'A' and n.sequencial_romaneio = :sequencial_romaneio"),
         QStringLiteral("   and n.codigo_empresa = :codigo_empresa"),
         QStringLiteral("   and nvl(p.codigo_cliente_remessa, p.codigo_cliente) = :codigo_cliente"),
         QStringLiteral(" order by c.id_cte")});
    // Takes id_cte from a conhecimento row and lists its notes within the same romaneio. Number
    // and value come from the fiscal note, the order number from nota_saida.
    Q_NFeConhecimentosTrafegus = NovaConsulta(
        this, QStringLiteral("Q_NFeConhecimentosTrafegus"),
        {QStringLiteral(
             "select nf.numero_documento vnfi_numero, n.sequencial_pedido vnfi_pedido, nf.valor_total vnfi_valor"),
         QStringLiteral("  from kevra_fis.cte_viagem_pedido vp"),
         QStringLiteral("  join kevra_mat.nota_saida n on n.sequencial_nota_saida = vp.sequencial_nota_saida"),
         QStringLiteral("  join kevra_nfe.nota_fiscal nf on nf.id_nota_fiscal = n.id_nota_fiscal"),
         QStringLiteral(" where vp.id_cte = :id_cte and n.sequencial_romaneio = :sequencial_romaneio"),
         QStringLiteral("   and n.codigo_empresa = :codigo_empresa"),
         QStringLiteral(" order by n.sequencial_nota_saida")});
    // Unlike Q_ConhecimentosTrafegus it has no customer filter and no distinct, so a CT-e appears
    // once per nota. It sorts by loading position first, and Oracle puts null positions last in
    // such an ascending order.
    Q_ConhecimentoUltimaEntregaTrafegus = NovaConsulta(
        this, QStringLiteral("Q_ConhecimentoUltimaEntregaTrafegus"),
        {QStringLiteral("select c.numero_documento NUMERO_DOCUMENTO, c.valor_prestacao_servico_total "
                        "VALOR_PRESTACAO_SERVICO_TOTAL,"),
         QStringLiteral("       c.id_cte ID_CTE"), QStringLiteral("  from kevra_fis.cte c"),
         QStringLiteral("  join kevra_fis.cte_viagem_pedido vp on vp.id_cte = c.id_cte"),
         QStringLiteral("  join kevra_mat.nota_saida n on n.sequencial_nota_saida = vp.sequencial_nota_saida"),
         QStringLiteral("  join kevra_ven.pedido p on p.sequencial_pedido = n.sequencial_pedido"),
         QStringLiteral(" where c.situacao = 'A' and n.sequencial_romaneio = :sequencial_romaneio"),
         QStringLiteral("   and n.codigo_empresa = :codigo_empresa"),
         QStringLiteral(" order by p.ordem_carregamento, c.id_cte")});
    criarConsultasApisul();
    criarConsultasRavex();
}

TF_IntegracaoMonitoramentoViagens::~TF_IntegracaoMonitoramentoViagens() {
    // The client drops its authenticator pointer before any member is destroyed, so the order in
    // which the members go cannot leave it pointing at a dead object.
    RESTClient1.Authenticator = nullptr;
    if (F_IntegracaoMonitoramentoViagens == this)
        F_IntegracaoMonitoramentoViagens = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading and validation

QString TF_IntegracaoMonitoramentoViagens::layout() const {
    // Until FormShow has opened the parameters the answer is an empty text, which matches none of
    // the layout letters and so selects no service branch.
    return Q_Parametros->Active() ? Q_Parametros->FieldByName(QStringLiteral("layout_integracao"))->AsString()
                                  : QString();
}

// Sequence numbers travel as double. FloatToStr writes a whole number without a decimal part, so
// 4711 becomes "4711" in log keys and messages.
QString TF_IntegracaoMonitoramentoViagens::romaneio() const {
    return FloatToStr(vSequencialRomaneio);
}

// The parameters must be opened first, because CarregaDadosRomaneio asks layout() which columns
// and queries it needs. A letter that is not in the table leaves vIdApi and the caption as they
// were.
void TF_IntegracaoMonitoramentoViagens::FormShow(TObject*) {
    Q_Parametros->Close();
    Q_Parametros->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
    Q_Parametros->Open();
    struct Servico {
        const char* layout;
        const char* conta;
        const char* nome;
    };
    // Each row gives a layout letter, the parameter column with its API account, and the name for
    // the caption. A new layout also needs its own branch in OperacaoEnvia, OperacaoResolve and
    // OperacaoCancela.
    static const Servico servicos[] = {{"P", "id_api_carga_pathfind", "PathFind"},
                                       {"T", "id_api_carga_trafegus", "Trafegus"},
                                       {"X", "id_api_ravex", "Ravex"},
                                       {"A", "id_api_apisul", "ApisulLog"}};
    for (const Servico& sv : servicos)
        if (layout() == QLatin1String(sv.layout)) {
            // A null account reads as 0 here. For "P", "T" and "X" the check is made later, in
            // ValidaParametrizacao, which asks the field itself whether it is null.
            vIdApi = Q_Parametros->FieldByName(QString::fromLatin1(sv.conta))->AsInteger();
            setCaption(kCaption + QStringLiteral(" - ") + QString::fromLatin1(sv.nome));
        }
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
}

// Both arguments are ignored and the members are used instead; FormShow passes those same members.
// The labels show the first row of Q_Romaneio.
void TF_IntegracaoMonitoramentoViagens::CarregaDadosRomaneio(double, double) {
    // Closing first forces a fresh read, so showing the form again picks up changes made to the
    // romaneio in the meantime.
    auto abrir = [this](TQuery* q) {
        q->Close();
        q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
        q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
        q->Open();
    };
    abrir(Q_Romaneio);
    lblRomaneioValor->setCaption(campo(Q_Romaneio, "sequencial_romaneio"));
    // The code beside the name is the driver's employee code for layout "P" and the driver's
    // entity id for the others.
    lblCodigoTransportador->setCaption(
        campo(Q_Romaneio, layout() == QLatin1String("P") ? "codigo_motorista" : "id_entidade_motorista"));
    lblNomeTransportador->setCaption(campo(Q_Romaneio, "nome"));
    lblPlacaValor->setCaption(campo(Q_Romaneio, "placa_veiculo"));
    // OperacaoEnvia later reads possui_entregador from the row opened here, so the helper step of
    // layout "T" relies on this load having run.
    if (layout() == QLatin1String("T")) {
        abrir(Q_BuscaAjudanteRomaneio);
        abrir(Q_InserirViagemTrafegus);
    }
}

bool TF_IntegracaoMonitoramentoViagens::ValidaParametrizacao(double, const QString& AIntegracao) {
    // Rereads the status and tests it against the layout and the pressed button, on top of
    // checking the parameters. A broken rule does not stop the next one: each logs its line, and
    // the last one decides what stays in vRecurso and vIdentificador. OperacaoResolve and
    // OperacaoCancela take the status from the row opened here, so for "P" and "T" this must run
    // before they choose a step.
    Q_ValidaStatusRomaneio->Close();
    Q_ValidaStatusRomaneio->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
    Q_ValidaStatusRomaneio->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
    Q_ValidaStatusRomaneio->Open();
    const QString st = campo(Q_ValidaStatusRomaneio, "status_monitoramento");
    const QString& b = actionButton;
    bool ok = true;
    // Records a broken rule without raising. Status 999 is not an HTTP answer but this form's own
    // mark for a refusal, which GravarLogIntegracao words as "Integração Pendente (Falha)".
    auto falhaRegra = [&](const QString& recurso, const QString& identificador, const QString& linha) {
        vStatusCode = 999;
        vRecurso = recurso;
        vIdentificador = identificador;
        vJsonEnvio.clear();
        exibirLog(linha, clRed);
        vErro = true;
        ok = false;
    };
    const bool p = AIntegracao == QLatin1String("P");
    const bool t = AIntegracao == QLatin1String("T");
    const bool x = AIntegracao == QLatin1String("X");
    // Goes false when the account is missing and silences the two rules that test it, so the user
    // sees the cause first. The pure status rules further down still run.
    bool contaOk = true;
    if (p || t || x) {
        const char* conta = p ? "id_api_carga_pathfind" : t ? "id_api_carga_trafegus" : "id_api_ravex";
        if (Q_Parametros->FieldByName(QString::fromLatin1(conta))->IsNull()) {
            contaOk = false;
            falhaRegra(QStringLiteral("Parametrização"), QStringLiteral("API não encontrada"),
                       QStringLiteral("Atenção, API para comunicação com sistema de monitoramento não parametrizada. "
                                      "Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento"));
        }
    }
    // Layout "P" can cancel only at status 3. A status that is no number becomes 0 and is refused
    // as well, so "2" and an unreadable value both end in "Viagem não liberada".
    if (p && contaOk && StrToIntDef(st, 0) != 3 && b == QLatin1String("Cancela"))
        falhaRegra(QStringLiteral("Validação Romaneio "), QStringLiteral("Viagem não liberada"),
                   QStringLiteral("Atenção viagem não liberada!"));
    // Q_InserirViagemTrafegus delivers this parameter as VIAG_PGPG_CODIGO, so a trip is refused
    // here before it could be built without it.
    if (t && contaOk && Q_Parametros->FieldByName(QStringLiteral("codigo_pgr_padrao"))->IsNull())
        falhaRegra(QStringLiteral("Parametrização"), QStringLiteral("Código PGR Padrão não encontrada"),
                   QStringLiteral(
                       "Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. "
                       "Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento"));
    const QString trafegus = QStringLiteral("Validação Romaneio Trafegus");
    const QString pathfind = QStringLiteral("Validação Romaneio Pathfind");
    // Status 1 means the first half of the send is done. The user is pointed to Resolve, because
    // OperacaoResolve runs AtualizarViagem for exactly this status.
    if (t && st == QLatin1String("1") && b == QLatin1String("Envia"))
        falhaRegra(trafegus, romaneio(), QStringLiteral("Atenção Viagem Agendada, utilize a opção resolve!"));
    if (t && st == QLatin1String("3") && b == QLatin1String("Cancela"))
        falhaRegra(trafegus, romaneio(), QStringLiteral("Atenção, Viagem Cancelada"));
    // Status "0" also stands for a null column, so a romaneio that was never sent has nothing to
    // resolve. Layout "X" is exempt from this rule.
    if (!x && st == QLatin1String("0") && b == QLatin1String("Resolve"))
        falhaRegra(p   ? pathfind
                   : t ? trafegus
                       : vRecurso,
                   romaneio(), QStringLiteral("Atenção, viagem não enviada, utilize o botão Envia"));
    const bool enviaOuResolve = b == QLatin1String("Envia") || b == QLatin1String("Resolve");
    // Together with the cancel rule above, status 3 leaves layout "P" a single way on, which is
    // Cancela.
    if (p && st == QLatin1String("3") && enviaOuResolve)
        falhaRegra(pathfind, romaneio(), QStringLiteral("Viagem Liberada"));
    // With the Cancela rule above, status 3 is final for layout "T": all three buttons are
    // refused.
    if (t && st == QLatin1String("3") && enviaOuResolve)
        falhaRegra(trafegus, romaneio(), QStringLiteral("Atenção Viagem Cancelada"));
    if (p && st == QLatin1String("2") && b == QLatin1String("Envia"))
        falhaRegra(pathfind, romaneio(), QStringLiteral("Viagem em Liberação, utilize a opção Resolve"));
    if (t && st == QLatin1String("2") && b == QLatin1String("Envia"))
        falhaRegra(trafegus, romaneio(), QStringLiteral("Atenção Viagem Enviada!"));
    // The order checks below concern layout "P" only; for the other layouts the result is settled
    // here.
    if (!p)
        return ok;

    auto abrir = [this](TQuery* q) {
        q->Close();
        q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(vCodigoEmpresa);
        q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(vSequencialRomaneio);
        q->Open();
    };
    abrir(Q_ValidaRotaIdRomaneio);
    if (!Q_ValidaRotaIdRomaneio->IsEmpty())
        falhaRegra(QStringLiteral("Validação Romaneio"), QStringLiteral("Pedido sem id de monitoramento"),
                   QStringLiteral("Atenção, pedido ") + campo(Q_ValidaRotaIdRomaneio, "sequencial_pedido") +
                       QStringLiteral(" não possui id de monitoramento informado "));
    // Also stops on failures from the earlier rules, so the missing poi is reported only when
    // everything before it has passed.
    if (!ok)
        return false;
    abrir(Q_ValidaRotaMonitoramentoPOI);
    if (Q_ValidaRotaMonitoramentoPOI->IsEmpty()) {
        falhaRegra(QStringLiteral("Validação Romaneio"), QStringLiteral("Pedido sem poi de monitoramento"),
                   QStringLiteral("Atenção, pedido ") + QStringLiteral(" não possui poi de monitoramento informado "));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dispatch

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnvia(double AIdAPI, const QString& AIntegracao) {
    // Validates, authenticates and then runs the steps of the layout. The flags are members that
    // outlive a click, so they are cleared before anything can test them. The returned text is
    // empty on every path; the outcome shows in vErro, the log and the exceptions.
    vViagemFaturada = false;
    vErro = false;
    // Layout "A" skips ValidaParametrizacao, so on this path neither the button rules nor the
    // reread of the status apply to it.
    if (AIntegracao != QLatin1String("A") && !ValidaParametrizacao(AIdAPI, AIntegracao))
        return QString();
    if (AIntegracao == QLatin1String("A")) {
        // The second argument names the console resource whose user and password are used: "SMP"
        // for layout "A" and "Authenticate" for the others. That resource must exist under the
        // same API account.
        if (!vErro && !Autenticacao(AIdAPI, QStringLiteral("SMP")))
            return QString();
    } else if (!vErro && !Autenticacao(AIdAPI, QStringLiteral("Authenticate"))) {
        return QString();
    }
    if (vErro)
        return QString();
    if (AIntegracao == QLatin1String("A")) {
        btnApisulEnviaClick(btnApisulEnvia);
    } else if (AIntegracao == QLatin1String("P")) {
        exibirLog(QStringLiteral("Integração Monitoramento de Viagens.."), clBlack);
        // The release is requested only after the loading was confirmed. When
        // ConfirmarCarregamento returns false, the user continues later from the stored status
        // with Resolve.
        if (ConfirmarCarregamento(AIdAPI, QStringLiteral("confirmarCarregamento")))
            LiberarViagem(AIdAPI, QStringLiteral("consultarliberacaoViagem"));
    } else if (AIntegracao == QLatin1String("T")) {
        using Passo = bool (TF_IntegracaoMonitoramentoViagens::*)(double, const QString&);
        struct Etapa {
            Passo passo;
            const char* recurso;
            bool soComAjudante;
        };
        // The order of the rows is the order of the calls. The first step that returns false or
        // sets vErro ends the send, so InserirViagem runs only after the lookups above it went
        // through, and AtualizarViagem only after InserirViagem.
        static const Etapa etapas[] = {
            {&TF_IntegracaoMonitoramentoViagens::BuscarVeiculoTrafegus, "BuscarVeiculo", false},
            {&TF_IntegracaoMonitoramentoViagens::BuscarMotorista, "BuscarMotorista", false},
            {&TF_IntegracaoMonitoramentoViagens::BuscarAjudante, "BuscarAjudante", true},
            {&TF_IntegracaoMonitoramentoViagens::BuscarTransportador, "BuscarTransportador", false},
            {&TF_IntegracaoMonitoramentoViagens::InserirViagem, "InserirViagem", false},
            {&TF_IntegracaoMonitoramentoViagens::AtualizarViagem, "AtualizarViagem", false},
        };
        for (const Etapa& etapa : etapas) {
            // A romaneio without helpers skips this step and goes on; it does not count as a
            // failure.
            if (etapa.soComAjudante &&
                Q_BuscaAjudanteRomaneio->FieldByName(QStringLiteral("possui_entregador"))->AsInteger() != 1)
                continue;
            if (!(this->*etapa.passo)(AIdAPI, QString::fromLatin1(etapa.recurso)) || vErro)
                break;
        }
    } else if (AIntegracao == QLatin1String("X")) {
        enviaRavex(AIdAPI);
    }
    return QString();
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoResolve(double AIdAPI, const QString& AIntegracao) {
    // Takes up a trip at the point its status shows: layout "P" asks for the release at 1 and
    // queries it at 2, and layout "T" updates at 1. Other combinations that pass the rules end
    // after authentication without a further call.
    if (AIntegracao != QLatin1String("A")) {
        // The || stops at the first failure, so no token is requested for a romaneio that the
        // rules refuse.
        if (!ValidaParametrizacao(AIdAPI, AIntegracao) || !Autenticacao(AIdAPI, QStringLiteral("Authenticate")))
            return QString();
    } else if (!Autenticacao(AIdAPI, QStringLiteral("SMP"))) {
        return QString();
    }
    if (AIntegracao == QLatin1String("A")) {
        btnApisulBuscaClick(btnApisulBusca);
        return QString();
    }
    // A copy of the status as ValidaParametrizacao read it. If LiberarViagem moves the romaneio on
    // from 1, the test for 2 below still sees 1, and the query for the release waits for the next
    // click.
    const QString st = campo(Q_ValidaStatusRomaneio, "status_monitoramento");
    if (AIntegracao == QLatin1String("P")) {
        if (st == QLatin1String("1") && !LiberarViagem(AIdAPI, QStringLiteral("liberarViagem")))
            return QString();
        if (st == QLatin1String("2"))
            ConsultarLiberacaoViagem(AIdAPI, QStringLiteral("consultaliberacaoViagem"));
    } else if (AIntegracao == QLatin1String("T")) {
        if (st == QLatin1String("1"))
            AtualizarViagem(AIdAPI, QStringLiteral("AtualizarViagem"));
    }
    return QString();
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoCancela(double AIdAPI, const QString& AIntegracao) {
    if (AIntegracao != QLatin1String("A") && !ValidaParametrizacao(AIdAPI, AIntegracao))
        return QString();
    if (!vErro) {
        if (AIntegracao == QLatin1String("A")) {
            if (!Autenticacao(AIdAPI, QStringLiteral("SMP")))
                return QString();
        } else if (!Autenticacao(AIdAPI, QStringLiteral("Authenticate"))) {
            return QString();
        }
    }
    if (AIntegracao == QLatin1String("A")) {
        btnApisulCancelaClick(btnApisulCancela);
        return QString();
    }
    const QString st = campo(Q_ValidaStatusRomaneio, "status_monitoramento");
    // Layout "P" needs no status test here, because ValidaParametrizacao already refused
    // everything but 3. Layout "T" cancels at 1 or 2 and does nothing at other values, while "X"
    // calls the service whatever the status is.
    if (AIntegracao == QLatin1String("P"))
        ReverterLiberacaoViagem(AIdAPI, QStringLiteral("reverterliberacaoViagem"));
    else if (AIntegracao == QLatin1String("T") && (st == QLatin1String("1") || st == QLatin1String("2")))
        CancelarViagem(AIdAPI, QStringLiteral("cancelarViagem"));
    else if (AIntegracao == QLatin1String("X"))
        cancelarViagemFaturada(AIdAPI, QStringLiteral("cancelarViagemFaturada"));
    return QString();
}

// Turns an exception that left an operation into a visible line and a row in the integration log.
// With mapear, as for Envia, the wording follows the HTTP status and the resource is vRecurso.
// Without it the exception's own message is kept and the resource is taken from the console query.
void TF_IntegracaoMonitoramentoViagens::handlerFalhou(const Exception& e, bool mapear) {
    QString mensagem = e.Message;
    QString recurso = vRecurso;
    if (mapear) {
        // vStatusCode was left by the step that failed. With 401, for example, the user reads the
        // line about credentials, and that line also replaces the original message in the log row.
        if (vStatusCode == 404 || vStatusCode == 400)
            mensagem = QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API");
        else if (vStatusCode == 403)
            mensagem = QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet");
        else if (vStatusCode == 401)
            mensagem = QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
        else if (mensagem.compare(kAbortado, Qt::CaseInsensitive) == 0)
            mensagem.clear();
        exibirLog(mensagem, clRed);
    } else {
        exibirLog(mensagem, clBlack);
        // The console query still stands on the resource opened last, so its name tells which call
        // was under way when the exception was raised.
        recurso = Q_ParametrosIntegracao->Active() ? campo(Q_ParametrosIntegracao, "nome_recurso") : QString();
    }
    vJsonRetorno = mensagem;
    // Type 0 adds "INCLUSÃO" to the identifier. GravarLogIntegracao looks the resource up in the
    // console, and a name without a row there gets no log entry.
    GravarLogIntegracao(recurso, 0, vIdApi, vStatusCode, romaneio(), vJsonEnvio, mensagem, vIdentificador);
}

// The one place where the three main buttons catch exceptions. Steps may therefore raise, or call
// Abort(), from any depth, and the failure still reaches the log.
void TF_IntegracaoMonitoramentoViagens::executarBotao(Operacao operacao, bool mapear) {
    try {
        (this->*operacao)(vIdApi, layout());
    } catch (const Exception& e) {
        handlerFalhou(e, mapear);
    }
}

// Clears what the previous click left, so that a failure row does not carry another operation's
// JSON or identifier. ValidaParametrizacao compares the action with "Envia", "Resolve" and
// "Cancela" exactly, so these texts must stay the same in both places.
void TF_IntegracaoMonitoramentoViagens::iniciarBotao(const QString& acao) {
    actionButton = acao;
    vRecurso.clear();
    vJsonEnvio.clear();
    vJsonRetorno.clear();
    vIdentificador.clear();
}

void TF_IntegracaoMonitoramentoViagens::btn_EnviaClick(TObject*) {
    iniciarBotao(QStringLiteral("Envia"));
    executarBotao(&TF_IntegracaoMonitoramentoViagens::OperacaoEnvia, true);
}

void TF_IntegracaoMonitoramentoViagens::btnCorrigeClick(TObject*) {
    // The button is named btnCorrige, but the rules know this action as "Resolve", which is also
    // its caption.
    iniciarBotao(QStringLiteral("Resolve"));
    executarBotao(&TF_IntegracaoMonitoramentoViagens::OperacaoResolve, false);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaClick(TObject*) {
    iniciarBotao(QStringLiteral("Cancela"));
    // Asked before any query or call is made, so declining leaves the romaneio and the service
    // untouched.
    if (MessageDlg(QStringLiteral("Atenção! Confirma o cancelamento?!"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    executarBotao(&TF_IntegracaoMonitoramentoViagens::OperacaoCancela, false);
}

// ---------------------------------------------------------------------------------------------
// The call frame

void TF_IntegracaoMonitoramentoViagens::reabrirConsole(double AIdAPI, const QString& ARecurso) {
    // Puts the console query on one resource of an API account. consoleTexto always reads this
    // row, so a later call for another resource, also the one inside GravarLogIntegracao, changes
    // what it returns.
    Q_ParametrosIntegracao->Close();
    Q_ParametrosIntegracao->ParamByName(QStringLiteral("nome_recurso"))->SetAsString(ARecurso);
    Q_ParametrosIntegracao->ParamByName(QStringLiteral("id_integracao_api"))->SetAsFloat(AIdAPI);
    Q_ParametrosIntegracao->Open();
}

QString TF_IntegracaoMonitoramentoViagens::consoleTexto(const QString& nome) const {
    return Q_ParametrosIntegracao->FieldByName(nome)->AsString();
}

void TF_IntegracaoMonitoramentoViagens::checarConsole(
    double AIdAPI, const QString& ARecurso, const std::function<void(const QString&, const QString&)>& recusa) {
    // A resource without a row gives empty fields, so both conditions hold at once. Whether the
    // second is still reported depends on recusa: the one from Autenticacao returns and both lines
    // appear, while the one from abrirConsole raises at the first.
    if (consoleTexto(QStringLiteral("usuario")).isEmpty() || consoleTexto(QStringLiteral("senha")).isEmpty())
        recusa(QStringLiteral("Autenticação Pendente"),
               QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"));
    // The query returns the name in upper case, so the requested one is raised to match. Without
    // that, "SMP" would pass but "Authenticate" would be refused.
    if (consoleTexto(QStringLiteral("nome_recurso")) != ARecurso.toUpper())
        recusa(QStringLiteral("Recurso Pendente"),
               QStringLiteral("Atenção, recurso ") + ARecurso + QStringLiteral(" não parametrizado na API ") +
                   FloatToStr(AIdAPI) + QStringLiteral(", verifique no console de Integração."));
}

void TF_IntegracaoMonitoramentoViagens::abrirConsole(double AIdAPI, const QString& ARecurso, const QString& operacao,
                                                     bool levantaTexto) {
    // Opens the resource for a call and refuses an incomplete setup by raising. With levantaTexto
    // the exception carries the reason; otherwise the reason goes to the log at once and Abort()
    // only ends the operation.
    reabrirConsole(AIdAPI, ARecurso);
    auto recusa = [&](const QString& identificador, const QString& linha) {
        // These fields are filled before raising because handlerFalhou reads them to write the log
        // row.
        vStatusCode = 999;
        vRecurso = operacao;
        vJsonEnvio.clear();
        vIdentificador = identificador;
        if (levantaTexto)
            throw Exception(linha);
        exibirLog(linha, clRed);
        Abort();
    };
    checarConsole(AIdAPI, ARecurso, recusa);
}

void TF_IntegracaoMonitoramentoViagens::prepararChamada(const QString& url, bool trafegus) {
    // Must come before each call. The resets remove the parameters, body and answer of the
    // previous call, and the address, timeout and header are set after them because a reset would
    // wipe them again.
    RESTClient1.ResetToDefaults();
    RESTClient1.BaseURL = url;
    RESTRequest1.ResetToDefaults();
    RESTRequest1.Timeout = TempoLimiteRequisicao;
    RESTResponse1.ResetToDefaults();
    // The header identifies this application to the service of layout "T"; its value comes from
    // the installation settings and not from the console.
    if (trafegus)
        RESTRequest1.AddParameter(QStringLiteral("X-App-Trafegus"), InstallationSettings::trafegusApplicationCode(),
                                  net::TRESTRequestParameterKind::pkHTTPHEADER);
}

void TF_IntegracaoMonitoramentoViagens::executar(TRESTRequestMethod metodo, const QString& corpo) {
    // Expects prepararChamada to have set the address. The body is added whatever the method is,
    // and the outcome stays in RESTResponse1 for the caller to judge.
    RESTRequest1.Method = metodo;
    RESTRequest1.AddBody(corpo, QStringLiteral("application/json"));
    RESTRequest1.Execute();
}

std::optional<Json> TF_IntegracaoMonitoramentoViagens::respostaObjeto() {
    return RESTResponse1.JSONValue();
}

void TF_IntegracaoMonitoramentoViagens::falha(const QString& recurso, const QString& identificador,
                                              const QString& envio) {
    // Only records the failure of the last call; it neither raises, logs nor sets vErro, so that
    // remains with the caller. For layout "T" the text in vMsgRetorno is what GravarLogIntegracao
    // stores as mensagem_retorno.
    vStatusCode = RESTResponse1.StatusCode;
    vRecurso = recurso;
    vIdentificador = identificador;
    vJsonEnvio = envio;
    vMsgRetorno = QStringLiteral("Falha");
}

void TF_IntegracaoMonitoramentoViagens::statusRomaneio(const QString& status, const QString& idViagem) {
    // The test is isNull and not isEmpty: a default QString() leaves id_viagem_trafegus as it is,
    // while an empty but non-null text writes the column. The parameter id_viagem exists only in
    // the second statement, so it is set under the same test.
    auto q = NovaConsulta(
        {idViagem.isNull()
             ? QStringLiteral(
                   "update kevra_ven.romaneio set status_monitoramento = :status where sequencial_romaneio = :romaneio")
             : QStringLiteral(
                   "update kevra_ven.romaneio set status_monitoramento = :status, id_viagem_trafegus = :id_viagem "
                   "where sequencial_romaneio = :romaneio")});
    q->ParamByName(QStringLiteral("status"))->SetAsString(status);
    if (!idViagem.isNull())
        q->ParamByName(QStringLiteral("id_viagem"))->SetAsString(idViagem);
    q->ParamByName(QStringLiteral("romaneio"))->SetAsFloat(vSequencialRomaneio);
    q->ExecSQL();
}

void TF_IntegracaoMonitoramentoViagens::gravarIdPessoa(const QString& idEntidade, const QString& codigo) {
    // The update goes by entity, so every employee row that shares it receives the code. An id
    // that is no number becomes 0.
    auto q = NovaConsulta({QStringLiteral(
        "update kevra_rh.funcionario set id_motorista_trafegus = :codigo where id_entidade = :id_entidade")});
    q->ParamByName(QStringLiteral("codigo"))->SetAsString(codigo);
    q->ParamByName(QStringLiteral("id_entidade"))->SetAsFloat(StrToFloatDef(idEntidade, 0));
    q->ExecSQL();
}

void TF_IntegracaoMonitoramentoViagens::gravarIdVeiculo(const QString& codigo) {
    // The vehicle is the one on the current row of Q_Romaneio, which must therefore be open; the
    // code is kept on the equipment, so other trips of the same vehicle find it too.
    auto q =
        NovaConsulta({QStringLiteral("update kevra_fro.equipamento set id_integracao_trafegus = :codigo where "
                                     "codigo_equipamento = :codigo_equipamento")});
    q->ParamByName(QStringLiteral("codigo"))->SetAsString(codigo);
    q->ParamByName(QStringLiteral("codigo_equipamento"))
        ->SetAsFloat(Q_Romaneio->FieldByName(QStringLiteral("codigo_veiculo"))->AsFloat());
    q->ExecSQL();
}

QString TF_IntegracaoMonitoramentoViagens::urlRota() const {
    // Puts the route id of the current order into the resource address: with route 812,
    // "rota/:idRoute/status" becomes "rota/812/status". An order without a route gives 0, through
    // the nvl in Q_Romaneio. The 64-bit integer avoids an exponent or decimals in the address.
    return consoleTexto(QStringLiteral("recurso"))
        .replace(QStringLiteral(":idRoute"),
                 QString::number(Q_Romaneio->FieldByName(QStringLiteral("rota_monitoramento_id"))->AsLargeInt()));
}

// ---------------------------------------------------------------------------------------------
// Authentication, status wording, field search, progress, log, sequence

bool TF_IntegracaoMonitoramentoViagens::Autenticacao(double AIdAPI, const QString& ARecurso) {
    // Leaves RESTClient1 with the authenticator the layout needs: basic for "T", a bearer token
    // for "P" and "X", and no change for other layouts. An incomplete console setup ends in
    // Abort(), while a failed token request returns false.
    exibirLog(QStringLiteral("Executando Autenticação"), clBlack);
    reabrirConsole(AIdAPI, ARecurso);
    bool ok = true;
    // This refusal does not raise, so the missing login and the missing resource are both shown
    // before the Abort() below ends the operation.
    auto recusa = [&](const QString& identificador, const QString& linha) {
        vStatusCode = 999;
        vRecurso = QStringLiteral("Authenticate");
        vJsonEnvio.clear();
        vIdentificador = identificador;
        exibirLog(linha, clRed);
        vErro = true;
        ok = false;
    };
    checarConsole(AIdAPI, ARecurso, recusa);
    if (vErro)
        Abort();

    const QString lay = layout();
    // Basic credentials go along with each later request, so layout "T" makes no call here, and
    // wrong ones show only at its first step.
    if (lay == QLatin1String("T")) {
        HTTPBasicAuthenticator1.ResetToDefaults();
        HTTPBasicAuthenticator1.Username = consoleTexto(QStringLiteral("usuario"));
        HTTPBasicAuthenticator1.Password = consoleTexto(QStringLiteral("senha"));
        RESTClient1.Authenticator = &HTTPBasicAuthenticator1;
        return ok;
    }
    if (lay != QLatin1String("P") && lay != QLatin1String("X"))
        return ok;

    Q_ValidaToken->Close();
    Q_ValidaToken->ParamByName(QStringLiteral("nome_recurso"))->SetAsString(ARecurso);
    Q_ValidaToken->ParamByName(QStringLiteral("id_integracao_api"))->SetAsFloat(AIdAPI);
    Q_ValidaToken->Open();
    const QString guardado = campo(Q_ValidaToken, "token");
    TField* ponteiro = Q_ValidaToken->FieldByName(QStringLiteral("ponteiro"));
    // The window includes its last moment: with the pointer at 08:00 the stored token serves until
    // 10:00, and after that a new one is requested. A null pointer counts as expired.
    const bool dentroDaValidade =
        !ponteiro->IsNull() &&
        DateTimeToQDateTime(Now()) <= DateTimeToQDateTime(IncMinute(ponteiro->AsDateTime(), 120));
    if (!guardado.isEmpty() && dentroDaValidade) {
        accessToken = guardado;
    } else {
        // Declared outside the try so that the handler can report how far the request came; status
        // stays 0 when it failed before an answer arrived.
        Json corpo;
        QString copia = QStringLiteral("{}");
        int status = 0;
        QString resposta;
        try {
            prepararChamada(consoleTexto(QStringLiteral("recurso")), false);
            RESTRequest1.Method = TRESTRequestMethod::rmPOST;
            // Layout "X" logs in with form parameters, as in the OAuth 2 password grant. The copy
            // for the log stays "{}" on this path, so the password does not reach it.
            if (lay == QLatin1String("X")) {
                RESTRequest1.AddParameter(QStringLiteral("password"), consoleTexto(QStringLiteral("senha")));
                RESTRequest1.AddParameter(QStringLiteral("username"), consoleTexto(QStringLiteral("usuario")));
                RESTRequest1.AddParameter(QStringLiteral("grant_type"), QStringLiteral("password"));
            } else {
                corpo = Json{{"operationCode", s(consoleTexto(QStringLiteral("operador")))},
                             {"userCode", s(consoleTexto(QStringLiteral("usuario")))},
                             {"uuid", s(consoleTexto(QStringLiteral("senha")))}};
                // Layout "P" sends the password in the uuid member, so the copy for the log is
                // taken without it.
                Json semSegredo = corpo;
                semSegredo.erase("uuid");
                copia = QString::fromStdString(semSegredo.dump());
                RESTRequest1.AddBody(QString::fromStdString(corpo.dump()), QStringLiteral("application/json"));
            }
            RESTRequest1.Execute();
            // Status and content are taken before the answer is parsed, so they are already there
            // if the parsing raises.
            status = RESTResponse1.StatusCode;
            resposta = RESTResponse1.Content;
            const std::optional<Json> json = respostaObjeto();
            const char* membro = lay == QLatin1String("X") ? "access_token" : "token";
            // The HTTP status is not tested here. What counts is a non-empty string under the
            // expected name; anything else raises into the handler below.
            if (!json || !json->contains(membro) || !(*json)[membro].is_string() ||
                (*json)[membro].get<std::string>().empty())
                throw Exception(QStringLiteral("Token não recebido"));
            accessToken = QString::fromStdString((*json)[membro].get<std::string>());
            // The stored copy of the reply keeps its shape but not the token itself.
            Json copiaResposta = *json;
            copiaResposta[membro] = "";
            resposta = QString::fromStdString(copiaResposta.dump());
            // Stored on the account and not only in this form, so a later authentication with the
            // same account can use the token again while its window is open.
            auto q = NovaConsulta(
                {QStringLiteral("update kevra_mat.integracao_api set token = :token where id_integracao_api = :id")});
            q->ParamByName(QStringLiteral("token"))->SetAsString(accessToken);
            q->ParamByName(QStringLiteral("id"))
                ->SetAsFloat(Q_ParametrosIntegracao->FieldByName(QStringLiteral("id_integracao_api"))->AsFloat());
            q->ExecSQL();
            // More than a record: the log call moves the resource's pointer to now, and the 120
            // minutes of the new token are counted from that pointer.
            GravarLogIntegracao(ARecurso, 0, AIdAPI, status, romaneio(), copia, resposta,
                                QStringLiteral("Atualização Token"));
        } catch (const Exception&) {
            vStatusCode = status;
            vRecurso = QStringLiteral("Authenticate");
            vJsonEnvio = copia;
            vIdentificador = QStringLiteral("Validação Token Pendente");
            // A reply that carried a token but failed later must not leave it in the log.
            const std::optional<Json> json = [&]() -> std::optional<Json> {
                // Reading the answer may be the very thing that failed. A second failure is
                // swallowed here, and resposta keeps the value it had.
                try {
                    return respostaObjeto();
                } catch (const Exception&) {
                    return std::nullopt;
                }
            }();
            if (json) {
                Json copiaResposta = *json;
                // Both names are blanked whichever layout is active, so the result does not depend
                // on knowing which one this service uses.
                for (const char* membro : {"access_token", "token"})
                    if (copiaResposta.contains(membro))
                        copiaResposta[membro] = "";
                resposta = QString::fromStdString(copiaResposta.dump());
            }
            exibirLog(QStringLiteral("Erro ao executar ") + resposta, clRed);
            vErro = true;
            // Like every logged token request, a failed one starts a new window for the token
            // already stored.
            GravarLogIntegracao(ARecurso, 0, AIdAPI, 999, romaneio(), copia, resposta,
                                QStringLiteral("Atualização Token Falha"));
            // Returning false ends the operation without an exception. handlerFalhou does not run,
            // and the row written just above is the one record of this failure.
            return false;
        }
    }
    // The reset clears the token type as well, so bearer is set again each time before the token.
    OAuth2Authenticator1.ResetToDefaults();
    OAuth2Authenticator1.TokenType = net::TOAuth2TokenType::ttBEARER;
    OAuth2Authenticator1.AccessToken = accessToken;
    RESTClient1.Authenticator = &OAuth2Authenticator1;
    return ok;
}

void TF_IntegracaoMonitoramentoViagens::TratarStatusHTTP(int status) {
    // Raises for every status from 400 to 499: four of them get their own advice, the rest, such
    // as 422, the general wording. Statuses from 500 up pass without an exception, so the caller
    // has to deal with them.
    if (status == 404 || status == 400)
        throw Exception(QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API"));
    if (status == 403)
        throw Exception(QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet"));
    if (status == 401)
        throw Exception(QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API"));
    if (status == 402 || (status >= 405 && status <= 499))
        throw Exception(QStringLiteral("Falha de Comunicação"));
}

QString TF_IntegracaoMonitoramentoViagens::getCamposJsonString(const QString& json, const QString& value) {
    // Finds the first non-empty member of the given name in a reply. Text that is no JSON, or
    // whose top level is not an object, gives an empty result, as a missing field does, so the
    // caller cannot tell these apart.
    try {
        QByteArray ascii;
        // Every UTF-16 unit outside ASCII becomes one question mark, so "São" is read as "S?o".
        // That suits codes and ids; accented text should not be fetched through this method.
        for (QChar c : json)
            ascii += c.unicode() < 0x80 ? char(c.unicode()) : '?';
        // With false as third argument the parser does not raise on bad text but returns a
        // discarded value, tested on the next line.
        const Json parsed = Json::parse(ascii.toStdString(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            return QString();
        QString achado;
        return buscarCampo(parsed, value, achado) == Busca::Achou ? achado : QString();
    } catch (...) {
        return QString();
    }
}

void TF_IntegracaoMonitoramentoViagens::exibirLog(const QString& texto, TColor cor) {
    // While the centre's progress window is visible it takes the line, and the form's own memo
    // gets nothing, so each line appears in one place only.
    if (IProgressoCentroGerenciador* centro = integracoes::CentroGerenciador(); centro && centro->ProgressoVisivel()) {
        centro->exibirLog(texto, cor);
        return;
    }
    memoRetorno->AddLine(texto, cor);
    memoRetorno->AddLine(QString(), cor);
    memoRetorno->repaint();
    // Lets the window repaint during a long operation. Waiting events, user input among them, are
    // handled at this point, in the middle of the operation.
    if (Application)
        Application->ProcessMessages();
}

void TF_IntegracaoMonitoramentoViagens::GravarLogIntegracao(const QString& ARecurso, int ATipo, double AIdAPI,
                                                            int AStatus, const QString& AChave,
                                                            const QString& AJsonEnvio, const QString& AJsonRetorno,
                                                            const QString& AIdentificador, bool AMovePonteiro) {
    // Writes one row to the integration log and, if asked, moves the resource's pointer. The
    // position in this list is the ATipo value, so new words may only be added at the end and the
    // range test below must grow with them.
    static const char* const palavras[] = {"INCLUSÃO", "ALTERAÇÃO", "CONSULTA", "EXCLUSÃO", "PATCH"};
    QString identificador = AIdentificador;
    // Type 0 turns "Atualização Token" into "Atualização Token INCLUSÃO", and an empty identifier
    // becomes the word alone. A type outside 0 to 4 leaves the identifier as given.
    if (ATipo >= 0 && ATipo <= 4) {
        const QString palavra = QString::fromUtf8(palavras[ATipo]);
        identificador = identificador.isEmpty() ? palavra : identificador + QLatin1Char(' ') + palavra;
    }
    // Holds for every status the ranges below leave out: 404 is worded as pending on the client
    // side and 503 on the server side, while 422, or the 0 of a call that got no answer, stays
    // "ERRO DESCONHECIDO".
    QString situacao = QStringLiteral("ERRO DESCONHECIDO");
    if (AStatus >= 200 && AStatus <= 299)
        situacao = QStringLiteral("Integração Concluida");
    else if (AStatus >= 300 && AStatus <= 414)
        situacao = QStringLiteral("Integração Pendente (Cliente)");
    else if (AStatus >= 500 && AStatus <= 511)
        situacao = QStringLiteral("Integração Pendente (Servidor)");
    else if (AStatus == 999)
        situacao = QStringLiteral("Integração Pendente (Falha)");
    // Stored in resolve_integracao: 0 for a 2xx status and 1 for everything else, the 999 refusals
    // included.
    const int resolve = AStatus >= 200 && AStatus <= 299 ? 0 : 1;

    // Moves the console query to the logged resource, so callers that still need another one must
    // reopen it. A resource that is not set up there ends the method: no row is written and no
    // pointer moves.
    reabrirConsole(AIdAPI, ARecurso);
    if (Q_ParametrosIntegracao->IsEmpty())
        return;
    const double idRecurso = Q_ParametrosIntegracao->FieldByName(QStringLiteral("id_integracao_recurso"))->AsFloat();
    // Taken once, so the log row and the pointer carry the same moment. It is the workstation's
    // clock, the same one Autenticacao compares the pointer with.
    const TDateTime agora = Now();
    auto q = NovaConsulta(
        {QStringLiteral(
             "insert into kevra_mat.integracao_log (id_integracao_log, id_integracao_recurso, timestamp_log,"),
         QStringLiteral(
             "  identificador, chave, situacao, json_envio, json_retorno, mensagem_retorno, resolve_integracao)"),
         QStringLiteral(
             "values (:id_integracao_log, :id_integracao_recurso, :timestamp_log, :identificador, :chave, :situacao,"),
         QStringLiteral("  :json_envio, :json_retorno, :mensagem_retorno, :resolve_integracao)")});
    q->ParamByName(QStringLiteral("id_integracao_log"))
        ->SetAsFloat(Sequence(QStringLiteral("KEVRA_MAT.SQ_INTEGRACAO_LOG")));
    q->ParamByName(QStringLiteral("id_integracao_recurso"))->SetAsFloat(idRecurso);
    q->ParamByName(QStringLiteral("timestamp_log"))->SetAsDateTime(agora);
    q->ParamByName(QStringLiteral("identificador"))->SetAsString(identificador);
    q->ParamByName(QStringLiteral("chave"))->SetAsString(AChave);
    q->ParamByName(QStringLiteral("situacao"))->SetAsString(situacao);
    q->ParamByName(QStringLiteral("json_envio"))->SetAsString(AJsonEnvio);
    // The reply is cut at 2000 characters, here and in the message, while the request is stored
    // whole.
    q->ParamByName(QStringLiteral("json_retorno"))->SetAsString(AJsonRetorno.left(2000));
    // Layout "T" stores the short text from vMsgRetorno as the message; the other layouts repeat
    // the start of the reply.
    q->ParamByName(QStringLiteral("mensagem_retorno"))
        ->SetAsString(layout() == QLatin1String("T") ? vMsgRetorno : AJsonRetorno.left(2000));
    q->ParamByName(QStringLiteral("resolve_integracao"))->SetAsInteger(resolve);
    q->ExecSQL();
    // The pointer also serves as the start of the period (dataInicial) in Q_ParametrosIntegracao,
    // so moving it changes what the next call asks for. obterRotas is left out, and this test is
    // sensitive to case, unlike the lookup of the resource.
    if (AMovePonteiro && ARecurso != QLatin1String("obterRotas")) {
        auto u = NovaConsulta({QStringLiteral("update kevra_mat.integracao_recurso set ponteiro_integracao = :agora"),
                               QStringLiteral(" where id_integracao_recurso = :id_integracao_recurso")});
        u->ParamByName(QStringLiteral("agora"))->SetAsDateTime(agora);
        u->ParamByName(QStringLiteral("id_integracao_recurso"))->SetAsFloat(idRecurso);
        u->ExecSQL();
    }
}

double TF_IntegracaoMonitoramentoViagens::Sequence(const QString& ANome_Sequence) {
    return ProximoSequencial(ANome_Sequence);
}
