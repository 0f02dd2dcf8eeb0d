/*
 * Exercises TSAT, the client that turns a coupon of the point of sale into tagged text lines and
 * sends them to the SAT's local service. The base fixture supplies the demo database, a simulated
 * service on loopback and a shell that records prints. Constructing the client checks the settings
 * and the buyer's address, so a missing value shows up as an exception there. A send then
 * generates the text, stores the service's answer on the coupon and prints the PDF, and the tests
 * compare the database, the service's own record and the print with each other.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "../../platform/report/DefaultLoopbackQueue.h"
#include "SatFixture.h"
#include "edoc/dialogs/U_SAT.h"
#include "platform/os/PrinterSpool.h"

using sat_teste::PontoVendaSat;

namespace {

// Adds two shortcuts to the point-of-sale fixture: the text generated for a coupon without sending
// it, and the message with which the client's constructor refuses one.
class SatCliente : public PontoVendaSat {
protected:
    // Builds the client and generates the text without contacting the service for a send. The
    // lines come back in the record passed in, which needs the coupon's id beforehand.
    QStringList tx2(int cupom) {
        TSAT sat(cupom, tcDBE);
        TNFCe registro;
        registro.id_NFCe = cupom;
        sat.GerarTX2Sat(0, registro, nullptr, nullptr);
        return registro.NFCe;
    }
    // Returns the constructor's message, or an empty string when the client could be built, so one
    // call serves for both refusals and successes.
    QString mensagemDoCriar(int cupom) {
        try {
            TSAT sat(cupom, tcDBE);
        } catch (const Exception& e) {
            // C++ runs no destructor for an object whose constructor throws, so the constructor
            // itself has to have cleared F_SAT by the time the exception arrives here.
            EXPECT_EQ(F_SAT, nullptr) << "a failing client frees its holder";
            return e.Message;
        }
        return QString();
    }
};

}  // namespace

// Each accented letter gives one plain letter of the same case and each ordinal sign gives a
// point, so "nº" becomes "n." and the length in characters stays the same. The hyphen, slash and
// ampersand pass unchanged.
TEST(SatCaracteres, AccentsAndOrdinalsBecomeWhatTheSatTakes) {
    const struct {
        const char* de;
        const char* para;
    } casos[] = {{"º", "."},
                 {"ÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜ", "ACEIOUAEIOUAEIOUAOEU"},
                 {"ação nº 5 ª", "acao n. 5 ."},
                 {"Rua XV-12/B & Cia", "Rua XV-12/B & Cia"},
                 {"", ""}};
    for (const auto& c : casos)
        EXPECT_EQ(TF_SAT::ReplaceCaracteres(QString::fromUtf8(c.de)), QString::fromUtf8(c.para)) << c.de;
}

TEST_F(SatCliente, TheCouponOfAnIdentifiedBuyerCarriesItsAddressItemsAndPaymentsInOrder) {
    const QStringList linhas = tx2(8450);
    // Guards the accesses below: last() on an empty list is an error in Qt, and the header and
    // closing line alone already take four entries.
    ASSERT_GE(linhas.size(), 4);
    EXPECT_EQ(linhas.mid(0, 3), (QStringList{"Formato=tx2", "IdIntegracao=8450", "INCLUIR"}));
    EXPECT_EQ(linhas.last(), QStringLiteral("SALVAR"));
    // Amounts have two decimals, the quantity and the PIS and COFINS rates four. The tax base
    // follows from the item: 2.0000 at 25.00 is 50.00, less the discount of 1.50 gives 48.50.
    for (const char* linha : {"VERSAODADOSENT_A03=0.08",
                              "CNPJ_B11=22222222222222",
                              "NUMEROCAIXA_B14=845",
                              "CNPJ_C02=11111111111111",
                              "IE_C12=111111111111",
                              "INDRATISSQN_C16=N",
                              "CNPJ_E02=22333444000155",
                              "XNOME_E04=Mercearia Sao Joao Ltda",
                              "XLGR_G02=Rua XV de Novembro",
                              "NRO_G03=1020",
                              "XBAIRRO_G05=Centro",
                              "XMUN_G06=Curitiba",
                              "UF_G07=PR",
                              "VCFELEI12741_W22=9.87",
                              "NITEM_H02=1",
                              "XPROD_I04=Oleo lubrificante 1L",
                              "NCM_I05=27101932",
                              "CEST_I05C=0600100",
                              "QCOM_I08=2.0000",
                              "VUNCOM_I09=25.00",
                              "VDESC_I12=1.50",
                              "ORIG_N06=0",
                              "CST_N07=00",
                              "PICMS_N08=18.00",
                              "VBC_Q08=48.50",
                              "PPIS_Q09=0.0165",
                              "PCOFINS_S09=0.0760"})
        EXPECT_TRUE(linhas.contains(QString::fromUtf8(linha))) << linha << "\n" << linhas.join('\n').toStdString();
    // These fields must be missing altogether, name included, so the search is by prefix. The
    // buyer has a CNPJ, hence no CPF line, and the item has a CST, hence no CSOSN line.
    for (const char* ausente : {"CPF_E03=", "XCPL_G04=", "CSOSN_N10=", "VOUTRO_I13="})
        for (const QString& linha : linhas)
            EXPECT_FALSE(linha.startsWith(QString::fromLatin1(ausente))) << linha.toStdString();
    EXPECT_TRUE(linhas.contains("IM_C13=")) << "a value of blanks gives an empty value";
    // The card charge made at the terminal first, the cash with the change last.
    const qsizetype cartao = linhas.indexOf("CMP_WA03=03"), dinheiro = linhas.indexOf("CMP_WA03=01");
    ASSERT_GT(cartao, 0);
    ASSERT_GT(dinheiro, cartao);
    // A payment is a run of adjacent lines, the opening INCLUIRPARTE, the means and then the
    // value, so the value is checked right after the means it belongs to.
    EXPECT_EQ(linhas.at(cartao + 1), QStringLiteral("VMP_WA04=28.50"));
    EXPECT_EQ(linhas.at(dinheiro + 1), QStringLiteral("VMP_WA04=22.50"));
    EXPECT_EQ(linhas.at(cartao - 1), QStringLiteral("INCLUIRPARTE=PAGAMENTO"));
}

TEST_F(SatCliente, AnUnidentifiedConsumerNeedsNoAddressAndProductionSendsTheRealNumbers) {
    // Set before the client is built. With 1 here, CNPJ_C02 carries the company's own number, the
    // one the fixture gave the service, in place of the repeated digits seen in the previous test.
    db.exec("UPDATE KEVRA_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 1 WHERE CODIGO_EMPRESA = 1");
    const QStringList linhas = tx2(8451);
    // The mirror of coupon 8450: this item is described by CSOSN and has no CST. An unidentified
    // consumer still gets a CNPJ_E02 line, but with nothing after the equals sign.
    for (const char* linha : {"CNPJ_B11=16716114000172", "CNPJ_C02=11222333000181", "IE_C12=123456789", "CNPJ_E02=",
                              "ORIG_N06=0", "CSOSN_N10=00", "PICMS_N08=12.00", "XPROD_I04=Fita de amarracao . linha"})
        EXPECT_TRUE(linhas.contains(QString::fromUtf8(linha))) << linha << "\n" << linhas.join('\n').toStdString();
    for (const char* campo : {"XLGR_G02=", "NRO_G03=", "XMUN_G06=", "UF_G07=", "CPF_E03=", "CST_N07=", "VBC_Q08="})
        for (const QString& linha : linhas)
            EXPECT_FALSE(linha.startsWith(QString::fromLatin1(campo))) << linha.toStdString();
}

// Each row spoils one column of a setup that is otherwise complete, expects the matching message
// and puts the column back. Blanks count as missing just like NULL. The state has no column here:
// an unknown postal code is what leads to the message about the UF.
TEST_F(SatCliente, EachMissingSettingIsRefusedWithItsOwnMessage) {
    const struct {
        const char* tabela;
        const char* coluna;
        const char* valor;
        const char* mensagem;
    } casos[] = {
        {"PDV", "SAT_PORTA", "NULL", "Os parâmetros de comunicação do SAT não estão informados"},
        {"PDV", "SAT_IP", "' '", "Os parâmetros de comunicação do SAT não estão informados"},
        {"PARAMETROS", "SAT_DELIMITADOR", "NULL", "O delimitador de campo utilizado"},
        {"PARAMETROS", "CNPJ_SOFTWARE_HOUSE", "' '", "O CNPJ da Software House não está parametrizado."},
        {"PDV", "SAT_VERSAO", "NULL", "A versão do SAT utilizado não está parametrizada."},
        {"PARAMETRO_EMPRESA", "SAT_ID_MODELO_DOCUMENTO", "NULL",
         "O modelo de documento utilizado para o SAT não está parametrizado."},
        {"PDV", "SAT_SIGN_AC", "NULL", "A assinatura do SAT não está parametrizada."},
        {"CLIENTE", "CEP", "'99999999'", "A UF do cliente não foi informada."},
        {"CLIENTE", "BAIRRO", "NULL", "O bairro do cliente não foi informado."},
        {"CLIENTE", "ENDERECO", "'  '", "O endereço do cliente não foi informado."},
    };
    for (const auto& c : casos) {
        const QString tabela = QStringLiteral("KEVRA_PDV.") + QLatin1String(c.tabela);
        // Keeps the column's highest value for the restore. Neither update has a WHERE, so the
        // spoiled value and later the kept one go to every row of the table.
        const QVariant antes = db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(c.coluna), tabela));
        // The new value is spliced in as SQL text, because the table holds ready literals: NULL or
        // a quoted string.
        db.exec(QStringLiteral("UPDATE %1 SET %2 = %3").arg(tabela, QLatin1String(c.coluna), QLatin1String(c.valor)));
        // Compared by its beginning, as the table holds some messages only in part.
        EXPECT_TRUE(mensagemDoCriar(8450).startsWith(QString::fromUtf8(c.mensagem))) << c.coluna;
        // The unidentified consumer of 8451 needs no address.
        if (QByteArray(c.tabela) == "CLIENTE") {
            EXPECT_EQ(mensagemDoCriar(8451), QString()) << c.coluna;
        }
        // The old value goes back as a parameter of unknown type, since the columns in the table
        // need not share one type.
        db.exec(QStringLiteral("UPDATE %1 SET %2 = :V").arg(tabela, QLatin1String(c.coluna)),
                {{QStringLiteral("V"), db::FieldType::Unknown, db::ParamDirection::Input, antes}});
    }
    // Building the client again after the last restore shows that the restores worked and that no
    // earlier refusal came from a column left spoiled.
    EXPECT_EQ(mensagemDoCriar(8450), QString());
    // A coupon that is not there is named, not taken for a point of sale without settings.
    EXPECT_EQ(mensagemDoCriar(0), QStringLiteral("O cupom 0 não foi encontrado no ponto de venda."));
}

// Follows one coupon through the whole send: the answer returned, the columns stored, the requests
// made and the print asked for.
TEST_F(SatCliente, ASendIsAuthorisedStoredAndItsPdfPrinted) {
    TNFCe registro;
    registro.id_NFCe = 8450;
    TRetornoManager r;
    {
        // The client lives in this block only. What is checked afterwards comes from the answer,
        // the database, the service and the recording shell, not from the client's state.
        TSAT sat(8450, tcDBE);
        r = sat.enviarCFESat(0, registro, nullptr, nullptr);
    }
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("100"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Autorizado o uso da CFe pelo SAT."));
    // The service's record of the coupon is the reference, so key and number are compared with
    // what it issued and not with fixed text.
    const auto cupom = servico->cupons().value(QStringLiteral("8450"));
    EXPECT_EQ(r.chaveAcesso, cupom.chave);
    EXPECT_EQ(cupom.chave.size(), 44);
    EXPECT_EQ(situacao(8450), QStringLiteral("A"));
    EXPECT_EQ(coluna(8450, "CHAVE_ACESSO").toString(), cupom.chave);
    EXPECT_EQ(coluna(8450, "NUMERO_DOCUMENTO").toInt(), cupom.numero.toInt());
    EXPECT_EQ(coluna(8450, "SERIE_NFE").toString(), QStringLiteral("900004019"));
    EXPECT_FALSE(coluna(8450, "DATA_AUTORIZACAO").isNull());
    // The send fills the record with the lines it generated, and the coupon keeps the same lines
    // joined by CR LF.
    EXPECT_EQ(coluna(8450, "TXT2").toString(), registro.NFCe.join("\r\n"));
    QStringList caminhos;
    for (const auto& q : servico->requisicoes())
        caminhos << q.caminho.section('/', -1);
    // Authorisation comes first, then the query, then the PDF. Requests after the third would not
    // be noticed here.
    EXPECT_EQ(caminhos.mid(0, 3), (QStringList{"envia", "consultaoffline", "imprime"}));
    ASSERT_EQ(shell.pedidos.size(), 1);
    EXPECT_EQ(shell.pedidos[0].verbo, QStringLiteral("print"));
    EXPECT_TRUE(shell.pedidos[0].arquivo.endsWith(cupom.chave + ".pdf"));
    EXPECT_TRUE(shell.pedidos[0].conteudo.startsWith("%PDF-"));
}

// The coupon's PDF goes to the application's printer through the print server: a private
// scheduler whose default queue is a network printer on loopback, so the bytes printed are the
// bytes the printer receives.
TEST_F(SatCliente, TheAuthorisedCouponsPdfReachesThePrinterAndARefusingQueueFailsTheSend) {
    printtest::DefaultLoopbackQueue fila(QStringLiteral("Cupom"));
    // Without a working print system the test is skipped rather than failed, and the reason is
    // given.
    if (!fila.ready())
        GTEST_SKIP() << fila.why().toStdString();
    // Takes over from the fixture's guard over the recording shell, so that in this test the print
    // goes out to the queue.
    os::ShellGuard desktop{nullptr};

    TNFCe registro;
    registro.id_NFCe = 8450;
    {
        TSAT sat(8450, tcDBE);
        EXPECT_EQ(sat.enviarCFESat(0, registro, nullptr, nullptr).situacao, QStringLiteral("A"));
    }
    // Printing goes on after the send has returned, so the test waits up to 20 seconds for the
    // queue to empty before it counts the jobs.
    ASSERT_TRUE(os::PrinterSpool::waitUntilEmpty(fila.name(), 20000)) << fila.cups.log().toStdString();
    ASSERT_EQ(fila.printer.jobs().size(), 1) << fila.cups.log().toStdString();
    const QByteArray impresso = fila.printer.jobs().first();
    EXPECT_TRUE(impresso.startsWith("%PDF-"));
    const QString chave = servico->cupons().value(QStringLiteral("8450")).chave;
    // The service's extract: its number and the key (the roll cuts the key's last digits).
    const QString texto = printtest::DefaultLoopbackQueue::pdfText(impresso);
    EXPECT_TRUE(texto.contains(QStringLiteral("Chave: ") + chave.left(40))) << texto.toStdString();
    EXPECT_TRUE(
        texto.contains(QStringLiteral("Extrato No. ") + servico->cupons().value(QStringLiteral("8450")).numero));

    // A queue that takes no jobs: the send says so, naming the printer; the SAT's authorisation
    // stays on the coupon.
    ASSERT_TRUE(fila.reject());
    // A fresh record, so no line generated for coupon 8450 is carried over to 8451.
    registro = TNFCe{};
    registro.id_NFCe = 8451;
    TSAT sat(8451, tcDBE);
    try {
        sat.enviarCFESat(0, registro, nullptr, nullptr);
        ADD_FAILURE() << "a print the queue refused was taken as done";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Não foi possível imprimir em Cupom")))
            << e.Message.toStdString();
    }
    // The authorisation is stored before the print is tried, and a failed print does not take it
    // back. The printer still has just the first job.
    EXPECT_EQ(situacao(8451), QStringLiteral("A"));
    EXPECT_EQ(fila.printer.jobs().size(), 1);
}

TEST_F(SatCliente, RepliesAreReadByTheirFields) {
    // The SAT knows the coupon in a state that is neither authorised nor cancelled.
    hostsim::PdvLocalServiceSimulator::Cupom c;
    c.idIntegracao = "8451";
    c.chave = "35261211222333000181599000040190000011004512";
    c.numero = "000011";
    c.status = "06098";
    c.data = "2026-12-16";
    c.hora = "101500";
    // The coupon is placed straight in the service, with no send, so the database knows nothing of
    // it when the query is made.
    servico->registrarCupom(c);
    {
        TSAT sat(8451, tcDBE);
        // Key and number are returned as the service holds them, while the situation stays empty
        // because the status is neither of the two known ones.
        const TRetornoManager r = sat.ConsultarCFeSAT();
        EXPECT_EQ(r.situacao, QString());
        EXPECT_EQ(r.chaveAcesso, c.chave);
        EXPECT_EQ(r.numero_documento, c.numero);
    }
    // The query leaves the coupon's row as it was: still in D and without a key.
    EXPECT_EQ(situacao(8451), QStringLiteral("D"));
    EXPECT_TRUE(coluna(8451, "CHAVE_ACESSO").isNull());

    // A coupon the SAT does not know, and a delimiter other than the service's.
    {
        TSAT sat(8452, tcDBE);
        EXPECT_THROW(sat.ConsultarCFeSAT(), TRegistroNaoEncontrado);
    }
    // The delimiter changes before a new client is built. The service goes on answering with its
    // own, so the reply cannot be split and the client has to say so.
    db.exec("UPDATE KEVRA_PDV.PARAMETROS SET SAT_DELIMITADOR = ';'");
    TSAT sat(8451, tcDBE);
    try {
        sat.ConsultarCFeSAT();
        ADD_FAILURE() << "a reply without the delimiter was read";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.startsWith("O Delimitador de arquivo, para documentos do tipo CFE"))
            << e.Message.toStdString();
    }
}

TEST_F(SatCliente, TheServicesErrorsReachTheCallerWithTheirMessage) {
    // The service was started with another password, so from here on it refuses the login.
    db.exec("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_SENHA = 'outra'");
    TNFCe registro;
    registro.id_NFCe = 8450;
    TSAT sat(8450, tcDBE);
    try {
        sat.enviarCFESat(0, registro, nullptr, nullptr);
        ADD_FAILURE() << "a refused login was taken as a send";
    } catch (const Exception& e) {
        // The caller gets the client's own sentence, then a carriage return and a space, then the
        // service's text unchanged.
        EXPECT_EQ(e.Message, QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r "
                                            "Usuário ou senha inválidos."));
    }
    EXPECT_EQ(situacao(8450), QStringLiteral("D"));
    // The refusal comes before anything is stored or printed: the coupon keeps its situation and
    // the shell has no request.
    EXPECT_TRUE(shell.pedidos.isEmpty());
}
