#pragma once

// The NF-e and NFC-e component tests' fixture: the authority on loopback over mutual TLS for the
// whole suite, and a component of the kind under test set up from the configuration text the
// simulator writes, with the company's CNPJ, state and A1 certificate.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "FiscalTestSupport.h"
#include "LoopbackCertificates.h"
#include "NfeAuthoritySimulator.h"
#include "platform/fiscal/TspdNFe.h"

namespace fiscaltest {

inline const QString kNfePassword = QStringLiteral("s3nh@-A1");

template <class Component>
class NfeComponentFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kNfePassword);
        simulator = new hostsim::NfeAuthoritySimulator({certs.serverCert, certs.serverKey, certs.caCert, nfeSchemas()});
        // The notes of the fixtures were issued in May 2024: the authority takes them that month.
        simulator->setClock(QDateTime::fromString(QStringLiteral("2024-05-07T12:00:00-03:00"), Qt::ISODate));
        simulator->start();
    }
    static void TearDownTestSuite() {
        delete simulator;
        delete dir;
    }

    void configure(const QString& fileName, const QString& configuration) {
        const QString path = dir->filePath(fileName);
        writeText(path, configuration);
        component.LoadConfig(path);
        component.CNPJ = QStringLiteral("11222333000181");
        component.UF = QStringLiteral("PR");
        component.CaminhoCertificado = certs.clientPkcs12;
        component.SenhaCertificado = kNfePassword;
    }
    QString xmlFolder() const { return dir->filePath(QStringLiteral("xml")); }
    QString signedBatch(const QString& tx2) {
        return component.AssinarNota(
            component.ConverterLoteParaXml(tx2, lkTXTDataSet, QStringLiteral("pl_010b"), false));
    }
    QString fileOf(const QString& key, const char* suffix) const {
        return readText(QDir(component.DiretorioXmlDestinatario).filePath(key + QLatin1String(suffix)));
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    static inline hostsim::NfeAuthoritySimulator* simulator = nullptr;
    Component component;
};

}  // namespace fiscaltest
