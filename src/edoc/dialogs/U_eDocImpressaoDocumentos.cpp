/*
 * Finds which extra documents the CT-e under key 16 have, and prints or previews the kinds the
 * user ticks. FormShow runs one query whose rows, one per CT-e and document, decide which boxes
 * are offered. Both buttons go through executar, which walks the same rows again to refuse an
 * unauthorised CT-e before anything is produced. Contracts and declarations are generated from
 * document models, with key 17 naming the CT-e in hand, while freight letters and fuelling orders
 * are left to the two callbacks. Key 16 must be filled before the dialog is shown.
 */
#include "edoc/dialogs/U_eDocImpressaoDocumentos.h"

#include <memory>

#include "edoc/dialogs/U_ImprimeDocumento.h"
#include "platform/db/TParams.h"

#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

// Points to the dialog constructed last; a second dialog takes it over while the first may still
// be alive.
TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos = nullptr;

namespace {

// The subcontracted owner of the CT-e's trip (the trip names it by its entity code) is not one
// of the host's own companies: no carrier registered with the owner's entity has a tax number
// that is a company's CGC.
const char* const kSubcontratadoExterno =
    "   and not exists (select 1 from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, KEVRA_FIS.CTE_VIAGEM V,"
    "                          KEVRA_VEN.ENTIDADE E, KEVRA_VEN.TRANSPORTADORA T, KEVRA_FIS.EMPRESA EMP"
    "                    where VP.ID_CTE = C.ID_CTE and V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM"
    "                      and E.CODIGO_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE"
    "                      and T.ID_ENTIDADE = E.ID_ENTIDADE"
    "                      and KEVRA.SO_NUMERO(T.CPF_CNPJ) = KEVRA.SO_NUMERO(EMP.CGC))";

// The user reaches the model through a group of its folder.
const char* const kAcessoModelo =
    "   and exists (select 1 from KEVRA.GRUPO_DOCUMENTO_PASTA GP, KEVRA.GRUPO_DOCUMENTO_USUARIO GU"
    "                where GP.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA"
    "                  and GU.ID_GRUPO_DOCUMENTO = GP.ID_GRUPO_DOCUMENTO and TRIM(GU.USUARIO) = TRIM(USER))";

// One row per CT-e of key 16 and document: the service contract of a subcontracted trip ("CO"),
// the declarations the payer requires ("DE"), the freight letter ("CA") and the trip's
// fuelling ("AB").
QStringList sqlDocumentos() {
    // Four selects joined by union all, so each must yield the same nine columns in the same
    // order; the last two have no model and fill those columns with 0, an empty name and nulls.
    // "order by 6, 2" sorts by ID_CTE and then TIPO, so CT-e 10 with a contract and a declaration
    // gives its CO row, then its DE row, before any row of CT-e 11. The payer is picked by
    // TOMADOR_PAPEL: 3 takes the DESTINATARIO entity, and a value outside 0 to 4 gives null, hence
    // no DE row.
    return {
        QStringLiteral("select M.ID_MODELO_DOCUMENTO, 'CO' TIPO, M.NOME_ARQUIVO, M.MODELO, M.TIPO TIPO_DOCUMENTO,"),
        QStringLiteral("       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral("  join KEVRA_VEN.PARAMETROS P on P.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
        QStringLiteral("  join KEVRA.MODELO_DOCUMENTO M on M.ID_MODELO_DOCUMENTO = P.ID_MODELO_DOCUMENTO_CONTRATO"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 16)"),
        QStringLiteral("   and C.TIPO_CTE in (0, 3)"),
        QStringLiteral("   and exists (select 1 from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, KEVRA_FIS.CTE_VIAGEM V"),
        QStringLiteral("                where VP.ID_CTE = C.ID_CTE and V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM"),
        QStringLiteral("                  and nvl(V.SUBCONTRATACAO, 0) = 1)"),
        QString::fromLatin1(kAcessoModelo),
        QString::fromLatin1(kSubcontratadoExterno),
        QStringLiteral("union all"),
        QStringLiteral("select M.ID_MODELO_DOCUMENTO, 'DE' TIPO, M.NOME_ARQUIVO, M.MODELO, M.TIPO TIPO_DOCUMENTO,"),
        QStringLiteral("       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral("  join KEVRA_VEN.DOCUMENTOS_TRANSPORTADORA D on D.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
        QStringLiteral("   and D.ID_ENTIDADE = decode(C.TOMADOR_PAPEL, 0, C.REMETENTE_ID_ENTIDADE,"),
        QStringLiteral("                              1, C.EXPEDIDOR_ID_ENTIDADE, 2, C.RECEBEDOR_ID_ENTIDADE,"),
        QStringLiteral("                              3, C.DESTINATARIO_ID_ENTIDADE, 4, C.TOMADOR_ID_ENTIDADE)"),
        QStringLiteral("  join KEVRA.MODELO_DOCUMENTO M on M.ID_MODELO_DOCUMENTO = D.ID_MODELO_DOCUMENTO"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 16)"),
        QStringLiteral("   and C.TIPO_CTE in (0, 3)"),
        QStringLiteral("   and not exists (select 1 from KEVRA_FIS.CTE S where S.ID_CTE_SUBSTITUIDO = C.ID_CTE)"),
        QString::fromLatin1(kAcessoModelo),
        QStringLiteral("union all"),
        QStringLiteral("select 0 ID_MODELO_DOCUMENTO, 'CA' TIPO, '' NOME_ARQUIVO, null MODELO, null TIPO_DOCUMENTO,"),
        QStringLiteral("       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 16)"),
        QStringLiteral("   and C.TIPO_CTE in (0, 3)"),
        QStringLiteral("   and exists (select 1 from KEVRA_FIS.CTE_CARTA_FRETE F where F.ID_CTE = C.ID_CTE)"),
        QString::fromLatin1(kSubcontratadoExterno),
        QStringLiteral("union all"),
        QStringLiteral("select 0 ID_MODELO_DOCUMENTO, 'AB' TIPO, '' NOME_ARQUIVO, null MODELO, null TIPO_DOCUMENTO,"),
        QStringLiteral("       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 16)"),
        QStringLiteral(
            "   and exists (select 1 from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, KEVRA_FIS.CTE_VIAGEM_ABASTECIMENTO A"),
        QStringLiteral("                where VP.ID_CTE = C.ID_CTE and A.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM)"),
        QStringLiteral(" order by 6, 2"),
    };
}

}  // namespace

// The two callbacks are moved into members and kept for the life of the dialog, so whatever they
// capture has to outlive it. The fuelling one may be empty, which keeps its box disabled.
TF_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos(TComponent* AOwner, std::function<void(bool)> imprimeCartaFrete,
                                                       std::function<void(bool)> previewAbastecimentoViagem)
    : TF_Print_Form5(AOwner), imprimeCartaFrete_(std::move(imprimeCartaFrete)),
      previewAbastecimentoViagem_(std::move(previewAbastecimentoViagem)) {
    Name = QStringLiteral("F_eDocImpressaoDocumentos");
    F_eDocImpressaoDocumentos = this;
    setCaption(QStringLiteral("Impressão de Documentos"));
    setBorderStyle(bsDialog);
    setClientSize(330, 170);
    // Boxes start disabled, and FormShow enables those whose kind has a row. The dialog is passed
    // both as owner and as parent.
    const auto caixa = [this](const char* nome, const QString& texto, int top) {
        auto* c = new TCheckBox(this, this);
        c->Name = QString::fromLatin1(nome);
        c->setCaption(texto);
        c->setBounds(24, top, 280, 20);
        c->setEnabled(false);
        return c;
    };
    chkContrato = caixa("chkContrato", QStringLiteral("Contrato Prestação Serviço"), 56);
    chkDeclaracao = caixa("chkDeclaracao", QStringLiteral("Declaração"), 80);
    chkCartaFrete = caixa("chkCartaFrete", QStringLiteral("Carta Frete"), 104);
    chkAbastecimento = caixa("chkAbastecimento", QStringLiteral("Abastecimento Viagem"), 128);
    // The query is only built here; it is opened in FormShow, because its result depends on what
    // key 16 holds at that moment.
    ppQ_Reports = NovaConsulta(this, QStringLiteral("ppQ_Reports"), sqlDocumentos());
}

TF_eDocImpressaoDocumentos::~TF_eDocImpressaoDocumentos() {
    // Cleared only if it still names this dialog, so that destroying an older one does not lose
    // the pointer to a newer one.
    if (F_eDocImpressaoDocumentos == this)
        F_eDocImpressaoDocumentos = nullptr;
}

// Offers what the rows contain: each kind with at least one row gets its box enabled and ticked,
// and the others stay disabled and unticked, so executar cannot be asked for a kind without rows.
void TF_eDocImpressaoDocumentos::FormShow(TObject* Sender) {
    TF_Print_Form5::FormShow(Sender);
    // Closing first makes Open run the select again, so a second showing sees the CT-e now under
    // key 16 and not the earlier result.
    ppQ_Reports->Close();
    ppQ_Reports->Open();
    for (TCheckBox* c : {chkContrato, chkDeclaracao, chkCartaFrete, chkAbastecimento}) {
        // The boxes keep their state between showings, so a kind that the new CT-e lack must lose
        // its earlier tick.
        c->setEnabled(false);
        c->setChecked(false);
    }
    for (ppQ_Reports->First(); !ppQ_Reports->Eof(); ppQ_Reports->Next()) {
        const QString tipo = ppQ_Reports->FieldByName(QStringLiteral("TIPO"))->AsString();
        // An AB row without a preview callback maps to no box, since nothing could produce the
        // document. Several rows of one kind simply set the same box again.
        TCheckBox* caixa = tipo == QLatin1String("CO")                                  ? chkContrato
                           : tipo == QLatin1String("DE")                                ? chkDeclaracao
                           : tipo == QLatin1String("CA")                                ? chkCartaFrete
                           : tipo == QLatin1String("AB") && previewAbastecimentoViagem_ ? chkAbastecimento
                                                                                        : nullptr;
        if (caixa) {
            caixa->setEnabled(true);
            caixa->setChecked(true);
        }
    }
}

// Shares the whole path with B_ImprimeClick, so preview and print refuse the same cases.
void TF_eDocImpressaoDocumentos::B_VisualizaClick(TObject*) {
    executar(false);
}

void TF_eDocImpressaoDocumentos::B_ImprimeClick(TObject*) {
    executar(true);
}

// Checks first, then produces: the ticks, the situation of every CT-e, the model documents and
// last the two callbacks. Both refusals raise through Abort, so nothing has been printed or
// previewed when one of them stops the run.
void TF_eDocImpressaoDocumentos::executar(bool imprimir) {
    if (!chkContrato->Checked() && !chkDeclaracao->Checked() && !chkCartaFrete->Checked() &&
        !chkAbastecimento->Checked()) {
        MessageDlg(QStringLiteral("É Necessário Informar um Tipo de Documento!"), mtWarning, mbOK);
        Abort();
    }
    // A CT-e issued in contingency is printed before its authorisation; one in normal emission
    // only once authorised.
    for (ppQ_Reports->First(); !ppQ_Reports->Eof(); ppQ_Reports->Next())
        if (ppQ_Reports->FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("A") &&
            ppQ_Reports->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
            // The test covers every row, including kinds the user has unticked. One CT-e with
            // FORMA_EMISSAO 1 and a SITUACAO other than "A" therefore stops the run for the whole
            // selection, and the message names the first one found.
            MessageDlg(QStringLiteral("O CT-e ") +
                           ppQ_Reports->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString() +
                           QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."),
                       mtWarning, mbOK);
            Abort();
        }
    // One call serves both kinds, as they share the model mechanism; documentosModelo looks at the
    // ticks again for each row.
    if (chkContrato->Checked() || chkDeclaracao->Checked())
        documentosModelo(imprimir);
    // The callback gets no list of CT-e, only whether to print, so it has to find them by itself.
    if (chkCartaFrete->Checked() && imprimeCartaFrete_)
        imprimeCartaFrete_(imprimir);
    if (chkAbastecimento->Checked() && previewAbastecimentoViagem_)
        previewAbastecimentoViagem_(imprimir);
    Application->MessageBox(QStringLiteral("Processo Concluído!"), QStringLiteral(".:: Aviso ::."), MB_ICONINFORMATION);
}

// The contracts and declarations ticked, in the rows' order: each CT-e under key 17 for the
// model's queries, its documents named after the model's file and the CT-e.
void TF_eDocImpressaoDocumentos::documentosModelo(bool imprimir) {
    // Restarts the count of this run; it goes up once a row's CT-e is under key 17, before its
    // document is generated.
    cont = 0;
    // One generator form serves all rows and is deleted when the method ends, also when an
    // exception leaves it.
    std::unique_ptr<TF_ImprimeDocumento> modelos(new TF_ImprimeDocumento(this));
    // executar gives one closing message for the whole run, so the generator must not announce
    // each document.
    modelos->avisaConclusao = false;
    if (!DiretorioTemp.isEmpty())
        modelos->DiretorioTemp = DiretorioTemp;
    // The list describes one run. A run with neither contract nor declaration ticked does not come
    // here and leaves the earlier list as it was.
    documentos_.clear();
    for (ppQ_Reports->First(); !ppQ_Reports->Eof(); ppQ_Reports->Next()) {
        const QString tipo = ppQ_Reports->FieldByName(QStringLiteral("TIPO"))->AsString();
        // Skips rows of an unticked kind, and also CA and AB rows, which belong to the callbacks.
        if (!(tipo == QLatin1String("CO") && chkContrato->Checked()) &&
            !(tipo == QLatin1String("DE") && chkDeclaracao->Checked()))
            continue;
        const double cte = ppQ_Reports->FieldByName(QStringLiteral("ID_CTE"))->AsFloat();
        try {
            // Emptying the key before the insert leaves this CT-e alone under 17; otherwise the
            // model's queries would also pick up the CT-e of earlier rows.
            LimpaClausulaIn(17);
            InsereClausulaIn(17, static_cast<int>(cte));
            ++cont;
        } catch (const EAbort&) {
            // Caught ahead of Exception so that an abort while the key is written ends the whole
            // run without a message; an abort during generation, further down, ends only that
            // document.
            throw;
        } catch (const Exception&) {
            Application->MessageBox(QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"),
                                    QStringLiteral(".:: Advertência ::."), MB_ICONERROR);
        }
        // The suffix keeps the files of two CT-e made from one model apart. Format 'f' with no
        // decimals writes the number in full: 1234567 gives "-1234567", while the default format
        // would give "1.23457e+06".
        modelos->sufixoArquivo = QStringLiteral("-") + QString::number(cte, 'f', 0);
        const double modelo = ppQ_Reports->FieldByName(QStringLiteral("ID_MODELO_DOCUMENTO"))->AsFloat();
        // A failure of one document is reported and the run goes on with the next.
        try {
            if (imprimir)
                modelos->ImprimeDocumentoSemTela(modelo, TParams(), modelos->B_Imprime);
            else
                modelos->VisualizaDocumentoSemTela(modelo, TParams(), modelos->B_Visualiza);
            // Reached only when the generation raised nothing, so a failed document adds no file
            // names.
            documentos_ << modelos->documentosGerados();
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            Application->MessageBox(e.Message, QStringLiteral(".:: Advertência ::."), MB_ICONWARNING);
        }
        // Runs after a success and after a failure alike, because both handlers above fall through
        // to it; the next row then starts with the model's queries released.
        modelos->LiberaConsultas();
    }
}
