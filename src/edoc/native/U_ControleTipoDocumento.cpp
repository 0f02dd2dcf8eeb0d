#include "U_ControleTipoDocumento.h"

#include <memory>

#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>
#include <QRegularExpression>

#include "Exception.h"
#include "Folders.h"
#include "Rotinas.h"
#include "SysUtils.h"
#include "TField.h"
#include "TQuery.h"
#include "TApplication.h"
#include "TspdMDFe.h"
#include "U_eDoc_Nativo.h"

namespace {

TParametrosEmpresaEdoc parametros;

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

// ---- XML replies -------------------------------------------------------------------------

// Node names are compared exactly and without their namespace prefix.
QString nome(const QDomElement& e)
{
    QString n = e.localName();
    if (n.isEmpty()) {
        n = e.tagName();
        const int dois = n.indexOf(QLatin1Char(':'));
        if (dois >= 0)
            n = n.mid(dois + 1);
    }
    return n;
}

QDomElement filhoNomeado(const QDomElement& pai, const QString& n)
{
    for (QDomElement c = pai.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (nome(c) == n)
            return c;
    return QDomElement();
}

[[noreturn]] void noAusente(const QString& n, const QDomElement& pai)
{
    throw Exception(QStringLiteral("Retorno da SEFAZ sem o nó \"%1\" em \"%2\"").arg(n, nome(pai)));
}

QString valorObrigatorio(const QDomElement& pai, const QString& n)
{
    const QDomElement e = filhoNomeado(pai, n);
    if (e.isNull())
        noAusente(n, pai);
    return e.text();
}

// The element whose children a group's fields are read from (infProt, infCanc, infEvento, ...).
QDomElement primeiroFilho(const QDomElement& grupo)
{
    const QDomElement e = grupo.firstChildElement();
    if (e.isNull())
        throw Exception(QStringLiteral("Retorno da SEFAZ com o grupo \"%1\" vazio").arg(nome(grupo)));
    return e;
}

// The document element of the reply; text that is not XML raises.
QDomElement raiz(const QString& retorno, QDomDocument& doc)
{
    QString erro;
    int linha = 0;
    int coluna = 0;
    if (!doc.setContent(retorno, true, &erro, &linha, &coluna))
        throw Exception(QStringLiteral("Retorno da SEFAZ não é um XML válido: %1 (linha %2, coluna %3)")
                            .arg(erro).arg(linha).arg(coluna));
    return doc.documentElement();
}

QStringList linhas(const QString& retorno)
{
    QStringList l = retorno.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

QString dataHora(const QDomElement& e)
{
    QString r;
    ConverterDataHoraSefaz(e.text(), r);
    return r;
}

template <class F>
void paraCadaFilho(const QDomElement& pai, F&& f)
{
    for (QDomElement c = pai.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        f(c, nome(c));
}

// An out record: its texts and list start empty, the caller's id and EPEC flag stay.
TRetornoManager novoResultado(const TRetornoManager& anterior)
{
    TRetornoManager r;
    r.id_documento = anterior.id_documento;
    r.EPEC = anterior.EPEC;
    return r;
}

// The authorization protocol of one document kind: key, protocol and reception time.
void lerProtocolo(const QDomElement& grupo, const QString& tagChave, TRetornoManager& r)
{
    paraCadaFilho(primeiroFilho(grupo), [&](const QDomElement& c, const QString& n) {
        if (n == tagChave)
            r.chaveAcesso = c.text();
        else if (n == QLatin1String("nProt"))
            r.protocolo = c.text();
        else if (n == QLatin1String("dhRecbto"))
            r.dataAutorizacao = dataHora(c);
    });
}

QString textoFilho(const QDomElement& pai, const char* n)
{
    return filhoNomeado(pai, QString::fromLatin1(n)).text();
}

// Cancellation (110111) and, for manifests, closing (110112) events of a consultation reply.
void lerEventosProcessados(const QDomElement& grupo, const QString& tagRetorno, const QString& tagChave,
                           bool encerramento, TRetornoManager& r)
{
    paraCadaFilho(grupo, [&](const QDomElement& ret, const QString& n) {
        if (n != tagRetorno)
            return;
        const QDomElement inf = primeiroFilho(ret);
        const QString tipo = textoFilho(inf, "tpEvento");
        QString* protocolo = nullptr;
        QString* data = nullptr;
        if (tipo == QLatin1String("110111")) {
            protocolo = &r.protocoloCancelamento;
            data = &r.dataCancelamento;
        } else if (encerramento && tipo == QLatin1String("110112")) {
            protocolo = &r.protocoloEncerramento;
            data = &r.dataEncerramento;
        } else {
            return;
        }
        paraCadaFilho(inf, [&](const QDomElement& c, const QString& m) {
            if (m == tagChave)
                r.chaveAcesso = c.text();
            else if (m == QLatin1String("nProt"))
                *protocolo = c.text();
            else if (m == QLatin1String("dhRegEvento"))
                *data = dataHora(c);
        });
    });
}

template <class T>
void configurar(T* componente, const QString& arquivo, const QString& cnpj, const QString& uf,
                const QString& certificado, const QString& senha)
{
    componente->AtualizarArquivoServidores = false;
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
    if (parametros.Mensageiro == QLatin1String("M"))
        throw Exception(QStringLiteral("Atenção! A empresa está configurada para o Gerenciador e-Doc do Manager "
                                       "(Mensageiro \"M\" nos Parâmetros da NFe), que não está disponível neste "
                                       "módulo. Os documentos desta empresa não podem ser gerenciados aqui."));
    // A native centre frees itself when closed: never reuse the one the variable may still name.
    F_eDoc_Nativo = nullptr;
    Application->CreateForm(F_eDoc_Nativo);
    ConfigurarComponenteMDFe(F_eDoc_Nativo->spdMDFe, sequencial_transportadora);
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
        if (!QFileInfo(arquivo).isFile())
            return;
        configurar(componente, arquivo, parametros.CNPJ, parametros.UF, parametros.CaminhoCertificado,
                   parametros.SenhaCertificado);
        if (!parametros.ArquivoLogo.isEmpty())
            componente->DAMDFESettings.LogotipoEmitente = parametros.ArquivoLogo;
        return;
    }
    const Transportadora t = lerTransportadora(sequencial_transportadora);
    if (!QFileInfo(t.iniMDFe).isFile())
        return;
    configurar(componente, t.iniMDFe, t.cnpj, t.uf, t.certificado, t.senha);
}

TspdMDFe* CriarComponenteMDFe(int codigo_empresa, int sequencial_transportadora)
{
    auto componente = std::make_unique<TspdMDFe>(nullptr);
    CarregarParametrosEmpresa(codigo_empresa);
    ConfigurarComponenteMDFe(componente.get(), sequencial_transportadora);
    return componente.release();
}

// ---- Tax-authority replies ------------------------------------------------------------------

void LerRetornoSefazSimples(const QString& retorno, TRetornoManager& resultado)
{
    QDomDocument doc;
    const QDomElement r = raiz(retorno, doc);
    if (r.isNull())
        return;
    paraCadaFilho(r, [&](const QDomElement& c, const QString& n) {
        if (n == QLatin1String("xMotivo"))
            resultado.descricaoRetorno = c.text();
        else if (n == QLatin1String("cStat"))
            resultado.situacao = c.text();
    });
    resultado.XML = linhas(retorno);
}

void LerRetornoAutorizacao(const QString& retorno, TRetornoManager& resultado)
{
    QDomDocument doc;
    const QDomElement r = raiz(retorno, doc);
    if (r.isNull())
        return;
    TRetornoManager res = novoResultado(resultado);
    paraCadaFilho(r, [&](const QDomElement& c, const QString& n) {
        res.descricaoSituacao = valorObrigatorio(r, QStringLiteral("xMotivo"));
        res.situacao = valorObrigatorio(r, QStringLiteral("cStat"));
        if (n == QLatin1String("infRec")) {
            res.recibo = valorObrigatorio(c, QStringLiteral("nRec"));
        } else if (n == QLatin1String("protMDFe")) {
            lerProtocolo(c, QStringLiteral("chMDFe"), res);
        } else if (n == QLatin1String("protCTe")) {
            lerProtocolo(c, QStringLiteral("chCTe"), res);
        } else if (n == QLatin1String("protNFe")) {
            paraCadaFilho(primeiroFilho(c), [&](const QDomElement& p, const QString& m) {
                if (m == QLatin1String("chNFe"))
                    res.chaveAcesso = p.text();
                else if (m == QLatin1String("nProt"))
                    res.protocolo = p.text();
                else if (m == QLatin1String("dhRecbto"))
                    res.dataAutorizacao = dataHora(p);
                else if (m == QLatin1String("nRec"))
                    res.recibo = p.text();
                else if (m == QLatin1String("xMotivo"))
                    res.descricaoSituacao = p.text();
                else if (m == QLatin1String("cStat"))
                    res.situacao = p.text();
            });
            if (!res.protocolo.isEmpty() && !res.dataAutorizacao.isEmpty() && res.recibo.isEmpty())
                res.recibo = res.protocolo;
        }
    });
    res.XML = linhas(retorno);
    resultado = res;
}

void LerRetornoEvento(const QString& retorno, TRetornoManager& resultado)
{
    QDomDocument doc;
    const QDomElement r = raiz(retorno, doc);
    if (r.isNull())
        return;
    TRetornoManager res = novoResultado(resultado);
    QString statusRetorno;
    paraCadaFilho(r, [&](const QDomElement& c, const QString& n) {
        if (n == QLatin1String("cStat")) {
            res.situacao = c.text();
            statusRetorno = res.situacao;
        } else if (n == QLatin1String("xMotivo")) {
            res.descricaoSituacao = c.text();
        } else if (n == QLatin1String("chNFe")) {
            res.chaveAcesso = c.text();
        } else if (n == QLatin1String("nProt")) {
            res.protocolo = c.text();
        } else if (n == QLatin1String("dhRecbto")) {
            res.dataAutorizacao = dataHora(c);
        } else if (n == QLatin1String("protNFe")) {
            // A cancelled note keeps the cancellation status the reply opened with.
            if (statusRetorno == QLatin1String("101") || statusRetorno == QLatin1String("151")
                || statusRetorno == QLatin1String("155"))
                return;
            paraCadaFilho(primeiroFilho(c), [&](const QDomElement& p, const QString& m) {
                if (m == QLatin1String("chNFe"))
                    res.chaveAcesso = p.text();
                else if (m == QLatin1String("nProt"))
                    res.protocolo = p.text();
                else if (m == QLatin1String("dhRecbto"))
                    res.dataAutorizacao = dataHora(p);
                else if (m == QLatin1String("cStat"))
                    res.situacao = p.text();
                else if (m == QLatin1String("xMotivo"))
                    res.descricaoSituacao = p.text();
            });
        } else if (n == QLatin1String("retCancNFe")) {
            paraCadaFilho(primeiroFilho(c), [&](const QDomElement& p, const QString& m) {
                if (m == QLatin1String("chNFe"))
                    res.chaveAcesso = p.text();
                else if (m == QLatin1String("nProt"))
                    res.protocoloCancelamento = p.text();
                else if (m == QLatin1String("dhRecbto"))
                    res.dataCancelamento = dataHora(p);
            });
        } else if (n == QLatin1String("protMDFe")) {
            lerProtocolo(c, QStringLiteral("chMDFe"), res);
        } else if (n == QLatin1String("protCTe")) {
            lerProtocolo(c, QStringLiteral("chCTe"), res);
        } else if (n == QLatin1String("procEventoNFe")) {
            lerEventosProcessados(c, QStringLiteral("retEvento"), QStringLiteral("chNFe"), false, res);
        } else if (n == QLatin1String("procEventoCTe")) {
            lerEventosProcessados(c, QStringLiteral("retEventoCTe"), QStringLiteral("chCTe"), false, res);
        } else if (n == QLatin1String("procEventoMDFe")) {
            lerEventosProcessados(c, QStringLiteral("retEventoMDFe"), QStringLiteral("chMDFe"), true, res);
        } else if (n == QLatin1String("retEnvEvento")) {
            paraCadaFilho(c, [&](const QDomElement& ret, const QString& m) {
                if (m != QLatin1String("retEvento"))
                    return;
                paraCadaFilho(primeiroFilho(ret), [&](const QDomElement& p, const QString& k) {
                    if (k == QLatin1String("cStat"))
                        res.situacao = p.text();
                    else if (k == QLatin1String("xMotivo"))
                        res.descricaoSituacao = p.text();
                    else if (k == QLatin1String("chNFe"))
                        res.chaveAcesso = p.text();
                    else if (k == QLatin1String("nProt"))
                        res.protocoloCancelamento = p.text();
                    else if (k == QLatin1String("dhRegEvento"))
                        res.dataCancelamento = dataHora(p);
                });
            });
        }
    });
    res.XML = linhas(retorno);
    resultado = res;
}

void LerRetornoProtocolos(const QString& retorno, int quantidade, TRetornoRecibo& resultado)
{
    QDomDocument doc;
    const QDomElement r = raiz(retorno, doc);
    if (r.isNull())
        return;
    TRetornoRecibo res;
    res.protNFe.resize(qMax(0, quantidade));
    const QStringList xml = linhas(retorno);
    int proximo = 0;
    paraCadaFilho(r, [&](const QDomElement& c, const QString& n) {
        if (n == QLatin1String("nRec")) {
            res.nRec = c.text();
        } else if (n == QLatin1String("cStat")) {
            res.cStat = c.text();
        } else if (n == QLatin1String("dhRecbto")) {
            res.dhRecbto = dataHora(c);
        } else if (n == QLatin1String("xMotivo")) {
            res.xMotivo = c.text();
        } else if (n == QLatin1String("protNFe") && proximo < res.protNFe.size()) {
            TRetornoManager& e = res.protNFe[proximo++];
            paraCadaFilho(primeiroFilho(c), [&](const QDomElement& p, const QString& m) {
                if (m == QLatin1String("chNFe"))
                    e.chaveAcesso = p.text();
                else if (m == QLatin1String("cStat"))
                    e.situacao = p.text();
                else if (m == QLatin1String("nProt"))
                    e.protocolo = p.text();
                else if (m == QLatin1String("dhRecbto"))
                    e.dataAutorizacao = dataHora(p);
                else if (m == QLatin1String("xMotivo"))
                    e.descricaoSituacao = p.text();
            });
            e.XML = xml;
        }
    });
    resultado = res;
}

void LerDetalheEvento(const QString& retorno, TRetornoManager& resultado)
{
    QDomDocument doc;
    const QDomElement r = raiz(retorno, doc);
    if (r.isNull())
        return;
    TRetornoManager res = novoResultado(resultado);
    paraCadaFilho(r, [&](const QDomElement& c, const QString& n) {
        if (n == QLatin1String("retEnvEvento")) {
            paraCadaFilho(c, [&](const QDomElement& ret, const QString& m) {
                if (m != QLatin1String("retEvento"))
                    return;
                paraCadaFilho(primeiroFilho(ret), [&](const QDomElement& p, const QString& k) {
                    if (k == QLatin1String("chNFe"))
                        res.chaveAcesso = p.text();
                    else if (k == QLatin1String("cStat"))
                        res.codigoRetorno = p.text();
                    else if (k == QLatin1String("nProt"))
                        res.protocoloCancelamento = p.text();
                    else if (k == QLatin1String("dhRegEvento"))
                        res.dataCancelamento = dataHora(p);
                    else if (k == QLatin1String("xMotivo"))
                        res.descricaoRetorno = p.text();
                    else if (k == QLatin1String("xEvento"))
                        res.descricaoRetorno = res.descricaoRetorno + QStringLiteral(". ") + p.text();
                });
            });
        } else if (n == QLatin1String("infEvento")) {
            paraCadaFilho(c, [&](const QDomElement& p, const QString& k) {
                if (k == QLatin1String("chCTe") || k == QLatin1String("chMDFe"))
                    res.chaveAcesso = p.text();
                else if (k == QLatin1String("nProt"))
                    res.protocoloCancelamento = p.text();
                else if (k == QLatin1String("cStat"))
                    res.situacao = p.text();
                else if (k == QLatin1String("dhRegEvento"))
                    res.dataCancelamento = dataHora(p);
                else if (k == QLatin1String("xMotivo"))
                    res.descricaoSituacao = p.text();
            });
        } else if (n == QLatin1String("retEvento")) {
            paraCadaFilho(primeiroFilho(c), [&](const QDomElement& p, const QString& k) {
                if (k == QLatin1String("chNFe"))
                    res.chaveAcesso = p.text();
                else if (k == QLatin1String("cStat"))
                    res.situacao = p.text();
                else if (k == QLatin1String("nProt"))
                    res.protocoloCancelamento = p.text();
                else if (k == QLatin1String("dhRegEvento"))
                    res.dataCancelamento = dataHora(p);
                else if (k == QLatin1String("xMotivo"))
                    res.descricaoSituacao = p.text();
                else if (k == QLatin1String("xEvento"))
                    res.descricaoRetorno = res.descricaoSituacao + QStringLiteral(". ") + p.text();
            });
            if (!res.descricaoSituacao.trimmed().isEmpty() && res.descricaoRetorno.trimmed().isEmpty())
                res.descricaoRetorno = res.descricaoSituacao;
        }
    });
    res.XML = linhas(retorno);
    resultado = res;
}

void LerRetornoInutilizacao(const QString& retorno, TRetornoManager& resultado)
{
    QDomDocument doc;
    const QDomElement r = raiz(retorno, doc);
    if (r.isNull())
        return;
    paraCadaFilho(r, [&](const QDomElement& c, const QString& n) {
        if (n != QLatin1String("infInut"))
            return;
        paraCadaFilho(c, [&](const QDomElement& p, const QString& k) {
            if (k == QLatin1String("cStat"))
                resultado.codigoRetorno = p.text();
            else if (k == QLatin1String("dhRecbto"))
                resultado.dataAutorizacao = dataHora(p);
            else if (k == QLatin1String("xMotivo"))
                resultado.descricaoRetorno = p.text();
            else if (k == QLatin1String("nProt"))
                resultado.protocolo = p.text();
        });
    });
    resultado.XML = linhas(retorno);
}

void ExtrairValorTag(const QString& xml, const QString& abertura, const QString& fechamento, QString& valor)
{
    valor.clear();
    const int inicio = xml.indexOf(abertura);
    if (inicio < 0)
        return;
    const int fim = xml.indexOf(fechamento);
    const int primeiro = inicio + abertura.size() + 1;
    if (fim < 0 || fim < primeiro)
        return;
    valor = xml.mid(primeiro, fim - primeiro);
}

void SituacaoDoRetorno(int cStat, QString& situacao)
{
    switch (cStat) {
    case 1: case 100: case 138: case 150:
        situacao = QStringLiteral("A");
        break;
    case 3: case 101: case 135: case 151: case 155:
        situacao = QStringLiteral("C");
        break;
    case 103: case 104: case 105: case 204: case 501:
        situacao = QStringLiteral("P");
        break;
    case 110:
        situacao = QStringLiteral("G");
        break;
    case 132:
        situacao = QStringLiteral("E");
        break;
    case 656:
        situacao = QStringLiteral("X");
        break;
    default:
        situacao = QStringLiteral("D");
    }
}

void ConverterDataHoraSefaz(const QString& dataHora, QString& resultado)
{
    // An absent time stays absent rather than becoming "// ", which no date reader accepts.
    if (dataHora.trimmed().isEmpty()) {
        resultado.clear();
        return;
    }
    const QString d = TrocaCaractere(dataHora.left(19), QLatin1Char('T'), QLatin1Char(' '));
    resultado = d.mid(8, 2) + QLatin1Char('/') + d.mid(5, 2) + QLatin1Char('/') + d.mid(0, 4) + QLatin1Char(' ')
        + d.mid(11, 8);
}

void FormatarDataHoraEvento(const QString& fuso, TDateTime dataHora, QString& resultado)
{
    resultado = FormatDateTime(QStringLiteral("yyyy-mm-dd"), dataHora) + QLatin1Char('T')
        + FormatDateTime(QStringLiteral("hh:nn:ss"), dataHora);
    if (!fuso.isEmpty())
        resultado += fuso;
}
