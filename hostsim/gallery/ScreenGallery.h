#pragma once

// Every form and dialog of the module, each opened on the demo data as a user reaches it. The
// gallery program saves them as pictures and the layout test checks them: a new screen is added
// to this one list and both see it.

#include <functional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/vcl/UserScript.h"

class QWidget;
class TForm;

namespace hostsim {

class HostDb;

namespace gallery {

// Called for each window the tour reaches, under the name its picture takes.
using Visit = std::function<void(const QString& name, QWidget* window)>;

// The stand-in for the user while a screen is toured: a form shown modally is visited (or
// handed to the step the screen set for it) and then cancelled; a message is answered "No"
// (or "OK" when that is all it offers); file and folder choices are cancelled.
class Tour : public vcl::UserScript {
public:
    Tour(HostDb& db, Visit visit);
    ~Tour() override;

    HostDb& db;
    void visit(const QString& name, QWidget* window) { visit_(name, window); }

    // What to do with the next form of this class shown modally (it is cancelled afterwards
    // unless the step closed it).
    void onModal(const QString& className, std::function<void(TForm*)> step);

    // The messages shown so far (kind, title and text).
    QStringList messages;

    vcl::DialogAnswer answerDialog(const vcl::DialogRequest& request) override;
    void driveModal(TForm* form) override;
    void modalLeftOpen(TForm*) override {}

private:
    Visit visit_;
    QHash<QString, QList<std::function<void(TForm*)>>> steps_;
    vcl::UserScript* previous_ = nullptr;
};

struct Screen {
    QString name;
    // Opens the screen (and what it leads to) on the demo data, visiting each window.
    std::function<void(Tour&)> show;
};

// The module's screens, in the order a user meets them.
const QList<Screen>& screens();

// The session a screen is toured in: the demo user in company 1, in Portuguese.
void prepareSession(HostDb& db);

}  // namespace gallery
}  // namespace hostsim
