/*
 * Checks the NF-e page's e-mail, cancellation and return writing against a real database, with
 * transport doubles in place of the authority. Each double takes its answers from fields the test
 * sets and records what it was asked, while the page does the logging, the transactions and the
 * writes. The tests then compare the progress log with its colours, the row of note 101 and the
 * recorded requests. The page holds a plain pointer to its transport, so the fixtures swap it in
 * after the centre exists and put the former one back before the double is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QCoreApplication>

#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocCentro.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

namespace {

// A centre that brings no NF-e transport of its own: its NF-e page keeps the page's own.
class CentroSemTransporteNFe : public TF_eDocCentro {
public:
    using TF_eDocCentro::TF_eDocCentro;
    void gerenciarMDFe() override {}
};

// The session's user and company are set before the centre is created. TearDown runs before the
// members are destroyed, so the centre is freed while db still exists.
class TransporteNFe : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        centro = TForm::Create<CentroSemTransporteNFe>(Application);
    }
    void TearDown() override {
        centro->Free();
        QCoreApplication::processEvents();
    }
    hostsim::HostDb db;
    CentroSemTransporteNFe* centro = nullptr;
};

// A transport that answers the cancellation of note 101 as it is told, and keeps what the
// page's frame had done when the request was made; it answers only for the note's own row.
class TransporteCancelamento : public TTransporteNFe {
public:
    // The centre and the database are borrowed from the fixture. They are used during a request to
    // look at the log and at the row, so both have to outlive this object.
    TransporteCancelamento(TF_eDocCentro* centro, hostsim::HostDb& db) : centro_(centro), db_(db) {}
    void prepararModosNFe() override {}
    void prepararNFCe() override {}
    TRespostaModo requisitarModoNFe(const QString&) override { return {}; }
    TRespostaStatus requisitarStatusNFe() override { return {}; }
    bool recusarEnvioLoteNFe(TQuery*) override { return true; }
    void formaEmissaoLoteNFe(TQuery*, TNFe&) override {}
    void montarTX2NFe(TNFe&) override {}
    TEnvioLoteNFe requisitarLoteNFe(TQuery*, const TLoteNFe&) override { return {}; }
    TRetornoManager consultarNFe(const QString&, double) override { return {}; }
    void imprimirDanfe(TQuery*) override {}
    void exportarDanfe(TQuery*, const QString&) override {}
    TQuery* enderecosEmailNFe(double, double) override { return nullptr; }
    QString requisitarEmailNFe(TQuery*, const TEmailDocumento&) override { return {}; }

    // These three answers come from public fields, so a test can change them between two
    // cancellations without building a new transport.
    bool cancelamentoNFeEmSavepoint() const override { return savepoint; }
    bool livrosAntesDasLinhasCancelamentoNFe() const override { return livrosAntes; }
    TColor corRecusaCancelamentoNFe() const override { return corRecusa; }
    TRespostaCancelamentoNFe requisitarCancelamentoNFe(TQuery* nota) override {
        // Counted before the row is checked, so a request made for a wrong row still shows in the
        // counter.
        ++pedidos;
        if (nota->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger() != 101 ||
            nota->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString() != kChave)
            throw Exception(QStringLiteral("Chave de acesso inválida"));
        linhasNoPedido = centro_->RichProgresso->Lines();
        // Read in the middle of the cancellation. The refusal test expects 1 here and 0
        // afterwards, so this read has to see the page's change before it is undone.
        livrosNoPedido =
            db_.scalar("SELECT CANCELADA_LIVROS FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101").toInt();
        TRespostaCancelamentoNFe r;
        r.situacao = cancela ? QStringLiteral("C") : QStringLiteral("A");
        r.mensagem = cancela ? QStringLiteral("Cancelamento de NF-e homologado")
                             : QStringLiteral("Rejeição: Prazo de Cancelamento Superior ao Previsto na Legislação");
        // Protocol and date are filled only for a cancellation; a refusal leaves them as the
        // answer type starts them.
        if (cancela) {
            r.protocoloCancelamento = QStringLiteral("141260000000123");
            r.dataCancelamento = QStringLiteral("02/03/2026 10:15:00");
        }
        return r;
    }
    QString xmlCancelamentoNFe(const QString& chave, const TRespostaCancelamentoNFe&) override {
        return QStringLiteral("<procEventoNFe><chNFe>") + chave + QStringLiteral("</chNFe></procEventoNFe>");
    }

    // Shared by the fixture's SQL and the check in requisitarCancelamentoNFe, so the row and the
    // request have to agree on one key.
    static inline const QString kChave = QStringLiteral("41260357467386000100550010000071011000071015");
    bool savepoint = true;
    bool livrosAntes = false;
    TColor corRecusa = clRed;
    bool cancela = true;
    int pedidos = 0;
    QStringList linhasNoPedido;
    // Starts at -1 so that a request that never came cannot be taken for books read as 0 or 1.
    int livrosNoPedido = -1;

private:
    TF_eDocCentro* centro_;
    hostsim::HostDb& db_;
};

// Puts the cancellation double into the page and brings note 101 to an authorised state before
// each test. Derived fixtures rely on doCentro being saved here, before they make a swap of their
// own.
class CancelamentoNFe : public TransporteNFe {
protected:
    void SetUp() override {
        TransporteNFe::SetUp();
        transporte = std::make_unique<TransporteCancelamento>(centro, db);
        doCentro = centro->paginaNFe->transporte;
        centro->paginaNFe->transporte = transporte.get();
        // The reason and the other answers are given to the centre once here, which is why the
        // tests call cancelarNFe with nothing but the note's id.
        centro->respostasCancelamento().informar(QStringLiteral("Pedido cancelado pelo cliente na loja"),
                                                 QStringLiteral("D"), 0, 0, 0, true);
        autorizar();
    }
    void TearDown() override {
        // The page gets its former transport back first, then the double is destroyed, and the
        // base frees the centre last. In another order the page would be left pointing at a
        // destroyed object while the centre still lives.
        centro->paginaNFe->transporte = doCentro;
        transporte.reset();
        TransporteNFe::TearDown();
    }
    // Resets status, books, key and protocol, and is called again before each further cancellation
    // because the one before changes the row. The cancellation protocol and the cancellation XML
    // are not reset.
    void autorizar() {
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A', CANCELADA_LIVROS = 0, "
                               "CHAVE_ACESSO = '%1', NUMERO_PROTOCOLO = '141260000000001' WHERE ID_NOTA_FISCAL = 101")
                    .arg(TransporteCancelamento::kChave));
    }
    // Reads note 101 afresh from the database at each call, so it shows what was written and not
    // what a form holds. The column name is put straight into the SQL and has to be a plain column
    // name.
    QVariant nota(const char* coluna) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101")
                             .arg(QLatin1String(coluna)));
    }
    std::unique_ptr<TransporteCancelamento> transporte;
    TTransporteNFe* doCentro = nullptr;
};

// A transport whose note e-mail finds the addresses it is given, keeps the ones it is asked to
// mail, and answers each as it is told: a stop or a failure at an address, a refusal in a reply.
class TransporteEmail : public TransporteCancelamento {
public:
    using TransporteCancelamento::TransporteCancelamento;
    TQuadroEmail quadroEmailNFe() const override { return quadro; }
    void prepararEmailNFe(TEmailDocumento& email) override { email.arquivoXml = QStringLiteral("anexo.xml"); }
    TQuery* enderecosEmailNFe(double, double) override {
        QStringList linhas{QStringLiteral("select EMAIL from (")};
        for (const QString& e : enderecos)
            linhas << (linhas.size() > 1 ? QStringLiteral(" union all select '") : QStringLiteral("select '")) + e +
                          QStringLiteral("' EMAIL from DUAL");
        if (enderecos.isEmpty())
            linhas << QStringLiteral("select 'x' EMAIL from DUAL where 1 = 0");
        linhas << QStringLiteral(") order by EMAIL");
        lista = NovaConsulta(linhas);
        lista->Open();
        return lista.get();
    }
    QString requisitarEmailNFe(TQuery* endereco, const TEmailDocumento& email) override {
        const QString e = endereco->FieldByName(QStringLiteral("EMAIL"))->AsString();
        // Recorded before the stop is raised, so an address that stops the sending still counts as
        // one request. The attachment name is the one set by prepararEmailNFe, which shows that
        // the preparation reached this call.
        pedidos << e + QLatin1Char(';') + email.arquivoXml + QLatin1Char(';') + email.assunto;
        if (e == paraNo)
            throw EAbort(QString());
        // The refusal is only marked here; it becomes an exception in lerRespostaEmailNFe. That
        // lets the test see the line about recovering the reply written before the failure.
        return e == recusado ? QStringLiteral("recusa") : QStringLiteral("OK,");
    }
    QString lerRespostaEmailNFe(const QString& resposta) override {
        if (resposta == QLatin1String("recusa"))
            throw Exception(QStringLiteral("Endereço recusado pelo servidor"));
        // This text opens the success line: the page adds the note and the recipient to it, giving
        // "lido ! Nota: 7 ! Destinatário :Cliente".
        return QStringLiteral("lido ");
    }
    TQuadroEmail quadro;
    QStringList enderecos;
    QString recusado;
    QString paraNo;
    QStringList pedidos;
    std::unique_ptr<TQuery> lista;
};

}  // namespace

// One note's e-mail through the page's frame: the lines in their order around each address's
// request and its reply, the recipient without an address, a refused reply ending the note's
// e-mail in red with the buttons back, the lines the transport always shows, and a stop that
// only the transport that passes it on raises.
TEST_F(TransporteNFe, TheEmailFrameWritesItsLinesAroundEachAddressAndEndsOnAFailure) {
    TransporteEmail transporte(centro, db);
    TTransporteNFe* doCentro = centro->paginaNFe->transporte;
    centro->paginaNFe->transporte = &transporte;
    const QString enviado = QStringLiteral("lido ! Nota: 7 ! Destinatário :Cliente");
    const QStringList abertura{QStringLiteral("Configurando envio de email..."),
                               QStringLiteral("Carregando parâmetros...")};
    // Expected once for each address mailed, after a single abertura. Two addresses therefore give
    // 2 + 3 + 3 = 8 lines.
    const QStringList porEndereco{QStringLiteral("Enviando email..."), QStringLiteral("Recuperando retorno..."),
                                  enviado};
    const struct {
        const char* caso;
        QStringList enderecos;
        // Passed to enviarEmailNFe as its last argument. With false the log stays empty although
        // both addresses are mailed, unless the transport's quadro sets linhasSempre.
        bool linhas;
        TQuadroEmail quadro;
        QString recusado;
        QString paraNo;
        QStringList esperadas;
        int pedidos;
        bool interrompe;
    } casos[] = {
        {"two addresses", {"b@x.test", "a@x.test"}, true, {}, {}, {}, abertura + porEndereco + porEndereco, 2, false},
        {"no lines asked", {"a@x.test", "b@x.test"}, false, {}, {}, {}, {}, 2, false},
        {"lines always shown", {"a@x.test"}, false, {.linhasSempre = true}, {}, {}, abertura + porEndereco, 1, false},
        {"no address",
         {},
         true,
         {},
         {},
         {},
         abertura + QStringList{QStringLiteral("Não  existe email cadastrado para destinatário: Cliente, nota :7")},
         0,
         false},
        {"a refused reply",
         {"a@x.test", "b@x.test"},
         true,
         {},
         "a@x.test",
         {},
         abertura + QStringList{QStringLiteral("Enviando email..."), QStringLiteral("Recuperando retorno..."),
                                QStringLiteral("Endereço recusado pelo servidor")},
         1,
         false},
        {"a stop kept", {"a@x.test"}, true, {}, {}, "a@x.test", abertura + QStringList{"Enviando email..."}, 1, false},
        {"a stop passed on",
         {"a@x.test"},
         true,
         {.repassaInterrupcao = true},
         {},
         "a@x.test",
         abertura + QStringList{"Enviando email..."},
         1,
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        transporte.quadro = c.quadro;
        transporte.enderecos = c.enderecos;
        transporte.recusado = c.recusado;
        transporte.paraNo = c.paraNo;
        transporte.pedidos.clear();
        centro->RichProgresso->Clear();
        // The buttons are switched off first, so that finding btnEnvia enabled afterwards can only
        // come from the page's handling of a failure.
        centro->habilitarBotoes(false, 0);
        const auto enviar = [&] {
            centro->paginaNFe->enviarEmailNFe(QStringLiteral("4126"), 5, QStringLiteral("7"), QStringLiteral("Cliente"),
                                              1, {QStringLiteral("<nfeProc/>")}, c.linhas);
        };
        if (c.interrompe) {
            // The stop escapes only with repassaInterrupcao set. The case before it raises the
            // same EAbort, gets the same log, and has to return normally.
            EXPECT_THROW(enviar(), EAbort);
        } else {
            EXPECT_NO_THROW(enviar());
        }
        EXPECT_EQ(centro->RichProgresso->Lines(), c.esperadas);
        ASSERT_EQ(transporte.pedidos.size(), c.pedidos);
        if (c.pedidos > 0) {
            EXPECT_EQ(transporte.pedidos.first(), QStringLiteral("a@x.test;anexo.xml;NOTA FISCAL ELETRÔNICA : 7"));
        }
        // Both a refused reply and a stop count as failures here. A note without an address does
        // not: its line is red, yet the buttons are expected to stay off.
        const bool falhou = !c.recusado.isEmpty() || !c.paraNo.isEmpty();
        EXPECT_EQ(centro->btnEnvia->Enabled(), falhou);
        for (int i = 0; i < centro->RichProgresso->LineCount(); ++i) {
            const QString linha = centro->RichProgresso->Lines().at(i);
            // Green marks a sent address and black the frame's own progress lines. What remains
            // has to be red, which covers the server's refusal and the recipient without an
            // address.
            const TColor cor = linha == enviado                                          ? clGreen
                               : abertura.contains(linha) || porEndereco.contains(linha) ? clBlack
                                                                                         : clRed;
            EXPECT_EQ(centro->RichProgresso->LineColor(i), cor) << linha.toStdString();
        }
    }
    // The local transport ends with this body, before TearDown frees the centre, so the page is
    // given its former transport back first.
    centro->paginaNFe->transporte = doCentro;
}

// The page's frame around the transport's request: the books cancelled inside its transaction
// before the request, a refusal undone and shown in the transport's colour, a cancellation
// committed and written with the transport's XML, its message in green after an empty line.
TEST_F(CancelamentoNFe, TheFrameUndoesARefusalInTheTransportsColourAndWritesACancellation) {
    // Two colours are tried so that a page with one fixed colour for refusals would fail in one of
    // the turns.
    for (const TColor cor : {clRed, clGreen}) {
        SCOPED_TRACE(cor == clRed ? "red refusal" : "green refusal");
        autorizar();
        transporte->corRecusa = cor;
        transporte->cancela = false;
        centro->RichProgresso->Clear();
        centro->paginaNFe->cancelarNFe(101);
        // Books at 1 during the request and at 0 after it show that the change was made before
        // asking and then undone by the refusal.
        EXPECT_EQ(transporte->livrosNoPedido, 1);
        EXPECT_EQ(transporte->linhasNoPedido, (QStringList{QStringLiteral("Configurando Cancelamento..."),
                                                           QStringLiteral("Carregando dados Cancelamento..."),
                                                           QStringLiteral("Recebendo Retorno...")}));
        EXPECT_EQ(nota("CANCELADA_LIVROS").toInt(), 0);
        // The row started at 'A' and the refusal answers 'A' as well, yet 'P' is expected. The
        // status is thus not simply put back along with the books.
        EXPECT_EQ(nota("SITUACAO").toString(), "P");
        const QStringList linhas = centro->RichProgresso->Lines();
        // Three progress lines, one empty line and the message make five. The size is asserted
        // because the checks below read positions 3 and 4.
        ASSERT_EQ(linhas.size(), 5);
        EXPECT_TRUE(linhas.at(3).isEmpty());
        EXPECT_EQ(linhas.at(4), "Rejeição: Prazo de Cancelamento Superior ao Previsto na Legislação");
        EXPECT_EQ(centro->RichProgresso->LineColor(4), cor);
    }

    // The refusals left the row at 'P', so it is authorised again before the cancellation that is
    // to succeed.
    autorizar();
    transporte->cancela = true;
    centro->RichProgresso->Clear();
    centro->paginaNFe->cancelarNFe(101);
    EXPECT_EQ(nota("SITUACAO").toString(), "C");
    EXPECT_EQ(nota("CANCELADA_LIVROS").toInt(), 1);
    EXPECT_EQ(nota("NUMERO_PROTOCOLO_CANCELAMENTO").toString(), "141260000000123");
    // The stored XML is the text xmlCancelamentoNFe builds around the key, so it shows that the
    // page asked the transport for it and kept it unchanged.
    EXPECT_EQ(nota("XML_CANCELAMENTO").toString(), QStringLiteral("<procEventoNFe><chNFe>") +
                                                       TransporteCancelamento::kChave +
                                                       QStringLiteral("</chNFe></procEventoNFe>"));
    const QStringList linhas = centro->RichProgresso->Lines();
    ASSERT_GE(linhas.size(), 2);
    // Counted from the end, because this part fixes only the empty line and the message that close
    // the log, not how many lines come before them.
    EXPECT_TRUE(linhas.at(linhas.size() - 2).isEmpty());
    EXPECT_EQ(linhas.last(), "Cancelamento de NF-e homologado");
    EXPECT_EQ(centro->RichProgresso->LineColor(int(linhas.size()) - 1), clGreen);
}

// Books that refuse the cancellation end it before the request, in the error box, with the
// progress lines the transport puts before the books (all, or only the first).
TEST_F(CancelamentoNFe, BooksThatRefuseEndItBeforeTheRequestAfterTheLinesTheTransportPutsFirst) {
    const struct {
        bool livrosAntes;
        QStringList linhas;
    } casos[] = {
        {true, {QStringLiteral("Configurando Cancelamento...")}},
        {false,
         {QStringLiteral("Configurando Cancelamento..."), QStringLiteral("Carregando dados Cancelamento..."),
          QStringLiteral("Recebendo Retorno...")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.livrosAntes ? "books first" : "lines first");
        autorizar();
        // Books already marked as cancelled are what makes the cancellation be refused here;
        // autorizar has just set them to 0, so this has to come after it.
        db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET CANCELADA_LIVROS = 1 WHERE ID_NOTA_FISCAL = 101");
        // With true the books are tried after the first progress line, so one line remains in the
        // log. With false all three are written first, including the one about receiving the
        // reply, although no request follows.
        transporte->livrosAntes = c.livrosAntes;
        transporte->pedidos = 0;
        centro->RichProgresso->Clear();
        screen::ScreenScript script;
        // The error box is answered with OK, and the exception still has to leave cancelarNFe
        // afterwards. The script belongs to one turn, so each turn has to show its own box.
        script.expectChoice(vcl::DialogKind::Message, mrOk);
        EXPECT_THROW(centro->paginaNFe->cancelarNFe(101), Exception);
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(transporte->pedidos, 0);
        EXPECT_EQ(centro->RichProgresso->Lines(), c.linhas);
        EXPECT_NE(nota("SITUACAO").toString(), "C");
    }
}

// Uses the plain fixture, which swaps nothing in, so the page still has the transport it was
// created with. Some steps go through the page and others call the transport directly; the null
// queries show that a refusal has to come before a row is touched.
TEST_F(TransporteNFe, ACentreWithoutOneRefusesWhatNeedsTheAuthority) {
    TPaginaNFe* pagina = centro->paginaNFe;
    TTransporteNFe* t = pagina->transporte;
    TRetornoManager retorno;
    const struct {
        const char* mensagem;
        std::function<void()> passo;
    } casos[] = {
        {"O envio de NF-e não está disponível nesta central.", [&] { pagina->enviarLoteNFe(nullptr, retorno); }},
        {"A consulta de NF-e não está disponível nesta central.", [&] { pagina->resolverNFeFacade(nullptr); }},
        {"O cancelamento de NF-e não está disponível nesta central.", [&] { t->verificarCancelamentoNFe(); }},
        {"A consulta do serviço da NF-e não está disponível nesta central.", [&] { t->requisitarStatusNFe(); }},
        {"A impressão da DANFE não está disponível nesta central.", [&] { t->imprimirDanfe(nullptr); }},
        {"A DANFE em PDF não está disponível nesta central.", [&] { t->exportarDanfe(nullptr, QString()); }},
        {"A NFC-e (nota do ponto de venda) não pode ser gerenciada por esta central: o componente da NFC-e não "
         "está disponível.",
         [&] { t->prepararNFCe(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        try {
            c.passo();
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            // The whole text is compared, so an exception raised for another reason fails the
            // case. The accents in the literals are why it is read as UTF-8.
            EXPECT_EQ(e.Message, QString::fromUtf8(c.mensagem));
        }
    }
    // A note's e-mail is not raised: the progress log says so in red, and only when it shows.
    pagina->enviarEmailNFe(QString(), 0, QString(), QString(), 1, {}, false);
    EXPECT_EQ(centro->RichProgresso->LineCount(), 0);
    pagina->enviarEmailNFe(QString(), 0, QString(), QString(), 1, {}, true);
    ASSERT_EQ(centro->RichProgresso->LineCount(), 1);
    EXPECT_EQ(centro->RichProgresso->Lines().last(),
              QStringLiteral("O envio de e-mail de NF-e não está disponível nesta central."));
    EXPECT_EQ(centro->RichProgresso->LineColor(0), clRed);
}

namespace {

// A transport whose writer answers are set by the test: the authorised XML it keeps, whether a
// cancelled note is cancelled in the books, the notes it is told to discard; an EPEC note sent
// again is answered in processing with its EPEC receipt once more.
class TransporteEscritor : public TransporteCancelamento {
public:
    using TransporteCancelamento::TransporteCancelamento;
    QString xmlRetornoNFe(const TRetornoManager&) override { return xmlAutorizado; }
    bool livrosNoRetornoCanceladoNFe() const override { return livros; }
    void descartarNFe(const QString& chave) override { descartadas << chave; }
    // Checks that the lot sent again holds just the one note, and counts the call. The empty
    // result is enough, since consultarReenvioNFe ignores it.
    TEnvioLoteNFe requisitarReenvioNFe(const TLoteNFe& lote, const TNFe& nota) override {
        EXPECT_EQ(lote.notas.size(), 1);
        EXPECT_EQ(nota.id_nota, 101);
        ++reenvios;
        return {};
    }
    // Gives one reply carrying the note's id and the key it was handed. lerRespostaNFe copies both
    // into the return that the writer then stores, which ties the second answer to the same row.
    TRespostaLoteNFe consultarReenvioNFe(const TLoteNFe&, const TNFe& nota, const QString& chave,
                                         const TEnvioLoteNFe&) override {
        TRespostaNFe resposta;
        resposta.id_nota = nota.id_nota;
        resposta.chave_acesso = chave;
        TRespostaLoteNFe respostas;
        respostas.notas << resposta;
        return respostas;
    }
    TRetornoManager lerRespostaNFe(const TRespostaNFe& resposta) override {
        TRetornoManager r;
        r.id_documento = resposta.id_nota;
        r.chaveAcesso = resposta.chave_acesso;
        r.situacao = QStringLiteral("P");
        // The answer to the note sent again is an EPEC receipt too. A writer that sent each such
        // receipt again would go round without end, and the counter in reenvios would rise above
        // 1.
        r.EPEC = true;
        return r;
    }

    QString xmlAutorizado;
    bool livros = false;
    QStringList descartadas;
    int reenvios = 0;
};

// Builds on the cancellation fixture but points the page at its own double. The base's transporte
// stays alive and unused by the page meanwhile.
class EscritorNFe : public CancelamentoNFe {
protected:
    void SetUp() override {
        // The base has to run first: it creates the centre and saves the page's first transport in
        // doCentro, which would otherwise end up holding one of the doubles.
        CancelamentoNFe::SetUp();
        escritor = std::make_unique<TransporteEscritor>(centro, db);
        centro->paginaNFe->transporte = escritor.get();
    }
    void TearDown() override {
        // The base puts the first transport back and frees the centre; only then can escritor be
        // destroyed without leaving the page a dangling pointer.
        CancelamentoNFe::TearDown();
        escritor.reset();
    }
    // Note 101 in processing, issued in EPEC, with an XML stored and its books open.
    void emProcessamento() {
        // Each column the tests compare gets a known start. FORMA_EMISSAO 4 lets the return to
        // typing show as a change to 1, and the empty XML_CANCELAMENTO keeps one case's
        // cancellation from passing for the next one's.
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P', CANCELADA_LIVROS = 0, "
                               "FORMA_EMISSAO = 4, CHAVE_ACESSO = '%1', ARQUIVO_NFE = '<nfeProc>guardado</nfeProc>', "
                               "XML_CANCELAMENTO = NULL "
                               "WHERE ID_NOTA_FISCAL = 101")
                    .arg(TransporteCancelamento::kChave));
        escritor->descartadas.clear();
        escritor->reenvios = 0;
        centro->RichProgresso->Clear();
    }
    // Fills the authorisation and the cancellation data whatever the status, so the writer has to
    // choose by situacao and not by which fields happen to be present.
    TRetornoManager retorno(const char* situacao, bool epec = false) {
        TRetornoManager r;
        r.id_documento = 101;
        r.chaveAcesso = TransporteCancelamento::kChave;
        r.situacao = QString::fromLatin1(situacao);
        r.EPEC = epec;
        r.protocolo = QStringLiteral("141260000000555");
        r.dataAutorizacao = QStringLiteral("02/03/2026 09:00:00");
        r.protocoloCancelamento = QStringLiteral("141260000000556");
        r.dataCancelamento = QStringLiteral("02/03/2026 10:00:00");
        return r;
    }
    std::unique_ptr<TransporteEscritor> escritor;
};

}  // namespace

// One writer for both centres: each situation written as the transport answers what the
// writer asks (the XML it keeps, the books, the discard).
TEST_F(EscritorNFe, EachSituationIsWrittenWithWhatTheTransportAnswers) {
    const QString guardado = QStringLiteral("<nfeProc>guardado</nfeProc>");
    const QString cancelamento = QStringLiteral("<procEventoNFe><chNFe>") + TransporteCancelamento::kChave +
                                 QStringLiteral("</chNFe></procEventoNFe>");
    const struct {
        const char* caso;
        const char* situacao;
        // An empty value means the transport keeps no XML, and the stored "guardado" has to
        // survive. Only the first case hands one over, and it replaces the stored text.
        QString xmlAutorizado;
        bool livros;
        const char* gravada;
        QString arquivo;
        int canceladaLivros;
        QString xmlCancelamento;
        int forma;
        // Set only for the return to typing, where the key is handed to descartarNFe and the form
        // of issue goes from 4 to 1.
        bool descartada;
    } casos[] = {
        {"authorised, the transport's XML", "A", QStringLiteral("<nfeProc>autorizada</nfeProc>"), false, "A",
         QStringLiteral("<nfeProc>autorizada</nfeProc>"), 0, QString(), 4, false},
        {"authorised, no XML kept", "A", QString(), false, "A", guardado, 0, QString(), 4, false},
        {"denied", "G", QString(), false, "G", guardado, 0, QString(), 4, false},
        {"cancelled, books left", "C", QString(), false, "C", guardado, 0, cancelamento, 4, false},
        {"cancelled in the books too", "C", QString(), true, "C", guardado, 1, cancelamento, 4, false},
        {"back to typing", "D", QString(), false, "D", guardado, 0, QString(), 1, true},
        {"in processing", "P", QString(), false, "P", guardado, 0, QString(), 4, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        emProcessamento();
        escritor->xmlAutorizado = c.xmlAutorizado;
        escritor->livros = c.livros;
        // The last argument allows sending again, but these returns are not marked EPEC, so
        // reenvios has to stay at 0 even for the one in processing.
        centro->paginaNFe->gravarRetornoNFe(retorno(c.situacao), true);
        EXPECT_EQ(nota("SITUACAO").toString(), QString::fromLatin1(c.gravada));
        EXPECT_EQ(nota("ARQUIVO_NFE").toString(), c.arquivo);
        EXPECT_EQ(nota("CANCELADA_LIVROS").toInt(), c.canceladaLivros);
        EXPECT_EQ(nota("XML_CANCELAMENTO").toString(), c.xmlCancelamento);
        EXPECT_EQ(nota("FORMA_EMISSAO").toInt(), c.forma);
        EXPECT_EQ(escritor->descartadas, c.descartada ? QStringList{TransporteCancelamento::kChave} : QStringList{});
        EXPECT_EQ(escritor->reenvios, 0);
    }
}

// An EPEC receipt is discarded and sent again once for its normal transmission; the re-sent
// note's own EPEC answer is written in processing and not sent again.
TEST_F(EscritorNFe, AnEpecReceiptIsSentAgainOnceAndItsOwnAnswerIsNotSentAgain) {
    emProcessamento();
    // With false as the last argument the same EPEC receipt is written without being discarded or
    // sent again.
    centro->paginaNFe->gravarRetornoNFe(retorno("P", true), false);
    EXPECT_EQ(escritor->reenvios, 0);
    EXPECT_TRUE(escritor->descartadas.isEmpty());

    // With true the key is discarded once and the note sent once. The reply comes back through
    // lerRespostaNFe as 'P' with EPEC set and is written, and the counter stays at 1.
    centro->paginaNFe->gravarRetornoNFe(retorno("P", true), true);
    EXPECT_EQ(escritor->reenvios, 1);
    EXPECT_EQ(escritor->descartadas, QStringList{TransporteCancelamento::kChave});
    EXPECT_EQ(nota("SITUACAO").toString(), "P");
    const QStringList linhas = centro->RichProgresso->Lines();
    ASSERT_GE(linhas.size(), 3);
    // Only the first three lines are compared, so what the writer logs after them is left open.
    EXPECT_EQ(linhas.mid(0, 3),
              (QStringList{QStringLiteral("Envio NFe..."), QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"),
                           QStringLiteral("Processando retorno...")}));
}
