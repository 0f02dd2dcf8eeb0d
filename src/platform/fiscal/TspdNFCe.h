#pragma once

// The consumer-note (NFC-e, model 65) fiscal component: the NF-e component's writer, signer and
// web services on the consumer notes' own authoriser, plus the supplementary group every NFC-e
// carries (infNFeSupl: the QR code text and the address of the consultation by key) and the
// DANFCE, the consumer's receipt. Set up from "nfceConfig.ini": section "NFCe" holds the NF-e
// component's keys and the QR code's: "IdToken" (the security code's id), "CSC" (the
// taxpayer's security code, a secret: never logged nor shown), "UrlQRCode" and "UrlConsulta"
// (the state's addresses printed on the receipt); the servers' sections are the NF-e's.

#include "platform/fiscal/TspdNFe.h"

namespace xml {
class Element;
}

// The DANFCE settings: the emitter's logo.
struct TDanfceSettings {
    QString LogotipoEmitente;
};

class TspdNFCe : public TspdNFe {
public:
    explicit TspdNFCe(TComponent* owner = nullptr);

    QString IdToken;
    QString CSC;
    QString UrlQRCode;
    QString UrlConsulta;
    TDanfceSettings DanfceSettings;

    void LoadConfig(const QString& path);

    // Signs each note of the batch and gives every model-65 note without one its infNFeSupl
    // (version 2 of the QR code: online for the normal emission, offline, with the day, the total
    // and the signature's digest, for the offline contingency). Raises naming the missing setting
    // when the security code, its id or an address is not configured.
    QString AssinarNota(const QString& aXml) const;
    // Consumer notes are authorised one at a time, synchronously.
    QString EnviarNF(const QString& aIdLote, const QString& aXml, bool aCompactar);
    QString CancelarNF(const QString& aNotaID, const QString& aNumProtocolo, const QString& aJustificativa,
                       const QString& aDataHoraEvento, int aSequenciaEvento, const QString& aFusoHorario,
                       const QString& aIdLote);

    // The QR code text of a signed note (its NFe element).
    QString QRCode(const xml::Element& nfe) const;

    // The DANFCE of aXml (NFe or nfeProc) on the printer (the default one when empty), or as a
    // PDF file (aFormato 1). The template is accepted and not read: the receipt has one layout.
    void ImprimirDanfce(const QString& aIdLote, const QString& aXml, const QString& aTemplate,
                        const QString& aImpressora) const;
    void ExportarDanfce(const QString& aIdLote, const QString& aXml, const QString& aTemplate, int aFormato,
                        const QString& aArquivo) const;

    QString ClassName() const override { return QStringLiteral("TspdNFCe"); }

private:
    void requireQrSettings() const;
};
