/*
 * Runs small synchronous look-ups and checks against the Oracle session, with a few helpers for
 * datasets and edit controls. Most database functions take one path: NovaConsulta builds the
 * query, parameters are bound by name, and primeiroValor opens it and returns one field of the
 * first row, or a null variant when there is no row. The caller then settles what null means, such
 * as an empty text, 0 or a refusal. User and company often come from the session itself, so
 * another login can get another answer.
 */
#include "shared/U_KEVRA.h"

#include <memory>

#include <QMetaType>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TBlobField.h"
#include "platform/vcl/TDBComboBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TDBMemo.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TMemo.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Variants.h"

namespace {

// Opens the query, so parameters must be bound before the call. A missing row comes back as a null
// variant, which callers treat like a null field. Without a column name the first selected field
// is taken.
QVariant primeiroValor(TQuery& q, const QString& coluna = QString()) {
    q.Open();
    if (q.IsEmpty())
        return QVariant();
    return coluna.isEmpty() ? q.Field(0)->Value() : q.FieldByName(coluna)->Value();
}

}  // namespace

std::unique_ptr<TQuery> NovaConsulta(const QStringList& sql) {
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = QStringLiteral("Data_Base");
    q->SQL = sql;
    return q;
}

TQuery* NovaConsulta(TComponent* owner, const QString& name, const QStringList& sql) {
    auto* q = new TQuery(owner);
    q->Name = name;
    q->DatabaseName = QStringLiteral("Data_Base");
    q->SQL = sql;
    return q;
}

// SYSDATE is the clock of the database server, so the workstation's own clock plays no part.
TDateTime DataHoraServidor() {
    auto q = NovaConsulta({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    q->Open();
    return q->FieldByName(QStringLiteral("Data"))->AsDateTime();
}

QString UsuarioBanco() {
    auto q = NovaConsulta({QStringLiteral("select user \"USER\" from dual")});
    return VarToStr(primeiroValor(*q, QStringLiteral("USER")));
}

QVariant EmpresaAtual() {
    auto q = NovaConsulta({QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual")});
    const QVariant v = primeiroValor(*q, QStringLiteral("EMPRESA"));
    // Null passes through unconverted: toInt() would turn it into 0 and hide that no company is
    // set.
    return VarIsNull(v) ? v : QVariant(v.toInt());
}

QString NomeInstalacao() {
    auto q = NovaConsulta({QStringLiteral("select UPPER(min(name)) NAME from KEVRA.parameters")});
    return VarToStr(primeiroValor(*q, QStringLiteral("NAME")));
}

QString NomeEmpresa(double codigo_empresa) {
    // Zero and negative codes mean all companies and need no query; a positive code without a row
    // gives an empty name instead.
    if (codigo_empresa <= 0)
        return QStringLiteral("<Todas>");
    auto q = NovaConsulta({QStringLiteral("select UPPER(RAZAO_SOCIAL) RAZAO_SOCIAL from KEVRA_FIS.EMPRESA"),
                           QStringLiteral("where Codigo_Empresa = :codigo_empresa")});
    q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsFloat(codigo_empresa);
    return VarToStr(primeiroValor(*q));
}

QString RamoAtividadeEmpresa(double codigo_empresa) {
    auto q = NovaConsulta({QStringLiteral("select RAMO_ATIVIDADE from KEVRA_FIS.EMPRESA"),
                           QStringLiteral("where CODIGO_EMPRESA = :codigo_empresa")});
    q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsFloat(codigo_empresa);
    return VarToStr(primeiroValor(*q));
}

QPixmap* LogotipoEmpresa() {
    try {
        auto q = NovaConsulta({QStringLiteral("select LOGOTIPO from KEVRA_FIS.EMPRESA"),
                               QStringLiteral("where CODIGO_EMPRESA = KEVRA.PKG_KEVRA.GET_EMPRESA")});
        const QVariant v = primeiroValor(*q);
        if (VarIsNull(v))
            return nullptr;
        // The smart pointer frees the picture if Qt cannot decode the bytes; release() hands it
        // over only after a successful load.
        auto picture = std::make_unique<QPixmap>();
        if (!picture->loadFromData(v.toByteArray()))
            return nullptr;
        return picture.release();
    } catch (...) {
        return nullptr;
    }
}

int EntidadeAtiva(double id_entidade) {
    auto q = NovaConsulta({QStringLiteral("select ativa from kevra_ven.entidade where id_entidade = :id_entidade")});
    q->ParamByName(QStringLiteral("id_entidade"))->SetAsFloat(id_entidade);
    const QVariant v = primeiroValor(*q);
    // A missing entity and a null flag both count as 0, just like a stored 0.
    return VarIsNull(v) ? 0 : v.toInt();
}

bool CNPJValido(const QString& cnpj) {
    auto q = NovaConsulta({QStringLiteral("select /*PRG#4370*/ kevra_mat.cnpj(:cnpj) \"valido\" from dual")});
    q->ParamByName(QStringLiteral("cnpj"))->SetAsString(cnpj);
    const QString valido = VarToStr(primeiroValor(*q, QStringLiteral("valido")));
    // Only the answer "N" rejects a number; the all-nines one is refused whatever the database
    // answers.
    return valido != QLatin1String("N") && cnpj != QLatin1String("99.999.999/9999-99");
}

QString TraduzMensagemBanco(const QString& Mensagem) {
    auto q = NovaConsulta({QStringLiteral("select kevra.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual")});
    q->ParamByName(QStringLiteral("mensagem"))->SetAsString(Mensagem);
    const QString texto = VarToStr(primeiroValor(*q, QStringLiteral("mensagem")));
    // Trim serves only the test: a blank translation falls back to the original message, a real
    // one keeps its spaces.
    return Trim(texto).isEmpty() ? Mensagem : texto;
}

void VerificaPermissaoCTe() {
    // Two cases differ here: an employee whose flag is unset gets 1 from nvl and is allowed, while
    // a user without an employee row yields null below and is refused.
    auto q = NovaConsulta({QStringLiteral("select nvl(cte_permitir_faturar, 1) cte_permitir_faturar"),
                           QStringLiteral("from kevra_rh.funcionario where username = TRIM(User)")});
    const QVariant v = primeiroValor(*q);
    if (VarIsNull(v) || v.toInt() == 0) {
        MessageDlg(QStringLiteral("O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário aba "
                                  "\"Permissões\" sub-aba \"CTe\". Por Favor Verifique!"),
                   mtWarning, mbOK);
        // Abort raises the silent exception of the VCL, so the caller's remaining steps are
        // skipped; a normal return means permission.
        Abort();
    }
}

bool PermissaoTela(const QString&, const QString&) {
    return true;
}

void LeParametrosSessao(QString& Parametros) {
    auto q =
        NovaConsulta({QStringLiteral("select * from kevra.kevra_session where name like '*BDE*%' order by n_value")});
    q->Open();
    QStringList linhas;
    for (; !q->Eof(); q->Next()) {
        // A row named "*BDE*USER NAME" with C_VALUE "X" becomes the line "USER NAME=X".
        QString nome = q->FieldByName(QStringLiteral("NAME"))->AsString();
        nome.remove(QStringLiteral("*BDE*"));
        linhas << nome + QLatin1Char('=') + q->FieldByName(QStringLiteral("C_VALUE"))->AsString();
    }
    // The same query object carries the delete, so its cursor is closed first. Rows go only after
    // all were read, and a second call finds none unless they were written again.
    q->Close();
    Parametros = linhas.join(QLatin1Char('\n'));
    q->SQL = QStringList{QStringLiteral("delete kevra.kevra_session where name like '*BDE*%'")};
    q->ExecSQL();
}

QVariant BuscaValor(const QString& Tabela, const QString& Campo, const QString& Chave, const QString& Criterio,
                    const QVariant& Valor) {
    // With Criterio "A = 1 OR B = 2" and Chave "ID" the condition reads WHERE ID = :1 AND (A = 1
    // OR B = 2). Without the parentheses the OR would let in rows of other keys.
    QStringList sql{QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM ") + Tabela + QStringLiteral(" WHERE ") +
                    Chave + QStringLiteral(" = :1")};
    if (!Criterio.isEmpty())
        sql << QStringLiteral("AND (") + Criterio + QLatin1Char(')');
    auto q = NovaConsulta(sql);
    // Bound by position, as the key's marker comes first in the text. The value travels as text,
    // so a numeric key column relies on the database's conversion.
    q->Params().Items(0)->SetAsString(VarToStr(Valor));
    return primeiroValor(*q);
}

QVariant BuscaConfiguracao(const QString& Coluna) {
    // Coluna is both the select text and the name of the field read back, so it must be a plain
    // column name.
    auto q = NovaConsulta({QStringLiteral("SELECT ") + Coluna + QStringLiteral(" FROM KEVRA.CONFIG_KEVRA")});
    return primeiroValor(*q, Coluna);
}

double ProximoSequencial(const QString& NomeSequence) {
    const QString nome = Trim(NomeSequence);
    try {
        // NEXTVAL uses up a number at each call and a rollback does not return it, so gaps in the
        // numbering are normal.
        auto q = NovaConsulta({QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL")});
        q->Open();
        return q->FieldByName(QStringLiteral("SEQUENCIAL"))->AsFloat();
    } catch (...) {
        throw Exception(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    }
}

// Both results are computed before the condition is looked at: Iif(x != 0, a / x, 0) would still
// divide by zero. Such cases need the ?: operator.
QVariant Iif(const QVariant& Condicao, const QVariant& Verdadeiro, const QVariant& Falso) {
    return Condicao.toBool() ? Verdadeiro : Falso;
}

void LimpaClausulaIn(int Chave) {
    // InsereClausulaIn only adds rows, so a key must be cleared before a new list is written, or
    // the old values stay in it.
    auto q = NovaConsulta({QStringLiteral("DELETE KEVRA.CLAUSULA_IN WHERE CHAVE = :Chave")});
    q->ParamByName(QStringLiteral("Chave"))->SetAsInteger(Chave);
    q->ExecSQL();
}

void InsereClausulaIn(int Chave, const QVariant& Valor) {
    // The variant's type picks which of three value columns is filled. Null and unlisted types,
    // such as bool or a byte array, stay at Nenhuma and are refused before any SQL runs.
    enum class Coluna { Numero, Data, Caracter, Nenhuma } coluna = Coluna::Nenhuma;
    if (!VarIsNull(Valor)) {
        switch (Valor.metaType().id()) {
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double:
        case QMetaType::UChar:
        case QMetaType::SChar: coluna = Coluna::Numero; break;
        case QMetaType::QDate:
        case QMetaType::QDateTime: coluna = Coluna::Data; break;
        case QMetaType::QString: coluna = Coluna::Caracter; break;
        default: break;
        }
    }
    if (coluna == Coluna::Nenhuma)
        throw Exception(QStringLiteral("Tipo de dado inválido!"));
    // The fragment also closes the column list: for the number 42 the statement begins INSERT INTO
    // KEVRA.CLAUSULA_IN ( CHAVE , NUMERO ).
    const QString linha = coluna == Coluna::Numero ? QStringLiteral("NUMERO ) ")
                          : coluna == Coluna::Data ? QStringLiteral("DATA )")
                                                   : QStringLiteral("CARACTER ) ");
    auto q = NovaConsulta({QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN ( CHAVE , "), linha,
                           QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q->ParamByName(QStringLiteral("CHAVE"))->SetAsInteger(Chave);
    TParam* dados = q->ParamByName(QStringLiteral("DADOS"));
    // The value travels with its own type: a number or date sent as text would depend on the
    // session's formats to come back as the same number or date.
    if (coluna == Coluna::Numero)
        dados->SetAsFloat(Valor.toDouble());
    else if (coluna == Coluna::Data)
        dados->SetAsDateTime(Valor.metaType().id() == QMetaType::QDate ? QDateToDateTime(Valor.toDate())
                                                                       : QDateTimeToDateTime(Valor.toDateTime()));
    else
        dados->SetAsString(Valor.toString());
    q->ExecSQL();
}

// The test depends on the dataset's state. Outside edit and insert only a blob flagged as modified
// can give true.
bool RegistroAlterado(TQuery* Query) {
    if (!Query || !Query->Active() || Query->IsEmpty())
        return false;
    for (TField* campo : Query->Fields()) {
        if (campo->IsBlob()) {
            if (auto* blob = dynamic_cast<TBlobField*>(campo); blob && blob->Modified())
                return true;
        } else if (Query->State() == dsEdit) {
            // Compared as text, so null and an empty text count as equal and swapping them is no
            // change.
            if (VarToStr(campo->NewValue()) != VarToStr(campo->OldValue()))
                return true;
        } else if (Query->State() == dsInsert) {
            // A new record has no old values to compare with, so one filled field is enough, a
            // default included.
            if (!campo->IsNull())
                return true;
        }
    }
    return false;
}

void FechaConsultas(TComponent* Form) {
    if (!Form)
        return;
    // Visits only the components the form itself lists; the queries are closed but stay in place
    // for reopening.
    for (TComponent* c : Form->Components())
        if (auto* q = dynamic_cast<TQuery*>(c); q && q->Active())
            q->Close();
}

void HabilitaCampo(TControl* Campo, bool Habilita) {
    static const QStringList kClasses{QStringLiteral("TEdit"),
                                      QStringLiteral("TDBEdit"),
                                      QStringLiteral("TMemo"),
                                      QStringLiteral("TDBMemo"),
                                      QStringLiteral("TcxDateEdit"),
                                      QStringLiteral("TcxDBDateEdit"),
                                      QStringLiteral("TDBLookupComboBox"),
                                      QStringLiteral("TDBDateEdit"),
                                      QStringLiteral("TcxDBCalcEdit"),
                                      QStringLiteral("TDBComboBox"),
                                      QStringLiteral("TcxDBMemo")};
    // Matching is by exact class name, so a descendant class is left untouched unless its own name
    // joins the list.
    if (!Campo || !kClasses.contains(Campo->ClassName()))
        return;
    const QString classe = Campo->ClassName();
    const bool memoSimples = classe == QLatin1String("TMemo") || classe == QLatin1String("TDBMemo");
    const bool cxMemo = classe == QLatin1String("TcxDBMemo");

    auto somenteLeitura = [Campo](bool ro) {
        if (auto* c = dynamic_cast<TDBLookupComboBox*>(Campo))
            c->ReadOnly = ro;
        else if (auto* c = dynamic_cast<TDBComboBox*>(Campo))
            c->setReadOnly(ro);
        else if (auto* c = dynamic_cast<TDBMemo*>(Campo))
            c->setReadOnly(ro);
        else if (auto* c = dynamic_cast<TDBEdit*>(Campo))
            c->setReadOnly(ro);
        else if (auto* c = dynamic_cast<TMemo*>(Campo))
            c->setReadOnly(ro);
        else if (auto* c = dynamic_cast<TEdit*>(Campo))
            c->setReadOnly(ro);
    };
    // Without tab stop a control still takes the focus from a click, as in the VCL.
    auto paradaTab = [Campo](bool on) { Campo->widget()->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); };

    if (Habilita) {
        if (!cxMemo)
            Campo->widget()->setEnabled(true);
        somenteLeitura(false);
        if (!cxMemo)
            paradaTab(true);
        Campo->setColor(clWhite);
    } else {
        // Blocking never disables the widget: read-only, the menu colour and the focus policy do
        // the work, so it still takes a click.
        somenteLeitura(true);
        Campo->setColor(clMenu);
        // A blocked TMemo or TDBMemo stays reachable with Tab, so long text can be scrolled by
        // keyboard; the other classes lose their tab stop.
        paradaTab(memoSimples);
    }
}

// The API name may be a fragment, while the resource name must match whole, both regardless of
// case: "bol" finds an API named "API Boletos". An API without url counts as not configured.
bool IntegracaoConfigurada(const QString& NomeApi, const QString& NomeRecurso) {
    // INSTR, not LIKE: a name is matched as typed, "%" and "_" included.
    auto q = NovaConsulta({QStringLiteral("select 1 from kevra_mat.integracao_api a, kevra_mat.integracao_recurso r"),
                           QStringLiteral("where instr(upper(a.nome), upper(:nomeApi)) > 0"),
                           QStringLiteral("and a.url is not null"),
                           QStringLiteral("and r.id_integracao_api = a.id_integracao_api"),
                           QStringLiteral("and upper(r.nome_recurso) = upper(:NomeRecurso)")});
    q->ParamByName(QStringLiteral("nomeApi"))->SetAsString(NomeApi);
    q->ParamByName(QStringLiteral("NomeRecurso"))->SetAsString(NomeRecurso);
    q->Open();
    return !q->IsEmpty();
}

bool VerificaHomologacaoBoleto(const QString& Conta, bool Avisa, double SequencialContaCorrente,
                               double IdEspecieCobranca) {
    auto q = NovaConsulta({QStringLiteral("select versao_patch, nvl(homologado,0) homologado, chave_boleto"),
                           QStringLiteral("from kevra_fin.homologacao_boleto"),
                           QStringLiteral("where id_especie_cobranca = :id_especie_cobranca"),
                           QStringLiteral("and sequencial_conta_corrente = :sequencial_conta_corrente")});
    q->ParamByName(QStringLiteral("id_especie_cobranca"))->SetAsFloat(IdEspecieCobranca);
    q->ParamByName(QStringLiteral("sequencial_conta_corrente"))->SetAsFloat(SequencialContaCorrente);
    q->Open();
    if (!q->IsEmpty())
        return true;
    // Conta appears only in this warning; the look-up goes by SequencialContaCorrente and
    // IdEspecieCobranca. Avisa controls the message, not the result.
    if (Avisa) {
        QString texto =
            QStringLiteral("ATENÇÃO: Não está homologada a impressão de boleto para a conta ") + Conta +
            QStringLiteral(", espécie de cobrança ") + FormatFloat(QStringLiteral("00000"), IdEspecieCobranca) +
            QStringLiteral(" #VERSAO_SISTEMA") +
            QStringLiteral(" e não será possível a emissão do boleto, por favor, contacte o administrador do sistema!");
        texto = SubstituiTexto(texto, QStringLiteral("#VERSAO_SISTEMA"), QString());
        Application->MessageBox(texto, QStringLiteral(".:: Advertência ::."), MB_ICONWARNING | MB_OK);
    }
    return false;
}
