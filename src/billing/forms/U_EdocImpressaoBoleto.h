#pragma once

// The slip form: never shown, it holds the title queries, the one slip title filled for every
// slip of a run and the trade-bill report, and carries the generation road. A centre creates it,
// sets Empresa and EnviaBoletoApenasSeNaoExistir, lists notes (key 9) or titles (key 10) in
// KEVRA.CLAUSULA_IN, calls GerenciarGeracaoBoleto and releases it. For each title the road reuses
// the stored slip or draws the next nosso número, fills the slip title from the title row,
// creates its PIX location, writes the PDF, stores it with the title and queues its e-mail; at
// the end the new slips are merged into "Merge.pdf" and printed or opened.

#include <memory>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/C_Filter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TDateTime.h"

class TQuery;
class TDataSource;
class TSpeedButton;
class TcbTitulo;
class TppDBPipeline;
class TppReport;

namespace os {
class AutomationObject;
}

enum TOperacaoBoleto { opEnviar, opReenviar, opVisualizar };

// Raised and caught by the centres around their trade-bill printing.
class ErroCarregandoDll : public Exception {
public:
    using Exception::Exception;
};

class TF_eDocImpressaoBoleto : public TFilter {
public:
    explicit TF_eDocImpressaoBoleto(TComponent* owner);
    ~TF_eDocImpressaoBoleto() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocImpressaoBoleto"); }

    TQuery* Q_Impressao_Boleto_Laser = nullptr;
    TQuery* Q_Impressao_Boleto_Avulsa_Laser = nullptr;
    TQuery* Q_Parametros = nullptr;
    TQuery* Q_ParametrosFinanceiro = nullptr;
    TQuery* Q_DadosCedente = nullptr;
    TQuery* Q_AgenciaBoleto = nullptr;
    TQuery* Q_Observacao_Banco = nullptr;
    TQuery* Q_ParametrosCobranca = nullptr;
    TQuery* qryDadosEmail = nullptr;
    TQuery* qryEntidade = nullptr;
    TQuery* qryTituloReceberBoleto = nullptr;
    TQuery* Q_Duplicata = nullptr;
    TDataSource* DS_Duplicata = nullptr;
    TppDBPipeline* ppBDEPpDuplicata = nullptr;
    TppReport* ppRpDuplicata = nullptr;
    TcbTitulo* cbBoleto = nullptr;
    TSpeedButton* b_Sair = nullptr;
    TSpeedButton* B_ImpressaoLaser = nullptr;

    // Public state.
    double Empresa = 0;
    int EnviaBoletoApenasSeNaoExistir() const { return FEnviaBoletoApenasSeNaoExistir; }
    void SetEnviaBoletoApenasSeNaoExistir(int value) { FEnviaBoletoApenasSeNaoExistir = value; }
    int Imprimir = 1;
    int Faturamento = 0;
    int NotaDevolucao = 0;
    double ID_SERASA_PEFIN_ITEM = 0;
    bool ImpressaoBoletoPelaTelaTituloReceber = false;
    bool VDivergenciaHomologacao = false;
    QString V_PostoAgencia;
    QString V_DadosAgenciaBoleto;
    QString V_ObservacaoBoleto;
    QVariant Banco_Correspondente;
    QVariant conta_correspondente;
    double banco_NN = 0;
    double sequencial_conta = 0;
    QString sql_boleto_laser;
    QString sql_boleto_avulso;

    // Handlers.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void b_SairClick(TObject* Sender);
    void B_ImpressaoLaserClick(TObject* Sender);

    // The generation road.
    bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel, bool SomenteGerado);
    bool GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor, TDateTime DataBase,
                     const QString& Justificativa, bool regerar, bool Enviar, bool SomenteLinhaDigitavel,
                     bool SomenteGerado);

    // Stored slips and their output.
    QString carregarBoleto(double SequencialTitulo);
    bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar);
    bool ImprimeBoletosGerados(const QStringList& Boletos);
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar);
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar);

    // The routines of the road.
    QString GeraNossoNumero();
    bool ExisteBoletoTitulo(double SequencialTitulo);

    // What the fill leaves for the stored row (read by the tests of the fill).
    QStringList LinhasInstrucao() const { return linhasInstrucao_; }
    QString LocalPagamentoGravado() const { return localPagamento_; }
    int ObservacaoValorAbatimento = 0;
    int ObservacaoDiasProtesto = 0;
    // The observation text after the placeholders, as the fill put it on the slip.
    QString ObservacaoSubstituida;

    // The outside slip printer's object of the last print (kept until the form goes).
    os::AutomationObject* CobreBemX() const { return cobreBemX_.get(); }

private:
    friend class TF_eDocImpressaoBoletoTeste;

    [[noreturn]] void recusar(const QString& mensagem);
    void criarDuplicata();
    void PreencherBoleto(int OpcaoValor);
    QString SubstituirMarcadores(QString texto, int OpcaoValor);
    void PreencherPix();
    void GravarBoletoGerado(const QString& Arquivo, const QString& Origem, double SequencialTitulo, double Valor,
                            const QString& Justificativa, const QString& LinhaDigitavel, const QStringList& Linhas,
                            const QString& LocalPagamento, const QStringList& MensagemInstrucao,
                            const QString& CopiaCola, const QString& IdLocation, const QString& Location,
                            const QString& IdTx, const QString& ChavePix);
    void ImprimirBoletoCobreBemX();
    void ConfigurarContaCobreBemX();
    void PreencherDocumentoCobreBemX();
    QString EmailsFinanceiros(const QVariant& idEntidade);
    void abrirAgencia();
    void selecionarTexto();
    bool paginaNFeExiste() const;
    // Reopens the query with the parameter taken from the title row's column.
    void reabrir(TQuery* consulta, const char* parametro, const char* coluna);
    void verificarBancoEConta();
    void abrirParametrosCobranca();
    // Draws the current title's nosso número and readies its accounts, charge settings and
    // print type; a number past the account's range stops the run.
    // reusarGuardado: a title that already holds a stored slip keeps that slip's number.
    void prepararNovoBoleto(bool reusarGuardado = false);
    // The direct print of a title with a stored slip draws that slip's PIX code again.
    void pixGuardado(double SequencialTitulo);
    void verificarComponentesPDF();

    int FEnviaBoletoApenasSeNaoExistir = 0;
    QString Metodo_Faturamento;
    QString Calculo_Mora;
    QString Calculo_Multa;
    QString NumeroBoletoTitulo;
    double Seq_Titulo = 0;
    double Codigo_Banco = 0;
    QStringList linhasInstrucao_;
    QString localPagamento_;
    std::unique_ptr<os::AutomationObject> cobreBemX_;
    QString CaminhoExe;
    // Set while the direct print fills the slip title (it differs from the road's fill).
    bool impressaoDireta_ = false;
};

extern TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto;

// Whether the missing sender or recipient of a slip e-mail was already reported in the centre's
// log since the last slip form was created.
extern bool EmailAusenteAvisado;
