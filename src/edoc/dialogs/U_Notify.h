/*
 * Gathers the sender, recipients, text and attachments of a notification, and hands the finished
 * list to a single TSaidaNotificacoes member that does the writing. Since notificar and falhas
 * both go through that member, falhas speaks of one call only until notificar runs again. The file
 * size and tag helpers merely forward to functions of TSaidaNotificacoes and use nothing held by
 * the dialog. The private fields carry the dialog's own state, with notifications and attachments
 * kept under different ownership.
 */
#pragma once

// The notification dialog: sender, recipients, subject, message and attachments, written to the
// outbox (shared/Notificacoes.h) when sent.

#include <memory>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/C_Form5.h"
#include "shared/Notificacoes.h"

// The form holds only pointers to these classes, so their names are enough here; a source file
// that calls their members has to include their headers itself.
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

class TF_Notify : public TF_Single_Form5 {
public:
    explicit TF_Notify(TComponent* AOwner);
    ~TF_Notify() override;
    QString ClassName() const override { return QStringLiteral("TF_Notify"); }

    // Tool bar.
    TSpeedButton* btnEnviar = nullptr;
    // Sender.
    TLabel* lblRemetente = nullptr;
    // Like the other control and query pointers, this starts as null, so a test made before it is
    // assigned sees null and not garbage.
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

    // Writes the notifications to the outbox (TSaidaNotificacoes::notificar).
    bool notificar(const TListaNotificacoes& pListaNotificacoes) { return saida_.notificar(pListaNotificacoes); }
    // The notifications the last notificar could not write: "chave - nome: error text".
    QStringList falhas() const { return saida_.falhas(); }

    // Unlike the static helpers around it, this one needs a dialog object to be called on, though
    // it reads nothing from that object.
    QString getTamanhoArquivoFormatado(const QString& Caminho) const {
        return TSaidaNotificacoes::getTamanhoArquivoFormatado(Caminho);
    }
    static qint64 TamanhoArquivoBytes(const QString& arquivo) {
        return TSaidaNotificacoes::TamanhoArquivoBytes(arquivo);
    }
    static QString SubstituiVariavelMensagem(const QList<std::shared_ptr<TTag>>& ListaTags,
                                             const QString& mensagemOriginal) {
        return TSaidaNotificacoes::SubstituiVariavelMensagem(ListaTags, mensagemOriginal);
    }
    // The address test of the recipient list.
    static bool emailValido(const QString& email);
    static QString tamanhoFormatado(qint64 bytes) { return TSaidaNotificacoes::tamanhoFormatado(bytes); }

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
    // Owns the notifications: erasing an entry destroys its object, and a raw pointer taken from
    // it then dangles. Growth of the vector moves only the owning pointers, so the objects keep
    // their addresses.
    std::vector<std::unique_ptr<TNotificacoes>> listaNotificacoes_;
    // anexos() returns a copy of this list. Adding to or removing from the copy leaves the
    // dialog's list alone, but both share the same TAnexo objects, so a change inside one shows in
    // both.
    QList<std::shared_ptr<TAnexo>> listaAnexos_;
    TListaEntidades ListaEntidades_;
    // Held by value, which needs the full type and so the include of shared/Notificacoes.h.
    TSaidaNotificacoes saida_;
};

extern TF_Notify* F_Notify;
