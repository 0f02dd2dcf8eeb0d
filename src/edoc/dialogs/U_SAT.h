#pragma once

// The CF-e SAT client: one coupon of KEVRA_PDV.CUPOM written as TX2 text and posted to the
// document-manager service that runs beside the point of sale's SAT device (its console is
// "NeverStop"), then consulted, stored on the coupon and printed; also the coupon's consult
// and cancellation at the SAT. Replies are lines of fields cut by the company's one-character
// delimiter (KEVRA_PDV.PARAMETROS.SAT_DELIMITADOR).
//
// The coupon's queries run on the host's point-of-sale connection, the TDatabase the host
// registers as "DBXConnection" (ConexaoPontoVenda); only the coupon settings can be read on
// "Data_Base" instead (tcBDE). The callers make one TSAT per coupon operation and free it.

#include <memory>

#include <QString>
#include <QStringList>

#include "edoc/records/EdocRegistros.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TComponent.h"
#include "shared/U_KEVRA.h"

class TDataSet;
class TDatabase;
class TIdHTTP;
class TQuery;
class TRichEdit;

// The name under which the host registers its point-of-sale connection.
inline constexpr const char* NomeConexaoPontoVenda = "DBXConnection";
// The host's point-of-sale connection; raises when the host registered none.
TDatabase& ConexaoPontoVenda();

// The SAT does not know the coupon.
class TRegistroNaoEncontrado : public Exception {
public:
    using Exception::Exception;
};

// The holder of the client's queries and HTTP client (caption "SAT"; never shown).
class TF_SAT : public TComponent {
public:
    explicit TF_SAT(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TF_SAT"); }
    QString Caption = QStringLiteral("SAT");

    TIdHTTP* IdHTTP1 = nullptr;
    TQuery* Q_Configuracao = nullptr;  // the coupon settings
    TQuery* Q_TagsCupom = nullptr;
    TQuery* Q_TagsItens = nullptr;
    TQuery* Q_TagsPagamentos = nullptr;

    // One line "COLUMN=value" per non-null column of the current row, up to a column named FIM.
    void GerarTags(QStringList& arquivo, TDataSet* Q_Tags);
    // The accented letters, "º" and "ª" of a value as the SAT takes them.
    static QString ReplaceCaracteres(const QString& value);
    void fecharConsultas();
};

extern TF_SAT* F_SAT;

class TSAT {
public:
    // Reads and checks the coupon's settings; raises the first missing one.
    TSAT(double id_cupom, TTipoConexao tipoConexao);
    ~TSAT();
    TSAT(const TSAT&) = delete;
    TSAT& operator=(const TSAT&) = delete;

    TRetornoManager enviarCFESat(int vExisteCST900, TNFCe& rCFe, TDataSet* q_Parametros, TRichEdit* mmFita);
    TRetornoManager ConsultarCFeSAT();
    TRetornoManager CancelarCFESAT(const QString& Chave_Acesso, const QString& justificativa);
    QString ImprimirCFE(const QString& chaveAcesso);
    void GerarTX2Sat(int vExisteCST900, TNFCe& rCFe, TDataSet* q_Parametros, TRichEdit* mmFita);

    QString chave() const { return FChave; }
    QString descricao() const { return FDescricao; }
    QString numeroCupom() const { return FNumeroCupom; }
    QString protocolo() const { return FProtocolo; }
    QString delimitador() const { return FDelimitador; }
    QString Stat() const { return FStat; }
    QString NomeImpressora() const { return FNomeImpressora; }
    QString Serie() const { return FSerie; }

private:
    QString get(const QString& caminho);
    QString post(const QString& caminho, const QString& corpo);
    void atualizarCupom(const QString& situacao);
    void atualizarTX2(const QString& texto);
    void verificarExcecao(const QString& retorno) const;
    QStringList campos(const QString& retorno) const;
    void lerRetornoEnvio(const QString& retorno);
    void lerRetornoConsulta(const QString& retorno);
    void lerRetornoCancelamento(const QString& retorno);

    QString FPortaSat;
    QString FIpSat;
    QString FSerie;
    QString FSequencialPDV;
    QString FIdCupom;
    QString FDelimitador;
    QString FDescricao;
    QString FChave;
    QString FNumeroCupom;
    QString FProtocolo;
    QString FStat;
    QString FNumeroCupomConsulta;
    QString FNomeImpressora;
    QString FFormaImpressao;
    QString FDataEmissao;  // "dd/mm/yyyy"
    QString FHoraEmissao;
    bool criouHolder_ = false;
};
