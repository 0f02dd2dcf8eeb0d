#pragma once

// The slip e-mail as the slip form hands it to the notification outbox: the notification's
// fields, its message variables in the order they were added and its attachments. The outbox
// writer is installed once (the module's start-up installs the host's notification queue);
// while none is installed a slip e-mail is not queued and the queue answers False.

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

// Returns the writer installed before.
FilaNotificacaoBoleto InstalarFilaNotificacao(FilaNotificacaoBoleto fila);
bool EnfileirarNotificacao(const NotificacaoBoleto& notificacao);

}  // namespace boletos
