// The receipts of the NF-e pages ("Comprovantes"): the choice of receipts for the selected
// notes and the reports it runs.

#include <memory>

#include "edoc/common/U_eDocCentro.h"
#include "edoc/dialogs/U_RRelacaoCanhotoMotorista.h"
#include "edoc/dialogs/U_Rel_Expedicao.h"
#include "edoc/dialogs/U_eDoc_Impressao_Comprovantes.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

namespace {

QVariant valorDaNota(const char* sql, const QVariant& idNota) {
    auto q = NovaConsulta({QString::fromLatin1(sql)});
    q->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetValue(idNota);
    q->Open();
    return q->IsEmpty() ? QVariant() : q->FieldByName(QStringLiteral("V"))->Value();
}

QString dataCurta(TField* data) {
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), data->IsNull() ? Date() : data->AsDateTime());
}

}  // namespace

int TF_eDocCentro::geraDocumentoSemValidadeFiscal(const QVariant& idNotaFiscal) {
    return valorDaNota(
               "select nvl(cat.GERA_DOC_SEM_VALIDADE_FISCAL, 0) V from kevra_mat.nota_saida ns"
               "  join kevra_ven.categoria_pedido cat"
               "    on cat.SEQUENCIAL_CATEGORIA_PEDIDO = ns.SEQUENCIAL_CATEGORIA_PEDIDO"
               " where ns.ID_NOTA_FISCAL = :ID_NOTA_FISCAL",
               idNotaFiscal)
        .toInt();
}

void TF_eDocCentro::btnComprovanteClick(TObject* Sender) {
    TQuery* selecao = selecionarNFe();
    if (!selecao->Active() || selecao->IsEmpty()) {
        MessageDlg(QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"), mtWarning, mbOK);
        Abort();
    }
    // The romaneios of the selected notes go under key 12; a note neither authorised nor
    // cancelled, issued normally and of a category without documents of no fiscal value is refused.
    LimpaClausulaIn(12);
    QList<double> romaneios;
    QStringList recusadas;
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        const QVariant id = selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value();
        const QVariant romaneio = valorDaNota(
            "select SEQUENCIAL_ROMANEIO V from kevra_mat.nota_saida where ID_NOTA_FISCAL = :ID_NOTA_FISCAL", id);
        if (!romaneio.isNull() && !romaneios.contains(romaneio.toDouble())) {
            romaneios << romaneio.toDouble();
            InsereClausulaIn(12, romaneio);
        }
        const QString situacao = selecao->FieldByName(QStringLiteral("SITUACAO"))->AsString();
        if (situacao != QLatin1String("A") && situacao != QLatin1String("C") &&
            selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1 &&
            geraDocumentoSemValidadeFiscal(id) == 0)
            recusadas << selecao->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
    }
    if (!recusadas.isEmpty()) {
        // The choice is not offered while a note is refused: nothing is printed, and the
        // message says so.
        MessageDlg(QStringLiteral("Os Documentos ") + recusadas.join(QStringLiteral(", ")) +
                       QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou "
                                      "Denegados!\rNenhum comprovante foi impresso."),
                   mtWarning, mbOK);
        Abort();
    }
    LimpaClausulaIn(13);
    std::unique_ptr<TF_eDoc_Impressao_Comprovantes> escolha(new TF_eDoc_Impressao_Comprovantes(this));
    if (escolha->ShowModal() != mrOk)
        return;
    const bool visualiza = escolha->vVisualiza;
    selecao->First();
    const int empresa = selecao->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
    const QString dia = dataCurta(selecao->FieldByName(QStringLiteral("DATA_EMISSAO")));
    if (escolha->cbxComprovanteEntrega->Checked())
        imprimeComprovante(13, visualiza);
    if (escolha->cbxRelacaoCanhotos->Checked())
        imprimirRelacaoCanhotos(visualiza);
    if (escolha->cbxControleCanhoto->Checked())
        imprimirControleCanhotos(Sender, empresa, romaneios.isEmpty() ? 0 : int(romaneios.first()), dia, dia);
    if (escolha->cbxRomaneioExpedicao->Checked()) {
        // The loading list of the romaneios under key 12, for the note's company and day.
        std::unique_ptr<TF_Rel_Expedicao> lista(new TF_Rel_Expedicao(this));
        lista->carregaFShow(nullptr);
        lista->executaPesquisa(nullptr, empresa, dia, dia);
        lista->b_selecionaClick(nullptr);
        lista->B_Visualiza->Click();
    }
}

void TF_eDocCentro::imprimeComprovante(int, bool) {
    MessageDlg(QStringLiteral("O Comprovante de Entrega não está disponível nesta central."), mtWarning, mbOK);
}

void TF_eDocCentro::imprimirRelacaoCanhotos(bool) {
    MessageDlg(QStringLiteral("A Relação de Canhotos não está disponível nesta central."), mtWarning, mbOK);
}

void TF_eDocCentro::imprimirControleCanhotos(TObject* Sender, int empresa, int romaneio, const QString& diaInicial,
                                             const QString& diaFinal) {
    std::unique_ptr<TF_RRelacaoCanhotoMotorista> controle(new TF_RRelacaoCanhotoMotorista(this));
    controle->carregaFShow();
    controle->VisualizaImprimeCanhoto(1, Sender, empresa, romaneio, diaInicial, diaFinal);
}
