/*
 * Routes a slip notification either to an installed writer or, when none is installed, to the
 * host's outbox, for which it is converted field by field into the shared notification type.
 */
#include "billing/forms/NotificacaoBoleto.h"

#include <memory>

#include "shared/Notificacoes.h"

namespace boletos {

namespace {

FilaNotificacaoBoleto& fila() {
    // Built on first use and empty at the start, which selects the host's outbox.
    static FilaNotificacaoBoleto instalada;
    return instalada;
}

}  // namespace

// The host's outbox: one notification.
bool NotificarNoHost(const NotificacaoBoleto& n) {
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
        // The size is worked out from the file at the attachment's path, not carried in the
        // request.
        anexo->tamanhoArquivo = TSaidaNotificacoes::getTamanhoArquivoFormatado(a.caminhoArquivo);
        notificacao.adicionarAnexo(anexo);
    }
    TSaidaNotificacoes saida;
    return saida.notificar({&notificacao});
}

FilaNotificacaoBoleto InstalarFilaNotificacao(FilaNotificacaoBoleto nova) {
    // The old writer is moved out before the new one takes its place, so a caller can install it
    // again afterwards.
    FilaNotificacaoBoleto anterior = std::move(fila());
    fila() = std::move(nova);
    return anterior;
}

bool EnfileirarNotificacao(const NotificacaoBoleto& notificacao) {
    return fila() ? fila()(notificacao) : NotificarNoHost(notificacao);
}

}  // namespace boletos
