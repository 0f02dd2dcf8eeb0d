/*
 * Compares the settings that shape a bank slip with a stored snapshot and records what changed.
 * validarHomologacaoBoleto is the entry point: it finds the species and account of the title,
 * loads their homologation row into HomologacaoAtual and joins the current settings into one text
 * separated by '|'. While the pair is not homologated, that text is scrambled and saved as the new
 * reference; afterwards it is compared part by part with the saved one, and differences become
 * rows in the divergence table. The helpers take their keys from HomologacaoAtual, so it must be
 * filled before they run. It is cleared at the end, and ultimoPar keeps the keys for
 * existeDivergenciaHomologacao.
 */
#include "billing/forms/U_ValidacaoHomologacaoBoleto.h"

#include "billing/forms/U_EdocImpressaoBoleto.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/TApplication.h"
#include "shared/U_KEVRA.h"

// Working state of the check in progress. The functions that delete, save and insert read their
// keys here instead of taking them as parameters, so calling them outside a check would use the
// cleared values.
THomologacaoBoleto HomologacaoAtual;

namespace {

// The title row's columns of parts 1 to 41 and 45, 46, 54 to 58.
const char* const kColunasTitulo1a41[] = {"NUMERO_DOCUMENTO_BOLETO",
                                          "IMPRESSAO_VENCIMENTO_FAT",
                                          "COMPLEMENTO_CEDENTE",
                                          "VALOR_MINIMO_BOLETO",
                                          "NAO_EMITE_BOLETO_FATURAMENTO",
                                          "TAXA_ADICIONAL",
                                          "PERCENTUAL_MORA_DIARIA",
                                          "LOCAL_PAGAMENTO",
                                          "CARTEIRA",
                                          "CARTEIRA_IMPRESSAO",
                                          "ESPECIE_BOLETO",
                                          "NOME_CEDENTE",
                                          "IMPRIME_ENDERECO_CEDENTE",
                                          "ENDERECO_CEDENTE",
                                          "IMPRIME_SACADOR_AVALISTA",
                                          "USO_BANCO_COBRANCA",
                                          "IMPRIME_DIGITO_VERIFICADOR",
                                          "NOSSO_NUMERO_REGRA_PADRAO",
                                          "ACEITE_COBRANCA",
                                          "CODIGO_CEDENTE_FORMATADO",
                                          "CODIGO_CEDENTE",
                                          "DIGITO_CEDENTE",
                                          "CODIGO_EMPRESA_BANCO",
                                          "IDENTIFICACAO_EMPRESA_COBRANCA",
                                          "SEQ_CONTA_CORRENTE_DEFAULT",
                                          "CONTA_CORRENTE_DEFAULT",
                                          "DIGITO_CONTA_CORRENTE_DEFAULT",
                                          "TIPO_CONTA",
                                          "MULTA",
                                          "TIPO_IDENTIFICADOR_BOLETO",
                                          "COBRANCA_REGISTRADA",
                                          "TIPO_COBRANCA_CARTEIRA",
                                          "CIP",
                                          "BOLETO_RESPONSABILIDADE",
                                          "DIAS_PROTESTO",
                                          "CODIGO_CONVENIO_PAGAMENTO",
                                          "LINHA_DIGITAVEL_RECIB_PAGADOR",
                                          "OPERACAO_DAYCOVAL",
                                          "CODIGO_CEDENTE_DAYCOVAL",
                                          "DIGITO_CEDENTE_DAYCOVAL",
                                          "NOME_BENEFICIARIO"};
// Parts 54 to 58, the number range settings. They close the snapshot, in the same order as the
// last five labels.
const char* const kColunasTitulo54a58[] = {"NOSSO_NUMERO_INI", "NOSSO_NUMERO_FIM", "PREFIXO_BOLETO",
                                           "QUANTIDADE_RESTA_MSG", "FLAG_MENSAGEM"};

// Gives an empty text for a null or empty dataset and for a column it does not have. The part
// therefore keeps its place in the snapshot, and the parts after it do not shift against their
// labels.
QString valor(TDataSet* d, const char* coluna) {
    if (!d || d->IsEmpty())
        return QString();
    TField* f = d->FindField(QString::fromLatin1(coluna));
    return f ? f->AsString() : QString();
}

// Line breaks are removed before splitting, so two texts that differ only in their breaks count as
// equal. An empty text gives an empty list rather than a list with one empty part.
QStringList partes(const QString& texto) {
    QString t = texto;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t.isEmpty() ? QStringList() : QuebraTexto(t, QStringLiteral("|"));
}

}  // namespace

// One label per snapshot part, where index i names part i + 1; the order must follow
// montarChaveHomologacaoBoleto exactly. The label "Conta Correspondente" occurs twice, for part 45
// (the account's sequential) and part 51 (from the agency data), so the label alone does not tell
// these two apart in the divergence rows. The list is built on the first call and then shared.
const QStringList& RotulosHomologacaoBoleto() {
    static const QStringList rotulos = {QStringLiteral("Número Documento"),
                                        QStringLiteral("Impressão Vencimento"),
                                        QStringLiteral("Complemento Cedente"),
                                        QStringLiteral("Valor Mínimo Boleto"),
                                        QStringLiteral("Não Imprimir/Enviar Boleto no Faturamento"),
                                        QStringLiteral("Taxa Adicional"),
                                        QStringLiteral("Mora Diária"),
                                        QStringLiteral("Local Pagamento"),
                                        QStringLiteral("Carteira"),
                                        QStringLiteral("Carteira Boleto"),
                                        QStringLiteral("Espécie Boleto"),
                                        QStringLiteral("Nome Cedente"),
                                        QStringLiteral("Imprime Endereço Cedente"),
                                        QStringLiteral("Endereço Cedente"),
                                        QStringLiteral("Imprime Sacador Avalista"),
                                        QStringLiteral("Uso Banco"),
                                        QStringLiteral("Imprime Dígito Verificador"),
                                        QStringLiteral("Seguir Regra Padrão para o Nosso Número"),
                                        QStringLiteral("Aceite"),
                                        QStringLiteral("Código Cedente Formatado"),
                                        QStringLiteral("Código Cedente"),
                                        QStringLiteral("Dígito Cedente"),
                                        QStringLiteral("Código Empresa Banco"),
                                        QStringLiteral("Identificação Empresa"),
                                        QStringLiteral("Sequencial Conta Corrente Default"),
                                        QStringLiteral("Conta Corrente Default"),
                                        QStringLiteral("Dígito Conta Corrente Default"),
                                        QStringLiteral("Tipo Conta"),
                                        QStringLiteral("Multa"),
                                        QStringLiteral("Tipo Identificador Boleto"),
                                        QStringLiteral("Cobrança Registrada"),
                                        QStringLiteral("Tipo Cobrança"),
                                        QStringLiteral("CIP"),
                                        QStringLiteral("Responsabilidade Boleto"),
                                        QStringLiteral("Dias Protesto"),
                                        QStringLiteral("Convênio Pagamento"),
                                        QStringLiteral("Imprime Linha Digitável no Recibo do Pagador"),
                                        QStringLiteral("Operação DAYCOVAL"),
                                        QStringLiteral("Código Cedente DAYCOVAL"),
                                        QStringLiteral("Dígito Cedente DAYCOVAL"),
                                        QStringLiteral("Nome Beneficiário"),
                                        QStringLiteral("Imprime Comprovante Entrega"),
                                        QStringLiteral("Observação"),
                                        QStringLiteral("Posto Agência"),
                                        QStringLiteral("Conta Correspondente"),
                                        QStringLiteral("Banco Correspondente"),
                                        QStringLiteral("Agencia Default"),
                                        QStringLiteral("Dígito Agência Default"),
                                        QStringLiteral("Agência Correspondente"),
                                        QStringLiteral("Dígito Agência Correspondente"),
                                        QStringLiteral("Conta Correspondente"),
                                        QStringLiteral("Dígito Conta Correspondente"),
                                        QStringLiteral("Desconto Abatimento Boleto"),
                                        QStringLiteral("Início Faixa"),
                                        QStringLiteral("Fim Faixa"),
                                        QStringLiteral("Prefixo/Código Convenio"),
                                        QStringLiteral("Quantidade para Aviso"),
                                        QStringLiteral("Exibir Aviso de Término da Faixa")};
    return rotulos;
}

// Assigns a fresh object, so each field returns to its default, including fields added to the type
// later.
void limparHomologacaoBoleto() {
    HomologacaoAtual = THomologacaoBoleto();
}

// Uses the three keys in HomologacaoAtual, which must already hold the current title. It runs
// before the comparison, so rows of an earlier check of the same title do not mix with the new
// ones.
void excluirDivergenciasHomologacao() {
    // Only the rows of the pair and title being checked: two users checking at once keep theirs.
    auto q =
        NovaConsulta({QStringLiteral("DELETE FROM KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"
                                     " WHERE SEQUENCIAL_CONTA_CORRENTE = :CONTA AND ID_ESPECIE_COBRANCA = :ESPECIE"
                                     " AND SEQUENCIAL_TITULO_RECEBER = :TITULO")});
    q->ParamByName(QStringLiteral("CONTA"))->SetAsFloat(HomologacaoAtual.sequencial_conta_corrente);
    q->ParamByName(QStringLiteral("ESPECIE"))->SetAsFloat(HomologacaoAtual.Id_especie_cobranca);
    q->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(HomologacaoAtual.Sequencial_titulo_receber);
    q->ExecSQL();
}

namespace {
// Copy of the last checked keys. HomologacaoAtual is already cleared when validarHomologacaoBoleto
// returns, so a later question about its result needs its own copy.
THomologacaoBoleto ultimoPar;
}

// Tells whether the last check left divergence rows. Meant to be called after
// validarHomologacaoBoleto, since it looks in the table with the keys kept in ultimoPar.
bool existeDivergenciaHomologacao() {
    auto q =
        NovaConsulta({QStringLiteral("SELECT 1 FROM KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"
                                     " WHERE SEQUENCIAL_CONTA_CORRENTE = :CONTA AND ID_ESPECIE_COBRANCA = :ESPECIE"
                                     " AND SEQUENCIAL_TITULO_RECEBER = :TITULO")});
    q->ParamByName(QStringLiteral("CONTA"))->SetAsFloat(ultimoPar.sequencial_conta_corrente);
    q->ParamByName(QStringLiteral("ESPECIE"))->SetAsFloat(ultimoPar.Id_especie_cobranca);
    q->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(ultimoPar.Sequencial_titulo_receber);
    q->Open();
    return !q->IsEmpty();
}

// Loads the homologation row of a species and account. Without a row it returns a default object,
// which the caller recognises by an id of 0. The title is not part of this row, so the caller has
// to set it.
THomologacaoBoleto carregarHomologacaoBoleto(double IdEspecieCobranca, double SequencialContaCorrente) {
    // The global is emptied first, so if the query throws, no data from an earlier pair remains in
    // it. The row itself is read into a local object and returned.
    limparHomologacaoBoleto();
    THomologacaoBoleto h;
    auto q = NovaConsulta({QStringLiteral(
        "SELECT ID_HOMOLOGACAO_BOLETO, HOMOLOGADO, CHAVE_BOLETO, DATA_CHAVE_BOLETO, USUARIO_CHAVE_BOLETO,"
        " VERSAO_CHAVE_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE FROM KEVRA_FIN.HOMOLOGACAO_BOLETO"
        " WHERE ID_ESPECIE_COBRANCA = :ESPECIE AND SEQUENCIAL_CONTA_CORRENTE = :CONTA")});
    q->ParamByName(QStringLiteral("ESPECIE"))->SetAsFloat(IdEspecieCobranca);
    q->ParamByName(QStringLiteral("CONTA"))->SetAsFloat(SequencialContaCorrente);
    q->Open();
    if (q->IsEmpty())
        return h;
    h.Id_homologacao_boleto = q->FieldByName(QStringLiteral("ID_HOMOLOGACAO_BOLETO"))->AsFloat();
    h.Homologado = q->FieldByName(QStringLiteral("HOMOLOGADO"))->AsString();
    h.Chave_boleto = q->FieldByName(QStringLiteral("CHAVE_BOLETO"))->AsString();
    h.Data_chave_boleto = q->FieldByName(QStringLiteral("DATA_CHAVE_BOLETO"))->AsString();
    h.Usuario_chave_boleto = q->FieldByName(QStringLiteral("USUARIO_CHAVE_BOLETO"))->AsString();
    h.Versao_chave_boleto = q->FieldByName(QStringLiteral("VERSAO_CHAVE_BOLETO"))->AsString();
    h.Id_especie_cobranca = q->FieldByName(QStringLiteral("ID_ESPECIE_COBRANCA"))->AsFloat();
    h.sequencial_conta_corrente = q->FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))->AsFloat();
    return h;
}

// Builds the snapshot by position: 41 title columns, then parts 42 to 46, the agency data, the
// discount and five range columns. DadosAgencia is a single text that must already hold six parts
// with five '|' between them, for parts 47 to 52: 46 + 6 + 1 + 5 = 58. With fewer or more, the
// later parts would fall under the wrong labels.
QString montarChaveHomologacaoBoleto(TDataSet* Titulo, TDataSet* ParametrosFinanceiro, TDataSet* ParametrosVenda,
                                     const QString& Observacao, const QString& PostoAgencia,
                                     const QString& DadosAgencia) {
    QStringList v;
    for (const char* c : kColunasTitulo1a41)
        v << valor(Titulo, c);
    v << valor(ParametrosFinanceiro, "IMPRIME_COMPROVANTE_ENTREGA") << Observacao << PostoAgencia
      << valor(Titulo, "SEQ_CONTA_CORRESPONDENTE") << valor(Titulo, "BANCO_CORRESPONDENTE") << DadosAgencia
      << valor(ParametrosVenda, "DESCONTO_ABATIMENTO_BOLETO");
    for (const char* c : kColunasTitulo54a58)
        v << valor(Titulo, c);
    // Empty values still get their separator: "A", an empty text and "C" become "A||C". Changing
    // the order or number of parts makes keys already saved under version 1 no longer comparable.
    return v.join(QLatin1Char('|'));
}

// Saves the scrambled snapshot as the reference and adds a history row. HomologacaoAtual must hold
// the id, the version and the three keys.
void gravarChaveHomologacaoBoleto(const QString& ChaveEmbaralhada) {
    // Time and user are read once, so the updated row and its history row carry the same values.
    const TDateTime agora = DataHoraServidor();
    const QString usuario = UsuarioBanco();
    bool ok = false;
    // The version is kept as text in memory but written as a number; text that is not a number is
    // written as 1.
    const int versao = HomologacaoAtual.Versao_chave_boleto.toInt(&ok);
    // A null HOMOLOGADO becomes 0 and another value stays as it is, so saving a key does not
    // homologate the pair.
    auto q = NovaConsulta({QStringLiteral(
        "UPDATE KEVRA_FIN.HOMOLOGACAO_BOLETO SET CHAVE_BOLETO = :CHAVE,"
        " HOMOLOGADO = CASE WHEN HOMOLOGADO IS NULL THEN 0 ELSE HOMOLOGADO END, DATA_CHAVE_BOLETO = :DATA,"
        " USUARIO_CHAVE_BOLETO = :USUARIO, VERSAO_CHAVE_BOLETO = :VERSAO WHERE ID_HOMOLOGACAO_BOLETO = :ID")});
    q->ParamByName(QStringLiteral("CHAVE"))->SetAsString(ChaveEmbaralhada);
    q->ParamByName(QStringLiteral("DATA"))->SetAsDateTime(agora);
    q->ParamByName(QStringLiteral("USUARIO"))->SetAsString(usuario);
    q->ParamByName(QStringLiteral("VERSAO"))->SetAsInteger(ok ? versao : 1);
    q->ParamByName(QStringLiteral("ID"))->SetAsFloat(HomologacaoAtual.Id_homologacao_boleto);
    q->ExecSQL();
    auto h = NovaConsulta({QStringLiteral(
        "INSERT INTO KEVRA_FIN.HISTORICO_HOMOLOGACAO (ID_HISTORICO_HOMOLOGACAO, SEQUENCIAL_CONTA_CORRENTE,"
        " ID_ESPECIE_COBRANCA, TIPO, SEQUENCIAL_TITULO_RECEBER, USUARIO, DATA) VALUES"
        " (KEVRA_FIN.SQ_HISTORICO_HOMOLOGACAO.NEXTVAL, :CONTA, :ESPECIE, 'B', :TITULO, :USUARIO, :DATA)")});
    h->ParamByName(QStringLiteral("CONTA"))->SetAsFloat(HomologacaoAtual.sequencial_conta_corrente);
    h->ParamByName(QStringLiteral("ESPECIE"))->SetAsFloat(HomologacaoAtual.Id_especie_cobranca);
    h->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(HomologacaoAtual.Sequencial_titulo_receber);
    h->ParamByName(QStringLiteral("USUARIO"))->SetAsString(usuario);
    h->ParamByName(QStringLiteral("DATA"))->SetAsDateTime(agora);
    h->ExecSQL();
}

// Adds one row per changed setting, under the keys in HomologacaoAtual. The report later selects
// by these same three keys and sorts by the label given in Campo.
void inserirDivergenciaHomologacao(const QString& Campo, const QString& ValorAntigo, const QString& ValorNovo) {
    auto q = NovaConsulta({QStringLiteral(
        "INSERT INTO KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA,"
        " SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO) VALUES"
        " (:CONTA, :ESPECIE, :TITULO, :CAMPO, :ANTIGO, :NOVO)")});
    q->ParamByName(QStringLiteral("CONTA"))->SetAsFloat(HomologacaoAtual.sequencial_conta_corrente);
    q->ParamByName(QStringLiteral("ESPECIE"))->SetAsFloat(HomologacaoAtual.Id_especie_cobranca);
    q->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(HomologacaoAtual.Sequencial_titulo_receber);
    q->ParamByName(QStringLiteral("CAMPO"))->SetAsString(Campo);
    q->ParamByName(QStringLiteral("ANTIGO"))->SetAsString(ValorAntigo);
    q->ParamByName(QStringLiteral("NOVO"))->SetAsString(ValorNovo);
    q->ExecSQL();
}

void registrarDivergenciasBoleto(const QStringList& Antigas, const QStringList& Novas) {
    // With different part counts the positions no longer match, so comparing them would blame the
    // wrong settings. One row with both counts is written instead and the user is told. The counts
    // are stored less one: 58 entries are written as 57, and an empty list as -1.
    if (Antigas.size() != Novas.size()) {
        inserirDivergenciaHomologacao(QStringLiteral("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE"),
                                      QString::number(Antigas.size() - 1), QString::number(Novas.size() - 1));
        Application->MessageBox(
            QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!"),
            QStringLiteral(".:: Erro ::."), MB_OK | MB_ICONWARNING);
        return;
    }
    const QStringList& rotulos = RotulosHomologacaoBoleto();
    // There are 58 labels, so the loop stops there even if a value containing '|' makes the lists
    // longer. Checking Novas alone is enough for shorter lists, because the sizes are equal at
    // this point.
    for (int i = 0; i < 58 && i < Novas.size(); ++i)
        if (Antigas[i] != Novas[i])
            inserirDivergenciaHomologacao(rotulos[i], Antigas[i], Novas[i]);
}

void compararChaveHomologacaoBoleto(const QString& Snapshot) {
    // Mode "D" reverses the "E" used when the key was saved, so the stored text can be compared
    // with the plain snapshot. An empty key is not passed on and stays empty.
    const QString guardada = HomologacaoAtual.Chave_boleto.isEmpty()
                                 ? QString()
                                 : EmbaralhaTexto(QStringLiteral("D"), HomologacaoAtual.Chave_boleto, QString());
    // Only version 1 keys are compared, as that is the layout montarChaveHomologacaoBoleto writes;
    // for another version no divergence is recorded.
    if (HomologacaoAtual.Versao_chave_boleto == QLatin1String("1"))
        registrarDivergenciasBoleto(partes(guardada), partes(Snapshot));
}

// Runs the whole check for the title the form's slip query is on. The form's other queries and
// texts must be filled already, because the snapshot reads them too.
void validarHomologacaoBoleto(TF_eDocImpressaoBoleto* Form) {
    TQuery* Q = Form->Q_Impressao_Boleto_Laser;
    // The destructor clears HomologacaoAtual on each way out, the early returns and exceptions
    // included, so one title's state does not leak into the next check.
    struct Limpa {
        ~Limpa() { limparHomologacaoBoleto(); }
    } limpa;
    if (Q->IsEmpty())
        return;
    const TField* correspondente = Q->FieldByName(QStringLiteral("SEQ_CONTA_CORRESPONDENTE"));
    // A corresponding account takes precedence over the default one: the homologation looked up is
    // that of the account in SEQ_CONTA_CORRESPONDENTE when it is filled.
    const double conta = correspondente->IsNull()
                             ? Q->FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))->AsFloat()
                             : correspondente->AsFloat();
    const double especie = Q->FieldByName(QStringLiteral("ID_ESPECIE_COBRANCA"))->AsFloat();
    HomologacaoAtual = carregarHomologacaoBoleto(especie, conta);
    // The title does not come with the loaded row. Species and account are set again because the
    // object holds only defaults when no row was found, and the deletion below needs the three
    // keys.
    HomologacaoAtual.Sequencial_titulo_receber = Q->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat();
    HomologacaoAtual.Id_especie_cobranca = especie;
    HomologacaoAtual.sequencial_conta_corrente = conta;
    // Copied before the early return below, so existeDivergenciaHomologacao also works for a pair
    // without a homologation row.
    ultimoPar = HomologacaoAtual;
    // Done before the id is tested, so old divergences disappear even when the pair has no
    // homologation row and nothing is compared.
    excluirDivergenciasHomologacao();
    if (HomologacaoAtual.Id_homologacao_boleto == 0)
        return;
    // A missing version or "0" is treated as version 1. This must come before the snapshot, which
    // is built only for "1", and before the save, which writes the version back.
    if (HomologacaoAtual.Versao_chave_boleto.isEmpty() || HomologacaoAtual.Versao_chave_boleto == QLatin1String("0"))
        HomologacaoAtual.Versao_chave_boleto = QStringLiteral("1");
    QString snapshot;
    if (HomologacaoAtual.Versao_chave_boleto == QLatin1String("1"))
        snapshot =
            montarChaveHomologacaoBoleto(Q, Form->Q_ParametrosFinanceiro, Form->Q_Parametros, Form->V_ObservacaoBoleto,
                                         Form->V_PostoAgencia, Form->V_DadosAgenciaBoleto);
    // A version 1 snapshot contains at least its separators, so it is empty only when another
    // version skipped the building above.
    const QString embaralhada =
        snapshot.isEmpty() ? QString() : EmbaralhaTexto(QStringLiteral("E"), snapshot, QString());
    const QString homologado = VarToStr(HomologacaoAtual.Homologado);
    // While the flag is empty or 0, each slip replaces the reference and shows the notice, so the
    // last slip before homologation defines what later ones are compared with. After that the
    // stored key is left alone and only read.
    if (homologado.isEmpty() || homologado == QLatin1String("0")) {
        gravarChaveHomologacaoBoleto(embaralhada);
        Application->MessageBox(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"),
                                QStringLiteral(".:: Advertência ::."), MB_OK | MB_ICONWARNING);
    } else {
        compararChaveHomologacaoBoleto(snapshot);
    }
}
