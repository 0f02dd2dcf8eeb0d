// The steps after a send, resolve or cancellation: Supplier Pay, card capture, trip monitoring
// and traceability, and the whole send of two notes of one load against the simulators.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MonitoramentoFixture.h"
#include "RavexSoapSimulator.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "shared/U_KEVRA.h"

namespace {

using monitoramento::p;

struct Linha {
    QString texto;
    TColor cor;
};

// The demo's integration loads (30: notes 30 and 31 to two customers, carrier 1; 40 and on),
// company 1 on the Ravex SOAP layout with its service on loopback.
class FollowupsSeguimentos : public monitoramento::Monitoramento {
protected:
    void SetUp() override {
        Monitoramento::SetUp();
        ASSERT_TRUE(pasta.isValid());
        host.exec(
            QStringLiteral("update kevra_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = "
                           "'R', web_service_url = :url, web_service_usuario = 'kevra.ravex', web_service_senha = "
                           "'r4vex', codigo_cancelamento = '99' where codigo_empresa = 1"),
            {p("url", QString::fromStdString(ravex.url()))});
        for (const char* sql : {
                 "insert into kevra_fin.regiao_venda (sequencial_regiao_venda, nome) values (3, 'Campos Gerais')",
                 "update kevra_ven.romaneio set sequencial_regiao_venda = 3, possui_romaneio_transbordo = 0,"
                 " status_monitoramento = 'P' where sequencial_romaneio = 30",
                 "update kevra_ven.transportadora set utiliza_sistema_monitoramento = 1 where "
                 "sequencial_transportadora = 1",
             })
            host.exec(QString::fromUtf8(sql));
    }

    void selecionar(const QList<int>& notas) {
        LimpaClausulaIn(1);
        for (int n : notas)
            InsereClausulaIn(1, n);
    }

    TSeguimentosNFe seguimentos(bool romaneio = true) {
        TContextoSeguimentos c;
        c.exibirLog = [this](const QString& t, TColor cor) { linhas.push_back({t, cor}); };
        c.setarSituacaoNFeProcessamento = [this](double id) { emProcessamento << int(id); };
        c.exportarDanfe = [](TQuery*, const QString& pdf) {
            QFile f(pdf);
            f.open(QIODevice::WriteOnly);
            f.write("%PDF-1.4");
        };
        c.pastaTemporaria = pasta.path() + QLatin1Char('/');
        c.codigoEmpresa = 1;
        c.paginaRomaneio = romaneio;
        return TSeguimentosNFe(c);
    }

    QStringList textos(TColor cor) const {
        QStringList r;
        for (const Linha& l : linhas)
            if (l.cor == cor && !l.texto.trimmed().isEmpty())
                r << l.texto;
        return r;
    }
    int indice(const QString& inicio) const {
        for (size_t i = 0; i < linhas.size(); ++i)
            if (linhas[i].texto.startsWith(inicio))
                return int(i);
        return -1;
    }

    hostsim::RavexSoapSimulator ravex{"kevra.ravex", "r4vex"};
    QTemporaryDir pasta;
    std::vector<Linha> linhas;
    QList<int> emProcessamento;
};

TEST_F(FollowupsSeguimentos, ASendOfTwoNotesOfOneLoadQueuesTheCarrierEmailThenRegistersTheTrip) {
    for (const char* sql : {
             "insert into kevra_ven.entidade_email (id_entidade, tipo, email, tipo_mail) select id_entidade, 'NF',"
             " 'frota@transportadora.com.br', 'NF' from kevra_ven.transportadora where sequencial_transportadora = 1",
             "update kevra_ven.transportadora set enviar_email_transportadora = 1, id_auto_texto = 9951 where "
             "sequencial_transportadora = 1",
             "update kevra_nfe.nota_fiscal set situacao = 'A', chave_acesso = 'CHAVE' || id_nota_fiscal,"
             " arquivo_nfe = '<nfeProc/>' where id_nota_fiscal in (30, 31)",
         })
        host.exec(QString::fromUtf8(sql));
    selecionar({30, 31});
    seguimentos().aposEnvio();

    EXPECT_TRUE(textos(clRed).isEmpty()) << textos(clRed).join('\n').toStdString();
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao where destinatario = "
                                         "'frota@transportadora.com.br'"))
                  .toInt(),
              1);
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao_anexo a join kevra.notificacao n on"
                                         " n.id_notificacao = a.id_notificacao where n.destinatario = "
                                         "'frota@transportadora.com.br'"))
                  .toInt(),
              4)
        << "the XML and DANFE of both notes";
    const auto viagens = ravex.trips();
    ASSERT_EQ(viagens.size(), 1u);
    EXPECT_EQ(viagens.begin()->second, QStringLiteral("30"));
    EXPECT_EQ(host.scalar(QStringLiteral("select status_monitoramento from kevra_ven.romaneio where "
                                         "sequencial_romaneio = 30"))
                  .toString(),
              QStringLiteral("A"));
    const int email = indice(QStringLiteral("E-mail do Romaneio (30) enviado para Transportadora (1)."));
    const int viagem = indice(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: 30"));
    const int concluido = indice(QStringLiteral("Envio do XML Concluído!"));
    EXPECT_GE(email, 0);
    EXPECT_GT(viagem, email);
    EXPECT_GT(concluido, viagem);

    // Sent once: a second send leaves the trip as it is.
    linhas.clear();
    seguimentos().aposEnvio();
    EXPECT_EQ(ravex.trips().size(), 1u);
    EXPECT_EQ(indice(QStringLiteral("Iniciando o envio do XML da Viagem")), -1);
}

TEST_F(FollowupsSeguimentos, TheDemoLoadOfTheFollowUpsRegistersItsTripAndQueuesItsMails) {
    host.exec(
        QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'A', arquivo_nfe = '<nfeProc/>' where "
                       "id_nota_fiscal in (9951, 9952)"));
    selecionar({9951, 9952});
    seguimentos().aposEnvio();
    EXPECT_TRUE(textos(clRed).isEmpty()) << textos(clRed).join('\n').toStdString();
    const auto viagens = ravex.trips();
    ASSERT_EQ(viagens.size(), 1u);
    EXPECT_EQ(viagens.begin()->second, QStringLiteral("9950"));
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao where destinatario = "
                                         "'frota@rapidosdosul.example'"))
                  .toInt(),
              1);
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao where destinatario = "
                                         "'compras@bompreco.example'"))
                  .toInt(),
              2)
        << "one expedition file per note";
}

TEST_F(FollowupsSeguimentos, WhichLoadsGoToTripMonitoring) {
    struct Caso {
        const char* nome;
        const char* preparo;
        bool enviada;
    };
    const Caso casos[] = {
        {"every note invoiced", "", true},
        {"a note still pending", "update kevra_mat.nota_saida set situacao = 'G' where sequencial_nota_saida = 31",
         false},
        {"already sent", "update kevra_ven.romaneio set status_monitoramento = 'A' where sequencial_romaneio = 30",
         false},
        {"carrier without monitoring",
         "update kevra_ven.transportadora set utiliza_sistema_monitoramento = 0 where sequencial_transportadora = 1",
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'I' where sequencial_romaneio = 30"));
        host.exec(
            QStringLiteral("update kevra_ven.romaneio set status_monitoramento = 'P' where sequencial_romaneio = 30"));
        host.exec(QStringLiteral("update kevra_ven.transportadora set utiliza_sistema_monitoramento = 1"));
        if (*c.preparo)
            host.exec(QString::fromUtf8(c.preparo));
        ravex.setAnswer(hostsim::RavexSoapSimulator::Answer::Accepted);
        const size_t antes = ravex.received().size();
        selecionar({30});
        seguimentos().enviarXMLViagemMonitoramento();
        EXPECT_EQ(ravex.received().size() > antes, c.enviada);
    }
}

TEST_F(FollowupsSeguimentos, TheSoapTripStepsRunOnlyForTheirLayout) {
    host.exec(QStringLiteral("update kevra_ven.parametros set layout_integracao = 'T' where codigo_empresa = 1"));
    selecionar({30});
    seguimentos().enviarXMLViagemMonitoramento();
    host.exec(
        QStringLiteral("update kevra_ven.romaneio set status_monitoramento = 'A' where sequencial_romaneio = 30"));
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'C' where sequencial_romaneio = 30"));
    seguimentos().cancelarIntegracaoViagem();
    EXPECT_TRUE(linhas.empty()) << "no spurious \"Erro: \" line";
    EXPECT_TRUE(ravex.received().empty());
}

TEST_F(FollowupsSeguimentos, ACancelledLoadCancelsItsTripUnderTheMasterLoad) {
    selecionar({30});
    seguimentos().enviarXMLViagemMonitoramento();
    ASSERT_EQ(ravex.trips().size(), 1u);
    // While one note is still invoiced the trip stays.
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'C' where sequencial_nota_saida = 30"));
    seguimentos().aposCancelamentos();
    EXPECT_EQ(ravex.trips().size(), 1u);
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'C' where sequencial_romaneio = 30"));
    // A transshipment load of the same trip stands for its master load.
    host.exec(
        QStringLiteral("insert into kevra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, "
                       "transbordo_carga, sequencial_romaneio_mestre, sequencial_transportadora) values (9990, 1,"
                       " sysdate, 1, 30, 1)"));
    host.exec(
        QStringLiteral("update kevra_mat.nota_saida set sequencial_romaneio = 9990 where sequencial_nota_saida = 31"));
    selecionar({31});
    seguimentos().aposCancelamentos();
    EXPECT_TRUE(ravex.trips().empty());
    EXPECT_GE(indice(QStringLiteral("Integração Viagem Cancelada! ")), 0);
    EXPECT_EQ(host.scalar(QStringLiteral("select status_monitoramento from kevra_ven.romaneio where "
                                         "sequencial_romaneio = 30"))
                  .toString(),
              QStringLiteral("C"));
}

// Supplier Pay: the customer of note 30 is financed through it; note 31's is not.
TEST_F(FollowupsSeguimentos, SupplierPayCallsTheirPackageWithTheirLines) {
    host.exec(QStringLiteral("update kevra_fin.cliente set forma_analise_credito = 2 where codigo_cliente = 20"));
    host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (30, 31)"));
    host.exec(
        QStringLiteral("insert into kevra_ven.supplier_pay_recusa (id_nota_fiscal, operacao, mensagem) values "
                       "(30, 'SOLICITARBOLETOS', 'Limite de crédito excedido')"));
    selecionar({30, 31});
    TSeguimentosNFe s = seguimentos();
    s.supplierPayValidarPreAutorizacao();
    s.supplierPayEnviarFaturamento();
    s.supplierPaySolicitarBoletos();
    auto log =
        NovaConsulta({QStringLiteral("select operacao, id_nota_fiscal from kevra_ven.supplier_pay_log order by "
                                     "id_supplier_pay_log")});
    log->Open();
    QStringList chamadas;
    for (; !log->Eof(); log->Next())
        chamadas << log->Fields().at(0)->AsString() + QLatin1Char(' ') + log->Fields().at(1)->AsString();
    EXPECT_EQ(chamadas,
              QStringList({QStringLiteral("REVALIDARPREAUTORIZACAO 30"), QStringLiteral("ENVIARFATURAMENTO 30")}));
    EXPECT_GE(indice(QStringLiteral("Supplier Pay - Pré-Autorizações - Ok")), 0);
    EXPECT_GE(indice(QStringLiteral("Supplier Pay - Faturamento OK")), 0);
    ASSERT_EQ(textos(clRed).size(), 1);
    EXPECT_TRUE(textos(clRed).first().contains(QStringLiteral("Limite de crédito excedido")));
    EXPECT_TRUE(emProcessamento.isEmpty()) << "a refused slip request leaves the note as it is";

    // A refused invoicing puts the note back in processing, for a later resolve.
    host.exec(
        QStringLiteral("insert into kevra_ven.supplier_pay_recusa (id_nota_fiscal, operacao) values "
                       "(30, 'ENVIARFATURAMENTO')"));
    s.supplierPayEnviarFaturamento();
    EXPECT_EQ(emProcessamento, QList<int>{30});
    // A refused pre-authorisation stops the send before its lot.
    host.exec(
        QStringLiteral("insert into kevra_ven.supplier_pay_recusa (id_nota_fiscal, operacao, mensagem) values "
                       "(30, 'REVALIDARPREAUTORIZACAO', 'Pré-autorização vencida')"));
    EXPECT_THROW(s.antesDoEnvio(), Exception);

    // The cancellation runs once for a cancelled note of an order with a transaction.
    host.exec(
        QStringLiteral("update kevra_ven.pedido set supplier_codigo_transacao = 'TX-1' where sequencial_pedido = 30"));
    host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set data_cancelamento = sysdate where id_nota_fiscal = 30"));
    linhas.clear();
    s.aposCancelamentoNota(30);
    s.aposCancelamentoNota(30);
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_ven.supplier_pay_log where operacao = "
                                         "'CANCELARFATURAMENTO'"))
                  .toInt(),
              1);
    EXPECT_EQ(indice(QStringLiteral("Supplier Pay - Cancelamento Ok")), 1);
}

TEST_F(FollowupsSeguimentos, AFailedCardCaptureLeavesItsLineAndThePaymentAsItWas) {
    for (const char* sql : {
             "insert into kevra_fin.especie_cobranca (id_especie_cobranca, descricao, tipo, tipo_integracao_api) "
             "values "
             "(9990, 'Cartão de crédito', 'CT', 1)",
             "update kevra_ven.pedido set id_especie_cobranca = 9990, cartao_situacao = 'A' where sequencial_pedido = "
             "30",
             "update kevra_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = 30",
         })
        host.exec(QString::fromUtf8(sql));
    selecionar({30, 31});
    seguimentos().capturarTransacoesCartao();
    EXPECT_GE(indice(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...")), 0);
    EXPECT_EQ(indice(QStringLiteral("Integração Vendas Cartão - Transação OK")), -1);
    EXPECT_EQ(textos(clRed).size(), 1);
    EXPECT_EQ(emProcessamento, QList<int>{30}) << "back in processing, so a resolve captures again";
    EXPECT_EQ(host.scalar(QStringLiteral("select cartao_situacao from kevra_ven.pedido where sequencial_pedido = 30"))
                  .toString(),
              QStringLiteral("A"));
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_ven.historico_transacao_cartao where "
                                         "sequencial_pedido = 30 and operacao = 'V'"))
                  .toInt(),
              0);
}

TEST_F(FollowupsSeguimentos, AFailedTraceabilitySendIsToldInTheLog) {
    monitoramento::executarScript(host, QStringLiteral("safetrace.sql"));
    host.exec(QStringLiteral("update kevra_mat.nota_saida set situacao = 'I' where sequencial_romaneio = 80"));
    // No vendor library beside the host program: the send cannot reach the service.
    os::setHostProgramFolder(pasta.path());
    selecionar({800});
    seguimentos().enviarXMLSafeTrace();
    os::setHostProgramFolder(QString());
    EXPECT_GE(indice(QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: 80")), 0);
    EXPECT_EQ(indice(QStringLiteral("Envio do XML Concluído!")), -1);
    ASSERT_EQ(textos(clRed).size(), 1);
    EXPECT_TRUE(
        textos(clRed).first().startsWith(QStringLiteral("Falha ao enviar o XML da Safe Trace do Romaneio: 80")));
}

TEST_F(FollowupsSeguimentos, APresumedCreditCompanyIsOne) {
    EXPECT_EQ(TSeguimentosNFe::enviaGrupoCreditoPresumido(1), 0);
    host.exec(
        QStringLiteral("insert into kevra_fis.parametro_livros (codigo_empresa, envia_grupo_cred_presumido_xml) "
                       "values (1, 1)"));
    EXPECT_EQ(TSeguimentosNFe::enviaGrupoCreditoPresumido(1), 1);
}

}  // namespace
