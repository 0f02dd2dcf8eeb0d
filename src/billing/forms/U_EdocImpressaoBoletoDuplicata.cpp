// The trade bill ("DUPLICATA DE VENDA MERCANTIL") of the slip form: one row per receivable title
// of the notes listed under KEVRA.CLAUSULA_IN key 8, printed twice on an A4 page ("1ª Via" and
// "2ª Via").

#include <algorithm>

#include "billing/forms/GeracaoBoleto.h"
#include "billing/forms/U_EdocImpressaoBoleto.h"

#include "framework/RelatorioItens.h"
#include "framework/U_Preview.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppDBPipeline.h"
#include "platform/report/TppReport.h"
#include "platform/vcl/TApplication.h"
#include "shared/U_KEVRA.h"

namespace {

// Titles linked to the note itself carry their own value; those linked through the note's order
// (a relationship without note) carry the note's total.
const QStringList kSqlDuplicata{
    QStringLiteral("SELECT EMP.RAZAO_SOCIAL EMPRESA,"),
    QStringLiteral("       EMP.ENDERECO || ' ' || EMP.NUMERO ENDERECO_EMPRESA,"),
    QStringLiteral("       EMP.BAIRRO BAIRRO_EMPRESA,"),
    QStringLiteral("       EMP.CIDADE || '-' || EMP.UF || '             ' || 'Fone ' || EMP.TELEFONE "
                   "CIDADE_FONE_EMPRESA,"),
    QStringLiteral("       'Insc. CNPJ: ' || EMP.CGC || '             ' || 'Insc. Est.: ' || EMP.INSCRICAO_ESTADUAL "
                   "CNPJ_INSC_EMPRESA,"),
    QStringLiteral("       N.NOTA_SAIDA NUMERO_FATURA, N.VALOR_TOTAL VALOR_FATURA,"),
    QStringLiteral("       T.NUMERO_TITULO NUMERO_DUPLICATA,"),
    QStringLiteral("       CASE WHEN R.SEQUENCIAL_NOTA_SAIDA IS NULL THEN N.VALOR_TOTAL ELSE T.VALOR END "
                   "VALOR_DUPLICATA,"),
    QStringLiteral("       T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.DESCONTO, T.DATA_DESCONTO,"),
    QStringLiteral("       C.RAZAO_SOCIAL SACADO, C.ENDERECO || ' ' || C.NUMERO ENDERECO, CID.DESCRICAO CIDADE, C.UF, "
                   "C.CEP,"),
    QStringLiteral("       KEVRA.FORMATA_CNPJ(C.CGC) CNPJ, C.INSCRICAO_ESTADUAL,"),
    QStringLiteral("       '**' || KEVRA.EXTENSO(CASE WHEN R.SEQUENCIAL_NOTA_SAIDA IS NULL THEN N.VALOR_TOTAL"),
    QStringLiteral("                                  ELSE T.VALOR END) || '**' VALOR_EXTENSO,"),
    QStringLiteral("       N.SEQUENCIAL_NOTA_SAIDA, EMP.LOGOTIPO,"),
    QStringLiteral("       'Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que "
                   "pagarei à ' ||"),
    QStringLiteral("       EMP.RAZAO_SOCIAL || '., ou à sua ordem na praça e vencimento acima indicados.' MENSAGEM,"),
    QStringLiteral("       T.SEQUENCIAL_TITULO_RECEBER"),
    QStringLiteral("  FROM KEVRA_MAT.NOTA_SAIDA N"),
    QStringLiteral("  JOIN KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R"),
    QStringLiteral("    ON R.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA"),
    QStringLiteral("    OR (R.SEQUENCIAL_NOTA_SAIDA IS NULL AND R.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO)"),
    QStringLiteral("  JOIN KEVRA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER"),
    QStringLiteral("  JOIN KEVRA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = T.CODIGO_EMPRESA"),
    QStringLiteral("  JOIN KEVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE"),
    QStringLiteral("  LEFT JOIN KEVRA_FIN.CIDADE CID ON CID.ID_CIDADE = C.ID_CIDADE"),
    QStringLiteral(" WHERE N.SEQUENCIAL_NOTA_SAIDA IN (SELECT CI.NUMERO FROM KEVRA.CLAUSULA_IN CI WHERE CI.CHAVE = 8)"),
    QStringLiteral("   AND T.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM KEVRA.EMPRESAS_PERMITIDAS EP)"),
    QStringLiteral(" ORDER BY C.RAZAO_SOCIAL, N.NOTA_SAIDA, T.DATA_VENCIMENTO")};

}  // namespace

// Builds the report in code instead of loading a layout. Q_Duplicata, DS_Duplicata and
// ppRpDuplicata must already exist, since only the pipeline and the controls are created here. It
// has to run once per form: a second call would add another pipeline and draw both copies again
// over the first ones.
void TF_eDocImpressaoBoleto::criarDuplicata() {
    using relatorio::novo;
    Q_Duplicata->SQL = kSqlDuplicata;
    ppBDEPpDuplicata = new TppDBPipeline(this);
    ppBDEPpDuplicata->Name = QStringLiteral("ppBDEPpDuplicata");
    ppBDEPpDuplicata->DataSource = DS_Duplicata;
    // The pipeline leaves opening the dataset to the caller, so ImprimirDuplicatas opens
    // Q_Duplicata itself, after the key 8 rows are in place.
    ppBDEPpDuplicata->OpenDataSource = false;

    TppReport* r = ppRpDuplicata;
    r->Name = QStringLiteral("ppRpDuplicata");
    r->Title = QStringLiteral("DUPLICATA DE VENDA MERCANTIL");
    r->SetPaper(report::PaperSize::A4);
    r->LeftMargin = r->RightMargin = r->TopMargin = r->BottomMargin = 6.35;
    r->DataPipeline = ppBDEPpDuplicata;
    r->DeviceType = QStringLiteral("Screen");
    // Read only after paper and margins are set, because they determine the usable width. On A4
    // that is 210 - 2 * 6.35 = 197.3 mm, and the right-hand columns below are placed relative to
    // it.
    const double largura = r->BandWidth();
    // Height of one copy: (297 - 12.7) / 2 = 142.15 mm. The paper height and the margin are
    // repeated here as literals, so a change to either setting above must be made here too.
    const double altura = (297 - 2 * 6.35) / 2;

    auto* detalhe = new TppDetailBand(r);
    detalhe->Name = QStringLiteral("ppDetailBand1");
    // Both copies share one detail band of 283.3 mm, 1 mm less than the 284.3 mm between the
    // margins. The band therefore fits on a page but leaves no room for another, which gives each
    // title its own page.
    detalhe->Height = 2 * altura - 1;

    int n = 0;
    // One counter serves all the prefixes, which keeps the names unique within the report: the
    // first copy starts with ppShape1, ppDBImage2, ppDBText3. Inserting a control shifts the
    // number of those created after it.
    const auto nome = [&n](const char* prefixo) { return QByteArray(prefixo).append(QByteArray::number(++n)); };
    const auto texto = [&](const QString& caption, double left, double top, double width, double size = 7,
                           bool negrito = false, Qt::Alignment alinhamento = Qt::AlignLeft) {
        // The height follows the font at half a millimetre per point, so a 7 point caption gets
        // 3.5 mm, enough for a single line.
        auto* l = novo<TppLabel>(r, detalhe, nome("ppLabel").constData(), left, top, width, size * 0.5);
        l->Caption = caption;
        l->Font.setPointSizeF(size);
        l->Font.setBold(negrito);
        l->Alignment = alinhamento;
        return l;
    };
    // Same placement rule as the captions, but bound to a column of kSqlDuplicata. The name in
    // `field` must match an alias of that query. The control is returned so that callers can
    // adjust font, alignment or wrapping.
    const auto campo = [&](const char* field, double left, double top, double width, double size = 8,
                           const QString& formato = QString(), Qt::Alignment alinhamento = Qt::AlignLeft) {
        auto* d = novo<TppDBText>(r, detalhe, nome("ppDBText").constData(), left, top, width, size * 0.5);
        d->DataPipeline = ppBDEPpDuplicata;
        d->DataField = QString::fromLatin1(field);
        d->Font.setPointSizeF(size);
        d->DisplayFormat = formato;
        d->Alignment = alinhamento;
        return d;
    };
    const auto caixa = [&](double left, double top, double width, double height) {
        auto* s = novo<TppShape>(r, detalhe, nome("ppShape").constData(), left, top, width, height);
        s->Kind = report::ShapeKind::Rectangle;
        return s;
    };
    // The comma asks for thousands grouping and the zeros force two decimals, so 1234.5 shows as
    // 1.234,50 under Brazilian separators and zero still prints as 0,00.
    const QString valor = QStringLiteral("#,0.00");
    const QString data = QStringLiteral("dd/mm/yyyy");

    // One copy of the bill from `y` down.
    const auto via = [&](double y, const QString& titulo) {
        // The frame is 6 mm shorter than the copy's share of the page: the first ends at 136.15
        // and the second begins at 142.15, leaving a gap between them.
        caixa(0, y, largura, altura - 6);
        auto* logo = novo<TppDBImage>(r, detalhe, nome("ppDBImage").constData(), 2, y + 2, 34, 18);
        logo->DataPipeline = ppBDEPpDuplicata;
        logo->DataField = QStringLiteral("LOGOTIPO");
        // Stretch and Proportional together fit a logo of any size into the 34 by 18 mm area
        // without distorting it.
        logo->Stretch = true;
        logo->Proportional = true;
        campo("EMPRESA", 40, y + 2, 110, 10)->Font.setBold(true);
        campo("ENDERECO_EMPRESA", 40, y + 8, 110);
        campo("BAIRRO_EMPRESA", 40, y + 12, 110);
        campo("CIDADE_FONE_EMPRESA", 40, y + 16, 110);
        campo("CNPJ_INSC_EMPRESA", 40, y + 20, 120);
        texto(titulo, largura - 40, y + 2, 38, 9, true, Qt::AlignRight);
        texto(QStringLiteral("Data de Emissão"), largura - 40, y + 9, 38, 7, false, Qt::AlignRight);
        campo("DATA_EMISSAO", largura - 40, y + 13, 38, 9, data, Qt::AlignRight);

        // Invoice, bill, due date and the bank's box.
        const double b = y + 27;
        // Four boxes sit edge to edge in this row, at 0, 60, 122 and 150. Widening one means
        // moving the left edge of those after it, together with their captions and fields.
        caixa(0, b, 60, 16);
        texto(QStringLiteral("F A T U R A"), 0, b + 1, 60, 8, true, Qt::AlignHCenter);
        texto(QStringLiteral("Valor R$"), 2, b + 6, 28);
        campo("VALOR_FATURA", 2, b + 10, 28, 9, valor, Qt::AlignRight);
        texto(QStringLiteral("Número"), 32, b + 6, 26);
        campo("NUMERO_FATURA", 32, b + 10, 26, 9);
        caixa(60, b, 62, 16);
        texto(QStringLiteral("D U P L I C A T A"), 60, b + 1, 62, 8, true, Qt::AlignHCenter);
        texto(QStringLiteral("N° Ordem"), 62, b + 6, 28);
        campo("NUMERO_DUPLICATA", 62, b + 10, 28, 9);
        texto(QStringLiteral("Valor R$"), 92, b + 6, 28);
        campo("VALOR_DUPLICATA", 92, b + 10, 28, 9, valor, Qt::AlignRight);
        caixa(122, b, 28, 16);
        texto(QStringLiteral("VENCIMENTO"), 122, b + 1, 28, 8, true, Qt::AlignHCenter);
        campo("DATA_VENCIMENTO", 122, b + 8, 28, 9, data, Qt::AlignHCenter);
        // The bank's box takes whatever width remains, 47.3 mm on a 197.3 mm band.
        caixa(150, b, largura - 150, 16);
        texto(QStringLiteral("Para uso da Instituição Financeira"), 151, b + 1, largura - 152, 6, false,
              Qt::AlignHCenter);

        const double d = b + 19;
        texto(QStringLiteral("Desconto de "), 2, d, 20);
        campo("DESCONTO", 22, d, 20, 8, QStringLiteral("#,0.00"));
        texto(QStringLiteral("até"), 44, d, 8);
        campo("DATA_DESCONTO", 52, d, 24, 8, data);

        // The payer.
        const double s = d + 6;
        caixa(0, s, largura, 32);
        const struct {
            const char* rotulo;
            const char* field;
            double left, top, width;
        } sacado[] = {{"Nome Sacado:", "SACADO", 2, 2, 150}, {"Endereço:", "ENDERECO", 2, 7, 150},
                      {"Município:", "CIDADE", 2, 12, 70},   {"Estado:", "UF", 100, 12, 12},
                      {"Cep:", "CEP", 140, 12, 30},          {"Praça Pagto.:", "CIDADE", 2, 17, 70},
                      {"Insc. CNPJ N°:", "CNPJ", 2, 22, 60}, {"Inscr. Est. N°:", "INSCRICAO_ESTADUAL", 100, 22, 50}};
        for (const auto& c : sacado) {
            // The captions hold accented letters and need UTF-8 decoding, whereas the column names
            // are plain ASCII.
            texto(QString::fromUtf8(c.rotulo), c.left, s + c.top, 22);
            // `width` is the value's.
            campo(c.field, c.left + 23, s + c.top, std::min(c.width, largura - c.left - 25));
        }

        const double e = s + 35;
        caixa(0, e, largura, 14);
        texto(QStringLiteral("VALOR POR"), 2, e + 2, 22, 8, true);
        texto(QStringLiteral("EXTENSO"), 2, e + 7, 22, 8, true);
        auto* extenso = campo("VALOR_EXTENSO", 26, e + 2, largura - 28, 8);
        extenso->WordWrap = true;
        // The default height of 4 mm holds one line only. Ten millimetres let a long amount in
        // words wrap while ending at e + 12, inside the 14 mm box.
        extenso->Height = 10;

        const double m = e + 17;
        auto* mensagem = campo("MENSAGEM", 2, m, largura - 4, 7);
        mensagem->WordWrap = true;
        // Wrapped text may run down to m + 8, which still clears the signature lines at m + 20.
        mensagem->Height = 8;
        const double a = m + 16;
        texto(QStringLiteral("Em ______/_______/_______"), 2, a, 60, 8);
        texto(QStringLiteral("Data do Aceite"), 2, a + 5, 60, 7, false, Qt::AlignHCenter);
        auto* assinatura = novo<TppLine>(r, detalhe, nome("ppLine").constData(), 70, a + 4, 60, 1);
        (void)assinatura;
        texto(QStringLiteral("Assinatura do Sacado"), 70, a + 5, 60, 7, false, Qt::AlignHCenter);
        novo<TppLine>(r, detalhe, nome("ppLine").constData(), 136, a + 4, largura - 138, 1);
        texto(QStringLiteral("Assinatura do emitente"), 136, a + 5, largura - 138, 7, false, Qt::AlignHCenter);
        campo("EMPRESA", 136, a + 9, largura - 138, 7)->Alignment = Qt::AlignHCenter;
    };
    via(0, QStringLiteral("1ª Via"));
    // Same data, shifted down by one copy height. It ends at 142.15 + 136.15 = 278.3 mm, within
    // the band's 283.3.
    via(altura, QStringLiteral("2ª Via"));
}

namespace boletos {

// Returns whether there was anything to print, so an empty list or notes without titles give false
// and no preview. `empresa` does not filter the bills: the query has no parameter for it and
// restricts companies through EMPRESAS_PERMITIDAS.
bool ImprimirDuplicatas(const QList<double>& notas, double empresa) {
    // Created outside the try block, so the handler below only runs once there is a form to
    // release.
    Application->CreateForm(F_eDocImpressaoBoleto);
    TF_eDocImpressaoBoleto* form = F_eDocImpressaoBoleto;
    try {
        form->Empresa = empresa;
        form->SetEnviaBoletoApenasSeNaoExistir(0);
        // Rows left under key 8 by an earlier run would bring their notes into this one.
        LimpaClausulaIn(8);
        for (double n : notas)
            InsereClausulaIn(8, n);
        // The list is read when the query opens, so the close and reopen must come after the
        // inserts.
        form->Q_Duplicata->Close();
        form->Q_Duplicata->Open();
        const bool temDuplicatas = !form->Q_Duplicata->IsEmpty();
        if (temDuplicatas) {
            form->ppRpDuplicata->DeviceType = QStringLiteral("Screen");
            // The query is closed and the form released right after this call, so the preview must
            // have finished with both by the time it returns.
            VisualizaRelatorio(*form->ppRpDuplicata, TF_Preview::ZoomInicial::PaginaInteira);
        }
        form->Q_Duplicata->Close();
        LimpaClausulaIn(8);
        form->Free();
        return temDuplicatas;
    } catch (...) {
        // Repeats the clean-up of the normal path, so that a failed run leaves neither key 8 rows
        // nor the form behind, then passes the original exception on to the caller.
        LimpaClausulaIn(8);
        form->Free();
        throw;
    }
}

}  // namespace boletos
