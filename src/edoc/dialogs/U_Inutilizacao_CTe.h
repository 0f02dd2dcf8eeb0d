#pragma once

// The number-range invalidation of CT-e ("Inutilização CTe"): the series, range and reason of
// the invalidation dialog, for a chosen company and issuing carrier, sent to the
// document-manager service; the accepted requests are kept in KEVRA_FIS.CTE_INUTILIZACAO with
// their protocol. A company on the native centre is refused: the authority no longer offers
// the service for CT-e.

#include <QVariant>

#include "edoc/dialogs/U_Inutilizacao_eDoc.h"

class TDBLookupComboBox;
class TSpeedButton;

class TF_Inutilizacao_CTe : public TF_Inutilizacao_eDoc {
public:
    explicit TF_Inutilizacao_CTe(TComponent* AOwner);
    ~TF_Inutilizacao_CTe() override;
    QString ClassName() const override { return QStringLiteral("TF_Inutilizacao_CTe"); }

    TDBLookupComboBox* cmbEmpresa = nullptr;
    TQuery* Q_Empresa = nullptr;
    TDataSource* DS_Empresa = nullptr;
    // The carrier's entity code, its search button and its name.
    TEdit* edEmitente = nullptr;
    TSpeedButton* btnPesquisaEmitente = nullptr;
    TLabel* lblNomeEmitente = nullptr;

    void FormShow(TObject* Sender) override;
    void executarInutilizacao(const QString& numeroInicial, const QString& numeroFinal, int codigoEmpresa,
                              const QString& serie, const QString& motivo) override;
    void validaRetornoInutilizacao(const QString& retorno) override;

    // The carrier whose tax number is the chosen company's, when there is one.
    void definirEmitentePadrao();
    // The carrier of the typed entity code: its name, and the history of its invalidations.
    void resolverEmitente();
    void pesquisarEmitente();
    void cmbEmpresaChange(TObject* Sender);

    // The entry's issuing carrier (its entity id) and the id its row will take.
    QVariant emitente() const { return idEntidadeEmit_; }
    double idEntrada() const { return idEntrada_; }

protected:
    void abrirHistorico() override;
    double gravarEntrada(const QString& numero_protocolo) override;
    void validarEntradaAdicional() override;

private:
    void novaEntrada();
    QVariant entidadePorCodigo(qint64 codigo, QString* nome) const;

    QVariant idEntidadeEmit_;
    bool semEmitentePadrao_ = true;
    double idEntrada_ = 0;
};

extern TF_Inutilizacao_CTe* F_Inutilizacao_CTe;
