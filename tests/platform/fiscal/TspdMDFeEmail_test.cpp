#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "FakeSmtpServer.h"
#include "FiscalTestSupport.h"
#include "LoopbackCertificates.h"
#include "platform/fiscal/SmtpClient.h"
#include "platform/fiscal/TspdMDFe.h"

using namespace fiscaltest;

namespace {

const std::string kEmailKey = "41240511222333000181580010000047111000012070";
const QString kMailPassword = QStringLiteral("s3nh@-do-e-mail");

// One set of test certificates for the whole file (elliptic-curve keys: only TLS is tested here).
const hostsim::LoopbackCertificates& certs()
{
    // Declared before the certificates so that it is built first and destroyed last: the paths
    // handed out by certs stay valid until the program ends.
    static QTemporaryDir dir;
    static const hostsim::LoopbackCertificates made = [] {
        hostsim::LoopbackCertificates::Options options;
        options.rsaKeys = false;
        return hostsim::LoopbackCertificates::create(dir.path(), QStringLiteral("x"), options);
    }();
    return made;
}

// A server that offers STARTTLS with a certificate of the test CA.
struct TlsSmtpServer : FakeSmtpServer {
    explicit TlsSmtpServer(bool rejectLogin = false)
        : FakeSmtpServer(rejectLogin, certs().serverCert.toStdString(), certs().serverKey.toStdString())
    {
    }
};

// Takes the port of a server that already exists. The ini file is rewritten on each call with the
// same content, so tests can share its directory in whatever order they run.
void prepare(TspdMDFe& mdfe, int port)
{
    // The component's configuration trusts the test CA.
    static QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("mdfeConfig.ini"));
    writeText(ini, QStringLiteral("[MDFe]\nCertificadosConfiaveis=%1\nTimeoutConexao=3000\nTimeout=5000\n").arg(certs().caCert));
    mdfe.LoadConfig(ini);
    // What the centre sets before each e-mail.
    mdfe.EmailSettings.ServidorSmtp = QStringLiteral("127.0.0.1");
    mdfe.EmailSettings.Porta = port;
    mdfe.EmailSettings.EmailRemetente = QStringLiteral("mdfe@exemplo.com.br");
    mdfe.EmailSettings.Usuario = QStringLiteral("mdfe@exemplo.com.br");
    mdfe.EmailSettings.Senha = kMailPassword;
    mdfe.EmailSettings.EmailDestinatario = QStringLiteral("cliente@destino.com.br; outro@destino.com.br");
    mdfe.EmailSettings.CC = QString();
    mdfe.EmailSettings.CCo = QStringLiteral("auditoria@exemplo.com.br");
    mdfe.EmailSettings.Assunto = QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais");
    mdfe.EmailSettings.Mensagem = QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais");
}

// After a refused send: the server saw neither the login nor a recipient.
void expectNothingSent(FakeSmtpServer& server)
{
    server.finish();
    EXPECT_TRUE(server.auth.empty()) << server.auth;
    // An empty recipient list shows that the client gave up before naming the addressees, not
    // merely before the message body.
    EXPECT_TRUE(server.recipients.empty());
    EXPECT_TRUE(server.message.empty());
}

// The order of the members matters: dir must precede xml and pdf, whose initialisers build their
// paths from it. The two files are deleted with the directory when the object goes out of scope.
struct Files {
    QTemporaryDir dir;
    QString xml = dir.filePath(QString::fromStdString(kEmailKey) + QStringLiteral(".xml"));
    QString pdf = dir.filePath(QString::fromStdString(kEmailKey) + QStringLiteral(".pdf"));
    Files()
    {
        writeText(xml, QStringLiteral("<mdfeProc versao=\"3.00\"/>"));
        writeText(pdf, QStringLiteral("%PDF-1.4\n%%EOF\n"));
    }
};

} // namespace

TEST(TspdMDFeEmail, SendsTheXmlAndTheDamdfeToEveryRecipient)
{
    Files files;
    TlsSmtpServer server;
    TspdMDFe mdfe;
    prepare(mdfe, server.port());
    mdfe.EnviaEmailXMLMDFe(files.xml, files.pdf, mdfe.EmailSettings.EmailDestinatario);
    server.finish();

    EXPECT_TRUE(server.tls);
    EXPECT_EQ(server.mailFrom, "<mdfe@exemplo.com.br>");
    EXPECT_EQ(server.recipients, (std::vector<std::string>{"<cliente@destino.com.br>", "<outro@destino.com.br>",
                                                           "<auditoria@exemplo.com.br>"}));
    const std::string& m = server.message;
    // The first blank line ends the headers. Cutting there keeps text in the body or an attachment
    // from satisfying the header checks below.
    const std::string headers = m.substr(0, m.find("\r\n\r\n"));
    EXPECT_NE(headers.find("To: <cliente@destino.com.br>, <outro@destino.com.br>"), std::string::npos) << headers;
    // The blind copy receives the message without appearing in it.
    EXPECT_EQ(m.find("auditoria"), std::string::npos);
    EXPECT_NE(headers.find("Subject: =?UTF-8?B?"
                           + QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais").toUtf8().toBase64().toStdString()),
              std::string::npos)
        << headers;
    EXPECT_NE(m.find("filename=\"" + kEmailKey + ".xml\""), std::string::npos) << m;
    EXPECT_NE(m.find("filename=\"" + kEmailKey + ".pdf\""), std::string::npos) << m;
    // The 25 bytes of the XML become 36 base64 characters, short enough to stay on one line of the
    // encoded attachment, so a plain substring search finds them.
    EXPECT_NE(m.find(QByteArray("<mdfeProc versao=\"3.00\"/>").toBase64().toStdString()), std::string::npos);
    // Logged in with the account of the settings.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(server.auth.substr(server.auth.rfind(' ') + 1))),
              QByteArray("\0mdfe@exemplo.com.br\0", 21) + kMailPassword.toUtf8());
}

// Each row of the table switches on one fault and leaves the rest working, so the expected text
// can only come from that fault. Messages are matched by a fragment, which leaves room for further
// detail around it.
TEST(TspdMDFeEmail, FailuresNameTheCauseAndNeverThePassword)
{
    Files files;
    struct Case {
        const char* what;
        bool rejectLogin;
        bool closedPort;
        bool missingPdf;
        const char* message;
    };
    const Case cases[] = {
        {"login refused", true, false, false, "Usuário ou senha do e-mail recusados"},
        {"nobody listening", false, true, false, "Não foi possível conectar ao servidor de e-mail"},
        {"missing attachment", false, false, true, "Anexo do e-mail não encontrado"},
    };
    for (const Case& c : cases) {
        TlsSmtpServer server(c.rejectLogin);
        TspdMDFe mdfe;
        int port = server.port();
        // The second server exists only to obtain a port number. It is destroyed at the closing
        // brace, before the send, so nobody listens on that port any more.
        if (c.closedPort) {
            TlsSmtpServer gone;
            port = gone.port();
        }
        prepare(mdfe, port);
        try {
            mdfe.EnviaEmailXMLMDFe(files.xml, c.missingPdf ? files.dir.filePath(QStringLiteral("nao-existe.pdf")) : files.pdf,
                                   QStringLiteral("cliente@destino.com.br"));
            // Reached only when the send returns normally, which for these cases is the failure.
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << c.what << ": " << e.Message.toStdString();
            EXPECT_FALSE(e.Message.contains(kMailPassword)) << c.what;
        }
    }
}

// Drives the client without the component, so the settings, including the CA file, are given
// directly instead of through an ini file.
TEST(SmtpClient, SwitchesToTlsWhenTheServerOffersIt)
{
    Files files;
    fiscal::MailMessage message;
    message.from = QStringLiteral("mdfe@exemplo.com.br");
    message.to = QStringList{QStringLiteral("cliente@destino.com.br")};
    message.subject = QStringLiteral("MDF-e");
    message.text = QStringLiteral("Segue em anexo");
    message.attachments = QStringList{files.xml};

    TlsSmtpServer server;
    fiscal::SmtpSettings settings;
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    settings.user = QStringLiteral("mdfe@exemplo.com.br");
    settings.password = kMailPassword;
    settings.caBundleFile = certs().caCert;
    fiscal::SmtpClient(settings).send(message);
    server.finish();
    EXPECT_TRUE(server.tls);
    EXPECT_EQ(server.recipients, std::vector<std::string>{"<cliente@destino.com.br>"});
    EXPECT_NE(server.message.find("filename=\"" + kEmailKey + ".xml\""), std::string::npos);

    // A server whose certificate is not trusted gets nothing, not even in the clear.
    TlsSmtpServer untrusted;
    settings.port = untrusted.port();
    // The client certificate did not issue the server's, so the check of the server's certificate
    // fails although STARTTLS is offered. The client must then stop instead of carrying on
    // unencrypted.
    settings.caBundleFile = certs().clientCert;
    try {
        fiscal::SmtpClient(settings).send(message);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_FALSE(e.Message.contains(kMailPassword));
    }
    expectNothingSent(untrusted);
}

TEST(TspdMDFeEmail, ALoginIsNeverSentToAServerWithoutTls)
{
    Files files;
    // Built without a certificate, unlike TlsSmtpServer, so it offers no STARTTLS. The user and
    // password set by prepare are what make the send fail here; the next test clears them and
    // succeeds on the same kind of server.
    FakeSmtpServer plain;
    TspdMDFe mdfe;
    prepare(mdfe, plain.port());
    try {
        mdfe.EnviaEmailXMLMDFe(files.xml, files.pdf, QStringLiteral("cliente@destino.com.br"));
        ADD_FAILURE() << "sent over a plain connection";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("não oferece conexão segura (STARTTLS); a senha não foi enviada")))
            << e.Message.toStdString();
        EXPECT_FALSE(e.Message.contains(kMailPassword));
    }
    expectNothingSent(plain);
}

TEST(TspdMDFeEmail, AnAnonymousRelayMayStillBePlain)
{
    Files files;
    FakeSmtpServer plain;
    TspdMDFe mdfe;
    prepare(mdfe, plain.port());
    // Must follow prepare, which fills in both fields. With them empty there is no secret to
    // protect, and the mail goes out without TLS or a login.
    mdfe.EmailSettings.Usuario.clear();
    mdfe.EmailSettings.Senha.clear();
    mdfe.EnviaEmailXMLMDFe(files.xml, files.pdf, QStringLiteral("cliente@destino.com.br"));
    plain.finish();
    EXPECT_FALSE(plain.tls);
    EXPECT_TRUE(plain.auth.empty());
    // The recipient comes from the argument, and the blind copy is still added from the settings.
    EXPECT_EQ(plain.recipients, (std::vector<std::string>{"<cliente@destino.com.br>", "<auditoria@exemplo.com.br>"}));
    EXPECT_NE(plain.message.find("filename=\"" + kEmailKey + ".pdf\""), std::string::npos);
}
