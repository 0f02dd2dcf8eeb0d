// Cargo-insurance registration of the CT-e: after a send, a resolve or a cancellation, and on the
// user's request, each CT-e is registered with its insurer (or its registration cancelled), and
// the insurer's answer is kept in the CT-e's insurance row, the trip order's insurance rows and
// the registration numbers of the manifests that carry the CT-e. Cancelled CT-e whose
// registration is still pending are retried after the selection.

#include <functional>
#include <memory>

#include "edoc/common/AverbacaoSeguroCTe.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "framework/FormParts.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

using namespace edoc;
using U_AverbacaoSeguro::TXMLAverbacao;

namespace {

// Cancelled CT-e whose first insurance row is pending with a stored answer, of insurers that
// retry, emitted no more than the insurer's days from today.
QStringList sqlPendentes() {
    // A refused cancellation of a registered CT-e leaves exactly this state: the stored answer
    // comes from the earlier registration and gravarRetornoAverbacao then sets 'P'. The lowest
    // ID_CTE_SEGURO gives one row per CT-e. With NUMERO_DIA_ENVIO 5, a CT-e emitted five days ago
    // is listed and one of six days ago is not; a null limit counts as 0.
    return {
        QStringLiteral("select C.ID_CTE"),
        QStringLiteral("  from KEVRA_FIS.CTE C, KEVRA_FIS.CTE_SEGURO S, KEVRA_FIS.SEGURADORA SG"),
        QStringLiteral(" where C.SITUACAO = 'C'"),
        QStringLiteral("   and S.ID_CTE = C.ID_CTE"),
        QStringLiteral("   and S.ID_CTE_SEGURO = (select MIN(S2.ID_CTE_SEGURO) from KEVRA_FIS.CTE_SEGURO S2"),
        QStringLiteral("                           where S2.ID_CTE = C.ID_CTE)"),
        QStringLiteral("   and S.RESPONSAVEL_SEGURO = 4 and S.SITUACAO_AVERBACAO = 'P'"),
        QStringLiteral("   and S.XML_RETORNO_AVERBACAO is not null"),
        QStringLiteral("   and SG.ID_SEGURADORA = S.ID_SEGURADORA and SG.BO_ENVIAR_AVERBACAO_PENDENTE = 1"),
        QStringLiteral("   and ABS(TRUNC(SYSDATE) - TRUNC(C.DATA_EMISSAO)) <= NVL(SG.NUMERO_DIA_ENVIO, 0)"),
        QStringLiteral(" order by C.ID_CTE"),
    };
}

// A writer's statement in a block of its own that commits.
void executarConfirmado(const QStringList& comando, const std::function<void(TQuery*)>& parametros) {
    // The commit sits inside the PL/SQL block, so it is reached only when the statements before it
    // succeed. The statements in comando must bring their own semicolons, and when there are
    // several they are committed together.
    auto q = NovaConsulta(QStringList{QStringLiteral("begin")} + comando +
                          QStringList{QStringLiteral("  commit;"), QStringLiteral("end;")});
    parametros(q.get());
    q->ExecSQL();
}

}  // namespace

// Expects TabSheetViagem, btnAverbarSeguroManual and btnDesfazerFaturamentoCTe to exist already,
// since it places a button on the first and sets handlers on the others. The two manifest
// statements stay on the page and gravarRetornoAverbacao runs them again with new parameters.
void criarAverbacaoCTe(TF_eDocCentro* form, TPaginaCTe* p) {
    p->Q_CtePendenteAverbacaoSeguro =
        NovaConsulta(form, QStringLiteral("Q_CtePendenteAverbacaoSeguro"), sqlPendentes());
    // The manifest's registration rows, each in a block that commits.
    p->Q_insereAverbacao = NovaConsulta(
        form, QStringLiteral("Q_insereAverbacao"),
        {QStringLiteral("begin"), QStringLiteral("  insert into KEVRA_FIS.MDFE_SEGURO_AVERBACAO"),
         QStringLiteral("         (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO)"),
         QStringLiteral("  values (KEVRA_FIS.SQ_MDFE_SEGURO_AVERBACAO.NEXTVAL, :id_mdfe_seguro,"),
         QStringLiteral("          :numero_averbacao);"), QStringLiteral("  commit;"), QStringLiteral("end;")});
    p->Q_ExcluiAverbacao =
        NovaConsulta(form, QStringLiteral("Q_ExcluiAverbacao"),
                     {QStringLiteral("begin"), QStringLiteral("  delete from KEVRA_FIS.MDFE_SEGURO_AVERBACAO"),
                      QStringLiteral("   where ID_MDFE_SEGURO_AVERBACAO = :id_mdfe_seguro_averbacao;"),
                      QStringLiteral("  commit;"), QStringLiteral("end;")});
    p->btnAverbarSeguro = framework::botao(form, p->TabSheetViagem, QStringLiteral("btnAverbarSeguro"),
                                           QStringLiteral("Averbar Seguro"), 142, 8, 100, 40);
    for (TSpeedButton* b : {p->btnAverbarSeguroManual, p->btnAverbarSeguro})
        b->OnClick = [form](TObject* s) { form->btnAverbarSeguroClick(s); };
    p->btnDesfazerFaturamentoCTe->OnClick = [form](TObject* s) { form->btnDesfazerFaturamentoCTeClick(s); };
}

void TF_eDocCentro::btnAverbarSeguroClick(TObject*) {
    paginaCTe->averbarSeguroSelecionados();
}

void TPaginaCTe::averbarSeguroSelecionados() {
    if (f->FSemControle) {
        framework::avisar(
            QStringLiteral("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo "
                           "sem Controle."));
        return;
    }
    // averbarSeguroCTe turns ordinary failures into a log line but passes EAbort on; that abort
    // ends here and does not leave the click handler.
    try {
        f->RichProgresso->Clear();
        f->exibirLog(QStringLiteral("Iniciando processo de Averbação Seguro CTe..."), clBlack);
        averbarSeguroCTe(f->selecionarCTe(), false);
    } catch (const Exception&) {
        // The batch wrote its own failure in the log.
    }
}

// Makes two passes, the given query first and then the cancelled CT-e still pending. A
// cancellation refused in the first pass with a code other than "001" is marked 'P' at once, so
// the second pass of the same run can already try it again.
void TPaginaCTe::averbarSeguroCTe(TQuery* query, bool atualizarStatus) {
    // The list comes back with the CT-e of the selection query ticked: after the pending pass
    // that query lists the pending CT-e of key 1.
    const auto restaurar = [this] {
        // The selection is read when this is called, not when it is defined, so the result depends
        // on how far the run got: a failure before the pending list is opened still finds the
        // earlier selection.
        restaurarSelecaoCTe(Q_CTeSelecionado->Active()
                                ? TPaginaDocumento::idsDaSelecao(Q_CTeSelecionado, QStringLiteral("ID_CTE"))
                                : QList<QVariant>());
    };
    try {
        if (atualizarStatus && query->Active() && !query->IsEmpty())
            atualizarStatusCTe();
        processarAverbacaoCTe(query);
        // Must follow the first pass: building the pending list clears key 1 and reopens
        // Q_CTeSelecionado, which may be the very query the first pass walks.
        processarAverbacaoCTe(selecionarCTeAverbacaoPendente());
        restaurar();
    } catch (const EAbort&) {
        // This handler stands before the general one because catch clauses are tried in order;
        // after it, an abort would be logged in red and swallowed.
        restaurar();
        throw;
    } catch (const Exception& e) {
        restaurar();
        // The failure stops here, so the caller goes on as after a complete run. CT-e handled
        // before it keep their results, because their writes were already committed.
        f->exibirLog(e.Message, clRed);
    }
}

// Asks the insurer once per row and acts on tipoRetorno. The query must bring SITUACAO, ID_CTE and
// NUMERO_DOCUMENTO; a closed one counts as nothing to do. An exception from a write leaves the
// loop just as one from the client does, and the later rows are not tried.
void TPaginaCTe::processarAverbacaoCTe(TQuery* query) {
    if (!query->Active())
        return;
    for (query->First(); !query->Eof(); query->Next()) {
        // SITUACAO alone picks the operation: 'C' asks for a cancellation (1), anything else for a
        // registration (0).
        const bool cancelamento = texto(query, "SITUACAO") == QLatin1String("C");
        const QString operacao = cancelamento ? QStringLiteral("Cancelamento Averbação") : QStringLiteral("Averbado");
        const double id_cte = numero(query, "ID_CTE");
        TXMLAverbacao retorno;
        // A fresh answer per row keeps one CT-e's protocol out of the next. The preset type
        // matters when averbacao is null: nothing fills the answer, and the switch falls to its
        // default without a log line or a write.
        retorno.tipoRetorno = U_AverbacaoSeguro::trNaoUtilizaWebService;
        // A failure of the insurer's client stops the batch.
        if (averbacao)
            averbacao->AverbarCTe(cancelamento ? 1 : 0, retorno, id_cte);
        switch (retorno.tipoRetorno) {
        case U_AverbacaoSeguro::trAverbado:
            f->exibirLog(QString(), clGreen);
            // Stored before the success line is logged, so a database failure is not preceded by a
            // message of success.
            gravarRetornoAverbacao(retorno, cancelamento, id_cte);
            f->exibirLog(QStringLiteral("Averbação Seguro. CTe ") + retorno.NumDoc + QLatin1Char(' ') + operacao +
                             QStringLiteral(" com Sucesso! Protocolo Averbação: ") + retorno.ProtocoloAverbacao,
                         clGreen);
            break;
        case U_AverbacaoSeguro::trErroAverbacao:
            f->exibirLog(QString(), clRed);
            if (retorno.CodigoErro == QLatin1String("001")) {
                // The insurer's "001" leaves the CT-e's rows as they are: not pending.
                f->exibirLog(QStringLiteral("Averbação Seguro. CTe ") + retorno.NumDoc + QStringLiteral(". Erro: ") +
                                 retorno.CodigoErro + QStringLiteral(" | ") + retorno.DescCompletaErro,
                             clRed);
            } else {
                gravarRetornoAverbacao(retorno, cancelamento, id_cte);
                f->exibirLog(QStringLiteral("Averbação Seguro. CTe ") + texto(query, "NUMERO_DOCUMENTO") +
                                 QStringLiteral(". Erro: ") + retorno.CodigoErro + QStringLiteral(" | ") +
                                 retorno.DescCompletaErro,
                             clRed);
            }
            break;
        case U_AverbacaoSeguro::trTeste:
            f->exibirLog(QString(), clGreen);
            gravarRetornoAverbacao(retorno, cancelamento, id_cte);
            f->exibirLog(QStringLiteral("Averbação Seguro. CTe ") + retorno.NumDoc +
                             QStringLiteral(" Averbado com Sucesso! Protocolo Averbação: ") +
                             retorno.ProtocoloAverbacao,
                         clGreen);
            break;
        default:
            // No web service, or no insurer: nothing to say and nothing to keep.
            break;
        }
    }
}

// Takes one of three ways: pending, cancellation or registration. The CTE_SEGURO updates go by
// ID_CTE and so reach all insurance rows of the CT-e. The manifest row is committed apart from
// them, so a failure in between keeps the insurance rows' new state.
void TPaginaCTe::gravarRetornoAverbacao(const TXMLAverbacao& retorno, bool cancelamento, double id_cte) {
    const bool registrado =
        retorno.tipoRetorno == U_AverbacaoSeguro::trAverbado || retorno.tipoRetorno == U_AverbacaoSeguro::trTeste;
    // Whichever source is used, the text must fit the 'DD/MM/YYYY HH24:MI:SS' mask of TO_DATE
    // below. Without a date from the insurer the server's clock stands in; nn is the minutes,
    // because mm is the month.
    const QString data = !retorno.DataAverbacao.trimmed().isEmpty()
                             ? retorno.DataAverbacao.trimmed() + QLatin1Char(' ') + retorno.HoraAverbacao.trimmed()
                             : FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), DataHoraServidor());
    const QString protocolo = retorno.ProtocoloAverbacao;
    if (!registrado) {
        // Just the state changes; the XML and number of an earlier registration stay. sqlPendentes
        // relies on that XML to tell a cancellation that is due from a registration that never
        // went through.
        executarConfirmado(
            {QStringLiteral("  update KEVRA_FIS.CTE_SEGURO set SITUACAO_AVERBACAO = 'P' where ID_CTE = :id_cte;")},
            [&](TQuery* q) { q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte); });
        return;
    }
    if (cancelamento) {
        // The cancellation fills columns of its own and leaves the registration's XML, user and
        // date, but NUMERO_AVERBACAO takes the protocol of this answer. State 'C' takes the row
        // out of the pending list.
        executarConfirmado(
            {QStringLiteral("  update KEVRA_FIS.CTE_SEGURO set XML_RETORNO_CANCELAMENTO = :xml,"),
             QStringLiteral("         NUMERO_AVERBACAO = :protocolo, USUARIO_CANCELAMENTO = TRIM(USER),"),
             QStringLiteral("         DATA_CANCELAMENTO = TO_DATE(:data, 'DD/MM/YYYY HH24:MI:SS'),"),
             QStringLiteral("         SITUACAO_AVERBACAO = 'C'"), QStringLiteral("   where ID_CTE = :id_cte;")},
            [&](TQuery* q) {
                q->ParamByName(QStringLiteral("xml"))->SetAsMemo(retorno.XML);
                q->ParamByName(QStringLiteral("protocolo"))->SetAsString(protocolo);
                q->ParamByName(QStringLiteral("data"))->SetAsString(data);
                q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
            });
        auto registro = NovaConsulta({
            QStringLiteral("select A.ID_MDFE_SEGURO_AVERBACAO"),
            QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO D, KEVRA_FIS.MDFE_SEGURO MS,"),
            QStringLiteral("       KEVRA_FIS.MDFE_SEGURO_AVERBACAO A"),
            QStringLiteral(" where D.ID_CTE = :id_cte and MS.ID_MDFE = D.ID_MDFE"),
            QStringLiteral("   and A.ID_MDFE_SEGURO = MS.ID_MDFE_SEGURO and A.NUMERO_AVERBACAO = :numero"),
            QStringLiteral(" order by A.ID_MDFE_SEGURO_AVERBACAO"),
        });
        registro->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
        registro->ParamByName(QStringLiteral("numero"))->SetAsString(protocolo);
        registro->Open();
        if (!registro->IsEmpty()) {
            Q_ExcluiAverbacao->ParamByName(QStringLiteral("id_mdfe_seguro_averbacao"))
                ->SetAsFloat(numero(registro.get(), "ID_MDFE_SEGURO_AVERBACAO"));
            Q_ExcluiAverbacao->ExecSQL();
        }
        return;
    }
    // Both updates share one block and so one commit. The trip order rows are narrowed to insurers
    // found in the CT-e's own insurance rows, so another insurer's row on the same order keeps its
    // number.
    executarConfirmado(
        {QStringLiteral("  update KEVRA_FIS.CTE_SEGURO set ORIGEM_AVERBACAO = 'A', XML_RETORNO_AVERBACAO = :xml,"),
         QStringLiteral("         NUMERO_AVERBACAO = :protocolo, USUARIO_AVERBACAO = TRIM(USER),"),
         QStringLiteral("         DATA_AVERBACAO = TO_DATE(:data, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_AVERBACAO = 'A'"),
         QStringLiteral("   where ID_CTE = :id_cte;"),
         QStringLiteral("  update KEVRA_FIS.CTE_VIAGEM_PEDIDO_SEGURO set NUMERO_AVERBACAO = :protocolo"),
         QStringLiteral("   where ID_CTE_VIAGEM_PEDIDO in (select VP.ID_CTE_VIAGEM_PEDIDO"),
         QStringLiteral("                                    from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP"),
         QStringLiteral("                                   where VP.ID_CTE = :id_cte)"),
         QStringLiteral("     and ID_SEGURADORA in (select S.ID_SEGURADORA from KEVRA_FIS.CTE_SEGURO S"),
         QStringLiteral("                            where S.ID_CTE = :id_cte);")},
        [&](TQuery* q) {
            q->ParamByName(QStringLiteral("xml"))->SetAsMemo(retorno.XML);
            q->ParamByName(QStringLiteral("protocolo"))->SetAsString(protocolo);
            q->ParamByName(QStringLiteral("data"))->SetAsString(data);
            q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
        });
    auto seguro = NovaConsulta({
        QStringLiteral("select MS.ID_MDFE_SEGURO"),
        QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO D, KEVRA_FIS.MDFE_SEGURO MS"),
        QStringLiteral(" where D.ID_CTE = :id_cte and MS.ID_MDFE = D.ID_MDFE"),
        QStringLiteral("   and not exists (select 1 from KEVRA_FIS.MDFE_SEGURO_AVERBACAO A"),
        QStringLiteral("                    where A.ID_MDFE_SEGURO = MS.ID_MDFE_SEGURO"),
        QStringLiteral("                      and A.NUMERO_AVERBACAO = :numero)"),
        QStringLiteral(" order by MS.ID_MDFE_SEGURO"),
    });
    // Manifest insurances that already hold this number are filtered out, so the same pair is not
    // inserted twice. A CT-e that is on no manifest yields no row, and nothing is inserted.
    seguro->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
    seguro->ParamByName(QStringLiteral("numero"))->SetAsString(protocolo);
    seguro->Open();
    if (!seguro->IsEmpty()) {
        Q_insereAverbacao->ParamByName(QStringLiteral("id_mdfe_seguro"))
            ->SetAsFloat(numero(seguro.get(), "ID_MDFE_SEGURO"));
        Q_insereAverbacao->ParamByName(QStringLiteral("numero_averbacao"))->SetAsString(protocolo);
        Q_insereAverbacao->ExecSQL();
    }
}

// Hands the pending CT-e over as rows that processarAverbacaoCTe can walk: their IDs replace the
// content of key 1 and Q_CTeSelecionado is reopened over them. The pending query is closed first
// because an open one would keep the rows read before the first pass.
TQuery* TPaginaCTe::selecionarCTeAverbacaoPendente() {
    TQuery* pendentes = Q_CtePendenteAverbacaoSeguro;
    pendentes->Close();
    pendentes->Open();
    LimpaClausulaIn(1);
    for (pendentes->First(); !pendentes->Eof(); pendentes->Next())
        InsereClausulaIn(1, pendentes->FieldByName(QStringLiteral("ID_CTE"))->Value());
    // Reopened after key 1 is filled, since the rows are chosen when the query opens.
    Q_CTeSelecionado->Close();
    Q_CTeSelecionado->Open();
    return Q_CTeSelecionado;
}
