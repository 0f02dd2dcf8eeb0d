#pragma once

// Trip send and cancel through the Ravex SOAP service, for companies whose sales parameters
// select it (UTILIZA_MONITORAMENTO_VIAGEM 1 and LAYOUT_INTEGRACAO "R"). The romaneio row keeps
// text copies of what was sent and what came back (the password never in them), the
// monitoring status ("A" sent, "P" not sent, "C" cancelled), the service's trip id and who did
// it when. The e-document centres call the two operations after transmitting or cancelling
// NF-e and on their "Monitoramento" button:
//
//     QString envio, retorno, mensagem; int codigo;
//     U_IntegracaoMonitoramento::EnviarViagemMonitoramento(empresa, romaneio, true, envio, retorno, mensagem, codigo);
//     // codigo > 0: sent (the trip id); else mensagem says why
//
// The process-wide format settings are never touched: amounts go on the wire as exact
// decimals written with ".".

#include <QString>

#include "platform/vcl/Colors.h"

class TRichEdit;

namespace soap {
class TRemotable;
}
namespace xml {
class Element;
}
namespace WSIntegracaoRavex {
class Viagem;
}

namespace U_IntegracaoMonitoramento {

// The names are the service's operation names, used as element names in the stored copies.
enum TServico { ImportarViagem = 0, CancelarViagem = 1 };

void EnviarViagemMonitoramento(double codigoEmpresa, double sequencialRomaneio, bool atualizarRomaneio,
                               QString& XMLEnvio, QString& XMLRetorno, QString& mensagem, int& codigo);
// idViagem: the trip id the send stored in PROTOCOLO_ENVIO_MONI; identificador: the romaneio's
// number as text.
void CancelarViagemMonitoramento(double codigoEmpresa, int idViagem, const QString& identificador, const QString& cnpj,
                                 bool atualizarRomaneio, QString& mensagem, QString& XMLRetorno, int& codigo);
void AtualizarRomaneioEnvio(const QString& XMLEnvio, const QString& XMLRetorno, int codigo, double sequencialRomaneio);
void AtualizarRomaneioCancelamento(int codigo, double sequencialRomaneio);

// The stored copy of a request (resposta false; Senha written empty) or of a reply.
void GerarXMLSoapViagem(const soap::TRemotable* objeto, const QString& login, const QString& senha, TServico servico,
                        bool resposta, const QString& ns, QString& XML);
void SerializarObjetoXML(xml::Element node, const soap::TRemotable* objeto, TServico servico, bool resposta);

void ExibirLogMonitoramento(TRichEdit* log, const QString& texto, TColor cor);

// Fills viagem from the romaneio and the NF-e of its load set. Raises when the romaneio has no
// header row (nothing is to be sent then) or an NF-e has more than 255 item lines.
void PreencherViagem(WSIntegracaoRavex::Viagem* viagem, double sequencialRomaneio);

}  // namespace U_IntegracaoMonitoramento
