#pragma once

// What the fake SOAP services share: reading a SOAP 1.1 request as it arrived (its SOAPAction,
// its envelope, the operation element) and writing replies and Faults.

#include <string>

#include <QString>

#include "LoopbackRestPeer.h"
#include "platform/xml/XmlDocument.h"

namespace hostsim {

struct SoapCall {
    std::string action;  // the SOAPAction header without its quotes
    xml::Document document;
    xml::Element operation;  // the first element of the body
};

// Parses a request; false with a reason when it is not a SOAP 1.1 POST envelope.
bool parseSoapCall(const RestRequest& request, SoapCall& call, std::string& reason);

// A Fault with faultcode soap:Client (or Server) and the text, under HTTP 500.
RestReply soapFault(const QString& text, bool client = true);

// A reply envelope whose body holds one element responseName in namespace; fill it through
// the returned element of the document passed back.
xml::Document soapEnvelope(const QString& responseName, const QString& ns, xml::Element& response);
RestReply soapReply(const xml::Document& envelope, const char* encoding = "utf-8");

}  // namespace hostsim
