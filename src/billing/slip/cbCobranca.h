#pragma once

// The bank-slip component: one receivable title ("boleto") in memory with its parties and
// account, the interbank bar code and digitable line derived from it, the bank rules found by
// class name, and the collection of titles that writes remittance files and reads return files.

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include <QImage>
#include <QString>
#include <QStringList>

#include "billing/pix/PixTypes.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/TComponent.h"
#include "platform/rtl/TDateTime.h"

// ---- enumerations (declaration order is the ordinal order) ----

enum TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum TAceiteDocumento { adSim, adNao };
enum TImprimeComprovanteEntrega { aSim, aNao };
enum TImprimeFichaRegistro { tSim, tNao };
enum TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TLayoutArquivo { laCNAB240, laCNAB400, laOutro };
enum TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum TEspecieDocumento {
    edAluguel,
    edApoliceSeguro,
    edCheque,
    edContrato,
    edContribuicaoConfederativa,
    edCosseguros,
    edDividaAtivaEstado,
    edDividaAtivaMunicipio,
    edDividaAtivaUniao,
    edDuplicataMercantil,
    edDuplicataMercantialIndicacao,
    edDuplicataRural,
    edDuplicataServico,
    edDuplicataServicoIndicacao,
    edFatura,
    edLetraCambio,
    edMensalidadeEscolar,
    edNotaCreditoComercial,
    edNotaCreditoExportacao,
    edNotaCreditoIndustrial,
    edNotaCreditoRural,
    edNotaDebito,
    edNotaPromissoria,
    edNotaPromissoriaRural,
    edNotaSeguro,
    edOutros,
    edParcelaConsorcio,
    edRecibo,
    edTriplicataMercantil,
    edTriplicataServico,
    edWarrant
};

enum TTipoOcorrencia {
    toRemessaRegistrar,
    toRemessaBaixar,
    toRemessaDebitarEmConta,
    toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento,
    toRemessaConcederDesconto,
    toRemessaCancelarDesconto,
    toRemessaAlterarVencimento,
    toRemessaProtestar,
    toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros,
    toRemessaAlterarNomeEnderecoSacado,
    toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias,
    toRetornoRegistroConfirmado,
    toRetornoRegistroRecusado,
    toRetornoComandoRecusado,
    toRetornoLiquidado,
    toRetornoLiquidadoEmCartorio,
    toRetornoLiquidadoParcialmente,
    toRetornoLiquidadoSaldoRestante,
    toRetornoLiquidadoSemRegistro,
    toRetornoLiquidadoPorConta,
    toRetornoBaixaSolicitada,
    toRetornoBaixado,
    toRetornoBaixadoPorDevolucao,
    toRetornoBaixadoFrancoPagamento,
    toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar,
    toRetornoBaixaOuLiquidacaoEstornada,
    toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento,
    toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento,
    toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto,
    toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto,
    toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados,
    toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento,
    toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada,
    toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar,
    toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto,
    toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente,
    toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado,
    toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
    toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio,
    toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros,
    toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido,
    toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado,
    toRetornoDespesasProtesto,
    toRetornoDespesasSustacaoProtesto,
    toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor,
    toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado,
    toRetornoDebitoTarifas,
    toRetornoAcertoDepositaria,
    toRetornoOutrasOcorrencias
};

// ---- shared routines ----

// Fits a text to a field: upper-cased, trimmed, accents folded, characters outside the
// allowed set blanked, then cut or filled to `Tamanho` (left-aligned when `ADireita`).
QString FormatarCampo(const QString& Texto, int Tamanho, bool ADireita = false, QChar Preenchimento = QLatin1Char('0'));
QString CalcularModulo10(const QString& Texto);
QString CalcularModulo11(const QString& Texto, int Base = 9, bool Resto = false);
QString CalcularModulo11Safra(const QString& Texto, int Base = 9, bool Resto = false);
QString CalcularDigitoPesos1973(const QString& Texto);
QString CalcularFatorVencimento(TDateTime Data);
QString FormatarMascara(const QString& Mascara, const QString& Texto);
QString RemoverZerosAEsquerda(const QString& Texto);

// ---- data model ----

class TcbEndereco {
public:
    QString Rua, Numero, Complemento, Bairro, Cidade;
    QString Estado;  // at most 2 characters
    QString CEP;     // at most 8 characters
    QString EMail;

    void Assign(const TcbEndereco& AEndereco);
};

class TcbBanco {
public:
    QString Codigo() const { return codigo_; }
    // Formatted to 3 digits; "000" empties the code.
    void SetCodigo(const QString& value);
    QString Digito() const;
    // Asked of the bank class.
    QString Nome() const;

    void Assign(const TcbBanco& ABanco);

private:
    QString codigo_;
};

class TcbContaBancaria {
public:
    TcbBanco Banco;
    QString CodigoAgencia, DigitoAgencia, PostoAgencia, NumeroConta, DigitoConta;
    QString BancoCorrespondente, CodigoAgenciaCorrespondente, DigitoAgenciaCorrespondente;
    QString NumeroContaCorrespondente, DigitoContaCorrespondente;
    QString CIP, NomeCliente, TipoConta, UsoBanco, TipoContrato, NumeroContrato, DigitoContrato;
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;
    QString BoletoResponsabilidade;

    // The correspondent bank, CIP, the two flags and BoletoResponsabilidade stay the target's.
    void Assign(const TcbContaBancaria& AContaBancaria);
};

class TcbPessoa {
public:
    virtual ~TcbPessoa() = default;
    TTipoInscricao TipoInscricao = tiPessoaFisica;
    QString NumeroCPFCGC, Nome, EnderecoCedente, RazaoSocial;
    TcbEndereco Endereco;
    TcbContaBancaria ContaBancaria;

    void Assign(const TcbPessoa& APessoa);
};

class TcbCedente : public TcbPessoa {
public:
    QString CodigoConvenio, IdentificacaoEmpresa, CodigoEmpresaBanco, CodigoCedente, DigitoCodigoCedente;
    QString LinhaDigitavelRecibPagador;
    bool Cedente7posicoes = false;

    // IdentificacaoEmpresa and CodigoEmpresaBanco stay the target's.
    void Assign(const TcbCedente& ACedente);
};

class TEmissaoQrCode {
public:
    int Gerar = 0;
    QString ChavePIX, RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
    int Ambiente = 0, TimeOut = 0;
    double CodigoBanco = 0.0;
    QString ClientID, ClientSecret, ArqChavePrivada, ArqCertificado, CompradorDocumento, CompradorNome;
    TDateTime Vencimento = 0;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0.0, ValorAbatimento = 0.0;
    int MultaModaliade = 0;
    double MultaValorPerc = 0.0;
    int JurosModaliade = 0;
    double JurosValorPerc = 0.0;
    int DescontoModaliade = 0;
    double DescontoValorPerc = 0.0;
    int TempoExpiracao = 0;
    bool AlterarValor = false;
    QString TXID, idLocation, Location;
    QString QrCode;
};

class TQrCodePIX {
public:
    QString idLocation, Location, QrCode, IdTX;
};

class TPagamentoPix {
public:
    QString endToEndId;
    double Valor = 0.0;
    TDateTime DataHora = 0;
    TACBrPIXStatusCobranca Status = TACBrPIXStatusCobranca::stcNENHUM;
    QByteArray Retorno;
};

class TConsultaImediata {
public:
    TQrCodePIX QrCodePIX;
    TACBrPIXCobCompleta CobCompleta;
    TPagamentoPix DadosPagamento;
    QString ConsultaJson, RetornoJson;
};

// One bar code: 44 digits, the digitable line and the interleaved 2 of 5 picture derived
// from them on every read.
class TcbCobCodBar {
public:
    QString Codigo;

    QString LinhaDigitavel() const;
    // Black and white bars, 50 pixels high, narrow 1 pixel and wide 3; a null image when the
    // code holds a non-digit.
    QImage Imagem() const;
    // Narrow "0" and wide "1" elements (start "0000", stop "100"), or "Erro".
    QString PadraoBarras() const { return MontarPadraoBarras(); }

private:
    QString MontarPadraoBarras() const;
};

class TBoleto;
class TBoleto021;
class TBoleto104;
class TBoletoSemRegistro;

class TcbTitulo : public TComponent {
public:
    explicit TcbTitulo(TComponent* AOwner = nullptr);
    QString ClassName() const override { return QStringLiteral("TcbTitulo"); }

    TTipoOcorrencia TipoOcorrencia = toRemessaRegistrar;
    QString OcorrenciaOriginal;
    QString MotivoRejeicaoComando;
    QString LocalPagamento = QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    TcbCedente Cedente;
    TcbPessoa Sacado;
    TcbPessoa SacadoAvalista;
    QString SeuNumero, NossoNumero, NumeroDocumento, Carteira;
    TAceiteDocumento AceiteDocumento = adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = tNao;
    TEspecieDocumento EspecieDocumento = edRecibo;
    TDateTime DataProcessamento = 0, DataDocumento = 0, DataVencimento = 0, DataOcorrencia = 0, DataCredito = 0;
    TDateTime DataAbatimento = 0, DataDesconto = 0, DataMoraJuros = 0, DataProtesto = 0, DataBaixa = 0;
    Currency ValorDocumento, ValorDespesaCobranca, ValorAbatimento, ValorDesconto, ValorMoraJuros, ValorIOF;
    Currency ValorOutrasDespesas, ValorOutrosCreditos;
    QStringList Instrucoes;
    TEmissaoBoleto EmissaoBoleto = ebClienteEmite;
    Currency DescontoAbatimento, ValorCobrado;
    QString Parcela;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1;
    QString DataJuliana;
    QString ChaveASBACE;
    int GeraObsevacaoPadraoVariaveis = 0;
    TEmissaoQrCode EmissaoQrCode;

    TQrCodePIX QRCodePix;
    int TipoImpressaoBoleto = 0;

    // Copies what a remittance or return carries from one title to the next; DataJuliana,
    // ChaveASBACE, the PIX settings and result and TipoImpressaoBoleto stay the target's.
    void Assign(const TcbTitulo& ATitulo);

    QString CalcularDigitoNossoNumero() const;
    QString DigitoNossoNumero() const { return CalcularDigitoNossoNumero(); }
    // A new bar code on every call; refuses a value, due date or free field that cannot make
    // a 44-digit code.
    std::unique_ptr<TcbCobCodBar> CodigoBarra();
    QString ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3) const;

    // How the title is named in the component's refusals.
    QString Identificacao() const;

    // ---- the printed slip ----
    // The layout is chosen by bank: 399 unregistered, 104 and 021 have their own, every other
    // bank the standard one. Visualizar shows the preview and returns when it is closed;
    // Imprimir prints on the default printer.
    void Visualizar();
    void Imprimir();
    // Writes the slip as PDF into the temporary folder ("Tit" + nosso número + document +
    // date and time digits + ".pdf") and returns its path; MensagemInstrucao receives the
    // slip's instruction lines. Operacao "I..." then prints, "V..." previews. OrigemGeracao
    // other than "A" first makes the first printer named "...PDF..." the report's printer.
    QString GerarPDF(const QString& Operacao, const QString& OrigemGeracao, QStringList& MensagemInstrucao);
    // The first page of the standard layout, one bit per pixel, and its compensation slip.
    QImage ImagemBoleto();
    QImage ImagemFichaCompensacao();
    // Fill a fresh layout from the title; raise on an empty or zero nosso número.
    void PreencherBoleto(TBoleto& Boleto);
    void PreencherBoleto021(TBoleto021& Boleto);
    void PreencherBoleto104(TBoleto104& Boleto);
    void PreencherBoletoSemRegistro(TBoletoSemRegistro& Boleto);
    // The layout for this title's bank, filled; the caller owns it.
    std::unique_ptr<TBoleto> CriarBoletoPreenchido();
    // The printer the report is sent to (empty: the default printer).
    QString ImpressoraBoleto;

    // ---- PIX ----
    // The QR code of the title's PIX location: rebuilt from the stored location when there is
    // one, created at the bank's PSP otherwise. Returns QRCodePix; the PSP's refusal, if any,
    // is kept in ProblemaPix.
    TQrCodePIX& GerarLocationPix();
    TQrCodePIX& GerarCobrancaPix();
    TQrCodePIX& GerarCobrancaImediataPix();
    TQrCodePIX& ConsultarLocation();
    // The caller owns the result.
    std::unique_ptr<TConsultaImediata> ConsultarCobrancaImediataTXId();
    TProblemaPix ProblemaPix;
};

// A list of titles that owns its items.
class TcbTituloList {
public:
    int Count() const { return int(items_.size()); }
    // Appends a copy (by Assign); the caller keeps its own title.
    int Add(const TcbTitulo& ATitulo);
    // Takes the given title itself.
    void Insert(int Index, TcbTitulo* ATitulo);
    TcbTitulo& GetItem(int Index) const;
    TcbTitulo& operator[](int Index) const { return GetItem(Index); }
    // Stores the given title itself and frees the one it replaces.
    void SetItem(int Index, TcbTitulo* ATitulo);
    int Remove(const TcbTitulo* ATitulo);
    int IndexOf(const TcbTitulo* ATitulo) const;
    // From AStartAt on, the first item whose class is exactly T (AExact) or derives from it.
    template <class T>
    int FindInstanceOf(bool AExact = true, int AStartAt = 0) const {
        for (int i = std::max(0, AStartAt); i < Count(); ++i) {
            TcbTitulo* t = items_[size_t(i)].get();
            if (AExact ? typeid(*t) == typeid(T) : dynamic_cast<T*>(t) != nullptr)
                return i;
        }
        return -1;
    }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TcbTitulo>> items_;
};

class TcbCobranca : public TComponent {
public:
    explicit TcbCobranca(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    QString ClassName() const override { return QStringLiteral("TcbCobranca"); }

    QString NomeArquivo;
    int NumeroArquivo = 0;
    TDateTime DataArquivo = 0;
    TLayoutArquivo LayoutArquivo = laCNAB400;
    TTipoMovimento TipoMovimento = tmRetorno;
    TcbTituloList Titulos;

    bool GerarRemessa();
    bool LerRetorno();
    QStringList GerarRelatorio() const;
    QStringList Relatorio() const { return GerarRelatorio(); }
};

// ---- bank rules ----

// The published operations of a bank-rule class "TcbBanco" + code. Instances keep no state:
// everything comes from the title or collection passed in.
class TcbBancoRegras {
public:
    virtual ~TcbBancoRegras() = default;
    virtual QString GetNomeBanco() const = 0;
    virtual QString CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const = 0;
    virtual QString GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const = 0;
    virtual void FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const = 0;
    // Banks without a layout return false and leave everything as it was.
    virtual bool GerarRemessa(TcbCobranca& ACobranca, QStringList& Remessa) const;
    virtual bool LerRetorno(TcbCobranca& ACobranca, const QStringList& Retorno) const;
};

using TcbBancoClasse = std::function<std::unique_ptr<TcbBancoRegras>()>;

// The class registry of the bank rules (every bank registered once, on first use).
void RegisterClass(const QString& AClassName, TcbBancoClasse AClasse);
// Null when no class of that name is registered.
TcbBancoClasse GetClass(const QString& AClassName);
// The registered class names, in registration order.
QStringList RegisteredClasses();
