#pragma once

// The observation editor of the centres: the free text of the current document, edited in
// the centre's observation query through a data-aware memo and written, on "&Grava", into
// every selected document of that kind in one transaction. A cancelled document ("C") is
// shown read-only. What is stored is only what the save writes: the memo's edits of the
// centre's query are never applied.

#include <functional>

#include <QString>

#include "framework/C_DetailGrid5.h"
#include "shared/TransacaoPropria.h"

class IImplementsEdoc;
class TDBMemo;
class TDataSource;
class TDatabase;
class TLabel;
class TQuery;

class TF_eDocObservacao : public TF_DetailGrid5 {
public:
    explicit TF_eDocObservacao(TComponent* AOwner);
    ~TF_eDocObservacao() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocObservacao"); }

    TLabel* Label1 = nullptr;
    TDBMemo* DBMemo1 = nullptr;

    // Set in this order before the editor is shown.
    void prc_set_situacaoDocumento(const QString& p_situacao);
    // "ne" entry note, "ns" outgoing note, "ct" CT-e, "mdf" manifest.
    void prc_set_tipoObservacao(const QString& p_tipoObservacao);
    // The database (by name, or the component) whose transaction wraps the save.
    void prc_set_database(const QString& p_database);
    void prc_set_database(TDatabase* p_database);
    // Also binds the memo to the source's field OBSERVACOES.
    void prc_set_dsObservacoes(TDataSource* p_dataSource);
    void prc_set_telaEdoc(IImplementsEdoc* p_telaEdoc);

    void FormShow(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action) override;
    void B_GravaClick(TObject* Sender) override;
    void gravaObservacoes();

private:
    // One update per selected document, the memo's text bound as :observacoes.
    void gravarObservacoes(TQuery* selecao, const QString& sql, const QString& campoId, const QString& documento,
                           const QString& documentos);
    // Runs the save; an error rolls the transaction back and is shown, never raised.
    void gravarEmTransacao(const std::function<void(TransacaoPropria&, TQuery*)>& grava);
    void gravarObservacaoEntrada(TQuery* selecao);
    void gravarObservacaoSaida(TQuery* selecao);
    void gravarObservacaoCTe(TQuery* selecao);
    void gravarObservacaoMDFe();
    TDatabase* banco() const;

    QString _situacao;
    QString _tipoObservacao;
    QString _databaseName;
    TDatabase* _database = nullptr;
    IImplementsEdoc* _telaEdoc = nullptr;
    TDataSource* _dataSource = nullptr;
};

extern TF_eDocObservacao* F_eDocObservacao;
