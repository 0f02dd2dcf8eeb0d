/*
 * Turns a row of a small table into a filled-in title for a slip layout. The row supplies the bank
 * code and the registration flag; payer, payee, account and amount are fixed and the same for each
 * bank. Dates count from the day of the call, so slips made on different days differ. Bank 341
 * alone also gets a PIX payload, built partly from fields set earlier in the same function.
 */
#pragma once

// Sample bank-slip titles of the demo company, one per layout, for kevra-slips and the demo
// entries that print slips: the standard layout (bank 341, with a PIX QR code), bank 104, bank
// 021 and bank 399 without registered collection. Header-only: whoever includes it links the
// slip component.

#include <memory>

#include "billing/pix/PixBrCode.h"
#include "billing/slip/cbCobranca.h"
#include "platform/rtl/TDateTime.h"

namespace hostsim {

// Holds only what varies between samples. The code in banco is compared as text further down, so a
// row meant to carry the QR code must spell it exactly 341.
struct SlipSample {
    const char* nome;  // file name stem
    const char* banco;
    int registrada;
};

inline const SlipSample kSlipSamples[] = {
    {"padrao-341-pix", "341", 1},
    {"caixa-104", "104", 1},
    {"banestes-021", "021", 1},
    {"hsbc-399-sem-registro", "399", 0},
};

// Builds a new title on each call and hands it to the caller, who may change it without affecting
// the table or other samples.
inline std::unique_ptr<TcbTitulo> slipSampleTitle(const SlipSample& s) {
    auto t = std::make_unique<TcbTitulo>();
    TcbContaBancaria& c = t->Cedente.ContaBancaria;
    c.Banco.SetCodigo(QString::fromLatin1(s.banco));
    c.CodigoAgencia = QStringLiteral("1234");
    c.DigitoAgencia = QStringLiteral("5");
    c.NumeroConta = QStringLiteral("123456");
    c.DigitoConta = QStringLiteral("7");
    c.CIP = QStringLiteral("000");
    t->Cedente.CodigoCedente = QStringLiteral("1234567");
    t->Cedente.DigitoCodigoCedente = QStringLiteral("8");
    t->Cedente.CodigoConvenio = QStringLiteral("123456");
    t->Cedente.CodigoEmpresaBanco = QStringLiteral("12345678");
    t->Cedente.Nome = QStringLiteral("Transportes Demo Ltda");
    t->Cedente.RazaoSocial = QStringLiteral("Transportes Demo Ltda");
    t->Cedente.NumeroCPFCGC = QStringLiteral("11222333000181");
    t->Cedente.EnderecoCedente =
        QStringLiteral("Av. das Indústrias, 1500 - Distrito Industrial - Curitiba/PR - 81000-000");
    t->Cedente.Endereco.Rua = QStringLiteral("Av. das Indústrias, 1500 - Distrito Industrial");
    t->Cedente.Endereco.Complemento = QStringLiteral("81000-000 Curitiba PR");
    t->Carteira = QStringLiteral("109");
    t->NossoNumero = QStringLiteral("12345678");
    t->NumeroDocumento = QStringLiteral("000123-1");
    t->Parcela = QStringLiteral("1/3");
    t->DataJuliana = QStringLiteral("0503");
    t->ChaveASBACE = QStringLiteral("0211234567890123456789012");
    t->CobrancaRegistrada = s.registrada;
    t->DataDocumento = Date();
    // TDateTime counts in days: a title made on 1 March falls due on 31 March, and DataMoraJuros,
    // derived from this value below, is 1 April. Keep this line ahead of that one.
    t->DataVencimento = Date() + 30;
    t->ValorDocumento = 1780.32;
    t->Sacado.Nome = QStringLiteral("Comércio de Cargas Exemplo S.A.");
    t->Sacado.TipoInscricao = tiPessoaJuridica;
    t->Sacado.NumeroCPFCGC = QStringLiteral("11444777000161");
    t->Sacado.Endereco.Rua = QStringLiteral("Rua XV de Novembro");
    t->Sacado.Endereco.Numero = QStringLiteral("1000");
    t->Sacado.Endereco.Complemento = QStringLiteral("Sala 12");
    t->Sacado.Endereco.Bairro = QStringLiteral("Centro");
    t->Sacado.Endereco.Cidade = QStringLiteral("Curitiba");
    t->Sacado.Endereco.Estado = QStringLiteral("PR");
    t->Sacado.Endereco.CEP = QStringLiteral("80020310");
    t->ImprimeComprovanteEntrega = aSim;
    t->GeraObsevacaoPadraoVariaveis = 1;
    t->ValorMoraJuros = 1.78;
    t->DataMoraJuros = t->DataVencimento + 1;
    t->Instrucoes << QStringLiteral("Frete referente aos conhecimentos de transporte de dezembro.")
                  << QStringLiteral("Não receber após 30 dias do vencimento.");
    // The test is on the bank code, not the sample name, so a further row with 341 would get a QR
    // code too.
    if (QString::fromLatin1(s.banco) == QLatin1String("341")) {
        // A location as the bank's PSP hands it out, stored with the title.
        TACBrPixBRCode qr;
        qr.location = QStringLiteral("127.0.0.1/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
        qr.nomeRecebedor = t->Cedente.Nome;
        qr.cidadeRecebedor = QStringLiteral("Curitiba");
        qr.cepRecebedor = QStringLiteral("81000000");
        t->EmissaoQrCode.Gerar = 1;
        // Only the finished text is kept; qr itself ends with this block. The receiver's name was
        // copied from Cedente.Nome, which therefore has to be filled in before this block.
        t->QRCodePix.QrCode = qr.payload();
    }
    return t;
}

}  // namespace hostsim
