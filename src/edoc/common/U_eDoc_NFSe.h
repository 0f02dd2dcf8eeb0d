#pragma once

// The NFS-e page of the centres: the service invoices another screen hands over (ids under the
// KEVRA.CLAUSULA_IN key it names), written as RPS text in TX2 form and driven through the
// document-manager service, whichever centre shows them. The page keeps the list's statement,
// grid and tick update, the RPS queries and the page's operations: the selection and its checks,
// the lot send, the consults and the record they return, the resolve, the e-mail, and the NFS-e
// requests of the shared cancellation and printing, and the RPS text (gerarNFSe); what differs
// between the centres is asked of the centre's transport (TTransporteNFSe).

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "platform/rtl/TComponent.h"
#include "edoc/common/U_eDocPagina.h"
#include "shared/U_KEVRA.h"

class TDataSet;
class TDataSource;
class TF_eDocCentro;
class TTabSheet;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

// The letter of the note's situation for a situation of the service's NFS-e record (any case):
// AUTORIZADA A, CANCELADA C, DENEGADA G, a record sent and still waiting for the city hall
// (ENVIADA, RECEBIDA) P, REGISTRADA, PENDENTE and REJEITADA D; other words stay as they are.
QString SituacaoNFSe(const QString& situacao);

class TQuery;

// The NFS-e tab's XML export: each ticked note authorised or cancelled, asked of the service by
// its own day and number in the company's city, saved as "<number>.xml" in the folder chosen.
void exportarXmlNFSe(TF_eDocCentro* f, TQuery* selecao);
// The NFS-e tab's number-range invalidation: the invalidation dialog set to NFS-e.
void inutilizarNFSe(TF_eDocCentro* f);

struct TNFe;

// What the NFS-e page asks of the centre's transport. Both centres post the notes to the
// document-manager service; these are where they differ (the defaults are the native centre's).
class TTransporteNFSe {
public:
    virtual ~TTransporteNFSe() = default;
    // Whether the RPS names the printer chosen in the centre's printer list.
    virtual bool impressoraEscolhidaNFSe() const { return false; }
    // The printer an NFS-e print request names (none: the service prints on its own).
    virtual QString impressoraNFSe() const { return {}; }
    // Whether Envia and Resolve reset the status panel first.
    virtual bool atualizaStatusAntesNFSe() const { return false; }
    // Whether the NFS-e e-mail form carries the empty copy lines and keeps lines without value.
    virtual bool emailNFSeComCopias() const { return false; }
};

class TPaginaNFSe : public TComponent, public TPaginaDocumento {
public:
    // The page makes its list and grid on its tab, aba.
    TPaginaNFSe(TF_eDocCentro* form, TTabSheet* aba);

    // The page's tab.
    TTabSheet* TabSheetNFSe = nullptr;

    // The centre's transport; a centre that differs from the defaults sets its own.
    TTransporteNFSe* transporte;

    // The RPS text the lot sends (TMontadorTX2NFSe's): the company's layout, and the printer
    // line of the printer chosen.
    bool layoutBiriguiNFSe();
    void gerarNFSe(TNFe& rNFe);
    void adicionarImpressoraTX2(QStringList& linhas);

    bool ativa() override;
    // The NFS-e tab is visible and showing (the native centre's name, and the document
    // manager's).
    bool paginaNFSeAtiva();
    bool abaNFSeAtiva();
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
    void inutilizar() override;
    // A note ticked in the NF-e reasons dialog's cancellation: cancelled at the service.
    void cancelarNotaSelecionada(double id_nota) override;

    // The list and its selection: the ticked notes under CLAUSULA_IN key 1, in the centre's NF-e
    // selection query (which every NFS-e operation walks).
    void Q_NFSeAfterOpen(TDataSet* DataSet);
    TQuery* selecionarNFSe();
    // The Envia and Resolve checks: at least one note, at most 50 to send, all in 'D' (send) or
    // 'P' (resolve).
    bool validarSelecaoOperacao(const QString& operacao);
    // The company's city (Q_Parametros); "BIRIGUI" selects the municipal RPS layout.
    QString cidadeNFSe();
    // The city the service's resolve, discard and e-mail requests name: the company's.
    QString nomeCidadeServicoNFSe();
    QString codigoMunicipioEmpresa();

    // Sending: the lot of the selection's RPS and each line of the service's reply.
    void enviarNFSeFacade(TQuery* selecao);
    void enviarLoteNFSe(TQuery* selecao);
    // The note the selection stands on: its number, series and key as the books now hold them,
    // in the centre's list and in the selection.
    void atualizarDadosDocumento(TQuery* selecao);
    // The bank-slip follow-up of the company's remittance type for the notes sent.
    void processarCobrancaAposEnvio(TQuery* selecao);
    // The list reopened with exactly the selection's notes ticked again; a failure goes to the
    // log in black.
    void restaurarSelecao(TQuery* selecao);
    // The key dialog for the RPS a reply line names.
    void informarChaveNFSe(const QString& rps);

    // Resolving, the consults and the record they return.
    void resolverNFSeFacade(TQuery* selecao);
    void resolverNFSe(TQuery* selecao);
    QString consultarNFSePorHandle(const QString& handle);
    QString consultarNFSePorIntegracao(const QString& id_nota_fiscal);
    QString consultarNFSePorRPS(const QString& cnpj, const QString& rps, const QString& serie);
    QString consultarNFSeJaExistente(const QString& linha);
    static bool nfseEncontrada(const QString& retorno);
    QString handleNFSePorIntegracao(double id_nota);
    // One consult line, read by the names of the fields asked for.
    TRetornoManager lerRetornoNFSe(const QString& linha);
    // The same consults and reader under the names the document manager's transport gives them.
    QString consultarNFSePorIdIntegracao(const QString& id_nota_fiscal) {
        return consultarNFSePorIntegracao(id_nota_fiscal);
    }
    QString consultarNFSePorRps(const QString& cnpj, const QString& rps, const QString& serie) {
        return consultarNFSePorRPS(cnpj, rps, serie);
    }
    QString obterHandleNFSe(double id_nota) { return handleNFSePorIntegracao(id_nota); }
    TRetornoManager montarRetornoNFSe(const QString& linha) { return lerRetornoNFSe(linha); }
    void aplicarRetornoNFSe(const TRetornoManager& retorno);
    void descartarNFSe(double id_nota);

    // E-mail.
    void verificaSelecaoReenviarEmailNFSe(TQuery* selecao);
    void gerenciaReenvioemailsNFSe(TQuery* selecao);
    void gerenciaEnvioemailsNFSe(TQuery* selecao);
    // False when the routine ended on a failure (logged in red).
    // codigo_empresa 0: the centre's company.
    bool enviarEmailNFSe(int id_nota_fiscal, const QString& nome_dest, const QString& numero_documento,
                         double id_entidade_dest, int codigo_empresa = 0);
    // Q_email: the recipient's addresses of type 'FA'.
    std::unique_ptr<TQuery> abrirEmailsNFSe(double id_entidade, int codigo_empresa);

    // The shared operations' NFS-e requests and the status panel.
    // One authorised note cancelled at the service and in the books, in one transaction that
    // is committed only when the service's record reads CANCELADA.
    void cancelarNFSe(double id_nota);
    // The service prints each selected note (on FNomeImpressora), or hands its PDF for preview.
    void imprimirNFSe(TQuery* selecao, bool visualizar);
    void atualizarStatusNFSe();

    static QStringList sqlNFSe();

    // The handed-over notes, each with its tick (cached updates).
    TQuery* Q_NFSe = nullptr;
    TDataSource* DS_NFSe = nullptr;
    TUpdateSQL* UpdateSQLNFSe = nullptr;
    TcxGrid* cxGridNFSe = nullptr;
    TcxGridDBTableView* cxGridNFSeDBTb = nullptr;
    TcxGridDBColumn* cxGridNFSeDBTbSel = nullptr;
    TcxGridDBColumn* cxGridNFSeDBTbIdNotaFisca = nullptr;

private:
    // Envia ("E") and Resolve ("R") around their step.
    void operacaoNFSe(const QString& operacao, TQuery* selecao, const std::function<void()>& passo);
};
