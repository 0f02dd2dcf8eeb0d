#pragma once

// The bank-slip platform client: registers the receivable titles of a titles dataset on the
// platform (IncluirBoletosPlugBoleto), then fetches the PDF the platform renders for each and
// stores it as the title's slip (ImprimirBoletosPlugBoleto). Every exchange is written to the
// platform history (KEVRA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG). Each title goes to the
// environment (production or sandbox) of its own account's homologation and carries its own
// beneficiary CNPJ. Addresses and the software house's credentials are installation settings
// (RestSettings, [PlugBoleto]).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "billing/rest/UDeDadosParaJSON.h"

class TComponent;
class TDataSet;
class TRichEdit;

class TServicosPlugBoleto {
public:
    // "1": production addresses; anything else: sandbox.
    QString Producao;

    QString IncluiServicoBoleto() const;
    QString ConsultaBoleto() const;
    QString DescartaServicoBoleto() const;
    QString SolicitandoPDF() const;
    QString ProtocoloPDF() const;
    QString ConsultaRemessaAlteracao() const;
    QString ConsultaRemessaBaixa() const;
    QString GeraArquivoRemessa() const;
    QString GeraArquivoRemessaAlteracao() const;
    QString GeraArquivoRemessaBaixa() const;
    QString IncluiContaCorrente() const;
    QString AlteraContaCorrente() const;
    QString IncluiConvenioConta() const;
    QString AlteraConvenioConta() const;
    QString UploadArquivoRetornoRemessa() const;
    QString ConsultaArquivoRetornoRemessa() const;

private:
    QString plataforma(const char* caminho) const;
    static QString homologacao(const char* caminho);
};

struct tplugBoleto {
    QString id_integracao;
    QString situacao;
};

struct TDadosBoleto {
    double sequencialTitulo = 0;
    double valorBoleto = 0;
    QString nomeArquivo;
    QString origem;
    QString justificativa;
    QByteArray arquivoBoleto;
};

// Milliseconds between a print request and the PDF download.
extern int PlugBoletoPausaImpressao;

void IncluirBoletosPlugBoleto(TComponent* AForm, TDataSet& ATitulos, TDataSet& AObservacao, TRichEdit* ALog);
void ImprimirBoletosPlugBoleto(TComponent* AForm, TDataSet& ATitulos, const QString& AOrigem, const QString& ASistema,
                               const QString& AJustificativa, TRichEdit* ALog);

void VerificarCertificadoPlugBoleto(TComponent* AForm, TDataSet& ATitulos);
void DefinirAmbientePlugBoleto(TComponent* AForm, TDataSet& ATitulos, TServicosPlugBoleto& AServicos);
QString MontarJsonBoletos(TComponent* AForm, TDataSet& ATitulos, const TListaMapeamento& ALista, TDataSet& AObservacao);
QString MontarJsonImpressao(TComponent* AForm, TDataSet& ATitulos, const TListaMapeamento& ALista,
                            const QStringList& AIds);
tplugBoleto ConsultarSituacaoPlugBoleto(TComponent* AForm, TDataSet& ATitulos);
void DescartarBoletoPlugBoleto(TComponent* AForm, TDataSet& ATitulos, const QString& AId);
// The slip messages of an observation text: up to eight sentences, each trimmed, cut to 70
// characters and without accents; a closing clause without a full stop is a message too.
QStringList MensagensObservacao(const QString& AObservacao);
// "pb_<dd-mm-yyyy>_<id>.pdf" with the id reduced to letters, digits, "-" and "_".
QString NomeArquivoPlugBoleto(const QString& AIdIntegracao);
