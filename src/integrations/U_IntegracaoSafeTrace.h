#pragma once

// Meat traceability: for each order of a load whose customer takes part in the "Safe Trace"
// programme, the document of its boxes and the animals, quarters, deboning runs and farms they
// came from is built, stored in the load's and the order's rows (KEVRA_VEN.SAFETRACE,
// KEVRA_VEN.SAFETRACE_PEDIDO) and handed to the vendor's library "DLLSafeTrace.dll" (on Linux
// DLLSafeTrace.so) beside the host program, which talks to the vendor's service. A failure
// marks the load pending, queues an e-mail in the notification outbox and is raised.

#include <memory>

#include <QByteArray>
#include <QString>

#include "integrations/WSIntegracaoSafeTrace.h"
#include "platform/vcl/Colors.h"

class TRichEdit;

namespace xml {
class Element;
}

// The entry operation the centres call after an NF-e transmission. XML is left as given.
void EnviarSafeTrace(QString& XML, bool atualizar, double codigoEmpresa, double sequencialRomaneio);

// The document of one order of a load (0: every qualifying order); the caller owns it.
std::unique_ptr<WSIntegracaoSafeTrace::romaneio> CriarRomaneioSafeTrace(double sequencialPedido,
                                                                        double sequencialRomaneio);
void PreencherRomaneioSafeTrace(WSIntegracaoSafeTrace::romaneio& romaneio, double sequencialPedido,
                                double sequencialRomaneio);
// The text of a load's document (element "pedidos") or of one order (element "pedido"), with the
// XML declaration on its first line.
QString GerarXMLSafeTrace(const WSIntegracaoSafeTrace::romaneio& romaneio);
QString GerarXMLSafeTrace(const WSIntegracaoSafeTrace::pedido& pedido);
void GerarNoXML(xml::Element& pai, const WSIntegracaoSafeTrace::romaneio& registro);
void GerarNoXML(xml::Element& pai, const WSIntegracaoSafeTrace::pedido& registro);
void GerarNoXML(xml::Element& pai, const WSIntegracaoSafeTrace::caixa& registro);
void GerarNoXML(xml::Element& pai, const WSIntegracaoSafeTrace::entrada& registro);
void GerarNoXML(xml::Element& pai, const WSIntegracaoSafeTrace::loteDesossa& registro);

void GravarXMLSafeTrace(const WSIntegracaoSafeTrace::romaneio& documento, double sequencialRomaneio);
// Sends the stored document of one order on a session of its own; the service's replies.
QString EnviarXMLPedidoSafeTrace(const QString& url, const QString& usuario, const QString& senha,
                                 double sequencialPedido, double sequencialRomaneio);
// One call of the vendor's library (texts in the ANSI code page); its reply.
QString ChamarEnvioXML(const QByteArray& url, const QByteArray& xml, const QByteArray& usuario,
                       const QByteArray& senha);
void MarcarEnvioSafeTrace(const QString& situacao, double sequencialRomaneio);
void MarcarFalhaSafeTrace(const QString& situacao, double sequencialRomaneio);
void NotificarFalhaSafeTrace(const QString& destinatario, const QString& resposta, double codigoEmpresa,
                             double idAutoTexto, double sequencialRomaneio);
void ExibirLogSafeTrace(TRichEdit* log, const QString& texto, TColor cor);
