/*
 * Drives the centre form against a fake HTTP authority and checks three things: how service
 * replies become captions, how a mode change is confirmed and announced, and how raw returns
 * become document records and log lines. The fixture writes an ini file that points the manifest
 * component's status service at the fake server, loads it, then sets the state and the
 * certificate. Tests act on the form's public members and read back labels, combo items, log lines
 * or returned records. Where a dialog is expected, its answer is scripted before the call that
 * opens it. The temporary folder and the certificates are shared by the suite, while form,
 * database and server are made anew for each test.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "FakeHttpServer.h"
#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/fiscal/TspdMDFe.h"
#include "edoc/native/U_eDoc_Nativo.h"

#include "QtPrinters.h"

namespace {

// Used twice: to create the certificates and as the component's certificate password. Both uses
// must stay equal for the client PKCS#12 file to open.
const char kSenhaStatus[] = "senha-teste";

// Joins a SOAP 1.2 status reply around the given code and reason. Both are inserted without XML
// escaping, so they must not hold characters such as "&" or "<".
std::string statusEnvelope(const char* cStat, const char* xMotivo) {
    return std::string(
               "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
               "<mdfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico\">"
               "<retConsStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb>"
               "<verAplic>SIM</verAplic><cStat>") +
           cStat + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo><cUF>41</cUF></retConsStatServMDFe></mdfeResultMsg></soap12:Body></soap12:Envelope>";
}

// A centre on the demo host whose manifest component talks to a fake authority.
class StatusCentro : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The folder has to exist first, because the
    // certificates are created under its path.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = new hostsim::LoopbackCertificates(hostsim::LoopbackCertificates::create(dir->path(), kSenhaStatus));
    }
    // Reverse order of creation: deleting the QTemporaryDir also removes its folder from disk, so
    // the certificates object that was made on it goes first.
    static void TearDownTestSuite() {
        delete certs;
        delete dir;
    }
    // The fixture's members are built before SetUp runs, so the host database and the server
    // already exist when the form is created and the server's address is read.
    void SetUp() override {
        centro = TForm::Create<TF_eDoc_Nativo>(Application);
        configura(QString::fromStdString(servidor.baseUrl()));
    }
    // Runs before the fixture's members are destroyed, so the form goes while the database and the
    // server still exist.
    void TearDown() override { centro->Free(); }

    // Points the status service at `base` by rewriting the ini file and loading it again, so a
    // test can call it a second time to redirect a component already in use. The file is truncated
    // first and holds nothing of the earlier address. A failed ASSERT_TRUE leaves this function
    // but not its caller.
    void configura(const QString& base) {
        const QString ini = dir->filePath("status.ini");
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[MDFe]\nAmbiente=1\nTimeoutConexao=2000\nTimeout=3000\n[Servidores_PR_Homologacao]\n"
                               "MDFeStatusServico=%1/ws/MDFeStatusServico\n")
                    .arg(base)
                    .toUtf8());
        // Closing flushes the buffered text to disk. Without it LoadConfig could read an empty or
        // partial file.
        f.close();
        TspdMDFe* m = centro->spdMDFe;
        m->LoadConfig(ini);
        m->UF = QStringLiteral("PR");
        m->CaminhoCertificado = certs->clientPkcs12;
        m->SenhaCertificado = QString::fromLatin1(kSenhaStatus);
    }

    // Held by pointer so that creation and removal happen at the suite's start and end, not at
    // static initialisation and program exit.
    static QTemporaryDir* dir;
    static hostsim::LoopbackCertificates* certs;
    // Declared before the server, so it is built before it and destroyed after it.
    hostsim::HostDb db;
    fakehttp::FakeHttpServer servidor;
    // Created in SetUp and released in TearDown; a test must not free it itself.
    TF_eDoc_Nativo* centro = nullptr;
};

// Null until SetUpTestSuite fills them.
QTemporaryDir* StatusCentro::dir = nullptr;
hostsim::LoopbackCertificates* StatusCentro::certs = nullptr;

// One call asks two services in turn, the normal one first, and must leave the component in the
// mode it had. The test starts in contingency, so a query that simply ended in normal mode would
// be noticed.
TEST_F(StatusCentro, StatusDoServicoMDFeNormalEContingenciaSemMudarOModo) {
    // The normal service answers in operation, the contingency one that it is paralysed.
    std::atomic<int> chamadas{0};
    // Both queries reach the same path, so the handler tells them apart by order alone: the
    // pre-increment gives 1 for the first request, answered 107, and 2 for the next, answered 108.
    // If the centre asked the contingency service first, the two captions would be swapped.
    servidor.on("POST", "/ws/MDFeStatusServico", [&](const fakehttp::Request&) {
        return fakehttp::Reply(200,
                               ++chamadas == 1 ? statusEnvelope("107", "Servico em Operacao")
                                               : statusEnvelope("108", "Servico Paralisado Momentaneamente"),
                               "application/soap+xml");
    });
    centro->spdMDFe->ModoOperacao = moContingencia;
    centro->statusServicoMDFe();
    // For 107 the label shows the centre's own accented wording, not the reason sent ("Servico em
    // Operacao"). For 108 the reason is shown as it came.
    EXPECT_EQ(centro->caixaModo.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_EQ(centro->caixaModo.lblScan->Caption(), "Servico Paralisado Momentaneamente");
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(centro->spdMDFe->ModoOperacao, moContingencia);

    // A reply that is not the authority's and a service that cannot be reached are shown, not raised.
    servidor.reply("POST", "/ws/MDFeStatusServico", {200, "<html>manutencao</html>", "text/html"});
    // The other starting mode, so that keeping the mode is also checked when the replies cannot be
    // read.
    centro->spdMDFe->ModoOperacao = moNormal;
    centro->statusServicoMDFe();
    EXPECT_EQ(centro->caixaModo.lblSefaz->Caption(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(centro->caixaModo.lblScan->Caption(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(centro->spdMDFe->ModoOperacao, moNormal);

    // Loads a loopback address where no server is expected to listen, so the connection itself
    // fails, unlike the step above, where a reply came but could not be understood.
    configura(QStringLiteral("http://127.0.0.1:1"));
    centro->statusServicoMDFe();
    EXPECT_EQ(centro->caixaModo.lblSefaz->Caption(), "Não foi possível verificar o status do serviço");
}

// Covers two things read from the mode box: the contingency reason, taken from its combo, and the
// emission form that the NF-e and CT-e pages derive from the text of the chosen mode.
TEST_F(StatusCentro, MotivosDeContingenciaEFormaDeEmissao) {
    // The text is split at the semicolons, each piece is trimmed and blank ones are dropped. The
    // five pieces here, three of them blank, leave two reasons.
    centro->caixaModo.carregarMotivosContingencia(QStringLiteral(" Falha na internet ; ;SEFAZ fora do ar;  ;"));
    EXPECT_EQ(centro->caixaModo.ComboBoxMotivoContingencia->Items(),
              QStringList({"Falha na internet", "SEFAZ fora do ar"}));
    // Loading the list selects nothing, so the reason stays empty until the user picks one.
    EXPECT_EQ(centro->caixaModo.ComboBoxMotivoContingencia->ItemIndex(), -1);
    EXPECT_EQ(centro->caixaModo.motivoContingencia(), "");
    centro->caixaModo.ComboBoxMotivoContingencia->setItemIndex(1);
    EXPECT_EQ(centro->caixaModo.motivoContingencia(), "SEFAZ fora do ar");
    // Free text is possible only in an editable combo, so this part depends on the combo's style.
    // Where it runs, the typed text wins over the item chosen before.
    if (centro->caixaModo.ComboBoxMotivoContingencia->isEditable()) {
        centro->caixaModo.ComboBoxMotivoContingencia->setText(QStringLiteral("Queda de energia"));
        EXPECT_EQ(centro->caixaModo.motivoContingencia(), "Queda de energia");
    }
    // Loading an empty list must also drop the reason chosen or typed before.
    centro->caixaModo.carregarMotivosContingencia(QString());
    EXPECT_EQ(centro->caixaModo.motivoContingencia(), "");

    // The same item can mean different codes on the two pages, and they treat an unknown item
    // differently. The NF-e reader falls back to code 1, "Normal": SVC-SP gives 1 there but 8 for
    // the CT-e. The CT-e reader leaves the record untouched: SVC-AN gives 6 for the NF-e, while
    // the CT-e keeps the 0 preset in the loop. The disabled FS-DA entry counts as Normal for the
    // NF-e but still as 5 for the CT-e.
    const struct {
        const char* item;
        int nfe;
        const char* descricaoNFe;
        int cte;
    } casos[] = {
        {"Normal", 1, "Normal", 1}, {"FS-DA", 5, "FS-DA", 5},   {"FS-DA (Desabilitado)", 1, "Normal", 5},
        {"SVC-AN", 6, "SVC-AN", 0}, {"SVC-RS", 7, "SVC-RS", 7}, {"SVC-SP", 1, "Normal", 8},
        {"EPEC", 4, "EPEC", 2},     {"NFF", 1, "Normal", 3},
    };
    for (const auto& c : casos) {
        // The list is cut down to the item under test, so index 0 is the right one in every row.
        centro->caixaModo.comboModo->Clear();
        centro->caixaModo.comboModo->AddItem(QString::fromUtf8(c.item));
        centro->caixaModo.comboModo->setItemIndex(0);
        const TFormaEmissao nfe = centro->paginaNFe->formaEmissaoNFe();
        EXPECT_EQ(nfe.codigo, c.nfe) << c.item;
        EXPECT_EQ(nfe.descricao, c.descricaoNFe) << c.item;
        TFormaEmissao cte;
        cte.codigo = 0;
        centro->paginaCTe->formaEmissaoCTe(cte);
        EXPECT_EQ(cte.codigo, c.cte) << c.item;
    }
    // Without a chosen item the CT-e record keeps what it came with.
    centro->caixaModo.comboModo->setItemIndex(-1);
    TFormaEmissao cte;
    // A code that no row of the table expects, so finding it afterwards shows that the reader
    // wrote nothing.
    cte.codigo = 9;
    centro->paginaCTe->formaEmissaoCTe(cte);
    EXPECT_EQ(cte.codigo, 9);
    // Without a chosen item the NF-e reader still answers, with the code for Normal.
    EXPECT_EQ(centro->paginaNFe->formaEmissaoNFe().codigo, 1);
}

// The combo's Tag holds the index of the last allowed item. The change handler stores it for an
// allowed choice and goes back to it for the marked one; the close-up handler refuses the marked
// item with a message.
TEST_F(StatusCentro, ModoFSDADesabilitadoNaoPodeSerEscolhido) {
    centro->caixaModo.vPermiteContigenciaFSDA = false;
    centro->caixaModo.comboModo->Clear();
    centro->caixaModo.comboModo->AddItem(QStringLiteral("Normal"));
    centro->caixaModo.comboModo->AddItem(QStringLiteral("FS-DA (Desabilitado)"), 1);
    centro->caixaModo.comboModo->AddItem(QStringLiteral("EPEC"));
    centro->caixaModo.comboModo->setItemIndex(2);
    // Index 2 is allowed, so it is stored in Tag and becomes the item to go back to.
    centro->comboModoChange(centro->caixaModo.comboModo);
    EXPECT_EQ(centro->caixaModo.comboModo->Tag, 2);
    // Choosing the marked item goes back to the last allowed one.
    centro->caixaModo.comboModo->setItemIndex(1);
    centro->comboModoChange(centro->caixaModo.comboModo);
    EXPECT_EQ(centro->caixaModo.comboModo->ItemIndex(), 2);

    // Closing the list on it warns, selects Normal and stops before asking anything.
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."));
    // The index is set in code and the close-up handler called directly, without comboModoChange,
    // so the marked item is still selected when the list closes.
    centro->caixaModo.comboModo->setItemIndex(1);
    EXPECT_THROW(centro->comboModoCloseUp(centro->caixaModo.comboModo), EAbort);
    EXPECT_EQ(centro->caixaModo.comboModo->ItemIndex(), 0);
    EXPECT_TRUE(script.satisfied());
}

// The situation and the emission form decide colour and text. A and C are green and show the
// description alone, and so does P when its form is EPEC. P without a form, D, and G with FS-DA
// are red and carry the return code, while E carries it in black. The code " 999 " is trimmed, and
// two blanks separate it from the description.
TEST_F(StatusCentro, LinhaDoRetornoDeUmDocumento) {
    const struct {
        const char* situacao;
        const char* forma;
        const char* linha;
        TColor cor;
    } casos[] = {
        {"A", "", "MDFe: 000000123 : Autorizado o uso", clGreen},
        {"C", "", "MDFe: 000000123 : Autorizado o uso", clGreen},
        {"P", "EPEC", "MDFe: 000000123 : Autorizado o uso", clGreen},
        {"P", "", "MDFe: 000000123 : Código 999  Autorizado o uso", clRed},
        {"D", "", "MDFe: 000000123 : Código 999  Autorizado o uso", clRed},
        {"G", "FS-DA", "MDFe: 000000123 : Código 999  Autorizado o uso", clRed},
        {"E", "", "MDFe: 000000123 : Código 999  Autorizado o uso", clBlack},
    };
    for (const auto& c : casos) {
        TRetornoManager r;
        r.situacao = QString::fromLatin1(c.situacao);
        r.descricaoFormaEmissao = QString::fromLatin1(c.forma);
        r.numero_documento = QStringLiteral("000000123");
        r.codigoRetorno = QStringLiteral(" 999 ");
        r.descricaoRetorno = QStringLiteral("Autorizado o uso");
        // Emptied for each row, so that the last line read below belongs to the row under test.
        centro->RichProgresso->Clear();
        centro->exibirRetornoDocumento(r, QStringLiteral("MDFe"));
        EXPECT_EQ(centro->RichProgresso->Lines().value(centro->RichProgresso->LineCount() - 1),
                  QString::fromUtf8(c.linha))
            << c.situacao << c.forma;
        EXPECT_EQ(centro->RichProgresso->LineColor(centro->RichProgresso->LineCount() - 1), c.cor)
            << c.situacao << c.forma;
    }
}

// The manager's status text is searched by key and its values go to the labels and the mode combo.
// The returned text is the current mode, which also selects the combo item of that name and shows
// the reason box for a contingency.
TEST_F(StatusCentro, StatusDoGerenciadorDeDocumentos) {
    centro->caixaModo.comboModo->setItems({"Normal", "FS-DA", "SCAN", "EPEC"});
    centro->caixaModo.comboModo->setItemIndex(0);
    // The separators "|" and ";" around a value are dropped, and so is the number before a service
    // status: "SCAN=1 - Inoperante" becomes "Inoperante". MODOATUAL=EPEC selects index 3 of the
    // list set above.
    const QString modo = centro->caixaModo.validarStatus(
        QStringLiteral("[Status]\r\nAMBIENTE=Homologação|;MODOATUAL=EPEC;|SCAN=1 - Inoperante|NORMAL=0 - Em Operação;"
                       "[Estatística]\r\nEnviados=3"));
    EXPECT_EQ(modo, "EPEC");
    EXPECT_EQ(centro->caixaModo.lblAmbiente->Caption(), "Homologação");
    EXPECT_EQ(centro->caixaModo.comboModo->ItemIndex(), 3);
    // The form is not shown in this test, so isVisible would be false whatever the box's own
    // state. isVisibleTo tells whether it would appear if the form were shown.
    EXPECT_TRUE(centro->caixaModo.GroupBoxMotivoContingencia->isVisibleTo(centro));
    EXPECT_EQ(centro->caixaModo.lblScan->Caption(), "Inoperante");
    EXPECT_EQ(centro->caixaModo.lblSefaz->Caption(), "Em Operação");

    // Without "SCAN=" the mode is empty and the combo keeps its item.
    centro->caixaModo.comboModo->setItemIndex(0);
    EXPECT_EQ(centro->caixaModo.validarStatus(QStringLiteral("AMBIENTE=Produção MODOATUAL=Normal")), "");
    EXPECT_EQ(centro->caixaModo.comboModo->ItemIndex(), 0);
    EXPECT_FALSE(centro->caixaModo.GroupBoxMotivoContingencia->isVisibleTo(centro));
}

// State 35, 2401, fourteen zeros, model, series 001, number 000000123, emission type, code, digit 4.
QString chave(const char* modelo, char tipoEmissao = '1') {
    // 20 leading digits, 2 of model, 12 of series and number, 1 of emission type and 9 of code and
    // check digit add up to the 44 of an access key. The literal has 21 digits, and left(20) drops
    // the last zero.
    return QStringLiteral("352401000000000000000").left(20) + QLatin1String(modelo) + QStringLiteral("001000000123") +
           QLatin1Char(tipoEmissao) + QStringLiteral("000001234");
}

// Fills a document record from a raw return. Number, series, model, emission form and check digit
// are cut from the access key; protocol and closing data are copied; the status number becomes
// both the return code and a situation letter.
TEST_F(StatusCentro, RetornoEmFormaDeDocumento) {
    TRetornoManager bruto;
    bruto.chaveAcesso = chave("55");
    // In the raw form this field holds the authority's status number, in the built form a letter:
    // "100" goes to codigoRetorno and becomes "A" here.
    bruto.situacao = QStringLiteral("100");
    bruto.descricaoSituacao = QStringLiteral("Autorizado o uso da NF-e");
    bruto.protocolo = QStringLiteral("135240000000001");
    bruto.dataAutorizacao = QStringLiteral("05/03/2024 14:07:09");
    bruto.protocoloEncerramento = QStringLiteral("PE");
    bruto.dataEncerramento = QStringLiteral("06/03/2024 10:00:00");
    // The lines are joined with a line break after each, the last one included, as the expected
    // xmlDestinatario shows.
    bruto.XML = QStringList{QStringLiteral("<a>"), QStringLiteral("</a>")};
    TRetornoManager d;
    centro->montarRetornoDocumento(bruto, 77, d);
    EXPECT_EQ(d.chaveAcesso.size(), 44);
    EXPECT_EQ(d.id_documento, 77);
    EXPECT_EQ(d.numero_documento, "000000123");
    EXPECT_EQ(d.serie_documento, "001");
    EXPECT_EQ(d.modeloDocumento, "55");
    EXPECT_EQ(d.formaEmissao, "1");
    EXPECT_EQ(d.digitoChaveAcesso, "4");
    EXPECT_EQ(d.codigoRetorno, "100");
    EXPECT_EQ(d.descricaoRetorno, "Autorizado o uso da NF-e");
    EXPECT_EQ(d.situacao, "A");
    EXPECT_EQ(d.descricaoSituacao, "Autorizada");
    EXPECT_EQ(d.protocolo, "135240000000001");
    EXPECT_EQ(d.protocoloEncerramento, "PE");
    EXPECT_EQ(d.dataEncerramento, "06/03/2024 10:00:00");
    EXPECT_EQ(d.xmlDestinatario, "<a>\r\n</a>\r\n");
    EXPECT_FALSE(d.EPEC);

    // Built in place of its raw form, a return reads the raw values first.
    TRetornoManager mesmo = bruto;
    // Source and target are the same object. If situacao were overwritten with its letter before
    // the "100" was read, the status would be lost.
    centro->montarRetornoDocumento(mesmo, 77, mesmo);
    EXPECT_EQ(mesmo.situacao, "A");
    EXPECT_EQ(mesmo.numero_documento, "000000123");
    EXPECT_EQ(mesmo.protocolo, "135240000000001");

    // The EPEC mark: an NF-e whose reason names EPEC between blanks or whose key says type 4.
    bruto.descricaoSituacao = QStringLiteral("Autorizado o uso em EPEC pela SVC");
    // The key still says type 1, so the mark can come only from the reason.
    centro->montarRetornoDocumento(bruto, 77, d);
    EXPECT_TRUE(d.EPEC);
    // The reason still names EPEC, yet a model 65 key gets no mark. The record is the one just
    // marked, so the call must also reset the flag.
    bruto.chaveAcesso = chave("65");
    centro->montarRetornoDocumento(bruto, 77, d);
    EXPECT_FALSE(d.EPEC);
    // The opposite case: the reason no longer names EPEC and only the key's type 4 sets the mark.
    bruto.chaveAcesso = chave("55", '4');
    bruto.descricaoSituacao = QStringLiteral("Autorizado");
    centro->montarRetornoDocumento(bruto, 77, d);
    EXPECT_TRUE(d.EPEC);

    // A status that is not a number fails with the part already built handed back.
    bruto.situacao = QStringLiteral("abc");
    // A new id, 78 instead of 77, proves that this call wrote to the record before it failed. Only
    // the start of the message is compared, because the cause follows it.
    try {
        centro->montarRetornoDocumento(bruto, 78, d);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message.startsWith("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r"));
    }
    EXPECT_EQ(d.id_documento, 78);
    EXPECT_EQ(d.numero_documento, "000000123");
}

// Every raw return carries status 539, which normally means refused (D). It becomes a contingency
// receipt (P) only when mode and reason fit together. FS-DA needs the 999 in the reason and
// CONTINGENCIA takes its off-line text, both giving code 999; EPEC and DPEC take a reason with 124
// and give that code. In NORMAL mode the 999 changes nothing, and 539 and the reason are kept.
TEST_F(StatusCentro, ProtocoloAplicadoComOsRecibosDeContingencia) {
    const struct {
        const char* modo;
        const char* motivo;
        const char* situacao;
        const char* codigo;
        const char* retorno;
    } casos[] = {
        {"FS-DA", "Nota Registrada em contingencia 999", "P", "999", "NFe emitida em Contingência FS-DA"},
        {"FS-DA", "Nota Registrada em contingencia", "D", "539", "Nota Registrada em contingencia"},
        {"CONTINGENCIA", "MDF-e registrada off-line", "P", "999", "MDFe emitido em Contingência"},
        {"EPEC", "124 EPEC enviado", "P", "124", "NFe emitida em Contingência EPEC"},
        {"DPEC", "124 DPEC recebido", "P", "124", "NFe emitida em Contingência DPEC"},
        {"NORMAL", "Registrada 999", "D", "539", "Registrada 999"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        TRetornoManager bruto;
        bruto.chaveAcesso = chave("58");
        bruto.situacao = QStringLiteral("539");
        bruto.descricaoSituacao = QString::fromUtf8(c.motivo);
        bruto.protocoloEncerramento = QStringLiteral("PE");
        const TRetornoManager r = centro->aplicarRetornoDocumento(5, bruto, QString::fromLatin1(c.modo));
        EXPECT_EQ(r.situacao, c.situacao);
        EXPECT_EQ(r.codigoRetorno, c.codigo);
        EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8(c.retorno));
        EXPECT_EQ(r.id_documento, 5);
        EXPECT_EQ(r.numero_documento, "000000123");
        // The raw value "PE" must not get through here, whereas montarRetornoDocumento copies it.
        EXPECT_EQ(r.protocoloEncerramento, "");
        if (QLatin1String(c.situacao) == QLatin1String("P")) {
            EXPECT_EQ(r.descricaoSituacao, "Processamento");
            EXPECT_EQ(r.descricaoFormaEmissao, QString::fromLatin1(c.modo));
        }
    }

    // An EPEC note the national service has not shared yet gets the advice to send again.
    TRetornoManager bruto;
    // Both the key's type 4 and the reason mark this note as EPEC, although the mode passed below
    // is Normal: the mark belongs to the document, not to the current mode.
    bruto.chaveAcesso = chave("55", '4');
    bruto.situacao = QStringLiteral("468");
    bruto.descricaoSituacao = QStringLiteral("Rejeição: NF-e com EPEC não compartilhado");
    const TRetornoManager r = centro->aplicarRetornoDocumento(6, bruto, QStringLiteral("Normal"));
    EXPECT_TRUE(r.EPEC);
    EXPECT_EQ(r.descricaoRetorno,
              "Rejeição: NF-e com EPEC não compartilhado\rPor Favor Aguarde o Compartilhamento do "
              "Evento EPEC pela Sefaz Nacional e Realize a Trasmissão da NFe Novamente.");
    // An empty status is not a number, so building fails. The error text here speaks of "esta
    // NFe", not of "este documento" as montarRetornoDocumento does.
    bruto.situacao = QString();
    try {
        centro->aplicarRetornoDocumento(6, bruto, QStringLiteral("Normal"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.startsWith("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r"));
    }
}

// The component's mode is set at once: the progress log is left as it is, the reason chosen
// stays through a contingency and is cleared by the change back to normal.
TEST_F(StatusCentro, AComponentsModeChangeLeavesTheLogAndClearsTheReasonBackToNormal) {
    centro->PageControl1->setActivePage(centro->paginaMDFe->TabSheetMDFe);
    centro->paginaMDFe->carregarModosMDFe();
    centro->caixaModo.carregarMotivosContingencia(QStringLiteral("Falha de comunicação;Sefaz fora do ar"));
    // The second reason, so that a kept choice can be told both from the first item and from no
    // choice (-1).
    centro->caixaModo.ComboBoxMotivoContingencia->setItemIndex(1);
    centro->RichProgresso->Clear();
    centro->exibirLog(QStringLiteral("linha anterior"), clBlack);
    const struct {
        const char* modo;
        QString mensagem;
        bool motivoVisivel;
        int motivo;
    } casos[] = {
        {"Contingencia",
         "Modo de Emissão alterado com sucesso para Contingência Contingencia\r"
         "Informe o Motivo da Contingência.",
         true, 1},
        {"Normal", "Modo de Emissão alterado com sucesso para Normal", false, -1},
    };
    // The rows share one form and their order matters: the second one starts in contingency with
    // the reason still chosen, which is what it must clear.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        screen::ScreenScript script;
        script.expectMessage(c.mensagem);
        // The name is repeated in the message just as it is passed: "Contingencia" here,
        // "CONTINGENCIA" when the change comes from the combo, as in the next test.
        centro->paginaMDFe->alterarModoMDFe(QLatin1String(c.modo));
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(centro->RichProgresso->Lines(), QStringList{QStringLiteral("linha anterior")});
        EXPECT_EQ(centro->caixaModo.GroupBoxMotivoContingencia->isVisibleTo(centro), c.motivoVisivel);
        EXPECT_EQ(centro->caixaModo.ComboBoxMotivoContingencia->ItemIndex(), c.motivo);
    }
}

// Closing the list on another mode asks first. The component changes only after a yes; a no makes
// the combo follow the component again.
TEST_F(StatusCentro, TrocaDeModoNaPaginaDoMDFePedeConfirmacao) {
    centro->PageControl1->setActivePage(centro->paginaMDFe->TabSheetMDFe);
    centro->paginaMDFe->carregarModosMDFe();
    centro->caixaModo.comboModo->setItemIndex(1);

    // No: the box goes back to the mode the component keeps.
    {
        // Every step has a script of its own, so satisfied() speaks for that step's dialogs alone.
        screen::ScreenScript script;
        script.expectConfirmation(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), mrNo);
        centro->comboModoCloseUp(centro->caixaModo.comboModo);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(centro->spdMDFe->ModoOperacao, moNormal);
    EXPECT_EQ(centro->caixaModo.comboModo->ItemIndex(), 0);
    // The refusal moved the combo back to index 0, so contingency has to be chosen again.
    centro->caixaModo.comboModo->setItemIndex(1);

    // Yes: the manifest component goes to contingency and asks for the reason.
    {
        screen::ScreenScript script;
        script.expectConfirmation(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), mrYes);
        script.expectMessage(
            QStringLiteral("Modo de Emissão alterado com sucesso para Contingência CONTINGENCIA\r"
                           "Informe o Motivo da Contingência."));
        centro->comboModoCloseUp(centro->caixaModo.comboModo);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(centro->spdMDFe->ModoOperacao, moContingencia);
    EXPECT_TRUE(centro->caixaModo.GroupBoxMotivoContingencia->isVisibleTo(centro));

    // With FS-DA restricted, the manifest's modes are still free to choose.
    centro->caixaModo.vPermiteContigenciaFSDA = false;
    // The component is still in contingency, so choosing Normal is a real change and brings up the
    // question.
    centro->caixaModo.comboModo->setItemIndex(0);
    {
        screen::ScreenScript script;
        script.expectConfirmation(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), mrYes);
        script.expectMessage(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
        centro->comboModoCloseUp(centro->caixaModo.comboModo);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(centro->spdMDFe->ModoOperacao, moNormal);
}

}  // namespace
