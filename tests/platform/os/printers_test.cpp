/*
 * Covers named paper forms, the printer list, raw jobs and the spool. The form test needs no
 * printer; the others run against a private CUPS scheduler with a raw queue to a loopback printer
 * and a PDF queue. Jobs are sent through PrinterRawJob and then looked at from the spool, the
 * scheduler's job attributes or the bytes the loopback printer received.
 */
#include <gtest/gtest.h>

#include "../report/CupsServer.h"
#include "platform/rtl/Exception.h"
#include "platform/os/PrinterForm.h"
#include "platform/os/PrinterRawJob.h"
#include "platform/os/PrinterSpool.h"
#include "platform/os/Printers.h"

namespace {

using printtest::LoopbackPrinter;

TEST(PrinterForm, NamedSizesAndTheirCupsMedia)
{
    struct Case {
        const char* name;
        double w, h;
        const char* media;
    };
    // The media name carries only the decimals a size needs: 100 stays "100", while 297.25 keeps
    // both places.
    const Case cases[] = {
        {"Formulário Contínuo", 241.3, 139.7, "Custom.241.3x139.7mm"},
        {"Etiqueta", 100, 50, "Custom.100x50mm"},
        {"Bobina", 80, 297.25, "Custom.80x297.25mm"},
    };
    for (const Case& c : cases) {
        os::PrinterForm::add(os::PrinterForm(c.name, c.w, c.h));
        // Looked up in capitals, so the match must ignore case for accented letters too.
        const auto form = os::PrinterForm::find(QString(c.name).toUpper());
        ASSERT_TRUE(form.has_value()) << c.name;
        EXPECT_EQ(form->cupsMedia(), c.media);
        EXPECT_NEAR(form->pageSize().size(QPageSize::Millimeter).width(), c.w, 0.01);
    }
    os::PrinterForm::add(os::PrinterForm("etiqueta", 102, 51));  // replaces, by name
    EXPECT_EQ(os::PrinterForm::find("Etiqueta")->cupsMedia(), "Custom.102x51mm");
    os::PrinterForm::remove("Etiqueta");
    EXPECT_FALSE(os::PrinterForm::find("Etiqueta").has_value());
    // A form needs a name and a size above zero; either one missing raises on add.
    EXPECT_THROW(os::PrinterForm::add(os::PrinterForm("", 10, 10)), Exception);
    EXPECT_THROW(os::PrinterForm::add(os::PrinterForm("Zero", 0, 10)), Exception);
}

// Each test gets a fresh scheduler and loopback printer, so a queue option set in one test does
// not reach the next. Where the scheduler cannot run, the tests are skipped and not failed.
class PrinterServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cups.available())
            GTEST_SKIP() << "no private CUPS scheduler: " << cups.why().toStdString();
        ASSERT_NE(printer.port(), 0);
        ASSERT_TRUE(cups.addSocketQueue("Matricial", printer.port()));
        ASSERT_TRUE(cups.addPdfQueue("PDF"));
        // Makes PDF the default queue, which the listing test expects.
        ASSERT_TRUE(cups.lpadmin({"-d", "PDF"}));
    }
    printtest::CupsServer cups;
    LoopbackPrinter printer;
};

TEST_F(PrinterServerTest, ListsInstalledPrintersAndTheDefault)
{
    EXPECT_EQ(os::Printers::names(), QStringList({"Matricial", "PDF"}));
    EXPECT_EQ(os::Printers::defaultPrinter(), "PDF");
    EXPECT_TRUE(os::Printers::exists("pdf"));
    EXPECT_FALSE(os::Printers::exists("Laser"));
}

TEST_F(PrinterServerTest, RawJobReachesTheDeviceUnchangedAndLeavesTheSpool)
{
    // Expanded and condensed print codes and accented text as the printer takes them.
    const QByteArray data = QByteArray("\x1b@\x0e") + "Expedicao - Romaneio: 12\r\n" + "\x0f" +
                            QByteArray("Cidade: S\xc3\xa3o Paulo\r\n") + "\x0c";
    const int id = os::PrinterRawJob::print("Matricial", "Romaneio 12", data);
    EXPECT_GT(id, 0);
    // The wait comes first because printing hands the job to the scheduler, and the bytes are
    // compared only once the queue has drained.
    EXPECT_TRUE(os::PrinterSpool::waitUntilEmpty("Matricial", 15000));
    EXPECT_TRUE(os::PrinterSpool::jobs("Matricial").isEmpty());
    EXPECT_EQ(printer.received(), data) << cups.log().toStdString();
}

TEST_F(PrinterServerTest, SpoolShowsHeldJobsUntilReleasedAndWaitingTimesOut)
{
    // New jobs on this queue are now held without end, so the job is sure to be in the spool when
    // it is listed.
    ASSERT_TRUE(cups.lpadmin({"-p", "Matricial", "-o", "job-hold-until-default=indefinite"}));
    const int id = os::PrinterRawJob::print("Matricial", "Retido", "x");
    const QList<os::PrintJobInfo> jobs = os::PrinterSpool::jobs("Matricial");
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].id, id);
    EXPECT_EQ(jobs[0].title, "Retido");
    // The held job cannot finish, so the wait has to give up at its limit and return false.
    EXPECT_FALSE(os::PrinterSpool::waitUntilEmpty("Matricial", 300));
}

TEST_F(PrinterServerTest, RawJobToAnUnknownPrinterRaises)
{
    // No queue has this name, so the call must raise and not return a job id.
    EXPECT_THROW(os::PrinterRawJob::print("Inexistente", "x", "x"), EInOutError);
}

TEST_F(PrinterServerTest, RawJobOnAFormAsksThePrinterForItsMedia)
{
    // Held jobs stay in the spool with the attributes they were created with.
    for (const char* queue : {"Matricial", "PDF"})
        ASSERT_TRUE(cups.lpadmin({"-p", queue, "-o", "job-hold-until-default=indefinite"}));
    os::PrinterForm::add(os::PrinterForm("Formulário Contínuo", 241.3, 139.7));
    os::PrinterForm::add(os::PrinterForm("Folha A4", 210, 297));
    os::PrinterForm::add(os::PrinterForm("A4 Deitada", 297, 210));
    os::PrinterForm::add(os::PrinterForm("Carta", 215.9, 279.4));
    struct Case {
        const char* printer;
        const char* form;
        const char* media;
    };
    // With the PDF queue a form that fits a listed size goes out under the standard name: 297 x
    // 210 is A4 turned, so it gets the same media as the upright sheet. An empty form name asks
    // for no media, and the attribute reads back empty.
    const Case cases[] = {
        // A raw queue lists no sizes: every form goes as its custom size.
        {"Matricial", "Formulário Contínuo", "Custom.241.3x139.7mm"},
        {"Matricial", "Folha A4", "Custom.210x297mm"},
        // The PDF queue's driver lists the standard sizes, either way round.
        {"PDF", "Formulário Contínuo", "Custom.241.3x139.7mm"},
        {"PDF", "folha a4", "iso_a4_210x297mm"},
        {"PDF", "A4 Deitada", "iso_a4_210x297mm"},
        {"PDF", "Carta", "na_letter_8.5x11in"},
        {"PDF", "", ""},
    };
    for (const Case& c : cases) {
        const int id = os::PrinterRawJob::print(c.printer, "Nota", "x", c.form);
        EXPECT_EQ(printtest::CupsServer::jobAttribute(id, "media"), c.media) << c.printer << " " << c.form;
    }
    // Forms are kept outside the fixture, so they would otherwise remain for later tests.
    for (const char* form : {"Formulário Contínuo", "Folha A4", "A4 Deitada", "Carta"})
        os::PrinterForm::remove(form);
}

TEST_F(PrinterServerTest, RawJobOnAnUnknownFormRaisesNamingItAndCreatesNoJob)
{
    ASSERT_TRUE(cups.lpadmin({"-p", "Matricial", "-o", "job-hold-until-default=indefinite"}));
    try {
        os::PrinterRawJob::print("Matricial", "Nota", "x", "Bobina 57mm");
        ADD_FAILURE() << "printed on a form that does not exist";
    } catch (const EArgumentException& e) {
        EXPECT_EQ(e.Message, "Formulário não encontrado: Bobina 57mm");
    }
    // The queue holds its jobs, so one created before the form was looked up would still be listed
    // here.
    EXPECT_TRUE(os::PrinterSpool::jobs("Matricial").isEmpty());
}

}  // namespace
