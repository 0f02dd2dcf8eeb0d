// The fillers of the slip layouts: one title into one fresh layout.

#include <memory>

#include "billing/slip/cbBoleto.h"
#include "billing/slip/cbCobranca.h"
#include "platform/rtl/MaskUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Fills one slip layout from one title. Each public filler first calls preparar, which checks the
// nosso número and lets the bank's rule class rework the texts, then collects the instruction
// lines. Next valoresComuns writes the shared fields region by region into components found by
// name, and bank-specific code overwrites some of them, so later writes win and the order of these
// steps matters. Logos are cleared before one is shown, and labels that must lie over a logo are
// raised after it. The digitable line and the bar digits both come from CodigoBarra.
enum Regiao { Entrega, Recibo, Ficha, Comp };
// The order is part of a contract: logosDoBanco pairs the region at index i with the image name at
// index i, so reordering this array would put logos on the wrong bands.
const Regiao kRegioes[] = {Entrega, Recibo, Ficha, Comp};
// The three regions that carry the full slip fields. The delivery receipt is left out because it
// gets only the short set written by the first loop of valoresComuns.
const Regiao kSlip[] = {Recibo, Ficha, Comp};

// Builds a component name from its stem, since the same field repeats in each band: "txtCarteira"
// gives txtCarteiraEntrega, txtCarteira, txtCarteira2 and txtCarteira3. Some components break this
// pattern (the CIP labels and several logos) and are named by hand where they are used.
QString nome(const QString& stem, Regiao r) {
    switch (r) {
    case Entrega: return stem + QStringLiteral("Entrega");
    case Recibo: return stem;
    case Ficha: return stem + QStringLiteral("2");
    case Comp: return stem + QStringLiteral("3");
    }
    return stem;
}

// A zero date is not turned into blank text here, so callers with an optional date test it before
// calling, as linhasGeradas does.
QString dataTexto(TDateTime d) {
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), d);
}

QString valorTexto(Currency v) {
    return FormatFloat(QStringLiteral("#,##0.00"), v.toDouble());
}

// The number must be bare digits, because the mask supplies the punctuation: 12345678000195
// becomes "CNPJ: 12.345.678/0001-95".
QString cnpj(const QString& numero) {
    return QStringLiteral("CNPJ: ") + FormatMaskText(QStringLiteral("!00\\.000\\.000\\/0000\\-00;0; "), numero);
}

// The kind of registration picks the mask. For tiOutro the number is returned as stored, with no
// label and no punctuation.
QString documento(const TcbPessoa& p) {
    switch (p.TipoInscricao) {
    case tiPessoaFisica:
        return QStringLiteral("CPF: ") + FormatMaskText(QStringLiteral("!000\\.000\\.000\\-00;0; "), p.NumeroCPFCGC);
    case tiPessoaJuridica: return cnpj(p.NumeroCPFCGC);
    case tiOutro: break;
    }
    return p.NumeroCPFCGC;
}

// The five slip texts and the CIP of one fill.
struct Textos {
    // preparar gives especie and usoBanco no starting value, so they stay empty for a bank that
    // has no registered rule class.
    QString agenciaCodigo, nossoNumero, carteira, especie, usoBanco, cip;
    // Left empty by preparar. Each filler appends its own lines, because their order depends on
    // the bank and on the layout.
    QStringList instrucoes;
};

// Steps every filler shares: the nosso número check, the working texts, the bank rule.
Textos preparar(const TcbTitulo& t, bool semRegistro) {
    const QString nn = t.NossoNumero;
    // The empty test has to come first, as StrToFloat raises a conversion error on empty text. The
    // comparison then refuses numbers made only of zeros, such as "00000". Throwing here stops the
    // fill before any component is touched.
    if (nn.isEmpty() || StrToFloat(nn) == 0)
        throw Exception(QStringLiteral("Nosso Número em branco ou Inválido (") + nn + QStringLiteral(")!"));
    const QString codigo = t.Cedente.ContaBancaria.Banco.Codigo();
    Textos x;
    // With soCodigo the field shows the beneficiary code alone. Otherwise the agency goes before
    // it: agency 1234 and code 56789 print as 1234/56789.
    const bool soCodigo = semRegistro || codigo == QLatin1String("399");
    x.agenciaCodigo = soCodigo ? t.Cedente.CodigoCedente
                               : t.Cedente.ContaBancaria.CodigoAgencia + QStringLiteral("/") + t.Cedente.CodigoCedente;
    // The check digit is appended only when the account asks for it with the value 1 and the title
    // does not use the layout without registration.
    x.nossoNumero = !semRegistro && t.Cedente.ContaBancaria.ImprimirDigitoBoleto == 1
                        ? nn + QStringLiteral("-") + t.CalcularDigitoNossoNumero()
                        : nn;
    // This and the assignments above are defaults. They must be in place before FormatarBoleto
    // runs, because the rule receives them and they are what prints when no rule exists.
    x.carteira = t.Carteira;
    x.cip = t.Cedente.ContaBancaria.CIP;
    // The class name needs a code of at least three characters, so short codes are padded with
    // zeros on the left: "33" gives TcbBanco033 and "1" gives TcbBanco001.
    const QString classe = QStringLiteral("TcbBanco") + codigo.trimmed().toUpper().rightJustified(3, QLatin1Char('0'));
    // A bank without a registered class yields a null factory, and its title prints with the
    // defaults. The rule object lives only for this one call.
    if (TcbBancoClasse fabrica = GetClass(classe)) {
        std::unique_ptr<TcbBancoRegras> regra = fabrica();
        regra->FormatarBoleto(t, x.agenciaCodigo, x.nossoNumero, x.carteira, x.especie, x.usoBanco);
    }
    return x;
}

// Builds the automatic instruction lines in a fixed order: protest, rebate, discount, interest. A
// zero date or amount drops its line, and any flag value other than 1 drops them all.
QStringList linhasGeradas(const TcbTitulo& t) {
    QStringList l;
    if (t.GeraObsevacaoPadraoVariaveis != 1)
        return l;
    const auto reais = [](Currency v) { return FormatFloat(QStringLiteral("R$ #,##0.00"), v.toDouble()); };
    if (t.DataProtesto != 0)
        l << QStringLiteral("Protestar em ") + dataTexto(t.DataProtesto);
    // A rebate line always names a deadline: without a rebate date it falls back to the due date.
    // The discount and interest lines below simply leave out the date part when theirs is zero.
    if (t.ValorAbatimento != Currency())
        l << QStringLiteral("Conceder abatimento de ") + reais(t.ValorAbatimento) +
                 QStringLiteral(" para pagamento até ") +
                 dataTexto(t.DataAbatimento != 0 ? t.DataAbatimento : t.DataVencimento);
    if (t.ValorDesconto != Currency())
        l << (t.DataDesconto != 0 ? QStringLiteral("Conceder desconto de ") + reais(t.ValorDesconto) +
                                        QStringLiteral(" para pagamento até ") + dataTexto(t.DataDesconto)
                                  : QStringLiteral("Conceder desconto de ") + reais(t.ValorDesconto));
    if (t.ValorMoraJuros != Currency())
        l << (t.DataMoraJuros != 0
                  ? QStringLiteral("Cobrar juros de ") + reais(t.ValorMoraJuros) +
                        QStringLiteral(" por dia de atraso para pagamento a partir de ") + dataTexto(t.DataMoraJuros)
                  : QStringLiteral("Cobrar juros de ") + reais(t.ValorMoraJuros) +
                        QStringLiteral(" por dia de atraso"));
    return l;
}

QString enderecoCedente(const TcbTitulo& t) {
    const TcbEndereco& e = t.Cedente.Endereco;
    return e.Rua + QStringLiteral(", ") + e.Numero + QStringLiteral(" - ") + e.CEP + QStringLiteral(" ") + e.Bairro +
           QStringLiteral(" ") + e.Cidade + QStringLiteral(" ") + e.Estado;
}

// Extra lines for accounts whose correspondent bank is 320; for other accounts the list is empty.
// With cedido there are three lines, the assignment notice first, and without it two: name with
// CNPJ, then address.
QStringList linhas320(const TcbTitulo& t, bool cedido) {
    QStringList l;
    if (t.Cedente.ContaBancaria.BancoCorrespondente != QLatin1String("320"))
        return l;
    if (cedido)
        l << QStringLiteral("Titulo cedido fiduciariamente, não pagar diretamente a ") + t.Cedente.RazaoSocial;
    l << t.Cedente.RazaoSocial + QStringLiteral(" CNPJ: ") + t.Cedente.NumeroCPFCGC;
    l << enderecoCedente(t);
    return l;
}

// Access to a layout's components by name; a component the layout lacks is passed over.
struct Campos {
    // Held by reference, so a Campos must not outlive its layout. The fillers create one on the
    // stack for the length of a single fill.
    TBoleto& b;
    // The cast gives null both when no component has the name and when the component is not a
    // label. That is what lets the fillers write one set of names to layouts that differ.
    TQRLabel* label(const QString& n) const { return dynamic_cast<TQRLabel*>(b.FindItem(n)); }
    void set(const QString& n, const QString& v) const {
        if (TQRLabel* l = label(n))
            l->Caption = v;
    }
    // Unlike the loops in valoresComuns, this does not check which bands print; it writes to
    // hidden ones too.
    void setAll(const QString& stem, const QString& v, bool entrega = true) const {
        for (Regiao r : kRegioes)
            if (r != Entrega || entrega)
                set(nome(stem, r), v);
    }
    void pontos(const QString& n, double pt) const {
        if (TQRLabel* l = label(n))
            l->Font.setPointSizeF(pt);
    }
    // Clears before adding, so a second call replaces the text instead of growing it.
    void memo(const QString& n, const QStringList& linhas) const {
        if (auto* m = dynamic_cast<TQRMemo*>(b.FindItem(n))) {
            m->Lines.clear();
            m->Lines << linhas;
        }
    }
    report::Item* item(const QString& n) const { return dynamic_cast<report::Item*>(b.FindItem(n)); }
    // The caption is emptied only if the component is a label; other kinds are just hidden and
    // sent back. The old text is lost, so mostrar alone does not undo this: the caller has to set
    // the caption again.
    void esconder(const QString& n) const {
        if (report::Item* i = item(n)) {
            set(n, QString());
            i->Visible = false;
            i->SendToBack();
        }
    }
    void mostrar(const QString& n) const {
        if (report::Item* i = item(n)) {
            i->Visible = true;
            i->BringToFront();
        }
    }
    TQRBand* band(Regiao r) const {
        switch (r) {
        case Entrega: return b.QRBandComprovanteEntrega;
        case Recibo: return b.QRSubDetail1;
        case Ficha: return b.QRFichaRegistro;
        case Comp: return b.bandDetalhe;
        }
        return nullptr;
    }
};

// Correspondent 707 adds its own name whatever com637 says. For 637 the beneficiary's CNPJ is
// appended, but only if com637 allows it and the number is filled in. The callers pass false for
// the delivery receipt, which therefore shows the name without the CNPJ.
QString nomeCorrespondente(const TcbTitulo& t, bool com637) {
    const QString nomeCedente = t.Cedente.Nome.toUpper();
    const QString corr = t.Cedente.ContaBancaria.BancoCorrespondente;
    if (corr == QLatin1String("707"))
        return nomeCedente + QStringLiteral(" / BANCO DAYCOVAL S.A");
    if (com637 && corr == QLatin1String("637") && !t.Cedente.NumeroCPFCGC.isEmpty())
        return nomeCedente + QStringLiteral("      CNPJ: ") + t.Cedente.NumeroCPFCGC;
    return nomeCedente;
}

// The fields every layout fills alike (a layout's own rules come after).
void valoresComuns(const TcbTitulo& t, const Campos& c, const Textos& x, bool entrega, bool ficha) {
    // Skips the two optional bands when they will not print. The payer's receipt and the
    // compensation slip have no switch here and are filled each time.
    const auto ativa = [&](Regiao r) { return (r != Entrega || entrega) && (r != Ficha || ficha); };
    // The processing date is the day of the fill, not a date of the title. It is read once so that
    // all regions show the same day, even around midnight.
    const QString hoje = dataTexto(Now());
    for (Regiao r : kRegioes) {
        if (!ativa(r))
            continue;
        c.set(nome(QStringLiteral("txtDataVencimento"), r), dataTexto(t.DataVencimento));
        c.set(nome(QStringLiteral("txtLocalPagamento"), r), t.LocalPagamento.toUpper());
        c.set(nome(QStringLiteral("txtAgenciaCodigoCedente"), r), x.agenciaCodigo);
        c.set(nome(QStringLiteral("txtNumeroDocumento"), r), t.NumeroDocumento);
        c.set(nome(QStringLiteral("txtDataProcessamento"), r), hoje);
        c.set(nome(QStringLiteral("txtNossoNumero"), r), x.nossoNumero);
        c.set(nome(QStringLiteral("txtEspecieMoeda"), r), QStringLiteral("R$"));
        c.set(nome(QStringLiteral("txtValorDocumento"), r), valorTexto(t.ValorDocumento));
        c.set(nome(QStringLiteral("txtSacadoNome"), r), t.Sacado.Nome.toUpper());
        c.set(nome(QStringLiteral("txtNomeCedente"), r), t.Cedente.Nome.toUpper());
    }
    const TcbEndereco& e = t.Sacado.Endereco;
    // Second pass, for the fields that the delivery receipt does not get.
    for (Regiao r : kSlip) {
        if (!ativa(r))
            continue;
        c.set(nome(QStringLiteral("txtDataDocumento"), r), dataTexto(t.DataDocumento));
        c.set(nome(QStringLiteral("txtEspecieDocumento"), r), x.especie);
        // Only adNao prints N; any other value of the field prints S.
        c.set(nome(QStringLiteral("txtAceite"), r),
              t.AceiteDocumento == adNao ? QStringLiteral("N") : QStringLiteral("S"));
        c.set(nome(QStringLiteral("txtUsoBanco"), r), x.usoBanco);
        c.set(nome(QStringLiteral("txtCarteira"), r), x.carteira);
        c.set(nome(QStringLiteral("txtQuantidadeMoeda"), r), QString());
        c.set(nome(QStringLiteral("txtValorMoeda"), r), QString());
        c.memo(nome(QStringLiteral("txtInstrucoes"), r), x.instrucoes);
        // Zero and negative amounts leave the box blank rather than printing 0.00. The charged
        // amount and the other credits below follow the same rule.
        c.set(nome(QStringLiteral("txtValorDescontoAbatimento"), r),
              t.DescontoAbatimento > Currency() ? valorTexto(t.DescontoAbatimento) : QString());
        c.set(nome(QStringLiteral("txtValorCobrado"), r),
              t.ValorCobrado > Currency() ? valorTexto(t.ValorCobrado) : QString());
        c.set(nome(QStringLiteral("txtValorMoraMultaB"), r),
              t.ValorOutrosCreditos > Currency() ? valorTexto(t.ValorOutrosCreditos) : QString());
        c.set(nome(QStringLiteral("txtValorDescontoAbatimentoB"), r), QString());
        c.set(nome(QStringLiteral("txtValorMoraMulta"), r), QString());
        c.set(nome(QStringLiteral("txtSacadoCPFCGC"), r), documento(t.Sacado));
        c.set(nome(QStringLiteral("txtSacadoRuaNumeroComplemento"), r),
              (e.Rua + QStringLiteral(", ") + e.Numero + QStringLiteral("   ") + e.Complemento).toUpper());
        // The postal code must be stored as eight digits without a hyphen, since the mask adds it:
        // 01310100 prints as 01310-100.
        c.set(nome(QStringLiteral("txtSacadoCEPBairroCidadeEstado"), r),
              (FormatMaskText(QStringLiteral("00000-000;0; "), e.CEP) + QStringLiteral("    ") + e.Bairro +
               QStringLiteral("    ") + e.Cidade + QStringLiteral("    ") + e.Estado)
                  .toUpper());
        c.set(nome(QStringLiteral("txtCodigoBaixa"), r), x.nossoNumero);
        // The registration form gets no guarantor fields. A field meant for all three slip regions
        // has to be set above this line.
        if (r == Ficha)
            continue;
        const QString aval = t.SacadoAvalista.Nome;
        if (!aval.isEmpty()) {
            c.set(nome(QStringLiteral("txtSacadoAvalistaNome"), r), aval.toUpper());
            c.set(nome(QStringLiteral("txtSacadoAvalistaCPFCGC"), r), cnpj(t.SacadoAvalista.NumeroCPFCGC));
        } else {
            // The caption is emptied along with the values so that no heading stands over blank
            // space. The branch above does not restore it, which is one reason why each title
            // needs a fresh layout.
            c.set(nome(QStringLiteral("lblSacadoAvalista"), r), QString());
            c.set(nome(QStringLiteral("txtSacadoAvalistaNome"), r), QString());
            c.set(nome(QStringLiteral("txtSacadoAvalistaCPFCGC"), r), QString());
        }
    }
}

// Beneficiary address line and the name's place, where a band shows it.
void enderecoBeneficiario(const TcbTitulo& t, const Campos& c, Regiao r) {
    const QString n = nome(QStringLiteral("txtNomeCedente"), r);
    const QString a = nome(QStringLiteral("txtEnderecoCedente"), r);
    const QString l = nome(QStringLiteral("lblNomeCedente"), r);
    struct Pos {
        double nome, endereco, caption, nomeSem, captionSem;
    };
    // Vertical places per band, in layout units. With an address, caption and name share a line
    // and the address goes below: on the payer's receipt the caption is at 63, the name at 61 and
    // the address at 74. Without one, the caption moves to 61 and the name drops beneath it to 71.
    const Pos p = r == Recibo  ? Pos{61, 74, 63, 71, 61}
                  : r == Ficha ? Pos{59, 72, 61, 68, 59}
                               : Pos{63, 76, 65, 72, 61};
    report::Item* nomeItem = c.item(n);
    report::Item* captionItem = c.item(l);
    if (!nomeItem)
        return;
    // Both the text and the component are needed. A layout without an address label takes the
    // other branch even when the beneficiary has an address, so the name does not leave room for a
    // line that cannot print.
    const bool tem = !t.Cedente.EnderecoCedente.isEmpty() && c.item(a);
    if (tem) {
        c.set(a, t.Cedente.EnderecoCedente);
        c.mostrar(a);
        nomeItem->Top = p.nome;
        // Beside the caption the name starts at 48 to clear it; under the caption it can start at
        // the left edge, at 8.
        nomeItem->Left = 48;
        if (captionItem)
            captionItem->Top = p.caption;
    } else {
        c.esconder(a);
        nomeItem->Top = p.nomeSem;
        nomeItem->Left = 8;
        if (captionItem)
            captionItem->Top = p.captionSem;
    }
}

void linhaDigitavelRecibo(const TcbTitulo& t, const Campos& c, const QString& linha) {
    // The option is stored as text, so only the exact value "1" turns it on. The two headings of
    // the receipt are then swapped, because the digitable line is shown together with the "Recibo
    // Pagador" heading.
    if (t.Cedente.LinhaDigitavelRecibPagador == QLatin1String("1")) {
        c.set(QStringLiteral("txtLinhaDigitavel"), linha);
        c.mostrar(QStringLiteral("txtLinhaDigitavel"));
        if (report::Item* i = c.item(QStringLiteral("lblReciboSacado"))) {
            i->Visible = false;
            i->SendToBack();
        }
        c.set(QStringLiteral("lblReciboPagador"), QStringLiteral("Recibo Pagador"));
        c.mostrar(QStringLiteral("lblReciboPagador"));
    } else {
        c.esconder(QStringLiteral("txtLinhaDigitavel"));
        c.mostrar(QStringLiteral("lblReciboSacado"));
        c.esconder(QStringLiteral("lblReciboPagador"));
    }
}

// The fillers repeat these same two tests to decide which regions to fill. They must stay in step,
// or a band could print with its fields unfilled.
void faixas(const TcbTitulo& t, TBoleto& b) {
    b.QRBandComprovanteEntrega->Visible = t.ImprimeComprovanteEntrega == aSim;
    b.QRFichaRegistro->Visible = t.ImprimeFichaRegistro == tSim;
}

QString legendaInstrucoes(const TcbTitulo& t) {
    return t.Cedente.ContaBancaria.BoletoResponsabilidade == QLatin1String("S")
               ? QStringLiteral(
                     "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
                     "Sacador/Avalista.)")
               : QStringLiteral(
                     "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
                     "beneficiário.)");
}

}  // namespace

// Fills the general layout in this order: texts, title, common values, then a pass over the
// printed regions for logo, bank code and place of payment, a pass over the slip regions for
// address, instructions and QR code, and finally the bar code. The region passes replace values
// written by valoresComuns, so they cannot move ahead of it.
void TcbTitulo::PreencherBoleto(TBoleto& Boleto) {
    Textos x = preparar(*this, false);
    const QString codigo = Cedente.ContaBancaria.Banco.Codigo();
    const QString corr = Cedente.ContaBancaria.BancoCorrespondente;
    // For 329 the title's own instructions come before the generated lines; for other banks they
    // come after. The lines for correspondent 320 close the list in both cases.
    if (codigo == QLatin1String("329"))
        x.instrucoes << Instrucoes;
    x.instrucoes << linhasGeradas(*this);
    if (codigo != QLatin1String("329"))
        x.instrucoes << Instrucoes;
    x.instrucoes << linhas320(*this, true);
    const QString nomeBanco = Cedente.ContaBancaria.Banco.Nome();
    Boleto.Title = QStringLiteral(" Cobrança - ") + NumeroDocumento + QStringLiteral("  ") + nomeBanco +
                   QStringLiteral(" - Sacado: ") + Sacado.Nome;

    const Campos c{Boleto};
    faixas(*this, Boleto);
    const bool entrega = ImprimeComprovanteEntrega == aSim, ficha = ImprimeFichaRegistro == tSim;
    valoresComuns(*this, c, x, entrega, ficha);

    // Maps a bank code to the middle part of its logo names. Adding a bank also means adding
    // images to the layout under the names that nomeLogo builds for each band.
    static const QHash<QString, QString> logoDoBanco = {
        {"356", "Real"}, {"748", "Sicredi"}, {"341", "Itau"},       {"653", "Voiter"}, {"033", "Santander"},
        {"246", "ABC"},  {"756", "Sicoob"},  {"707", "Daycoval"},   {"224", "Fibra"},  {"212", "Original"},
        {"643", "Pine"}, {"329", "QI"},      {"604", "Industrial"}, {"457", "UY3"},    {"094", "Finaxis"},
        {"274", "BMP"},  {"133", "Cresol"},  {"336", "C6"},         {"208", "BTG"},    {"637", "Sofisa"},
    };
    for (Regiao r : kRegioes) {
        if ((r == Entrega && !entrega) || (r == Ficha && !ficha))
            continue;
        const QString rotulo = nome(QStringLiteral("txtNomeBanco"), r);
        c.set(rotulo, nomeBanco);
        // Must come before ShowLogo, which restores a single picture. Clearing afterwards would
        // wipe the logo just shown.
        Boleto.ClearLogos(c.band(r));
        const QString sufixo = r == Entrega  ? QStringLiteral("Entrega")
                               : r == Recibo ? QString()
                               : r == Ficha  ? QStringLiteral("2")
                                             : QStringLiteral("3");
        // Builds the image name, which does not follow one pattern. For BTG the results are
        // imgNomeBancoEntregaBTG, imgNomeBancoBTG1, imgNomeBancoBTG2 and imgNomeBancoBTG3, while
        // Itau has no digit on the payer's receipt: imgNomeBancoItau.
        const auto nomeLogo = [&](const QString& banco) {
            if (r == Entrega)
                return QStringLiteral("imgNomeBancoEntrega") + banco;
            if (r == Recibo) {
                static const QStringList comUm = {"BTG", "Sofisa", "Pine", "Daycoval", "Fibra"};
                return QStringLiteral("imgNomeBanco") + banco +
                       (comUm.contains(banco) ? QStringLiteral("1") : QString());
            }
            // This image is spelled with a small b in the layout name, so the general form below
            // would not produce it.
            if (r == Ficha && banco == QLatin1String("Fibra"))
                return QStringLiteral("imgNomebancoFibra2");
            return QStringLiteral("imgNomeBanco") + banco + sufixo;
        };
        TQRLabel* label = c.label(rotulo);
        if (codigo == QLatin1String("399")) {
            // Shown before the label is raised, because ShowLogo brings the picture to the front
            // and would otherwise cover the name.
            Boleto.ShowLogo(r == Comp ? QStringLiteral("imgNomeBanco03") : nome(QStringLiteral("imgNomeBanco"), r));
            if (label)
                label->BringToFront();  // the opaque name lies over the logo
        } else if (codigo == QLatin1String("356")) {
            Boleto.ShowLogo(nomeLogo(QStringLiteral("Real")));
            if (label)
                label->BringToFront();
        } else if (logoDoBanco.contains(codigo)) {
            Boleto.ShowLogo(nomeLogo(logoDoBanco.value(codigo)));
            // The logo stands in for the name, so the caption is emptied. The place-of-payment
            // text further down notices the empty caption and uses nomeBanco instead.
            c.set(rotulo, QString());
        } else if (codigo == QLatin1String("594")) {
            // This bank prints its short name as large text. The label is made taller for the
            // 19-point font and moved to a top that suits each band.
            c.set(rotulo, QStringLiteral("ASA"));
            if (label) {
                label->Font.setPointSizeF(19);
                label->Height = 30;
                label->Top = r == Recibo ? 4 : r == Ficha ? 1 : 5;
                label->BringToFront();
            }
        } else {
            // Banks without a logo show their name as text, in a smaller size for 004.
            c.pontos(rotulo, codigo == QLatin1String("004") ? 8 : 10);
        }
        // The code box: the bank's own check digit in every region (237 through a correspondent
        // prints 237's digit, as its bar code carries it).
        QString caixa = codigo + QStringLiteral("-") + Cedente.ContaBancaria.Banco.Digito();
        // For these four banks a fixed text replaces the digit that the bank object supplies.
        if (codigo == QLatin1String("748"))
            caixa = QStringLiteral("748-X");
        else if (codigo == QLatin1String("329"))
            caixa = QStringLiteral("329-8");
        else if (codigo == QLatin1String("208"))
            caixa = QStringLiteral("208-1");
        else if (codigo == QLatin1String("094"))
            caixa = QStringLiteral("094-9");
        c.set(nome(QStringLiteral("txtCodigoBanco"), r), caixa);
        // Place of payment.
        QString legenda;
        if (codigo == QLatin1String("341"))
            legenda = QStringLiteral("Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)");
        else if (codigo == QLatin1String("399"))
            legenda = QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
        else if (codigo == QLatin1String("409"))
            legenda = QStringLiteral("Local de Pagamento:   Até o vencimento pagável em qualquer Banco.");
        else if (codigo == QLatin1String("001") || codigo == QLatin1String("329") ||
                 (codigo == QLatin1String("237") && (corr == QLatin1String("229") || corr == QLatin1String("707"))))
            legenda = QStringLiteral("Local de Pagamento");
        else {
            // Runs after the logo step because it reads the caption left there. Bank 594 is named
            // as "ASA", while a bank whose caption was emptied for its logo, such as 748, is named
            // by nomeBanco.
            const QString n = label && !label->Caption.isEmpty() ? label->Caption : nomeBanco;
            legenda = QStringLiteral("Local de Pagamento (Pagável preferencialmente em qualquer Agência ") + n +
                      QStringLiteral(")");
        }
        c.set(nome(QStringLiteral("lblLocalPagamento"), r), legenda);
        // Bank 409 prints the place of payment as the account gives it.
        if (codigo == QLatin1String("409"))
            c.set(nome(QStringLiteral("txtLocalPagamento"), r), LocalPagamento);
        if (r != Entrega)
            c.pontos(nome(QStringLiteral("txtLocalPagamento"), r), codigo == QLatin1String("001") ? 7 : 8);
        // Replaces the plain name from valoresComuns, so that correspondent wording appears where
        // it applies. The CNPJ for 637 is held back from the delivery receipt.
        c.set(nome(QStringLiteral("txtNomeCedente"), r), nomeCorrespondente(*this, r != Entrega));
        if (codigo == QLatin1String("399"))
            c.set(nome(QStringLiteral("txtEspecieMoeda"), r), QStringLiteral("REAL"));
    }
    for (Regiao r : kSlip) {
        if (r == Ficha && !ficha)
            continue;
        enderecoBeneficiario(*this, c, r);
        c.set(nome(QStringLiteral("lblInstrucoes"), r), legendaInstrucoes(*this));
        // The CIP labels differ in case between the bands, so nome cannot build their names.
        c.set(r == Recibo  ? QStringLiteral("txtCIP")
              : r == Ficha ? QStringLiteral("txtCip2")
                           : QStringLiteral("txtCIP3"),
              x.cip);
        if (codigo == QLatin1String("399"))
            c.set(nome(QStringLiteral("txtEspecieDocumento"), r), QStringLiteral("PD"));
        // Tests the wallet after the bank's rule has run, not the title's raw field. Only the
        // printed text changes; x.carteira keeps 101.
        if (codigo == QLatin1String("033") && x.carteira == QLatin1String("101"))
            c.set(nome(QStringLiteral("txtCarteira"), r), QStringLiteral("RCR"));
        if (codigo == QLatin1String("399") && CobrancaRegistrada == 0)
            c.set(nome(QStringLiteral("txtCodigoBaixa"), r), QString());
        // Titles of this bank without registration print these boxes blank, including two
        // captions, so values already written by valoresComuns are removed again.
        if (codigo == QLatin1String("341") && CobrancaRegistrada == 0) {
            for (const char* stem : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorCobrado",
                                     "txtValorMoraMultaB", "lblOutrasDeducoes", "lblOutrosAcrescimos"})
                c.set(nome(QString::fromLatin1(stem), r), QString());
        }
        // The PIX QR code beside the instructions.
        auto* qr = dynamic_cast<TQRImage*>(Boleto.FindItem(nome(QStringLiteral("ImgQRCode"), r)));
        auto* memo = dynamic_cast<TQRMemo*>(Boleto.FindItem(nome(QStringLiteral("txtInstrucoes"), r)));
        // Both conditions are needed: a request without a payload is treated like no request, and
        // the instructions get their full width back.
        if (EmissaoQrCode.Gerar == 1 && !QRCodePix.QrCode.isEmpty()) {
            QImage bitmap;
            // The bitmap has one pixel per module. A symbol of 29 modules plus the quiet zone on
            // both sides is 31 pixels wide and becomes 248 after scaling by 8; the fast mode
            // copies pixels without smoothing.
            DesenharQRCode(QRCodePix.QrCode, bitmap, TQRCodeEncoding::qrUTF8NoBOM);
            if (qr) {
                // Whole pixels per module keep the modules' edges sharp when the box stretches them.
                qr->Image = bitmap.scaled(bitmap.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                qr->Visible = true;
            }
            if (memo) {
                // The memo gives up 134 units of width, from 502 to 368, for the symbol beside it.
                // The font shrinks from 7 to 6 points to fit the lines into the narrower box.
                memo->Width = 368;
                memo->Font.setPointSizeF(6);
            }
        } else {
            if (qr)
                qr->Visible = false;
            if (memo) {
                memo->Width = 502;
                memo->Font.setPointSizeF(7);
            }
        }
    }
    linhaDigitavelRecibo(*this, c, CodigoBarra()->LinhaDigitavel());
    // The digitable line and the bar digits are taken from the same object, so the numbers a
    // person types and the bars a scanner reads belong to one code.
    const std::unique_ptr<TcbCobCodBar> barras = CodigoBarra();
    c.set(QStringLiteral("txtLinhaDigitavel3"), barras->LinhaDigitavel());
    // The digits are stored twice on purpose: the layout repaints the bars from CodigoBarras
    // before the band prints, so setting only the component's Data would not last.
    Boleto.CodigoBarras = barras->Codigo;
    Boleto.component<TQRBarCode>(QStringLiteral("imgCodigoBarras3"))->Data = barras->Codigo;
}

namespace {

// What the three single-bank fillers share after their own preparation.
void preencherBanco(TcbTitulo& t, TBoleto& b, const Textos& x, bool ficha) {
    const Campos c{b};
    faixas(t, b);
    // Callers apply their own texts after preencherBanco returns, since this call would overwrite
    // names, instructions and amounts they had set earlier.
    valoresComuns(t, c, x, t.ImprimeComprovanteEntrega == aSim, ficha);
    // The code box is written in all four regions without checking which bands print, and with the
    // bank object's digit as it is.
    for (Regiao r : kRegioes)
        c.set(nome(QStringLiteral("txtCodigoBanco"), r),
              t.Cedente.ContaBancaria.Banco.Codigo() + QStringLiteral("-") + t.Cedente.ContaBancaria.Banco.Digito());
    const std::unique_ptr<TcbCobCodBar> barras = t.CodigoBarra();
    c.set(QStringLiteral("txtLinhaDigitavel3"), barras->LinhaDigitavel());
    b.CodigoBarras = barras->Codigo;
    b.component<TQRBarCode>(QStringLiteral("imgCodigoBarras3"))->Data = barras->Codigo;
}

// imagens must hold four names in the order of kRegioes: delivery receipt, payer's receipt,
// registration form, compensation slip. All printed bands are cleared first, then each gets its
// own picture; the list needs four entries even when a band is hidden, because the index counts
// regions.
void logosDoBanco(TBoleto& b, const TcbTitulo& t, const QStringList& imagens) {
    const bool entrega = t.ImprimeComprovanteEntrega == aSim, ficha = t.ImprimeFichaRegistro == tSim;
    const Campos c{b};
    for (Regiao r : kRegioes)
        if ((r != Entrega || entrega) && (r != Ficha || ficha))
            b.ClearLogos(c.band(r));
    for (int i = 0; i < 4; ++i)
        if ((kRegioes[i] != Entrega || entrega) && (kRegioes[i] != Ficha || ficha))
            b.ShowLogo(imagens.at(i));
}

}  // namespace

void TcbTitulo::PreencherBoleto021(TBoleto021& Boleto) {
    Textos x = preparar(*this, false);
    // Unlike the other fillers, this one adds no lines for correspondent 320.
    x.instrucoes << linhasGeradas(*this) << Instrucoes;
    const QString nomeBanco = Cedente.ContaBancaria.Banco.Nome();
    Boleto.Title = QStringLiteral(" Cobrança - ") + NumeroDocumento + QStringLiteral("  ") + nomeBanco +
                   QStringLiteral(" - Sacado: ") + Sacado.Nome;
    const bool ficha = ImprimeFichaRegistro == tSim;
    preencherBanco(*this, Boleto, x, ficha);
    const Campos c{Boleto};
    logosDoBanco(Boleto, *this,
                 {QStringLiteral("imgNomeBancoEntregaBanestes"), QStringLiteral("imgNomeBancoBanestes1"),
                  QStringLiteral("imgNomeBancoBanestes2"), QStringLiteral("imgNomeBancoBanestes3")});
    for (Regiao r : kSlip)
        c.pontos(nome(QStringLiteral("txtLocalPagamento"), r), 8);
    c.set(QStringLiteral("txtCIP"), x.cip);
    c.set(QStringLiteral("txtCip2"), x.cip);
    c.set(QStringLiteral("txtCIP3"), x.cip);
    for (const QString& n :
         {QStringLiteral("txtChaveASBACE1"), QStringLiteral("txtChaveASBACE2"), QStringLiteral("txtChaveASBACE3")})
        c.set(n, QStringLiteral("CHAVE ASBACE: ") + ChaveASBACE);
    // Only the registration form receives the correspondent wording here; the other regions keep
    // the plain name from valoresComuns.
    if (ficha)
        c.set(QStringLiteral("txtNomeCedente2"), nomeCorrespondente(*this, true));
    enderecoBeneficiario(*this, c, Recibo);
    if (ficha)
        enderecoBeneficiario(*this, c, Ficha);
    enderecoBeneficiario(*this, c, Comp);  // the compensation slip has no address line
    linhaDigitavelRecibo(*this, c, CodigoBarra()->LinhaDigitavel());
    for (Regiao r : kSlip)
        c.set(nome(QStringLiteral("lblInstrucoes"), r), legendaInstrucoes(*this));
}

void TcbTitulo::PreencherBoleto104(TBoleto104& Boleto) {
    Textos x = preparar(*this, false);
    x.instrucoes << linhasGeradas(*this) << Instrucoes << linhas320(*this, true);
    const QString nomeBanco = Cedente.ContaBancaria.Banco.Nome();
    Boleto.Title = QStringLiteral(" Cobrança - ") + NumeroDocumento + QStringLiteral("  ") + nomeBanco +
                   QStringLiteral(" - Sacado: ") + Sacado.Nome;
    const bool ficha = ImprimeFichaRegistro == tSim;
    preencherBanco(*this, Boleto, x, ficha);
    const Campos c{Boleto};
    logosDoBanco(Boleto, *this,
                 {QStringLiteral("imgNomeBancoEntrega"), QStringLiteral("imgNomeBanco"),
                  QStringLiteral("imgNomeBanco2"), QStringLiteral("imgNomeBanco3")});
    // The logo images already show the bank, so the name labels are emptied in all regions.
    c.setAll(QStringLiteral("txtNomeBanco"), QString());
    c.setAll(QStringLiteral("lblLocalPagamento"), QStringLiteral("Local de Pagamento"));
    c.set(QStringLiteral("txtNomeCedenteEntrega"), nomeCorrespondente(*this, false));
    for (Regiao r : kSlip) {
        // The name is set whether or not the registration form prints, but the address step, which
        // also moves components, is limited to printed bands.
        c.set(nome(QStringLiteral("txtNomeCedente"), r), nomeCorrespondente(*this, true));
        if (r != Ficha || ficha)
            enderecoBeneficiario(*this, c, r);
    }
    const bool avalista = Cedente.ContaBancaria.BoletoResponsabilidade == QLatin1String("S");
    const QString leg = avalista ? QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista)")
                                 : QStringLiteral("Instruções (Texto de Responsabilidade do Beneficiário)");
    c.set(QStringLiteral("lblInstrucoes"), leg);
    c.set(QStringLiteral("lblInstrucoes3"), leg);
    // Set apart from the other two captions because its guarantor wording ends with a full stop.
    c.set(QStringLiteral("lblInstrucoes2"),
          avalista ? QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista.)")
                   : QStringLiteral("Instruções (Texto de Responsabilidade do Beneficiário)"));
    // An additional digitable line of this layout, beside the one preencherBanco puts in
    // txtLinhaDigitavel3. It does not depend on the LinhaDigitavelRecibPagador option.
    c.set(QStringLiteral("txtLinhaDigitavel4"), CodigoBarra()->LinhaDigitavel());
    c.memo(QStringLiteral("QRMemo1"),
           {QStringLiteral("SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)"),
            QStringLiteral("Para pessoas com deficiência auditiva ou de fala: 0800 726 2492"),
            QStringLiteral("Ouvidoria: 0800 725 7474 caixa.gov.br")});
}

void TcbTitulo::PreencherBoletoSemRegistro(TBoletoSemRegistro& Boleto) {
    // Passing true makes the agency field show the beneficiary code alone and leaves the check
    // digit off the nosso número. The false below drops the assignment notice but keeps the name
    // and address lines for 320.
    Textos x = preparar(*this, true);
    x.instrucoes << linhasGeradas(*this) << Instrucoes << linhas320(*this, false);
    const QString nomeBanco = Cedente.ContaBancaria.Banco.Nome();
    Boleto.Title = QStringLiteral("Cobrança - ") + NumeroDocumento + QStringLiteral(" - ") + nomeBanco +
                   QStringLiteral(" - Sacado: ") + Sacado.Nome;
    const bool ficha = ImprimeFichaRegistro == tSim;
    preencherBanco(*this, Boleto, x, ficha);
    const Campos c{Boleto};
    logosDoBanco(Boleto, *this,
                 {QStringLiteral("imgNomeBancoEntrega"), QStringLiteral("imgNomeBanco"),
                  QStringLiteral("imgNomeBanco2"), QStringLiteral("imgNomeBanco03")});
    c.setAll(QStringLiteral("txtNomeBanco"), nomeBanco);
    // Has to follow logosDoBanco, whose ShowLogo calls put the pictures in front of these labels.
    for (Regiao r : kRegioes)
        if (TQRLabel* l = c.label(nome(QStringLiteral("txtNomeBanco"), r)))
            l->BringToFront();
    c.setAll(QStringLiteral("lblLocalPagamento"),
             QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)"));
    c.setAll(QStringLiteral("txtEspecieMoeda"), QStringLiteral("REAL"));
    for (Regiao r : kSlip) {
        // valoresComuns has just filled these fields, and this layout prints them blank, so the
        // clearing must come after preencherBanco.
        for (const char* stem : {"txtEspecieDocumento", "txtAceite", "txtDataProcessamento", "txtCodigoBaixa"})
            c.set(nome(QString::fromLatin1(stem), r), QString());
        c.set(nome(QStringLiteral("txtParcela"), r), Parcela);
        c.set(nome(QStringLiteral("lblInstrucoes"), r), legendaInstrucoes(*this));
        // The CNPJ follows the name for any correspondent except 707, not just for 637 as in
        // nomeCorrespondente. The number is printed as stored, without a mask, and an empty one
        // leaves the name alone.
        c.set(nome(QStringLiteral("txtNomeCedente"), r),
              Cedente.ContaBancaria.BancoCorrespondente == QLatin1String("707") || Cedente.NumeroCPFCGC.isEmpty()
                  ? nomeCorrespondente(*this, false)
                  : Cedente.Nome.toUpper() + QStringLiteral("      CNPJ: ") + Cedente.NumeroCPFCGC);
    }
    // The delivery receipt shows no CNPJ, so it goes through nomeCorrespondente with false instead
    // of sharing the wording of the slip regions.
    c.set(QStringLiteral("txtNomeCedenteEntrega"), nomeCorrespondente(*this, false));
    c.set(QStringLiteral("txtCedenteRuaNumeroComplementoBairro"), Cedente.Endereco.Rua);
    c.set(QStringLiteral("txtCedenteCEPEstado"), Cedente.Endereco.Complemento);
}
