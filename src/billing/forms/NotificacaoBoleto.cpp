#include "billing/forms/NotificacaoBoleto.h"

#include <memory>

#include "edoc/dialogs/U_Notify.h"
#include "platform/vcl/TApplication.h"

namespace boletos {

namespace {

FilaNotificacaoBoleto& fila() {
    static FilaNotificacaoBoleto instalada;
    return instalada;
}

}  // namespace

// The host's outbox: one notification written by the notification form, which is never shown.
bool NotificarNoHost(const NotificacaoBoleto& n) {
    auto* form = new TF_Notify(Application);
    struct Libera {
        TF_Notify* f;
        ~Libera() { f->Free(); }
    } libera{form};
    TNotificacoes notificacao;
    notificacao.chave = n.chave;
    notificacao.tabela = n.tabela;
    notificacao.remetente = n.remetente;
    notificacao.destinatario = n.destinatario;
    notificacao.assunto = n.assunto;
    notificacao.mensagem = n.mensagem;
    notificacao.nome = n.nome;
    notificacao.codigoEmpresa = n.codigoEmpresa;
    notificacao.idProcesso = n.idProcesso;
    notificacao.Entidade->idEntidade = n.idEntidade;
    for (const auto& [variavel, valor] : n.tags)
        notificacao.Entidade->adicionarTag(variavel, valor);
    for (const AnexoBoleto& a : n.anexos) {
        auto anexo = std::make_shared<TAnexo>();
        anexo->nomeArquivo = a.nomeArquivo;
        anexo->caminhoArquivo = a.caminhoArquivo;
        anexo->tamanhoArquivo = form->getTamanhoArquivoFormatado(a.caminhoArquivo);
        notificacao.adicionarAnexo(anexo);
    }
    return form->notificar({&notificacao});
}

FilaNotificacaoBoleto InstalarFilaNotificacao(FilaNotificacaoBoleto nova) {
    FilaNotificacaoBoleto anterior = std::move(fila());
    fila() = std::move(nova);
    return anterior;
}

bool EnfileirarNotificacao(const NotificacaoBoleto& notificacao) {
    return fila() ? fila()(notificacao) : NotificarNoHost(notificacao);
}

}  // namespace boletos
