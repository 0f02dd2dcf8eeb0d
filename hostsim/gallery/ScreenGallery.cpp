/*
 * Opens the program's screens without a user and hands each one to a visitor callback. An entry of
 * screens() is a name and a function that sets up keys and forms, brings the screen up and calls
 * Tour::visit. Modal windows take another path: the entry queues a step with Tour::onModal and
 * triggers the opening, and driveModal then runs the step and closes the form. While a Tour lives
 * it is the application's user script, so it also answers message dialogs. The entries rely on
 * rows of the demo data, and prepareSession sets up the database session and the look.
 */
#include "ScreenGallery.h"

#include <memory>

#include <QCalendarWidget>
#include <QFileDialog>
#include <QLineEdit>

#include "platform/rtl/Exception.h"
#include "DemoEntradas.h"
#include "DemoFrenteCaixa.h"
#include "HostDb.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TPageControl.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/ScreenLook.h"
#include "host/U_Erro.h"
#include "mdfe/U_InformacoesCondutor.h"
#include "shared/U_KEVRA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "host/U_ProcessarContabilizacaoInconsistencia.h"
#include "edoc/manager/U_eDoc.h"
#include "edoc/manager/U_eDocCancelamento.h"
#include "edoc/dialogs/U_eDocContingenciaEPEC.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "platform/vcl/TEdit.h"
#include "edoc/dialogs/U_ImprimeDocumento.h"
#include "edoc/dialogs/U_Inutilizacao_CTe.h"
#include "edoc/dialogs/U_LayoutDesigner.h"
#include "edoc/dialogs/U_LayoutNotaFiscal.h"
#include "edoc/dialogs/U_LayoutNotaFiscalDetalhe.h"
#include "platform/report/TppReport.h"
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"
#include "edoc/dialogs/U_Notify.h"
#include "edoc/dialogs/U_RRelacaoCanhotoMotorista.h"
#include "edoc/dialogs/U_Rel_Expedicao.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"
#include "edoc/dialogs/U_eDoc_Impressao_Comprovantes.h"
#include "edoc/dialogs/U_eDoc_MensagemBoleto.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "edoc/common/EdocParametros.h"
#include "edoc/records/IImplementsEdoc.h"
#include "edoc/factory/U_ControleTipoDocumento.h"
#include "platform/vcl/StandardDialogs.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TGroupBox.h"
#include "edoc/common/U_eDocPaginaMDFe.h"

namespace hostsim::gallery {

// Takes the place of the user script in force and remembers it for the destructor to put back.
// Nested tours must therefore end in the reverse order of their creation, or an older script would
// be restored too early.
Tour::Tour(HostDb& database, Visit visit) : db(database), visit_(std::move(visit)) {
    previous_ = Application->userScript();
    Application->setUserScript(this);
}

Tour::~Tour() {
    Application->setUserScript(previous_);
}

// Steps wait per class name and are used once each, in the order queued, so a form that opens
// twice needs two steps. Queue the step before the action that opens the form, since that action
// returns only when the form has closed.
void Tour::onModal(const QString& className, std::function<void(TForm*)> step) {
    steps_[className].append(std::move(step));
}

// Declines where it can, so that a visit does not confirm an operation: No if the message offers
// it, else Cancel, else OK. The text is recorded first, which lets the owner of the tour see what
// was asked.
vcl::DialogAnswer Tour::answerDialog(const vcl::DialogRequest& request) {
    messages << request.describe();
    vcl::DialogAnswer a;
    switch (request.kind) {
    case vcl::DialogKind::Message:
        a.result = request.buttons.testFlag(mbNo) ? mrNo : request.buttons.testFlag(mbCancel) ? mrCancel : mrOk;
        break;
    case vcl::DialogKind::MessageBox:
        // As in Win32, the low four bits of the flags name the button set and the higher ones add
        // icons and the like. MB_YESNO with a question icon is 0x24, and the mask gives back 4.
        // Both Yes/No sets get IDNO, a lone OK gets IDOK and the remaining sets get IDCANCEL.
        a.result = (request.flags & 0xF) == MB_YESNO || (request.flags & 0xF) == MB_YESNOCANCEL ? IDNO
                   : (request.flags & 0xF) == 0                                                 ? IDOK
                                                                                                : IDCANCEL;
        break;
    default: a.result = mrCancel; break;
    }
    return a;
}

void Tour::driveModal(TForm* form) {
    // A class without queued steps yields an empty list, and the form is then simply visited under
    // its own Name. Forms that open unannounced are therefore still shown to the visitor.
    QList<std::function<void(TForm*)>>& queued = steps_[form->ClassName()];
    if (queued.isEmpty()) {
        visit(form->Name, form);
    } else {
        // The step is taken off the queue before it runs, because it may queue further steps or
        // open a form of the same class again.
        const std::function<void(TForm*)> step = queued.takeFirst();
        Application->Run(form, [&] { step(form); });
    }
    // A modal form waits for a result, so a step that set none would leave the opening click
    // waiting for good. A result set by the step itself is kept.
    if (form->IsModal() && form->ModalResult() == mrNone)
        form->setModalResult(mrCancel);
}

namespace {

// The user's click on a page's tab: the page, then the control's change handler.
void choosePage(TPageControl* pc, TTabSheet* page) {
    Application->Run(pc, [&] {
        pc->setActivePage(page);
        // In the VCL, setting the active page from code does not raise OnChange, so the handler is
        // called here. Without it, whatever the form does on a change of page would not happen.
        if (pc->OnChange)
            pc->OnChange(pc);
    });
}

// The caption stands in for a missing name, so that the page still adds something readable to the
// picture's name.
QString pageName(const TTabSheet* page) {
    return page->Name.isEmpty() ? page->Caption() : page->Name;
}

// Each page of the form's page controls (pages within pages too), as the user opens them.
void visitPages(Tour& tour, TForm* form, const QString& name) {
    // walk calls itself through this std::function and captures it by reference, so it is usable
    // only until visitPages returns. The prefix grows with each level: the form's name, then "-"
    // and the page, then "-" and the page within it.
    std::function<void(QWidget*, const QString&)> walk = [&](QWidget* area, const QString& prefix) {
        // The VCL classes have no meta-object of their own: found as widgets, told by type.
        QList<TPageControl*> controls;
        for (QWidget* w : area->findChildren<QWidget*>())
            if (auto* pc = dynamic_cast<TPageControl*>(w))
                controls << pc;
        bool any = false;
        for (TPageControl* pc : controls) {
            // Only the page controls directly in this area; nested ones are walked from their page.
            QWidget* up = pc->parentWidget();
            // Climbs until it meets the area or some other tab sheet. Ending on another sheet
            // means that the page control lies deeper, and it gets its turn when that sheet is
            // walked.
            while (up && up != area && !dynamic_cast<TTabSheet*>(up))
                up = up->parentWidget();
            if (up != area || !pc->isVisibleTo(form))
                continue;
            any = true;
            for (int i = 0; i < pc->PageCount(); ++i) {
                TTabSheet* page = pc->Pages(i);
                if (!page->TabVisible())
                    continue;
                // The page is opened before it is walked, because page controls on a page that is
                // not showing would fail the isVisibleTo test.
                choosePage(pc, page);
                walk(page, prefix + QLatin1Char('-') + pageName(page));
            }
        }
        // A page without page controls of its own ends a path, and the visit happens there, with
        // the whole form and not just the page. A page that has some is covered by visits to its
        // inner pages. The form itself is excluded, so a form without page controls gets no visit
        // from here.
        if (!any && area != form)
            tour.visit(prefix, form);
    };
    walk(form, name);
}

// The manifest list of company 1, as the host opens it.
std::unique_ptr<TF_MDFe, void (*)(TF_MDFe*)> openList() {
    // Sets the global F_MDFe as well as returning the form. The deleter frees the form and clears
    // the global, so no pointer to a freed form remains, even when a visit throws.
    F_MDFe = TForm::Create<TF_MDFe>(Application);
    F_MDFe->Show();
    return {F_MDFe, [](TF_MDFe* f) {
                f->Free();
                F_MDFe = nullptr;
            }};
}

// The list's "Altera" on a manifest of the demo data; `inside` runs while the editor is shown.
void inEditor(Tour& tour, int idMdfe, std::function<void(TF_MDFeDetalhe*)> inside) {
    auto list = openList();
    // Altera works from the list's current row. Without this test, a missing manifest would let
    // the click act on whichever row happened to be current.
    if (!list->MainTable->Locate(QStringLiteral("ID_MDFE"), idMdfe))
        throw Exception(QStringLiteral("the demo data has no manifest %1").arg(idMdfe));
    // Queued before the click because the editor is modal: Click returns only after inside has run
    // and the editor has closed. The list stays alive until then and is freed last.
    tour.onModal(QStringLiteral("TF_MDFeDetalhe"), [inside](TForm* f) { inside(static_cast<TF_MDFeDetalhe*>(f)); });
    list->B_Altera->Click();
}

// A dialog of the editor: its page, then its button.
Screen editorDialog(const QString& name, const QString& className, std::function<TSpeedButton*(TF_MDFeDetalhe*)> open,
                    int tabDocumentos = -1) {
    // Works through two modal levels: the step given to inEditor runs inside the editor and queues
    // a second step for the dialog that the button opens. The outer lambda copies its arguments,
    // because the Screen is run long after this function has returned.
    return {name, [=](Tour& tour) {
                inEditor(tour, 1, [&tour, open, className, name, tabDocumentos](TF_MDFeDetalhe* e) {
                    TSpeedButton* button = open(e);
                    // Selects each tab sheet the button lies on, from the innermost outwards, so
                    // that the editor is in a state in which a user could have reached the button.
                    for (QWidget* w = button->parentWidget(); w; w = w->parentWidget())
                        if (auto* page = dynamic_cast<TTabSheet*>(w))
                            if (page->PageControl())
                                choosePage(page->PageControl(), page);
                    // The default of -1 leaves the document tabs as they are; 0 and above select
                    // one before the click.
                    if (tabDocumentos >= 0)
                        e->tbcDocumentos->setTabIndex(tabDocumentos);
                    tour.onModal(className, [&tour, name](TForm* d) { tour.visit(name, d); });
                    button->Click();
                });
            }};
}

// A form shown as the program shows it, visited, then freed.
template <class F>
void showAndVisit(Tour& tour, F* form, const QString& name) {
    // Takes over the form: the guard frees it after the visit, and also when Show or the visit
    // throws. Callers must not free it or touch it afterwards, and whatever the form uses has to
    // live until this returns.
    std::unique_ptr<F, void (*)(F*)> guard(form, [](F* f) { f->Free(); });
    form->Show();
    tour.visit(name, form);
}

// A centre on its manifest page, without what its manifest mode leaves out.
void manifestPage(TF_eDocCentro* centre) {
    // Callers put the manifests under key 16 before they come here; closing and opening the query
    // makes it read them.
    centre->paginaMDFe->Q_MDFe->Close();
    centre->paginaMDFe->Q_MDFe->Open();
    choosePage(centre->PageControl1, centre->paginaMDFe->TabSheetMDFe);
    for (TSpeedButton* b : {centre->paginaMDFe->btnInserirCondutor, centre->btnComprovante, centre->btnInutiliza,
                            centre->btnDocumentos, centre->btnTermoCompromisso, centre->BtnCertificados})
        b->setVisible(false);
}

// The two transports of the centre for company 1: the native centre, as the factory makes it
// for the company, and the document manager's, as the factory makes it for a company whose
// messenger is "M".
IImplementsEdoc* novoCentro(bool manager) {
    // Starts as null so that a centre that was not made can be noticed by the caller. The native
    // branch receives it through the factory's reference argument.
    IImplementsEdoc* centro = nullptr;
    if (manager) {
        // Company 1's parameters are loaded first, so that they are in place when the form is
        // built.
        CarregarParametrosEmpresa(1);
        F_eDoc = nullptr;
        Application->CreateForm(F_eDoc);
        centro = F_eDoc;
    } else {
        CriarGerenciadorEdoc(0, centro, 1);
    }
    return centro;
}

// A centre on the page its entry opens, as the host's screens open it; `state` puts the page
// in a state the person meets (contingency, the document manager's printers...) before the
// visit.
Screen centreEntry(const QString& name, bool manager, std::function<void(IImplementsEdoc*)> entry,
                   std::function<void(TF_eDocCentro*)> state = {}) {
    return {name, [=](Tour& tour) {
                // Casts from the interface to the form class. A null centre gives null as well and
                // ends in the exception below, with the screen's name in it.
                auto* form = dynamic_cast<TF_eDocCentro*>(novoCentro(manager));
                if (!form)
                    throw Exception(QStringLiteral("no centre was made for %1").arg(name));
                // The visit is queued under the form's real class name, which differs between the
                // two transports. Capturing tour by reference is enough, because the step runs
                // during the entry call at the end.
                tour.onModal(form->ClassName(), [&tour, name, state](TForm* f) {
                    auto* c = static_cast<TF_eDocCentro*>(f);
                    // The state is applied when the entry has already opened its page, so the
                    // page's own setup cannot undo it.
                    if (state)
                        Application->Run(c, [&] { state(c); });
                    tour.visit(name, f);
                });
                entry(form);
            }};
}

// In contingency: the reasons box shown with the company's reasons, as after a change of mode.
void emContingencia(TF_eDocCentro* c) {
    c->caixaModo.carregarMotivosContingencia();
    c->caixaModo.GroupBoxMotivoContingencia->setVisible(true);
}

// The manifest page of a centre form (manifest 1 handed over) in contingency.
template <class Centro>
Screen manifestoEmContingencia(const QString& name) {
    return {name, [name](Tour& tour) {
                // Cleared before it is filled, since keys left by an earlier screen would put
                // their manifests on the page too.
                LimpaClausulaIn(16);
                InsereClausulaIn(16, 1);
                auto* centre = TForm::Create<Centro>(Application);
                std::unique_ptr<Centro, void (*)(Centro*)> guard(centre, [](Centro* f) { f->Free(); });
                manifestPage(centre);
                centre->Show();
                // Done after Show, so that nothing the form sets up while it is being shown can
                // hide the reasons box again.
                Application->Run(centre, [&] { emContingencia(centre); });
                tour.visit(name, centre);
            }};
}

// Keys of CLAUSULA_IN set as the host's screens set them before an entry.
void chaves(int chave, std::initializer_list<double> valores) {
    // Replaces the values under the key and does not add to them. In this list key 1 carries
    // notes, 14 loads or trips, 15 CT-e, 16 manifests and 40 service invoices.
    LimpaClausulaIn(chave);
    for (double v : valores)
        InsereClausulaIn(chave, v);
}

// Company 1's closed CT-e in typing, processing or authorised, as the host's CT-e screen hands them.
void cteDaEmpresa() {
    auto q = NovaConsulta({QStringLiteral("select ID_CTE from KEVRA_FIS.CTE where CODIGO_EMPRESA = 1"),
                           QStringLiteral("   and FECHADO = 1 and SITUACAO in ('D', 'P', 'A')")});
    q->Open();
    // Cleared even when the query finds nothing, so the page then opens empty and does not show
    // the CT-e of an earlier screen.
    LimpaClausulaIn(15);
    for (; !q->Eof(); q->Next())
        InsereClausulaIn(15, q->Fields().at(0)->AsFloat());
}

// The company's service invoices under key 40, as the host's service-invoice screen hands them.
int notasServico() {
    // The distinct is needed because the joins go through the items: a note with three service
    // items would come out three times and be inserted three times.
    auto q = NovaConsulta({QStringLiteral("select distinct n.ID_NOTA_FISCAL from KEVRA_NFE.NOTA_FISCAL n"),
                           QStringLiteral("  join KEVRA_NFE.ITEM_NOTA i on i.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
                           QStringLiteral("  join KEVRA_MAT.ITEM_NOTA_SERVICO s on s.ID_ITEM_NOTA = i.ID_ITEM_NOTA"),
                           QStringLiteral(" where n.CODIGO_EMPRESA = 1")});
    q->Open();
    LimpaClausulaIn(40);
    for (; !q->Eof(); q->Next())
        InsereClausulaIn(40, q->Fields().at(0)->AsFloat());
    // This is the key and not a count: the service-invoice entry is told under which key the notes
    // were put.
    return 40;
}

// Every page of both centres, each through the entry that opens it on company 1's demo data
// (the manifest page is "F_eDoc_Nativo" and "F_eDoc" of this list: its entry needs the company's
// certificate), and the states a page shows: in contingency, with the document manager's
// printers, a trip whose CT-e carry cargo insurance.
QList<Screen> centreScreens() {
    // Lists the same pages for both transports, told apart by the prefix: CentroNativo-CTe and
    // CentroManager-CTe are the same page of the two centres. Nothing opens here; the entries run
    // when the list is toured.
    QList<Screen> s;
    for (const bool manager : {false, true}) {
        const QString base = manager ? QStringLiteral("CentroManager") : QStringLiteral("CentroNativo");
        const auto nfe = [](IImplementsEdoc* c) { c->gerenciarNFe(101); };
        const auto cte = [](IImplementsEdoc* c) {
            cteDaEmpresa();
            c->gerenciarCTe();
        };
        // Captures manager by value, because the loop variable is gone by the time the screen is
        // shown.
        const auto viagem = [manager](IImplementsEdoc* c) {
            // The subcontracted trip, whose CT-e carry cargo insurance; the manager's trip 30.
            chaves(14, {manager ? 30.0 : 9701.0});
            c->gerenciarViagem();
        };
        s << centreEntry(base + QStringLiteral("-NFe"), manager, nfe);
        s << centreEntry(base + QStringLiteral("-NFe-Contingencia"), manager, nfe, emContingencia);
        s << centreEntry(base + QStringLiteral("-Romaneio"), manager, [](IImplementsEdoc* c) {
            chaves(14, {9001});
            c->gerenciarRomaneio();
        });
        s << centreEntry(base + QStringLiteral("-OrdemCompra"), manager,
                         [](IImplementsEdoc* c) { c->gerenciarOrdemCompra(8150); });
        s << centreEntry(base + QStringLiteral("-CTe"), manager, cte);
        s << centreEntry(base + QStringLiteral("-CTe-Contingencia"), manager, cte, emContingencia);
        s << centreEntry(base + QStringLiteral("-Viagem"), manager, viagem);
        s << centreEntry(base + QStringLiteral("-NFSe"), manager,
                         [](IImplementsEdoc* c) { c->gerenciarNFSe(notasServico()); });
    }
    // The document manager's printers as a person with the service at hand sees them: the
    // service answers (no failure banner over the group), the company lists its printers and
    // "Utilizar Gerenciador eDoc" is ticked, the list shown under it.
    const Screen impressoras = centreEntry(
        QStringLiteral("CentroManager-NFe-Impressoras"), true, [](IImplementsEdoc* c) { c->gerenciarNFe(101); },
        [](TF_eDocCentro* c) {
            // The entry was made with manager set to true, and that branch of novoCentro builds a
            // TF_eDoc, so the cast holds.
            auto* manager = static_cast<TF_eDoc*>(c);
            manager->exibirStatusComunicacao(false);
            // Reads the parameter row again, with the printer list that the wrapping screen below
            // has written.
            c->Q_Parametros->Close();
            c->Q_Parametros->Open();
            manager->CheckUtilizaImpressaoEdoc->setChecked(true);
            manager->CheckUtilizaImpressaoEdocClick(manager->CheckUtilizaImpressaoEdoc);
        });
    // Wraps the screen above, which needs a printer list in the database: the present value is
    // read, replaced for the visit and put back. Only the wrapper goes into the list, since the
    // inner screen on its own would show whatever the row holds.
    s << Screen{impressoras.name, [impressoras](Tour& tour) {
                    // A null column reads as an empty string and goes back as '', which Oracle
                    // treats as null, so a company without a list ends up without one again.
                    const QString antes =
                        tour.db
                            .scalar(QStringLiteral("SELECT IMPRESSORAS_EDOC FROM KEVRA_NFE.PARAMETROS "
                                                   "WHERE CODIGO_EMPRESA = 1"))
                            .toString();
                    const auto lista = [&tour](const QString& valor) {
                        tour.db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = '%1' "
                                                    "WHERE CODIGO_EMPRESA = 1")
                                         .arg(valor));
                    };
                    lista(QString::fromUtf8("Impressora Padrão eDoc; Expedição ;Faturamento"));
                    try {
                        impressoras.show(tour);
                    } catch (...) {
                        // The row is shared with the screens that follow, so the old list goes
                        // back on a failure too. The exception is then passed on unchanged.
                        lista(antes);
                        throw;
                    }
                    lista(antes);
                }};
    // The received documents (DF-e) of both transports, as the host's entry-invoice screen opens them.
    for (const bool manager : {false, true})
        s << centreEntry(manager ? QStringLiteral("CentroManager-DFe") : QStringLiteral("CentroNativo-DFe"), manager,
                         [](IImplementsEdoc* c) {
                             // gerenciarNFe is also the entry of the NF-e pages. The identifier of
                             // the calling screen, set beforehand, is what marks this call as one
                             // for received documents.
                             c->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
                             c->gerenciarNFe(8800);
                         });
    return s;
}

// Builds descriptions only; a form is created when a Screen's function is called with a Tour. The
// entries share the session's CLAUSULA_IN keys, so those that hand over documents through a key
// clear and fill it themselves.
QList<Screen> makeScreens() {
    QList<Screen> s;
    s << Screen{QStringLiteral("F_MDFe"), [](Tour& tour) {
                    auto list = openList();
                    tour.visit(QStringLiteral("F_MDFe"), list.get());
                }};
    // No company chosen: the list of every permitted company, and its notice saying so.
    s << Screen{QStringLiteral("F_MDFe-SemEmpresa"), [](Tour& tour) {
                    auto list = openList();
                    // An invalid QVariant stands for no choice. The table is closed and opened
                    // again so that its query runs with the company cleared.
                    list->dblEmpresa->setKeyValue(QVariant());
                    list->MainTable->Close();
                    list->MainTable->Open();
                    tour.visit(QStringLiteral("F_MDFe-SemEmpresa"), list.get());
                }};
    s << Screen{QStringLiteral("F_MDFeDetalhe"), [](Tour& tour) {
                    // Gives several visits, one for each innermost page, and each name starts with
                    // F_MDFeDetalhe-.
                    inEditor(tour, 1,
                             [&tour](TF_MDFeDetalhe* e) { visitPages(tour, e, QStringLiteral("F_MDFeDetalhe")); });
                }};
    // The same insert button leads to three dialogs, depending on the document tab: 0 opens
    // TF_MDFeDetalheDocCte, 1 TF_MDFeDetalheDocCt and 2 TF_MDFeDetalheDocNfe. A wrong tab number
    // would open a class for which no step is queued, and it would be visited under its own Name.
    s << editorDialog(
        QStringLiteral("F_MDFeDetalheDocCte"), QStringLiteral("TF_MDFeDetalheDocCte"),
        [](TF_MDFeDetalhe* e) { return e->btnInserirDoc; }, 0);
    s << editorDialog(
        QStringLiteral("F_MDFeDetalheDocCt"), QStringLiteral("TF_MDFeDetalheDocCt"),
        [](TF_MDFeDetalhe* e) { return e->btnInserirDoc; }, 1);
    s << editorDialog(
        QStringLiteral("F_MDFeDetalheDocNfe"), QStringLiteral("TF_MDFeDetalheDocNfe"),
        [](TF_MDFeDetalhe* e) { return e->btnInserirDoc; }, 2);
    s << editorDialog(QStringLiteral("F_MDFeDetalheLacre"), QStringLiteral("TF_MDFeDetalheLacre"),
                      [](TF_MDFeDetalhe* e) { return e->btnIncluirLacre; });
    s << editorDialog(QStringLiteral("F_MDFeDetalheMotorista"), QStringLiteral("TF_MDFeDetalheMotorista"),
                      [](TF_MDFeDetalhe* e) { return e->btnAlterarMotorista; });
    s << editorDialog(QStringLiteral("F_MDFeDetalheValePedagio"), QStringLiteral("TF_MDFeDetalheValePedagio"),
                      [](TF_MDFeDetalhe* e) { return e->btnInserirValePedagio; });
    s << editorDialog(QStringLiteral("F_MDFeDetalheSeguro"), QStringLiteral("TF_MDFeDetalheSeguro"),
                      [](TF_MDFeDetalhe* e) { return e->btnAlterarSeguro; });
    s << editorDialog(QStringLiteral("F_PagamentoFreteMDFe_Detalhe"), QStringLiteral("TF_PagamentoFreteMDFe_Detalhe"),
                      [](TF_MDFeDetalhe* e) { return e->B_ModPagFrete; });
    s << Screen{QStringLiteral("F_PesquisaGlobal5"), [](Tour& tour) {
                    auto list = openList();
                    // The search opens modally from the list's button, so its visit has to be
                    // waiting before the click. The filter entry below works the same way.
                    tour.onModal(QStringLiteral("TF_PesquisaGlobal5"),
                                 [&tour](TForm* d) { tour.visit(QStringLiteral("F_PesquisaGlobal5"), d); });
                    list->btnMotorista->Click();
                }};
    s << Screen{QStringLiteral("F_FiltroGlobal2"), [](Tour& tour) {
                    auto list = openList();
                    tour.onModal(QStringLiteral("TF_FiltroGlobal2"),
                                 [&tour](TForm* d) { tour.visit(QStringLiteral("F_FiltroGlobal2"), d); });
                    list->B_Filtro->Click();
                }};
    s << Screen{QStringLiteral("F_InformacoesCondutor"), [](Tour& tour) {
                    auto list = openList();
                    // Owned by the list but freed earlier, by showAndVisit. The global points to
                    // the form during the visit and is cleared afterwards, when the form no longer
                    // exists.
                    auto* form = TForm::Create<TF_InformacoesCondutor>(list.get());
                    F_InformacoesCondutor = form;
                    form->vIdMDFe = 3;
                    form->vCodigoEmpresa = 1;
                    showAndVisit(tour, form, QStringLiteral("F_InformacoesCondutor"));
                    F_InformacoesCondutor = nullptr;
                }};
    s << Screen{QStringLiteral("F_eDoc_Nativo"), [](Tour& tour) {
                    // Manifests 1 and 3 of company 1 handed over as the list's "eDoc" does, on
                    // the centre's manifest page.
                    LimpaClausulaIn(16);
                    InsereClausulaIn(16, 1);
                    InsereClausulaIn(16, 3);
                    auto* centre = TForm::Create<TF_eDoc_Nativo>(Application);
                    std::unique_ptr<TF_eDoc_Nativo, void (*)(TF_eDoc_Nativo*)> guard(
                        centre, [](TF_eDoc_Nativo* f) { f->Free(); });
                    // The page is prepared before Show, so the window appears on the manifests at
                    // once.
                    manifestPage(centre);
                    centre->Show();
                    tour.visit(QStringLiteral("F_eDoc_Nativo"), centre);
                }};
    s << manifestoEmContingencia<TF_eDoc_Nativo>(QStringLiteral("F_eDoc_Nativo-Contingencia"));
    s << manifestoEmContingencia<TF_eDoc>(QStringLiteral("F_eDoc-Contingencia"));
    s << Screen{QStringLiteral("F_eDoc_Nativo_Romaneio"), [](Tour& tour) {
                    // The demo's load 9001 (60 notes, pending slips in red) on the romaneio page.
                    LimpaClausulaIn(14);
                    InsereClausulaIn(14, 9001);
                    auto* centre = TForm::Create<TF_eDoc_Nativo>(Application);
                    std::unique_ptr<TF_eDoc_Nativo, void (*)(TF_eDoc_Nativo*)> guard(
                        centre, [](TF_eDoc_Nativo* f) { f->Free(); });
                    // The key was filled just above; reopening the query brings load 9001 onto the
                    // page before the window is shown.
                    centre->paginaNFe->Q_Romaneio->Close();
                    centre->paginaNFe->Q_Romaneio->Open();
                    choosePage(centre->PageControl1, centre->paginaNFe->TabSheetRomaneio);
                    centre->paginaNFe->btnExportaRomaneioExcel->setVisible(true);
                    centre->Show();
                    tour.visit(QStringLiteral("F_eDoc_Nativo_Romaneio"), centre);
                }};
    s << centreScreens();
    // The point of sale: the cash-register window of company 1's PDV 8401 on the native centre's
    // point-of-sale page, and the CF-e SAT window of PDV 8450 on the document manager's.
    s << Screen{QStringLiteral("F_FrenteCaixa"), [](Tour& tour) {
                    auto* centro = dynamic_cast<TF_eDocCentro*>(novoCentro(false));
                    if (!centro)
                        throw Exception(QStringLiteral("no centre was made for the point of sale"));
                    std::unique_ptr<TF_eDocCentro, void (*)(TF_eDocCentro*)> guard(centro,
                                                                                   [](TF_eDocCentro* f) { f->Free(); });
                    // Declared after the guard and so destroyed before it: the window works on the
                    // centre's point-of-sale object, which has to exist as long as the window
                    // does.
                    const std::unique_ptr<TForm> janela = janelaFrenteCaixa(centro->pdv.get(), 1, 8401);
                    janela->Show();
                    tour.visit(QStringLiteral("F_FrenteCaixa"), janela.get());
                }};
    s << Screen{QStringLiteral("F_FrenteCaixaCFeSAT"), [](Tour& tour) {
                    // The manager branch of novoCentro builds a TF_eDoc itself, so a static_cast
                    // is enough here, while the entry above has to test what the factory returned.
                    auto* centro = static_cast<TF_eDoc*>(novoCentro(true));
                    std::unique_ptr<TF_eDoc, void (*)(TF_eDoc*)> guard(centro, [](TF_eDoc* f) { f->Free(); });
                    const std::unique_ptr<TForm> janela = janelaCFeSAT(centro);
                    janela->Show();
                    tour.visit(QStringLiteral("F_FrenteCaixaCFeSAT"), janela.get());
                }};
    s << Screen{QStringLiteral("F_ExportacaoProdutosExpedidos"), [](Tour& tour) {
                    showAndVisit(tour, new TF_ExportacaoProdutosExpedidos(Application),
                                 QStringLiteral("F_ExportacaoProdutosExpedidos"));
                }};
    s << Screen{QStringLiteral("F_Inutilizacao_eDoc"), [](Tour& tour) {
                    // The centre is not shown; it serves as the owner of the dialog. showAndVisit
                    // frees the dialog first, and the guard then frees the centre.
                    auto* centre = TForm::Create<TF_eDoc_Nativo>(Application);
                    std::unique_ptr<TF_eDoc_Nativo, void (*)(TF_eDoc_Nativo*)> guard(
                        centre, [](TF_eDoc_Nativo* f) { f->Free(); });
                    auto* dialog = new TF_Inutilizacao_eDoc(centre);
                    dialog->setarTipoInutilizacao(0);
                    showAndVisit(tour, dialog, QStringLiteral("F_Inutilizacao_eDoc"));
                }};
    s << Screen{QStringLiteral("F_Inutilizacao_CTe"), [](Tour& tour) {
                    // Company 1 with its own carrier preset.
                    showAndVisit(tour, new TF_Inutilizacao_CTe(Application), QStringLiteral("F_Inutilizacao_CTe"));
                }};
    s << Screen{QStringLiteral("F_eDoc"), [](Tour& tour) {
                    LimpaClausulaIn(16);
                    InsereClausulaIn(16, 1);
                    auto* centre = TForm::Create<TF_eDoc>(Application);
                    // There is no guard because showAndVisit takes the centre over; a guard beside
                    // it would free the form twice.
                    manifestPage(centre);
                    showAndVisit(tour, centre, QStringLiteral("F_eDoc"));
                }};
    s << Screen{QStringLiteral("F_eDocContingenciaEPEC"), [](Tour& tour) {
                    // Company 2's two contingency notes waiting for their authorisation.
                    showAndVisit(tour, TForm::Create<TF_eDocContingenciaEPEC>(Application, 2.0, nullptr, nullptr),
                                 QStringLiteral("F_eDocContingenciaEPEC"));
                }};
    // The document-manager centre's cancellation of company 3's reader-shipped notes from the
    // romaneio page: two notes give the grid, one alone its reception edit.
    for (const auto& [nome, notas] : {std::pair{QStringLiteral("F_eDocCancelamento"), QList<int>{8870, 8871}},
                                      std::pair{QStringLiteral("F_eDocCancelamento-Recepcao"), QList<int>{8880}}}) {
        // Copies the name and the notes, because the list the loop runs over is temporary and the
        // screen runs later.
        s << Screen{nome, [nome, notas](Tour& tour) {
                        auto* centre = TForm::Create<TF_eDoc>(Application);
                        std::unique_ptr<TF_eDoc, void (*)(TF_eDoc*)> guard(centre, [](TF_eDoc* f) { f->Free(); });
                        // The centre is all that the dialog receives, so the romaneio tab and the
                        // selected notes must be in place on it before the dialog is built.
                        centre->paginaNFe->TabSheetRomaneio->setTabVisible(true);
                        LimpaClausulaIn(1);
                        for (int id : notas)
                            InsereClausulaIn(1, id);
                        centre->paginaNFe->Q_NFeSelecionada->Close();
                        centre->paginaNFe->Q_NFeSelecionada->Open();
                        showAndVisit(tour, new TF_eDocCancelamento(centre), nome);
                    }};
    }
    s << Screen{QStringLiteral("F_eDocNFeCancelamento"), [](Tour& tour) {
                    auto* centre = TForm::Create<TF_eDoc_Nativo>(Application);
                    std::unique_ptr<TF_eDoc_Nativo, void (*)(TF_eDoc_Nativo*)> guard(
                        centre, [](TF_eDoc_Nativo* f) { f->Free(); });
                    // The dialog works on the centre's own queries, so the centre must outlive it;
                    // the guard sees to that. The empty function fills the place of the caller's
                    // callback, which has nothing to do in a visit.
                    showAndVisit(tour,
                                 new TF_eDocNFeCancelamento(Application, centre->paginaNFe->Q_NFeSelecionada,
                                                            centre->Q_ParametrosVendas, false, [](TObject*) {}),
                                 QStringLiteral("F_eDocNFeCancelamento"));
                }};
    s << Screen{QStringLiteral("F_eDocObservacao"), [](Tour& tour) {
                    auto* centre = TForm::Create<TF_eDoc_Nativo>(Application);
                    std::unique_ptr<TF_eDoc_Nativo, void (*)(TF_eDoc_Nativo*)> guard(
                        centre, [](TF_eDoc_Nativo* f) { f->Free(); });
                    // Closed before the parameter changes, because the new value counts only from
                    // the next Open. This loads the observations of manifest 1.
                    centre->Q_Observacoes->Close();
                    centre->Q_Observacoes->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(1);
                    centre->Q_Observacoes->Open();
                    auto* dialog = TForm::Create<TF_eDocObservacao>(centre);
                    dialog->prc_set_situacaoDocumento(QStringLiteral("D"));
                    dialog->prc_set_tipoObservacao(QStringLiteral("mdf"));
                    dialog->prc_set_database(QStringLiteral("Data_Base"));
                    // Hands over the centre's data source and not a copy of the rows, which is one
                    // more reason to free the dialog before the centre.
                    dialog->prc_set_dsObservacoes(centre->DS_Observacoes);
                    dialog->prc_set_telaEdoc(centre);
                    showAndVisit(tour, dialog, QStringLiteral("F_eDocObservacao"));
                }};
    s << Screen{QStringLiteral("F_eDocSetaChaveNFSe"), [](Tour& tour) {
                    auto* f = TForm::Create<TF_eDocSetaChaveNFSe>(Application);
                    f->edNFSe->setText(QStringLiteral("1201"));
                    showAndVisit(tour, f, QStringLiteral("F_eDocSetaChaveNFSe"));
                }};
    s << Screen{QStringLiteral("F_eDocValidaNumeroNota"), [](Tour& tour) {
                    auto* f = TForm::Create<TF_eDocValidaNumeroNota>(Application);
                    f->v_numero_nota = 123;
                    showAndVisit(tour, f, QStringLiteral("F_eDocValidaNumeroNota"));
                }};
    s << Screen{QStringLiteral("F_eDoc_Impressao_Comprovantes"), [](Tour& tour) {
                    showAndVisit(tour, TForm::Create<TF_eDoc_Impressao_Comprovantes>(Application),
                                 QStringLiteral("F_eDoc_Impressao_Comprovantes"));
                }};
    s << Screen{QStringLiteral("F_eDoc_MensagemBoleto"), [](Tour& tour) {
                    showAndVisit(tour, TForm::Create<TF_eDoc_MensagemBoleto>(Application),
                                 QStringLiteral("F_eDoc_MensagemBoleto"));
                }};
    s << Screen{QStringLiteral("F_ProcessarContabilizacaoInconsistencia"), [](Tour& tour) {
                    showAndVisit(tour, TForm::Create<TF_ProcessarContabilizacaoInconsistencia>(Application),
                                 QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
                }};
    s << Screen{QStringLiteral("F_Notify"), [](Tour& tour) {
                    // The billing process for two customers of the demo, their addresses listed.
                    TListaEntidades entidades;
                    // Each entity is held by a shared_ptr, so the list keeps it alive after the
                    // loop's own pointer is gone.
                    for (double id : {20.0, 21.0}) {
                        auto e = std::make_shared<TEntidade>();
                        e->idEntidade = id;
                        entidades.append(e);
                    }
                    auto* dialog = new TF_Notify(Application);
                    // Runs before Show, so the dialog has already been given both entities when
                    // the visitor sees it.
                    dialog->gerenciarNotificacoes(1, QStringLiteral("KEVRA_VEN.ENTIDADE"), entidades, 1.0, true);
                    showAndVisit(tour, dialog, QStringLiteral("F_Notify"));
                }};
    s << Screen{QStringLiteral("F_ImprimeDocumento"), [](Tour& tour) {
                    showAndVisit(tour, new TF_ImprimeDocumento(Application), QStringLiteral("F_ImprimeDocumento"));
                }};
    s << Screen{QStringLiteral("F_LayoutNotaFiscal"), [](Tour& tour) {
                    showAndVisit(tour, TForm::Create<TF_LayoutNotaFiscal>(Application),
                                 QStringLiteral("F_LayoutNotaFiscal"));
                }};
    s << Screen{QStringLiteral("F_LayoutNotaFiscalDetalhe"), [](Tour& tour) {
                    // The editor and its designer on the layout drawn for the 18 x 18 cm form.
                    auto* lista = TForm::Create<TF_LayoutNotaFiscal>(Application);
                    std::unique_ptr<TF_LayoutNotaFiscal, void (*)(TF_LayoutNotaFiscal*)> guard(
                        lista, [](TF_LayoutNotaFiscal* f) { f->Free(); });
                    lista->Show();
                    lista->MainTable->Locate(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), 9800);
                    // The editor comes from the list form, so it is not passed to showAndVisit,
                    // which would free it. It is shown, used by the designer and only hidden at
                    // the end.
                    TF_LayoutNotaFiscalDetalhe* editor = lista->F_Detalhe;
                    // Shares the list's data set, so the editor stands on the row located just
                    // above.
                    editor->MainTable = lista->MainTable;
                    editor->Show();
                    tour.visit(QStringLiteral("F_LayoutNotaFiscalDetalhe"), editor);
                    // Loads the layout first, since the designer is opened on the editor's
                    // CurrentReport.
                    editor->LoadReport();
                    auto* designer = new TF_LayoutDesigner(editor);
                    // Lets the designer have the editor prepare the data of a note. The captured
                    // pointer stays valid because showAndVisit frees the designer while the list
                    // and its editor are still alive.
                    designer->PreparaDados = [editor](int id) { editor->PreparaNota(id); };
                    designer->Abre(editor->CurrentReport, {editor->RBpp_NotaFiscal, editor->RBpp_ItemNota,
                                                           editor->RBpp_Imprime_Comprovante_Retencao});
                    // The note is entered and the preview refreshed before the visit, so that the
                    // designer is shown with note 101 in it.
                    designer->E_Nota->setText(QStringLiteral("101"));
                    designer->AtualizaPreview();
                    showAndVisit(tour, designer, QStringLiteral("F_LayoutDesigner"));
                    editor->Hide();
                }};
    s << Screen{QStringLiteral("F_Rel_Expedicao"), [](Tour& tour) {
                    showAndVisit(tour, new TF_Rel_Expedicao(Application), QStringLiteral("F_Rel_Expedicao"));
                }};
    s << Screen{QStringLiteral("F_RRelacaoCanhotoMotorista"), [](Tour& tour) {
                    showAndVisit(tour, new TF_RRelacaoCanhotoMotorista(Application),
                                 QStringLiteral("F_RRelacaoCanhotoMotorista"));
                }};
    s << Screen{QStringLiteral("F_Erro"), [](Tour& tour) {
                    // What a clerk meets most: a number typed where the field wants one.
                    auto* dialog = TForm::Create<TF_Erro>(nullptr);
                    std::unique_ptr<TF_Erro, void (*)(TF_Erro*)> guard(dialog, [](TF_Erro* f) { f->Free(); });
                    // Translate opens the dialog itself, so the visit is queued as for any modal
                    // form and there is no Show here.
                    tour.onModal(QStringLiteral("TF_Erro"),
                                 [&tour](TForm* d) { tour.visit(QStringLiteral("F_Erro"), d); });
                    dialog->Translate(nullptr, Exception(QString::fromUtf8("'abc' não é um valor inteiro válido")));
                }};
    s << Screen{QStringLiteral("EscolhaDePasta"), [](Tour& tour) {
                    // A QFileDialog is no TForm and does not come through driveModal. It is
                    // therefore shown without blocking and visited directly, and the unique_ptr
                    // closes the matter by deleting it.
                    const std::unique_ptr<QFileDialog> dialog =
                        vcl::StandardDialogs::folderChooser(nullptr, QStringLiteral("Pasta de destino"), QString());
                    dialog->show();
                    tour.visit(QStringLiteral("EscolhaDePasta"), dialog.get());
                }};
    s << Screen{QStringLiteral("Calendario"), [](Tour& tour) {
                    // Only serves as the owner of the date picker and is not shown itself; the
                    // visitor gets the picker's calendar.
                    TForm form(nullptr);
                    auto* date = new TDateTimePicker(&form);
                    // A fixed date, so the month in the picture does not depend on the day of the
                    // run.
                    date->setDate(QDate(2026, 11, 16));
                    // The date edit's own calendar, as its drop-down shows it.
                    QCalendarWidget* calendar = date->calendarWidget();
                    calendar->setSelectedDate(date->date());
                    // Makes the minimum and maximum size equal, which atBothSizes takes as a
                    // window that cannot be resized, so it gets one picture. The size hint stands
                    // in for the size a drop-down would give it.
                    calendar->setFixedSize(calendar->sizeHint());
                    tour.visit(QStringLiteral("Calendario"), calendar);
                }};
    return s;
}

}  // namespace

const QList<Screen>& screens() {
    // Built on the first call and kept until the program ends, so the returned reference and the
    // entries in it stay valid.
    static const QList<Screen> all = makeScreens();
    return all;
}

void prepareSession(HostDb& db) {
    // Oracle keeps package state per session, so the user, company 1 and the screen name set here
    // hold only for this connection. It has to be the one the forms use, and this must run before
    // the first screen opens.
    db.exec(
        QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); "
                       "KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;"));
    // Look and language apply to the whole application, so they have to be set before windows are
    // pictured or measured: fonts and texts decide the widths.
    vcl::applyApplicationLook();
    vcl::applySessionLanguage(1);
}

}  // namespace hostsim::gallery
