// The slip's outputs: preview, print, PDF in the temporary folder and page images.

#include <QDir>
#include <QPainter>

#include "billing/slip/cbBoleto.h"
#include "billing/slip/cbCobranca.h"
#include "platform/os/Folders.h"
#include "platform/os/Printers.h"
#include "platform/report/ReportExport.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Makes the first installed printer whose name holds "PDF" the report's printer.
void SelecionarImpressoraPDF(QString& impressora) {
    // Names are tried in the order the system lists them, and upper-casing makes "pdf" match in
    // any case. With no match the argument keeps its value.
    for (const QString& nome : os::Printers::names())
        if (nome.toUpper().contains(QLatin1String("PDF"))) {
            if (impressora != nome)
                impressora = nome;
            return;
        }
}

// Drops the characters that Windows refuses in file names, so a number such as 12/34-5 becomes
// 1234-5.
QString semProibidos(QString s) {
    static const QString proibidos = QStringLiteral("\\/:*?\"<>|");
    s.removeIf([](QChar c) { return proibidos.contains(c); });
    return s;
}

// Only the digits of the date and time reach the name: 05/03/2024 14:07:09 gives 05032024140709.
// At exactly midnight the time is left out and the stamp has eight digits.
QString NomeArquivoPDF(const TcbTitulo& t) {
    const TDateTime agora = Now();
    const TDateTime dia = Date();
    QString texto = FormatDateTime(QStringLiteral("dd/mm/yyyy"), agora);
    if (agora - dia > 0)
        texto += QStringLiteral(" ") + FormatDateTime(QStringLiteral("hh:nn:ss"), agora);
    QString carimbo;
    for (const QChar c : texto)
        if (c.isDigit())
            carimbo += c;
    return QStringLiteral("Tit") + semProibidos(t.NossoNumero) + semProibidos(t.NumeroDocumento) + carimbo +
           QStringLiteral(".pdf");
}

void imprimir(TBoleto& b, const QString& impressora) {
    b.PrinterSettings.PrinterName = impressora;
    b.PrinterSettings.Copies = 1;
    b.Print();
}

}  // namespace

// Picks the slip class by bank code and fills it before handing ownership to the caller. Bank 399
// gets its own class only when CobrancaRegistrada is 0; otherwise it falls through to the general
// slip, like the banks not named here.
std::unique_ptr<TBoleto> TcbTitulo::CriarBoletoPreenchido() {
    const QString codigo = Cedente.ContaBancaria.Banco.Codigo();
    if (codigo == QLatin1String("399") && CobrancaRegistrada == 0) {
        auto b = std::make_unique<TBoletoSemRegistro>();
        PreencherBoletoSemRegistro(*b);
        return b;
    }
    if (codigo == QLatin1String("104")) {
        auto b = std::make_unique<TBoleto104>();
        PreencherBoleto104(*b);
        return b;
    }
    if (codigo == QLatin1String("021")) {
        auto b = std::make_unique<TBoleto021>();
        PreencherBoleto021(*b);
        return b;
    }
    auto b = std::make_unique<TBoleto>();
    PreencherBoleto(*b);
    return b;
}

void TcbTitulo::Visualizar() {
    CriarBoletoPreenchido()->Preview();
}

void TcbTitulo::Imprimir() {
    std::unique_ptr<TBoleto> b = CriarBoletoPreenchido();
    imprimir(*b, ImpressoraBoleto);
}

QString TcbTitulo::GerarPDF(const QString& Operacao, const QString& OrigemGeracao, QStringList& MensagemInstrucao) {
    const QString caminho = os::temporaryFolder() + NomeArquivoPDF(*this);
    std::unique_ptr<TBoleto> b = CriarBoletoPreenchido();
    MensagemInstrucao.clear();
    // The cast gives null when the item is absent or is not a memo, and the list then stays empty.
    if (auto* memo = dynamic_cast<TQRMemo*>(b->FindItem(QStringLiteral("txtInstrucoes"))))
        MensagemInstrucao << memo->Lines;
    if (OrigemGeracao != QLatin1String("A"))
        SelecionarImpressoraPDF(ImpressoraBoleto);
    // Prepare must come first, because the export reads the pages returned by Prepared().
    b->Prepare();
    report::ReportExport::writePdf(b->Prepared(), caminho);
    if (Operacao.startsWith(QLatin1Char('I')))
        imprimir(*b, ImpressoraBoleto);
    else if (Operacao.startsWith(QLatin1Char('V')))
        b->Preview();
    return caminho;
}

QImage TcbTitulo::ImagemBoleto() {
    TBoleto b;
    PreencherBoleto(b);
    b.Prepare();
    // One layout unit per pixel: the page is 794 x 1123.
    const QImage page = report::ReportExport::renderPage(b.Prepared(), 0, 96);
    // Threshold conversion turns each pixel plainly black or white, without a dither pattern that
    // would break up thin lines and bars.
    return page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

QImage TcbTitulo::ImagemFichaCompensacao() {
    const QImage page = ImagemBoleto();
    // For a 794 x 1123 page the result is 794 x 404. The source area, 727 x 403 from point (35,
    // 720), is stretched to fill it.
    QImage out(page.width(), page.height() - 719, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QRectF(0, 0, page.width(), page.height() - 719), page, QRectF(35, 720, 727, page.height() - 720));
    p.end();
    return out.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}
