// The NFS-e's RPS text: the tag queries of the two layouts and the builder.

#include "edoc/tx2/Tx2NFSe.h"

#include "edoc/tx2/Tx2Texto.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "shared/U_KEVRA.h"

namespace {

// Reads a field of the query's current row as text, so the query must be open. The name goes
// through fromLatin1, which suits the plain ASCII column names passed here.
QString textoRPS(TQuery* q, const char* campo) {
    return q->FieldByName(QString::fromLatin1(campo))->AsString();
}

// Opens one of the builder's queries for a note and hands the same pointer back, so that the
// caller can read it and give it to a FecharRPS guard at once. Closing is the caller's duty.
TQuery* abrirRPS(TQuery* q, double id_nota) {
    // The query objects are kept for the builder's whole life and reused from note to note, so a
    // result left open by an earlier note is dropped before the new id is bound.
    q->Close();
    q->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(id_nota);
    q->Open();
    return q;
}

// Closes a query on the way out, also when the step raised.
struct FecharRPS {
    // Borrowed from the builder, which owns the query; the guard only closes it and must not
    // outlive it.
    TQuery* q;
    ~FecharRPS() { q->Close(); }
};

// Print data of the note's receivable titles, packed as "name=value" pairs split by "|". Having
// aggregates and no group by, the query returns one row even for a note without titles, and the
// case then makes DADOSIMPRESSAO null. A single title gives its own due date, several give
// "Parcelado": titles of 100 and 50 yield ValorTotalLiquido=150 and
// DataVencimentoFatura=Parcelado. A missing address leaves EndCobranca empty without losing the
// rest, since Oracle concatenates null as nothing.
QStringList sqlDadosImpressaoNFSe() {
    return {
        QStringLiteral("select case when count(t.SEQUENCIAL_TITULO_RECEBER) = 0 then null else"),
        QStringLiteral("       'NumeroFatura=' || max(t.NUMERO_TITULO) || '|ValorTotalLiquido=' || sum(t.VALOR) ||"),
        QStringLiteral("       '|DataVencimentoFatura=' || decode(count(t.SEQUENCIAL_TITULO_RECEBER), 1,"),
        QStringLiteral("              to_char(max(t.DATA_VENCIMENTO), 'dd/mm/yyyy'), 'Parcelado') ||"),
        QStringLiteral("       '|PrestacaoServ=xxxxx' || '|ValorExtenso=' || trim(KEVRA.EXTENSO(sum(t.VALOR))) ||"),
        QStringLiteral("       '|EndCobranca=' || max(nvl(cl.ENDERECO_COBRANCA, cl.ENDERECO)) end DADOSIMPRESSAO"),
        QStringLiteral("  from KEVRA_MAT.NOTA_SAIDA s"),
        QStringLiteral(
            "  join KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER r on r.SEQUENCIAL_NOTA_SAIDA = s.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral(
            "  join KEVRA_FIN.TITULO_RECEBER t on t.SEQUENCIAL_TITULO_RECEBER = r.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral("  left join KEVRA_FIN.CLIENTE cl on cl.CODIGO_CLIENTE = t.CODIGO_CLIENTE"),
        QStringLiteral(" where s.ID_NOTA_FISCAL = :id_nota_fiscal")};
}

// What both RPS layouts read of the note, its company, its taker and its service items.
const char* const kOrigemRPS =
    "  from KEVRA_NFE.NOTA_FISCAL n"
    "  join KEVRA_MAT.NOTA_SAIDA s on s.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"
    "  join KEVRA_NFE.ITEM_NOTA i on i.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"
    "  join KEVRA_MAT.ITEM_NOTA_SERVICO sv on sv.ID_ITEM_NOTA = i.ID_ITEM_NOTA"
    "  join KEVRA_FIS.EMPRESA e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"
    "  left join KEVRA_FIN.CEP cp on cp.CEP = e.CEP"
    "  left join KEVRA_FIN.CIDADE ci on ci.ID_CIDADE = cp.CODIGO_CIDADE"
    "  left join KEVRA_VEN.ENTIDADE t on t.ID_ENTIDADE = n.ID_ENTIDADE_DEST"
    "  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"
    " where n.ID_NOTA_FISCAL = :id_nota_fiscal";

// Tax columns shared by both layouts, which pass their own five aliases for %1 to %5 in the order
// PIS, COFINS, CSLL, IRRF, INSS. Each item is rounded before the sum: two items of 10.10 at 0.65%
// give 0.07 + 0.07 = 0.14, while rounding the total of 20.20 once would give 0.13. The text ends
// in a comma, so another column has to follow it.
const char* const kTributos =
    "       sum(round(i.VALOR_TOTAL * nvl(i.ALIQUOTA_PIS, 0) / 100, 2)) %1,"
    "       sum(round(i.VALOR_TOTAL * nvl(i.ALIQUOTA_COFINS, 0) / 100, 2)) %2,"
    "       sum(round(i.VALOR_TOTAL * nvl(sv.CSLL, 0) / 100, 2)) %3,"
    "       sum(round(i.VALOR_TOTAL * nvl(sv.IRRF, 0) / 100, 2)) %4,"
    "       sum(round(i.VALOR_TOTAL * nvl(sv.INSS, 0) / 100, 2)) %5,";

// One RPS layout's query: its columns over the note's tables, the layout's city condition,
// one row per note.
QStringList consultaRPS(QStringList colunas, const QString& condicaoCidade) {
    // The city condition is appended to the where clause that closes kOrigemRPS, so it must start
    // with "and". Because of the group by, a column added to either layout has to be an aggregate,
    // a constant, a bind or the note's id. The item joins are inner ones, so a note without a
    // service item returns no row.
    colunas << QString::fromLatin1(kOrigemRPS) << condicaoCidade << QStringLiteral(" group by n.ID_NOTA_FISCAL");
    return colunas;
}

// Tags of the generic pattern, for companies outside Birigui. The city comes from the parameters,
// then from the company, then falls back to a blank. That last step matters: in SQL a null
// compared with <> is unknown, so without it a company with no city at all would lose its row. In
// environment 2 the provider's municipal registration is replaced by a fixed value. The
// observations travel inside dadosimpressao, after the bound print data.
QStringList sqlTagsNFSe() {
    return consultaRPS(
        {QStringLiteral("select max(n.NUMERO_DOCUMENTO) NumeroRps, max(n.SERIE) SerieRps,"),
         QStringLiteral("       max(to_char(n.DATA_EMISSAO, 'dd/mm/yyyy')) DataEmissao,"),
         // 1 ISS-exempt, 2 immune, 3 not levied in the municipality, 4 not taxable, 5 withheld,
         // 6 taxable within the municipality, 7 taxable outside it.
         QStringLiteral("       6 TipoTributacao, max(ci.CODIGO_MUNICIPIO_IBGE) CodigoCidadePrestacao,"),
         QStringLiteral("       max(n.NOME_DEST) RazaoSocialTomador, max(n.LOGRADOURO_DEST) EnderecoTomador,"),
         QStringLiteral("       max(n.NUMERO_DEST) NumeroTomador, max(n.MUNICIPIO_DEST) DescricaoCidadeTomador,"),
         QStringLiteral("       max(n.CODIGO_MUNICIPIO_DEST) CodigoCidadeTomador, max(n.UF_DEST) UfTomador,"),
         QStringLiteral("       max(n.PAIS_DEST) PaisTomador, max(n.TELEFONE_DEST) TelefoneTomador,"),
         QStringLiteral("       max(n.CEP_DEST) CepTomador, max(n.BAIRRO_DEST) BairroTomador,"),
         QStringLiteral(
             "       max(n.CNPJ_CPF_DEST) CpfCnpjTomador, max(n.INSCRICAO_ESTADUAL_DEST) InscricaoEstadualTomador,"),
         QStringLiteral("       max(decode(nvl(p.IDENTIFICACAO_AMBIENTE_NFE, p.IDENTIFICACAO_AMBIENTE), 2, '555555',"),
         QStringLiteral("                  e.INSCRICAO_MUNICIPAL)) InscricaoMunicipalPrestador,"),
         QStringLiteral("       max(e.RAZAO_SOCIAL) razaoSocialPrestador, max(s.CODIGO_ATIVIDADE_SERVICO) "
                        "CodigoTributacaoMunicipio,"),
         QStringLiteral("       max(t.INSCRICAO_MUNICIPAL) InscricaoMunicipalTomador,"),
         QString::fromLatin1(kTributos).arg(QStringLiteral("ValorPis"), QStringLiteral("ValorCofins"),
                                            QStringLiteral("ValorCsll"), QStringLiteral("ValorIr"),
                                            QStringLiteral("ValorInss")),
         QStringLiteral("       sum(i.QUANTIDADE) QuantidadeServicos, max(i.DESCRICAO) DiscriminacaoServico,"),
         QStringLiteral("       max(i.VALOR_UNITARIO) ValorUnitarioServico, max(sv.ALIQUOTA_ISSQN_NFE) AliquotaISS,"),
         QStringLiteral("       2 IssRetido, n.ID_NOTA_FISCAL idIntegracao,"),
         QStringLiteral("       :DADOS_IMPRESSAO || '|Observacao=' || max(s.OBSERVACOES_CORPO) dadosimpressao,"),
         QStringLiteral("       n.ID_NOTA_FISCAL")},
        QStringLiteral("   and upper(nvl(p.CIDADE, nvl(e.CIDADE, ' '))) <> 'BIRIGUI'"));
}

// Tags of the Birigui layout over the same tables. The city test needs no blank fallback here: a
// null city fails the equality and returns no row, as it should. Unlike the generic pattern, the
// observations have a column of their own and DADOS_IMPRESSAO is passed on alone, so it may be
// bound as null. This query and sqlTagsNFSe have opposite city conditions, and a change to one has
// to be mirrored in the other.
QStringList sqlTagsNFSeBirigui() {
    return consultaRPS(
        {QStringLiteral("select max(n.NUMERO_DOCUMENTO) Numerort, max(n.SERIE) codigoseriert,"),
         QStringLiteral("       max(to_char(n.DATA_EMISSAO, 'dd/mm/yyyy')) DataEmissaoRT, 0 NumeroNfd,"),
         QStringLiteral("       max(n.SERIE) CodSerieDocumento, max(sv.NATUREZA_OPERACAO) CodNaturezaOperacao,"),
         QStringLiteral("       max(ci.CODIGO_MUNICIPIO_IBGE) CodigoCidade,"),
         QStringLiteral("       max(decode(nvl(p.IDENTIFICACAO_AMBIENTE_NFE, p.IDENTIFICACAO_AMBIENTE), 2, '555555',"),
         QStringLiteral("                  e.INSCRICAO_MUNICIPAL)) InscricaoMunicipalEmissor,"),
         QStringLiteral("       max(to_char(n.DATA_EMISSAO, 'dd/mm/yyyy')) DataEmissao,"),
         QStringLiteral("       max(n.NOME_DEST) RazaoTomador, max(n.NOME_DEST) NomeFantasiaTomador,"),
         QStringLiteral("       max(n.LOGRADOURO_DEST) EnderecoTomador, max(n.NUMERO_DEST) NumeroEnderecoTomador,"),
         QStringLiteral(
             "       max(n.MUNICIPIO_DEST) CidadeTomador, max(n.UF_DEST) EstadoTomador, max(n.PAIS_DEST) PaisTomador,"),
         QStringLiteral(
             "       max(n.TELEFONE_DEST) FoneTomador, max(n.TELEFONE_DEST) FaxTomador, max(n.CEP_DEST) CepTomador,"),
         QStringLiteral("       max(n.BAIRRO_DEST) BairroTomador, max(e.EMAIL_FINANCEIRO) EmailTomador, "
                        "max(n.TIPO_DEST) tppessoa,"),
         QStringLiteral(
             "       max(n.CNPJ_CPF_DEST) CpfCnpjTomador, max(n.INSCRICAO_ESTADUAL_DEST) InscricaoEstadualTomador,"),
         QStringLiteral(
             "       max(t.INSCRICAO_MUNICIPAL) InscricaoMunicipalTomador, max(s.OBSERVACOES_CORPO) Observacao,"),
         QStringLiteral("       '' RazaoTransportadora, '' CpfCnpjTransportadora, '' EnderecoTransportadora,"),
         QString::fromLatin1(kTributos).arg(QStringLiteral("Pis"), QStringLiteral("Cofins"), QStringLiteral("Csll"),
                                            QStringLiteral("Irrf"), QStringLiteral("Inss")),
         QStringLiteral("       '' DescDeducoesConstrucao, 0 TotalDeducoesConstrucao, 'True' TributadoNoMunicipio,"),
         QStringLiteral("       :DADOS_IMPRESSAO DADOSIMPRESSAO, n.ID_NOTA_FISCAL idIntegracao, n.ID_NOTA_FISCAL")},
        QStringLiteral("   and upper(nvl(p.CIDADE, e.CIDADE)) = 'BIRIGUI'"));
}

// One row per receivable title, by due date and then number. CONT repeats the note's number of
// title links on each row, so gerarNFSe can decide from the first row whether to write invoices at
// all, before it starts to loop.
QStringList sqlFaturaNFSe() {
    return {
        QStringLiteral("select t.VALOR, t.NUMERO_TITULO, to_char(t.DATA_VENCIMENTO, 'dd/mm/yyyy') DATA_VENCIMENTO,"),
        QStringLiteral("       (select count(*) from KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER r2"),
        QStringLiteral("         where r2.SEQUENCIAL_NOTA_SAIDA = s.SEQUENCIAL_NOTA_SAIDA) CONT"),
        QStringLiteral("  from KEVRA_MAT.NOTA_SAIDA s"),
        QStringLiteral(
            "  join KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER r on r.SEQUENCIAL_NOTA_SAIDA = s.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral(
            "  join KEVRA_FIN.TITULO_RECEBER t on t.SEQUENCIAL_TITULO_RECEBER = r.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral(" where s.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral(" order by t.DATA_VENCIMENTO, t.NUMERO_TITULO")};
}

// One row per service item, where the tag query has one row per note. The aliases become the field
// names between INCLUIRSERVICO and SALVARSERVICO, so renaming one changes the text sent. An item
// without a withholding mark counts as 'False'.
QStringList sqlItensNFSeBirigui() {
    return {QStringLiteral(
                "select i.QUANTIDADE Quantidade, i.DESCRICAO Descricao, s.CODIGO_ATIVIDADE_SERVICO Codatividade,"),
            QStringLiteral("       i.VALOR_UNITARIO ValorUnitario, sv.ALIQUOTA_ISSQN_NFE Aliquota,"),
            QStringLiteral("       nvl(sv.IMPOSTO_RETIDO, 'False') ImpostoRetido"),
            QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
            QStringLiteral("  join KEVRA_MAT.ITEM_NOTA_SERVICO sv on sv.ID_ITEM_NOTA = i.ID_ITEM_NOTA"),
            QStringLiteral("  join KEVRA_MAT.NOTA_SAIDA s on s.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
            QStringLiteral(" where i.ID_NOTA_FISCAL = :id_nota_fiscal"),
            QStringLiteral(" order by sv.SEQUENCIAL_ITEM_NOTA_SERVICO")};
}

// Recipient rows are marked 'D' and carrier rows 'T', a mark incluirEmailsTX2NFSe uses to sort
// them into two lists. Union all removes no duplicates, and the ordering keeps the addresses in a
// stable sequence within each kind.
QStringList sqlEmailsTX2NFSe() {
    return {QStringLiteral("select 'D' TIPO, ee.EMAIL from KEVRA_NFE.NOTA_FISCAL n"),
            QStringLiteral("  join KEVRA_VEN.ENTIDADE_EMAIL ee on ee.ID_ENTIDADE = n.ID_ENTIDADE_DEST"),
            QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota_fiscal and ee.TIPO = 'FA'"),
            QStringLiteral("union all"),
            QStringLiteral("select 'T' TIPO, ee.EMAIL from KEVRA_MAT.NOTA_SAIDA s"),
            QStringLiteral(
                "  join KEVRA_VEN.TRANSPORTADORA tr on tr.SEQUENCIAL_TRANSPORTADORA = s.SEQUENCIAL_TRANSPORTADORA"),
            QStringLiteral("  join KEVRA_VEN.ENTIDADE_EMAIL ee on ee.ID_ENTIDADE = tr.ID_ENTIDADE"),
            QStringLiteral(" where s.ID_NOTA_FISCAL = :id_nota_fiscal and ee.TIPO = 'FA'"),
            QStringLiteral(" order by 1, 2")};
}

}  // namespace

TMontadorTX2NFSe::TMontadorTX2NFSe(std::function<bool()> impressoraEscolhida)
    : impressoraEscolhida_(std::move(impressoraEscolhida)) {
    // Creates a query, keeps ownership in consultas_ and points the public member at it. Growth of
    // the vector moves the unique_ptrs but not the queries they hold, so pointers set earlier stay
    // valid until the builder is destroyed.
    const auto consulta = [this](TQuery*& q, const QStringList& sql) {
        consultas_.push_back(NovaConsulta(sql));
        q = consultas_.back().get();
    };
    consulta(Q_DadosImpressaoNFSe, sqlDadosImpressaoNFSe());
    consulta(Q_TagsNFSe, sqlTagsNFSe());
    consulta(Q_TagsNFSeBirigui, sqlTagsNFSeBirigui());
    consulta(Q_FaturaNFSe, sqlFaturaNFSe());
    consulta(Q_ItensNFSeBirigui, sqlItensNFSeBirigui());
    consulta(Q_EmailsTX2NFSe, sqlEmailsTX2NFSe());
}

// Defined here and not in the header, where TQuery is only declared: destroying the unique_ptrs
// needs the complete type.
TMontadorTX2NFSe::~TMontadorTX2NFSe() = default;

QString TMontadorTX2NFSe::linhaImpressoraNFSe() {
    // The person's printing preference, the row the document-manager centre keeps for the staff
    // record of the database user (0 without one), the flag and the printer in their columns.
    auto q = NovaConsulta(
        {QStringLiteral("select count(*) LINHAS, max(UTILIZA_IMPRESSAO_EDOC) UTILIZA_IMPRESSAO_EDOC,"),
         QStringLiteral("       max(IMPRESSORA) IMPRESSORA"), QStringLiteral("  from KEVRA.USUARIO_PREFERENCIAS"),
         QStringLiteral(" where ID_USUARIO_PREFERENCIAS is not null"),
         QStringLiteral("   and ID_ENTIDADE = nvl((select max(ID_ENTIDADE) from KEVRA_RH.FUNCIONARIO"),
         QStringLiteral("                          where upper(USERNAME) = TRIM(USER)), 0)")});
    q->Name = QStringLiteral("Q_UsuarioPreferencias");
    q->Open();
    // With aggregates alone the query always returns one row, so an empty result cannot signal a
    // missing preference; the count does.
    if (q->FieldByName(QStringLiteral("LINHAS"))->AsInteger() == 0)
        return QString();
    const int utiliza = q->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->AsInteger();
    // The callback is asked for value 1 alone and must then be callable, as an empty std::function
    // would throw. Values other than 0 and 1 write the line without asking.
    if (utiliza == 0 || (utiliza == 1 && !impressoraEscolhida_()))
        return QString();
    // A blank printer still writes the line: "IMPRESSORA=" never trims to nothing.
    return QStringLiteral("IMPRESSORA=") + textoRPS(q.get(), "IMPRESSORA");
}

void TMontadorTX2NFSe::adicionarImpressoraTX2(QStringList& linhas) {
    const QString linha = linhaImpressoraNFSe();
    // Keeps an empty line out of the text when the preference yields no printer.
    if (!linha.isEmpty())
        linhas << linha;
}

void TMontadorTX2NFSe::incluirEmailsTX2NFSe(TNFe& rNFe) {
    TQuery* q = abrirRPS(Q_EmailsTX2NFSe, rNFe.id_nota);
    const FecharRPS fechaEmails{q};
    QStringList destinatarios, transportadora;
    for (; !q->Eof(); q->Next())
        (textoRPS(q, "TIPO") == QLatin1String("D") ? destinatarios : transportadora) << textoRPS(q, "EMAIL");
    // Replacing after the join also splits entries that hold several addresses: "a,b" and "c"
    // become "a;b;c".
    const QString d = destinatarios.join(QLatin1Char(',')).replace(QLatin1Char(','), QLatin1Char(';'));
    const QString t = transportadora.join(QLatin1Char(',')).replace(QLatin1Char(','), QLatin1Char(';'));
    if (!d.trimmed().isEmpty() && !t.trimmed().isEmpty()) {
        rNFe.NFe << QStringLiteral("EmailDestinatario=") + d << QStringLiteral("EmailCCo=") + t;
    } else if (!d.trimmed().isEmpty() || !t.trimmed().isEmpty()) {
        // With only one of the two lists filled, its addresses go in as the main recipient, even
        // when they are the carrier's.
        rNFe.NFe << QStringLiteral("EmailDestinatario=") + (d.trimmed().isEmpty() ? t : d);
    } else {
        // Leaves before the subject and body are added, so a note without addresses gets no e-mail
        // lines at all.
        return;
    }
    auto numero = NovaConsulta(
        {QStringLiteral("select NUMERO_DOCUMENTO from KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = :id_nota_fiscal")});
    numero->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(rNFe.id_nota);
    numero->Open();
    rNFe.NFe << QStringLiteral("Assunto=NOTA FISCAL DE SERVICO ELETRONICA : ") +
                    textoRPS(numero.get(), "NUMERO_DOCUMENTO")
             << QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ");
}

void TMontadorTX2NFSe::gerarNFSe(TNFe& rNFe, bool birigui) {
    rNFe.NFe.clear();
    rNFe.NFe << QStringLiteral("INCLUIRRPS");
    // Read before the tags because its result is bound into the tag query as DADOS_IMPRESSAO.
    TQuery* dados = abrirRPS(Q_DadosImpressaoNFSe, rNFe.id_nota);
    const FecharRPS fechaDados{dados};
    // A note without titles shows up as a null column in an existing row, so testing for an empty
    // result alone would not be enough.
    const bool semDados = dados->IsEmpty() || dados->FieldByName(QStringLiteral("DADOSIMPRESSAO"))->IsNull();
    const QString dadosImpressao = semDados ? QString() : textoRPS(dados, "DADOSIMPRESSAO");
    // The generic pattern sends a blank for missing print data, the municipal layout none.
    TQuery* tags = birigui ? Q_TagsNFSeBirigui : Q_TagsNFSe;
    tags->Close();
    const FecharRPS fechaTags{tags};
    tags->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(rNFe.id_nota);
    auto* dadosImpressaoTags = tags->ParamByName(QStringLiteral("DADOS_IMPRESSAO"));
    // The three cases differ in what the tag query sees. In the generic pattern the blank is
    // joined to the observations, giving " |Observacao=..."; in the Birigui layout the null
    // reaches DADOSIMPRESSAO as it is.
    if (!semDados)
        dadosImpressaoTags->SetAsString(dadosImpressao);
    else if (birigui)
        dadosImpressaoTags->Clear();
    else
        dadosImpressaoTags->SetAsString(QStringLiteral(" "));
    tags->Open();
    adicionarCamposTX2(rNFe.NFe, tags);
    adicionarImpressoraTX2(rNFe.NFe);
    // The layouts order their blocks differently. The generic pattern has the e-mail lines inside
    // the RPS, before SALVARRPS; Birigui closes the RPS first, then lists invoices and services,
    // and ends with the e-mail lines.
    if (!birigui) {
        incluirEmailsTX2NFSe(rNFe);
        rNFe.NFe << QStringLiteral("SALVARRPS");
    } else {
        rNFe.NFe << QStringLiteral("SALVARRPS");
        TQuery* faturas = abrirRPS(Q_FaturaNFSe, rNFe.id_nota);
        const FecharRPS fechaFaturas{faturas};
        // Invoices are listed from two titles on. The number and due date of a single title are
        // already in the print data, which says only "Parcelado" for several.
        if (!faturas->IsEmpty() && faturas->FieldByName(QStringLiteral("CONT"))->AsInteger() > 1) {
            for (; !faturas->Eof(); faturas->Next())
                rNFe.NFe << QStringLiteral("INCLUIRFATURA")
                         << QStringLiteral("NumFatura=") + textoRPS(faturas, "NUMERO_TITULO")
                         << QStringLiteral("VencimentoFatura=") + textoRPS(faturas, "DATA_VENCIMENTO")
                         << QStringLiteral("ValorFatura=") + textoRPS(faturas, "VALOR")
                         << QStringLiteral("SALVARFATURA");
        }
        TQuery* itens = abrirRPS(Q_ItensNFSeBirigui, rNFe.id_nota);
        const FecharRPS fechaItens{itens};
        for (; !itens->Eof(); itens->Next()) {
            rNFe.NFe << QStringLiteral("INCLUIRSERVICO");
            adicionarCamposTX2(rNFe.NFe, itens);
            rNFe.NFe << QStringLiteral("SALVARSERVICO");
        }
        incluirEmailsTX2NFSe(rNFe);
    }
    // Stored last, when the text is complete. An exception in an earlier step skips this, so no
    // partial text replaces the stored one.
    gravarTX2NFe(rNFe.NFe, rNFe.id_nota);
}

// The stored text is a copy for the user: a failure to keep it never stops the send.
void TMontadorTX2NFSe::gravarArquivoTX2(const QStringList& tx2, double id_nota_fiscal) {
    try {
        // TMontadorTX2NFe::montarTX2NFe stores its text through this same update, so a change here
        // affects both kinds of note.
        auto g = NovaConsulta({QStringLiteral("update KEVRA_NFE.NOTA_FISCAL set ARQUIVO_TX2 = :ARQUIVO_TX2"),
                               QStringLiteral(" where ID_NOTA_FISCAL = :id_nota_fiscal")});
        g->ParamByName(QStringLiteral("ARQUIVO_TX2"))->SetAsMemo(textoTX2(tx2));
        g->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(id_nota_fiscal);
        g->ExecSQL();
    } catch (const EAbort&) {
        // An abort still reaches the caller. This handler has to stay ahead of the next one:
        // EAbort is itself an Exception and would otherwise be swallowed with the storage
        // failures.
        throw;
    } catch (const Exception&) {
    }
}
