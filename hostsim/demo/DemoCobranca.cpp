/*
 * Demo entry points for slip collection: each abrir function runs one area of the billing code on
 * sample data and shows the outcome in a dialog or message. The slips come from
 * hostsim::kSlipSamples, and a new title is built for each use, so one action leaves no state for
 * the next. The PIX entries first need the settings file that configuracaoPixDemo finds; tituloPix
 * copies those settings into a title, which then makes the calls and keeps the reason for a
 * refusal. Failures arrive as an Exception or as an empty field in the result, and both end up as
 * text for the user.
 */
#include "DemoCobranca.h"

#include <memory>

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <QInputDialog>
#include <QLineEdit>

#include "DemoPixCertificado.h"
#include "SlipSamples.h"
#include "billing/forms/U_MensagemNossoNumero.h"
#include "billing/pix/PixBridge.h"
#include "billing/pix/PixCD.h"
#include "billing/rest/Cielo.API.Checkout.h"
#include "billing/slip/cbBoleto.h"
#include "billing/slip/cbCobranca.h"
#include "framework/U_Preview.h"
#include "platform/os/Folders.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace {

// Indexed by the grid row in abrirBoletosPdf, so the names must follow the order of
// hostsim::kSlipSamples and there must be at least one for each sample.
const char* const kLayoutNomes[] = {"Padrão (banco 341, com QR Code PIX)", "Caixa (banco 104)", "Banestes (banco 021)",
                                    "HSBC sem registro (banco 399)"};

}  // namespace

// One row per layout: the sample slip written as PDF in the temporary folder, with buttons to
// open the file and to preview the slip.
void abrirBoletosPdf() {
    // Comes before the dialog because the Visualizar buttons in it open report previews.
    InstalaVisualizacaoRelatorios();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Boletos: layouts em PDF"));
    auto* grid = new QGridLayout(&dialog);
    int row = 0;
    // One sample makes one grid row, and row serves both as the grid position and as the index of
    // the layout name. Every path through the loop must therefore advance it exactly once.
    for (const hostsim::SlipSample& s : hostsim::kSlipSamples) {
        auto titulo = hostsim::slipSampleTitle(s);
        QString pdf;
        QStringList linhas;
        try {
            pdf = titulo->GerarPDF(QStringLiteral("X"), QStringLiteral("A"), linhas);
        } catch (const Exception& e) {
            // A sample that fails still gets its row, with the error beside the layout name and no
            // buttons, and the remaining samples are tried. Without the increment before the
            // continue, the next sample would land on the same grid row under this one's name.
            pdf.clear();
            grid->addWidget(new QLabel(QString::fromUtf8(kLayoutNomes[row]) + QStringLiteral(": ") + e.Message), row,
                            0);
            ++row;
            continue;
        }
        grid->addWidget(new QLabel(QString::fromUtf8(kLayoutNomes[row])), row, 0);
        grid->addWidget(new QLabel(QDir::toNativeSeparators(pdf)), row, 1);
        auto* abrir = new QPushButton(QStringLiteral("Abrir PDF"));
        // pdf is captured by value because it belongs to one pass of the loop, while the click
        // comes later, when dialog.exec() is running.
        QObject::connect(abrir, &QPushButton::clicked, [pdf] { QDesktopServices::openUrl(QUrl::fromLocalFile(pdf)); });
        grid->addWidget(abrir, row, 2);
        auto* ver = new QPushButton(QStringLiteral("Visualizar"));
        // The sample is copied into the handler and a new title is built at each click, since
        // titulo from this pass is gone by then. The exception is caught here because Qt does not
        // support exceptions leaving a slot.
        QObject::connect(ver, &QPushButton::clicked, [s] {
            try {
                hostsim::slipSampleTitle(s)->Visualizar();
            } catch (const Exception& e) {
                ShowMessage(e.Message);
            }
        });
        grid->addWidget(ver, row, 3);
        ++row;
    }
    // The Close button has the reject role, so it emits rejected and not accepted. After the loop,
    // row is the first free row, and the button box spans the four columns used above.
    auto* fechar = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(fechar, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    grid->addWidget(fechar, row, 0, 1, 4);
    dialog.exec();
}

namespace {

// The demo company's credentials at the bank's PSP, written by kevra-host at each start.
QString configuracaoPixDemo() {
    // Returns the path of the settings file, or an empty string once the user has been told that
    // the demo services are not running. Callers only have to return on empty; a second message
    // would repeat this one.
    const QString ini = QDir(os::hostProgramFolder()).filePath(QStringLiteral("pixDemo.ini"));
    if (!QFileInfo::exists(ini)) {
        ShowMessage(
            QStringLiteral("Os serviços PIX de demonstração não estão ativos (kevra-host sem --no-authority)."));
        return QString();
    }
    return ini;
}

// The standard sample slip with the PIX settings of the demo company (production, mutual TLS).
std::unique_ptr<TcbTitulo> tituloPix(const QString& ini) {
    // Expects the path given by configuracaoPixDemo. A key that is absent from the section reads
    // as an empty string and raises nothing here, so a bad file only shows up when the title calls
    // the PSP.
    const TIniFile config(ini);
    const QString secao = QStringLiteral("PSP341");
    auto titulo = hostsim::slipSampleTitle(hostsim::kSlipSamples[0]);
    // A reference and not a copy: the assignments below must reach the title itself.
    TEmissaoQrCode& q = titulo->EmissaoQrCode;
    q.Gerar = 1;
    q.Ambiente = 1;
    q.TimeOut = 10000;
    q.CodigoBanco = 341;
    q.ChavePIX = config.ReadString(secao, QStringLiteral("ChavePIX"), QString());
    q.ClientID = config.ReadString(secao, QStringLiteral("ClientID"), QString());
    q.ClientSecret = config.ReadString(secao, QStringLiteral("ClientSecret"), QString());
    q.ArqCertificado = config.ReadString(secao, QStringLiteral("ArqCertificado"), QString());
    q.ArqChavePrivada = config.ReadString(secao, QStringLiteral("ArqChavePrivada"), QString());
    // The receiver's name, the payer, the amount and the due date come from the slip, so the
    // charge agrees with what the slip prints. The receiver's address is fixed for the demo.
    q.RecebedorNome = titulo->Cedente.Nome;
    q.RecebedorCidade = QStringLiteral("Curitiba");
    q.RecebedorCEP = QStringLiteral("81000-000");
    q.RecebedorUF = QStringLiteral("PR");
    q.ValorOriginal = titulo->ValorDocumento.toDouble();
    q.TempoExpiracao = 3600;
    q.CompradorNome = titulo->Sacado.Nome;
    q.CompradorDocumento = titulo->Sacado.NumeroCPFCGC;
    q.Vencimento = titulo->DataVencimento;
    q.DiasPagarAposVenc = 30;
    // Starts the title with an empty QR result, so a code found there later can only come from a
    // call made after this point.
    titulo->QRCodePix = TQrCodePIX();
    return titulo;
}

// All four values go into one arg call, which substitutes them in a single pass. Chained calls
// would take a percent sequence inside a location or payload for a placeholder. A result without a
// txid shows a dash.
QString descreverPix(const TQrCodePIX& r) {
    return QStringLiteral("Location %1: %2\ntxid: %3\nQR Code (copia e cola):\n%4")
        .arg(r.idLocation, r.Location, r.IdTX.isEmpty() ? QStringLiteral("—") : r.IdTX, r.QrCode);
}

// Must get the same title that made the refused call, since the PSP's answer is kept in its
// ProblemaPix. Status 400 with title T and detail D reads "400 T - D"; when no problem was
// recorded, the text says that no QR code came back.
QString problemaPix(const TcbTitulo& t) {
    return t.ProblemaPix.vazio()
               ? QStringLiteral("o PSP não devolveu o QR code")
               : QStringLiteral("%1 %2 - %3").arg(t.ProblemaPix.status).arg(t.ProblemaPix.title, t.ProblemaPix.detail);
}

}  // namespace

// A location for the standard sample slip and an immediate charge of its amount at the bank's
// PSP (production, mutual TLS), with the QR codes they give.
void abrirPixCobranca() {
    InstalaVisualizacaoRelatorios();
    const QString ini = configuracaoPixDemo();
    if (ini.isEmpty())
        return;
    auto titulo = tituloPix(ini);
    // A copy taken before the location is requested, so the second title below starts from the
    // plain settings, whatever the first call changes in its own.
    const TEmissaoQrCode q = titulo->EmissaoQrCode;

    QString local, cobranca, erro;
    TQrCodePIX location;
    try {
        location = titulo->GerarLocationPix();
        // A refusal does not have to raise an exception: an empty QR code counts as one, and the
        // reason is then read from the title.
        if (location.QrCode.isEmpty())
            erro = QStringLiteral("O PSP recusou a location: ") + problemaPix(*titulo);
    } catch (const Exception& e) {
        erro = e.Message;
    }
    TQrCodePIX cob;
    // The charge is only attempted once the location exists; after a failure the first error is
    // the one shown, and no charge is left at the PSP.
    if (erro.isEmpty()) {
        try {
            // The charge gets a title of its own. titulo keeps the state of its location, which
            // the preview button uses further down.
            auto outro = hostsim::slipSampleTitle(hostsim::kSlipSamples[0]);
            outro->EmissaoQrCode = q;
            cob = outro->GerarCobrancaImediataPix();
        } catch (const Exception& e) {
            erro = e.Message;
        }
    }
    if (!erro.isEmpty()) {
        ShowMessage(erro);
        return;
    }

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("PIX: location e cobrança no PSP de demonstração"));
    auto* layout = new QGridLayout(&dialog);
    // Fills rows 0 to 3 of one grid column with the heading, the QR image, the identifiers and the
    // text to copy. Both results go through it, so the two columns stay aligned.
    const auto coluna = [&](int col, const QString& titulo_, const TQrCodePIX& r) {
        layout->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(titulo_)), 0, col);
        QImage qr;
        DesenharQRCode(r.QrCode, qr);
        auto* imagem = new QLabel;
        // Enlarges the image six times, so 29 pixels a side become 174. FastTransformation does
        // not interpolate, which keeps the edges of the QR squares sharp for a reader.
        imagem->setPixmap(QPixmap::fromImage(qr.scaled(qr.size() * 6, Qt::KeepAspectRatio, Qt::FastTransformation)));
        layout->addWidget(imagem, 1, col);
        layout->addWidget(
            new QLabel(QStringLiteral("Location %1: %2\ntxid: %3")
                           .arg(r.idLocation, r.Location, r.IdTX.isEmpty() ? QStringLiteral("—") : r.IdTX)),
            2, col);
        // Read-only rather than disabled, so the code can still be selected and copied.
        auto* payload = new QPlainTextEdit(r.QrCode);
        payload->setReadOnly(true);
        payload->setMaximumHeight(80);
        layout->addWidget(payload, 3, col);
    };
    coluna(0, QStringLiteral("Location do boleto (POST /loc)"), location);
    coluna(1, QStringLiteral("Cobrança imediata (PUT /cob)"), cob);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* ver =
        botoes->addButton(QStringLiteral("Visualizar boleto com este QR Code"), QDialogButtonBox::ActionRole);
    // Capturing by reference works because clicks are only handled inside dialog.exec() below,
    // while titulo is still in scope. The preview shows the title with the location, not the one
    // used for the immediate charge.
    QObject::connect(ver, &QPushButton::clicked, [&] {
        try {
            titulo->Visualizar();
        } catch (const Exception& e) {
            ShowMessage(e.Message);
        }
    });
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(botoes, 4, 0, 1, 2);
    dialog.exec();
}

namespace {

// A return of bank 341 as the bank sends one: header, two titles (a payment and a confirmed
// registration) and the trailer.
const QStringList kRetorno341 = {
    QStringLiteral(
        "02RETORNO01COBRANCA                           TRANSPORTES KEVRA LTDA        341BANCO ITAU SA  150324        "
        "00042                                                                                                         "
        "                                                                                                              "
        "                                                                  000001"),
    QStringLiteral(
        "102123456780001950057  123456        NF 1001                  00000123            109                       "
        "06                                          0000000017832        010000000000250                          "
        "000000000000000000000000000000000000000             00000000001000000000000000   150324                       "
        "JOAO DA SILVA                                                         000002"),
    QStringLiteral(
        "101000123456789090057  123456        NF 1002                  00000124            109                       "
        "02                                          0000000150000          0000000000000                          "
        "000000000012300000000010000000000000500             0000000000000           12   160324                       "
        "MARIA SOUZA                                                           000003"),
    QStringLiteral(
        "9                                                                                                             "
        "                                                                                                              "
        "                                                                                                              "
        "                                                                000004"),
};

// The sample slip of a bank as a title of the collection, with a payer address the files carry.
std::unique_ptr<TcbTitulo> tituloCnab(int amostra) {
    // amostra is a position in kSlipSamples and must lie inside it; the table in abrirArquivosCnab
    // uses 0 and 1. The caller owns the title returned.
    auto t = hostsim::slipSampleTitle(hostsim::kSlipSamples[amostra]);
    t->TipoOcorrencia = toRemessaRegistrar;
    return t;
}

}  // namespace

// The collection files of the banks that carry a layout: the remittance of the sample slips of
// banks 341 (400 characters) and 104 (240 and 400), and the returns of banks 341 and 104 (240
// and 400) read back, each with its collection report.
void abrirArquivosCnab() {
    // The name is appended as it stands, so temporaryFolder() has to end in a separator for cnab
    // to be a folder inside it.
    const QString pasta = os::temporaryFolder() + QStringLiteral("cnab");
    // mkpath also succeeds when the folder is already there, so the entry can be opened
    // repeatedly.
    QDir().mkpath(pasta);
    QStringList texto;
    struct Remessa {
        int amostra;
        TLayoutArquivo layout;
        const char* arquivo;
    };
    // Sample 1 appears twice because its bank is written in both layouts. Each entry needs its own
    // file name, or a later remittance would replace an earlier one in the folder.
    const Remessa remessas[] = {{0, laCNAB400, "remessa-341-cnab400.rem"},
                                {1, laCNAB240, "remessa-104-cnab240.rem"},
                                {1, laCNAB400, "remessa-104-cnab400.rem"}};
    for (const Remessa& r : remessas) {
        // A new collection for each file, so no title or setting carries over from the previous
        // remittance.
        TcbCobranca cobranca;
        cobranca.LayoutArquivo = r.layout;
        cobranca.TipoMovimento = tmRemessaTeste;
        cobranca.NomeArquivo = QDir(pasta).filePath(QString::fromLatin1(r.arquivo));
        cobranca.NumeroArquivo = 1;
        cobranca.DataArquivo = Now();
        // The title returned by tituloCnab is destroyed at the end of this statement, so the
        // collection must hold its own copy and not a pointer to it.
        cobranca.Titulos.Add(*tituloCnab(r.amostra));
        // The try is inside the loop so that one failing layout does not stop the others. The path
        // is added only after GerarRemessa returns; if the report then fails, the text holds both
        // the path and the error.
        try {
            cobranca.GerarRemessa();
            texto << QStringLiteral("Remessa gravada: ") + QDir::toNativeSeparators(cobranca.NomeArquivo);
            texto << cobranca.Relatorio();
        } catch (const Exception& e) {
            texto << QString::fromLatin1(r.arquivo) + QStringLiteral(": ") + e.Message;
        }
    }
    // The returns are read after the three remittances, so their reports come last in the text.
    texto << lerRetorno(pasta, QStringLiteral("retorno-341.ret"), kRetorno341);
    texto << lerRetornosCaixa(pasta);

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Cobrança: arquivos CNAB de remessa e retorno"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* relatorio = new QPlainTextEdit(texto.join(QLatin1Char('\n')));
    relatorio->setReadOnly(true);
    relatorio->setMinimumSize(720, 480);
    layout->addWidget(relatorio);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* abrir = botoes->addButton(QStringLiteral("Abrir a pasta"), QDialogButtonBox::ActionRole);
    QObject::connect(abrir, &QPushButton::clicked, [pasta] { QDesktopServices::openUrl(QUrl::fromLocalFile(pasta)); });
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(botoes);
    dialog.exec();
}

// The range warning of the demo account whose nosso-número range is about to end (bank 001,
// account 97901: number 97 of 100, warning 5 numbers before the end).
void abrirAvisoFaixaNossoNumero() {
    CheckNossoNumeroRange(QVariant(1), QVariant(97901));
}

// The card-checkout operations on one order of the demo (94001 pays by card): the payment link
// and its queries, the capture and the cancellation, each with the order's card history.
void abrirOperacoesCheckout() {
    // The order matters: the switch below picks the operation by its position in this list. A new
    // entry needs a case with the same number, and one put in the middle shifts those after it.
    const QStringList operacoes{
        QStringLiteral("Criar link de pagamento"),       QStringLiteral("Atualizar link de pagamento"),
        QStringLiteral("Consultar link de pagamento"),   QStringLiteral("Excluir link de pagamento"),
        QStringLiteral("Consultar pagamento pelo link"), QStringLiteral("Consultar pagamento pelo pedido"),
        QStringLiteral("Capturar a transação"),          QStringLiteral("Cancelar a transação")};
    bool ok = false;
    // The list is not editable, so an accepted answer is one of the entries and its index is found
    // again below. ok is false when the user cancels.
    const QString operacao = QInputDialog::getItem(nullptr, QStringLiteral("Checkout"), QStringLiteral("Operação:"),
                                                   operacoes, 0, false, &ok);
    if (!ok)
        return;
    QString pedido = QStringLiteral("94001");
    pedido = QInputDialog::getText(nullptr, QStringLiteral("Checkout"), QStringLiteral("Sequencial do pedido:"),
                                   QLineEdit::Normal, pedido, &ok)
                 .trimmed();
    // A number left blank, or made only of spaces, is treated like a cancel, and nothing is sent.
    if (!ok || pedido.isEmpty())
        return;
    TCieloCheckout cielo;
    QString retorno, resultado;
    try {
        // Position 0 creates the link and position 6 captures; default stands for position 7, the
        // cancellation. Each call returns its result and puts the checkout's answer in retorno.
        switch (operacoes.indexOf(operacao)) {
        case 0: resultado = cielo.CriarLinkPagamento(pedido, retorno); break;
        case 1: resultado = cielo.AtualizarLinkPagamento(pedido, retorno); break;
        case 2: resultado = cielo.ConsultarLinkPagamento(pedido, retorno); break;
        case 3: resultado = cielo.ExcluirLinkPagamento(pedido, retorno); break;
        case 4: resultado = cielo.ConsultarPagamentoIDLink(pedido, retorno); break;
        case 5: resultado = cielo.ConsultarPagamentoCheckoutOrderNumber(pedido, retorno); break;
        case 6: resultado = cielo.CapturarTransacao(pedido, retorno); break;
        default: resultado = cielo.CancelarTransacao(pedido, retorno); break;
        }
    } catch (const Exception& e) {
        // The error takes the place of the result, while retorno is still shown with whatever the
        // call had put in it before failing.
        resultado = e.Message;
    }
    ShowMessage(operacao + QStringLiteral("\n\nResultado: ") + resultado +
                QStringLiteral("\n\nResposta do checkout:\n") + retorno);
}

// The other PIX operations of the sample slip at the demo PSP: the charge with a due date, the
// queries of a location and of an immediate charge, and the request of the company's client
// certificate (a CSR signed by the bank). Its renewal has an entry of its own.
void abrirOperacoesPix() {
    const QString ini = configuracaoPixDemo();
    if (ini.isEmpty())
        return;
    // As with the checkout list, the switch below goes by position: 0 to 2 have their own cases
    // and the certificate request, at 3, is the default.
    const QStringList operacoes{QStringLiteral("Cobrança com vencimento (PUT /cobv)"),
                                QStringLiteral("Consultar a location do boleto (GET /loc)"),
                                QStringLiteral("Consultar a cobrança imediata (GET /cob)"),
                                QStringLiteral("Solicitar o certificado do cliente (CSR)")};
    bool ok = false;
    const QString operacao =
        QInputDialog::getItem(nullptr, QStringLiteral("PIX"), QStringLiteral("Operação:"), operacoes, 0, false, &ok);
    if (!ok)
        return;
    auto titulo = tituloPix(ini);
    QString resultado;
    // A location or charge made first, then asked back by its location.
    const auto criada = [&](const TQrCodePIX& r) {
        if (r.idLocation.isEmpty())
            resultado = QStringLiteral("Recusada: ") + problemaPix(*titulo);
        else
            titulo->EmissaoQrCode.idLocation = r.idLocation;
        return !r.idLocation.isEmpty();
    };
    try {
        switch (operacoes.indexOf(operacao)) {
        case 0: {
            const TQrCodePIX r = titulo->GerarCobrancaPix();
            // The due date and the days allowed after it are read from the title's settings, so
            // the text shows what was asked for, here 30 days, followed by the description of the
            // charge.
            resultado = r.QrCode.isEmpty() ? QStringLiteral("Recusada: ") + problemaPix(*titulo)
                                           : QStringLiteral("Vencimento %1, %2 dias para pagar depois dele\n")
                                                     .arg(DateToStr(titulo->EmissaoQrCode.Vencimento))
                                                     .arg(titulo->EmissaoQrCode.DiasPagarAposVenc) +
                                                 descreverPix(r);
            break;
        }
        case 1:
            // The creation has to finish before ConsultarLocation runs on the same title, which
            // takes no argument and depends on the identifier just stored.
            if (criada(titulo->GerarLocationPix()))
                resultado = QStringLiteral("Location criada e consultada de volta:\n") +
                            descreverPix(titulo->ConsultarLocation());
            break;
        case 2:
            if (criada(titulo->GerarCobrancaImediataPix())) {
                // Queried on the title that made the charge, as the call has no argument to say
                // which one. The object returned is owned here and is read before the case ends.
                const std::unique_ptr<TConsultaImediata> c = titulo->ConsultarCobrancaImediataTXId();
                resultado = descreverPix(c->QrCodePIX) + QStringLiteral("\n\nResposta da consulta:\n") + c->RetornoJson;
            }
            break;
        default: {
            const TIniFile config(ini);
            const TEmissaoQrCode& q = titulo->EmissaoQrCode;
            // Filled by position, so the values must follow the order in which TConfiguracaoPix
            // declares its fields. Most neighbours are strings, and two of them swapped would
            // still compile. Here the private key comes before the certificate.
            const TConfiguracaoPix c{q.ChavePIX,    q.RecebedorNome, q.RecebedorCEP,    q.RecebedorCidade,
                                     q.RecebedorUF, q.Ambiente,      q.TimeOut,         q.CodigoBanco,
                                     q.ClientID,    q.ClientSecret,  q.ArqChavePrivada, q.ArqCertificado};
            TPixCDLoc componente;
            TPixCDPSPItau psp;
            // Sets up both objects from the settings and must come before psp is asked for
            // anything.
            ConfigurarPixLocation(c, componente, psp);
            componente.DadosAutomacao.NomeAplicacao = QStringLiteral("Kevra MDF-e");
            // The prompt offers the token from the settings file, if there is one, and the user
            // may replace it. Cancelling leaves the whole function, so no result dialog opens and
            // no request is made.
            const QString token = QInputDialog::getText(
                nullptr, QStringLiteral("PIX"), QStringLiteral("Token temporário dado pelo banco:"), QLineEdit::Normal,
                config.ReadString(QStringLiteral("PSP341"), QStringLiteral("TokenTemporario"), QString()), &ok);
            if (!ok)
                return;
            // Kept in a variable so that the CSR is generated before SolicitarCertificado runs.
            // Inside one expression, the order of the two calls would not be guaranteed.
            const QString csr = psp.GerarCertificadoCSR();
            resultado = QStringLiteral("Pedido (CSR):\n") + csr + QStringLiteral("\nCertificado emitido:\n") +
                        psp.SolicitarCertificado(token.trimmed());
            break;
        }
        }
    } catch (const Exception& e) {
        // Replaces any partial result with the error.
        resultado = e.Message;
    }
    // Reached after success, refusal and error alike, as each leaves its text in resultado; only a
    // cancelled prompt returns earlier.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("PIX: ") + operacao);
    auto* layout = new QVBoxLayout(&dialog);
    auto* texto = new QPlainTextEdit(resultado);
    texto->setReadOnly(true);
    texto->setMinimumSize(640, 360);
    layout->addWidget(texto);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(botoes);
    dialog.exec();
}
