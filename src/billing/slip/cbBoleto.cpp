/*
 * Draws a Brazilian bank payment slip (boleto) as an A4 report and offers a separate helper that
 * renders a QR code to a bitmap. The constructor fixes the variant and calls montar, which lays
 * out four bands: the delivery receipt, the payer's receipt, the registration sheet and the
 * compensation slip. Items start empty or with sample text and are reached afterwards by name, so
 * the names are as much a contract as the positions. The map logos_ is filled during the layout
 * and then read by ClearLogos and ShowLogo to blank and restore the bank pictures. The bar code's
 * value is copied in only when its band is about to print.
 */
#include "billing/slip/cbBoleto.h"

#include "platform/report/BarcodeSymbol.h"

namespace {

// Character heights of the layout are pixels; the engine's fonts take points.
QFont arial(double px, bool bold = false) {
    // The factor 0.75 is 72 points over 96 pixels to the inch, so an 8 px caption becomes 6 pt and
    // an 11 px field 8.25 pt.
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(px * 0.75);
    f.setBold(bold);
    return f;
}

// Places items on one band in that band's own pixel coordinates. Each helper passes the band to
// the new item's constructor, and those that return the item do so for further changes by the
// caller.
struct Montador {
    TBoleto* rep;
    TQRBand* band;

    TQRLabel* label(const QString& name, const QString& caption, double l, double t, double w, double px,
                    bool bold = false, Qt::Alignment align = Qt::AlignLeft) {
        // The box is 4 px taller than the text and the text is centred in it vertically, so an 11
        // px field placed at top 47 reaches down to 62. Keep this in mind when fitting a field
        // between two rules.
        auto* c = new TQRLabel(band);
        c->Name = name;
        c->Caption = caption;
        c->Left = l;
        c->Top = t;
        c->Width = w;
        c->Height = px + 4;
        c->Font = arial(px, bold);
        c->Alignment = align | Qt::AlignVCenter;
        return c;
    }
    // A caption: small text with no name of its own unless one is given.
    TQRLabel* caption(const QString& text, double l, double t, const QString& name = QString(), double w = 0) {
        // The counter is shared by every Montador and every slip built in the process, so a second
        // slip does not start again at lblCaption1. Code that must find a caption later has to
        // give it a name of its own.
        static int n = 0;
        // Without a width, one is estimated from the text length at 4.6 px a character plus 6:
        // "Vencimento", with 10 characters, gets 52 px. Long captions pass their own width.
        return label(name.isEmpty() ? QStringLiteral("lblCaption%1").arg(++n) : name, text, l, t,
                     w > 0 ? w : 6 + text.size() * 4.6, 8);
    }
    TQRMemo* memo(const QString& name, double l, double t, double w, double h, double px) {
        auto* m = new TQRMemo(band);
        m->Name = name;
        m->Left = l;
        m->Top = t;
        m->Width = w;
        m->Height = h;
        m->Font = arial(px);
        m->WordWrap = true;
        return m;
    }
    void hline(double x, double y, double w) {
        auto* s = new TQRShape(band);
        s->Kind = qrsHorLine;
        s->Left = x;
        s->Top = y;
        s->Width = w;
        s->Height = 1;
        s->PenWidth = 0.75;
    }
    void vline(double x, double y, double h) {
        auto* s = new TQRShape(band);
        s->Kind = qrsVertLine;
        s->Left = x;
        s->Top = y;
        s->Width = 1;
        s->Height = h;
        s->PenWidth = 0.75;
    }
    // A dashed line over the full 716 px of the slip, which marks where one part is separated from
    // the next.
    void cut(double y) {
        auto* s = new TQRShape(band);
        s->Kind = qrsHorLine;
        s->Left = 0;
        s->Top = y;
        s->Width = 716;
        s->Height = 1;
        s->PenStyle = Qt::DashLine;
    }
    TQRImage* picture(const QString& name, double l, double t, double w, double h, bool stretch = true) {
        auto* p = new TQRImage(band);
        p->Name = name;
        p->Left = l;
        p->Top = t;
        p->Width = w;
        p->Height = h;
        p->Stretch = stretch;
        return p;
    }
};

QImage logo(const QString& file) {
    // The picture comes from the Qt resources compiled into the program. A name with no resource
    // behind it gives a null QImage and no error, so a misspelt file shows up only as a missing
    // logo.
    return QImage(QStringLiteral(":/slip/logos/%1.jpg").arg(file));
}

// The banks with a logo of their own in the standard layout: name part, picture.
struct Logo {
    const char* nome;
    const char* arquivo;
};
// Each entry adds a picture to all four regions of the standard layout. The first part goes into
// item names exactly as written, so changing its case changes the names ShowLogo has to be given.
const Logo kLogos[] = {
    {"Real", "real"},
    {"Sicredi", "sicredi"},
    {"Itau", "itau"},
    {"Voiter", "voiter"},
    {"Santander", "santander"},
    {"ABC", "abc"},
    {"Sicoob", "sicoob"},
    {"Daycoval", "daycoval"},
    {"Fibra", "fibra"},
    {"Original", "original"},
    {"Pine", "pine"},
    {"QI", "qi"},
    {"Industrial", "industrial"},
    {"UY3", "uy3"},
    {"Finaxis", "finaxis"},
    {"BMP", "bmp"},
    {"Cresol", "cresol"},
    {"C6", "c6"},
    {"BTG", "btg"},
    {"Sofisa", "sofisa"},
};

}  // namespace

TBoleto::TBoleto(TComponent* owner) : TBoleto(owner, Variante::Padrao) {}

// The variant is stored in the initializer list because montar, called at the end of the body,
// reads it to choose texts and positions. It is not applied again afterwards, so another variant
// needs another object.
TBoleto::TBoleto(TComponent* owner, Variante variante) : TQuickRep(owner), variante_(variante) {
    Name = QStringLiteral("Boleto");
    SetPaper(report::PaperSize::A4);
    TopMargin = 5;
    BottomMargin = 0;
    LeftMargin = 10;
    RightMargin = 10;
    PrintIfEmpty = true;
    PreviewZoomToFit = true;
    PreviewDefaultSaveFormat = report::SaveFormat::Pdf;
    montar();
}

// Blanks only pictures whose names are in logos_, so other images on the band, such as the QR
// code, keep their content. The originals stay in logos_, from which ShowLogo can put one back.
// Other bands are left alone, so each band needs its own call.
void TBoleto::ClearLogos(TQRBand* band) {
    for (report::Item* item : band->Items())
        if (auto* p = dynamic_cast<TQRImage*>(item); p && logos_.contains(p->Name))
            p->Image = QImage();
}

void TBoleto::ShowLogo(const QString& name) {
    if (auto* p = dynamic_cast<TQRImage*>(FindItem(name))) {
        // The picture is restored from the copy made during the layout. A picture found by name
        // but absent from logos_ would be blanked here, because value() then returns a null image.
        p->Image = logos_.value(p->Name);
        // The logos of a region share one place, and in most variants the white bank-name label is
        // laid over them, so a restored logo has to be raised to be seen.
        p->BringToFront();
    }
}

// Runs just before the compensation slip prints, so CodigoBarras may be set at any time between
// construction and printing. The bars are found by the name that montar gives them, and the two
// spellings must stay equal.
void TBoleto::bandDetalheBeforePrint(TQRCustomBand*, bool&) {
    if (auto* bars = dynamic_cast<TQRBarCode*>(FindItem(QStringLiteral("imgCodigoBarras3"))))
        bars->Data = CodigoBarras;
}

void TBoleto::montar() {
    // These three flags steer the whole layout; with none of them set, the standard layout is
    // drawn. The unregistered variant also keeps the older terms Cedente and Sacado in place of
    // Beneficiário and Pagador.
    const bool v104 = variante_ == Variante::B104;
    const bool v021 = variante_ == Variante::B021;
    const bool semReg = variante_ == Variante::SemRegistro;
    const QString cedente = semReg ? QStringLiteral("Cedente") : QStringLiteral("Beneficiário");
    const QString pagador = semReg ? QStringLiteral("Sacado") : QStringLiteral("Pagador");

    // The bank's identification of a band: logos under the name label, then the code box.
    const auto logos = [&](Montador& m, const QString& regiao, double l, double t) {
        // Item names do not follow one pattern. "Itau" gives imgNomeBancoEntregaItau on the
        // delivery receipt, imgNomeBancoItau on the payer's receipt and imgNomeBancoItau3 on the
        // compensation slip, while "BTG" on the payer's receipt gives imgNomeBancoBTG1.
        const auto nomeLogo = [&](const QString& banco) {
            if (regiao == QLatin1String("Entrega"))
                return QStringLiteral("imgNomeBancoEntrega") + banco;
            if (regiao.isEmpty()) {
                static const QStringList comUm = {"BTG", "Sofisa", "Pine", "Daycoval", "Fibra"};
                return QStringLiteral("imgNomeBanco") + banco +
                       (comUm.contains(banco) ? QStringLiteral("1") : QString());
            }
            // This one name has a small b in "banco". Callers find items by name, so the odd
            // spelling must be kept here and wherever it is used.
            if (regiao == QLatin1String("2") && banco == QLatin1String("Fibra"))
                return QStringLiteral("imgNomebancoFibra2");
            return QStringLiteral("imgNomeBanco") + banco + regiao;
        };
        // Puts the picture on the band and keeps its image under the same name in logos_. Without
        // that second step ClearLogos would skip the picture and ShowLogo could not restore it.
        const auto add = [&](const QString& name, const QImage& img, double w, double h, bool stretch) {
            TQRImage* p = m.picture(name, l, t, w, h, stretch);
            p->Image = img;
            logos_.insert(name, img);
        };
        // The region's default picture is called imgNomeBancoEntrega, imgNomeBanco, imgNomeBanco2
        // or imgNomeBanco03. The last one has a zero that the other numbered names lack.
        const QString padrao = regiao == QLatin1String("Entrega") ? QStringLiteral("imgNomeBancoEntrega")
                               : regiao == QLatin1String("3")     ? QStringLiteral("imgNomeBanco03")
                                                                  : QStringLiteral("imgNomeBanco") + regiao;
        // This variant belongs to one bank, so each region gets a single logo. The payer's
        // receipt, whose suffix is empty, takes a 1 here: imgNomeBancoBanestes1.
        if (v021) {
            add(regiao == QLatin1String("Entrega")
                    ? QStringLiteral("imgNomeBancoEntregaBanestes")
                    : QStringLiteral("imgNomeBancoBanestes") + (regiao.isEmpty() ? QStringLiteral("1") : regiao),
                logo(QStringLiteral("banestes")), 135, 32, true);
            return;
        }
        // Also a single logo. Region 3 is called imgNomeBanco3 here, not imgNomeBanco03 as in the
        // standard layout, so the name depends on the variant.
        if (v104) {
            add(regiao == QLatin1String("3") ? QStringLiteral("imgNomeBanco3") : padrao, logo(QStringLiteral("caixa")),
                135, 32, true);
            return;
        }
        if (semReg) {
            // The HSBC bitmap keeps its size (108 x 27) at left 17.
            TQRImage* hsbc = m.picture(padrao, l + 17, t + 2, 108, 27, true);
            // Placed by hand because add() always uses the region's own corner. The entry in
            // logos_ therefore has to be made here as well.
            hsbc->Image = logo(QStringLiteral("hsbc"));
            logos_.insert(padrao, hsbc->Image);
            add(regiao == QLatin1String("Entrega") ? QStringLiteral("imgNomeBancoEntregaReal")
                                                   : QStringLiteral("imgNomeBancoReal") + regiao,
                logo(QStringLiteral("real")), 135, 32, true);
            return;
        }
        add(padrao, logo(QStringLiteral("hsbc")), 108, 27, true);
        // All pictures are created with their images loaded and on the same spot, 21 to a region
        // and 84 on the whole slip. ClearLogos followed by ShowLogo leaves one visible.
        for (const Logo& lg : kLogos)
            add(nomeLogo(QString::fromLatin1(lg.nome)), logo(QString::fromLatin1(lg.arquivo)), 135, 32, true);
    };

    // ---- delivery receipt ----
    QRBandComprovanteEntrega = new TQRBand(this, rbTitle);
    QRBandComprovanteEntrega->Name = QStringLiteral("QRBandComprovanteEntrega");
    QRBandComprovanteEntrega->Height = 187;
    {
        Montador m{this, QRBandComprovanteEntrega};
        logos(m, QStringLiteral("Entrega"), 3, 3);
        // The 021 variant has no bank-name label, so txtNomeBancoEntrega and its counterparts in
        // the other regions do not exist there. In the other variants the label's white background
        // covers the logos beneath it.
        if (!v021) {
            TQRLabel* nome = m.label(QStringLiteral("txtNomeBancoEntrega"), QStringLiteral("txtNomeBanco"), 3, 10, 137,
                                     13, true, Qt::AlignHCenter);
            nome->Color = Qt::white;
        }
        m.label(QStringLiteral("txtCodigoBancoEntrega"), QStringLiteral("000-0"), 141, 7, 84, 21, true,
                Qt::AlignHCenter);
        m.vline(140, 0, 37);
        m.vline(225, 0, 37);
        m.label(QStringLiteral("lblComprovanteEntrega"), QStringLiteral("Comprovante de Entrega"), 229, 14, 481, 15,
                false, Qt::AlignRight);
        m.hline(0, 37, 716);
        m.caption(cedente, 3, 39);
        m.label(QStringLiteral("txtNomeCedenteEntrega"), QString(), 3, 49, 294, 9);
        m.caption(QStringLiteral("Agência/Código ") + cedente, 304, 39);
        m.label(QStringLiteral("txtAgenciaCodigoCedenteEntrega"), QString(), 304, 49, 135, 9);
        m.hline(0, 61, 440);
        m.caption(pagador, 3, 63);
        m.label(QStringLiteral("txtSacadoNomeEntrega"), QString(), 3, 71, 291, 9);
        m.caption(QStringLiteral("Nosso Número"), 304, 63);
        m.label(QStringLiteral("txtNossoNumeroEntrega"), QString(), 304, 73, 137, 9);
        m.hline(0, 84, 440);
        m.caption(QStringLiteral("Vencimento"), 3, 87);
        m.label(QStringLiteral("txtDataVencimentoEntrega"), QString(), 3, 98, 80, 9);
        m.caption(QStringLiteral("N. do Documento"), 87, 87);
        m.label(QStringLiteral("txtNumeroDocumentoEntrega"), QString(), 87, 98, 113, 9);
        m.caption(QStringLiteral("Espécie Moeda"), 206, 87);
        m.label(QStringLiteral("txtEspecieMoedaEntrega"), QStringLiteral("R$"), 206, 98, 63, 9, false,
                Qt::AlignHCenter);
        m.caption(QStringLiteral("Valor do Documento"), 304, 87);
        m.label(QStringLiteral("txtValorDocumentoEntrega"), QString(), 304, 98, 134, 9);
        m.hline(0, 109, 716);
        m.vline(300, 37, 72);
        m.vline(440, 37, 73);
        m.caption(QStringLiteral("Motivos de não entrega(para uso da empresa entregadora)"), 443, 39, QString(), 270);
        // The first index is the column and the second the row, so each inner list reads downwards
        // on paper: "Mudou-se", "Recusado", "Desconhecido" stand one below the other at x 445.
        // rowY is indexed the same way, because the columns differ by a pixel or two.
        const char* motivos[3][3] = {{"(  ) Mudou-se", "(  ) Recusado", "(  ) Desconhecido"},
                                     {"(  ) Ausente", "(  ) Não Procurado", "(  ) Endereço insuficiente"},
                                     {"(  ) Não existe n. indicado", "(  ) Falecido", "(  ) Outros(anotar no verso)"}};
        const double colX[3] = {445, 521, 616};
        const double rowY[3][3] = {{63, 78, 93}, {64, 79, 93}, {65, 79, 93}};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m.caption(QString::fromUtf8(motivos[c][r]), colX[c], rowY[c][r]);
        m.caption(QStringLiteral("Recebi(emos) o bloqueto"), 3, 112);
        m.caption(QStringLiteral("Data"), 145, 112);
        m.caption(QStringLiteral("Assinatura"), 234, 112);
        m.caption(QStringLiteral("Data"), 442, 112);
        m.caption(QStringLiteral("Entregador"), 532, 112);
        m.hline(0, 134, 716);
        m.caption(QStringLiteral("Local de Pagamento"), 3, 137, QStringLiteral("lblLocalPagamentoEntrega"), 613);
        m.label(QStringLiteral("txtLocalPagamentoEntrega"), QString(), 3, 148, 613, 9);
        m.caption(QStringLiteral("Data Processamento"), 619, 136);
        m.label(QStringLiteral("txtDataProcessamentoEntrega"), QString(), 619, 148, 90, 9);
        m.vline(616, 134, 27);
        m.hline(0, 160, 716);
        m.cut(173);
    }

    // ---- the three slip regions: one grid with a suffix each ----
    const auto grade = [&](TQRBand* band, const QString& s, double dy) {
        Montador m{this, band};
        const bool recibo = s.isEmpty(), ficha = s == QLatin1String("2"), comp = s == QLatin1String("3");
        const auto n = [&](const QString& stem) { return stem + s; };
        logos(m, s, -1, 2);
        if (!v021) {
            TQRLabel* nome = m.label(n(QStringLiteral("txtNomeBanco")), QStringLiteral("txtNomeBanco"), -1, 6, 136, 13,
                                     true, Qt::AlignHCenter);
            nome->Color = Qt::white;
        }
        m.label(n(QStringLiteral("txtCodigoBanco")), QStringLiteral("000-0"), 136, 6, 84, 24, true, Qt::AlignHCenter);
        m.vline(136, 0, 36);
        m.vline(220, 0, 36);
        const QString linhaPadrao = QStringLiteral("00000.0000 00000.000000 00000.000000 0 00000000000000");
        // The digit line has a different name in each case: txtLinhaDigitavel3 on the compensation
        // slip, txtLinhaDigitavel4 on the 104 receipt and txtLinhaDigitavel on the standard and
        // 021 receipts. The unregistered receipt and the registration sheets have none.
        if (comp) {
            m.label(QStringLiteral("txtLinhaDigitavel3"), linhaPadrao, 225, 16, 481, 16, false, Qt::AlignHCenter);
        } else if (recibo) {
            if (v104) {
                m.label(QStringLiteral("txtLinhaDigitavel4"), linhaPadrao, 224, 16, 481, 16, false, Qt::AlignHCenter);
                m.label(QStringLiteral("lblReciboSacado"), QStringLiteral("Recibo do Pagador"), 581, -4, 125, 12, false,
                        Qt::AlignRight);
            } else if (semReg) {
                m.label(QStringLiteral("lblCNR"), QStringLiteral("CNR - COBRANÇA NÃO REGISTRADA"), 225, 14, 285, 16,
                        false, Qt::AlignRight);
                m.label(QStringLiteral("lblReciboSacado"), QStringLiteral("Recibo do Sacado"), 515, 12, 191, 15, false,
                        Qt::AlignRight);
            } else {
                m.label(QStringLiteral("lblReciboSacado"), QStringLiteral("Recibo do Pagador"), 225, 12, 481, 15, false,
                        Qt::AlignRight);
                m.label(QStringLiteral("txtLinhaDigitavel"), QString(), 224, 17, 481, 15, false, Qt::AlignRight);
                m.label(QStringLiteral("lblReciboPagador"), QStringLiteral("Recibo Pagador"), 226, -6, 481, 13, false,
                        Qt::AlignRight);
            }
        } else {
            m.label(QStringLiteral("lblFichaCaixa"), QStringLiteral("Ficha de Registro"), 224, 13, 481, 16, false,
                    Qt::AlignRight);
        }
        const double d = dy;
        // Place of payment and due date.
        m.caption(
            v104 || semReg
                ? (semReg ? QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)")
                          : QStringLiteral("Local de Pagamento"))
                : QStringLiteral("Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)"),
            2, 37 + d, n(QStringLiteral("lblLocalPagamento")), 502);
        m.label(n(QStringLiteral("txtLocalPagamento")), QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"), 8,
                47 + d, 502, 11);
        m.caption(QStringLiteral("Vencimento"), semReg ? 619 : 516, 37 + d);
        // The unregistered layout splits the right-hand column between an instalment field at 519
        // and the due date at 615. The other layouts give the whole column to the date.
        if (semReg) {
            m.caption(QStringLiteral("Parcela"), 519, 37 + d, n(QStringLiteral("lblParcela")));
            m.label(n(QStringLiteral("txtParcela")), QString(), 519, 46 + d, 78, 12, true, Qt::AlignHCenter);
            m.label(n(QStringLiteral("txtDataVencimento")), QString(), 615, 46 + d, 98, 12, true, Qt::AlignHCenter);
        } else {
            m.label(n(QStringLiteral("txtDataVencimento")), QString(), 510, 46 + d, 179, 12, true, Qt::AlignRight);
        }
        // Beneficiary.
        double sh = 0;  // what the unregistered layout's address lines push down in the payer's receipt
        if (semReg) {
            m.caption(cedente, 3, 61 + d, n(QStringLiteral("lblNomeCedente")), 510);
            m.label(n(QStringLiteral("txtNomeCedente")), QStringLiteral("NOME DO CEDENTE"), 7,
                    (recibo  ? 71
                     : ficha ? 68
                             : 72) +
                        d,
                    502, 11);
            if (recibo) {
                m.label(QStringLiteral("txtCedenteRuaNumeroComplementoBairro"), QString(), 8, 86, 475, 11);
                m.label(QStringLiteral("txtCedenteCEPEstado"), QString(), 8, 100, 475, 11);
                m.caption(QStringLiteral("Para Uso do Banco"), 516, 86);
                // Two address lines make this box 30 px taller. Only the payer's receipt of the
                // unregistered layout sets this value; elsewhere it stays 0.
                sh = 30;
            }
        } else {
            m.caption(cedente, 2, 65 + d, n(QStringLiteral("lblNomeCedente")));
            m.label(n(QStringLiteral("txtNomeCedente")), QStringLiteral("NOME DO BENEFICIÁRIO"), 48, 63 + d, 457, 11);
            // The 021 compensation slip leaves out the address, so txtEnderecoCedente3 does not
            // exist in that variant.
            if (!(v021 && comp))
                m.label(n(QStringLiteral("txtEnderecoCedente")), QStringLiteral("ENDERECO DO BENEFICIÁRIO"), 2, 76 + d,
                        503, 7);
        }
        m.caption(QStringLiteral("Agência/Código ") + cedente, 516, 61 + d);
        m.label(n(QStringLiteral("txtAgenciaCodigoCedente")), QString(), 510, 72 + d, 179, 11, false, Qt::AlignRight);
        // From here down positions use e, which includes the extra height, while the rows above
        // use d. On the unregistered receipt d is -2 and e is 28, so the document captions at 85
        // land on 113. Using d below this point would print over the address lines.
        const double e = d + sh;
        // Document row.
        const double wData = v104 ? 100 : 117;
        const double xNum = v104 ? 113 : 128;
        m.caption(semReg ? QStringLiteral("Data de Emissão") : QStringLiteral("Data do Documento"), 2, 85 + e);
        m.caption(QStringLiteral("Número do Documento"), xNum + 4, 85 + e);
        m.caption(QStringLiteral("Espécie Doc."), 234, 85 + e);
        m.caption(QStringLiteral("Aceite"), 314, 85 + e);
        m.caption(QStringLiteral("Data do Processamento"), 386, 85 + e);
        m.caption(QStringLiteral("Nosso Número"), 516, 85 + e);
        m.label(n(QStringLiteral("txtDataDocumento")), QString(), 8, 96 + e, wData, 11, false, Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtNumeroDocumento")), QString(), xNum, 96 + e, 103, 11, false, Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtEspecieDocumento")), QStringLiteral("RE"), 230, 96 + e, 79, 11, false,
                Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtAceite")), QStringLiteral("N"), 310, 96 + e, 71, 11, false, Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtDataProcessamento")), QString(), 381, 96 + e, 128, 11, false, Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtNossoNumero")), QString(), 510, 96 + e, 179, 11, false, Qt::AlignRight);
        // Bank-use row.
        m.caption(QStringLiteral("Uso do Banco"), 2, 109 + e);
        if (!v104 && !semReg)
            m.caption(QStringLiteral("CIP"), 99, 109 + e);
        m.caption(QStringLiteral("Carteira"), xNum + 4, 109 + e);
        TQRLabel* especie =
            m.caption(v104 ? QStringLiteral("Espécie Moeda") : QStringLiteral("Espécie"), v104 ? 176 : 184, 109 + e);
        // The 104 layout's currency column is 55 px wide: its longer caption, in 7 px, stays inside it.
        if (v104)
            especie->Font = arial(7);
        m.caption(v104 ? QStringLiteral("Quantidade Moeda ") : QStringLiteral("Quantidade"), 234, 109 + e);
        m.caption(v104 ? QStringLiteral("xValor") : QStringLiteral("Valor"), 386, 109 + e);
        m.caption(QStringLiteral("(=) Valor do Documento"), 516, 109 + e);
        m.label(n(QStringLiteral("txtUsoBanco")), QString(), semReg ? 8 : 2, 120 + e, semReg ? 117 : 91, 11, false,
                Qt::AlignHCenter);
        // CIP exists only in the standard and 021 layouts, and its three names differ in case:
        // txtCIP, txtCip2 and txtCIP3.
        if (!v104 && !semReg)
            m.label(recibo  ? QStringLiteral("txtCIP")
                    : ficha ? QStringLiteral("txtCip2")
                            : QStringLiteral("txtCIP3"),
                    QString(), 99, 120 + e, 25, 11, false, Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtCarteira")), QString(), xNum, 120 + e, 53, 11, false, Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtEspecieMoeda")), QStringLiteral("R$"), v104 ? 172 : 179, 120 + e, v104 ? 55 : 52,
                11, false, Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtQuantidadeMoeda")), QString(), 230, 120 + e, 153, 11, false, Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtValorMoeda")), QString(), 381, 120 + e, 128, 11, false, Qt::AlignHCenter);
        m.label(n(QStringLiteral("txtValorDocumento")), QString(), 510, 119 + e, 179, 12, true, Qt::AlignRight);
        // Instructions and the right-hand column of values.
        m.caption(
            QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do ") +
                (semReg ? QStringLiteral("cedente.)") : QStringLiteral("beneficiário.)")),
            2, 134 + e, n(QStringLiteral("lblInstrucoes")), 505);
        // With a top of 145, a height of 105 ends at 250, just above the rule at 252. The 021
        // variant stops about 10 px earlier to leave room for the txtChaveASBACE line below the
        // instructions.
        const double hMemo = v021 ? (comp ? 95 : 96) : 105;
        TQRMemo* memo = m.memo(n(QStringLiteral("txtInstrucoes")), 8, 145 + e, v104 ? 500 : 502, hMemo, v104 ? 8 : 9);
        Q_UNUSED(memo);
        // Only the standard layout has a QR picture. It starts hidden and empty, and it lies over
        // the right part of the instructions: the memo runs from 8 to 510 and the picture from 381
        // to 504.
        if (!v104 && !v021 && !semReg) {
            TQRImage* qr = m.picture(n(QStringLiteral("ImgQRCode")), 381, 140 + e, 123, 97);
            qr->Visible = false;
        }
        if (v021)
            m.label(QStringLiteral("txtChaveASBACE") + (recibo ? QStringLiteral("1") : s), QString(), 5,
                    (recibo  ? 240
                     : ficha ? 236
                             : 239) +
                        e,
                    504, 8, true);
        // The field names stay the same in all variants but the captions do not. In the 104 layout
        // the first field holds the discount alone, and rebates belong with the other deductions
        // in the field ending in B.
        m.caption(v104 ? QStringLiteral("(-) Desconto") : QStringLiteral("(-) Desconto/Abatimento"), 516, 133 + e);
        m.label(n(QStringLiteral("txtValorDescontoAbatimento")), QString(), 510, 144 + e, 179, 11, false,
                Qt::AlignRight);
        m.caption(v104 ? QStringLiteral("(-) Outras Deduções/Abatimentos") : QStringLiteral("(-) Outras Deduções"), 516,
                  159 + e, n(QStringLiteral("lblOutrasDeducoes")));
        m.label(n(QStringLiteral("txtValorDescontoAbatimentoB")), QString(), 510, 168 + e, 179, 11, false,
                Qt::AlignRight);
        m.caption(v104 ? QStringLiteral("(+) Mora/Multa/Juros") : QStringLiteral("(+) Mora/Multa"), 516, 181 + e);
        m.label(n(QStringLiteral("txtValorMoraMulta")), QString(), 510, 191 + e, 179, 11, false, Qt::AlignRight);
        m.caption(QStringLiteral("(+) Outros Acréscimos"), 516, 206 + e, n(QStringLiteral("lblOutrosAcrescimos")));
        m.label(n(QStringLiteral("txtValorMoraMultaB")), QString(), 510, 216 + e, 179, 11, false, Qt::AlignRight);
        m.caption(QStringLiteral("(=) Valor Cobrado"), 516, 229 + e);
        m.label(n(QStringLiteral("txtValorCobrado")), QString(), 510, 240 + e, 179, 11, false, Qt::AlignRight);
        // Payer and guarantor.
        m.caption(pagador, 1, 258 + e);
        m.caption(QStringLiteral("CPF/CNPJ do ") + pagador, 516, 253 + e);
        m.caption(QStringLiteral("Código de Baixa"), 516, 282 + e);
        m.label(n(QStringLiteral("txtSacadoNome")), QString(), 32, 256 + e, 475, 11);
        m.label(n(QStringLiteral("txtSacadoRuaNumeroComplemento")), QString(), 32, 270 + e, 475, 11);
        m.label(n(QStringLiteral("txtSacadoCEPBairroCidadeEstado")), QString(), 32, 284 + e, 475, 11);
        m.label(n(QStringLiteral("txtSacadoCPFCGC")), QString(), 528, 264 + e, 181, 11);
        m.label(n(QStringLiteral("txtCodigoBaixa")), QString(), 528, 294 + e, 181, 11);
        // The registration sheet has no guarantor line, so the names lblSacadoAvalista2,
        // txtSacadoAvalistaNome2 and txtSacadoAvalistaCPFCGC2 are not created.
        if (!ficha) {
            m.caption(QStringLiteral("Sacador / Avalista "), 2, 298 + e, n(QStringLiteral("lblSacadoAvalista")));
            m.label(n(QStringLiteral("txtSacadoAvalistaNome")), QString(), 70, 298 + e, 306, 8, true);
            m.label(n(QStringLiteral("txtSacadoAvalistaCPFCGC")), QString(), 381, 298 + e, 121, 8, true);
        }
        // Rules of the grid.
        for (const double y : {36.0, 59.0, 84.0, 108.0, 132.0, 252.0})
            m.hline(0, y + (y > 36 ? e : d) - (y > 36 && y <= 59 ? sh : 0), 716);
        // Closes the beneficiary's row at its usual height, here 82, so that the added 30 px form
        // a box of their own above the rule at 112.
        if (sh > 0)
            m.hline(0, 84 + d, 716);
        m.hline(0, 309 + e, 716);
        for (const double y : {156.0, 180.0, 204.0, 228.0})
            m.hline(512, y + e, 204);
        // The sides grow by the same extra height to meet the bottom rule: on the unregistered
        // receipt they start at 35 and are 303 long, ending at 338, with the rule at 337.
        m.vline(0, 37 + d, 273 + sh);
        m.vline(716, 37 + d, 273 + sh);
        m.vline(512, 37 + d, 216 + sh);
        // These columns run through both the document row and the bank-use row. The rule at 309
        // divides only the upper row, and those at 96 and at 170 or 180 only the lower one.
        for (const double x : {125.0, 229.0, 381.0})
            m.vline(v104 && x == 125 ? 110 : x, 85 + e, 47);
        m.vline(309, 85 + e, 23);
        m.vline(96, 109 + e, 23);
        m.vline(v104 ? 170 : 180, 109 + e, 23);
        // Under the grid.
        if (comp) {
            m.caption(QStringLiteral("Autenticação mecânica - Ficha de Compensação"), 516, 311 + e, QString(), 200);
            // Created without data, which bandDetalheBeforePrint supplies under this very name.
            auto* bars = new TQRBarCode(band);
            bars->Name = QStringLiteral("imgCodigoBarras3");
            bars->Kind = report::BarcodeKind::Interleaved2of5;
            bars->Left = v104 ? 21 : 0;
            bars->Top = 316 + e;
            bars->Width = v104 ? 413 : semReg ? 389 : 415;
            bars->Height = v104 ? 50 : 49;
        } else if (recibo) {
            m.caption(QStringLiteral("Autenticação mecânica"), 516, 311 + e);
            // The 29 spaces leave a gap on paper for the cheque number to be written in.
            m.caption(QStringLiteral("Recebimento através do cheque núm.") + QString(29, QLatin1Char(' ')) +
                          QStringLiteral("do banco"),
                      8, 310 + e, QString(), 300);
            m.caption(QStringLiteral("Esta quitação só terá validade após o pagamento do cheque pelo"), 8, 319 + e,
                      QString(), 300);
            m.caption(semReg ? QStringLiteral("banco sacado.") : QStringLiteral("banco pagador."), 8, 328 + e);
            if (v104) {
                TQRMemo* sac = m.memo(QStringLiteral("QRMemo1"), 43, 343, 633, 36, 9);
                sac->Alignment = Qt::AlignHCenter;
                // The 104 receipt first needs room for QRMemo1, which ends at 379, so its cut
                // comes at 380. Elsewhere the cut is at 343, or at 373 with the taller beneficiary
                // box.
                m.cut(380);
            } else {
                m.cut(343 + sh);
            }
        } else {
            m.caption(QStringLiteral("Autenticação mecânica"), 516, 307 + e);
            m.cut(333 + e);
        }
    };

    QRSubDetail1 = new TQRBand(this, rbDetail);
    QRSubDetail1->Name = QStringLiteral("QRSubDetail1");
    // The height has to take in the cut line: 380 of 390 for the 104 variant, 373 of 388 for the
    // unregistered one and 343 of 367 otherwise. Moving a cut means checking this value too.
    QRSubDetail1->Height = v104 ? 390 : semReg ? 388 : 367;
    grade(QRSubDetail1, QString(), -2);

    QRFichaRegistro = new TQRBand(this, rbDetail);
    QRFichaRegistro->Name = QStringLiteral("QRFichaRegistro");
    QRFichaRegistro->Height = 339;
    grade(QRFichaRegistro, QStringLiteral("2"), -5);

    bandDetalhe = new TQRBand(this, rbSummary);
    bandDetalhe->Name = QStringLiteral("bandDetalhe");
    bandDetalhe->Height = v104 ? 380 : 378;
    grade(bandDetalhe, QStringLiteral("3"), 0);
    // The unregistered variant gets no handler, so CodigoBarras does not reach its bars this way.
    // The lambda holds a plain pointer to the report, which must still exist when the band prints.
    if (!semReg)
        bandDetalhe->BeforePrint = [this](report::Band* band, bool& print) { bandDetalheBeforePrint(band, print); };
}

// Turns the text into bytes, has the symbol drawn and copies it module by module into a new image
// that replaces whatever bitmap held. Any encoding other than qrISO88591 and qrUTF8BOM gives plain
// UTF-8. Characters that Latin-1 lacks are lost under qrISO88591.
void DesenharQRCode(const QString& text, QImage& bitmap, TQRCodeEncoding encoding) {
    QByteArray data = encoding == TQRCodeEncoding::qrISO88591 ? text.toLatin1() : text.toUtf8();
    if (encoding == TQRCodeEncoding::qrUTF8BOM)
        data.prepend("\xEF\xBB\xBF");
    report::BarcodeOptions options;
    options.qrEccLevel = 1;
    // The drawn symbol must come without a margin, because its whole width is counted as modules
    // below and the white border is added by this function.
    options.quietZones = false;
    // zint draws two pixels per module here; the bitmap gets one per module and a quiet zone of one.
    const QImage symbol = report::BarcodeSymbol::image(report::BarcodeKind::QRCode, data, 2, options);
    // A symbol 42 px wide has 21 modules and gives a 23 by 23 bitmap. A null image has width 0, so
    // the result is then a blank 2 by 2 white square and no error is raised.
    const int modules = symbol.width() / 2;
    QImage work(modules + 2, modules + 2, QImage::Format_RGB32);
    work.fill(Qt::white);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (qGray(symbol.pixel(x * 2, y * 2)) < 128)
                work.setPixel(x + 1, y + 1, qRgb(0, 0, 0));
    bitmap = work;
}
