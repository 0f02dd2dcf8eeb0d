#pragma once

// The homologation check of a slip's settings: for the account and species of the current
// title, a snapshot of the 58 settings that shape the slip, kept scrambled in the pair's
// homologation row while the bank homologates it and compared with the approved one afterwards.
// Each changed setting is a divergence row of the pair and title, listed by the divergence report.

#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;
class TF_eDocImpressaoBoleto;

struct THomologacaoBoleto {
    double Id_homologacao_boleto = 0;
    QVariant Homologado;
    QString Chave_boleto;
    QString Data_chave_boleto;
    QString Usuario_chave_boleto;
    QString Versao_chave_boleto;
    QString Descricao_conta;
    double Sequencial_titulo_receber = 0;
    double Id_especie_cobranca = 0;
    double sequencial_conta_corrente = 0;
};

extern THomologacaoBoleto HomologacaoAtual;

void validarHomologacaoBoleto(TF_eDocImpressaoBoleto* Form);
// Whether the latest check recorded a divergence (of its own pair and title).
bool existeDivergenciaHomologacao();
THomologacaoBoleto carregarHomologacaoBoleto(double IdEspecieCobranca, double SequencialContaCorrente);
void limparHomologacaoBoleto();
void excluirDivergenciasHomologacao();
QString montarChaveHomologacaoBoleto(TDataSet* Titulo, TDataSet* ParametrosFinanceiro, TDataSet* ParametrosVenda,
                                     const QString& Observacao, const QString& PostoAgencia,
                                     const QString& DadosAgencia);
void gravarChaveHomologacaoBoleto(const QString& ChaveEmbaralhada);
void compararChaveHomologacaoBoleto(const QString& Snapshot);
void registrarDivergenciasBoleto(const QStringList& Antigas, const QStringList& Novas);
void inserirDivergenciaHomologacao(const QString& Campo, const QString& ValorAntigo, const QString& ValorNovo);
// The labels of the snapshot's parts, 1 to 58.
const QStringList& RotulosHomologacaoBoleto();
