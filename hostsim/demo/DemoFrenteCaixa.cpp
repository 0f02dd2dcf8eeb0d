/*
 * Opens a modal cash-register window over a document centre's point-of-sale object and runs its
 * calls on the coupon selected in a list. An opener first registers the database session, loads
 * the parameters, creates the centre and points it at a company and a PDV, because the window
 * already queries the database while it is being built. Button and menu actions pass through one
 * wrapper that shows errors and then reloads the list from the database. The actions share one
 * tape, which the centre's calls receive and some actions add lines to. On closing, the window
 * goes first, then the centre, then the session.
 */
#include "DemoFrenteCaixa.h"

#include <atomic>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "edoc/common/EdocParametros.h"
#include "edoc/common/U_eDoc_PDV.h"
#include "edoc/manager/U_eDoc.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"

namespace {

// The host's cash-register window as the demo offers it: the company's coupons, the tape of
// the last operation and the point-of-sale calls on the centre, one button each; the resend of
// the coupons left in processing runs on a thread of its own, as the host's sending thread does.
class TF_FrenteCaixaDemo : public TForm {
public:
    // The centre is kept as a plain pointer, so it must outlive the window. The database session
    // must be open by now, since the list is filled before the constructor returns.
    TF_FrenteCaixaDemo(TComponent* owner, TCentroPDV* centro, int empresa, int pdv, TOrigemEnvio_Log origem)
        : TForm(owner), centro_(centro), empresa_(empresa), pdv_(pdv) {
        Name = QStringLiteral("F_FrenteCaixa");
        setCaption(QStringLiteral("Frente de caixa (simulada) - empresa %1, PDV %2").arg(empresa).arg(pdv));
        resize(980, 640);
        auto* layout = new QVBoxLayout(this);
        lista_ = new QTableWidget(this);
        lista_->setColumnCount(6);
        lista_->setHorizontalHeaderLabels({QStringLiteral("Cupom"), QStringLiteral("Número"),
                                           QStringLiteral("Situação"), QStringLiteral("Consumidor"),
                                           QStringLiteral("Protocolo"), QStringLiteral("Chave de acesso")});
        lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
        lista_->setSelectionMode(QAbstractItemView::SingleSelection);
        // The cells must stay read-only: id() and chave() take the coupon's id and access key back
        // from their text.
        lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lista_->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(lista_, 3);
        auto* botoes = new QHBoxLayout;
        // Captures by reference are fine here because the helper is used only inside the
        // constructor. The click handler outlives it, so that one copies `this` and the member
        // pointer.
        const auto botao = [&](const QString& texto, void (TF_FrenteCaixaDemo::*acao)()) {
            auto* b = new QPushButton(texto, this);
            QObject::connect(b, &QPushButton::clicked, this, [this, acao] { executar(acao); });
            botoes->addWidget(b);
        };
        botao(QStringLiteral("Enviar"), &TF_FrenteCaixaDemo::enviar);
        botao(QStringLiteral("Consultar"), &TF_FrenteCaixaDemo::consultar);
        botao(QStringLiteral("Resolver"), &TF_FrenteCaixaDemo::resolver);
        botao(QStringLiteral("Reenviar pendentes (thread)"), &TF_FrenteCaixaDemo::reenviarPendentes);
        botao(QStringLiteral("Cancelar"), &TF_FrenteCaixaDemo::cancelar);
        botao(QStringLiteral("2ª via"), &TF_FrenteCaixaDemo::imprimir);
        botao(QStringLiteral("PDF"), &TF_FrenteCaixaDemo::visualizar);
        botao(QStringLiteral("E-mail"), &TF_FrenteCaixaDemo::email);
        botao(QStringLiteral("XML"), &TF_FrenteCaixaDemo::xml);
        botao(QStringLiteral("Status"), &TF_FrenteCaixaDemo::status);
        // The point of sale's emission modes, as the host's contingency screen drives them.
        auto* modos = new QPushButton(QStringLiteral("Modo de emissão"), this);
        auto* menu = new QMenu(modos);
        const auto item = [&](const QString& texto, void (TF_FrenteCaixaDemo::*acao)()) {
            QObject::connect(menu->addAction(texto), &QAction::triggered, this, [this, acao] { executar(acao); });
        };
        item(QStringLiteral("Status do serviço NF-e"), &TF_FrenteCaixaDemo::statusNFe);
        item(QStringLiteral("Status da NF-e (resposta do serviço)"), &TF_FrenteCaixaDemo::statusNFeParametros);
        item(QStringLiteral("Formas de emissão em vigor"), &TF_FrenteCaixaDemo::formasEmissao);
        item(QStringLiteral("Contingência off-line em todos os PDVs..."), &TF_FrenteCaixaDemo::entrarContingencia);
        item(QStringLiteral("Voltar à emissão normal"), &TF_FrenteCaixaDemo::voltarNormal);
        item(QStringLiteral("Alterar modo da NF-e..."), &TF_FrenteCaixaDemo::alterarModoNFe);
        item(QStringLiteral("Inutilizar numeração..."), &TF_FrenteCaixaDemo::inutilizar);
        modos->setMenu(menu);
        botoes->addWidget(modos);
        // From the e-document screen the tape is stored on the coupon only when asked.
        if (origem == oeGerenciadoreDOC)
            botao(QStringLiteral("Gravar log"), &TF_FrenteCaixaDemo::gravarLog);
        layout->addLayout(botoes);
        layout->addWidget(new QLabel(QStringLiteral("Fita do cupom:"), this));
        fitaEditor_ = new TRichEdit(this, this);
        // The tape wraps the editor, so the editor is created first. As a member, the tape is also
        // destroyed before the form gives up the controls it owns.
        fita_ = std::make_unique<TFitaCupom>(fitaEditor_);
        layout->addWidget(fitaEditor_, 2);
        carregar();
    }

private:
    // Common path of the actions. An EAbort ends the action without a message, an Exception is
    // shown in a dialog, and in both cases the list is reloaded, since a call may have changed the
    // coupon before it failed.
    void executar(void (TF_FrenteCaixaDemo::*acao)()) {
        try {
            (this->*acao)();
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            MessageDlg(e.Message, mtError, mbOK);
        }
        carregar();
    }
    // Rebuilds the whole list. The order of the selected columns is a contract: it matches the six
    // headers, and id() reads column 0 and chave() column 5.
    void carregar() {
        auto q = NovaConsulta({QStringLiteral(
            "SELECT ID_CUPOM, NUMERO_CUPOM, SITUACAO, NVL(NOME_CONSUMIDOR, 'Consumidor não identificado') "
            "CONSUMIDOR, NUMERO_PROTOCOLO, CHAVE_ACESSO FROM KEVRA_PDV.CUPOM WHERE CODIGO_EMPRESA = :EMPRESA "
            "ORDER BY ID_CUPOM")});
        q->ParamByName(QStringLiteral("EMPRESA"))->SetAsInteger(empresa_);
        q->Open();
        // Read before the rows are removed, because emptying the table loses the current row.
        const int atual = lista_->currentRow();
        lista_->setRowCount(0);
        for (; !q->Eof(); q->Next()) {
            const int linha = lista_->rowCount();
            lista_->insertRow(linha);
            for (int c = 0; c < 6; ++c)
                lista_->setItem(linha, c, new QTableWidgetItem(q->Field(c)->AsString()));
        }
        // Keeps the selection by position, not by coupon. With row 4 current and only 3 rows after
        // the reload, qMin(4, 2) selects row 2, the last one. On the first load the current row is
        // -1 and row 0 is taken; with an empty list nothing is selected and id() throws.
        lista_->selectRow(atual < 0 ? 0 : qMin(atual, lista_->rowCount() - 1));
    }
    // Gets the id from the selected row's text. With no row it throws, which stops the calling
    // action before the centre is reached, and executar() shows the message.
    double id() const {
        const int l = lista_->currentRow();
        if (l < 0)
            throw Exception(QStringLiteral("Escolha um cupom."));
        return lista_->item(l, 0)->text().toDouble();
    }
    QString chave() const {
        // Called only for its check: it throws when no row is selected, so the item read below
        // exists.
        id();
        return lista_->item(lista_->currentRow(), 5)->text();
    }
    // A coupon of kind "NFE" goes as the point of sale's NF-e (model 55).
    TTipoEnvioNFCe tipo() const {
        // The kind is not among the list's columns, so it is queried for the selected coupon on
        // each call. Any value other than "NFE" counts as teNFCE.
        auto q = NovaConsulta({QStringLiteral("SELECT TIPO_NOTA FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :ID")});
        q->ParamByName(QStringLiteral("ID"))->SetAsFloat(id());
        q->Open();
        return q->FieldByName(QStringLiteral("TIPO_NOTA"))->AsString() == QLatin1String("NFE") ? TeNFE : teNFCE;
    }
    // The normal emission form, code 1, used both by a single send and by the resend thread.
    static TFormaEmissao normal() {
        TFormaEmissao f;
        f.codigo = 1;
        f.descricao = QStringLiteral("Normal");
        return f;
    }
    void enviar() {
        fitaEditor_->Clear();
        centro_->EnviarNFCe(id(), fita_.get(), normal(), tipo());
    }
    void consultar() {
        fitaEditor_->Clear();
        centro_->ConsultarNFCe(id(), chave(), fita_.get(), tipo());
    }
    void resolver() {
        fitaEditor_->Clear();
        centro_->ResolverNFCe(id(), chave(), fita_.get(), tipo());
    }
    void cancelar() {
        // The text offered is already long enough for the rule in the prompt. Leaving the dialog
        // returns before the tape is cleared, so the last operation's lines stay.
        QString motivo = QStringLiteral("Cliente desistiu da compra");
        if (!InputQuery(QStringLiteral("Cancelar cupom"), QStringLiteral("Justificativa (15 caracteres ou mais):"),
                        motivo))
            return;
        fitaEditor_->Clear();
        centro_->CancelarNFCe(id(), chave(), motivo, fita_.get(), UsuarioBanco(), teNFCE);
    }
    // Unlike sending or consulting, the copy and the preview do not clear the tape, so earlier
    // lines remain above whatever they add.
    void imprimir() { centro_->ImprimirNFCe(chave(), fita_.get()); }
    void visualizar() { centro_->PreviewNFCe(chave(), fita_.get()); }
    void email() {
        QString enderecos = QStringLiteral("consumidor@exemplo.com.br");
        if (InputQuery(QStringLiteral("E-mail do cupom"), QStringLiteral("Endereços:"), enderecos))
            centro_->EnviarEmailNFCe(id(), enderecos, chave(), fita_.get(), teNFCE);
    }
    void xml() { centro_->RecuperarXMLNFCe(chave(), fita_.get(), id(), tipo()); }
    void gravarLog() { centro_->RegistrarLogNFCe(QStringLiteral("Gravar"), fita_.get(), id()); }
    void status() {
        fitaEditor_->Clear();
        centro_->ConsultarStatusNFCe(fita_.get());
    }
    void statusNFe() {
        fitaEditor_->Clear();
        const TStatusNFCe st = centro_->ConsultarStatusNFe(fita_.get());
        // Added after the call has returned, so the summary follows anything the call itself put
        // on the tape.
        fita_->adicionarLinha(QStringLiteral("Ambiente: %1   SCAN: %2   SEFAZ: %3   Modo: %4")
                                  .arg(st.Ambiente, st.SitScan, st.SitSefaz)
                                  .arg(st.Modo));
    }
    // The service's NF-e status reply as the company's settings screen reads it.
    void statusNFeParametros() {
        fitaEditor_->Clear();
        fita_->adicionarLinha(centro_->ConsultarStatusNFeParametros());
    }
    void formasEmissao() {
        ShowMessage(QStringLiteral("Serviço ativo: %1\rNFC-e: %2\rNF-e: %3")
                        .arg(centro_->verificarManagerAtivoNFCe() ? QStringLiteral("sim") : QStringLiteral("não"),
                             centro_->ConsultaFormaEmissaoNFCE(), centro_->ConsultaFormaEmissaoNFE()));
    }
    // The reason is chosen among the company's contingency reasons.
    bool escolherMotivo(QString& motivo) {
        // Asks for the reason in a small modal window. The controls are owned by the window and go
        // with it when the pointer leaves scope.
        std::unique_ptr<TForm> janela(new TForm(Application));
        janela->setCaption(QStringLiteral("Motivo da contingência"));
        janela->setClientSize(420, 90);
        auto* combo = new TComboBox(janela.get(), janela.get());
        combo->setBounds(8, 8, 404, 24);
        centro_->CarregarMotivosContingenciaNFCe(combo);
        auto* ok = new TButton(janela.get(), janela.get());
        ok->setCaption(QStringLiteral("OK"));
        ok->ModalResult = mrOk;
        ok->setBounds(236, 52, 84, 28);
        auto* cancelar = new TButton(janela.get(), janela.get());
        cancelar->setCaption(QStringLiteral("Cancelar"));
        cancelar->ModalResult = mrCancel;
        cancelar->setBounds(328, 52, 84, 28);
        // An OK with no reason, or only blanks, counts as a cancel: the result is false and
        // `motivo` keeps its value, so no contingency is entered.
        if (janela->ShowModal() != mrOk || combo->Text().trimmed().isEmpty())
            return false;
        motivo = combo->Text().trimmed();
        return true;
    }
    // Shared by both directions of the change: "9" enters off-line contingency, "1" goes back to
    // normal. The steps run in order, and an exception in one skips those after it.
    void mudarTipoEmissao(const QString& tipo, const QString& motivo, TDateTime data) {
        centro_->AtualizarTipoEmissaoPDVs(tipo, tcDBE, empresa_, motivo, data);
        // The update above gets the company but no PDV number; the log entry names this window's
        // PDV. For "9" it receives 9.0 and "OFFLINE", for "1" it receives 1.0 and an empty text.
        centro_->InserirLogTipoEmissao(pdv_, tipo.toDouble(), 0, empresa_, motivo, UsuarioBanco(),
                                       tipo == QLatin1String("9") ? QStringLiteral("OFFLINE") : QString(), tcDBE);
        centro_->SetarModoManagerNFCe(tipo);
    }
    void entrarContingencia() {
        QString motivo;
        if (escolherMotivo(motivo))
            mudarTipoEmissao(QStringLiteral("9"), motivo, Now());
    }
    // Needs no reason from the user: the text is fixed and the date is 0, where entering
    // contingency passes the current time.
    void voltarNormal() { mudarTipoEmissao(QStringLiteral("1"), QStringLiteral("Emissão normal restabelecida"), 0); }
    void alterarModoNFe() {
        QString modo = QStringLiteral("NORMAL");
        // The typed mode is normalised before it is passed on, so " svcan " becomes "SVCAN".
        if (InputQuery(QStringLiteral("Modo da NF-e"), QStringLiteral("Modo (NORMAL, FS-DA, SVCAN, SVCRS):"), modo))
            centro_->AlterarModoNFeParametros(modo.trimmed().toUpper());
    }
    void inutilizar() {
        QString faixa = QStringLiteral("1;9001;9010");
        if (!InputQuery(QStringLiteral("Inutilizar numeração"), QStringLiteral("Série;número inicial;número final:"),
                        faixa))
            return;
        QString motivo = QStringLiteral("Numeração pulada por falha do caixa");
        if (!InputQuery(QStringLiteral("Inutilizar numeração"), QStringLiteral("Justificativa:"), motivo))
            return;
        // "1;9001;9010" gives series "1", first number "9001" and last number "9010". value()
        // returns an empty text for a part that is absent, so "1;9001" passes an empty last number
        // instead of reading past the list.
        const QStringList partes = faixa.split(QLatin1Char(';'));
        const TRetornoManager r = centro_->InutilizarNFCe(partes.value(0).trimmed(), partes.value(1).trimmed(),
                                                          partes.value(2).trimmed(), motivo, true, teNFCE);
        ShowMessage(r.codigoRetorno + QStringLiteral(" - ") + r.descricaoRetorno);
    }
    // The host's sending thread: every coupon left in processing is resent; each call on the
    // centre is carried out on this window's thread.
    void reenviarPendentes() {
        fitaEditor_->Clear();
        // The ids are collected before the thread starts, so this query runs on the window's
        // thread and the worker only walks a finished list.
        QList<double> pendentes;
        auto q =
            NovaConsulta({QStringLiteral("SELECT ID_CUPOM FROM KEVRA_PDV.CUPOM WHERE CODIGO_EMPRESA = :EMPRESA AND "
                                         "SITUACAO = 'P' ORDER BY ID_CUPOM")});
        q->ParamByName(QStringLiteral("EMPRESA"))->SetAsInteger(empresa_);
        for (q->Open(); !q->Eof(); q->Next())
            pendentes << q->Field(0)->AsFloat();
        if (pendentes.isEmpty()) {
            ShowMessage(QStringLiteral("Nenhum cupom em processamento."));
            return;
        }
        // Set by the worker and polled by the window's thread, hence atomic. `erro` needs no lock:
        // only the worker writes it, and it is read after the join.
        std::atomic<bool> fim{false};
        QString erro;
        // Fetched here so that the worker does not have to ask for it.
        const QString usuario = UsuarioBanco();
        std::thread envio([&] {
            for (double cupom : pendentes) {
                // Caught per coupon, so one failure is noted and the next coupon is still tried.
                // An exception leaving the thread's function would end the program.
                try {
                    centro_->ReenviarNFCe(cupom, fita_.get(), normal(), usuario, teNFCE, 1);
                } catch (const Exception& e) {
                    // The 'f' format with no decimals prints the id whole: 8400123 stays
                    // "8400123", where the default format would give "8.40012e+06".
                    erro += QStringLiteral("Cupom %1: %2\n").arg(cupom, 0, 'f', 0).arg(e.Message);
                }
            }
            fim = true;
        });
        // Joining straight away would block the thread on which the centre's calls are carried
        // out, and the worker would wait for it in turn. Events are handled in slices of up to 50
        // ms until the worker is done.
        while (!fim)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The worker holds references to this function's locals, so it must have ended before they
        // go out of scope.
        envio.join();
        if (!erro.isEmpty())
            MessageDlg(erro, mtWarning, mbOK);
    }

    TCentroPDV* centro_;
    int empresa_;
    int pdv_;
    QTableWidget* lista_ = nullptr;
    TRichEdit* fitaEditor_ = nullptr;
    std::unique_ptr<TFitaCupom> fita_;
};

// The host's point-of-sale session, registered under the name the centres look for for as long
// as the window is open.
class SessaoPDVDemo {
public:
    // Takes the connection's name from the environment and throws when it is missing or empty,
    // before any database is registered.
    SessaoPDVDemo() {
        nome_ = qgetenv("KEVRA_PDV_CONEXAO");
        if (nome_.isEmpty())
            throw Exception(QStringLiteral("A sessão do ponto de venda não foi aberta pelo kevra-host."));
        // The handle stores a pointer into nome_, not a copy, so nome_ must not change after this.
        handle_ = {KEVRA_DB_HANDLE_MAGIC, KEVRA_DB_HANDLE_VERSION, nome_.constData(), "Default"};
        database_ = std::make_unique<TDatabase>();
        database_->DatabaseName = NomeConexaoPDV();
        database_->SetHandle(&handle_);
    }

private:
    // The order of these members matters: database_ is declared last and so destroyed first, while
    // the handle it was given and the name behind that handle still exist.
    QByteArray nome_;
    KevraDbHandle handle_{};
    std::unique_ptr<TDatabase> database_;
};

// Centro is the centre's form class; it must offer a `pdv` object that accepts the NFC-e
// parameters. The call returns when the window is closed.
template <class Centro>
void abrirFrenteCaixa(int empresa, int pdv, TOrigemEnvio_Log origem = oePDV) {
    // Declared first so that the session is registered before the centre is created and is
    // released last, after the centre is freed.
    SessaoPDVDemo sessao;
    Centro* centro = nullptr;
    CarregarParametrosEmpresa(EmpresaAtual().toDouble());
    Application->CreateForm(centro);
    // The company, PDV and origin are set before the window exists, so its buttons act on a centre
    // already configured.
    centro->pdv->setarParametrosEDocNFCe(empresa, tcDBE, pdv, origem);
    {
        // The inner block destroys the window before the centre is freed, because the window holds
        // a plain pointer to the centre's `pdv` object.
        std::unique_ptr<TF_FrenteCaixaDemo> tela(
            new TF_FrenteCaixaDemo(Application, centro->pdv.get(), empresa, pdv, origem));
        tela->ShowModal();
    }
    centro->Free();
}

}  // namespace

// Returns the window unshown and owned by the caller. It neither opens a session nor sets the
// centre's parameters, so the caller does both beforehand and keeps the centre alive longer than
// the window.
std::unique_ptr<TForm> janelaFrenteCaixa(TCentroPDV* centro, int empresa, int pdv) {
    return std::make_unique<TF_FrenteCaixaDemo>(Application, centro, empresa, pdv, oePDV);
}

void abrirFrenteCaixaNativo() {
    abrirFrenteCaixa<TF_eDoc_Nativo>(1, 8401);
}

void abrirFrenteCaixaManager() {
    abrirFrenteCaixa<TF_eDoc>(3, 8431);
}

// Same centre class and company as abrirFrenteCaixaNativo(), but on PDV 8402; the list is filtered
// by company alone, so both show the same coupons.
void abrirFrenteCaixaBalcao() {
    abrirFrenteCaixa<TF_eDoc_Nativo>(1, 8402);
}

// Same company and PDV as abrirFrenteCaixaNativo(); the origin passed here is what adds the button
// that stores the tape.
void abrirFrenteCaixaTelaEDoc() {
    abrirFrenteCaixa<TF_eDoc_Nativo>(1, 8401, oeGerenciadoreDOC);
}
