/*
 * Voids a range of document numbers and records the protocol of each accepted request, serving as
 * a working form for NF-e and NFS-e and as the base for other document kinds. Control runs from
 * B_GravaClick to inutiliza, which checks the entry, and on to executarInutilizacao, which sends
 * it either to the native centre registered through IInutilizacaoNFe or to the document manager
 * over HTTP. An accepted reply is written by gravarEntrada, and then the history is reloaded and
 * the fields are cleared. Derived forms change single steps through the virtual methods, while
 * tipo_ and codigoEmpresa_ steer the queries and the route.
 */
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"

#include <QUrl>

#include "edoc/dialogs/IInutilizacaoNFe.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/net/TIdHTTP.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/InstallationSettings.h"
#include "shared/U_KEVRA.h"

TF_Inutilizacao_eDoc* F_Inutilizacao_eDoc = nullptr;

namespace {

// The one centre that can take requests, or null when none is registered. The pointer is not
// owned, so a centre has to withdraw itself with retirar before it is destroyed.
IInutilizacaoNFe* centroRegistrado = nullptr;

}  // namespace

// May return null, and the caller has to test for it.
IInutilizacaoNFe* IInutilizacaoNFe::centroAberto() {
    return centroRegistrado;
}

// There is a single slot, so a later registration replaces the earlier one.
void IInutilizacaoNFe::registrar(IInutilizacaoNFe* centro) {
    centroRegistrado = centro;
}

// Clears the slot only if it still holds this centre. If A registers, then B, and A closes
// afterwards, B stays registered.
void IInutilizacaoNFe::retirar(IInutilizacaoNFe* centro) {
    if (centroRegistrado == centro)
        centroRegistrado = nullptr;
}

// Builds the whole form in code. The query gets no SQL here; abrirHistorico supplies it, so a
// derived form can show another table in the same grid.
TF_Inutilizacao_eDoc::TF_Inutilizacao_eDoc(TComponent* AOwner) : TF_DetailGrid5(AOwner) {
    Name = QStringLiteral("F_Inutilizacao_eDoc");
    F_Inutilizacao_eDoc = this;
    setCaption(QStringLiteral("Inutilização"));
    setClientSize(720, 420);
    // Rows come only from a range that was accepted, so the form offers no way to start a blank
    // record, and the save button is relabelled as the action that sends the request.
    B_Novo->setVisible(false);
    Novo1->setEnabled(false);
    B_Grava->setCaption(QStringLiteral("&Inutilizar"));
    B_Grava->setHint(QStringLiteral("Inutiliza faixa de numeração"));

    // Creates an edit with its label 18 pixels above it. The label is named after the edit, so
    // "edSerie" gets "lbledSerie"; code that looks a label up by name has to use that form.
    const auto campo = [this](const char* nome, const char* titulo, int left, int width) {
        framework::rotulo(this, this, QStringLiteral("lbl") + QString::fromLatin1(nome), QString::fromUtf8(titulo),
                          left, 44, width, 16);
        auto* e = new TEdit(this, this);
        e->Name = QString::fromLatin1(nome);
        e->setBounds(left, 62, width, 21);
        return e;
    };
    edSerie = campo("edSerie", "Série", 8, 50);
    edFaixaInicial = campo("edFaixaInicial", "Faixa Inicial", 64, 90);
    edFaixaFinal = campo("edFaixaFinal", "Faixa Final", 160, 90);
    edMotivo = campo("edMotivo", "Motivo", 256, 300);
    // The reason is capped at 60 characters here, and inutiliza refuses fewer than 15, so 15 to 60
    // is the range that can be sent.
    edMotivo->setMaxLength(60);
    framework::rotulo(this, this, QStringLiteral("lblOperacao"), QStringLiteral("Operação"), 562, 44, 150, 16);
    cbOperacao = new TComboBox(this, this);
    cbOperacao->Name = QStringLiteral("cbOperacao");
    cbOperacao->setStyle(TComboBox::csDropDownList);
    // The position in this list is the value stored in INDICADOR_OPERACAO, so entry has to stay at
    // index 0 and exit at index 1. Exit is preselected.
    cbOperacao->setItems({QStringLiteral("0 - Entrada"), QStringLiteral("1 - Saída")});
    cbOperacao->setItemIndex(1);
    cbOperacao->setBounds(562, 62, 150, 21);
    // Changed with the mouse only.
    cbOperacao->OnKeyPress = [](TObject*, QChar& key) { key = QChar(); };
    cbOperacao->OnKeyDown = [](TObject*, Word& key, TShiftState) { key = 0; };
    FirstTabField = edSerie;

    Q_Inutilizacao = NovaConsulta(this, QStringLiteral("Q_Inutilizacao"));
    DS_Inutilizacao = new TDataSource(this);
    DS_Inutilizacao->Name = QStringLiteral("DS_Inutilizacao");
    DS_Inutilizacao->SetDataSet(Q_Inutilizacao);
    cxGrid1 = new TcxGrid(this, this);
    cxGrid1->Name = QStringLiteral("cxGrid1");
    cxGrid1->setBounds(8, 92, 704, 320);
    cxGrid1DBTableView1 = new TcxGridDBTableView(this);
    cxGrid1DBTableView1->Name = QStringLiteral("cxGrid1DBTableView1");
    cxGrid1DBTableView1->setDataSource(DS_Inutilizacao);
    // Each column is tied to the history query by its field name, so a derived form that replaces
    // the query has to return the same names, as with the MOTIVO_FORMATADO alias, or hide the
    // column it lacks.
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"SERIE", "Série", 40},
                   {"NUMERO_INICIAL", "Faixa Inicial", 80},
                   {"NUMERO_FINAL", "Faixa Final", 80},
                   {"MOTIVO_FORMATADO", "Motivo", 200},
                   {"DATA_CRIACAO", "Data", 110},
                   {"NUMERO_PROTOCOLO", "Protocolo", 110},
                   {"USUARIO_CRIACAO", "Usuário", 80},
                   {"INDICADOR_OPERACAO", "Operação", 60}};
    for (const auto& c : colunas) {
        TcxGridDBColumn* col =
            cxGrid1DBTableView1->CreateColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo));
        col->setWidth(c.largura);
        col->ReadOnly = true;
    }
    cxGrid1->setActiveView(cxGrid1DBTableView1);
    IdHTTP1 = new TIdHTTP(this);
    IdHTTP1->Name = QStringLiteral("IdHTTP1");
    // The document manager's time limit, as the centre's own client has it.
    IdHTTP1->ReadTimeout = InstallationSettings::managerTimeoutSeconds() * 1000;
    // Connecting gets the same limit as reading. The setting is in seconds and the client takes
    // milliseconds, so 30 becomes 30000.
    IdHTTP1->ConnectTimeout = IdHTTP1->ReadTimeout;
}

TF_Inutilizacao_eDoc::~TF_Inutilizacao_eDoc() {
    if (F_Inutilizacao_eDoc == this)
        F_Inutilizacao_eDoc = nullptr;
}

// Only 1 selects service invoices; any other value falls back to 0. Call it before the form is
// shown, because the history query depends on tipo_ and is not reopened here.
void TF_Inutilizacao_eDoc::setarTipoInutilizacao(int pnota_servico_eletronica) {
    tipo_ = pnota_servico_eletronica == 1 ? 1 : 0;
}

// The company is read before the history is opened because the query binds it. The call to
// abrirHistorico is virtual, so a derived form loads its own history from here.
void TF_Inutilizacao_eDoc::FormShow(TObject* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    codigoEmpresa_ = EmpresaAtual().toInt();
    abrirHistorico();
}

// Lists the company's recorded ranges that hold a protocol, newest first, with the id settling
// equal dates. The SQL is replaced while the query is closed, and the parameter is bound after
// that, since it belongs to the new text.
void TF_Inutilizacao_eDoc::abrirHistorico() {
    Q_Inutilizacao->Close();
    QStringList sql{
        QStringLiteral("select i.ID_INUTILIZACAO_NFE, i.SERIE, i.NUMERO_INICIAL, i.NUMERO_FINAL, i.DATA_CRIACAO,"),
        QStringLiteral("       i.USUARIO_CRIACAO, substr(i.MOTIVO, 1, 250) MOTIVO_FORMATADO, i.CODIGO_EMPRESA,"),
        QStringLiteral("       i.NUMERO_PROTOCOLO, i.INDICADOR_OPERACAO"),
        QStringLiteral("  from kevra_mat.inutilizacao_nfe i"),
        QStringLiteral(" where i.CODIGO_EMPRESA = :CODIGO_EMPRESA and i.NUMERO_PROTOCOLO is not null")};
    // NF-e and NFS-e ranges share this table, so for service invoices the list is narrowed to the
    // series set as SERIE_NFSE in the company's parameters.
    if (tipo_ == 1)
        sql << QStringLiteral(
            "   and i.SERIE = (select p.SERIE_NFSE from kevra_ven.parametros p where "
            "p.CODIGO_EMPRESA = i.CODIGO_EMPRESA)");
    sql << QStringLiteral(" order by i.DATA_CRIACAO desc, i.ID_INUTILIZACAO_NFE desc");
    Q_Inutilizacao->SQL = sql;
    Q_Inutilizacao->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(codigoEmpresa_);
    Q_Inutilizacao->Open();
}

// Asks for confirmation first, then swallows only EAbort, which means the user has already been
// told why the entry stopped. Any other exception goes on to the caller.
void TF_Inutilizacao_eDoc::B_GravaClick(TObject*) {
    if (Application->MessageBox(QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?"),
                                QStringLiteral("Confirmação"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    try {
        inutiliza();
    } catch (const EAbort&) {
    }
}

// Checks the entry step by step and sends it only if all checks pass. Each refusal shows its
// message and leaves through Abort, so a later check can rely on the earlier ones.
void TF_Inutilizacao_eDoc::inutiliza() {
    const QString inicial = edFaixaInicial->Text().trimmed();
    const QString final_ = edFaixaFinal->Text().trimmed();
    const QString serie = edSerie->Text().trimmed();
    const QString motivo = edMotivo->Text();
    const auto recusa = [](const QString& texto, TMsgDlgType tipo) {
        MessageDlg(texto, tipo, mbOK);
        Abort();
    };
    if (inicial.isEmpty())
        recusa(QStringLiteral("O Campo faixa inicial deve ser preenchido!"), mtError);
    if (final_.isEmpty())
        recusa(QStringLiteral("O Campo faixa final deve ser preenchido!"), mtError);
    if (serie.isEmpty())
        recusa(QStringLiteral("O Campo Série deve ser preenchido!"), mtError);
    // The hook for derived forms runs once series and range are known to be filled in, and it may
    // stop the entry with Abort.
    validarEntradaAdicional();
    // The limits are compared as numbers, because as text "9" would sort after "10". Equal limits
    // pass, which voids a single number.
    if (final_.toLongLong() < inicial.toLongLong())
        recusa(QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!"), mtWarning);
    // Blanks at either end do not count: 14 remaining characters are refused and 15 pass. The text
    // itself is sent and stored as typed.
    if (motivo.trimmed().size() < 15)
        recusa(QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"), mtError);
    // Zero means no company has been set yet, for instance when FormShow has not run, so the
    // current one is taken now.
    if (codigoEmpresa_ == 0)
        codigoEmpresa_ = EmpresaAtual().toInt();
    try {
        executarInutilizacao(inicial, final_, codigoEmpresa_, serie, motivo);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Problemas ao Inutilizar numeração!\r") + e.Message);
    }
}

// Reads the company's settings and picks one of two routes. The native centre answers with a
// structured result, while the document manager answers with text that validaException and
// validaRetornoInutilizacao take apart. Failures of either route end in the message at the bottom
// and are not passed on.
void TF_Inutilizacao_eDoc::executarInutilizacao(const QString& numeroInicial, const QString& numeroFinal,
                                                int codigoEmpresa, const QString& serie, const QString& motivo) {
    try {
        auto q = NovaConsulta(
            {QStringLiteral("select to_char(SYSDATE, 'YY') ANO, p.EDOC_USUARIO, p.EDOC_HOST, p.EDOC_PORTA,"),
             QStringLiteral("       p.EDOC_GRUPO, p.EDOC_SENHA, p.MENSAGEIRO, KEVRA.SO_NUMERO(e.CGC) CNPJ"),
             QStringLiteral("  from kevra_nfe.parametros p"),
             QStringLiteral("  join kevra_fis.empresa e on e.CODIGO_EMPRESA = p.CODIGO_EMPRESA"),
             QStringLiteral(" where p.CODIGO_EMPRESA = :CODIGO_EMPRESA")});
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(codigoEmpresa);
        q->Open();
        const auto valor = [&](const char* nome) {
            return q->IsEmpty() ? QString() : q->FieldByName(QString::fromLatin1(nome))->AsString().trimmed();
        };
        // Two digits, as the authority's request takes the year: 2009 is "09".
        const QString ano = QStringLiteral("%1").arg(valor("ANO").toInt() % 100, 2, 10, QLatin1Char('0'));
        const QString cnpj = valor("CNPJ");
        // Service invoices go through the manager whatever MENSAGEIRO says; for the rest only "M"
        // selects it, and a blank mark leads to the native centre.
        const bool manager = tipo_ == 1 || valor("MENSAGEIRO").toUpper() == QLatin1String("M");
        if (!manager) {
            // The centre is looked up at the moment of use, since it may have been opened or
            // closed while this form was up.
            IInutilizacaoNFe* centro = IInutilizacaoNFe::centroAberto();
            if (!centro)
                throw Exception(
                    QStringLiteral("A inutilização pela SEFAZ exige o Gerenciador e-Doc (central nativa) "
                                   "aberto para a empresa."));
            const TRetornoManager r =
                centro->InutilizarNFe(ano, cnpj, QStringLiteral("55"), serie, numeroInicial, numeroFinal, motivo);
            MessageDlg(r.codigoRetorno + QStringLiteral(" - ") + r.descricaoRetorno, mtInformation, mbOK);
            // The reply is shown whatever its code, but only 102 goes on to be recorded. With any
            // other code nothing is stored and the fields stay filled for another try.
            if (r.codigoRetorno != QLatin1String("102"))
                return;
            setarProtocolo(r.protocolo);
            setarRetorno(r.descricaoRetorno);
            // The row is saved before the XML because the update needs its id, and so a failure
            // with the XML cannot cost the protocol.
            const double id = gravarEntrada(r.protocolo);
            try {
                gravarXMLInutilizacao(id, r.XML.join(QLatin1Char('\n')));
            } catch (const Exception& e) {
                // The range is invalidated at the authority and its row holds the protocol:
                // only the reply's text is missing.
                abrirHistorico();
                limparEntrada();
                // The catch at the end of this method shows this text under its own heading, so
                // the user gets the cause and the protocol in one message.
                throw Exception(QStringLiteral("Problemas ao setar o XML da inutilizacao!\r") + e.Message +
                                QStringLiteral("\rProtocolo da inutilização: ") + r.protocolo);
            }
            abrirHistorico();
            limparEntrada();
            return;
        }
        ServerURL = QStringLiteral("http://") + valor("EDOC_HOST") + QLatin1Char(':') + valor("EDOC_PORTA");
        IdHTTP1->Request.CustomHeaders = {QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + cnpj +
                                          QStringLiteral("&grupo=") + valor("EDOC_GRUPO") +
                                          QStringLiteral("&usuario=") + valor("EDOC_USUARIO") +
                                          QStringLiteral("&senha=") + valor("EDOC_SENHA") + QLatin1Char(';')};
        IdHTTP1->Request.ContentType = QStringLiteral("application/x-www-form-urlencoded");
        // Name and value are encoded apart, so the "=" between them stays a separator while one
        // inside the value does not: a reason "a=b" becomes "Justificativa=a%3Db".
        const auto par = [](const QString& nome, const QString& v) {
            return QString::fromLatin1(QUrl::toPercentEncoding(nome)) + QLatin1Char('=') +
                   QString::fromLatin1(QUrl::toPercentEncoding(v));
        };
        const QString caminho = tipo_ == 1 ? QStringLiteral("/ManagerAPIWeb/nfse/inutiliza")
                                           : QStringLiteral("/ManagerAPIWeb/nfe/inutiliza");
        const QString resposta =
            IdHTTP1->Post(ServerURL + caminho,
                          {par(QStringLiteral("Grupo"), valor("EDOC_GRUPO")), par(QStringLiteral("CNPJ"), cnpj),
                           par(QStringLiteral("Ano"), ano), par(QStringLiteral("Serie"), serie),
                           par(QStringLiteral("NFIni"), numeroInicial), par(QStringLiteral("NFFin"), numeroFinal),
                           par(QStringLiteral("Justificativa"), motivo)});
        // Has to come before the parsing: it throws for a reply that is not a success, which keeps
        // a rejected range from being recorded.
        validaException(resposta);
        validaRetornoInutilizacao(resposta);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r") + e.Message, mtError, mbOK);
    }
}

// Returns quietly only when the reply contains "|102|" and neither "EXCEPTION" nor "REJEICAO", the
// latter in any letter case. Anything else is thrown, an empty reply included.
void TF_Inutilizacao_eDoc::validaException(const QString& retorno) {
    if (!retorno.contains(QLatin1String("EXCEPTION")) &&
        !retorno.contains(QLatin1String("REJEICAO"), Qt::CaseInsensitive) &&
        retorno.contains(QLatin1String("|102|"), Qt::CaseInsensitive))
        return;
    // The error text is what follows the second comma, so "EXCEPTION,Servidor,Sem resposta" is
    // reported as "Sem resposta". With a single comma the text after it is used, and with none the
    // whole reply.
    QString texto = retorno;
    const int primeira = texto.indexOf(QLatin1Char(','));
    const int segunda = primeira < 0 ? -1 : texto.indexOf(QLatin1Char(','), primeira + 1);
    if (segunda >= 0)
        texto = texto.mid(segunda + 1);
    else if (primeira >= 0)
        texto = texto.mid(primeira + 1);
    throw Exception(texto);
}

// Takes the protocol up to the first separator and the message after the first comma of the rest.
// For example "135|102|OK,Faixa inutilizada" gives "135" and "Faixa inutilizada". Without a comma
// the status code stays in the message, as in "102 Faixa inutilizada".
void TF_Inutilizacao_eDoc::validaRetornoInutilizacao(const QString& retorno) {
    QString texto = retorno.trimmed();
    texto.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    const int espaco = texto.indexOf(QLatin1Char(' '));
    const QString numero = espaco < 0 ? texto : texto.left(espaco);
    texto = espaco < 0 ? QString() : texto.mid(espaco + 1);
    const int virgula = texto.indexOf(QLatin1Char(','));
    if (virgula >= 0)
        texto = texto.mid(virgula + 1);
    setarProtocolo(numero);
    setarRetorno(texto);
    try {
        gravarEntrada(numero);
    } catch (const Exception& e) {
        // The service invalidated the range: the user needs its protocol to record it by hand.
        throw Exception(QStringLiteral("Problemas ao gravar a inutilizacao!\r") + e.Message +
                        QStringLiteral("\rProtocolo da inutilização: ") + numero);
    }
    MessageDlg(texto, mtInformation, mbOK);
    // The history is reloaded after the insert so that the new row appears, and the fields are
    // cleared last because gravarEntrada reads them.
    abrirHistorico();
    limparEntrada();
}

void TF_Inutilizacao_eDoc::setarProtocolo(const QString& numero_protocolo) {
    protocolo_ = numero_protocolo;
}

void TF_Inutilizacao_eDoc::setarRetorno(const QString& retorno_edoc) {
    retorno_ = retorno_edoc;
}

// Draws a new id from the sequence, inserts the range under it and returns it, so that the caller
// can attach the XML to the same row.
double TF_Inutilizacao_eDoc::gravarEntrada(const QString& numero_protocolo) {
    const double id = ProximoSequencial(QStringLiteral("KEVRA_MAT.SQ_INUTILIZACAO_NFE"));
    auto q = NovaConsulta(
        {QStringLiteral("insert into kevra_mat.inutilizacao_nfe (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, "
                        "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                        "INDICADOR_OPERACAO)"),
         QStringLiteral("values (:ID, :SERIE, :NUMERO_INICIAL, :NUMERO_FINAL, SYSDATE, USER, :MOTIVO, "
                        ":CODIGO_EMPRESA, :NUMERO_PROTOCOLO, :INDICADOR_OPERACAO)")});
    ligarEntrada(q.get(), id, numero_protocolo);
    // The combo's index is the operation code itself: 0 for entry, 1 for exit.
    q->ParamByName(QStringLiteral("INDICADOR_OPERACAO"))->SetAsInteger(cbOperacao->ItemIndex());
    q->ExecSQL();
    return id;
}

// Binds the parameters common to the insert statements of this form and its derived forms, so
// their SQL has to use these names. Values the statement adds on top are bound by the caller.
// Series, range and reason are read from the edits and not passed in, so limparEntrada must not
// run before it.
void TF_Inutilizacao_eDoc::ligarEntrada(TQuery* q, double id, const QString& numero_protocolo) {
    q->ParamByName(QStringLiteral("ID"))->SetAsFloat(id);
    q->ParamByName(QStringLiteral("SERIE"))->SetAsString(edSerie->Text().trimmed());
    q->ParamByName(QStringLiteral("NUMERO_INICIAL"))->SetAsFloat(edFaixaInicial->Text().trimmed().toDouble());
    q->ParamByName(QStringLiteral("NUMERO_FINAL"))->SetAsFloat(edFaixaFinal->Text().trimmed().toDouble());
    q->ParamByName(QStringLiteral("MOTIVO"))->SetAsString(edMotivo->Text());
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(codigoEmpresa_);
    q->ParamByName(QStringLiteral("NUMERO_PROTOCOLO"))->SetAsString(numero_protocolo);
}

// Stores the authority's reply in the row that gravarEntrada has just created. It is bound as a
// memo, since the text can be longer than an ordinary string parameter holds.
void TF_Inutilizacao_eDoc::gravarXMLInutilizacao(double id, const QString& xml) {
    auto q = NovaConsulta(
        {QStringLiteral("update kevra_mat.inutilizacao_nfe set XML = :XML where ID_INUTILIZACAO_NFE = :ID")});
    q->ParamByName(QStringLiteral("XML"))->SetAsMemo(xml);
    q->ParamByName(QStringLiteral("ID"))->SetAsFloat(id);
    q->ExecSQL();
}

// Clears only the typed fields. The operation and the company keep their values, ready for another
// range.
void TF_Inutilizacao_eDoc::limparEntrada() {
    for (TEdit* e : {edSerie, edFaixaInicial, edFaixaFinal, edMotivo})
        e->setText(QString());
}
