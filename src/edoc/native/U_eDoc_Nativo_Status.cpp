// Service status and emission modes of the centre.

#include <functional>

#include "Dialogs.h"
#include "Exception.h"
#include "SysUtils.h"
#include "TComboBox.h"
#include "TField.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TQuery.h"
#include "TTabSheet.h"
#include "TspdMDFe.h"
#include "U_eDoc_Nativo.h"

namespace {

// The labels' text for one status request: "107" is the service in operation; a failure to
// ask or to read the answer is shown, never raised.
QString textoStatus(const std::function<QString()>& consultar)
{
    // The request is passed in as a function and runs inside the try, so an error while asking
    // ends in the same text as an error while reading. The catch takes every C++ exception, not
    // just the platform's.
    try {
        TRetornoManager retorno;
        LerRetornoSefazSimples(consultar(), retorno);
        if (retorno.situacao == QLatin1String("107"))
            return QStringLiteral("Serviço em operação");
        return retorno.descricaoRetorno;
    } catch (...) {
        return QStringLiteral("Não foi possível verificar o status do serviço");
    }
}

// An item the FS-DA restriction marked: its object is the number 1.
bool itemDesabilitado(const TComboBox* combo, int index)
{
    // The bounds are tested first, so the -1 of a combo with nothing chosen does not reach Object.
    return index >= 0 && index < combo->count() && combo->Object(index).toInt() == 1;
}

// The text of a status reply between two markers, with its separators turned into blanks.
QString limpo(const QString& texto)
{
    QString s = texto;
    s.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    return s.trimmed();
}

// Everything up to and including the marker is dropped (nothing when it is absent).
void apagaAte(QString& s, const QString& marcador, int alem = 0)
{
    // alem drops that many more characters after the marker: with marker "SCAN=" and alem 4,
    // "SCAN=107-Ativo" becomes "Ativo".
    const int p = s.indexOf(marcador);
    if (p >= 0)
        s.remove(0, p + marcador.size() + alem);
}

// The text before the marker; nothing when it is absent.
QString antesDe(const QString& s, const QString& marcador)
{
    const int p = s.indexOf(marcador);
    return p >= 0 ? s.left(p) : QString();
}

}  // namespace

void TF_eDoc_Nativo::carregarMotivosContingencia()
{
    // With the query closed, without rows or without the field, the text stays empty and the
    // overload just clears the list.
    QString motivos;
    if (Q_Parametros->Active() && !Q_Parametros->IsEmpty())
        if (TField* f = Q_Parametros->FindField(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")))
            motivos = f->AsString();
    carregarMotivosContingencia(motivos);
}

void TF_eDoc_Nativo::carregarMotivosContingencia(const QString& motivos)
{
    ComboBoxMotivoContingencia->Clear();
    // "Falha; ;Queda" gives two reasons, "Falha" and "Queda": the parts are trimmed and blank ones
    // dropped.
    for (const QString& parte : motivos.split(QLatin1Char(';'))) {
        const QString motivo = parte.trimmed();
        if (!motivo.isEmpty())
            ComboBoxMotivoContingencia->AddItem(motivo);
    }
    ComboBoxMotivoContingencia->setItemIndex(-1);
}

QString TF_eDoc_Nativo::motivoContingencia()
{
    // What is chosen or typed: the reasons are suggestions, a user may write another.
    return ComboBoxMotivoContingencia->Text();
}

// Decides by the visible text, not by the index. A text outside the four listed, an empty one
// included, gives code 1, Normal.
TFormaEmissao TF_eDoc_Nativo::formaEmissaoNFe()
{
    TFormaEmissao forma;
    const QString modo = comboModo->Text();
    if (modo == QLatin1String("FS-DA")) {
        forma.codigo = 5;
        forma.descricao = QStringLiteral("FS-DA");
    } else if (modo == QLatin1String("SVC-AN")) {
        forma.codigo = 6;
        forma.descricao = QStringLiteral("SVC-AN");
    } else if (modo == QLatin1String("SVC-RS")) {
        forma.codigo = 7;
        forma.descricao = QStringLiteral("SVC-RS");
    } else if (modo == QLatin1String("EPEC")) {
        forma.codigo = 4;
        forma.descricao = QStringLiteral("EPEC");
    } else {
        forma.codigo = 1;
        forma.descricao = QStringLiteral("Normal");
    }
    return forma;
}

// forma changes only on a match: with nothing chosen, or with a text outside the table, the
// caller's values remain. "SVC-SP" gives code 8.
void TF_eDoc_Nativo::formaEmissaoCTe(TFormaEmissao& forma)
{
    const int indice = comboModo->ItemIndex();
    if (indice < 0)
        return;
    const QString modo = comboModo->Text();
    const struct {
        const char* item;
        short codigo;
    } formas[] = {{"Normal", 1}, {"FS-DA", 5}, {"SVC-RS", 7}, {"SVC-SP", 8}, {"EPEC", 2}, {"NFF", 3}};
    for (const auto& f : formas) {
        const QString item = QLatin1String(f.item);
        // A marked FS-DA item still names FS-DA.
        if (modo == item || (f.codigo == 5 && modo == item + QStringLiteral(" (Desabilitado)"))) {
            forma.codigo = f.codigo;
            forma.descricao = item;
            return;
        }
    }
}

void TF_eDoc_Nativo::statusServicoMDFe()
{
    // The status requests switch the component's mode for a moment; the user's choice is put
    // back whatever happens.
    const TModoOperacao escolhido = spdMDFe->ModoOperacao;
    // The destructor restores the mode on each way out of the method. The object is created before
    // the first switch, so a failure from there on is covered.
    struct Restaura {
        TspdMDFe* componente;
        TModoOperacao modo;
        ~Restaura() { componente->ModoOperacao = modo; }
    } restaura{spdMDFe, escolhido};
    // Each request runs under the mode set just before it, so the pairs must stay together: normal
    // fills lblSefaz, contingency fills lblScan.
    spdMDFe->ModoOperacao = moNormal;
    lblSefaz->setCaption(textoStatus([this] { return spdMDFe->StatusDoServicoMDFe(); }));
    spdMDFe->ModoOperacao = moContingencia;
    lblScan->setCaption(textoStatus([this] { return spdMDFe->StatusDoServicoMDFe(); }));
}

// While FS-DA is not permitted, Tag holds the last unmarked index chosen. Picking a marked item
// puts that index back: with 2 in Tag, a pick of a marked item 1 returns to 2.
void TF_eDoc_Nativo::comboModoChange(TObject*)
{
    if (vPermiteContigenciaFSDA)
        return;
    const int indice = comboModo->ItemIndex();
    if (itemDesabilitado(comboModo, indice))
        comboModo->setItemIndex(static_cast<int>(comboModo->Tag));
    else
        comboModo->Tag = indice;
}

void TF_eDoc_Nativo::comboModoCloseUp(TObject*)
{
    if (!vPermiteContigenciaFSDA && itemDesabilitado(comboModo, comboModo->ItemIndex())) {
        comboModo->setItemIndex(0);
        MessageDlg(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."), mtWarning, mbOK);
        // Abort leaves by exception, so neither the question nor the change of mode below is
        // reached.
        Abort();
    }
    if (MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    alterarModoFacade();
}

void TF_eDoc_Nativo::alterarModoFacade()
{
    if (paginaAtiva(TabSheetCTe) || paginaAtiva(TabSheetViagem)) {
        // The CT-e pages carry no list in this module, so they never hold the mode.
        return;
    }
    if (paginaAtiva(TabSheetMDFe)) {
        alterarModoMDFe(formaEmissaoMDFe().descricao);
        return;
    }
    HabilitarControleContingenciaEPEC(true);
}

void TF_eDoc_Nativo::exibirRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo)
{
    const QString& s = retorno.situacao;
    const QString& forma = retorno.descricaoFormaEmissao;
    const QString sucesso = prefixo + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : ")
        + retorno.descricaoRetorno;
    const QString falha = prefixo + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : Código ")
        + retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno;
    const bool contingencia = forma == QLatin1String("FS-DA") || forma == QLatin1String("DPEC")
        || forma == QLatin1String("SCAN") || forma == QLatin1String("EPEC");
    // The letter picks colour and wording: A and C go green, D and G red with the code shown, the
    // rest black. P depends on the form: green when it went in one of the four contingency forms,
    // red otherwise. The green test must come first, because the red one also takes P.
    if (s == QLatin1String("C") || (s == QLatin1String("P") && contingencia) || s == QLatin1String("A"))
        exibirLog(sucesso, clGreen);
    else if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
        exibirLog(falha, clRed);
    else
        exibirLog(falha, clBlack);
}

// Reads the text from left to right and cuts s after each marker, so the steps must follow the
// markers' order: AMBIENTE, MODOATUAL, SCAN, NORMAL, [Estatística]. From
// "AMBIENTE=Teste;MODOATUAL=EPEC;SCAN=107-Ativo;NORMAL=" it shows "Teste", selects index 3 and
// shows "Ativo". When the marker that ends a value is missing, the caption is left empty.
QString TF_eDoc_Nativo::validarStatus(const QString& texto)
{
    QString s = texto;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s = s.trimmed();

    apagaAte(s, QStringLiteral("AMBIENTE="));
    lblAmbiente->setCaption(limpo(antesDe(s, QStringLiteral("MODOATUAL"))));

    apagaAte(s, QStringLiteral("MODOATUAL="));
    const QString modo = limpo(antesDe(s, QStringLiteral("SCAN=")));
    // The names carry no hyphen here, unlike the combo's own items. SVCAN and SVCRS share index 2,
    // and an unlisted mode leaves the selection as it is.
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

void TF_eDoc_Nativo::validarModo(const QString& texto)
{
    QString s = texto;
    if (!delimitador.isEmpty())
        apagaAte(s, delimitador);
    exibirLog(s.trimmed(), clBlack);
}
