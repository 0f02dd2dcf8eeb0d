/*
 * Takes a coupon through sending, resending and cancelling, keeping its row in KEVRA_PDV.CUPOM in
 * step with what the SAT answers. A resend consults the SAT first and falls through to the plain
 * send when the answer is neither authorised nor cancelled. The steps report through
 * RegistrarLogNFCe, which stores the log and writes the tape in the colour last set with cor, so
 * the colour must be set before the line and put back to black afterwards. A cancellation writes
 * the row first, inside a transaction, and the SAT's answer decides between commit and rollback.
 */
#include "edoc/common/U_eDocCFeSAT.h"

#include <memory>

#include <QRegularExpression>

#include "edoc/dialogs/U_SAT.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TRichEdit.h"

namespace {

const QString kSeparador = QStringLiteral("----------------------------------------");

std::unique_ptr<TQuery> consultaPDV(const QStringList& sql) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabase(&ConexaoPontoVenda());
    q->SQL = sql;
    return q;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The coupon's log and situations

void TCFeSATPontoVenda::RegistrarLogNFCe(const QString& Ocorrencia, TRichEdit* mmFita, double idCupom) {
    // "Gravar" is a command, not a text: it stores the tape as it stands and adds no line. Since
    // other calls store the tape before adding their own line, the last line of an operation
    // reaches the column only with a later call such as this one.
    const bool gravar = Ocorrencia == QLatin1String("Gravar");
    // A false answer skips the database only; the tape below still gets the line.
    if (GravaLogCupom(FOrigem, Ocorrencia, idCupom)) {
        try {
            auto q = consultaPDV({});
            if (mmFita) {
                QString texto = mmFita->toHtml();
                if (FOrigem == oeGerenciadoreDOC && gravar) {
                    // The UPDATE below replaces the whole column, so the stored log has to be read
                    // and joined first, or the sale's earlier text would be lost.
                    auto guardado = consultaPDV(
                        {QStringLiteral("SELECT LOG_OPERACAO_VENDA FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM")});
                    guardado->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
                    guardado->Open();
                    texto = AcrescentarLogVenda(guardado->FieldByName(QStringLiteral("LOG_OPERACAO_VENDA"))->AsString(),
                                                texto);
                }
                q->SQL = QStringList{QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET LOG_OPERACAO_VENDA = :LOG"),
                                     QStringLiteral(" WHERE ID_CUPOM = :ID_CUPOM")};
                q->ParamByName(QStringLiteral("LOG"))->SetAsString(texto);
            } else {
                q->SQL = QStringList{QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET LOG_OPERACAO_ENVIO = :LOG"),
                                     QStringLiteral(" WHERE ID_CUPOM = :ID_CUPOM")};
                // Cut to 4000 characters; this column holds just the latest line, as each call
                // overwrites it.
                q->ParamByName(QStringLiteral("LOG"))->SetAsString(Ocorrencia.left(4000));
            }
            q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
            q->ExecSQL();
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") +
                            e.Message);
        }
    }
    // A text of several lines (the SAT's replies carry line breaks) takes one tape line each.
    if (mmFita && !gravar) {
        // CR LF comes first in the pattern so that a Windows line break splits once; tested after
        // CR alone it would leave an empty line between. The three blanks go before the first part
        // only.
        const QStringList partes =
            (QStringLiteral("   ") + Ocorrencia).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (const QString& parte : partes)
            mmFita->AddLine(parte, corFita_);
    }
}

// Shared by the two setters below, which differ in the letter and in the error's opening sentence.
// Nothing is committed here, and an ID without a row changes nothing and raises no database error.
void TCFeSATPontoVenda::setarSituacao(double idCupom, const QString& situacao, const QString& erro) {
    try {
        auto q = consultaPDV(
            {QStringLiteral("BEGIN"),
             QStringLiteral("  UPDATE KEVRA_PDV.CUPOM SET SITUACAO = :SITUACAO WHERE ID_CUPOM = :ID_CUPOM;"),
             QStringLiteral("END;")});
        q->ParamByName(QStringLiteral("SITUACAO"))->SetAsString(situacao);
        q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
        q->ExecSQL();
    } catch (const Exception& e) {
        throw Exception(erro + QLatin1Char('\r') + e.Message);
    }
}

void TCFeSATPontoVenda::setarSituacaoCupomProcessamento(double idCupom) {
    setarSituacao(idCupom, QStringLiteral("P"),
                  QStringLiteral("Problemas ao setar a situação da NFCe para Em Processamento!"));
}

void TCFeSATPontoVenda::setarSituacaoCupomDigitacao(double idCupom) {
    setarSituacao(idCupom, QStringLiteral("D"), QStringLiteral("Problemas ao setar a situação da NFCe para Digitação"));
}

// A coupon without a row gives an empty text, which ReenviarCFe treats like any situation other
// than P.
QString TCFeSATPontoVenda::situacaoCupom(double idCupom) {
    auto q = consultaPDV({QStringLiteral("SELECT SITUACAO FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM")});
    q->Name = QStringLiteral("Q_NFCe");
    q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
    q->Open();
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("SITUACAO"))->AsString();
}

bool TCFeSATPontoVenda::fechamentoCaixaRealizado(double idCupom) {
    auto q = consultaPDV({QStringLiteral("SELECT COUNT(1) QTDE FROM KEVRA_PDV.FECHAMENTO F, KEVRA_PDV.CUPOM C"),
                          QStringLiteral(" WHERE C.ID_CUPOM = :ID_CUPOM AND F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV"),
                          QStringLiteral("   AND F.DATA_FECHAMENTO >= C.CRIACAO_DATA")});
    q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
    q->Open();
    // COUNT gives one row even when nothing matches, so the field can be read without testing for
    // the end.
    return q->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0;
}

void TCFeSATPontoVenda::registrarCancelamentoCupom(const QString& dataHora, const QString& motivo,
                                                   const QString& usuario, double idCupom) {
    // Both updates go in one block, so an error in the second undoes the first as well. The
    // receipts are marked unsent only while an active payment form with SEFAZ code 05 exists.
    auto q = consultaPDV(
        {QStringLiteral("BEGIN"), QStringLiteral("  UPDATE KEVRA_PDV.CUPOM"),
         QStringLiteral(
             "     SET SITUACAO = 'C', CANCELAMENTO_DATA = TO_DATE(:CANCELAMENTO_DATA, 'DD/MM/YYYY HH24:MI:ss'),"),
         QStringLiteral(
             "         CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_USER = :USERNAME, SITUACAO_WS_OFFLINE = 'P'"),
         QStringLiteral("   WHERE ID_CUPOM = :ID_CUPOM;"),
         QStringLiteral("  UPDATE KEVRA_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0"),
         QStringLiteral("   WHERE ID_CUPOM = :ID_CUPOM"),
         QStringLiteral("     AND EXISTS (SELECT 1 FROM KEVRA_PDV.FORMA_PAGAMENTO"),
         QStringLiteral("                  WHERE ATIVO = 1 AND CODIGO_FORMA_PGTO_SEFAZ = '05');"),
         QStringLiteral("END;")});
    q->ParamByName(QStringLiteral("CANCELAMENTO_DATA"))->SetAsString(dataHora);
    q->ParamByName(QStringLiteral("MOTIVO"))->SetAsString(motivo);
    q->ParamByName(QStringLiteral("USERNAME"))->SetAsString(usuario);
    q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
    q->ExecSQL();
}

TDateTime TCFeSATPontoVenda::fDataServidor() {
    try {
        auto q = consultaPDV({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
        q->Open();
        return q->Fields().at(0)->AsDateTime();
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Erro ao buscar a Data Servidor"));
    }
}

// ---------------------------------------------------------------------------------------------
// Send, resend and cancel

TRetornoManager TCFeSATPontoVenda::EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita,
                                                const TFormaEmissao& FormaEmissaoSelecionada,
                                                TTipoEnvioNFCe TipoEnvio) {
    const TFormaEmissao forma = FormaEmissaoSelecionada;
    TRetornoManager resultado;
    TNFCe cupom;
    cupom.id_NFCe = id_Cupom;
    cupom.TipoEnvio = TipoEnvio;
    auto log = [&](const QString& linha) { RegistrarLogNFCe(linha, mmFita, id_Cupom); };
    auto sat = std::make_unique<TSAT>(id_Cupom, FtipoConexao);
    cor(clBlack);
    log(QString());
    log(kSeparador);
    log(QStringLiteral("Início do Envio da CFe ao SAT"));
    log(QStringLiteral(" "));
    // Set before the device is reached, so a send that breaks off can leave the coupon at P;
    // ReenviarCFe looks for that and puts it back to D.
    setarSituacaoCupomProcessamento(id_Cupom);
    auto q = consultaPDV({QStringLiteral("SELECT MAX(ID_CUPOM) EXISTE FROM KEVRA_PDV.CUPOM_ITEM"),
                          QStringLiteral(" WHERE ID_CUPOM = :P_ID_CUPOM AND ICMS_CST = '900'")});
    q->Name = QStringLiteral("Q_existeCST900_NFCe");
    q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id_Cupom);
    q->Open();
    // MAX gives one row in either case: the coupon's own ID when an item has CST 900, NULL when
    // none has. For coupon 57 that means 57 and so 1, or NULL and so 0.
    const int existeCST900 = !q->Eof() && !q->FieldByName(QStringLiteral("EXISTE"))->IsNull() ? 1 : 0;
    q.reset();
    try {
        log(QStringLiteral("   Enviando arquivo..."));
        resultado = sat->enviarCFESat(existeCST900, cupom, Q_Parametros_NFCe_DBE, mmFita);
        log(QStringLiteral("   Aguardando retorno do SAT..."));
        log(QStringLiteral("   Processando retorno do SAT..."));
        const QString s = resultado.situacao;
        if (s == QLatin1String("A")) {
            cor(clGreen);
            log(QStringLiteral("   Autorizado o uso da CFe"));
        } else if (forma.codigo == 1) {
            cor(clRed);
            log(QStringLiteral("   ") + resultado.descricaoRetorno);
        } else {
            // Outside mode 1, R and C are also shown in green. The colour is for the tape only:
            // the caller gets the situation unchanged.
            const bool registrado = s == QLatin1String("R") || s == QLatin1String("A") || s == QLatin1String("C");
            cor(registrado ? clGreen : clRed);
            log(QStringLiteral("   ") + resultado.descricaoRetorno);
        }
        cor(clBlack);
    } catch (const EAbort&) {
        // The colour is a member and outlives this call, so it goes back to black before the abort
        // leaves.
        cor(clBlack);
        throw;
    } catch (const Exception& e) {
        cor(clRed);
        log(QStringLiteral("   ") + e.Message);
        // The failure is not thrown on: the caller learns of it from this text, so the result has
        // to be read.
        resultado.descricaoRetorno = e.Message;
    }
    cor(clBlack);
    log(QStringLiteral(" "));
    log(QStringLiteral("Término do Envio da CFe ao SAT"));
    log(kSeparador);
    return resultado;
}

bool TCFeSATPontoVenda::ReenviarCFe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                    const QString& /*UserName*/, TTipoEnvioNFCe /*TipoEnvio*/) {
    TRetornoManager resultado;
    // Asking the SAT first keeps a coupon it already holds as authorised or cancelled from being
    // sent a second time.
    try {
        TSAT sat(idCupom, FtipoConexao);
        resultado = sat.ConsultarCFeSAT();
    } catch (const TRegistroNaoEncontrado&) {
        // The SAT does not have the coupon: it is sent again below.
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
    // True here means that the SAT has settled the coupon, cancelled included, while true from the
    // send below means authorised alone.
    if (resultado.situacao == QLatin1String("A") || resultado.situacao == QLatin1String("C")) {
        RegistrarLogNFCe(QStringLiteral("Atualização realizada!"), mmFita, idCupom);
        RegistrarLogNFCe(resultado.descricaoRetorno, mmFita, idCupom);
        return true;
    }
    // Only P is put back; other situations stay until EnviarCFeSAT sets P itself.
    if (situacaoCupom(idCupom) == QLatin1String("P"))
        setarSituacaoCupomDigitacao(idCupom);
    // The send reports whether the SAT authorised the coupon: only then is the resend a success.
    return EnviarCFeSAT(idCupom, mmFita, FormaEmissaoSelecionada, TeCFE).situacao == QLatin1String("A");
}

void TCFeSATPontoVenda::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa,
                                    TRichEdit* mmFita, const QString& UserName, TTipoEnvioNFCe /*TipoEnvio*/) {
    auto log = [&](const QString& linha) { RegistrarLogNFCe(linha, mmFita, id_Cupom); };
    std::unique_ptr<TSAT> sat = std::make_unique<TSAT>(id_Cupom, FtipoConexao);
    log(kSeparador);
    log(QStringLiteral("Cancelando CFe..."));
    // Set by the catch below alone. The abort waits until the tape is closed and the SAT client
    // released.
    bool abortar = false;
    auto q = consultaPDV({QStringLiteral("SELECT CANCELAMENTO_DATA, SITUACAO, CANCELAMENTO_MOTIVO, NUMERO_CUPOM,"),
                          QStringLiteral("       DATA_EMISSAO, CHAVE_ACESSO, ID_CUPOM"),
                          QStringLiteral("  FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM")});
    q->Name = QStringLiteral("Q_Cancelamento_NFCe");
    q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id_Cupom);
    q->Open();
    // The situation is read from the table, not taken from the caller, so a coupon changed since
    // the screen was loaded is judged by its present state; a missing row fails the test too.
    const QString situacao = q->Eof() ? QString() : q->FieldByName(QStringLiteral("SITUACAO"))->AsString();
    q.reset();
    if (situacao != QLatin1String("A")) {
        MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"),
                   mtWarning, mbOK);
        cor(clBlack);
    } else {
        TDatabase& conexao = ConexaoPontoVenda();
        // A transaction already open is joined, and the commit or rollback below then ends it
        // along with whatever it held.
        if (!conexao.InTransaction())
            conexao.StartTransaction();
        try {
            if (fechamentoCaixaRealizado(id_Cupom))
                throw Exception(QStringLiteral("Fechamento de caixa já realizado."));
            // The database goes first because a rollback can undo the row but not a cancellation
            // made by the SAT: if this update fails, the device is not called.
            registrarCancelamentoCupom(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), fDataServidor()),
                                       Justificativa, UserName, id_Cupom);
            const TRetornoManager resultado = sat->CancelarCFESAT(chave_Acesso, QStringLiteral("Cancelamento da CFe."));
            // An answer other than C drops the row's changes, so the coupon stays at A.
            if (resultado.situacao != QLatin1String("C")) {
                cor(clRed);
                log(QStringLiteral("   ") + resultado.descricaoRetorno);
                if (conexao.InTransaction())
                    conexao.Rollback();
            } else {
                cor(clGreen);
                log(QStringLiteral("   Evento Registrado e Vinculado a CFe!"));
                if (conexao.InTransaction())
                    conexao.Commit();
            }
        } catch (const Exception& e) {
            // Rolled back before the box opens, so no row lock waits for the user, and before the
            // log, whose line this rollback then cannot take away.
            if (conexao.InTransaction())
                conexao.Rollback();
            MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + e.Message, mtError, mbOK);
            cor(clRed);
            log(QStringLiteral("   ") + e.Message);
            abortar = true;
        }
    }
    cor(clBlack);
    log(kSeparador);
    sat.reset();
    if (abortar)
        Abort();
}
