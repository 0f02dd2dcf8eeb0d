// The readers of the tax authority's XML replies, the tag scan the callers fall back on, the
// date-time forms of the replies and events, and the map from status codes to situations.
// Nothing here reads the database or a form, so the readers can be fed any text.

#include "edoc/native/U_ControleTipoDocumento_Retornos.h"

#include <cstddef>
#include <QDateTime>

#include "edoc/records/RetornoAutoridade.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDocument.h"

namespace {

// Node names are compared exactly and without their namespace prefix.
QString nome(const xml::Element& e) {
    return e.name();
}

[[noreturn]] void noAusente(const QString& n, const xml::Element& pai) {
    throw Exception(QStringLiteral("Retorno da SEFAZ sem o nó \"%1\" em \"%2\"").arg(n, nome(pai)));
}

// The element whose children a group's fields are read from (infProt, infCanc, infEvento, ...).
xml::Element primeiroFilho(const xml::Element& grupo) {
    const xml::Element e = grupo.firstChild();
    if (e.isNull())
        throw Exception(QStringLiteral("Retorno da SEFAZ com o grupo \"%1\" vazio").arg(nome(grupo)));
    return e;
}

// The document element of the reply; text that is not XML (or is over the toolkit's limits) raises.
xml::Element raiz(const QString& retorno, xml::Document& doc) {
    try {
        doc = xml::Document::fromString(retorno);
    } catch (const xml::EXmlError& e) {
        throw Exception(QStringLiteral("Retorno da SEFAZ não é um XML válido: ") + e.Message);
    }
    return doc.root();
}

QStringList linhas(const QString& retorno) {
    QString texto = retorno;
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList l = texto.split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

QString dataHora(const xml::Element& e) {
    QString r;
    ConverterDataHoraSefaz(e.text(), r);
    return r;
}

// ---- the reply tables and their walker ----------------------------------------------------
//
// A reply kind is one table: for each tag of a group, the field it fills and how. The walker
// reads a group's children in document order; each child takes the first row of its tag, and a
// tag with no row is passed over.

enum class Leitura {
    Texto,     // the element's text
    DataHora,  // the authority's date-time, "dd/mm/yyyy hh:nn:ss"
    Anexa,     // the text of base, ". " and the element's text
    Grupo,     // the element's children, read by the row's table
    Conteudo,  // the children of the element's one child (infProt, infEvento, ...), by the row's table
    Evento     // as Conteudo, by the table of the event type (tpEvento); other types are passed over
};

template <class X>
struct Lista {
    const X* inicio = nullptr;
    std::size_t tamanho = 0;
    const X* begin() const { return inicio; }
    const X* end() const { return inicio + tamanho; }
};

template <class X, std::size_t N>
constexpr Lista<X> lista(const X (&itens)[N]) {
    return {itens, N};
}

template <class T>
struct Campo;

template <class T>
struct TipoEvento {
    const char* tipo;
    Lista<Campo<T>> campos;
};

template <class T>
struct Campo {
    const char* tag;
    Leitura leitura = Leitura::Texto;
    QString T::*campo = nullptr;
    QString T::*base = nullptr;  // Anexa
    Lista<Campo> grupo = {};     // Grupo, Conteudo
    Lista<TipoEvento<T>> eventos = {};
    bool obrigatorio = false;            // the group raises without it
    bool (*quando)(const T&) = nullptr;  // read only when this holds of what was read so far
    void (*depois)(T&) = nullptr;        // applied once the row was read
};

template <class T>
void lerGrupo(const xml::Element& pai, Lista<Campo<T>> tabela, T& r) {
    for (const Campo<T>& c : tabela)
        if (c.obrigatorio && pai.firstChild(QLatin1String(c.tag)).isNull())
            noAusente(QString::fromLatin1(c.tag), pai);
    for (xml::Element filho = pai.firstChild(); !filho.isNull(); filho = filho.nextSibling()) {
        const QString n = nome(filho);
        const Campo<T>* linha = nullptr;
        for (const Campo<T>& c : tabela)
            if (n == QLatin1String(c.tag)) {
                linha = &c;
                break;
            }
        if (!linha || (linha->quando && !linha->quando(r)))
            continue;
        switch (linha->leitura) {
        case Leitura::Texto: r.*linha->campo = filho.text(); break;
        case Leitura::DataHora: r.*linha->campo = dataHora(filho); break;
        case Leitura::Anexa: r.*linha->campo = r.*linha->base + QStringLiteral(". ") + filho.text(); break;
        case Leitura::Grupo: lerGrupo(filho, linha->grupo, r); break;
        case Leitura::Conteudo: lerGrupo(primeiroFilho(filho), linha->grupo, r); break;
        case Leitura::Evento: {
            const xml::Element inf = primeiroFilho(filho);
            const QString tipo = inf.firstChild(QStringLiteral("tpEvento")).text();
            for (const TipoEvento<T>& e : linha->eventos)
                if (tipo == QLatin1String(e.tipo)) {
                    lerGrupo(inf, e.campos, r);
                    break;
                }
            break;
        }
        }
        if (linha->depois)
            linha->depois(r);
    }
}

using R = TRetornoManager;
using C = Campo<R>;
constexpr Leitura kData = Leitura::DataHora;

// An out record: its texts and list start empty, the caller's id and EPEC flag stay.
R novoResultado(const R& anterior) {
    R r;
    r.id_documento = anterior.id_documento;
    r.EPEC = anterior.EPEC;
    return r;
}

// ---- service status

constexpr C kStatus[] = {{"xMotivo", {}, &R::descricaoRetorno}, {"cStat", {}, &R::situacao}};

// ---- sending: the reply's status, the receipt of a lot, the protocol of each document kind

// The authorisation protocol of a manifest or a CT-e.
constexpr C kProtocolo[] = {{"chMDFe", {}, &R::chaveAcesso},
                            {"chCTe", {}, &R::chaveAcesso},
                            {"nProt", {}, &R::protocolo},
                            {"dhRecbto", kData, &R::dataAutorizacao}};
constexpr C kProtNFeEnvio[] = {{"chNFe", {}, &R::chaveAcesso},           {"nProt", {}, &R::protocolo},
                               {"dhRecbto", kData, &R::dataAutorizacao}, {"nRec", {}, &R::recibo},
                               {"xMotivo", {}, &R::descricaoSituacao},   {"cStat", {}, &R::situacao}};
constexpr C kRecibo[] = {{.tag = "nRec", .campo = &R::recibo, .obrigatorio = true}};

// A note authorised without a receipt (synchronous) has its protocol stand for the receipt.
void reciboDoProtocolo(R& r) {
    if (!r.protocolo.isEmpty() && !r.dataAutorizacao.isEmpty() && r.recibo.isEmpty())
        r.recibo = r.protocolo;
}

constexpr C kAutorizacao[] = {
    {.tag = "xMotivo", .campo = &R::descricaoSituacao, .obrigatorio = true},
    {.tag = "cStat", .campo = &R::situacao, .obrigatorio = true},
    {.tag = "infRec", .leitura = Leitura::Grupo, .grupo = lista(kRecibo)},
    {.tag = "protMDFe", .leitura = Leitura::Conteudo, .grupo = lista(kProtocolo)},
    {.tag = "protCTe", .leitura = Leitura::Conteudo, .grupo = lista(kProtocolo)},
    {.tag = "protNFe", .leitura = Leitura::Conteudo, .grupo = lista(kProtNFeEnvio), .depois = reciboDoProtocolo}};

// ---- consultation: the status, the authorisation and the cancellation and closing events

constexpr C kProtNFe[] = {{"chNFe", {}, &R::chaveAcesso},
                          {"nProt", {}, &R::protocolo},
                          {"dhRecbto", kData, &R::dataAutorizacao},
                          {"cStat", {}, &R::situacao},
                          {"xMotivo", {}, &R::descricaoSituacao}};
constexpr C kRetCancNFe[] = {{"chNFe", {}, &R::chaveAcesso},
                             {"nProt", {}, &R::protocoloCancelamento},
                             {"dhRecbto", kData, &R::dataCancelamento}};

// The cancellation (110111) and, for manifests, the closing (110112) of a consultation reply.
constexpr C kCancelamento[] = {{"chNFe", {}, &R::chaveAcesso},
                               {"chCTe", {}, &R::chaveAcesso},
                               {"chMDFe", {}, &R::chaveAcesso},
                               {"nProt", {}, &R::protocoloCancelamento},
                               {"dhRegEvento", kData, &R::dataCancelamento}};
constexpr C kEncerramento[] = {{"chMDFe", {}, &R::chaveAcesso},
                               {"nProt", {}, &R::protocoloEncerramento},
                               {"dhRegEvento", kData, &R::dataEncerramento}};

constexpr TipoEvento<R> kEventos[] = {{"110111", lista(kCancelamento)}};
constexpr TipoEvento<R> kEventosMDFe[] = {{"110111", lista(kCancelamento)}, {"110112", lista(kEncerramento)}};
constexpr C kProcEventoNFe[] = {{.tag = "retEvento", .leitura = Leitura::Evento, .eventos = lista(kEventos)}};
constexpr C kProcEventoCTe[] = {{.tag = "retEventoCTe", .leitura = Leitura::Evento, .eventos = lista(kEventos)}};
constexpr C kProcEventoMDFe[] = {{.tag = "retEventoMDFe", .leitura = Leitura::Evento, .eventos = lista(kEventosMDFe)}};

// The event of a cancellation sent in the consultation's lot.
constexpr C kRetEventoConsulta[] = {{"cStat", {}, &R::situacao},
                                    {"xMotivo", {}, &R::descricaoSituacao},
                                    {"chNFe", {}, &R::chaveAcesso},
                                    {"nProt", {}, &R::protocoloCancelamento},
                                    {"dhRegEvento", kData, &R::dataCancelamento}};
constexpr C kRetEnvEventoConsulta[] = {
    {.tag = "retEvento", .leitura = Leitura::Conteudo, .grupo = lista(kRetEventoConsulta)}};

// A cancelled note keeps the cancellation status the reply opened with.
bool notaNaoCancelada(const R& r) {
    return r.situacao != QLatin1String("101") && r.situacao != QLatin1String("151") &&
           r.situacao != QLatin1String("155");
}

constexpr C kConsulta[] = {
    {"cStat", {}, &R::situacao},
    {"xMotivo", {}, &R::descricaoSituacao},
    {"chNFe", {}, &R::chaveAcesso},
    {"nProt", {}, &R::protocolo},
    {"dhRecbto", kData, &R::dataAutorizacao},
    {.tag = "protNFe", .leitura = Leitura::Conteudo, .grupo = lista(kProtNFe), .quando = notaNaoCancelada},
    {.tag = "retCancNFe", .leitura = Leitura::Conteudo, .grupo = lista(kRetCancNFe)},
    {.tag = "protMDFe", .leitura = Leitura::Conteudo, .grupo = lista(kProtocolo)},
    {.tag = "protCTe", .leitura = Leitura::Conteudo, .grupo = lista(kProtocolo)},
    {.tag = "procEventoNFe", .leitura = Leitura::Grupo, .grupo = lista(kProcEventoNFe)},
    {.tag = "procEventoCTe", .leitura = Leitura::Grupo, .grupo = lista(kProcEventoCTe)},
    {.tag = "procEventoMDFe", .leitura = Leitura::Grupo, .grupo = lista(kProcEventoMDFe)},
    {.tag = "retEnvEvento", .leitura = Leitura::Grupo, .grupo = lista(kRetEnvEventoConsulta)}};

// ---- lot of a receipt: the lot's status and each note's protocol

using Recibo = Campo<TRetornoRecibo>;
constexpr Recibo kLote[] = {{"nRec", {}, &TRetornoRecibo::nRec},
                            {"cStat", {}, &TRetornoRecibo::cStat},
                            {"dhRecbto", kData, &TRetornoRecibo::dhRecbto},
                            {"xMotivo", {}, &TRetornoRecibo::xMotivo}};

// ---- event registration: an NF-e lot's event, a CT-e or manifest event, a bare NF-e event

constexpr C kRetEventoLote[] = {
    {"chNFe", {}, &R::chaveAcesso},           {"cStat", {}, &R::codigoRetorno},
    {"nProt", {}, &R::protocoloCancelamento}, {"dhRegEvento", kData, &R::dataCancelamento},
    {"xMotivo", {}, &R::descricaoRetorno},    {"xEvento", Leitura::Anexa, &R::descricaoRetorno, &R::descricaoRetorno}};
constexpr C kRetEnvEvento[] = {{.tag = "retEvento", .leitura = Leitura::Conteudo, .grupo = lista(kRetEventoLote)}};
constexpr C kInfEvento[] = {{"chCTe", {}, &R::chaveAcesso},
                            {"chMDFe", {}, &R::chaveAcesso},
                            {"nProt", {}, &R::protocoloCancelamento},
                            {"cStat", {}, &R::situacao},
                            {"dhRegEvento", kData, &R::dataCancelamento},
                            {"xMotivo", {}, &R::descricaoSituacao}};
constexpr C kRetEvento[] = {
    {"chNFe", {}, &R::chaveAcesso},           {"cStat", {}, &R::situacao},
    {"nProt", {}, &R::protocoloCancelamento}, {"dhRegEvento", kData, &R::dataCancelamento},
    {"xMotivo", {}, &R::descricaoSituacao},   {"xEvento", Leitura::Anexa, &R::descricaoRetorno, &R::descricaoSituacao}};

// An event without a text of its own answers with its reason.
void retornoDoMotivo(R& r) {
    if (!r.descricaoSituacao.trimmed().isEmpty() && r.descricaoRetorno.trimmed().isEmpty())
        r.descricaoRetorno = r.descricaoSituacao;
}

constexpr C kDetalheEvento[] = {
    {.tag = "retEnvEvento", .leitura = Leitura::Grupo, .grupo = lista(kRetEnvEvento)},
    {.tag = "infEvento", .leitura = Leitura::Grupo, .grupo = lista(kInfEvento)},
    {.tag = "retEvento", .leitura = Leitura::Conteudo, .grupo = lista(kRetEvento), .depois = retornoDoMotivo}};

// ---- number invalidation

constexpr C kInfInut[] = {{"cStat", {}, &R::codigoRetorno},
                          {"dhRecbto", kData, &R::dataAutorizacao},
                          {"xMotivo", {}, &R::descricaoRetorno},
                          {"nProt", {}, &R::protocolo}};
constexpr C kInutilizacao[] = {{.tag = "infInut", .leitura = Leitura::Grupo, .grupo = lista(kInfInut)}};

// ---- a reply read by its tags as text: the tag, the field, the conversion

QString comoTexto(const QString& valor) {
    return valor;
}

// The raw return keeps the numeric status; the document form maps it to a letter.
QString comoNumero(const QString& valor) {
    return QString::number(StrToIntDef(valor.trimmed(), 0));
}

struct Marca {
    QString tag;
    QString R::*campo;
    QString (*conversao)(const QString&);
};

// A reply read into a fresh record (the caller's id and EPEC flag kept), or into the caller's.
void lerRetorno(const QString& retorno, Lista<C> tabela, bool novo, R& resultado) {
    xml::Document doc;
    const xml::Element r = raiz(retorno, doc);
    if (r.isNull())
        return;
    R res = novo ? novoResultado(resultado) : resultado;
    // A reply without an element requires nothing of it.
    if (!r.firstChild().isNull())
        lerGrupo(r, tabela, res);
    res.XML = linhas(retorno);
    resultado = res;
}

}  // namespace

void LerRetornoSefazSimples(const QString& retorno, TRetornoManager& resultado) {
    lerRetorno(retorno, lista(kStatus), false, resultado);
}

void LerRetornoAutorizacao(const QString& retorno, TRetornoManager& resultado) {
    lerRetorno(retorno, lista(kAutorizacao), true, resultado);
}

void LerRetornoEvento(const QString& retorno, TRetornoManager& resultado) {
    lerRetorno(retorno, lista(kConsulta), true, resultado);
}

void LerRetornoProtocolos(const QString& retorno, int quantidade, TRetornoRecibo& resultado) {
    xml::Document doc;
    const xml::Element r = raiz(retorno, doc);
    if (r.isNull())
        return;
    TRetornoRecibo res;
    res.protNFe.resize(qMax(0, quantidade));
    lerGrupo(r, lista(kLote), res);
    const QStringList texto = linhas(retorno);
    int proximo = 0;
    for (xml::Element c = r.firstChild(QStringLiteral("protNFe")); !c.isNull() && proximo < res.protNFe.size();
         c = c.nextSibling(QStringLiteral("protNFe"))) {
        TRetornoManager& e = res.protNFe[proximo++];
        lerGrupo(primeiroFilho(c), lista(kProtNFe), e);
        e.XML = texto;
    }
    resultado = res;
}

void LerDetalheEvento(const QString& retorno, TRetornoManager& resultado) {
    lerRetorno(retorno, lista(kDetalheEvento), true, resultado);
}

void LerRetornoInutilizacao(const QString& retorno, TRetornoManager& resultado) {
    lerRetorno(retorno, lista(kInutilizacao), false, resultado);
}

void LerRetornoPorTags(const QString& retorno, const QString& tagChave, TRetornoManager& resultado) {
    const Marca tabela[] = {{QStringLiteral("cStat"), &R::situacao, comoNumero},
                            {QStringLiteral("nProt"), &R::protocolo, comoTexto},
                            {tagChave, &R::chaveAcesso, comoTexto},
                            {QStringLiteral("xMotivo"), &R::descricaoSituacao, comoTexto}};
    for (const Marca& m : tabela) {
        QString valor;
        ExtrairValorTag(retorno, QLatin1Char('<') + m.tag, QStringLiteral("</") + m.tag, valor);
        resultado.*m.campo = m.conversao(valor);
    }
}

void ExtrairValorTag(const QString& xml, const QString& abertura, const QString& fechamento, QString& valor) {
    valor = xml::firstElementText(xml, abertura, fechamento);
}

void SituacaoDoRetorno(int cStat, QString& situacao) {
    if (CodigoDenegacao(cStat)) {
        situacao = QStringLiteral("G");
        return;
    }
    switch (cStat) {
    case 1:
    case 100:
    case 138:
    case 150: situacao = QStringLiteral("A"); break;
    case 3:
    case 101:
    case 135:
    case 151:
    case 155: situacao = QStringLiteral("C"); break;
    case 103:
    case 104:
    case 105:
    case 204:
    case 501: situacao = QStringLiteral("P"); break;
    case 132: situacao = QStringLiteral("E"); break;
    case 656: situacao = QStringLiteral("X"); break;
    default: situacao = QStringLiteral("D");
    }
}

void ConverterDataHoraSefaz(const QString& dataHora, QString& resultado) {
    // An absent time stays absent rather than becoming "// ", which no date reader accepts.
    if (dataHora.trimmed().isEmpty()) {
        resultado.clear();
        return;
    }
    // The authority writes its own state's time with the offset: read in the workstation's zone,
    // as the emission times are, so an authorisation never reads earlier than its emission.
    const QString texto = dataHora.trimmed();
    if (texto.size() > 19) {
        const QDateTime comOffset = QDateTime::fromString(texto, Qt::ISODate);
        if (comOffset.isValid()) {
            resultado = comOffset.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            return;
        }
    }
    const QString d = dataHora.left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    resultado =
        d.mid(8, 2) + QLatin1Char('/') + d.mid(5, 2) + QLatin1Char('/') + d.mid(0, 4) + QLatin1Char(' ') + d.mid(11, 8);
}

void FormatarDataHoraEvento(const QString& fuso, TDateTime dataHora, QString& resultado) {
    resultado = FormatDateTime(QStringLiteral("yyyy-mm-dd"), dataHora) + QLatin1Char('T') +
                FormatDateTime(QStringLiteral("hh:nn:ss"), dataHora);
    if (!fuso.isEmpty())
        resultado += fuso;
}
