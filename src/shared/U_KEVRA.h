#pragma once

// The shared routines every screen calls: server clock, session user and company, look-ups,
// configuration, sequences, the hand-over table KEVRA.CLAUSULA_IN, SQL text helpers, dataset
// and control helpers, the text scrambler and the integration checks. Every database routine
// runs a query of its own on "Data_Base" and frees it before returning.

#include <memory>

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "platform/rtl/TDateTime.h"

class TComponent;
class TControl;
class TQuery;

// A query on the host's session ("Data_Base"): one of the caller's own, freed when it goes out of
// scope, or one owned by a form or data module under a component name.
std::unique_ptr<TQuery> NovaConsulta(const QStringList& sql = {});
TQuery* NovaConsulta(TComponent* owner, const QString& name, const QStringList& sql = {});

// The tax authority's return of one document, as the reply parsers and the centres fill it.
struct TRetornoManager {
    double id_documento = 0;
    QString recibo;
    QString protocolo;
    QString chaveAcesso;
    QString digitoChaveAcesso;
    QString formaEmissao;
    QString modeloDocumento;
    QString codigoRetorno;
    QString descricaoRetorno;
    QString situacao;
    QString descricaoSituacao;
    QString eMailEnviado;
    QString destinatariosEmail;
    QString descricaoFormaEmissao;
    QString dataCancelamento;
    QString dataAutorizacao;
    QString numero_documento;
    QString serie_documento;
    QString protocoloCancelamento;
    QString xmlDestinatario;
    QString dataEncerramento;
    QString protocoloEncerramento;
    QString retorno_completo;
    bool EPEC = false;
    QStringList XML;
};

using TArrayRetornoSefaz = QVector<TRetornoManager>;

struct TRetornoRecibo {
    QString nRec;
    QString cStat;
    QString xMotivo;
    QString cUF;
    QString dhRecbto;
    TArrayRetornoSefaz protNFe;
};

// Session, company and clock.
TDateTime DataHoraServidor();
QString UsuarioBanco();
QVariant EmpresaAtual();
QString NomeInstalacao();
QString NomeEmpresa(double codigo_empresa);
QString RamoAtividadeEmpresa(double codigo_empresa);
// A new picture owned by the caller; nullptr when there is no logo or anything fails.
QPixmap* LogotipoEmpresa();
int EntidadeAtiva(double id_entidade);
bool CNPJValido(const QString& cnpj);
QString TraduzMensagemBanco(const QString& Mensagem);
void VerificaPermissaoCTe();
bool PermissaoTela(const QString& Acao, const QString& Tela);

// The host's parked connection parameters as "NAME=value" lines, removed from its session table.
void LeParametrosSessao(QString& Parametros);

// Generic look-ups. Table, column, key and condition are program texts; the value is bound.
QVariant BuscaValor(const QString& Tabela, const QString& Campo, const QString& Chave, const QString& Criterio,
                    const QVariant& Valor);
QVariant BuscaConfiguracao(const QString& Coluna);
double ProximoSequencial(const QString& NomeSequence);
QVariant Iif(const QVariant& Condicao, const QVariant& Verdadeiro, const QVariant& Falso);

// The hand-over table.
void LimpaClausulaIn(int Chave);
void InsereClausulaIn(int Chave, const QVariant& Valor);

// Text and SQL helpers.
QString SubstituiTexto(const QString& Texto, const QString& Antigo, const QString& Novo);
void SubstituiNoSQL(TQuery* Query, const QString& Antigo, const QString& Novo);
QString JuntaLinhas(const QString& Texto);
void AjustaMarcadoresSQL(TQuery* Query, const QStringList& Nomes, bool Ativa);
QString AjustaMarcadoresTexto(const QString& SQL, const QStringList& Nomes, bool Ativa);
QString NomeMes(int Mes);
QString NomeArquivoValido(const QString& Texto);
QStringList QuebraTexto(const QString& Texto, const QString& Delimitador);
QString EmbaralhaTexto(const QString& Modo, const QString& Texto, const QString& ChaveExtra);

// Dataset and control helpers.
bool RegistroAlterado(TQuery* Query);
void FechaConsultas(TComponent* Form);
void HabilitaCampo(TControl* Campo, bool Habilita);

// Integration and homologation checks.
bool IntegracaoConfigurada(const QString& NomeApi, const QString& NomeRecurso);
bool VerificaHomologacaoBoleto(const QString& Conta, bool Avisa, double SequencialContaCorrente,
                               double IdEspecieCobranca);
#include "shared/U_KEVRA_Arquivos.h"
