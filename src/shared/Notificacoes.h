#pragma once

// The notification outbox. The module sends no e-mail: an e-mail is one row of
// KEVRA.NOTIFICACAO with one row of KEVRA.NOTIFICACAO_ANEXO per attached file, sent later by
// a process of the host.
//
// Ownership is explicit. An entity owns its tags. A notification owns its entity and its
// attachments unless it was given shared ones: the attachment and entity pointers are shared,
// so the dialog's attachment list, every notification built from it and the caller's entity
// list all refer to the same objects, and none of them frees what another still holds.
// A list of notifications (TListaNotificacoes) never owns them: its caller does.
//
// Headless use (the bank-slip e-mail): build TNotificacoes, add tags and attachments, and hand
// them to a TSaidaNotificacoes. The notification dialog (edoc/dialogs/U_Notify.h) writes
// through the same outbox.

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The values of the outbox's rows and of the entity list: a null or invalid value is empty, a
// number is read from its value or its text (0 when neither), and a key or id is written as
// whole numbers without decimals.
namespace notificacoes {
bool vazio(const QVariant& v);
double numero(const QVariant& v);
QString texto(const QVariant& v);
}  // namespace notificacoes

// A placeholder of subject and message ("<EMPRESA_CNPJ>") and its replacement (null: empty).
class TTag {
public:
    TTag() = default;
    TTag(const QVariant& variavel, const QVariant& valor) : variavel(variavel), valor(valor) {}
    QVariant variavel;
    QVariant valor;
};

// A recipient entity with its message variables, in the order added (duplicates allowed).
class TEntidade {
public:
    TEntidade() = default;
    TEntidade(const TEntidade&) = delete;
    TEntidade& operator=(const TEntidade&) = delete;

    QVariant idEntidade;
    // Owned; the item text of each is its variavel.
    QList<std::shared_ptr<TTag>> ListaTags;

    bool adicionarTag(std::shared_ptr<TTag> tag);
    // Adds a new tag holding copies of both values.
    bool adicionarTag(const QVariant& variavel, const QVariant& valor);
    // The first tag whose variavel equals the text, letter case ignored; null when none.
    TTag* tag(const QString& variavel) const;
};

// An attached file. idEntidade 0 or null: it goes with every notification; another value:
// only with the notification of that entity.
class TAnexo {
public:
    QString nomeArquivo;
    QString caminhoArquivo;
    QString tamanhoArquivo;
    QVariant idEntidade;
    // True when it goes with the notification of the entity.
    bool pertenceA(const QVariant& entidade) const;
};

// One e-mail to queue.
class TNotificacoes {
public:
    TNotificacoes();
    TNotificacoes(const TNotificacoes&) = delete;
    TNotificacoes& operator=(const TNotificacoes&) = delete;

    QVariant chave, tabela, remetente, destinatario, assunto, mensagem, nome, codigoEmpresa, idProcesso;
    // In the order added; the key of each is its nomeArquivo.
    QList<std::shared_ptr<TAnexo>> ListaAnexos;
    std::shared_ptr<TEntidade> Entidade;

    // Adds the attachment under its name.
    void adicionarAnexo(std::shared_ptr<TAnexo> anexo) { ListaAnexos.append(std::move(anexo)); }
};

// The notifications of one call, in order; the list does not own them.
using TListaNotificacoes = QList<TNotificacoes*>;
// The caller's recipients, found by the entity's id as text; the list shares them.
using TListaEntidades = QList<std::shared_ptr<TEntidade>>;

// Writes notifications to the outbox.
class TSaidaNotificacoes {
public:
    // Writes every notification of the list to the outbox, each with its attachments in one
    // transaction (the caller's when it holds one open). True only when every row was written;
    // an empty list writes nothing and gives false. Failures are shown and listed in falhas().
    bool notificar(const TListaNotificacoes& pListaNotificacoes);
    // The notifications the last notificar could not write: "chave - nome: error text".
    QStringList falhas() const { return falhas_; }

    // Every tag replaced in list order, letter case ignored, each on the previous result.
    static QString SubstituiVariavelMensagem(const QList<std::shared_ptr<TTag>>& ListaTags,
                                             const QString& mensagemOriginal);
    // The file's size in bytes; -1 when there is no such file.
    static qint64 TamanhoArquivoBytes(const QString& arquivo);
    // The size text of a byte count: "1,5 Kb", "1024 bytes".
    static QString tamanhoFormatado(qint64 bytes);
    // The size text of a file.
    static QString getTamanhoArquivoFormatado(const QString& Caminho);

private:
    QStringList falhas_;
};
