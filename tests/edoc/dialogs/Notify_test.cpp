/*
 * Checks how the notification dialog turns messages, recipients and files into rows of an outbox,
 * KEVRA.NOTIFICACAO and KEVRA.NOTIFICACAO_ANEXO. One fixture calls the form's writing and
 * validating methods directly with notifications built in the test. The other goes through the
 * dialog itself: the grid of recipients, the attachment list, the send button and the searches.
 * Two tests without a fixture pin the static rules for addresses and size texts. Placeholders in
 * subject and message are replaced by the tags registered on the entity, so a tag has to be added
 * before the notification is written.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_Notify.h"
#include "framework/C_PesquisaGlobal2.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TApplication.h"

namespace {

// Creates the form without showing it and gives each test its own database and temporary folder.
// The rows of the outbox are what the tests judge.
class NotifyOutbox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form.reset(TForm::Create<TF_Notify>(Application));
    }
    // Returns the full path. The file is closed and flushed when `f` goes out of scope, so the
    // form can read the whole content afterwards.
    QString arquivo(const QString& nome, const QByteArray& conteudo) {
        const QString caminho = dir.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return caminho;
    }
    // `idEntidade` decides who receives the file: null or 0 shares it with whoever is notified,
    // another value ties it to that entity. With `existe` false the path points into the folder
    // but no file is made.
    std::shared_ptr<TAnexo> anexo(const QString& nome, const QVariant& idEntidade, bool existe = true) {
        auto a = std::make_shared<TAnexo>();
        a->nomeArquivo = nome;
        a->caminhoArquivo = existe ? arquivo(nome, "conteudo de " + nome.toUtf8()) : dir.filePath(nome);
        // Taken after the line above, which creates the file; before it there would be no size to
        // format.
        a->tamanhoArquivo = form->getTamanhoArquivoFormatado(a->caminhoArquivo);
        a->idEntidade = idEntidade;
        return a;
    }
    // A bank-slip style notification for entity 20, its message listing its attachments.
    std::unique_ptr<TNotificacoes> notificacao(double chave = 9901) {
        auto n = std::make_unique<TNotificacoes>();
        n->chave = chave;
        n->tabela = QStringLiteral("KEVRA_FIN.TITULO_RECEBER");
        n->remetente = QStringLiteral("financeiro@serraazul.com.br");
        n->destinatario = QStringLiteral("financeiro@coopcampos.com.br;outro@coopcampos.com.br");
        // The tag is in lower case here and registered in capitals below, so the replacement has
        // to ignore case: the stored subject becomes "Boleto 4711".
        n->assunto = QStringLiteral("Boleto <titulo_numero_nota>");
        // No test registers <SEM_TAG>, so it must survive in the stored message as it stands.
        n->mensagem = QStringLiteral("Prezado(a) <CLIENTE_RAZAO_SOCIAL>. Anexos: <LISTA_ANEXO>. <SEM_TAG>");
        n->nome = QStringLiteral("Cooperativa");
        n->codigoEmpresa = 1;
        n->idProcesso = 1;
        n->Entidade->idEntidade = 20;
        n->Entidade->adicionarTag(QStringLiteral("<CLIENTE_RAZAO_SOCIAL>"), QStringLiteral("Coop Campos"));
        n->Entidade->adicionarTag(QStringLiteral("<TITULO_NUMERO_NOTA>"), 4711);
        return n;
    }
    int linhas(const QString& tabela) { return db.scalar(QStringLiteral("select count(*) from ") + tabela).toInt(); }

    hostsim::HostDb db;
    QTemporaryDir dir;
    std::unique_ptr<TF_Notify> form;
};

TEST_F(NotifyOutbox, WritesEachNotificationWithTheAttachmentsThatBelongToIt) {
    struct Caso {
        const char* nome;
        QList<QPair<QString, QVariant>> anexos;  // name and entity; a name starting "!" has no file
        const char* tagLista;
        bool resultado;
        int anexosGravados;
        const char* mensagem;  // expected MENSAGEM, or nullptr when no row is written
    };
    // The recipient is entity 20. In the first case b.txt belongs to 99 and is left out of both
    // the rows and the list text; in the second, 0, null and 20 all qualify and give three rows. A
    // null `tagLista` means that the list tag is not registered, so its placeholder stays in the
    // message.
    const QList<Caso> casos{
        {"shared and another entity's file",
         {{"a.txt", QVariant()}, {"b.txt", 99}},
         "<lista_anexo>",
         true,
         1,
         "Prezado(a) Coop Campos. Anexos: a.txt. <SEM_TAG>"},
        {"two shared files and one bound to the recipient",
         {{"a.txt", 0}, {"b.txt", QVariant()}, {"c.txt", 20}},
         "<LISTA_ANEXO>",
         true,
         3,
         "Prezado(a) Coop Campos. Anexos: a.txt; b.txt; c.txt. <SEM_TAG>"},
        {"no list tag leaves the placeholder",
         {{"a.txt", QVariant()}},
         nullptr,
         true,
         1,
         "Prezado(a) Coop Campos. Anexos: <LISTA_ANEXO>. <SEM_TAG>"},
        {"a missing file writes nothing",
         {{"a.txt", QVariant()}, {"!falta.txt", QVariant()}},
         "<LISTA_ANEXO>",
         false,
         0,
         nullptr},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The attachments refer to their notification, so they are deleted first.
        db.exec(QStringLiteral("delete from KEVRA.NOTIFICACAO_ANEXO"));
        db.exec(QStringLiteral("delete from KEVRA.NOTIFICACAO"));
        auto n = notificacao();
        QString faltando;
        for (const auto& [nome, entidade] : caso.anexos) {
            // The mark is stripped before the name is used: "!falta.txt" becomes the path of
            // falta.txt, which is not created.
            const bool existe = !nome.startsWith(QLatin1Char('!'));
            const QString arquivoNome = existe ? nome : nome.mid(1);
            n->adicionarAnexo(anexo(arquivoNome, entidade, existe));
            if (!existe)
                faltando = dir.filePath(arquivoNome);
        }
        // Registered without a value: the text comes from the attachments that belong to the
        // entity, joined by "; ".
        if (caso.tagLista)
            n->Entidade->adicionarTag(QString::fromLatin1(caso.tagLista), QVariant());

        screen::ScreenScript script;
        if (!faltando.isEmpty()) {
            QFile f(faltando);
            // This open is meant to fail. It yields the system's own error text, so the expected
            // message does not depend on the platform's wording.
            f.open(QIODevice::ReadOnly);
            script.expectMessage(
                QStringLiteral("Erro ao gerar Notificação. Erro: Não foi possível abrir o arquivo \"") + faltando +
                QStringLiteral("\": ") + f.errorString());
        }
        // The form gets plain pointers; `n` stays the owner and must outlive the call.
        EXPECT_EQ(form->notificar({n.get()}), caso.resultado);
        EXPECT_TRUE(script.satisfied());
        // In the case with the missing file a.txt comes first and is readable, yet 0 is expected:
        // a notification is stored whole or not at all.
        EXPECT_EQ(linhas(QStringLiteral("KEVRA.NOTIFICACAO_ANEXO")), caso.anexosGravados);
        if (!caso.mensagem) {
            EXPECT_EQ(linhas(QStringLiteral("KEVRA.NOTIFICACAO")), 0);
            ASSERT_EQ(form->falhas().size(), 1);
            EXPECT_TRUE(form->falhas().first().startsWith(QStringLiteral("9901 - Cooperativa: ")));
            continue;
        }
        EXPECT_EQ(db.scalar(QStringLiteral("select MENSAGEM from KEVRA.NOTIFICACAO")).toString(),
                  QString::fromUtf8(caso.mensagem));
        // Joins nine columns so that one comparison covers the row. The key, a double in the
        // object, is stored as plain 9901, and ENVIADO is 0 because the mail is queued and not yet
        // sent.
        EXPECT_EQ(db.scalar(QStringLiteral("select ASSUNTO || '|' || TIPO || '|' || CHAVE || '|' || TABELA || '|' || "
                                           "DESTINATARIO || '|' || ENVIADO || '|' || CODIGO_EMPRESA || '|' || "
                                           "ID_PROCESSO_NOTIFICACAO || '|' || USUARIO_CRIACAO from KEVRA.NOTIFICACAO"))
                      .toString(),
                  QStringLiteral("Boleto 4711|E|9901|KEVRA_FIN.TITULO_RECEBER|"
                                 "financeiro@coopcampos.com.br;outro@coopcampos.com.br|0|1|1|DEMO"));
        EXPECT_EQ(db.scalar(QStringLiteral("select ANEXO from KEVRA.NOTIFICACAO_ANEXO where NOME_ARQUIVO = 'a.txt'"))
                      .toByteArray(),
                  QByteArray("conteudo de a.txt"));
        // The join counts attachments that point at an existing notification, so one stored under
        // a wrong id would be missed here and fail the test.
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from KEVRA.NOTIFICACAO_ANEXO A, KEVRA.NOTIFICACAO N "
                                           "where A.ID_NOTIFICACAO = N.ID_NOTIFICACAO"))
                      .toInt(),
                  caso.anexosGravados);
    }
}

TEST_F(NotifyOutbox, IsTrueOnlyWhenEveryNotificationWasWritten) {
    // An empty list counts as failure, since nothing was written.
    EXPECT_FALSE(form->notificar({}));

    auto boa = notificacao(9901);
    auto ruim = notificacao(9902);
    ruim->adicionarAnexo(anexo(QStringLiteral("falta.pdf"), QVariant(), false));
    auto outra = notificacao(9903);
    screen::ScreenScript script;
    // Opened just for the error text, as the file does not exist.
    QFile f(dir.filePath(QStringLiteral("falta.pdf")));
    f.open(QIODevice::ReadOnly);
    script.expectMessage(QStringLiteral("Erro ao gerar Notificação. Erro: Não foi possível abrir o arquivo \"") +
                         f.fileName() + QStringLiteral("\": ") + f.errorString());
    // The failure in the middle is not hidden by the success of the last one.
    EXPECT_FALSE(form->notificar({boa.get(), ruim.get(), outra.get()}));
    EXPECT_TRUE(script.satisfied());
    // The notifications stand on their own: 9902 fails in the middle, while 9901 before it and
    // 9903 after it are both stored.
    EXPECT_EQ(linhas(QStringLiteral("KEVRA.NOTIFICACAO")), 2);
    EXPECT_EQ(
        db.scalar(QStringLiteral("select count(*) from KEVRA.NOTIFICACAO where CHAVE in ('9901', '9903')")).toInt(), 2);
    EXPECT_EQ(form->falhas().size(), 1);
}

TEST_F(NotifyOutbox, WritesInsideTheCallersTransactionWithoutCommittingIt) {
    TDatabase& base = db.database();
    // The form works on the same connection, so it finds a transaction already open and has to
    // leave its end to the caller.
    base.StartTransaction();
    auto n = notificacao();
    n->adicionarAnexo(anexo(QStringLiteral("a.txt"), QVariant()));
    EXPECT_TRUE(form->notificar({n.get()}));
    EXPECT_TRUE(base.InTransaction());
    // If the form had committed on its own, this rollback would come too late and the two counts
    // below would not be 0.
    base.Rollback();
    EXPECT_EQ(linhas(QStringLiteral("KEVRA.NOTIFICACAO")), 0);
    EXPECT_EQ(linhas(QStringLiteral("KEVRA.NOTIFICACAO_ANEXO")), 0);
}

TEST(NotifyRules, AddressTest) {
    const QList<QPair<QString, bool>> casos{
        {QStringLiteral("a@b.com"), false},  // seven characters
        {QStringLiteral("ab@c.com"), true},
        {QStringLiteral("fulano@empresa.com.br"), true},
        {QStringLiteral("fulano.@empresa.com"), false},
        {QStringLiteral("fulano@.empresa.com"), false},
        {QStringLiteral(".fulano@empresa.com"), false},
        {QStringLiteral("fulano@empresa.com."), false},
        {QStringLiteral("fulano@empresacom"), false},
        {QStringLiteral("fu@lano@empresa.com"), false},
        {QStringLiteral("joão@empresa.com"), false},
        {QStringLiteral("fulano#x@empresa.com"), false},
        {QStringLiteral("ful ano@empresa.com"), true},  // blanks are not refused
    };
    for (const auto& [email, valido] : casos)
        EXPECT_EQ(TF_Notify::emailValido(email), valido) << email.toStdString();
}

TEST(NotifyRules, SizeText) {
    // A unit changes when its limit is passed, not when it is reached: 1024 is still bytes and
    // 1048576 is still 1024 Kb, but 1048577 is 1 Mb. 1536 / 1024 gives 1,5 with a decimal comma,
    // and zero leaves the number blank. The last value, 3221225472, exceeds a signed 32-bit
    // integer.
    const QList<QPair<qint64, QString>> casos{
        {-1, QStringLiteral("-1 bytes")},
        {0, QStringLiteral(" bytes")},
        {1024, QStringLiteral("1024 bytes")},
        {1536, QStringLiteral("1,5 Kb")},
        {1048576, QStringLiteral("1024 Kb")},
        {1048577, QStringLiteral("1 Mb")},
        {Q_INT64_C(3) * 1073741824, QStringLiteral("3 Gb")},  // beyond a 32-bit count
    };
    for (const auto& [bytes, textoEsperado] : casos)
        EXPECT_EQ(TF_Notify::tamanhoFormatado(bytes), textoEsperado) << bytes;
}

TEST_F(NotifyOutbox, ValidationStopsAtTheFirstFailureNamingTheRecipient) {
    struct Caso {
        const char* campo;
        QString valor;
        QString mensagem;  // empty: the list passes
    };
    // The recipient is named by key and name, the same pair that starts the entries of falhas().
    const QString sufixo = QStringLiteral("9901 - Cooperativa!");
    const QList<Caso> casos{
        {"mensagem", QStringLiteral("  "), QStringLiteral("É Necessário Informar uma Mensagem para a Entidade: ")},
        {"remetente", QString(), QStringLiteral("É Necessário Informar o Remetente para a Entidade: ")},
        {"assunto", QString(), QStringLiteral("É Necessário Informar o Assunto para a Entidade: ")},
        {"destinatario", QStringLiteral(" "), QStringLiteral("É Necessário informar o Email para a Entidade: ")},
        {"destinatario", QStringLiteral("um@empresa.com;"), QStringLiteral("Email Inválido para a Entidade: ")},
        {"destinatario", QStringLiteral("um@empresa.com;x@y.z"), QStringLiteral("Email Inválido para a Entidade: ")},
        {"destinatario", QStringLiteral(" um@empresa.com;dois@empresa.com "), QString()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.valor.toStdString());
        auto n = notificacao();
        const QString campo = QString::fromLatin1(caso.campo);
        if (campo == QStringLiteral("mensagem"))
            n->mensagem = caso.valor;
        else if (campo == QStringLiteral("remetente"))
            n->remetente = caso.valor;
        else if (campo == QStringLiteral("assunto"))
            n->assunto = caso.valor;
        else
            n->destinatario = caso.valor;
        screen::ScreenScript script;
        // Without a text no message is queued, so the passing case also expects the dialog to stay
        // silent.
        if (!caso.mensagem.isEmpty())
            script.expectMessage(caso.mensagem + sufixo);
        EXPECT_EQ(form->validarListaDeEmail({n.get()}), caso.mensagem.isEmpty());
        EXPECT_TRUE(script.satisfied());
    }
}

// Builds recipients for the dialog and reads back its grid. The forms are created in the tests
// themselves, since some need a fresh one per case.
class NotifyDialog : public ::testing::Test {
protected:
    TListaEntidades entidades(std::initializer_list<double> ids) {
        TListaEntidades lista;
        for (double id : ids) {
            auto e = std::make_shared<TEntidade>();
            e->idEntidade = id;
            // The value carries the id, as in "cliente 20", so a message shows whose tags were
            // used for it.
            e->adicionarTag(QStringLiteral("<CLIENTE>"), QStringLiteral("cliente %1").arg(id));
            lista.append(e);
        }
        return lista;
    }
    // Gives one text per row: ticked, client code, addresses. It walks the form's own query and
    // leaves it at the end, so the caller must go back to the first row before editing.
    QStringList grade(TF_Notify* f) {
        QStringList linhas;
        TQuery* q = f->qryDestinatario;
        for (q->First(); !q->Eof(); q->Next())
            linhas << q->FieldByName(QStringLiteral("SELECIONADO"))->AsString() + QStringLiteral("|") +
                          q->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsString() + QStringLiteral("|") +
                          q->FieldByName(QStringLiteral("EMAIL"))->AsString();
        return linhas;
    }
    hostsim::HostDb db;
};

TEST_F(NotifyDialog, TheProcessChoosesTheAddressesOfTheGridAndTheSender) {
    struct Caso {
        double processo;
        QStringList linhas;
    };
    // A recipient without an address for the process keeps its row, ticked and with an empty
    // EMAIL, as entity 21 does under process 2.
    const QList<Caso> casos{
        {1,
         {QStringLiteral("1|20|financeiro@coopcampos.com.br"),
          QStringLiteral("1|21|contas@moinhopaulista.com.br;tesouraria@moinhopaulista.com.br")}},
        {2, {QStringLiteral("1|20|compras@coopcampos.com.br"), QStringLiteral("1|21|")}},
        {7, {QStringLiteral("1|20|"), QStringLiteral("1|21|")}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.processo);
        std::unique_ptr<TF_Notify> f(TForm::Create<TF_Notify>(Application));
        // An id without an entity gives no row.
        f->gerenciarNotificacoes(caso.processo, QStringLiteral("KEVRA_VEN.ENTIDADE"), entidades({20, 9999, 21}), 1,
                                 caso.processo != 7);
        EXPECT_EQ(grade(f.get()), caso.linhas);
        EXPECT_EQ(f->pnlAnexo->Visible(), caso.processo != 7);
        // Without the attachment panel the message box takes over its room and grows by 130, from
        // 248 to 378.
        EXPECT_EQ(f->meMensagens->Height(), caso.processo != 7 ? 248 : 378);
    }
    std::unique_ptr<TF_Notify> f(TForm::Create<TF_Notify>(Application));
    f->gerenciarNotificacoes(1, QStringLiteral("KEVRA_VEN.ENTIDADE"), entidades({20}), 1, true);
    EXPECT_EQ(f->cmbRemetente->KeyValue().toString(), QStringLiteral("financeiro@serraazul.com.br"));
    // The demo user's own address follows the process's sender.
    EXPECT_EQ(f->qryRemetente->RecordCount(), 2);
}

TEST_F(NotifyDialog, SendQueuesOneMailPerTickedRowAndRegistersNewAddresses) {
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("boleto.pdf"));
    QFile out(arquivo);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // 15 bytes, the size that the attachment list shows later.
    out.write("%PDF-1.4 boleto");
    out.close();

    std::unique_ptr<TF_Notify> f(TForm::Create<TF_Notify>(Application));
    auto lista = entidades({20, 21});
    f->gerenciarNotificacoes(1, QStringLiteral("KEVRA_VEN.ENTIDADE"), lista, 1, true);
    TAnexo anexo;
    anexo.nomeArquivo = QStringLiteral("boleto.pdf");
    anexo.caminhoArquivo = arquivo;
    anexo.tamanhoArquivo = f->getTamanhoArquivoFormatado(arquivo);
    // Entity 0 shares the file with the whole list of recipients.
    EXPECT_TRUE(f->adicionarAnexo(anexo, 0));
    {
        // A script of its own inside a block, so that it is gone before the script for the main
        // dialog begins.
        screen::ScreenScript script;
        script.expectMessage(QStringLiteral("ATENÇÃO: O Arquivo \" boleto.pdf\" já foi anexado. Por favor verifique."));
        EXPECT_FALSE(f->adicionarAnexo(anexo, 0));
        EXPECT_TRUE(script.satisfied());
    }

    screen::ScreenScript script;
    // A blank subject is refused and the dialog stays open with what was written.
    script.expectConfirmation(QStringLiteral("Deseja Enviar as Notificações?"), mrYes);
    script.expectMessage(
        QStringLiteral("É Necessário Informar o Assunto para a Entidade: 20 - Cooperativa "
                       "Agroindustrial Campos Gerais!"));
    script.expectConfirmation(QStringLiteral("Deseja Enviar as Notificações?"), mrYes);
    script.expectMessage(QStringLiteral("Notificações Geradas com Sucesso!"));
    script.expectModal<TF_Notify>([&](TF_Notify* tela) {
        EXPECT_EQ(tela->lvAnexos->Items(), QStringList{QStringLiteral("boleto.pdf\t15 bytes")});
        // <cliente> is replaced although it was registered in capitals. <LISTA_ANEXO> is not
        // registered on these entities, so it stays in the stored text.
        tela->meMensagens->setText(QStringLiteral("Prezado <cliente>, anexos: <LISTA_ANEXO>"));
        tela->btnEnviar->Click();
        // mrNone means that the modal loop goes on, so the refused attempt neither closes the
        // dialog nor loses the text.
        EXPECT_EQ(tela->ModalResult(), mrNone);
        EXPECT_EQ(tela->meMensagens->Text(), QStringLiteral("Prezado <cliente>, anexos: <LISTA_ANEXO>"));
        tela->edtAssunto->setText(QStringLiteral("Boleto"));
        TQuery* q = tela->qryDestinatario;
        q->First();
        q->Edit();
        q->FieldByName(QStringLiteral("EMAIL"))
            ->SetAsString(QStringLiteral("financeiro@coopcampos.com.br; Novo@CoopCampos.com.br"));
        // Posting puts the edit into the row before the cursor moves on. The new address was added
        // after a blank and with capitals on purpose.
        q->Post();
        q->Next();
        q->Edit();
        // Unticks entity 21, which leaves one mail to be queued.
        q->FieldByName(QStringLiteral("SELECIONADO"))->SetAsInteger(0);
        q->Post();
        tela->btnEnviar->Click();
    });
    // Runs the handler above and returns when the second send has closed the dialog.
    f->ShowModal();
    EXPECT_TRUE(script.satisfied());

    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from KEVRA.NOTIFICACAO")).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("select MENSAGEM from KEVRA.NOTIFICACAO")).toString(),
              QStringLiteral("Prezado cliente 20, anexos: <LISTA_ANEXO>"));
    EXPECT_EQ(db.scalar(QStringLiteral("select NOME_ARQUIVO from KEVRA.NOTIFICACAO_ANEXO")).toString(),
              QStringLiteral("boleto.pdf"));
    // The address is found trimmed and in lower case, registered for entity 20.
    EXPECT_EQ(db.scalar(QStringLiteral("select TIPO_MAIL || '|' || TIPO from KEVRA_VEN.ENTIDADE_EMAIL "
                                       "where EMAIL = 'novo@coopcampos.com.br' and ID_ENTIDADE = 20"))
                  .toString(),
              QStringLiteral("FI|FI"));
    // The total also guards against registering a second time the address that was already known.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from KEVRA_VEN.ENTIDADE_EMAIL where ID_ENTIDADE = 20")).toInt(),
              4);
}

// The subject and the address searches are served by the library's one search dialog, which
// stays alive between them and is left closed after each.
TEST_F(NotifyDialog, BothSearchesUseTheOneSharedSearchDialog) {
    std::unique_ptr<TF_Notify> f(TForm::Create<TF_Notify>(Application));
    f->gerenciarNotificacoes(1, QStringLiteral("KEVRA_VEN.ENTIDADE"), entidades({20}), 1, true);
    QList<TF_PesquisaGlobal2*> vistos;
    screen::ScreenScript script;
    script.expectModal<TF_PesquisaGlobal2>([&](TF_PesquisaGlobal2* d) {
        vistos << d;
        // Steps to the row with id 9402 and stops at the end if there is none; that row supplies
        // the subject checked below.
        for (d->Query->First(); !d->Query->Eof() && d->Query->Field(0)->AsInteger() != 9402;)
            d->Query->Next();
        d->setModalResult(mrOk);
    });
    script.expectModal<TF_PesquisaGlobal2>([&](TF_PesquisaGlobal2* d) {
        vistos << d;
        EXPECT_FALSE(d->Query->IsEmpty());
        // Cancelling the address search must still leave the shared dialog closed and ready for
        // its next use.
        d->setModalResult(mrCancel);
    });
    f->btnLocalizarAssuntoClick(nullptr);
    f->btnEmailDestinatarioClick(nullptr);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(f->edtAssunto->Text(), QStringLiteral("Títulos em aberto"));
    ASSERT_EQ(vistos.size(), 2);
    // Both windows must be the global instance itself, not equal copies, so the pointers are
    // compared.
    EXPECT_EQ(vistos[0], F_PesquisaGlobal2);
    EXPECT_EQ(vistos[1], F_PesquisaGlobal2);
    // The query is closed after use, so the next search starts without the previous rows.
    EXPECT_FALSE(F_PesquisaGlobal2->Query->Active());
}

}  // namespace
