#pragma once

// The writers of an NF-e's situation, protocol, XML and cancellation in KEVRA_NFE, the same
// for both centres. Each runs on "Data_Base"; a failure carries the writer's own prefix.

#include <QString>
#include <QVariant>

namespace edoc {

// "P" and the transmitting user; confirmar false leaves the caller's transaction open.
void setarSituacaoNFeProcessamento(double id_nota, bool confirmar = true);
// "A" with protocol and authorisation date ("dd/MM/YYYY HH24:MI:ss"); nothing unless the
// situation given is "A".
void setarSituacaoNFeAutorizada(const QString& protocolo, const QString& data_autorizacao, const QString& situacao,
                                double id_nota);
void setarSituacaoNFeDenegada(double id_nota);
void setarSituacaoNFeDigitacao(double id_nota);
// The note's emission form and contingency reason (its key follows the form).
void setarFormaEmissaoNFe(double id_nota, int forma_emissao, const QString& justificativa);
// The note's stored XML; an empty text writes nothing.
void gravarXMLNFe(double id_nota, const QString& xml);
// The lot's receipt, written in replication mode.
void gravarNumeroReciboNFe(double id_nota, const QString& numero_recibo);
// The carrier rule of the server package; a failure raises "Problemas na Validação".
void validarRegraTransportadora(double id_nota);
// The server's cancellation of the note (KEVRA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE). A blank
// justification becomes "Erro na Digitação da Nota Fiscal"; a null reception or destination
// order is sent as null.
void cancelarNFeBanco(double id_nota, int reimprime, const QString& justificativa, const QString& data_cancelamento,
                      const QString& motivo, const QVariant& id_recepcao_produto = QVariant(),
                      const QVariant& sequencial_pedido_destino = QVariant());
// "C" with the cancellation's protocol, date and XML; confirmar false leaves the caller's
// transaction open.
void gravarCancelamentoNFe(double id_nota, const QString& protocoloCancelamento, const QString& dataCancelamento,
                           const QString& xmlCancelamento, bool confirmar = true);

}  // namespace edoc
