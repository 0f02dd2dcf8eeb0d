#pragma once

// The fixed-width collection files the component writes and reads: the 400-character layout
// of banks 341 and 653, and the 240- and 400-character layouts of bank 104.

#include <QString>
#include <QStringList>

#include "billing/slip/cbCobranca.h"

namespace cnab {

// `codigo` and `nome` are the bank whose titles the file carries and whose name its
// messages give.
bool GerarRemessaItau(const QString& codigo, const QString& nome, TcbCobranca& ACobranca, QStringList& Remessa);
bool LerRetornoItau(const QString& codigo, const QString& nome, TcbCobranca& ACobranca, const QStringList& Retorno);

bool GerarRemessaCaixa240(TcbCobranca& ACobranca, QStringList& Remessa);
bool LerRetornoCaixa240(TcbCobranca& ACobranca, const QStringList& Retorno);
bool GerarRemessaCaixa400(TcbCobranca& ACobranca, QStringList& Remessa);
bool LerRetornoCaixa400(TcbCobranca& ACobranca, const QStringList& Retorno);

}  // namespace cnab
