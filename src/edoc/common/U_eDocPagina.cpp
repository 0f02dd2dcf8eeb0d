/*
 * Gives every page of the centre the same frame for a status refresh, for a document's e-mail and
 * for carrying ticks over a reload. The page passes in its transport's steps as functions; the
 * code here fixes their order, the progress lines and what a failure does to the form's buttons.
 * To keep ticks, idsDaSelecao must be called before the list is reopened and marcarSomente after
 * it. The remaining operations are defaults: they hand the work to the NF-e page or refuse it by
 * raising.
 */
#include "edoc/common/U_eDocPagina.h"

#include <QSet>

#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TTabSheet.h"
#include "edoc/common/U_eDocCentro.h"
#include "framework/FormParts.h"

namespace {
// Ids are compared as trimmed text, so a number from one query matches the same id held as text by
// another.
QString chave(const QVariant& id) {
    return id.toString().trimmed();
}
}  // namespace

void TPaginaDocumento::atualizarStatusServico(const std::function<TRespostaStatus()>& requisitar) {
    if (!f->btnAtualizaStatus->Enabled())
        return;
    try {
        // The button doubles as the guard against a second refresh: a call that arrives while the
        // request runs finds it off and returns. Nothing in this method turns it on again.
        f->btnAtualizaStatus->setEnabled(false);
        f->exibirLog(QStringLiteral("Consultando Status do Serviço..."), clBlack);
        const TRespostaStatus resposta = requisitar();
        // Manter must not reach setEnabled, since either value would change a timer that the reply
        // asked to leave alone.
        if (resposta.temporizador != TRespostaStatus::Temporizador::Manter)
            f->TimerAtualizaStatus->setEnabled(resposta.temporizador == TRespostaStatus::Temporizador::Ligar);
        if (resposta.limparLog)
            f->RichProgresso->Clear();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // Whatever kind of failure the request raised, the caller gets a plain Exception with its
        // message; only EAbort keeps its type.
        throw Exception(e.Message);
    }
}

void TPaginaDocumento::enviarEmailDocumento(TEmailDocumento& email, const std::function<QString(TQuery*)>& enviado,
                                            const TPassosEmail& passos) {
    const bool linhas = email.exibirLogEmail || passos.quadro.linhasSempre;
    try {
        passos.preparar(email);
        if (linhas) {
            f->exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
            f->exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
        }
        TQuery* enderecos = passos.enderecos();
        // With no address the loop below runs zero times, so this red line is the only sign that
        // nothing was sent.
        if (enderecos->IsEmpty() && linhas && !email.semEndereco.isEmpty())
            f->exibirLog(email.semEndereco, clRed);
        for (enderecos->First(); !enderecos->Eof(); enderecos->Next()) {
            if (linhas)
                f->exibirLog(QStringLiteral("Enviando email..."), clBlack);
            const QString resposta = passos.requisitar(enderecos, email);
            if (linhas)
                f->exibirLog(QStringLiteral("Recuperando retorno..."), clBlack);
            // A refused reply raises here, so the addresses after it are not tried.
            const QString lida = passos.lerResposta(resposta);
            if (linhas)
                f->exibirLog(lida + enviado(enderecos), clGreen);
        }
    } catch (const EAbort&) {
        f->habilitarBotoes(true, 0);
        if (passos.quadro.repassaInterrupcao)
            throw;
    } catch (const Exception& e) {
        f->habilitarBotoes(true, 0);
        if (linhas)
            f->exibirLog(e.Message, clRed);
    }
}

QList<QVariant> TPaginaDocumento::idsDaSelecao(TQuery* selecao, const QString& campo) {
    QList<QVariant> ids;
    if (!selecao || !selecao->Active())
        return ids;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        ids << selecao->FieldByName(campo)->Value();
    // The walk leaves the cursor past the end; callers go on using the selection, so it returns to
    // the first row.
    selecao->First();
    return ids;
}

// Only rows whose tick differs are edited. With ids 10 and 12, and rows 10 (0), 11 (1) and 12 (1),
// row 10 becomes 1, row 11 becomes 0 and row 12 is not touched. An empty id list unticks
// everything.
void TPaginaDocumento::marcarSomente(TQuery* lista, const QString& campo, const QList<QVariant>& ids) {
    if (!lista || !lista->Active())
        return;
    QSet<QString> marcados;
    for (const QVariant& id : ids)
        marcados.insert(chave(id));
    for (lista->First(); !lista->Eof(); lista->Next()) {
        const int sel = marcados.contains(chave(lista->FieldByName(campo)->Value())) ? 1 : 0;
        if (lista->FieldByName(QStringLiteral("SEL"))->AsInteger() == sel)
            continue;
        lista->Edit();
        lista->FieldByName(QStringLiteral("SEL"))->SetAsInteger(sel);
        lista->Post();
    }
    lista->First();
}

void TPaginaDocumento::operacaoIndisponivel() {
    throw Exception(QStringLiteral("Operação disponível apenas na página MDFe neste módulo."));
}

void TPaginaDocumento::paginaIndisponivel() {
    TTabSheet* mostrada = f->PageControl1->ActivePage();
    throw Exception(QStringLiteral("A página %1 do Gerenciador e-Doc não está disponível neste módulo.")
                        .arg(mostrada ? mostrada->Caption() : QString()));
}

void TPaginaDocumento::inutilizar() {
    recusarInutilizacao();
}

void TPaginaDocumento::recusarInutilizacao() {
    throw Exception(QStringLiteral("A inutilização de numeração desta página não está disponível neste módulo."));
}

QString TPaginaDocumento::lerModoTransporte() {
    return f->paginaNFe->lerModoTransporte();
}

void TPaginaDocumento::cancelarNotaSelecionada(double id_nota) {
    f->paginaNFe->cancelarNotaSelecionada(id_nota);
}

// The point-of-sale refusal comes first, so a refused note never gets as far as the billing dates.
// An empty recusaPDV skips that refusal even for such a note.
bool TPaginaDocumento::verificarAntesDaOperacao(const QString& recusaPDV) {
    if (!recusaPDV.isEmpty() && f->paginaNFe->FIs_NFCe) {
        framework::avisar(recusaPDV);
        return false;
    }
    f->paginaNFe->validarDataFaturamentoRomaneio();
    return true;
}

TPaginaDocumento::TRecusasFaturamento TPaginaDocumento::recusasFaturamento() const {
    return {QStringLiteral("Selecione uma nota para prosseguir!"),
            QStringLiteral("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!")};
}
