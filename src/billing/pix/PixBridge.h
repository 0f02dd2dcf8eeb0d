#pragma once

// The PIX bridge the bank-slip title calls: plain operations that copy the title's PIX settings
// into a PIX component and the bank's PSP, create or rebuild a payload location, create, query
// and remove charges, and hand back plain records. Each operation makes its own component and
// PSP and frees them before it returns: nothing, the token included, outlives one call. Only
// bank 341 has a PSP; for any other bank nothing is sent.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include "billing/pix/PixCD.h"
#include "billing/pix/PixTypes.h"

struct TConfiguracaoPix {
    QString ChavePIX, RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
    int Ambiente = 0;  // 0 sandbox, 1 production, 2 pre-production
    int TimeOut = 0;   // milliseconds
    double CodigoBanco = 0;
    QString ClientID, ClientSecret, ArqChavePrivada, ArqCertificado;
};

struct TCobranca {
    QString CompradorDocumento, CompradorNome;
    QDate Vencimento;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0;
    int MultaModaliade = 0;
    double MultaValorPerc = 0;
    int JurosModaliade = 0;
    double JurosValorPerc = 0;
    int DescontoModaliade = 0;
    double DescontoValorPerc = 0;
    int TempoExpiracao = 0;
    bool AlterarValor = false;
    QString QR_TXID, QR_IDLOCATION, QR_LOCATION;
};

// Empty when no location was obtained.
struct TDadosQrCode {
    QString idLocation, Location, QrCode, IdTX;
};

struct TDadosPagamento {
    QString endToEndId;
    double Valor = 0;
    QDateTime DataHora;
    TACBrPIXStatusCobranca Status = TACBrPIXStatusCobranca::stcNENHUM;
    QByteArray Retorno;
};

// False when the bank has no PSP (the component then has none).
bool ConfigurarPixLocation(const TConfiguracaoPix& configuracao, TPixCDLoc& component, TPixCDPSPItau& psp);
// A new location at the bank; an empty result when it could not be made, with the PSP's
// problem in *problema when one is given.
TDadosQrCode CriarPixLocation(const TConfiguracaoPix& configuracao, const TCobranca& cobranca,
                              TProblemaPix* problema = nullptr);
// The QR code of a stored location, without any request.
TDadosQrCode MontarQRCodeLocation(const TConfiguracaoPix& configuracao, const TCobranca& cobranca);

// Charges.
bool RemoverCobrancaPix(const TConfiguracaoPix& configuracao, const TCobranca& cobranca);
TDadosQrCode CriarCobrancaVencimentoPix(const TConfiguracaoPix& configuracao, const TCobranca& cobranca);
TDadosQrCode CriarCobrancaImediataPix(const TConfiguracaoPix& configuracao, const TCobranca& cobranca);
TDadosQrCode MontarQRCodeCobranca(const TConfiguracaoPix& configuracao, const TCobranca& cobranca,
                                  TPixCDLoc& component);
TDadosQrCode ConsultarPixLocation(const TConfiguracaoPix& configuracao, const TCobranca& cobranca);
bool ConsultarCobrancaImediataPix(const TConfiguracaoPix& configuracao, const TCobranca& cobranca,
                                  TDadosPagamento& pagamento, TACBrPIXCobCompleta& cobCompleta);

// A new transaction id: 32 hexadecimal characters.
QString NovoTxId();
