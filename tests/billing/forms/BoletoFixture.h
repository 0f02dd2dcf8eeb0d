#pragma once

// The slip road on the host's database with the demo data: the PSP simulator behind the 341
// account's PIX settings, the e-mails the road queues, the files handed to the print spool and
// the desktop (a "lp" and an "xdg-open" of the test's own at the front of PATH), the centre's
// progress log, and a scripted user.

#include <memory>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "../pix/PixFixture.h"
#include "DatabaseRoles.h"
#include "HostDb.h"
#include "shared/InstallationSettings.h"
#include "ScreenScript.h"
#include "billing/forms/CentroBoleto.h"
#include "billing/forms/NotificacaoBoleto.h"
#include "billing/forms/U_EdocImpressaoBoleto.h"
#include "platform/vcl/TApplication.h"

#include "QtPrinters.h"

namespace boletostest {

inline db::Param p(const char* nome, const QVariant& valor) {
    return db::Param{QString::fromLatin1(nome), db::FieldType::Unknown, db::ParamDirection::Input, valor};
}

// Stands in for an open e-document centre.
class CentroDeTeste : public ICentroBoleto {
public:
    bool exibindo = true, nfe = false, nfse = false;
    QStringList linhas;
    QList<TColor> cores;
    bool CentroExibindo() const override { return exibindo; }
    bool PaginaNFeVisivel() const override { return nfe; }
    bool PaginaNFSeVisivel() const override { return nfse; }
    void exibirLog(const QString& texto, TColor cor) override {
        linhas << texto;
        cores << cor;
    }
};

class Estrada : public ::testing::Test {
protected:
    hostsim::HostDb db;
    pixtest::Psp psp;
    std::vector<boletos::NotificacaoBoleto> fila;
    QTemporaryDir bin;
    QString pathAntigo;
    CentroDeTeste centro;

    void SetUp() override {
        InstallationSettings::setFileName(hostsim::DatabaseRoles::demoSettingsFile());
        boletos::InstalarFilaNotificacao([this](const boletos::NotificacaoBoleto& n) {
            fila.push_back(n);
            return true;
        });
        const TConfiguracaoPix c = pixtest::Psp::configuracao();
        db.exec(QStringLiteral(
                    "UPDATE KEVRA_FIN.PARAMETROS_COBRANCA SET QR_CODE_CLIENT_ID = :ID, QR_CODE_CLIENT_SECRET = :S,"
                    " QR_CODE_CAMINHO_CERTIFICADO = :C, QR_CODE_CAMINHO_ARQ_KEY = :K, QR_CODE_CHAVE_PIX = :P"),
                {p("ID", c.ClientID), p("S", c.ClientSecret), p("C", c.ArqCertificado), p("K", c.ArqChavePrivada),
                 p("P", c.ChavePIX)});
        // The spool and the desktop copy what they get into folders of the test.
        QDir(bin.path()).mkpath(QStringLiteral("impressos"));
        QDir(bin.path()).mkpath(QStringLiteral("abertos"));
        escreverScript(QStringLiteral("lp"), QStringLiteral("impressos"));
        escreverScript(QStringLiteral("xdg-open"), QStringLiteral("abertos"));
        pathAntigo = qEnvironmentVariable("PATH");
        qputenv("PATH", (bin.path() + QLatin1Char(':') + pathAntigo).toLocal8Bit());
    }

    void TearDown() override {
        boletos::RegistrarCentro(boletos::Centro::Nativo, nullptr);
        boletos::RegistrarCentro(boletos::Centro::Manager, nullptr);
        boletos::InstalarFilaNotificacao(nullptr);
        qputenv("PATH", pathAntigo.toLocal8Bit());
        InstallationSettings::setFileName(QString());
    }

    void escreverScript(const QString& nome, const QString& pasta) {
        QFile f(QDir(bin.path()).filePath(nome));
        f.open(QIODevice::WriteOnly);
        // The last argument is the file; copies are numbered in arrival order.
        f.write(QStringLiteral(
                    "#!/bin/sh\nfor a; do f=\"$a\"; done\nn=$(ls '%1' | wc -l)\ncp \"$f\" '%1/'$n-$(basename \"$f\")\n")
                    .arg(QDir(bin.path()).filePath(pasta))
                    .toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The files the spool (or the desktop) received, waiting up to a few seconds for `n`.
    QStringList recebidos(const QString& pasta, int n) {
        const QDir d(QDir(bin.path()).filePath(pasta));
        QElapsedTimer t;
        t.start();
        while (int(d.entryList(QDir::Files).size()) < n && t.elapsed() < 5000)
            QThread::msleep(20);
        QStringList r;
        for (const QString& f : d.entryList(QDir::Files, QDir::Name))
            r << d.filePath(f);
        return r;
    }

    void notas(const QList<int>& sequenciais) {
        db.exec(QStringLiteral("DELETE FROM KEVRA.CLAUSULA_IN WHERE CHAVE IN (9, 10)"));
        for (int n : sequenciais)
            db.exec(QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (9, :N)"), {p("N", n)});
    }
    void titulos(const QList<int>& sequenciais) {
        db.exec(QStringLiteral("DELETE FROM KEVRA.CLAUSULA_IN WHERE CHAVE IN (9, 10)"));
        for (int n : sequenciais)
            db.exec(QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, :N)"), {p("N", n)});
    }

    TF_eDocImpressaoBoleto* form(int apenasSeNaoExistir = 1) {
        Application->CreateForm(F_eDocImpressaoBoleto);
        F_eDocImpressaoBoleto->Empresa = 1;
        F_eDocImpressaoBoleto->SetEnviaBoletoApenasSeNaoExistir(apenasSeNaoExistir);
        return F_eDocImpressaoBoleto;
    }

    int linhas(const QString& sql) { return db.scalar(sql).toInt(); }

    static int paginas(const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
    }
    static int qpdfCheck(const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        p.waitForFinished(30000);
        return p.exitCode();
    }
};

// The check digits of a 47-digit digitable line, recomputed from the interbank rules: each of
// the first three fields ends in its modulus-10 digit, and the fourth is the modulus-11 digit of
// the 44-digit bar code put back together.
inline int modulo10(const QString& s) {
    int soma = 0, peso = 2;
    for (int i = s.size() - 1; i >= 0; --i) {
        int v = s[i].digitValue() * peso;
        soma += v / 10 + v % 10;
        peso = peso == 2 ? 1 : 2;
    }
    return (10 - soma % 10) % 10;
}
inline int dvGeral(const QString& codigo43) {
    int soma = 0, peso = 2;
    for (int i = codigo43.size() - 1; i >= 0; --i) {
        soma += codigo43[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = 11 - soma % 11;
    return r == 0 || r == 10 || r == 11 ? 1 : r;
}
inline bool linhaDigitavelValida(const QString& linha) {
    if (linha.size() != 47)
        return false;
    for (QChar c : linha)
        if (!c.isDigit())
            return false;
    const QString c1 = linha.mid(0, 9), c2 = linha.mid(10, 10), c3 = linha.mid(21, 10);
    if (modulo10(c1) != linha[9].digitValue() || modulo10(c2) != linha[20].digitValue() ||
        modulo10(c3) != linha[31].digitValue())
        return false;
    const QString barras43 = linha.mid(0, 4) + linha.mid(33, 14) + c1.mid(4) + c2 + c3;
    return dvGeral(barras43) == linha[32].digitValue();
}

// The CRC-16/CCITT-FALSE of a BR Code payload over everything up to and including "6304".
inline bool crcBrCodeValido(const QString& payload) {
    if (payload.size() < 8 || payload.mid(payload.size() - 8, 4) != QLatin1String("6304"))
        return false;
    const QByteArray dados = payload.left(payload.size() - 4).toUtf8();
    quint16 crc = 0xFFFF;
    for (char ch : dados) {
        crc ^= quint16(quint8(ch)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper() == payload.right(4).toUpper();
}

}  // namespace boletostest
