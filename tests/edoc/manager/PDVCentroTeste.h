/*
 * Builds what a test of the point-of-sale centre runs against and takes it down again.
 * Certificates are made once for a suite, while each test gets its own host database, session,
 * loopback service and form. SetUp starts the service before it writes the parameters and creates
 * the form, since the port is known only once the service runs. Tests send with enviar and read
 * the outcome from the coupon's row, the tape or the requests the service received.
 * validoNoEsquemaNFe stands apart from the fixture and hands an XML text to xmllint.
 */
#pragma once

// A centre of either kind on the point of sale of a company, the host's point-of-sale session
// registered beside "Data_Base" as the host registers it, and the document manager on loopback
// signing with the issuer's certificate. Shared by both centres' suites.

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include "DocumentManagerPDV.h"
#include "DocumentManagerSimulator.h"
#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "edoc/common/U_eDoc_PDV.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TDatabase.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TRichEdit.h"

namespace pdvteste {

// The XML against the NF-e layout's schema file (the authorised document by default).
inline bool validoNoEsquemaNFe(const QString& xml, const QString& pasta, QString& saida,
                               const QString& esquema = QStringLiteral("procNFe_v4.00.xsd")) {
    // The name is fixed, so a second call with the same folder overwrites the first call's
    // document.
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("cupom.xml"));
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    f.write(xml.toUtf8());
    f.close();
    QProcess lint;
    // xmllint writes its validation messages to standard error; merging the channels brings them
    // into saida for the failing test to print.
    lint.setProcessChannelMode(QProcess::MergedChannels);
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                           QStringLiteral(KEVRA_SCHEMAS_DIR "/nfe-4.00/") + esquema, arquivo});
    lint.waitForFinished(30000);
    saida = QString::fromUtf8(lint.readAll());
    return lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

// The host's point-of-sale session: a second connection to the host's database, registered
// under the name the centres look for.
class SessaoPDV {
public:
    explicit SessaoPDV(hostsim::HostDb& db) {
        conexao_ = db::SqliteConnection::open(db.uri());
        nome_ = conexao_->connectionName().toUtf8();
        handle_.magic = KEVRA_DB_HANDLE_MAGIC;
        handle_.version = KEVRA_DB_HANDLE_VERSION;
        // The handle keeps a bare pointer into nome_, so nome_ is a member and must not change
        // while the handle is in use.
        handle_.connectionName = nome_.constData();
        handle_.sessionName = "Default";
        database_ = std::make_unique<TDatabase>();
        database_->DatabaseName = NomeConexaoPDV();
        database_->SetHandle(&handle_);
    }
    ~SessaoPDV() {
        // The database goes before the connection that its handle names.
        database_.reset();
        conexao_.reset();
    }
    TDatabase& database() { return *database_; }

private:
    std::unique_ptr<db::SqliteConnection> conexao_;
    QByteArray nome_;
    KevraDbHandle handle_{};
    std::unique_ptr<TDatabase> database_;
};

// Given both to the simulator's options and to EDOC_SENHA, so the two ends agree.
inline const QString kSenha = QStringLiteral("pdv&Mgr#1");
inline const QString kSenhaCertificado = QStringLiteral("pdv-A1");

// The centre (TF_eDoc or TF_eDoc_Nativo) set up for company 1's terminal 8401.
template <class Centro>
class CentroPDV : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder has to last as long as the suite, because every test's simulator is given the
        // certificate made in it. It is not the per-test folder named pasta.
        pasta_ = new QTemporaryDir;
        certs_ = hostsim::LoopbackCertificates::create(pasta_->path(), kSenhaCertificado);
    }
    static void TearDownTestSuite() { delete pasta_; }

    void SetUp() override {
        hostsim::DocumentManagerSimulator::Options o;
        o.senha = kSenha;
        o.certificado = certs_.clientPkcs12;
        o.senhaCertificado = kSenhaCertificado;
        o.arquivoLog = pasta.filePath(QStringLiteral("manager.log"));
        servico = std::make_unique<hostsim::DocumentManagerSimulator>(o);
        const int porta = servico->start();
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        // There is no WHERE, so the parameters of every company point to this test's simulator.
        db.exec(QStringLiteral("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_PORTA = :porta, EDOC_SENHA = :senha"),
                {db::Param{QStringLiteral("porta"), db::FieldType::String, db::ParamDirection::Input,
                           QString::number(porta)},
                 db::Param{QStringLiteral("senha"), db::FieldType::String, db::ParamDirection::Input, kSenha}});
        form = TForm::Create<Centro>(Application);
        // The guard turns null if a test destroys the form itself, and TearDown then does not free
        // it again.
        guarda = form;
        tape = new TRichEdit(form);
        fita = std::make_unique<TFitaCupom>(tape);
        form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8401, oePDV);
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        // fita works on the tape, which was created with the form as its owner, so it is dropped
        // before the form is freed.
        fita.reset();
        if (guarda)
            guarda->Free();
    }

    // The column name is spliced into the SQL as it stands, so an expression over the coupon's row
    // works too.
    QVariant cupom(const char* coluna, int id) {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = %2").arg(QLatin1String(coluna)).arg(id));
    }
    QString fitaTexto() const { return tape->Lines().join('\n'); }
    // One "method path" entry per request, in the order the service lists them. The path loses its
    // first segment: POST on /a/b/c becomes "POST b/c".
    QStringList caminhos() const {
        QStringList saida;
        for (const auto& r : servico->requisicoes())
            saida << r.metodo + QLatin1Char(' ') + r.caminho.section(QLatin1Char('/'), 2);
        return saida;
    }
    TFormaEmissao normal() const {
        TFormaEmissao f;
        f.codigo = 1;
        f.descricao = QStringLiteral("Normal");
        return f;
    }
    bool enviar(int id) { return form->pdv->EnviarNFCe(id, fita.get(), normal(), teNFCE); }

    QTemporaryDir pasta;
    std::unique_ptr<hostsim::DocumentManagerSimulator> servico;
    hostsim::HostDb db;
    // Built from db, so it must stay declared after it: members are initialised in declaration
    // order and destroyed in reverse.
    SessaoPDV sessao{db};
    Centro* form = nullptr;
    QPointer<Centro> guarda;
    TRichEdit* tape = nullptr;
    std::unique_ptr<TFitaCupom> fita;

    // One folder and one set of certificates for each Centro type, since statics of a template
    // belong to its instantiation.
    static inline QTemporaryDir* pasta_ = nullptr;
    static inline hostsim::LoopbackCertificates certs_;
};

}  // namespace pdvteste
