#include "edoc/dialogs/U_eDocImpressaoDocumentos.h"

#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos = nullptr;

namespace {

// The freight letters of the CT-e of key 16 (normal or substitute CT-e) whose subcontractor is
// not one of the companies' own fleet, and the CT-e whose trip has fuelling orders.
QStringList sqlDocumentos() {
    return {
        QStringLiteral("select 0 ID_MODELO_DOCUMENTO, 'CA' TIPO, '' NOME_ARQUIVO, C.ID_CTE, C.SITUACAO,"),
        QStringLiteral("       C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 16)"),
        QStringLiteral("   and C.TIPO_CTE in (0, 3)"),
        QStringLiteral("   and exists (select 1 from KEVRA_FIS.CTE_CARTA_FRETE F where F.ID_CTE = C.ID_CTE)"),
        QStringLiteral("   and not exists (select 1 from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, KEVRA_FIS.CTE_VIAGEM V,"),
        QStringLiteral("                          KEVRA_VEN.TRANSPORTADORA T, KEVRA_FIS.EMPRESA EMP"),
        QStringLiteral("                    where VP.ID_CTE = C.ID_CTE and V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM"),
        QStringLiteral("                      and T.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE"),
        QStringLiteral("                      and KEVRA.SO_NUMERO(T.CGC) = KEVRA.SO_NUMERO(EMP.CGC))"),
        QStringLiteral("union all"),
        QStringLiteral("select 0 ID_MODELO_DOCUMENTO, 'AB' TIPO, '' NOME_ARQUIVO, C.ID_CTE, C.SITUACAO,"),
        QStringLiteral("       C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 16)"),
        QStringLiteral(
            "   and exists (select 1 from KEVRA_FIS.CTE_VIAGEM_PEDIDO VP, KEVRA_FIS.CTE_VIAGEM_ABASTECIMENTO A"),
        QStringLiteral("                where VP.ID_CTE = C.ID_CTE and A.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM)"),
        QStringLiteral(" order by 4, 2"),
    };
}

}  // namespace

TF_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos(TComponent* AOwner, std::function<void(bool)> imprimeCartaFrete,
                                                       std::function<void(bool)> previewAbastecimentoViagem)
    : TF_Print_Form5(AOwner), imprimeCartaFrete_(std::move(imprimeCartaFrete)),
      previewAbastecimentoViagem_(std::move(previewAbastecimentoViagem)) {
    Name = QStringLiteral("F_eDocImpressaoDocumentos");
    F_eDocImpressaoDocumentos = this;
    setCaption(QStringLiteral("Impressão de Documentos"));
    setBorderStyle(bsDialog);
    setClientSize(330, 170);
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
    ppQ_Reports = NovaConsulta(this, QStringLiteral("ppQ_Reports"), sqlDocumentos());
}

TF_eDocImpressaoDocumentos::~TF_eDocImpressaoDocumentos() {
    if (F_eDocImpressaoDocumentos == this)
        F_eDocImpressaoDocumentos = nullptr;
}

void TF_eDocImpressaoDocumentos::FormShow(TObject* Sender) {
    TF_Print_Form5::FormShow(Sender);
    ppQ_Reports->Close();
    ppQ_Reports->Open();
    for (TCheckBox* c : {chkContrato, chkDeclaracao, chkCartaFrete, chkAbastecimento}) {
        c->setEnabled(false);
        c->setChecked(false);
    }
    for (ppQ_Reports->First(); !ppQ_Reports->Eof(); ppQ_Reports->Next()) {
        const QString tipo = ppQ_Reports->FieldByName(QStringLiteral("TIPO"))->AsString();
        TCheckBox* caixa = tipo == QLatin1String("CA")                                  ? chkCartaFrete
                           : tipo == QLatin1String("AB") && previewAbastecimentoViagem_ ? chkAbastecimento
                                                                                        : nullptr;
        if (caixa) {
            caixa->setEnabled(true);
            caixa->setChecked(true);
        }
    }
}

void TF_eDocImpressaoDocumentos::B_VisualizaClick(TObject*) {
    executar(false);
}

void TF_eDocImpressaoDocumentos::B_ImprimeClick(TObject*) {
    executar(true);
}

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
            MessageDlg(QStringLiteral("O CT-e ") +
                           ppQ_Reports->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString() +
                           QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."),
                       mtWarning, mbOK);
            Abort();
        }
    if (chkCartaFrete->Checked() && imprimeCartaFrete_)
        imprimeCartaFrete_(imprimir);
    if (chkAbastecimento->Checked() && previewAbastecimentoViagem_)
        previewAbastecimentoViagem_(imprimir);
    Application->MessageBox(QStringLiteral("Processo Concluído!"), QStringLiteral(".:: Aviso ::."), MB_ICONINFORMATION);
}
