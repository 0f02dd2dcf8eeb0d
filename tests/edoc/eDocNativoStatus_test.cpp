/*
 * Exercises the native e-document centre without showing it: the service status lookup, the choice
 * of contingency mode and reason, the coloured line for a returned document and the parsing of a
 * status text. The certificates are created once for the suite, while the form, the fake server
 * and the demo host are new in every test. SetUp creates the form and then configures its manifest
 * component through a file on disk, so a test can call configura again to point the component
 * elsewhere.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <QTemporaryDir>

#include "Exception.h"
#include "FakeHttpServer.h"
#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "ScreenScript.h"
#include "TApplication.h"
#include "TComboBox.h"
#include "TForm.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TPageControl.h"
#include "TRichEdit.h"
#include "TTabSheet.h"
#include "TspdMDFe.h"
#include "U_eDoc_Nativo.h"

// Stands in the global namespace, where QString is declared, so that GoogleTest finds it by
// argument-dependent lookup and prints failed comparisons as readable text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

const char kSenha[] = "senha-teste";

// Wraps a status code and its reason in the SOAP reply; all other values are fixed. Both arguments
// go in unescaped, so they must be free of XML markup characters.
std::string statusEnvelope(const char* cStat, const char* xMotivo) {
    return std::string("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
                       "<mdfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico\">"
                       "<retConsStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                       "<verAplic>SIM</verAplic><cStat>") +
           cStat + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo><cUF>41</cUF></retConsStatServMDFe></mdfeResultMsg></soap12:Body></soap12:Envelope>";
}

// A centre on the demo host whose manifest component talks to a fake authority.
class StatusCentro : public ::testing::Test {
protected:
    // The directory has to exist before the certificates are created in it, and the same password
    // is later given to the component along with the client certificate.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = new hostsim::LoopbackCertificates(hostsim::LoopbackCertificates::create(dir->path(), kSenha));
    }
    static void TearDownTestSuite() {
        delete certs;
        delete dir;
    }
    void SetUp() override {
        centro = TForm::Create<TF_eDoc_Nativo>(Application);
        configura(QString::fromStdString(servidor.baseUrl()));
    }
    void TearDown() override { centro->Free(); }

    // Rewrites the ini file, truncating the earlier one, and loads it into the component. The one
    // server entry is for PR under Homologacao, which is why UF is set to PR. The certificate path
    // and password are not in the file and are set after loading.
    void configura(const QString& base) {
        const QString ini = dir->filePath("status.ini");
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[MDFe]\nAmbiente=1\nTimeoutConexao=2000\nTimeout=3000\n[Servidores_PR_Homologacao]\n"
                               "MDFeStatusServico=%1/ws/MDFeStatusServico\n")
                    .arg(base)
                    .toUtf8());
        f.close();
        TspdMDFe* m = centro->spdMDFe;
        m->LoadConfig(ini);
        m->UF = QStringLiteral("PR");
        m->CaminhoCertificado = certs->clientPkcs12;
        m->SenhaCertificado = QString::fromLatin1(kSenha);
    }

    static QTemporaryDir* dir;
    static hostsim::LoopbackCertificates* certs;
    hostsim::HostDb db;
    fakehttp::FakeHttpServer servidor;
    TF_eDoc_Nativo* centro = nullptr;
};

QTemporaryDir* StatusCentro::dir = nullptr;
hostsim::LoopbackCertificates* StatusCentro::certs = nullptr;

TEST_F(StatusCentro, StatusDoServicoMDFeNormalEContingenciaSemMudarOModo) {
    // The normal service answers in operation, the contingency one that it is paralysed.
    std::atomic<int> chamadas{0};
    // Both services are asked at the same path, so the count tells them apart: the first call is
    // the normal service and gets 107, the second is the contingency one and gets 108.
    servidor.on("POST", "/ws/MDFeStatusServico", [&](const fakehttp::Request&) {
        return fakehttp::Reply(200,
                               ++chamadas == 1 ? statusEnvelope("107", "Servico em Operacao")
                                               : statusEnvelope("108", "Servico Paralisado Momentaneamente"),
                               "application/soap+xml");
    });
    // Starts in contingency here and in normal mode further down, so the check works from both
    // sides: the lookup must leave ModoOperacao as it found it.
    centro->spdMDFe->ModoOperacao = moContingencia;
    centro->statusServicoMDFe();
    // Code 107 is shown in the form's own wording, with accents, while 108 shows the reason text
    // from the reply.
    EXPECT_EQ(centro->lblSefaz->Caption(), "Serviço em operação");
    EXPECT_EQ(centro->lblScan->Caption(), "Servico Paralisado Momentaneamente");
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(centro->spdMDFe->ModoOperacao, moContingencia);

    // A reply that is not the authority's and a service that cannot be reached are shown, not raised.
    servidor.reply("POST", "/ws/MDFeStatusServico", {200, "<html>manutencao</html>", "text/html"});
    centro->spdMDFe->ModoOperacao = moNormal;
    centro->statusServicoMDFe();
    EXPECT_EQ(centro->lblSefaz->Caption(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(centro->lblScan->Caption(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(centro->spdMDFe->ModoOperacao, moNormal);

    configura(QStringLiteral("http://127.0.0.1:1"));
    centro->statusServicoMDFe();
    EXPECT_EQ(centro->lblSefaz->Caption(), "Não foi possível verificar o status do serviço");
}

TEST_F(StatusCentro, MotivosDeContingenciaEFormaDeEmissao) {
    // The text is cut at semicolons, trimmed and stripped of blank parts: five pieces here leave
    // two reasons.
    centro->carregarMotivosContingencia(QStringLiteral(" Falha na internet ; ;SEFAZ fora do ar;  ;"));
    EXPECT_EQ(centro->ComboBoxMotivoContingencia->Items(), QStringList({"Falha na internet", "SEFAZ fora do ar"}));
    EXPECT_EQ(centro->ComboBoxMotivoContingencia->ItemIndex(), -1);
    EXPECT_EQ(centro->motivoContingencia(), "");
    centro->ComboBoxMotivoContingencia->setItemIndex(1);
    EXPECT_EQ(centro->motivoContingencia(), "SEFAZ fora do ar");

    // Expected codes differ by document: EPEC is 4 for NF-e and 2 for CT-e, and the disabled FS-DA
    // falls back to 1 for NF-e but stays 5 for CT-e. A CT-e value of 0, as with SVC-AN, equals the
    // preset given to the record below.
    const struct {
        const char* item;
        int nfe;
        const char* descricaoNFe;
        int cte;
    } casos[] = {
        {"Normal", 1, "Normal", 1}, {"FS-DA", 5, "FS-DA", 5}, {"FS-DA (Desabilitado)", 1, "Normal", 5},
        {"SVC-AN", 6, "SVC-AN", 0}, {"SVC-RS", 7, "SVC-RS", 7},  {"SVC-SP", 1, "Normal", 8},
        {"EPEC", 4, "EPEC", 2},     {"NFF", 1, "Normal", 3},
    };
    for (const auto& c : casos) {
        centro->comboModo->Clear();
        centro->comboModo->AddItem(QString::fromUtf8(c.item));
        centro->comboModo->setItemIndex(0);
        const TFormaEmissao nfe = centro->formaEmissaoNFe();
        EXPECT_EQ(nfe.codigo, c.nfe) << c.item;
        EXPECT_EQ(nfe.descricao, c.descricaoNFe) << c.item;
        TFormaEmissao cte;
        cte.codigo = 0;
        centro->formaEmissaoCTe(cte);
        EXPECT_EQ(cte.codigo, c.cte) << c.item;
    }
    // Without a chosen item the CT-e record keeps what it came with.
    centro->comboModo->setItemIndex(-1);
    // Preset to 9, a code absent from the table, so that an untouched record can be told from a
    // written one.
    TFormaEmissao cte;
    cte.codigo = 9;
    centro->formaEmissaoCTe(cte);
    EXPECT_EQ(cte.codigo, 9);
    EXPECT_EQ(centro->formaEmissaoNFe().codigo, 1);
}

TEST_F(StatusCentro, ModoFSDADesabilitadoNaoPodeSerEscolhido) {
    centro->vPermiteContigenciaFSDA = false;
    centro->comboModo->Clear();
    centro->comboModo->AddItem(QStringLiteral("Normal"));
    centro->comboModo->AddItem(QStringLiteral("FS-DA (Desabilitado)"), 1);
    centro->comboModo->AddItem(QStringLiteral("EPEC"));
    centro->comboModo->setItemIndex(2);
    centro->comboModoChange(centro->comboModo);
    // Tag keeps the index of the last allowed item, which is what the next choice falls back to.
    EXPECT_EQ(centro->comboModo->Tag, 2);
    // Choosing the marked item goes back to the last allowed one.
    centro->comboModo->setItemIndex(1);
    centro->comboModoChange(centro->comboModo);
    EXPECT_EQ(centro->comboModo->ItemIndex(), 2);

    // Closing the list on it warns, selects Normal and stops before asking anything.
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."));
    centro->comboModo->setItemIndex(1);
    // EAbort ends the handler without an error message of its own, so the scripted warning is the
    // one message expected.
    EXPECT_THROW(centro->comboModoCloseUp(centro->comboModo), EAbort);
    EXPECT_EQ(centro->comboModo->ItemIndex(), 0);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(StatusCentro, LinhaDoRetornoDeUmDocumento) {
    // A and C give the short green line, and so does P when the form is EPEC. The remaining cases
    // put the code before the text, in red, except E, which is black.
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
        centro->RichProgresso->Clear();
        centro->exibirRetornoDocumento(r, QStringLiteral("MDFe"));
        EXPECT_EQ(centro->RichProgresso->Lines().value(centro->RichProgresso->LineCount() - 1), QString::fromUtf8(c.linha))
            << c.situacao << c.forma;
        EXPECT_EQ(centro->RichProgresso->LineColor(centro->RichProgresso->LineCount() - 1), c.cor)
            << c.situacao << c.forma;
    }
}

TEST_F(StatusCentro, StatusDoGerenciadorDeDocumentos) {
    centro->comboModo->setItems({"Normal", "FS-DA", "SCAN", "EPEC"});
    centro->comboModo->setItemIndex(0);
    // Entries end at differing marks, here '|', ';' or both, and another section follows. The
    // captions drop the leading number, so "1 - Inoperante" becomes "Inoperante".
    const QString modo = centro->validarStatus(
        QStringLiteral("[Status]\r\nAMBIENTE=Homologação|;MODOATUAL=EPEC;|SCAN=1 - Inoperante|NORMAL=0 - Em Operação;"
                       "[Estatística]\r\nEnviados=3"));
    EXPECT_EQ(modo, "EPEC");
    EXPECT_EQ(centro->lblAmbiente->Caption(), "Homologação");
    EXPECT_EQ(centro->comboModo->ItemIndex(), 3);
    // isVisibleTo is used because the form is not shown, and isVisible would be false for its
    // children either way.
    EXPECT_TRUE(centro->GroupBoxMotivoContingencia->isVisibleTo(centro));
    EXPECT_EQ(centro->lblScan->Caption(), "Inoperante");
    EXPECT_EQ(centro->lblSefaz->Caption(), "Em Operação");

    // Without "SCAN=" the mode is empty and the combo keeps its item.
    centro->comboModo->setItemIndex(0);
    EXPECT_EQ(centro->validarStatus(QStringLiteral("AMBIENTE=Produção MODOATUAL=Normal")), "");
    EXPECT_EQ(centro->comboModo->ItemIndex(), 0);
    EXPECT_FALSE(centro->GroupBoxMotivoContingencia->isVisibleTo(centro));
}

}  // namespace
