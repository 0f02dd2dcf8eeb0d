/*
 * Lists the company's EPEC-contingency notes that are still pending, lets the user tick some and
 * hands them to a resolver function supplied by the centre that opened the dialog. The constructor
 * builds the query, buttons, grid and log; FormCreate empties the list of processed notes and
 * FormShow runs the first search. Both transmit and resolve go through processar, which fills the
 * numbered id lists in the database, filters the query to the ticked rows, calls the resolver and
 * copies the centre's log into this window. The query's SEL column carries the ticks, and the
 * resolver moving the query's cursor is what drives the progress counter. The id lists must be
 * filled before the resolver is called, and the sent count must be reset between those two steps.
 */
#include "edoc/dialogs/U_eDocContingenciaEPEC.h"

#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/U_KEVRA.h"
#include "shared/U_KEVRA_Arquivos.h"

using framework::botao;
using framework::grupo;
using framework::painel;
using framework::rotulo;

TF_eDocContingenciaEPEC* F_eDocContingenciaEPEC = nullptr;

// The resolver may be empty and the two centre pointers may be null; processar tests each before
// using it. The log and the selection query are kept as plain pointers, so they must stay alive
// for as long as a run can be started from this dialog.
TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(TComponent* owner, double codigoEmpresa,
                                                 std::function<void(TQuery*)> resolver, TRichEdit* progressoCentro,
                                                 TQuery* selecaoCentro)
    : TF_DetailGrid5(owner), codigoEmpresa_(codigoEmpresa), resolver_(std::move(resolver)),
      progressoCentro_(progressoCentro), centroSelecionada_(selecaoCentro) {
    Name = QStringLiteral("F_eDocContingenciaEPEC");
    setCaption(QStringLiteral("Documentos em Contingência EPEC não Autorizados"));
    resize(1000, 600);

    // The notes of the centre's company in EPEC (emission form 4) still in processing, and the
    // ones this dialog processed (key 2), so a batch's outcome stays in sight. The company is the
    // centre's: another company's note would go with this company's certificate.
    Q_Nota = NovaConsulta(
        this, QStringLiteral("Q_Nota"),
        {
            QStringLiteral("/*9038*/ select decode(nf.situacao, 'P', 1, 'D', 1, 'R', 1, 0) sel,"),
            QStringLiteral("       nvl(mod_nfe.codigo, '55') modelo, nf.especie, nf.serie, nf.numero_documento,"),
            QStringLiteral("       nf.categoria, nf.id_entidade_dest, nf.nome_dest, nf.data_emissao,"),
            QStringLiteral("       nf.data_saida_entrada, nf.valor_total, nf.id_nota_fiscal, nf.chave_acesso,"),
            QStringLiteral("       nf.situacao, nf.codigo_empresa, nf.tipo_documento, nf.forma_emissao,"),
            QStringLiteral("       nf.peso_bruto, nf.arquivo_nfe, nf.numero_recibo,"),
            QStringLiteral("       substr(KEVRA_NFE.descricao_situacao(nf.situacao), 1, 100) situacao_nota,"),
            QStringLiteral("       substr(KEVRA_NFE.descricao_forma_emissao(nf.forma_emissao), 1, 100) modo,"),
            QStringLiteral("       ent.codigo_entidade codigo_entidade_dest, ent.nome razao,"),
            QStringLiteral("       nf.usuario_criacao || ' ' || to_char(nf.data_criacao, 'dd/mm/yyyy hh24:mi:ss')"),
            QStringLiteral("         criacao,"),
            QStringLiteral(
                "       KEVRA_NFE.pkg_nota_fiscal.linha_digitavel_nota(nf.sequencial_nota) linha_digitavel,"),
            QStringLiteral("       sum(case when nf.situacao in ('R', 'P') then 1 else 0 end) over () qtd_erros,"),
            QStringLiteral("       sum(case when nf.situacao = 'A' then 1 else 0 end) over () qtd_autorizados,"),
            QStringLiteral("       count(*) over () qtd_total"),
            QStringLiteral("  from KEVRA_NFE.nota_fiscal nf"),
            QStringLiteral("  left join KEVRA_FIS.modelo_documento_efd mod_nfe"),
            QStringLiteral("    on mod_nfe.id_modelo_documento_efd = nf.id_modelo_documento_efd"),
            QStringLiteral("  left join KEVRA_VEN.entidade ent on ent.id_entidade = nf.id_entidade_dest"),
            QStringLiteral(" where nf.forma_emissao = 4 and nf.codigo_empresa = :codigo_empresa"),
            QStringLiteral("   and (nf.situacao in ('P', 'R') or nf.id_nota_fiscal in"),
            QStringLiteral("        (select numero from KEVRA.clausula_in where chave = 2))"),
            QStringLiteral(" order by nf.numero_documento"),
        });
    // SEL is computed by a decode in the select, not stored in a table, so a tick has nowhere to
    // go in the database. With cached updates the Edit and Post in marcar stay in the client's
    // copy of the rows.
    Q_Nota->CachedUpdates = true;
    // Both handlers are attached before the first Open, which happens in FormShow, so the counters
    // are right from the first search on.
    Q_Nota->AfterOpen = [this](TDataSet* d) { Q_NotaAfterOpen(d); };
    Q_Nota->AfterScroll = [this](TDataSet* d) { Q_NotaAfterScroll(d); };
    DS_Nota = framework::fonte(this, QStringLiteral("DS_Nota"), Q_Nota);

    B_Grava->setCaption(QStringLiteral("&Transmitir"));
    B_Grava->setHint(QStringLiteral("Transmitir NFe"));
    // The inherited buttons are both hidden and disabled. Leaving is offered by SpeedButton2
    // instead, which ends in B_SairClick.
    B_Novo->setVisible(false);
    B_Novo->setEnabled(false);
    B_Sair->setVisible(false);
    B_Sair->setEnabled(false);
    b_Resolver = framework::addButton(this, ToolBar1, QStringLiteral("b_Resolver"), QStringLiteral("&Resolver"),
                                      QStringLiteral("Resolver NFe"));
    // Resolve differs from transmit in one step: it regenerates the records of each ticked note
    // before the batch is handed over.
    b_Resolver->OnClick = [this](TObject* s) { b_ResolverClick(s); };
    b_localiza = framework::addButton(this, ToolBar1, QStringLiteral("b_localiza"), QStringLiteral("&Localiza"),
                                      QStringLiteral("Localizar NFe"));
    b_localiza->OnClick = [this](TObject* s) { b_localizaClick(s); };
    SpeedButton1 = framework::addButton(this, ToolBar1, QStringLiteral("SpeedButton1"), QStringLiteral("&Grava"),
                                        QStringLiteral("Gravar e fechar a tela"));
    SpeedButton1->OnClick = [this](TObject* s) { B_GravaClick(s); };
    SpeedButton2 = framework::addButton(this, ToolBar1, QStringLiteral("SpeedButton2"), QStringLiteral("&Sair"),
                                        QStringLiteral("Fechar a janela"));
    SpeedButton2->OnClick = [this](TObject* s) { B_SairClick(s); };

    // The counter strip (24 high) and the footer (190 high) have fixed heights, and the grid,
    // aligned to the client area, takes what is left when the window is resized.
    auto* contadores = painel(this, this, QStringLiteral("pnlContadores"), alTop, 24);
    rotulo(this, contadores, QStringLiteral("lblTransm"), QStringLiteral("Documentos Enviados:"), 8, 4, 130, 16);
    lblTransmQTD = rotulo(this, contadores, QStringLiteral("lblTransmQTD"), QStringLiteral("0 / 0"), 140, 4, 80, 16);
    rotulo(this, contadores, QStringLiteral("lblAutorizados"), QStringLiteral("Autorizados:"), 240, 4, 80, 16);
    lblAutorizadosQTD =
        rotulo(this, contadores, QStringLiteral("lblAutorizadosQTD"), QStringLiteral("0"), 322, 4, 50, 16);
    rotulo(this, contadores, QStringLiteral("lblErros"), QStringLiteral("Com Erro:"), 390, 4, 70, 16);
    lblErrosQTD = rotulo(this, contadores, QStringLiteral("lblErrosQTD"), QStringLiteral("0"), 462, 4, 50, 16);

    auto* rodape = painel(this, this, QStringLiteral("pnlRodape"), alBottom, 190);
    auto* marcas = painel(this, rodape, QStringLiteral("pnlSelecao"), alTop, 30);
    b_SelecionarTodos =
        botao(this, marcas, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"), 4, 2, 120, 26);
    b_SelecionarTodos->OnClick = [this](TObject* s) { b_SelecionarTodosClick(s); };
    b_DesmarcarTodos =
        botao(this, marcas, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"), 128, 2, 120, 26);
    b_DesmarcarTodos->OnClick = [this](TObject* s) { b_DesmarcarTodosClick(s); };
    b_InverterSelecao =
        botao(this, marcas, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"), 252, 2, 120, 26);
    b_InverterSelecao->OnClick = [this](TObject* s) { b_InverterSelecaoClick(s); };
    btnExportaRomaneioExcel = botao(this, marcas, QStringLiteral("btnExportaRomaneioExcel"),
                                    QStringLiteral("Exportar para Excel"), 376, 2, 120, 26);
    btnExportaRomaneioExcel->setVisible(false);
    btnExportaRomaneioExcel->OnClick = [this](TObject* s) { btnExportaRomaneioExcelClick(s); };
    // The selection buttons take 30 of the footer's 190, so the progress group gets the remaining
    // 160.
    GroupBoxProgresso = grupo(this, rodape, QStringLiteral("GroupBoxProgresso"), QStringLiteral("Progresso"));
    GroupBoxProgresso->setAlign(alClient);
    RichProgresso = new TRichEdit(this, GroupBoxProgresso);
    RichProgresso->Name = QStringLiteral("RichProgresso");
    RichProgresso->setAlign(alClient);

    cxGridNFe = new TcxGrid(this, this);
    cxGridNFe->Name = QStringLiteral("cxGridNFe");
    cxGridNFe->setAlign(alClient);
    cxGridNFeDBTableView1 = new TcxGridDBTableView(this);
    cxGridNFeDBTableView1->Name = QStringLiteral("cxGridNFeDBTableView1");
    cxGridNFeDBTableView1->setDataSource(DS_Nota);
    cxGridNFeSEL = cxGridNFeDBTableView1->CreateColumn(QStringLiteral("SEL"), QStringLiteral(" "));
    // The checked and unchecked values must match the 1 and 0 that the query's decode yields and
    // that marcar writes, since processar takes a row only when SEL is 1.
    cxGridNFeSEL->setCheckBox(QStringLiteral("1"), QStringLiteral("0"));
    cxGridNFeSEL->setWidth(24);
    // The field names must match columns or aliases of the Q_Nota select. The titles hold accented
    // letters, which is why both texts are converted with fromUtf8.
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"MODELO", "Mod.", 40},
                   {"ESPECIE", "Esp.", 40},
                   {"SERIE", "Serie ", 40},
                   {"NUMERO_DOCUMENTO", "Documento", 70},
                   {"ID_NOTA_FISCAL", "Chave", 60},
                   {"MODO", "Modo ", 60},
                   {"SITUACAO_NOTA", "Situação", 110},
                   {"CODIGO_ENTIDADE_DEST", "Destinatário", 80},
                   {"NOME_DEST", "Razão Social", 220},
                   {"DATA_EMISSAO", "Emissão", 120},
                   {"DATA_SAIDA_ENTRADA", "Saída/Entrada", 120},
                   {"VALOR_TOTAL", "Valor Total", 90},
                   {"CATEGORIA", "Categoria ", 70},
                   {"CRIACAO", "Usuário Criação", 180},
                   {"CHAVE_ACESSO", "Chave de Acesso", 300}};
    for (const auto& c : colunas) {
        TcxGridDBColumn* col =
            cxGridNFeDBTableView1->CreateColumn(QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo));
        col->setWidth(c.largura);
        // These columns are read-only, which leaves SEL as the one column the user can change in
        // the grid.
        col->ReadOnly = true;
    }
    cxGridNFe->setActiveView(cxGridNFeDBTableView1);
}

void TF_eDocContingenciaEPEC::FormCreate(TObject* Sender) {
    TF_DetailGrid5::FormCreate(Sender);
    vEnviandoSefaz = false;
    qtdEnvio = 0;
    // List 2 feeds the second half of the query's condition, which shows notes whatever their
    // situation. Emptying it before the first search keeps ids left there earlier from bringing
    // back notes this dialog did not process.
    LimpaClausulaIn(2);
}

void TF_eDocContingenciaEPEC::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    b_localizaClick(Sender);
}

// Closing first makes the query run again with the company bound, so SEL is computed afresh and
// the user's ticks are lost. A note in situation 'R' that was unticked comes back ticked, while
// one now in 'A', still listed through list 2, comes back unticked.
void TF_eDocContingenciaEPEC::b_localizaClick(TObject*) {
    Q_Nota->Close();
    Q_Nota->ParamByName(QStringLiteral("codigo_empresa"))->SetAsFloat(codigoEmpresa_);
    Q_Nota->Open();
}

// Gives 0 for a closed or empty query, so the label code can call it at any moment.
int TF_eDocContingenciaEPEC::total() {
    if (!Q_Nota->Active() || Q_Nota->IsEmpty())
        return 0;
    // The count is an analytic function computed when the query was opened, so the same figure is
    // on every row and the current row is enough. A filter set later does not change it: with 5
    // notes listed and 2 ticked, it still gives 5 during a run.
    return Q_Nota->FieldByName(QStringLiteral("QTD_TOTAL"))->AsInteger();
}

void TF_eDocContingenciaEPEC::Q_NotaAfterOpen(TDataSet*) {
    lblTransmQTD->setCaption(QString::number(qtdEnvio) + QStringLiteral(" / ") + QString::number(total()));
    // The totals travel on the rows themselves, so an empty result has no row to read them from
    // and the labels are zeroed here. Otherwise the error label counts the notes in 'R' and in 'P'
    // together, so notes still waiting are included.
    if (Q_Nota->IsEmpty()) {
        lblAutorizadosQTD->setCaption(QStringLiteral("0"));
        lblErrosQTD->setCaption(QStringLiteral("0"));
        return;
    }
    lblAutorizadosQTD->setCaption(Q_Nota->FieldByName(QStringLiteral("QTD_AUTORIZADOS"))->AsString());
    lblErrosQTD->setCaption(Q_Nota->FieldByName(QStringLiteral("QTD_ERROS"))->AsString());
}

// Runs whenever the cursor moves, whoever moves it. The resolver receives this same query, so its
// walk over the ticked notes is seen here without any call back from the centre.
void TF_eDocContingenciaEPEC::Q_NotaAfterScroll(TDataSet*) {
    // Each ticked note the centre passes counts once, however often it goes back to the first
    // row; a row the cursor crosses while the list is walked or its filter lifted is no note sent.
    if (vEnviandoSefaz && !Q_Nota->IsEmpty() && Q_Nota->FieldByName(QStringLiteral("SEL"))->AsInteger() == 1) {
        // A set of ids makes revisits harmless: with three ticked notes visited as first, second,
        // third and first again, the count goes 1, 2, 3, 3.
        enviadas_.insert(Q_Nota->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
        // The cap keeps the label from reading more sent than listed, for instance if the query is
        // reopened with fewer rows while ids from the earlier rows are still in the set.
        qtdEnvio = qMin(int(enviadas_.size()), total());
    }
    lblTransmQTD->setCaption(QString::number(qtdEnvio) + QStringLiteral(" / ") + QString::number(total()));
}

void TF_eDocContingenciaEPEC::btnExportaRomaneioExcelClick(TObject*) {
    if (Q_Nota->Active() && !Q_Nota->IsEmpty())
        ExportaGridExcel(cxGridNFe);
}

// Rewrites SEL on all rows by passing its current value through the given function, so the three
// selection buttons differ only in that function. A closed query is opened first. The walk fires
// the scroll handler on each row, but outside a run vEnviandoSefaz is false and nothing is counted
// as sent.
void TF_eDocContingenciaEPEC::marcar(const std::function<int(int)>& valor) {
    if (!Q_Nota->Active())
        b_localizaClick(this);
    for (Q_Nota->First(); !Q_Nota->Eof(); Q_Nota->Next()) {
        Q_Nota->Edit();
        TField* sel = Q_Nota->FieldByName(QStringLiteral("SEL"));
        sel->SetAsInteger(valor(sel->AsInteger()));
        Q_Nota->Post();
    }
    // Puts the cursor back on the first row, as the loop leaves it at the end.
    Q_Nota->First();
}

void TF_eDocContingenciaEPEC::b_SelecionarTodosClick(TObject*) {
    marcar([](int) { return 1; });
}

void TF_eDocContingenciaEPEC::b_DesmarcarTodosClick(TObject*) {
    marcar([](int) { return 0; });
}

void TF_eDocContingenciaEPEC::b_InverterSelecaoClick(TObject*) {
    // A value of 1 becomes 0 and anything else becomes 1, so the result is always one of the two
    // values the checkbox knows.
    marcar([](int atual) { return atual == 1 ? 0 : 1; });
}

void TF_eDocContingenciaEPEC::progresso(const QString& texto, TColor cor) {
    RichProgresso->AddLine(texto, cor);
}

void TF_eDocContingenciaEPEC::B_GravaClick(TObject*) {
    processar(false);
}

void TF_eDocContingenciaEPEC::b_ResolverClick(TObject*) {
    processar(true);
}

void TF_eDocContingenciaEPEC::B_SairClick(TObject*) {
    Close();
}

// The note's NF-e records generated again from its source document: the header, then every
// item of the document its origin names, then the commit.
void TF_eDocContingenciaEPEC::regerarNota(double id_nota_fiscal) {
    // Each branch of the union tests the note's origin, so only the matching item tables give
    // rows: 'F' reads one table, 'FE' reads two, and an origin named in no branch regenerates the
    // header alone. The block commits for itself, so every note is its own transaction.
    // Replication mode is switched off on both the normal and the error path, and the error is
    // raised again so that it reaches the caller.
    try {
        auto q = NovaConsulta({
            QStringLiteral("begin"),
            QStringLiteral("  KEVRA.pkg_rpl.enable_replication_mode;"),
            QStringLiteral("  for n in (select sequencial_nota, origem from KEVRA_NFE.nota_fiscal"),
            QStringLiteral("             where id_nota_fiscal = :p_id_nota_fiscal) loop"),
            QStringLiteral("    KEVRA_NFE.pkg_nota_fiscal.gerar_nfe(n.sequencial_nota, n.origem, 1);"),
            QStringLiteral("    for i in (select id_item_saida_produto item from KEVRA_VEN.item_saida_produto"),
            QStringLiteral("               where n.origem = 'F' and sequencial_nota_saida = n.sequencial_nota"),
            QStringLiteral("              union all"),
            QStringLiteral("              select sequencial_item_nota_servico from KEVRA_MAT.item_nota_servico"),
            QStringLiteral("               where n.origem = 'A' and sequencial_nota_saida = n.sequencial_nota"),
            QStringLiteral("              union all"),
            QStringLiteral("              select sequencial_item_entrada from KEVRA_MAT.item_entrada"),
            QStringLiteral("               where n.origem = 'ES' and sequencial_nota_entrada = n.sequencial_nota"),
            QStringLiteral("              union all"),
            QStringLiteral("              select id_item_especie_nota from KEVRA_PEC.item_especie_nota"),
            QStringLiteral("               where n.origem in ('FEA', 'FE')"),
            QStringLiteral("                 and sequencial_nota_entrada = n.sequencial_nota"),
            QStringLiteral("              union all"),
            QStringLiteral("              select id_item_descricao_nota from KEVRA_PEC.item_descricao_nota"),
            QStringLiteral("               where n.origem in ('FEM', 'FE')"),
            QStringLiteral("                 and sequencial_nota_entrada = n.sequencial_nota"),
            QStringLiteral("              union all"),
            QStringLiteral("              select dci.id_devolucao_cliente_item"),
            QStringLiteral("                from KEVRA_VEN.devolucao_cliente_item dci"),
            QStringLiteral("                join KEVRA_VEN.devolucao_cliente_nota dcn"),
            QStringLiteral("                  on dcn.id_devolucao_cliente_nota = dci.id_devolucao_cliente_nota"),
            QStringLiteral("                join KEVRA_VEN.devolucao_cliente dc"),
            QStringLiteral("                  on dc.id_devolucao_cliente = dcn.id_devolucao_cliente"),
            QStringLiteral("               where n.origem = 'DS' and dc.sequencial_nota_entrada = n.sequencial_nota"),
            QStringLiteral("              union all"),
            QStringLiteral("              select ind.id_item_nota_devolucao from KEVRA_PEC.item_nota_devolucao ind"),
            QStringLiteral("                join KEVRA_MAT.entrada_nota_devolucao end_"),
            QStringLiteral("                  on end_.id_entrada_nota_devolucao = ind.id_entrada_nota_devolucao"),
            QStringLiteral("                join KEVRA_MAT.nota_devolucao nd"),
            QStringLiteral("                  on nd.id_nota_devolucao = end_.id_nota_devolucao"),
            QStringLiteral("               where n.origem = 'DE' and nd.sequencial_nota_saida = n.sequencial_nota)"),
            QStringLiteral("    loop"),
            QStringLiteral("      KEVRA_NFE.pkg_item_nota.gerar_item_nfe(i.item, n.origem, 1);"),
            QStringLiteral("    end loop;"),
            QStringLiteral("  end loop;"),
            QStringLiteral("  commit;"),
            QStringLiteral("  KEVRA.pkg_rpl.disable_replication_mode;"),
            QStringLiteral("exception"),
            QStringLiteral("  when others then"),
            QStringLiteral("    KEVRA.pkg_rpl.disable_replication_mode;"),
            QStringLiteral("    raise;"),
            QStringLiteral("end;"),
        });
        q->ParamByName(QStringLiteral("p_id_nota_fiscal"))->SetAsFloat(id_nota_fiscal);
        q->ExecSQL();
    } catch (const EAbort&) {
        // This handler has to stand before the general one, which would turn a silent abort into
        // an ordinary exception that callers could no longer tell from a real error.
        throw;
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
}

// Runs one batch in a fixed order: collect the ticked ids, reset the counters, refresh the
// centre's selection, filter, resolve, copy the log. When regerar is true, an error in
// regenerating a note ends the run before anything is handed to the resolver. If the second of
// three notes fails, the first stays regenerated and committed, the third is untouched and none of
// them is sent.
void TF_eDocContingenciaEPEC::processar(bool regerar) {
    B_Grava->setEnabled(false);
    b_Resolver->setEnabled(false);
    vEnviandoSefaz = true;
    struct Fim {
        TF_eDocContingenciaEPEC* f;
        // The destructor restores the buttons and the flag however processar is left, including by
        // an exception from regerarNota or the resolver. Without it a failed batch would leave
        // both buttons disabled.
        ~Fim() {
            f->B_Grava->setEnabled(true);
            f->b_Resolver->setEnabled(true);
            f->vEnviandoSefaz = false;
            // The VCL raises an error when focus is set on a control that cannot take it, and an
            // error thrown from a destructor would be fatal, so this is tested first.
            if (f->RichProgresso->CanFocus())
                f->RichProgresso->SetFocus();
        }
    } fim{this};
    if (!Q_Nota->Active())
        b_localizaClick(this);
    // List 1 is emptied for each run and holds just the current batch. List 2 is left alone,
    // because it gathers what was processed since the dialog was created: after a run with notes
    // 10 and 11 and another with 12, list 1 holds 12 and list 2 holds 10, 11 and 12.
    LimpaClausulaIn(1);
    LimpaClausulaIn(10);
    for (Q_Nota->First(); !Q_Nota->Eof(); Q_Nota->Next()) {
        if (Q_Nota->FieldByName(QStringLiteral("SEL"))->AsInteger() != 1)
            continue;
        const double id = Q_Nota->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
        // Regeneration comes before the id enters the lists, so a note whose regeneration fails is
        // not recorded as processed.
        if (regerar)
            regerarNota(id);
        InsereClausulaIn(1, id);
        InsereClausulaIn(2, id);
    }
    // The reset has to follow the loop above. That loop ran with vEnviandoSefaz already true, so
    // the scroll handler counted the ticked rows it crossed, and without the reset the batch would
    // start out as already sent.
    qtdEnvio = 0;
    enviadas_.clear();
    RichProgresso->Clear();
    progresso(QStringLiteral("Aguarde o processamento em vermelho"), clRed);
    // The centre resolves the list itself, from its first row; only the ticked notes are in
    // sight, so a note the user left unticked is not sent.
    if (centroSelecionada_) {
        // An open query keeps the rows it has already read, so it is closed and run again now that
        // the id lists are filled.
        centroSelecionada_->Close();
        centroSelecionada_->Open();
    }
    Q_Nota->SetFilter(QStringLiteral("SEL = 1"));
    Q_Nota->SetFiltered(true);
    struct SemFiltro {
        TQuery* q;
        // Lifts the filter on every exit, so the full list is back even when the resolver throws.
        // This object is declared after fim and is therefore destroyed before it: the filter goes
        // first, then the buttons are enabled and the sending flag is cleared.
        ~SemFiltro() { q->SetFiltered(false); }
    } semFiltro{Q_Nota};
    // The resolver gets the query on its first visible row. With 5 notes listed and 2 ticked, it
    // sees 2.
    Q_Nota->First();
    // With no note ticked the resolver is still called, on a filtered query that shows no rows, so
    // it must cope with an empty set.
    if (resolver_)
        resolver_(Q_Nota);
    // Reached when the resolver returns normally. The waiting line is dropped and the centre's log
    // is copied line by line, with line i taking colour i, so errors and successes keep the look
    // they have there. The copy is made once, after the batch, and does not follow the centre's
    // log while it runs.
    RichProgresso->Clear();
    if (progressoCentro_)
        for (int i = 0; i < progressoCentro_->Lines().size(); ++i)
            RichProgresso->AddLine(progressoCentro_->Lines().at(i), progressoCentro_->LineColor(i));
    RichProgresso->SetFocus();
    progresso(QStringLiteral("Processo Concluído"), clBlack);
}
