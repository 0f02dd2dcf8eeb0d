// The manifest editor's documents, loads, trips, CT-e data import, totals and seals.

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "mdfe/MDFeDialogosParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TPageControl.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheDocCt.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "mdfe/U_MDFeDetalheDocNfe.h"
#include "mdfe/U_MDFeDetalheLacre.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "platform/rtl/Variants.h"

using mdfe_dialogos::aviso;
using mdfe_dialogos::erro;
using mdfe_dialogos::informacao;
using mdfe_dialogos::numero;
using mdfe_dialogos::vazio;

namespace {

// These are tab positions, not the stored document kinds. modeloDaAba maps positions 0, 1 and 2 to
// MODELO_TIPO 1, 2 and 3, so a change in the tab order has to be matched there and in
// dialogoDaAba.
constexpr int kAbaCTe = 0;
constexpr int kAbaCTPapel = 1;
constexpr int kAbaNFe = 2;

// Never returns normally: Abort raises a silent exception, so callers need no return after it, and
// a post in progress is stopped.
void aviso_e_aborta(const QString& texto) {
    aviso(texto);
    Abort();
}

// Works like aviso_e_aborta but shows the text as an error.
void erro_e_aborta(const QString& texto) {
    erro(texto);
    Abort();
}

// A null query is skipped, so callers can pass optional lists without a test. The manifest id is
// set only if the query has that parameter, and closing first makes the open read the rows afresh.
void abreCom(TQuery* q, const QVariant& idMdfe) {
    if (!q)
        return;
    q->Close();
    if (q->Params().FindParam(QStringLiteral("ID_MDFE")))
        q->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe);
    q->Open();
}

}  // namespace

// Picks the dialog that inserts, changes and deletes documents of the given tab. An index other
// than the first two falls to the NF-e dialog, matching the default of modeloDaAba.
TF_DetailGrid5* TF_MDFeDetalhe::dialogoDaAba(int aba) const {
    switch (aba) {
    case kAbaCTe: return dialogoDocCte_;
    case kAbaCTPapel: return dialogoDocCt_;
    default: return dialogoDocNfe_;
    }
}

// Gives the MODELO_TIPO value for the tab on display. It is used both to filter the list and to
// stamp new rows, so a row added on a tab shows up on that same tab.
int TF_MDFeDetalhe::modeloDaAba() const {
    switch (tbcDocumentos->TabIndex()) {
    case kAbaCTe: return 1;
    case kAbaCTPapel: return 2;
    default: return 3;
    }
}

void TF_MDFeDetalhe::gravarCabecalho() {
    // posicionarUFs comes before the save so that what it sets in the header is part of what is
    // stored.
    posicionarUFs();
    Grava();
    Altera();
}

// Posts the current row and makes sure it has reached the database before returning. The imports
// rely on this, because their checks for rows already present run again between one row and the
// next. An exception from the post itself passes straight out and leaves the row in insert or edit
// state.
void TF_MDFeDetalhe::gravarLinha(TQuery* query) {
    query->Post();
    // Without cached updates the post has already written the row, and there is no cache to apply.
    if (!query->CachedUpdates)
        return;
    try {
        query->ApplyUpdates();
    } catch (...) {
        // The row was not written: it must not stay in the cache for a later save to write.
        query->CancelUpdates();
        // The error goes on to the caller after the cache is emptied, so a loop that stores rows
        // stops at the first failure.
        throw;
    }
    // Clears the change log after the write, so that a later ApplyUpdates does not send the same
    // row again.
    query->CommitUpdates();
}

// ---- the document list ----

void TF_MDFeDetalhe::tbcDocumentosChange(TObject*) {
    // While mostrando_ is set, a tab change does not reopen the list.
    if (!mostrando_)
        ConfigurarGridDocumentos();
}

// Reopens the document list for the manifest and the tab on display, then adapts the grid and the
// load or trip button to that kind of document. AtualizarTotais calls it too, so it also serves as
// the refresh after rows were stored or deleted.
void TF_MDFeDetalhe::ConfigurarGridDocumentos() {
    const int aba = tbcDocumentos->TabIndex();
    Q_Documentos->Close();
    Q_Documentos->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(cabecalho("ID_MDFE")->Value());
    Q_Documentos->ParamByName(QStringLiteral("MODELO_TIPO"))->SetAsInteger(modeloDaAba());
    Q_Documentos->Open();

    const QStringList cte{QStringLiteral("ID_CTE"),
                          QStringLiteral("NUMERO_DOCUMENTO"),
                          QStringLiteral("ID_CTE_VIAGEM"),
                          QStringLiteral("UF"),
                          QStringLiteral("MUNICIPIO_DESCARREGAMENTO_NOM"),
                          QStringLiteral("CHAVE_ACESSO"),
                          QStringLiteral("VALOR_TOTAL_CARGA"),
                          QStringLiteral("PESO_TOTAL_CARGA")};
    const QStringList ct{QStringLiteral("UF"),
                         QStringLiteral("MUNICIPIO_DESCARREGAMENTO_NOM"),
                         QStringLiteral("SERIE"),
                         QStringLiteral("NUMERO_DOCUMENTO"),
                         QStringLiteral("DATA_EMISSAO"),
                         QStringLiteral("VALOR_TOTAL_CARGA"),
                         QStringLiteral("PESO_TOTAL_CARGA")};
    const QStringList nfe{QStringLiteral("ID_NOTA_FISCAL"),
                          QStringLiteral("NUMERO_DOCUMENTO"),
                          QStringLiteral("SEQUENCIAL_ROMANEIO"),
                          QStringLiteral("UF"),
                          QStringLiteral("MUNICIPIO_DESCARREGAMENTO_NOM"),
                          QStringLiteral("CHAVE_ACESSO"),
                          QStringLiteral("VALOR_TOTAL_CARGA"),
                          QStringLiteral("PESO_TOTAL_CARGA")};
    // Columns are matched by field name, and one missing from the tab's list is hidden. A new grid
    // column therefore has to be added to the lists of the tabs that should show it.
    const QStringList& visiveis = aba == kAbaCTe ? cte : aba == kAbaCTPapel ? ct : nfe;
    for (int i = 0; i < grdDocumentosDBTableView1->ColumnCount(); ++i) {
        TcxGridDBColumn* c = grdDocumentosDBTableView1->Column(i);
        c->setVisible(visiveis.contains(c->FieldName));
    }
    // Paper documents have no load or trip to bring them in, so the button disappears on that tab.
    // On the others the same button adds a trip for CT-e or a load for NF-e.
    btnIncluirRomaneioViagem->setVisible(aba != kAbaCTPapel);
    btnIncluirRomaneioViagem->setHint(aba == kAbaCTe ? QStringLiteral("Incluir Viagem")
                                                     : QStringLiteral("Incluir Romaneio"));
}

void TF_MDFeDetalhe::Q_DocumentosAfterOpen(TDataSet* DataSet) {
    // Set after each open because ConfigurarGridDocumentos keeps closing and reopening the query.
    // The formats group thousands and always show two decimals for the value and three for the
    // weight, so 1234.5 shows as 1234.50 and 1234.500 with a thousands separator added.
    DataSet->FieldByName(QStringLiteral("VALOR_TOTAL_CARGA"))->DisplayFormat = QStringLiteral(",0.00");
    DataSet->FieldByName(QStringLiteral("PESO_TOTAL_CARGA"))->DisplayFormat = QStringLiteral(",0.000");
    DataSet->FieldByName(QStringLiteral("EMITENTE_CNPJ"))->SetEditMask(MASK_CNPJ);
}

void TF_MDFeDetalhe::Q_DocumentosNewRecord(TDataSet* DataSet) {
    auto campo = [DataSet](const char* n) { return DataSet->FieldByName(QString::fromLatin1(n)); };
    // The key comes from the sequence when the row is begun, not when it is stored, so a cancelled
    // document leaves a gap.
    campo("ID_MDFE_DOCUMENTO")->SetAsFloat(ProximoSequencial(QStringLiteral("kevra_fis.sq_mdfe_documento")));
    campo("ID_MDFE")->SetValue(cabecalho("ID_MDFE")->Value());
    // With 0 the document may stand on its access key alone; with 1 Q_DocumentosBeforePost also
    // demands the id of the CT-e or NF-e. The load and trip imports set it to 1.
    campo("INFORMAR_CTE_NFE")->SetAsInteger(0);
    campo("VALOR_TOTAL_CARGA")->SetAsFloat(0);
    campo("PESO_TOTAL_CARGA")->SetAsFloat(0);
    campo("MODELO_TIPO")->SetAsInteger(modeloDaAba());
    // Proposes the unloading municipality of the document posted before, which saves typing when
    // several go to the same place. Zero means there is none to propose yet.
    if (ultimoMunicipio != 0)
        campo("MUNICIPIO_DESCARREGAMENTO_ID")->SetAsFloat(ultimoMunicipio);
}

// Guards each document before it is posted. The checks of the row's own fields come first, then
// the search for the same document on the manifest, and the recipient's activity last. A failed
// check shows a message and aborts, so the row stays unposted and can be corrected.
void TF_MDFeDetalhe::Q_DocumentosBeforePost(TDataSet* DataSet) {
    auto campo = [DataSet](const char* n) { return DataSet->FieldByName(QString::fromLatin1(n)); };
    const int aba = tbcDocumentos->TabIndex();
    if (numero(campo("MUNICIPIO_DESCARREGAMENTO_ID")->Value()) == 0)
        aviso_e_aborta(
            QStringLiteral("ATENÇÃO! É necessário informar o Município Descarregamento, por favor verifique."));
    // CT-e and NF-e are identified by their access key, paper documents by series, number and
    // issue date, so each group has its own required fields.
    if (aba == kAbaCTe || aba == kAbaNFe) {
        if (vazio(campo("CHAVE_ACESSO")->Value()))
            aviso_e_aborta(QStringLiteral("ATENÇÃO! É necessário informar a Chave de Acesso, por favor verifique."));
        // Blanks at either end do not count towards the 44 characters.
        if (Trim(campo("CHAVE_ACESSO")->AsString()).length() != 44)
            aviso_e_aborta(QStringLiteral(
                "ATENÇÃO! É necessário informar uma Chave de Acesso com 44 caracteres, por favor verifique."));
        // The id is required only for a document marked as linked; one entered by key alone passes
        // without it.
        if (campo("INFORMAR_CTE_NFE")->AsInteger() == 1) {
            if (aba == kAbaCTe && numero(campo("ID_CTE")->Value()) == 0)
                aviso_e_aborta(QStringLiteral("ATENÇÃO! É necessário informar o CT-e, por favor verifique."));
            if (aba == kAbaNFe && numero(campo("ID_NOTA_FISCAL")->Value()) == 0)
                aviso_e_aborta(QStringLiteral("ATENÇÃO! É necessário informar a NF-e, por favor verifique."));
        }
        // The goods value is required for NF-e here and for paper documents below, while a CT-e
        // may be posted with zero.
        if (aba == kAbaNFe && campo("VALOR_TOTAL_CARGA")->AsFloat() == 0)
            aviso_e_aborta(
                QStringLiteral("ATENÇÃO! É necessário informar o Valor Total da Mercadoria, por favor verifique."));
    } else {
        if (vazio(campo("SERIE")->Value()))
            aviso_e_aborta(QStringLiteral("ATENÇÃO! É necessário informar a Série, por favor verifique."));
        if (campo("DATA_EMISSAO")->IsNull())
            aviso_e_aborta(QStringLiteral("ATENÇÃO! É necessário informar a Data de Emissão, por favor verifique."));
        if (campo("VALOR_TOTAL_CARGA")->AsFloat() == 0)
            aviso_e_aborta(
                QStringLiteral("ATENÇÃO! É necessário informar o Valor Total da Mercadoria, por favor verifique."));
        if (numero(campo("NUMERO_DOCUMENTO")->Value()) == 0)
            aviso_e_aborta(
                QStringLiteral("ATENÇÃO! É necessário informar o Número do Documento, por favor verifique."));
    }
    // Looks for duplicates only when a document is added, and only for the kinds that have an
    // access key to compare.
    if (DataSet->State() == dsInsert && aba != kAbaCTPapel)
        validarVinculo(DataSet);
    // When an edit points the row to another CT-e, the CT-e dialog is asked for that CT-e's data.
    // The comparison with OldValue avoids doing so when other fields changed, and a cleared id is
    // skipped.
    if (DataSet->State() == dsEdit && campo("ID_CTE")->Value() != campo("ID_CTE")->OldValue() &&
        !campo("ID_CTE")->IsNull() && dialogoDocCte_)
        dialogoDocCte_->buscaInformacoesCTe(campo("ID_CTE")->AsFloat(), QString());
    // Kept for the next new row, where Q_DocumentosNewRecord proposes it.
    ultimoMunicipio = numero(campo("MUNICIPIO_DESCARREGAMENTO_ID")->Value());
    // A document without a recipient entity skips this check.
    if (numero(campo("DESTINATARIO_ID_ENTIDADE")->Value()) != 0 &&
        EntidadeAtiva(campo("DESTINATARIO_ID_ENTIDADE")->AsFloat()) != 1)
        erro_e_aborta(QStringLiteral(
            "Atenção! Esse Destinatário encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "));
}

// A document may be on the manifest once, also inside another: an NF-e that a CT-e of the
// manifest carries, or a CT-e carrying an NF-e of the manifest.
void TF_MDFeDetalhe::validarVinculo(TDataSet* DataSet) {
    const bool cte = tbcDocumentos->TabIndex() == kAbaCTe;
    QStringList sql;
    // Both statements have the same shape. Rows with ORDEM 1 are the document itself, found by id
    // or by key; rows with ORDEM 2 are documents of the other kind connected with it through
    // CTE_DOCUMENTO. The final order puts the direct duplicate first, and only the first row is
    // read, so that case is the one reported when both exist.
    if (cte) {
        sql = QStringList{
            QStringLiteral("select 1 ORDEM, d.MODELO_TIPO, d.CHAVE_ACESSO from KEVRA_FIS.MDFE_DOCUMENTO d"),
            QStringLiteral(" where d.ID_MDFE = :ID_MDFE and d.MODELO_TIPO = 1"),
            QStringLiteral("   and (d.ID_CTE = :ID_DOCUMENTO or d.CHAVE_ACESSO = :CHAVE_ACESSO)"),
            QStringLiteral("union all"),
            QStringLiteral("select 2 ORDEM, d.MODELO_TIPO, d.CHAVE_ACESSO from KEVRA_FIS.MDFE_DOCUMENTO d"),
            QStringLiteral(" where d.ID_MDFE = :ID_MDFE and d.MODELO_TIPO = 3"),
            QStringLiteral("   and d.CHAVE_ACESSO in (select cd.NFE_CHAVE_ACESSO from KEVRA_FIS.CTE_DOCUMENTO cd"),
            QStringLiteral("                           where cd.ID_CTE = :ID_DOCUMENTO)"),
            QStringLiteral(" order by 1")};
    } else {
        sql = QStringList{
            QStringLiteral("select 1 ORDEM, d.MODELO_TIPO, d.CHAVE_ACESSO from KEVRA_FIS.MDFE_DOCUMENTO d"),
            QStringLiteral(" where d.ID_MDFE = :ID_MDFE and d.MODELO_TIPO = 3"),
            QStringLiteral("   and (d.ID_NOTA_FISCAL = :ID_DOCUMENTO or d.CHAVE_ACESSO = :CHAVE_ACESSO)"),
            QStringLiteral("union all"),
            QStringLiteral("select 2 ORDEM, d.MODELO_TIPO, d.CHAVE_ACESSO from KEVRA_FIS.MDFE_DOCUMENTO d"),
            QStringLiteral(" where d.ID_MDFE = :ID_MDFE and d.MODELO_TIPO = 1"),
            QStringLiteral("   and exists (select 1 from KEVRA_FIS.CTE_DOCUMENTO cd"),
            QStringLiteral("                where cd.ID_CTE = d.ID_CTE and cd.NFE_CHAVE_ACESSO = :CHAVE_ACESSO)"),
            QStringLiteral(" order by 1")};
    }
    Q_ValidaDocumento->Close();
    Q_ValidaDocumento->SQL = sql;
    Q_ValidaDocumento->ParamByName(QStringLiteral("ID_MDFE"))
        ->SetValue(DataSet->FieldByName(QStringLiteral("ID_MDFE"))->Value());
    // A null id equals nothing in SQL, so a document entered without an id is compared by its
    // access key alone.
    Q_ValidaDocumento->ParamByName(QStringLiteral("ID_DOCUMENTO"))
        ->SetValue(DataSet->FieldByName(cte ? QStringLiteral("ID_CTE") : QStringLiteral("ID_NOTA_FISCAL"))->Value());
    Q_ValidaDocumento->ParamByName(QStringLiteral("CHAVE_ACESSO"))
        ->SetAsString(Trim(DataSet->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString()));
    Q_ValidaDocumento->Open();
    if (Q_ValidaDocumento->IsEmpty())
        return;
    // The kind of the row found tells the cases apart. Adding an NF-e whose key is listed in a
    // CT-e of the manifest returns a row with MODELO_TIPO 1; compared with 3 it is not the same
    // kind, so the last message appears with the CT-e's key.
    const bool mesmoTipo = Q_ValidaDocumento->FieldByName(QStringLiteral("MODELO_TIPO"))->AsInteger() == (cte ? 1 : 3);
    // Copied before the query is closed, since its fields cannot be read afterwards.
    const QString chave = Q_ValidaDocumento->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
    Q_ValidaDocumento->Close();
    if (mesmoTipo)
        erro_e_aborta(QStringLiteral("Atenção! Este documento ja está vinculado ao MDFe. Por favor, verifique."));
    if (cte)
        erro_e_aborta(QStringLiteral("Atenção! Este CTe contem a NFe Chave ") + chave +
                      QStringLiteral(" e esta por sua vez, ja está vinculada ao MDFe. Por favor, verifique."));
    erro_e_aborta(QStringLiteral("Atenção! Esta NFe está vinculada ao CTe Chave ") + chave +
                  QStringLiteral(" e este por sua vez, ja está vinculado ao MDFe. Por favor, verifique."));
}

void TF_MDFeDetalhe::btnInserirDocClick(TObject*) {
    if (!btnInserirDoc->isEnabled())
        return;
    // A document row refers to the manifest by id, so pending header changes are stored before the
    // dialog adds one.
    if (cabecalhoEmEdicao())
        gravarCabecalho();
    const int aba = tbcDocumentos->TabIndex();
    dialogoDaAba(aba)->NovoRegistro(Q_Documentos);
    // The import comes before the totals because it may put an RNTRC into the header, and
    // AtualizarTotais then saves the header with it. It can run after each insertion, as it tests
    // whether a CIOT, voucher, policy or contractor is already there before adding it.
    if (aba == kAbaCTe && cabecalhoEmEdicao())
        ImportarDadosCTe();
    AtualizarTotais();
}

// A document added, changed or removed by itself changes the manifest's counts, value and
// weight as a load or trip does: the stored totals follow the documents.
void TF_MDFeDetalhe::btnAlterarDocClick(TObject*) {
    if (!btnAlterarDoc->isEnabled() || !Q_Documentos->Active() || Q_Documentos->IsEmpty())
        return;
    // The tab on display decides the dialog, which works because the list holds only documents of
    // that tab's kind.
    dialogoDaAba(tbcDocumentos->TabIndex())->AlteraRegistro(Q_Documentos);
    AtualizarTotais();
}

// A document that came with a load or a trip is not deleted alone: the whole group goes, after a
// confirmation. Only a document entered by itself goes through its dialog. The group methods
// refresh the totals themselves, which is why just the last branch calls AtualizarTotais.
void TF_MDFeDetalhe::btnExcluirDocClick(TObject*) {
    if (!btnExcluirDoc->isEnabled() || !Q_Documentos->Active() || Q_Documentos->IsEmpty())
        return;
    TField* romaneio = Q_Documentos->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    TField* viagemPedido = Q_Documentos->FieldByName(QStringLiteral("ID_CTE_VIAGEM_PEDIDO"));
    // The load number is tested before the trip entry and passed by value, so it stays valid when
    // the deletion reopens Q_Documentos.
    if (!romaneio->IsNull())
        ExcluirDocumentosRomaneio(romaneio->AsInteger());
    else if (!viagemPedido->IsNull())
        ExcluirDocumentosViagem(viagemPedido->AsInteger());
    else {
        dialogoDaAba(tbcDocumentos->TabIndex())->ExcluiRegistro(Q_Documentos, true, mrNo);
        AtualizarTotais();
    }
}

// ---- loads and trips ----

void TF_MDFeDetalhe::btnIncluirRomaneioViagemClick(TObject*) {
    if (!btnIncluirRomaneioViagem->isEnabled())
        return;
    // A manifest being inserted must be stored first, because the documents and drivers about to
    // be added refer to its id.
    if (MainTable->State() == dsInsert)
        gravarCabecalho();
    if (grdDocumentos->CanFocus())
        grdDocumentos->SetFocus();
    QVariant escolhido;
    if (tbcDocumentos->TabIndex() == kAbaNFe) {
        // Lists loads that have at least one outgoing note and are not on a manifest already.
        // Manifests with situation C do not count, so their loads are offered again; a null
        // situation is read as D and does count.
        escolhido = lista_->pesquisar(
            QStringLiteral("select r.SEQUENCIAL_ROMANEIO \"Romaneio\", r.PLACA_VEICULO \"Placa\", r.DATA \"Data\", "
                           "count(*) \"Documentos\" from KEVRA_VEN.ROMANEIO r, KEVRA_MAT.NOTA_SAIDA ns "
                           "where ns.SEQUENCIAL_ROMANEIO = r.SEQUENCIAL_ROMANEIO "
                           "and not exists (select 1 from KEVRA_FIS.MDFE_DOCUMENTO d, KEVRA_FIS.MDFE m "
                           "where m.ID_MDFE = d.ID_MDFE and d.SEQUENCIAL_ROMANEIO = r.SEQUENCIAL_ROMANEIO "
                           "and nvl(m.SITUACAO_MDFE, 'D') <> 'C') "
                           "group by r.SEQUENCIAL_ROMANEIO, r.PLACA_VEICULO, r.DATA order by r.DATA desc"),
            1, 2, 3);
    } else {
        // The same rule for trips, reached through the trip's entries because a document keeps the
        // entry and not the trip. The issuer is an outer join, so a trip without one is still
        // listed.
        escolhido = lista_->pesquisar(
            QStringLiteral(
                "select v.ID_CTE_VIAGEM \"Viagem\", e.NOME \"Emitente\", v.DATA_EMISSAO \"Data Emissão\", "
                "count(*) \"Documentos\" from KEVRA_FIS.CTE_VIAGEM v "
                "join KEVRA_FIS.CTE_VIAGEM_PEDIDO vp on vp.ID_CTE_VIAGEM = v.ID_CTE_VIAGEM "
                "left join KEVRA_VEN.ENTIDADE e on e.ID_ENTIDADE = v.ID_EMITENTE "
                "where not exists (select 1 from KEVRA_FIS.CTE_VIAGEM_PEDIDO p, KEVRA_FIS.MDFE_DOCUMENTO d, "
                "KEVRA_FIS.MDFE m "
                "where p.ID_CTE_VIAGEM = v.ID_CTE_VIAGEM and d.ID_CTE_VIAGEM_PEDIDO = p.ID_CTE_VIAGEM_PEDIDO "
                "and m.ID_MDFE = d.ID_MDFE and nvl(m.SITUACAO_MDFE, 'D') <> 'C') "
                "group by v.ID_CTE_VIAGEM, e.NOME, v.DATA_EMISSAO order by v.DATA_EMISSAO desc"),
            1, 2, 3);
    }
    // A search closed without a choice gives an empty value, and nothing is added.
    if (!vazio(escolhido))
        IncluirDocumentosRomaneioViagem(static_cast<int>(numero(escolhido)));
}

// Brings in a whole load or trip and then refreshes lists and totals. The rows are stored one by
// one, so a failure midway leaves the earlier ones on the manifest.
void TF_MDFeDetalhe::IncluirDocumentosRomaneioViagem(int numeroEscolhido) {
    // The tab decides what the number means: a load on the NF-e tab, a trip otherwise.
    const bool romaneio = tbcDocumentos->TabIndex() == kAbaNFe;
    try {
        if (romaneio)
            incluirRomaneio(numeroEscolhido);
        else
            incluirViagem(numeroEscolhido);
    } catch (...) {
        // A row that was refused before posting is still open in insert state and is dropped here.
        // The totals are then refreshed to include the rows already stored, and the exception
        // continues so that the success message is not shown.
        if (Q_Documentos->State() == dsInsert)
            Q_Documentos->Cancel();
        AtualizarTotais();
        throw;
    }
    AtualizarTotais();
    mdfe_dialogos::informacao(romaneio ? QStringLiteral("Romaneio Incluído com Sucesso.")
                                       : QStringLiteral("Viagem Incluída com Sucesso."));
}

// Adds a document for each note of the load, then takes the vehicle and the driver from the load
// where the manifest still lacks them. Notes with situation C are left out by the join.
void TF_MDFeDetalhe::incluirRomaneio(int sequencialRomaneio) {
    // The city subquery keeps one id for each municipality code. If two city rows shared a code, a
    // plain join would return the note twice and the second copy would be refused as a duplicate.
    // A note whose code has no city comes back with a null id and is stopped by the municipality
    // check when posted.
    auto notas = NovaConsulta(
        {QStringLiteral("select nf.ID_NOTA_FISCAL, nf.CHAVE_ACESSO, nf.NUMERO_DOCUMENTO, nf.SERIE, nf.DATA_EMISSAO,"),
         QStringLiteral("       nf.VALOR_TOTAL, nf.PESO_BRUTO, nf.CODIGO_MUNICIPIO_DEST, nf.MUNICIPIO_DEST,"),
         QStringLiteral("       ns.SEQUENCIAL_PEDIDO, ci.ID_CIDADE"), QStringLiteral("  from KEVRA_MAT.NOTA_SAIDA ns"),
         QStringLiteral(
             "  join KEVRA_NFE.NOTA_FISCAL nf on nf.ID_NOTA_FISCAL = ns.ID_NOTA_FISCAL and nf.SITUACAO <> 'C'"),
         QStringLiteral("  left join (select CODIGO_MUNICIPIO_IBGE, min(ID_CIDADE) ID_CIDADE from KEVRA_FIN.CIDADE"),
         QStringLiteral(
             "              group by CODIGO_MUNICIPIO_IBGE) ci on ci.CODIGO_MUNICIPIO_IBGE = nf.CODIGO_MUNICIPIO_DEST"),
         QStringLiteral(" where ns.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
         QStringLiteral(" order by ns.SEQUENCIAL_NOTA_SAIDA")});
    notas->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->SetAsInteger(sequencialRomaneio);
    notas->Open();
    auto de = [&notas](const char* n) { return notas->FieldByName(QString::fromLatin1(n))->Value(); };
    for (; !notas->Eof(); notas->Next()) {
        // The row's key and manifest id are not set in this loop; they come from
        // Q_DocumentosNewRecord. Values set below replace what that event proposed, such as the
        // municipality.
        Q_Documentos->Append();
        auto campo = [this](const char* n) { return Q_Documentos->FieldByName(QString::fromLatin1(n)); };
        campo("INFORMAR_CTE_NFE")->SetAsInteger(1);
        // Fixed at 3, the NF-e kind, in line with the tab from which a load is added.
        campo("MODELO_TIPO")->SetAsInteger(3);
        campo("ID_NOTA_FISCAL")->SetValue(de("ID_NOTA_FISCAL"));
        campo("CHAVE_ACESSO")->SetValue(de("CHAVE_ACESSO"));
        campo("NUMERO_DOCUMENTO")->SetValue(de("NUMERO_DOCUMENTO"));
        campo("SERIE")->SetValue(de("SERIE"));
        campo("DATA_EMISSAO")->SetValue(de("DATA_EMISSAO"));
        campo("VALOR_TOTAL_CARGA")->SetValue(de("VALOR_TOTAL"));
        campo("PESO_TOTAL_CARGA")->SetValue(de("PESO_BRUTO"));
        campo("MUNICIPIO_DESCARREGAMENTO_ID")->SetValue(de("ID_CIDADE"));
        campo("MUNICIPIO_DESCARREGAMENTO_COD")->SetValue(de("CODIGO_MUNICIPIO_DEST"));
        campo("MUNICIPIO_DESCARREGAMENTO_NOM")->SetAsString(VarToStr(de("MUNICIPIO_DEST")).toUpper());
        campo("SEQUENCIAL_PEDIDO")->SetValue(de("SEQUENCIAL_PEDIDO"));
        // This number marks the document as part of the load. btnExcluirDocClick uses it to delete
        // the group, and motoristasRestantes uses it to see which drivers are still carried.
        campo("SEQUENCIAL_ROMANEIO")->SetAsInteger(sequencialRomaneio);
        gravarLinha(Q_Documentos);
    }

    // The outer joins keep the load's row even when it has no active driver, so its vehicle can
    // still be used. When the driver is already on the manifest the condition removes the row, and
    // the method ends below.
    auto motorista = NovaConsulta(
        {QStringLiteral("select f.ID_ENTIDADE, e.NOME, f.CODIGO_FUNCIONARIO, kevra.so_numero(e.CPF_CNPJ) CPF,"),
         QStringLiteral("       r.NUMERO_LACRE, r.CODIGO_VEICULO"), QStringLiteral("  from KEVRA_VEN.ROMANEIO r"),
         QStringLiteral("  left join KEVRA_RH.V_FUNCIONARIO_ATIVO f on f.CODIGO_FUNCIONARIO = r.CODIGO_MOTORISTA"),
         QStringLiteral("  left join KEVRA_VEN.ENTIDADE e on e.ID_ENTIDADE = f.ID_ENTIDADE"),
         QStringLiteral(" where r.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
         QStringLiteral("   and not exists (select 1 from KEVRA_FIS.MDFE_MOTORISTA mm"),
         QStringLiteral("                    where mm.ID_MDFE = :ID_MDFE and mm.ID_ENTIDADE = f.ID_ENTIDADE)")});
    motorista->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->SetAsInteger(sequencialRomaneio);
    motorista->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(cabecalho("ID_MDFE")->Value());
    motorista->Open();
    if (motorista->IsEmpty())
        return;
    const QVariant veiculo = motorista->FieldByName(QStringLiteral("CODIGO_VEICULO"))->Value();
    // Only an empty first vehicle is filled, so one that was typed or came with an earlier load
    // stays. The change remains in the header until AtualizarTotais saves it.
    if (!vazio(veiculo) && vazio(cabecalho("VEICULO1_CODIGO")->Value())) {
        mdfe_dialogos::editando(MainTable);
        cabecalho("VEICULO1_CODIGO")->SetValue(veiculo);
    }
    // The row can exist for the vehicle alone; a null entity means that there is no driver to add.
    if (!motorista->FieldByName(QStringLiteral("ID_ENTIDADE"))->IsNull())
        incluirMotorista(motorista.get(), QStringLiteral("R"));
}

// Copies the driver on the current row of origem and never moves that query, so the caller can use
// it inside its own loop. trazidoPor is the mark that a later group deletion looks for.
void TF_MDFeDetalhe::incluirMotorista(TQuery* origem, const QString& trazidoPor) {
    if (!Q_Motorista)
        return;
    Q_Motorista->Append();
    for (const char* c : {"ID_ENTIDADE", "CODIGO_FUNCIONARIO", "NOME", "CPF"})
        Q_Motorista->FieldByName(QString::fromLatin1(c))
            ->SetValue(origem->FieldByName(QString::fromLatin1(c))->Value());
    // Read while the new row is current; the update below needs it to find the stored row.
    const QVariant id = Q_Motorista->FieldByName(QStringLiteral("ID_MDFE_MOTORISTA"))->Value();
    gravarLinha(Q_Motorista);
    // The row remembers that a load ('R') or a trip ('V') brought it, so removing that load
    // or trip removes this row and never a driver typed by hand.
    auto marca = NovaConsulta({QStringLiteral("update KEVRA_FIS.MDFE_MOTORISTA set ORIGEM = :ORIGEM"),
                               QStringLiteral(" where ID_MDFE_MOTORISTA = :ID_MDFE_MOTORISTA")});
    marca->ParamByName(QStringLiteral("ORIGEM"))->SetAsString(trazidoPor);
    marca->ParamByName(QStringLiteral("ID_MDFE_MOTORISTA"))->SetValue(id);
    marca->ExecSQL();
}

// Adds a document for each CT-e of the trip, then the vehicles and the drivers. It follows the
// same path as incluirRomaneio, but a trip can bring up to four vehicles and several drivers.
void TF_MDFeDetalhe::incluirViagem(int idCteViagem) {
    // Value and weight come from SQL expressions built for the alias c, so that alias must stay
    // the one used for the CT-e table in this statement.
    auto ctes = NovaConsulta(
        {QStringLiteral("select c.ID_CTE, c.CHAVE_ACESSO, c.NUMERO_DOCUMENTO, c.SERIE, c.DATA_EMISSAO,"),
         QStringLiteral("       ") + mdfe_dialogos::valorCargaCTe(QStringLiteral("c")) + QStringLiteral(" VALOR,"),
         QStringLiteral("       ") + mdfe_dialogos::pesoCargaCTe(QStringLiteral("c")) + QStringLiteral(" PESO,"),
         QStringLiteral(
             "       c.ID_CIDADE_FIM_PRESTACAO, ci.CODIGO_MUNICIPIO_IBGE, ci.DESCRICAO, vp.ID_CTE_VIAGEM_PEDIDO"),
         QStringLiteral("  from KEVRA_FIS.CTE_VIAGEM_PEDIDO vp"),
         QStringLiteral("  join KEVRA_FIS.CTE c on c.ID_CTE = vp.ID_CTE"),
         QStringLiteral("  left join KEVRA_FIN.CIDADE ci on ci.ID_CIDADE = c.ID_CIDADE_FIM_PRESTACAO"),
         QStringLiteral(" where vp.ID_CTE_VIAGEM = :ID_CTE_VIAGEM"),
         QStringLiteral(" order by vp.ID_CTE_VIAGEM_PEDIDO")});
    ctes->ParamByName(QStringLiteral("ID_CTE_VIAGEM"))->SetAsInteger(idCteViagem);
    ctes->Open();
    auto de = [&ctes](const char* n) { return ctes->FieldByName(QString::fromLatin1(n))->Value(); };
    for (; !ctes->Eof(); ctes->Next()) {
        Q_Documentos->Append();
        auto campo = [this](const char* n) { return Q_Documentos->FieldByName(QString::fromLatin1(n)); };
        campo("INFORMAR_CTE_NFE")->SetAsInteger(1);
        campo("MODELO_TIPO")->SetAsInteger(1);
        campo("ID_CTE")->SetValue(de("ID_CTE"));
        campo("CHAVE_ACESSO")->SetValue(de("CHAVE_ACESSO"));
        campo("NUMERO_DOCUMENTO")->SetValue(de("NUMERO_DOCUMENTO"));
        campo("SERIE")->SetValue(de("SERIE"));
        campo("DATA_EMISSAO")->SetValue(de("DATA_EMISSAO"));
        campo("VALOR_TOTAL_CARGA")->SetValue(de("VALOR"));
        campo("PESO_TOTAL_CARGA")->SetValue(de("PESO"));
        campo("MUNICIPIO_DESCARREGAMENTO_ID")->SetValue(de("ID_CIDADE_FIM_PRESTACAO"));
        campo("MUNICIPIO_DESCARREGAMENTO_COD")->SetValue(de("CODIGO_MUNICIPIO_IBGE"));
        campo("MUNICIPIO_DESCARREGAMENTO_NOM")->SetAsString(VarToStr(de("DESCRICAO")).toUpper());
        // Links the document to its entry in the trip. ExcluirDocumentosViagem goes from this
        // entry to the trip and from there to the other entries.
        campo("ID_CTE_VIAGEM_PEDIDO")->SetValue(de("ID_CTE_VIAGEM_PEDIDO"));
        gravarLinha(Q_Documentos);
    }

    // Returns a row for each active driver not yet on the manifest, with the trip's vehicles
    // repeated on each. The driver joins are inner, so without such a driver there is no row and
    // the method ends here.
    auto motoristas = NovaConsulta(
        {QStringLiteral("select f.ID_ENTIDADE, e.NOME, f.CODIGO_FUNCIONARIO, kevra.so_numero(e.CPF_CNPJ) CPF,"),
         QStringLiteral("       v.CODIGO_VEICULO, v.CODIGO_VEICULO2, v.CODIGO_VEICULO3, v.CODIGO_VEICULO4"),
         QStringLiteral("  from KEVRA_FIS.CTE_VIAGEM v"),
         QStringLiteral("  join KEVRA_FIS.CTE_VIAGEM_MOTORISTA vm on vm.ID_CTE_VIAGEM = v.ID_CTE_VIAGEM"),
         QStringLiteral("  join KEVRA_RH.V_FUNCIONARIO_ATIVO f on f.CODIGO_FUNCIONARIO = vm.CODIGO_MOTORISTA"),
         QStringLiteral("  join KEVRA_VEN.ENTIDADE e on e.ID_ENTIDADE = f.ID_ENTIDADE"),
         QStringLiteral(" where v.ID_CTE_VIAGEM = :ID_CTE_VIAGEM"),
         QStringLiteral("   and not exists (select 1 from KEVRA_FIS.MDFE_MOTORISTA mm"),
         QStringLiteral("                    where mm.ID_MDFE = :ID_MDFE and mm.ID_ENTIDADE = f.ID_ENTIDADE)"),
         QStringLiteral(" order by vm.ID_CTE_VIAGEM_MOTORISTA")});
    motoristas->ParamByName(QStringLiteral("ID_CTE_VIAGEM"))->SetAsInteger(idCteViagem);
    motoristas->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(cabecalho("ID_MDFE")->Value());
    motoristas->Open();
    if (motoristas->IsEmpty())
        return;
    // The first row is enough for the vehicles, as they belong to the trip. They are taken only as
    // a set, when the trip has a first vehicle and the header has none.
    if (!motoristas->FieldByName(QStringLiteral("CODIGO_VEICULO"))->IsNull() &&
        vazio(cabecalho("VEICULO1_CODIGO")->Value())) {
        mdfe_dialogos::editando(MainTable);
        const char* const destino[] = {"VEICULO1_CODIGO", "VEICULO2_CODIGO", "VEICULO3_CODIGO", "VEICULO4_CODIGO"};
        const char* const origem[] = {"CODIGO_VEICULO", "CODIGO_VEICULO2", "CODIGO_VEICULO3", "CODIGO_VEICULO4"};
        for (int i = 0; i < 4; ++i) {
            const QVariant codigo = motoristas->FieldByName(QString::fromLatin1(origem[i]))->Value();
            // Empty positions are skipped and not cleared: a trip with vehicles 7, none, 9, none
            // sets the first and third fields and leaves the second and fourth as they were.
            if (!vazio(codigo))
                cabecalho(destino[i])->SetValue(codigo);
        }
    }
    // Nothing has moved the query since it was opened, so the loop starts at the first driver.
    for (; !motoristas->Eof(); motoristas->Next())
        incluirMotorista(motoristas.get(), QStringLiteral("V"));
}

// ---- group deletion ----

namespace {

// The condition of a driver row's deletion: no load and no trip still on the manifest carries
// that driver (the end of the statement).
QString motoristasRestantes() {
    // This has to follow the deletion of the documents in the same block, so that the group being
    // removed no longer counts. The tests for not null are essential: a single null in the list
    // would make "not in" true for no row, and no driver would be deleted. The text closes the
    // statement with its semicolon, so nothing may be added to the condition after it.
    return QStringLiteral(
        "     and ID_ENTIDADE not in (select f.ID_ENTIDADE"
        "                               from KEVRA_FIS.MDFE_DOCUMENTO d, KEVRA_VEN.ROMANEIO r, KEVRA_RH.FUNCIONARIO f"
        "                              where d.ID_MDFE = :ID_MDFE and r.SEQUENCIAL_ROMANEIO = d.SEQUENCIAL_ROMANEIO"
        "                                and f.CODIGO_FUNCIONARIO = r.CODIGO_MOTORISTA and f.ID_ENTIDADE is not null"
        "                             union"
        "                             select f2.ID_ENTIDADE"
        "                               from KEVRA_FIS.MDFE_DOCUMENTO d2, KEVRA_FIS.CTE_VIAGEM_PEDIDO p,"
        "                                    KEVRA_FIS.CTE_VIAGEM_MOTORISTA vm2, KEVRA_RH.FUNCIONARIO f2"
        "                              where d2.ID_MDFE = :ID_MDFE and p.ID_CTE_VIAGEM_PEDIDO = d2.ID_CTE_VIAGEM_PEDIDO"
        "                                and vm2.ID_CTE_VIAGEM = p.ID_CTE_VIAGEM"
        "                                and f2.CODIGO_FUNCIONARIO = vm2.CODIGO_MOTORISTA"
        "                                and f2.ID_ENTIDADE is not null);");
}

}  // namespace

void TF_MDFeDetalhe::ExcluirDocumentosRomaneio(int sequencialRomaneio) {
    excluirEmGrupo(
        QStringLiteral("Esse Documento foi adicionado através de um romaneio, ao excluir esse registro serão excluídos "
                       "os demais documentos que estão no mesmo romaneio. Deseja continuar?"),
        QStringLiteral("Atenção! Romaneio não localizado. Nenhum documento foi excluído."), [&] {
            // The load is looked up first so that a missing one is reported before anything is
            // deleted. The driver is an outer join, so a load without one is still found.
            auto romaneio = NovaConsulta(
                {QStringLiteral("select f.ID_ENTIDADE, r.NUMERO_LACRE, r.CODIGO_VEICULO"),
                 QStringLiteral("  from KEVRA_VEN.ROMANEIO r"),
                 QStringLiteral("  left join KEVRA_RH.FUNCIONARIO f on f.CODIGO_FUNCIONARIO = r.CODIGO_MOTORISTA"),
                 QStringLiteral(" where r.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO")});
            romaneio->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->SetAsInteger(sequencialRomaneio);
            romaneio->Open();
            if (romaneio->IsEmpty())
                return false;
            // Both deletions and the commit travel as one block. If a statement fails, the
            // database undoes the block's work, so documents and driver go together or not at all.
            // The commit also ends whatever else the session had pending.
            auto bloco = NovaConsulta(
                {QStringLiteral("begin"), QStringLiteral("  delete from KEVRA_FIS.MDFE_DOCUMENTO"),
                 QStringLiteral("   where ID_MDFE = :ID_MDFE and SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO;"),
                 // Only the driver row a load or trip brought, and only while no load or trip
                 // left on the manifest carries the same driver; the load never brings a seal.
                 QStringLiteral("  delete from KEVRA_FIS.MDFE_MOTORISTA"),
                 QStringLiteral("   where ID_MDFE = :ID_MDFE and ID_ENTIDADE = :ID_ENTIDADE and ORIGEM in ('R', 'V')"),
                 motoristasRestantes(), QStringLiteral("  commit;"), QStringLiteral("end;")});
            bloco->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(cabecalho("ID_MDFE")->Value());
            bloco->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->SetAsInteger(sequencialRomaneio);
            // For a load without a driver this is null, which equals no row, so only the documents
            // are deleted.
            bloco->ParamByName(QStringLiteral("ID_ENTIDADE"))
                ->SetValue(romaneio->FieldByName(QStringLiteral("ID_ENTIDADE"))->Value());
            bloco->ExecSQL();
            return true;
        });
}

void TF_MDFeDetalhe::ExcluirDocumentosViagem(int idCteViagemPedido) {
    excluirEmGrupo(
        QStringLiteral("Esse Documento foi adicionado através de uma Viagem, ao excluir esse registro serão excluídos "
                       "os demais documentos que estão na mesma Viagem. Deseja continuar?"),
        QStringLiteral("Atenção! Viagem não localizada. Nenhum documento foi excluído."), [&] {
            // The document knows only its entry in the trip, so the trip is found from that entry.
            // If trip 5 has entries 11 and 12, deleting the document of entry 12 gives trip 5
            // here, and the block below removes the documents of both.
            const QVariant viagem =
                BuscaValor(QStringLiteral("KEVRA_FIS.CTE_VIAGEM_PEDIDO"), QStringLiteral("ID_CTE_VIAGEM"),
                           QStringLiteral("ID_CTE_VIAGEM_PEDIDO"), QString(), idCteViagemPedido);
            // A trip without drivers is still found: its documents go all the same.
            auto busca = NovaConsulta(
                {QStringLiteral("select v.ID_CTE_VIAGEM from KEVRA_FIS.CTE_VIAGEM v"),
                 QStringLiteral("  left join KEVRA_FIS.CTE_VIAGEM_MOTORISTA vm on vm.ID_CTE_VIAGEM = v.ID_CTE_VIAGEM"),
                 QStringLiteral("  left join KEVRA_RH.FUNCIONARIO f on f.CODIGO_FUNCIONARIO = vm.CODIGO_MOTORISTA"),
                 QStringLiteral(" where v.ID_CTE_VIAGEM = :ID_CTE_VIAGEM")});
            busca->ParamByName(QStringLiteral("ID_CTE_VIAGEM"))->SetValue(viagem);
            busca->Open();
            // A missing entry or a missing trip ends here, before a statement that deletes has
            // run.
            if (vazio(viagem) || busca->IsEmpty())
                return false;
            // Works as one unit like the block for a load. A trip may have several drivers, so
            // they are selected by a subquery and not by one parameter.
            auto bloco = NovaConsulta(
                {QStringLiteral("begin"), QStringLiteral("  delete from KEVRA_FIS.MDFE_DOCUMENTO"),
                 QStringLiteral("   where ID_MDFE = :ID_MDFE"),
                 QStringLiteral("     and ID_CTE_VIAGEM_PEDIDO in (select p.ID_CTE_VIAGEM_PEDIDO from "
                                "KEVRA_FIS.CTE_VIAGEM_PEDIDO p"),
                 QStringLiteral("                                   where p.ID_CTE_VIAGEM = :ID_CTE_VIAGEM);"),
                 // As for a load: only driver rows a load or trip brought, unless a load or
                 // trip left on the manifest carries the same driver.
                 QStringLiteral("  delete from KEVRA_FIS.MDFE_MOTORISTA"),
                 QStringLiteral("   where ID_MDFE = :ID_MDFE and ORIGEM in ('R', 'V')"),
                 QStringLiteral("     and ID_ENTIDADE in (select f.ID_ENTIDADE from KEVRA_FIS.CTE_VIAGEM_MOTORISTA vm, "
                                "KEVRA_RH.FUNCIONARIO f"),
                 QStringLiteral("                          where vm.ID_CTE_VIAGEM = :ID_CTE_VIAGEM"),
                 QStringLiteral("                            and f.CODIGO_FUNCIONARIO = vm.CODIGO_MOTORISTA)"),
                 motoristasRestantes(), QStringLiteral("  commit;"), QStringLiteral("end;")});
            bloco->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(cabecalho("ID_MDFE")->Value());
            bloco->ParamByName(QStringLiteral("ID_CTE_VIAGEM"))->SetValue(viagem);
            bloco->ExecSQL();
            return true;
        });
}

// After the confirmation, `exclui` looks the load or trip up and deletes its rows (false: not
// found, nothing deleted); the lists and totals follow whatever happened.
void TF_MDFeDetalhe::excluirEmGrupo(const QString& pergunta, const QString& naoEncontrado,
                                    const std::function<bool()>& exclui) {
    // Anything but an explicit yes leaves the manifest untouched, with no refresh either.
    if (MessageDlg(pergunta, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    bool excluido = false;
    try {
        excluido = exclui();
    } catch (...) {
        // The lists are refreshed on failure too, so the screen shows what is really stored before
        // the error goes on.
        aposExclusaoEmGrupo();
        throw;
    }
    aposExclusaoEmGrupo();
    if (excluido)
        informacao(QStringLiteral("Documentos do Romaneio Excluídos com Sucesso."));
    else
        aviso(naoEncontrado);
}

// A manifest typed here whose last document went loses the vehicles that came with it.
void TF_MDFeDetalhe::aposExclusaoEmGrupo() {
    // Must come first: it reopens Q_Documentos, so the test for an empty list below looks at the
    // rows left after the deletion.
    AtualizarTotais();
    if (Q_Documentos->IsEmpty() && cabecalho("ORIGEM")->AsString() == QLatin1String("M") &&
        !vazio(cabecalho("VEICULO1_CODIGO")->Value())) {
        mdfe_dialogos::editando(MainTable);
        cabecalho("VEICULO1_CODIGO")->Clear();
        // Called by hand because clearing the field from code does not fire the exit event that
        // runs when the user leaves it.
        edtVeiculoExit(nullptr);
    }
}

// ---- CT-e data import ----

void TF_MDFeDetalhe::ImportarDadosCTe() {
    // Carries data of the manifest's CT-e over to the manifest: RNTRC, CIOT, toll vouchers,
    // insurances and contractors. Each detail list is optional and skipped when its query is null.
    // Before a row is added the list is checked for it, so running the import again after another
    // CT-e completes the lists without doubling them.
    const QVariant idMdfe = cabecalho("ID_MDFE")->Value();
    // The decode picks the taker's entity by role: 0 to 3 point to sender, dispatcher, receiver
    // and recipient, and other values to the separate taker. Its type later decides which document
    // number to use. The order by document id makes "the first CT-e" the one added first.
    auto ctes = NovaConsulta(
        {QStringLiteral("select c.*, te.TIPO_ENTIDADE TIPO_ENTIDADE_TOMADOR"),
         QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO d"),
         QStringLiteral("  join KEVRA_FIS.CTE c on c.ID_CTE = d.ID_CTE"),
         QStringLiteral("  left join KEVRA_VEN.ENTIDADE te on te.ID_ENTIDADE = decode(c.TOMADOR_PAPEL, 0, "
                        "c.REMETENTE_ID_ENTIDADE,"),
         QStringLiteral(
             "       1, c.EXPEDIDOR_ID_ENTIDADE, 2, c.RECEBEDOR_ID_ENTIDADE, 3, c.DESTINATARIO_ID_ENTIDADE,"),
         QStringLiteral("       c.TOMADOR_ID_ENTIDADE)"), QStringLiteral(" where d.ID_MDFE = :ID_MDFE"),
         QStringLiteral(" order by d.ID_MDFE_DOCUMENTO")});
    ctes->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe);
    ctes->Open();
    auto de = [&ctes](const char* n) { return ctes->FieldByName(QString::fromLatin1(n))->Value(); };

    // RNTRC: the first CT-e that has one.
    for (ctes->First(); !ctes->Eof(); ctes->Next())
        if (!vazio(de("MRODO_RNTRC"))) {
            // The header has to be in edit state before the field can be set; the value is saved
            // later with the totals.
            mdfe_dialogos::editando(MainTable);
            cabecalho("RNTRC")->SetValue(de("MRODO_RNTRC"));
            break;
        }

    // CIOT.
    if (Q_MDfeCiot) {
        for (ctes->First(); !ctes->Eof(); ctes->Next()) {
            if (vazio(de("REGISTRO_CIOT")))
                continue;
            // Asked again for each CT-e, after the rows before it were stored, so a CIOT shared by
            // two CT-e is found the second time and skipped.
            q_validaCiot->Close();
            q_validaCiot->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe);
            q_validaCiot->ParamByName(QStringLiteral("REGISTRO_CIOT"))->SetValue(de("REGISTRO_CIOT"));
            q_validaCiot->Open();
            if (!q_validaCiot->IsEmpty())
                continue;
            Q_MDfeCiot->Append();
            Q_MDfeCiot->FieldByName(QStringLiteral("CNPJ_RESPONSAVEL_CIOT"))->SetValue(de("CNPJ_RESPONSAVEL_CIOT"));
            Q_MDfeCiot->FieldByName(QStringLiteral("REGISTRO_CIOT"))->SetValue(de("REGISTRO_CIOT"));
            gravarLinha(Q_MDfeCiot);
        }
    }

    // Toll vouchers.
    if (Q_ValePedagio) {
        auto vales = NovaConsulta(
            {QStringLiteral("select v.* from KEVRA_FIS.CTE_VALE_PEDAGIO v"),
             QStringLiteral("  join KEVRA_FIS.MDFE_DOCUMENTO d on d.ID_CTE = v.ID_CTE"),
             QStringLiteral(" where d.ID_MDFE = :ID_MDFE"),
             QStringLiteral("   and not exists (select 1 from KEVRA_FIS.MDFE_VALE_PEDAGIO mv"),
             QStringLiteral("                    where mv.ID_MDFE = :ID_MDFE"),
             QStringLiteral("                      and mv.VALE_PEDAGIO_NUM_COMPROVANTE = v.NUMERO_COMPROVANTE)"),
             QStringLiteral(" order by d.ID_MDFE_DOCUMENTO, v.ID_CTE_VALE_PEDAGIO")});
        vales->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe);
        vales->Open();
        // The query above ran once, before the loop, so its "not exists" cannot see vouchers added
        // here. This list of numbers catches repeats within the same run.
        QStringList vistos;
        for (; !vales->Eof(); vales->Next()) {
            // Two CT-e may carry the same voucher: it is added once.
            const QString numeroComprovante = vales->FieldByName(QStringLiteral("NUMERO_COMPROVANTE"))->AsString();
            if (vistos.contains(numeroComprovante))
                continue;
            vistos << numeroComprovante;
            Q_ValePedagio->Append();
            auto vale = [this](const char* n) { return Q_ValePedagio->FieldByName(QString::fromLatin1(n)); };
            vale("VALE_PEDAGIO_FORNECEDOR_CNPJ")
                ->SetValue(vales->FieldByName(QStringLiteral("CNPJ_FORNECEDOR"))->Value());
            vale("VALE_PEDAGIO_RESPONSAVEL_CNPJ")
                ->SetValue(vales->FieldByName(QStringLiteral("CNPJ_PAGAMENTO"))->Value());
            vale("VALE_PEDAGIO_NUM_COMPROVANTE")->SetAsString(numeroComprovante);
            vale("VALOR")->SetValue(vales->FieldByName(QStringLiteral("VALOR_VALE_PEDAGIO"))->Value());
            gravarLinha(Q_ValePedagio);
        }
        // Reopened so that the list shows the stored rows in the query's own order.
        abreCom(Q_ValePedagio, idMdfe);
    }

    if (Q_mdfe_seguro)
        importarSeguros(idMdfe);

    // Contractors: the party each CT-e names as its taker.
    if (Q_Contratante) {
        // The rows follow the role number, and the columns are CNPJ, CPF and name, which is why
        // the code below uses positions 0, 1 and 2.
        static const char* const partes[5][4] = {{"REMETENTE_CNPJ", "REMETENTE_CPF", "REMETENTE_RAZAO_SOCIAL"},
                                                 {"EXPEDIDOR_CNPJ", "EXPEDIDOR_CPF", "EXPEDIDOR_RAZAO_SOCIAL"},
                                                 {"RECEBEDOR_CNPJ", "RECEBEDOR_CPF", "RECEBEDOR_RAZAO_SOCIAL"},
                                                 {"DESTINATARIO_CNPJ", "DESTINATARIO_CPF", "DESTINATARIO_RAZAO_SOCIAL"},
                                                 {"TOMADOR_CNPJ", "TOMADOR_CPF", "TOMADOR_RAZAO_SOCIAL"}};
        for (ctes->First(); !ctes->Eof(); ctes->Next()) {
            // Keeps the index inside the table. A role above 3, such as 7, becomes 4 and uses the
            // separate taker, as the decode does.
            const int papel = qBound(0, ctes->FieldByName(QStringLiteral("TOMADOR_PAPEL"))->AsInteger(), 4);
            const QString tipo = ctes->FieldByName(QStringLiteral("TIPO_ENTIDADE_TOMADOR"))->AsString();
            QVariant cnpj, cpf, estrangeiro;
            // At most one of the three values is filled, according to the entity type. A foreign
            // taker's id is read from the CNPJ column and stored as ID_ESTRANGEIRO.
            if (tipo == QLatin1String("J"))
                cnpj = de(partes[papel][0]);
            else if (tipo == QLatin1String("F"))
                cpf = de(partes[papel][1]);
            else if (tipo == QLatin1String("E"))
                estrangeiro = de(partes[papel][0]);
            q_validaContratante->Close();
            q_validaContratante->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe);
            // An empty document matches no contractor.
            auto documento = [](const QVariant& v) { return vazio(v) ? QVariant() : v; };
            q_validaContratante->ParamByName(QStringLiteral("CNPJ"))->SetValue(documento(cnpj));
            q_validaContratante->ParamByName(QStringLiteral("CPF"))->SetValue(documento(cpf));
            q_validaContratante->ParamByName(QStringLiteral("ID_ESTRANGEIRO"))->SetValue(documento(estrangeiro));
            q_validaContratante->Open();
            if (!q_validaContratante->IsEmpty())
                continue;
            Q_Contratante->Append();
            auto contratante = [this](const char* n) { return Q_Contratante->FieldByName(QString::fromLatin1(n)); };
            contratante("NOME_CONTRATANTE")->SetValue(de(partes[papel][2]));
            contratante("CNPJ_CONTRATANTE")->SetValue(cnpj);
            contratante("CPF_CONTRATANTE")->SetValue(cpf);
            contratante("ID_ESTRANGEIRO")->SetValue(estrangeiro);
            // Stored at once, so the next CT-e with the same taker finds this contractor through
            // q_validaContratante.
            gravarLinha(Q_Contratante);
        }
        abreCom(Q_Contratante, idMdfe);
    }
}

// Adds the insurances of the manifest's CT-e as one row for each policy, with their averbações
// below it. If two CT-e share a policy but have averbações A and B, the first adds the policy and
// A; the second finds the policy and adds only B.
void TF_MDFeDetalhe::importarSeguros(const QVariant& idMdfe) {
    // CT-e insurances with situation C or G are left out, while a null situation is read as A and
    // included. The insurer is an outer join, so an insurance without one still comes, with its
    // name and CNPJ empty.
    auto seguros = NovaConsulta(
        {QStringLiteral("select s.RESPONSAVEL_SEGURO, s.NUMERO_APOLICE, trim(s.NUMERO_AVERBACAO) NUMERO_AVERBACAO,"),
         QStringLiteral("       sg.NOME NOME_SEGURADORA, es.CPF_CNPJ CNPJ_SEGURADORA, nvl(c.TOMADOR_CNPJ, "
                        "c.TOMADOR_CPF) CNPJ_TOMADOR"),
         QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO d"),
         QStringLiteral("  join KEVRA_FIS.CTE c on c.ID_CTE = d.ID_CTE"),
         QStringLiteral("  join KEVRA_FIS.CTE_SEGURO s on s.ID_CTE = c.ID_CTE"),
         QStringLiteral("  left join KEVRA_FIS.SEGURADORA sg on sg.ID_SEGURADORA = s.ID_SEGURADORA"),
         QStringLiteral("  left join KEVRA_VEN.ENTIDADE es on es.ID_ENTIDADE = sg.ID_ENTIDADE"),
         QStringLiteral(" where d.ID_MDFE = :ID_MDFE and nvl(s.SITUACAO, 'A') not in ('C', 'G')"),
         QStringLiteral(" order by d.ID_MDFE_DOCUMENTO, s.ID_CTE_SEGURO")});
    seguros->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe);
    seguros->Open();
    auto de = [&seguros](const char* n) { return seguros->FieldByName(QString::fromLatin1(n))->Value(); };
    for (; !seguros->Eof(); seguros->Next()) {
        Q_ValidaSeguro->Close();
        Q_ValidaSeguro->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(idMdfe);
        Q_ValidaSeguro->ParamByName(QStringLiteral("NUMERO_APOLICE"))->SetValue(de("NUMERO_APOLICE"));
        Q_ValidaSeguro->Open();
        QVariant idSeguro;
        if (!Q_ValidaSeguro->IsEmpty()) {
            // The policy is already on the manifest, so only its id is needed, to hang the
            // averbação on.
            idSeguro = Q_ValidaSeguro->FieldByName(QStringLiteral("ID_MDFE_SEGURO"))->Value();
        } else {
            Q_mdfe_seguro->Append();
            auto seguro = [this](const char* n) { return Q_mdfe_seguro->FieldByName(QString::fromLatin1(n)); };
            const QString responsavel = VarToStr(de("RESPONSAVEL_SEGURO"));
            seguro("RESPONSAVEL_SEGURO")->SetValue(de("RESPONSAVEL_SEGURO"));
            seguro("NOME_SEGURADORA")->SetValue(de("NOME_SEGURADORA"));
            seguro("CNPJ_SEGURADORA")->SetValue(de("CNPJ_SEGURADORA"));
            seguro("NUMERO_APOLICE")->SetValue(de("NUMERO_APOLICE"));
            // The responsible party is the manifest's issuer for code 4 and the taker for code 5,
            // whose CPF is used when there is no CNPJ. Other codes leave the field unset.
            if (responsavel == QLatin1String("4"))
                seguro("CNPJ_RESPONSAVEL")->SetValue(cabecalho("EMITENTE_CNPJ")->Value());
            else if (responsavel == QLatin1String("5") && !vazio(de("CNPJ_TOMADOR")))
                seguro("CNPJ_RESPONSAVEL")->SetValue(de("CNPJ_TOMADOR"));
            // The key is expected to be in the row already, since Append came before; it is kept
            // because the averbação needs it after the row is stored.
            idSeguro = seguro("ID_MDFE_SEGURO")->Value();
            gravarLinha(Q_mdfe_seguro);
        }
        const QString averbacao = VarToStr(de("NUMERO_AVERBACAO"));
        // Averbações are stored through the insurance dialog's query, so without that dialog only
        // the insurance row is imported.
        if (averbacao.isEmpty() || !dialogoSeguro_)
            continue;
        Q_ValidaAverbacao->Close();
        Q_ValidaAverbacao->ParamByName(QStringLiteral("ID_MDFE_SEGURO"))->SetValue(idSeguro);
        Q_ValidaAverbacao->ParamByName(QStringLiteral("NUMERO_AVERBACAO"))->SetAsString(averbacao);
        Q_ValidaAverbacao->Open();
        if (!Q_ValidaAverbacao->IsEmpty())
            continue;
        // The list must be opened for this insurance first, because the dialog's insert event
        // takes the insurance id from the query parameter. Going through the dialog also runs its
        // post events, which add the averbação's note to the manifest header.
        dialogoSeguro_->AbreAverbacoes(idSeguro);
        TQuery* q = dialogoSeguro_->Q_Averbacao;
        q->Append();
        q->FieldByName(QStringLiteral("ID_MDFE_SEGURO"))->SetValue(idSeguro);
        q->FieldByName(QStringLiteral("NUMERO_AVERBACAO"))->SetAsString(averbacao);
        gravarLinha(q);
    }
    abreCom(Q_mdfe_seguro, idMdfe);
}

// ---- totals ----

TF_MDFeDetalhe::Totais TF_MDFeDetalhe::lerTotais() {
    // Reads the sums for the stored documents, so rows must have been written before this is
    // called. With one row of 2 CT-e worth 100 and another of 3 NF-e worth 50, the result is 2, 3
    // and a value of 150. No rows add nothing.
    Q_Totais->Close();
    Q_Totais->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(cabecalho("ID_MDFE")->Value());
    Q_Totais->Open();
    // One row per kind present: a manifest that mixes kinds counts all of them.
    Totais t;
    for (; !Q_Totais->Eof(); Q_Totais->Next()) {
        t.cte += Q_Totais->FieldByName(QStringLiteral("QUANTIDADE_CTE"))->AsInteger();
        t.ct += Q_Totais->FieldByName(QStringLiteral("QUANTIDADE_CT"))->AsInteger();
        t.nfe += Q_Totais->FieldByName(QStringLiteral("QUANTIDADE_NFE"))->AsInteger();
        t.nf += Q_Totais->FieldByName(QStringLiteral("QUANTIDADE_NF"))->AsInteger();
        t.valor += Q_Totais->FieldByName(QStringLiteral("VALOR_TOTAL_CARGA"))->AsFloat();
        t.peso += Q_Totais->FieldByName(QStringLiteral("PESO_TOTAL_CARGA"))->AsFloat();
    }
    Q_Totais->Close();
    return t;
}

void TF_MDFeDetalhe::gravarContagens(const Totais& t) {
    // The header must already be in edit state. Value and weight are not set here because the two
    // callers treat them differently.
    cabecalho("TOTAL_QUANTIDADE_CTE")->SetAsInteger(t.cte);
    cabecalho("TOTAL_QUANTIDADE_CT")->SetAsInteger(t.ct);
    cabecalho("TOTAL_QUANTIDADE_NFE")->SetAsInteger(t.nfe);
    cabecalho("TOTAL_QUANTIDADE_NF")->SetAsInteger(t.nf);
}

// Fills the totals without saving them. It differs from AtualizarTotais in value and weight: if
// the header holds 500 and the documents add up to 450, this method keeps 500, while the other
// writes 450.
void TF_MDFeDetalhe::AbrirTotais() {
    const Totais t = lerTotais();
    // With the header only being viewed, no field is touched.
    if (cabecalhoEmEdicao()) {
        gravarContagens(t);
        // A value or weight the user typed stays.
        if (cabecalho("TOTAL_VALOR_MERCADORIA_TRANSP")->AsFloat() == 0)
            cabecalho("TOTAL_VALOR_MERCADORIA_TRANSP")->SetAsFloat(t.valor);
        if (cabecalho("TOTAL_PESO_BRUTO_CARGA")->AsFloat() == 0)
            cabecalho("TOTAL_PESO_BRUTO_CARGA")->SetAsFloat(t.peso);
    }
    Q_UnidadeMedida->Close();
    Q_UnidadeMedida->Open();
}

// Brings the screen and the stored header into line with the documents after they changed. It may
// be called when the header is not in edit state: the lists are still refreshed, but no total is
// written.
void TF_MDFeDetalhe::AtualizarTotais() {
    ConfigurarGridDocumentos();
    // Drivers are reopened because imports and group deletions change them by direct statements
    // that the open query does not see.
    abreCom(Q_Motorista, cabecalho("ID_MDFE")->Value());
    abreCom(Q_Lacre, cabecalho("ID_MDFE")->Value());
    const Totais t = lerTotais();
    if (!cabecalhoEmEdicao())
        return;
    gravarContagens(t);
    // Replaces value and weight even if they were typed, since the documents behind them have
    // changed.
    cabecalho("TOTAL_VALOR_MERCADORIA_TRANSP")->SetAsFloat(t.valor);
    cabecalho("TOTAL_PESO_BRUTO_CARGA")->SetAsFloat(t.peso);
    // Saves the header together with anything else an import left pending in it, such as the RNTRC
    // or a vehicle.
    gravarCabecalho();
}

// ---- seals ----

void TF_MDFeDetalhe::btnIncluirLacreClick(TObject*) {
    if (!btnIncluirLacre->isEnabled())
        return;
    // Pending header changes are stored first, because the seal row refers to the manifest by its
    // id.
    if (cabecalhoEmEdicao())
        gravarCabecalho();
    if (dialogoLacre_)
        dialogoLacre_->NovoRegistro(Q_Lacre);
}

void TF_MDFeDetalhe::btnExcluiLacreClick(TObject*) {
    // An inactive or empty list has no current seal to delete, so the header is not saved for
    // nothing.
    if (!btnExcluiLacre->isEnabled() || !Q_Lacre->Active() || Q_Lacre->IsEmpty())
        return;
    if (cabecalhoEmEdicao())
        gravarCabecalho();
    if (dialogoLacre_)
        dialogoLacre_->ExcluiRegistro(Q_Lacre, true, mrNo);
}

void TF_MDFeDetalhe::Q_LacreNewRecord(TDataSet* DataSet) {
    // Key and manifest id are set when the row is begun, so the dialog is left with the seal
    // itself to fill in. A seal given up midway still uses up a sequence number.
    DataSet->FieldByName(QStringLiteral("ID_MDFE_LACRE"))
        ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE_LACRE")));
    DataSet->FieldByName(QStringLiteral("ID_MDFE"))->SetValue(cabecalho("ID_MDFE")->Value());
}
