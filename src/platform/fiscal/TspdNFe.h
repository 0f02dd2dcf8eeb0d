#pragma once

// The NF-e fiscal component: converts the notes' TX2 to the authority's batch XML, signs it
// with the A1 certificate, talks to the authority's web services (the state's authoriser, the
// SVC-AN and SVC-RS contingency authorisers and the national EPEC service) and writes the
// documents the callers read: "<key>-nfe.xml" (nfeProc) and "<key>-caneve.xml" (procEventoNFe)
// in DiretorioXmlDestinatario. Every operation is synchronous, returns the authority's reply
// as XML text and raises an exception with a clear message on failure.

#include <memory>

#include <QDateTime>
#include <QMap>
#include <QString>

#include "platform/fiscal/ComponentSupport.h"
#include "platform/fiscal/TEmailSettings.h"
#include "platform/rtl/TComponent.h"

namespace fiscal {
class Pkcs12Certificate;
}
namespace xml {
class Document;
}

// The DANFE settings: the emitter's logo.
struct TDanfeSettings {
    QString LogotipoEmitente;
};

// The layout of the text ConverterLoteParaXml reads.
enum TLayoutKind { lkTXTDataSet = 0 };

class TspdNFe : public TComponent {
public:
    // Which authoriser receives the notes.
    enum TModoOperacao { moNormal = 0, moSVCAN, moSVCRS, moEPEC };

    explicit TspdNFe(TComponent* owner = nullptr);
    ~TspdNFe() override;

    bool AtualizarArquivoServidores = false;
    QString CNPJ;
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;
    int Ambiente = 1;  // 0 production, 1 homologation
    TModoOperacao ModoOperacao = moNormal;
    QString DiretorioXmlDestinatario;
    QString DiretorioTemplates;
    TDanfeSettings DanfeSettings;
    TEmailSettings EmailSettings;

    // Reads the configuration INI (sections "NFe" and "Servidores_<UF|SVCAN|SVCRS|AN>_<Producao|
    // Homologacao>"); a missing file is an error naming it. A file without any service address
    // (the centre's polling keys only) leaves the component unconfigured: every transmission then
    // fails naming the missing sections.
    void LoadConfig(const QString& path);
    bool Configurado() const { return !endpoints_.isEmpty(); }
    QDateTime VencimentoCertificado() const;
    QDateTime GetVencimentoCertificado() const { return VencimentoCertificado(); }

    // The notes of a TX2 text ("INCLUIR" ... "SALVAR" each) as an enviNFe batch. A line
    // "ignorarmodo=true" makes the next send go to the state's authoriser whatever the mode.
    QString ConverterLoteParaXml(const QString& aTexto, TLayoutKind aLayout, const QString& aVersaoEsquema,
                                 bool aExportacao);
    // Signs every note of the batch (infNFe).
    QString AssinarNota(const QString& aXml) const;
    // Batch sends, asynchronous (receipt) and synchronous (protocol at once). The lot is the
    // signed enviNFe batch, or the signed notes' NFe documents one after the other (each may
    // carry its XML declaration); the component makes the authority's enviNFe of them.
    QString EnviarNF(const QString& aIdLote, const QString& aXml, bool aCompactar);
    QString EnviarNFSincrono(const QString& aIdLote, const QString& aXml, bool aCompactar);
    QString ConsultarRecibo(const QString& aRecibo);
    QString ConsultarNF(const QString& aChave);
    QString StatusDoServico() const;
    QString CancelarNFeEvento(const QString& aNotaID, const QString& aNumProtocolo, const QString& aJustificativa,
                              const QString& aDataHoraEvento, int aSequenciaEvento, const QString& aFusoHorario,
                              const QString& aIdLote);
    // The EPEC event (110140) of each note of a signed or unsigned batch; dates without a zone
    // get aFusoHorario.
    QString MontarEPEC(const QString& aIdLote, const QString& aXmlNota, const QString& aDataHoraEvento,
                       const QString& aFusoHorario) const;
    QString AssinarEPEC(const QString& aXmlEPEC) const;
    QString EnviarEPEC(const QString& aXmlEPEC) const;
    QString InutilizarNF(const QString& aId, const QString& aAno, const QString& aCNPJ, const QString& aModelo,
                         const QString& aSerie, const QString& aNumeroInicial, const QString& aNumeroFinal,
                         const QString& aJustificativa) const;

    // The DANFE of the note aXml (NFe or nfeProc) on the printer (the default one when empty), or
    // as a PDF file (aFormato 1). The template names the company's layout file; the DANFE is drawn
    // in the one portrait layout of the public model whatever it names. aIdLote and aTerceiro are
    // accepted for the callers' sake.
    void ImprimirDanfe(const QString& aIdLote, const QString& aXml, const QString& aTemplate,
                       const QString& aImpressora) const;
    void ExportarDanfe(const QString& aIdLote, const QString& aXml, const QString& aTemplate, int aFormato,
                       const QString& aArquivo, bool aTerceiro) const;

    // Mails the DANFE and the XML (and the files of aOutros, separated by ";") through EmailSettings.
    void EnviarNotaDestinatarioAnexos(const QString& aArquivoPdf, const QString& aArquivoXml,
                                      const QString& aOutros) const;

    QString ClassName() const override { return QStringLiteral("TspdNFe"); }

protected:
    // The consumer-note component reads its own section and names itself in the messages.
    TspdNFe(TComponent* owner, const QString& section, const QString& kind);
    std::shared_ptr<const fiscal::Pkcs12Certificate> certificate() const;
    QString tpAmb() const;
    QString configPath() const { return configPath_; }

private:
    QString endpoint(const QString& authoriser, const QString& service) const;
    QString authoriser() const;
    QString call(const QString& url, const QString& service, const xml::Document& payload,
                 const fiscal::Pkcs12Certificate& certificate) const;
    QString sendBatch(const QString& aIdLote, const QString& aXml, const QString& indSinc);
    void keepAuthorised(const xml::Document& reply);
    QString cUF() const;
    void writeFile(const QString& name, const QString& text) const;

    QString section_ = QStringLiteral("NFe");
    QString kind_ = QStringLiteral("NF-e");
    QString configPath_;
    QMap<QString, QString> endpoints_;  // "<UF|SVCAN|SVCRS|AN>/<ambiente>/<service>" -> URL
    QMap<QString, QString> sent_;       // access key -> signed NFe, until its protocol comes
    bool ignorarModo_ = false;
    fiscal::CertificateCache certificates_;
    QString caBundle_;
    int connectTimeoutMs_ = 10000;
    int timeoutMs_ = 60000;
};
