/*
 * Checks how manifest components and document centres are built from database settings and
 * configuration files. Loading a company fills one shared settings record, which the component
 * builder combines with a company or carrier ini file; the factory then picks the centre by the
 * company's messenger and gives the native one such a component. That record, the ini file beside
 * the program and the pointers F_eDoc_Nativo and F_eDoc live outside the fixture. SetUp and
 * TearDown therefore remove the file, TearDown also clears the record, and the tests free the
 * centres they get.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "platform/os/Folders.h"
#include "HostDb.h"
#include "platform/vcl/TApplication.h"
#include "platform/fiscal/TspdMDFe.h"
#include "edoc/native/EdocComponentes.h"
#include "edoc/factory/U_ControleTipoDocumento.h"
#include "edoc/manager/U_eDoc.h"
#include "edoc/native/U_eDoc_Nativo.h"

#include "QtPrinters.h"

namespace {

void escreve(const QString& caminho, const QByteArray& texto) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    f.write(texto);
}

// The demo host with the company's e-document settings and an outside carrier (10) filled in.
class Componentes : public ::testing::Test {
protected:
    // The carrier's ini file comes before its table row, because preparaTransportadora stores that
    // file's path. The company's CGC is written with punctuation, so the digits-only CNPJ expected
    // in the tests shows the conversion.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'N', CAMINHO_CERTIFICADO = '/cert/empresa.pfx', "
                "SENHA_CERTIFICADO = 'segredo-empresa', ARQUIVO_LOGO = '/img/logo.png' WHERE CODIGO_EMPRESA = 1");
        db.exec("UPDATE KEVRA_FIS.EMPRESA SET CGC = '11.222.333/0001-81' WHERE CODIGO_EMPRESA = 1");
        iniTransportadora = dir.filePath("transportadora-mdfe.ini");
        escreve(iniTransportadora, "[MDFe]\nAmbiente=0\nDiretorioXmlDestinatario=/xml/planalto\n");
        preparaTransportadora();
        // The company's configuration file sits beside the running program.
        iniEmpresa = QDir(os::hostProgramFolder()).filePath("mdfeConfig.ini");
        // A file left by an earlier run would configure components in tests that expect none.
        QFile::remove(iniEmpresa);
    }
    void TearDown() override {
        QFile::remove(iniEmpresa);
        LimparParametrosEmpresa();
    }
    // Puts the carrier's row back to a complete configuration; the refusal test calls it before
    // each case. The one ini path serves for both CT-e and MDF-e.
    void preparaTransportadora() {
        db.exec("UPDATE KEVRA_VEN.TRANSPORTADORA SET UF = 'SC', SENHA_CERTIFICADO = 'segredo-transp', "
                "CAMINHO_CERTIFICADO = 'certificados/planalto.pfx', CAMINHO_INI_CTE = :ini, CAMINHO_INI_MDFE = :ini "
                "WHERE SEQUENCIAL_TRANSPORTADORA = 10",
                {db::Param{QStringLiteral("ini"), db::FieldType::String, db::ParamDirection::Input, iniTransportadora}});
    }
    // The builder returns a component without an owner, as the Owner check below confirms, so the
    // unique_ptr has to delete it.
    std::unique_ptr<TspdMDFe> cria(int empresa, int transportadora) {
        return std::unique_ptr<TspdMDFe>(CriarComponenteMDFe(empresa, transportadora));
    }

    hostsim::HostDb db;
    QTemporaryDir dir;
    QString iniTransportadora;
    QString iniEmpresa;
};

TEST_F(Componentes, ParametrosDaEmpresaComEstadoEMensageiro) {
    CarregarParametrosEmpresa(1);
    const TParametrosEmpresaEdoc& p = ParametrosEmpresaEdoc();
    EXPECT_EQ(p.Mensageiro, "N");
    EXPECT_EQ(p.CNPJ, "11222333000181");
    EXPECT_EQ(p.UF, "PR");
    EXPECT_EQ(p.CaminhoCertificado, "/cert/empresa.pfx");
    EXPECT_EQ(p.SenhaCertificado, "segredo-empresa");
    EXPECT_EQ(p.ArquivoLogo, "/img/logo.png");

    // Reading another company's messenger leaves the loaded settings alone.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'M' WHERE CODIGO_EMPRESA = 2");
    QString m;
    LerMensageiro(2, m);
    EXPECT_EQ(m, "M");
    // An unknown company clears the variable instead of leaving the "M" read just before.
    LerMensageiro(99, m);
    EXPECT_EQ(m, "");
    EXPECT_EQ(ParametrosEmpresaEdoc().CNPJ, "11222333000181");

    // An unknown company empties every setting.
    CarregarParametrosEmpresa(99);
    EXPECT_EQ(ParametrosEmpresaEdoc().CNPJ, "");
    EXPECT_EQ(ParametrosEmpresaEdoc().SenhaCertificado, "");

    QString fuso;
    FusoHorarioUF("AC", fuso);
    EXPECT_EQ(fuso, "-05:00");
    FusoHorarioUF("XX", fuso);
    EXPECT_EQ(fuso, "");
}

TEST_F(Componentes, ComponenteDaEmpresaLeOArquivoAoLadoDoPrograma) {
    // Without the file the component keeps its defaults and nothing is reported.
    auto semArquivo = cria(1, 0);
    EXPECT_EQ(semArquivo->CNPJ, "");
    EXPECT_EQ(semArquivo->CaminhoCertificado, "");

    escreve(iniEmpresa, "[MDFe]\nAmbiente=0\nDiretorioXmlDestinatario=/xml/empresa\n");
    auto m = cria(1, 0);
    EXPECT_FALSE(m->AtualizarArquivoServidores);
    EXPECT_EQ(m->Ambiente, 0);
    EXPECT_EQ(m->DiretorioXmlDestinatario, "/xml/empresa");
    EXPECT_EQ(m->CNPJ, "11222333000181");
    EXPECT_EQ(m->UF, "PR");
    EXPECT_EQ(m->CaminhoCertificado, "/cert/empresa.pfx");
    EXPECT_EQ(m->SenhaCertificado, "segredo-empresa");
    EXPECT_EQ(m->DAMDFESettings.LogotipoEmitente, "/img/logo.png");
    EXPECT_EQ(m->Owner(), nullptr);

    // A company without a logo leaves the printing settings alone.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET ARQUIVO_LOGO = NULL WHERE CODIGO_EMPRESA = 1");
    // A preset path shows whether the logo is overwritten. The settings have to be loaded again
    // first, because the update changed the table and not the loaded record.
    auto semLogo = std::make_unique<TspdMDFe>();
    semLogo->DAMDFESettings.LogotipoEmitente = "/img/anterior.png";
    CarregarParametrosEmpresa(1);
    ConfigurarComponenteMDFe(semLogo.get(), 0);
    EXPECT_EQ(semLogo->DAMDFESettings.LogotipoEmitente, "/img/anterior.png");
}

TEST_F(Componentes, ComponenteDeTransportadoraExternaUsaOsDadosDela) {
    auto m = cria(1, 10);
    EXPECT_EQ(m->CNPJ, "44555666000181");
    EXPECT_EQ(m->UF, "SC");
    EXPECT_EQ(m->CaminhoCertificado, "certificados/planalto.pfx");
    EXPECT_EQ(m->SenhaCertificado, "segredo-transp");
    EXPECT_EQ(m->Ambiente, 0);
    EXPECT_EQ(m->DiretorioXmlDestinatario, "/xml/planalto");
    EXPECT_EQ(m->DAMDFESettings.LogotipoEmitente, "");  // no logo for a carrier
    // The company's settings were loaded on the way.
    EXPECT_EQ(ParametrosEmpresaEdoc().CNPJ, "11222333000181");

    // A manifest configuration that points to no file leaves the component unconfigured.
    db.exec("UPDATE KEVRA_VEN.TRANSPORTADORA SET CAMINHO_INI_MDFE = '/nao/existe.ini' WHERE SEQUENCIAL_TRANSPORTADORA = 10");
    // The carrier's row still has its certificate and password, but a missing ini file leaves even
    // the CNPJ unset.
    EXPECT_EQ(cria(1, 10)->CNPJ, "");
}

TEST_F(Componentes, TransportadoraSemConfiguracaoERecusadaPeloPrimeiroCampoQueFalta) {
    const QString aba = " no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações";
    // Fields are checked in the order certificate, password, CT-e ini, MDF-e ini, and the first
    // one missing is named: with password and CT-e path both NULL the message is about the
    // password. Blank text counts as missing, and the unknown carrier 99 fails at the certificate.
    const struct {
        const char* ajuste;
        int transportadora;
        QString mensagem;
    } casos[] = {
        {"", 99, "Atenção! Caminho do Certificado não Informado" + aba},
        {"CAMINHO_CERTIFICADO = '  '", 10, "Atenção! Caminho do Certificado não Informado" + aba},
        {"SENHA_CERTIFICADO = NULL, CAMINHO_INI_CTE = NULL", 10, "Atenção! Senha do Certificado não Informada" + aba},
        // Both configuration paths are required, whichever kind is set up.
        {"CAMINHO_INI_CTE = NULL, CAMINHO_INI_MDFE = NULL", 10, "Atenção! Caminho INI CT-e  não Informado" + aba},
        {"CAMINHO_INI_MDFE = ' '", 10, "Atenção! Caminho INI MDF-e  não Informado" + aba},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ajuste);
        preparaTransportadora();
        // The first case has no adjustment, and an empty SET clause would be invalid SQL.
        if (*c.ajuste)
            db.exec(QStringLiteral("UPDATE KEVRA_VEN.TRANSPORTADORA SET %1 WHERE SEQUENCIAL_TRANSPORTADORA = 10")
                        .arg(QLatin1String(c.ajuste)));
        try {
            cria(1, c.transportadora);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.mensagem);
            // Both seeded passwords contain this word, so the check catches either one appearing
            // in the message.
            EXPECT_FALSE(e.Message.contains("segredo"));
        }
    }
}

}  // namespace

namespace {

TEST_F(Componentes, FabricaCriaUmCentroNativoNovoPorEntregaComOComponenteConfigurado) {
    escreve(iniEmpresa, "[MDFe]\nAmbiente=1\nDiretorioXmlDestinatario=/xml/empresa\n");
    // Only "M" exactly names the document manager; anything else is the native centre.
    for (const char* mensageiro : {"N", "m", " M", "M ", ""}) {
        SCOPED_TRACE(mensageiro);
        // The empty case is bound as NULL, so a company without a messenger is covered as well.
        db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = :m WHERE CODIGO_EMPRESA = 1",
                {db::Param{QStringLiteral("m"), db::FieldType::String, db::ParamDirection::Input,
                           *mensageiro ? QVariant(QString::fromLatin1(mensageiro)) : QVariant()}});
        IImplementsEdoc* centro = nullptr;
        CriarGerenciadorEdoc(0, centro, 1);
        ASSERT_NE(F_eDoc_Nativo, nullptr);
        // The factory hands out the interface part of the form, whose address may differ from the
        // form's own, so the pointer is converted before the comparison.
        EXPECT_EQ(centro, static_cast<IImplementsEdoc*>(F_eDoc_Nativo));
        EXPECT_EQ(F_eDoc_Nativo->Owner(), Application);
        EXPECT_EQ(F_eDoc_Nativo->spdMDFe->CNPJ, "11222333000181");
        EXPECT_EQ(F_eDoc_Nativo->spdMDFe->SenhaCertificado, "segredo-empresa");
        EXPECT_EQ(F_eDoc_Nativo->spdMDFe->DiretorioXmlDestinatario, "/xml/empresa");
        F_eDoc_Nativo->Free();
    }

    // A second hand-over gets a new centre and leaves the earlier one alone; with an outside
    // carrier its manifest component is the carrier's.
    IImplementsEdoc* primeiro = nullptr;
    CriarGerenciadorEdoc(0, primeiro, 1);
    // Kept because the next hand-over points F_eDoc_Nativo at the new centre, and both have to be
    // checked and freed below.
    TF_eDoc_Nativo* anterior = F_eDoc_Nativo;
    IImplementsEdoc* segundo = nullptr;
    CriarGerenciadorEdoc(10, segundo, 1);
    EXPECT_NE(F_eDoc_Nativo, anterior);
    EXPECT_EQ(segundo, static_cast<IImplementsEdoc*>(F_eDoc_Nativo));
    EXPECT_EQ(F_eDoc_Nativo->spdMDFe->CNPJ, "44555666000181");
    EXPECT_EQ(anterior->spdMDFe->CNPJ, "11222333000181");
    F_eDoc_Nativo->Free();
    anterior->Free();
}

TEST_F(Componentes, FabricaDaOGerenciadorDoManagerEPassaOsErrosDaTransportadora) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'M' WHERE CODIGO_EMPRESA = 1");
    IImplementsEdoc* centro = nullptr;
    // Cleared first, so that the null check below shows that the factory made no native centre.
    F_eDoc_Nativo = nullptr;
    CriarGerenciadorEdoc(0, centro, 1);
    ASSERT_NE(F_eDoc, nullptr);
    EXPECT_EQ(centro, static_cast<IImplementsEdoc*>(F_eDoc));
    EXPECT_EQ(F_eDoc->Owner(), Application);
    EXPECT_EQ(F_eDoc_Nativo, nullptr);
    F_eDoc->Free();
    // The manager it pointed to has just been freed; the failing call below must leave it null.
    centro = nullptr;

    // A carrier without its settings: no centre comes back, and the form made for it is freed.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = NULL WHERE CODIGO_EMPRESA = 1");
    db.exec("UPDATE KEVRA_VEN.TRANSPORTADORA SET SENHA_CERTIFICADO = NULL WHERE SEQUENCIAL_TRANSPORTADORA = 10");
    // Counts the native centres that Application owns. A form left behind would raise the number,
    // since the factory creates them with Application as owner.
    auto centrosNativos = [] {
        int n = 0;
        for (int i = 0; i < Application->ComponentCount(); ++i)
            n += dynamic_cast<TF_eDoc_Nativo*>(Application->Components().at(i)) != nullptr;
        return n;
    };
    // Taken before the failing call and compared afterwards, so the result does not depend on
    // other centres that happen to be alive.
    const int antes = centrosNativos();
    EXPECT_THROW(CriarGerenciadorEdoc(10, centro, 1), Exception);
    EXPECT_EQ(centro, nullptr);
    EXPECT_EQ(F_eDoc_Nativo, nullptr);
    EXPECT_EQ(centrosNativos(), antes);
}

}  // namespace
