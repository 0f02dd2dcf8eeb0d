/*
 * Sets up the fiscal document components (NF-e, NFC-e, CT-e and MDF-e) from an INI file plus the
 * issuer's CNPJ, UF and certificate. The issuer is either the company, whose values come from
 * ParametrosEmpresaEdoc, or, for CT-e and MDF-e, an outside carrier read from the database. The
 * Criar functions load the company's parameters before configuring; a caller that uses a
 * Configurar function directly for the company must have them loaded already. An INI file that is
 * not on disk ends the set-up without an error, while a blank carrier setting raises an exception.
 */
#include "edoc/native/EdocComponentes.h"

#include <memory>

#include <QFileInfo>

#include "edoc/common/EdocParametros.h"
#include "platform/rtl/Exception.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "edoc/common/EdocApoio.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdCTe.h"
#include "platform/fiscal/TspdMDFe.h"
#include "platform/fiscal/TspdNFCe.h"
#include "platform/fiscal/TspdNFe.h"
#include "shared/U_KEVRA.h"

namespace {

template <class T>
void configurar(T* componente, const QString& arquivo, const QString& cnpj, const QString& uf,
                const QString& certificado, const QString& senha) {
    componente->AtualizarArquivoServidores = false;
    // The load comes before the four assignments, so the issuer's values stand over whatever the
    // file holds for them.
    componente->LoadConfig(arquivo);
    componente->CNPJ = cnpj;
    componente->UF = uf;
    componente->CaminhoCertificado = certificado;
    componente->SenhaCertificado = senha;
}

QString arquivoDoPrograma(const char* arquivo) {
    return IncludeTrailingPathDelimiter(os::hostProgramFolder()) + QString::fromLatin1(arquivo);
}

// The company's set-up of any component: the kind's file beside the host program (none: the
// component keeps its defaults), the issuing settings, then the logo of its printing settings.
template <class T>
void configurarEmpresa(T* componente, const char* nome, QString& logotipo) {
    const QString arquivo = arquivoDoPrograma(nome);
    // The return also skips the logo: with no nfeConfig.ini beside the host program, an NF-e
    // component gets neither the company's CNPJ nor its logo.
    if (!QFileInfo(arquivo).isFile())
        return;
    configurar(componente, arquivo, ParametrosEmpresaEdoc().CNPJ, ParametrosEmpresaEdoc().UF,
               ParametrosEmpresaEdoc().CaminhoCertificado, ParametrosEmpresaEdoc().SenhaCertificado);
    // logotipo refers to the component's own field, so an empty setting leaves the logo it already
    // has.
    if (!ParametrosEmpresaEdoc().ArquivoLogo.isEmpty())
        logotipo = ParametrosEmpresaEdoc().ArquivoLogo;
}

struct Transportadora {
    QString cnpj;
    QString uf;
    QString certificado;
    QString senha;
    QString iniCTe;
    QString iniMDFe;
};

// The outside carrier's issuing settings; each missing one is refused, in this order, and a
// carrier that does not exist fails the first check.
Transportadora lerTransportadora(int sequencial_transportadora) {
    // The outer join keeps a carrier that has no entity row, so its settings are still read.
    auto q = NovaConsulta({
        QStringLiteral("select t.sequencial_transportadora, e.nome razao_social, t.cgc cnpj, t.uf,"),
        QStringLiteral("       t.caminho_certificado, t.senha_certificado, t.caminho_ini_cte, t.caminho_ini_mdfe"),
        QStringLiteral("  from kevra_ven.transportadora t, kevra_ven.entidade e"),
        QStringLiteral(" where e.id_entidade(+) = t.id_entidade"),
        QStringLiteral("   and t.sequencial_transportadora = :sequencial_transportadora"),
    });
    q->ParamByName(QStringLiteral("sequencial_transportadora"))->SetAsInteger(sequencial_transportadora);
    q->Open();
    Transportadora t;
    if (!q->IsEmpty()) {
        t.cnpj = edoc::texto(q.get(), "cnpj");
        t.uf = edoc::texto(q.get(), "uf");
        t.certificado = edoc::texto(q.get(), "caminho_certificado");
        t.senha = edoc::texto(q.get(), "senha_certificado");
        t.iniCTe = edoc::texto(q.get(), "caminho_ini_cte");
        t.iniMDFe = edoc::texto(q.get(), "caminho_ini_mdfe");
    }
    const QString aba =
        QStringLiteral(" no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações");
    // Blanks count as missing, so a path of two spaces is refused; trimming serves the test alone
    // and the stored value is returned as it is.
    if (t.certificado.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! Caminho do Certificado não Informado") + aba);
    if (t.senha.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! Senha do Certificado não Informada") + aba);
    if (t.iniCTe.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! Caminho INI CT-e  não Informado") + aba);
    // Both INI paths are required whichever component is being set up: a CT-e set-up also stops
    // here when the MDF-e path is blank.
    if (t.iniMDFe.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! Caminho INI MDF-e  não Informado") + aba);
    return t;
}

}  // namespace

// Zero selects the company; another number is looked up as a carrier, and the company's logo is
// then not applied.
void ConfigurarComponenteMDFe(TspdMDFe* componente, int sequencial_transportadora) {
    if (sequencial_transportadora == 0) {
        configurarEmpresa(componente, "mdfeConfig.ini", componente->DAMDFESettings.LogotipoEmitente);
        return;
    }
    const Transportadora t = lerTransportadora(sequencial_transportadora);
    if (!QFileInfo(t.iniMDFe).isFile())
        return;
    configurar(componente, t.iniMDFe, t.cnpj, t.uf, t.certificado, t.senha);
}

TspdMDFe* CriarComponenteMDFe(int codigo_empresa, int sequencial_transportadora) {
    auto componente = std::make_unique<TspdMDFe>(nullptr);
    // Must precede the configuring, which reads these parameters when the carrier number is 0.
    CarregarParametrosEmpresa(codigo_empresa);
    ConfigurarComponenteMDFe(componente.get(), sequencial_transportadora);
    // The caller takes ownership; until here the unique_ptr frees the component if a step throws,
    // as a carrier without a certificate does.
    return componente.release();
}

void ConfigurarComponenteNFe(TspdNFe* componente) {
    configurarEmpresa(componente, "nfeConfig.ini", componente->DanfeSettings.LogotipoEmitente);
}

void ConfigurarComponenteNFCe(TspdNFCe* componente) {
    configurarEmpresa(componente, "nfceConfig.ini", componente->DanfceSettings.LogotipoEmitente);
}

TspdNFCe* CriarComponenteNFCe(int codigo_empresa) {
    auto componente = std::make_unique<TspdNFCe>(nullptr);
    CarregarParametrosEmpresa(codigo_empresa);
    ConfigurarComponenteNFCe(componente.get());
    return componente.release();
}

void ConfigurarComponenteCTe(TspdCTe* componente, int sequencial_transportadora) {
    if (sequencial_transportadora == 0) {
        configurarEmpresa(componente, "cteConfig.ini", componente->DacteSettings.LogotipoEmitente);
        return;
    }
    const Transportadora t = lerTransportadora(sequencial_transportadora);
    if (!QFileInfo(t.iniCTe).isFile())
        return;
    configurar(componente, t.iniCTe, t.cnpj, t.uf, t.certificado, t.senha);
}
