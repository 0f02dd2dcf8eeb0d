// Service status and emission modes of the centre, and the helpers of its lists.

#include <functional>
#include <memory>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TComboBox.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaMDFe.h"

namespace {

// An item the FS-DA restriction marked: its object is the number 1.
bool itemDesabilitado(const TComboBox* combo, int index) {
    return index >= 0 && index < combo->count() && combo->Object(index).toInt() == 1;
}

// The text of a status reply between two markers, with its separators turned into blanks.
QString limpo(const QString& texto) {
    QString s = texto;
    s.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    return s.trimmed();
}

// Everything up to and including the marker is dropped (nothing when it is absent).
void apagaAte(QString& s, const QString& marcador, int alem = 0) {
    const int p = s.indexOf(marcador);
    if (p >= 0)
        s.remove(0, p + marcador.size() + alem);
}

// The text before the marker; nothing when it is absent.
QString antesDe(const QString& s, const QString& marcador) {
    const int p = s.indexOf(marcador);
    return p >= 0 ? s.left(p) : QString();
}

}  // namespace

void TF_eDocCentro::carregarMotivosContingencia() {
    QString motivos;
    if (Q_Parametros->Active() && !Q_Parametros->IsEmpty())
        if (TField* f = Q_Parametros->FindField(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")))
            motivos = f->AsString();
    carregarMotivosContingencia(motivos);
}

void TF_eDocCentro::carregarMotivosContingencia(const QString& motivos) {
    ComboBoxMotivoContingencia->Clear();
    for (const QString& parte : motivos.split(QLatin1Char(';'))) {
        const QString motivo = parte.trimmed();
        if (!motivo.isEmpty())
            ComboBoxMotivoContingencia->AddItem(motivo);
    }
    ComboBoxMotivoContingencia->setItemIndex(-1);
}

QString TF_eDocCentro::motivoContingencia() {
    // What is chosen or typed: the reasons are suggestions, a user may write another.
    return ComboBoxMotivoContingencia->Text();
}

void TF_eDocCentro::comboModoChange(TObject*) {
    if (vPermiteContigenciaFSDA)
        return;
    const int indice = comboModo->ItemIndex();
    if (itemDesabilitado(comboModo, indice))
        comboModo->setItemIndex(static_cast<int>(comboModo->Tag));
    else
        comboModo->Tag = indice;
}

void TF_eDocCentro::comboModoCloseUp(TObject*) {
    if (!vPermiteContigenciaFSDA && itemDesabilitado(comboModo, comboModo->ItemIndex())) {
        comboModo->setItemIndex(0);
        MessageDlg(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."), mtWarning, mbOK);
        Abort();
    }
    if (MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), mtConfirmation, mbYes | mbNo) !=
        mrYes) {
        // Not confirmed: the combo shows again the mode the documents are sent in.
        if (indiceModoAnterior >= 0 && indiceModoAnterior < comboModo->Items().size())
            comboModo->setItemIndex(indiceModoAnterior);
        return;
    }
    alterarModoFacade();
}

void TF_eDocCentro::alterarModoFacade() {
    // With no page of its own shown, the mode is the NF-e's.
    TPaginaDocumento* pagina = paginaDocumentoAtiva();
    (pagina ? pagina : paginaNFe)->alterarModo();
}

void TF_eDocCentro::exibirRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo) {
    const QString& s = retorno.situacao;
    const QString& forma = retorno.descricaoFormaEmissao;
    const QString sucesso =
        prefixo + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : ") + retorno.descricaoRetorno;
    const QString falha = prefixo + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : Código ") +
                          retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno;
    const bool contingencia = forma == QLatin1String("FS-DA") || forma == QLatin1String("DPEC") ||
                              forma == QLatin1String("SCAN") || forma == QLatin1String("EPEC");
    if (s == QLatin1String("C") || (s == QLatin1String("P") && contingencia) || s == QLatin1String("A"))
        exibirLog(sucesso, clGreen);
    else if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
        exibirLog(falha, clRed);
    else
        exibirLog(falha, clBlack);
}

QString TF_eDocCentro::validarStatus(const QString& texto) {
    QString s = texto;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s = s.trimmed();

    apagaAte(s, QStringLiteral("AMBIENTE="));
    lblAmbiente->setCaption(limpo(antesDe(s, QStringLiteral("MODOATUAL"))));

    apagaAte(s, QStringLiteral("MODOATUAL="));
    const QString modo = limpo(antesDe(s, QStringLiteral("SCAN=")));
    if (modo == QLatin1String("Normal"))
        comboModo->setItemIndex(0);
    else if (modo == QLatin1String("FSDA") || modo == QLatin1String("FS"))
        comboModo->setItemIndex(1);
    else if (modo == QLatin1String("SVCAN") || modo == QLatin1String("SVCRS"))
        comboModo->setItemIndex(2);
    else if (modo == QLatin1String("EPEC"))
        comboModo->setItemIndex(3);
    GroupBoxMotivoContingencia->setVisible(comboModo->ItemIndex() != 0);

    apagaAte(s, QStringLiteral("SCAN="), 4);
    lblScan->setCaption(limpo(antesDe(s, QStringLiteral("NORMAL="))));

    apagaAte(s, QStringLiteral("NORMAL="), 4);
    lblSefaz->setCaption(limpo(antesDe(s, QStringLiteral("[Estatística]"))));
    return modo;
}

void TF_eDocCentro::validarModo(const QString& texto) {
    QString s = texto;
    if (!delimitador().isEmpty())
        apagaAte(s, delimitador());
    exibirLog(s.trimmed(), clBlack);
}

// ---------------------------------------------------------------------------------------------
// The lists.

QString TPaginaNFe::descricaoSituacaoNFe(const QString& situacao) {
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = QStringLiteral("data_base");
    q->SQL = QStringList{
        QStringLiteral(" SELECT substr(KEVRA_NFE.descricao_situacao(:situacao),1,100) descricao_situacao "),
        QStringLiteral(" from dual "),
    };
    q->ParamByName(QStringLiteral("situacao"))->SetAsString(situacao);
    q->Open();
    return q->FieldByName(QStringLiteral("descricao_situacao"))->AsString();
}

// The first list that has a current row, in the centre's order of pages.
TQuery* TF_eDocCentro::listaAtiva() {
    for (TQuery* q : {paginaNFe->Q_NFe, paginaNFe->Q_Romaneio, paginaNFe->Q_OrdemCompra, paginaCTe->Q_Cte,
                      paginaCTe->Q_Viagem, paginaNFSe->Q_NFSe, paginaMDFe->Q_MDFe})
        if (q->Active() && !q->IsEmpty())
            return q;
    if (vIdentificador == QLatin1String("Ex_F_Nota_Entrada_Novo") && paginaDFe->Q_NotasDestinadas->Active() &&
        !paginaDFe->Q_NotasDestinadas->IsEmpty())
        return paginaDFe->Q_NotasDestinadas;
    return nullptr;
}

void TF_eDocCentro::reselecionarDocumentos(TQuery* notas) {
    try {
        reselecionarDocumentos(TPaginaDocumento::idsDaSelecao(notas, QStringLiteral("id_nota_fiscal")));
    } catch (const Exception& e) {
        exibirLog(e.Message, clBlack);
    }
}

void TF_eDocCentro::reselecionarDocumentos(const QList<QVariant>& notas) {
    try {
        TQuery* lista = listaAtiva();
        if (!lista)
            return;
        lista->Close();
        lista->Open();
        // Exactly the notes of the operation's selection: the list's own ticks (each note in
        // typing or processing) would bring back those the person had left out.
        TPaginaDocumento::marcarSomente(lista, QStringLiteral("id_nota_fiscal"), notas);
        if (paginaAtiva(TabSheetNFe))
            for (lista->First(); !lista->Eof(); lista->Next())
                if (lista->FieldByName(QStringLiteral("sel"))->AsInteger() == 1 &&
                    lista->FieldByName(QStringLiteral("situacao"))->AsString() == QLatin1String("C"))
                    GroupCancelamento->setVisible(true);
    } catch (const Exception& e) {
        exibirLog(e.Message, clBlack);
    }
}
