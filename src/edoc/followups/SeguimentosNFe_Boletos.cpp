// The bank slips of the notes a centre has sent: which road the titles' account takes, the
// bank-slip platform step (numbering, inclusion, the rendered slips stored and printed), and
// the number refresh of a note in the lists while a batch is built.

#include <QCoreApplication>
#include <QThread>

#include "billing/forms/U_EdocImpressaoBoleto.h"
#include "billing/rest/U_PlugBoleto.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"

namespace {

// Reads the selection through key 1, which nothing below clears, so the title queries can be run
// again in the same step and still see the same notes.
const QString kSelecaoBoletos = QStringLiteral("(SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C WHERE C.CHAVE = 1)");

void esperar(int ms) {
    // The test also keeps a negative wait from becoming a huge one in the unsigned cast. The sleep
    // blocks the calling thread, so nothing repaints while it lasts.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

// The lines the platform client wrote from `desde` on, passed to the centre's log.
void repassar(const TRichEdit& registro, int desde, const std::function<void(const QString&, TColor)>& log) {
    // Text and colour are paired by line index. When desde equals the number of lines, nothing is
    // passed on.
    const QStringList linhas = registro.Lines();
    for (int i = desde; i < linhas.size(); ++i)
        log(linhas[i], registro.LineColor(i));
}

// Adds the first column of every row to the key without emptying it first. Callers clear the key
// beforehand, or the numbers of an earlier call would stay in the filter.
void inserirChave(int chave, const QStringList& sql) {
    auto q = NovaConsulta(sql);
    q->Open();
    for (; !q->Eof(); q->Next())
        InsereClausulaIn(chave, q->Fields().first()->Value());
}

}  // namespace

// Builds the text only. Both CRITERIO regions are in it, and abrirTitulosPlugBoleto chooses the
// one that filters, sets the parameters and opens the query.
QStringList TSeguimentosNFe::sqlTitulosPlugBoleto(bool manager) {
    // The document-manager centre relates titles and notes through the sales order, lists the
    // titles whatever the note's situation and whether a platform collection parameter exists
    // for their account and species; it has no fine. The platform client still reads the
    // certificate's columns: there they are empty (no expiry to watch).
    const QString notaDoTitulo = manager ? QStringLiteral("NS.SEQUENCIAL_PEDIDO = RT.SEQUENCIAL_PEDIDO")
                                         : QStringLiteral("NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA");
    // The whole list is wrapped as T so that a caller can append an ORDER BY on the plain column
    // names. The account is the title's correspondent account, else its own, else its bank's
    // default; as that join is an inner one, a title with none of the three drops out. The fine is
    // worked out from the stored value even when VALOR is the updated one: a title of 250.00 with
    // MULTA 2 gives 5.00.
    QStringList sql{
        QStringLiteral("SELECT T.*"),
        QStringLiteral("  FROM (SELECT TR.SEQUENCIAL_TITULO_RECEBER, TR.NUMERO_TITULO_BANCO, TR.NUMERO_TITULO,"),
        QStringLiteral("               CASE WHEN :OPCAO_VALOR = 0 THEN TR.VALOR"),
        QStringLiteral(
            "                    ELSE KEVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(TR.SEQUENCIAL_TITULO_RECEBER,"
            " :DATA_BASE) END VALOR,"),
        QStringLiteral("               TR.ID_INTEGRACAO_PLUGBOLETO, TR.CODIGO_EMPRESA, NS.NOTA_SAIDA, "
                       "NS.SEQUENCIAL_NOTA_SAIDA,"),
        QStringLiteral("               CC.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT,"),
        QStringLiteral("               CC.CONTA_CORRENTE CONTA_CORRENTE_DEFAULT, CC.DIGITO_CONTA_CORRENTE "
                       "DIGITO_CONTA_CORRENTE_DEFAULT,"),
        QStringLiteral("               CC.CODIGO_BANCO, TO_CHAR(TR.ID_ESPECIE_COBRANCA) ID_ESPECIE_COBRANCA, "
                       "B.LOCAL_PAGAMENTO,"),
        QStringLiteral("               CC.ACEITE_COBRANCA,"),
        QStringLiteral("               REPLACE(REPLACE(REPLACE(CL.CGC, '.', ''), '/', ''), '-', '') CNPJ_CLIENTE,"),
        QStringLiteral(
            "               NVL(CL.RAZAO_SOCIAL, CL.NOME_FANTAZIA) NOME_CLIENTE, CL.E_MAIL EMAIL_FINANCEIRO,"),
        QStringLiteral("               NVL(CL.ENDERECO_COBRANCA, CL.ENDERECO) ENDERECO,"),
        QStringLiteral("               NVL(CL.NUMERO_COBRANCA, CL.NUMERO) ENDERECO_NUMERO_PLUGBOLETO,"),
        QStringLiteral("               NVL(CL.BAIRRO_COBRANCA, CL.BAIRRO) BAIRRO,"),
        QStringLiteral("               REPLACE(NVL(CL.CEP_COBRANCA, CL.CEP), '-', '') CEP, CL.UF,"),
        QStringLiteral("               TO_CHAR(TR.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO,"),
        QStringLiteral("               TO_CHAR(TR.DATA_VENCIMENTO, 'DD/MM/YYYY') DATA_VENCIMENTO,"),
        manager ? QStringLiteral("               0 DESCONTO_ABATIMENTO, 0 VALOR_MULTA,")
                : QStringLiteral("               0 DESCONTO_ABATIMENTO, ROUND(TR.VALOR * NVL(TR.MULTA, 0) / 100, 2) "
                                 "VALOR_MULTA,"),
        QStringLiteral("               NVL(CA.DIAS_PROTESTO, 0) DIAS_PROTESTO, E.CGC CNPJ,"),
        QStringLiteral("               TO_CHAR(NVL(H.HOMOLOGADO, 0)) conta_homologada,"),
        manager ? QStringLiteral("               NULL certificado_boleto_vencimento,")
                : QStringLiteral("               PC.CERTIFICADO_BOLETO_VENCIMENTO certificado_boleto_vencimento,"),
        manager
            ? QStringLiteral("               0 certificado_boleto_dias_aviso,")
            : QStringLiteral("               NVL(PC.CERTIFICADO_BOLETO_DIAS_AVISO, 0) certificado_boleto_dias_aviso,"),
        QStringLiteral("               'Brasil' SacadoEnderecoPais, 'true' hibrido, 'DM' TituloDocEspecie,"),
        QStringLiteral("               NVL(CC.TIPO_IMPRESSAO_PLUGBOLETO, 0) TIPO_IMPRESSAO_PLUGBOLETO"),
        QStringLiteral("          FROM KEVRA_FIN.TITULO_RECEBER TR"),
        QStringLiteral("          JOIN KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_TITULO_RECEBER = "
                       "TR.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral("          JOIN KEVRA_MAT.NOTA_SAIDA NS ON ") + notaDoTitulo,
        QStringLiteral("          JOIN KEVRA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"),
        QStringLiteral(
            "          JOIN KEVRA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA"),
        QStringLiteral("          LEFT JOIN KEVRA_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO"),
        QStringLiteral("          JOIN KEVRA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE ="),
        QStringLiteral("               NVL(TR.SEQ_CONTA_CORRESPONDENTE, NVL(TR.SEQUENCIAL_CONTA_CORRENTE, "
                       "B.SEQ_CONTA_CORRENTE_DEFAULT))"),
    };
    // Being an inner join, this also filters: a title is listed only when its company, account and
    // species have a collection parameter of kind 'P'. The two certificate columns above read from
    // PC, so the manager variant, which has no such join, must select constants for them.
    if (!manager)
        sql << QStringLiteral(
                   "          JOIN KEVRA_FIN.PARAMETROS_COBRANCA PC ON PC.CODIGO_EMPRESA = TR.CODIGO_EMPRESA")
            << QStringLiteral("               AND PC.SEQUENCIAL_CONTA_CORRENTE = CC.SEQUENCIAL_CONTA_CORRENTE")
            << QStringLiteral(
                   "               AND PC.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA AND PC.TIPO_COBRANCA_CONTA = "
                   "'P'");
    // These joins are outer ones, so a title without homologation, portfolio, customer or company
    // row stays in the list; a missing homologation reads as '0' and missing protest days as 0.
    // The conditions that really narrow the list are in the WHERE: not settled, species of type
    // 'CO' and, outside the manager variant, an authorised note.
    sql << QStringLiteral(
               "          LEFT JOIN KEVRA_FIN.HOMOLOGACAO_BOLETO H ON H.SEQUENCIAL_CONTA_CORRENTE = "
               "CC.SEQUENCIAL_CONTA_CORRENTE")
        << QStringLiteral("               AND H.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA")
        << QStringLiteral("          LEFT JOIN KEVRA_FIN.CARTEIRA CA ON CA.CODIGO_CARTEIRA = EC.CODIGO_CARTEIRA")
        << QStringLiteral("          LEFT JOIN KEVRA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = TR.CODIGO_CLIENTE")
        << QStringLiteral("          LEFT JOIN KEVRA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = TR.CODIGO_EMPRESA")
        << (manager ? QStringLiteral("         WHERE TR.DATA_BAIXA IS NULL AND EC.TIPO = 'CO'")
                    : QStringLiteral("         WHERE TR.DATA_BAIXA IS NULL AND EC.TIPO = 'CO' AND NF.SITUACAO = 'A'"))
        << QStringLiteral(
               "/*CRITERIO-00(I)*/ AND TR.SEQUENCIAL_TITULO_RECEBER IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN "
               "C WHERE C.CHAVE = 10) /*CRITERIO-00(F)*/")
        << QStringLiteral(
               "/*CRITERIO-01(I)*/ AND NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C "
               "WHERE C.CHAVE = 9) /*CRITERIO-01(F)*/")
        << QStringLiteral("       ) T");
    return sql;
}

// On the romaneio page the titles of every note of the selection's loads (a transshipment load
// by its master load); on the NF-e page the titles of the selected notes.
std::unique_ptr<TQuery> TSeguimentosNFe::abrirTitulosPlugBoleto() {
    // Both regions are set to false first and the branch taken sets its own to true. They are
    // joined by AND, so with both active a title would have to be under key 10 and its note under
    // key 9 at once. The keys stay filled on return; the callers empty them.
    auto titulos = NovaConsulta(sqlTitulosPlugBoleto(c_.plugBoletoManager));
    AjustaMarcadoresSQL(titulos.get(), {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    if (c_.paginaRomaneio) {
        // Key 13 holds the loads of the selected notes and must be filled before key 9, whose
        // query reads it. Notes without a load add nothing.
        LimpaClausulaIn(13);
        inserirChave(13, {QStringLiteral("SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO FROM KEVRA_MAT.NOTA_SAIDA NS"),
                          QStringLiteral(" WHERE NS.SEQUENCIAL_ROMANEIO IS NOT NULL AND NS.ID_NOTA_FISCAL IN ") +
                              kSelecaoBoletos});
        LimpaClausulaIn(9);
        // Takes notes well beyond the selection: each note of a load under key 13, and each note
        // of a load whose master is under key 13. With one selected note on load 500, the other
        // notes of 500 come in, and so do those of load 501 when its SEQUENCIAL_ROMANEIO_MESTRE is
        // 500.
        inserirChave(
            9, {QStringLiteral("SELECT NS.SEQUENCIAL_NOTA_SAIDA FROM KEVRA_MAT.NOTA_SAIDA NS"),
                QStringLiteral("  JOIN KEVRA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
                QStringLiteral(" WHERE NS.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C WHERE "
                               "C.CHAVE = 13)"),
                QStringLiteral("    OR R.SEQUENCIAL_ROMANEIO_MESTRE IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C WHERE "
                               "C.CHAVE = 13)")});
        AjustaMarcadoresSQL(titulos.get(), {QStringLiteral("CRITERIO-01")}, true);
    } else {
        LimpaClausulaIn(10);
        // Here the titles themselves are collected, not the notes. The join has to follow the same
        // relation as sqlTitulosPlugBoleto: by sales order for the manager centre, by output note
        // otherwise. DISTINCT is needed because one title can be related to several of the
        // selected notes.
        inserirChave(10, {QStringLiteral("SELECT DISTINCT RT.SEQUENCIAL_TITULO_RECEBER"),
                          QStringLiteral("  FROM KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER RT"),
                          QStringLiteral("  JOIN KEVRA_MAT.NOTA_SAIDA NS ON ") +
                              (c_.plugBoletoManager ? QStringLiteral("NS.SEQUENCIAL_PEDIDO = RT.SEQUENCIAL_PEDIDO")
                                                    : QStringLiteral("NS.SEQUENCIAL_NOTA_SAIDA = "
                                                                     "RT.SEQUENCIAL_NOTA_SAIDA")),
                          QStringLiteral(" WHERE NS.ID_NOTA_FISCAL IN ") + kSelecaoBoletos});
        AjustaMarcadoresSQL(titulos.get(), {QStringLiteral("CRITERIO-00")}, true);
    }
    // The order matters beyond display: tipoRemessaBoleto decides by the first row, which is the
    // lowest title of the lowest note number.
    titulos->SQL << QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER ");
    // Zero picks the stored TR.VALOR. DATA_BASE is still set because the text names it in the
    // branch not taken.
    titulos->ParamByName(QStringLiteral("OPCAO_VALOR"))->SetAsInteger(0);
    titulos->ParamByName(QStringLiteral("DATA_BASE"))->SetAsDateTime(Date());
    titulos->Open();
    return titulos;
}

// Only the account of the first title is looked up, so a selection whose titles use different
// accounts still gets one single answer for all of them.
QString TSeguimentosNFe::tipoRemessaBoleto() {
    auto titulos = abrirTitulosPlugBoleto();
    QString tipo;
    if (!titulos->IsEmpty()) {
        // The platform account wins over the remittance kind: an account that has both an
        // ID_CONTA_PLUGBOLETO and a TIPO_REMESSA answers 'PG'.
        auto conta = NovaConsulta(
            {QStringLiteral("SELECT CASE WHEN ID_CONTA_PLUGBOLETO IS NOT NULL THEN 'PG' ELSE TIPO_REMESSA END TIPO"),
             QStringLiteral("  FROM KEVRA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :CONTA")});
        conta->ParamByName(QStringLiteral("CONTA"))
            ->SetAsFloat(titulos->FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))->AsFloat());
        conta->Open();
        tipo = conta->IsEmpty() ? QString() : conta->Fields().first()->AsString().trimmed();
    }
    // The query has served its purpose, so the keys it filled are emptied here; a later query
    // filtering by 9, 10 or 13 would otherwise pick up these rows.
    LimpaClausulaIn(9);
    LimpaClausulaIn(10);
    LimpaClausulaIn(13);
    // No title, no account row and a null or blank TIPO_REMESSA all arrive here as an empty text
    // and give the same answer.
    return tipo.isEmpty() ? QStringLiteral("SM") : tipo;
}

// The number is made and stored by the database procedure; nothing is returned, so the caller has
// to read the title again to see it.
void TSeguimentosNFe::gerarNossoNumero(double sequencialTitulo) {
    auto q = NovaConsulta(
        {QStringLiteral("BEGIN KEVRA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(:p_sequencial_titulo_receber); END;")});
    TDatabase* db = q->Database();
    // Inside a transaction already open the call just joins it, and commit or rollback is left to
    // whoever started it. Otherwise each title gets a transaction of its own, so one failure does
    // not undo the numbers given to earlier titles.
    const bool propria = !db->InTransaction();
    try {
        if (propria)
            db->StartTransaction();
        q->ParamByName(QStringLiteral("p_sequencial_titulo_receber"))->SetAsFloat(sequencialTitulo);
        q->ExecSQL();
        if (propria)
            db->Commit();
    } catch (const Exception&) {
        // The title stays without a number; the platform step goes on.
        if (propria && db->InTransaction())
            db->Rollback();
    }
}

// Numbers the titles, includes them on the platform, waits for the rendering and prints. The order
// is fixed: the inclusion needs rows that already show their number, and the print needs the
// integration ids the inclusion leaves on the titles. A failed inclusion raises, so nothing is
// printed after it.
void TSeguimentosNFe::processarBoletosPlugBoleto() {
    // Key 12 is filled by the print step and the other three by the titles query. Key 1 is left
    // out on purpose, as it is the centre's selection and later steps still read it.
    const auto limpar = [] {
        for (int chave : {9, 10, 12, 13})
            LimpaClausulaIn(chave);
    };
    try {
        auto titulos = abrirTitulosPlugBoleto();
        TField* numero = titulos->FieldByName(QStringLiteral("NUMERO_TITULO_BANCO"));
        if (!titulos->IsEmpty() && (numero->IsNull() || numero->AsString().trimmed() == QLatin1String("."))) {
            for (; !titulos->Eof(); titulos->Next()) {
                TField* n = titulos->FieldByName(QStringLiteral("NUMERO_TITULO_BANCO"));
                if (n->IsNull() || n->AsString().trimmed().isEmpty() || n->AsString().trimmed() == QLatin1String("."))
                    gerarNossoNumero(titulos->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat());
            }
            // Opened again because the loop left the query at its end and its rows were read
            // before the numbers were made. The titles that could not be numbered come back
            // unchanged.
            titulos = abrirTitulosPlugBoleto();
        }
        if (titulos->IsEmpty()) {
            limpar();
            return;
        }
        const auto registrar = [this](const QString& t, TColor cor) { log(t, cor); };
        log(c_.plugBoletoManager ? QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...")
                                 : QStringLiteral("Integração PlugBoleto. Incluindo boletos, Aguarde..."),
            clBlack);
        // The slip remark of the current title: its account's own, else its bank's.
        TQuery observacao;
        // The BANCO parameter serves only the fallback: an account with UTILIZA_OBSERVACAO_BOLETO
        // at 1 uses its own remark, even an empty one, and any other value, null included, goes to
        // the bank's.
        observacao.DatabaseName = QStringLiteral("Data_Base");
        observacao.SQL = {
            QStringLiteral("SELECT CASE WHEN NVL(CC.UTILIZA_OBSERVACAO_BOLETO, 0) = 1 THEN CC.OBSERVACAO_BOLETO"),
            QStringLiteral("            ELSE (SELECT B.OBSERVACAO_BOLETO FROM KEVRA_FIN.BANCO B WHERE B.CODIGO_BANCO "
                           "= :BANCO) END OBSERVACAO_BOLETO"),
            QStringLiteral("  FROM KEVRA_FIN.CONTA_CORRENTE CC WHERE CC.SEQUENCIAL_CONTA_CORRENTE = "
                           ":SEQUENCIAL_CONTA_CORRENTE")};
        TQuery* lista = titulos.get();
        // The parameters are taken from the row the titles query stands on at the moment of
        // opening, so the remark query must be opened anew for each title. The plain pointer holds
        // because titulos is not replaced after this point.
        observacao.BeforeOpen = [lista](TDataSet* d) {
            auto* q = static_cast<TQuery*>(d);
            q->ParamByName(QStringLiteral("BANCO"))
                ->SetAsFloat(lista->FieldByName(QStringLiteral("CODIGO_BANCO"))->AsFloat());
            q->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
                ->SetAsFloat(lista->FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))->AsFloat());
        };
        // A control without a parent, used only to collect the client's lines and their colours.
        // It lives as long as this block, so its lines have to be passed to the centre's log
        // before leaving.
        TRichEdit registro(nullptr);
        try {
            IncluirBoletosPlugBoleto(nullptr, *titulos, observacao, &registro);
        } catch (const EAbort&) {
            // Passed on untouched: an abort is the silent exception, and wrapping it in a new
            // Exception would turn it into an error message. This handler must come before the
            // general one, which would catch it too.
            throw;
        } catch (const Exception& e) {
            // Passed on before raising, since the collected lines disappear with registro and they
            // often tell more than the exception's text.
            repassar(registro, 0, registrar);
            throw Exception(QStringLiteral("Integração PlugBoleto. Os boletos não foram incluídos: ") + e.Message);
        }
        repassar(registro, 0, registrar);
        // A title the platform refused without the client telling why is told here, so that
        // no refused slip goes unnoticed.
        bool recusaContada = false;
        // A red line is the sign that the client has already reported a problem; a single one is
        // enough to skip the check below.
        for (int i = 0; i < registro.LineCount(); ++i)
            recusaContada = recusaContada || registro.LineColor(i) == clRed;
        if (!recusaContada) {
            // A fresh query is needed, as titulos was read before the inclusion and still shows
            // the old ID_INTEGRACAO_PLUGBOLETO. A title still blank in that column was not
            // included.
            auto depois = abrirTitulosPlugBoleto();
            for (; !depois->Eof(); depois->Next())
                if (depois->FieldByName(QStringLiteral("ID_INTEGRACAO_PLUGBOLETO"))->AsString().trimmed().isEmpty())
                    log(QStringLiteral("Boleto com título nosso número ") +
                            depois->FieldByName(QStringLiteral("NUMERO_TITULO_BANCO"))->AsString() +
                            QStringLiteral(" não foi incluído na plataforma PlugBoleto."),
                        clRed);
        }
        // A setting of zero removes both waits. With the default of 3500 and lines in the log, the
        // total is 150 + 3500 = 3650 ms; the manager centre waits the 150 only.
        esperar(c_.esperaPlugBoleto > 0 ? 150 : 0);
        if (!c_.plugBoletoManager && registro.LineCount() > 0) {
            log(QStringLiteral("Integração PlugBoleto. Processando boletos..."), clBlack);
            // Lets the line just logged appear before the thread sleeps; without it the window
            // would show the old text for the whole wait.
            QCoreApplication::processEvents();
            esperar(c_.esperaPlugBoleto);
        }
        imprimirBoletosGeradosPlugBoleto(titulos.get());
        limpar();
    } catch (...) {
        // Every way out empties the keys, the early return and this one included, so a failed run
        // leaves no titles behind for the next one.
        limpar();
        throw;
    }
}

// Takes the titles from the given query but reads their data again, lets the form and the platform
// client store the rendered slips, then opens what was stored.
void TSeguimentosNFe::imprimirBoletosGeradosPlugBoleto(TQuery* titulos) {
    LimpaClausulaIn(12);
    // The form gets one company for the whole run. It is that of the last title, so rows of
    // companies 1, 1 and 2 give 2; the centre's own company is used only when there are no rows.
    double empresa = c_.codigoEmpresa;
    for (titulos->First(); !titulos->Eof(); titulos->Next()) {
        InsereClausulaIn(12, titulos->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->Value());
        empresa = titulos->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat();
    }
    // Read again by key 12 because the rows in titulos date from before the inclusion and lack the
    // integration ids written since. The account follows the same fallback as in
    // sqlTitulosPlugBoleto, but by an outer join, so no title is lost here.
    auto solicita = NovaConsulta(
        {QStringLiteral(
             "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.VALOR, T.ID_INTEGRACAO_PLUGBOLETO, T.NUMERO_TITULO_BANCO,"
             " E.CGC CNPJ,"),
         QStringLiteral("       TO_CHAR(NVL(H.HOMOLOGADO, 0)) conta_homologada,"),
         QStringLiteral("       NVL(CC.TIPO_IMPRESSAO_PLUGBOLETO, 0) TIPO_IMPRESSAO_PLUGBOLETO"),
         QStringLiteral("  FROM KEVRA_FIN.TITULO_RECEBER T"),
         QStringLiteral("  LEFT JOIN KEVRA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO"),
         QStringLiteral("  LEFT JOIN KEVRA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE ="),
         QStringLiteral("       NVL(T.SEQ_CONTA_CORRESPONDENTE, NVL(T.SEQUENCIAL_CONTA_CORRENTE, "
                        "B.SEQ_CONTA_CORRENTE_DEFAULT))"),
         QStringLiteral("  LEFT JOIN KEVRA_FIN.HOMOLOGACAO_BOLETO H ON H.SEQUENCIAL_CONTA_CORRENTE = "
                        "CC.SEQUENCIAL_CONTA_CORRENTE"),
         QStringLiteral("       AND H.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA"),
         QStringLiteral("  LEFT JOIN KEVRA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA"),
         QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_RECEBER IN (SELECT C.NUMERO FROM KEVRA.CLAUSULA_IN C WHERE "
                        "C.CHAVE = 12)"),
         QStringLiteral(" ORDER BY T.SEQUENCIAL_TITULO_RECEBER")});
    solicita->Open();
    if (solicita->IsEmpty())
        return;
    Application->CreateForm(F_eDocImpressaoBoleto);
    TF_eDocImpressaoBoleto* form = F_eDocImpressaoBoleto;
    // The queries are closed before the form goes, and the global pointer is cleared so that no
    // other code finds a freed form. Every exit after the form's creation has to pass through here
    // exactly once.
    const auto liberar = [&] {
        FechaConsultas(form);
        form->Free();
        F_eDocImpressaoBoleto = nullptr;
    };
    try {
        form->Empresa = empresa;
        form->SetEnviaBoletoApenasSeNaoExistir(0);
        TRichEdit registro(nullptr);
        // Without a log control the client answers in dialogs, which is what the manager centre
        // wants. In that case registro stays empty and the call to repassar after it does nothing.
        ImprimirBoletosPlugBoleto(form, *solicita, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString(),
                                  c_.plugBoletoManager ? nullptr : &registro);
        repassar(registro, 0, [this](const QString& t, TColor cor) { log(t, cor); });
        if (c_.plugBoletoManager) {
            // The client may have moved the cursor, so it is set back before reading. Rows are
            // ordered by title, so of titles 812 and 815 only the slip of 812 is shown.
            solicita->First();
            form->ImprimeBoletoGerado(solicita->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat(),
                                      true);
            liberar();
            return;
        }
        QStringList boletos;
        for (solicita->First(); !solicita->Eof(); solicita->Next()) {
            const QString caminho =
                form->carregarBoleto(solicita->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat())
                    .trimmed();
            // A blank path means there is no stored slip to show for this title; it is left out
            // and the others are still printed, in title order.
            if (!caminho.isEmpty())
                boletos << caminho;
        }
        // One call with the whole list, so the slips come out together rather than one by one.
        // With no path at all, the form is released without printing.
        if (!boletos.isEmpty())
            form->ImprimeBoletosGerados(boletos);
        liberar();
    } catch (...) {
        liberar();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// The number refresh of a note joining a batch.

void TSeguimentosNFe::atualizarNumeracaoNota(TDataSet* notas, TDataSet* lista) {
    // The row to refresh is the current one of notas, so the caller must have it positioned on the
    // note. A missing, closed or empty query is simply ignored.
    if (!notas || !notas->Active() || notas->IsEmpty())
        return;
    const QVariant id = notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value();
    auto nota = NovaConsulta({QStringLiteral("SELECT NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL"),
                              QStringLiteral(" WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL")});
    nota->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsInteger(id.toInt());
    nota->Open();
    // When the note is no longer in the table, both lists keep the values they show.
    if (nota->IsEmpty())
        return;
    const auto escrever = [&](TDataSet* d) {
        // Only a list of cached rows is written to: its rows are the screen's, not the table's.
        if (!d->CachedUpdates)
            return;
        d->Edit();
        // Copies by field name. A list that does not have the column is skipped, while the source
        // column must exist.
        const auto copiar = [&](const char* campo, bool inteiro) {
            TField* destino = d->FindField(QLatin1String(campo));
            TField* origem = nota->FieldByName(QLatin1String(campo));
            if (!destino)
                return;
            // Null is copied as null: read as an integer, a note without a number yet would show 0
            // in the list instead of a blank.
            if (origem->IsNull())
                destino->SetValue(QVariant());
            else if (inteiro)
                destino->SetAsInteger(origem->AsInteger());
            else
                destino->SetAsString(origem->AsString());
        };
        copiar("NUMERO_DOCUMENTO", true);
        copiar("SERIE", true);
        copiar("CHAVE_ACESSO", false);
        d->Post();
    };
    // The identity test avoids writing the same dataset twice. Locate moves the list to the note
    // and leaves it there; when the note is not in the list, nothing is written to it.
    if (lista && lista != notas && lista->Active() && lista->FindField(QStringLiteral("ID_NOTA_FISCAL")) &&
        lista->Locate(QStringLiteral("ID_NOTA_FISCAL"), id))
        escrever(lista);
    escrever(notas);
    // Repaints the lists between the notes of a batch. Pending events run here too, so other
    // handlers can execute before this method returns.
    QCoreApplication::processEvents();
}
