#pragma once

// The slip e-mail as the slip form hands it to the notification outbox: the notification's
// fields, its message variables in the order they were added and its attachments. It goes to
// the host's outbox (TSaidaNotificacoes::notificar); a caller may put another writer
// in its place (the tests record what is queued).

#include <functional>
#include <utility>
#include <vector>

#include <QString>
#include <QVariant>

namespace boletos {

struct AnexoBoleto {
    QString nomeArquivo;
    QString caminhoArquivo;
};

struct NotificacaoBoleto {
    QVariant chave, tabela, remetente, destinatario, assunto, mensagem, nome, codigoEmpresa, idProcesso;
    QVariant idEntidade;
    std::vector<std::pair<QString, QVariant>> tags;
    std::vector<AnexoBoleto> anexos;

    void adicionarTag(const QString& variavel, const QVariant& valor) { tags.emplace_back(variavel, valor); }
};

using FilaNotificacaoBoleto = std::function<bool(const NotificacaoBoleto&)>;

// Returns the writer installed before; an empty one gives the host's outbox back.
FilaNotificacaoBoleto InstalarFilaNotificacao(FilaNotificacaoBoleto fila);
bool EnfileirarNotificacao(const NotificacaoBoleto& notificacao);
// The host's outbox itself (KEVRA.NOTIFICACAO and its attachments).
bool NotificarNoHost(const NotificacaoBoleto& notificacao);

}  // namespace boletos
