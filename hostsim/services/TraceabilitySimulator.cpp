/*
 * Plays the traceability service over HTTP and judges order documents against a strict layout.
 * answer, the handler given to the peer, tests method and path, then the credentials, then passes
 * the body to check, which looks at the raw bytes before the XML and returns the first problem as
 * text. A document that gets past the credentials is recorded with its verdict, and the reply is
 * the scripted text if one is set, else the verdict. mutex_ guards scripted_ and received_, which
 * the owner and the peer's handler both use; check is static and touches neither.
 */
#include "TraceabilitySimulator.h"

#include <QStringList>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace hostsim {
namespace {

// The lists here are compared as sequences, so the position of a name is part of the rule:
// entradas has to stand before caixas.
const QStringList& camposPedido() {
    static const QStringList c = {QStringLiteral("tipoProteina"),    QStringLiteral("numeroPedido"),
                                  QStringLiteral("emailRetorno"),    QStringLiteral("sifFrigorifico"),
                                  QStringLiteral("siglaWebService"), QStringLiteral("entradas"),
                                  QStringLiteral("caixas")};
    return c;
}

// loteDesossa is a container in a caixa, and check looks inside it separately; the other fields
// are matched by name and position only.
const QStringList& camposCaixa() {
    static const QStringList c = {QStringLiteral("codigoArquivo"),
                                  QStringLiteral("numeroPedido"),
                                  QStringLiteral("codigoProduto"),
                                  QStringLiteral("nomeProduto"),
                                  QStringLiteral("pesoLiquidoProduto"),
                                  QStringLiteral("idCaixa"),
                                  QStringLiteral("dataDesossa"),
                                  QStringLiteral("loteDesossa"),
                                  QStringLiteral("sifFrigorifico"),
                                  QStringLiteral("numeroNota"),
                                  QStringLiteral("palete"),
                                  QStringLiteral("cnpjDestino")};
    return c;
}

// Names compare case-sensitively, so CAR and GTA must arrive in capitals. Unlike in a caixa, the
// content of loteDesossa is not examined here.
const QStringList& camposEntrada() {
    static const QStringList c = {QStringLiteral("codigoArquivo"),
                                  QStringLiteral("numeroPedido"),
                                  QStringLiteral("dataAbate"),
                                  QStringLiteral("loteAbate"),
                                  QStringLiteral("sequencialAbateLote"),
                                  QStringLiteral("sexo"),
                                  QStringLiteral("idBanda"),
                                  QStringLiteral("qtdeDentes"),
                                  QStringLiteral("acabamento"),
                                  QStringLiteral("pesoCarcacaQuente"),
                                  QStringLiteral("dataDesossa"),
                                  QStringLiteral("loteDesossa"),
                                  QStringLiteral("nomeQuarto"),
                                  QStringLiteral("sifFrigorifico"),
                                  QStringLiteral("razaosocialFrigorifico"),
                                  QStringLiteral("cnpjFrigorifico"),
                                  QStringLiteral("ufFrigorifico"),
                                  QStringLiteral("municipioFrigorifico"),
                                  QStringLiteral("nomePropriedade"),
                                  QStringLiteral("razaoSocialPropriedade"),
                                  QStringLiteral("cnpjPropriedade"),
                                  QStringLiteral("ufPropriedade"),
                                  QStringLiteral("nirfPropriedade"),
                                  QStringLiteral("municipioPropriedade"),
                                  QStringLiteral("latitudePropriedade"),
                                  QStringLiteral("longitudePropriedade"),
                                  QStringLiteral("CAR"),
                                  QStringLiteral("codPropriedade"),
                                  QStringLiteral("nfPropriedade"),
                                  QStringLiteral("GTA"),
                                  QStringLiteral("sifDesossa")};
    return c;
}

// Returns an empty string on a match. Whole lists are compared, so a missing, extra, repeated or
// swapped child fails alike, and the message shows both lists. Values are not read: an empty field
// in the right place passes.
QString ordem(const xml::Element& e, const QStringList& esperados) {
    QStringList nomes;
    for (const xml::Element& c : e.children())
        nomes << c.name();
    if (nomes != esperados)
        return e.name() + QStringLiteral(" com campos ") + nomes.join(QLatin1Char(',')) +
               QStringLiteral(" em vez de ") + esperados.join(QLatin1Char(','));
    return QString();
}

}  // namespace

// peer_ is declared last, so it is built after the members its handler reads and destroyed before
// them. Keep it there. user_ and password_ do not change after this, so answer reads them without
// the lock.
TraceabilitySimulator::TraceabilitySimulator(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)),
      peer_([this](const RestRequest& r) { return answer(r); }) {}

// The text is sent byte for byte under a windows-1252 label, so accented characters must already
// be in that encoding.
void TraceabilitySimulator::scriptReply(const std::string& reply) {
    std::lock_guard lock(mutex_);
    scripted_ = reply;
}

// Returns a copy made under the lock, so the caller can walk it while further requests arrive.
std::vector<TraceabilitySimulator::Received> TraceabilitySimulator::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// The outputs are filled along the way: text is set even for a refused document, while the order
// number is set only once the fields of pedido have proved to be in order, and is otherwise left
// untouched.
QString TraceabilitySimulator::check(const QByteArray& bytes, QString* textOut, QString* numeroOut) {
    const QString text = rtl::decode(bytes, rtl::Encoding::Ansi);
    if (textOut)
        *textOut = text;
    // Finds a line feed with no carriage return before it. In a, CR, LF, b, LF the one at index 2
    // passes and the one at index 4 fails. The i == 0 test keeps the look-back inside the array.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return QStringLiteral("linha sem CR LF");
    // This also refuses an empty body, which the loop above lets through.
    if (!bytes.endsWith("\r\n"))
        return QStringLiteral("documento sem CR LF ao final");
    // The match is exact, so a declaration with an encoding attribute is refused too.
    if (!text.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\r\n")))
        return QStringLiteral("declaração XML ausente na primeira linha");
    xml::Document doc;
    try {
        // Parses the decoded text and not the bytes: the declaration names no encoding, so an XML
        // parser would take raw bytes as UTF-8 and stumble over Windows-1252 accents.
        doc = xml::Document::fromString(text);
    } catch (const Exception& e) {
        return e.Message;
    }
    const xml::Element pedido = doc.root();
    if (pedido.name() != QLatin1String("pedido"))
        return QStringLiteral("raiz ") + pedido.name() + QStringLiteral(" em vez de pedido");
    QString erro = ordem(pedido, camposPedido());
    if (!erro.isEmpty())
        return erro;
    if (numeroOut)
        *numeroOut = pedido.childText(QStringLiteral("numeroPedido"));
    // With no children the loop does not run, so an empty caixas is accepted; the same holds for
    // entradas below.
    for (const xml::Element& caixa : pedido.firstChild(QStringLiteral("caixas")).children()) {
        if (caixa.name() != QLatin1String("caixa"))
            return QStringLiteral("caixas com ") + caixa.name();
        if (!(erro = ordem(caixa, camposCaixa())).isEmpty())
            return erro;
        // Requires exactly one child, inter, inside the loteDesossa of each caixa.
        if (!(erro = ordem(caixa.firstChild(QStringLiteral("loteDesossa")), {QStringLiteral("inter")})).isEmpty())
            return erro;
    }
    for (const xml::Element& entrada : pedido.firstChild(QStringLiteral("entradas")).children()) {
        if (entrada.name() != QLatin1String("entrada"))
            return QStringLiteral("entradas com ") + entrada.name();
        if (!(erro = ordem(entrada, camposEntrada())).isEmpty())
            return erro;
    }
    return QString();
}

RestReply TraceabilitySimulator::answer(const RestRequest& r) {
    if (r.method != "POST" || r.path != "/safetrace/pedido")
        return {404, "FALHA: recurso não encontrado", "text/plain"};
    const std::string esperado = "Basic " + QByteArray::fromStdString(user_ + ":" + password_).toBase64().toStdString();
    if (r.header("Authorization") != esperado)
        return {401, "FALHA: usuário ou senha inválidos", "text/plain"};
    Received rec;
    rec.bytes = QByteArray::fromStdString(r.body);
    rec.problem = check(rec.bytes, &rec.text, &rec.numeroPedido);
    // Taken only after check has run, so parsing a large document does not hold up received or
    // scriptReply.
    std::lock_guard lock(mutex_);
    received_.push_back(rec);
    // A scripted reply wins even over a refused document, but the record already holds the real
    // verdict.
    if (!scripted_.empty())
        return {200, scripted_, "text/plain; charset=windows-1252"};
    // A refused document still gets HTTP 200, unlike a wrong path or password, so the client has
    // to read the body to notice. The problem is encoded to match the charset in the header.
    if (!rec.problem.isEmpty())
        return {200, "FALHA: " + rtl::encode(rec.problem, rtl::Encoding::Ansi).toStdString(),
                "text/plain; charset=windows-1252"};
    return {200, "OK", "text/plain; charset=windows-1252"};
}

}  // namespace hostsim
