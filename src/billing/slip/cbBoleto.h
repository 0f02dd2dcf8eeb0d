#pragma once

// The printed bank-slip layouts (A4 portrait, units of 1/96 inch): the delivery receipt (title
// band), the payer's receipt and the registration form (printed once each, in that order) and
// the compensation slip (summary band) with the digitable line and the Interleaved 2 of 5 bars.
// TBoleto serves every bank but 104, 021 and 399 without registered collection, which have
// layouts of their own. Components are found by name, as the fillers of TcbTitulo set them:
// layout->component<TQRLabel>("txtNossoNumero3").

#include <QHash>
#include <QImage>

#include "platform/report/TQuickRep.h"

class TBoleto : public TQuickRep {
public:
    explicit TBoleto(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TBoleto"); }

    TQRBand* QRBandComprovanteEntrega = nullptr;
    TQRBand* QRSubDetail1 = nullptr;
    TQRBand* QRFichaRegistro = nullptr;
    TQRBand* bandDetalhe = nullptr;

    // The 44 digits the compensation slip's bars show, repainted before the band prints.
    QString CodigoBarras;
    void bandDetalheBeforePrint(TQRCustomBand* Sender, bool& PrintBand);

    // Empties every logo of a band; ShowLogo gives one back its picture and brings it to the front.
    void ClearLogos(TQRBand* band);
    void ShowLogo(const QString& name);

protected:
    enum class Variante { Padrao, B021, B104, SemRegistro };
    TBoleto(TComponent* owner, Variante variante);
    Variante variante_;
    QHash<QString, QImage> logos_;  // the picture each logo image holds in the layout

private:
    void montar();
};

// Bank 021: the Banestes logo, the ASBACE key under the instructions, no QR.
class TBoleto021 : public TBoleto {
public:
    explicit TBoleto021(TComponent* owner = nullptr) : TBoleto(owner, Variante::B021) {}
    QString ClassName() const override { return QStringLiteral("TBoleto021"); }
};

// Bank 104: the Caixa logo, the customer-service memo under the payer's receipt, no CIP, no QR.
class TBoleto104 : public TBoleto {
public:
    explicit TBoleto104(TComponent* owner = nullptr) : TBoleto(owner, Variante::B104) {}
    QString ClassName() const override { return QStringLiteral("TBoleto104"); }
};

// Bank 399 without registered collection: the older wording, the instalment, no CIP, no QR.
class TBoletoSemRegistro : public TBoleto {
public:
    explicit TBoletoSemRegistro(TComponent* owner = nullptr) : TBoleto(owner, Variante::SemRegistro) {}
    QString ClassName() const override { return QStringLiteral("TBoletoSemRegistro"); }
};

// The QR symbol of text as a black-and-white bitmap: one module per pixel with a quiet zone of
// one module, error correction L. The bytes are the text's UTF-8, without a byte-order mark.
enum class TQRCodeEncoding { qrUTF8NoBOM, qrUTF8BOM, qrISO88591 };
void DesenharQRCode(const QString& text, QImage& bitmap, TQRCodeEncoding encoding = TQRCodeEncoding::qrUTF8NoBOM);
