// kevra-gallery DIR: every form and dialog of the module, opened on the demo data (company 1, in
// Portuguese), saved as PNG pictures in DIR at the size it opens with and maximised. Runs
// offscreen unless a platform is asked for; what the layout check finds is listed on stderr.

#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "platform/rtl/Exception.h"
#include "GalleryPictures.h"
#include "HostDb.h"
#include "LayoutCheck.h"
#include "ScreenGallery.h"
#include "platform/vcl/TApplication.h"

// Walks the gallery's list of screens and writes the windows each tour hands over as PNG pictures.
// One demo database session is prepared first and shared by the whole walk. Every chosen screen
// gets its own Tour, whose callback photographs a window at both sizes and lists its layout
// faults, while the screen's show function runs inside Application->Run. The exit status is 2 for
// a wrong command line, 1 when the folder, a picture or a screen failed, and 0 otherwise.
int main(int argc, char** argv) {
    // Has to be set before the QApplication is constructed, since that is when Qt loads its
    // platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves every screen of the module, on the demo data, as PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("Folder the pictures go to (created when missing)."));
    const QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Only the screens whose name contains TEXT."),
                                  QStringLiteral("TEXT"));
    parser.addOption(only);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "kevra-gallery: give the folder for the pictures\n");
        return 2;
    }
    const QDir dir(parser.positionalArguments().first());
    if (!QDir().mkpath(dir.absolutePath())) {
        std::fprintf(stderr, "kevra-gallery: cannot create %s\n", qPrintable(dir.absolutePath()));
        return 1;
    }

    hostsim::HostDb db;
    hostsim::gallery::prepareSession(db);
    int saved = 0, failed = 0;
    for (const hostsim::gallery::Screen& screen : hostsim::gallery::screens()) {
        // The match is case-sensitive; without the option all screens are taken.
        if (parser.isSet(only) && !screen.name.contains(parser.value(only)))
            continue;
        hostsim::gallery::Tour tour(db, [&](const QString& name, QWidget* window) {
            hostsim::gallery::atBothSizes(window, [&](const QString& suffix) {
                const QString file = dir.filePath(name + suffix + QStringLiteral(".png"));
                if (hostsim::gallery::savePicture(window, file)) {
                    ++saved;
                    std::printf("%s\n", qPrintable(file));
                } else {
                    ++failed;
                    std::fprintf(stderr, "kevra-gallery: could not write %s\n", qPrintable(file));
                }
                // Layout faults are only listed. They leave the failure count alone, so a run with
                // faults can still exit with 0.
                for (const QString& fault : hostsim::gallery::layoutFaults(name + suffix, window))
                    std::fprintf(stderr, "  %s\n", qPrintable(fault));
            });
        });
        Application->OnException = [&](TObject*, const Exception& e) {
            std::fprintf(stderr, "kevra-gallery: %s: %s\n", qPrintable(screen.name), qPrintable(e.Message));
        };
        // A false answer adds one failure for the screen, on top of pictures that could not be
        // written.
        if (!Application->Run(nullptr, [&] { screen.show(tour); }))
            ++failed;
        // The handler refers to this iteration's screen, so it is removed before the loop moves
        // on.
        Application->OnException = nullptr;
        for (const QString& m : tour.messages)
            std::fprintf(stderr, "  %s: %s\n", qPrintable(screen.name), qPrintable(m));
    }
    std::printf("%d pictures in %s\n", saved, qPrintable(dir.absolutePath()));
    return failed == 0 ? 0 : 1;
}
