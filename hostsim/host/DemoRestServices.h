#pragma once

// The REST fakes of billing in the demo: kevra-host starts, on loopback, the webhooks service
// (stock reclassification), the card checkout (HTTPS) and the bank-slip platform's production
// and sandbox (HTTPS), points the demo's console accounts at them, and writes what the module
// reads of them into its settings file: the trusted CA, the platform's four base addresses and
// the software house's credentials (drawn at each start, known to the fake alone).

#include <memory>

#include <QString>

namespace db {
class Connection;
}

namespace hostsim {

class CheckoutSimulator;
class PlugBoletoSimulator;
class WebhooksSimulator;

class DemoRestServices {
public:
    // folder: where the loopback certificates go; settingsFile: the module's settings file.
    DemoRestServices(const QString& folder, const QString& settingsFile);
    ~DemoRestServices();

    // Throws Exception with a clear message on failure.
    void start(db::Connection& connection);

private:
    QString folder_;
    QString settingsFile_;
    std::unique_ptr<WebhooksSimulator> webhooks_;
    std::unique_ptr<CheckoutSimulator> checkout_;
    std::unique_ptr<PlugBoletoSimulator> plugProducao_;
    std::unique_ptr<PlugBoletoSimulator> plugSandbox_;
};

}  // namespace hostsim
