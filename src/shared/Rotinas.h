#pragma once

// Small routines without database access: text filters and filling, number conversion, the
// SHA-1 digest of the technical-responsible hash, and a base64-style encoder with an alphabet
// of its own.

#include <array>
#include <cstdint>

#include <QString>

#include "platform/rtl/TDateTime.h"

using TDigesto = std::array<std::uint8_t, 20>;

QString SomenteNumeros(const QString& Texto);
QString AlinhaDireita(const QString& Texto, int Largura);
QString TrimTexto(const QString& Texto);
QString ReplicaCaractere(QChar Caractere, int Quantidade);
void DecompoeDataHora(quint16& Ano, quint16& Mes, quint16& Dia, quint16& Hora, quint16& Minuto, quint16& Segundo,
                      quint16& Milissegundo, TDateTime DataHora);
QString FormataCNPJ(const QString& Texto);
QString TrocaCaractere(const QString& Texto, QChar De, QChar Para);
double TextoParaFloat(const QString& Texto, double Padrao);
// Each character of the text counts as one byte (its low eight bits): the texts digested are
// ASCII, and the published hash is that of their single-byte form.
void SHA1Texto(const QString& Texto, TDigesto& Digesto);
QString DigestoHex(const TDigesto& Digesto);
QString Base64Texto(const QString& Texto);
// The full path of this module's own library file; the caller owns the buffer.
char* CaminhoModulo();
QString ApagaTrecho(const QString& Texto, int Inicio, int Quantidade);
