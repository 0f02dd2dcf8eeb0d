#include "DemoEntradas.h"

#include <cstring>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QTextDocument>

#include "DemoCobranca.h"
#include "DemoFrenteCaixa.h"
#include "DemoGeracaoBoletos.h"
#include "DemoPixCertificado.h"
#include "DemoRoteirizacao.h"
#include "DemoSmp.h"
#include "billing/rest/Cielo.API.Checkout.h"
#include "billing/rest/U_PlugBoleto.h"
#include "billing/rest/Webhooks.API.Reclassificacao.h"
#include "edoc/common/EdocParametros.h"
#include "edoc/records/IImplementsEdoc.h"
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"
#include "edoc/dialogs/U_ImprimeDocumento.h"
#include "edoc/dialogs/U_Inutilizacao_CTe.h"
#include "edoc/dialogs/U_LayoutNotaFiscal.h"
#include "edoc/dialogs/U_Notify.h"
#include "edoc/dialogs/U_RRelacaoCanhotoMotorista.h"
#include "edoc/dialogs/U_Rel_Expedicao.h"
#include "edoc/dialogs/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "edoc/dialogs/U_SAT.h"
#include "edoc/factory/U_ControleTipoDocumento.h"
#include "edoc/manager/U_eDoc.h"
#include "integrations/U_AverbacaoSeguro.h"
#include "integrations/U_IntegracaoMonitoramento.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/U_IntegracaoSafeTrace.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/db/TDatabase.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "shared/U_KEVRA.h"

namespace {

// The romaneio the person names, or false when the question was cancelled.
bool perguntaRomaneio(double& sequencial) {
    QString valor;
    if (!InputQuery(QStringLiteral("Romaneio"), QStringLiteral("Sequencial do romaneio:"), valor))
        return false;
    sequencial = StrToFloat(valor.trimmed());
    return true;
}

// The trip-monitoring screen as the centres open it for one romaneio of the current company.
void abrirMonitoramentoViagens() {
    double romaneio = 0;
    if (!perguntaRomaneio(romaneio))
        return;
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> tela(new TF_IntegracaoMonitoramentoViagens(Application));
    tela->vCodigoEmpresa = EmpresaAtual().toInt();
    tela->vSequencialRomaneio = romaneio;
    tela->ShowModal();
}

// The document-manager centre itself, as the factory makes it for a company whose messenger is
// "M", whatever the current company's messenger.
TF_eDoc* novoCentroManager() {
    CarregarParametrosEmpresa(EmpresaAtual().toDouble());
    F_eDoc = nullptr;
    Application->CreateForm(F_eDoc);
    return F_eDoc;
}

// The e-document centre of the current company on its CT-e page, with the company's closed CT-e
// in typing, processing or authorised handed over, as the host's CT-e screen hands them.
void abrirCentroCTe() {
    LimpaClausulaIn(15);
    auto q = NovaConsulta({QStringLiteral("select ID_CTE from KEVRA_FIS.CTE where CODIGO_EMPRESA = :empresa"),
                           QStringLiteral("   and FECHADO = 1 and SITUACAO in ('D', 'P', 'A')")});
    q->ParamByName(QStringLiteral("empresa"))->SetValue(EmpresaAtual());
    q->Open();
    for (; !q->Eof(); q->Next())
        InsereClausulaIn(15, q->FieldByName(QStringLiteral("ID_CTE"))->AsFloat());
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    centro->gerenciarCTe();
}

// The centre on the trip page for the trip the person names (the demo's trip 30 by default).
void abrirCentroViagem() {
    QString valor = QStringLiteral("30");
    if (!InputQuery(QStringLiteral("Viagem"), QStringLiteral("Número da viagem:"), valor))
        return;
    LimpaClausulaIn(14);
    InsereClausulaIn(14, StrToFloat(valor.trimmed()));
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    centro->gerenciarViagem();
}

// The centre on the subcontracted trip 9701: its CT-e's freight letters (button "Documentos"),
// the cargo insurance ("Averbar Seguro"), the e-mail resend, the DACTE and the undoing of the
// invoicing of the CT-e still in typing.
void abrirCentroViagemSubcontratada() {
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 9701);
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    centro->gerenciarViagem();
}

// The centre on the romaneio page for the load the person names (the demo's load 9001, 60
// notes), as the host's load screen hands it over under key 14.
void abrirCentroRomaneio() {
    QString valor = QStringLiteral("9001");
    if (!InputQuery(QStringLiteral("Romaneio"), QStringLiteral("Sequencial do romaneio:"), valor))
        return;
    LimpaClausulaIn(14);
    InsereClausulaIn(14, StrToFloat(valor.trimmed()));
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    centro->gerenciarRomaneio();
}

// The centre on a load of a company that controls invoicing by date, handed the invoicing date
// chosen in the host's main screen: "Envia", "Resolve" and "Cancela" first check that date
// against each note's departure date (company 2: today open, yesterday closed; load 8890's note
// leaves today, load 8891's tomorrow, whose "Desfazer Faturamento" also counts its retained
// ICMS-ST units again).
void abrirCentroRomaneioDataFaturamento() {
    QString romaneio = QStringLiteral("8890");
    if (!InputQuery(QStringLiteral("Romaneio"), QStringLiteral("Sequencial do romaneio:"), romaneio))
        return;
    QString data = FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataHoraServidor());
    if (!InputQuery(QStringLiteral("Data de Faturamento"), QStringLiteral("Data de faturamento (dd/mm/aaaa):"), data))
        return;
    const QVariant empresa =
        BuscaValor(QStringLiteral("KEVRA_VEN.ROMANEIO"), QStringLiteral("CODIGO_EMPRESA"),
                   QStringLiteral("SEQUENCIAL_ROMANEIO"), QString(), StrToFloat(romaneio.trimmed()));
    LimpaClausulaIn(14);
    InsereClausulaIn(14, StrToFloat(romaneio.trimmed()));
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, empresa.toDouble());
    centro->parametroControleDataFaturamento(1, data.trimmed(), empresa.toInt());
    centro->gerenciarRomaneio();
}

// The centre of company 98, which prints its notes on pre-printed forms, on its load 8750: the
// print panel's "Imprime" (the number of the first blank form, 501, is asked; the notes go to
// the user's preferred printer or the default one), "Integral" and "Formulário" (printed note
// 500 cancelled in the books).
void abrirCentroRomaneioFormulario() {
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 8750);
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, 98);
    centro->gerenciarRomaneio();
}

// The centre on the romaneio page for the demo's load 9950, whose notes are followed up after
// their send: the carrier's e-mail with the notes' XML and DANFE, the market's expedition file,
// the slip step, and the trip registered with the Ravex trip service. While the centre is open
// the company sends its trips to that service; its own monitoring settings come back after.
void abrirCentroSeguimentos() {
    auto parametros =
        NovaConsulta({QStringLiteral("select UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO from "
                                     "KEVRA_VEN.PARAMETROS where CODIGO_EMPRESA = 1")});
    parametros->Open();
    const QVariant utiliza = parametros->Fields().at(0)->Value();
    const QVariant layout = parametros->Fields().at(1)->Value();
    const auto gravar = [](const QVariant& u, const QVariant& l) {
        auto q =
            NovaConsulta({QStringLiteral("update KEVRA_VEN.PARAMETROS set UTILIZA_MONITORAMENTO_VIAGEM = :u,"
                                         " LAYOUT_INTEGRACAO = :l where CODIGO_EMPRESA = 1")});
        q->ParamByName(QStringLiteral("u"))->SetValue(u);
        q->ParamByName(QStringLiteral("l"))->SetValue(l);
        q->ExecSQL();
    };
    gravar(1, QStringLiteral("R"));
    struct Volta {
        std::function<void()> f;
        ~Volta() {
            try {
                f();
            } catch (...) {
            }
        }
    } volta{[&] { gravar(utiliza, layout); }};
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 9950);
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, 1);
    centro->gerenciarRomaneio();
}

// The centre on the NF-e page for the note the person names (the demo's note 101), as the
// host's note screen opens it (manager: the document-manager centre itself).
void abrirNotaNoCentro(bool manager, const QString& sugerida = QStringLiteral("101")) {
    QString valor = sugerida;
    if (!InputQuery(QStringLiteral("NF-e"), QStringLiteral("Id da nota fiscal:"), valor))
        return;
    IImplementsEdoc* centro = nullptr;
    if (manager)
        centro = novoCentroManager();
    else
        CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    const TNFe nota = centro->gerenciarNFe(StrToInt(valor.trimmed()));
    if (nota.id_nota)
        ShowMessage(QStringLiteral("NF-e %1: %2").arg(nota.id_nota).arg(nota.descricao_situacao));
}

void abrirCentroNFe() {
    abrirNotaNoCentro(false);
}

// The native centre as the host's entry-note screen opens it on an entry note (the demo's 8800,
// made of supplier NF-e 4521 with its freight CT-e 912): the received-documents page lists
// both; "Preview" and "Imprime" open the DANFE of the NF-e, "Exporta XML" saves its XML; the
// CT-e's XML is not available yet. Entry note 8801 was not imported: nothing to manage.
void abrirCentroDocumentosRecebidos() {
    QString valor = QStringLiteral("8800");
    if (!InputQuery(QStringLiteral("Nota de Entrada"), QStringLiteral("Id da nota de entrada:"), valor))
        return;
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    centro->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    centro->gerenciarNFe(StrToInt(valor.trimmed()));
}

// The native centre on the demo's consumer note (8550, authorised at the host's start): its
// NFC-e service status, the DANFCE with the QR code (Imprime/Preview) and the cancellation
// through the consumer-note component.
void abrirCentroNFCe() {
    abrirNotaNoCentro(false, QStringLiteral("8550"));
}

// The centre on the purchase-order page for the cattle order the person names (the demo's
// order 8150: the notes of its settlement), as the host's cattle purchase screen opens it.
void abrirCentroOrdemCompra() {
    QString valor = QStringLiteral("8150");
    if (!InputQuery(QStringLiteral("Ordem de Compra"), QStringLiteral("Ordem de compra:"), valor))
        return;
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    centro->gerenciarOrdemCompra(StrToInt(valor.trimmed()));
}

// The document-manager centre itself (whatever the company's messenger) on the trip page for the
// trip the person names (the demo's trip 30 by default): kevra-host runs the service on loopback
// and writes its address and login into every company's settings; its request log is
// "manager.log" in the host's folder.
void abrirCentroManagerViagem() {
    QString valor = QStringLiteral("30");
    if (!InputQuery(QStringLiteral("Viagem"), QStringLiteral("Número da viagem:"), valor))
        return;
    LimpaClausulaIn(14);
    InsereClausulaIn(14, StrToFloat(valor.trimmed()));
    novoCentroManager()->gerenciarViagem();
}

// The same centre on trip 8250, whose fuelling orders print from "Documentos" ("Abastecimento
// Viagem"): tick CT-e 8250 first.
void abrirCentroManagerViagemAbastecimento() {
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 8250);
    novoCentroManager()->gerenciarViagem();
}

// The document-manager centre on the NF-e page for the note the person names (the demo's note
// 101 by default), as the factory opens it for a company whose messenger is "M": "Envia",
// "Resolve", "Cancela", "Imprime" and "Preview" go to the service kevra-host runs on loopback
// (the DANFE is the service's PDF, opened or printed by the desktop).
void abrirCentroManagerNFe() {
    abrirNotaNoCentro(true);
}

// The document-manager centre itself on the purchase-order page for the cattle order the person
// names (the demo's order 8150), as the host's cattle purchase screen opens it: the mode list is
// the service's NF-e list, the mode the service's, read when the centre shows.
void abrirCentroManagerOrdemCompra() {
    QString valor = QStringLiteral("8150");
    if (!InputQuery(QStringLiteral("Ordem de Compra"), QStringLiteral("Ordem de compra:"), valor))
        return;
    novoCentroManager()->gerenciarOrdemCompra(StrToInt(valor.trimmed()));
}

// The document-manager centre itself as the host's entry-note screen opens it on an entry note
// (the demo's 8800, of supplier NF-e 4521 and its freight CT-e 912): its connection is the
// company's, no certificate is checked; "Exporta XML" saves the kept XML, "Preview" and
// "Imprime" ask the service for the document's DANFE.
void abrirCentroManagerDocumentosRecebidos() {
    QString valor = QStringLiteral("8800");
    if (!InputQuery(QStringLiteral("Nota de Entrada"), QStringLiteral("Id da nota de entrada:"), valor))
        return;
    TF_eDoc* centro = novoCentroManager();
    centro->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    centro->gerenciarNFe(StrToInt(valor.trimmed()));
}

// The document-manager centre on the romaneio page for the load the person names (the demo's
// load 9001): several notes ticked at once are sent as one lot, and their DANFEs previewed or
// printed as one merged PDF.
void abrirCentroManagerRomaneio() {
    QString valor = QStringLiteral("9001");
    if (!InputQuery(QStringLiteral("Romaneio"), QStringLiteral("Sequencial do romaneio:"), valor))
        return;
    LimpaClausulaIn(14);
    InsereClausulaIn(14, StrToFloat(valor.trimmed()));
    novoCentroManager()->gerenciarRomaneio();
}

// Company 3 (messenger "M") on the document-manager centre, opened through the factory as the
// host's screens open it: "NFe" opens the NF-e page on the note named (8201 and 8202 in typing,
// 8203 in processing, 8204 authorised, 8205 cancelled, 8862 an authorised return of goods),
// "CTe" its closed CT-e under key 15, "Viagem" its trip 8200 under key 14 (its fuelling orders
// print from "Documentos"), "Romaneio" its load 8850 (note 8860 in typing, 8861 authorised)
// under key 14. "Envia" sends a note in typing, and CT-e 8211 alone (the company sends one
// request per CT-e); the authorised and cancelled notes and CT-e the service already holds with
// their XML, so "Imprime", "Preview" and "Exporta XML" get them from it and "Cancela" asks it;
// 8213 was issued outside the system and is cancelled in the books only. The printer list
// offers the service's default first.
void abrirCentroManagerEmpresa3() {
    QString pagina = QStringLiteral("NFe");
    if (!InputQuery(QStringLiteral("Empresa 3 pelo Manager eDoc"),
                    QStringLiteral("Página (NFe, CTe, Viagem ou Romaneio):"), pagina))
        return;
    pagina = pagina.trimmed().toUpper();
    IImplementsEdoc* centro = nullptr;
    if (pagina == QLatin1String("ROMANEIO")) {
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 8850);
        CriarGerenciadorEdoc(0, centro, 3);
        centro->gerenciarRomaneio();
    } else if (pagina == QLatin1String("CTE")) {
        LimpaClausulaIn(15);
        for (int id : {82, 83, 84, 85})
            InsereClausulaIn(15, id);
        CriarGerenciadorEdoc(0, centro, 3);
        centro->gerenciarCTe();
    } else if (pagina == QLatin1String("VIAGEM")) {
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 8200);
        CriarGerenciadorEdoc(0, centro, 3);
        centro->gerenciarViagem();
    } else {
        QString valor = QStringLiteral("8201");
        if (!InputQuery(QStringLiteral("NF-e"), QStringLiteral("Id da nota fiscal (8201 a 8205, 8862):"), valor))
            return;
        CriarGerenciadorEdoc(0, centro, 3);
        const TNFe nota = centro->gerenciarNFe(StrToInt(valor.trimmed()));
        if (nota.id_nota)
            ShowMessage(QStringLiteral("NF-e %1: %2").arg(nota.id_nota).arg(nota.descricao_situacao));
    }
}

// The company's service invoices (notes with service items) handed over under CLAUSULA_IN key
// 40, as the host's service-invoice screen hands them to a centre.
int notasServicoEmpresa() {
    LimpaClausulaIn(40);
    auto q = NovaConsulta({QStringLiteral("select distinct n.ID_NOTA_FISCAL from KEVRA_NFE.NOTA_FISCAL n"),
                           QStringLiteral("  join KEVRA_NFE.ITEM_NOTA i on i.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
                           QStringLiteral("  join KEVRA_MAT.ITEM_NOTA_SERVICO s on s.ID_ITEM_NOTA = i.ID_ITEM_NOTA"),
                           QStringLiteral(" where n.CODIGO_EMPRESA = :empresa")});
    q->ParamByName(QStringLiteral("empresa"))->SetValue(EmpresaAtual());
    q->Open();
    for (; !q->Eof(); q->Next())
        InsereClausulaIn(40, q->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
    return 40;
}

// The centre the company's messenger chooses on its NFS-e page; both post these notes to the
// document-manager service kevra-host runs on loopback (the key dialog writes to the service's
// records through the ODBC data source "EdocNFSe" kevra-host configures beside its database).
void abrirCentroNFSe() {
    const int chave = notasServicoEmpresa();
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    centro->gerenciarNFSe(chave);
}

// The document-manager centre itself on the NFS-e page, whatever the company's messenger.
void abrirCentroManagerNFSe() {
    const int chave = notasServicoEmpresa();
    CarregarParametrosEmpresa(EmpresaAtual().toDouble());
    F_eDoc = nullptr;
    Application->CreateForm(F_eDoc);
    F_eDoc->gerenciarNFSe(chave);
}

// The document-manager centre itself on the current company's manifests, whatever the company's
// messenger: the send, resolve, cancellation and closing of a manifest each ask the service's
// status first.
void abrirCentroManagerMDFe() {
    LimpaClausulaIn(16);
    auto q = NovaConsulta({QStringLiteral("select ID_MDFE from KEVRA_FIS.MDFE where CODIGO_EMPRESA = :empresa")});
    q->ParamByName(QStringLiteral("empresa"))->SetAsFloat(EmpresaAtual().toDouble());
    q->Open();
    for (; !q->Eof(); q->Next())
        InsereClausulaIn(16, q->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
    CarregarParametrosEmpresa(EmpresaAtual().toDouble());
    F_eDoc = nullptr;
    Application->CreateForm(F_eDoc);
    F_eDoc->gerenciarMDFe();
}

// The point of sale's CF-e SAT as the host's point-of-sale screen drives a centre: the coupon's
// tape, and the centre's send, resend and cancellation of the coupon at the SAT of PDV 8450
// (coupons 8450 to 8452 of company 1; the SAT's local service runs beside kevra-host).
std::unique_ptr<TForm> janelaCFeSATDemo(TF_eDoc* centro);

void abrirCFeSAT() {
    // The host's point-of-sale connection, under the name the module looks for: a session on
    // the host's own database when the host registered none.
    std::unique_ptr<TDatabase> conexao;
    if (!TDatabase::FindDatabase(QString::fromLatin1(NomeConexaoPontoVenda))) {
        conexao = std::make_unique<TDatabase>();
        conexao->DatabaseName = QString::fromLatin1(NomeConexaoPontoVenda);
        conexao->SetHandle(TDatabase::FindDatabase(QStringLiteral("Data_Base"))->Handle());
    }
    janelaCFeSATDemo(novoCentroManager())->ShowModal();
}

std::unique_ptr<TForm> janelaCFeSATDemo(TF_eDoc* centro) {
    std::unique_ptr<TForm> janela(new TForm(Application));
    janela->Name = QStringLiteral("F_FrenteCaixaCFeSAT");
    janela->setCaption(QStringLiteral("Frente de caixa (simulada): CF-e SAT do PDV 8450"));
    janela->setClientSize(720, 420);
    auto* rotulo = new TLabel(janela.get(), janela.get());
    rotulo->setCaption(QStringLiteral("Cupom:"));
    rotulo->setBounds(8, 12, 50, 20);
    auto* edCupom = new TEdit(janela.get(), janela.get());
    edCupom->setBounds(60, 8, 80, 24);
    edCupom->setText(QStringLiteral("8450"));
    edCupom->setNumbersOnly(true);
    auto* lblSituacao = new TLabel(janela.get(), janela.get());
    lblSituacao->setBounds(8, 40, 480, 20);
    // The point-of-sale set-up's connection kind, which every SAT client of the centre takes.
    auto* conexaoSat = new TComboBox(janela.get(), janela.get());
    conexaoSat->setBounds(496, 36, 216, 24);
    conexaoSat->AddItem(QStringLiteral("Conexão do PDV (tcDBE)"));
    conexaoSat->AddItem(QStringLiteral("Data_Base (tcBDE)"));
    conexaoSat->setItemIndex(0);
    const auto prepararCentro = [=]() {
        centro->pdv->setarParametrosEDocNFCe(1, conexaoSat->ItemIndex() == 1 ? tcBDE : tcDBE, 8450, oePDV);
    };
    auto* fita = new TRichEdit(janela.get(), janela.get());
    fita->setBounds(8, 64, 704, 348);
    auto mostrarSituacao = [=]() {
        auto q = NovaConsulta({QStringLiteral("select SITUACAO, CHAVE_ACESSO, NUMERO_DOCUMENTO from KEVRA_PDV.CUPOM"),
                               QStringLiteral(" where ID_CUPOM = :id")});
        q->ParamByName(QStringLiteral("id"))->SetAsFloat(StrToFloatDef(edCupom->Text(), 0));
        q->Open();
        lblSituacao->setCaption(q->Eof() ? QStringLiteral("Cupom não encontrado.")
                                         : QStringLiteral("Situação: %1   Chave: %2   Número: %3")
                                               .arg(q->FieldByName(QStringLiteral("SITUACAO"))->AsString(),
                                                    q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString(),
                                                    q->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString()));
    };
    TFormaEmissao normal;
    normal.codigo = 1;
    normal.descricao = QStringLiteral("Normal");
    const struct {
        const char* titulo;
        std::function<void()> fazer;
    } botoes[] = {
        {"Enviar", [=]() { centro->pdv->EnviarCFeSAT(StrToFloat(edCupom->Text()), fita, normal, TeCFE); }},
        {"Reenviar",
         [=]() {
             const bool ok = centro->pdv->ReenviarCFe(StrToFloat(edCupom->Text()), fita, normal, UsuarioBanco(), TeCFE);
             fita->AddLine(ok ? QStringLiteral("Reenvio: autorizado") : QStringLiteral("Reenvio: não autorizado"),
                           ok ? clGreen : clRed);
         }},
        {"Cancelar",
         [=]() {
             QString motivo = QStringLiteral("Cliente desistiu da compra");
             if (!InputQuery(QStringLiteral("Cancelar CF-e"), QStringLiteral("Justificativa:"), motivo))
                 return;
             auto q = NovaConsulta({QStringLiteral("select CHAVE_ACESSO from KEVRA_PDV.CUPOM where ID_CUPOM = :id")});
             q->ParamByName(QStringLiteral("id"))->SetAsFloat(StrToFloatDef(edCupom->Text(), 0));
             q->Open();
             centro->pdv->CancelarCFe(StrToFloat(edCupom->Text()),
                                      q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString(), motivo, fita,
                                      UsuarioBanco(), TeCFE);
         }},
    };
    int x = 160;
    for (const auto& b : botoes) {
        auto* botao = new TButton(janela.get(), janela.get());
        botao->setCaption(QString::fromLatin1(b.titulo));
        botao->setBounds(x, 6, 100, 28);
        x += 108;
        const std::function<void()> fazer = b.fazer;
        botao->OnClick = [=](TObject*) {
            try {
                prepararCentro();
                fazer();
            } catch (...) {
                mostrarSituacao();
                throw;
            }
            mostrarSituacao();
        };
    }
    edCupom->OnChange = [=](TObject*) { mostrarSituacao(); };
    mostrarSituacao();
    return janela;
}

// The rows of a query on Data_Base, one per line, columns joined by " | ".
QStringList linhasConsulta(const QString& sql, const QString& parametro, const QVariant& valor) {
    auto q = NovaConsulta({sql});
    q->ParamByName(parametro)->SetAsString(valor.toString());
    q->Open();
    QStringList linhas;
    for (; !q->Eof(); q->Next()) {
        QStringList colunas;
        for (TField* f : q->Fields())
            colunas << f->AsString();
        linhas << colunas.join(QStringLiteral(" | "));
    }
    return linhas;
}

// A sequential the person confirms or changes; false when cancelled.
bool perguntaSequencial(const QString& titulo, const QString& rotulo, QString& valor) {
    return InputQuery(titulo, rotulo, valor) && !valor.trimmed().isEmpty();
}

// A window with a progress log, shown: each line is on screen as soon as it is written, as in
// the centres' log (which gives the screen its turn after every line).
std::unique_ptr<TForm> janelaDeProgresso(const QString& titulo, TRichEdit*& log) {
    std::unique_ptr<TForm> janela(new TForm(Application));
    janela->setCaption(titulo);
    janela->setClientSize(640, 320);
    log = new TRichEdit(janela.get(), janela.get());
    log->setBounds(8, 8, 624, 304);
    log->setReadOnly(true);
    QObject::connect(log->document(), &QTextDocument::contentsChanged,
                     [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    janela->Show();
    return janela;
}

// The centres' titles query for the bank-slip platform, on the demo's three titles.
const char* const kTitulosPlugBoleto =
    "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO_BANCO, T.NUMERO_TITULO, T.VALOR, T.ID_INTEGRACAO_PLUGBOLETO,"
    " T.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT, C.CONTA_CORRENTE CONTA_CORRENTE_DEFAULT,"
    " C.DIGITO_CONTA_CORRENTE DIGITO_CONTA_CORRENTE_DEFAULT, C.CODIGO_BANCO, '41' ID_ESPECIE_COBRANCA,"
    " DECODE(T.SEQUENCIAL_TITULO_RECEBER, 94303, '', '98765432000110') CNPJ_CLIENTE, 'Frigorífico Ávila Ltda' "
    "NOME_CLIENTE,"
    " TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY') DATA_VENCIMENTO, 0 DESCONTO_ABATIMENTO, 2.5 VALOR_MULTA, 0 "
    "DIAS_PROTESTO,"
    " E.CGC CNPJ, TO_CHAR(H.HOMOLOGADO) conta_homologada, NULL certificado_boleto_vencimento,"
    " 30 certificado_boleto_dias_aviso, 'Brasil' SacadoEnderecoPais, 'true' hibrido, 'DM' TituloDocEspecie,"
    " 0 TIPO_IMPRESSAO_PLUGBOLETO"
    " FROM KEVRA_FIN.TITULO_RECEBER T, KEVRA_FIN.CONTA_CORRENTE C, KEVRA_FIN.HOMOLOGACAO_BOLETO H, KEVRA_FIS.EMPRESA E"
    " WHERE C.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE AND H.SEQUENCIAL_CONTA_CORRENTE = "
    "C.SEQUENCIAL_CONTA_CORRENTE"
    "   AND H.ID_ESPECIE_COBRANCA = 41 AND E.CODIGO_EMPRESA = T.CODIGO_EMPRESA"
    "   AND T.SEQUENCIAL_TITULO_RECEBER IN (94301, 94302, 94303) ORDER BY 1";

// The bank-slip platform as the native centre runs it after a transmission: inclusion, then
// the PDFs fetched and stored as the titles' slips; the progress log and the stored slips shown.
void abrirPlugBoleto() {
    TQuery titulos;
    titulos.DatabaseName = QStringLiteral("Data_Base");
    titulos.SQL = {QString::fromUtf8(kTitulosPlugBoleto)};
    TDataSource fonte;
    fonte.SetDataSet(&titulos);
    TQuery observacao;
    observacao.DatabaseName = QStringLiteral("Data_Base");
    observacao.SQL = {
        QStringLiteral("SELECT DECODE(UTILIZA_OBSERVACAO_BOLETO, 1, OBSERVACAO_BOLETO, NULL) OBSERVACAO_BOLETO"
                       " FROM KEVRA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :SEQ_CONTA_CORRENTE_DEFAULT")};
    observacao.SetDataSource(&fonte);
    // The progress log is shown while the platform works, each line as it is written.
    TRichEdit* logVisivel = nullptr;
    std::unique_ptr<TForm> janela = janelaDeProgresso(QStringLiteral("Boletos na plataforma PlugBoleto"), logVisivel);
    TRichEdit& log = *logVisivel;
    log.AddLine(QStringLiteral("Integração PlugBoleto. Incluindo boletos, Aguarde..."));
    titulos.Open();
    IncluirBoletosPlugBoleto(nullptr, titulos, observacao, &log);
    log.AddLine(QStringLiteral("Integração PlugBoleto. Processando boletos..."));
    titulos.Close();
    titulos.Open();
    ImprimirBoletosPlugBoleto(nullptr, titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString(),
                              &log);
    janela->Hide();
    const QStringList slips = linhasConsulta(
        QStringLiteral("SELECT T.SEQUENCIAL_TITULO_RECEBER, NVL(T.ID_INTEGRACAO_PLUGBOLETO, '(sem id)'),"
                       " NVL((SELECT MAX(B.NOME_ARQUIVO) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO B"
                       "       WHERE B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER), '(sem boleto)')"
                       " FROM KEVRA_FIN.TITULO_RECEBER T WHERE T.SEQUENCIAL_TITULO_RECEBER IN (94301, 94302, 94303)"
                       "   AND T.CODIGO_EMPRESA = :EMPRESA ORDER BY 1"),
        QStringLiteral("EMPRESA"), QVariant(1));
    ShowMessage(log.Lines().join(QLatin1Char('\n')) +
                QStringLiteral("\n\nTítulo | id na plataforma | boleto gravado\n") + slips.join(QLatin1Char('\n')));
}

QString historicoCartao(const QString& pedido) {
    return linhasConsulta(QStringLiteral("SELECT OPERACAO, TO_CHAR(VALOR, 'FM999G990D00'), STATUS, NVL(BANDEIRA, ' ')"
                                         " FROM KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = :PEDIDO"
                                         " ORDER BY ID_HISTORICO_TRANSACAO_CARTAO"),
                          QStringLiteral("PEDIDO"), pedido)
        .join(QLatin1Char('\n'));
}

void checkout(bool captura) {
    QString pedido = QStringLiteral("94001");
    if (!perguntaSequencial(QStringLiteral("Pedido"), QStringLiteral("Sequencial do pedido pago com cartão:"), pedido))
        return;
    TCieloCheckout cielo;
    QString retorno;
    const QString resultado = captura ? cielo.CapturarTransacao(pedido.trimmed(), retorno)
                                      : cielo.ConsultarPagamentoCheckoutOrderNumber(pedido.trimmed(), retorno);
    ShowMessage(QStringLiteral("Resultado: ") + resultado + QStringLiteral("\n\nResposta do checkout:\n") + retorno +
                QStringLiteral("\n\nHistórico do cartão (operação | valor | status | bandeira):\n") +
                historicoCartao(pedido.trimmed()));
}

void capturarCheckout() {
    checkout(true);
}
void consultarCheckout() {
    checkout(false);
}

// The stock reclassification the centres post when a load's invoicing is undone.
void postarReclassificacao() {
    QString romaneio = QStringLiteral("94015");
    if (!perguntaSequencial(QStringLiteral("Romaneio"), QStringLiteral("Romaneio cujo faturamento é desfeito:"),
                            romaneio))
        return;
    TReclassificacao reclassificacao;
    const QString resultado = reclassificacao.Post_Reclassificacao(romaneio.trimmed(), QStringLiteral("D"),
                                                                   QStringLiteral("FAT"), QStringLiteral("N"));
    const QStringList log = linhasConsulta(
        QStringLiteral(
            "SELECT L.ID_INTEGRACAO_LOG, L.IDENTIFICADOR, L.SITUACAO, L.JSON_ENVIO FROM KEVRA_MAT.INTEGRACAO_LOG L"
            " WHERE L.CHAVE = :CHAVE ORDER BY L.ID_INTEGRACAO_LOG DESC"),
        QStringLiteral("CHAVE"), romaneio.trimmed());
    ShowMessage(QStringLiteral("Resultado: ") + resultado +
                QStringLiteral("\n\nÚltimo registro do log de integração:\n") +
                (log.isEmpty() ? QStringLiteral("(nenhum)") : log.first()));
}

// Registers one CT-e of the current company with its cargo insurer, as the CT-e centres do
// after a transmission, and tells the outcome.
void averbarSeguroCte() {
    QString valor;
    if (!InputQuery(QStringLiteral("Averbação de Seguro"), QStringLiteral("Id do CT-e:"), valor))
        return;
    const double idCte = StrToFloat(valor.trimmed());
    // A cancelled CT-e registers its cancellation.
    auto q = NovaConsulta({QStringLiteral("select situacao from kevra_fis.cte where id_cte = :id_cte")});
    q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(idCte);
    q->Open();
    const int tipo = q->FieldByName(QStringLiteral("situacao"))->AsString() == QLatin1String("C") ? 1 : 0;
    U_AverbacaoSeguro::TXMLAverbacao r;
    try {
        U_AverbacaoSeguro::AverbarCTe(tipo, r, idCte);
    } catch (const Exception& e) {
        ShowMessage(QStringLiteral("Averbação Seguro. Erro: ") + e.Message);
        return;
    }
    switch (r.tipoRetorno) {
    case U_AverbacaoSeguro::trAverbado:
    case U_AverbacaoSeguro::trTeste:
        ShowMessage(QStringLiteral("Averbação Seguro. CTe ") + r.NumDoc +
                    QStringLiteral(" Averbado com Sucesso! Protocolo Averbação: ") + r.ProtocoloAverbacao);
        break;
    case U_AverbacaoSeguro::trErroAverbacao:
        ShowMessage(QStringLiteral("Averbação Seguro. Erro: ") + r.CodigoErro + QStringLiteral(" | ") +
                    r.DescCompletaErro);
        break;
    case U_AverbacaoSeguro::trNaoUtilizaWebService:
        ShowMessage(QStringLiteral("A seguradora do CT-e não usa o serviço de averbação."));
        break;
    case U_AverbacaoSeguro::trNaoPossuiSeguradora:
        ShowMessage(QStringLiteral("O CT-e não tem seguradora a averbar."));
        break;
    }
}

// Sends one romaneio of the current company to the Ravex trip service, as the NF-e centres do
// after transmitting its notes (the company's layout must be 'R').
void enviarViagemRavex() {
    double romaneio = 0;
    if (!perguntaRomaneio(romaneio))
        return;
    QString envio, retorno, mensagem;
    int codigo = -1;
    U_IntegracaoMonitoramento::EnviarViagemMonitoramento(EmpresaAtual().toDouble(), romaneio, true, envio, retorno,
                                                         mensagem, codigo);
    ShowMessage(codigo > 0 ? QStringLiteral("Envio do XML Concluído! ") + mensagem
                           : QStringLiteral("Erro: ") + mensagem);
}

// The Ravex operations the host's route-planning screen runs through the trip-monitoring
// screen's hidden buttons: the screen is shown with its progress after the run.
void abrirRavex(void (TF_IntegracaoMonitoramentoViagens::*botao)(TObject*)) {
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> tela(new TF_IntegracaoMonitoramentoViagens(Application));
    tela->vCodigoEmpresa = EmpresaAtual().toInt();
    tela->FormShow(nullptr);
    // The route planner's vehicle is the one the demo's planned route names.
    tela->vCodigoVeiculo = 4;
    (tela.get()->*botao)(nullptr);
    tela->ShowModal();
}
void abrirRavexPedidos() {
    abrirRavex(&TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick);
}
void abrirRavexRotas() {
    abrirRavex(&TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick);
}
void abrirRavexCarga() {
    abrirRavex(&TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick);
}

// The traceability send the centres run after an NF-e transmission, for one romaneio of the
// current company, with the lines the centres write into their progress log.
void abrirRastreabilidade() {
    double romaneio = 0;
    if (!perguntaRomaneio(romaneio))
        return;
    TRichEdit* log = nullptr;
    std::unique_ptr<TForm> janela = janelaDeProgresso(QStringLiteral("Rastreabilidade Safe Trace"), log);
    ExibirLogSafeTrace(log, QStringLiteral(" "), clBlack);
    ExibirLogSafeTrace(
        log, QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: ") + FloatToStr(romaneio), clBlack);
    try {
        QString xml;
        EnviarSafeTrace(xml, true, EmpresaAtual().toDouble(), romaneio);
        ExibirLogSafeTrace(log, QStringLiteral("Envio do XML Concluído!"), clGreen);
    } catch (const Exception& e) {
        // The centres write nothing here; the demo shows what the load row and the outbox got.
        ExibirLogSafeTrace(log, e.Message, clRed);
    }
    janela->Hide();
    janela->ShowModal();
}

// The loading list of the company's romaneios of today (the demo's 48101 and 48102).
void abrirRomaneioCarregamento() {
    std::unique_ptr<TF_Rel_Expedicao> tela(new TF_Rel_Expedicao(Application));
    tela->ShowModal();
}

// The guide or certificate of the company's last issued invoice with product lines (the demo's
// 4870), as a centre opens it for the note its selection stands on.
void abrirCertificados() {
    auto nota = NovaConsulta(
        {QStringLiteral("SELECT N.SEQUENCIAL_NOTA_SAIDA SEQUENCIAL_NOTA, E.CIDADE || ' - ' || E.UF CIDADE, "
                        "E.RAZAO_SOCIAL NOME_EMPRESA"),
         QStringLiteral(
             "  FROM KEVRA_MAT.NOTA_SAIDA N JOIN KEVRA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA"),
         QStringLiteral(" WHERE N.CODIGO_EMPRESA = :EMPRESA AND N.SITUACAO = 'I'"),
         QStringLiteral("   AND EXISTS (SELECT 1 FROM KEVRA_MAT.ITEM_NOTA_SERVICO I"),
         QStringLiteral("                WHERE I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA)"),
         QStringLiteral(" ORDER BY N.SEQUENCIAL_NOTA_SAIDA DESC")});
    nota->ParamByName(QStringLiteral("EMPRESA"))->SetValue(EmpresaAtual());
    nota->Open();
    if (nota->IsEmpty()) {
        MessageDlg(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "), mtWarning, mbOK);
        return;
    }
    std::unique_ptr<TF_Rel_Nota_Avulsa_Certificado_Inspecao> tela(
        new TF_Rel_Nota_Avulsa_Certificado_Inspecao(Application, nota.get()));
    tela->ShowModal();
}

// The drivers' stub list of the company's notes of today (romaneios 48101 and 48102).
void abrirRelacaoCanhotos() {
    std::unique_ptr<TF_RRelacaoCanhotoMotorista> tela(new TF_RRelacaoCanhotoMotorista(Application));
    tela->ShowModal();
}

// The notification dialog on the billing process for two customers of the demo, with their
// financial addresses in the grid and the name tag the process's templates use.
void abrirNotificacao() {
    TListaEntidades entidades;
    for (double id : {20.0, 21.0}) {
        auto e = std::make_shared<TEntidade>();
        e->idEntidade = id;
        e->adicionarTag(QStringLiteral("<CLIENTE_RAZAO_SOCIAL>"),
                        BuscaValor(QStringLiteral("KEVRA_VEN.ENTIDADE"), QStringLiteral("NOME"),
                                   QStringLiteral("ID_ENTIDADE"), QString(), id));
        e->adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QVariant());
        entidades.append(e);
    }
    std::unique_ptr<TF_Notify> tela(new TF_Notify(Application));
    tela->gerenciarNotificacoes(1, QStringLiteral("KEVRA_VEN.ENTIDADE"), entidades, EmpresaAtual().toDouble(), true);
    tela->ShowModal();
}

// The CT-e number invalidation, as the document-manager centre's CT-e page opens it: company 98
// (messenger "M") asks the service, its own carrier preset; company 1, on the native centre,
// is refused.
void abrirInutilizacaoCTe() {
    std::unique_ptr<TF_Inutilizacao_CTe> tela(new TF_Inutilizacao_CTe(Application));
    tela->ShowModal();
}

// The document models of the demo user's group (the commitment term, a delivery statement).
void abrirImpressaoDocumentos() {
    std::unique_ptr<TF_ImprimeDocumento> tela(new TF_ImprimeDocumento(Application));
    tela->ShowModal();
}

// The invoice print layouts: the list, its editor ("Altera") and, from the editor's "Abrir
// Arquivo", the designer (invoice 101 in its preview).
void abrirLayoutNotaFiscal() {
    std::unique_ptr<TF_LayoutNotaFiscal> tela(TForm::Create<TF_LayoutNotaFiscal>(Application));
    tela->ShowModal();
}

// The shipped-goods transfer as the cancellation for a re-invoicing runs it: the boxes of order
// 8160 move to order 8161 when the form opens (the chuck box stays: 8161 does not carry it);
// "Sair" closes it, and the undo the cancellation runs when it is left moves them back.
void abrirTransferenciaNovoFaturamento() {
    {
        std::unique_ptr<TF_ExportacaoProdutosExpedidos> tela(new TF_ExportacaoProdutosExpedidos(Application));
        tela->SetarPedidoOrigemDestino(8160, 8161);
        MessageDlg(tela->vFinalizadaTransferencia() ? QStringLiteral("Transferência Concluída")
                                                    : QStringLiteral("Restaram caixas no pedido 8160."),
                   mtInformation, mbOK);
    }
    if (MessageDlg(QStringLiteral("Desfazer a transferência (as caixas voltam ao pedido 8160)?"), mtConfirmation,
                   mbYes | mbNo) != mrYes)
        return;
    std::unique_ptr<TF_ExportacaoProdutosExpedidos> tela(new TF_ExportacaoProdutosExpedidos(Application));
    if (tela->DesfazerTransferenciaPedidoOrigemDestino(8160, 8161))
        MessageDlg(QStringLiteral("As caixas voltaram ao pedido 8160."), mtInformation, mbOK);
}

// The transfer form on its own: type the orders (8161 to 8180, an order of the MASTER database,
// or back) and move the boxes with the arrows.
void abrirExportacaoProdutosExpedidos() {
    std::unique_ptr<TF_ExportacaoProdutosExpedidos> tela(new TF_ExportacaoProdutosExpedidos(Application));
    tela->ShowModal();
}

}  // namespace

std::unique_ptr<TForm> janelaCFeSAT(TF_eDoc* centro) {
    return janelaCFeSATDemo(centro);
}

const std::vector<DemoEntrada>& DemoEntradas() {
    static const std::vector<DemoEntrada> entradas{
        {"Cobrança", "Boletos: layouts em PDF", "boleto-layouts", abrirBoletosPdf},
        {"Cobrança", "PIX: location e cobrança no PSP", "pix-cobranca", abrirPixCobranca},
        {"Cobrança", "Boletos na plataforma PlugBoleto (incluir e imprimir)", "plugboleto", abrirPlugBoleto},
        {"Cobrança", "Checkout: capturar o pagamento do pedido", "checkout-captura", capturarCheckout},
        {"Cobrança", "Checkout: consultar o pagamento do pedido", "checkout-consulta", consultarCheckout},
        {"Cobrança", "Gerar e enviar os boletos das notas (97001 a 97003)", "boletos-notas", gerarBoletosDasNotas},
        {"Cobrança", "Duplicatas das notas 9851 e 9852", "duplicatas-notas", imprimirDuplicatas},
        {"Cobrança", "Impressão direta dos boletos da nota 97001", "boletos-impressao-direta", impressaoDiretaBoletos},
        {"Cobrança", "Arquivos CNAB: remessa (341, 104) e retorno (341, 104)", "cnab-arquivos", abrirArquivosCnab},
        {"Cobrança", "PIX: renovação do certificado do cliente no PSP", "pix-renovacao-certificado",
         abrirRenovacaoCertificadoPix},
        {"Cobrança", "PIX: QR Code estático da chave da empresa", "pix-qrcode-estatico", abrirQrCodeEstaticoPix},
        {"Cobrança", "Aviso de fim da faixa de nosso-número (conta 97901)", "faixa-nosso-numero",
         abrirAvisoFaixaNossoNumero},
        {"Cobrança", "Checkout: operações do pedido (link, pagamento, captura, cancelamento)", "checkout-operacoes",
         abrirOperacoesCheckout},
        {"Cobrança", "Homologação do boleto (conta 97341, título 97013) e divergências", "homologacao-boleto",
         homologacaoBoleto},
        {"Cobrança", "PIX: cobrança com vencimento, consultas e certificado", "pix-operacoes", abrirOperacoesPix},
        {"e-Doc", "CF-e SAT (frente de caixa simulada)", "cfe-sat", abrirCFeSAT},
        {"e-Doc", "Exportação de Produtos Expedidos (pedidos 8161 e 8180 no MASTER)", "exportacao-produtos-expedidos",
         abrirExportacaoProdutosExpedidos},
        {"e-Doc", "Frente de caixa (simulada) - NFC-e impressa no balcão (PDV 8402)", "frente-caixa-balcao",
         abrirFrenteCaixaBalcao},
        {"e-Doc", "Frente de caixa (simulada) - NFC-e pelo centro nativo", "frente-caixa", abrirFrenteCaixaNativo},
        {"e-Doc", "Frente de caixa (simulada) - NFC-e pelo Manager eDoc", "frente-caixa-manager",
         abrirFrenteCaixaManager},
        {"e-Doc", "Frente de caixa (simulada) - pela tela de e-Doc do host", "frente-caixa-tela-edoc",
         abrirFrenteCaixaTelaEDoc},
        {"e-Doc", "Impressão de Documentos", "impressao-documentos", abrirImpressaoDocumentos},
        {"e-Doc", "Layout Nota Fiscal", "layout-nota-fiscal", abrirLayoutNotaFiscal},
        {"e-Doc", "Notificação", "notificacao", abrirNotificacao},
        {"e-Doc", "Novo Faturamento: transferência das caixas do pedido 8160 para o 8161",
         "transferencia-novo-faturamento", abrirTransferenciaNovoFaturamento},
        {"Estoque", "Reclassificação de estoque do romaneio", "reclassificacao", postarReclassificacao},
        {"Gerenciador e-Doc", "CT-e", "centro-cte", abrirCentroCTe},
        {"Gerenciador e-Doc", "Inutilização CTe (Manager eDoc)", "inutilizacao-cte", abrirInutilizacaoCTe},
        {"Gerenciador e-Doc", "Certificados (Guia Trânsito / Certificado Sanitário)", "certificados",
         abrirCertificados},
        {"Gerenciador e-Doc", "NF-e", "centro-nfe", abrirCentroNFe},
        {"Gerenciador e-Doc", "Documentos recebidos (DF-e) da nota de entrada", "centro-dfe",
         abrirCentroDocumentosRecebidos},
        {"Gerenciador e-Doc", "NFC-e (nota do ponto de venda 8550)", "centro-nfce", abrirCentroNFCe},
        {"Gerenciador e-Doc", "Ordem de Compra (NF-e)", "centro-ordem-compra", abrirCentroOrdemCompra},
        {"Gerenciador e-Doc", "Romaneio (NF-e)", "centro-romaneio", abrirCentroRomaneio},
        {"Gerenciador e-Doc", "Romaneio em formulário pré-impresso (empresa 98)", "centro-romaneio-formulario",
         abrirCentroRomaneioFormulario},
        {"Gerenciador e-Doc", "Romaneio com data de faturamento (NF-e)", "centro-romaneio-data-faturamento",
         abrirCentroRomaneioDataFaturamento},
        {"Gerenciador e-Doc", "Romaneio com seguimentos (e-mail, expedição, viagem)", "centro-seguimentos",
         abrirCentroSeguimentos},
        {"Gerenciador e-Doc", "Viagem (CT-e da viagem)", "centro-viagem", abrirCentroViagem},
        {"Gerenciador e-Doc", "NF-e pelo Manager eDoc", "manager-nfe", abrirCentroManagerNFe},
        {"Gerenciador e-Doc", "Romaneio pelo Manager eDoc (NF-e)", "manager-romaneio", abrirCentroManagerRomaneio},
        {"Gerenciador e-Doc", "Ordem de Compra pelo Manager eDoc (NF-e)", "manager-ordem-compra",
         abrirCentroManagerOrdemCompra},
        {"Gerenciador e-Doc", "Documentos recebidos (DF-e) pelo Manager eDoc", "manager-dfe",
         abrirCentroManagerDocumentosRecebidos},
        {"Gerenciador e-Doc", "Viagem pelo Manager eDoc", "manager-viagem", abrirCentroManagerViagem},
        {"Gerenciador e-Doc", "Viagem com ordens de abastecimento (Manager eDoc)", "manager-viagem-abastecimento",
         abrirCentroManagerViagemAbastecimento},
        {"Gerenciador e-Doc", "Empresa 3 pelo Manager eDoc (NF-e, CT-e, viagem, romaneio)", "manager-empresa3",
         abrirCentroManagerEmpresa3},
        {"Gerenciador e-Doc", "Romaneio para Carregamento", "romaneio-carregamento", abrirRomaneioCarregamento},
        {"Gerenciador e-Doc", "Relação de Canhotos Motorista", "relacao-canhotos", abrirRelacaoCanhotos},
        {"Gerenciador e-Doc", "Viagem subcontratada (carta frete, seguro)", "centro-viagem-subcontratada",
         abrirCentroViagemSubcontratada},
        {"Gerenciador e-Doc", "NFS-e (notas de serviço)", "centro-nfse", abrirCentroNFSe},
        {"Gerenciador e-Doc", "NFS-e pelo Manager eDoc", "manager-nfse", abrirCentroManagerNFSe},
        {"Gerenciador e-Doc", "MDF-e pelo Manager eDoc", "manager-mdfe", abrirCentroManagerMDFe},
        {"Integrações", "Monitoramento de Viagens", "monitoramento-viagens", abrirMonitoramentoViagens},
        {"Integrações", "Averbação de Seguro do CT-e", "averbacao-seguro", averbarSeguroCte},
        {"Integrações", "Viagem Ravex (SOAP)", "viagem-ravex", enviarViagemRavex},
        {"Integrações", "Ravex: Envia Pedidos", "ravex-envia-pedidos", abrirRavexPedidos},
        {"Integrações", "Ravex: Processa Retorno do Roteirizador", "ravex-processa-retorno", abrirRavexRotas},
        {"Integrações", "Ravex: Envia Carga (veículo)", "ravex-envia-carga", abrirRavexCarga},
        {"Integrações", "Ravex: Atualiza Veículo", "ravex-altera-veiculo", abrirRavexAlteraVeiculo},
        {"Integrações", "Ravex: Cancelar Rotas", "ravex-cancela-rotas", abrirRavexCancelaRotas},
        {"Integrações", "SMP: operações adicionais do serviço (romaneio 4040)", "smp-operacoes", abrirOperacoesSmp},
        {"Integrações", "Rastreabilidade Safe Trace", "safe-trace", abrirRastreabilidade},
    };
    return entradas;
}

const DemoEntrada* DemoEntradaPorNome(const char* nome) {
    if (!nome)
        return nullptr;
    for (const DemoEntrada& e : DemoEntradas())
        if (std::strcmp(e.nome, nome) == 0)
            return &e;
    return nullptr;
}
