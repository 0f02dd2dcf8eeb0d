/*
 * Runs the PIX simulator and writes the two settings files that lead the module to it. start goes
 * from certificates to simulator to files, since each step needs the result of the one before. The
 * files are written last, so a failure in an earlier step leaves those of the previous run as they
 * were.
 */
#include "DemoPix.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "PixPspSimulator.h"
#include "pki/LoopbackCertificates.h"
#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

// The permissions are narrowed after the file is opened and emptied but before the text goes in,
// because opening an existing file keeps its old mode.
void writePrivate(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("cannot write %1").arg(path));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(text);
}

}  // namespace

DemoPix::DemoPix(const QString& folder, const QString& configFolder) : folder_(folder), configFolder_(configFolder) {}

DemoPix::~DemoPix() = default;

QString DemoPix::baseUrl() const {
    // Empty until start has constructed the simulator.
    return simulator_ ? QString::fromStdString(simulator_->baseUrl()) : QString();
}

void DemoPix::start() {
    if (!QDir().mkpath(folder_))
        throw Exception(QStringLiteral("cannot create %1").arg(folder_));
    QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    LoopbackCertificates::Options options;
    options.rsaKeys = false;
    options.clientCommonName = QStringLiteral("TRANSPORTES DEMO PIX");
    // The mask belongs to the whole process, so it is put back on both the normal and the failing
    // path. With 077, a file requested as 0666 is created as 0600.
    const mode_t previous = ::umask(077);
    LoopbackCertificates certs;
    try {
        certs = LoopbackCertificates::create(folder_, QUuid::createUuid().toString(QUuid::Id128), options);
    } catch (...) {
        ::umask(previous);
        throw;
    }
    ::umask(previous);

    PixPspSimulator::Options o;
    o.serverCert = certs.serverCert.toStdString();
    o.serverKey = certs.serverKey.toStdString();
    o.caCert = certs.caCert.toStdString();
    o.caKey = certs.caKey.toStdString();
    // Id128 gives 32 hexadecimal digits without braces or hyphens; the identifier takes the first
    // 8 and the secret below uses all 32.
    o.clientId = "kevra-demo-" + QUuid::createUuid().toString(QUuid::Id128).left(8).toStdString();
    o.clientSecret = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    simulator_ = std::make_unique<PixPspSimulator>(o);

    const QDir config(configFolder_);
    writePrivate(config.filePath(QStringLiteral("pixPsp.ini")),
                 QByteArray::fromStdString(PixPspSimulator::pspSettings(simulator_->baseUrl(), o.caCert)));
    const QByteArray demo =
        "; Written by kevra-host at each start: the demo company's credentials at the bank's PSP.\n"
        "[PSP341]\nClientID=" +
        QByteArray::fromStdString(o.clientId) + "\nClientSecret=" + QByteArray::fromStdString(o.clientSecret) +
        "\nArqCertificado=" + certs.clientCert.toUtf8() + "\nArqChavePrivada=" + certs.clientKey.toUtf8() +
        "\nChavePIX=123e4567-e12b-12d1-a456-426655440000\nTokenTemporario=" +
        QByteArray::fromStdString(o.temporaryToken) + "\n";
    writePrivate(config.filePath(QStringLiteral("pixDemo.ini")), demo);
}

}  // namespace hostsim
