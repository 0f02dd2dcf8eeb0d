#pragma once

// The MDF-e fiscal component: converts a manifest's TX2 to the authority's XML, signs it
// with the A1 certificate, talks to the authority's web services and writes the documents
// the callers read. Every operation is synchronous, returns the authority's reply as XML
// text and raises an exception with a clear message on failure.

#include <functional>
#include <memory>

#include <QDateTime>
#include <QMap>
#include <QString>

#include "platform/fiscal/ComponentSupport.h"
#include "platform/rtl/TComponent.h"
#include "platform/fiscal/TDAMDFESettings.h"
#include "platform/fiscal/TEmailSettings.h"

namespace fiscal {
class Pkcs12Certificate;
}
namespace xml {
class Document;
class Element;
}  // namespace xml

enum TModoOperacao { moNormal = 0, moContingencia = 1 };

namespace net {
class HttpSession;
}

class TspdMDFe : public TComponent {
public:
    explicit TspdMDFe(TComponent* owner = nullptr);
    ~TspdMDFe() override;

    bool AtualizarArquivoServidores = false;
    QString CNPJ;
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;
    int Ambiente = 1;  // 0 production, 1 homologation
    TModoOperacao ModoOperacao = moNormal;
    QString DiretorioXmlDestinatario;
    QString DiretorioTemplates;
    TDAMDFESettings DAMDFESettings;
    TEmailSettings EmailSettings;

    // Reads the configuration INI; a missing file is an error naming it.
    void LoadConfig(const QString& path);
    QDateTime VencimentoCertificado() const;
    QDateTime GetVencimentoCertificado() const { return VencimentoCertificado(); }

    QString ConverterTx2ParaXml(const QString& aTx2) const;
    QString AssinarMDFe(const QString& aXmlMDFe) const;
    QString EnviarMDFeSincrono(const QString& aXmlMDFe) const;
    QString ConsultarMDFe(const QString& aChaveMDFe) const;
    QString StatusDoServicoMDFe() const;
    QString CancelarMDFe(const QString& aChaveMDFe, const QString& aNumProtocolo, const QString& aJustificativa,
                         const QString& aDHEvento, const QString& aSequenciaEvento, const QString& aFusoHorario) const;
    QString EncerrarMDFe(const QString& aChaveMDFe, const QString& aNumProtocolo, const QString& aDHEvento,
                         const QString& aSequenciaEvento, const QString& aDataEncerramento,
                         const QString& aCodUFEncerramento, const QString& aCodMunicipioEncerramento,
                         const QString& aFusoHorario, const QString& aEncPorTerceiro) const;
    QString IncluirCondutorMDFe(const QString& aChaveMDFe, const QString& aNumProtocolo, const QString& aDHEvento,
                                const QString& aSequenciaEvento, const QString& aNomeCondutor,
                                const QString& aCPFCondutor, const QString& aFusoHorario) const;

    // Mails aArquivoXML and the files of aOutros (paths separated by ";") through
    // EmailSettings to aEmailDestinatario (or EmailSettings.EmailDestinatario when empty),
    // the copies of CC and the blind copies of CCo; addresses separated by ";" or ",".
    // A login goes over TLS only, and the mail server's certificate is checked against the
    // same trusted roots (CertificadosConfiaveis) as the web services.
    void EnviaEmailXMLMDFe(const QString& aArquivoXML, const QString& aOutros, const QString& aEmailDestinatario) const;

    // The DAMDFE of a manifest or of its distribution document, with DAMDFESettings'
    // logo: to a printer by name (the default printer when empty), or as a PDF file
    // (format 1). The layout is the component's own; a template is refused.
    void ImprimirMDFe(const QString& aXmlMDFe, const QString& aTemplate, const QString& aImpressora) const;
    void ExportarMDFe(const QString& aXmlMDFe, const QString& aTemplate, const QString& aArquivo, int aFormato) const;

    QString ClassName() const override { return QStringLiteral("TspdMDFe"); }

private:
    QString endpoint(const QString& service) const;
    // The certificate, opened once and kept while its path, password and file stay the same.
    std::shared_ptr<const fiscal::Pkcs12Certificate> certificate() const;
    QString call(const QString& service, const xml::Document& payload,
                 const fiscal::Pkcs12Certificate& certificate) const;
    QString sendEvent(const QString& key, const QString& type, const QString& sequence, const QString& dhEvento,
                      const QString& zone, const std::function<void(xml::Element&)>& detail) const;
    QString tpAmb() const;
    void writeFile(const QString& name, const QString& text) const;

    QMap<QString, QString> endpoints_;  // "<UF>/<ambiente>/<service>" -> URL
    fiscal::CertificateCache certificates_;
    QString caBundle_;
    QString qrCodeUrl_;
    int connectTimeoutMs_ = 10000;
    int timeoutMs_ = 60000;
    // The calls to the authority go over one connection while the client certificate stays
    // the same (a send, then its consult, pay one handshake).
    mutable std::shared_ptr<net::HttpSession> session_;
    mutable QByteArray sessionCertificate_;
    // The last manifest converted, as text and as the tree it was written from: signing that
    // very text takes the tree instead of parsing the text again (the text is the tree's
    // serialisation, so both give the same signed bytes).
    mutable QString convertedText_;
    mutable std::unique_ptr<xml::Document> converted_;
    // The last manifest signed, likewise: sending that very text reads the tree (a send only
    // reads it, so a send again of the same text reads it too).
    mutable QString signedText_;
    mutable std::unique_ptr<xml::Document> signed_;
};
