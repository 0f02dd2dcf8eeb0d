#pragma once

// What the NF-e centre tests share: the demo host, a fresh authority over mutual TLS for each
// test and a native centre whose NF-e component holds the company's certificate, as the factory
// sets it up.

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "NfeAuthoritySimulator.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"

namespace nfeteste {

inline const QString kSenha = QStringLiteral("s3nh@-A1");

class CentroNFe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kSenha);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        simulador = std::make_unique<hostsim::NfeAuthoritySimulator>(hostsim::NfeAuthoritySimulator::Options{
            certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_SCHEMAS_DIR "/nfe-4.00/")});
        simulador->start();
        xml = std::make_unique<QTemporaryDir>();
        QFile f(configuracao());
        f.open(QIODevice::WriteOnly);
        f.write(hostsim::NfeAuthoritySimulator::componentConfiguration(
                    simulador->baseUrl(), xml->filePath(QStringLiteral("xml")), certs.caCert,
                    {QStringLiteral("PR"), QStringLiteral("SC")})
                    .toUtf8());
        f.close();
        novoCentro();
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
    }

    QString configuracao() const { return xml->filePath(QStringLiteral("nfeConfig.ini")); }
    // A new centre, as the factory hands one out for each opening.
    void novoCentro() { novoCentroDe<TF_eDoc_Nativo>(); }
    // A centre of a test's own class, set up the same way.
    template <class C>
    C* novoCentroDe() {
        C* c = TForm::Create<C>(Application);
        form = c;
        guarda = form;
        configurarCentro();
        return c;
    }
    void configurarCentro() {
        form->spdNFe->LoadConfig(configuracao());
        form->spdNFe->CNPJ = QStringLiteral("11222333000181");
        form->spdNFe->UF = QStringLiteral("PR");
        form->spdNFe->CaminhoCertificado = certs.clientPkcs12;
        form->spdNFe->SenhaCertificado = kSenha;
        form->FIntervaloConsultaSefaz = 10;
        form->definirEsperaRecibo(10);
        form->caixaModo.lblAmbiente->setCaption(QStringLiteral("Homologação"));
    }
    // The notes' rows, in id order: a selection to send, or what the send and its replies left.
    std::unique_ptr<TQuery> notas(const QString& ids) {
        auto q = NovaConsulta(
            {QStringLiteral("select ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CHAVE_ACESSO, SITUACAO, NUMERO_RECIBO, "
                            "FORMA_EMISSAO, ARQUIVO_NFE from KEVRA_NFE.NOTA_FISCAL where "
                            "ID_NOTA_FISCAL in (%1) order by ID_NOTA_FISCAL")
                 .arg(ids)});
        q->Open();
        return q;
    }
    QString progresso() { return form->RichProgresso->Lines().join(QLatin1Char('\n')); }
    QVariant coluna(const char* nome, int id) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %2")
                             .arg(QLatin1String(nome))
                             .arg(id));
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    std::unique_ptr<hostsim::NfeAuthoritySimulator> simulador;
    hostsim::HostDb db;
    std::unique_ptr<QTemporaryDir> xml;
    TF_eDoc_Nativo* form = nullptr;
    QPointer<TF_eDoc_Nativo> guarda;
};

// The spool and the desktop of a test: an "lp" and an "xdg-open" of its own at the front of
// PATH copy the file they are given into impressos(); PATH comes back when it goes.
class SpoolDeTeste {
public:
    SpoolDeTeste() : path_(qgetenv("PATH")) {
        QDir(bin_.path()).mkpath(QStringLiteral("impressos"));
        for (const char* nome : {"lp", "xdg-open"}) {
            QFile f(QDir(bin_.path()).filePath(QString::fromLatin1(nome)));
            f.open(QIODevice::WriteOnly);
            f.write(QStringLiteral("#!/bin/sh\nfor a; do f=\"$a\"; done\ncp \"$f\" '%1/'\n")
                        .arg(impressos().path())
                        .toUtf8());
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", (bin_.path() + QLatin1Char(':')).toLocal8Bit() + path_);
    }
    ~SpoolDeTeste() { qputenv("PATH", path_); }
    SpoolDeTeste(const SpoolDeTeste&) = delete;
    SpoolDeTeste& operator=(const SpoolDeTeste&) = delete;

    QDir impressos() const { return QDir(QDir(bin_.path()).filePath(QStringLiteral("impressos"))); }

private:
    QTemporaryDir bin_;
    QByteArray path_;
};

}  // namespace nfeteste
