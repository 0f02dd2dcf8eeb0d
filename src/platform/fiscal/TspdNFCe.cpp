/*
 * Turns the NF-e component into the consumer-note one by adding the QR code and the receipt to
 * what the base class already does. Loading the configuration fills the QR code settings, which
 * signing then requires. Signing runs the base signer first, because the offline QR code quotes
 * the signature's digest, and then slips the supplementary group into each model-65 note that
 * lacks it. Sending and cancelling forward to the base class, and the receipt is drawn from the
 * note's XML by a separate layout class.
 */
#include "platform/fiscal/TspdNFCe.h"

#include <QCryptographicHash>

#include "platform/fiscal/DanfceLayout.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace {

const QString kNfceNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Gives 40 upper-case hex digits, computed over the UTF-8 bytes of the text.
QString sha1Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
}

}  // namespace

// The section name selects the INI section and, in lower case, the default file name quoted in
// errors ("nfceConfig.ini"); the second text names the component in messages.
TspdNFCe::TspdNFCe(TComponent* owner) : TspdNFe(owner, QStringLiteral("NFCe"), QStringLiteral("NFC-e")) {}

// The base class goes first: it raises when the file is missing and records the path that
// requireQrSettings() quotes. Each current value is passed as the default, so a key absent from
// the file leaves the setting as it was.
void TspdNFCe::LoadConfig(const QString& path) {
    TspdNFe::LoadConfig(path);
    const TIniFile ini(path);
    const QString section = QStringLiteral("NFCe");
    IdToken = ini.ReadString(section, QStringLiteral("IdToken"), IdToken).trimmed();
    CSC = ini.ReadString(section, QStringLiteral("CSC"), CSC).trimmed();
    UrlQRCode = ini.ReadString(section, QStringLiteral("UrlQRCode"), UrlQRCode).trimmed();
    UrlConsulta = ini.ReadString(section, QStringLiteral("UrlConsulta"), UrlConsulta).trimmed();
}

// Gathers every gap before raising, so one message lists all the settings to fill in.
void TspdNFCe::requireQrSettings() const {
    QStringList missing;
    bool numeric = false;
    const int id = IdToken.toInt(&numeric);
    // "000001" passes as 1, while "0", an empty text or "abc" counts as missing.
    if (!numeric || id <= 0)
        missing << QStringLiteral("IdToken");
    if (CSC.isEmpty())
        missing << QStringLiteral("CSC");
    if (UrlQRCode.isEmpty())
        missing << QStringLiteral("UrlQRCode");
    if (UrlConsulta.isEmpty())
        missing << QStringLiteral("UrlConsulta");
    if (!missing.isEmpty())
        throw Exception(QStringLiteral("Componente NFC-e sem o QR Code configurado: informe %1 na seção [NFCe] de "
                                       "\"%2\"")
                            .arg(missing.join(QStringLiteral(", ")),
                                 configPath().isEmpty() ? QStringLiteral("nfceConfig.ini") : configPath()));
}

QString TspdNFCe::QRCode(const xml::Element& nfe) const {
    requireQrSettings();
    const xml::Element inf = nfe.firstChild(QStringLiteral("infNFe"));
    // Drops the three-letter prefix of the Id, leaving the access key.
    const QString key = inf.attribute(QStringLiteral("Id")).mid(3);
    const QString ambiente = inf.childText(QStringLiteral("ide/tpAmb")).trimmed();
    // The id travels without leading zeros: "000001" becomes "1".
    const QString token = QString::number(IdToken.toInt());
    QStringList fields{key, QStringLiteral("2"), ambiente};
    if (inf.childText(QStringLiteral("ide/tpEmis")).trimmed() == QLatin1String("9")) {
        // Offline: the day of issue, the total and the signature's digest travel in the code, so
        // the consumer can check a note the authority has not seen yet.
        const QString digest = nfe.childText(QStringLiteral("Signature/SignedInfo/Reference/DigestValue")).trimmed();
        if (digest.isEmpty())
            throw Exception(QStringLiteral("NFC-e %1: o QR Code da emissão off-line exige a nota assinada").arg(key));
        // The day is cut from the date by position: "2024-05-17T10:00:00-03:00" gives "17". The
        // digest is the hex of its Base64 text, not of the decoded bytes, so "Ab" would give
        // "4162".
        fields << inf.childText(QStringLiteral("ide/dhEmi")).mid(8, 2)
               << inf.childText(QStringLiteral("total/ICMSTot/vNF")).trimmed()
               << QString::fromLatin1(digest.toLatin1().toHex().toUpper());
    }
    fields << token;
    const QString data = fields.join(QLatin1Char('|'));
    // The CSC enters the hash directly after the last field, with no separator, and is left out of
    // the address itself. A normal note gives key|2|ambiente|token|hash.
    return UrlQRCode + QStringLiteral("?p=") + data + QLatin1Char('|') + sha1Hex(data + CSC);
}

QString TspdNFCe::AssinarNota(const QString& aXml) const {
    xml::Document batch = xml::Document::fromString(TspdNFe::AssinarNota(aXml));
    QList<xml::Element> notes = batch.root().children(QStringLiteral("NFe"));
    if (batch.root().name() == QLatin1String("NFe"))
        notes = {batch.root()};
    for (xml::Element nfe : notes) {
        // Skipping notes that already have the group keeps a second pass from adding another one.
        if (nfe.childText(QStringLiteral("infNFe/ide/mod")).trimmed() != QLatin1String("65") ||
            nfe.firstChild(QStringLiteral("infNFeSupl")))
            continue;
        // infNFeSupl stands between infNFe and the signature, which covers infNFe alone.
        const xml::Element signature = nfe.firstChild(QStringLiteral("Signature"));
        const xml::Document kept = xml::Document::copyOf(signature);
        // Must run while the signature is still in the note, since the offline code reads the
        // digest from it.
        const QString qrCode = QRCode(nfe);
        xml::Element(signature).remove();
        xml::Element supl = nfe.appendElement(QStringLiteral("infNFeSupl"));
        supl.appendTextElement(QStringLiteral("qrCode"), qrCode);
        supl.appendTextElement(QStringLiteral("urlChave"), UrlConsulta);
        // The signature goes back last, from the copy taken before its removal, which restores the
        // order infNFe, infNFeSupl, Signature.
        nfe.appendCopy(kept.root());
    }
    return batch.toString();
}

// Goes out with indSinc "1", so a batch holding more than one note is refused by the base class.
QString TspdNFCe::EnviarNF(const QString& aIdLote, const QString& aXml, bool aCompactar) {
    return EnviarNFSincrono(aIdLote, aXml, aCompactar);
}

QString TspdNFCe::CancelarNF(const QString& aNotaID, const QString& aNumProtocolo, const QString& aJustificativa,
                             const QString& aDataHoraEvento, int aSequenciaEvento, const QString& aFusoHorario,
                             const QString& aIdLote) {
    return CancelarNFeEvento(aNotaID, aNumProtocolo, aJustificativa, aDataHoraEvento, aSequenciaEvento, aFusoHorario,
                             aIdLote);
}

void TspdNFCe::ImprimirDanfce(const QString& aIdLote, const QString& aXml, const QString& aTemplate,
                              const QString& aImpressora) const {
    Q_UNUSED(aIdLote)
    Q_UNUSED(aTemplate)
    fiscal::DanfceLayout(aXml, DanfceSettings.LogotipoEmitente).print(aImpressora);
}

void TspdNFCe::ExportarDanfce(const QString& aIdLote, const QString& aXml, const QString& aTemplate, int aFormato,
                              const QString& aArquivo) const {
    Q_UNUSED(aIdLote)
    Q_UNUSED(aTemplate)
    if (aFormato != 1)
        throw ENotSupportedException(QStringLiteral("Formato de exportação da DANFCE não suportado: %1").arg(aFormato));
    fiscal::DanfceLayout(aXml, DanfceSettings.LogotipoEmitente).exportPdf(aArquivo);
}
