#pragma once

// The bank's PIX services of the demo: kevra-host starts the PIX PSP simulator on a free loopback
// port beside the tax authority and writes what the module and the demo entries read:
// - "pixPsp.ini" in the host program's folder: the bank PSP's three base addresses (all the
//   simulator) and the trust root of its loopback certificate;
// - "pixDemo.ini" beside it (readable by its owner only): the demo company's PSP credentials,
//   a client id, a secret drawn at each start and the client certificate and key files that
//   the production token service and PIX API ask for, and the temporary token the bank hands
//   out for a first certificate request.
// The certificates live in a folder beside the database and are made at each start.

#include <memory>

#include <QString>

namespace hostsim {

class PixPspSimulator;

class DemoPix {
public:
    DemoPix(const QString& folder, const QString& configFolder);
    ~DemoPix();
    // Throws Exception with a clear message on failure.
    void start();
    QString baseUrl() const;

private:
    QString folder_, configFolder_;
    std::unique_ptr<PixPspSimulator> simulator_;
};

}  // namespace hostsim
