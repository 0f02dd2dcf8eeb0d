/*
 * Demonstrates two PIX operations and the reading of bank 104 return files. The certificate
 * renewal and the static QR code each build a configuration, a component and a PSP as locals, set
 * them up through pspDemo inside a try block, and show the result in a modal window through
 * mostrar. When the set-up answers false the user has already been told why, so both simply
 * return. The return readers use no PIX settings: they write built-in sample lines to the folder
 * given, load them through TcbCobranca and hand text lines back to their caller.
 */
#include "DemoPixCertificado.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "SlipSamples.h"
#include "billing/pix/PixBridge.h"
#include "billing/pix/PixBrCode.h"
#include "billing/slip/cbBoleto.h"
#include "billing/slip/cbCobranca.h"
#include "platform/os/Folders.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Dialogs.h"

namespace {

// The demo company's PSP settings that kevra-host writes at start (bank 341, production).
bool configuracaoDemo(TConfiguracaoPix& c) {
    const QString ini = QDir(os::hostProgramFolder()).filePath(QStringLiteral("pixDemo.ini"));
    // The reason is shown here, so a caller that gets false should not add a message of its own.
    if (!QFileInfo::exists(ini)) {
        ShowMessage(
            QStringLiteral("Os serviços PIX de demonstração não estão ativos (kevra-host sem --no-authority)."));
        return false;
    }
    const TIniFile config(ini);
    const QString secao = QStringLiteral("PSP341");
    // The key and the credentials come from the ini, while the receiver, environment, timeout and
    // bank further down are fixed in the code. A key missing from the ini gives an empty value and
    // does not make the function fail.
    c.ChavePIX = config.ReadString(secao, QStringLiteral("ChavePIX"), QString());
    c.ClientID = config.ReadString(secao, QStringLiteral("ClientID"), QString());
    c.ClientSecret = config.ReadString(secao, QStringLiteral("ClientSecret"), QString());
    c.ArqCertificado = config.ReadString(secao, QStringLiteral("ArqCertificado"), QString());
    c.ArqChavePrivada = config.ReadString(secao, QStringLiteral("ArqChavePrivada"), QString());
    c.RecebedorNome = QStringLiteral("Transportes Serra Azul Ltda");
    c.RecebedorCidade = QStringLiteral("Curitiba");
    c.RecebedorCEP = QStringLiteral("81000-000");
    c.RecebedorUF = QStringLiteral("PR");
    c.Ambiente = 1;
    c.TimeOut = 10000;
    // Has to be a bank that ConfigurarPixLocation accepts, and the one whose ini section was read
    // above; otherwise pspDemo reports that the bank has no PSP.
    c.CodigoBanco = 341;
    return true;
}

// The demo company's component and PSP, configured; false (after saying why) when they are not.
bool pspDemo(TConfiguracaoPix& c, TPixCDLoc& componente, TPixCDPSPItau& itau) {
    // The configuration must be complete before ConfigurarPixLocation receives it. The component
    // and the PSP belong to the caller, which goes on using them after a true result.
    if (!configuracaoDemo(c))
        return false;
    if (!ConfigurarPixLocation(c, componente, itau)) {
        ShowMessage(QStringLiteral("O banco 341 não tem PSP configurado."));
        return false;
    }
    componente.DadosAutomacao.NomeAplicacao = QStringLiteral("Kevra MDF-e");
    return true;
}

// Blocks until the window is closed. Adding the content to the layout makes the dialog its parent,
// and the dialog deletes it on return, so pass a widget created with new and do not touch it after
// the call.
void mostrar(const QString& titulo, QWidget* conteudo) {
    QDialog dialog;
    dialog.setWindowTitle(titulo);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(conteudo);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role in Qt, so its click arrives as rejected; without this connection
    // the button would not close the window.
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(botoes);
    dialog.exec();
}

// Subject, issuer and validity of a PEM certificate, one per line.
QString resumoCertificado(const QByteArray& pem) {
    // These deleters let unique_ptr release OpenSSL objects with their own free functions on every
    // way out, including the early return for a text that is not a certificate.
    struct BioFree {
        void operator()(BIO* b) const { BIO_free(b); }
    };
    struct X509Free {
        void operator()(X509* x) const { X509_free(x); }
    };
    // The memory BIO reads directly from the bytes of pem without copying them, so pem must stay
    // alive and unchanged while the certificate is parsed.
    std::unique_ptr<BIO, BioFree> in(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    // Takes the first certificate in the text and gives null when none can be parsed; the caller
    // then gets a sentence to display in place of the summary, not an exception.
    std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
    if (!cert)
        return QStringLiteral("A resposta do PSP não é um certificado.");
    // Prints into a memory BIO and copies the text out by its length, because that buffer is not
    // null-terminated. The copy is made before the BIO is freed at the end of the lambda.
    const auto nome = [](const X509_NAME* n) {
        std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
        // The one-line format converts the name to UTF-8 but escapes bytes above 127. Clearing
        // ESC_MSB keeps them as they are, so "ç" reaches fromUtf8 as two bytes and is not shown as
        // "\C3\A7".
        X509_NAME_print_ex(out.get(), n, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
        char* dados = nullptr;
        const long n2 = BIO_get_mem_data(out.get(), &dados);
        return QString::fromUtf8(dados, int(n2));
    };
    // Same buffer handling as for the names; Latin-1 is enough here because OpenSSL prints the
    // time in plain ASCII.
    const auto data = [](const ASN1_TIME* t) {
        std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
        ASN1_TIME_print(out.get(), t);
        char* dados = nullptr;
        const long n = BIO_get_mem_data(out.get(), &dados);
        return QString::fromLatin1(dados, int(n));
    };
    // The names and times are pointers into cert, so they are read while it is alive and are not
    // freed separately.
    return QStringLiteral("Titular: ") + nome(X509_get_subject_name(cert.get())) + QStringLiteral("\nEmissor: ") +
           nome(X509_get_issuer_name(cert.get())) + QStringLiteral("\nVálido de ") +
           data(X509_get0_notBefore(cert.get())) + QStringLiteral(" até ") + data(X509_get0_notAfter(cert.get()));
}

// A CNAB 240 return of bank 104 as the bank sends one: file and lot headers, the titles' detail
// segments, the lot and file trailers.
const QStringList kRetorno104Cnab240 = {
    QStringLiteral(
        "10400000         2123456780001950000000000123456    0123450000000056789 TRANSPORTES KEVRA LTDA        CAIXA "
        "ECONOMICA FEDERAL                 215032024                                                                 "
        "                        "),
    QStringLiteral(
        "10400011T01                                                                                                 "
        "                                                                           0000000715032024                 "
        "                        "),
    QStringLiteral(
        "1040001300001T 06                             1400000001  NF2001         20032024000000000017832            "
        "                        1000012345678909JOSE PEREIRA                                      000000000000250   "
        "                        "),
    QStringLiteral(
        "1040001300002U   000000000000100000000000000000000000000000000000000000000000                              0"
        "00000000000000000000000000000        18032024                                                               "
        "                        "),
    QStringLiteral(
        "1040001300003Y                                                                                              "
        "                                                                                                            "
        "                        "),
    QStringLiteral(
        "1040001300004T 02                             1400000002  NF2002         25032024000000000050000            "
        "                        2012345678000195ACME COMERCIO                                     000000000000000A1 "
        "                        "),
    QStringLiteral(
        "10400015                                                                                                    "
        "                                                                                                            "
        "                        "),
    QStringLiteral(
        "10499999                                                                                                    "
        "                                                                                                            "
        "                        "),
};

// A CNAB 400 return of bank 104 as the bank sends one: header, two titles and the trailer.
const QStringList kRetorno104Cnab400 = {
    QStringLiteral(
        "02RETORNO01COBRANCA                           TRANSPORTES KEVRA LTDA        104C ECON FEDERAL 150324        "
        "                                                                                                            "
        "                                                                                                            "
        "                                                                 00009000001"),
    QStringLiteral(
        "102123456780001951234000000056789    NF 3001                  0000000123       021                        01"
        "                                            0000000017832          0000000000250                          00"
        "0000000000000000000000000000000000000             00000000000000000000000000 150324                         "
        "JOAO DA SILVA                                                         000002"),
    QStringLiteral(
        "102123456780001951234000000056789    NF 3002                  0000000124       099                        01"
        "                                            0000000020000          0000000000000                          00"
        "0000000000000000000000000000000000000             00000000000000000000000000 010170                         "
        "MARIA SOUZA                                                           000003"),
    QStringLiteral(
        "9                                                                                                           "
        "                                                                                                            "
        "                                                                                                            "
        "                                                                      000004"),
};

}  // namespace

// The renewed certificate is only displayed: this function does not save it or change the
// configuration.
void abrirRenovacaoCertificadoPix() {
    TConfiguracaoPix c;
    TPixCDLoc componente;
    TPixCDPSPItau itau;
    // Declared outside the try block because the window is built after it, once the renewal has
    // succeeded.
    QString certificado;
    try {
        if (!pspDemo(c, componente, itau))
            return;
        certificado = itau.RenovarCertificado();
    } catch (const Exception& e) {
        ShowMessage(QStringLiteral("Renovação do certificado recusada: ") + e.Message);
        return;
    }
    // PEM is ASCII text, so toLatin1 loses nothing when the certificate is handed to the summary;
    // the full PEM follows below it.
    auto* texto = new QPlainTextEdit(QStringLiteral("Certificado renovado pelo PSP (POST /seguranca/v1/certificado/"
                                                    "renovacao, com o certificado atual do cliente ") +
                                     c.ClientID + QStringLiteral(").\n\n") + resumoCertificado(certificado.toLatin1()) +
                                     QStringLiteral("\n\n") + certificado);
    texto->setReadOnly(true);
    texto->setMinimumSize(640, 420);
    mostrar(QStringLiteral("PIX: renovação do certificado do cliente"), texto);
}

void abrirQrCodeEstaticoPix() {
    // The amount and document of the standard sample slip.
    const auto titulo = hostsim::slipSampleTitle(hostsim::kSlipSamples[0]);
    TConfiguracaoPix c;
    TPixCDLoc componente;
    TPixCDPSPItau itau;
    QString payload;
    // The set-up and the payload share one handler, so an Exception from either ends the function
    // before a widget is created.
    try {
        if (!pspDemo(c, componente, itau))
            return;
        payload = componente.GerarQRCodeEstatico(titulo->ValorDocumento.toDouble(),
                                                 QStringLiteral("Documento ") + titulo->NumeroDocumento, QString());
    } catch (const Exception& e) {
        ShowMessage(e.Message);
        return;
    }
    // The fields of the payload as a reader sees them, and its check digits.
    QStringList campos;
    // Each field is a two-character id, a two-digit length and the value. From "000201" at i = 0
    // come id "00", length 2 and value "01", and i moves to 6. The condition ensures that id and
    // length are there to read; a length that is not a number counts as 0. Fields nested inside a
    // value are not split further.
    for (int i = 0; i + 4 <= payload.size();) {
        const QString id = payload.mid(i, 2);
        const int n = payload.mid(i + 2, 2).toInt();
        campos << id + QStringLiteral(": ") + payload.mid(i + 4, n);
        i += 4 + n;
    }
    // The last four characters are the check value itself, so the sum covers everything before
    // them, including the check field's own id and length. The result is padded to four digits and
    // put in capitals to match the payload's form: 0x1ab becomes "01AB".
    const QString crc = QStringLiteral("%1")
                            .arg(pix::crc16(payload.left(payload.size() - 4).toUtf8()), 4, 16, QLatin1Char('0'))
                            .toUpper();
    // Has no parent until mostrar puts it in its dialog, which then deletes it together with the
    // image and the text.
    auto* painel = new QWidget;
    auto* layout = new QVBoxLayout(painel);
    QImage qr;
    DesenharQRCode(payload, qr);
    auto* imagem = new QLabel;
    // Enlarges the code six times so that it can be scanned, 33 pixels becoming 198. The fast
    // transformation repeats pixels without smoothing, which keeps the module edges sharp.
    imagem->setPixmap(QPixmap::fromImage(qr.scaled(qr.size() * 6, Qt::KeepAspectRatio, Qt::FastTransformation)));
    layout->addWidget(imagem);
    // Compares the calculated value with the end of the payload, so the window itself shows
    // whether the check digits agree.
    auto* texto = new QPlainTextEdit(
        payload + QStringLiteral("\n\n") + campos.join(QLatin1Char('\n')) + QStringLiteral("\n\nCRC16 calculado: ") +
        crc + (payload.endsWith(crc) ? QStringLiteral(" (confere)") : QStringLiteral(" (difere)")));
    texto->setReadOnly(true);
    texto->setMinimumSize(520, 220);
    layout->addWidget(texto);
    mostrar(QStringLiteral("PIX: QR Code estático da chave ") + c.ChavePIX, painel);
}

// Writes the lines to a file in the folder and reads that file back through the component, so the
// demo goes through real file reading. The answer is text in all handled cases: the report, a note
// that nothing was read, or the Exception's message after the file name.
QStringList lerRetorno(const QString& pasta, const QString& arquivo, const QStringList& linhas) {
    TcbCobranca retorno;
    retorno.NomeArquivo = QDir(pasta).filePath(arquivo);
    // CNAB records are read by column position. The sample lines are plain ASCII, so in ANSI each
    // character takes one byte and the columns stay in place. This write stands before the try
    // block, so its own failure goes to the caller.
    rtl::saveToFile(linhas, retorno.NomeArquivo, rtl::Encoding::Ansi);
    QStringList texto;
    try {
        // The component answers false, with nothing read, for a file of fewer than three lines.
        if (!retorno.LerRetorno()) {
            texto << arquivo + QStringLiteral(": retorno não lido (menos de três linhas)");
            return texto;
        }
        texto << QStringLiteral("Retorno lido: ") + QDir::toNativeSeparators(retorno.NomeArquivo);
        texto << retorno.Relatorio();
    } catch (const Exception& e) {
        texto << arquivo + QStringLiteral(": ") + e.Message;
    }
    return texto;
}

// The two samples use different file names, so neither overwrites the other, and an Exception
// while reading one is turned into text and does not keep the other from being read. The CNAB 240
// lines come first in the result.
QStringList lerRetornosCaixa(const QString& pasta) {
    return lerRetorno(pasta, QStringLiteral("retorno-104-cnab240.ret"), kRetorno104Cnab240) +
           lerRetorno(pasta, QStringLiteral("retorno-104-cnab400.ret"), kRetorno104Cnab400);
}
