// The mode box: reasons, FS-DA switch, mode list, status labels and the mode change's frame.

#include "edoc/common/U_eDocCaixaModo.h"

#include <QColor>
#include <QPainter>
#include <QPalette>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TComboBox.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "edoc/common/U_eDocCentro.h"

namespace {

// The text of a status reply between two markers, with its separators turned into blanks.
QString limpo(const QString& texto) {
    // Trimming comes last so that blanks made from separators at the ends go too: "|Normal;" gives
    // "Normal".
    QString s = texto;
    s.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    return s.trimmed();
}

// Everything up to and including the marker is dropped (nothing when it is absent).
void apagaAte(QString& s, const QString& marcador, int alem = 0) {
    // alem drops that many characters more after the marker; a count beyond the end just empties
    // the text.
    const int p = s.indexOf(marcador);
    if (p >= 0)
        s.remove(0, p + marcador.size() + alem);
}

// The text before the marker; nothing when it is absent.
QString antesDe(const QString& s, const QString& marcador) {
    // An absent marker gives nothing instead of the rest, so a label goes blank rather than
    // showing the tail of the reply.
    const int p = s.indexOf(marcador);
    return p >= 0 ? s.left(p) : QString();
}

}  // namespace

// Without an open row or without the column the text stays empty, and the list is then cleared,
// not left with old reasons.
void TCaixaModo::carregarMotivosContingencia() {
    QString motivos;
    if (f->Q_Parametros->Active() && !f->Q_Parametros->IsEmpty())
        if (TField* campo = f->Q_Parametros->FindField(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")))
            motivos = campo->AsString();
    carregarMotivosContingencia(motivos);
}

void TCaixaModo::carregarMotivosContingencia(const QString& motivos) {
    ComboBoxMotivoContingencia->Clear();
    // Blank parts are left out: "A; ;B" gives A and B.
    for (const QString& parte : motivos.split(QLatin1Char(';'))) {
        const QString motivo = parte.trimmed();
        if (!motivo.isEmpty())
            ComboBoxMotivoContingencia->AddItem(motivo);
    }
    ComboBoxMotivoContingencia->setItemIndex(-1);
}

QString TCaixaModo::motivoContingencia() {
    return ComboBoxMotivoContingencia->Text();
}

bool TCaixaModo::permiteContingenciaFSDA(double codigo_empresa) {
    auto q = NovaConsulta({QStringLiteral("select nvl(p.PERMITE_CONTIGENCIA_FSDA, 1) PERMITE_CONTIGENCIA_FSDA"),
                           QStringLiteral("  from kevra_ven.parametros p"),
                           QStringLiteral(" where p.CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(codigo_empresa);
    q->Open();
    // A row with NULL counts as 1 through the nvl and permits; a company with no row does not.
    return !q->IsEmpty() && q->Fields().first()->AsInteger() == 1;
}

// Has to run before carregarModos, which reads the flag set here to decide whether to mark the
// FS-DA item.
void TCaixaModo::aplicarPermissaoFSDA(double codigo_empresa) {
    vPermiteContigenciaFSDA = permiteContingenciaFSDA(codigo_empresa);
    if (vPermiteContigenciaFSDA)
        comboModo->OnDrawItem = nullptr;
    else
        comboModo->OnDrawItem = [](TComboBox* combo, int index, QPainter* painter, const QRect& rect, bool selected) {
            // The 1 is the mark that desabilitarItemCombo stores with the item.
            const bool desabilitado = combo->Object(index).toInt() == 1;
            painter->setPen(desabilitado
                                ? QColor(Qt::gray)
                                : combo->palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(rect.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, combo->itemText(index));
        };
}

// Marks an item as disabled without removing it, so the positions that itemDoModo returns for the
// items after it still hold. False for desabilitar does nothing; the mark goes when carregarModos
// refills the list.
void TCaixaModo::desabilitarItemCombo(TComboBox* combo, int index, bool desabilitar) {
    if (!combo || vPermiteContigenciaFSDA || index >= combo->Items().size() || !desabilitar)
        return;
    // A second call would otherwise add the suffix again.
    if (combo->Object(index).toInt() == 1)
        return;
    // Tag -1 records that the disabled item was the selected one; the selection itself is not
    // moved here.
    if (combo->ItemIndex() == index)
        combo->Tag = -1;
    combo->setItemData(index, 1);
    combo->setItemText(index, combo->itemText(index) + QStringLiteral(" (Desabilitado)"));
}

void TCaixaModo::carregarModos(const QStringList& modos, int itemFSDA) {
    comboModo->Clear();
    for (const QString& modo : modos)
        comboModo->AddItem(modo);
    if (itemFSDA >= 0 && !vPermiteContigenciaFSDA)
        desabilitarItemCombo(comboModo, itemFSDA, true);
}

// Several names share an item, as FSDA and FS do with 1, so an item does not lead back to a single
// name; an unknown name gives -1.
int TCaixaModo::itemDoModo(const QString& modo, bool ignorarCaixa) {
    static const struct {
        const char* nome;
        int item;
    } modos[] = {{"Normal", 0}, {"FSDA", 1}, {"FS", 1}, {"SVCAN", 2}, {"SVCRS", 2}, {"EPEC", 3}};
    const Qt::CaseSensitivity caixa = ignorarCaixa ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const auto& m : modos)
        if (modo.compare(QLatin1String(m.nome), caixa) == 0)
            return m.item;
    return -1;
}

// Reads the reply from left to right, each step cutting off what it has used, so the markers must
// come in the order AMBIENTE, MODOATUAL, SCAN, NORMAL. From
// "AMBIENTE=Produção|MODOATUAL=SVCRS|SCAN=" it shows Produção, selects item 2 and returns SVCRS.
QString TCaixaModo::validarStatus(const QString& texto) {
    QString s = texto;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s = s.trimmed();

    apagaAte(s, QStringLiteral("AMBIENTE="));
    lblAmbiente->setCaption(limpo(antesDe(s, QStringLiteral("MODOATUAL"))));

    apagaAte(s, QStringLiteral("MODOATUAL="));
    const QString modo = limpo(antesDe(s, QStringLiteral("SCAN=")));
    // A mode that is not in the table leaves the selection alone, yet its text is still returned.
    const int item = itemDoModo(modo, false);
    if (item >= 0)
        comboModo->setItemIndex(item);
    // The reasons show for whatever is not item 0, an empty selection (-1) included.
    GroupBoxMotivoContingencia->setVisible(comboModo->ItemIndex() != 0);

    // Nine characters go, the marker's five and four more: "SCAN=1234Ok|NORMAL=" puts Ok in the
    // label.
    apagaAte(s, QStringLiteral("SCAN="), 4);
    lblScan->setCaption(limpo(antesDe(s, QStringLiteral("NORMAL="))));

    apagaAte(s, QStringLiteral("NORMAL="), 4);
    lblSefaz->setCaption(limpo(antesDe(s, QStringLiteral("[Estatística]"))));
    return modo;
}

void TCaixaModo::validarModo(const QString& texto) {
    QString s = texto;
    if (!f->delimitador().isEmpty())
        apagaAte(s, f->delimitador());
    f->exibirLog(s.trimmed(), clBlack);
}

void TCaixaModo::exibirAmbiente(int ambiente) {
    lblAmbiente->setCaption(ambiente == 0 ? QStringLiteral("Produção") : QStringLiteral("Homologação"));
}

void TCaixaModo::alterarModo(const QString& modo, const TQuadroModo& quadro,
                             const std::function<TRespostaModo()>& requisitar,
                             const std::function<void()>& atualizarStatus) {
    try {
        if (quadro.servico) {
            f->RichProgresso->Clear();
            f->exibirLog(QStringLiteral("Solicitando alteração de modo ..."), clBlack);
        } else if (modo.toUpper() == QLatin1String("NORMAL")) {
            ComboBoxMotivoContingencia->setItemIndex(-1);
        }
        const TRespostaModo resposta = requisitar();
        if (quadro.servico) {
            f->exibirLog(QStringLiteral("recuperando retorno ..."), clBlack);
            // Checked before the reply is shown, so a reply it raises on goes to the error box
            // below and gets no success message.
            f->validaException(resposta.resposta);
            validarModo(resposta.resposta);
        }
        if (quadro.atualizaStatusForaContingencia && !resposta.contingencia)
            atualizarStatus();
        // Set after the refresh, so the answer's own flag has the last word over whatever the
        // refresh did to the box.
        GroupBoxMotivoContingencia->setVisible(resposta.contingencia);
        if (resposta.contingencia)
            MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + resposta.nome +
                           QStringLiteral("\rInforme o Motivo da Contingência."),
                       mtInformation, mbOK);
        else
            MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para ") + resposta.nome, mtInformation,
                       mbOK);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                       e.Message,
                   mtError, mbOK);
        if (!quadro.atualizaStatusAposFalha)
            return;
        // The failure may have come after the mode was changed, so the status is read again; a
        // second failure goes to the log in red, without another box.
        try {
            atualizarStatus();
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& falha) {
            f->exibirLog(falha.Message, clRed);
        }
    }
}
