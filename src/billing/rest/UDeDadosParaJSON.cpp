/*
 * Holds fixed tables that tie dataset columns and JSON field names to value types. Two builders
 * turn literal rows into lists: porColuna for the titles, whose rows hold a column and a field
 * name, and porCampo for the beneficiary, account and agreement, whose rows hold only a type under
 * the field name. Each list is a function-local static handed out by const reference, so callers
 * share one instance and iterate it in the order written here.
 */
#include "billing/rest/UDeDadosParaJSON.h"

namespace DeDadosParaJSON {

namespace {

using T = TJSONTipoCampo;

// Text entries keyed by the dataset column (empty when there is none).
TListaMapeamento porColuna(std::initializer_list<std::pair<const char*, const char*>> linhas) {
    // A list rather than a map keeps the row order and lets keys repeat, which the titles need
    // because 26 of their rows have an empty column.
    TListaMapeamento lista;
    for (const auto& [coluna, chave] : linhas) {
        const QString c = QString::fromLatin1(coluna);
        // The column is stored twice, as the entry's key and inside its row. The type starts as
        // text, and a row that needs another must be changed afterwards, as ListaTitulos does.
        lista.append({c, TDeDadosParaJSON(c, QString::fromLatin1(chave), T::tpString)});
    }
    return lista;
}

// Entries keyed by the platform's field name, with empty column and key texts.
TListaMapeamento porCampo(std::initializer_list<std::pair<const char*, T>> campos) {
    TListaMapeamento lista;
    // Here the JSON name is only in chave, so NomeColunaAPI of these entries returns an empty
    // text.
    for (const auto& [campo, tipo] : campos)
        lista.append({QString::fromLatin1(campo), TDeDadosParaJSON(QString(), QString(), tipo)});
    return lista;
}

}  // namespace

const TListaMapeamento& ListaTitulos() {
    // The lambda allows single rows to be adjusted before the list becomes const; the language
    // runs it once even if several threads arrive together.
    static const TListaMapeamento lista = [] {
        TListaMapeamento l = porColuna({
            {"LOCAL_PAGAMENTO", "TituloLocalPagamento"},
            {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero"},
            {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV"},
            {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero"},
            {"CODIGO_BANCO", "CedenteContaCodigoBanco"},
            {"CNPJ_CLIENTE", "SacadoCPFCNPJ"},
            {"EMAIL_FINANCEIRO", "SacadoEmail"},
            {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero"},
            {"BAIRRO", "SacadoEnderecoBairro"},
            {"CEP", "SacadoEnderecoCep"},
            {"CIDADE", "SacadoEnderecoCidade"},
            {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento"},
            {"ENDERECO", "SacadoEnderecoLogradouro"},
            {"SacadoEnderecoPais", "SacadoEnderecoPais"},
            {"UF", "SacadoEnderecoUf"},
            {"NOME_CLIENTE", "SacadoNome"},
            {"SacadoTelefone", "SacadoTelefone"},
            {"SacadoCelular", "SacadoCelular"},
            {"DATA_EMISSAO", "TituloDataEmissao"},
            {"DATA_VENCIMENTO", "TituloDataVencimento"},
            {"NUMERO_TITULO_BANCO", "TituloNossoNumero"},
            {"NUMERO_TITULO", "TituloNumeroDocumento"},
            {"VALOR", "TituloValor"},
            {"ACEITE_COBRANCA", "TituloAceite"},
            {"TituloDocEspecie", "TituloDocEspecie"},
            {"", "TituloCodDesconto"},
            {"DATA_DESCONTO", "TituloDataDesconto"},
            {"DESCONTO", "TituloValorDescontoTaxa"},
            {"", "TituloCodDesconto2"},
            {"", "TituloDataDesconto2"},
            {"", "TituloValorDescontoTaxa2"},
            {"", "TituloCodigoJuros"},
            {"", "TituloDataJuros"},
            {"", "TituloValorJuros"},
            {"TituloCodigoMulta", "TituloCodigoMulta"},
            {"TituloDataMulta", "TituloDataMulta"},
            {"MULTA", "TituloValorMultaTaxa"},
            {"CODIGO_PROTESTO", "titulocodprotesto"},
            {"DIAS_PROTESTO", "TituloPrazoProtesto"},
            {"", "TituloCodBaixaDevolucao"},
            {"", "TituloPrazoBaixa"},
            {"", "TituloSacadorAvalista"},
            {"", "TituloSacadorAvalistaEndereco"},
            {"", "TituloSacadorAvalistaCidade"},
            {"", "TituloSacadorAvalistaCEP"},
            {"", "TituloSacadorAvalistaUF"},
            {"", "TituloInscricaoSacadorAvalista"},
            {"", "TituloEmissaoBoleto"},
            {"", "TituloCategoria"},
            {"", "TituloPostagemBoleto"},
            {"", "TituloCodEmissaoBloqueto"},
            {"", "TituloOutrosAcrescimos"},
            {"", "TituloInformacoesAdicionais"},
            {"", "TituloInstrucoes"},
            {"", "TituloParcela"},
            {"", "TituloVariacaoCarteira"},
            {"", "TituloCodigoReferencia"},
            {"", "TituloTipoCobranca"},
            {"hibrido", "hibrido"},
        });
        // Positions count from 0 in the rows above: 22 is VALOR with TituloValor, and 58 is the
        // last row, hibrido. Inserting, removing or moving a row before them would give these
        // types to other fields without a compile error, so the indices must change along with the
        // rows. DESCONTO and MULTA stay text.
        l[22].dados.SetTipoDoCampoJSON(T::tpMoney);
        l[58].dados.SetTipoDoCampoJSON(T::tpBoolean);
        return l;
    }();
    return lista;
}

const TListaMapeamento& ListaTipoImpressao() {
    static const TListaMapeamento lista = [] {
        TListaMapeamento l;
        // Neither builder fits this row: porColuna makes only text entries, and porCampo leaves
        // the column and JSON name empty, while both names and an integer type are needed.
        l.append({QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"),
                  TDeDadosParaJSON(QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"), QStringLiteral("TipoImpressao"),
                                   T::tpInteger)});
        return l;
    }();
    return lista;
}

const TListaMapeamento& ListaCedente() {
    // The type is spelled out even though all eleven rows are text, as porCampo has no default.
    static const TListaMapeamento lista = porCampo({
        {"CedenteRazaoSocial", T::tpString},
        {"CedenteNomeFantasia", T::tpString},
        {"CedenteCPFCNPJ", T::tpString},
        {"CedenteEnderecoLogradouro", T::tpString},
        {"CedenteEnderecoNumero", T::tpString},
        {"CedenteEnderecoComplemento", T::tpString},
        {"CedenteEnderecoBairro", T::tpString},
        {"CedenteEnderecoCEP", T::tpString},
        {"CedenteEnderecoCidadeIBGE", T::tpString},
        {"CedenteTelefone", T::tpString},
        {"CedenteEmail", T::tpString},
    });
    return lista;
}

const TListaMapeamento& ListaConta() {
    // Bank, branch and account numbers are text, so a value such as "0012" can keep its leading
    // zeros; only the last two rows, both flags, are boolean.
    static const TListaMapeamento lista = porCampo({
        {"ContaCodigoBanco", T::tpString},
        {"ContaAgencia", T::tpString},
        {"ContaAgenciaDV", T::tpString},
        {"ContaNumero", T::tpString},
        {"ContaNumeroDV", T::tpString},
        {"ContaTipo", T::tpString},
        {"ContaCodigoBeneficiario", T::tpString},
        {"ContaCodigoEmpresa", T::tpString},
        {"ContaValidacaoAtiva", T::tpBoolean},
        {"ContaImpressaoAtualizada", T::tpBoolean},
    });
    return lista;
}

const TListaMapeamento& ListaConvenio() {
    // Three rows are boolean and one, ConvenioDensidaDeRemessa, is an integer.
    // ConvenioNumeroRemessa is text despite its name, so a type must be read from the row, not
    // inferred from the key.
    static const TListaMapeamento lista = porCampo({
        {"ConvenioNumero", T::tpString},
        {"ConvenioDescricao", T::tpString},
        {"ConvenioCarteira", T::tpString},
        {"ConvenioEspecie", T::tpString},
        {"ConvenioPadraoCNAB", T::tpString},
        {"ConvenioReiniciarDiariamente", T::tpBoolean},
        {"ConvenioNumeroRemessa", T::tpString},
        {"ConvenioUtilizaVan", T::tpBoolean},
        {"Conta", T::tpString},
        {"ConvenioDensidaDeRemessa", T::tpInteger},
        {"ConvenioApiId", T::tpString},
        {"ConvenioApiKey", T::tpString},
        {"ConvenioApiSecret", T::tpString},
        {"ConvenioEstacao", T::tpString},
        {"ConvenioNossoNumeroBanco", T::tpBoolean},
    });
    return lista;
}

}  // namespace DeDadosParaJSON
