#pragma once

// The mail settings of a fiscal component: SMTP server and the message of the next e-mail.

#include <QString>

class TEmailSettings {
public:
    QString ServidorSmtp;
    int Porta = 587;
    QString EmailRemetente;
    QString Usuario;
    QString Senha;
    QString EmailDestinatario;
    QString CC;
    QString CCo;
    QString Assunto;
    QString Mensagem;
};
