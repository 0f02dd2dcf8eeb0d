// The readers of the tax authority's XML replies, the tag scan the callers fall back on, the
// date-time forms of the replies and events, and the map from status codes to situations.
// Nothing here reads the database or a form, so the readers can be fed any text.

#include "edoc/native/U_ControleTipoDocumento_Retornos.h"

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

xml::Element filhoNomeado(const xml::Element& pai, const QString& n) {
    return pai.firstChild(n);
}

[[noreturn]] void noAusente(const QString& n, const xml::Element& pai) {
    throw Exception(QStringLiteral("Retorno da SEFAZ sem o nó \"%1\" em \"%2\"").arg(n, nome(pai)));
}

QString valorObrigatorio(const xml::Element& pai, const QString& n) {
    const xml::Element e = filhoNomeado(pai, n);
    if (e.isNull())
        noAusente(n, pai);
    return e.text();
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

template <class F>
void paraCadaFilho(const xml::Element& pai, F&& f) {
    for (xml::Element c = pai.firstChild(); !c.isNull(); c = c.nextSibling())
        f(c, nome(c));
}

// An out record: its texts and list start empty, the caller's id and EPEC flag stay.
TRetornoManager novoResultado(const TRetornoManager& anterior) {
    TRetornoManager r;
    r.id_documento = anterior.id_documento;
    r.EPEC = anterior.EPEC;
    return r;
}

// The authorization protocol of one document kind: key, protocol and reception time.
void lerProtocolo(const xml::Element& grupo, const QString& tagChave, TRetornoManager& r) {
    paraCadaFilho(primeiroFilho(grupo), [&](const xml::Element& c, const QString& n) {
        if (n == tagChave)
            r.chaveAcesso = c.text();
        else if (n == QLatin1String("nProt"))
            r.protocolo = c.text();
        else if (n == QLatin1String("dhRecbto"))
            r.dataAutorizacao = dataHora(c);
    });
}

QString textoFilho(const xml::Element& pai, const char* n) {
    return filhoNomeado(pai, QString::fromLatin1(n)).text();
}

// Cancellation (110111) and, for manifests, closing (110112) events of a consultation reply.
void lerEventosProcessados(const xml::Element& grupo, const QString& tagRetorno, const QString& tagChave,
                           bool encerramento, TRetornoManager& r) {
    paraCadaFilho(grupo, [&](const xml::Element& ret, const QString& n) {
        if (n != tagRetorno)
            return;
        const xml::Element inf = primeiroFilho(ret);
        const QString tipo = textoFilho(inf, "tpEvento");
        QString* protocolo = nullptr;
        QString* data = nullptr;
        if (tipo == QLatin1String("110111")) {
            protocolo = &r.protocoloCancelamento;
            data = &r.dataCancelamento;
        } else if (encerramento && tipo == QLatin1String("110112")) {
            protocolo = &r.protocoloEncerramento;
            data = &r.dataEncerramento;
        } else {
            return;
        }
        paraCadaFilho(inf, [&](const xml::Element& c, const QString& m) {
            if (m == tagChave)
                r.chaveAcesso = c.text();
            else if (m == QLatin1String("nProt"))
                *protocolo = c.text();
            else if (m == QLatin1String("dhRegEvento"))
                *data = dataHora(c);
        });
    });
}

}  // namespace

void LerRetornoSefazSimples(const QString& retorno, TRetornoManager& resultado) {
    xml::Document doc;
    const xml::Element r = raiz(retorno, doc);
    if (r.isNull())
        return;
    paraCadaFilho(r, [&](const xml::Element& c, const QString& n) {
        if (n == QLatin1String("xMotivo"))
            resultado.descricaoRetorno = c.text();
        else if (n == QLatin1String("cStat"))
            resultado.situacao = c.text();
    });
    resultado.XML = linhas(retorno);
}

void LerRetornoAutorizacao(const QString& retorno, TRetornoManager& resultado) {
    xml::Document doc;
    const xml::Element r = raiz(retorno, doc);
    if (r.isNull())
        return;
    TRetornoManager res = novoResultado(resultado);
    paraCadaFilho(r, [&](const xml::Element& c, const QString& n) {
        res.descricaoSituacao = valorObrigatorio(r, QStringLiteral("xMotivo"));
        res.situacao = valorObrigatorio(r, QStringLiteral("cStat"));
        if (n == QLatin1String("infRec")) {
            res.recibo = valorObrigatorio(c, QStringLiteral("nRec"));
        } else if (n == QLatin1String("protMDFe")) {
            lerProtocolo(c, QStringLiteral("chMDFe"), res);
        } else if (n == QLatin1String("protCTe")) {
            lerProtocolo(c, QStringLiteral("chCTe"), res);
        } else if (n == QLatin1String("protNFe")) {
            paraCadaFilho(primeiroFilho(c), [&](const xml::Element& p, const QString& m) {
                if (m == QLatin1String("chNFe"))
                    res.chaveAcesso = p.text();
                else if (m == QLatin1String("nProt"))
                    res.protocolo = p.text();
                else if (m == QLatin1String("dhRecbto"))
                    res.dataAutorizacao = dataHora(p);
                else if (m == QLatin1String("nRec"))
                    res.recibo = p.text();
                else if (m == QLatin1String("xMotivo"))
                    res.descricaoSituacao = p.text();
                else if (m == QLatin1String("cStat"))
                    res.situacao = p.text();
            });
            if (!res.protocolo.isEmpty() && !res.dataAutorizacao.isEmpty() && res.recibo.isEmpty())
                res.recibo = res.protocolo;
        }
    });
    res.XML = linhas(retorno);
    resultado = res;
}

void LerRetornoEvento(const QString& retorno, TRetornoManager& resultado) {
    xml::Document doc;
    const xml::Element r = raiz(retorno, doc);
    if (r.isNull())
        return;
    TRetornoManager res = novoResultado(resultado);
    QString statusRetorno;
    paraCadaFilho(r, [&](const xml::Element& c, const QString& n) {
        if (n == QLatin1String("cStat")) {
            res.situacao = c.text();
            statusRetorno = res.situacao;
        } else if (n == QLatin1String("xMotivo")) {
            res.descricaoSituacao = c.text();
        } else if (n == QLatin1String("chNFe")) {
            res.chaveAcesso = c.text();
        } else if (n == QLatin1String("nProt")) {
            res.protocolo = c.text();
        } else if (n == QLatin1String("dhRecbto")) {
            res.dataAutorizacao = dataHora(c);
        } else if (n == QLatin1String("protNFe")) {
            // A cancelled note keeps the cancellation status the reply opened with.
            if (statusRetorno == QLatin1String("101") || statusRetorno == QLatin1String("151") ||
                statusRetorno == QLatin1String("155"))
                return;
            paraCadaFilho(primeiroFilho(c), [&](const xml::Element& p, const QString& m) {
                if (m == QLatin1String("chNFe"))
                    res.chaveAcesso = p.text();
                else if (m == QLatin1String("nProt"))
                    res.protocolo = p.text();
                else if (m == QLatin1String("dhRecbto"))
                    res.dataAutorizacao = dataHora(p);
                else if (m == QLatin1String("cStat"))
                    res.situacao = p.text();
                else if (m == QLatin1String("xMotivo"))
                    res.descricaoSituacao = p.text();
            });
        } else if (n == QLatin1String("retCancNFe")) {
            paraCadaFilho(primeiroFilho(c), [&](const xml::Element& p, const QString& m) {
                if (m == QLatin1String("chNFe"))
                    res.chaveAcesso = p.text();
                else if (m == QLatin1String("nProt"))
                    res.protocoloCancelamento = p.text();
                else if (m == QLatin1String("dhRecbto"))
                    res.dataCancelamento = dataHora(p);
            });
        } else if (n == QLatin1String("protMDFe")) {
            lerProtocolo(c, QStringLiteral("chMDFe"), res);
        } else if (n == QLatin1String("protCTe")) {
            lerProtocolo(c, QStringLiteral("chCTe"), res);
        } else if (n == QLatin1String("procEventoNFe")) {
            lerEventosProcessados(c, QStringLiteral("retEvento"), QStringLiteral("chNFe"), false, res);
        } else if (n == QLatin1String("procEventoCTe")) {
            lerEventosProcessados(c, QStringLiteral("retEventoCTe"), QStringLiteral("chCTe"), false, res);
        } else if (n == QLatin1String("procEventoMDFe")) {
            lerEventosProcessados(c, QStringLiteral("retEventoMDFe"), QStringLiteral("chMDFe"), true, res);
        } else if (n == QLatin1String("retEnvEvento")) {
            paraCadaFilho(c, [&](const xml::Element& ret, const QString& m) {
                if (m != QLatin1String("retEvento"))
                    return;
                paraCadaFilho(primeiroFilho(ret), [&](const xml::Element& p, const QString& k) {
                    if (k == QLatin1String("cStat"))
                        res.situacao = p.text();
                    else if (k == QLatin1String("xMotivo"))
                        res.descricaoSituacao = p.text();
                    else if (k == QLatin1String("chNFe"))
                        res.chaveAcesso = p.text();
                    else if (k == QLatin1String("nProt"))
                        res.protocoloCancelamento = p.text();
                    else if (k == QLatin1String("dhRegEvento"))
                        res.dataCancelamento = dataHora(p);
                });
            });
        }
    });
    res.XML = linhas(retorno);
    resultado = res;
}

void LerRetornoProtocolos(const QString& retorno, int quantidade, TRetornoRecibo& resultado) {
    xml::Document doc;
    const xml::Element r = raiz(retorno, doc);
    if (r.isNull())
        return;
    TRetornoRecibo res;
    res.protNFe.resize(qMax(0, quantidade));
    const QStringList xml = linhas(retorno);
    int proximo = 0;
    paraCadaFilho(r, [&](const xml::Element& c, const QString& n) {
        if (n == QLatin1String("nRec")) {
            res.nRec = c.text();
        } else if (n == QLatin1String("cStat")) {
            res.cStat = c.text();
        } else if (n == QLatin1String("dhRecbto")) {
            res.dhRecbto = dataHora(c);
        } else if (n == QLatin1String("xMotivo")) {
            res.xMotivo = c.text();
        } else if (n == QLatin1String("protNFe") && proximo < res.protNFe.size()) {
            TRetornoManager& e = res.protNFe[proximo++];
            paraCadaFilho(primeiroFilho(c), [&](const xml::Element& p, const QString& m) {
                if (m == QLatin1String("chNFe"))
                    e.chaveAcesso = p.text();
                else if (m == QLatin1String("cStat"))
                    e.situacao = p.text();
                else if (m == QLatin1String("nProt"))
                    e.protocolo = p.text();
                else if (m == QLatin1String("dhRecbto"))
                    e.dataAutorizacao = dataHora(p);
                else if (m == QLatin1String("xMotivo"))
                    e.descricaoSituacao = p.text();
            });
            e.XML = xml;
        }
    });
    resultado = res;
}

void LerDetalheEvento(const QString& retorno, TRetornoManager& resultado) {
    xml::Document doc;
    const xml::Element r = raiz(retorno, doc);
    if (r.isNull())
        return;
    TRetornoManager res = novoResultado(resultado);
    paraCadaFilho(r, [&](const xml::Element& c, const QString& n) {
        if (n == QLatin1String("retEnvEvento")) {
            paraCadaFilho(c, [&](const xml::Element& ret, const QString& m) {
                if (m != QLatin1String("retEvento"))
                    return;
                paraCadaFilho(primeiroFilho(ret), [&](const xml::Element& p, const QString& k) {
                    if (k == QLatin1String("chNFe"))
                        res.chaveAcesso = p.text();
                    else if (k == QLatin1String("cStat"))
                        res.codigoRetorno = p.text();
                    else if (k == QLatin1String("nProt"))
                        res.protocoloCancelamento = p.text();
                    else if (k == QLatin1String("dhRegEvento"))
                        res.dataCancelamento = dataHora(p);
                    else if (k == QLatin1String("xMotivo"))
                        res.descricaoRetorno = p.text();
                    else if (k == QLatin1String("xEvento"))
                        res.descricaoRetorno = res.descricaoRetorno + QStringLiteral(". ") + p.text();
                });
            });
        } else if (n == QLatin1String("infEvento")) {
            paraCadaFilho(c, [&](const xml::Element& p, const QString& k) {
                if (k == QLatin1String("chCTe") || k == QLatin1String("chMDFe"))
                    res.chaveAcesso = p.text();
                else if (k == QLatin1String("nProt"))
                    res.protocoloCancelamento = p.text();
                else if (k == QLatin1String("cStat"))
                    res.situacao = p.text();
                else if (k == QLatin1String("dhRegEvento"))
                    res.dataCancelamento = dataHora(p);
                else if (k == QLatin1String("xMotivo"))
                    res.descricaoSituacao = p.text();
            });
        } else if (n == QLatin1String("retEvento")) {
            paraCadaFilho(primeiroFilho(c), [&](const xml::Element& p, const QString& k) {
                if (k == QLatin1String("chNFe"))
                    res.chaveAcesso = p.text();
                else if (k == QLatin1String("cStat"))
                    res.situacao = p.text();
                else if (k == QLatin1String("nProt"))
                    res.protocoloCancelamento = p.text();
                else if (k == QLatin1String("dhRegEvento"))
                    res.dataCancelamento = dataHora(p);
                else if (k == QLatin1String("xMotivo"))
                    res.descricaoSituacao = p.text();
                else if (k == QLatin1String("xEvento"))
                    res.descricaoRetorno = res.descricaoSituacao + QStringLiteral(". ") + p.text();
            });
            if (!res.descricaoSituacao.trimmed().isEmpty() && res.descricaoRetorno.trimmed().isEmpty())
                res.descricaoRetorno = res.descricaoSituacao;
        }
    });
    res.XML = linhas(retorno);
    resultado = res;
}

void LerRetornoInutilizacao(const QString& retorno, TRetornoManager& resultado) {
    xml::Document doc;
    const xml::Element r = raiz(retorno, doc);
    if (r.isNull())
        return;
    paraCadaFilho(r, [&](const xml::Element& c, const QString& n) {
        if (n != QLatin1String("infInut"))
            return;
        paraCadaFilho(c, [&](const xml::Element& p, const QString& k) {
            if (k == QLatin1String("cStat"))
                resultado.codigoRetorno = p.text();
            else if (k == QLatin1String("dhRecbto"))
                resultado.dataAutorizacao = dataHora(p);
            else if (k == QLatin1String("xMotivo"))
                resultado.descricaoRetorno = p.text();
            else if (k == QLatin1String("nProt"))
                resultado.protocolo = p.text();
        });
    });
    resultado.XML = linhas(retorno);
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
