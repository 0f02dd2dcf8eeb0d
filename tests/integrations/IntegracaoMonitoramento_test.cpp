/*
 * Checks, end to end against a simulated SOAP peer, how a freight load is registered and cancelled
 * as a trip at a monitoring service. The fixture writes the settings and a load with three notes
 * into the demo database. Its tests adjust rows or the simulator's answer where needed, call the
 * send or cancel function, and compare the output arguments, the load's row and the requests that
 * arrived. The simulator lives as long as one test, so the request counts asserted depend on the
 * sends made earlier in that test. A separate test looks only at how the service proxy is bound
 * and uses neither database nor simulator.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/rtl/Clock.h"
#include "MonitoramentoFixture.h"
#include "RavexSoapSimulator.h"
#include "integrations/U_IntegracaoMonitoramento.h"
#include "integrations/WSIntegracaoRavex.h"
#include "platform/soap/THTTPRIO.h"
#include "platform/rtl/SysUtils.h"

using namespace monitoramento;
using namespace U_IntegracaoMonitoramento;
using RavexAnswer = hostsim::RavexSoapSimulator::Answer;

namespace {

// Company 1 on the Ravex SOAP layout; load 30 with its two NF-e (1234.50 to the cooperative,
// without delivery place; 20000 to the mill's place) and a second NF-e of the mill's customer
// without place, items on the first NF-e.
class RavexSoap : public Monitoramento {
protected:
    // The base SetUp has to run first, because the statements here update rows of the data it
    // loads: load 30, its orders and its notes. The simulator is a member, built before SetUp, so
    // its address is already known and can go into the settings.
    void SetUp() override {
        Monitoramento::SetUp();
        // Later checks rely on these literals: the user and password must equal those given to the
        // simulator below, '99' is looked for in the cancellation request, and -18 is expected as
        // TemperaturaMinima on the wire.
        host.exec(
            QStringLiteral("update kevra_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'R',"
                           " web_service_url = :url, web_service_usuario = 'kevra.ravex', web_service_senha = 'r4vex',"
                           " codigo_cancelamento = '99', tipo_monitoramento = 'FRIO', temperatura_minima = -18,"
                           " temperatura_maxima = -12 where codigo_empresa = 1"),
            {p("url", QString::fromStdString(ravex.url()))});
        // The order of the list matters. Delivery dates and note numbers (30 becomes 7030, 31
        // becomes 7031) are set on the load's rows before order 32 and note 32 are inserted, so
        // order 32 gets no delivery date and its note keeps its own departure, 01/03. Note 31 is
        // then lowered to 10.04, the same as note 32: two amounts that lose their second decimal
        // when rounded to one, which lets the total show where the rounding takes place.
        for (const char* sql : {
                 "insert into kevra_fin.regiao_venda (sequencial_regiao_venda, nome) values (3, 'Campos Gerais')",
                 "insert into kevra_fin.representante (codigo_representante, razao_social, fone, e_mail)"
                 " values (8, 'Representações Sul Ltda', '4133334444', 'vendas@repsul.com.br')",
                 "update kevra_ven.romaneio set sequencial_regiao_venda = 3, possui_romaneio_transbordo = 0 where "
                 "sequencial_romaneio = 30",
                 "update kevra_ven.pedido set codigo_representante = 8,"
                 " data_entrega = to_date('03/03/2026 14:30:00', 'dd/mm/yyyy hh24:mi:ss') where sequencial_romaneio = "
                 "30",
                 "update kevra_mat.nota_saida set nota_saida = sequencial_nota_saida + 7000, serie = '1',"
                 " peso_bruto = 10.04, peso_liquido = 9.5 where sequencial_romaneio = 30",
                 "insert into kevra_ven.pedido (sequencial_pedido, codigo_empresa, sequencial_categoria_pedido, "
                 "id_entidade, data,"
                 " sequencial_romaneio, codigo_cliente, ordem_carregamento, codigo_representante)"
                 " values (32, 1, 2, 21, sysdate, 30, 21, 3, 8)",
                 "insert into kevra_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, sequencial_nota, "
                 "numero_documento, serie,"
                 " data_emissao, tipo_documento, situacao, id_entidade_dest, nome_dest, uf_dest, valor_total, "
                 "peso_bruto)"
                 " values (32, 1, 32, 7003, '1', sysdate, 1, 'A', 21, 'Moinho Paulista Alimentos Ltda', 'SP', 10.04, "
                 "10)",
                 "insert into kevra_mat.nota_saida (sequencial_nota_saida, codigo_empresa, id_nota_fiscal, "
                 "sequencial_pedido,"
                 " sequencial_categoria_pedido, sequencial_romaneio, situacao, uf, uf_dest, valor_total, nota_saida, "
                 "serie,"
                 " peso_bruto, data_saida)"
                 " values (32, 1, 32, 32, 2, 30, 'I', 'PR', 'SP', 10.04, 7032, '1', 10.04, to_date('01/03/2026', "
                 "'dd/mm/yyyy'))",
                 "update kevra_mat.nota_saida set valor_total = 10.04 where sequencial_nota_saida = 31",
                 "insert into kevra_mat.unidade_medida (id_unidade_medida, descricao) values (1, 'KG')",
                 "insert into kevra_ven.produto (sequencial_produto, codigo_produto, descricao, id_unidade_medida)"
                 " values (9001, 'FRG-01', 'Frango congelado', 1)",
                 "insert into kevra_ven.item_saida_produto (sequencial_item_saida, sequencial_nota_saida, "
                 "sequencial_produto,"
                 " quantidade, valor_unitario, peso) values (1, 30, 9001, 100, 12.345, 1000.5)",
             })
            host.exec(QString::fromUtf8(sql));
    }

    // Reads one column of load 30 afresh, so the assertions see what was stored and not what the
    // call handed back. The column name goes into the text because a bind parameter can only stand
    // for a value; callers pass fixed names.
    QVariant romaneio(const char* coluna) {
        return host.scalar(QStringLiteral("select %1 from kevra_ven.romaneio where sequencial_romaneio = 30")
                               .arg(QLatin1String(coluna)));
    }

    // Built anew for each test, so received() starts empty. The credentials must stay equal to
    // web_service_usuario and web_service_senha in SetUp.
    hostsim::RavexSoapSimulator ravex{"kevra.ravex", "r4vex"};
};

}  // namespace

// Sends the same load twice, once under each decimal separator, and then examines the two sends
// apart: the stored copy comes from the second, the request on the wire from the first. The comma
// in force during the first send must therefore leave no trace in amounts such as 1254.6.
TEST_F(RavexSoap, SendStoresTheTripIdAndCopiesWithoutThePassword) {
    // The send leaves the process-wide separator as it found it: turned to "," on its way out,
    // a workstation that writes "." would write every later number of the host with a comma.
    for (QChar separador : {QLatin1Char(','), QLatin1Char('.')}) {
        // The first pass leaves the load at 'A', so it is put back to 'P' to give both passes the
        // same starting state.
        host.exec(
            QStringLiteral("update kevra_ven.romaneio set status_monitoramento = 'P' where sequencial_romaneio = 30"));
        FormatSettings.DecimalSeparator = separador;
        QString envio, retorno, mensagem;
        int codigo = 0;
        EnviarViagemMonitoramento(1, 30, true, envio, retorno, mensagem, codigo);
        EXPECT_EQ(FormatSettings.DecimalSeparator, separador) << "the process-wide settings are left alone";
        // A positive codigo is the trip id from the service. The message and the stored protocol
        // are compared with it, so the test stops here without one.
        ASSERT_GT(codigo, 0) << mensagem.toStdString();
        EXPECT_EQ(mensagem, QString::number(codigo) + QStringLiteral(" - Viagem importada com sucesso"));
        EXPECT_EQ(romaneio("status_monitoramento").toString(), QStringLiteral("A"));
        EXPECT_EQ(romaneio("protocolo_envio_moni").toInt(), codigo);
        EXPECT_FALSE(romaneio("data_envio_monitoramento").isNull());
        // Both texts are stored exactly as the caller receives them, so what the checks below find
        // in the stored copy, such as the empty password, holds for envio as well.
        EXPECT_EQ(romaneio("xml_envio_monitoramento").toString(), envio);
        EXPECT_EQ(romaneio("xml_retorno_monitoramento").toString(), retorno);
    }
    // The loop ends on '.', and the setting belongs to the whole process, so the comma is put back
    // for whatever runs next.
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    // One request per separator. The assertion also guards the indexing of received() below.
    ASSERT_EQ(ravex.received().size(), 2u);
    EXPECT_TRUE(ravex.received()[0].error.isEmpty()) << ravex.received()[0].error.toStdString();

    // The copy: the password empty, dates as the workstation's local time, amounts exact.
    const QString envio = romaneio("xml_envio_monitoramento").toString();
    const xml::Document copia = xml::Document::fromString(envio);
    const xml::Element op = copia.root().firstChild(QStringLiteral("Body")).firstChild();
    EXPECT_EQ(op.name(), QStringLiteral("ImportarViagem"));
    EXPECT_EQ(op.childText(QStringLiteral("Login")), QStringLiteral("kevra.ravex"));
    EXPECT_TRUE(op.childText(QStringLiteral("Senha")).isEmpty());
    // Searching the whole text, and not just the Senha element, also catches a password that ended
    // up anywhere else in the copy.
    EXPECT_FALSE(envio.contains(QStringLiteral("r4vex")));
    // The copy writes the instant with a space and no zone, while the wire form checked further
    // down is 2026-03-03T14:30:00Z. The clock reading is the same in both.
    EXPECT_EQ(op.childText(QStringLiteral("Viagem/EstimativaInicio")), QStringLiteral("2026-03-03 14:30:00"));
    const xml::Document reply = xml::Document::fromString(romaneio("xml_retorno_monitoramento").toString());
    // The reply nests two elements of the same name and the Id lies in the inner one. Reply and
    // protocol were both overwritten by the second send, so they have to agree with each other.
    EXPECT_EQ(reply.root()
                  .firstChild(QStringLiteral("Body"))
                  .child(QStringLiteral("ImportarViagemResponse/ImportarViagemResponse/Id"))
                  .text(),
              QString::number(romaneio("protocolo_envio_moni").toInt()));

    // The wire: each NF-e under one delivery, totals to one decimal, instants as their clock
    // reading with a zero offset.
    const QString pasta = QDir::tempPath() + QStringLiteral("/soap-requests");
    QDir().mkpath(pasta);
    const xml::Document wire = xml::Document::fromString(ravex.received()[0].body);
    const xml::Element call = wire.root().firstChild(QStringLiteral("Body")).firstChild();
    // Leaves the call on disk as a document of its own, cut out of its envelope. If the file can't
    // be opened the dump is skipped, and the test's result does not depend on it.
    QFile f(pasta + QStringLiteral("/ImportarViagem.xml"));
    if (f.open(QIODevice::WriteOnly))
        f.write(xml::Document::copyOf(call).toBytes("utf-8", true));
    EXPECT_EQ(call.childText(QStringLiteral("Senha")), QStringLiteral("r4vex")) << "the call itself carries it";
    const xml::Element viagem = call.firstChild(QStringLiteral("Viagem"));
    // The sum is 1234.50 + 10.04 + 10.04 = 1254.58, which gives 1254.6. Rounding each note first
    // would give 1234.5 + 10.0 + 10.0 = 1254.5, so this value tells the two ways apart.
    EXPECT_EQ(viagem.childText(QStringLiteral("Valor")), QStringLiteral("1254.6")) << "1254.58 rounded once";
    EXPECT_EQ(viagem.childText(QStringLiteral("TemperaturaMinima")), QStringLiteral("-18"));
    const QString inicio = viagem.childText(QStringLiteral("EstimativaInicio"));
    EXPECT_EQ(inicio, QStringLiteral("2026-03-03T14:30:00Z"));
    const QList<xml::Element> entregas = viagem.firstChild(QStringLiteral("Entregas")).children();
    // The mill counts twice because its two notes differ in delivery place: deliveries are split
    // by customer and place together. The assertion also protects the indexed reads of entregas
    // below.
    ASSERT_EQ(entregas.size(), 3) << "the cooperative, the mill's place and the mill without place";
    QStringList numeros;
    for (const xml::Element& e : entregas)
        for (const xml::Element& n : e.firstChild(QStringLiteral("NotasFiscais")).children())
            numeros << n.childText(QStringLiteral("Numero"));
    // Sorted because only the set of numbers matters here. They come from nota_saida, so note 32
    // appears as 7032 and not as the 7003 of its numero_documento.
    numeros.sort();
    EXPECT_EQ(numeros, (QStringList{QStringLiteral("7030"), QStringLiteral("7031"), QStringLiteral("7032")}));
    // Deliveries and NF-e are referenced by the customer's company name, not its trade name.
    QStringList referencias;
    for (const xml::Element& e : entregas) {
        referencias << e.childText(QStringLiteral("Referencia"));
        for (const xml::Element& n : e.firstChild(QStringLiteral("NotasFiscais")).children())
            EXPECT_EQ(n.childText(QStringLiteral("Referencia")), e.childText(QStringLiteral("Referencia")));
    }
    // The mill's name is expected twice, once for each of its deliveries, and sorting keeps the
    // comparison free of their order.
    referencias.sort();
    EXPECT_EQ(referencias, (QStringList{QStringLiteral("Cooperativa Agroindustrial Campos Gerais"),
                                        QStringLiteral("Moinho Paulista Alimentos Ltda"),
                                        QStringLiteral("Moinho Paulista Alimentos Ltda")}));
    // From here the order of the deliveries does matter: the cooperative is expected first. Its
    // 1234.50 reads "1234.5", while 10.04 reads "10.0", so one decimal is written even when it is
    // zero.
    EXPECT_EQ(entregas[0].childText(QStringLiteral("Valor")), QStringLiteral("1234.5"));
    EXPECT_EQ(entregas[1].childText(QStringLiteral("Valor")), QStringLiteral("10.0"));
    const xml::Element item = entregas[0].child(QStringLiteral("NotasFiscais/NotaFiscal/Itens/Item"));
    // The unit price keeps its three decimals; the rounding to one decimal applies to the totals
    // and would change what an item costs.
    EXPECT_EQ(item.childText(QStringLiteral("ValorUnitario")), QStringLiteral("12.345"));
    EXPECT_EQ(item.childText(QStringLiteral("Sequencia")), QStringLiteral("1"));
    // Every delivery's window is the load's latest date; an NF-e's is the latest of its own
    // delivery's notes (7032 leaves on 01/03 with no delivery date of its order).
    for (const xml::Element& e : entregas) {
        // Only the beginning is compared, which leaves the fraction and offset after the seconds
        // out of this check. The delivery of note 7032 gets 03/03 too, although its own note has
        // the earlier date.
        EXPECT_TRUE(e.childText(QStringLiteral("EstimativaFim")).startsWith(QStringLiteral("2026-03-03T14:30:00")));
        for (const xml::Element& n : e.firstChild(QStringLiteral("NotasFiscais")).children()) {
            // Note 7032 falls back to its data_saida, 01/03/2026 at midnight, since its order has
            // no delivery date. Notes 7030 and 7031 take the 14:30 of their orders.
            const char* esperado = n.childText(QStringLiteral("Numero")) == QLatin1String("7032")
                                       ? "2026-03-01T00:00:00"
                                       : "2026-03-03T14:30:00";
            // A note's window has no length: start and end are the same instant.
            for (const char* campo : {"EstimativaInicio", "EstimativaFim"})
                EXPECT_TRUE(n.childText(QString::fromLatin1(campo)).startsWith(QLatin1String(esperado)))
                    << n.childText(QStringLiteral("Numero")).toStdString() << " " << campo << " "
                    << n.childText(QString::fromLatin1(campo)).toStdString();
        }
    }
    // An unset date is still present as an element, marked nil, instead of being left out or sent
    // as some zero date.
    EXPECT_TRUE(
        viagem.firstChild(QStringLiteral("InicioPreFrio")).attribute(QStringLiteral("nil"), soap::kXsiNamespace) ==
        QStringLiteral("true"));
}

// A refused cancellation keeps the trip "A": with no state, a trip still live at the service
// would read as never sent, and the next send would register it a second time.
TEST_F(RavexSoap, RefusalsAndFailuresLeaveTheRightState) {
    QString envio, retorno, mensagem;
    int codigo = 0;
    // First outcome: the service answers but refuses. The load stays at 'P' with no protocol, so
    // it can be sent again, yet the reply is kept in the row.
    ravex.setAnswer(RavexAnswer::Refused);
    EnviarViagemMonitoramento(1, 30, true, envio, retorno, mensagem, codigo);
    // The sign of codigo tells the outcomes apart: positive is the service's id, 0 a refusal by
    // the service, and -1 a call that failed or was never made.
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(romaneio("status_monitoramento").toString(), QStringLiteral("P"));
    EXPECT_TRUE(romaneio("protocolo_envio_moni").isNull());
    EXPECT_FALSE(romaneio("xml_retorno_monitoramento").toString().isEmpty());

    ravex.setAnswer(RavexAnswer::Fault);
    // The row is made to look already sent, with trip 57, so that the check after the fault shows
    // an existing 'A' surviving a failed send.
    host.exec(
        QStringLiteral("update kevra_ven.romaneio set status_monitoramento = 'A', protocolo_envio_moni = 57 where "
                       "sequencial_romaneio = 30"));
    EnviarViagemMonitoramento(1, 30, true, envio, retorno, mensagem, codigo);
    EXPECT_EQ(codigo, -1);
    // The text after the fixed prefix is the one carried by the service's fault, so the user sees
    // the service's own reason.
    EXPECT_EQ(mensagem, QStringLiteral("Falha no envio do XML. Erro: Erro interno do servidor de viagens"));
    EXPECT_EQ(romaneio("status_monitoramento").toString(), QStringLiteral("A"));

    // A refused cancellation keeps the trip as sent.
    ravex.setAnswer(RavexAnswer::Accepted);
    // Trip 57 was only written into the row and did not come from a send, and its cancellation
    // yields 0 even with the simulator set to accept. Mind the argument order: here mensagem comes
    // before retorno, while the send takes envio, retorno, mensagem. All are strings, so a swap
    // would still compile.
    CancelarViagemMonitoramento(1, 57, QStringLiteral("30"), QString(), true, mensagem, retorno, codigo);
    EXPECT_EQ(codigo, 0) << mensagem.toStdString();
    EXPECT_EQ(romaneio("status_monitoramento").toString(), QStringLiteral("A"));
    EXPECT_EQ(romaneio("protocolo_envio_moni").toInt(), 57);

    // This send obtains an id that the simulator itself handed out, which is what lets the next
    // cancellation succeed where the one for 57 did not.
    EnviarViagemMonitoramento(1, 30, true, envio, retorno, mensagem, codigo);
    ASSERT_GT(codigo, 0);
    // codigo goes in as the id of the trip to cancel and comes back as the result of the
    // cancellation.
    CancelarViagemMonitoramento(1, codigo, QStringLiteral("30"), QString(), true, mensagem, retorno, codigo);
    EXPECT_GT(codigo, 0) << mensagem.toStdString();
    EXPECT_EQ(romaneio("status_monitoramento").toString(), QStringLiteral("C"));
    // Two nested elements of that name give two opening and two closing tags, hence four
    // occurrences.
    EXPECT_EQ(retorno.count(QStringLiteral("CancelarViagemResponse")), 4) << "twice, one inside the other";
    // The last request is the cancellation, and its 99 is the codigo_cancelamento set in SetUp.
    EXPECT_EQ(ravex.received().back().body.contains(QStringLiteral("<Anomalia>99</Anomalia>")), true);
    // Refused and faulted calls are included: the simulator must have found nothing to object to
    // in their form, so those outcomes come from the answers chosen above.
    for (const auto& r : ravex.received())
        EXPECT_TRUE(r.error.isEmpty()) << r.operation.toStdString() << ": " << r.error.toStdString();
}

// Bound through the service's WSDL, the getter names the service and its SOAP 1.2 port; bound
// to an address, the address is the endpoint.
TEST(RavexSoapBinding, TheWsdlBindingNamesTheServiceAndItsSoap12Port) {
    // The getter configures the object passed by pointer, so the test can read the binding from it
    // afterwards.
    soap::THTTPRIO rio;
    const auto porWsdl = WSIntegracaoRavex::GetSiviraFullWebServiceSoap(true, QString(), &rio);
    ASSERT_TRUE(porWsdl);
    EXPECT_EQ(rio.Service, QStringLiteral("SiviraFullWebService"));
    EXPECT_EQ(rio.Port, QStringLiteral("SiviraFullWebServiceSoap12"));
    EXPECT_EQ(rio.WSDLLocation, WSIntegracaoRavex::serviceNamespace() + QStringLiteral("?WSDL"));
    // A second, fresh object is needed: on the first one, Port would still hold the name set by
    // the WSDL binding. Only the fields are read and no operation is called, so nothing has to
    // listen at this address.
    soap::THTTPRIO direto;
    WSIntegracaoRavex::GetSiviraFullWebServiceSoap(false, QStringLiteral("http://127.0.0.1:1/ws"), &direto);
    EXPECT_EQ(direto.URL, QStringLiteral("http://127.0.0.1:1/ws"));
    EXPECT_TRUE(direto.Port.isEmpty());
}

// Three cases break one setting each and must end before any request. After them come two loads
// that do go out, and the request counts of 1 and then 2 are what prove that the earlier cases
// sent nothing.
TEST_F(RavexSoap, NothingIsSentWithoutSettingsOrWithAPayloadThatCannotBeRight) {
    struct Caso {
        const char* nome;
        const char* sql;
        int codigo;
        // Compared as a prefix; an empty string means that the call must leave no message.
        const char* mensagem;
    } casos[] = {
        {"another layout", "update kevra_ven.parametros set layout_integracao = 'T' where codigo_empresa = 1", -1, ""},
        {"no address", "update kevra_ven.parametros set web_service_url = null where codigo_empresa = 1", -1,
         "URL do webservice não está parametrizado!"},
        {"no password", "update kevra_ven.parametros set web_service_senha = null where codigo_empresa = 1", -1,
         "A Senha do webservice não está parametrizado!"},
    };
    for (const Caso& c : casos) {
        // Undoes the damage of the previous case, so that one setting is wrong at a time. Without
        // it, the 'T' layout of the first case would still be there when the missing address is
        // tried.
        host.exec(QStringLiteral("update kevra_ven.parametros set layout_integracao = 'R', web_service_url = :url,"
                                 " web_service_senha = 'r4vex' where codigo_empresa = 1"),
                  {p("url", QString::fromStdString(ravex.url()))});
        host.exec(
            QStringLiteral("update kevra_ven.romaneio set sequencial_regiao_venda = 3 where sequencial_romaneio = 30"));
        host.exec(QString::fromLatin1(c.sql));
        QString envio, retorno, mensagem;
        int codigo = 0;
        EnviarViagemMonitoramento(1, 30, true, envio, retorno, mensagem, codigo);
        EXPECT_EQ(codigo, c.codigo) << c.nome;
        // Every text starts with an empty prefix, so the case without a message needs its own
        // check for emptiness.
        if (*c.mensagem)
            EXPECT_TRUE(mensagem.startsWith(QString::fromUtf8(c.mensagem))) << c.nome << ": " << mensagem.toStdString();
        else
            EXPECT_TRUE(mensagem.isEmpty()) << c.nome;
    }
    host.exec(
        QStringLiteral("update kevra_ven.romaneio set sequencial_regiao_venda = 3 where sequencial_romaneio = 30"));
    // A romaneio without its header row still goes, as an empty trip.
    {
        // The last case left the password null, which would stop this send before it reached the
        // service.
        host.exec(QStringLiteral("update kevra_ven.parametros set layout_integracao = 'R', web_service_url = :url,"
                                 " web_service_senha = 'r4vex' where codigo_empresa = 1"),
                  {p("url", QString::fromStdString(ravex.url()))});
        // Without a sales region the load's header is not found, so Identificador and Entregas
        // arrive empty although the row and its notes still exist.
        host.exec(QStringLiteral(
            "update kevra_ven.romaneio set sequencial_regiao_venda = null where sequencial_romaneio = 30"));
        QString envio, retorno, mensagem;
        int codigo = 0;
        EnviarViagemMonitoramento(1, 30, true, envio, retorno, mensagem, codigo);
        // The first request of the whole test: the three cases above added none.
        ASSERT_EQ(ravex.received().size(), 1u) << mensagem.toStdString();
        // The document outlives the elements read from it.
        const xml::Document recebido = xml::Document::fromString(ravex.received()[0].body);
        const xml::Element viagem =
            recebido.root().firstChild(QStringLiteral("Body")).firstChild().firstChild(QStringLiteral("Viagem"));
        EXPECT_TRUE(viagem.childText(QStringLiteral("Identificador")).isEmpty());
        EXPECT_TRUE(viagem.firstChild(QStringLiteral("Entregas")).children().isEmpty());
        // The region is given back so that the next send has its header and notes again.
        host.exec(
            QStringLiteral("update kevra_ven.romaneio set sequencial_regiao_venda = 3 where sequencial_romaneio = 30"));
    }
    // An NF-e of 256 lines goes whole, its 256th line numbered 0 (the number is one byte).
    host.exec(
        QStringLiteral("update kevra_ven.romaneio set status_monitoramento = 'P' where sequencial_romaneio = 30"));
    for (int i = 2; i <= 256; ++i)
        host.exec(
            QStringLiteral("insert into kevra_ven.item_saida_produto (sequencial_item_saida, sequencial_nota_saida,"
                           " sequencial_produto, quantidade, valor_unitario, peso) values (:i, 30, 9001, 1, 1, 1)"),
            {p("i", i)});
    QString envio, retorno, mensagem;
    int codigo = 0;
    EnviarViagemMonitoramento(1, 30, true, envio, retorno, mensagem, codigo);
    ASSERT_EQ(ravex.received().size(), 2u) << mensagem.toStdString();
    QStringList sequencias;
    const xml::Document wire = xml::Document::fromString(ravex.received()[1].body);
    // Collects the line numbers of all notes in all deliveries into one list, so the counts below
    // cover the whole request.
    for (const xml::Element& e : wire.root()
                                     .firstChild(QStringLiteral("Body"))
                                     .firstChild()
                                     .child(QStringLiteral("Viagem/Entregas"))
                                     .children())
        for (const xml::Element& n : e.firstChild(QStringLiteral("NotasFiscais")).children())
            for (const xml::Element& i : n.firstChild(QStringLiteral("Itens")).children())
                sequencias << i.childText(QStringLiteral("Sequencia"));
    ASSERT_GE(sequencias.size(), 256);
    EXPECT_EQ(sequencias.count(QStringLiteral("0")), 1);
    EXPECT_EQ(sequencias.count(QStringLiteral("255")), 1);
}

// The items of NF-e 30 carry their order's lot summary: dates from the boxes' lots, the gross
// weight from the weighed boxes (with their tare) or else from what the order ships.
TEST_F(RavexSoap, ItemsCarryTheirOrdersLotDatesAndGrossWeight) {
    // The statements go from product to order item, then to box and lot, each row pointing to one
    // inserted before it. The two lots of 9101 differ in both dates, and the one of 9102 has a
    // quantity of 4 but no tare. 9103 to 9105 have no lots, which leaves their dates empty.
    for (const char* sql : {
             "insert into kevra_ven.embalagem (id_embalagem, descricao, peso) values (1, 'Caixa', 0.3)",
             // 9101 weighed boxes with their lots' tare; 9102 a box whose lot has no tare
             // (the packing makes it); 9103 shipped in bulk in two lines, with two boxes not
             // weighed; 9104 shipped by weight plus packing; 9105 the same, its weight holding
             // the packing.
             "insert into kevra_ven.produto (sequencial_produto, codigo_produto, descricao, id_unidade_medida,"
             " id_embalagem, embalagem_individual, embalagem_coletiva, quantidade_embalagem, tara_producao,"
             " tipo_classificacao) values (9101, 'LOT-01', 'Coxa', 1, 1, 0.1, 0.2, 10, 0.2, null)",
             "insert into kevra_ven.produto (sequencial_produto, codigo_produto, descricao, id_unidade_medida,"
             " id_embalagem, embalagem_individual, embalagem_coletiva, quantidade_embalagem, tara_producao,"
             " tipo_classificacao) values (9102, 'LOT-02', 'Sobrecoxa', 1, 1, 0.1, 0.2, 10, 0.2, null)",
             "insert into kevra_ven.produto (sequencial_produto, codigo_produto, descricao, id_unidade_medida,"
             " id_embalagem, embalagem_individual, embalagem_coletiva, quantidade_embalagem, tara_producao,"
             " tipo_classificacao) values (9103, 'LOT-03', 'Miúdos', 1, 1, 0.1, 0.2, 10, 0.2, null)",
             "insert into kevra_ven.produto (sequencial_produto, codigo_produto, descricao, id_unidade_medida,"
             " id_embalagem, embalagem_individual, embalagem_coletiva, quantidade_embalagem, tara_producao,"
             " tipo_classificacao) values (9104, 'LOT-04', 'Asa', 1, 1, 0.05, 0.2, 10, 0.2, null)",
             "insert into kevra_ven.produto (sequencial_produto, codigo_produto, descricao, id_unidade_medida,"
             " id_embalagem, embalagem_individual, embalagem_coletiva, quantidade_embalagem, tara_producao,"
             " tipo_classificacao) values (9105, 'LOT-05', 'Peito', 1, 1, 0.05, 0.2, 10, 0.2, 'CCO')",
             "insert into kevra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
             " modo_embarque, quantidade_peso, quantidade_peso_bruto, quantidade_faturar) values"
             " (9101, 30, 9101, 'L', 22, null, 2)",
             "insert into kevra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
             " modo_embarque, quantidade_peso, quantidade_peso_bruto, quantidade_faturar) values"
             " (9102, 30, 9102, 'L', 5, null, 1)",
             "insert into kevra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
             " modo_embarque, quantidade_peso, quantidade_peso_bruto, quantidade_faturar) values"
             " (9103, 30, 9103, 'B', 290, 300, 1)",
             "insert into kevra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
             " modo_embarque, quantidade_peso, quantidade_peso_bruto, quantidade_faturar) values"
             " (9106, 30, 9103, 'B', 48, 50.25, 1)",
             "insert into kevra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
             " modo_embarque, quantidade_peso, quantidade_peso_bruto, quantidade_faturar) values"
             " (9104, 30, 9104, 'L', 100, null, 20)",
             "insert into kevra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
             " modo_embarque, quantidade_peso, quantidade_peso_bruto, quantidade_faturar) values"
             " (9105, 30, 9105, 'L', 100, null, 20)",
             "insert into kevra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, peso) values"
             " (9101, 9101, 10)",
             "insert into kevra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, peso) values"
             " (9102, 9101, 12)",
             "insert into kevra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, peso) values"
             " (9103, 9102, 5)",
             "insert into kevra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, peso) values"
             " (9104, 9103, null)",
             "insert into kevra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, peso) values"
             " (9105, 9103, null)",
             "insert into kevra_pcp.lote_entrada (id_lote_entrada, id_item_pedido_lote, data_producao, data_validade,"
             " tara_total, quantidade) values (9101, 9101, to_date('01/03/2026', 'dd/mm/yyyy'),"
             " to_date('01/06/2099', 'dd/mm/yyyy'), 0.5, null)",
             "insert into kevra_pcp.lote_entrada (id_lote_entrada, id_item_pedido_lote, data_producao, data_validade,"
             " tara_total, quantidade) values (9102, 9102, to_date('27/02/2026', 'dd/mm/yyyy'),"
             " to_date('20/05/2099', 'dd/mm/yyyy'), 0.7, null)",
             "insert into kevra_pcp.lote_entrada (id_lote_entrada, id_item_pedido_lote, data_producao, data_validade,"
             " tara_total, quantidade) values (9103, 9103, to_date('02/03/2026', 'dd/mm/yyyy'),"
             " to_date('02/04/2099', 'dd/mm/yyyy'), null, 4)",
         })
        host.exec(QString::fromUtf8(sql));
    // The same number serves as item id and product, so each product gets one line on note 30. The
    // net weight is 7 throughout, unlike any of the order's weights, which shows that
    // PesoTotalLiquido comes from the note's item.
    for (int produto = 9101; produto <= 9105; ++produto)
        host.exec(
            QStringLiteral("insert into kevra_ven.item_saida_produto (sequencial_item_saida, sequencial_nota_saida,"
                           " sequencial_produto, quantidade, valor_unitario, peso) values (:i, 30, :i, 1, 1, 7)"),
            {p("i", produto)});

    // The days left are counted from the database's clock: a clock of the test's own, so that the
    // count it expects is the one the module makes whenever the test runs.
    const QDateTime agora(QDate::currentDate(), QTime(12, 0));
    // The instant is captured by value, so the clock stands still at noon and the send and diasAte
    // count from the same moment.
    SetClock([agora] { return agora; });
    // A failed ASSERT returns from the test at once; the destructor takes the fixed clock away on
    // that path too.
    struct Relogio {
        ~Relogio() { SetClock({}); }
    } relogio;
    QString envio, retorno, mensagem;
    int codigo = 0;
    EnviarViagemMonitoramento(1, 30, true, envio, retorno, mensagem, codigo);
    ASSERT_GT(codigo, 0) << mensagem.toStdString();
    ASSERT_EQ(ravex.received().size(), 1u);
    EXPECT_TRUE(ravex.received()[0].error.isEmpty()) << ravex.received()[0].error.toStdString();
    const xml::Document wire = xml::Document::fromString(ravex.received()[0].body);
    // The path is expected to lead to the first delivery's first note, the cooperative's note 30,
    // which carries the items.
    const xml::Element nota = wire.root()
                                  .firstChild(QStringLiteral("Body"))
                                  .firstChild()
                                  .child(QStringLiteral("Viagem/Entregas/Entrega/NotasFiscais/NotaFiscal"));
    // Keyed by product code, so the checks do not depend on the order in which the items were
    // written.
    QMap<QString, xml::Element> itens;
    for (const xml::Element& i : nota.firstChild(QStringLiteral("Itens")).children())
        itens.insert(i.childText(QStringLiteral("Codigo")), i);
    // The division drops the part of a day. From noon to midnight ten days later there are 9.5
    // days, which counts as 9.
    const auto diasAte = [agora](const QDate& d) { return int(agora.secsTo(QDateTime(d, QTime(0, 0))) / 86400); };
    // Expected gross weights: LOT-01 is 10 + 12 plus tares 0.5 + 0.7 = 23.2. LOT-02 is 5 plus
    // packing of 4 × 0.1 + 0.2 + 0.3 = 5.9. LOT-03 adds its two bulk lines, 300 + 50.25, and
    // ignores the unweighed boxes. LOT-04 is 100 plus 20 packings of 10 × 0.05 + 0.2 + 0.3 = 1
    // each, 120; LOT-05 adds none. FRG-01 has no order item, so 0. With several lots, the earliest
    // production and the earliest expiry count.
    const struct {
        const char* codigo;
        const char* bruto;
        const char* fabricado;  // "" when no lot: the field is nil
        const char* valido;
        int dias;
    } casos[] = {
        {"LOT-01", "23.2", "2026-02-27", "2099-05-20", diasAte(QDate(2099, 5, 20))},
        {"LOT-02", "5.9", "2026-03-02", "2099-04-02", diasAte(QDate(2099, 4, 2))},
        {"LOT-03", "350.25", "", "", 0},
        {"LOT-04", "120", "", "", 0},
        {"LOT-05", "100", "", "", 0},
        {"FRG-01", "0", "", "", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        ASSERT_TRUE(itens.contains(QString::fromLatin1(c.codigo)));
        const xml::Element i = itens.value(QString::fromLatin1(c.codigo));
        // Compared as numbers, so "120" and "120.0" are equally good.
        EXPECT_DOUBLE_EQ(i.childText(QStringLiteral("PesoTotalBruto")).toDouble(), QByteArray(c.bruto).toDouble());
        EXPECT_EQ(i.childText(QStringLiteral("DiasValidade")).toInt(), c.dias);
        EXPECT_TRUE(i.childText(QStringLiteral("FabricadoEm")).startsWith(QString::fromLatin1(c.fabricado)));
        EXPECT_TRUE(i.childText(QStringLiteral("ValidoAte")).startsWith(QString::fromLatin1(c.valido)));
        // An empty prefix matches any text, so for products without a lot it is the nil mark that
        // shows ValidoAte carries no date.
        if (!*c.valido) {
            EXPECT_EQ(i.firstChild(QStringLiteral("ValidoAte")).attribute(QStringLiteral("nil"), soap::kXsiNamespace),
                      QStringLiteral("true"));
        }
        // FRG-01, the only code starting with F, has the 1000.5 given in SetUp; the LOT products
        // have the 7 inserted above.
        EXPECT_EQ(i.childText(QStringLiteral("PesoTotalLiquido")).toDouble(), c.codigo[0] == 'F' ? 1000.5 : 7);
    }
}
