#pragma once

// The bank's PIX services on loopback for the PIX tests: certificates made once per process,
// a simulator per test, and the settings that point the bank's PSP at it.

#include <map>
#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "billing/pix/PixBridge.h"
#include "PixPspSimulator.h"
#include "pki/LoopbackCertificates.h"
#include "platform/os/Folders.h"

namespace pixtest {

// A scripted answer of the PSP: its status and body, the other fields as the simulator sets them.
inline hostsim::PixPspSimulator::Reply resposta(int status, std::string body) {
    hostsim::PixPspSimulator::Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

inline const hostsim::LoopbackCertificates& certificados() {
    static QTemporaryDir dir;
    static const hostsim::LoopbackCertificates certs = [] {
        hostsim::LoopbackCertificates::Options options;
        options.rsaKeys = false;
        options.clientCommonName = QStringLiteral("TRANSPORTES KEVRA LTDA");
        return hostsim::LoopbackCertificates::create(dir.path(), QStringLiteral("senha"), options);
    }();
    return certs;
}

// A simulator whose addresses the PSP finds in "pixPsp.ini" of the host program's folder.
struct Psp {
    std::unique_ptr<hostsim::PixPspSimulator> sim;

    explicit Psp(int tokenSeconds = 300) {
        const auto& c = certificados();
        hostsim::PixPspSimulator::Options o;
        o.serverCert = c.serverCert.toStdString();
        o.serverKey = c.serverKey.toStdString();
        o.caCert = c.caCert.toStdString();
        o.caKey = c.caKey.toStdString();
        o.tokenSeconds = tokenSeconds;
        sim = std::make_unique<hostsim::PixPspSimulator>(o);
        QFile ini(QDir(os::hostProgramFolder()).filePath(QStringLiteral("pixPsp.ini")));
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write(hostsim::PixPspSimulator::pspSettings(sim->baseUrl(), c.caCert.toStdString()).c_str());
    }
    ~Psp() { QFile::remove(QDir(os::hostProgramFolder()).filePath(QStringLiteral("pixPsp.ini"))); }

    // Settings of a slip of bank 341 in production.
    static TConfiguracaoPix configuracao(int ambiente = 1) {
        TConfiguracaoPix c;
        c.ChavePIX = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
        c.RecebedorNome = QStringLiteral("Transportes Kevra Ltda");
        c.RecebedorCEP = QStringLiteral("01310-100");
        c.RecebedorCidade = QStringLiteral("São Paulo");
        c.RecebedorUF = QStringLiteral("SP");
        c.Ambiente = ambiente;
        c.TimeOut = 5000;
        c.CodigoBanco = 341;
        c.ClientID = QStringLiteral("kevra-pix-cliente");
        c.ClientSecret = QStringLiteral("segredo-de-teste");
        c.ArqCertificado = certificados().clientCert;
        c.ArqChavePrivada = certificados().clientKey;
        return c;
    }
};

// The fields of a BR Code payload (id -> value), read by the EMV rules; nested templates are
// kept as their raw value.
inline std::map<QString, QString> campos(const QString& payload) {
    std::map<QString, QString> out;
    int i = 0;
    while (i + 4 <= payload.size()) {
        const QString id = payload.mid(i, 2);
        const int n = payload.mid(i + 2, 2).toInt();
        out[id] = payload.mid(i + 4, n);
        i += 4 + n;
    }
    return out;
}

}  // namespace pixtest
