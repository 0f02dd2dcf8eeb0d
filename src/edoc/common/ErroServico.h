#pragma once

// The error form of a document service's reply: the word "EXCEPTION" (any letter case) at the
// start of the reply, then the delimiter, the exception class, the delimiter and the message.
// Only that form is an error: a reply or a stored XML that merely holds the word somewhere in
// its text (a motive, an observation, a product's name) is not.

#include <QString>

// True when the reply is in the error form; classe and mensagem then carry its class name and
// message. The delimiter is a plain substring of one or more characters and is skipped whole.
// Without a delimiter configured, or none after the word, the class is empty and the message
// is the whole reply.
bool ErroManager(const QString& resposta, const QString& delimitador, QString& classe, QString& mensagem);

// Only whether the reply is in the error form.
bool RespostaComErroManager(const QString& resposta, const QString& delimitador);
