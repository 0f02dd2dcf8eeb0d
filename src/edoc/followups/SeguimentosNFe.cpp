/*
 * Carries out the work around sending a batch of electronic notes: Supplier Pay requests, card
 * checks and captures, bank slips, carrier e-mails and trip or traceability messages. The caller
 * fills the selection table under key 1, then calls the hook for the moment: before a send, after
 * it, after a resolve or after a cancellation. The hooks pick the steps, which read the selection
 * from the database. After a send or a resolve the steps run through passo, so one failure does
 * not stop the next. Progress and changes of situation go out through the callbacks of the
 * context.
 */
#include "edoc/followups/SeguimentosNFe.h"

#include <cmath>

#include <QFile>
#include <QFileInfo>

#include "billing/forms/GeracaoBoleto.h"
#include "billing/rest/Cielo.API.Checkout.h"
#include "integrations/U_IntegracaoMonitoramento.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/U_IntegracaoSafeTrace.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"

namespace {

// The caller must have filled key 1, as nothing here writes it. Other keys of the same table are
// used along the way: 7 for the notes that get slips, 9 for their outgoing notes, 15 for the notes
// of the carrier e-mail, and 14 for the loads the caller hands to the monitoring form. Mixing them
// up would feed one step with another's rows.
const QString kSelecao = QStringLiteral("(SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C WHERE C.CHAVE = 1)");

// A null field reads as an empty text, but a column absent from the query raises an error.
// Optional columns are therefore looked up with FindField instead.
QString texto(TDataSet* q, const char* campo) {
    return q->FieldByName(QLatin1String(campo))->AsString();
}

// A procedure name cannot be a bind variable, so rotina is joined into the text; the callers pass
// only literals. "ENVIARFATURAMENTO" gives a block calling
// KEVRA_VEN.PKG_SUPPLIER_PAY.ENVIARFATURAMENTO with the note's id bound. Database errors are not
// handled here, since each caller treats them differently.
void executarBloco(const QString& rotina, double id_nota) {
    auto q =
        NovaConsulta({QStringLiteral("BEGIN"),
                      QStringLiteral("  KEVRA_VEN.PKG_SUPPLIER_PAY.") + rotina + QStringLiteral("(:p_id_nota_fiscal);"),
                      QStringLiteral("END;")});
    q->ParamByName(QStringLiteral("p_id_nota_fiscal"))->SetAsFloat(id_nota);
    q->ExecSQL();
}

// The notes under key 1 with what the slips, the carrier e-mail and the expedition files read.
std::unique_ptr<TQuery> notasDaSelecao() {
    // The order by document number matters beyond display: the slips take the company of the first
    // note and judge a return by the last. SITUACAO and CODIGO_EMPRESA are read by the slips,
    // CHAVE_ACESSO and ARQUIVO_NFE by the carrier e-mail, so the column list cannot be cut to suit
    // one user of the query.
    auto notas = NovaConsulta(
        {QStringLiteral("SELECT NF.ID_NOTA_FISCAL, NF.SITUACAO, NF.CHAVE_ACESSO, NF.ARQUIVO_NFE, NF.CODIGO_EMPRESA,"),
         QStringLiteral("       NF.NUMERO_DOCUMENTO, NF.ID_ENTIDADE_DEST, NF.NOME_DEST"),
         QStringLiteral("  FROM KEVRA_NFE.NOTA_FISCAL NF"), QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN ") + kSelecao,
         QStringLiteral(" ORDER BY NF.NUMERO_DOCUMENTO")});
    notas->Open();
    return notas;
}

}  // namespace

TSeguimentosNFe::TSeguimentosNFe(TContextoSeguimentos contexto) : c_(std::move(contexto)) {}

// The callback is optional. Without one the text is dropped and the step goes on, so no step may
// rely on the log being seen.
void TSeguimentosNFe::log(const QString& texto, TColor cor) const {
    if (c_.exibirLog)
        c_.exibirLog(texto, cor);
}

// ---------------------------------------------------------------------------------------------
// The centres' hooks.

void TSeguimentosNFe::antesDoEnvio() {
    if (!c_.paginaRomaneio)
        return;
    // Neither check goes through passo. A refused Supplier Pay pre-authorisation raises out of
    // this hook and the card check is not reached, whereas a refused card only marks its note and
    // logs the reason.
    supplierPayValidarPreAutorizacao();
    consultarPagamentosCartao();
}

// The Supplier Pay invoicing comes before the request for its slips, and the card captures come
// last of the three; only the load page runs them. The bank slips follow for every kind of page,
// provided that the selection holds a note.
void TSeguimentosNFe::aposEnvio() {
    if (c_.paginaRomaneio) {
        passo([this] { supplierPayEnviarFaturamento(); });
        passo([this] { supplierPaySolicitarBoletos(); });
        passo([this] { capturarTransacoesCartao(); });
    }
    log(QString(), clBlack);
    auto notas = notasDaSelecao();
    if (notas->IsEmpty())
        return;
    passo([&] { processarBoletos(notas.get()); });
}

// The two first checks read the parameters of the context's own company, the third those of the
// list's company given as argument. Keep the two apart: they need not be the same.
void TSeguimentosNFe::integracoesAposEnvio(double codigo_empresa_lista) {
    if (utilizaSistemaMonitoramento())
        passo([this] { enviarXMLViagemMonitoramento(); });
    if (utilizaIntegracaoSafeTrace())
        passo([this] { enviarXMLSafeTrace(); });
    auto Q_ValidaMonitoramentoInegracao =
        NovaConsulta({QStringLiteral("SELECT NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM,"),
                      QStringLiteral("       P.LAYOUT_INTEGRACAO"), QStringLiteral("  FROM KEVRA_VEN.PARAMETROS P"),
                      QStringLiteral(" WHERE P.CODIGO_EMPRESA = :codigo_empresa")});
    Q_ValidaMonitoramentoInegracao->ParamByName(QStringLiteral("codigo_empresa"))->SetAsFloat(codigo_empresa_lista);
    Q_ValidaMonitoramentoInegracao->Open();
    if (Q_ValidaMonitoramentoInegracao->IsEmpty() ||
        Q_ValidaMonitoramentoInegracao->FieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM"))->AsInteger() != 1)
        return;
    // The layout is trimmed and upper-cased before the lookup, so " t" matches an entry "T" of the
    // context's list. The entries themselves must be in upper case to be found.
    const QString layout = texto(Q_ValidaMonitoramentoInegracao.get(), "LAYOUT_INTEGRACAO").trimmed().toUpper();
    if (c_.layoutsFormularioMonitoramento.contains(layout))
        passo([this] { integrarMonitoramentoViagem(); });
}

// Both steps share one open query and move its cursor, so each has to position it for itself
// instead of counting on the first row.
void TSeguimentosNFe::aposEnvioRomaneio() {
    auto notas = notasDaSelecao();
    if (notas->IsEmpty())
        return;
    passo([&] { EnviarEmailTransportadora(notas.get()); });
    passo([&] { enviarArquivosExpedicao(notas.get()); });
}

// Unlike aposEnvio, this does not look at the kind of page, makes bank slips only if the context
// asks for them, and captures the cards after the slips. The shorter query is enough because the
// slips and the cancellations need only the id, the situation and the company.
void TSeguimentosNFe::aposResolucao() {
    passo([this] { supplierPayEnviarFaturamento(); });
    passo([this] { supplierPaySolicitarBoletos(); });
    auto notas = NovaConsulta({QStringLiteral("SELECT NF.ID_NOTA_FISCAL, NF.SITUACAO, NF.CODIGO_EMPRESA"),
                               QStringLiteral("  FROM KEVRA_NFE.NOTA_FISCAL NF"),
                               QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN ") + kSelecao,
                               QStringLiteral(" ORDER BY NF.NUMERO_DOCUMENTO")});
    notas->Open();
    if (notas->IsEmpty())
        return;
    // The slips see the notes as the resolve left them: a card capture that fails afterwards
    // puts its note back in processing, but not before its slips are made.
    if (c_.boletosAposResolucao)
        passo([&] { processarBoletos(notas.get()); });
    passo([this] { capturarTransacoesCartao(); });
    // The slip step may have reopened this query and left its cursor at the end, so the walk
    // starts again from the first row. Each note has its own passo: a refused cancellation is
    // logged and the next note is still tried. Notes that have nothing to cancel are filtered out
    // by the query inside supplierPayCancelarFaturamento.
    for (notas->First(); !notas->Eof(); notas->Next()) {
        const double id = notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
        passo([&] { supplierPayCancelarFaturamento(id); });
    }
}

// A follow-up that fails is told in the log and never undoes the send before it, nor stops the
// next follow-up.
void TSeguimentosNFe::passo(const std::function<void()>& etapa) {
    try {
        etapa();
    } catch (const EAbort&) {
        // EAbort is itself an Exception, so this handler has to come first. An abort passes
        // through and ends the whole hook without a log line; the handler below would turn it into
        // an ordinary logged failure.
        throw;
    } catch (const Exception& e) {
        log(e.Message, clRed);
    }
}

void TSeguimentosNFe::aposCancelamentoNota(double id_nota_fiscal) {
    // Called without passo, so a failed cancellation at Supplier Pay reaches the caller as an
    // exception. The same call from aposResolucao is only logged.
    supplierPayCancelarFaturamento(id_nota_fiscal);
}

void TSeguimentosNFe::aposCancelamentos() {
    // Meant to run once, after the notes of a batch have been cancelled: a load's trip is
    // withdrawn only when none of its notes is still in situation 'I', which cannot be judged note
    // by note.
    if (utilizaSistemaMonitoramento())
        cancelarIntegracaoViagem();
}

// ---------------------------------------------------------------------------------------------
// Notifications.

double TSeguimentosNFe::inserirNotificacao(const QVariant& processo, const QString& remetente,
                                           const QString& destinatario, const QString& assunto, const QString& mensagem,
                                           const QString& chave, const QVariant& codigo_empresa,
                                           const QStringList& anexos) {
    // This only queues the message: the row is written with ENVIADO 0 and no mail leaves from
    // here. TABELA is fixed to the notes table, so chave has to be the id of a note as text.
    auto qryInserirNotificacoes = NovaConsulta(
        {QStringLiteral("INSERT INTO KEVRA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO,"),
         QStringLiteral("       USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA,"),
         QStringLiteral("       CHAVE, CODIGO_EMPRESA)"),
         QStringLiteral("VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, SYSDATE, TRIM(USER), 'E', :REMETENTE,"),
         QStringLiteral(
             "       :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, 'KEVRA_NFE.NOTA_FISCAL', :CHAVE, :CODIGO_EMPRESA)")});
    qryInserirNotificacoes->Name = QStringLiteral("qryInserirNotificacoes");
    TDatabase* db = qryInserirNotificacoes->Database();
    // Both rows are kept together: a notification is never left without its files. A transaction
    // the caller opened is the caller's to commit or roll back.
    const bool propria = !db->InTransaction();
    if (propria)
        db->StartTransaction();
    try {
        // The id is taken from the sequence beforehand because the attachment rows below need it
        // as their parent. After a rollback the number is simply lost, which leaves a gap and does
        // no harm.
        const double id = ProximoSequencial(QStringLiteral("KEVRA.SQ_NOTIFICACAO"));
        qryInserirNotificacoes->ParamByName(QStringLiteral("ID_NOTIFICACAO"))->SetAsFloat(id);
        qryInserirNotificacoes->ParamByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO"))->SetValue(processo);
        qryInserirNotificacoes->ParamByName(QStringLiteral("REMETENTE"))->SetAsString(remetente);
        qryInserirNotificacoes->ParamByName(QStringLiteral("DESTINATARIO"))->SetAsString(destinatario);
        qryInserirNotificacoes->ParamByName(QStringLiteral("ASSUNTO"))->SetAsString(assunto);
        qryInserirNotificacoes->ParamByName(QStringLiteral("MENSAGEM"))->SetAsMemo(mensagem);
        qryInserirNotificacoes->ParamByName(QStringLiteral("CHAVE"))->SetAsString(chave);
        qryInserirNotificacoes->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(codigo_empresa);
        qryInserirNotificacoes->ExecSQL();
        for (const QString& arquivo : anexos) {
            // A file that cannot be opened raises, so the whole notification fails instead of
            // going out with an attachment missing. The content is read into the row itself, which
            // lets the caller delete its temporary files as soon as this returns.
            QFile f(arquivo);
            if (!f.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("Não foi possível ler o arquivo ") + arquivo);
            auto qryInserirAnexoNotificacao = NovaConsulta(
                {QStringLiteral("INSERT INTO KEVRA.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, "
                                "NOME_ARQUIVO)"),
                 QStringLiteral(
                     "VALUES (KEVRA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)")});
            qryInserirAnexoNotificacao->Name = QStringLiteral("qryInserirAnexoNotificacao");
            qryInserirAnexoNotificacao->ParamByName(QStringLiteral("ID_NOTIFICACAO"))->SetAsFloat(id);
            qryInserirAnexoNotificacao->ParamByName(QStringLiteral("ANEXO"))->SetAsBlob(f.readAll());
            qryInserirAnexoNotificacao->ParamByName(QStringLiteral("NOME_ARQUIVO"))
                ->SetAsString(QFileInfo(arquivo).fileName());
            qryInserirAnexoNotificacao->ExecSQL();
        }
        if (propria)
            db->Commit();
        return id;
    } catch (...) {
        // Only a transaction started here is rolled back. In the caller's transaction the rows
        // already inserted stay pending, and the exception tells the caller to decide. The
        // InTransaction test covers the case where the transaction is no longer open when the
        // error arrives.
        if (propria && db->InTransaction())
            db->Rollback();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Carrier e-mail.

void TSeguimentosNFe::EnviarEmailTransportadora(TQuery* notas) {
    // Key 15 receives only the authorised notes ('A') of the list. A batch without any leaves the
    // key empty, the query below finds no load and the method ends without a log line.
    LimpaClausulaIn(15);
    for (notas->First(); !notas->Eof(); notas->Next())
        if (texto(notas, "SITUACAO") == QLatin1String("A"))
            InsereClausulaIn(15, notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    // One authorised note is enough to bring in its load, and then every outgoing note of that
    // load is listed, including those outside the selection. Only carriers that asked for the
    // e-mail take part. The rows of a load must stay together, because the loop below detects a
    // new load by the change of SEQUENCIAL_ROMANEIO.
    auto q = NovaConsulta(
        {QStringLiteral(
             "SELECT NS.SEQUENCIAL_ROMANEIO, R.SEQUENCIAL_TRANSPORTADORA, T.ID_AUTO_TEXTO, EN.EMAIL E_MAIL,"),
         QStringLiteral("       NS.SEQUENCIAL_PEDIDO, NS.NOTA_SAIDA, NS.DATA_EMISSAO, NF.CHAVE_ACESSO, NS.PESO_BRUTO,"),
         QStringLiteral("       NS.VALOR_TOTAL, R.PLACA_VEICULO, T.RAZAO_SOCIAL"),
         QStringLiteral("  FROM KEVRA_MAT.NOTA_SAIDA NS"),
         QStringLiteral("  JOIN KEVRA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
         QStringLiteral(
             "  JOIN KEVRA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA"),
         QStringLiteral("  LEFT JOIN KEVRA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = T.ID_ENTIDADE"),
         QStringLiteral("  LEFT JOIN KEVRA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"),
         QStringLiteral(" WHERE NVL(T.ENVIAR_EMAIL_TRANSPORTADORA, 0) = 1"),
         QStringLiteral("   AND NS.SEQUENCIAL_ROMANEIO IN (SELECT S.SEQUENCIAL_ROMANEIO FROM KEVRA_MAT.NOTA_SAIDA S"),
         QStringLiteral(
             "        WHERE S.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C WHERE C.CHAVE = 15))"),
         QStringLiteral(" ORDER BY NS.SEQUENCIAL_ROMANEIO DESC, NS.NOTA_SAIDA")});
    q->Open();
    if (q->IsEmpty())
        return;
    log(QStringLiteral("Enviando e-mail para Transportadora ..."), clBlack);
    notas->First();
    const QVariant empresa = notas->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value();
    // A successful Locate also moves notas to the note found. The code below relies on this when
    // it reads the id or the XML right after asking.
    const auto notaDada = [&](const QString& chave) {
        return !chave.isEmpty() && notas->Locate(QStringLiteral("CHAVE_ACESSO"), chave);
    };

    // Each turn handles one load, or ten notes of it, and the inner loop is what advances q. There
    // is no Next at the end of this loop.
    while (!q->Eof()) {
        const double romaneio = q->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsFloat();
        const double transportadora = q->FieldByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"))->AsFloat();
        auto autoTexto = NovaConsulta({QStringLiteral("SELECT ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO"),
                                       QStringLiteral("  FROM KEVRA.AUTO_TEXTO WHERE ID_AUTO_TEXTO = :ID_AUTO_TEXTO")});
        autoTexto->ParamByName(QStringLiteral("ID_AUTO_TEXTO"))
            ->SetValue(q->FieldByName(QStringLiteral("ID_AUTO_TEXTO"))->Value());
        autoTexto->Open();
        auto enderecos = NovaConsulta(
            {QStringLiteral("SELECT DISTINCT EE.EMAIL DESTINO, E.MAIL_FATURAMENTO_SAIDA REMETENTE, E.RAZAO_SOCIAL"),
             QStringLiteral("  FROM KEVRA_VEN.TRANSPORTADORA T"),
             QStringLiteral("  JOIN KEVRA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = T.ID_ENTIDADE"),
             QStringLiteral("  JOIN KEVRA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = :codigo_empresa"),
             QStringLiteral(" WHERE T.SEQUENCIAL_TRANSPORTADORA = :sequencial_transportadora"),
             QStringLiteral("   AND EE.EMAIL IS NOT NULL"), QStringLiteral(" ORDER BY EE.EMAIL")});
        enderecos->ParamByName(QStringLiteral("codigo_empresa"))->SetValue(empresa);
        enderecos->ParamByName(QStringLiteral("sequencial_transportadora"))->SetAsFloat(transportadora);
        enderecos->Open();
        // Must be used before the inner loop runs: it reads the plate and the carrier's name from
        // the current row of q, which by then would belong to the next group or be past the end.
        // The tags are matched in any case, and the company's name becomes empty if the carrier
        // has no address.
        const auto trocar = [&](QString s) {
            s.replace(QStringLiteral("<placa_veiculo>"), texto(q.get(), "PLACA_VEICULO"), Qt::CaseInsensitive);
            s.replace(QStringLiteral("<sequencial_romaneio>"), QString::number(qint64(romaneio)), Qt::CaseInsensitive);
            s.replace(QStringLiteral("<razao_social_empresa>"),
                      enderecos->IsEmpty() ? QString() : texto(enderecos.get(), "RAZAO_SOCIAL"), Qt::CaseInsensitive);
            s.replace(QStringLiteral("<razao_social_transportadora>"), texto(q.get(), "RAZAO_SOCIAL"),
                      Qt::CaseInsensitive);
            return s;
        };
        const QString assunto = autoTexto->IsEmpty() ? QString() : trocar(texto(autoTexto.get(), "ASSUNTO"));
        QString mensagem = autoTexto->IsEmpty() ? QString() : trocar(texto(autoTexto.get(), "MENSAGEM"));

        QString lista;
        QStringList chaves;
        int quantidade = 0;
        // At most ten notes go into one message. A load with 23 notes gives three groups, of 10,
        // 10 and 3, each with its own notification, since the outer loop comes back with the
        // cursor still on the same load.
        while (!q->Eof() && q->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsFloat() == romaneio &&
               quantidade < 10) {
            TField* data = q->FieldByName(QStringLiteral("DATA_EMISSAO"));
            lista += QStringLiteral("     Pedido: ") + texto(q.get(), "SEQUENCIAL_PEDIDO") + QStringLiteral("\r\n") +
                     QStringLiteral("     Nota: ") + texto(q.get(), "NOTA_SAIDA") + QStringLiteral("\r\n") +
                     QStringLiteral("     Data: ") +
                     (data->IsNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), data->AsDateTime())) +
                     QStringLiteral("\r\n") + QStringLiteral("     Chave de Acesso: ") +
                     texto(q.get(), "CHAVE_ACESSO") + QStringLiteral("\r\n") + QStringLiteral("     Peso Bruto: ") +
                     texto(q.get(), "PESO_BRUTO") + QStringLiteral(" Kg ") + QStringLiteral("\r\n") +
                     QStringLiteral("     Valor Total: R$ ") + texto(q.get(), "VALOR_TOTAL") +
                     QStringLiteral("\r\n\r\n");
            chaves << texto(q.get(), "CHAVE_ACESSO");
            ++quantidade;
            q->Next();
        }
        // The mark is added only if the same load goes on after the tenth note. A load with
        // exactly ten notes ends without it, because the cursor is then at the end or on another
        // load.
        if (quantidade == 10 && !q->Eof() &&
            q->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsFloat() == romaneio)
            lista += QStringLiteral("CONTINUE...");
        mensagem.replace(QStringLiteral("<lista_dados_notas>"), lista, Qt::CaseInsensitive);

        const QString numeroTransportadora = QString::number(qint64(transportadora));
        // The missing text and the missing addresses are tested only now, after the group has been
        // read. Testing them earlier would let continue skip the reading, and the loop would stay
        // on the same row for ever.
        if (autoTexto->IsEmpty()) {
            log(QStringLiteral("Texto de E-mail da Transportadora (") + numeroTransportadora +
                    QStringLiteral(") não configurado!"),
                clBlack);
            continue;
        }
        if (enderecos->IsEmpty()) {
            log(QStringLiteral("Nenhum e-mail da Transportadora (") + numeroTransportadora +
                    QStringLiteral(") configurado!"),
                clBlack);
            continue;
        }
        // The notification names the first note of the group that was given.
        QString chaveNota;
        for (const QString& chave : chaves)
            if (notaDada(chave)) {
                chaveNota = texto(notas, "ID_NOTA_FISCAL");
                break;
            }
        // A group may consist only of notes outside the selection, for instance the second ten of
        // a large load. CHAVE still needs a note, so the first of the selection is used.
        if (chaveNota.isEmpty()) {
            notas->First();
            chaveNota = texto(notas, "ID_NOTA_FISCAL");
        }
        bool enviado = false;
        // One notification is queued for each address, and the files are written again each time
        // because they are removed at the end of the turn. An error with one address is logged and
        // the next is tried; a single success is enough for the closing log line of the load.
        for (enderecos->First(); !enderecos->Eof(); enderecos->Next()) {
            QStringList arquivos;
            try {
                if (c_.anexosEmailTransportadora) {
                    for (const QString& chave : chaves) {
                        // Notes of the load that are not in the selection are listed in the text
                        // but get no attachment, as only notas carries their XML. The test also
                        // positions notas on the note whose ARQUIVO_NFE is written below and which
                        // exportarDanfe receives.
                        if (!notaDada(chave))
                            continue;
                        // The key names the files: a stored key that is not one names none.
                        const QString nome = os::accessKeyForFileName(chave.trimmed());
                        const QString xml = c_.pastaTemporaria + nome + QStringLiteral(".xml");
                        QFile f(xml);
                        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                            f.write(texto(notas, "ARQUIVO_NFE").toUtf8()) < 0)
                            throw Exception(QStringLiteral("Não foi possível gravar ") + xml);
                        f.close();
                        arquivos << xml;
                        if (c_.exportarDanfe) {
                            const QString pdf = c_.pastaTemporaria + nome + QStringLiteral(".pdf");
                            c_.exportarDanfe(notas, pdf);
                            arquivos << pdf;
                        }
                    }
                }
                inserirNotificacao(autoTexto->FieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO"))->Value(),
                                   texto(enderecos.get(), "REMETENTE"), texto(enderecos.get(), "DESTINO"), assunto,
                                   mensagem, chaveNota, empresa, arquivos);
                enviado = true;
            } catch (const EAbort&) {
                throw;
            } catch (const Exception&) {
                log(QStringLiteral("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"), clBlack);
            }
            // Runs after a success and after a handled error alike. The contents are already in
            // the attachment rows, so nothing refers to these files any more.
            for (const QString& arquivo : arquivos)
                QFile::remove(arquivo);
        }
        if (enviado)
            log(QStringLiteral("E-mail do Romaneio (") + QString::number(qint64(romaneio)) +
                    QStringLiteral(") enviado para Transportadora (") + numeroTransportadora + QStringLiteral(")."),
                clBlack);
    }
    log(QStringLiteral("Envio de email para Transportadora finalizado."), clBlack);
}

// ---------------------------------------------------------------------------------------------
// Card sales.

namespace {

// Narrows the selection to authorised notes whose order is paid by a collection kind of type 'CT'
// with TIPO_INTEGRACAO_API 1. Both card steps share it, so a change here alters the check and the
// capture together. DISTINCT keeps a note from being repeated when several of its rows agree in
// the chosen columns.
std::unique_ptr<TQuery> vendasCartao() {
    auto q = NovaConsulta(
        {QStringLiteral("SELECT DISTINCT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NUMERO_DOCUMENTO DOCUMENTO,"),
         QStringLiteral("       P.SEQUENCIAL_PEDIDO, EC.TIPO_INTEGRACAO_API, NF.VALOR_TOTAL"),
         QStringLiteral("  FROM KEVRA_NFE.NOTA_FISCAL NF"),
         QStringLiteral("  JOIN KEVRA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
         QStringLiteral("  JOIN KEVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
         QStringLiteral("  JOIN KEVRA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA"),
         QStringLiteral("  JOIN KEVRA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NVL(NS.CODIGO_CLIENTE, P.CODIGO_CLIENTE)"),
         QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN ") + kSelecao, QStringLiteral("   AND NF.SITUACAO = 'A'"),
         QStringLiteral("   AND EC.TIPO = 'CT'"), QStringLiteral("   AND EC.TIPO_INTEGRACAO_API = 1"),
         QStringLiteral(" ORDER BY NF.ID_NOTA_FISCAL")});
    q->Name = QStringLiteral("Q_VendasCartao");
    q->Open();
    return q;
}

}  // namespace

// Each sale has its own try, so a refused capture does not keep the following ones from being
// made. The capture is asked for by order number, while a failure is recorded on the note.
void TSeguimentosNFe::capturarTransacoesCartao() {
    auto vendas = vendasCartao();
    if (vendas->IsEmpty())
        return;
    TCieloCheckout checkout;
    for (; !vendas->Eof(); vendas->Next()) {
        try {
            log(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...") +
                    texto(vendas.get(), "DOCUMENTO"),
                clBlack);
            QString json;
            const QString resultado = checkout.CapturarTransacao(texto(vendas.get(), "SEQUENCIAL_PEDIDO"), json);
            // The client reports a refusal as a text other than "OK". Raising it as an exception
            // sends it through the same handler as a connection or database error, so both mark
            // the note and are logged.
            if (resultado != QLatin1String("OK"))
                throw Exception(resultado);
            log(QStringLiteral("Integração Vendas Cartão - Transação OK"), clGreen);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            if (c_.setarSituacaoNFeProcessamento)
                c_.setarSituacaoNFeProcessamento(vendas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
            log(TraduzMensagemBanco(e.Message), clRed);
        }
    }
}

// Refuses a sale whose authorisation has expired, has an unsuitable status or is lower than the
// note. A refusal marks the note and writes one red line; it does not raise, so the remaining
// sales are still checked.
void TSeguimentosNFe::consultarPagamentosCartao() {
    auto vendas = vendasCartao();
    if (vendas->IsEmpty())
        return;
    TCieloCheckout checkout;
    for (; !vendas->Eof(); vendas->Next()) {
        const double id = vendas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
        const QString pedido = texto(vendas.get(), "SEQUENCIAL_PEDIDO");
        const auto recusar = [&](const QString& linha) {
            if (c_.setarSituacaoNFeProcessamento)
                c_.setarSituacaoNFeProcessamento(id);
            log(linha, clRed);
        };
        try {
            log(QStringLiteral("Integração Vendas Cartão - Consultando Pagamento ...") +
                    texto(vendas.get(), "DOCUMENTO"),
                clBlack);
            QString json;
            const QString resultado = checkout.ConsultarPagamentoCheckoutOrderNumber(pedido, json);
            if (resultado != QLatin1String("OK"))
                throw Exception(resultado);
            // The judgement rests on the order's history and not on the json of the answer, which
            // is not read here. Only rows of operation 'F' count, newest first, with the id
            // deciding between equal dates; the code below looks at the first row alone.
            auto historico = NovaConsulta(
                {QStringLiteral("SELECT H.VIGENCIA_AUTORIZACAO, H.VALOR, H.STATUS,"),
                 QStringLiteral("       DECODE(H.STATUS, 1, 'Pendente', 2, 'Pago', 3, 'Negado', 4, 'Expirado', 5, "
                                "'Cancelado', 6, 'Não Finalizado', 7, 'Autorizado', 'Chargeback') DESCRICAO_STATUS"),
                 QStringLiteral("  FROM KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO H"),
                 QStringLiteral(" WHERE H.SEQUENCIAL_PEDIDO = :sequencial_pedido AND H.OPERACAO = 'F'"),
                 QStringLiteral(" ORDER BY H.DATA DESC, H.ID_HISTORICO_TRANSACAO_CARTAO DESC")});
            historico->Name = QStringLiteral("Q_HistoricoTransacaoCartao");
            historico->ParamByName(QStringLiteral("sequencial_pedido"))->SetAsFloat(pedido.toDouble());
            historico->Open();
            TField* vigencia = historico->FieldByName(QStringLiteral("VIGENCIA_AUTORIZACAO"));
            // The amounts are compared in whole cents, so a binary rounding remainder cannot
            // refuse an equal value. A note of 150.30 against 150.30 gives 15030 on both sides and
            // passes; 150.31 gives 15031 and is refused. A note below the authorised amount passes
            // too.
            const double total = vendas->FieldByName(QStringLiteral("VALOR_TOTAL"))->AsFloat();
            const double valor = historico->FieldByName(QStringLiteral("VALOR"))->AsFloat();
            // The order of the tests decides which reason is shown: expiry first, then status,
            // then amount. Only status 2 and 7 are accepted, and a validity equal to the server's
            // present time still counts as valid.
            const int status = historico->FieldByName(QStringLiteral("STATUS"))->AsInteger();
            // An order without a history row has no validity: it counts as expired.
            if (historico->IsEmpty() || vigencia->IsNull() || DataHoraServidor() > vigencia->AsDateTime())
                recusar(QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido +
                        QStringLiteral(" expirou!"));
            else if (status != 2 && status != 7)
                recusar(QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido +
                        QStringLiteral(" está com status (") + texto(historico.get(), "DESCRICAO_STATUS") +
                        QStringLiteral(")"));
            else if (std::round(total * 100) > std::round(valor * 100))
                recusar(QStringLiteral("O Valor da Nota Fiscal (") + FormatFloat(QStringLiteral("#,##0.00"), total) +
                        QStringLiteral(") ultrapassa o valor Pré Autorizado no Cartão de Crédito (") +
                        FormatFloat(QStringLiteral("#,##0.00"), valor) + QStringLiteral(")"));
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            recusar(TraduzMensagemBanco(e.Message));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Bank slips.

std::unique_ptr<TQuery> TSeguimentosNFe::documentosFinanceiros() {
    // Reads the outgoing notes of the notes under key 7, which must be filled first. The left
    // joins keep a note that has no load or order. For DUPLICATA the order's collection kind wins
    // over the note's: an order of kind 'CA' gives 'S' whatever the note says, and the note's kind
    // decides only when the order has none.
    auto q = NovaConsulta(
        {QStringLiteral("SELECT NS.CODIGO_EMPRESA, R.DISTRIBUIR, R.SEQUENCIAL_ROMANEIO,"),
         // The load's orders bought by their own representative, of a commission type of
         // composition 'R'.
         QStringLiteral("       NVL((SELECT COUNT(*) FROM KEVRA_VEN.PEDIDO PM"),
         QStringLiteral("              LEFT JOIN KEVRA_FIN.CLIENTE CM ON CM.CODIGO_CLIENTE = PM.CODIGO_CLIENTE"),
         QStringLiteral(
             "              JOIN KEVRA_FIN.REPRESENTANTE RM ON RM.CODIGO_REPRESENTANTE = PM.CODIGO_REPRESENTANTE"),
         QStringLiteral("              JOIN KEVRA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = RM.ID_TIPO_COMISSAO"),
         QStringLiteral("             WHERE PM.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND TC.COMPOSICAO = 'R'"),
         QStringLiteral("               AND RM.ID_ENTIDADE = NVL(CM.ID_ENTIDADE, PM.ID_ENTIDADE)), 0) MARCHANT,"),
         QStringLiteral("       CASE WHEN NVL(EP.TIPO, EN.TIPO) = 'CA' THEN 'S' ELSE 'N' END DUPLICATA,"),
         QStringLiteral("       NS.SEQUENCIAL_NOTA_SAIDA, NS.ID_NOTA_FISCAL"),
         QStringLiteral("  FROM KEVRA_MAT.NOTA_SAIDA NS"),
         QStringLiteral("  LEFT JOIN KEVRA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
         QStringLiteral("  LEFT JOIN KEVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
         QStringLiteral("  LEFT JOIN KEVRA_FIN.ESPECIE_COBRANCA EP ON EP.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA"),
         QStringLiteral("  LEFT JOIN KEVRA_FIN.ESPECIE_COBRANCA EN ON EN.ID_ESPECIE_COBRANCA = NS.ID_ESPECIE_COBRANCA"),
         QStringLiteral(" WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C WHERE C.CHAVE = 7)"),
         QStringLiteral(" ORDER BY NS.SEQUENCIAL_NOTA_SAIDA DESC")});
    q->Name = QStringLiteral("Q_Documentos_Financeiros");
    q->Open();
    return q;
}

void TSeguimentosNFe::processarBoletos(TDataSet* notas) {
    // The notes as the send left them.
    notas->Close();
    notas->Open();
    const QString tipo = tipoRemessaBoleto();
    // The remittance kind chooses the route: "SM" goes through the slips of this class, "PM", "PA"
    // and "PG" through processarBoletosPlugBoleto, and with any other value no slip is made.
    if (tipo == QLatin1String("SM")) {
        // The slips go again when the list already shows the first note's typeable line.
        notas->First();
        // The column is optional, hence FindField and the null test. A list without it always
        // gives opEnviar; only the first note is looked at, and its answer holds for the whole
        // batch.
        TField* digitavel = notas->FindField(QStringLiteral("LINHA_DIGITAVEL"));
        const bool reenviar = !notas->Eof() && digitavel && !digitavel->AsString().trimmed().isEmpty();
        gerarBoletosAutorizadas(notas, reenviar ? opReenviar : opEnviar);
    } else if (tipo == QLatin1String("PM") || tipo == QLatin1String("PA") || tipo == QLatin1String("PG")) {
        processarBoletosPlugBoleto();
    }
}

// Works in stages: the authorised notes go to key 7, their outgoing notes are read back, those
// that need a slip go to key 9 and into the request, and the request is then sent or previewed.
// Apart from EAbort, errors are logged here and not passed on.
void TSeguimentosNFe::gerarBoletosAutorizadas(TDataSet* notas, TOperacaoBoleto operacao) {
    // Keys 7 and 9 hold this run's notes: cleared however it ends.
    struct Limpa {
        ~Limpa() {
            // The destructor also runs on the early return and while an exception is passing. An
            // error leaving it would end the program, so a failed clean-up is swallowed.
            try {
                LimpaClausulaIn(7);
                LimpaClausulaIn(9);
            } catch (...) {
            }
        }
    } limpa;
    // The note's company where the list carries it.
    const auto empresa = [notas] {
        // Reads the row on which notas stands at the time of the call, not a value fixed
        // beforehand. A list without the column gives 0, which is then what the context's
        // callbacks receive.
        TField* f = notas->FindField(QStringLiteral("CODIGO_EMPRESA"));
        return f ? f->AsFloat() : 0.0;
    };
    try {
        LimpaClausulaIn(7);
        notas->First();
        // The context learns the first note's company before any note is offered to
        // incluirNotaBoletos.
        if (c_.empresaPrimeiraNotaBoletos && !notas->Eof())
            c_.empresaPrimeiraNotaBoletos(empresa());
        // The situation is tested first, so incluirNotaBoletos is asked only about authorised
        // notes. Without that callback every authorised note is included. A note left out here is
        // absent from key 7, and so from the documents and the account check below as well.
        for (; !notas->Eof(); notas->Next())
            if (texto(notas, "SITUACAO") == QLatin1String("A") &&
                (!c_.incluirNotaBoletos ||
                 c_.incluirNotaBoletos(notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), empresa())))
                InsereClausulaIn(7, notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
        // The list's last note decides whether the slips are a return's: then they are previewed,
        // not sent.
        bool devolucao = false;
        // The walk above ended past the last row, so the cursor is put on the last note before the
        // question is asked. Without the callback the batch counts as an ordinary sale.
        if (c_.boletoNotaDevolucao && !notas->IsEmpty()) {
            notas->Last();
            devolucao =
                c_.boletoNotaDevolucao(notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), empresa());
        }
        auto documentos = documentosFinanceiros();
        // The host's own slips only for an account of that kind (the remittance kind is read
        // first: reading it rewrites key 9).
        const bool slipsDoHost = tipoRemessaBoleto() == QLatin1String("SM");
        // Invoices paid by trade bill get no slip.
        LimpaClausulaIn(9);
        boletos::PedidoGeracaoBoleto pedido;
        pedido.operacao = operacao;
        for (; !documentos->Eof(); documentos->Next()) {
            pedido.empresa = documentos->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat();
            // Documents of kind 'S' are passed over, the others go both to key 9 and to
            // pedido.notas, and the two must list the same outgoing notes. For documents 31 ('N'),
            // 30 ('S') and 29 ('N') both hold 31 and 29.
            if (texto(documentos.get(), "DUPLICATA") != QLatin1String("S")) {
                const double notaSaida = documentos->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsFloat();
                InsereClausulaIn(9, notaSaida);
                pedido.notas << notaSaida;
            }
        }
        if (pedido.notas.isEmpty() || !slipsDoHost)
            return;
        pedido.enviaBoletoApenasSeNaoExistir = 1;
        // A return overrides the operation asked for: even a call with opReenviar becomes
        // opVisualizar.
        if (devolucao) {
            pedido.notaDevolucao = 1;
            pedido.operacao = opVisualizar;
        }
        log(QString(), clBlack);
        if (boletosLiberados()) {
            log(QStringLiteral("Iniciando geração e envio dos Boletos..."), clBlack);
            // A context may supply its own generator; without one the general GerarBoletos is
            // used. Either reports failure by returning false, which is only logged, and an
            // exception ends in the handler below.
            if (c_.gerarBoletos ? c_.gerarBoletos(pedido) : boletos::GerarBoletos(pedido))
                log(QStringLiteral("Geração dos Boletos Concluída..."), clGreen);
            else
                log(QStringLiteral("Falha no Envio dos Boletos!"), clRed);
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        log(e.Message, clRed);
    }
}

// Decides for the batch as a whole: one account that fails the check stops the slips of every
// note. No receivable with an account also means false, so nothing is generated.
bool TSeguimentosNFe::boletosLiberados() {
    // Relies on key 7 still holding the batch. The account is the correspondent's, else the
    // receivable's own, else the bank's: with no correspondent, 12 on the receivable and 30 on the
    // bank, account 12 is checked. DISTINCT checks each combination once however many receivables
    // share it, and a receivable without any account is dropped by the last join.
    auto q = NovaConsulta(
        {QStringLiteral("SELECT G.ID_ESPECIE_COBRANCA, G.SEQUENCIAL_CONTA_CORRENTE, G.SUPPLIER_CODIGO_AUTORIZACAO,"),
         QStringLiteral("       CC.NUMERO_CONTA || '-' || CC.DIGITO CONTA"),
         QStringLiteral("  FROM (SELECT DISTINCT T.ID_ESPECIE_COBRANCA, T.SUPPLIER_CODIGO_AUTORIZACAO,"),
         QStringLiteral("               NVL(T.SEQ_CONTA_CORRESPONDENTE, NVL(T.SEQUENCIAL_CONTA_CORRENTE, "
                        "B.SEQUENCIAL_CONTA_CORRENTE)) SEQUENCIAL_CONTA_CORRENTE"),
         QStringLiteral("          FROM KEVRA_FIN.TITULO_RECEBER T"),
         QStringLiteral("          JOIN KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_TITULO_RECEBER = "
                        "T.SEQUENCIAL_TITULO_RECEBER"),
         QStringLiteral(
             "          JOIN KEVRA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA"),
         QStringLiteral("          LEFT JOIN KEVRA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO"),
         QStringLiteral(
             "         WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C WHERE C.CHAVE = 7)) G"),
         QStringLiteral("  JOIN KEVRA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = "
                        "G.SEQUENCIAL_CONTA_CORRENTE")});
    q->Open();
    if (q->IsEmpty())
        return false;
    for (; !q->Eof(); q->Next()) {
        // A receivable with a Supplier authorisation code does not need its account checked. If
        // all rows have one, the loop finishes and the slips are released.
        if (!texto(q.get(), "SUPPLIER_CODIGO_AUTORIZACAO").trimmed().isEmpty())
            continue;
        if (!VerificaHomologacaoBoleto(texto(q.get(), "CONTA"), true,
                                       q->FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))->AsFloat(),
                                       q->FieldByName(QStringLiteral("ID_ESPECIE_COBRANCA"))->AsFloat()))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Supplier Pay.

namespace {

// Lists the selected notes of clients with credit analysis form 2. With 0 every situation is
// taken; with 1 the note must be authorised. The exception is issue form 5 with
// SUPPLIER_ENVIO_NFE_FSDA on, where 'P' is accepted too: such a note in 'P' is listed with the
// flag at 1 and left out with it at 0. A missing issue form counts as 1.
std::unique_ptr<TQuery> clientesSupplierPay(int filtrarAutorizada) {
    auto q = NovaConsulta(
        {QStringLiteral("SELECT NF.ID_NOTA_FISCAL, NVL(NS.ESPECIE, 'NFe') || ' ' || NF.NUMERO_DOCUMENTO DOCUMENTO"),
         QStringLiteral("  FROM KEVRA_NFE.NOTA_FISCAL NF"),
         QStringLiteral("  JOIN KEVRA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
         QStringLiteral("  JOIN KEVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
         QStringLiteral("  JOIN KEVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
         QStringLiteral("  LEFT JOIN KEVRA_FIN.TIPO_ANALISE_CREDITO TA ON TA.ID_TIPO_ANALISE_CREDITO = "
                        "C.ID_TIPO_ANALISE_CREDITO"),
         QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN ") + kSelecao,
         QStringLiteral("   AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2"), QStringLiteral("   AND (:filtrarAutorizada = 0"),
         QStringLiteral("        OR (NF.SITUACAO = 'A' AND NVL(NF.FORMA_EMISSAO, 1) <> 5)"),
         QStringLiteral(
             "        OR (NF.FORMA_EMISSAO = 5 AND NF.SITUACAO = 'A' AND NVL(TA.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0)"),
         QStringLiteral(
             "        OR (NF.FORMA_EMISSAO = 5 AND NF.SITUACAO IN ('P', 'A') AND NVL(TA.SUPPLIER_ENVIO_NFE_FSDA, "
             "0) = 1))"),
         QStringLiteral(" ORDER BY NF.NUMERO_DOCUMENTO")});
    q->ParamByName(QStringLiteral("filtrarAutorizada"))->SetAsInteger(filtrarAutorizada);
    q->Open();
    return q;
}

}  // namespace

// The notes are taken without regard to their situation, since this runs before the send. The
// first refusal raises and the remaining notes are not checked, unlike the two steps after the
// send, which carry on with the next note.
void TSeguimentosNFe::supplierPayValidarPreAutorizacao() {
    auto clientes = clientesSupplierPay(0);
    for (; !clientes->Eof(); clientes->Next()) {
        log(QStringLiteral("Supplier Pay - Validando Pré-Autorizações...") + texto(clientes.get(), "DOCUMENTO"),
            clBlack);
        try {
            executarBloco(QStringLiteral("REVALIDARPREAUTORIZACAO"),
                          clientes->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // Raised again as a plain Exception so that the caller shows the translated database
            // message.
            throw Exception(TraduzMensagemBanco(e.Message));
        }
        log(QString(), clGreen);
        log(QStringLiteral("Supplier Pay - Pré-Autorizações - Ok"), clGreen);
    }
}

// Failures are handled note by note, so the passo around this call sees only an error of the query
// itself. The note is marked before the log line is written, which keeps the mark even if no log
// is attached.
void TSeguimentosNFe::supplierPayEnviarFaturamento() {
    auto clientes = clientesSupplierPay(1);
    for (; !clientes->Eof(); clientes->Next()) {
        const double id = clientes->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
        try {
            log(QStringLiteral("Supplier Pay - Enviando Faturamento ...") + texto(clientes.get(), "DOCUMENTO"),
                clBlack);
            executarBloco(QStringLiteral("ENVIARFATURAMENTO"), id);
            log(QStringLiteral("Supplier Pay - Faturamento OK"), clGreen);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // In processing, a later resolve sends the invoicing again.
            if (c_.setarSituacaoNFeProcessamento)
                c_.setarSituacaoNFeProcessamento(id);
            log(TraduzMensagemBanco(e.Message), clRed);
        }
    }
}

// A failure here is only logged and the note keeps its situation, unlike a failed invoicing. It
// takes the same notes as supplierPayEnviarFaturamento, but runs the query again, so a note whose
// situation has changed in between may no longer be listed.
void TSeguimentosNFe::supplierPaySolicitarBoletos() {
    auto clientes = clientesSupplierPay(1);
    for (; !clientes->Eof(); clientes->Next()) {
        try {
            log(QStringLiteral("Supplier Pay - Solicitando Boletos ...") + texto(clientes.get(), "DOCUMENTO"), clBlack);
            executarBloco(QStringLiteral("SOLICITARBOLETOS"),
                          clientes->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
            log(QStringLiteral("Supplier Pay - Boletos Ok"), clGreen);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            log(TraduzMensagemBanco(e.Message), clRed);
        }
    }
}

void TSeguimentosNFe::supplierPayCancelarFaturamento(double id_nota_fiscal) {
    // The query is the guard. It gives a row only if the order has a Supplier transaction, the
    // note has a cancellation date and SUPPLIER_PAY_DATA_CANCELADA is still empty. This lets
    // aposResolucao call the method for every note of its list: a note that is not cancelled, or
    // whose cancellation there is already dated, ends here quietly.
    auto nota =
        NovaConsulta({QStringLiteral("SELECT NF.ID_NOTA_FISCAL"), QStringLiteral("  FROM KEVRA_NFE.NOTA_FISCAL NF"),
                      QStringLiteral("  JOIN KEVRA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
                      QStringLiteral("  JOIN KEVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
                      QStringLiteral("  JOIN KEVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
                      QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal"),
                      QStringLiteral("   AND P.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL"),
                      QStringLiteral("   AND NF.DATA_CANCELAMENTO IS NOT NULL"),
                      QStringLiteral("   AND NF.SUPPLIER_PAY_DATA_CANCELADA IS NULL"),
                      QStringLiteral("   AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2")});
    nota->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(id_nota_fiscal);
    nota->Open();
    if (nota->IsEmpty())
        return;
    log(QStringLiteral("Supplier Pay - Solicitando Cancelamento ..."), clBlack);
    TDatabase* db = nota->Database();
    try {
        if (!db->InTransaction())
            db->StartTransaction();
        executarBloco(QStringLiteral("CANCELARFATURAMENTO"), id_nota_fiscal);
        db->Commit();
        nota->Close();
        log(QStringLiteral("Supplier Pay - Cancelamento Ok"), clGreen);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The note is marked first and the error raised afterwards, so the mark is made whether
        // the caller logs the error or stops on it.
        if (c_.setarSituacaoNFeProcessamento)
            c_.setarSituacaoNFeProcessamento(id_nota_fiscal);
        throw Exception(TraduzMensagemBanco(e.Message));
    }
}

// ---------------------------------------------------------------------------------------------
// Trip monitoring and traceability.

namespace {

// A company without a parameters row gives an empty result, not zeros. The two callers test
// IsEmpty and then treat both integrations as switched off.
std::unique_ptr<TQuery> parametrosVendas(double empresa) {
    auto q = NovaConsulta({QStringLiteral("SELECT NVL(UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM,"),
                           QStringLiteral("       NVL(INTEGRA_SAFE_TRACE, 0) INTEGRA_SAFE_TRACE, LAYOUT_INTEGRACAO"),
                           QStringLiteral("  FROM KEVRA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(empresa);
    q->Open();
    return q;
}

// One row per load of the selection (the loads of its notes, or the loads handed over under
// key 14 whose company monitors its trips through the form's layouts); a transshipment load
// stands for its master load. The SOAP trip steps count a note still generated or without a
// situation as pending; the form's loads only a note still generated.
std::unique_ptr<TQuery> romaneiosMonitoramento(bool daChave14 = false) {
    // The load number, status and protocol come from the master load M, while the carrier and both
    // note counts belong to the load R itself. If load 20 is a transshipment with master 7, the
    // row says 7 with the status of 7 but counts the notes of 20. A missing status reads as 'P',
    // so a load never sent qualifies for sending.
    auto q = NovaConsulta(
        {QStringLiteral("SELECT DISTINCT NVL(T.UTILIZA_SISTEMA_MONITORAMENTO, 0) UTILIZA_SISTEMA_MONITORAMENTO,"),
         QStringLiteral("       M.SEQUENCIAL_ROMANEIO, R.POSSUI_ROMANEIO_TRANSBORDO,"),
         QStringLiteral(
             "       (SELECT COUNT(*) FROM KEVRA_MAT.NOTA_SAIDA X WHERE X.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
         daChave14 ? QStringLiteral("           AND X.SITUACAO = 'G') POSSUI_NOTA_PENDENTES,")
                   : QStringLiteral("           AND (X.SITUACAO = 'G' OR TRIM(X.SITUACAO) IS NULL OR TRIM(X.SITUACAO) "
                                    "= '')) POSSUI_NOTA_PENDENTES,"),
         QStringLiteral(
             "       (SELECT COUNT(*) FROM KEVRA_MAT.NOTA_SAIDA X WHERE X.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
         QStringLiteral("           AND X.SITUACAO = 'I') POSSUI_NOTA_APROVADAS,"),
         QStringLiteral("       NVL(M.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO, M.PROTOCOLO_ENVIO_MONI"),
         QStringLiteral("  FROM KEVRA_VEN.ROMANEIO R"),
         QStringLiteral("  JOIN KEVRA_VEN.ROMANEIO M ON M.SEQUENCIAL_ROMANEIO ="),
         QStringLiteral("       CASE WHEN NVL(R.TRANSBORDO_CARGA, 0) = 1 AND R.SEQUENCIAL_ROMANEIO_MESTRE IS NOT NULL"),
         QStringLiteral("            THEN R.SEQUENCIAL_ROMANEIO_MESTRE ELSE R.SEQUENCIAL_ROMANEIO END"),
         QStringLiteral(
             "  LEFT JOIN KEVRA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA"),
         daChave14 ? QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C"
                                    " WHERE C.CHAVE = 14)"
                                    "   AND EXISTS (SELECT 1 FROM KEVRA_VEN.PARAMETROS P"
                                    " WHERE P.CODIGO_EMPRESA = R.CODIGO_EMPRESA AND P.UTILIZA_MONITORAMENTO_VIAGEM = 1"
                                    " AND P.LAYOUT_INTEGRACAO IN ('T', 'A'))")
                   : QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT S.SEQUENCIAL_ROMANEIO FROM "
                                    "KEVRA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL IN ") +
                         kSelecao + QStringLiteral(")"),
         QStringLiteral(" ORDER BY 2")});
    q->Name = QStringLiteral("Q_RomaneioEnvioXMLMonitoramento");
    q->Open();
    return q;
}

}  // namespace

bool TSeguimentosNFe::utilizaSistemaMonitoramento() {
    auto p = parametrosVendas(c_.codigoEmpresa);
    return !p->IsEmpty() && p->FieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM"))->AsInteger() == 1;
}

bool TSeguimentosNFe::utilizaIntegracaoSafeTrace() {
    auto p = parametrosVendas(c_.codigoEmpresa);
    return !p->IsEmpty() && p->FieldByName(QStringLiteral("INTEGRA_SAFE_TRACE"))->AsInteger() == 1;
}

namespace {

// Runs the trip step of every qualifying load; a failure of one load is logged and the next
// follows.
void percorrerViagens(TQuery* romaneios, const std::function<bool(TQuery*)>& qualifica,
                      const std::function<void(const QString&)>& etapa,
                      const std::function<void(const QString&, TColor)>& log) {
    // The walk starts where the query stands, so it must come freshly opened.
    for (; !romaneios->Eof(); romaneios->Next()) {
        // The general conditions are the same for sending and cancelling: the carrier uses the
        // monitoring system and the load has no pending note. The caller's own test on status
        // comes last and is asked only if these hold.
        if (romaneios->FieldByName(QStringLiteral("UTILIZA_SISTEMA_MONITORAMENTO"))->AsInteger() != 1 ||
            romaneios->FieldByName(QStringLiteral("POSSUI_NOTA_PENDENTES"))->AsInteger() > 0 || !qualifica(romaneios))
            continue;
        const QString romaneio = texto(romaneios, "SEQUENCIAL_ROMANEIO");
        try {
            // The step receives only the load number, but the query stays on that row while it
            // runs. A step that needs another column, as the cancellation needs the protocol, can
            // read it there.
            etapa(romaneio);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            log(QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") + romaneio +
                    QStringLiteral(". Erro: ") + e.Message,
                clRed);
        }
    }
}

}  // namespace

void TSeguimentosNFe::enviarXMLViagemMonitoramento() {
    // The SOAP client itself answers a company of another layout (an empty refusal).
    auto Q_RomaneioEnvioXMLMonitoramento = romaneiosMonitoramento();
    // Only loads in status 'P' are sent, so a load already in another status is not sent again by
    // a later batch.
    percorrerViagens(
        Q_RomaneioEnvioXMLMonitoramento.get(),
        [](TQuery* r) { return texto(r, "STATUS_MONITORAMENTO") == QLatin1String("P"); },
        [this](const QString& romaneio) {
            log(QStringLiteral(" "), clBlack);
            log(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: ") + romaneio, clBlack);
            QString envio, retorno, mensagem;
            int codigo = 0;
            U_IntegracaoMonitoramento::EnviarViagemMonitoramento(c_.codigoEmpresa, romaneio.toDouble(), true, envio,
                                                                 retorno, mensagem, codigo);
            // The client answers through codigo: above zero is success, zero or less is a refusal
            // with its reason in mensagem. A refusal is no exception, so it is logged here and not
            // by percorrerViagens.
            if (codigo <= 0) {
                log(QStringLiteral("Erro: ") + mensagem, clRed);
            } else {
                log(QStringLiteral("Envio do XML Concluído!"), clGreen);
                log(mensagem, clGreen);
            }
        },
        [this](const QString& t, TColor cor) { log(t, cor); });
}

void TSeguimentosNFe::cancelarIntegracaoViagem() {
    auto Q_RomaneioEnvioXMLMonitoramento = romaneiosMonitoramento();
    TQuery* lista = Q_RomaneioEnvioXMLMonitoramento.get();
    percorrerViagens(
        lista,
        [](TQuery* r) {
            // Only a trip in status 'A' or 'M' can be withdrawn, and only once no note of the load
            // is in 'I'. A load with three notes keeps its trip after two cancellations; the third
            // brings the count to 0 and lets it go.
            const QString status = texto(r, "STATUS_MONITORAMENTO");
            return (status == QLatin1String("A") || status == QLatin1String("M")) &&
                   r->FieldByName(QStringLiteral("POSSUI_NOTA_APROVADAS"))->AsInteger() <= 0;
        },
        [this, lista](const QString& romaneio) {
            log(QString(), clBlack);
            log(QStringLiteral("Iniciando o cancelamento da Integração da Viagem..."), clBlack);
            QString mensagem, retorno;
            int codigo = 0;
            U_IntegracaoMonitoramento::CancelarViagemMonitoramento(
                c_.codigoEmpresa, lista->FieldByName(QStringLiteral("PROTOCOLO_ENVIO_MONI"))->AsInteger(), romaneio,
                QString(), true, mensagem, retorno, codigo);
            if (codigo <= 0) {
                log(QStringLiteral("Erro: ") + mensagem, clRed);
            } else {
                log(QStringLiteral("Integração Viagem Cancelada! ") + mensagem, clGreen);
                log(mensagem, clGreen);
            }
        },
        [this](const QString& t, TColor cor) { log(t, cor); });
}

void TSeguimentosNFe::enviarXMLSafeTrace() {
    // One row per load, however many notes it has. A load qualifies with at least one selected
    // note in situation 'I' whose client has the traceability switched on; the client is the
    // outgoing note's own, or the order's if the note names none.
    auto Q_RomaneioXMLSafeTrace = NovaConsulta(
        {QStringLiteral("SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO"), QStringLiteral("  FROM KEVRA_MAT.NOTA_SAIDA NS"),
         QStringLiteral("  LEFT JOIN KEVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
         QStringLiteral("  JOIN KEVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NVL(NS.CODIGO_CLIENTE, P.CODIGO_CLIENTE)"),
         QStringLiteral(" WHERE NS.ID_NOTA_FISCAL IN ") + kSelecao, QStringLiteral("   AND NS.SITUACAO = 'I'"),
         QStringLiteral("   AND NVL(C.ATIVO_SAFE_TRACE, 0) = 1"), QStringLiteral(" ORDER BY NS.SEQUENCIAL_ROMANEIO")});
    Q_RomaneioXMLSafeTrace->Name = QStringLiteral("Q_RomaneioXMLSafeTrace");
    Q_RomaneioXMLSafeTrace->Open();
    QString xml;
    for (; !Q_RomaneioXMLSafeTrace->Eof(); Q_RomaneioXMLSafeTrace->Next()) {
        const QString romaneio = texto(Q_RomaneioXMLSafeTrace.get(), "SEQUENCIAL_ROMANEIO");
        try {
            log(QStringLiteral(" "), clBlack);
            log(QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: ") + romaneio, clBlack);
            // The green line is reached only if this call returns without raising, which is why
            // the empty handler below still leaves a visible difference in the log.
            EnviarSafeTrace(xml, true, c_.codigoEmpresa, romaneio.toDouble());
            log(QStringLiteral("Envio do XML Concluído!"), clGreen);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception&) {
            // The client has marked the load pending and queued its notice; the missing green
            // line tells the rest. The next load follows.
        }
    }
}

void TSeguimentosNFe::integrarMonitoramentoViagem() {
    // Reads the loads under key 14, not the notes under key 1, so the caller must have filled that
    // key. With none found not even the opening line is logged.
    auto romaneios = romaneiosMonitoramento(true);
    if (!romaneios->IsEmpty())
        log(QStringLiteral("Iniciando Integração"), clBlack);
    for (; !romaneios->Eof(); romaneios->Next()) {
        const QString status = texto(romaneios.get(), "STATUS_MONITORAMENTO");
        // This walk makes its own tests and does not use percorrerViagens: the carrier's
        // monitoring flag is not asked for, and status '0' is accepted beside 'P'.
        if (romaneios->FieldByName(QStringLiteral("POSSUI_NOTA_PENDENTES"))->AsInteger() > 0 ||
            (status != QLatin1String("P") && status != QLatin1String("0")))
            continue;
        log(QStringLiteral(" "), clBlack);
        const QString romaneio = texto(romaneios.get(), "SEQUENCIAL_ROMANEIO");
        try {
            // The form serves as a worker: its handlers are called directly, after its company and
            // load have been set, because they have no other source for them. Each load gets a new
            // form, so neither the answer nor vViagemFaturada of the load before can be mistaken
            // for its own.
            TF_IntegracaoMonitoramentoViagens form(nullptr);
            form.vCodigoEmpresa = int(c_.codigoEmpresa);
            form.vSequencialRomaneio = romaneio.toDouble();
            form.FormShow();
            form.btn_EnviaClick();
            // The outcome is read from the form's state: vViagemFaturada tells success from
            // failure, and the memo holds the answer text in both cases.
            const QString resposta = form.memoRetorno->Lines().join(QStringLiteral("\r\n")).trimmed();
            if (form.vViagemFaturada) {
                log(QStringLiteral("Envio da Integração Concluída!"), clGreen);
                log(resposta, clGreen);
            } else {
                log(QStringLiteral("Erro: ") + resposta, clRed);
            }
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            log(QStringLiteral("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: ") + romaneio +
                    QStringLiteral(". Erro: ") + e.Message,
                clRed);
        }
    }
}

std::unique_ptr<TQuery> TSeguimentosNFe::Q_VerificaControle(TDataSet* Q_Romaneio) {
    auto q = NovaConsulta({QStringLiteral("SELECT * FROM KEVRA_VEN.CONTROLE_ICMSST_RETIDO"),
                           QStringLiteral(" WHERE SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA")});
    q->Name = QStringLiteral("Q_VerificaControle");
    // The parameter is filled at every opening, from the row Q_Romaneio is on at that moment.
    // After moving Q_Romaneio the query must be closed and opened again to follow it. The hook
    // keeps only the pointer, so Q_Romaneio has to outlive the returned query.
    q->BeforeOpen = [Q_Romaneio](TDataSet* d) { Q_VerificaControleBeforeOpen(d, Q_Romaneio); };
    return q;
}

void TSeguimentosNFe::Q_VerificaControleBeforeOpen(TDataSet* Q_VerificaControle, TDataSet* Q_Romaneio) {
    // The cast is unchecked: the hook may be attached only to a TQuery whose SQL has the parameter
    // P_NOTA_SAIDA.
    static_cast<TQuery*>(Q_VerificaControle)
        ->ParamByName(QStringLiteral("P_NOTA_SAIDA"))
        ->SetValue(Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->Value());
}

int TSeguimentosNFe::enviaGrupoCreditoPresumido(double codigo_empresa) {
    auto q =
        NovaConsulta({QStringLiteral("SELECT NVL(ENVIA_GRUPO_CRED_PRESUMIDO_XML, 0) FROM KEVRA_FIS.PARAMETRO_LIVROS"),
                      QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(codigo_empresa);
    q->Open();
    // The selected expression has no alias, so the value is read by position. A company without a
    // row gives 0, the same as a null setting.
    return q->IsEmpty() ? 0 : q->Fields().first()->AsInteger();
}
