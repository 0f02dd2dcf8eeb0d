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

using framework::botao;
using framework::grupo;
using framework::painel;
using framework::rotulo;

TF_eDocContingenciaEPEC* F_eDocContingenciaEPEC = nullptr;

TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(TComponent* owner, double codigoEmpresa,
                                                 std::function<void(TQuery*)> resolver, TRichEdit* progressoCentro)
    : TF_DetailGrid5(owner), codigoEmpresa_(codigoEmpresa), resolver_(std::move(resolver)),
      progressoCentro_(progressoCentro) {
    Name = QStringLiteral("F_eDocContingenciaEPEC");
    setCaption(QStringLiteral("Documentos em Contingência EPEC não Autorizados"));
    resize(1000, 600);

    // The notes of the centre's company in EPEC (emission form 4) still in processing, and the
    // ones this dialog processed (key 2), so a batch's outcome stays in sight.
    Q_Nota = NovaConsulta(
        this, QStringLiteral("Q_Nota"),
        {
            QStringLiteral("/*9038*/ select decode(nf.situacao, 'P', 1, 'D', 1, 'R', 1, 0) sel,"),
            QStringLiteral("       nvl(mod_nfe.codigo, '55') modelo, nf.serie, nf.numero_documento,"),
            QStringLiteral("       nf.id_entidade_dest, nf.nome_dest, nf.data_emissao, nf.valor_total,"),
            QStringLiteral("       nf.id_nota_fiscal, nf.chave_acesso, nf.situacao, nf.codigo_empresa,"),
            QStringLiteral("       nf.tipo_documento, nf.forma_emissao, nf.peso_bruto, nf.arquivo_nfe,"),
            QStringLiteral("       nf.numero_recibo,"),
            QStringLiteral("       substr(KEVRA_NFE.descricao_situacao(nf.situacao), 1, 100) situacao_nota,"),
            QStringLiteral("       'EPEC' modo, ent.codigo_entidade codigo_entidade_dest, ent.nome razao,"),
            // Errors are the notes a batch of this dialog sent that are still not
            // authorised; a note waiting for its first batch is not one.
            QStringLiteral("       (select count(*) from KEVRA_NFE.nota_fiscal x where x.forma_emissao = 4"),
            QStringLiteral("           and x.codigo_empresa = nf.codigo_empresa and x.situacao in ('P', 'R')"),
            QStringLiteral("           and x.id_nota_fiscal in (select numero from KEVRA.clausula_in where"),
            QStringLiteral("                chave = 2)) qtd_erros,"),
            QStringLiteral("       (select count(*) from KEVRA_NFE.nota_fiscal x where x.forma_emissao = 4"),
            QStringLiteral("           and x.codigo_empresa = nf.codigo_empresa and x.situacao = 'A'"),
            QStringLiteral("           and x.id_nota_fiscal in (select numero from KEVRA.clausula_in where"),
            QStringLiteral("                chave = 2)) qtd_autorizados"),
            QStringLiteral("  from KEVRA_NFE.nota_fiscal nf"),
            QStringLiteral("  left join KEVRA_FIS.modelo_documento_efd mod_nfe"),
            QStringLiteral("    on mod_nfe.id_modelo_documento_efd = nf.id_modelo_documento_efd"),
            QStringLiteral("  left join KEVRA_VEN.entidade ent on ent.id_entidade = nf.id_entidade_dest"),
            QStringLiteral(" where nf.forma_emissao = 4 and nf.codigo_empresa = :codigo_empresa"),
            QStringLiteral("   and (nf.situacao in ('P', 'R') or nf.id_nota_fiscal in"),
            QStringLiteral("        (select numero from KEVRA.clausula_in where chave = 2))"),
            QStringLiteral(" order by nf.numero_documento"),
        });
    Q_Nota->CachedUpdates = true;
    Q_Nota->AfterOpen = [this](TDataSet* d) { Q_NotaAfterOpen(d); };
    Q_Nota->AfterScroll = [this](TDataSet* d) { Q_NotaAfterScroll(d); };
    DS_Nota = framework::fonte(this, QStringLiteral("DS_Nota"), Q_Nota);

    B_Grava->setCaption(QStringLiteral("&Transmitir"));
    B_Grava->setHint(QStringLiteral("Transmitir NFe"));
    B_Novo->setVisible(false);
    B_Novo->setEnabled(false);
    B_Sair->setVisible(false);
    B_Sair->setEnabled(false);
    b_Resolver = framework::addButton(this, ToolBar1, QStringLiteral("b_Resolver"), QStringLiteral("&Resolver"),
                                      QStringLiteral("Resolver NFe"));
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
    cxGridNFeSEL->setCheckBox(QStringLiteral("1"), QStringLiteral("0"));
    cxGridNFeSEL->setWidth(24);
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"MODELO", "Mod.", 40},
                   {"SERIE", "Serie ", 40},
                   {"NUMERO_DOCUMENTO", "Documento", 70},
                   {"ID_NOTA_FISCAL", "Chave", 60},
                   {"MODO", "Modo ", 60},
                   {"SITUACAO_NOTA", "Situação", 110},
                   {"CODIGO_ENTIDADE_DEST", "Destinatário", 80},
                   {"NOME_DEST", "Razão Social", 220},
                   {"DATA_EMISSAO", "Emissão", 120},
                   {"VALOR_TOTAL", "Valor Total", 90},
                   {"CHAVE_ACESSO", "Chave de Acesso", 300}};
    for (const auto& c : colunas) {
        TcxGridDBColumn* col =
            cxGridNFeDBTableView1->CreateColumn(QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo));
        col->setWidth(c.largura);
        col->ReadOnly = true;
    }
    cxGridNFe->setActiveView(cxGridNFeDBTableView1);
}

void TF_eDocContingenciaEPEC::FormCreate(TObject* Sender) {
    TF_DetailGrid5::FormCreate(Sender);
    vEnviandoSefaz = false;
    qtdEnvio = 0;
    LimpaClausulaIn(2);
}

void TF_eDocContingenciaEPEC::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    b_localizaClick(Sender);
}

void TF_eDocContingenciaEPEC::b_localizaClick(TObject*) {
    Q_Nota->Close();
    Q_Nota->ParamByName(QStringLiteral("codigo_empresa"))->SetAsFloat(codigoEmpresa_);
    Q_Nota->Open();
}

void TF_eDocContingenciaEPEC::Q_NotaAfterOpen(TDataSet*) {
    const int total = Q_Nota->RecordCount();
    lblTransmQTD->setCaption(QString::number(qtdEnvio) + QStringLiteral(" / ") + QString::number(total));
    if (Q_Nota->IsEmpty()) {
        lblAutorizadosQTD->setCaption(QStringLiteral("0"));
        lblErrosQTD->setCaption(QStringLiteral("0"));
        return;
    }
    lblAutorizadosQTD->setCaption(Q_Nota->FieldByName(QStringLiteral("QTD_AUTORIZADOS"))->AsString());
    lblErrosQTD->setCaption(Q_Nota->FieldByName(QStringLiteral("QTD_ERROS"))->AsString());
}

void TF_eDocContingenciaEPEC::Q_NotaAfterScroll(TDataSet*) {
    const int total = Q_Nota->RecordCount();
    if (vEnviandoSefaz && qtdEnvio < total)
        ++qtdEnvio;
    lblTransmQTD->setCaption(QString::number(qtdEnvio) + QStringLiteral(" / ") + QString::number(total));
}

void TF_eDocContingenciaEPEC::marcar(const std::function<int(int)>& valor) {
    if (!Q_Nota->Active())
        b_localizaClick(this);
    for (Q_Nota->First(); !Q_Nota->Eof(); Q_Nota->Next()) {
        Q_Nota->Edit();
        TField* sel = Q_Nota->FieldByName(QStringLiteral("SEL"));
        sel->SetAsInteger(valor(sel->AsInteger()));
        Q_Nota->Post();
    }
    Q_Nota->First();
}

void TF_eDocContingenciaEPEC::b_SelecionarTodosClick(TObject*) {
    marcar([](int) { return 1; });
}

void TF_eDocContingenciaEPEC::b_DesmarcarTodosClick(TObject*) {
    marcar([](int) { return 0; });
}

void TF_eDocContingenciaEPEC::b_InverterSelecaoClick(TObject*) {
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

void TF_eDocContingenciaEPEC::regerarNota(double id_nota_fiscal) {
    try {
        auto q = NovaConsulta({
            QStringLiteral("begin"),
            QStringLiteral("  KEVRA.pkg_rpl.enable_replication_mode;"),
            QStringLiteral("  KEVRA_NFE.pkg_nota_fiscal.gerar_nfe(:p_id_nota_fiscal, 1);"),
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
        throw;
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
}

void TF_eDocContingenciaEPEC::processar(bool regerar) {
    B_Grava->setEnabled(false);
    b_Resolver->setEnabled(false);
    vEnviandoSefaz = true;
    struct Fim {
        TF_eDocContingenciaEPEC* f;
        ~Fim() {
            f->B_Grava->setEnabled(true);
            f->b_Resolver->setEnabled(true);
            f->vEnviandoSefaz = false;
        }
    } fim{this};
    if (!Q_Nota->Active())
        b_localizaClick(this);
    LimpaClausulaIn(1);
    LimpaClausulaIn(10);
    for (Q_Nota->First(); !Q_Nota->Eof(); Q_Nota->Next()) {
        if (Q_Nota->FieldByName(QStringLiteral("SEL"))->AsInteger() != 1)
            continue;
        const double id = Q_Nota->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
        if (regerar)
            regerarNota(id);
        InsereClausulaIn(1, id);
        InsereClausulaIn(2, id);
    }
    qtdEnvio = 0;
    RichProgresso->Clear();
    progresso(QStringLiteral("Aguarde o processamento em vermelho"), clRed);
    // The centre resolves the ticked notes (key 1), from the first of them.
    auto marcadas = NovaConsulta({
        QStringLiteral("select id_nota_fiscal, chave_acesso, situacao, numero_recibo, forma_emissao, arquivo_nfe,"),
        QStringLiteral("       numero_documento from KEVRA_NFE.nota_fiscal"),
        QStringLiteral(" where id_nota_fiscal in (select numero from KEVRA.clausula_in where chave = 1)"),
        QStringLiteral(" order by numero_documento"),
    });
    marcadas->Open();
    if (resolver_)
        resolver_(marcadas.get());
    RichProgresso->Clear();
    if (progressoCentro_)
        for (int i = 0; i < progressoCentro_->Lines().size(); ++i)
            RichProgresso->AddLine(progressoCentro_->Lines().at(i), progressoCentro_->LineColor(i));
    progresso(QStringLiteral("Processo Concluído"), clBlack);
    b_localizaClick(this);
}
