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

#include "SlipSamples.h"
#include "billing/slip/cbBoleto.h"
#include "framework/U_Preview.h"
#include "platform/os/Folders.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"

namespace {

const char* const kLayoutNomes[] = {"Padrão (banco 341, com QR Code PIX)", "Caixa (banco 104)", "Banestes (banco 021)",
                                    "HSBC sem registro (banco 399)"};

}  // namespace

// One row per layout: the sample slip written as PDF in the temporary folder, with buttons to
// open the file and to preview the slip.
void abrirBoletosPdf() {
    InstalaVisualizacaoRelatorios();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Boletos: layouts em PDF"));
    auto* grid = new QGridLayout(&dialog);
    int row = 0;
    for (const hostsim::SlipSample& s : hostsim::kSlipSamples) {
        auto titulo = hostsim::slipSampleTitle(s);
        QString pdf;
        QStringList linhas;
        try {
            pdf = titulo->GerarPDF(QStringLiteral("X"), QStringLiteral("A"), linhas);
        } catch (const Exception& e) {
            pdf.clear();
            grid->addWidget(new QLabel(QString::fromUtf8(kLayoutNomes[row]) + QStringLiteral(": ") + e.Message), row,
                            0);
            ++row;
            continue;
        }
        grid->addWidget(new QLabel(QString::fromUtf8(kLayoutNomes[row])), row, 0);
        grid->addWidget(new QLabel(QDir::toNativeSeparators(pdf)), row, 1);
        auto* abrir = new QPushButton(QStringLiteral("Abrir PDF"));
        QObject::connect(abrir, &QPushButton::clicked, [pdf] { QDesktopServices::openUrl(QUrl::fromLocalFile(pdf)); });
        grid->addWidget(abrir, row, 2);
        auto* ver = new QPushButton(QStringLiteral("Visualizar"));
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
    auto* fechar = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(fechar, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    grid->addWidget(fechar, row, 0, 1, 4);
    dialog.exec();
}

// A location for the standard sample slip and an immediate charge of its amount at the bank's
// PSP (production, mutual TLS), with the QR codes they give.
void abrirPixCobranca() {
    InstalaVisualizacaoRelatorios();
    const QString ini = QDir(os::hostProgramFolder()).filePath(QStringLiteral("pixDemo.ini"));
    if (!QFileInfo::exists(ini)) {
        ShowMessage(
            QStringLiteral("Os serviços PIX de demonstração não estão ativos (kevra-host sem --no-authority)."));
        return;
    }
    const TIniFile config(ini);
    const QString secao = QStringLiteral("PSP341");
    auto titulo = hostsim::slipSampleTitle(hostsim::kSlipSamples[0]);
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
    q.RecebedorNome = titulo->Cedente.Nome;
    q.RecebedorCidade = QStringLiteral("Curitiba");
    q.RecebedorCEP = QStringLiteral("81000-000");
    q.RecebedorUF = QStringLiteral("PR");
    q.ValorOriginal = titulo->ValorDocumento.toDouble();
    q.TempoExpiracao = 3600;
    q.CompradorNome = titulo->Sacado.Nome;
    q.CompradorDocumento = titulo->Sacado.NumeroCPFCGC;
    titulo->QRCodePix = TQrCodePIX();

    QString local, cobranca, erro;
    TQrCodePIX location;
    try {
        location = titulo->GerarLocationPix();
        if (location.QrCode.isEmpty())
            erro = QStringLiteral("O PSP recusou a location: %1 %2 - %3")
                       .arg(titulo->ProblemaPix.status)
                       .arg(titulo->ProblemaPix.title, titulo->ProblemaPix.detail);
    } catch (const Exception& e) {
        erro = e.Message;
    }
    TQrCodePIX cob;
    if (erro.isEmpty()) {
        try {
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
    const auto coluna = [&](int col, const QString& titulo_, const TQrCodePIX& r) {
        layout->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(titulo_)), 0, col);
        QImage qr;
        DesenharQRCode(r.QrCode, qr);
        auto* imagem = new QLabel;
        imagem->setPixmap(QPixmap::fromImage(qr.scaled(qr.size() * 6, Qt::KeepAspectRatio, Qt::FastTransformation)));
        layout->addWidget(imagem, 1, col);
        layout->addWidget(
            new QLabel(QStringLiteral("Location %1: %2\ntxid: %3")
                           .arg(r.idLocation, r.Location, r.IdTX.isEmpty() ? QStringLiteral("—") : r.IdTX)),
            2, col);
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
