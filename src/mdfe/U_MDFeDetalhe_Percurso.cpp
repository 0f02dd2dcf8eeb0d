// The manifest editor's toll vouchers, route, contractors, insurance and freight payments:
// one child table each. Toll vouchers and insurance are edited in the editor's dialogs, a
// freight payment in a payment dialog made for each use; route states are chosen from a
// search and contractors typed into their grid, both written the moment they are posted or
// deleted.

#include "mdfe/U_MDFeDetalhe.h"

#include <memory>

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
#include "platform/vcl/TTabSheet.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "mdfe/U_MDFeDetalheValePedagio.h"
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"
#include "platform/rtl/Variants.h"

namespace {

// Empty after trimming, as the payment and contractor rules read "blank".
bool branco(TField* f) {
    // Null is tested first, then the trimmed text, so a field holding only spaces counts as blank.
    // A numeric zero does not: its text is "0", which makes a value of 0 "informed" to the rules
    // that call this.
    return f->IsNull() || Trim(f->AsString()).isEmpty();
}

// Callers use the result without testing it, so the name must be a column the query really
// selects. Header fields, which may be missing, are read with cabecalho() and tested instead.
TField* campoDe(TDataSet* d, const char* nome) {
    return d->FieldByName(QString::fromLatin1(nome));
}

// Insert, update and delete statements over `colunas` of `tabela`, keyed by the first column.
// `valores` may give a column an expression of its parameter (nvl(:X, 0)).
void comandos(TUpdateSQL* u, const QString& tabela, const QStringList& colunas, bool atualiza,
              const QHash<QString, QString>& valoresInsert = {}, const QHash<QString, QString>& valoresUpdate = {}) {
    // Both lists are filled in the order of `colunas`, which keeps each insert value under its own
    // column. A column with no entry in the hashes becomes a plain parameter: UF gives ":UF" on
    // insert and "UF = :UF" on update, while a mapped VALOR gives "nvl(:VALOR, 0)" and "VALOR =
    // nvl(:VALOR, 0)".
    QStringList parametros, atribuicoes;
    for (const QString& c : colunas) {
        parametros << valoresInsert.value(c, QLatin1Char(':') + c);
        atribuicoes << c + QStringLiteral(" = ") + valoresUpdate.value(c, QLatin1Char(':') + c);
    }
    // Whoever calls this must put the primary key first in the list, since the update and delete
    // conditions are built from it alone. For the route table the delete ends as "where
    // ID_MDFE_UF_PERCURSO = :OLD_ID_MDFE_UF_PERCURSO"; the OLD_ prefix asks for the value the row
    // had before it was edited.
    const QString chave = colunas.first();
    u->InsertSQL = {QStringLiteral("insert into ") + tabela,
                    QStringLiteral("  (") + colunas.join(QStringLiteral(", ")) + ')', QStringLiteral("values"),
                    QStringLiteral("  (") + parametros.join(QStringLiteral(", ")) + ')'};
    // With `atualiza` false no update statement is set, which suits a table whose rows are only
    // added and removed.
    if (atualiza)
        u->ModifySQL = {QStringLiteral("update ") + tabela,
                        QStringLiteral("   set ") + atribuicoes.join(QStringLiteral(", ")),
                        QStringLiteral(" where ") + chave + QStringLiteral(" = :OLD_") + chave};
    u->DeleteSQL = {QStringLiteral("delete from ") + tabela,
                    QStringLiteral(" where ") + chave + QStringLiteral(" = :OLD_") + chave};
}

}  // namespace

// Builds the five pages one after another, each in the same order: query, update statements,
// events, data source, grid, buttons. The order matters because each step is handed the object
// made before it. Nothing is opened here; abrirPercurso and abrirPagamentoFrete do that later,
// when the buttons and grids their handlers touch already exist.
void TF_MDFeDetalhe::criarPercurso() {
    // The form owns each page and pgcTransporte is handed over with it, so that page control has
    // to be there before this method runs.
    auto pagina = [this](const QString& name, const QString& caption) {
        auto* t = new TTabSheet(this, pgcTransporte);
        t->Name = name;
        t->setCaption(caption);
        return t;
    };
    tabValePedagio = pagina(QStringLiteral("tabValePedagio"), QStringLiteral("Vale Pedágio"));
    tabPercurso = pagina(QStringLiteral("tabPercurso"), QStringLiteral("Percurso"));
    tabContratante = pagina(QStringLiteral("tabContratante"), QStringLiteral("Contratante"));
    tabSeguro = pagina(QStringLiteral("tabSeguro"), QStringLiteral("Seguro"));
    tabPagamentoFrete = pagina(QStringLiteral("tabPagamentoFrete"), QStringLiteral("Pagamento de Frete"));

    // Toll vouchers.
    Q_ValePedagio = NovaConsulta(this, QStringLiteral("Q_ValePedagio"),
                                 {QStringLiteral("select * from KEVRA_FIS.MDFE_VALE_PEDAGIO"),
                                  QStringLiteral(" where ID_MDFE = :ID_MDFE"), QStringLiteral(" order by 1")});
    UpdateSQL_ValePedagio = new TUpdateSQL(this);
    UpdateSQL_ValePedagio->Name = QStringLiteral("UpdateSQL_ValePedagio");
    // The key goes first, as comandos requires. VALOR passes through nvl on insert and on update
    // alike, so a voucher saved with no value is stored as 0 and never as null.
    comandos(UpdateSQL_ValePedagio, QStringLiteral("KEVRA_FIS.MDFE_VALE_PEDAGIO"),
             {QStringLiteral("ID_MDFE_VALE_PEDAGIO"), QStringLiteral("ID_MDFE"),
              QStringLiteral("VALE_PEDAGIO_FORNECEDOR_CNPJ"), QStringLiteral("VALE_PEDAGIO_NUM_COMPROVANTE"),
              QStringLiteral("VALE_PEDAGIO_RESPONSAVEL_CNPJ"), QStringLiteral("VALOR"), QStringLiteral("TIPO"),
              QStringLiteral("COMBINACAO_VEICULAR")},
             true, {{QStringLiteral("VALOR"), QStringLiteral("nvl(:VALOR, 0)")}},
             {{QStringLiteral("VALOR"), QStringLiteral("nvl(:VALOR, 0)")}});
    Q_ValePedagio->SetUpdateObject(UpdateSQL_ValePedagio);
    Q_ValePedagio->AfterOpen = [this](TDataSet* d) { Q_ValePedagioAfterOpen(d); };
    // This event gives the row its key and its manifest. Without it a voucher would be posted with
    // neither.
    Q_ValePedagio->OnNewRecord = [this](TDataSet* d) { Q_ValePedagioNewRecord(d); };
    DS_ValePedagio = mdfe_dialogos::fonte(this, QStringLiteral("DS_ValePedagio"), Q_ValePedagio);
    // The helper returns the table view, where columns and double-click are set, and hands back
    // the grid itself through the last argument, which is why the grid can be sized right after.
    grdValePedagioDBTableView1 =
        gradeTransporte(tabValePedagio, QStringLiteral("grdValePedagio"), DS_ValePedagio, &grdValePedagio);
    grdValePedagio->setBounds(4, 4, 700, 300);
    grdValePedagioDBTableView1
        ->CreateColumn(QStringLiteral("VALE_PEDAGIO_FORNECEDOR_CNPJ"), QStringLiteral("CNPJ Fornecedor"))
        ->setWidth(150);
    grdValePedagioDBTableView1
        ->CreateColumn(QStringLiteral("VALE_PEDAGIO_NUM_COMPROVANTE"), QStringLiteral("Número Comprovante"))
        ->setWidth(140);
    grdValePedagioDBTableView1
        ->CreateColumn(QStringLiteral("VALE_PEDAGIO_RESPONSAVEL_CNPJ"),
                       QStringLiteral("CNPJ Responsável pelo Pagamento"))
        ->setWidth(200);
    grdValePedagioDBTableView1->CreateColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"))->setWidth(100);
    // A double-click follows the state of the change button, so a disabled button also blocks this
    // way in. The button is created further down; that is fine because the lambda reads the member
    // when the click happens, not when it is assigned.
    grdValePedagioDBTableView1->OnDblClick = [this](TObject* s) {
        if (btnAlterarValePedagio->isEnabled())
            btnAlterarValePedagioClick(s);
    };
    btnInserirValePedagio =
        botaoTransporte(tabValePedagio, QStringLiteral("btnInserirValePedagio"), QStringLiteral("Inclui"), 712, 4, 110);
    btnAlterarValePedagio = botaoTransporte(tabValePedagio, QStringLiteral("btnAlterarValePedagio"),
                                            QStringLiteral("Altera"), 712, 32, 110);
    btnExcluirValePedagio = botaoTransporte(tabValePedagio, QStringLiteral("btnExcluirValePedagio"),
                                            QStringLiteral("Exclui"), 712, 60, 110);
    btnInserirValePedagio->OnClick = [this](TObject* s) { btnInserirValePedagioClick(s); };
    btnAlterarValePedagio->OnClick = [this](TObject* s) { btnAlterarValePedagioClick(s); };
    btnExcluirValePedagio->OnClick = [this](TObject* s) { btnExcluirValePedagioClick(s); };

    // Route: only inserted and deleted; the order of insertion is the route order.
    Q_Percurso =
        NovaConsulta(this, QStringLiteral("Q_Percurso"),
                     {QStringLiteral("select p.ID_MDFE_UF_PERCURSO, p.ID_MDFE, p.UF, p.UF_CODIGO, e.NOME ESTADO"),
                      QStringLiteral("  from KEVRA_FIS.MDFE_UF_PERCURSO p, KEVRA_MAT.ESTADO e"),
                      QStringLiteral(" where p.ID_MDFE = :ID_MDFE"), QStringLiteral("   and e.UF = p.UF"),
                      QStringLiteral(" order by p.ID_MDFE_UF_PERCURSO")});
    UpdateSQL_Percurso = new TUpdateSQL(this);
    UpdateSQL_Percurso->Name = QStringLiteral("UpdateSQL_Percurso");
    // ESTADO is left out of the list because it comes from the joined state table, not from the
    // route table. The last argument switches off the update statement, so a wrong state is
    // corrected by deleting it and adding another.
    comandos(UpdateSQL_Percurso, QStringLiteral("KEVRA_FIS.MDFE_UF_PERCURSO"),
             {QStringLiteral("ID_MDFE_UF_PERCURSO"), QStringLiteral("ID_MDFE"), QStringLiteral("UF"),
              QStringLiteral("UF_CODIGO")},
             false);
    Q_Percurso->SetUpdateObject(UpdateSQL_Percurso);
    Q_Percurso->OnNewRecord = [this](TDataSet* d) { Q_PercursoNewRecord(d); };
    DS_Percurso = mdfe_dialogos::fonte(this, QStringLiteral("DS_Percurso"), Q_Percurso);
    grdPercursoDBTableView1 = gradeTransporte(tabPercurso, QStringLiteral("grdPercurso"), DS_Percurso, &grdPercurso);
    grdPercurso->setBounds(4, 4, 500, 300);
    grdPercursoDBTableView1->CreateColumn(QStringLiteral("UF_CODIGO"), QStringLiteral("Código Sefaz"))->setWidth(90);
    grdPercursoDBTableView1->CreateColumn(QStringLiteral("UF"), QStringLiteral("UF"))->setWidth(40);
    grdPercursoDBTableView1->CreateColumn(QStringLiteral("ESTADO"), QStringLiteral("Estado"))->setWidth(250);
    btnInserirPercurso =
        botaoTransporte(tabPercurso, QStringLiteral("btnInserirPercurso"), QStringLiteral("Inclui"), 512, 4, 110);
    btnExcluirPercurso =
        botaoTransporte(tabPercurso, QStringLiteral("btnExcluirPercurso"), QStringLiteral("Exclui"), 512, 32, 110);
    btnInserirPercurso->OnClick = [this](TObject* s) { btnInserirPercursoClick(s); };
    btnExcluirPercurso->OnClick = [this](TObject* s) { btnExcluirPercursoClick(s); };

    // Contractors, typed into the grid.
    Q_Contratante = NovaConsulta(this, QStringLiteral("Q_Contratante"),
                                 {QStringLiteral("select * from KEVRA_FIS.MDFE_CONTRATANTE"),
                                  QStringLiteral(" where ID_MDFE = :ID_MDFE"), QStringLiteral(" order by 1")});
    UpdateSQL_Contratante = new TUpdateSQL(this);
    UpdateSQL_Contratante->Name = QStringLiteral("UpdateSQL_Contratante");
    // VALOR_GLOBAL_CONTRATO has no nvl here, unlike the voucher's VALOR, and must stay null when
    // empty. Stored as 0 it would read as filled the next time the row was edited, and
    // Q_ContratanteBeforePost would refuse a row that has no contract number.
    comandos(UpdateSQL_Contratante, QStringLiteral("KEVRA_FIS.MDFE_CONTRATANTE"),
             {QStringLiteral("ID_MDFE_CONTRATANTE"), QStringLiteral("ID_MDFE"), QStringLiteral("CNPJ_CONTRATANTE"),
              QStringLiteral("CPF_CONTRATANTE"), QStringLiteral("ID_ESTRANGEIRO"), QStringLiteral("NOME_CONTRATANTE"),
              QStringLiteral("NUMERO_CONTRATO"), QStringLiteral("VALOR_GLOBAL_CONTRATO")},
             true);
    Q_Contratante->SetUpdateObject(UpdateSQL_Contratante);
    Q_Contratante->AfterOpen = [this](TDataSet* d) { Q_ContratanteAfterOpen(d); };
    Q_Contratante->OnNewRecord = [this](TDataSet* d) { Q_ContratanteNewRecord(d); };
    // The rules for a contractor hang on the post itself, not on a button, so they also run when
    // the grid posts a row because the user moved to another one.
    Q_Contratante->BeforePost = [this](TDataSet* d) { Q_ContratanteBeforePost(d); };
    DS_Contratante = mdfe_dialogos::fonte(this, QStringLiteral("DS_Contratante"), Q_Contratante);
    grdContratanteDBTableView1 =
        gradeTransporte(tabContratante, QStringLiteral("grdContratante"), DS_Contratante, &grdContratante);
    // The only grid of these five pages that is typed into. This is just the starting state:
    // abrirContratante sets it again from the manifest's situation each time the rows are opened.
    grdContratanteDBTableView1->setReadOnly(false);
    grdContratante->setBounds(4, 4, 860, 300);
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunasContratante[] = {
        {"CNPJ_CONTRATANTE", "CNPJ", 130},         {"CPF_CONTRATANTE", "CPF", 110},
        {"ID_ESTRANGEIRO", "ID Estrangeiro", 110}, {"NOME_CONTRATANTE", "Nome", 230},
        {"NUMERO_CONTRATO", "Nº Contrato", 100},   {"VALOR_GLOBAL_CONTRATO", "Valor Global Contrato", 150}};
    // The titles are read as UTF-8 because "Nº Contrato" has a character outside ASCII; the column
    // names are plain ASCII, so Latin-1 is enough for them.
    for (const auto& c : colunasContratante)
        grdContratanteDBTableView1->CreateColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo))
            ->setWidth(c.largura);
    btnInserirContratante =
        botaoTransporte(tabContratante, QStringLiteral("btnInserirContratante"), QStringLiteral("Inclui"), 872, 4, 100);
    btnExcluirContratante = botaoTransporte(tabContratante, QStringLiteral("btnExcluirContratante"),
                                            QStringLiteral("Exclui"), 872, 32, 100);
    btnInserirContratante->OnClick = [this](TObject* s) { btnInserirContratanteClick(s); };
    btnExcluirContratante->OnClick = [this](TObject* s) { btnExcluirContratanteClick(s); };

    // Insurance.
    Q_mdfe_seguro = NovaConsulta(
        this, QStringLiteral("Q_mdfe_seguro"),
        {QStringLiteral("select s.*,"),
         QStringLiteral("       decode(s.RESPONSAVEL_SEGURO, 1, 'Emitente do MDF-e', 4, 'Emitente do MDF-e',"),
         QStringLiteral("              2, 'Tomador de Serviço', 5, 'Tomador de Serviço') descricao_responsavel"),
         QStringLiteral("  from KEVRA_FIS.MDFE_SEGURO s"), QStringLiteral(" where s.ID_MDFE = :ID_MDFE"),
         QStringLiteral(" order by 1")});
    UpdateSQL_Seguro = new TUpdateSQL(this);
    UpdateSQL_Seguro->Name = QStringLiteral("UpdateSQL_Seguro");
    // descricao_responsavel is worked out by the select's decode and is no column of the table, so
    // it must stay out of this list. Q_mdfe_seguroBeforePost fills it for display only.
    comandos(UpdateSQL_Seguro, QStringLiteral("KEVRA_FIS.MDFE_SEGURO"),
             {QStringLiteral("ID_MDFE_SEGURO"), QStringLiteral("ID_MDFE"), QStringLiteral("RESPONSAVEL_SEGURO"),
              QStringLiteral("NOME_SEGURADORA"), QStringLiteral("CNPJ_SEGURADORA"), QStringLiteral("NUMERO_APOLICE"),
              QStringLiteral("NUMERO_AVERBACAO"), QStringLiteral("CNPJ_RESPONSAVEL")},
             true);
    Q_mdfe_seguro->SetUpdateObject(UpdateSQL_Seguro);
    Q_mdfe_seguro->AfterOpen = [this](TDataSet* d) { Q_mdfe_seguroAfterOpen(d); };
    Q_mdfe_seguro->OnNewRecord = [this](TDataSet* d) { Q_mdfe_seguroNewRecord(d); };
    Q_mdfe_seguro->BeforePost = [this](TDataSet* d) { Q_mdfe_seguroBeforePost(d); };
    DS_mdfe_seguro = mdfe_dialogos::fonte(this, QStringLiteral("DS_mdfe_seguro"), Q_mdfe_seguro);
    grdSeguroDBTableView1 = gradeTransporte(tabSeguro, QStringLiteral("grdSeguro"), DS_mdfe_seguro, &grdSeguro);
    grdSeguro->setBounds(4, 4, 760, 300);
    grdSeguroDBTableView1->CreateColumn(QStringLiteral("descricao_responsavel"), QStringLiteral("Responsável"))
        ->setWidth(130);
    grdSeguroDBTableView1->CreateColumn(QStringLiteral("NOME_SEGURADORA"), QStringLiteral("Nome Seguradora"))
        ->setWidth(200);
    grdSeguroDBTableView1->CreateColumn(QStringLiteral("CNPJ_SEGURADORA"), QStringLiteral("CNPJ Seguradora"))
        ->setWidth(140);
    grdSeguroDBTableView1->CreateColumn(QStringLiteral("NUMERO_APOLICE"), QStringLiteral("Número Apólice"))
        ->setWidth(120);
    grdSeguroDBTableView1->CreateColumn(QStringLiteral("CNPJ_RESPONSAVEL"), QStringLiteral("CNPJ Responsável"))
        ->setWidth(140);
    // Same arrangement as on the toll voucher page: the double-click does only what the change
    // button would allow.
    grdSeguroDBTableView1->OnDblClick = [this](TObject* s) {
        if (btnAlterarSeguro->isEnabled())
            btnAlterarSeguroClick(s);
    };
    btnInserirSeguro =
        botaoTransporte(tabSeguro, QStringLiteral("btnInserirSeguro"), QStringLiteral("Inclui"), 772, 4, 100);
    btnAlterarSeguro =
        botaoTransporte(tabSeguro, QStringLiteral("btnAlterarSeguro"), QStringLiteral("Altera"), 772, 32, 100);
    btnExcluirSeguro =
        botaoTransporte(tabSeguro, QStringLiteral("btnExcluirSeguro"), QStringLiteral("Exclui"), 772, 60, 100);
    btnInserirSeguro->OnClick = [this](TObject* s) { btnInserirSeguroClick(s); };
    btnAlterarSeguro->OnClick = [this](TObject* s) { btnAlterarSeguroClick(s); };
    btnExcluirSeguro->OnClick = [this](TObject* s) { btnExcluirSeguroClick(s); };

    // The look-ups over these tables that the CT-e data import needs are made with that import.

    // Freight payments.
    Q_PagamentoFrete = NovaConsulta(
        this, QStringLiteral("Q_PagamentoFrete"),
        {QStringLiteral("select p.*, e.FANTASIA, b.NOME NOME_BANCO,"),
         QStringLiteral(
             "       decode(p.TIPO_PAGAMENTO, 0, 'Pagamento a Vista', 1, 'Pagamento a Prazo') DESC_PAGAMENTO"),
         QStringLiteral("  from KEVRA_FIS.MDFE_PAGAMENTO_FRETE p"),
         QStringLiteral("  left join KEVRA_VEN.ENTIDADE e on e.ID_ENTIDADE = p.ID_RESPONSAVEL_PAGAMENTO"),
         QStringLiteral("  left join KEVRA_FIN.BANCO b on b.CODIGO_BANCO = p.CODIGO_BANCO"),
         QStringLiteral(" where p.ID_MDFE = :ID_MDFE"), QStringLiteral(" order by 1")});
    UpdateSQL_PagamentoFrete = new TUpdateSQL(this);
    UpdateSQL_PagamentoFrete->Name = QStringLiteral("UpdateSQL_PagamentoFrete");
    // The key leads the list. The payer's name, the bank's name and the payment type's description
    // are shown by the query but belong to joined tables or a decode, so adding them here would
    // break the insert and update statements.
    const QStringList colunasPagamento{QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"),
                                       QStringLiteral("ID_MDFE"),
                                       QStringLiteral("ID_RESPONSAVEL_PAGAMENTO"),
                                       QStringLiteral("TIPO_PAGAMENTO"),
                                       QStringLiteral("VALOR_TOTAL_FRETE"),
                                       QStringLiteral("CNPJ_EPEF"),
                                       QStringLiteral("CODIGO_BANCO"),
                                       QStringLiteral("AGENCIA"),
                                       QStringLiteral("DIGITO_AGENCIA"),
                                       QStringLiteral("CHAVE_PIX"),
                                       QStringLiteral("VALOR_CONTRATO"),
                                       QStringLiteral("VALOR_ADIANTAMENTO"),
                                       QStringLiteral("TRANSPORTE_ALTO_DESEMPENHO"),
                                       QStringLiteral("PERMITE_ANTECIPAR_ADIANTAMENTO"),
                                       QStringLiteral("ANTECIPACAO_PARCELA")};
    // The five numbers of the payment means are stored as 0 when left empty, on insert as on
    // update: the table requires them.
    QHash<QString, QString> zeroSeVazio;
    // Each entry maps a column to its own expression, for example VALOR_CONTRATO to
    // "nvl(:VALOR_CONTRATO, 0)". Q_PagamentoFreteNewRecord repeats the same five names to start
    // them at 0, so a change to one list belongs in the other too.
    for (const char* c : {"VALOR_CONTRATO", "VALOR_ADIANTAMENTO", "TRANSPORTE_ALTO_DESEMPENHO",
                          "PERMITE_ANTECIPAR_ADIANTAMENTO", "ANTECIPACAO_PARCELA"})
        zeroSeVazio.insert(QString::fromLatin1(c), QStringLiteral("nvl(:%1, 0)").arg(QLatin1String(c)));
    comandos(UpdateSQL_PagamentoFrete, QStringLiteral("KEVRA_FIS.MDFE_PAGAMENTO_FRETE"), colunasPagamento, true,
             zeroSeVazio, zeroSeVazio);
    Q_PagamentoFrete->SetUpdateObject(UpdateSQL_PagamentoFrete);
    // The three payment buttons depend on whether there are rows, so they are worked out again
    // after every opening of the query. They are created below, which means the query must not be
    // opened before this method ends.
    Q_PagamentoFrete->AfterOpen = [this](TDataSet*) { habilitaPagamento(); };
    Q_PagamentoFrete->OnNewRecord = [this](TDataSet* d) { Q_PagamentoFreteNewRecord(d); };
    Q_PagamentoFrete->BeforePost = [this](TDataSet* d) { Q_PagamentoFreteBeforePost(d); };
    // A payment has rows in two other tables, and this event clears them before the payment itself
    // is deleted.
    Q_PagamentoFrete->BeforeDelete = [this](TDataSet* d) { Q_PagamentoFreteBeforeDelete(d); };
    DS_PagamentoFrete = mdfe_dialogos::fonte(this, QStringLiteral("DS_PagamentoFrete"), Q_PagamentoFrete);
    grdPagamentoFreteDBTableView1 =
        gradeTransporte(tabPagamentoFrete, QStringLiteral("grdPagamentoFrete"), DS_PagamentoFrete, &grdPagamentoFrete);
    grdPagamentoFrete->setBounds(4, 4, 700, 300);
    grdPagamentoFreteDBTableView1->CreateColumn(QStringLiteral("FANTASIA"), QStringLiteral("Responsável Pagamento"))
        ->setWidth(250);
    grdPagamentoFreteDBTableView1->CreateColumn(QStringLiteral("DESC_PAGAMENTO"), QStringLiteral("Tipo Pagamento"))
        ->setWidth(150);
    // The column is kept in a variable because it needs a display format as well as a width; the
    // others need only the width.
    TcxGridDBColumn* valorFrete =
        grdPagamentoFreteDBTableView1->CreateColumn(QStringLiteral("VALOR_TOTAL_FRETE"), QStringLiteral("Valor Frete"));
    valorFrete->setWidth(120);
    valorFrete->DisplayFormat = QStringLiteral(",0.00");
    // Besides this test, B_ModPagFreteClick checks the button again and also that there is a row,
    // so a double-click on an empty grid does nothing.
    grdPagamentoFreteDBTableView1->OnDblClick = [this](TObject* s) {
        if (B_ModPagFrete->isEnabled())
            B_ModPagFreteClick(s);
    };
    B_AddPagFrete =
        botaoTransporte(tabPagamentoFrete, QStringLiteral("B_AddPagFrete"), QStringLiteral("Inclui"), 712, 4, 100);
    B_ModPagFrete =
        botaoTransporte(tabPagamentoFrete, QStringLiteral("B_ModPagFrete"), QStringLiteral("Altera"), 712, 32, 100);
    B_ExcluiPagFrete =
        botaoTransporte(tabPagamentoFrete, QStringLiteral("B_ExcluiPagFrete"), QStringLiteral("Exclui"), 712, 60, 100);
    B_AddPagFrete->OnClick = [this](TObject* s) { B_AddPagFreteClick(s); };
    B_ModPagFrete->OnClick = [this](TObject* s) { B_ModPagFreteClick(s); };
    B_ExcluiPagFrete->OnClick = [this](TObject* s) { B_ExcluiPagFreteClick(s); };
}

// Loads the rows of the current manifest for four of the pages. Contractors go through their own
// method because their grid's read-only state has to be set along with the rows. Freight payments
// are not included; abrirPagamentoFrete loads those.
void TF_MDFeDetalhe::abrirPercurso() {
    reabreFilho(Q_ValePedagio);
    reabreFilho(Q_mdfe_seguro);
    abrirContratante();
    reabreFilho(Q_Percurso);
}

void TF_MDFeDetalhe::abrirContratante() {
    reabreFilho(Q_Contratante);
    // The grids typed into follow the typing state as the page's other controls do: a
    // released manifest's rows can be browsed, not changed.
    TField* situacao = cabecalho(QStringLiteral("SITUACAO_FECHAMENTO"));
    // Only the situation "A" allows typing. A header without the field gives a null pointer and
    // counts as not open, so in doubt the grids stay read-only.
    const bool aberto = situacao && situacao->AsString() == QLatin1String("A");
    grdContratanteDBTableView1->setReadOnly(!aberto);
    // The CIOT grid belongs to another page but follows the same rule here, so it too must have
    // been created before this method is called.
    grdCiotDBTableView1->setReadOnly(!aberto);
}

// Opening the query also fires its AfterOpen, so calling this refreshes the add, change and delete
// buttons together with the rows.
void TF_MDFeDetalhe::abrirPagamentoFrete() {
    reabreFilho(Q_PagamentoFrete);
}

// ---------------------------------------------------------------------------------------------
// Toll vouchers.

void TF_MDFeDetalhe::btnInserirValePedagioClick(TObject*) {
    // This goes before the dialog because the new row takes its ID_MDFE from idMdfe() the moment
    // it is inserted, so the manifest's own record has to be dealt with first.
    gravaCabecalhoAntes(true);
    dialogoValePedagio_->NovoRegistro(Q_ValePedagio);
}

void TF_MDFeDetalhe::btnAlterarValePedagioClick(TObject*) {
    gravaCabecalhoAntes(true);
    // Emptiness is tested after the header step, so it is the voucher list as that step left it
    // that decides whether there is a row to edit.
    if (!Q_ValePedagio->IsEmpty())
        dialogoValePedagio_->AlteraRegistro(Q_ValePedagio);
}

void TF_MDFeDetalhe::btnExcluirValePedagioClick(TObject*) {
    gravaCabecalhoAntes(true);
    // With no voucher in the list there is nothing to delete, and the dialog is not called at all.
    if (!Q_ValePedagio->IsEmpty())
        dialogoValePedagio_->ExcluiRegistro(Q_ValePedagio, true, mrNo);
}

// The fields come from a "select *" and are created when the query opens, so masks and formats are
// applied after each opening; set once at start-up they would be lost at the next reopening.
void TF_MDFeDetalhe::Q_ValePedagioAfterOpen(TDataSet* DataSet) {
    campoDe(DataSet, "VALE_PEDAGIO_FORNECEDOR_CNPJ")->SetEditMask(MASK_CNPJ);
    campoDe(DataSet, "VALE_PEDAGIO_RESPONSAVEL_CNPJ")->SetEditMask(MASK_CNPJ);
    campoDe(DataSet, "VALOR")->DisplayFormat = QStringLiteral(",#0.00");
}

void TF_MDFeDetalhe::Q_ValePedagioNewRecord(TDataSet* DataSet) {
    // The key is fetched when the row is begun, not when it is posted, so the row already has its
    // identity while the dialog is open.
    campoDe(DataSet, "ID_MDFE_VALE_PEDAGIO")
        ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE_VALE_PEDAGIO")));
    campoDe(DataSet, "ID_MDFE")->SetValue(idMdfe());
}

// ---------------------------------------------------------------------------------------------
// Route.

void TF_MDFeDetalhe::btnInserirPercursoClick(TObject*) {
    gravaCabecalhoAntes(false);
    // Focus is given only if the grid can take it, since focusing a control that is hidden or
    // disabled raises an error in the VCL.
    if (grdPercurso->CanFocus())
        grdPercurso->SetFocus();
    const QVariant uf =
        pesquisaTransporte(QStringLiteral("select UF \"UF\", NOME \"Nome\", CODIGO_ORGAO_SEFAZ \"Código Sefaz\" "
                                          "from KEVRA_MAT.ESTADO order by UF"),
                           1, 2, 3);
    // A local guard that reloads the route on every way out: no state chosen, row posted, or an
    // error passing through. The reload matters after an insert because ESTADO comes from the join
    // and Append leaves it empty. It acts only in browse state, so a row still being inserted or a
    // closed query is left alone.
    struct Reabre {
        TF_MDFeDetalhe* editor;
        ~Reabre() {
            if (editor->Q_Percurso->State() == dsBrowse)
                editor->reabreFilho(editor->Q_Percurso);
        }
    } reabre{this};
    // Leaving the search without a choice gives a null or blank value. The check stands before
    // Append so that no empty row is begun.
    if (VarIsNull(uf) || Trim(uf.toString()).isEmpty())
        return;
    // Append fires Q_PercursoNewRecord, which fills the key and the manifest; only the state and
    // its code are left to set here.
    Q_Percurso->Append();
    campoDe(Q_Percurso, "UF")->SetValue(uf);
    // The search hands back a single value, the UF, so the state's SEFAZ code is looked up from it
    // in the state table.
    campoDe(Q_Percurso, "UF_CODIGO")
        ->SetValue(BuscaValor(QStringLiteral("KEVRA_MAT.ESTADO"), QStringLiteral("codigo_orgao_sefaz"),
                              QStringLiteral("UF"), QString(), uf));
    // If the post fails, Cancel drops the row and returns the query to browse state, which also
    // lets the guard above reload the list. The error is then passed on to be shown.
    try {
        Q_Percurso->Post();
    } catch (...) {
        Q_Percurso->Cancel();
        throw;
    }
}

void TF_MDFeDetalhe::btnExcluirPercursoClick(TObject*) {
    if (Q_Percurso->IsEmpty())
        return;
    // Route rows have no dialog of their own to ask for confirmation, so the question is put here.
    // Any answer other than Yes, closing the box included, keeps the state.
    if (MessageDlg(QStringLiteral("Deseja excluir registro?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    Q_Percurso->Delete();
}

void TF_MDFeDetalhe::Q_PercursoNewRecord(TDataSet* DataSet) {
    // The route query sorts by this key, so the number does more than identify the row: a higher
    // one places the new state after those already there.
    campoDe(DataSet, "ID_MDFE_UF_PERCURSO")
        ->SetAsFloat(ProximoSequencial(QStringLiteral("kevra_fis.sq_mdfe_uf_percurso")));
    campoDe(DataSet, "ID_MDFE")->SetValue(idMdfe());
}

// ---------------------------------------------------------------------------------------------
// Contractors.

void TF_MDFeDetalhe::btnInserirContratanteClick(TObject*) {
    gravaCabecalhoAntes(false);
    // A row still being typed is posted before a new one is begun. If Q_ContratanteBeforePost
    // refuses it, the abort leaves this method here and the user stays on the unfinished row.
    if (Q_Contratante->State() == dsEdit || Q_Contratante->State() == dsInsert)
        Q_Contratante->Post();
    Q_Contratante->Append();
    // Focus moves after Append, so what the user types next goes into the new row.
    if (grdContratante->CanFocus())
        grdContratante->SetFocus();
}

void TF_MDFeDetalhe::btnExcluirContratanteClick(TObject*) {
    gravaCabecalhoAntes(false);
    // A row still being inserted is not in the database yet, so it is dropped with Cancel. This
    // test comes first because Delete is meant for a row that has been stored.
    if (Q_Contratante->State() == dsInsert) {
        Q_Contratante->Cancel();
        return;
    }
    if (!Q_Contratante->IsEmpty())
        Q_Contratante->Delete();
}

void TF_MDFeDetalhe::Q_ContratanteAfterOpen(TDataSet* DataSet) {
    // These settings act on the fields, so the grid's cell editors pick them up without any mask
    // on the columns.
    campoDe(DataSet, "CNPJ_CONTRATANTE")->SetEditMask(MASK_CNPJ);
    campoDe(DataSet, "CPF_CONTRATANTE")->SetEditMask(MASK_CPF);
    campoDe(DataSet, "VALOR_GLOBAL_CONTRATO")->DisplayFormat = QStringLiteral(",#0.00");
}

void TF_MDFeDetalhe::Q_ContratanteNewRecord(TDataSet* DataSet) {
    campoDe(DataSet, "ID_MDFE_CONTRATANTE")
        ->SetAsFloat(ProximoSequencial(QStringLiteral("kevra_fis.sq_mdfe_contratante")));
    campoDe(DataSet, "ID_MDFE")->SetValue(idMdfe());
}

// Checks nothing, despite its name: it brings the contractor page to the front, first the outer
// tab and then the inner one, so the user sees the row a message is about.
void TF_MDFeDetalhe::validaContrato() {
    pgcPrincipal->setActivePage(tabTransporte);
    pgcTransporte->setActivePage(tabContratante);
}

// Refuses a contractor by showing a message and calling Abort, which raises a silent exception
// that stops the post and keeps the row in edit. The first rule that fails ends the method, so the
// user gets one message at a time: name, document, contract pair, then size of the value.
void TF_MDFeDetalhe::Q_ContratanteBeforePost(TDataSet* DataSet) {
    if (branco(campoDe(DataSet, "NOME_CONTRATANTE"))) {
        mdfe_dialogos::erro(
            QStringLiteral("Atenção! É obrigatório o preenchimento do \"Nome\" do Contratante. Por favor Verificar! "));
        Abort();
    }
    // One of the three documents is enough. Filling in more than one is accepted here.
    if (branco(campoDe(DataSet, "CNPJ_CONTRATANTE")) && branco(campoDe(DataSet, "CPF_CONTRATANTE")) &&
        branco(campoDe(DataSet, "ID_ESTRANGEIRO"))) {
        mdfe_dialogos::erro(
            QStringLiteral("Atenção! É obrigatório o preenchimento do Documento do Contratante(CNPJ ou CPF ou ID "
                           "Estrangeiro) . Por favor Verificar! "));
        Abort();
    }
    const bool semNumero = branco(campoDe(DataSet, "NUMERO_CONTRATO"));
    TField* valor = campoDe(DataSet, "VALOR_GLOBAL_CONTRATO");
    const bool semValor = branco(valor);
    // Contract number and value must come together or not at all. With number "123" and no value,
    // semNumero is false and semValor true, so they differ and the second message is shown; with
    // both blank or both filled they are equal and the row goes on.
    if (semNumero != semValor) {
        mdfe_dialogos::erro(
            semNumero ? QStringLiteral("Atenção! É obrigatório o preenchimento do \"Nº Contrato\" quando  \"Valor "
                                       "Global Contrato\" for informado. Por favor Verificar! ")
                      : QStringLiteral("Atenção! É obrigatório o preenchimento do \"Valor Global Contrato\" quando "
                                       "\"Nº Contrato\" for informado. Por favor Verificar! "));
        validaContrato();
        Abort();
    }
    if (!semValor) {
        QString texto = valor->AsString();
        // The separator is turned into a space and all spaces are then removed, leaving only the
        // characters to be counted. With a comma as separator, "1234,56" becomes "1234 56" and
        // then "123456", six characters. The separator comes from the regional settings, so a
        // fixed comma or point would miscount elsewhere.
        texto.replace(FormatSettings.DecimalSeparator, QLatin1Char(' '));
        texto.remove(QLatin1Char(' '));
        // Exactly 15 characters pass: "1234567890123,45" has 13 before the comma and 2 after it. A
        // value left blank never gets here.
        if (Trim(texto).size() > 15) {
            mdfe_dialogos::erro(
                QStringLiteral("Atenção! O valor do campo \"Valor Global Contrato\" é maior que o permitido [15 "
                               "posições, sendo 13 inteiras e 2 decimais]. Por favor Verificar! "));
            validaContrato();
            Abort();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Insurance.

void TF_MDFeDetalhe::btnInserirSeguroClick(TObject*) {
    // As with the vouchers, the header step precedes the insert because Q_mdfe_seguroNewRecord
    // copies idMdfe() into the policy.
    gravaCabecalhoAntes(false);
    dialogoSeguro_->NovoRegistro(Q_mdfe_seguro);
}

void TF_MDFeDetalhe::btnAlterarSeguroClick(TObject*) {
    gravaCabecalhoAntes(false);
    if (!Q_mdfe_seguro->IsEmpty())
        dialogoSeguro_->AlteraRegistro(Q_mdfe_seguro);
}

void TF_MDFeDetalhe::btnExcluirSeguroClick(TObject*) {
    gravaCabecalhoAntes(false);
    // The dialog acts on the current row of the query, so it is called only when there is one.
    if (!Q_mdfe_seguro->IsEmpty())
        dialogoSeguro_->ExcluiRegistro(Q_mdfe_seguro, true, mrNo);
}

void TF_MDFeDetalhe::Q_mdfe_seguroAfterOpen(TDataSet* DataSet) {
    campoDe(DataSet, "CNPJ_SEGURADORA")->SetEditMask(MASK_CNPJ);
    campoDe(DataSet, "CNPJ_RESPONSAVEL")->SetEditMask(MASK_CNPJ);
}

void TF_MDFeDetalhe::Q_mdfe_seguroNewRecord(TDataSet* DataSet) {
    // The dialog inserts through this same query, so the key and the manifest are set here and not
    // in the dialog.
    campoDe(DataSet, "ID_MDFE_SEGURO")->SetAsFloat(ProximoSequencial(QStringLiteral("kevra_fis.sq_mdfe_seguro")));
    campoDe(DataSet, "ID_MDFE")->SetValue(idMdfe());
}

void TF_MDFeDetalhe::Q_mdfe_seguroBeforePost(TDataSet* DataSet) {
    // The description is calculated by the select, so after an edit it would keep the old text
    // until the query was reopened. Filling it here lets the grid show the new one at once. The
    // texts and codes repeat the decode in criarPercurso and must change together with it.
    TField* responsavel = campoDe(DataSet, "RESPONSAVEL_SEGURO");
    // A null code becomes 0, which matches neither pair below, so the description is left as it
    // is. Code 5, for example, gives "Tomador de Serviço".
    const int codigo = responsavel->IsNull() ? 0 : responsavel->AsInteger();
    if (codigo == 1 || codigo == 4)
        campoDe(DataSet, "descricao_responsavel")->SetAsString(QStringLiteral("Emitente do MDF-e"));
    else if (codigo == 2 || codigo == 5)
        campoDe(DataSet, "descricao_responsavel")->SetAsString(QStringLiteral("Tomador de Serviço"));
}

// ---------------------------------------------------------------------------------------------
// Freight payments.

void TF_MDFeDetalhe::habilitaPagamento() {
    TField* situacao = cabecalho(QStringLiteral("SITUACAO_FECHAMENTO"));
    // The same rule as for the typed grids: "A" is the only situation that opens the page, and a
    // missing header field closes it.
    const bool aberto = situacao && situacao->AsString() == QLatin1String("A");
    B_AddPagFrete->setEnabled(aberto);
    // Changing and deleting need a row as well as an open manifest. On an open manifest with no
    // payments only the add button is enabled; on any other situation all three are off.
    B_ModPagFrete->setEnabled(aberto && !Q_PagamentoFrete->IsEmpty());
    B_ExcluiPagFrete->setEnabled(aberto && !Q_PagamentoFrete->IsEmpty());
}

// Runs one operation in a dialog made for it: 0 inserts, 1 changes, and any other value deletes.
// The inner block has a purpose: the dialog is destroyed at its end, before the query it was
// connected to is closed and opened again.
void TF_MDFeDetalhe::editaPagamento(int operacao) {
    {
        std::unique_ptr<TF_PagamentoFreteMDFe_Detalhe> dialogo(TForm::Create<TF_PagamentoFreteMDFe_Detalhe>(this));
        F_PagamentoFreteMDFe_Detalhe = dialogo.get();
        // Clears the global pointer on every way out, an exception included. It is declared after
        // `dialogo` and is therefore destroyed before it, so the pointer is already null while the
        // form is being destroyed.
        struct Limpa {
            ~Limpa() { F_PagamentoFreteMDFe_Detalhe = nullptr; }
        } limpa;
        // The dialog is connected to the data source before any operation starts, so its controls
        // are bound when the row is inserted or put in edit.
        dialogo->ConectaDados(DS_PagamentoFrete);
        if (operacao == 0)
            dialogo->NovoRegistro(Q_PagamentoFrete);
        else if (operacao == 1)
            dialogo->AlteraRegistro(Q_PagamentoFrete);
        else
            dialogo->ExcluiRegistro(Q_PagamentoFrete, true, mrNo);
    }
    // The names of the payer and the bank and the type's description come from joins and a decode,
    // so they are right only after a fresh read. Reopening also updates the buttons: deleting the
    // last payment disables change and delete.
    abrirPagamentoFrete();
}

void TF_MDFeDetalhe::B_AddPagFreteClick(TObject*) {
    // The state is tested again here, so calling the handler from code obeys the same rule as a
    // click.
    if (!B_AddPagFrete->isEnabled())
        return;
    // The manifest number is copied into the payment when the dialog inserts it, so the header
    // step has to come first.
    gravaCabecalhoAntes(true);
    editaPagamento(0);
}

void TF_MDFeDetalhe::B_ModPagFreteClick(TObject*) {
    // The double-click on the grid arrives here too, and both conditions must hold before a dialog
    // is created.
    if (!B_ModPagFrete->isEnabled() || Q_PagamentoFrete->IsEmpty())
        return;
    editaPagamento(1);
}

void TF_MDFeDetalhe::B_ExcluiPagFreteClick(TObject*) {
    if (!B_ExcluiPagFrete->isEnabled() || Q_PagamentoFrete->IsEmpty())
        return;
    editaPagamento(2);
}

void TF_MDFeDetalhe::Q_PagamentoFreteNewRecord(TDataSet* DataSet) {
    campoDe(DataSet, "ID_MDFE_PAGAMENTO_FRETE")
        ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE_PAGAMENTO_FRETE")));
    campoDe(DataSet, "ID_MDFE")->SetValue(idMdfe());
    TField* emitente = cabecalho(QStringLiteral("EMITENTE_ID_ENTIDADE"));
    // The manifest's issuer is proposed as payer. Without that header field the value stays null,
    // and the row cannot be posted until someone is chosen.
    campoDe(DataSet, "ID_RESPONSAVEL_PAGAMENTO")->SetValue(emitente ? emitente->Value() : QVariant());
    // Zero is a starting value, not always an acceptable one: VALOR_CONTRATO must be raised above
    // it, or Q_PagamentoFreteBeforePost refuses the payment.
    for (const char* c : {"VALOR_CONTRATO", "VALOR_ADIANTAMENTO", "TRANSPORTE_ALTO_DESEMPENHO",
                          "PERMITE_ANTECIPAR_ADIANTAMENTO", "ANTECIPACAO_PARCELA"})
        campoDe(DataSet, c)->SetAsInteger(0);
}

void TF_MDFeDetalhe::Q_PagamentoFreteBeforePost(TDataSet* DataSet) {
    // Abort raises an exception, so a call to this lambda never returns and the checks after it do
    // not run. Their order therefore decides which message the user sees, and the later ones can
    // count on what the earlier ones have ruled out.
    auto recusa = [](const QString& texto) {
        mdfe_dialogos::erro(texto);
        Abort();
    };
    if (campoDe(DataSet, "ID_RESPONSAVEL_PAGAMENTO")->IsNull())
        recusa(QStringLiteral("É necessário informar o Responsável Pagamento. Por favor, verifique!"));
    if (campoDe(DataSet, "TIPO_PAGAMENTO")->IsNull())
        recusa(QStringLiteral("É necessário informar o Tipo do Pagamento. Por favor, verifique!"));
    if (campoDe(DataSet, "VALOR_TOTAL_FRETE")->IsNull())
        recusa(QStringLiteral("É necessário informar o Valor Total do Frete. Por favor, verifique!"));
    TField* banco = campoDe(DataSet, "CODIGO_BANCO");
    TField* agencia = campoDe(DataSet, "AGENCIA");
    TField* ipef = campoDe(DataSet, "CNPJ_EPEF");
    TField* pix = campoDe(DataSet, "CHAVE_PIX");
    // The payment needs a destination, either bank and agency or an IPEF. A PIX key alone is not
    // enough: with the other three blank the row is refused even when the key is filled.
    if (branco(banco) && branco(agencia) && branco(ipef))
        recusa(QStringLiteral("É necessário informar o CNPJ da IPEF. Por favor, verifique!"));
    // Refused only when all three are filled, meaning both kinds of destination were given at
    // once.
    if (!branco(banco) && !branco(agencia) && !branco(ipef))
        recusa(
            QStringLiteral("Atenção! O Campo \"CNPJ da IPEF\" só deverá ser informado quando os campo \"Banco\" e "
                           "\"Agencia\" não forem informados. "));
    // Without a PIX key and without an IPEF, bank and agency are both required. Since the row with
    // all three blank was refused above, the first test catches an agency with no bank and the
    // second a bank with no agency.
    if (branco(pix)) {
        if (branco(banco) && branco(ipef))
            recusa(QStringLiteral("É obrigatório informar o Código do Banco. Por favor, verifique!"));
        if (branco(agencia) && branco(ipef))
            recusa(QStringLiteral("É obrigatório informar a Agência. Por favor, verifique!"));
    }
    // An IPEF must come with a PIX key. So bank and agency pass with or without a key, while an
    // IPEF with no bank details passes only with one.
    if (!branco(ipef) && branco(pix))
        recusa(QStringLiteral(
            "Atenção! Quando o campo \"CNPJ da IPEF\" for informado é necessário informar o campo \"Chave "
            "PIX\"."));
    // The check digits are looked at only when an IPEF was given; a blank one is valid for a
    // payment through a bank.
    if (!branco(ipef) && !CNPJValido(ipef->AsString()))
        recusa(QStringLiteral("CNPJ Inválido. Por favor, verifique!"));
    TField* contrato = campoDe(DataSet, "VALOR_CONTRATO");
    // Null and zero get different messages. A new payment starts at 0, so leaving the field
    // untouched leads to the second message, and clearing it leads to this one.
    if (contrato->IsNull())
        recusa(QStringLiteral("É necessário informar o Valor Contrato. Por favor, verifique!"));
    if (contrato->AsFloat() <= 0)
        recusa(QStringLiteral("É necessário que o Valor Contrato seja Maior que Zero. Por favor, verifique!"));
}

void TF_MDFeDetalhe::Q_PagamentoFreteBeforeDelete(TDataSet* DataSet) {
    // Inside the deletion's transaction: the payment's components and instalments go first,
    // and a failure takes all three back.
    const QVariant id = campoDe(DataSet, "ID_MDFE_PAGAMENTO_FRETE")->Value();
    for (const char* tabela : {"KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE", "KEVRA_FIS.MDFE_PAGAMENTO_PRAZO"}) {
        auto q = NovaConsulta({QStringLiteral("delete from ") + QLatin1String(tabela) +
                               QStringLiteral(" where ID_MDFE_PAGAMENTO_FRETE = :ID_MDFE_PAGAMENTO_FRETE")});
        q->ParamByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE"))->SetValue(id);
        // An error here leaves the event by exception, so the payment itself is not deleted.
        q->ExecSQL();
    }
}
