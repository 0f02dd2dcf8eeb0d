#pragma once

// The CT-e fiscal component: converts a bill of lading's TX2 to the authority's CT-e 4.00
// XML, signs it with the A1 certificate, talks to the authority's web services (SOAP 1.2 over
// TLS with the certificate as client certificate), prints the DACTE and mails the documents.
// Every operation is synchronous, returns the authority's reply as XML text and raises an
// exception with a clear message on failure.

#include <memory>

#include <QDateTime>
#include <QMap>
#include <QString>

#include "platform/fiscal/ComponentSupport.h"
#include "platform/fiscal/TDacteSettings.h"
#include "platform/fiscal/TEmailSettings.h"
#include "platform/rtl/TComponent.h"

namespace fiscal {
class Pkcs12Certificate;
}
namespace xml {
class Document;
}

class TspdCTe : public TComponent {
public:
    // The emission mode chooses the authoriser: the state's own (normal, NFF), the virtual
    // contingency authorisers of São Paulo or Rio Grande do Sul, or none at all (FS-DA and
    // EPEC: the signed document is kept for a later transmission and printed at once).
    enum TModoOperacao { moNormal = 0, moFSDA, moSVCSP, moSVCRS, moEPEC, moNFF };

    explicit TspdCTe(TComponent* owner = nullptr);
    ~TspdCTe() override;

    bool AtualizarArquivoServidores = false;
    QString CNPJ;
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;
    int Ambiente = 1;  // 0 production, 1 homologation
    TModoOperacao ModoOperacao = moNormal;
    QString DiretorioXmlDestinatario;
    // Where each authorised (or contingency) CT-e is written as "<key>-cte.xml".
    QString DiretorioXmlTomadorServico;
    QString DiretorioTemplates;
    TDacteSettings DacteSettings;
    TEmailSettings EmailSettings;

    // Reads the configuration INI ("cteConfig.ini" or a carrier's file); a missing file is an
    // error naming it.
    void LoadConfig(const QString& path);
    QDateTime VencimentoCertificado() const;
    QDateTime GetVencimentoCertificado() const { return VencimentoCertificado(); }

    QString GerarXMLporTX2(const QString& aTx2) const;
    QString AssinarCT(const QString& aXmlCTe) const;
    QString EnviarCTSincrono(const QString& aXmlCTe) const;
    QString ConsultarCT(const QString& aChaveCTe) const;
    QString StatusDoServico() const;
    // The cancellation event (110111) of an authorised CT-e; on acceptance (135) the event
    // with its answer is written as "<key>-caneve.xml" in DiretorioXmlDestinatario.
    QString CancelarCTEvento(const QString& aChaveCTe, const QString& aNumProtocolo, const QString& aJustificativa,
                             const QString& aDataHoraEvento, const QString& aSequenciaEvento) const;
    // The authority offers no number-range invalidation for CT-e: always raises.
    QString InutilizarCT(const QString& aAno, const QString& aSerie, const QString& aNumeroInicial,
                         const QString& aNumeroFinal, const QString& aJustificativa) const;

    // The DACTE of a CT-e (or of its cteProc) with DacteSettings' logo: to a printer by name
    // (the default printer when empty), or as a PDF file (format 1). The template names the
    // company's layout file; the DACTE is drawn in the one portrait layout of the public model
    // whatever it names.
    void ImprimirDACTE(const QString& aXmlCTe, const QString& aTemplate, const QString& aImpressora) const;
    void ExportarDACTEParaPDF(const QString& aXmlCTe, const QString& aTemplate, const QString& aArquivo,
                              int aFormato) const;
    // Mails the XML, the PDF and the other files (paths separated by ";") to the service
    // taker through EmailSettings (EmailDestinatario, CC, CCo).
    void EnviarConhecimentoTomadorAnexos(const QString& aArquivoXML, const QString& aArquivoPDF,
                                         const QString& aOutros) const;

    QString ClassName() const override { return QStringLiteral("TspdCTe"); }

private:
    QString endpoint(const QString& service) const;
    std::shared_ptr<const fiscal::Pkcs12Certificate> certificate() const;
    QString call(const QString& service, const xml::Document& payload,
                 const fiscal::Pkcs12Certificate& certificate) const;
    QString tpAmb() const;
    QString stateCode() const;
    void writeDocument(const QString& name, const QString& text) const;

    QMap<QString, QString> endpoints_;  // "<UF|SVCSP|SVCRS>/<ambiente>/<service>" -> URL
    fiscal::CertificateCache certificates_;
    QString caBundle_;
    QString qrCodeUrl_;
    int connectTimeoutMs_ = 10000;
    int timeoutMs_ = 60000;
};
