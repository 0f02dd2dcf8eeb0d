// The point-of-sale methods of both centres (see U_eDoc_PDV.h): set-up, the coupon log, the
// consult and its reading, the situation writers, the send with its contingency rules, the
// discard, the resolve, the resend, the cancellation, printing, e-mail, XML, invalidation, the
// service status and emission modes, and the coupon's TX2 document.

#include "edoc/common/U_eDoc_PDV.h"

#include <exception>
#include <memory>
#include <type_traits>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTime>

#include "edoc/common/ClienteManager.h"
#include "edoc/tx2/TMontadorTX2Cupom.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/dialogs/U_SAT.h"
#include "edoc/records/RetornoAutoridade.h"
#include "platform/os/Folders.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"

namespace {

// Rule line that opens and closes an operation's block on the tape, so consecutive operations stay
// apart when the tape is read back.
const QString kTraco = QStringLiteral("----------------------------------------");
// Fields asked of every full consult, in the order LerRetornoCupom takes them off the reply. The
// reply carries values without names, so adding, removing or moving a field here needs the same
// change there. The XML has to stay last, because the reader takes everything left after the
// twelfth delimiter as the XML.
const QString kCampos = QStringLiteral(
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario");

// Path segment of the service's routes. Any kind other than teNFCE goes to the nfe routes, so a
// new kind would fall there too unless it is given its own case here, in visaoTipo and in
// textoTipo.
QString caminhoTipo(TTipoEnvioNFCe tipo) {
    return tipo == teNFCE ? QStringLiteral("nfce") : QStringLiteral("nfe");
}
// Name of the view a consult reads. It has to go with caminhoTipo for the same kind, since both
// are put into the same request.
QString visaoTipo(TTipoEnvioNFCe tipo) {
    return tipo == teNFCE ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
}
QString textoTipo(TTipoEnvioNFCe tipo) {
    return tipo == teNFCE ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}

// A call from another thread runs on the user-interface thread, the caller waiting; what it
// raises is raised again in the caller.
template <typename F>
auto naThreadDaTela(F&& f) -> decltype(f()) {
    // With no application object, or when already on its thread, f runs directly. The second case
    // matters because operations call each other (ReenviarNFCe calls ResolverNFCe, which may call
    // DescartarNFCe): a blocking queued call from a thread to itself would deadlock.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    using R = decltype(f());
    // An exception must not travel through Qt's event loop, so it is caught on the user-interface
    // thread, carried here and rethrown in the caller once the call has returned. Capturing by
    // reference is sound because the caller's stack frame is blocked until then.
    std::exception_ptr erro;
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(
            app,
            [&] {
                try {
                    f();
                } catch (...) {
                    erro = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (erro)
            std::rethrow_exception(erro);
    } else {
        // The result is made here and assigned on the other thread, so whatever f returns must be
        // default constructible and assignable.
        R r{};
        QMetaObject::invokeMethod(
            app,
            [&] {
                try {
                    r = f();
                } catch (...) {
                    erro = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (erro)
            std::rethrow_exception(erro);
        return r;
    }
}

// The text of a consult's wrapper freed: the CDATA opening, the line-delimiter marker and the
// closing.
QString extrairXMLRetorno(const QString& xml) {
    // Expects the wrapper at the start of the text and gives back the bare XML; for example
    // "<![CDATA[<a/>]]>" becomes "<a/>". A text without any of the marks comes back unchanged.
    QString t = xml;
    // The test includes the "<" that begins the XML, but nine characters are removed, the length
    // of "<![CDATA[", so that this "<" stays with the document.
    if (t.toUpper().contains(QLatin1String("<![CDATA[<")))
        t.remove(0, 9);
    // This longer mark has to be removed before the plain "]]>" below. It ends in the same three
    // characters, and cutting those first would leave the delimiter word behind in the XML.
    const QString marca = QStringLiteral("\\\\linedelimiter]]>");
    int i = t.indexOf(marca);
    if (i >= 0)
        t.remove(i, marca.size());
    i = t.indexOf(QLatin1String("]]>"));
    if (i >= 0)
        t.remove(i, 3);
    return t;
}

// The document manager's name for it where the returned XML is stored.
QString limparCDATA(const QString& xml) {
    return extrairXMLRetorno(xml);
}

// Accents and special characters folded to plain letters, as the service's answers are shown on
// the tape.
QString ReplaceCaracteres(const QString& texto) {
    // Decomposing first splits a letter from its accent, so dropping the non-spacing marks leaves
    // the plain letter: "Rejeição" gives "Rejeicao". What is still outside ASCII after that, such
    // as a dash or an ordinal sign, becomes a blank rather than vanishing, so words do not run
    // together. TratarRejeicaoManagerNFCe relies on this folding to match its phrases.
    QString saida;
    for (const QChar c : texto.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        saida += c.unicode() < 128 ? c : QLatin1Char(' ');
    }
    return saida;
}

// True when at least one of the words occurs anywhere in the text, whatever its case; an empty
// list gives false.
bool contemAlgum(const QString& texto, const QStringList& palavras) {
    for (const QString& p : palavras)
        if (texto.contains(p, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

QString NomeConexaoPDV() {
    // One session for the coupons of every kind: the SAT client looks for it too.
    return QString::fromLatin1(NomeConexaoPontoVenda);
}

// Without an editor the line is dropped, so a tape can exist with nothing on screen. The colour is
// the one last set, which is why logPDV sets it before each line.
void TFitaCupom::adicionarLinha(const QString& linha) {
    if (editor_)
        editor_->AddLine(linha, cor_);
}

// The tape goes out as HTML, colours included. The log column stores it in this form, and
// AcrescentarLogVenda expects it.
QString TFitaCupom::conteudo() const {
    return editor_ ? editor_->toHtml() : QString();
}

// Splits the reply by position, not by name, then turns the service's words into the letters of
// the coupon's situation. It raises when the reply claims an authorisation it does not support.
// With "|" as delimiter, "123|KEY|100|Ok|AUTORIZADA|..." gives protocol 123, key KEY, code 100,
// description Ok and situation A; that KEY then fails the access key check at the end.
TRetornoManager LerRetornoCupom(const QString& resposta, const QString& delimitador, double id) {
    TRetornoManager r;
    r.id_documento = id;
    QString resto = resposta;
    // The first (most recent) line carries the fields; its XML runs to the end of the text.
    const auto proximo = [&](bool ateOFim) {
        // An empty delimiter is treated as not found, because indexOf would otherwise match at
        // position 0 and each field would come out empty.
        const int i = delimitador.isEmpty() ? -1 : resto.indexOf(delimitador);
        if (i < 0) {
            // When no delimiter is left, the field is what remains of the current line and the
            // rest is discarded. A short reply therefore fills the first fields and leaves the
            // later ones empty instead of shifting values into them.
            const QString t = ateOFim ? resto : resto.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
            resto.clear();
            return t;
        }
        const QString t = resto.left(i);
        resto = resto.mid(i + delimitador.size());
        return t;
    };
    // These reads must keep the order of the names in kCampos: each call consumes one field from
    // the front of the text, so a swapped pair would silently exchange two values.
    r.protocolo = proximo(false).trimmed();
    r.chaveAcesso = proximo(false).trimmed();
    r.digitoChaveAcesso = r.chaveAcesso.right(1);
    r.codigoRetorno = proximo(false).trimmed();
    r.descricaoRetorno = proximo(false).trimmed();
    r.situacao = proximo(false).trimmed();
    r.eMailEnviado = proximo(false).trimmed();
    r.destinatariosEmail = proximo(false).trimmed();
    r.dataCancelamento = proximo(false).trimmed();
    r.dataAutorizacao = proximo(false).trimmed();
    r.numero_documento = proximo(false).trimmed();
    r.serie_documento = proximo(false).trimmed();
    r.protocoloCancelamento = proximo(false).trimmed();
    // What follows the twelfth delimiter is the XML, kept whole even when it has line breaks or
    // the delimiter inside it. It is still in its CDATA wrapper here and is unwrapped when it is
    // stored.
    if (!resto.trimmed().isEmpty())
        r.xmlDestinatario = resto.trimmed();

    // Words outside this list, such as REGISTRADA, ENVIADA or RECEBIDA, stay as they came, and
    // later steps compare them as whole words. An invalidated number reads as D, like a rejection.
    const QString s = r.situacao.toUpper();
    if (s == QLatin1String("AUTORIZADA"))
        r.situacao = QStringLiteral("A");
    else if (s == QLatin1String("CANCELADA"))
        r.situacao = QStringLiteral("C");
    else if (s == QLatin1String("DENEGADA"))
        r.situacao = QStringLiteral("G");
    else if (s == QLatin1String("REJEITADA") || s == QLatin1String("INUTILIZADA"))
        r.situacao = QStringLiteral("D");
    // Phrases that mean the outcome is still open, looked for in the description and not in the
    // situation column. A match sets P whatever letter was found above, which sends the coupon to
    // the resolve instead of back to typing.
    static const QStringList processando{QStringLiteral("INDEVIDO"),
                                         QStringLiteral("EXISTE NFe JA AUTORIZADO"),
                                         QStringLiteral("LOTE EM PROCESSAMENTO"),
                                         QStringLiteral("DUPLICIDADE"),
                                         QStringLiteral("INVALIDCONTENTTYPE"),
                                         QStringLiteral("OPERATION TIMED OUT"),
                                         QStringLiteral("NAO CONSTA NA BASE DE DADOS DA SEFAZ"),
                                         QStringLiteral("NÃO CONSTA NA BASE DE DADOS DA SEFAZ"),
                                         QStringLiteral("ENVIADA"),
                                         QStringLiteral("ENVIADO")};
    // A description containing NULL tells nothing about the outcome, so it also reads as P, except
    // where the situation already begins with A, C or G. For example D with "null" in its
    // description becomes P, while A stays A and goes on to the checks below.
    if (contemAlgum(r.descricaoRetorno, processando))
        r.situacao = QStringLiteral("P");
    else if (r.descricaoRetorno.contains(QLatin1String("NULL"), Qt::CaseInsensitive) &&
             !r.situacao.startsWith(QLatin1Char('A')) && !r.situacao.startsWith(QLatin1Char('C')) &&
             !r.situacao.startsWith(QLatin1Char('G')))
        r.situacao = QStringLiteral("P");
    // A denial rejected, or reported authorised, in the service's words is still a denial: the
    // coupon never goes back to typing nor reads as authorised. An authorised coupon carries its
    // protocol and its access key; a reply that says "authorised" without them, or with a
    // rejection's code, is not an authorisation.
    bool numerico = false;
    // An empty or non-numeric code leaves numerico false, and both tests that depend on the code
    // are then skipped rather than run against 0.
    const int codigo = r.codigoRetorno.toInt(&numerico);
    if (numerico && CodigoDenegacao(codigo) && (r.situacao == QLatin1String("A") || r.situacao == QLatin1String("D")))
        r.situacao = QStringLiteral("G");
    // Writing A makes the coupon final in the books, so the evidence is checked here, before a
    // caller can store it. Code 100 or 150 passes the last test, while 204 raises. The exception
    // leaves the stored situation as it was, and the caller decides what follows.
    if (r.situacao == QLatin1String("A")) {
        if (r.protocolo.isEmpty())
            throw Exception(QStringLiteral("O retorno indica documento autorizado sem o protocolo de autorização."));
        if (!fiscal::AccessKey::isValid(r.chaveAcesso))
            throw Exception(QStringLiteral("O retorno indica documento autorizado com a chave de acesso inválida: \"") +
                            r.chaveAcesso.left(60) + QStringLiteral("\"."));
        if (numerico && codigo >= 200)
            throw Exception(QStringLiteral("O retorno indica documento autorizado com o código de rejeição ") +
                            QString::number(codigo) + QStringLiteral("."));
    }
    return r;
}

TCentroPDV::TCentroPDV(TF_eDocCentro* centro) : TPaginaDocumento(centro) {}

TCentroPDV::~TCentroPDV() = default;

TF_eDocCentro* TCentroPDV::centroPDV() {
    return f;
}

namespace {
// Common refusal for the page's own buttons: the generic page operations are not offered for
// coupons here, and the real work goes through the methods that take a coupon id or key. The
// [[noreturn]] tells the compiler that nothing runs after the call.
[[noreturn]] void somentePeloPDV(const QString& operacao) {
    throw Exception(QStringLiteral("Atenção! Operação não permitida. ") + operacao +
                    QStringLiteral(" de documento NFC-e deve ser feito pelo PDV!"));
}
}  // namespace

// The overrides from here to alterarModo only raise, each with its operation's name in the
// message. They have to exist because the page interface calls them whatever kind of document is
// showing.
void TCentroPDV::enviar() {
    somentePeloPDV(QStringLiteral("O envio"));
}
void TCentroPDV::resolver() {
    somentePeloPDV(QStringLiteral("Resolver"));
}
void TCentroPDV::cancelar() {
    somentePeloPDV(QStringLiteral("O cancelamento"));
}
void TCentroPDV::exportarXml() {
    somentePeloPDV(QStringLiteral("A exportação"));
}
void TCentroPDV::visualizar() {
    somentePeloPDV(QStringLiteral("A visualização"));
}
void TCentroPDV::imprimir() {
    somentePeloPDV(QStringLiteral("A impressão"));
}
void TCentroPDV::reenviarEmail() {
    somentePeloPDV(QStringLiteral("O reenvio de e-mail"));
}
void TCentroPDV::atualizarStatus() {
    somentePeloPDV(QStringLiteral("O status"));
}
void TCentroPDV::alterarModo() {
    somentePeloPDV(QStringLiteral("A alteração de modo"));
}

// The client is made at first use and kept, so the address, credentials and delimiter set by
// setarParametrosEDocNFCe hold for the calls that follow. Before that set-up a client exists but
// has not been configured from here.
TClienteManager& TCentroPDV::clientePDV() {
    if (!cliente_)
        cliente_ = new TClienteManager(centroPDV());
    return *cliente_;
}

// Reads the client without creating it, so asking for the address before set-up gives an empty
// text and has no side effect.
QString TCentroPDV::ServerURL() const {
    return cliente_ ? cliente_->ServerURL : QString();
}

// Like ServerURL, this does not create the client. The reading methods use
// clientePDV().delimitador instead.
QString TCentroPDV::delimitadorPDV() const {
    return cliente_ ? cliente_->delimitador : QString();
}

// Looks the session up by name at each call instead of keeping a pointer, and raises when it is
// not registered, so callers can use the result without a null check.
TDatabase* TCentroPDV::conexaoPDV() {
    TDatabase* db = TDatabase::FindDatabase(NomeConexaoPDV());
    if (!db)
        throw Exception(QStringLiteral("Atenção! A conexão do ponto de venda (") + NomeConexaoPDV() +
                        QStringLiteral(") não foi registrada pelo sistema."));
    return db;
}

// Returns a new query, not yet opened, on the point-of-sale session. The callers here take it into
// a unique_ptr at once, and a new caller must do the same.
TQuery* TCentroPDV::consultaPDV(const QStringList& sql) {
    auto* q = new TQuery(centroPDV());
    q->SetDatabase(conexaoPDV());
    q->SQL = sql;
    return q;
}

// Runs one statement on the point-of-sale session. It opens and commits no transaction of its own:
// statements that must stand alone carry COMMIT in their text, and those without it belong to
// whatever transaction the caller holds.
void TCentroPDV::executarPDV(const QStringList& sql, const std::function<void(TQuery*)>& parametros) {
    std::unique_ptr<TQuery> q(consultaPDV(sql));
    if (parametros)
        parametros(q.get());
    q->ExecSQL();
}

// Runs the same statement on the point-of-sale session for tcDBE, or on the centre's own
// connection otherwise. Unlike executarPDV, the second path calls parametros without testing it,
// so a function must be given.
void TCentroPDV::executarConexao(TTipoConexao tipo, const QStringList& sql,
                                 const std::function<void(TQuery*)>& parametros) {
    if (tipo == tcDBE) {
        executarPDV(sql, parametros);
        return;
    }
    auto q = NovaConsulta(sql);
    parametros(q.get());
    q->ExecSQL();
}

// Names are stored in upper case, so the lookup ignores case. A field the set-up query did not
// select gives an empty text, not an error; the shorter query used outside tcDBE, for instance,
// has no FORMA_IMPRESSAO.
QString TCentroPDV::parametroPDV(const QString& campo) const {
    return parametros_.value(campo.toUpper());
}

// The colour is set before the line because the tape applies the current one when it adds it. An
// id of 0 keeps the line off the database, as GravaLogCupom asks for a positive id, and a null
// tape is accepted.
void TCentroPDV::logPDV(IFitaCupom* fita, const QString& linha, double id, TColor cor) {
    if (fita)
        fita->definirEstilo(cor);
    RegistrarLogNFCe(linha, fita, id);
}

// ---------------------------------------------------------------------------------------------
// Set-up and log

void TCentroPDV::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                         TOrigemEnvio_Log Origem_Envio_log) {
    // Loads one company's service settings and points the client at them; the operations that talk
    // to the service or read parametros_ depend on it. With tcDBE the row comes from the
    // point-of-sale tables and is kept for parametrosNFCeDBE, otherwise from the invoice tables,
    // which hold fewer fields.
    naThreadDaTela([&] {
        FtipoConexao = tipoConexao;
        std::unique_ptr<TQuery> q;
        if (tipoConexao == tcDBE) {
            // A Sequencial_PDV of 0 matches all the company's terminals, and the ordering then
            // makes the lowest number the row that is read. A missing or zero contingency emission
            // type comes back as 9, and a missing reason as the automatic text.
            q.reset(consultaPDV(
                {QStringLiteral("SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, "
                                "P.EDOC_SERIE_SCAN, P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, "
                                "P.VERSAO_XML_NFCE, P.VERSAO_XML, KEVRA_PDV.SO_NUMERO(E.CGC) CNPJ, "
                                "P.IMPRESSORAS_EDOC, PDV.NFCE_IMPRESSORA, PDV.FORMA_IMPRESSAO, PDV.SERIE_NOTA, "
                                "VE.SERIE SERIE_NFE, PDV.CONTINGENCIA_FORMA, PDV.SEQUENCIAL_PDV, "
                                "DECODE(NVL(PDV.TIPO_EMISSAO_CONTINGENCIA, 0), 0, 9, "
                                "PDV.TIPO_EMISSAO_CONTINGENCIA) TIPO_EMISSAO_CONTINGENCIA, "
                                "NVL(PDV.CONTINGENCIA_MOTIVO, 'Contingência OFFLINE configurada automaticamente "
                                "pelo sistema') CONTINGENCIA_MOTIVO"),
                 QStringLiteral("  FROM KEVRA_PDV.PARAMETROS P, KEVRA_PDV.EMPRESA E, KEVRA_PDV.PDV PDV, "
                                "KEVRA_PDV.PARAMETROS_VENDA VE"),
                 QStringLiteral(" WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND PDV.CODIGO_EMPRESA = "
                                "P.CODIGO_EMPRESA AND VE.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
                 QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                 QStringLiteral("   AND (PDV.SEQUENCIAL_PDV = :SEQUENCIAL_PDV OR :SEQUENCIAL_PDV = 0)"),
                 QStringLiteral(" ORDER BY PDV.SEQUENCIAL_PDV")}));
            q->Name = QStringLiteral("Q_Parametros_NFCe_DBE");
            q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(empresa);
            q->ParamByName(QStringLiteral("SEQUENCIAL_PDV"))->SetAsFloat(Sequencial_PDV);
        } else {
            q =
                NovaConsulta({QStringLiteral("SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, "
                                             "P.EDOC_SENHA, P.EDOC_DELIMITADOR, P.EDOC_MOTIVOS_CONTINGENCIA, "
                                             "E.CGC CNPJ FROM KEVRA_NFE.PARAMETROS P, KEVRA_FIS.EMPRESA E "
                                             "WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND P.CODIGO_EMPRESA = "
                                             ":CODIGO_EMPRESA")});
            q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(empresa);
        }
        // The row kept from an earlier set-up goes before the new query opens, so that if anything
        // below fails parametrosNFCeDBE answers null and not another company's row.
        Q_Parametros_NFCe_DBE.reset();
        q->Open();
        if (q->IsEmpty()) {
            // A company without settings must not keep talking to the last one's service.
            parametros_.clear();
            if (cliente_)
                clientePDV().limpar();
            throw Exception(QStringLiteral("Atenção! Os parâmetros do Manager eDoc do ponto de venda não foram "
                                           "encontrados para a empresa %1.")
                                .arg(empresa));
        }
        // Trimmed, so a setting made of blanks counts as missing in the checks below.
        const auto campo = [&](const char* nome) { return q->FieldByName(QLatin1String(nome))->AsString().trimmed(); };
        const std::pair<const char*, const char*> obrigatorios[] = {
            {"EDOC_HOST", "Atenção! Host não configurado!"},
            {"EDOC_PORTA", "Atenção! Porta não configurada!"},
            {"EDOC_GRUPO", "Atenção! Grupo não configurado!"},
            {"EDOC_USUARIO", "Atenção! Usuario não configurado!"},
            {"EDOC_SENHA", "Atenção! Senha não configurada!"},
            {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"}};
        // The checks run in the order of the table and stop at the first gap, so the user sees one
        // message naming one setting. They come before the client is configured, which keeps an
        // incomplete set from reaching it.
        for (const auto& [nome, mensagem] : obrigatorios)
            if (campo(nome).isEmpty())
                throw Exception(QString::fromUtf8(mensagem));
        parametros_.clear();
        for (TField* f : q->Fields())
            parametros_.insert(f->FieldName.toUpper(), f->AsString());
        // Only the second query can bring the number with punctuation, but stripping here covers
        // both: "12.345.678/0001-95" becomes "12345678000195". The clean value replaces the raw
        // one in parametros_, since the requests send CNPJ from there without encoding it.
        const QString cnpj = QString(campo("CNPJ")).remove(QRegularExpression(QStringLiteral("\\D")));
        parametros_.insert(QStringLiteral("CNPJ"), cnpj);
        // The password and the delimiter are passed untrimmed, because a blank may be part of
        // either. The delimiter in particular has to equal the service's exactly, or
        // LerRetornoCupom finds no fields.
        clientePDV().configurar(campo("EDOC_HOST"), campo("EDOC_PORTA"), campo("EDOC_GRUPO"), campo("EDOC_USUARIO"),
                                q->FieldByName(QStringLiteral("EDOC_SENHA"))->AsString(),
                                q->FieldByName(QStringLiteral("EDOC_DELIMITADOR"))->AsString(), cnpj);
        fOrigemEnvioNota = Origem_Envio_log;
        if (tipoConexao == tcDBE) {
            // The row is kept for the send; the cursor is read to its end so that it holds
            // nothing on the point-of-sale session.
            q->Last();
            q->First();
            Q_Parametros_NFCe_DBE = std::move(q);
        }
    });
}

// Null unless the last set-up used tcDBE, succeeded and left its query open, so callers have to
// test the result.
TQuery* TCentroPDV::parametrosNFCeDBE() const {
    return Q_Parametros_NFCe_DBE && Q_Parametros_NFCe_DBE->Active() ? Q_Parametros_NFCe_DBE.get() : nullptr;
}

// Decides whether a line also goes to the coupon's row. It needs a real id, and then either an
// origin that keeps its log (oePDV, oeThreadEnvio) or the word "Gravar", which asks for the store
// from whatever origin.
bool GravaLogCupom(TOrigemEnvio_Log origem, const QString& ocorrencia, double idCupom) {
    return idCupom > 0 && (origem == oePDV || origem == oeThreadEnvio || ocorrencia == QLatin1String("Gravar"));
}

// The two texts are complete HTML documents, so they are merged through a QTextDocument instead of
// being concatenated, which would nest one document in the other. The new block starts the added
// tape on a line of its own after the stored text.
QString AcrescentarLogVenda(const QString& guardado, const QString& fita) {
    QTextDocument combinado;
    combinado.setHtml(guardado);
    QTextCursor c(&combinado);
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertHtml(fita);
    return combinado.toHtml();
}

// Does two jobs: it stores the log in the coupon's row when GravaLogCupom allows, and adds the
// line to the tape. "Gravar" is a command and not a text, so with a tape it stores what the tape
// holds and prints nothing.
void TCentroPDV::RegistrarLogNFCe(const QString& Ocorrencia, IFitaCupom* mmFita, double idCupom) {
    const bool gravar = Ocorrencia == QLatin1String("Gravar");
    if (GravaLogCupom(fOrigemEnvioNota, Ocorrencia, idCupom)) {
        try {
            if (mmFita) {
                // The whole tape is stored each time, replacing the column. This runs before the
                // line is added at the end of the method, so what is stored ends with the previous
                // line until the next call.
                QString texto = mmFita->conteudo();
                // For the document manager's origin the tape on screen is a new one, so the stored
                // log is read first and the tape is added after it; a plain update would lose what
                // was logged for the coupon before.
                if (fOrigemEnvioNota == oeGerenciadoreDOC && gravar) {
                    std::unique_ptr<TQuery> q(consultaPDV(
                        {QStringLiteral("SELECT LOG_OPERACAO_VENDA FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM")}));
                    q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
                    q->Open();
                    texto =
                        AcrescentarLogVenda(q->FieldByName(QStringLiteral("LOG_OPERACAO_VENDA"))->AsString(), texto);
                }
                executarPDV({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET LOG_OPERACAO_VENDA = :P_DESCRICAO_LOG "
                                            "WHERE ID_CUPOM = :ID_CUPOM")},
                            [&](TQuery* u) {
                                u->ParamByName(QStringLiteral("P_DESCRICAO_LOG"))->SetAsMemo(texto);
                                u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
                            });
            } else {
                executarPDV({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET LOG_OPERACAO_ENVIO = :P_DESCRICAO_LOG "
                                            "WHERE ID_CUPOM = :ID_CUPOM")},
                            [&](TQuery* u) {
                                // Without a tape the line itself goes to the other log column,
                                // replacing the last one. The cut keeps the value within 4000
                                // characters.
                                u->ParamByName(QStringLiteral("P_DESCRICAO_LOG"))->SetAsString(Ocorrencia.left(4000));
                                u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
                            });
            }
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") +
                            e.Message);
        }
    }
    if (mmFita && !gravar)
        mmFita->adicionarLinha(QStringLiteral("   ") + Ocorrencia);
}

// ---------------------------------------------------------------------------------------------
// Consult and situations

QString TCentroPDV::descricaoSituacaoCupom(const QString& situacao) {
    // Asks the database for the wording of a situation letter. The text is for display only, so a
    // failure warns and gives an empty text instead of stopping the consult that asked for it.
    try {
        std::unique_ptr<TQuery> q(consultaPDV({QStringLiteral(
            "SELECT SUBSTR(KEVRA_PDV.DESCRICAO_SITUACAO(:SITUACAO),1,100) DESCRICAO_SITUACAO FROM DUAL")}));
        q->ParamByName(QStringLiteral("SITUACAO"))->SetAsString(situacao);
        q->Open();
        return q->FieldByName(QStringLiteral("DESCRICAO_SITUACAO"))->AsString();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Ocorreu o seguinte erro ao buscar a situação da NFCe:") + e.Message, mtWarning,
                   mbOK);
        return {};
    }
}

// Joins the pure reading of LerRetornoCupom with the client's delimiter and the description from
// the database. An empty situation means the service returned none, and no query is made for it.
TRetornoManager TCentroPDV::lerRetornoCupom(const QString& resposta, double id) {
    TRetornoManager r = LerRetornoCupom(resposta, clientePDV().delimitador, id);
    if (!r.situacao.isEmpty())
        r.descricaoSituacao = descricaoSituacaoCupom(r.situacao);
    return r;
}

// Asks the service for the newest data it gives for one key and reads it without touching the
// books. It raises on an error reply and on an authorisation that LerRetornoCupom does not accept;
// a key without a record comes back with an empty situation, which ReenviarNFCe takes as not known
// to the service.
TRetornoManager TCentroPDV::consultarCupomManager(const QString& chave, TTipoEnvioNFCe tipo, double id) {
    const QString resposta = clientePDV().get(
        QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/consulta?limite=1&Campos=") + kCampos +
        QStringLiteral("&Visao=") + visaoTipo(tipo) + QStringLiteral("&Filtro=chave=") + CodificarURLManager(chave));
    // A reply in the service's error form is an error, never a coupon without a situation.
    clientePDV().validaException(resposta);
    TRetornoManager r = lerRetornoCupom(resposta, id);
    // Codes 100 and 150 get a readable description in place of the bare code, with 150 worded as
    // authorised past the deadline for NFC-e. The situation is left alone: only the text for the
    // tape changes.
    if (r.descricaoRetorno == QLatin1String("100") || r.codigoRetorno == QLatin1String("100") ||
        r.codigoRetorno == QLatin1String("150") || (centroNativo() && r.descricaoRetorno == QLatin1String("150"))) {
        if (tipo != teNFCE)
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFe");
        else if (r.codigoRetorno == QLatin1String("150"))
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe, Autorização Fora Do Prazo");
        else
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe");
    }
    return r;
}

// Writes the authorisation to the row of r.id_documento and commits in the same block. That COMMIT
// also ends a transaction already open on the session, so this must not be called between the
// steps of a cancellation.
void TCentroPDV::setarSituacaoCupomAutorizada(const TRetornoManager& r) {
    try {
        // The service's date when it gives one, the database server's clock otherwise.
        executarPDV({QStringLiteral("BEGIN UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'A', NUMERO_PROTOCOLO = :PROTOCOLO, "
                                    "DATA_AUTORIZACAO = NVL(TO_DATE(:DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS'), "
                                    "SYSDATE), CHAVE_ACESSO = NVL(:CHAVE_ACESSO, CHAVE_ACESSO) WHERE ID_CUPOM = "
                                    ":ID_CUPOM; COMMIT; END;")},
                    [&](TQuery* u) {
                        u->ParamByName(QStringLiteral("PROTOCOLO"))->SetAsString(r.protocolo);
                        // The mask "DD/MM/YYYY HH24:MI:SS" covers 19 characters, as in "05/03/2024
                        // 14:07:09". Cutting there drops fractions or a time zone that TO_DATE
                        // would refuse.
                        const QString data = r.dataAutorizacao.trimmed();
                        u->ParamByName(QStringLiteral("DATA_AUTORIZACAO"))
                            ->SetAsVariant(data.isEmpty() ? QVariant() : QVariant(data.left(19)));
                        // An empty key is sent as null so that NVL keeps the key already stored
                        // instead of erasing it.
                        u->ParamByName(QStringLiteral("CHAVE_ACESSO"))
                            ->SetAsVariant(r.chaveAcesso.isEmpty() ? QVariant() : QVariant(r.chaveAcesso));
                        u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(r.id_documento);
                    });
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: ") + e.Message);
    }
}

// Sets the letter alone, leaving protocol, dates and key untouched, and commits at once so that
// the state outlasts a failure in the step after it. As with the authorised writer, the COMMIT
// rules out use inside a caller's transaction.
void TCentroPDV::setarSituacaoCupom(double id, const QString& situacao) {
    try {
        executarPDV(
            {QStringLiteral(
                "BEGIN UPDATE KEVRA_PDV.CUPOM SET SITUACAO = :SITUACAO WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;")},
            [&](TQuery* u) {
                u->ParamByName(QStringLiteral("SITUACAO"))->SetAsString(situacao);
                u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id);
            });
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The letter only chooses the wording of the error; one that is not G, P or B is reported
        // as a failure to go back to typing.
        QString texto;
        if (situacao == QLatin1String("G"))
            texto = QStringLiteral("Problemas ao setar a situação da NFCe para Denegada!");
        else if (situacao == QLatin1String("P"))
            texto = QStringLiteral("Problemas ao setar a situação da NFCe para Em Processamento!");
        else if (situacao == QLatin1String("B"))
            texto = QStringLiteral("Problemas ao setar a situação da NFCe para Não Transmitido");
        else
            texto = QStringLiteral("Problemas ao setar a situação da NFCe para Digitação");
        throw Exception(texto + QLatin1Char('\r') + e.Message);
    }
}

// Carries a consult's situation into the books. A letter or word not named here, C above all,
// changes nothing: cancellations are written by registrarCancelamentoCupom, which also needs
// reason and user.
void TCentroPDV::aplicarSituacaoCupom(const TRetornoManager& r, IFitaCupom* mmFita, TTipoEnvioNFCe tipo) {
    const QString s = r.situacao;
    const double id = r.id_documento;
    if (s == QLatin1String("A")) {
        setarSituacaoCupomAutorizada(r);
    } else if (s == QLatin1String("G")) {
        // The first call stores protocol, key and date but also sets A, so the G has to come
        // second. In the opposite order a denied coupon would end as authorised.
        setarSituacaoCupomAutorizada(r);
        setarSituacaoCupom(id, QStringLiteral("G"));
    } else if (s == QLatin1String("P")) {
        setarSituacaoCupom(id, QStringLiteral("P"));
    } else if (s == QLatin1String("D")) {
        // The service's record is discarded before the coupon goes back to typing. If the discard
        // raises, the letter is not written, so a coupon is not reopened for typing while the
        // service still holds its rejected record.
        DescartarNFCe(id, r.chaveAcesso, mmFita, tipo);
        setarSituacaoCupom(id, QStringLiteral("D"));
    } else if (s == QLatin1String("R") || s == QLatin1String("ENVIADA") || s == QLatin1String("RECEBIDA") ||
               s == QLatin1String("REGISTRADA") || s.isEmpty()) {
        // These go back to typing without a discard at the service. R is the letter a registered
        // OFFLINE contingency gets in aplicarRetornoContingenciaCupom, so such a coupon is stored
        // as D as well, although its send counts as successful.
        setarSituacaoCupom(id, QStringLiteral("D"));
    }
}

// Keeps the evidence of a send: the XML freed of its wrapper, and the reply exactly as it came.
// enviarCupom calls it before applying the situation, so both are stored even when the discard
// that may follow fails.
void TCentroPDV::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ,
                                       double id_cupom) {
    try {
        executarPDV({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET XML_SEFAZ = :XML_SEFAZ, RETORNO_SEFAZ = :RETORNO_SEFAZ "
                                    "WHERE ID_CUPOM = :ID_CUPOM")},
                    [&](TQuery* u) {
                        u->ParamByName(QStringLiteral("XML_SEFAZ"))->SetAsMemo(limparCDATA(XMLEnvio_RetornadoSEFAZ));
                        u->ParamByName(QStringLiteral("RETORNO_SEFAZ"))->SetAsMemo(RetornoSEFAZ);
                        u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id_cupom);
                    });
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Ocorreu o seguinte erro ao gravar o XML de retorno: ") + e.Message);
    }
}

// The number returns as a double and is printed with format 'f' and no decimals by the sender,
// because the default format would show a large one in exponent form. Each call uses up a number,
// even if the send then fails.
double TCentroPDV::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) {
    // Both lots are real sequences: each read gives a new number.
    std::unique_ptr<TQuery> q(
        consultaPDV({TipoEnvio == teNFCE ? QStringLiteral("SELECT KEVRA_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL FROM DUAL")
                                         : QStringLiteral("SELECT KEVRA_PDV.SQ_NUMERO_LOTE_NFE.NEXTVAL FROM DUAL")}));
    q->Open();
    return q->Field(0)->AsFloat();
}

// Date and time of the point-of-sale database, so that terminals with different clocks agree.
TDateTime TCentroPDV::ServerDate() {
    std::unique_ptr<TQuery> q(consultaPDV({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")}));
    q->Open();
    return q->Field(0)->AsDateTime();
}

// ServerDate with one fixed message in place of the database's own text, for the cancellation,
// where the message is shown to the user.
TDateTime TCentroPDV::fDataServidor() {
    try {
        return ServerDate();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Erro ao buscar a Data Servidor"));
    }
}

// ---------------------------------------------------------------------------------------------
// Send

TRetornoManager TCentroPDV::aplicarRetornoContingenciaCupom(const QString& resposta, const QString& nomeForma,
                                                            TTipoEnvioNFCe tipo, double id) {
    // Contingency is recognised in the whole reply and not in its fields, and what counts as
    // registered depends on the emission form's name. FS-DA needs REGISTRADA and 999, DPEC needs
    // DPEC, 124 and RECEBIDO, and OFFLINE just REGISTRADA. For FSDA and Contingencia Offline the
    // form itself is enough. Another name, as in a normal send, leaves the reply as it was read.
    const QString up = resposta.toUpper();
    bool registrada = false;
    if (nomeForma == QLatin1String("FS-DA"))
        registrada = up.contains(QLatin1String("REGISTRADA")) && up.contains(QLatin1String("999"));
    else if (nomeForma == QLatin1String("DPEC"))
        registrada = up.contains(QLatin1String("DPEC")) && up.contains(QLatin1String("124")) &&
                     up.contains(QLatin1String("RECEBIDO"));
    else if (nomeForma == QLatin1String("OFFLINE"))
        registrada = up.contains(QLatin1String("REGISTRADA"));
    else if (nomeForma == QLatin1String("FSDA") || nomeForma == QLatin1String("Contingencia Offline"))
        registrada = true;
    TRetornoManager r;
    try {
        // Reads the fields first and lets the contingency rules overwrite them afterwards. The
        // reader may raise, for example on an authorisation without protocol, and its message is
        // then given the prefix shown here.
        r = lerRetornoCupom(resposta, id);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! \r") +
                        e.Message);
    }
    if (registrada) {
        if (nomeForma == QLatin1String("FS-DA")) {
            r.codigoRetorno = QStringLiteral("999");
        } else if (nomeForma == QLatin1String("DPEC")) {
            r.codigoRetorno = QStringLiteral("124");
        } else if (nomeForma == QLatin1String("OFFLINE")) {
            // The letter R tells enviarCupom to print and show the line in green, while the books
            // receive D through aplicarSituacaoCupom.
            r.situacao = QStringLiteral("R");
            r.descricaoSituacao = QStringLiteral("Em Digitação");
        } else if (r.situacao != QLatin1String("REGISTRADA")) {
            r.situacao = QStringLiteral("P");
            r.descricaoSituacao = QStringLiteral("Processamento");
        }
        r.descricaoRetorno = (tipo == TeNFE ? QStringLiteral("NFe emitida em Contingência ")
                                            : QStringLiteral("NFCe emitida em Contingência ")) +
                             nomeForma;
        // Filled only for a registered contingency. EnviarNFCe takes a non-empty value as the
        // proof that a contingency send succeeded, so it must stay empty in the other cases.
        r.descricaoFormaEmissao = nomeForma;
    }
    // A send has no cancellation to report, so a protocol the consult brought along is not passed
    // on.
    r.protocoloCancelamento.clear();
    return r;
}

// Sends one coupon from lot number to printing. It marks the coupon as in processing, builds the
// document, posts it, consults it by key, stores the reply, applies the situation and prints.
// Failures do not leave as exceptions: they go to the tape in red and into descricaoRetorno, which
// EnviarNFCe examines.
TRetornoManager TCentroPDV::enviarCupom(IFitaCupom* fita, const TFormaEmissao& forma, TTipoEnvioNFCe tipo, double id,
                                        const QString& chaveGuardada) {
    const bool nfce = tipo == teNFCE;
    const QString texto = textoTipo(tipo);
    TRetornoManager resultado;
    if (!nfce)
        centroPDV()->RichProgresso->Clear();
    try {
        // The service numbering the kind itself would give the coupon a number of its own.
        if (clientePDV().consultarNumeroAutomatico(caminhoTipo(tipo).toUpper()) == QLatin1String("1"))
            throw Exception(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento ") +
                            (nfce ? QStringLiteral("NFC-e") : QStringLiteral("NF-e")) +
                            QStringLiteral(" está com numeração\r      automática ativa no ManagerEdoc."));
        TNFCe cupom;
        cupom.id_NFCe = id;
        // These two lines must lead the document. They are kept aside below and put back in front
        // of the coupon's lines once the builder has run.
        cupom.TipoEnvio = tipo;
        cupom.NFCe << QStringLiteral("Formato=tx2")
                   << QStringLiteral("NumLote=") + QString::number(GerarNFCeNumeroLote(tipo), 'f', 0);
        if (nfce)
            logPDV(fita, QString(), id);
        logPDV(fita, kTraco, id);
        logPDV(fita, QStringLiteral("Início do Envio da ") + texto + QStringLiteral(" a SEFAZ"), id);
        logPDV(fita, QStringLiteral(" "), id);
        // Set and committed before anything is built or posted. If the program or the connection
        // dies from here on, the coupon is found in P and can be resolved, whereas in D it could
        // be sent a second time.
        setarSituacaoCupomProcessamento(id);
        QStringList cabecalho = cupom.NFCe;
        if (centroNativo())
            montarTX2NFCe(cupom, fita);
        else
            montarTX2Cupom(cupom, fita);
        cupom.NFCe = cabecalho + cupom.NFCe;
        // Position 35 of the access key (index 34) is the emission type: 2 digits of state, 4 of
        // year and month, 14 of CNPJ, 2 of model, 3 of series and 9 of number come before it. A
        // stored key with 9 there was issued in offline contingency, so when the form now chosen
        // is another the service is told to ignore the mode. The size test guards the index.
        if (nfce && chaveGuardada.size() >= 35 && chaveGuardada.at(34) == QLatin1Char('9') && forma.codigo != 9)
            cupom.NFCe << QStringLiteral("ignorarmodo=true");
        const QString documento = textoTX2(cupom.NFCe);
        if (centroNativo())
            gravarTX2NFCe(cupom);
        else
            gravarTX2Cupom(cupom);
        logPDV(fita, QStringLiteral("   Enviando arquivo..."), id);
        logPDV(fita, QStringLiteral("   Aguardando retorno da SEFAZ..."), id);
        // The reply is kept and not checked here: the consult below decides the situation, and an
        // error in this reply is raised only after that result has been stored.
        const QString respostaEnvio =
            clientePDV().post(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/envia"),
                              {QStringLiteral("arquivo=") + CodificarURLManager(documento)});
        // The consult asks for the key the document carried: the stored one may be empty or stale.
        const QString chave = cupom.chave_acesso.isEmpty() ? chaveGuardada : cupom.chave_acesso;
        // Newest handle first, because one key can have several records after repeated sends and
        // the reader takes the first one returned.
        const QString respostaConsulta = clientePDV().get(
            QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/consulta?&Campos=") + kCampos +
            QStringLiteral("&Visao=") + visaoTipo(tipo) + QStringLiteral("&Filtro=chave=") +
            CodificarURLManager(chave) + QStringLiteral("&Ordem=handle desc"));
        logPDV(fita, QStringLiteral("   Processando retorno da SEFAZ..."), id);
        if (clientePDV().validaExceptionSemRetornarExcecao(respostaConsulta) &&
            !clientePDV().validaExceptionSemRetornarExcecao(respostaEnvio))
            clientePDV().validaException(respostaConsulta);
        resultado = lerRetornoEnvioNFCe(respostaConsulta, forma.descricao, tipo, id);
        // A reply without the key still refers to the document just sent, and the steps below (the
        // discard, the printing) need a key to work with.
        if (resultado.chaveAcesso.isEmpty())
            resultado.chaveAcesso = chave;
        // Store first, apply second, raise last. When the result is not A, the error in the send's
        // reply is raised only after the books hold the outcome, so the exception changes the
        // message and not the stored situation.
        GravarXMLRetornoSefaz(resultado.xmlDestinatario, respostaConsulta, id);
        aplicarRetornoNFCe(resultado, fita, tipo);
        if (resultado.situacao != QLatin1String("A")) {
            if (nfce)
                clientePDV().validaException(respostaEnvio);
            else
                clientePDV().validaException(resultado.descricaoRetorno + respostaEnvio);
        }
        if (resultado.eMailEnviado.trimmed() == QLatin1String("Sim"))
            logPDV(fita, QStringLiteral("   E-mail enviado para: ") + resultado.destinatariosEmail, id);
        if (resultado.situacao == QLatin1String("A")) {
            logPDV(fita, QStringLiteral("   Autorizado o uso da ") + texto, id, clGreen);
            // "I" marks the first print. For an NFC-e this prints from here only when the
            // terminal's form is L; forms E and P act on a reprint alone.
            ImprimirNFe_NFCeManagerEdoc(QString(), resultado.chaveAcesso, tipo, QStringLiteral("I"));
        } else if (forma.codigo != 1 &&
                   (resultado.situacao == QLatin1String("R") || resultado.situacao == QLatin1String("ENVIADA") ||
                    resultado.situacao == QLatin1String("REGISTRADA"))) {
            logPDV(fita, QStringLiteral("   ") + resultado.descricaoRetorno, id, clGreen);
            ImprimirNFe_NFCeManagerEdoc(QString(), resultado.chaveAcesso, tipo, QStringLiteral("I"));
        } else {
            logPDV(fita, QStringLiteral("   ") + resultado.descricaoRetorno, id, clRed);
        }
        if (fita)
            fita->definirEstilo(clBlack);
    } catch (const EAbort& e) {
        // The text was stopped after its own red line in the progress log: nothing was sent and
        // the coupon stays in processing. The tape names why.
        try {
            // Best effort: storing the line may fail as well, and that second failure must not
            // replace the reason being reported.
            logPDV(fita, QStringLiteral("   ") + e.Message, id, clRed);
        } catch (const Exception&) {
        }
        if (fita)
            fita->definirEstilo(clBlack);
    } catch (const Exception& e) {
        try {
            logPDV(fita, QStringLiteral("   ") + e.Message, id, clRed);
        } catch (const Exception&) {
        }
        // The message takes the place of the description, which is how the caller learns of the
        // failure. EnviarNFCe looks for "Exception" in it.
        resultado.descricaoRetorno = e.Message;
        // Remembers whether the service answered that it is in stand-by. It is set or cleared at
        // each failed NFC-e send and keeps its value after a successful one.
        if (nfce)
            exceptionStandBy = e.Message.toUpper().contains(QLatin1String("ESPDMANNFCESTANDBYEXCEPTION"));
    }
    logPDV(fita, QStringLiteral(" "), id);
    logPDV(fita, QStringLiteral("Término do Envio da ") + texto + QStringLiteral(" a SEFAZ"), id);
    logPDV(fita, kTraco, id);
    return resultado;
}

// Sends one coupon and tells whether it ended well. It reads the row, aligns emission type and
// date, checks that sending is allowed, transmits, then reads the row again and judges by what was
// stored. True means authorised, denied, or registered in the contingency asked for; a missing
// coupon raises.
bool TCentroPDV::EnviarNFCe(double idCupom, IFitaCupom* mmFita, TFormaEmissao FormaEmissaoSelecionada,
                            TTipoEnvioNFCe TipoEnvio) {
    return naThreadDaTela([&]() -> bool {
        std::unique_ptr<TQuery> q(
            consultaPDV({QStringLiteral("SELECT SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, CRIACAO_USER, TIPO_EMISSAO_NFCE, "
                                        "SITUACAO_CUPOM_IGNORADO FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM")}));
        q->Name = QStringLiteral("Q_NFCe");
        q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(idCupom);
        q->Open();
        if (q->IsEmpty())
            throw Exception(QStringLiteral("Atenção! Cupom %1 não encontrado.").arg(idCupom, 0, 'f', 0));
        const QString chaveGuardada = q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString().trimmed();
        // The stored emission type follows the form chosen for this send, but only while the
        // coupon has no ID_TRANSMITIDO; for one that has it the condition matches no row and the
        // type stays.
        if (q->FieldByName(QStringLiteral("TIPO_EMISSAO_NFCE"))->AsInteger() != FormaEmissaoSelecionada.codigo)
            executarPDV({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET TIPO_EMISSAO_NFCE = :TIPO WHERE ID_CUPOM = "
                                        ":ID_CUPOM AND NVL(ID_TRANSMITIDO,0) = 0")},
                        [&](TQuery* u) {
                            u->ParamByName(QStringLiteral("TIPO"))->SetAsInteger(FormaEmissaoSelecionada.codigo);
                            u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
                        });
        const QString situacaoCupom = q->FieldByName(QStringLiteral("SITUACAO"))->AsString();
        if (centroNativo()) {
            // The date is refreshed before the checks, so it may change even when the send is then
            // refused. The check uses the situation read above, which this update does not touch.
            atualizarDataEmissaoNFCe(idCupom);
            if (!validarEnvioNFCe(situacaoCupom, FormaEmissaoSelecionada))
                return false;
        } else {
            atualizarDataEmissaoCupom(idCupom);
            if (!validarEnvioCupom(situacaoCupom, FormaEmissaoSelecionada))
                return false;
        }
        // A TeCFE coupon passes the same checks but is not sent through this service, so the
        // answer is false without an error.
        if (TipoEnvio == TeCFE)
            return false;
        const bool nfce = TipoEnvio == teNFCE;
        // Both centres and both kinds end in enviarCupom. The branches only go through the name
        // each centre uses for the step.
        const TRetornoManager r =
            centroNativo()
                ? (nfce ? transmitirNFCe(mmFita, FormaEmissaoSelecionada, idCupom, chaveGuardada)
                        : transmitirNFeManager(mmFita, FormaEmissaoSelecionada, TipoEnvio, idCupom, chaveGuardada))
                : (nfce ? enviarCupomNFCe(mmFita, FormaEmissaoSelecionada, idCupom, chaveGuardada)
                        : enviarCupomNFe(mmFita, FormaEmissaoSelecionada, TipoEnvio, idCupom, chaveGuardada));
        if (r.descricaoRetorno.contains(QLatin1String("Exception")))
            return false;
        // Closing and opening again fetches the row as the send left it; the data read at the top
        // still shows the situation before the send.
        q->Close();
        q->Open();
        const QString situacao = q->FieldByName(QStringLiteral("SITUACAO"))->AsString();
        if (situacao == QLatin1String("A") || situacao == QLatin1String("G"))
            return true;
        // A contingency send succeeded only when the service registered the coupon in it.
        return FormaEmissaoSelecionada.codigo != 1 && !r.descricaoFormaEmissao.isEmpty();
    });
}

// Asks the service to drop its record of the key. It does not change the coupon's situation, which
// is left to the caller, and it logs and raises on failure so that the caller can hold back its
// own update.
void TCentroPDV::DescartarNFCe(double id_cupom, const QString& chave_Acesso, IFitaCupom* mmFita,
                               TTipoEnvioNFCe TipoEnvio) {
    naThreadDaTela([&] {
        logPDV(mmFita, kTraco, id_cupom);
        logPDV(mmFita, QStringLiteral("   Descartando ") + textoTipo(TipoEnvio) + QStringLiteral("..."), id_cupom);
        QString resposta;
        try {
            resposta = centroNativo() ? postarDescarteNFCe(chave_Acesso, TipoEnvio)
                                      : descartarCupomManager(chave_Acesso, TipoEnvio);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            logPDV(mmFita, QStringLiteral("   Problemas ao descartar no Manager e-Doc! ") + e.Message, id_cupom);
            throw Exception(QStringLiteral("Problemas ao descartar no Manager e-Doc! ") + e.Message);
        }
        logPDV(mmFita, QStringLiteral("   ") + resposta, id_cupom);
        logPDV(mmFita, kTraco, id_cupom);
    });
}

// ---------------------------------------------------------------------------------------------
// Resolve, consult, resend, cancellation

namespace {
// The service did not answer, or could not be reached: what it holds is unknown, so nothing is
// discarded and the coupon keeps its processing state.
bool falhaDeTransporte(const QString& mensagem) {
    // The first test matches the start of the client's own message, accents included, so changing
    // that text in the client changes the result here. A failure not recognised counts as an
    // answer from the service, and ResolverNFCe then sends the coupon back to typing.
    return mensagem.startsWith(QLatin1String("Atenção! O Manager eDoc não respondeu")) ||
           mensagem.contains(QLatin1String("Connection refused"), Qt::CaseInsensitive) ||
           mensagem.contains(QLatin1String("Could not connect"), Qt::CaseInsensitive) ||
           mensagem.contains(QLatin1String("timed out"), Qt::CaseInsensitive);
}
}  // namespace

// Settles a coupon whose outcome is open: consults it, asks the service to resolve it, consults
// again and applies what it finds. It returns the service's answer without accents, or an empty
// text when there was nothing to resolve or no answer came. Lines are logged with id 0, so they
// reach the tape and not the coupon's row.
QString TCentroPDV::ResolverNFCe(double id_cupom, const QString& chave_Acesso, IFitaCupom* mmFita,
                                 TTipoEnvioNFCe TipoEnvio) {
    return naThreadDaTela([&]() -> QString {
        QString resultado;
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("Consultando a ") + textoTipo(TipoEnvio) + QStringLiteral("..."), 0);
        // This consult is outside the try: if it fails, the exception goes to the caller and the
        // coupon stays as it is, since nothing has been asked of the service yet.
        TRetornoManager r = consultarCupomManager(chave_Acesso, TipoEnvio, id_cupom);
        QStringList resolviveis{QStringLiteral("P"), QStringLiteral("REGISTRADA"), QStringLiteral("ENVIADA"),
                                QStringLiteral("RECEBIDA")};
        // A rejected coupon reads as "D"; this centre resolves it too.
        if (centroNativo())
            resolviveis << QStringLiteral("REJEITADA") << QStringLiteral("D");
        if (!resolviveis.contains(r.situacao)) {
            logPDV(mmFita,
                   QStringLiteral("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido "
                                  "podem ser resolvidos!"),
                   0);
        } else {
            // Set once the service has answered the resolve without an error: from then on a
            // failure (the consult, its reading, the store) leaves the coupon's fate unknown.
            bool resolvido = false;
            try {
                logPDV(mmFita, QStringLiteral("Resolvendo..."), 0);
                // The whole method runs on the user-interface thread, so pending events are
                // processed to show the new line before the blocking request starts.
                Application->ProcessMessages();
                QElapsedTimer relogio;
                relogio.start();
                const QString resposta = centroNativo() ? postarResolucaoNFCe(chave_Acesso, TipoEnvio)
                                                        : resolverCupomManager(chave_Acesso, TipoEnvio);
                // The elapsed milliseconds are added to midnight to format them as a time: 65000
                // ms shows as 00:01:05.
                logPDV(
                    mmFita,
                    QStringLiteral("Tempo de processamento Sefaz..: ") +
                        QTime(0, 0).addMSecs(static_cast<int>(relogio.elapsed())).toString(QStringLiteral("HH:mm:ss")),
                    0);
                Application->ProcessMessages();
                // Taken before the reply is checked, so a refusal also gets back to the caller.
                // ReenviarNFCe hands this text to TratarRejeicaoManagerNFCe, which looks for the
                // refusal's words.
                resultado = ReplaceCaracteres(resposta);
                clientePDV().validaException(resposta);
                resolvido = true;
                r = consultarCupomManager(chave_Acesso, TipoEnvio, id_cupom);
                aplicarSituacaoCupom(r, mmFita, TipoEnvio);
                logPDV(mmFita, r.descricaoRetorno, 0);
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& e) {
                logPDV(mmFita, QStringLiteral("   ") + e.Message, 0);
                exceptionStandBy = e.Message.toUpper().contains(QLatin1String("ESPDMANNFCESTANDBYEXCEPTION"));
                // Three outcomes. After an accepted resolve, a failure puts the coupon in P. After
                // a transport failure nothing is touched. After a refusal by the service the
                // record is discarded and the coupon returns to typing.
                if (resolvido) {
                    // Only the service's refusal of the resolve discards: the coupon stays in
                    // processing for a later resolve.
                    logPDV(mmFita, QStringLiteral("   A NFCe continua em processamento. Resolva novamente mais tarde."),
                           0);
                    try {
                        setarSituacaoCupom(id_cupom, QStringLiteral("P"));
                    } catch (const Exception& p) {
                        logPDV(mmFita, QStringLiteral("   ") + p.Message, 0);
                    }
                } else if (!falhaDeTransporte(e.Message)) {
                    // For these three messages the discard is skipped: no handle was found, or the
                    // service is in contingency or stand-by. The coupon still goes back to D just
                    // below.
                    if (!e.Message.contains(QLatin1String("EspdManNFCeHandleNotFoundException")) &&
                        !e.Message.contains(QLatin1String("O ManagerEdoc está em modo de contingência")) &&
                        !e.Message.contains(QLatin1String("EspdManNFCeStandByException"))) {
                        try {
                            // A failed discard is only logged here, so the coupon reaches D
                            // anyway, unlike in aplicarSituacaoCupom, where the same failure stops
                            // the update.
                            DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
                        } catch (const Exception& d) {
                            logPDV(mmFita, QStringLiteral("   ") + d.Message, 0);
                        }
                    }
                    setarSituacaoCupom(id_cupom, QStringLiteral("D"));
                }
            }
        }
        logPDV(mmFita, kTraco, 0);
        return resultado;
    });
}

// Consults and reports only: the record is returned and the coupon's row is not changed, even if
// the service's situation differs from the stored one.
TRetornoManager TCentroPDV::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, IFitaCupom* mmFita,
                                          TTipoEnvioNFCe TipoEnvio) {
    return naThreadDaTela([&] {
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("Consultando NFCe..."), 0);
        logPDV(mmFita, QStringLiteral("   Aguardando retorno da SEFAZ..."), 0);
        const TRetornoManager r = consultarCupomManager(chave_Acesso, TipoEnvio, id_Cupom);
        logPDV(mmFita, QStringLiteral("   ") + r.descricaoRetorno, 0);
        logPDV(mmFita, QStringLiteral("Término da Consulta."), 0);
        logPDV(mmFita, kTraco, 0);
        return r;
    });
}

// True when the coupon's terminal has a closing dated at or after the coupon's creation. A coupon
// made at 10:00 counts as closed once the terminal closes at 18:00; one made at 19:00 does not,
// until the next closing. CancelarNFCe refuses the cancellation then.
bool TCentroPDV::caixaFechadoCupom(double id) {
    std::unique_ptr<TQuery> q(consultaPDV(
        {QStringLiteral("SELECT COUNT(1) QTDE FROM KEVRA_PDV.FECHAMENTO F, KEVRA_PDV.CUPOM C WHERE C.ID_CUPOM = "
                        ":ID_CUPOM AND F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV AND F.DATA_FECHAMENTO >= C.CRIACAO_DATA")}));
    q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id);
    q->Open();
    return q->Field(0)->AsInteger() > 0;
}

// Unlike the situation writers, this block has no COMMIT, and must not get one: CancelarNFCe runs
// it before asking the service and has to be able to roll it back. The date is a text in the mask
// shown, such as "05/03/2024 14:07:09".
QStringList TCentroPDV::sqlCancelamentoCupom() {
    return {
        QStringLiteral("BEGIN"),
        QStringLiteral("  UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'C', CANCELAMENTO_DATA = "
                       "TO_DATE(:CANCELAMENTO_DATA,'DD/MM/YYYY HH24:MI:ss'), CANCELAMENTO_MOTIVO = :MOTIVO, "
                       "CANCELAMENTO_USER = :USERNAME, SITUACAO_WS_OFFLINE = 'P' WHERE ID_CUPOM = :ID_CUPOM;"),
        QStringLiteral("  UPDATE KEVRA_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0 WHERE ID_CUPOM = :ID_CUPOM "
                       "AND EXISTS (SELECT 1 FROM KEVRA_PDV.FORMA_PAGAMENTO WHERE ATIVO = 1 AND "
                       "CODIGO_FORMA_PGTO_SEFAZ = '05');"),
        QStringLiteral("END;")};
}

// Binds the parameters of sqlCancelamentoCupom. It is separate from the run so that the statement
// and its values can be used with a query made elsewhere.
void TCentroPDV::parametrosCancelamentoCupom(TQuery* u, const QString& data, const QString& motivo,
                                             const QString& usuario, double id) {
    u->ParamByName(QStringLiteral("CANCELAMENTO_DATA"))->SetAsString(data);
    u->ParamByName(QStringLiteral("MOTIVO"))->SetAsString(motivo);
    u->ParamByName(QStringLiteral("USERNAME"))->SetAsString(usuario);
    u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id);
}

void TCentroPDV::registrarCancelamentoCupom(const QString& data, const QString& motivo, const QString& usuario,
                                            double id) {
    executarPDV(sqlCancelamentoCupom(), [&](TQuery* u) { parametrosCancelamentoCupom(u, data, motivo, usuario, id); });
}

void TCentroPDV::setarSituacaoCupomNaoTransmitido(double id) {
    setarSituacaoCupom(id, QStringLiteral("B"));
}

// Brings a coupon and the service into agreement, and sends it only if the service has no record
// of it. The service's situation picks the path: A updates the books, C cancels in the books, an
// open one is resolved, another one is only reported, and none at all leads to the send.
bool TCentroPDV::ReenviarNFCe(double idCupom, IFitaCupom* mmFita, TFormaEmissao FormaEmissaoSelecionada,
                              const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente) {
    return naThreadDaTela([&]() -> bool {
        std::unique_ptr<TQuery> q(consultaPDV(
            {QStringLiteral("SELECT SITUACAO, CHAVE_ACESSO, SITUACAO_CUPOM_IGNORADO FROM KEVRA_PDV.CUPOM WHERE "
                            "ID_CUPOM = :P_ID_CUPOM")}));
        q->Name = QStringLiteral("Q_NFCe");
        q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(idCupom);
        q->Open();
        const QString chave = q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString().trimmed();
        const QString situacaoCupom = q->FieldByName(QStringLiteral("SITUACAO"))->AsString();
        const QString ignorado = q->FieldByName(QStringLiteral("SITUACAO_CUPOM_IGNORADO"))->AsString();
        // Without a key there is nothing to ask the service for, so neither a missing coupon nor
        // one without a key is sent from here.
        if (q->IsEmpty() || chave.isEmpty())
            return false;
        TRetornoManager r = consultarCupomManager(chave, TipoEnvio, idCupom);
        const QString s = r.situacao;
        if (s == QLatin1String("A")) {
            if (situacaoCupom != QLatin1String("A")) {
                logPDV(mmFita,
                       QStringLiteral("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da "
                                      "situação no sistema."),
                       idCupom);
                setarSituacaoCupomAutorizada(r);
                logPDV(mmFita, QStringLiteral("Atualização realizada!"), idCupom);
                logPDV(mmFita, r.descricaoRetorno, idCupom);
            }
            // True also when the books already had A, so repeating the call on a finished coupon
            // does no harm.
            return true;
        }
        if (s == QLatin1String("C")) {
            logPDV(
                mmFita,
                QStringLiteral("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização da situação "
                               "no sistema."),
                idCupom);
            if (situacaoCupom != QLatin1String("C")) {
                TDatabase* db = conexaoPDV();
                // A transaction is started, committed or rolled back here only if none was open.
                // Inside a caller's transaction the change stays pending and the exception passes
                // on, so the caller decides.
                const bool propria = !db->InTransaction();
                if (propria)
                    db->StartTransaction();
                try {
                    registrarCancelamentoCupom(r.dataCancelamento.left(19), QStringLiteral("Cancelamento da NFCe"),
                                               UserName, idCupom);
                    if (propria)
                        db->Commit();
                } catch (...) {
                    if (propria && db->InTransaction())
                        db->Rollback();
                    throw;
                }
                logPDV(mmFita, QStringLiteral("Atualização realizada!"), idCupom);
                logPDV(mmFita, r.descricaoRetorno, idCupom);
            }
            return false;
        }
        if (s == QLatin1String("RECEBIDA") || s == QLatin1String("ENVIADA") || s == QLatin1String("REGISTRADA") ||
            s == QLatin1String("P")) {
            const QString resposta = ResolverNFCe(idCupom, chave, mmFita, TipoEnvio);
            // For a pending document the answer of the resolve may lift the coupon's
            // offline-contingency flag. The text is the folded one, as the comparison expects.
            if (docPendente == 1)
                TratarRejeicaoManagerNFCe(resposta, idCupom);
            // Consulted and applied once more, because the resolve returns its text and not the
            // situation it reached. Only A counts as success.
            r = consultarCupomManager(chave, TipoEnvio, idCupom);
            aplicarSituacaoCupom(r, mmFita, TipoEnvio);
            return r.situacao == QLatin1String("A");
        }
        // The situations left, such as D or G, are consulted again and logged without changing the
        // books. The result tells that the service answered, not that the coupon was authorised.
        if (!s.isEmpty()) {
            r = consultarCupomManager(chave, TipoEnvio, idCupom);
            logPDV(mmFita, r.descricaoRetorno, idCupom);
            return !r.descricaoRetorno.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive);
        }
        // The service has no record, so P no longer describes the coupon. D has to be written
        // before the send, since EnviarNFCe reads the situation again and refuses a coupon that is
        // not in D.
        if (situacaoCupom == QLatin1String("P"))
            setarSituacaoCupom(idCupom, QStringLiteral("D"));
        if (ignorado != QLatin1String("N") || situacaoCupom != QLatin1String("I"))
            return EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
        setarSituacaoCupomNaoTransmitido(idCupom);
        logPDV(mmFita, QStringLiteral("Documento Não encontrado. Cupom foi ANULADA"), idCupom);
        return false;
    });
}

// Clears the mark that keeps the coupon for an offline-contingency resolve when the refusal was a
// late issue time or stand-by. The phrases have no accents, so the text must come folded by
// ReplaceCaracteres, as ResolverNFCe returns it. A coupon without the mark is left alone by the
// condition.
void TCentroPDV::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom) {
    const QString up = retorno.toUpper();
    if (up.contains(QLatin1String("DATA-HORA DE EMISSAO ATRASADA")) ||
        up.contains(QLatin1String("ESPDMANNFCESTANDBYEXCEPTION")))
        executarPDV({QStringLiteral("update kevra_pdv.cupom set resolver_contingencia_offline = 0 where "
                                    "resolver_contingencia_offline = 1 and id_Cupom = :id_Cupom")},
                    [&](TQuery* u) { u->ParamByName(QStringLiteral("id_Cupom"))->SetAsFloat(idCupom); });
}

// Cancels an authorised coupon in the books and at the service as one step. The books are changed
// first in an open transaction, then the service is asked, and the commit comes only when a new
// consult reads C. A cancellation the service took but could not confirm is rolled back here and
// can be picked up later by ReenviarNFCe.
void TCentroPDV::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa,
                              IFitaCupom* mmFita, const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
    naThreadDaTela([&] {
        logPDV(mmFita, kTraco, id_Cupom);
        logPDV(mmFita, QStringLiteral("Cancelando ") + textoTipo(TipoEnvio) + QStringLiteral("..."), id_Cupom);
        std::unique_ptr<TQuery> q(consultaPDV(
            {QStringLiteral("SELECT CANCELAMENTO_DATA, SITUACAO, CANCELAMENTO_MOTIVO, NUMERO_CUPOM, DATA_EMISSAO, "
                            "CHAVE_ACESSO, ID_CUPOM FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM")}));
        q->Name = QStringLiteral("Q_Cancelamento_NFCe");
        q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsInteger(static_cast<int>(id_Cupom));
        q->Open();
        // Checked before the transaction starts, so this refusal can simply return; the closing
        // rule is written because the opening one already is.
        if (q->FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("A")) {
            MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica "
                                      "na situação \"Autorizada\"!"),
                       mtWarning, mbOK);
            logPDV(mmFita, kTraco, id_Cupom);
            return;
        }
        // The stored key is copied out and the query released before the transaction begins. The
        // cancellation uses this key, while the consult after it prefers the key the caller gave.
        const QString chaveCupom = q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
        q.reset();
        TDatabase* db = conexaoPDV();
        // A transaction that is already open is used as it is, and the commit or rollback below
        // ends it too.
        if (!db->InTransaction())
            db->StartTransaction();
        bool abortar = false;
        try {
            // A closed cash desk has already counted the coupon, so this is refused before the
            // books or the service are touched.
            if (caixaFechadoCupom(id_Cupom))
                throw Exception(QStringLiteral("Fechamento de caixa já realizado."));
            const QString data = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), fDataServidor());
            if (centroNativo())
                setarNFCeCancelada(data, Justificativa, UserName, id_Cupom);
            else
                registrarCancelamentoCupom(data, Justificativa, UserName, id_Cupom);
            const QString resposta = centroNativo() ? postarCancelamentoNFCe(chaveCupom, Justificativa, TipoEnvio)
                                                    : enviarCancelamentoCupom(chaveCupom, Justificativa, TipoEnvio);
            TRetornoManager r =
                centroNativo() ? lerRetornoCancelamentoNFCe(resposta) : lerRetornoCancelamentoCupom(resposta);
            // The cancellation's own message is saved because r is replaced by the consult next.
            // If the coupon turns out not to be cancelled, this message explains why.
            const QString mensagem = r.descricaoRetorno;
            if (TipoEnvio == teNFCE || TipoEnvio == TeNFE)
                r = consultarCupomManager(chave_Acesso.isEmpty() ? chaveCupom : chave_Acesso, TipoEnvio, id_Cupom);
            // The reply to the cancellation request is not enough: the consulted record has to
            // read C before the protocol is written and the transaction is committed.
            if (r.situacao == QLatin1String("C")) {
                if (centroNativo())
                    gravarProtocoloCancelamentoNFCe(r.protocoloCancelamento, id_Cupom);
                else
                    gravarProtocoloCancelamentoCupom(r.protocoloCancelamento, id_Cupom);
                logPDV(
                    mmFita,
                    QStringLiteral("   Evento Registrado e Vinculado a ") + textoTipo(TipoEnvio) + QStringLiteral("!"),
                    id_Cupom, clGreen);
                if (db->InTransaction())
                    db->Commit();
            } else {
                if (db->InTransaction())
                    db->Rollback();
                // Logged after the rollback on purpose: the log column is on the same session, and
                // a line stored earlier would be undone with the rest.
                logPDV(mmFita, QStringLiteral("   ") + mensagem, id_Cupom, clRed);
            }
        } catch (const EAbort&) {
            if (db->InTransaction())
                db->Rollback();
            throw;
        } catch (const Exception& e) {
            MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + e.Message, mtError, mbOK);
            if (db->InTransaction())
                db->Rollback();
            logPDV(mmFita, QStringLiteral("   ") + e.Message, id_Cupom, clRed);
            // The abort is put off until the closing rule is on the tape. Abort then stops the
            // caller without a second message, as the dialog above has already told the user.
            abortar = true;
        }
        logPDV(mmFita, kTraco, id_Cupom, clBlack);
        if (abortar)
            Abort();
    });
}

// ---------------------------------------------------------------------------------------------
// Printing, e-mail, XML and invalidation

QString TCentroPDV::ImprimirNFe_NFCeManagerEdoc(const QString&, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                                const QString& TipoImpressao) {
    // Prints by one of several ways, chosen by the kind of document and, for NFC-e, by the
    // terminal's FORMA_IMPRESSAO. TipoImpressao is "I" for the first print and "R" for a reprint.
    // The reply is returned only where the service does the printing; in the other cases, and for
    // an empty key, the result is empty.
    const QString chave = chave_acesso.trimmed();
    if (chave.isEmpty())
        return {};
    const QString pdf = os::temporaryFolder() + os::accessKeyForFileName(chave) + QStringLiteral(".pdf");
    if (TipoEnvio != teNFCE) {
        // With url=1 the service returns an address instead of printing. The PDF is downloaded to
        // the temporary folder under a name made from the key, then opened for the user.
        const QString endereco = clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/imprime?chavenota=") + chave +
                                                  QStringLiteral("&url=1&ModoImpressao=PDF"));
        clientePDV().validaException(endereco);
        clientePDV().baixarPdf(endereco, pdf);
        os::shellOpen(pdf);
        return {};
    }
    const QString forma = parametroPDV(QStringLiteral("FORMA_IMPRESSAO")).trimmed().toUpper();
    const bool reimpressao = TipoImpressao == QLatin1String("R");
    // Form E: a reprint goes to the printer through the service, with the second-copy text. With
    // no printer set, the parameter is left out and the request names none.
    if (forma == QLatin1String("E") && reimpressao) {
        const QString impressora = parametroPDV(QStringLiteral("NFCE_IMPRESSORA")).trimmed();
        const QString resposta = clientePDV().get(
            QStringLiteral("/ManagerAPIWeb/nfce/imprime?ChaveNota=") + chave + QStringLiteral("&Url=0") +
            QStringLiteral("&ModoImpressao=impressora") +
            (impressora.isEmpty() ? QString() : QStringLiteral("&Impressora=") + CodificarURLManager(impressora)) +
            QStringLiteral("&quantidade=1&TextoLivre=SEGUNDA%20VIA"));
        clientePDV().validaException(resposta);
        return resposta;
    }
    // Form P: a reprint is handed to the service's print manager, which gets the company's CNPJ
    // and group from the loaded settings, so the set-up has to have run.
    if (forma == QLatin1String("P") && reimpressao) {
        const QString resposta = clientePDV().post(
            QStringLiteral("/ManagerAPIWeb/printmanager"),
            {QStringLiteral("chave=") + chave, QStringLiteral("Visao=TspdNFCe"), QStringLiteral("sincronizadopm=0"),
             QStringLiteral("cnpj=") + parametroPDV(QStringLiteral("CNPJ")),
             QStringLiteral("grupo=") + CodificarURLManager(parametroPDV(QStringLiteral("EDOC_GRUPO")))});
        clientePDV().validaException(resposta);
        return resposta;
    }
    // Form L is the only one that also acts on the first print: the PDF is fetched and printed
    // from this machine, and a reprint differs only by the second-copy text.
    if (forma == QLatin1String("L")) {
        const QString endereco = clientePDV().get(
            QStringLiteral("/ManagerAPIWeb/nfce/imprime?chavenota=") + chave + QStringLiteral("&url=1") +
            (reimpressao ? QStringLiteral("&TextoLivre=SEGUNDA%20VIA") : QString()));
        clientePDV().validaException(endereco);
        clientePDV().baixarPdf(endereco, pdf);
        os::shellPrint(pdf);
    }
    return {};
}

// Printing asked for by the user is a reprint, so forms E, P and L each print here. An error reply
// from the service raises to the caller.
void TCentroPDV::ImprimirNFCe(const QString& chave_acesso, IFitaCupom* mmFita) {
    naThreadDaTela([&] {
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("  Imprimindo..."), 0);
        ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, teNFCE, QStringLiteral("R"));
    });
}

void TCentroPDV::PreviewNFCe(const QString& chave_acesso, IFitaCupom* mmFita) {
    naThreadDaTela([&] {
        const QString chave = chave_acesso.trimmed();
        if (chave.isEmpty())
            return;
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("  Gerando PDF..."), 0);
        // The notes' print path fetches the PDF into the temporary folder and opens it.
        ImprimirNFe_NFCeManagerEdoc(QString(), chave, TeNFE, QStringLiteral("I"));
        os::shellOpen(os::temporaryFolder() + os::accessKeyForFileName(chave) + QStringLiteral(".pdf"));
        logPDV(mmFita, kTraco, 0);
    });
}

// Sends the coupon by e-mail through the service; without addresses it ends with nothing logged. A
// failure is logged and raised again, so the caller must expect an exception.
void TCentroPDV::EnviarEmailNFCe(double, const QString& Emails, const QString& Chave_Acesso, IFitaCupom* mmFita,
                                 TTipoEnvioNFCe TipoEnvio) {
    if (Emails.isEmpty())
        return;
    naThreadDaTela([&] {
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("Enviando e-mail..."), 0);
        QString resposta;
        try {
            resposta = centroNativo() ? postarEmailNFCe(Emails, Chave_Acesso, TipoEnvio)
                                      : enviarEmailCupomManager(Emails, Chave_Acesso, TipoEnvio);
            clientePDV().validaException(resposta);
        } catch (const Exception& e) {
            // Only a mail the service took is reported as sent.
            logPDV(mmFita, QStringLiteral("   ") + (resposta.isEmpty() ? e.Message : resposta), 0, clRed);
            logPDV(mmFita, QStringLiteral("   E-mail não enviado para: ") + Emails, 0, clRed);
            logPDV(mmFita, kTraco, 0);
            throw;
        }
        logPDV(mmFita, QStringLiteral("   ") + resposta, 0);
        logPDV(mmFita, QStringLiteral("   E-mail enviado para: ") + Emails, 0);
        logPDV(mmFita, kTraco, 0);
    });
}

// Fetches the authorised XML by key and saves it as a file named after the key, then offers to
// open it. An existing file is overwritten, and the coupon's row is neither read nor changed; the
// id only appears in the question.
void TCentroPDV::RecuperarXMLNFCe(const QString& chave_acesso, IFitaCupom* mmFita, double id_Cupom,
                                  TTipoEnvioNFCe TipoEnvio) {
    naThreadDaTela([&] {
        if (chave_acesso.trimmed().isEmpty()) {
            // On the tape in both centres, as every other line of the operations: logged to no
            // tape and no coupon the line would reach nobody.
            logPDV(mmFita, QStringLiteral("Não existe chave gerada para recuperar o xml."), 0);
            return;
        }
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("Recuperando o xml..."), 0);
        const QString resposta = consultarXMLCupom(chave_acesso, TipoEnvio);
        // Trimmed after unwrapping, so a reply that is an empty wrapper counts as no XML and no
        // empty file is written.
        const QString xml = extrairXMLRetorno(resposta).trimmed();
        if (!xml.isEmpty()) {
            const QString arquivo =
                os::temporaryFolder() + os::accessKeyForFileName(chave_acesso.trimmed()) + QStringLiteral(".xml");
            QFile f(arquivo);
            // The service's XML declares UTF-8; it is written so.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
            f.write(xml.toUtf8());
            f.close();
            logPDV(mmFita, QStringLiteral("   Arquivo xml gerado em: ") + arquivo, 0);
            if (MessageDlg(QStringLiteral("Deseja visualizar o arquivo XML referente ao cupom nº ") +
                               QString::number(id_Cupom, 'f', 0) + QStringLiteral("?"),
                           mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) == mrYes)
                os::shellOpen(arquivo);
        } else {
            logPDV(mmFita, QStringLiteral("  Não foi possível recuperar o xml."), 0);
        }
        logPDV(mmFita, kTraco, 0);
    });
}

// Invalidates a range of numbers and returns the service's answer split into fields. With
// MostrarExcecao false a rejection does not raise, and the caller must look at the returned code
// and description.
TRetornoManager TCentroPDV::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                           const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio) {
    return naThreadDaTela([&] {
        // The year goes as two digits and comes from the database server, not from the terminal:
        // in 2024 it is "24".
        const QString ano = FormatDateTime(QStringLiteral("yy"), ServerDate());
        const QString resposta = centroNativo()
                                     ? postarInutilizacaoNFCe(ano, Serie, NotaIni, NotaFin, motivo, TipoEnvio)
                                     : enviarInutilizacaoCupom(ano, Serie, NotaIni, NotaFin, motivo, TipoEnvio);
        const TRetornoManager r =
            centroNativo() ? lerRetornoInutilizacaoNFCe(resposta) : lerRetornoInutilizacaoCupom(resposta);
        if (MostrarExcecao) {
            if (centroNativo())
                validarRetornoInutilizacaoNFCe(resposta, r);
            else
                validarRejeicaoInutilizacao(resposta, r);
        }
        return r;
    });
}

// ---------------------------------------------------------------------------------------------
// Status and emission modes

namespace {
// The text after marca (and saltar characters more), or all of it when marca is absent.
QString depois(const QString& texto, const QString& marca, int saltar) {
    // An absent mark leaves the text whole, so the next search still has the full text to work on;
    // antes, in the same case, gives an empty text. The two together walk through a reply from
    // left to right.
    const int i = texto.indexOf(marca);
    return i < 0 ? texto : texto.mid(i + marca.size() + saltar);
}
QString antes(const QString& texto, const QString& marca) {
    const int i = texto.indexOf(marca);
    return i < 0 ? QString() : texto.left(i);
}
// The service's separators become blanks before trimming, so a piece cut between two names comes
// out as its value alone.
QString peca(const QString& t) {
    return QString(t).replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
}
// Reads the status by cutting the text from left to right: each value lies between its own name
// and the next one, so the order of the steps has to follow the order of the names in the reply.
// For example "AMBIENTE=X;MODOATUAL=Normal;NORMAL=" gives environment X and mode 0.
TStatusNFCe lerStatus(const QString& retorno, TStatusNFCe st, bool nfe) {
    QString t = QString(retorno).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).trimmed();
    t = depois(t, QStringLiteral("AMBIENTE="), 0);
    st.Ambiente = peca(antes(t, QStringLiteral("MODOATUAL")));
    t = depois(t, QStringLiteral("MODOATUAL="), 0);
    // The mode as the service names it, compared exactly ("Normal", "FSDA", ...).
    const QString modo = peca(antes(t, nfe ? QStringLiteral("SCAN=") : QStringLiteral("NORMAL=")));
    // A mode that is not recognised leaves the value st came in with, so the caller's default
    // shows through. SVCAN, EPEC and SVCRS count only in the NF-e reading.
    if (modo == QLatin1String("Normal"))
        st.Modo = 0;
    else if (modo == QLatin1String("FSDA") || modo == QLatin1String("FS"))
        st.Modo = 1;
    else if (modo == QLatin1String("DPEC"))
        st.Modo = 2;
    else if (modo == QLatin1String("SCAN"))
        st.Modo = 3;
    else if (nfe && (modo == QLatin1String("SVCAN") || modo == QLatin1String("EPEC")))
        st.Modo = 4;
    else if (nfe && modo == QLatin1String("SVCRS"))
        st.Modo = 5;
    t = depois(t, QStringLiteral("SCAN="), nfe ? 12 : 4);
    st.SitScan = peca(antes(t, QStringLiteral("NORMAL=")));
    t = depois(t, QStringLiteral("NORMAL="), nfe ? 12 : 4);
    st.SitSefaz = peca(antes(t, QStringLiteral("[Estatística]")));
    return st;
}
}  // namespace

TStatusNFCe TCentroPDV::ValidarStatusNFCe(const QString& retorno, TStatusNFCe status) {
    return lerStatus(retorno, status, false);
}

TStatusNFCe TCentroPDV::ValidarStatusNFeParametros(const QString& retorno, TStatusNFCe status) {
    return lerStatus(retorno, status, true);
}

// An error reply raises before the status line is logged, so a status returned from here was read
// from a proper reply.
TStatusNFCe TCentroPDV::ConsultarStatusNFCe(IFitaCupom* mmFita) {
    return naThreadDaTela([&] {
        logPDV(mmFita, QStringLiteral("Consultando Status do Serviço..."), 0);
        const QString resposta = clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfce/status"));
        clientePDV().validaException(resposta);
        const TStatusNFCe st = ValidarStatusNFCe(resposta);
        logPDV(mmFita, QStringLiteral("   ") + resposta, 0);
        return st;
    });
}

// The service counts as active when its reply does not mention an exception, in whatever case. The
// text of the mode is not interpreted.
bool TCentroPDV::verificarManagerAtivoNFCe() {
    return !clientePDV()
                .get(QStringLiteral("/ManagerAPIWeb/nfce/modo"))
                .contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive);
}

QString TCentroPDV::ConsultaFormaEmissaoNFCE() {
    return clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfce/modo?GetConfig=1"));
}

QString TCentroPDV::ConsultaFormaEmissaoNFE() {
    return clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/modo?GetConfig=1"));
}

void TCentroPDV::SetarModoManagerNFCe(const QString& modo) {
    naThreadDaTela([&] {
        // Translates the emission code of the sale into the name this route takes: "1" stays "1",
        // "5" becomes "FSDA" and "9" becomes "10". A code outside these three leaves the name
        // empty.
        const QString nome = modo == QLatin1String("1")   ? QStringLiteral("1")
                             : modo == QLatin1String("5") ? QStringLiteral("FSDA")
                             : modo == QLatin1String("9") ? QStringLiteral("10")
                                                          : QString();
        try {
            const QString resposta =
                clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfce/modo?modo=") + CodificarURLManager(nome));
            // A refused switch is a failure, not a mode in force.
            clientePDV().validaException(resposta);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // The failure is shown and not raised, so the caller cannot tell from the return that
            // the mode did not change.
            MessageDlg(QStringLiteral("Problemas ao alterar Modo!\r") + e.Message, mtError, mbOK);
        }
    });
}

TStatusNFCe TCentroPDV::ConsultarStatusNFe(IFitaCupom* mmFita) {
    return naThreadDaTela([&] {
        // On the tape in both centres (logged to no tape and no coupon it would be lost).
        logPDV(mmFita, QStringLiteral("Consultando Status do Serviço..."), 0);
        const QString resposta = clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
        TStatusNFCe st;
        // When the notice of an expired certificate applies, the reply is not checked as an error
        // nor read, and the status returned keeps its initial values. The reply still goes to the
        // tape.
        if (!f->avisosServico->verificarCertificadoVencido(resposta)) {
            clientePDV().validaException(resposta);
            st = ValidarStatusNFeParametros(resposta);
        }
        logPDV(mmFita, QStringLiteral("   ") + resposta, 0);
        return st;
    });
}

QString TCentroPDV::ConsultarStatusNFeParametros() {
    return naThreadDaTela([&] {
        const QString resposta = clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
        // An expired certificate is the service's news, not its failure: the notice shows and
        // no status is returned.
        if (f->avisosServico->verificarCertificadoVencido(resposta))
            return QString();
        clientePDV().validaException(resposta);
        return resposta;
    });
}

// Changes the NF-e emission mode and tells the user the outcome in a dialog. An empty mode does
// nothing, and a failure is shown but not raised.
void TCentroPDV::AlterarModoNFeParametros(const QString& modo) {
    if (modo.isEmpty())
        return;
    naThreadDaTela([&] {
        try {
            // The screen's name carries a hyphen that the service's does not; the message below
            // goes on using the screen's form.
            const QString nome = modo == QLatin1String("FS-DA") ? QStringLiteral("FSDA") : modo;
            const QString resposta =
                clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/modo?Modo=") + CodificarURLManager(nome));
            // Success is reported only for a switch the service took.
            clientePDV().validaException(resposta);
            MessageDlg(modo.toUpper() != QLatin1String("NORMAL")
                           ? QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                                 QLatin1Char('\r')
                           : QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo,
                       mtInformation, mbOK);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            MessageDlg(QStringLiteral("Problemas ao alterar Modo!\r") + e.Message, mtError, mbOK);
        }
    });
}

// Sets the emission type, date and reason on the company's active terminals at once and commits. A
// date that is not above zero is sent as null, which clears the contingency date, as when going
// back to normal.
void TCentroPDV::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                          const QString& Motivo_Contingencia, TDateTime Data_Contingencia) {
    const QStringList sql{QStringLiteral(
        "BEGIN UPDATE KEVRA_PDV.PDV SET TIPO_EMISSAO = :TIPO_EMISSAO, CONTINGENCIA_DATA = DECODE(:DATA, NULL, NULL, "
        "KEVRA_PDV.FORMAT_DATE_PDV(:DATA)), CONTINGENCIA_MOTIVO = :MOTIVO WHERE CODIGO_EMPRESA = :EMPRESA AND ATIVO = "
        "1; COMMIT; END;")};
    const auto parametros = [&](TQuery* u) {
        u->ParamByName(QStringLiteral("TIPO_EMISSAO"))->SetAsString(TipoEmissao);
        u->ParamByName(QStringLiteral("DATA"))
            ->SetAsVariant(Data_Contingencia > 0
                               ? QVariant(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Data_Contingencia))
                               : QVariant());
        u->ParamByName(QStringLiteral("MOTIVO"))->SetAsString(Motivo_Contingencia);
        u->ParamByName(QStringLiteral("EMPRESA"))->SetAsFloat(Codigo_Empresa);
    };
    executarConexao(TipoConexao, sql, parametros);
}

// Writes one log row for each active ONLINE terminal of the company, not just for the one that
// made the change. If terminal 3 gives the reason "Sem rede", its row holds that text, while
// terminal 4 gets "Tipo Emissão Alterado pelo PDV:  3 Motivo: Sem rede", cut at 256. The date
// comes from the terminal's row, so rows written after AtualizarTipoEmissaoPDVs carry the date it
// set.
void TCentroPDV::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                       const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                       TTipoConexao TipoConexao) {
    const QStringList sql{QStringLiteral(
        "BEGIN INSERT INTO KEVRA_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, SEQUENCIAL_PDV, DATA, MOTIVO, "
        "TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA) SELECT KEVRA_PDV.SQ_PDV_LOG_TIPO_EMISSAO.NEXTVAL, "
        "P.SEQUENCIAL_PDV, NVL(P.CONTINGENCIA_DATA, CURRENT_TIMESTAMP), CASE WHEN P.SEQUENCIAL_PDV = :SEQUENCIAL_PDV "
        "THEN :MOTIVO ELSE SUBSTR('Tipo Emissão Alterado pelo PDV:  ' || :TEXTO_PDV || ' Motivo: ' || :MOTIVO, "
        "1, 256) END, :TIPO_EMISSAO, :USUARIO, :ID_USUARIO, :CONTINGENCIA_FORMA FROM KEVRA_PDV.PDV P WHERE "
        "P.CODIGO_EMPRESA = :EMPRESA AND P.ATIVO = 1 AND P.MODO_INTEGRACAO = 'ONLINE'; COMMIT; END;")};
    const auto parametros = [&](TQuery* u) {
        u->ParamByName(QStringLiteral("SEQUENCIAL_PDV"))->SetAsFloat(SequencialPDV);
        // The terminal's number is bound a second time as text for the message; formatting it
        // without decimals keeps "3" from being shown in another numeric form.
        u->ParamByName(QStringLiteral("TEXTO_PDV"))->SetAsString(QString::number(SequencialPDV, 'f', 0));
        u->ParamByName(QStringLiteral("MOTIVO"))->SetAsString(Motivo);
        u->ParamByName(QStringLiteral("TIPO_EMISSAO"))->SetAsString(QString::number(TipoEmissao, 'f', 0));
        u->ParamByName(QStringLiteral("USUARIO"))->SetAsString(Usuario);
        u->ParamByName(QStringLiteral("ID_USUARIO"))->SetAsFloat(IdUsuario);
        u->ParamByName(QStringLiteral("CONTINGENCIA_FORMA"))->SetAsString(ContingenciaForma);
        u->ParamByName(QStringLiteral("EMPRESA"))->SetAsFloat(CodigoEmpresa);
    };
    executarConexao(TipoConexao, sql, parametros);
}

// Adds the reasons of the loaded settings to the list: "A; ;B" gives A and B, blanks left out.
// Nothing is selected at the end, so the user has to choose. The list is not emptied first, and a
// second call adds them again.
void TCentroPDV::CarregarMotivosContingenciaNFCe(TComboBox* Combo) {
    for (const QString& motivo : parametroPDV(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).split(QLatin1Char(';')))
        if (!motivo.trimmed().isEmpty())
            Combo->AddItem(motivo.trimmed());
    Combo->setItemIndex(-1);
}

// ---------------------------------------------------------------------------------------------
// The coupon's TX2 document

QString TCentroPDV::textoAmbiente() {
    return textoAmbiente(centroPDV()->caixaModo.lblAmbiente,
                         [this] { return clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfce/status")); });
}

// Takes the environment from the label when it shows one, which spares a request to the service,
// and otherwise asks through the function given. A failure gives an empty text instead of an
// error. Both sources are parameters, so this does not depend on the centre's window.
QString TCentroPDV::textoAmbiente(const TLabel* rotulo, const std::function<QString()>& statusNFCe) {
    // The label shows the environment once a status was read; until then it holds its own title,
    // which names no environment.
    const QString legenda = rotulo ? rotulo->Caption().trimmed() : QString();
    if (!legenda.isEmpty() && legenda != QLatin1String("Ambiente"))
        return legenda;
    try {
        return ValidarStatusNFCe(statusNFCe()).Ambiente;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        return {};
    }
}

// Gathers what the builder needs into one context: the session, the loaded settings, the
// environment's text, which centre it is, the current time and a way to log. It is made anew for
// each document, so it holds the values of that moment; the environment may cost a request to the
// service.
TMontadorTX2Cupom TCentroPDV::montadorCupom() {
    TMontadorTX2Cupom::Contexto c;
    c.conexaoPDV = conexaoPDV();
    c.parametros = parametros_;
    c.ambiente = textoAmbiente();
    c.nativo = centroNativo();
    // Whether a note is in force is asked of the host's clock.
    c.agora = DataHoraServidor();
    c.exibirLog = [this](const QString& texto, TColor cor) { centroPDV()->exibirLog(texto, cor); };
    return TMontadorTX2Cupom(std::move(c));
}

void TCentroPDV::montarTX2Cupom(TNFCe& cupom, IFitaCupom*) {
    montadorCupom().montarTX2Cupom(cupom);
}

void TCentroPDV::montarTX2NFCe(TNFCe& cupom, IFitaCupom*) {
    montadorCupom().montarTX2NFCe(cupom);
}

// The storing step gets just the session in its context, so no status request is made for it as
// montadorCupom may do.
void TCentroPDV::gravarTX2Cupom(const TNFCe& cupom) {
    TMontadorTX2Cupom::Contexto c;
    c.conexaoPDV = conexaoPDV();
    TMontadorTX2Cupom(std::move(c)).gravarTX2Cupom(cupom);
}

void TCentroPDV::gravarTX2NFCe(const TNFCe& cupom) {
    gravarTX2Cupom(cupom);
}

// ---------------------------------------------------------------------------------------------
// The steps of the operations, by the names each centre gives them

bool TCentroPDV::validarEnvioCupom(const QString& situacao, const TFormaEmissao& forma) {
    if (situacao != QLatin1String("D")) {
        MessageDlg(QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!\rUtilize o botão "
                                  "resolver caso tenha NFCe em Processamento."),
                   mtWarning, mbOK);
        return false;
    }
    if (forma.codigo != 1 && forma.MotivoContingencia.trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "), mtWarning, mbOK);
        return false;
    }
    return true;
}

bool TCentroPDV::validarEnvioNFCe(const QString& situacao, const TFormaEmissao& forma) {
    return validarEnvioCupom(situacao, forma);
}

// Moves the issue date to today for a coupon not yet authorised, but only within the current
// month. One typed on 3 May and sent on 5 May gets the 5th, while one typed on 30 April and sent
// on 2 May keeps 30 April.
void TCentroPDV::atualizarDataEmissaoCupom(double id) {
    executarPDV({QStringLiteral("BEGIN UPDATE KEVRA_PDV.CUPOM SET DATA_EMISSAO = CURRENT_DATE WHERE ID_CUPOM = "
                                ":ID_CUPOM AND TO_CHAR(DATA_EMISSAO, 'MMYYYY') = TO_CHAR(SYSDATE, 'MMYYYY') AND "
                                "DATA_AUTORIZACAO IS NULL; COMMIT; END;")},
                [&](TQuery* u) { u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id); });
}

void TCentroPDV::atualizarDataEmissaoNFCe(double id) {
    atualizarDataEmissaoCupom(id);
}

// This and the methods after it up to transmitirNFeManager are the two centres' names for the same
// send. A change in enviarCupom therefore reaches both centres.
TRetornoManager TCentroPDV::enviarCupomNFCe(IFitaCupom* fita, const TFormaEmissao& forma, double id,
                                            const QString& chaveGuardada) {
    return enviarCupom(fita, forma, teNFCE, id, chaveGuardada);
}

TRetornoManager TCentroPDV::enviarCupomNFe(IFitaCupom* fita, const TFormaEmissao& forma, TTipoEnvioNFCe tipo, double id,
                                           const QString& chaveGuardada) {
    return enviarCupom(fita, forma, tipo, id, chaveGuardada);
}

TRetornoManager TCentroPDV::transmitirNFCe(IFitaCupom* fita, const TFormaEmissao& forma, double id,
                                           const QString& chaveGuardada) {
    return enviarCupom(fita, forma, teNFCE, id, chaveGuardada);
}

TRetornoManager TCentroPDV::transmitirNFeManager(IFitaCupom* fita, const TFormaEmissao& forma, TTipoEnvioNFCe tipo,
                                                 double id, const QString& chaveGuardada) {
    return enviarCupom(fita, forma, tipo, id, chaveGuardada);
}

TRetornoManager TCentroPDV::consultarNFCePorChave(const QString& chave, TTipoEnvioNFCe tipo, double id) {
    return consultarCupomManager(chave, tipo, id);
}

TRetornoManager TCentroPDV::lerRetornoConsultaNFCe(const QString& resposta, double id) {
    return lerRetornoCupom(resposta, id);
}

// The reading used by the send differs from the plain consult in that it applies the contingency
// rules of the form by name; with a form not in those rules both give the same fields, except for
// the cancellation protocol.
TRetornoManager TCentroPDV::lerRetornoEnvioNFCe(const QString& resposta, const QString& nomeForma, TTipoEnvioNFCe tipo,
                                                double id) {
    return aplicarRetornoContingenciaCupom(resposta, nomeForma, tipo, id);
}

void TCentroPDV::aplicarRetornoNFCe(const TRetornoManager& retorno, IFitaCupom* mmFita, TTipoEnvioNFCe tipo) {
    aplicarSituacaoCupom(retorno, mmFita, tipo);
}

QString TCentroPDV::descricaoSituacaoNFCe(const QString& situacao) {
    return descricaoSituacaoCupom(situacao);
}

void TCentroPDV::setarNFCeAutorizada(const TRetornoManager& retorno) {
    setarSituacaoCupomAutorizada(retorno);
}

// The order counts, as in aplicarSituacaoCupom: protocol, key and date are stored along with A,
// and the second write turns the letter into G.
void TCentroPDV::setarSituacaoCupomDenegada(const TRetornoManager& retorno) {
    setarSituacaoCupomAutorizada(retorno);
    setarSituacaoCupom(retorno.id_documento, QStringLiteral("G"));
}

void TCentroPDV::setarNFCeDenegada(const TRetornoManager& retorno) {
    setarSituacaoCupomDenegada(retorno);
}

void TCentroPDV::setarSituacaoCupomProcessamento(double id) {
    setarSituacaoCupom(id, QStringLiteral("P"));
}

void TCentroPDV::setarNFCeProcessamento(double id) {
    setarSituacaoCupomProcessamento(id);
}

void TCentroPDV::setarSituacaoCupomDigitacao(double id) {
    setarSituacaoCupom(id, QStringLiteral("D"));
}

void TCentroPDV::setarNFCeDigitacao(double id) {
    setarSituacaoCupomDigitacao(id);
}

void TCentroPDV::setarNFCeCancelada(const QString& data, const QString& motivo, const QString& usuario, double id) {
    registrarCancelamentoCupom(data, motivo, usuario, id);
}

// Checks the reply itself, so a text returned from here is one the service gave without an error.
// DescartarNFCe adds the logging and the wording of the failure.
QString TCentroPDV::descartarCupomManager(const QString& chave, TTipoEnvioNFCe tipo) {
    const QString resposta =
        clientePDV().post(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/descarta"),
                          {QStringLiteral("chaveNota=") + CodificarURLManager(chave)});
    clientePDV().validaException(resposta);
    return resposta;
}

QString TCentroPDV::postarDescarteNFCe(const QString& chave, TTipoEnvioNFCe tipo) {
    return descartarCupomManager(chave, tipo);
}

// The reply is returned unchecked, unlike that of the discard, because ResolverNFCe has to keep
// the text of a refusal before raising it.
QString TCentroPDV::resolverCupomManager(const QString& chave, TTipoEnvioNFCe tipo) {
    return clientePDV().post(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/resolve"),
                             {QStringLiteral("chaveNota=") + CodificarURLManager(chave)});
}

QString TCentroPDV::postarResolucaoNFCe(const QString& chave, TTipoEnvioNFCe tipo) {
    return resolverCupomManager(chave, tipo);
}

// Asks the service to cancel and raises on an error reply, which makes CancelarNFCe roll its
// transaction back. Company number and group come from the loaded settings.
QString TCentroPDV::enviarCancelamentoCupom(const QString& chave, const QString& justificativa, TTipoEnvioNFCe tipo) {
    const QString resposta =
        clientePDV().post(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/cancela"),
                          {QStringLiteral("ChaveNota=") + CodificarURLManager(chave) +
                               QStringLiteral("&Justificativa=") + CodificarURLManager(justificativa),
                           QStringLiteral("CNPJ=") + parametroPDV(QStringLiteral("CNPJ")),
                           QStringLiteral("Grupo=") + CodificarURLManager(parametroPDV(QStringLiteral("EDOC_GRUPO")))});
    clientePDV().validaException(resposta);
    return resposta;
}

QString TCentroPDV::postarCancelamentoNFCe(const QString& chave, const QString& justificativa, TTipoEnvioNFCe tipo) {
    return enviarCancelamentoCupom(chave, justificativa, tipo);
}

// Takes protocol, code and description by position; the value calls give an empty text when a part
// is missing. The description is joined again from the third part on, so one that contains the
// delimiter stays whole: with "|", "77|135|Evento|ok" gives 77, 135 and "Evento|ok".
TRetornoManager TCentroPDV::lerRetornoCancelamentoCupom(const QString& resposta) {
    const QStringList partes = resposta.split(clientePDV().delimitador);
    TRetornoManager r;
    r.protocoloCancelamento = partes.value(0).trimmed();
    r.codigoRetorno = partes.value(1).trimmed();
    r.descricaoRetorno = partes.mid(2).join(clientePDV().delimitador).trimmed();
    return r;
}

TRetornoManager TCentroPDV::lerRetornoCancelamentoNFCe(const QString& resposta) {
    return lerRetornoCancelamentoCupom(resposta);
}

// Like sqlCancelamentoCupom this has no COMMIT, because it runs inside CancelarNFCe's transaction,
// which is committed just after it.
void TCentroPDV::gravarProtocoloCancelamentoCupom(const QString& protocolo, double id) {
    try {
        executarPDV({QStringLiteral("BEGIN UPDATE KEVRA_PDV.CUPOM SET CANCELAMENTO_PROTOCOLO = :PROTOCOLO WHERE "
                                    "ID_CUPOM = :ID_CUPOM; END;")},
                    [&](TQuery* u) {
                        u->ParamByName(QStringLiteral("PROTOCOLO"))->SetAsString(protocolo);
                        u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id);
                    });
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(
            QStringLiteral("Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: ") +
            e.Message);
    }
}

void TCentroPDV::gravarProtocoloCancelamentoNFCe(const QString& protocolo, double id) {
    gravarProtocoloCancelamentoCupom(protocolo, id);
}

// Here the two lines of the form, names and line breaks included, are encoded as one piece,
// whereas the other requests encode only the values. The reply is not checked, because
// EnviarEmailNFCe shows it before raising.
QString TCentroPDV::enviarEmailCupomManager(const QString& emails, const QString& chave, TTipoEnvioNFCe tipo) {
    return clientePDV().post(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/email"),
                             {CodificarURLManager(QStringLiteral("EmailDestinatario=") + emails +
                                                  QStringLiteral("\r\nChaveNota=") + chave + QStringLiteral("\r\n"))});
}

QString TCentroPDV::postarEmailNFCe(const QString& emails, const QString& chave, TTipoEnvioNFCe tipo) {
    return enviarEmailCupomManager(emails, chave, tipo);
}

// Asks for the XML field alone and restricts the search to AUTORIZADA, so a coupon in another
// situation comes back without XML, which RecuperarXMLNFCe reports as not recoverable. An error
// reply raises.
QString TCentroPDV::consultarXMLCupom(const QString& chave, TTipoEnvioNFCe tipo) {
    const QString resposta =
        clientePDV().get(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) +
                         QStringLiteral("/consulta?&Campos=xmldestinatario&Visao=") + visaoTipo(tipo) +
                         QStringLiteral("&Filtro=chave=") + CodificarURLManager(chave) +
                         QStringLiteral("+and+situacao=AUTORIZADA&Limite=100&Inicio=0&Ordem=handle desc"));
    clientePDV().validaException(resposta);
    return resposta;
}

// The reply comes back unchecked, since the caller's MostrarExcecao decides whether a rejection
// raises.
QString TCentroPDV::enviarInutilizacaoCupom(const QString& ano, const QString& serie, const QString& notaIni,
                                            const QString& notaFin, const QString& motivo, TTipoEnvioNFCe tipo) {
    return clientePDV().post(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/inutiliza"),
                             {QStringLiteral("Ano=") + ano, QStringLiteral("Serie=") + CodificarURLManager(serie),
                              QStringLiteral("NFIni=") + CodificarURLManager(notaIni),
                              QStringLiteral("NFFin=") + CodificarURLManager(notaFin),
                              QStringLiteral("CNPJ=") + parametroPDV(QStringLiteral("CNPJ")),
                              QStringLiteral("Justificativa=") + CodificarURLManager(motivo)});
}

QString TCentroPDV::postarInutilizacaoNFCe(const QString& ano, const QString& serie, const QString& notaIni,
                                           const QString& notaFin, const QString& motivo, TTipoEnvioNFCe tipo) {
    return enviarInutilizacaoCupom(ano, serie, notaIni, notaFin, motivo, tipo);
}

// Same layout as the cancellation's reply, read the same way, with the whole text kept as well in
// retorno_completo for callers that need more than the three parts.
TRetornoManager TCentroPDV::lerRetornoInutilizacaoCupom(const QString& resposta) {
    const QString d = clientePDV().delimitador;
    const QStringList partes = resposta.split(d);
    TRetornoManager r;
    r.protocolo = partes.value(0);
    r.codigoRetorno = partes.value(1);
    r.descricaoRetorno = partes.mid(2).join(d);
    r.retorno_completo = resposta;
    return r;
}

TRetornoManager TCentroPDV::lerRetornoInutilizacaoNFCe(const QString& resposta) {
    return lerRetornoInutilizacaoCupom(resposta);
}

// Looks for a rejection in the full reply, with and without accents, since the service may send
// either form. The message raised is the description read from the reply, so it is empty if the
// reply has fewer than three parts.
void TCentroPDV::validarRejeicaoInutilizacao(const QString& resposta, const TRetornoManager& retorno) {
    // 102 is the authority's "invalidation accepted": only rejections and errors raise.
    const bool rejeitada = resposta.contains(QLatin1String("EXCEPTION")) ||
                           resposta.toUpper().contains(QLatin1String("REJEICAO")) ||
                           resposta.contains(QStringLiteral("Rejeição"), Qt::CaseInsensitive);
    if (rejeitada)
        throw Exception(retorno.descricaoRetorno);
}

void TCentroPDV::validarRetornoInutilizacaoNFCe(const QString& resposta, const TRetornoManager& retorno) {
    validarRejeicaoInutilizacao(resposta, retorno);
}
