#pragma once

// The point of sale's CF-e SAT operations, the same in both centres: send a coupon to the SAT,
// consult it there and send it again when the SAT has it neither authorised nor cancelled, and
// cancel an authorised one. The coupon lives in KEVRA_PDV.CUPOM on the host's point-of-sale
// connection (ConexaoPontoVenda); the device is reached through the CF-e client TSAT, one per
// call. Each step is written on the coupon's tape (mmFita, optional: three leading blanks, red
// bold for failures, green bold for success) and in the coupon's log.

#include <QString>

#include "edoc/records/EdocRegistros.h"
#include "edoc/common/U_eDoc_PDV.h"
#include "platform/vcl/Colors.h"
#include "shared/U_KEVRA.h"

class TDatabase;
class TQuery;
class TRichEdit;

class TCFeSATPontoVenda {
public:
    // tipoConexao: where TSAT reads the coupon's settings; origem: who calls; parametros: the
    // point-of-sale parameter row handed to the SAT on a send (all three as the centre's
    // point-of-sale set-up left them; no row, no printer line).
    explicit TCFeSATPontoVenda(TTipoConexao tipoConexao = tcDBE, TOrigemEnvio_Log origem = oePDV,
                               TQuery* parametros = nullptr)
        : FtipoConexao(tipoConexao), FOrigem(origem), Q_Parametros_NFCe_DBE(parametros) {}

    TRetornoManager EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                 TTipoEnvioNFCe TipoEnvio);
    bool ReenviarCFe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    // A refusal or failure is shown and ends in a silent abort (EAbort).
    void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);

    TTipoConexao FtipoConexao;
    TOrigemEnvio_Log FOrigem;
    TQuery* Q_Parametros_NFCe_DBE;

    // The coupon's log, as the centres keep it (GravaLogCupom): when the line is stored, with a
    // tape its content (rich text, as it was before the line; for "Gravar" from the e-document
    // screen after the stored sale log) goes to LOG_OPERACAO_VENDA, without one the line goes to
    // LOG_OPERACAO_ENVIO. Then the line goes on the tape, "Gravar" excepted.
    void RegistrarLogNFCe(const QString& Ocorrencia, TRichEdit* mmFita, double idCupom);
    void setarSituacaoCupomProcessamento(double idCupom);
    void setarSituacaoCupomDigitacao(double idCupom);
    // A cash closing of the coupon's point of sale at or after the coupon's creation.
    bool fechamentoCaixaRealizado(double idCupom);
    // Marks the coupon cancelled (no commit: the caller's transaction holds it).
    void registrarCancelamentoCupom(const QString& dataHora, const QString& motivo, const QString& usuario,
                                    double idCupom);
    TDateTime fDataServidor();

private:
    void cor(TColor c) { corFita_ = c; }
    void setarSituacao(double idCupom, const QString& situacao, const QString& erro);
    QString situacaoCupom(double idCupom);
    TColor corFita_ = clBlack;  // of the tape's next lines
};
