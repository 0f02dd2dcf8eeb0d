/*
 * Builds and previews a report of the settings that differ from the homologated ones for one
 * title, account and collection species. The constructor creates the query and the whole layout in
 * code, linked as query, data source, pipeline and report. The caller fills the three key fields
 * and then calls Pr_ImprimeDivergenciaHomologacao, which opens the query, fills the captions that
 * change per run and runs the preview. The logo is loaded late, from the report's BeforePrint
 * event.
 */
#include "billing/forms/U_Rel_DivergenciaHomologacao.h"

#include <memory>

#include <QPixmap>

#include "framework/RelatorioItens.h"
#include "framework/U_Preview.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"
#include "shared/U_KEVRA.h"

TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao = nullptr;

TF_Rel_DivergenciaHomologacao::TF_Rel_DivergenciaHomologacao(TComponent* owner) : TFilter(owner) {
    using relatorio::novo;
    Name = QStringLiteral("F_Rel_DivergenciaHomologacao");
    F_Rel_DivergenciaHomologacao = this;
    Q_DivergenciaHomologacaoBoleto = new TQuery(this);
    Q_DivergenciaHomologacaoBoleto->Name = QStringLiteral("Q_DivergenciaHomologacaoBoleto");
    Q_DivergenciaHomologacaoBoleto->DatabaseName = QStringLiteral("Data_Base");
    // The joins are inner ones, so a divergence row whose account, title, company, species, agency
    // or bank is not found drops out of the report. The aliases are the names the header and
    // detail items bind to below, so rename them in both places. Company code 3 comes out as
    // "(03)" followed by its name.
    Q_DivergenciaHomologacaoBoleto->SQL = {
        QStringLiteral("SELECT D.SEQUENCIAL_CONTA_CORRENTE,"),
        QStringLiteral("       E.ID_ESPECIE_COBRANCA || ' - ' || E.DESCRICAO ESPECIE_COBRANCA_DESCRICAO,"),
        QStringLiteral("       D.SEQUENCIAL_TITULO_RECEBER,"),
        QStringLiteral("       '(' || LPAD(T.CODIGO_EMPRESA, 2, '0') || ')' || EM.RAZAO_SOCIAL RAZAO_SOCIAL,"),
        QStringLiteral("       T.CODIGO_BANCO || ' - ' || B.NOME BANCO_DESCRICAO,"),
        QStringLiteral("       A.CODIGO_AGENCIA || ' - ' || A.NOME AGENCIA_DESCRICAO,"),
        QStringLiteral("       C.CONTA_CORRENTE || '-' || C.DIGITO_CONTA_CORRENTE || ' - ' || C.NOME CONTA_DESCRICAO,"),
        QStringLiteral("       D.CAMPO_ALTERADO, D.VALOR_ANTIGO, D.VALOR_NOVO"),
        QStringLiteral("  FROM KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO D"),
        QStringLiteral(
            "  JOIN KEVRA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = D.SEQUENCIAL_CONTA_CORRENTE"),
        QStringLiteral(
            "  JOIN KEVRA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = D.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral("  JOIN KEVRA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA"),
        QStringLiteral("  JOIN KEVRA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = D.ID_ESPECIE_COBRANCA"),
        QStringLiteral("  JOIN KEVRA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA"),
        QStringLiteral("  JOIN KEVRA_FIN.BANCO B ON B.CODIGO_BANCO = A.CODIGO_BANCO"),
        QStringLiteral(" WHERE D.SEQUENCIAL_CONTA_CORRENTE = :CONTA AND D.ID_ESPECIE_COBRANCA = :ESPECIE"),
        QStringLiteral("   AND D.SEQUENCIAL_TITULO_RECEBER = :TITULO"),
        QStringLiteral(" ORDER BY D.CAMPO_ALTERADO")};
    DS_DivergenciaHomologacaoBoleto = new TDataSource(this);
    DS_DivergenciaHomologacaoBoleto->SetDataSet(Q_DivergenciaHomologacaoBoleto);
    ppDB_DivergenciaHomologacao = new TppDBPipeline(this);
    ppDB_DivergenciaHomologacao->Name = QStringLiteral("ppDB_DivergenciaHomologacao");
    ppDB_DivergenciaHomologacao->DataSource = DS_DivergenciaHomologacaoBoleto;

    auto* r = ppR_DivergenciaHomologacao = new TppReport(this);
    r->Name = QStringLiteral("ppR_DivergenciaHomologacao");
    r->SetPaper(report::PaperSize::Letter);
    r->LeftMargin = r->RightMargin = r->TopMargin = r->BottomMargin = 6.35;
    // Sets where the report takes its rows from; the text items get the same pipeline one by one,
    // since each is bound to its own column.
    r->DataPipeline = ppDB_DivergenciaHomologacao;
    r->BeforePrint = [this](report::Report* s) { ppR_DivergenciaHomologacaoBeforePrint(s); };
    // Read after paper and margins are set. The positions below are computed from it once, so
    // changing the paper or margins later would not move items already placed.
    const double largura = r->BandWidth();

    auto* cabecalho = new TppHeaderBand(r);
    cabecalho->Name = QStringLiteral("ppHeaderBand1");
    cabecalho->Height = 48;
    ppLogoEmpresa = novo<TppImage>(r, cabecalho, "ppLogoEmpresa", 0, 0, 40, 15);
    ppLogoEmpresa->Stretch = true;
    ppLogoEmpresa->Proportional = true;
    ppLbl_TituRelatorio = novo<TppLabel>(r, cabecalho, "ppLbl_TituRelatorio", largura - 110, 2, 110, 6);
    ppLbl_TituRelatorio->Alignment = Qt::AlignRight;
    ppLbl_TituRelatorio->Font.setBold(true);
    ppLbl_TituRelatorio->Font.setPointSize(11);
    // Caption and column pairs for the header. Account, species and title are fixed by the query's
    // WHERE, so these values are the same on each row and can be printed once per page.
    const struct {
        const char* rotulo;
        const char* campo;
    } linhas[] = {{"Empresa:", "RAZAO_SOCIAL"},
                  {"Banco:", "BANCO_DESCRICAO"},
                  {"Agência:", "AGENCIA_DESCRICAO"},
                  {"Conta Corrente:", "CONTA_DESCRICAO"},
                  {"Espécie Cobrança:", "ESPECIE_COBRANCA_DESCRICAO"}};
    // The five lines start at 17, 21.5, 26, 30.5 and 35, each 4 high, so the last ends at 39 and
    // leaves room for the column titles at 42. A further line would start at 39.5 and overlap
    // them.
    double topo = 17;
    for (const auto& l : linhas) {
        auto* rot = novo<TppLabel>(r, cabecalho, "", 0, topo, 28, 4);
        // Captions contain accented letters and are decoded as UTF-8; the column names are plain
        // ASCII, so Latin-1 is enough for them.
        rot->Caption = QString::fromUtf8(l.rotulo);
        rot->Font.setItalic(true);
        rot->Font.setPointSize(7);
        auto* val = novo<TppDBText>(r, cabecalho, "", 29, topo, largura - 29, 4);
        val->DataPipeline = ppDB_DivergenciaHomologacao;
        val->DataField = QString::fromLatin1(l.campo);
        val->Font.setItalic(true);
        val->Font.setPointSize(7);
        topo += 4.5;
    }
    // The first column is fixed at 60 and the two value columns share the rest, with a gap of 1
    // between neighbours. For a width of 202 each value column gets 70: the old value runs from 61
    // to 131 and the new one from 132 to 202. The detail band reuses these positions.
    const struct {
        const char* titulo;
        double left, width;
    } colunas[] = {{"Campo Alterado", 0, 60},
                   {"Valor Antigo", 61, (largura - 62) / 2},
                   {"Valor Novo", 62 + (largura - 62) / 2, (largura - 62) / 2}};
    for (const auto& c : colunas) {
        auto* t = novo<TppLabel>(r, cabecalho, "", c.left, 42, c.width, 4);
        t->Caption = QString::fromUtf8(c.titulo);
        t->Font.setBold(true);
        t->Font.setPointSize(7);
    }
    novo<TppLine>(r, cabecalho, "ppLine1", 0, 46.5, largura, 1);

    auto* detalhe = new TppDetailBand(r);
    detalhe->Name = QStringLiteral("ppDetailBand1");
    detalhe->Height = 5;
    detalhe->AutoStretch = true;
    // Matched by index with colunas, so both lists must keep the same order and length.
    const char* campos[] = {"CAMPO_ALTERADO", "VALOR_ANTIGO", "VALOR_NOVO"};
    for (int i = 0; i < 3; ++i) {
        auto* f = novo<TppDBMemo>(r, detalhe, "", colunas[i].left, 0.5, colunas[i].width, 4);
        f->DataPipeline = ppDB_DivergenciaHomologacao;
        f->DataField = QString::fromLatin1(campos[i]);
        f->Font.setPointSize(7);
        // Only the old and new values grow with long text; the field name keeps its height. The
        // band has AutoStretch set too, so that it can follow the taller memo.
        f->AutoStretch = i > 0;
    }

    auto* rodape = new TppFooterBand(r);
    rodape->Name = QStringLiteral("ppFooterBand1");
    rodape->Height = 8;
    novo<TppLabel>(r, rodape, "ppLabelSistema", 0, 2, 40, 4)->Caption = QStringLiteral("QUORVIDA Software");
    novo<TppLabel>(r, rodape, "ppLabelUsuario", 45, 2, 14, 4)->Caption = QStringLiteral("Usuário:");
    // Left without a caption here; the user name is filled in at each print, as is the report
    // title.
    ppabl_USUARIO = novo<TppLabel>(r, rodape, "ppabl_USUARIO", 60, 2, 40, 4);
    novo<TppLabel>(r, rodape, "ppLabelEmissao", 105, 2, 15, 4)->Caption = QStringLiteral("Emissão:");
    auto* emissao = novo<TppSystemVariable>(r, rodape, "ppSystemVariable1", 121, 2, 30, 4);
    emissao->Kind = report::SysDataKind::DateTime;
    emissao->DisplayFormat = QStringLiteral("dd/mm/yyyy h:nn");
    auto* pagina = novo<TppSystemVariable>(r, rodape, "ppSystemVariable2", largura - 30, 2, 30, 4);
    pagina->Kind = report::SysDataKind::PageNofM;
}

// Closes the query first so that it runs again with the current keys. The three key fields must be
// set before this call, as they start at 0.
void TF_Rel_DivergenciaHomologacao::AbrirDivergencias() {
    Q_DivergenciaHomologacaoBoleto->Close();
    Q_DivergenciaHomologacaoBoleto->ParamByName(QStringLiteral("CONTA"))->SetAsFloat(SequencialContaCorrente);
    Q_DivergenciaHomologacaoBoleto->ParamByName(QStringLiteral("ESPECIE"))->SetAsFloat(IdEspecieCobranca);
    Q_DivergenciaHomologacaoBoleto->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(SequencialTitulo);
    Q_DivergenciaHomologacaoBoleto->Open();
}

void TF_Rel_DivergenciaHomologacao::ppR_DivergenciaHomologacaoBeforePrint(report::Report*) {
    // Tag serves as a "logo already tried" mark. It is set before the attempt, so a failed or
    // missing logo is not tried again for this form and the report prints without it.
    if (ppLogoEmpresa->Visible && ppLogoEmpresa->Tag == 0) {
        ppLogoEmpresa->Tag = 1;
        try {
            // The pixmap is owned here and released at the end of the block; the report keeps the
            // converted image.
            std::unique_ptr<QPixmap> logo(LogotipoEmpresa());
            if (logo)
                ppLogoEmpresa->Image = logo->toImage();
        } catch (...) {
        }
    }
}

// Precondition: the account, species and title fields hold the check to show. The rows and
// captions are prepared before the preview starts.
void TF_Rel_DivergenciaHomologacao::Pr_ImprimeDivergenciaHomologacao() {
    AbrirDivergencias();
    ppabl_USUARIO->Caption = UsuarioBanco();
    ppLbl_TituRelatorio->Caption = QStringLiteral("Divergências Homologação Boleto");
    ppR_DivergenciaHomologacao->DeviceType = QStringLiteral("Screen");
    F_Preview = new TF_Preview(this);
    // Execute may throw; the preview is then freed, its global pointer reset and the query closed
    // before the exception goes on, the same cleanup as on the normal path below.
    try {
        F_Preview->Execute(ppR_DivergenciaHomologacao);
    } catch (...) {
        F_Preview->Free();
        F_Preview = nullptr;
        Q_DivergenciaHomologacaoBoleto->Close();
        throw;
    }
    F_Preview->Free();
    F_Preview = nullptr;
    Q_DivergenciaHomologacaoBoleto->Close();
}
