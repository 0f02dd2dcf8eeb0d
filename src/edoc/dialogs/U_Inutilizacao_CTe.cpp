/*
 * Lets the user void a range of CT-e numbers for a company and an issuing carrier through the
 * document manager, and keeps the accepted request in KEVRA_FIS.CTE_INUTILIZACAO. The base form
 * runs the entry: its button handler checks the fields, then calls the overrides here for the
 * issuer check, the HTTP request, the reply and the insert. The steps share idEntidadeEmit_, the
 * carrier that signs the request and filters the history, and idEntrada_, the row id drawn before
 * the entry is sent. Both are renewed when the form is shown and after each recorded range.
 */
#include "edoc/dialogs/U_Inutilizacao_CTe.h"

#include <memory>

#include <QUrl>

#include "framework/C_PesquisaGlobal5.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/net/TIdHTTP.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/KeyCodes.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/U_KEVRA.h"

TF_Inutilizacao_CTe* F_Inutilizacao_CTe = nullptr;

namespace {

// The carriers that may issue CT-e.
const char* const kTransportadoras =
    "select E.CODIGO_ENTIDADE \"Emitente\", E.NOME \"Razão Social\", E.ID_ENTIDADE"
    "  from KEVRA_VEN.ENTIDADE E"
    "  join KEVRA_VEN.TRANSPORTADORA T on T.ID_ENTIDADE = E.ID_ENTIDADE"
    " where T.GERAR_CONHECIMENTO_TRANSPORTE = 1";

}  // namespace

// The base constructor has already built the fields, the grid and the HTTP client, so this one
// only hides what a CT-e does not use and adds the company and carrier row. The name and the
// caption set by the base are replaced here.
TF_Inutilizacao_CTe::TF_Inutilizacao_CTe(TComponent* AOwner) : TF_Inutilizacao_eDoc(AOwner) {
    Name = QStringLiteral("F_Inutilizacao_CTe");
    F_Inutilizacao_CTe = this;
    setCaption(QStringLiteral("Inutilização CTe"));
    // The form is 50 pixels taller than the base one because the company and carrier row takes the
    // band where the grid used to start. The grid is moved down to 142 below and keeps its height
    // of 320, so it ends at 462 of 470.
    setClientSize(720, 470);
    // No operation: a CT-e is always issued.
    cbOperacao->setVisible(false);
    if (auto* rotulo = FindComponent(QStringLiteral("lblOperacao")))
        static_cast<TLabel*>(rotulo)->setVisible(false);
    if (TcxGridDBColumn* operacao = cxGrid1DBTableView1->ColumnByFieldName(QStringLiteral("INDICADOR_OPERACAO")))
        operacao->setVisible(false);

    framework::rotulo(this, this, QStringLiteral("lblEmpresa"), QStringLiteral("Empresa"), 8, 92, 350, 16);
    // Only companies listed in EMPRESAS_PERMITIDAS are offered. The label starts with the code
    // padded to two digits, so ordering by the second column puts company 2 before company 10,
    // which the bare number as text would not.
    Q_Empresa = NovaConsulta(
        this, QStringLiteral("Q_Empresa"),
        {QStringLiteral("select CODIGO_EMPRESA, '(' || TO_CHAR(CODIGO_EMPRESA, '09') || ') ' || RAZAO_SOCIAL "
                        "RAZAO_SOCIAL"),
         QStringLiteral("  from KEVRA_FIS.EMPRESA"),
         QStringLiteral(" where CODIGO_EMPRESA in (select P.CODIGO_EMPRESA from KEVRA.EMPRESAS_PERMITIDAS P)"),
         QStringLiteral(" order by 2")});
    DS_Empresa = framework::fonte(this, QStringLiteral("DS_Empresa"), Q_Empresa);
    cmbEmpresa = new TDBLookupComboBox(this, this);
    cmbEmpresa->Name = QStringLiteral("cmbEmpresa");
    cmbEmpresa->setListSource(DS_Empresa);
    cmbEmpresa->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    cmbEmpresa->setListField(QStringLiteral("RAZAO_SOCIAL"));
    cmbEmpresa->setBounds(8, 110, 350, 22);
    cmbEmpresa->OnChange = [this](TObject* s) { cmbEmpresaChange(s); };

    framework::rotulo(this, this, QStringLiteral("lblEmitente"), QStringLiteral("Emitente"), 370, 92, 100, 16);
    edEmitente = new TEdit(this, this);
    edEmitente->Name = QStringLiteral("edEmitente");
    edEmitente->setBounds(370, 110, 90, 21);
    edEmitente->setAlignment(taRightJustify);
    // Leaving the field is what turns a typed code into a carrier id; until then idEntidadeEmit_
    // still holds the earlier carrier.
    edEmitente->OnExit = [this](TObject*) { resolverEmitente(); };
    edEmitente->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
        if (key == VK_F3) {
            // Zeroing the key marks F3 as handled, so nothing else acts on it after the search
            // closes.
            key = 0;
            pesquisarEmitente();
        }
    };
    btnPesquisaEmitente =
        framework::botao(this, this, QStringLiteral("btnPesquisaEmitente"), QStringLiteral("..."), 462, 110, 22, 21);
    btnPesquisaEmitente->OnClick = [this](TObject*) { pesquisarEmitente(); };
    lblNomeEmitente = framework::rotulo(this, this, QStringLiteral("lblNomeEmitente"), QString(), 490, 113, 222, 16);
    cxGrid1->setBounds(8, 142, 704, 320);
}

TF_Inutilizacao_CTe::~TF_Inutilizacao_CTe() {
    if (F_Inutilizacao_CTe == this)
        F_Inutilizacao_CTe = nullptr;
}

// The order matters. The company list is opened before its key is set, and the base FormShow calls
// the abrirHistorico of this class, which on a first show has no issuer and gives an empty grid.
// novaEntrada clears the issuer, so it has to run before definirEmitentePadrao fills it in.
void TF_Inutilizacao_CTe::FormShow(TObject* Sender) {
    Q_Empresa->Close();
    Q_Empresa->Open();
    cmbEmpresa->setKeyValue(EmpresaAtual());
    TF_Inutilizacao_eDoc::FormShow(Sender);
    novaEntrada();
    definirEmitentePadrao();
}

// Draws the id of the next row ahead of time, so idEntrada() can give it before anything is saved.
// The id stays the same through refused or failed attempts and changes only on the next call. The
// issuer goes back to null, the value validarEntradaAdicional refuses, until a default or a typed
// code sets it.
void TF_Inutilizacao_CTe::novaEntrada() {
    idEntrada_ = ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_CTE_INUTILIZACAO"));
    idEntidadeEmit_ = QVariant();
}

void TF_Inutilizacao_CTe::cmbEmpresaChange(TObject*) {
    codigoEmpresa_ = cmbEmpresa->KeyValue().toInt();
    abrirHistorico();
    definirEmitentePadrao();
}

// Looks for a carrier whose tax number equals the company's, comparing both through
// KEVRA.SO_NUMERO. The result also sets semEmitentePadrao_, which gravarEntrada reads later to
// decide whether the row carries the company code.
void TF_Inutilizacao_CTe::definirEmitentePadrao() {
    codigoEmpresa_ = cmbEmpresa->KeyValue().toInt();
    // kTransportadoras is used here as an inline view, so the default can only be a carrier
    // allowed to issue CT-e. With several matches min() picks the lowest id, and the same query
    // gives the same carrier each time.
    auto q = NovaConsulta(
        {QStringLiteral("select min(E.ID_ENTIDADE) ID_ENTIDADE from (%1) X").arg(QLatin1String(kTransportadoras)),
         QStringLiteral("  join KEVRA_VEN.ENTIDADE E on E.ID_ENTIDADE = X.ID_ENTIDADE"),
         QStringLiteral("  join KEVRA_FIS.EMPRESA F on F.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
         QStringLiteral(" where KEVRA.SO_NUMERO(E.CPF_CNPJ) = KEVRA.SO_NUMERO(F.CGC)")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(codigoEmpresa_);
    q->Open();
    TField* id = q->FieldByName(QStringLiteral("ID_ENTIDADE"));
    // An aggregate without grouping returns one row even when nothing matches, so a missing
    // carrier shows up as a null value and not as an empty result.
    semEmitentePadrao_ = id->IsNull();
    if (semEmitentePadrao_)
        return;
    idEntidadeEmit_ = id->AsFloat();
    // Text that is blank or not a number converts to 0 and is replaced by the default carrier's
    // code. A code already in the field is kept, and resolverEmitente below then overwrites the
    // default id with that carrier's.
    if (edEmitente->Text().trimmed().toLongLong() == 0) {
        auto codigo = NovaConsulta(
            {QStringLiteral("select CODIGO_ENTIDADE from KEVRA_VEN.ENTIDADE where ID_ENTIDADE = :ID_ENTIDADE")});
        codigo->ParamByName(QStringLiteral("ID_ENTIDADE"))->SetAsFloat(idEntidadeEmit_.toDouble());
        codigo->Open();
        edEmitente->setText(codigo->Fields().at(0)->AsString());
    }
    resolverEmitente();
}

// Returns the entity id for a code, or a null QVariant with the name emptied when no carrier that
// may issue CT-e has it. The extra condition is appended as "and ...", so kTransportadoras has to
// go on ending inside its where clause, and its second column has to stay the name. The nome
// pointer is written on both paths and must not be null.
QVariant TF_Inutilizacao_CTe::entidadePorCodigo(qint64 codigo, QString* nome) const {
    auto q = NovaConsulta({QLatin1String(kTransportadoras), QStringLiteral(" and E.CODIGO_ENTIDADE = :CODIGO")});
    q->ParamByName(QStringLiteral("CODIGO"))->SetAsFloat(static_cast<double>(codigo));
    q->Open();
    if (q->IsEmpty()) {
        nome->clear();
        return {};
    }
    *nome = q->Fields().at(1)->AsString();
    return q->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsFloat();
}

// Turns the code in the field into the issuer id, the name beside it and the matching history. An
// unknown code stores a null id, which empties the label and the grid and makes the entry be
// refused later. With no code there is nothing to look up and the method returns at once.
void TF_Inutilizacao_CTe::resolverEmitente() {
    const qint64 codigo = edEmitente->Text().trimmed().toLongLong();
    if (codigo == 0)
        return;
    QString nome;
    idEntidadeEmit_ = entidadePorCodigo(codigo, &nome);
    lblNomeEmitente->setCaption(nome);
    abrirHistorico();
}

// The search gives back an entity id while the field holds an entity code, so the choice is
// translated by a second query before it is written. If nothing was chosen the text stays as it
// was, and resolverEmitente runs in both cases so that id, name and history follow the field.
void TF_Inutilizacao_CTe::pesquisarEmitente() {
    edEmitente->setFocus();
    TF_PesquisaGlobal5* dialogo = PesquisaGlobal5();
    const QVariant escolhido = dialogo->Open(QLatin1String(kTransportadoras) + QStringLiteral(" order by E.NOME"), 3, 2,
                                             3, pgWordSearch, QString());
    if (!escolhido.isNull() && escolhido.toDouble() != 0) {
        auto q = NovaConsulta(
            {QStringLiteral("select CODIGO_ENTIDADE from KEVRA_VEN.ENTIDADE where ID_ENTIDADE = :ID_ENTIDADE")});
        q->ParamByName(QStringLiteral("ID_ENTIDADE"))->SetAsFloat(escolhido.toDouble());
        q->Open();
        if (!q->IsEmpty())
            edEmitente->setText(q->Fields().at(0)->AsString());
    }
    resolverEmitente();
}

// Replaces the base query, which filters by company, with one that filters by issuer, because rows
// may be stored without a company code. The base FormShow reaches this override too, so it has to
// work while no issuer is set.
void TF_Inutilizacao_CTe::abrirHistorico() {
    Q_Inutilizacao->Close();
    Q_Inutilizacao->SQL = {
        QStringLiteral("select i.ID_CTE_INUTILIZACAO, i.SERIE, i.NUMERO_INICIAL, i.NUMERO_FINAL, i.DATA_CRIACAO,"),
        QStringLiteral("       i.USUARIO_CRIACAO, substr(i.MOTIVO, 1, 250) MOTIVO_FORMATADO, i.CODIGO_EMPRESA,"),
        QStringLiteral("       i.NUMERO_PROTOCOLO, i.ID_ENTIDADE_EMIT"),
        QStringLiteral("  from KEVRA_FIS.CTE_INUTILIZACAO i"),
        QStringLiteral(" where i.ID_ENTIDADE_EMIT = :ID_ENTIDADE_EMIT and i.NUMERO_PROTOCOLO is not null"),
        QStringLiteral(" order by i.DATA_CRIACAO desc, i.ID_CTE_INUTILIZACAO desc")};
    // Comparing a column with a null parameter is never true in SQL, so without an issuer the
    // query still opens but returns no rows.
    if (idEntidadeEmit_.isNull())
        Q_Inutilizacao->ParamByName(QStringLiteral("ID_ENTIDADE_EMIT"))->SetValue(QVariant());
    else
        Q_Inutilizacao->ParamByName(QStringLiteral("ID_ENTIDADE_EMIT"))->SetAsFloat(idEntidadeEmit_.toDouble());
    Q_Inutilizacao->Open();
}

// Called by inutiliza of the base after the blank-field checks and before the range and reason
// checks. Abort raises EAbort, which B_GravaClick swallows, so the user sees just this message.
void TF_Inutilizacao_CTe::validarEntradaAdicional() {
    if (idEntidadeEmit_.isNull()) {
        MessageDlg(QStringLiteral("O Emitente deve ser preenchido!"), mtError, mbOK);
        Abort();
    }
}

void TF_Inutilizacao_CTe::executarInutilizacao(const QString& numeroInicial, const QString& numeroFinal,
                                               int codigoEmpresa, const QString& serie, const QString& motivo) {
    // The company chosen in the combo wins over the argument, which is used only when the combo
    // has no key. The result is stored because ligarEntrada later writes codigoEmpresa_ into the
    // row.
    codigoEmpresa_ = cmbEmpresa->KeyValue().isNull() ? codigoEmpresa : cmbEmpresa->KeyValue().toInt();
    try {
        // The connection settings come from the company's parameters, but the CNPJ is that of the
        // carrier, who is the issuer of the CT-e. The issuer id is read without a null test here,
        // because validarEntradaAdicional has already refused an entry without one.
        auto q = NovaConsulta(
            {QStringLiteral("select to_number(to_char(SYSDATE, 'YY')) ANO, p.EDOC_USUARIO, p.EDOC_HOST, p.EDOC_PORTA,"),
             QStringLiteral("       p.EDOC_GRUPO, p.EDOC_SENHA, NVL(p.MENSAGEIRO, 'N') MENSAGEIRO,"),
             QStringLiteral("       KEVRA.SO_NUMERO(t.CPF_CNPJ) CNPJ"), QStringLiteral("  from KEVRA_NFE.PARAMETROS p"),
             QStringLiteral("  join KEVRA_FIS.EMPRESA e on e.CODIGO_EMPRESA = p.CODIGO_EMPRESA"),
             QStringLiteral("  join KEVRA_VEN.ENTIDADE t on t.ID_ENTIDADE = :ID_ENTIDADE_EMIT"),
             QStringLiteral(" where p.CODIGO_EMPRESA = :CODIGO_EMPRESA")});
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(codigoEmpresa_);
        q->ParamByName(QStringLiteral("ID_ENTIDADE_EMIT"))->SetAsFloat(idEntidadeEmit_.toDouble());
        q->Open();
        if (q->IsEmpty()) {
            MessageDlg(QStringLiteral("Parâmetros não cadastrados para empresa ") + QString::number(codigoEmpresa_) +
                           QStringLiteral("! Por Favor verifique!"),
                       mtError, mbOK);
            return;
        }
        const auto valor = [&](const char* nome) {
            return q->FieldByName(QString::fromLatin1(nome))->AsString().trimmed();
        };
        // Only companies marked "M" go on to the HTTP request; a null mark was read as "N" and is
        // refused with the others. The typed fields are left as they are.
        if (valor("MENSAGEIRO").toUpper() != QLatin1String("M")) {
            MessageDlg(QStringLiteral("A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para "
                                      "ambientes de produção o serviço de Inutilização de CT-e será desativado "
                                      "pela SEFAZ conforme Norma Técnica 2023.001"),
                       mtError, mbOK);
            return;
        }
        const QString cnpj = valor("CNPJ");
        IdHTTP1->Request.CustomHeaders = {QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + cnpj +
                                          QStringLiteral("&grupo=") + valor("EDOC_GRUPO") +
                                          QStringLiteral("&usuario=") + valor("EDOC_USUARIO") +
                                          QStringLiteral("&senha=") + valor("EDOC_SENHA") + QLatin1Char(';')};
        ServerURL = QStringLiteral("http://") + valor("EDOC_HOST") + QLatin1Char(':') + valor("EDOC_PORTA");
        IdHTTP1->Request.ContentType = QStringLiteral("application/x-www-form-urlencoded");

        const QList<QPair<QString, QString>> campos{
            {QStringLiteral("Ano"), valor("ANO")},  {QStringLiteral("cnpj"), cnpj},
            {QStringLiteral("Serie"), serie},       {QStringLiteral("CTIni"), numeroInicial},
            {QStringLiteral("CTFin"), numeroFinal}, {QStringLiteral("Justificativa"), motivo}};
        QString arquivo;
        QStringList linhas;
        // Each filled field goes into the request twice: as a form field of its own and as a
        // "name=value" line, ended by CR LF, inside the text of "arquivo". Empty values are left
        // out of both.
        for (const auto& [nome, v] : campos) {
            if (v.isEmpty())
                continue;
            linhas << nome + QLatin1Char('=') + v;
            arquivo += nome + QLatin1Char('=') + v + QStringLiteral("\r\n");
        }
        linhas << QStringLiteral("arquivo=") + QString::fromLatin1(QUrl::toPercentEncoding(arquivo));
        // Each field is encoded once more as a form field: "arquivo" travels encoded twice.
        QStringList formulario;
        // For the line "Serie=1" the first pass gives "Serie%3D1%0D%0A" inside "arquivo", and this
        // one turns it into "Serie%253D1%250D%250A". The split is at the first "=", so an equals
        // sign inside the reason stays part of its value.
        for (const QString& linha : linhas) {
            const int igual = linha.indexOf(QLatin1Char('='));
            formulario << QString::fromLatin1(QUrl::toPercentEncoding(linha.left(igual))) + QLatin1Char('=') +
                              QString::fromLatin1(QUrl::toPercentEncoding(linha.mid(igual + 1)));
        }
        const QString resposta = IdHTTP1->Post(ServerURL + QStringLiteral("/ManagerAPIWeb/cte/inutiliza"), formulario);
        // Throws unless the reply reports success, so the parsing and the insert that follow run
        // only for a range the service accepted.
        validaException(resposta);
        validaRetornoInutilizacao(resposta);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // Ends the failure here with a message, including the one raised when the insert fails
        // after an accepted request, so its protocol number reaches the user. EAbort is passed on
        // above without a second message.
        MessageDlg(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r") + e.Message, mtError, mbOK);
    }
}

// Splits the accepted reply into words, after turning its separators into blanks. For example
// "135|102|Faixa inutilizada" gives protocol "135" and message "Faixa inutilizada", with the
// status code 102 dropped.
void TF_Inutilizacao_CTe::validaRetornoInutilizacao(const QString& retorno) {
    QString texto = retorno.trimmed();
    texto.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    QStringList palavras = texto.split(QLatin1Char(' '));
    const QString numero = palavras.value(0);
    // The protocol and the status code after it; the rest is the message.
    const QString mensagem = palavras.mid(2).join(QLatin1Char(' ')).trimmed();
    // Protocol and message are stored before the insert, so they are kept even if it fails.
    setarProtocolo(numero);
    setarRetorno(mensagem);
    try {
        gravarEntrada(numero);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The service invalidated the range: the user needs its protocol to record it by hand.
        throw Exception(QStringLiteral("Problemas ao gravar a inutilizacao!\r") + e.Message +
                        QStringLiteral("\rProtocolo da inutilização: ") + numero);
    }
    MessageDlg(mensagem, mtInformation, mbOK);
    // The fields may be cleared only now, since gravarEntrada reads them. The history is reopened
    // before novaEntrada because it filters by the issuer that novaEntrada sets back to null.
    limparEntrada();
    abrirHistorico();
    novaEntrada();
}

// Inserts under the id that novaEntrada drew earlier, and returns that same id. The creation date
// and user are taken from the database through SYSDATE and USER.
double TF_Inutilizacao_CTe::gravarEntrada(const QString& numero_protocolo) {
    auto q = NovaConsulta(
        {QStringLiteral("insert into KEVRA_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, "
                        "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                        "ID_ENTIDADE_EMIT)"),
         QStringLiteral("values (:ID, :SERIE, :NUMERO_INICIAL, :NUMERO_FINAL, SYSDATE, USER, :MOTIVO, "
                        ":CODIGO_EMPRESA, :NUMERO_PROTOCOLO, :ID_ENTIDADE_EMIT)")});
    // Has to run before the company is cleared below, because it binds CODIGO_EMPRESA along with
    // the other shared parameters and would put the code back.
    ligarEntrada(q.get(), idEntrada_, numero_protocolo);
    // A company without a carrier of its own: the carrier was chosen by hand and the row is kept
    // under the carrier only (the history reads by carrier).
    if (semEmitentePadrao_)
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->Clear();
    q->ParamByName(QStringLiteral("ID_ENTIDADE_EMIT"))->SetAsFloat(idEntidadeEmit_.toDouble());
    q->ExecSQL();
    return idEntrada_;
}
