/*
 * Builds the text of a PIX BR Code and checks its ingredients: accents, digits, state codes and
 * key kinds. The receiver's setters clean or reject values as they are stored, while payload()
 * cleans its own plain fields again, since they can be filled without those setters. Inside
 * payload() each piece goes through campo(), which counts UTF-8 bytes and refuses more than 99.
 * The checksum is taken last, over the finished text, so a field added after it would invalidate
 * the code.
 */
#include "billing/pix/PixBrCode.h"

#include <QRegularExpression>
#include <QStringList>

namespace pix {

// Works bit by bit from the high end: each byte is folded into the top eight bits, then eight
// shifts apply the polynomial whenever a 1 falls out. Empty input returns the initial 0xFFFF, and
// the ASCII text "123456789" gives 0x29B1, a handy check after a change.
quint16 crc16(const QByteArray& data) {
    quint16 crc = 0xFFFF;
    for (const char c : data) {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// Decomposition splits "ã" into "a" plus a mark, and the loop drops the mark, so "São" becomes
// "Sao". Letters with no decomposition, such as "ø", stay as they are, so the result is not
// necessarily ASCII.
QString semAcentos(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining &&
            c.category() != QChar::Mark_Enclosing)
            out += c;
    return out;
}

// Compares with '0' to '9' instead of using QChar::isDigit(), which would also accept digits of
// other scripts. "01310-100" gives "01310100".
QString somenteDigitos(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

bool ufValida(const QString& uf) {
    static const QStringList ufs =
        QStringLiteral("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC SP SE TO")
            .split(QLatin1Char(' '));
    return ufs.contains(uf.toUpper());
}

namespace {

// Needs a non-empty text because of at(0); both callers test the length first. The test matters
// because a CPF of eleven equal digits satisfies the check-digit sums.
bool digitosRepetidos(const QString& d) {
    return d.count(d.at(0)) == d.size();
}

bool cpfValido(const QString& d) {
    if (d.size() != 11 || digitosRepetidos(d))
        return false;
    // Round n checks digit n against the digits before it, with weights falling from n + 1 to 2,
    // so the second round includes the first check digit. A sum of 295 gives 2950 % 11 = 2; a
    // remainder of 10 counts as 0 through the final % 10.
    for (int n = 9; n <= 10; ++n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += d.at(i).digitValue() * (n + 1 - i);
        const int dv = (soma * 10) % 11 % 10;
        if (dv != d.at(n).digitValue())
            return false;
    }
    return true;
}

bool cnpjValido(const QString& d) {
    if (d.size() != 14 || digitosRepetidos(d))
        return false;
    static const int pesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    for (int n = 12; n <= 13; ++n) {
        int soma = 0;
        // Both rounds share one weight table: i + 13 - n starts at index 1 (weight 5) for the
        // first check digit and at index 0 (weight 6) for the second, ending on weight 2 each
        // time.
        for (int i = 0; i < n; ++i)
            soma += d.at(i).digitValue() * pesos[i + 13 - n];
        const int resto = soma % 11;
        const int dv = resto < 2 ? 0 : 11 - resto;
        if (dv != d.at(n).digitValue())
            return false;
    }
    return true;
}

}  // namespace

// Expects the key as it is registered: a CPF or CNPJ with dots and dashes, or a phone without
// "+55", yields tchNenhuma. Bare digits count only when their check digits agree, so an 11-digit
// phone number is not taken for a CPF unless it happens to pass.
TACBrPIXTipoChave detectarTipoChave(const QString& chave) {
    const QString k = chave.trimmed();
    if (k.isEmpty())
        return TACBrPIXTipoChave::tchNenhuma;
    static const QRegularExpression email(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    static const QRegularExpression digitos(QStringLiteral(R"(^\d+$)"));
    static const QRegularExpression celular(QStringLiteral(R"(^\+55\d{11}$)"));
    static const QRegularExpression aleatoria(
        QStringLiteral(R"(^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$)"));
    if (email.match(k).hasMatch())
        return TACBrPIXTipoChave::tchEmail;
    if (celular.match(k).hasMatch())
        return TACBrPIXTipoChave::tchCelular;
    if (aleatoria.match(k).hasMatch())
        return TACBrPIXTipoChave::tchAleatoria;
    if (digitos.match(k).hasMatch()) {
        if (cpfValido(k))
            return TACBrPIXTipoChave::tchCPF;
        if (cnpjValido(k))
            return TACBrPIXTipoChave::tchCNPJ;
    }
    return TACBrPIXTipoChave::tchNenhuma;
}

}  // namespace pix

// Accents go before the cut, so decomposed marks do not use up any of the 25 positions.
void TACBrPixRecebedor::SetNome(const QString& value) {
    nome_ = pix::semAcentos(value.trimmed()).left(25);
}

void TACBrPixRecebedor::SetCidade(const QString& value) {
    cidade_ = pix::semAcentos(value.trimmed()).left(15);
}

void TACBrPixRecebedor::SetUF(const QString& value) {
    const QString uf = value.trimmed();
    // Throws before the assignment, so a rejected value leaves the previous state code in place.
    // The check ignores case, but the text is stored in the case it came in.
    if (!uf.isEmpty() && !pix::ufValida(uf))
        throw EACBrPixException(QStringLiteral("UF inválida: %1").arg(uf));
    uf_ = uf;
}

void TACBrPixRecebedor::SetCodCategoriaComerciante(int value) {
    if (value != 0 && (value < 100 || value > 9999))
        throw EACBrPixException(QStringLiteral("MCC fora da Faixa, 0100-9999"));
    mcc_ = value;
}

namespace {

// The payload goes in UTF-8: its lengths are counted in those bytes.
int tamanho(const QString& valor) {
    return static_cast<int>(valor.toUtf8().size());
}

// At most max bytes of the text, without splitting a character.
QString cortado(const QString& texto, int max) {
    QString out;
    for (const QChar c : texto) {
        if (tamanho(out + c) > max)
            break;
        out += c;
    }
    return out;
}

// One field: id, two-digit length, value. No field of the standard holds more than 99 bytes.
QString campo(const QString& id, const QString& valor) {
    // The length is that of the UTF-8 value, padded to two digits: id "00" with "01" becomes
    // "000201".
    const int n = tamanho(valor);
    if (n > 99)
        throw EACBrPixException(QStringLiteral("Campo %1 do BR Code com %2 caracteres, o máximo é 99").arg(id).arg(n));
    return id + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + valor;
}

const int kMaxTxIdEstatico = 25;

}  // namespace

QString TACBrPixBRCode::payload() const {
    const bool dinamico = !location.trimmed().isEmpty();
    QString conta = campo(QStringLiteral("00"), QStringLiteral("br.gov.bcb.pix"));
    if (dinamico) {
        QString url = location.trimmed();
        if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            url = url.mid(8);
        conta += campo(QStringLiteral("25"), url);
    } else {
        const QString chavePix = chave.trimmed();
        // The id "00" field takes 18 bytes and the key's own header 4, which leaves 77 for the
        // key. Testing here gives an error that names the key instead of one about field 26.
        if (tamanho(conta) + 4 + tamanho(chavePix) > 99)
            throw EACBrPixException(
                QStringLiteral("Chave PIX com %1 caracteres não cabe no BR Code").arg(tamanho(chavePix)));
        conta += campo(QStringLiteral("01"), chavePix);
        // The additional information takes what is left of the account's 99 characters.
        const QString info = cortado(pix::semAcentos(infoAdicional.trimmed()), 99 - tamanho(conta) - 4).trimmed();
        if (!info.isEmpty())
            conta += campo(QStringLiteral("02"), info);
    }
    QString p = campo(QStringLiteral("00"), QStringLiteral("01"));
    p += campo(QStringLiteral("26"), conta);
    p += campo(QStringLiteral("52"), QStringLiteral("%1").arg(categoriaComerciante, 4, 10, QLatin1Char('0')));
    p += campo(QStringLiteral("53"), QStringLiteral("986"));
    if (valor != 0)
        p += campo(QStringLiteral("54"), QString::number(valor, 'f', 2));
    p += campo(QStringLiteral("58"), QStringLiteral("BR"));
    p += campo(QStringLiteral("59"), cortado(pix::semAcentos(nomeRecebedor.trimmed()), 25));
    p += campo(QStringLiteral("60"), cortado(pix::semAcentos(cidadeRecebedor.trimmed()), 15));
    const QString cep = pix::somenteDigitos(cepRecebedor);
    if (!cep.isEmpty())
        p += campo(QStringLiteral("61"), cep);
    // A dynamic code's transaction is the location's: its field says "***". A static code's
    // identifier holds at most 25 characters.
    const QString id = dinamico || txId.trimmed().isEmpty() ? QStringLiteral("***") : txId.trimmed();
    if (!dinamico && tamanho(id) > kMaxTxIdEstatico)
        throw EACBrPixException(QStringLiteral("TxId do BR Code estático com %1 caracteres, o máximo é %2")
                                    .arg(tamanho(id))
                                    .arg(kMaxTxIdEstatico));
    p += campo(QStringLiteral("62"), campo(QStringLiteral("05"), id));
    p += QStringLiteral("6304");
    // The CRC covers its own id and length, "6304", so these are appended first. toUpper() applies
    // to the four hex digits alone; the case of the key or location must not change.
    return p + QStringLiteral("%1").arg(pix::crc16(p.toUtf8()), 4, 16, QLatin1Char('0')).toUpper();
}
