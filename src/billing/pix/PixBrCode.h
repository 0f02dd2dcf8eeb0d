#pragma once

// The PIX payload of the central bank's BR Code (EMV merchant-presented QR code): fields as
// id, two-digit length and value, the PIX merchant account under id 26 ("br.gov.bcb.pix" with
// the key, or the payload location without its scheme), and the CRC16-CCITT (polynomial 0x1021,
// initial 0xFFFF) of everything up to and including "6304" as the last field.

#include <QByteArray>
#include <QString>

#include "platform/rtl/Exception.h"

KEVRA_DECLARE_EXCEPTION(EACBrPixException, Exception)
KEVRA_DECLARE_EXCEPTION(EACBrPixHttpException, EACBrPixException)
KEVRA_DECLARE_EXCEPTION(EACBrPSPException, EACBrPixException)

namespace pix {

// CRC-16/CCITT-FALSE of the bytes.
quint16 crc16(const QByteArray& data);
// The text with its accents taken off (Unicode canonical decomposition, marks dropped).
QString semAcentos(const QString& text);
// Only the decimal digits of the text.
QString somenteDigitos(const QString& text);
// Whether uf is one of the 27 Brazilian state codes.
bool ufValida(const QString& uf);

// The kinds of PIX key and their detection; tchNenhuma for a text that is no key.
enum class TACBrPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };
TACBrPIXTipoChave detectarTipoChave(const QString& chave);

}  // namespace pix

// The receiver of the payments: the merchant of the BR Code.
class TACBrPixRecebedor {
public:
    QString Nome() const { return nome_; }
    void SetNome(const QString& value);  // trimmed, at most 25 characters, without accents
    QString Cidade() const { return cidade_; }
    void SetCidade(const QString& value);  // trimmed, at most 15 characters, without accents
    QString UF() const { return uf_; }
    void SetUF(const QString& value);  // a state code or empty; EACBrPixException otherwise
    QString CEP() const { return cep_; }
    void SetCEP(const QString& value) { cep_ = pix::somenteDigitos(value); }
    int CodCategoriaComerciante() const { return mcc_; }
    void SetCodCategoriaComerciante(int value);  // 0 or 100 to 9999

    void Clear() { *this = TACBrPixRecebedor(); }
    void Assign(const TACBrPixRecebedor& other) { *this = other; }

private:
    QString nome_, cidade_, uf_, cep_;
    int mcc_ = 0;
};

// One BR Code payload. A location makes it dynamic; a key makes it static.
struct TACBrPixBRCode {
    QString nomeRecebedor, cidadeRecebedor, cepRecebedor;
    int categoriaComerciante = 0;
    QString location;  // dynamic: the payload location (a leading "https://" is dropped)
    QString chave;     // static: the PIX key
    QString infoAdicional;
    QString txId;      // "***" when empty
    double valor = 0;  // field 54 only when not 0

    // The payload with its CRC.
    QString payload() const;
};
