#pragma once

// The notification outbox and its dialog. The module sends no e-mail: an e-mail is one row of
// KEVRA.NOTIFICACAO with one row of KEVRA.NOTIFICACAO_ANEXO per attached file, sent later by
// a process of the host.
//
// Ownership is explicit. An entity owns its tags. A notification owns its entity and its
// attachments unless it was given shared ones: the attachment and entity pointers are shared,
// so the dialog's attachment list, every notification built from it and the caller's entity
// list all refer to the same objects, and none of them frees what another still holds.
// A list of notifications (TListaNotificacoes) never owns them: its caller does.
//
// Headless use (the bank-slip e-mail): make a TF_Notify owned by the caller's form, never
// show it, build TNotificacoes, add tags and attachments, and call notificar.

#include <memory>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/C_Form5.h"

class TDBGrid;
class TDBLookupComboBox;
class TDataSource;
class TEdit;
class TLabel;
class TListBox;
class TMemo;
class TOpenDialog;
class TPanel;
class TQuery;
class TSpeedButton;
class TButton;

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

class TF_Notify : public TF_Single_Form5 {
public:
    explicit TF_Notify(TComponent* AOwner);
    ~TF_Notify() override;
    QString ClassName() const override { return QStringLiteral("TF_Notify"); }

    // Tool bar.
    TSpeedButton* btnEnviar = nullptr;
    // Sender.
    TLabel* lblRemetente = nullptr;
    TDBLookupComboBox* cmbRemetente = nullptr;
    TQuery* qryRemetente = nullptr;
    TDataSource* dtsRemetente = nullptr;
    // Recipients: an in-memory list, never applied to the database.
    TLabel* lblDestinatario = nullptr;
    TQuery* qryDestinatario = nullptr;
    TDataSource* dtsDestinatario = nullptr;
    TDBGrid* grdDestinatario = nullptr;
    TSpeedButton* btnEmailDestinatario = nullptr;
    TButton* b_SelecionarTodos = nullptr;
    TButton* b_DesmarcarTodos = nullptr;
    TButton* b_InverterSelecao = nullptr;
    // Subject and message.
    TLabel* lblAssunto = nullptr;
    TEdit* edtAssunto = nullptr;
    TSpeedButton* btnLocalizarAssunto = nullptr;
    TLabel* lblMensagem = nullptr;
    TMemo* meMensagens = nullptr;
    // Attachments: one line per file, "name<TAB>size".
    TPanel* pnlAnexo = nullptr;
    TLabel* lblAnexo = nullptr;
    TListBox* lvAnexos = nullptr;
    TSpeedButton* btnAnexarArquivo = nullptr;
    TSpeedButton* btnRemoverAnexo = nullptr;
    TOpenDialog* opdCaminhoDocumento = nullptr;

    // The notification built last by the dialog.
    TNotificacoes* notificacoes = nullptr;

    // Writes every notification of the list to the outbox, each with its attachments in one
    // transaction (the caller's when it holds one open). True only when every row was written;
    // an empty list writes nothing and gives false. Failures are shown and listed in falhas().
    bool notificar(const TListaNotificacoes& pListaNotificacoes);
    // The notifications the last notificar could not write: "chave - nome: error text".
    QStringList falhas() const { return falhas_; }

    QString getTamanhoArquivoFormatado(const QString& Caminho) const;
    // The file's size in bytes; -1 when there is no such file.
    static qint64 TamanhoArquivoBytes(const QString& arquivo);
    // Every tag replaced in list order, letter case ignored, each on the previous result.
    static QString SubstituiVariavelMensagem(const QList<std::shared_ptr<TTag>>& ListaTags,
                                             const QString& mensagemOriginal);
    // The address test of the recipient list.
    static bool emailValido(const QString& email);
    // The size text of a byte count: "1,5 Kb", "1024 bytes".
    static QString tamanhoFormatado(qint64 bytes);

    void gerenciarNotificacoes(double idTipoProcesso, const QString& tabela, const TListaEntidades& ListaEntidade,
                               double vCodigoEmpresa, bool vExibiListaAnexos);
    void alimentarGridDestinatario(const TListaEntidades& ListaEntidade);
    void alimentarListaNotificacoes();
    bool validarListaDeEmail(const TListaNotificacoes& pListaNotificacoes);
    bool adicionarAnexo(const TAnexo& anexo, double idEntidade);
    void removerAnexo(const QString& arquivo);
    // The dialog's attachments, in order.
    QList<std::shared_ptr<TAnexo>> anexos() const { return listaAnexos_; }

    // Handlers.
    void FormShow(TObject* Sender) override;
    void btnEnviarClick(TObject* Sender);
    void btnLocalizarAssuntoClick(TObject* Sender);
    void btnEmailDestinatarioClick(TObject* Sender);
    void btnAnexarArquivoClick(TObject* Sender);
    void btnRemoverAnexoClick(TObject* Sender);
    void lvAnexosDblClick(TObject* Sender);
    void b_SelecionarTodosClick(TObject* Sender);
    void b_DesmarcarTodosClick(TObject* Sender);
    void b_InverterSelecaoClick(TObject* Sender);

private:
    void gravarEmailsEntidades(const TListaNotificacoes& lista);
    void marcarTodos(int modo);
    void listarAnexo(const TAnexo& anexo);
    QString tipoEmailProcesso() const;

    double idProcesso_ = 0;
    double codigoEmpresa_ = 0;
    QString vTabela_;
    std::vector<std::unique_ptr<TNotificacoes>> listaNotificacoes_;
    QList<std::shared_ptr<TAnexo>> listaAnexos_;
    TListaEntidades ListaEntidades_;
    QStringList falhas_;
};

extern TF_Notify* F_Notify;
