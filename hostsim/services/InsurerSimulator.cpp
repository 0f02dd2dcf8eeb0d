/*
 * Answers averbaCTe20 calls on a loopback peer in whichever way the test has chosen. A request
 * passes checks on path, envelope, encoding, operation, parts and account, and the first that
 * fails ends it before anything is recorded. After that the request is kept, a protocol number is
 * drawn and the answer is built; apart from a Fault, it travels as text inside a string element.
 * The chosen answer, the kept requests and the counter are shared with the test's own calls under
 * one mutex.
 */
#include "InsurerSimulator.h"

#include "SoapPeerSupport.h"
#include "platform/soap/Remotable.h"

namespace hostsim {

namespace {

const QString kNamespace = QStringLiteral("urn:ATMWebSvr");

// The prefix is the one the message binds to the XSD namespace, not a fixed "xsd": with xs bound
// to it, "xs:string" passes. Without a prefix the part is refused.
bool isString(const xml::Element& part) {
    const QString type = part.attribute(QStringLiteral("type"), soap::kXsiNamespace);
    const QString prefix = part.prefixOf(soap::kXsdNamespace);
    return !prefix.isEmpty() && type == prefix + QStringLiteral(":string");
}

void document(xml::Element e, const QString& numero) {
    e.appendTextElement(QStringLiteral("NUMDOC"), numero);
    e.appendTextElement(QStringLiteral("SERIEDOC"), QStringLiteral("1"));
    e.appendTextElement(QStringLiteral("FILIALDOC"), QStringLiteral("1"));
    e.appendTextElement(QStringLiteral("CNPJEMISSOR"), QStringLiteral("11222333000181"));
}

void protocol(xml::Element e, const QString& numero) {
    xml::Element p = e.appendElement(QStringLiteral("PROTOCOLO"));
    p.appendTextElement(QStringLiteral("DATA"), QStringLiteral("16/12/2026"));
    p.appendTextElement(QStringLiteral("HORA"), QStringLiteral("10:15:30"));
    p.appendTextElement(QStringLiteral("PROTOCOLONUMERO"), numero);
}

}  // namespace

// peer_ is the last field declared, so the mutex and the other fields its handler uses exist
// before it and outlive it. Keep it last. The account strings are never changed after this, which
// is why answer reads them without the lock.
InsurerSimulator::InsurerSimulator(std::string user, std::string password, std::string codAtm)
    : user_(std::move(user)), password_(std::move(password)), codAtm_(std::move(codAtm)),
      peer_([this](const RestRequest& r) { return answer(r); }) {}

void InsurerSimulator::setAnswer(Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
}

std::vector<InsurerSimulator::Received> InsurerSimulator::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

RestReply InsurerSimulator::answer(const RestRequest& request) {
    if (request.path != "/index.soap")
        return RestReply(404, "", "text/plain");
    SoapCall call;
    std::string reason;
    if (!parseSoapCall(request, call, reason))
        return soapFault(QString::fromStdString(reason));
    const std::string contentType = request.header("Content-Type");
    // The match is case-sensitive: "text/xml; charset=iso-8859-1" gets the Fault.
    if (contentType.find("charset=ISO-8859-1") == std::string::npos)
        return soapFault(QStringLiteral("Content-Type sem charset=ISO-8859-1"));
    // rfind from position 0 tests a prefix, so the declaration has to match byte for byte with
    // nothing before it.
    if (request.body.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0) != 0)
        return soapFault(QStringLiteral("Declaração XML sem encoding ISO-8859-1"));
    const xml::Element op = call.operation;
    if (op.name() != QLatin1String("averbaCTe20") || op.namespaceUri() != kNamespace ||
        call.action != "urn:ATMWebSvr#averbaCTe20")
        return soapFault(QStringLiteral("Operação desconhecida: %1").arg(QString::fromStdString(call.action)));
    if (op.attribute(QStringLiteral("encodingStyle"), soap::kSoapEnvelopeNamespace) != soap::kSoapEncodingNamespace)
        return soapFault(QStringLiteral("Operação sem soap:encodingStyle"));
    const QStringList parts{QStringLiteral("usuario"), QStringLiteral("senha"), QStringLiteral("codatm"),
                            QStringLiteral("xmlCTe")};
    const QList<xml::Element> children = op.children();
    if (children.size() != parts.size())
        return soapFault(QStringLiteral("averbaCTe20 tem quatro partes"));
    // The size test above keeps children[i] in range. Order matters too: the parts are matched by
    // position, each without a namespace.
    for (int i = 0; i < parts.size(); ++i)
        if (children[i].name() != parts[i] || !children[i].namespaceUri().isEmpty() || !isString(children[i]))
            return soapFault(QStringLiteral("Parte %1 fora do formato (xsi:type=\"xsd:string\")").arg(parts[i]));
    if (children[0].text() != QString::fromStdString(user_) ||
        children[1].text() != QString::fromStdString(password_) ||
        children[2].text() != QString::fromStdString(codAtm_))
        return soapFault(QStringLiteral("Usuário, senha ou código ATM inválidos"));

    Received got{children[0].text(), children[2].text(), children[3].text(), request.body};
    Answer mode;
    QString protocolNumber;
    {
        // The mode is copied along with the record, so a setAnswer after this point affects only
        // later calls.
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(got);
        mode = answer_;
        // Drawn for each recorded call, even in modes that show no protocol. The counter is padded
        // to twelve digits, so the first is 0667000000000001.
        protocolNumber = QStringLiteral("0667%1").arg(nextProtocol_++, 12, 10, QLatin1Char('0'));
    }
    if (mode == Answer::Fault)
        return soapFault(QStringLiteral("Serviço de averbação em manutenção"), false);

    QString numero;
    try {
        // Comes after recording, so a test can still read an xmlCTe that fails to parse.
        numero = xml::Document::fromString(got.xml).root().findDescendant(QStringLiteral("nCT")).text();
    } catch (const xml::EXmlError&) {
        return soapFault(QStringLiteral("xmlCTe não é XML"));
    }

    QString texto;
    if (mode == Answer::NaoXml) {
        // Still sent in a normal SOAP envelope; only the returned text is not XML.
        texto = QStringLiteral("Servico temporariamente indisponivel");
    } else {
        xml::Document retorno = xml::Document::create(QStringLiteral("Retorno"));
        xml::Element root = retorno.root();
        switch (mode) {
        case Answer::Averbado:
        case Answer::Minusculo: {
            xml::Element e =
                root.appendElement(mode == Answer::Averbado ? QStringLiteral("AVERBADO") : QStringLiteral("averbado"));
            document(e, numero);
            protocol(e, protocolNumber);
            break;
        }
        case Answer::Teste: {
            xml::Element e = root.appendElement(QStringLiteral("TESTE"));
            document(e, numero);
            protocol(e, protocolNumber);
            break;
        }
        // Only Erro and Erro001 get here: Fault and NaoXml were dealt with before the switch.
        default: {
            xml::Element e = root.appendElement(QStringLiteral("ERRO"));
            document(e, numero);
            xml::Element d = e.appendElement(QStringLiteral("ERRODETALHE"));
            if (mode == Answer::Erro001) {
                d.appendTextElement(QStringLiteral("CODIGO"), QStringLiteral("001"));
                d.appendTextElement(QStringLiteral("DESCCOMPLETA"), QStringLiteral("Documento já averbado"));
                // Here the protocol sits inside ERRODETALHE, not beside the document fields as in
                // the accepted answers.
                protocol(d, protocolNumber);
            } else {
                d.appendTextElement(QStringLiteral("CODIGO"), QStringLiteral("930"));
                d.appendTextElement(QStringLiteral("VALORENVIADO"), QStringLiteral("1500000.00"));
                d.appendTextElement(QStringLiteral("VALORESPERADO"), QStringLiteral("1000000.00"));
                d.appendTextElement(QStringLiteral("LIMITE"), QStringLiteral("1000000.00"));
                d.appendTextElement(QStringLiteral("DESCCOMPLETA"),
                                    QStringLiteral("Valor da mercadoria acima do limite da apólice"));
            }
            break;
        }
        }
        texto = retorno.toString();
    }
    xml::Element response;
    xml::Document envelope = soapEnvelope(QStringLiteral("averbaCTe20Response"), kNamespace, response);
    xml::Element ret = response.appendElement(QStringLiteral("return"), QString());
    ret.setAttribute(QStringLiteral("type"), QStringLiteral("xsd:string"), soap::kXsiNamespace, QStringLiteral("xsi"));
    // Added as text, so the markup of Retorno is escaped and the client has to parse the string a
    // second time.
    ret.appendText(texto);
    return soapReply(envelope, "ISO-8859-1");
}

}  // namespace hostsim
