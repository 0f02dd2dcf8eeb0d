/*
 * Runs the red banner and the timer that watch NF-e issued in contingency and not yet authorised.
 * The constructor builds both on the form and passes clicks and ticks to the form's own handlers.
 * One method starts or stops the timer, the other recounts the notes and shows or hides the
 * banner; both depend on the company's parameters in the form's Q_Parametros, which they have the
 * form open when it is closed.
 */
#include "edoc/common/U_eDocAvisoContingencia.h"

#include "framework/FormParts.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTimer.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/records/EdocRegistros.h"
#include "shared/U_KEVRA.h"

using framework::botao;
using framework::painel;
using framework::rotulo;

TAvisoContingencia::TAvisoContingencia(TF_eDocCentro* centro) : f(centro) {
    pnlAlerta = painel(f, f, QStringLiteral("pnlAlerta"), alTop, 30);
    pnlDocumentoContingencia = painel(f, pnlAlerta, QStringLiteral("pnlDocumentoContingencia"), alClient, 30);
    Shape1 = painel(f, pnlDocumentoContingencia, QStringLiteral("Shape1"), alClient, 30);
    Shape1->setColor(clRed);
    lblTextoDocumentosPendentes =
        rotulo(f, Shape1, QStringLiteral("lblTextoDocumentosPendentes"),
               QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)"), 8, 7, 600, 16);
    lblTextoDocumentosPendentes->setFontColor(clWhite);
    lblTextoDocumentosPendentes->setFontBold(true);
    btnContingencia =
        botao(f, pnlAlerta, QStringLiteral("btnContingencia"), QStringLiteral("Transmitir"), 900, 2, 90, 40);
    btnContingencia->setHeight(26);
    btnContingencia->setHint(QStringLiteral("Visualizar e Transmitir Documentos EPEC não Autorizados"));
    // The lambda captures the form, not this object, so the click needs only the form to be alive.
    btnContingencia->OnClick = [form = f](TObject* s) { form->btnContingenciaClick(s); };

    TimerStandBy = new TTimer(f);
    TimerStandBy->Name = QStringLiteral("TimerStandBy");
    TimerStandBy->setInterval(60000);
    // Stays off until HabilitarControleContingenciaEPEC has set the configured interval.
    TimerStandBy->setEnabled(false);
    TimerStandBy->OnTimer = [form = f](TObject* s) { form->TimerStandByTimer(s); };
}

void TAvisoContingencia::HabilitarControleContingenciaEPEC(bool Habilitar) {
    TQuery* parametros = f->Q_Parametros;
    if (!parametros->Active())
        f->abrirParametrosEmpresa();
    // IsEmpty is tested first so that no field is read without a row; a company without parameters
    // counts as having the control off.
    const bool ativo =
        !parametros->IsEmpty() && parametros->FieldByName(QStringLiteral("ATIVA_CONTROLE_EPEC"))->AsInteger() == 1;
    if (!ativo) {
        TimerStandBy->setEnabled(false);
        return;
    }
    const int intervalo = parametros->FieldByName(QStringLiteral("CONTROLE_EPEC_INTERVALO"))->AsInteger();
    // Zero minutes means not configured: the timer stops, the user is warned and Abort raises
    // EAbort, so the caller's next steps are skipped too unless it catches that.
    if (intervalo == 0) {
        TimerStandBy->setEnabled(false);
        MessageDlg(
            QStringLiteral("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. "
                           "Por favor Verique!"),
            mtWarning, mbOK);
        Abort();
    }
    // The parameter is in minutes and the timer in milliseconds: 5 gives 300000.
    TimerStandBy->setInterval(intervalo * 60000);
    TimerStandBy->setEnabled(Habilitar);
}

void TAvisoContingencia::TrataIndicadoresContingencia(const TFormaEmissao& forma) {
    TQuery* parametros = f->Q_Parametros;
    if (!parametros->Active())
        f->abrirParametrosEmpresa();
    // For another emission form, or with the control off, the banner is left as it was.
    if (forma.codigo != 1 || parametros->IsEmpty() ||
        parametros->FieldByName(QStringLiteral("ATIVA_CONTROLE_EPEC"))->AsInteger() != 1)
        return;
    int quantidade = 0;
    // The banner follows the count also when the count fails: it is hidden, and the failure
    // reaches the caller.
    struct Banner {
        TAvisoContingencia* aviso;
        // A reference, so the destructor sees the count as it stands on leaving the function: 3
        // shows the banner with 3 in its caption, 0 hides it. A copy would stay at the initial 0.
        const int& quantidade;
        ~Banner() {
            aviso->lblTextoDocumentosPendentes->setCaption(
                QStringLiteral("Documentos em Contingência não Autorizados: %1 (Transmitir)").arg(quantidade));
            aviso->pnlAlerta->setVisible(quantidade > 0);
            aviso->pnlAlerta->setEnabled(quantidade > 0);
        }
    } banner{this, quantidade};
    // Characters 21 and 22 of the access key are the document model, after 2 for the state, 4 for
    // year and month and 14 for the CNPJ.
    auto q = NovaConsulta({QStringLiteral("select count(*) QTDE"), QStringLiteral("  from kevra_nfe.nota_fiscal n"),
                           QStringLiteral(" where n.CHAVE_ACESSO is not null"),
                           QStringLiteral("   and substr(n.CHAVE_ACESSO, 21, 2) = '55'"),
                           QStringLiteral("   and n.SITUACAO = 'P'"), QStringLiteral("   and n.FORMA_EMISSAO = '4'"),
                           QStringLiteral("   and n.CODIGO_EMPRESA = :codigo_empresa")});
    q->ParamByName(QStringLiteral("codigo_empresa"))
        ->SetValue(parametros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
    q->Open();
    quantidade = q->Fields().first()->AsInteger();
}
