/*
 * Writes an NF-e's state to the database, through updates on the note's row or calls to the server
 * package, always naming the note by its id. The shorter writers hand gravar their statement
 * lines, a function that binds the parameters and an error prefix; gravar frames the block, runs
 * it and prefixes a failure. The carrier check and the two cancellation writers build their own
 * blocks, with their own commits and error handling.
 */
#include "edoc/common/EscritoresNFe.h"

#include <functional>

#include <QStringList>

#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "shared/U_KEVRA.h"

namespace edoc {

namespace {

// A writer's statement on "Data_Base"; a failure carries the writer's prefix.
void gravar(const QStringList& comandos, const std::function<void(TQuery*)>& parametros, const QString& prefixo,
            bool bloco = true, bool confirmar = true) {
    try {
        // With bloco the lines are framed by begin and end, and confirmar puts a commit last, so a
        // statement that raises skips it. Without bloco the text goes out as given and confirmar
        // has no effect.
        auto q = NovaConsulta(bloco ? QStringList{QStringLiteral("begin")} + comandos +
                                          (confirmar ? QStringList{QStringLiteral("  commit;")} : QStringList()) +
                                          QStringList{QStringLiteral("end;")}
                                    : comandos);
        parametros(q.get());
        q->ExecSQL();
    } catch (const EAbort&) {
        // An abort passes untouched; caught below, it would become an ordinary error with a
        // prefix.
        throw;
    } catch (const Exception& e) {
        // Only the message survives: the caller gets a plain Exception whatever class was raised.
        throw Exception(prefixo + e.Message);
    }
}

}  // namespace

// USER is the account of the Oracle session, so the user recorded is the one logged in to the
// database.
void setarSituacaoNFeProcessamento(double id_nota, bool confirmar) {
    gravar(
        {QStringLiteral("  update KEVRA_NFE.nota_fiscal set situacao = 'P', usuario_transmissao = TRIM(USER)"),
         QStringLiteral("   where id_nota_fiscal = :id_nota;")},
        [&](TQuery* q) { q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota); },
        QStringLiteral("Problemas ao setar a NFe em processamento\r"), true, confirmar);
}

void setarSituacaoNFeAutorizada(const QString& protocolo, const QString& data_autorizacao, const QString& situacao,
                                double id_nota) {
    if (situacao != QLatin1String("A"))
        return;
    // Only the note of the return: the row is named by its id.
    gravar(
        {QStringLiteral("  update KEVRA_NFE.nota_fiscal set situacao = 'A',"),
         QStringLiteral("         data_autorizacao = TO_DATE(:data_autorizacao, 'dd/MM/YYYY HH24:MI:ss'),"),
         QStringLiteral("         numero_protocolo = :numero_protocolo"),
         QStringLiteral("   where id_nota_fiscal = :id_nota;")},
        [&](TQuery* q) {
            // In the mask MM is the month and MI the minutes: '05/03/2024 14:07:09' is stored as 5
            // March 2024, 14:07:09. A text TO_DATE cannot read fails the whole update, leaving
            // situation and protocol as they were.
            q->ParamByName(QStringLiteral("data_autorizacao"))->SetAsString(data_autorizacao);
            q->ParamByName(QStringLiteral("numero_protocolo"))->SetAsString(protocolo);
            q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota);
        },
        QStringLiteral("Problemas ao setar a NFe para Autorizada\r"));
}

// The change itself is left to the server package; gravar's commit follows the call and is skipped
// when the package raises.
void setarSituacaoNFeDenegada(double id_nota) {
    gravar(
        {QStringLiteral("  KEVRA_NFE.pkg_nota_fiscal.denegar_nfe_facade(:id_nota);")},
        [&](TQuery* q) { q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota); },
        QStringLiteral("Problemas ao setar a situação da NFe para Denegada!\r"));
}

void setarSituacaoNFeDigitacao(double id_nota) {
    gravar(
        {QStringLiteral("  update KEVRA_NFE.nota_fiscal set situacao = 'D' where id_nota_fiscal = :id_nota;")},
        [&](TQuery* q) { q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota); },
        QStringLiteral("Problemas ao setar a NFe em digitação\r"));
}

void setarFormaEmissaoNFe(double id_nota, int forma_emissao, const QString& justificativa) {
    gravar(
        {QStringLiteral("  KEVRA_NFE.PKG_NOTA_FISCAL.setarformaemissao(:p_id_nota, :p_forma_emissao, "
                        ":p_justificativa);")},
        [&](TQuery* q) {
            q->ParamByName(QStringLiteral("p_id_nota"))->SetAsFloat(id_nota);
            q->ParamByName(QStringLiteral("p_forma_emissao"))->SetAsInteger(forma_emissao);
            q->ParamByName(QStringLiteral("p_justificativa"))->SetAsString(justificativa);
        },
        QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! "));
}

void gravarXMLNFe(double id_nota, const QString& xml) {
    if (xml.isEmpty())
        return;
    // A bare SQL update, outside any PL/SQL block, so it ends without a semicolon, which Oracle
    // would refuse here. It also carries no commit of its own.
    gravar(
        {QStringLiteral("update KEVRA_NFE.nota_fiscal set arquivo_nfe = :xml where id_nota_fiscal = :id_nota")},
        [&](TQuery* q) {
            q->ParamByName(QStringLiteral("xml"))->SetAsString(xml);
            q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota);
        },
        QStringLiteral("Problemas ao setar o XML na NFe!\r"), false);
}

void gravarNumeroReciboNFe(double id_nota, const QString& numero_recibo) {
    // The block needs its own commit: the one gravar appends lands after the raise in the
    // exception handler and is not reached. Replication mode is switched off on both paths, after
    // the commit or before the error is raised again, so a failed update does not leave it on.
    gravar(
        {QStringLiteral("  KEVRA.pkg_rpl.enable_replication_mode;"),
         QStringLiteral("  update KEVRA_NFE.nota_fiscal set numero_recibo = :pNumeroRecibo"),
         QStringLiteral("   where id_nota_fiscal = :pIdNota;"), QStringLiteral("  commit;"),
         QStringLiteral("  KEVRA.pkg_rpl.disable_replication_mode;"), QStringLiteral("exception"),
         QStringLiteral("  when others then"), QStringLiteral("    KEVRA.pkg_rpl.disable_replication_mode;"),
         QStringLiteral("    raise;")},
        [&](TQuery* q) {
            q->ParamByName(QStringLiteral("pNumeroRecibo"))->SetAsString(numero_recibo);
            q->ParamByName(QStringLiteral("pIdNota"))->SetAsFloat(id_nota);
        },
        QStringLiteral("Problemas ao setar o recibo na NFe! \r"));
}

void validarRegraTransportadora(double id_nota) {
    try {
        // The block adds no commit. An error from the rule reaches the caller as the prefix
        // followed by the server's own text.
        auto q = NovaConsulta({QStringLiteral("begin"),
                               QStringLiteral("  KEVRA_NFE.pkg_nota_fiscal.validaregratransportadora(:id_nota);"),
                               QStringLiteral("end;")});
        q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota);
        q->ExecSQL();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Problemas na Validação\r") + e.Message);
    }
}

void cancelarNFeBanco(double id_nota, int reimprime, const QString& justificativa, const QString& data_cancelamento,
                      const QString& motivo, const QVariant& id_recepcao_produto,
                      const QVariant& sequencial_pedido_destino) {
    const QString texto =
        justificativa.trimmed().isEmpty() ? QStringLiteral("Erro na Digitação da Nota Fiscal") : justificativa;
    // SET_USUARIO runs first in the same block, so the package has the session's user before the
    // cancellation starts. The block adds no commit, and nothing here catches an error, so a
    // failure arrives with its original class and text.
    auto q = NovaConsulta({
        QStringLiteral("begin"),
        QStringLiteral("  KEVRA.PKG_KEVRA.SET_USUARIO(USER);"),
        QStringLiteral("  kevra_nfe.pkg_nota_fiscal.cancelar_nfe(:id_nota, :reimprime, :justificativa, :data,"),
        QStringLiteral("                                          :motivo, :recepcao, :pedido);"),
        QStringLiteral("end;"),
    });
    q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota);
    q->ParamByName(QStringLiteral("reimprime"))->SetAsInteger(reimprime);
    q->ParamByName(QStringLiteral("justificativa"))->SetAsString(texto);
    q->ParamByName(QStringLiteral("data"))->SetAsString(data_cancelamento);
    q->ParamByName(QStringLiteral("motivo"))->SetAsString(motivo);
    // Zero, negative values and text that is not a number count as absent too, since toInt gives 0
    // for such text: 0 is sent as null, 37 as 37.
    auto opcional = [&](const char* nome, const QVariant& v) {
        if (v.isNull() || !v.isValid() || v.toInt() < 1)
            q->ParamByName(QString::fromLatin1(nome))->Clear();
        else
            q->ParamByName(QString::fromLatin1(nome))->SetAsInteger(v.toInt());
    };
    opcional("recepcao", id_recepcao_produto);
    opcional("pedido", sequencial_pedido_destino);
    q->ExecSQL();
}

void gravarCancelamentoNFe(double id_nota, const QString& protocoloCancelamento, const QString& dataCancelamento,
                           const QString& xmlCancelamento, bool confirmar) {
    // Replication mode is on only around the update, and the handler switches it off as well
    // before raising the error again. With confirmar false a null statement takes the commit's
    // place, so situation, protocol, date and XML wait together for the caller's commit.
    auto q = NovaConsulta({
        QStringLiteral("begin"),
        QStringLiteral("  KEVRA.pkg_rpl.enable_replication_mode;"),
        QStringLiteral("  update KEVRA_NFE.nota_fiscal set xml_cancelamento = :xml,"),
        QStringLiteral("         numero_protocolo_cancelamento = :protocolo, situacao = 'C',"),
        QStringLiteral("         data_cancelamento = TO_DATE(:data, 'dd/MM/YYYY HH24:MI:ss')"),
        QStringLiteral("   where id_nota_fiscal = :id_nota;"),
        QStringLiteral("  KEVRA.pkg_rpl.disable_replication_mode;"),
        confirmar ? QStringLiteral("  commit;") : QStringLiteral("  null;"),
        QStringLiteral("exception"),
        QStringLiteral("  when others then"),
        QStringLiteral("    KEVRA.pkg_rpl.disable_replication_mode;"),
        QStringLiteral("    raise;"),
        QStringLiteral("end;"),
    });
    q->ParamByName(QStringLiteral("xml"))->SetAsString(xmlCancelamento);
    q->ParamByName(QStringLiteral("protocolo"))->SetAsString(protocoloCancelamento);
    q->ParamByName(QStringLiteral("data"))->SetAsString(dataCancelamento);
    q->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id_nota);
    q->ExecSQL();
}

}  // namespace edoc
