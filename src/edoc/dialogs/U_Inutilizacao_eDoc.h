#pragma once

// The number-range invalidation of NF-e and NFS-e ("Inutilização"): the series, the range, the
// reason and the operation typed by the user, sent through the open native centre's fiscal
// component or to the document-manager service, and the history of the company's accepted
// invalidations (KEVRA_MAT.INUTILIZACAO_NFE, each with its protocol; the native path keeps the
// authority's reply too). Only an accepted invalidation is written.

#include <QString>

#include "framework/C_DetailGrid5.h"

class TComboBox;
class TDataSource;
class TEdit;
class TIdHTTP;
class TLabel;
class TQuery;
class TcxGrid;
class TcxGridDBTableView;

class TF_Inutilizacao_eDoc : public TF_DetailGrid5 {
public:
    explicit TF_Inutilizacao_eDoc(TComponent* AOwner);
    ~TF_Inutilizacao_eDoc() override;
    QString ClassName() const override { return QStringLiteral("TF_Inutilizacao_eDoc"); }

    TEdit* edSerie = nullptr;
    TEdit* edFaixaInicial = nullptr;
    TEdit* edFaixaFinal = nullptr;
    TEdit* edMotivo = nullptr;
    TComboBox* cbOperacao = nullptr;
    TcxGrid* cxGrid1 = nullptr;
    TcxGridDBTableView* cxGrid1DBTableView1 = nullptr;
    TQuery* Q_Inutilizacao = nullptr;
    TDataSource* DS_Inutilizacao = nullptr;
    TIdHTTP* IdHTTP1 = nullptr;
    // The document-manager service's base address ("http://host:port").
    QString ServerURL;

    // 1 NFS-e, 0 NF-e; before showing.
    void setarTipoInutilizacao(int pnota_servico_eletronica);
    void FormShow(TObject* Sender) override;
    void B_GravaClick(TObject* Sender) override;
    // Validates the entry and runs the invalidation.
    void inutiliza();
    virtual void executarInutilizacao(const QString& numeroInicial, const QString& numeroFinal, int codigoEmpresa,
                                      const QString& serie, const QString& motivo);
    // Raises when a service reply reports a failure.
    void validaException(const QString& retorno);
    virtual void validaRetornoInutilizacao(const QString& retorno);
    void setarProtocolo(const QString& numero_protocolo);
    void setarRetorno(const QString& retorno_edoc);
    void gravarXMLInutilizacao(double id, const QString& xml);
    QString protocolo() const { return protocolo_; }
    QString retorno() const { return retorno_; }

protected:
    virtual void abrirHistorico();
    // The typed entry written with its protocol (and the native reply); returns its id.
    virtual double gravarEntrada(const QString& numero_protocolo);
    // Binds the typed entry (ID, SERIE, NUMERO_INICIAL, NUMERO_FINAL, MOTIVO, CODIGO_EMPRESA,
    // NUMERO_PROTOCOLO) to an insert of it.
    void ligarEntrada(TQuery* q, double id, const QString& numero_protocolo);
    // What a sibling dialog checks between the series and the range order (raises EAbort).
    virtual void validarEntradaAdicional() {}
    void limparEntrada();

    int codigoEmpresa_ = 0;

private:
    int tipo_ = 0;
    QString protocolo_;
    QString retorno_;
};

extern TF_Inutilizacao_eDoc* F_Inutilizacao_eDoc;
