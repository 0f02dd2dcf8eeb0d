#pragma once

// The demo's PIX certificate and static QR code entries at the bank's PSP that kevra-host runs on
// loopback, and the returns of bank 104 that the CNAB entry reads.

#include <QString>
#include <QStringList>

// Renews the demo company's client certificate at the PSP (production, mutual TLS) and shows the
// certificate the PSP issued.
void abrirRenovacaoCertificadoPix();
// The static QR code of the demo company's PIX key for the standard sample slip's amount, with
// its fields and check digits.
void abrirQrCodeEstaticoPix();
// Writes `linhas` as the return file `arquivo` in `pasta`, reads it back and gives the lines a
// CNAB entry shows: the file read and its collection report, or the failure.
QStringList lerRetorno(const QString& pasta, const QString& arquivo, const QStringList& linhas);
// Writes the two returns of bank 104 (CNAB 240 and 400) into `pasta`, reads each back and gives
// the lines the CNAB entry shows: the file read and its collection report, or the failure.
QStringList lerRetornosCaixa(const QString& pasta);
