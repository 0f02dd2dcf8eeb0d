// What the NF-e pages do with notes already issued: their observations, the e-mail of their
// DANFE and XML, the documents that go with an invoiced load (duplicatas and bank slips), the
// pending slips, the sanitary certificates and the commitment term of the loads.

#include <map>
#include <memory>

#include "billing/forms/GeracaoBoleto.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe_Relatorios.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/dialogs/U_ImprimeDocumento.h"
#include "edoc/dialogs/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

using framework::avisar;
using framework::confirmar;

namespace {

// The output notes of the notes under key 7, newest first, with their company and whether
// they are paid by trade bill (a duplicata) rather than by bank slip.
std::unique_ptr<TQuery> documentosFinanceiros() {
    auto q = NovaConsulta(
        {QStringLiteral(
             "select ns.CODIGO_EMPRESA, ns.SEQUENCIAL_ROMANEIO, ns.SEQUENCIAL_NOTA_SAIDA, ns.ID_NOTA_FISCAL,"),
         QStringLiteral("       decode(nvl(ep.TIPO, en.TIPO), 'CA', 'S', 'N') DUPLICATA"),
         QStringLiteral("  from kevra_mat.nota_saida ns"),
         QStringLiteral("  left join kevra_ven.pedido p on p.SEQUENCIAL_PEDIDO = ns.SEQUENCIAL_PEDIDO"),
         QStringLiteral("  left join kevra_fin.especie_cobranca ep on ep.ID_ESPECIE_COBRANCA = p.ID_ESPECIE_COBRANCA"),
         QStringLiteral("  left join kevra_fin.especie_cobranca en on en.ID_ESPECIE_COBRANCA = ns.ID_ESPECIE_COBRANCA"),
         QStringLiteral(" where ns.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 7)"),
         QStringLiteral(" order by ns.SEQUENCIAL_NOTA_SAIDA desc")});
    q->Open();
    return q;
}

// Keys 7, 8 and 9 hold one run's notes: cleared however the run ends.
struct LimpaChavesDocumentos {
    ~LimpaChavesDocumentos() {
        try {
            for (int chave : {7, 8, 9})
                LimpaClausulaIn(chave);
        } catch (...) {
        }
    }
};

const QStringList kLayoutsDuplicata{QStringLiteral("PADRAO"), QStringLiteral("EX_EDOC_IMPRESSAO_DUPLICATA_ZELMARONTE"),
                                    QStringLiteral("EX_EDOC_IMPRESSAO_DUPLICATA_TIRVONELA"),
                                    QStringLiteral("EX_IMPRESSAO_DUPLICATA_ZELMARONTE")};

// The notes of the selection's titles still without a slip.
int boletosPendentes() {
    auto q = NovaConsulta(
        {QStringLiteral("select count(*) from kevra_mat.nota_saida ns"),
         QStringLiteral("  join kevra_nfe.nota_fiscal n on n.ID_NOTA_FISCAL = ns.ID_NOTA_FISCAL"),
         QStringLiteral("  join kevra_fin.relacionamento_titulo_receber rt on rt.SEQUENCIAL_NOTA_SAIDA = "
                        "ns.SEQUENCIAL_NOTA_SAIDA"),
         QStringLiteral(
             "  join kevra_fin.titulo_receber t on t.SEQUENCIAL_TITULO_RECEBER = rt.SEQUENCIAL_TITULO_RECEBER"),
         QStringLiteral("  join kevra_fin.especie_cobranca e on e.ID_ESPECIE_COBRANCA = t.ID_ESPECIE_COBRANCA"),
         QStringLiteral(" where ns.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 1)"),
         QStringLiteral("   and n.SITUACAO not in ('C', 'G') and e.TIPO = 'CO'"),
         QStringLiteral("   and not exists (select 1 from kevra_fin.titulo_receber_boleto b"),
         QStringLiteral("                    where b.SEQUENCIAL_TITULO_RECEBER = t.SEQUENCIAL_TITULO_RECEBER)")});
    q->Open();
    return q->Fields().first()->AsInteger();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Observations.

void TPaginaNFe::observacoes() {
    TQuery* selecao = f->selecionarNFe();
    verificaSelecaoObservacoes(selecao);
    selecao->First();
    f->Q_Observacoes->Close();
    f->Q_Observacoes->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))
        ->SetValue(selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    f->Q_Observacoes->ParamByName(QStringLiteral("ID_CTE"))->SetValue(QVariant());
    f->Q_Observacoes->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(QVariant());
    f->Q_Observacoes->Open();
    f->mostrarObservacoes(edoc::textoSeHouver(selecao, "SITUACAO"),
                          f->Q_Observacoes->IsEmpty() ? QString() : edoc::textoSeHouver(f->Q_Observacoes, "TIPO"));
}

void TF_eDocCentro::mostrarObservacoes(const QString& situacao, const QString& tipo) {
    std::unique_ptr<TF_eDocObservacao> dialogo(new TF_eDocObservacao(this));
    F_eDocObservacao = dialogo.get();
    struct Solta {
        ~Solta() { F_eDocObservacao = nullptr; }
    } solta;
    dialogo->prc_set_situacaoDocumento(situacao);
    dialogo->prc_set_tipoObservacao(tipo);
    dialogo->prc_set_database(Q_Observacoes->DatabaseName);
    dialogo->prc_set_dsObservacoes(DS_Observacoes);
    dialogo->prc_set_telaEdoc(this);
    dialogo->ShowModal();
}

// ---------------------------------------------------------------------------------------------
// E-mail of the notes.

void TPaginaNFe::reenviarEmailNFeFacade() {
    TQuery* selecao = f->selecionarNFe();
    selecao->First();
    verificaSelecaoReenviarEmail(selecao, false);
    if (confirmar(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"))) {
        f->RichProgresso->Clear();
        f->comBotoesDesabilitados([&] { gerenciaReenvioemails(selecao, false); });
    }
    if (!f->Q_Parametros->Active() || f->Q_Parametros->IsEmpty() ||
        f->Q_Parametros->FieldByName(QStringLiteral("ENVIAR_EMAIL_BOLETO"))->AsInteger() != 1)
        return;
    if (confirmar(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"))) {
        f->RichProgresso->Clear();
        f->comBotoesDesabilitados([&] { gerarBoletosAutorizadas(selecao, opReenviar); });
    }
}

void TPaginaNFe::gerenciaReenvioemails(TQuery* selecao, bool pEnviandoAposAutorizacao) {
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        if (pEnviandoAposAutorizacao && edoc::textoSeHouver(selecao, "SITUACAO") != QLatin1String("A"))
            continue;
        f->enviarEmailNFe(edoc::textoSeHouver(selecao, "CHAVE_ACESSO"),
                          edoc::numeroSeHouver(selecao, "ID_ENTIDADE_DEST"),
                          edoc::textoSeHouver(selecao, "NUMERO_DOCUMENTO"), edoc::textoSeHouver(selecao, "NOME_DEST"),
                          edoc::numeroSeHouver(selecao, "CODIGO_EMPRESA"),
                          QStringList{edoc::textoSeHouver(selecao, "ARQUIVO_NFE")}, !pEnviandoAposAutorizacao);
    }
}

void TF_eDocCentro::enviarEmailNFe(const QString&, double, const QString&, const QString&, double, const QStringList&,
                                   bool exibirLogEmail) {
    if (exibirLogEmail)
        exibirLog(QStringLiteral("O envio de e-mail de NF-e não está disponível nesta central."), clRed);
}

// ---------------------------------------------------------------------------------------------
// Bank slips of the notes.

bool TF_eDocCentro::gerarBoletos(const boletos::PedidoGeracaoBoleto& pedido) {
    return boletos::GerarBoletos(pedido);
}

bool TF_eDocCentro::incluirNotaBoletos(double, double) {
    return true;
}

bool TF_eDocCentro::boletoNotaDevolucao(double, double) {
    return false;
}

bool TPaginaNFe::boletosLiberados() {
    return TSeguimentosNFe::boletosLiberados();
}

void TPaginaNFe::gerarBoletosAutorizadas(TQuery* selecao, int operacao) {
    LimpaChavesDocumentos limpa;
    try {
        LimpaClausulaIn(7);
        // The return notes' slip setting is the first note's company's, for the whole walk.
        selecao->First();
        const double primeiraEmpresa = selecao->Eof() ? 0 : edoc::numeroSeHouver(selecao, "CODIGO_EMPRESA");
        for (; !selecao->Eof(); selecao->Next())
            if (edoc::textoSeHouver(selecao, "SITUACAO") == QLatin1String("A") &&
                f->incluirNotaBoletos(edoc::numeroSeHouver(selecao, "ID_NOTA_FISCAL"), primeiraEmpresa))
                InsereClausulaIn(7, edoc::numeroSeHouver(selecao, "ID_NOTA_FISCAL"));
        // The selection's last note decides whether the slips are a return's: then they are
        // previewed, not sent.
        double empresaDevolucao = -1;
        if (selecao->Active() && !selecao->IsEmpty()) {
            selecao->Last();
            if (f->boletoNotaDevolucao(edoc::numeroSeHouver(selecao, "ID_NOTA_FISCAL"), primeiraEmpresa))
                empresaDevolucao = edoc::numeroSeHouver(selecao, "CODIGO_EMPRESA");
        }
        // Each company's output notes go to a slip form set to that company.
        std::map<double, QList<double>> porEmpresa;
        auto documentos = documentosFinanceiros();
        for (; !documentos->Eof(); documentos->Next())
            if (edoc::textoSeHouver(documentos.get(), "DUPLICATA") != QLatin1String("S"))
                porEmpresa[edoc::numeroSeHouver(documentos.get(), "CODIGO_EMPRESA")]
                    << edoc::numeroSeHouver(documentos.get(), "SEQUENCIAL_NOTA_SAIDA");
        if (porEmpresa.empty())
            return;
        f->exibirLog(QString(), clBlack);
        if (!boletosLiberados())
            return;
        f->exibirLog(QStringLiteral("Iniciando geração e envio dos Boletos..."), clBlack);
        bool gerados = true;
        for (const auto& [empresa, notas] : porEmpresa) {
            boletos::PedidoGeracaoBoleto pedido;
            pedido.operacao = static_cast<TOperacaoBoleto>(operacao);
            pedido.empresa = empresa;
            pedido.enviaBoletoApenasSeNaoExistir = 1;
            pedido.notas = notas;
            pedido.enviar = true;
            if (empresa == empresaDevolucao) {
                pedido.notaDevolucao = 1;
                pedido.operacao = opVisualizar;
            }
            gerados = f->gerarBoletos(pedido) && gerados;
        }
        if (gerados)
            f->exibirLog(QStringLiteral("Geração dos Boletos Concluída..."), clGreen);
        else
            f->exibirLog(QStringLiteral("Falha no Envio dos Boletos!"), clRed);
    } catch (const EAbort&) {
        // The refusal was shown by the slip road.
    } catch (const Exception& e) {
        f->exibirLog(e.Message, clRed);
    }
}

void TF_eDocCentro::btnGerarBoletoClick(TObject*) {
    if (!paginaAtiva(TabSheetRomaneio) && !paginaAtiva(TabSheetNFe))
        return;
    TQuery* selecao = selecionarNFe();
    const QList<QVariant> notas = TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_NOTA_FISCAL"));
    selecao->First();
    verificaSelecaoAutorizada(selecao);
    if (boletosPendentes() == 0) {
        avisar(QStringLiteral("Operação permitida somente para notas que possuem Boletos Pendentes!"));
        Abort();
    }
    exibirLog(QString(), clBlack);
    try {
        // The company's remittance kind decides: the host's slips, the slip platform or none.
        TSeguimentosNFe(contextoSeguimentos()).processarBoletos(selecao);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        exibirLog(QStringLiteral("Erro Geração de Boleto: ") + e.Message, clRed);
    }
    reselecionarDocumentos(notas);
}

// ---------------------------------------------------------------------------------------------
// "Documentos": duplicatas and slips of the selected notes.

void TF_eDocCentro::btnDocumentosNFeClick() {
    const auto documentos = [this] {
        LimpaChavesDocumentos limpa;
        TQuery* selecao = selecionarNFe();
        // The slip road of the company's account: the bank-slip platform has the titles of the
        // selection registered and prints their slips; a road of neither kind does nothing.
        {
            TSeguimentosNFe seguimentos(contextoSeguimentos());
            const QString tipo = seguimentos.tipoRemessaBoleto();
            if (tipo == QLatin1String("PM") || tipo == QLatin1String("PA") || tipo == QLatin1String("PG")) {
                try {
                    seguimentos.processarBoletosPlugBoleto();
                } catch (const EAbort&) {
                    throw;
                } catch (const Exception& e) {
                    exibirLog(e.Message, clRed);
                }
                return;
            }
            if (tipo != QLatin1String("SM"))
                return;
        }
        LimpaClausulaIn(7);
        for (selecao->First(); !selecao->Eof(); selecao->Next())
            if (incluirNotaBoletos(edoc::numeroSeHouver(selecao, "ID_NOTA_FISCAL"),
                                   edoc::numeroSeHouver(selecao, "CODIGO_EMPRESA")))
                InsereClausulaIn(7, edoc::numeroSeHouver(selecao, "ID_NOTA_FISCAL"));
        LimpaClausulaIn(8);
        LimpaClausulaIn(9);
        // Every company of the selection with its own duplicatas and slips.
        std::map<double, std::pair<QList<double>, QList<double>>> porEmpresa;
        auto documentos = documentosFinanceiros();
        // The last financial row (the lowest output note) decides whether the slips are a return's.
        double empresaDevolucao = -1;
        for (; !documentos->Eof(); documentos->Next()) {
            empresaDevolucao = boletoNotaDevolucao(edoc::numeroSeHouver(documentos.get(), "ID_NOTA_FISCAL"),
                                                   edoc::numeroSeHouver(documentos.get(), "CODIGO_EMPRESA"))
                                   ? edoc::numeroSeHouver(documentos.get(), "CODIGO_EMPRESA")
                                   : -1;
            const double notaSaida = edoc::numeroSeHouver(documentos.get(), "SEQUENCIAL_NOTA_SAIDA");
            auto& listas = porEmpresa[edoc::numeroSeHouver(documentos.get(), "CODIGO_EMPRESA")];
            if (edoc::textoSeHouver(documentos.get(), "DUPLICATA") == QLatin1String("S")) {
                InsereClausulaIn(8, notaSaida);
                listas.first << notaSaida;
            } else {
                InsereClausulaIn(9, notaSaida);
                listas.second << notaSaida;
            }
        }
        // The duplicatas first, with the layout of the installation.
        bool comDuplicatas = false;
        for (const auto& [empresa, listas] : porEmpresa)
            comDuplicatas = comDuplicatas || !listas.first.isEmpty();
        const QString layout = VarToStr(BuscaConfiguracao(QStringLiteral("IMPRIME_DUPLICATA"))).trimmed().toUpper();
        if (comDuplicatas && !layout.isEmpty()) {
            if (!kLayoutsDuplicata.contains(layout)) {
                avisar(QStringLiteral("Layout de Duplicata (") + layout +
                       QStringLiteral(") não homologado para o eDoc! Verifique os parametros de configuração do "
                                      "sistema."));
                Abort();
            }
            if (layout == QLatin1String("PADRAO")) {
                // Each company's trade bills in the preview, through the slip form's own report.
                for (const auto& [empresa, listas] : porEmpresa)
                    if (!listas.first.isEmpty())
                        boletos::ImprimirDuplicatas(listas.first, empresa);
            } else {
                // The customers' layouts are routines this module does not export.
                MessageDlg(QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!"), mtError, mbOK);
            }
        }
        verificaSelecaoAutorizada(selecionarNFe());
        paginaNFe->imprimirBoletosDocumentos(porEmpresa, empresaDevolucao);
        // The return vouchers of the current note.
        paginaNFe->imprimirVoucher();
        // The receipts still pending and the pallet voucher never stop the printing.
        try {
            paginaNFe->relatoriosNFe().imprimirCanhotosPendentes();
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            exibirLog(QStringLiteral("Canhotos Pendentes: ") + e.Message, clRed);
        }
        try {
            paginaNFe->imprimirValePallet();
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            exibirLog(QStringLiteral("Vale Pallet: ") + e.Message, clRed);
        }
    };
    // Where the company's country is 5860 the print panel's own enabler holds the buttons.
    if (VarToStr(BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"))) != QLatin1String("5860")) {
        comBotoesDesabilitados(documentos);
        return;
    }
    paginaNFe->habilitaControlesImpressao(false, false);
    struct Reabilita {
        TPaginaNFe* pagina;
        ~Reabilita() { pagina->habilitaControlesImpressao(true, false); }
    } reabilita{paginaNFe};
    documentos();
}

void TPaginaNFe::imprimirBoletosDocumentos(const std::map<double, std::pair<QList<double>, QList<double>>>& porEmpresa,
                                           double empresaDevolucao) {
    // The slips: each company its own slip form.
    bool comBoletos = false;
    for (const auto& [empresa, listas] : porEmpresa)
        comBoletos = comBoletos || !listas.second.isEmpty();
    if (!comBoletos)
        return;
    LimpaClausulaIn(9);
    for (const auto& [empresa, listas] : porEmpresa)
        for (double n : listas.second)
            InsereClausulaIn(9, n);
    if (titulosReceberBaixados()) {
        avisar(
            QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito "
                           "direto no programa de Títulos a Receber."));
        return;
    }
    int resposta = mrYes;
    if (f->perguntaBoletosPendentes() && !perguntarBoletosPendentes(resposta))
        return;
    if (!boletosLiberados())
        return;
    for (const auto& [empresa, listas] : porEmpresa) {
        if (listas.second.isEmpty())
            continue;
        boletos::PedidoGeracaoBoleto pedido;
        pedido.operacao = opVisualizar;
        pedido.empresa = empresa;
        pedido.enviaBoletoApenasSeNaoExistir = 0;
        pedido.notas = listas.second;
        pedido.enviar = true;
        pedido.somenteGerado = resposta == mrNo;
        pedido.notaDevolucao = empresa == empresaDevolucao ? 1 : 0;
        if (!f->perguntaBoletosPendentes()) {
            f->gerarBoletos(pedido);
            continue;
        }
        try {
            f->gerarBoletos(pedido);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            f->exibirLog(QStringLiteral("Erro Geração de Boleto: ") + e.Message, clRed);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Certificates and the commitment term.

void TF_eDocCentro::BtnCertificadosClick(TObject*) {
    TQuery* selecao = selecionarNFe();
    selecao->First();
    verificaSelecaoAutorizada(selecao);
    for (paginaNFe->Q_NFeSelecionada->First(); !paginaNFe->Q_NFeSelecionada->Eof();
         paginaNFe->Q_NFeSelecionada->Next()) {
        std::unique_ptr<TF_Rel_Nota_Avulsa_Certificado_Inspecao> form(
            new TF_Rel_Nota_Avulsa_Certificado_Inspecao(this, paginaNFe->Q_NFeSelecionada));
        F_Rel_Nota_Avulsa_Certificado_Inspecao = form.get();
        struct Solta {
            ~Solta() { F_Rel_Nota_Avulsa_Certificado_Inspecao = nullptr; }
        } solta;
        form->ShowModal();
    }
}

void TF_eDocCentro::btnTermoCompromissoClick(TObject*) {
    if (!Q_ParametrosVendas->Active()) {
        Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresaListaAtiva());
        Q_ParametrosVendas->Open();
    }
    const QVariant modelo =
        Q_ParametrosVendas->IsEmpty()
            ? QVariant()
            : BuscaValor(QStringLiteral("KEVRA_VEN.PARAMETROS"), QStringLiteral("ID_DOCUMENTO_TERMO_COMPROMISSO"),
                         QStringLiteral("CODIGO_EMPRESA"), QString(),
                         Q_ParametrosVendas->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
    if (modelo.isNull() || VarToStr(modelo).trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("É necessário parametrizar o documento referente ao Termo de Compromisso nos "
                                  "Parâmetros Comerciais aba Faturamento. Verifique!"),
                   mtWarning, mbOK);
        Abort();
    }
    LimpaClausulaIn(1);
    paginaNFe->selecionarNotasRomaneio();
    ImprimeTermoCompromisso(Q_ParametrosVendas->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
}
