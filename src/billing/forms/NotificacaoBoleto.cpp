#include "billing/forms/NotificacaoBoleto.h"

namespace boletos {

namespace {
FilaNotificacaoBoleto& fila() {
    static FilaNotificacaoBoleto instalada;
    return instalada;
}
}  // namespace

FilaNotificacaoBoleto InstalarFilaNotificacao(FilaNotificacaoBoleto nova) {
    FilaNotificacaoBoleto anterior = std::move(fila());
    fila() = std::move(nova);
    return anterior;
}

bool EnfileirarNotificacao(const NotificacaoBoleto& notificacao) {
    return fila() ? fila()(notificacao) : false;
}

}  // namespace boletos
