// kevra-slips OUT_DIR: one sample slip per layout (standard with a PIX QR code, bank 104, bank
// 021, bank 399 without registered collection) as PDF and as a PNG of its first page.

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "SlipSamples.h"
#include "billing/slip/cbBoleto.h"
#include "platform/report/ReportExport.h"
#include "platform/rtl/Exception.h"

// Builds a filled slip from each entry of the sample table and exports it twice under the sample's
// name, as PDF and as PNG. The slip is prepared once, and both exports and the page count read
// that prepared result, so Prepare has to come first.
int main(int argc, char** argv) {
    // Chosen before the QGuiApplication exists, because Qt reads the platform name at
    // construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kevra-slips OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    try {
        for (const hostsim::SlipSample& s : hostsim::kSlipSamples) {
            auto titulo = hostsim::slipSampleTitle(s);
            std::unique_ptr<TBoleto> boleto = titulo->CriarBoletoPreenchido();
            boleto->Prepare();
            const QString pdf = out.filePath(QString::fromLatin1(s.nome) + QStringLiteral(".pdf"));
            report::ReportExport::writePdf(boleto->Prepared(), pdf);
            report::ReportExport::writePng(boleto->Prepared(), 0, out.filePath(QString::fromLatin1(s.nome) + ".png"),
                                           150);
            std::printf("%s (%s, %d page(s))\n", qPrintable(pdf), qPrintable(boleto->ClassName()), boleto->PageCount());
        }
    } catch (const Exception& e) {
        // One failing sample ends the run; files already written for earlier samples stay in the
        // folder.
        std::fprintf(stderr, "%s\n", qPrintable(e.Message));
        return 1;
    }
    return 0;
}
