/*
 * Converts text, numbers and dates without keeping any state of its own. The routines build on one
 * another: FormataCNPJ filters with SomenteNumeros, AlinhaDireita pads with ReplicaCaractere and
 * trims with TrimTexto, and SHA1Texto fills the digest that DigestoHex prints. TextoParaFloat also
 * depends on the global FormatSettings.
 */
#include "shared/Rotinas.h"

#include <cstring>

#include <QCryptographicHash>

#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

QString SomenteNumeros(const QString& Texto) {
    QString r;
    for (QChar c : Texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

// Removes the plain space alone; tabs and line breaks stay. The second loop stops at end, so a
// text of spaces gives an empty one.
QString TrimTexto(const QString& Texto) {
    qsizetype end = Texto.size();
    while (end > 0 && Texto.at(end - 1) == u' ')
        --end;
    qsizetype start = 0;
    while (start < end && Texto.at(start) == u' ')
        ++start;
    return Texto.mid(start, end - start);
}

// A text longer than Largura is not cut: the count turns negative and ReplicaCaractere gives
// nothing.
QString AlinhaDireita(const QString& Texto, int Largura) {
    return ReplicaCaractere(u' ', Largura - static_cast<int>(Texto.size())) + TrimTexto(Texto);
}

QString ReplicaCaractere(QChar Caractere, int Quantidade) {
    return Quantidade > 0 ? QString(Quantidade, Caractere) : QString();
}

void DecompoeDataHora(quint16& Ano, quint16& Mes, quint16& Dia, quint16& Hora, quint16& Minuto, quint16& Segundo,
                      quint16& Milissegundo, TDateTime DataHora) {
    int y, m, d, h, n, s, ms;
    DecodeDateTime(DataHora, y, m, d, h, n, s, ms);
    Ano = static_cast<quint16>(y);
    Mes = static_cast<quint16>(m);
    Dia = static_cast<quint16>(d);
    Hora = static_cast<quint16>(h);
    Minuto = static_cast<quint16>(n);
    Segundo = static_cast<quint16>(s);
    Milissegundo = static_cast<quint16>(ms);
}

QString FormataCNPJ(const QString& Texto) {
    // Leading zeros are the point of the routine, so the digits are padded as text: a
    // 14-digit number does not survive a trip through a double in every case.
    QString digitos = SomenteNumeros(Texto);
    // Stripping zeros first lets a longer zero-filled input fit: "0012345678000195" gives
    // "12345678000195", and "123" gives "00000000000123". More than 14 significant digits are kept
    // uncut.
    while (digitos.size() > 1 && digitos.startsWith(u'0'))
        digitos.remove(0, 1);
    if (digitos.isEmpty())
        digitos = QStringLiteral("0");
    return digitos.size() >= 14 ? digitos : QString(14 - digitos.size(), u'0') + digitos;
}

QString TrocaCaractere(const QString& Texto, QChar De, QChar Para) {
    QString r = Texto;
    r.replace(De, Para);
    return r;
}

double TextoParaFloat(const QString& Texto, double Padrao) {
    // With another decimal separator the text is not read at all.
    if (FormatSettings.DecimalSeparator != u',')
        return Padrao;
    QString t = Texto;
    // Points are taken as thousands separators: "1.234,56" is read as 1234.56.
    t.remove(u'.');
    return StrToFloatDef(t, Padrao);
}

void SHA1Texto(const QString& Texto, TDigesto& Digesto) {
    QByteArray bytes;
    bytes.reserve(Texto.size());
    for (QChar c : Texto)
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    // The length copied is TDigesto's, whose 20 bytes match a SHA-1 digest exactly.
    std::memcpy(Digesto.data(), hash.constData(), Digesto.size());
}

QString DigestoHex(const TDigesto& Digesto) {
    static const char kHex[] = "0123456789abcdef";
    QString r;
    r.reserve(40);
    for (std::uint8_t b : Digesto) {
        r += QLatin1Char(kHex[b >> 4]);
        r += QLatin1Char(kHex[b & 0x0F]);
    }
    return r;
}

// A standard base64 decoder cannot read the result: the digits come first in the alphabet and no
// "=" padding is added. "A" (0x41) gives index 16, "G", then its last two bits filled up with
// zeros, 16 again: "GG".
QString Base64Texto(const QString& Texto) {
    static const char kAlfabeto[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
    QString r;
    quint32 bits = 0;
    int pendentes = 0;
    for (QChar c : Texto) {
        bits = (bits << 8) | (c.unicode() & 0xFF);
        pendentes += 8;
        while (pendentes >= 6) {
            pendentes -= 6;
            r += QLatin1Char(kAlfabeto[(bits >> pendentes) & 0x3F]);
        }
    }
    if (pendentes > 0)
        r += QLatin1Char(kAlfabeto[(bits << (6 - pendentes)) & 0x3F]);
    return r;
}

char* CaminhoModulo() {
    const QByteArray path = os::moduleLibraryFile().toLocal8Bit();
    char* buffer = new char[path.size() + 1];
    // The extra byte is the terminating zero QByteArray keeps after its data. The buffer is to be
    // released with delete[].
    std::memcpy(buffer, path.constData(), path.size() + 1);
    return buffer;
}

QString ApagaTrecho(const QString& Texto, int Inicio, int Quantidade) {
    QString r = Texto;
    // Inicio counts from 1: removing 3 from position 2 of "ABCDE" leaves "AE". A start outside the
    // text changes nothing; a count past the end removes up to the end.
    if (Inicio >= 1 && Quantidade > 0 && Inicio <= r.size())
        r.remove(Inicio - 1, Quantidade);
    return r;
}
