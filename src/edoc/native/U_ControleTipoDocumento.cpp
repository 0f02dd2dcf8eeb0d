/*
 * Loads a company's e-document settings from the database, picks and creates the form that serves
 * as its centre, and configures MDF-e components for the company or an outside carrier.
 * CarregarParametrosEmpresa fills one module-wide record, which CriarGerenciadorEdoc reads to
 * choose the centre and ConfigurarComponenteMDFe reads when the company issues for itself, so the
 * load must come first. Carrier settings are queried afresh on each set-up and are not kept in
 * that record. LerMensageiro and FusoHorarioUF answer straight from the database and leave the
 * record alone.
 */
#include "U_ControleTipoDocumento.h"

#include <memory>

#include <QFileInfo>

#include "Exception.h"
#include "Folders.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TField.h"
#include "TQuery.h"
#include "TspdMDFe.h"
#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"

namespace {

// ParametrosEmpresaEdoc hands out a reference to this one object, so a later load or clear changes
// what earlier callers see through it.
TParametrosEmpresaEdoc parametros;

// The query comes back closed: the caller must bind its parameters before calling Open.
std::unique_ptr<TQuery> consulta(const QString& database, const QStringList& sql)
{
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = database;
    q->SQL = sql;
    return q;
}

// The company's e-document parameters with its state; the settings take six of the columns.
std::unique_ptr<TQuery> abrirParametrosEmpresa(double codigo_empresa)
{
    // The outer join on ESTADO keeps a company whose state has no row there. The join of
    // PARAMETROS and EMPRESA is an inner one, so a company lacking either row gives an empty
    // result.
    auto q = consulta(QStringLiteral("data_base"), {
        QStringLiteral("SELECT E.UF, KEVRA.SO_NUMERO(E.CGC) CNPJ, P.ARQUIVO_SERVIDORES_HOM, P.ARQUIVO_SERVIDORES_PROD,"),
        QStringLiteral("       P.DIRETORIO_ESQUEMAS, P.DIRETORIO_TEMPLATES, P.DIRETORIO_LOG, P.DIRETORIO_XML_DEST,"),
        QStringLiteral("       P.TIPO_CERTIFICADO, P.CAMINHO_CERTIFICADO, P.SENHA_CERTIFICADO,"),
        QStringLiteral("       P.IDENTIFICACAO_AMBIENTE_NFE, P.MENSAGEIRO, ES.FUSO_HORARIO, P.ARQUIVO_LOGO"),
        QStringLiteral("  FROM KEVRA_NFE.PARAMETROS P, KEVRA_FIS.EMPRESA E, KEVRA_MAT.ESTADO ES"),
        QStringLiteral(" WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA"),
        QStringLiteral("   AND E.UF = ES.UF(+)"),
        QStringLiteral("   AND P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA"),
    });
    q->ParamByName(QStringLiteral("P_CODIGO_EMPRESA"))->SetAsFloat(codigo_empresa);
    q->Open();
    return q;
}

QString texto(const TQuery& q, const char* campo)
{
    return q.FieldByName(QString::fromLatin1(campo))->AsString();
}

// A template, so that it accepts whichever component class offers these members and LoadConfig.
template <class T>
void configurar(T* componente, const QString& arquivo, const QString& cnpj, const QString& uf,
                const QString& certificado, const QString& senha)
{
    componente->AtualizarArquivoServidores = false;
    // The file is loaded before the identity and certificate are assigned, so the database values
    // have the last word over anything the file may set for them.
    componente->LoadConfig(arquivo);
    componente->CNPJ = cnpj;
    componente->UF = uf;
    componente->CaminhoCertificado = certificado;
    componente->SenhaCertificado = senha;
}

QString arquivoDoPrograma(const char* arquivo)
{
    return IncludeTrailingPathDelimiter(os::hostProgramFolder()) + QString::fromLatin1(arquivo);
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
Transportadora lerTransportadora(int sequencial_transportadora)
{
    // The outer join keeps a carrier that has no ENTIDADE row; without it, such a carrier would
    // look nonexistent and be refused.
    auto q = consulta(QStringLiteral("Data_Base"), {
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
        t.cnpj = texto(*q, "cnpj");
        t.uf = texto(*q, "uf");
        t.certificado = texto(*q, "caminho_certificado");
        t.senha = texto(*q, "senha_certificado");
        t.iniCTe = texto(*q, "caminho_ini_cte");
        t.iniMDFe = texto(*q, "caminho_ini_mdfe");
    }
    const QString aba = QStringLiteral(" no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações");
    // A value made only of spaces counts as missing. With both certificate and password blank,
    // only the certificate is named; the password is reported on the next attempt.
    if (t.certificado.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! Caminho do Certificado não Informado") + aba);
    if (t.senha.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! Senha do Certificado não Informada") + aba);
    if (t.iniCTe.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! Caminho INI CT-e  não Informado") + aba);
    if (t.iniMDFe.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! Caminho INI MDF-e  não Informado") + aba);
    return t;
}

}  // namespace

// ---- Company settings and factory --------------------------------------------------------

const TParametrosEmpresaEdoc& ParametrosEmpresaEdoc()
{
    return parametros;
}

void CarregarParametrosEmpresa(double codigo_empresa)
{
    auto q = abrirParametrosEmpresa(codigo_empresa);
    // Starts empty, so a company without a row clears the previous company's values: loading
    // company 5 and then an unknown 9 leaves every field empty. The shared record is replaced only
    // after all reads succeed, so an exception keeps the old settings.
    TParametrosEmpresaEdoc p;
    if (!q->IsEmpty()) {
        p.Mensageiro = texto(*q, "MENSAGEIRO");
        p.CNPJ = texto(*q, "CNPJ");
        p.UF = texto(*q, "UF");
        p.CaminhoCertificado = texto(*q, "CAMINHO_CERTIFICADO");
        p.SenhaCertificado = texto(*q, "SENHA_CERTIFICADO");
        p.ArquivoLogo = texto(*q, "ARQUIVO_LOGO");
    }
    parametros = p;
}

void LimparParametrosEmpresa()
{
    parametros = TParametrosEmpresaEdoc();
}

void CriarGerenciadorEdoc(int sequencial_transportadora, IImplementsEdoc*& centre, double codigo_empresa)
{
    CarregarParametrosEmpresa(codigo_empresa);
    // The match is exact: any other value, including the empty one of an unknown company, leads to
    // the native centre. The Manager branch does not use the carrier number.
    if (parametros.Mensageiro == QLatin1String("M")) {
        // The document manager's centre: a new one per hand-over, kept by the application
        // object after it hides.
        F_eDoc = nullptr;
        Application->CreateForm(F_eDoc);
        centre = F_eDoc;
        return;
    }
    // A native centre frees itself when closed: never reuse the one the variable may still name.
    F_eDoc_Nativo = nullptr;
    Application->CreateForm(F_eDoc_Nativo);
    try {
        // Raises when the carrier lacks a required setting. A missing INI file raises nothing, so
        // the centre is still handed over, with its component unconfigured.
        ConfigurarComponenteMDFe(F_eDoc_Nativo->spdMDFe, sequencial_transportadora);
    } catch (...) {
        // The caller gets no centre, so nothing would ever show, close or free this one (its
        // status timer would run on until the module is unloaded).
        TF_eDoc_Nativo* naoEntregue = F_eDoc_Nativo;
        // Cleared before the form is freed, so the global never names a destroyed form.
        F_eDoc_Nativo = nullptr;
        naoEntregue->Free();
        throw;
    }
    // Assigned last, so a failure above leaves the caller's pointer as it was.
    centre = F_eDoc_Nativo;
}

void LerMensageiro(int codigo_empresa, QString& mensageiro)
{
    auto q = abrirParametrosEmpresa(codigo_empresa);
    mensageiro = q->IsEmpty() ? QString() : texto(*q, "MENSAGEIRO");
}

void FusoHorarioUF(const QString& uf, QString& fuso_horario)
{
    auto q = consulta(QStringLiteral("Data_Base"), {QStringLiteral("select fuso_horario from kevra_mat.estado where uf = :pUF")});
    q->ParamByName(QStringLiteral("pUF"))->SetAsString(uf);
    q->Open();
    fuso_horario = q->IsEmpty() ? QString() : texto(*q, "fuso_horario");
}

// ---- Fiscal components ---------------------------------------------------------------------

void ConfigurarComponenteMDFe(TspdMDFe* componente, int sequencial_transportadora)
{
    if (sequencial_transportadora == 0) {
        const QString arquivo = arquivoDoPrograma("mdfeConfig.ini");
        // Returning here leaves even the CNPJ and certificate unset, since configurar is never
        // reached. A folder of that name counts as missing too.
        if (!QFileInfo(arquivo).isFile())
            return;
        configurar(componente, arquivo, parametros.CNPJ, parametros.UF, parametros.CaminhoCertificado,
                   parametros.SenhaCertificado);
        // Without a logo in the settings, the component keeps whatever it has after LoadConfig.
        if (!parametros.ArquivoLogo.isEmpty())
            componente->DAMDFESettings.LogotipoEmitente = parametros.ArquivoLogo;
        return;
    }
    const Transportadora t = lerTransportadora(sequencial_transportadora);
    if (!QFileInfo(t.iniMDFe).isFile())
        return;
    // The company's logo is not applied here, because the carrier is the issuer.
    configurar(componente, t.iniMDFe, t.cnpj, t.uf, t.certificado, t.senha);
}

TspdMDFe* CriarComponenteMDFe(int codigo_empresa, int sequencial_transportadora)
{
    // Held by a unique_ptr so that an exception from the load or the set-up frees the component;
    // ownership passes to the caller only at release.
    auto componente = std::make_unique<TspdMDFe>(nullptr);
    CarregarParametrosEmpresa(codigo_empresa);
    ConfigurarComponenteMDFe(componente.get(), sequencial_transportadora);
    return componente.release();
}
