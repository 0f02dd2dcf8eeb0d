/*
 * Reads the companies' e-document settings and the time zones from the database.
 * CarregarParametrosEmpresa keeps one company's settings in a variable shared by the whole module,
 * which ParametrosEmpresaEdoc exposes and LimparParametrosEmpresa empties. The other look-ups
 * query the database at each call and leave that variable alone.
 */
#include "edoc/common/EdocParametros.h"

#include <memory>

#include "edoc/common/EdocApoio.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"

namespace {

TParametrosEmpresaEdoc parametros;

// The company's e-document parameters with its state; the settings take six of the columns.
std::unique_ptr<TQuery> abrirParametrosEmpresa(double codigo_empresa) {
    // The outer join on ESTADO keeps a company whose state is not registered there, with a null
    // time zone. A company without a row in PARAMETROS yields no row at all.
    auto q = NovaConsulta({
        QStringLiteral(
            "SELECT E.UF, KEVRA.SO_NUMERO(E.CGC) CNPJ, P.ARQUIVO_SERVIDORES_HOM, P.ARQUIVO_SERVIDORES_PROD,"),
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

}  // namespace

// The reference is to the shared variable itself, so its values change with the next load or
// clearing; copy what must outlast that.
const TParametrosEmpresaEdoc& ParametrosEmpresaEdoc() {
    return parametros;
}

void CarregarParametrosEmpresa(double codigo_empresa) {
    auto q = abrirParametrosEmpresa(codigo_empresa);
    // Filled apart and assigned at the end, so an error while querying or reading leaves the
    // previous settings whole. An unknown company does replace them, with an empty set.
    TParametrosEmpresaEdoc p;
    if (!q->IsEmpty()) {
        p.Mensageiro = edoc::texto(q.get(), "MENSAGEIRO");
        p.CNPJ = edoc::texto(q.get(), "CNPJ");
        p.UF = edoc::texto(q.get(), "UF");
        p.CaminhoCertificado = edoc::texto(q.get(), "CAMINHO_CERTIFICADO");
        p.SenhaCertificado = edoc::texto(q.get(), "SENHA_CERTIFICADO");
        p.ArquivoLogo = edoc::texto(q.get(), "ARQUIVO_LOGO");
    }
    parametros = p;
}

void LimparParametrosEmpresa() {
    parametros = TParametrosEmpresaEdoc();
}

// Runs the same query as the full load but hands its result only to the caller.
void LerMensageiro(int codigo_empresa, QString& mensageiro) {
    auto q = abrirParametrosEmpresa(codigo_empresa);
    mensageiro = q->IsEmpty() ? QString() : edoc::texto(q.get(), "MENSAGEIRO");
}

void FusoHorarioUF(const QString& uf, QString& fuso_horario) {
    auto q = NovaConsulta({QStringLiteral("select fuso_horario from kevra_mat.estado where uf = :pUF")});
    q->ParamByName(QStringLiteral("pUF"))->SetAsString(uf);
    q->Open();
    fuso_horario = q->IsEmpty() ? QString() : edoc::texto(q.get(), "fuso_horario");
}

QString FusoHorarioEstacao() {
    auto q = NovaConsulta({QStringLiteral("select SESSIONTIMEZONE FUSO from DUAL")});
    q->Open();
    // Needs no test for an empty result, because DUAL returns one row.
    return edoc::texto(q.get(), "FUSO");
}
