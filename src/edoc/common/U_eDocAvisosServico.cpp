/*
 * Fills the label and the panel through which the centre warns about its signing certificate and
 * its service. The two paths are separate: one asks the transport for the expiry date, has the
 * database count the days and writes the label; the other searches a status reply for the expiry
 * marker and swaps the communication panel with the progress and mode groups.
 * criarPainelComunicacao has to run before the second path, since the panel and memo pointers are
 * null until then, while the first does nothing until a transport is set.
 */
#include "edoc/common/U_eDocAvisosServico.h"

#include <QFont>
#include <QTextDocument>
#include <QTextOption>

#include "framework/FormParts.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "shared/U_KEVRA.h"

using framework::painel;
using framework::rotulo;

TAvisosServico::TAvisosServico(TF_eDocCentro* centro) : f(centro) {
    pnlVerificaCertificado = painel(f, f, QStringLiteral("pnlVerificaCertificado"), alTop, 22);
    lblInfoCertificado =
        rotulo(f, pnlVerificaCertificado, QStringLiteral("lblInfoCertificado"), QString(), 0, 3, 1060, 16);
    lblInfoCertificado->setAlignment(TAlignment::taCenter);
    lblInfoCertificado->setFontColor(clRed);
    lblInfoCertificado->setFontBold(true);
}

void TAvisosServico::criarPainelComunicacao(TPanel* area) {
    // The panel fills the manager area in place of the progress and status groups it hides
    // while it shows.
    pnlStatusComunicacaoManager = painel(f, area, QStringLiteral("pnlStatusComunicacaoManager"), alClient, 24);
    pnlStatusComunicacaoManager->setVisible(false);
    MemoMensagemFalhaComunicacao = new TMemo(f, pnlStatusComunicacaoManager);
    MemoMensagemFalhaComunicacao->Name = QStringLiteral("MemoMensagemFalhaComunicacao");
    MemoMensagemFalhaComunicacao->setFontColor(clRed);
    MemoMensagemFalhaComunicacao->setAlign(alClient);
    MemoMensagemFalhaComunicacao->setReadOnly(true);
}

void TAvisosServico::exibirFalhaComunicacao(bool exibir, const QString& texto) {
    if (exibir) {
        QFont fonte = MemoMensagemFalhaComunicacao->font();
        // Exactly 99 characters still get the big form, 100 the small one. The certificate notice
        // is at most 9 + 43 = 52 characters, so it shows big and centred.
        if (texto.size() > 99) {
            fonte.setPointSize(8);
            fonte.setBold(false);
            MemoMensagemFalhaComunicacao->setFont(fonte);
            MemoMensagemFalhaComunicacao->setText(texto);
            MemoMensagemFalhaComunicacao->document()->setDefaultTextOption(QTextOption(Qt::AlignLeft));
        } else {
            fonte.setPointSize(12);
            fonte.setBold(true);
            MemoMensagemFalhaComunicacao->setFont(fonte);
            MemoMensagemFalhaComunicacao->setText(QStringLiteral("\n\n") + texto);
            MemoMensagemFalhaComunicacao->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
        }
        pnlStatusComunicacaoManager->setVisible(true);
        f->habilitarBotoes(false, 1);
        f->GroupBoxProgresso->setVisible(false);
        f->caixaModo.GroupBoxEdoc->setVisible(false);
    } else {
        pnlStatusComunicacaoManager->setVisible(false);
        f->habilitarBotoes(true, 0);
        f->GroupBoxProgresso->setVisible(true);
        f->caixaModo.GroupBoxEdoc->setVisible(true);
    }
}

bool TAvisosServico::verificarCertificadoVencido(const QString& resposta) {
    const QString marca = QStringLiteral("CERTIFICADO VENCIDO EM");
    // The search runs on an upper-case copy, while the notice below is cut from the reply itself
    // and keeps its spelling.
    const int p = resposta.toUpper().indexOf(marca);
    // Visibility is tested relative to the form, so a panel that was shown is also found while the
    // form itself is hidden.
    if (p < 0) {
        // A later good reply takes the notice away. With no notice shown the buttons are left as
        // they are: a status read in the middle of an operation, or while the status button waits
        // out its interval, must not give them back.
        if (pnlStatusComunicacaoManager->isVisibleTo(f))
            exibirFalhaComunicacao(false);
        return false;
    }
    // The marker takes 22 of the 43 characters, which leaves 21 for what follows it; a shorter
    // reply gives just what it has.
    exibirFalhaComunicacao(true, QStringLiteral("Atenção! ") + resposta.mid(p, 43));
    return true;
}

void TAvisosServico::VerificaVencimentoCertificado(const QString& tipo) {
    if (!transporte)
        return;
    // Emptied first so that an older warning does not outlive this check; it stays empty when the
    // days left are at or above the warning limit.
    lblInfoCertificado->setCaption(QString());
    try {
        const QString data = transporte->requisitarVencimentoCertificado(tipo);
        if (data.isEmpty()) {
            lblInfoCertificado->setCaption(QStringLiteral("Data de Validade do Certificado não encontrada!"));
            return;
        }
        f->paginaNFe->lblInfoDataCertificado->setCaption(data);
        // The company's days of warning; 50 when it has none (or no settings are open).
        TField* diasAviso = f->Q_Parametros->Active() && !f->Q_Parametros->IsEmpty()
                                ? f->Q_Parametros->FindField(QStringLiteral("QTD_DIAS_NOTIFICACAO"))
                                : nullptr;
        const int aviso = diasAviso && !diasAviso->IsNull() ? diasAviso->AsInteger() : 50;
        // Both dates are cut to midnight, so the difference is in whole days, and today is the
        // database's date, not the workstation's.
        auto q =
            NovaConsulta({QStringLiteral("select TRUNC(TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS')) - TRUNC(SYSDATE) DIAS"),
                          QStringLiteral("  from DUAL")});
        // A date alone has 10 characters and gets a midnight time, to match the mask; the TRUNC
        // makes the added time irrelevant to the count.
        q->ParamByName(QStringLiteral("DATA"))
            ->SetAsString(data.size() == 10 ? data + QStringLiteral(" 00:00:00") : data);
        q->Open();
        const int dias = q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("DIAS"))->AsInteger();
        QString texto;
        // With the limit at 50, 49 days give the countdown, 50 give no text, 0 gives today's
        // notice and -1 the expired one.
        if (dias > 0 && dias < aviso)
            texto = QStringLiteral("Faltam ") + QString::number(dias) +
                    QStringLiteral(" Dia(s) para vencer o Certificado Digital!");
        else if (dias == 0)
            texto = QStringLiteral("O Certificado Digital Vence Hoje!");
        else if (dias < 0)
            texto = QStringLiteral("O Certificado Digital expirou!");
        if (!texto.isEmpty()) {
            lblInfoCertificado->setCaption(texto);
            f->paginaNFe->lblInfoDataCertificado->setFontColor(clRed);
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // transporte is not null here, as the method returns at the top without one.
        MessageDlg(QStringLiteral("Não foi possível localizar o certificado digital. ") +
                       transporte->conferenciaCertificado() + QStringLiteral("\r") + e.Message,
                   mtError, mbOK);
    }
}
