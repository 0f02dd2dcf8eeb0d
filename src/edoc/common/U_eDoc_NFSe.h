#pragma once

// The NFS-e page of the centres: the service invoices another screen hands over (ids under the
// KEVRA.CLAUSULA_IN key it names), written as RPS text in TX2 form and driven through the
// document-manager service, whichever centre shows them. The page keeps the list's statement,
// grid and tick update and the RPS queries; the operations are the centre's methods, in this
// unit's source.

#include <QString>
#include <QStringList>

#include "platform/rtl/TComponent.h"
#include "edoc/common/U_eDocPagina.h"

class TDataSource;
class TF_eDocCentro;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

// The letter of the note's situation for a situation of the service's NFS-e record (any case):
// AUTORIZADA A, CANCELADA C, DENEGADA G, a record still waiting for the city hall (REGISTRADA,
// PENDENTE, ENVIADA, RECEBIDA) P, REJEITADA D; other words stay as they are.
QString SituacaoNFSe(const QString& situacao);

class TQuery;

// The NFS-e tab's XML export: each ticked note authorised or cancelled, asked of the service by
// its own day and number in the company's city, saved as "<number>.xml" in the folder chosen.
void exportarXmlNFSe(TF_eDocCentro* f, TQuery* selecao);
// The NFS-e tab's number-range invalidation: the invalidation dialog set to NFS-e.
void inutilizarNFSe(TF_eDocCentro* f);

class TPaginaNFSe : public TComponent, public TPaginaDocumento {
public:
    explicit TPaginaNFSe(TF_eDocCentro* form);

    bool ativa() override;
    void selecionarTodos(int valor) override;
    void inverterSelecao() override;
    void enviar() override;
    void resolver() override;
    void cancelar() override;
    void exportarXml() override;
    void visualizar() override;
    void imprimir() override;
    void reenviarEmail() override;
    void atualizarStatus() override;
    void alterarModo() override;

    static QStringList sqlNFSe();

    // The handed-over notes, each with its tick (cached updates).
    TQuery* Q_NFSe = nullptr;
    TDataSource* DS_NFSe = nullptr;
    TUpdateSQL* UpdateSQLNFSe = nullptr;
    TcxGrid* cxGridNFSe = nullptr;
    TcxGridDBTableView* cxGridNFSeDBTb = nullptr;
    TcxGridDBColumn* cxGridNFSeDBTbSel = nullptr;
    TcxGridDBColumn* cxGridNFSeDBTbIdNotaFisca = nullptr;
};
