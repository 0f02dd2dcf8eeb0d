#pragma once

// The point-of-sale methods of both centres: the host's cash registers, its e-document screen
// and its background sending thread hand a sale coupon of KEVRA_PDV.CUPOM to the centre, which
// writes it as TX2 text, posts it to the document-manager service as an NFC-e (model 65) or an
// NF-e of the point of sale, reads the service's consult, and records the coupon's situation,
// protocol, XML and log; later it consults, resolves, resends, discards or cancels it.
//
// Nothing in the module calls these methods. The host registers its point-of-sale session as
// the database named NomeConexaoPDV() before it calls, then calls setarParametrosEDocNFCe once
// and any operation after it. Every coupon statement runs on that session; the centre never
// opens or closes it. A call from another thread is carried out on the user-interface thread,
// the caller waiting for it.

#include <functional>
#include <memory>

#include <QMap>
#include <QString>
#include <QStringList>

#include "edoc/records/EdocRegistros.h"
#include "edoc/common/U_eDocPagina.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Colors.h"
#include "shared/U_KEVRA.h"

class TClienteManager;
class TMontadorTX2Cupom;
class TComboBox;
class TDatabase;
class TLabel;
class TF_eDocCentro;
class TQuery;
class TRichEdit;

// The name the host registers its point-of-sale session under.
QString NomeConexaoPDV();

// The coupon tape of a point of sale: lines appended in the style last chosen, and its whole
// content as rich text (what the coupon's sale log stores).
class IFitaCupom {
public:
    virtual ~IFitaCupom() = default;
    // Red and green lines are bold, black ones regular.
    virtual void definirEstilo(TColor cor) = 0;
    virtual void adicionarLinha(const QString& linha) = 0;
    virtual QString conteudo() const = 0;
};

// A tape shown in a rich edit of the host's window.
class TFitaCupom : public IFitaCupom {
public:
    explicit TFitaCupom(TRichEdit* editor) : editor_(editor) {}
    void definirEstilo(TColor cor) override { cor_ = cor; }
    void adicionarLinha(const QString& linha) override;
    QString conteudo() const override;

private:
    TRichEdit* editor_;
    TColor cor_ = clBlack;
};

enum TOrigemEnvio_Log { oePDV = 0, oeGerenciadoreDOC = 1, oeThreadEnvio = 2 };

// Whether a line of a coupon's log is stored on the coupon: from the point of sale and its
// sending thread always, from the host's e-document screen only the line "Gravar" (which stores
// the screen's tape after the coupon's sale log); never for coupon id 0.
bool GravaLogCupom(TOrigemEnvio_Log origem, const QString& ocorrencia, double idCupom);
// The stored sale log (rich text) with a tape's content (rich text) after it.
QString AcrescentarLogVenda(const QString& guardado, const QString& fita);

// The SQL expression of the card brand code of the published NFC-e table for an operator's
// description (expressao: any SQL text expression): the first of the table's patterns it holds,
// '99' for none.
QString SqlBandeiraCartao(const QString& expressao);

// The reading of a coupon consult line (the fields of the consult's Campos list, the XML
// last) with the service's situation texts mapped to letters; descricaoSituacao is left to the
// caller.
TRetornoManager LerRetornoCupom(const QString& resposta, const QString& delimitador, double id);

// The centres' point-of-sale methods, the point-of-sale page of the centre form (its member
// pdv); nativo tells the native centre's rules apart where they differ.
class TCentroPDV : public TPaginaDocumento {
public:
    explicit TCentroPDV(TF_eDocCentro* centro);
    ~TCentroPDV() override;

    // The point of sale's coupons are listed and driven by the point-of-sale screen, through the
    // entries below; the centre shows no page of them, so its buttons never reach this one, and
    // a call of the page's operations is refused as the centre refuses an NFC-e.
    bool ativa() override { return false; }
    void selecionarTodos(int) override {}
    void inverterSelecao() override {}
    void enviar() override;
    void resolver() override;
    void cancelar() override;
    void exportarXml() override;
    void visualizar() override;
    void imprimir() override;
    void reenviarEmail() override;
    void atualizarStatus() override;
    void alterarModo() override;

    // Set-up.
    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 TOrigemEnvio_Log Origem_Envio_log);
    void RegistrarLogNFCe(const QString& Ocorrencia, IFitaCupom* mmFita, double idCupom);

    // Send, discard and the coupon's returned XML.
    bool EnviarNFCe(double idCupom, IFitaCupom* mmFita, TFormaEmissao FormaEmissaoSelecionada,
                    TTipoEnvioNFCe TipoEnvio);
    void DescartarNFCe(double id_cupom, const QString& chave_Acesso, IFitaCupom* mmFita, TTipoEnvioNFCe TipoEnvio);
    void GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom);
    double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
    TDateTime fDataServidor();
    TDateTime ServerDate();

    // Resolve, consult, resend and cancellation.
    QString ResolverNFCe(double id_cupom, const QString& chave_Acesso, IFitaCupom* mmFita, TTipoEnvioNFCe TipoEnvio);
    TRetornoManager ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, IFitaCupom* mmFita,
                                  TTipoEnvioNFCe TipoEnvio);
    bool ReenviarNFCe(double idCupom, IFitaCupom* mmFita, TFormaEmissao FormaEmissaoSelecionada,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente);
    void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);

    // The CF-e SAT, the same in both centres (U_eDocCentro_CFe.cpp): through the point of sale's
    // SAT client, with the settings the set-up chose (setarParametrosEDocNFCe).
    TRetornoManager EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, TFormaEmissao FormaEmissaoSelecionada,
                                 TTipoEnvioNFCe TipoEnvio);
    bool ReenviarCFe(double idCupom, TRichEdit* mmFita, TFormaEmissao FormaEmissaoSelecionada, const QString& UserName,
                     TTipoEnvioNFCe TipoEnvio);
    void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    void CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, IFitaCupom* mmFita,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio);

    // Printing, e-mail, XML and invalidation.
    QString ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                        const QString& TipoImpressao);
    void ImprimirNFCe(const QString& chave_acesso, IFitaCupom* mmFita);
    // The coupon's PDF, fetched from the service and opened.
    void PreviewNFCe(const QString& chave_acesso, IFitaCupom* mmFita);
    void EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, IFitaCupom* mmFita,
                         TTipoEnvioNFCe TipoEnvio);
    void RecuperarXMLNFCe(const QString& chave_acesso, IFitaCupom* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio);
    TRetornoManager InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                   const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);

    // Status and emission modes.
    TStatusNFCe ConsultarStatusNFCe(IFitaCupom* mmFita);
    static TStatusNFCe ValidarStatusNFCe(const QString& retorno, TStatusNFCe status = {});
    // The environment a centre's label names once a status was read; before that, the one of the
    // NFC-e status the service answers (statusNFCe gives its reply); empty when neither names one.
    static QString textoAmbiente(const TLabel* rotulo, const std::function<QString()>& statusNFCe);
    static TStatusNFCe ValidarStatusNFeParametros(const QString& retorno, TStatusNFCe status = {});
    bool verificarManagerAtivoNFCe();
    QString ConsultaFormaEmissaoNFCE();
    QString ConsultaFormaEmissaoNFE();
    void SetarModoManagerNFCe(const QString& modo);
    TStatusNFCe ConsultarStatusNFe(IFitaCupom* mmFita);
    QString ConsultarStatusNFeParametros();
    void AlterarModoNFeParametros(const QString& modo);
    void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                  const QString& Motivo_Contingencia, TDateTime Data_Contingencia);
    void InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                               const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                               TTipoConexao TipoConexao);
    void CarregarMotivosContingenciaNFCe(TComboBox* Combo);

    // The coupon's TX2 document from "INCLUIR" to "SALVAR" (and what follows it): the document
    // manager's build, and the native centre's; the whole text stored in the coupon's TXT2.
    void montarTX2Cupom(TNFCe& cupom, IFitaCupom* mmFita);
    void montarTX2NFCe(TNFCe& cupom, IFitaCupom* mmFita);
    void gravarTX2Cupom(const TNFCe& cupom);
    void gravarTX2NFCe(const TNFCe& cupom);

    // True after a send or resolve failed with the service's stand-by error.
    bool exceptionStandBy = false;

    // The situation writers and the reading of one consult, on the point-of-sale session.
    TRetornoManager consultarCupomManager(const QString& chave, TTipoEnvioNFCe tipo, double id);
    void aplicarSituacaoCupom(const TRetornoManager& retorno, IFitaCupom* mmFita, TTipoEnvioNFCe tipo);
    void setarSituacaoCupomAutorizada(const TRetornoManager& retorno);
    void setarSituacaoCupom(double id, const QString& situacao);
    bool caixaFechadoCupom(double id);
    void registrarCancelamentoCupom(const QString& data, const QString& motivo, const QString& usuario, double id);
    // The coupon's cancellation block (no commit of its own) and its parameters for one coupon;
    // the NF-e page runs it too, for a point-of-sale note it cancels.
    static QStringList sqlCancelamentoCupom();
    static void parametrosCancelamentoCupom(TQuery* u, const QString& data, const QString& motivo,
                                            const QString& usuario, double id);

    QString ServerURL() const;
    QString delimitadorPDV() const;
    // Who calls the point-of-sale methods, as the set-up was told.
    TOrigemEnvio_Log origemEnvioLog() const { return fOrigemEnvioNota; }
    // Where the set-up read the point of sale's settings; the SAT client reads there too.
    TTipoConexao tipoConexaoPDV() const { return FtipoConexao; }
    // The point-of-sale parameter row as the set-up opened it on the point-of-sale session;
    // none after a set-up on the shared session (or before any).
    TQuery* parametrosNFCeDBE() const;

    // Set by the native centre: REJEITADA is resolvable and "150" in the motive reads as
    // authorised.
    bool nativo = false;

    // The document-manager client of the point-of-sale operations, bound to the point of sale's
    // own settings (setarParametrosEDocNFCe).
    TClienteManager& clientePDV();

private:
    bool centroNativo() const { return nativo; }
    TF_eDocCentro* centroPDV();
    TDatabase* conexaoPDV();
    TQuery* consultaPDV(const QStringList& sql);
    void executarPDV(const QStringList& sql, const std::function<void(TQuery*)>& parametros);
    // On the point-of-sale session (tcDBE) or the shared one (tcBDE).
    void executarConexao(TTipoConexao tipo, const QStringList& sql, const std::function<void(TQuery*)>& parametros);
    TRetornoManager lerRetornoCupom(const QString& resposta, double id);
    QString descricaoSituacaoCupom(const QString& situacao);
    TRetornoManager enviarCupom(IFitaCupom* mmFita, const TFormaEmissao& forma, TTipoEnvioNFCe tipo, double id,
                                const QString& chaveGuardada);
    TRetornoManager aplicarRetornoContingenciaCupom(const QString& resposta, const QString& nomeForma,
                                                    TTipoEnvioNFCe tipo, double id);
    void logPDV(IFitaCupom* fita, const QString& linha, double id, TColor cor = clBlack);
    QString parametroPDV(const QString& campo) const;
    QString textoAmbiente();
    TMontadorTX2Cupom montadorCupom();

public:
    // The steps of the operations. The document manager's names and the native centre's name
    // the same steps; each centre calls its own.
    bool validarEnvioCupom(const QString& situacao, const TFormaEmissao& forma);
    bool validarEnvioNFCe(const QString& situacao, const TFormaEmissao& forma);
    void atualizarDataEmissaoCupom(double id);
    void atualizarDataEmissaoNFCe(double id);
    TRetornoManager enviarCupomNFCe(IFitaCupom* fita, const TFormaEmissao& forma, double id,
                                    const QString& chaveGuardada);
    TRetornoManager enviarCupomNFe(IFitaCupom* fita, const TFormaEmissao& forma, TTipoEnvioNFCe tipo, double id,
                                   const QString& chaveGuardada);
    TRetornoManager transmitirNFCe(IFitaCupom* fita, const TFormaEmissao& forma, double id,
                                   const QString& chaveGuardada);
    TRetornoManager transmitirNFeManager(IFitaCupom* fita, const TFormaEmissao& forma, TTipoEnvioNFCe tipo, double id,
                                         const QString& chaveGuardada);
    TRetornoManager consultarNFCePorChave(const QString& chave, TTipoEnvioNFCe tipo, double id);
    TRetornoManager lerRetornoConsultaNFCe(const QString& resposta, double id);
    TRetornoManager lerRetornoEnvioNFCe(const QString& resposta, const QString& nomeForma, TTipoEnvioNFCe tipo,
                                        double id);
    void aplicarRetornoNFCe(const TRetornoManager& retorno, IFitaCupom* mmFita, TTipoEnvioNFCe tipo);
    QString descricaoSituacaoNFCe(const QString& situacao);
    void setarNFCeAutorizada(const TRetornoManager& retorno);
    void setarSituacaoCupomDenegada(const TRetornoManager& retorno);
    void setarNFCeDenegada(const TRetornoManager& retorno);
    void setarSituacaoCupomProcessamento(double id);
    void setarNFCeProcessamento(double id);
    void setarSituacaoCupomDigitacao(double id);
    void setarNFCeDigitacao(double id);
    void setarSituacaoCupomNaoTransmitido(double id);
    void setarNFCeCancelada(const QString& data, const QString& motivo, const QString& usuario, double id);
    QString descartarCupomManager(const QString& chave, TTipoEnvioNFCe tipo);
    QString postarDescarteNFCe(const QString& chave, TTipoEnvioNFCe tipo);
    QString resolverCupomManager(const QString& chave, TTipoEnvioNFCe tipo);
    QString postarResolucaoNFCe(const QString& chave, TTipoEnvioNFCe tipo);
    QString enviarCancelamentoCupom(const QString& chave, const QString& justificativa, TTipoEnvioNFCe tipo);
    QString postarCancelamentoNFCe(const QString& chave, const QString& justificativa, TTipoEnvioNFCe tipo);
    TRetornoManager lerRetornoCancelamentoCupom(const QString& resposta);
    TRetornoManager lerRetornoCancelamentoNFCe(const QString& resposta);
    void gravarProtocoloCancelamentoCupom(const QString& protocolo, double id);
    void gravarProtocoloCancelamentoNFCe(const QString& protocolo, double id);
    QString enviarEmailCupomManager(const QString& emails, const QString& chave, TTipoEnvioNFCe tipo);
    QString postarEmailNFCe(const QString& emails, const QString& chave, TTipoEnvioNFCe tipo);
    QString consultarXMLCupom(const QString& chave, TTipoEnvioNFCe tipo);
    QString enviarInutilizacaoCupom(const QString& ano, const QString& serie, const QString& notaIni,
                                    const QString& notaFin, const QString& motivo, TTipoEnvioNFCe tipo);
    QString postarInutilizacaoNFCe(const QString& ano, const QString& serie, const QString& notaIni,
                                   const QString& notaFin, const QString& motivo, TTipoEnvioNFCe tipo);
    TRetornoManager lerRetornoInutilizacaoCupom(const QString& resposta);
    TRetornoManager lerRetornoInutilizacaoNFCe(const QString& resposta);
    // Raises the reply's message when the service rejected the invalidation or failed.
    void validarRejeicaoInutilizacao(const QString& resposta, const TRetornoManager& retorno);
    void validarRetornoInutilizacaoNFCe(const QString& resposta, const TRetornoManager& retorno);

private:
    TClienteManager* cliente_ = nullptr;
    TTipoConexao FtipoConexao = tcDBE;
    TOrigemEnvio_Log fOrigemEnvioNota = oePDV;
    // The point-of-sale parameter row the set-up read, by upper-cased column.
    QMap<QString, QString> parametros_;
    std::unique_ptr<TQuery> Q_Parametros_NFCe_DBE;
};
