// What the CT-e pages show besides the DACTE: the conference report of the CT-e that are not yet
// valid documents (key 5, or key 25 for the paper ones), and the manifests of a romaneio or a trip,
// which the manifest page lists instead of the handed-over ones.

#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "framework/FormParts.h"
#include "framework/RelatorioItens.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "shared/U_KEVRA.h"

using relatorio::novo;

namespace {

QStringList sqlDacteConferencia() {
    return {
        QStringLiteral("select C.ID_CTE, C.SERIE, C.NUMERO_DOCUMENTO, C.DATA_EMISSAO, C.CHAVE_ACESSO,"),
        QStringLiteral("       C.EMITENTE_RAZAO_SOCIAL, C.REMETENTE_RAZAO_SOCIAL, C.DESTINATARIO_RAZAO_SOCIAL,"),
        QStringLiteral("       C.TOMADOR_RAZAO_SOCIAL, C.PRODUTO_PREDOMINANTE, C.CFOP, C.NATUREZA_OPERACAO,"),
        QStringLiteral("       C.ICMS_BASE_CALCULO, C.ICMS_ALIQUOTA, C.ICMS_REDUCAO_BASE ICMS_ALIQUOTA_REDUCAO,"),
        QStringLiteral(
            "       C.ICMS_VALOR, C.VALOR_TOTAL_CARGA, C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_PREST_SERVICO_TOTAL,"),
        QStringLiteral(
            "       C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_PRESTACAO_SERV_RECEBER, 0 CTESUB_VALOR_DOCUMENTO,"),
        QStringLiteral("       SUBSTR(KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO(C.SITUACAO), 1, 100) DESCRICAO_SITUACAO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K"),
        QStringLiteral("                     where K.CHAVE = DECODE(:manual, 1, 25, 5))"),
        QStringLiteral(" order by C.NUMERO_DOCUMENTO"),
    };
}

// A romaneio's manifests (romaneio 0: none) and those that carry a CT-e of the trip.
// The released manifests of a load (of its master load when it has one) or of a trip.
const char* const kRomaneioOuViagem =
    " where m.SITUACAO_FECHAMENTO = 'F'"
    "   and ((:sequencial_romaneio <> 0 and m.SEQUENCIAL_ROMANEIO = NVL((select r.SEQUENCIAL_ROMANEIO_MESTRE"
    "          from kevra_ven.romaneio r where r.SEQUENCIAL_ROMANEIO = :sequencial_romaneio), :sequencial_romaneio))"
    "    or m.ID_MDFE in (select d.ID_MDFE from kevra_fis.mdfe_documento d, kevra_fis.cte_viagem_pedido vp"
    "                      where vp.ID_CTE = d.ID_CTE and vp.ID_CTE_VIAGEM = :id_cte_viagem))";

}  // namespace

void criarConferenciaCTe(TF_eDocCentro* form, TPaginaCTe* p) {
    p->Q_DacteConferencia = NovaConsulta(form, QStringLiteral("Q_DacteConferencia"), sqlDacteConferencia());
    p->Q_DacteConferencia->AfterOpen = [](TDataSet* d) {
        for (const char* campo :
             {"ICMS_BASE_CALCULO", "ICMS_ALIQUOTA", "ICMS_ALIQUOTA_REDUCAO", "ICMS_VALOR", "VALOR_TOTAL_CARGA",
              "CTESUB_VALOR_DOCUMENTO", "VALOR_PRESTACAO_SERV_RECEBER", "VALOR_PREST_SERVICO_TOTAL"})
            if (TField* f = d->FindField(QString::fromLatin1(campo)))
                f->DisplayFormat = QStringLiteral("#,0.00");
    };
    p->DS_DacteConferencia = framework::fonte(form, QStringLiteral("DS_DacteConferencia"), p->Q_DacteConferencia);
    p->ppDBDacteConferencia = new TppDBPipeline(form);
    p->ppDBDacteConferencia->Name = QStringLiteral("ppDBDacteConferencia");
    p->ppDBDacteConferencia->DataSource = p->DS_DacteConferencia;
    p->ppDBDacteConferencia->OpenDataSource = false;
    auto* r = new TppReport(form);
    p->DacteConferencia = r;
    r->Name = QStringLiteral("DacteConferencia");
    r->Title = QStringLiteral("DACTE - Documento para Conferência");
    r->SetPaper(report::PaperSize::A4);
    r->DataPipeline = p->ppDBDacteConferencia;
    auto* cabecalho = new TppHeaderBand(r);
    cabecalho->Name = QStringLiteral("ppHeaderBand1");
    cabecalho->Height = 14;
    auto* titulo = novo<TppLabel>(form, cabecalho, "ppLabelTitulo", 0, 0, 190, 7);
    titulo->Caption = QStringLiteral("DACTE - Documento sem valor fiscal, somente para Conferência");
    titulo->Font.setPointSize(11);
    titulo->Font.setBold(true);
    titulo->Alignment = Qt::AlignHCenter;
    auto* detalhe = new TppDetailBand(r);
    detalhe->Name = QStringLiteral("ppDetailBand6");
    detalhe->Height = 44;
    struct Campo {
        const char* rotulo;
        const char* campo;
        double left, top, width;
    };
    const Campo campos[] = {
        {"CT-e", "NUMERO_DOCUMENTO", 0, 0, 30},
        {"Série", "SERIE", 45, 0, 15},
        {"Emissão", "DATA_EMISSAO", 75, 0, 40},
        {"Situação", "DESCRICAO_SITUACAO", 130, 0, 60},
        {"Chave", "CHAVE_ACESSO", 0, 6, 120},
        {"Emitente", "EMITENTE_RAZAO_SOCIAL", 0, 12, 95},
        {"Tomador", "TOMADOR_RAZAO_SOCIAL", 95, 12, 95},
        {"Remetente", "REMETENTE_RAZAO_SOCIAL", 0, 18, 95},
        {"Destinatário", "DESTINATARIO_RAZAO_SOCIAL", 95, 18, 95},
        {"Produto", "PRODUTO_PREDOMINANTE", 0, 24, 95},
        {"Valor Carga", "VALOR_TOTAL_CARGA", 95, 24, 45},
        {"Valor Serviço", "VALOR_PREST_SERVICO_TOTAL", 145, 24, 45},
        {"Base ICMS", "ICMS_BASE_CALCULO", 0, 30, 45},
        {"Alíquota", "ICMS_ALIQUOTA", 50, 30, 30},
        {"Valor ICMS", "ICMS_VALOR", 95, 30, 45},
    };
    int n = 0;
    for (const Campo& c : campos) {
        ++n;
        auto* l = novo<TppLabel>(form, detalhe, "", c.left, c.top, 22, 3);
        l->Name = QStringLiteral("ppLabelDacte%1").arg(n);
        l->Caption = QString::fromUtf8(c.rotulo);
        l->Font.setPointSize(6);
        auto* t = novo<TppDBText>(form, detalhe, "", c.left, c.top + 2.5, c.width, 3.5);
        t->Name = QStringLiteral("ppDBTextDacte%1").arg(n);
        t->DataPipeline = p->ppDBDacteConferencia;
        t->DataField = QString::fromLatin1(c.campo);
        t->Font.setPointSize(8);
    }
    novo<TppLine>(form, detalhe, "ppLineDacte", 0, 42, 190, 1);

    p->Q_VerificaFatVia_MDFe = NovaConsulta(
        form, QStringLiteral("Q_VerificaFatVia_MDFe"),
        {QStringLiteral("select m.ID_MDFE from kevra_fis.mdfe m"), QString::fromLatin1(kRomaneioOuViagem)});
    // The manifest list's own columns, over the romaneio's or the trip's manifests.
    QStringList sql;
    for (const QString& linha : form->paginaMDFe->Q_MDFe->SQL) {
        sql << linha;
        if (linha.trimmed().startsWith(QLatin1String("from kevra_fis.v_mdfe"), Qt::CaseInsensitive))
            break;
    }
    sql << QString::fromLatin1(kRomaneioOuViagem) << QStringLiteral(" order by m.NUMERO_MDFE");
    p->Q_MDFeRomaneioViagem = NovaConsulta(form, QStringLiteral("Q_MDFeRomaneioViagem"), sql);
}
