// The customers' expedition files: each layout kind written for one note and queued to the
// customer, compared byte for byte with the file expected.

#include <functional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "HostDb.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"

namespace {

// Sends one note's expedition file through TSeguimentosNFe and compares the queued notices, the
// logged lines and the temporary folder with fixed expectations. SetUp seeds the note with its
// customer, addresses, order and field captions; a test then calls layout() to put a layout in
// place, often changes one row by SQL, and calls enviar(), which reads the note afresh and hands
// it to a new service object. The service reports through the exibirLog callback, which stores
// text and colour in linhas, where red marks what stopped a file. Looping tests clear linhas
// between cases, because it otherwise keeps growing. The later tests call the format look-up, the
// layout writer and the mask formatters directly.
struct Linha {
    QString texto;
    TColor cor;
};

// Note 9950 of company 1 to the customer of entity 9950, who takes files of layout 9950 at
// two 'FA' addresses; the company's expedition text (demo data) names the note's order.
class FollowupsExpedicao : public testing::Test {
protected:
    void SetUp() override {
        // A failed assertion leaves SetUp at once and gtest then skips the test body, so no send
        // runs without a folder to write to.
        ASSERT_TRUE(pasta.isValid());
        // The captions are emptied first, so the seven inserted below are the only ones; they
        // become the headings of kind "E", the keys of kind "J" and the field names in error
        // lines. The layout's data row gives no weight, which is the empty value the expected
        // files show. The customer's third address has type 'CO' and must stay out of the list of
        // recipients.
        for (const char* sql : {
                 "delete from kevra_ven.exp_expedicao_campo",
                 "insert into kevra_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, "
                 "ativa)"
                 " values (9950, 9950, 'Mercado Bom Preço', 'J', 'J', 1)",
                 "insert into kevra_ven.entidade_email (id_entidade, tipo, email, tipo_mail) values (9950, 'FA', "
                 "'compras@bompreco.com.br', 'FA')",
                 "insert into kevra_ven.entidade_email (id_entidade, tipo, email, tipo_mail) values (9950, 'FA', "
                 "'logistica@bompreco.com.br', 'FA')",
                 "insert into kevra_ven.entidade_email (id_entidade, tipo, email, tipo_mail) values (9950, 'CO', "
                 "'contas@bompreco.com.br', 'CO')",
                 "insert into kevra_fin.cliente (codigo_cliente, razao_social, id_entidade, "
                 "enviar_arquivo_expedicao_email, id_layout_arquivo_exp_rec) values (9950, 'Mercado Bom Preço', 9950, "
                 "1, 9950)",
                 "insert into kevra_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, modelo, numero_documento, serie,"
                 " data_emissao, tipo_documento, situacao, forma_emissao, valor_total, id_entidade_dest, nome_dest,"
                 " chave_acesso, data_autorizacao) values (9950, 1, '55', 1234, '1', to_date('16/12/2026', "
                 "'dd/mm/yyyy'), 1, 'A', 1, 1500.5, 9950, 'Cliente; A', '41261211222333000181550010000012341406281753',"
                 " to_date('16/12/2026 10:30:00', 'dd/mm/yyyy hh24:mi:ss'))",
                 "insert into kevra_ven.pedido (sequencial_pedido, codigo_empresa, data, numero_pedido, codigo_cliente)"
                 " values (9950, 1, sysdate, 77123, 9950)",
                 "insert into kevra_mat.nota_saida (sequencial_nota_saida, codigo_empresa, id_nota_fiscal, "
                 "sequencial_pedido, codigo_cliente) values (9950, 1, 9950, 9950, 9950)",
                 "insert into kevra_ven.dados_layout_arquivo_exp_rec (id_dados_layout_arquivo, id_nota_fiscal,"
                 " numero_documento, data_emissao, data_autorizacao, valor_total, nome_dest) values (9950, 9950, 1234,"
                 " to_date('16/12/2026', 'dd/mm/yyyy'), to_date('16/12/2026 10:30:00', 'dd/mm/yyyy hh24:mi:ss'),"
                 " 1500.5, 'Cliente; A')",
                 "insert into kevra_ven.exp_expedicao_campo (campo, descricao) values ('NUMERO_DOCUMENTO', 'Numero "
                 "Nota')",
                 "insert into kevra_ven.exp_expedicao_campo (campo, descricao) values ('VALOR_TOTAL', 'Valor Total')",
                 "insert into kevra_ven.exp_expedicao_campo (campo, descricao) values ('NOME_DEST', 'Nome Cliente')",
                 "insert into kevra_ven.exp_expedicao_campo (campo, descricao) values ('DATA_EMISSAO', 'Data Emissao')",
                 "insert into kevra_ven.exp_expedicao_campo (campo, descricao) values ('PESO_BRUTO', 'Peso')",
                 "insert into kevra_ven.exp_expedicao_campo (campo, descricao) values ('TEXTO_FIXO', 'Texto Fixo 1')",
                 "insert into kevra_ven.exp_expedicao_campo (campo, descricao) values ('DATA_AUTORIZACAO', 'Hora "
                 "Autorizacao')",
             })
            host.exec(QString::fromUtf8(sql));
    }

    // Layout 9950 of the kind with the fields (column, mask) in this order.
    void layout(const QString& tipo, const QList<QPair<QString, QString>>& campos) {
        // Removes what an earlier call left, field rows before the layout they refer to, so that a
        // looping test can call this once per case. It also brings both flags back to 1 after a
        // case has changed them.
        host.exec(QStringLiteral("delete from kevra_ven.layout_exp_rec_campos"));
        host.exec(QStringLiteral("delete from kevra_ven.layout_arquivo_exp_rec"));
        host.exec(QStringLiteral("insert into kevra_ven.layout_arquivo_exp_rec (id_layout_arquivo_exp_rec, descricao,"
                                 " formato, ativo, expedicao) values (9950, 'Bom Preço', '%1', 1, 1)")
                      .arg(tipo));
        // The counter starts at 1 and gives both the field's id and its place in the file: the
        // third entry of kCampos, NOME_DEST, gets id 9953 and place 3, the place that the
        // number-mask case addresses.
        int ordem = 0;
        for (const auto& [campo, mascara] : campos) {
            ++ordem;
            // The mask travels as a bound parameter, so its characters need no quoting and a null
            // QString can be passed, as the JSON test does for the name. The column name and the
            // numbers are spliced into the text.
            host.exec(
                QStringLiteral("insert into kevra_ven.layout_exp_rec_campos (id_layout_exp_rec_campos, "
                               "id_layout_arquivo_exp_rec, campo, formato, ordem) values (%1, 9950, '%2', :m, %3)")
                    .arg(9950 + ordem)
                    .arg(campo)
                    .arg(ordem),
                {db::Param{QStringLiteral("m"), db::FieldType::Unknown, db::ParamDirection::Input, mascara}});
        }
    }

    // The log callback captures this fixture, so the returned service must not outlive it. Without
    // a pedidoRomaneio the context holds an empty function, and the mail then names the note's own
    // order, 77123.
    TSeguimentosNFe seguimentos(std::function<QString(double)> pedidoRomaneio = nullptr) {
        TContextoSeguimentos c;
        c.exibirLog = [this](const QString& t, TColor cor) { linhas.push_back({t, cor}); };
        c.pastaTemporaria = pasta.path() + QLatin1Char('/');
        c.codigoEmpresa = 1;
        c.numeroPedidoRomaneio = std::move(pedidoRomaneio);
        return TSeguimentosNFe(c);
    }

    // Runs the expedition step for note 9950 as a send does.
    void enviar(std::function<QString(double)> pedidoRomaneio = nullptr) {
        // Every send opens the note again, so a change a test has made to its row, such as another
        // number, is what the service sees. The query is owned here and stays open, on its first
        // row, for the whole call.
        auto notas =
            NovaConsulta({QStringLiteral("select id_nota_fiscal, id_entidade_dest, nome_dest, codigo_empresa,"
                                         " numero_documento from kevra_nfe.nota_fiscal where id_nota_fiscal = 9950")});
        notas->Open();
        seguimentos(std::move(pedidoRomaneio)).enviarArquivosExpedicao(notas.get());
    }

    // Keeps the order in which the lines were logged, so first() is the earliest reason the
    // service gave.
    QStringList vermelhas() const {
        QStringList r;
        for (const Linha& l : linhas)
            if (l.cor == clRed)
                r << l.texto;
        return r;
    }

    hostsim::HostDb host;
    // Removed from disk, with anything still in it, when the fixture object of the test is
    // destroyed.
    QTemporaryDir pasta;
    // Filled by the exibirLog callback during a send, in the order of the calls and in every
    // colour.
    std::vector<Linha> linhas;
};

// The order of the list is the order of the columns in the file. For TEXTO_FIXO the mask is the
// text itself, and it holds both ";" and "|" so that the kinds separated by either one show how
// they treat their own separator inside it.
const QList<QPair<QString, QString>> kCampos = {
    {QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("000000000")},
    {QStringLiteral("VALOR_TOTAL"), QStringLiteral("000000000,00")},
    {QStringLiteral("NOME_DEST"), QStringLiteral("XXXXXXXXXXXX")},
    {QStringLiteral("DATA_EMISSAO"), QStringLiteral("yyyymmdd")},
    {QStringLiteral("PESO_BRUTO"), QStringLiteral("999")},
    {QStringLiteral("TEXTO_FIXO"), QStringLiteral("ABC;DE|F")},
    {QStringLiteral("DATA_AUTORIZACAO"), QStringLiteral("HH24:MI")},
};

// One layout kind with the file name and the content it must give. The content is held as bytes,
// so the comparison covers the line ends and the padding blanks too.
struct CasoLayout {
    const char* tipo;
    const char* arquivo;
    QByteArray esperado;
};

// The amount 1500.5 under the mask "000000000,00" becomes 000001500,50, but 000001500.50 in kind
// "T", where the comma separates columns. In kind "F" the name has 10 characters against a mask of
// 12, so two blanks follow it before the date. The ";" inside the name is data and stays, even in
// kind "P".
const CasoLayout kLayouts[] = {
    // Fixed positions: the number padded by its mask, the decimal comma kept, the name padded
    // to its mask, the date by its pattern, a blank for the empty weight, the fixed text as it is.
    {"F", "EXPEDICAO_NF1234.txt", "000001234000001500,50Cliente; A  20261216 ABC;DE|F10:30\r\n"},
    // ";" separated: the separator of a fixed text becomes a blank; the empty weight is empty.
    {"P", "EXPEDICAO_NF1234.txt", "000001234;000001500,50;Cliente; A;20261216;;ABC DE|F;10:30\r\n"},
    {"I", "EXPEDICAO_NF1234.txt", "000001234|000001500,50|Cliente; A|20261216||ABC;DE F|10:30\r\n"},
    // "," separated: decimal points, the empty weight formatted as zero.
    {"T", "EXPEDICAO_NF1234.txt", "000001234,000001500.50,Cliente; A,20261216,0,ABC;DE|F,10:30\r\n"},
    {"E", "EXPEDICAO_NF1234.csv",
     "Numero Nota;Valor Total;Nome Cliente;Data Emissao;Peso;Texto Fixo 1;Hora Autorizacao\r\n"
     "000001234;000001500,50;Cliente; A;20261216;;ABC;DE|F;10:30\r\n"},
};

// Each kind goes through a whole send and is read back from the queue, so the writer, the file
// name, the subject and the choice of addresses are checked together.
TEST_F(FollowupsExpedicao, EachLayoutKindWritesTheExpectedBytesToEveryAddress) {
    for (const CasoLayout& c : kLayouts) {
        SCOPED_TRACE(c.tipo);
        // Attachments go before the notices they point to. Without this the second kind would find
        // the two addresses of the first one as well, and the list of recipients would hold four.
        host.exec(QStringLiteral("delete from kevra.notificacao_anexo"));
        host.exec(QStringLiteral("delete from kevra.notificacao"));
        linhas.clear();
        layout(QString::fromLatin1(c.tipo), kCampos);
        enviar();
        EXPECT_TRUE(vermelhas().isEmpty()) << vermelhas().join('\n').toStdString();
        // The join gives one row per attachment, so a notice queued without its file would drop
        // out and leave the list of recipients short. Sorting by recipient makes that list
        // comparable with a fixed one.
        auto anexos = NovaConsulta(
            {QStringLiteral("select n.destinatario, n.assunto, n.mensagem, n.chave, n.id_processo_notificacao,"
                            " a.nome_arquivo, a.anexo from kevra.notificacao n join kevra.notificacao_anexo a"
                            " on a.id_notificacao = n.id_notificacao order by n.destinatario")});
        anexos->Open();
        QStringList destinos;
        for (; !anexos->Eof(); anexos->Next()) {
            destinos << anexos->FieldByName(QStringLiteral("DESTINATARIO"))->AsString();
            EXPECT_EQ(anexos->FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString(), QLatin1String(c.arquivo));
            // Reads the stored attachment as raw bytes; a text comparison could hide a difference
            // in encoding or line ends.
            EXPECT_EQ(anexos->FieldByName(QStringLiteral("ANEXO"))->Value().toByteArray(), c.esperado);
            EXPECT_EQ(anexos->FieldByName(QStringLiteral("ASSUNTO"))->AsString(),
                      QStringLiteral("Expedição do pedido 77123"));
            EXPECT_EQ(anexos->FieldByName(QStringLiteral("CHAVE"))->AsString(), QStringLiteral("9950"));
            EXPECT_EQ(anexos->FieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO"))->AsInteger(), 7);
        }
        EXPECT_EQ(destinos, QStringList({QStringLiteral("compras@bompreco.com.br"),
                                         QStringLiteral("logistica@bompreco.com.br")}));
        EXPECT_FALSE(QFile::exists(pasta.filePath(QLatin1String(c.arquivo)))) << "the file is removed once queued";
        // An assertion rather than an expectation, because back() on an empty vector is undefined.
        ASSERT_FALSE(linhas.empty());
        EXPECT_EQ(linhas.back().texto, QStringLiteral("Envio de email com o Layout da Expedição finalizado."));
    }
}

// The keys are the captions, not the column names. The number comes out as 1234.0 despite its mask
// "0", while the date follows its mask and becomes 2026-12-16; the object stands in an array
// closed by a line end.
TEST_F(FollowupsExpedicao, JsonKindWritesOneObjectPerRow) {
    layout(QStringLiteral("J"), {{QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("0")},
                                 {QStringLiteral("NOME_DEST"), QString()},
                                 {QStringLiteral("DATA_EMISSAO"), QStringLiteral("yyyy-mm-dd")},
                                 {QStringLiteral("TEXTO_FIXO"), QStringLiteral("SERRA")}});
    enviar();
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao_anexo where nome_arquivo = "
                                         "'EXPEDICAO_NF1234.json'"))
                  .toInt(),
              2);
    // The two addresses give two attachments and the query sets no order, so the row compared may
    // belong to either of them.
    auto anexo = NovaConsulta({QStringLiteral("select anexo from kevra.notificacao_anexo")});
    anexo->Open();
    EXPECT_EQ(anexo->Fields().first()->Value().toByteArray(),
              QByteArray("[{\"Numero Nota\":1234.0,\"Nome Cliente\":\"Cliente; A\",\"Data Emissao\":\"2026-12-16\","
                         "\"Texto Fixo 1\":\"SERRA\"}]\r\n"));
}

// Every case breaks one condition of the send and expects its reason among the red lines, with
// nothing queued.
TEST_F(FollowupsExpedicao, WhatStopsAFileIsOneRedLine) {
    // preparo is SQL that runs after layout(), so it can alter the rows just written. linha is
    // only the beginning of the expected line; whatever follows it is not compared.
    struct Caso {
        const char* nome;
        const char* tipo;
        const char* preparo;
        QString linha;
        int notificacoes;
    };
    // In the last case the mask '0000' lands on place 3, the customer's name, so a text meets a
    // number mask. The line then names the field by place and caption, "3 - Nome Cliente".
    const Caso casos[] = {
        {"inactive layout", "P", "update kevra_ven.layout_arquivo_exp_rec set ativo = 0",
         QStringLiteral("Arquivo Expedição não enviado porque o Layout 9950 parametrizado nas Preferências do Cliente "
                        "9950 não está Ativo."),
         0},
        {"not an expedition layout", "P", "update kevra_ven.layout_arquivo_exp_rec set expedicao = 0",
         QStringLiteral("Arquivo Expedição não enviado porque o Layout 9950 parametrizado nas Preferências do Cliente "
                        "9950 não é do tipo Expedição."),
         0},
        {"no FA address", "P", "delete from kevra_ven.entidade_email where tipo_mail = 'FA'",
         QStringLiteral("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do "
                        "documento 1234!"),
         0},
        {"no auto text", "P", "update kevra_ven.parametros set id_auto_texto_exped_fat_email = null",
         QStringLiteral("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi "
                        "configurado! Por favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo "
                        "Expedição!"),
         0},
        {"a number mask on a text", "F", "update kevra_ven.layout_exp_rec_campos set formato = '0000' where ordem = 3",
         QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout "
                        "configurado possui o campo 3 - Nome Cliente com problema de formato. Por favor, verifique o "
                        "Cadastro de Layout de Arquivo Expedição/Recepção! "),
         0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Writes the layout anew with both flags at 1 and the original masks, which undoes the
        // layout changes of the case before.
        layout(QLatin1String(c.tipo), kCampos);
        host.exec(QString::fromUtf8(c.preparo));
        linhas.clear();
        enviar();
        const QStringList r = vermelhas();
        QStringList todas;
        for (const Linha& l : linhas)
            todas << l.texto;
        // Guards the first() below; when no red line came, the message lists the lines of all
        // colours to show how far the send got.
        ASSERT_FALSE(r.isEmpty()) << todas.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.first().startsWith(c.linha)) << r.first().toStdString();
        EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao")).toInt(), c.notificacoes);
        // layout() does not bring back the auto text or the addresses, so they are restored here
        // for the next case. Only one 'FA' address returns, which is enough because no case here
        // expects a notice.
        host.exec(QStringLiteral("update kevra_ven.parametros set id_auto_texto_exped_fat_email = 9950"));
        host.exec(QStringLiteral("delete from kevra_ven.entidade_email where id_entidade = 9950"));
        host.exec(
            QStringLiteral("insert into kevra_ven.entidade_email (id_entidade, tipo, email, tipo_mail) values "
                           "(9950, 'FA', 'compras@bompreco.com.br', 'FA')"));
    }
}

// A layout whose activity or kind is not set gives no verdict: the file goes. The order the
// e-mail names is the one the load's list shows on the note's own row (its remittance order, say),
// the note's own order when the list does not hold the note.
TEST_F(FollowupsExpedicao, AnUnsetLayoutGivesNoVerdictAndTheMailNamesTheListsOrderOfTheNote) {
    // Here the flags are set to null, where the previous test set them to 0: null lets the file
    // go, 0 stops it.
    const struct {
        const char* preparo;
        const char* pedidoLista;  // null: the list does not hold the note
        const char* assunto;
    } casos[] = {
        {"update kevra_ven.layout_arquivo_exp_rec set ativo = null", nullptr, "Expedição do pedido 77123"},
        {"update kevra_ven.layout_arquivo_exp_rec set expedicao = null", "880044", "Expedição do pedido 880044"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.preparo);
        host.exec(QStringLiteral("delete from kevra.notificacao_anexo"));
        host.exec(QStringLiteral("delete from kevra.notificacao"));
        linhas.clear();
        layout(QStringLiteral("P"), kCampos);
        host.exec(QString::fromUtf8(c.preparo));
        // Declared inside the loop, so each case counts its own look-ups from zero.
        QList<double> pedidas;
        // Stands in for the load's list. An empty string says that the list lacks the note, and
        // the subject falls back to 77123; "880044" takes the place of the note's own order. The
        // captures by reference hold because the call ends before they go out of scope.
        enviar([&](double id) {
            pedidas << id;
            return c.pedidoLista ? QString::fromLatin1(c.pedidoLista) : QString();
        });
        EXPECT_TRUE(vermelhas().isEmpty()) << vermelhas().join('\n').toStdString();
        EXPECT_EQ(pedidas, (QList<double>{9950, 9950})) << "one look-up per address";
        // Two notices are queued, but "distinct" must leave a single subject; the count of two is
        // checked on its own below.
        auto assuntos = NovaConsulta({QStringLiteral("select distinct assunto from kevra.notificacao")});
        assuntos->Open();
        ASSERT_EQ(assuntos->RecordCount(), 1);
        EXPECT_EQ(assuntos->Fields().first()->AsString(), QString::fromUtf8(c.assunto));
        EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao")).toInt(), 2);
    }
}

// The note's number names the file: a number that is not digits alone, or longer than a note's
// number, names no file; one red line says so, and nothing is made or queued.
TEST_F(FollowupsExpedicao, ANumberThatCannotNameAFileMakesNone) {
    layout(QStringLiteral("P"), kCampos);
    // The first value fails by its sign, the second by its sixteen digits. Only the note's row
    // changes, while the layout's data row keeps 1234, so the value quoted in the red line comes
    // from the row that enviar() opens.
    for (const char* numero : {"-1234", "1234567890123456"}) {
        SCOPED_TRACE(numero);
        host.exec(QStringLiteral("update kevra_nfe.nota_fiscal set numero_documento = %1 where id_nota_fiscal = 9950")
                      .arg(QLatin1String(numero)));
        linhas.clear();
        enviar();
        EXPECT_EQ(vermelhas(), QStringList(QStringLiteral("Arquivo Layout Da Expedição não foi gerado: Valor inválido "
                                                          "para nome de arquivo (Número do documento): \"%1\"")
                                               .arg(QLatin1String(numero))));
        EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra.notificacao")).toInt(), 0);
        // QDir::isEmpty leaves "." and ".." out of account by default, so any file left behind,
        // even an empty one, fails the check.
        EXPECT_TRUE(QDir(pasta.path()).isEmpty()) << "no file is made";
    }
}

// The file's kind is the layout's format letter; a layout that does not exist has none.
TEST_F(FollowupsExpedicao, TheFileKindIsTheFormatOfTheLayout) {
    // Layout 9950 is written with kind "J", and 9949 is an id this fixture never inserts. Qt
    // compares a null and an empty QString as equal, so either would satisfy the second check.
    layout(QStringLiteral("J"), kCampos);
    EXPECT_EQ(TSeguimentosNFe::buscarFormatoLayoutExpedicao(9950), QStringLiteral("J"));
    EXPECT_EQ(TSeguimentosNFe::buscarFormatoLayoutExpedicao(9949), QString());
}

// The writer pairs the columns of the query with the fields of the layout by position. The layout
// has one field and the query two columns, so 1234 under "000000" gives 001234 and the name adds
// nothing.
TEST_F(FollowupsExpedicao, WriterLeavesAnEmptyFileForAnUnknownKindAndBlanksExtraColumns) {
    layout(QStringLiteral("P"), {{QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("000000")}});
    // The quoted aliases keep their upper and lower case, which campoAtual() shows later in "2 -
    // Nome".
    auto dados =
        NovaConsulta({QStringLiteral("select numero_documento as \"Numero\", nome_dest as \"Nome\""
                                     " from kevra_nfe.nota_fiscal where id_nota_fiscal = 9950")});
    dados->Open();
    const QString arquivo = pasta.filePath(QStringLiteral("x.txt"));
    // One object is kept for both writes because campoAtual() is read from it afterwards; it still
    // names the last column handled, by place and title.
    TSeguimentosNFe s = seguimentos();
    s.gravarArquivoLayout(dados.get(), QStringLiteral("X"), 9950, arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().isEmpty());
    // Closed so that the second write meets no open handle and the next open() reads from the
    // start.
    f.close();
    // The name column has no field in the layout: its empty mask leaves it empty in "F".
    s.gravarArquivoLayout(dados.get(), QStringLiteral("F"), 9950, arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("001234\r\n"));
    EXPECT_EQ(s.campoAtual(), QStringLiteral("2 - Nome"));
}

TEST_F(FollowupsExpedicao, NumberMasksFollowTheServersFormatting) {
    struct Caso {
        const char* mascara;
        QVariant valor;
        const char* esperado;
    };
    // 3.456 under "0000,00" is rounded to 0003,46. 12345 does not fit the two places of "00" and
    // becomes "##" instead of being cut. "999" gives 12 without leading blanks, and a null value
    // or an empty mask gives an empty text.
    const Caso casos[] = {
        {"000000", 12, "000012"},
        {"999", 12, "12"},
        {"999", QVariant(), ""},
        {"0000,00", 3.456, "0003,46"},
        {"FM990.00", 0.5, "0.50"},
        {"00", 12345, "##"},
        {"", 12, ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TSeguimentosNFe::formatarNumeroLayout(QLatin1String(c.mascara), c.valor), QLatin1String(c.esperado))
            << c.mascara;
    // The length of a text mask is the width of the column: four X cut ABCDEF down to ABCD.
    EXPECT_EQ(TSeguimentosNFe::formatarTextoLayout(QStringLiteral("XXXX"), QStringLiteral("ABCDEF")),
              QStringLiteral("ABCD"));
    // An empty text is still padded to its width, so the columns after it in a fixed-position file
    // keep their places.
    EXPECT_EQ(TSeguimentosNFe::formatarTextoLayout(QStringLiteral("XXX"), QString()), QStringLiteral("   "));
    // The value arrives as day-first text and the mask picks only the time, keeping its leading
    // zeros: 08:05:09 becomes 080509.
    EXPECT_EQ(
        TSeguimentosNFe::formatarDataHoraLayout(QStringLiteral("16/12/2026 08:05:09"), QStringLiteral("HH24MISS")),
        QStringLiteral("080509"));
}

}  // namespace
