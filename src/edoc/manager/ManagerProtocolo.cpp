/*
 * Turns the service's delimited text replies into document results and cuts XML documents out of
 * longer texts, without touching network, database or screen. A consult line goes through
 * LerLinhaConsultaManager, which splits it, copies the fields by place, maps the situation text to
 * a letter and then tests an authorisation for its evidence. Nothing is kept between calls, so a
 * result depends on the arguments alone. Missing fields and marks come back as empty strings; it
 * is the consult-line reading that raises.
 */
#include "edoc/manager/ManagerProtocolo.h"

#include <algorithm>

#include <QByteArray>
#include <QRegularExpression>

#include "edoc/records/RetornoAutoridade.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

// The trim only tests for blankness: a kept line still has its outer spaces. A run of breaks
// counts as one, so "a\r\n\r\nb" gives two lines.
QStringList LinhasManager(const QString& resposta) {
    QStringList saida;
    for (const QString& l : resposta.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        if (!l.trimmed().isEmpty())
            saida << l;
    return saida;
}

// Empty fields are kept, because readers go by position: "a||b" cut at "|" gives "a", "" and "b".
// An empty delimiter is caught first, since QString::split would then cut between the characters.
QStringList CamposManager(const QString& linha, const QString& delimitador) {
    if (delimitador.isEmpty())
        return {linha};
    return linha.split(delimitador);
}

QString SituacaoManager(const QString& situacao, const QString& descricaoRetorno, bool epec, bool paginaMDFe) {
    const QString s = situacao.toUpper();
    const QString motivo = descricaoRetorno.toUpper();
    const bool autorizado = motivo.contains(QLatin1String("AUTORIZADO"));
    // Starting from the text as received, not its upper-cased copy, lets an unknown situation pass
    // through unchanged.
    QString letra = situacao;
    if (s == QLatin1String("ENCERRADA"))
        letra = QStringLiteral("E");
    else if (s == QLatin1String("AUTORIZADA"))
        letra = QStringLiteral("A");
    else if (s == QLatin1String("CANCELADA"))
        letra = QStringLiteral("C");
    else if (s == QLatin1String("DENEGADA"))
        letra = QStringLiteral("G");
    else if (s == QLatin1String("REJEITADA") || s == QLatin1String("INUTILIZADA")) {
        // "REJEITADA" gives D, but P when the motive says authorised or the document is an EPEC.
        // "INUTILIZADA" in that second case matches neither branch and keeps its own text.
        if (!autorizado && !epec)
            letra = QStringLiteral("D");
        else if (s == QLatin1String("REJEITADA"))
            letra = QStringLiteral("P");
    } else if (s == QLatin1String("RECEBIDA")) {
        if (autorizado || epec)
            letra = QStringLiteral("P");
    }
    // The motive overrides the situation: the authority is still working on these.
    for (const char* texto : {"INDEVIDO", "EXISTE CT-E JA AUTORIZADO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE"})
        if (motivo.contains(QLatin1String(texto)))
            return QStringLiteral("P");
    // Tested for the manifest page alone; on another page the same motive leaves the mapped letter
    // standing.
    if (paginaMDFe && motivo.contains(QLatin1String("POSTERIOR A DATA/HORA")))
        return QStringLiteral("P");
    return letra;
}

// The size is tested before any at(), so an empty or short text is refused without an out-of-range
// read. The comparison takes ASCII digits only, which keeps digitValue() within 0 to 9.
bool ChaveAcessoManagerValida(const QString& chave) {
    if (chave.size() != 44 || !std::all_of(chave.begin(), chave.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    int soma = 0;
    int peso = 2;
    // Weights run from right to left and wrap after 9: index 42 weighs 2, index 35 weighs 9 and
    // index 34 weighs 2 again.
    for (int i = 42; i >= 0; --i) {
        soma += chave.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // A remainder of 3 asks for the digit 8. Remainders 0 and 1 would give 11 and 10, which are no
    // single digit, so they ask for 0.
    const int resto = soma % 11;
    return chave.at(43).digitValue() == (resto < 2 ? 0 : 11 - resto);
}

namespace {

// The fields of a consult line by their place (1-based); the situation (5) is read apart, and
// a manifest's line goes on with its closing.
struct CampoLinha {
    int posicao;
    QString TRetornoManager::*campo;
};
// The places follow the order of the Campos list in the consult request; changing one without the
// other puts values into the wrong fields.
constexpr CampoLinha kLinhaConsulta[] = {{1, &TRetornoManager::protocolo},
                                         {2, &TRetornoManager::chaveAcesso},
                                         {3, &TRetornoManager::codigoRetorno},
                                         {4, &TRetornoManager::descricaoRetorno},
                                         {6, &TRetornoManager::eMailEnviado},
                                         {7, &TRetornoManager::destinatariosEmail},
                                         {8, &TRetornoManager::dataCancelamento},
                                         {9, &TRetornoManager::dataAutorizacao},
                                         {10, &TRetornoManager::numero_documento},
                                         {11, &TRetornoManager::serie_documento},
                                         {12, &TRetornoManager::protocoloCancelamento}};
constexpr CampoLinha kLinhaConsultaMDFe[] = {{13, &TRetornoManager::dataEncerramento},
                                             {14, &TRetornoManager::protocoloEncerramento}};

}  // namespace

QString DocumentoXmlManager(const QString& texto, const QString& raiz) {
    const QString t = texto.trimmed();
    qsizetype fim = 0;
    try {
        // The end offset counts from the start of the trimmed text, so the cut below has to be
        // made on t and not on texto.
        const xml::Document doc = xml::Document::fromLeadingElement(t, &fim);
        if (doc.root().name() != raiz)
            return {};
    } catch (const xml::EXmlError&) {
        return {};
    }
    return t.left(fim);
}

QString CortarXmlProcManager(const QString& texto, TPaginaManager pagina) {
    // A cut or foreign text is no recipient's XML: the caller fetches the document instead.
    return DocumentoXmlManager(texto.mid(9),
                               pagina == TPaginaManager::CTe ? QStringLiteral("cteProc") : QStringLiteral("nfeProc"));
}

// The order of the steps matters: the EPEC flag feeds the situation letter, and a denial code
// turns A into G before the authorisation checks, which would otherwise raise for it. Exceptions
// raised inside leave with one common heading.
TRetornoManager LerLinhaConsultaManager(const QString& linha, const QString& delimitador, TPaginaManager pagina,
                                        double id_documento) {
    try {
        // CamposManager accepts an empty delimiter and would return the whole line as the
        // protocol, so it is refused here.
        if (delimitador.isEmpty())
            throw Exception(QStringLiteral("Delimitador não configurado."));
        const QStringList campos = CamposManager(linha, delimitador);
        auto campo = [&campos](int posicao) { return posicao <= campos.size() ? campos.at(posicao - 1) : QString(); };
        TRetornoManager r;
        r.id_documento = id_documento;
        for (const CampoLinha& c : kLinhaConsulta)
            r.*c.campo = campo(c.posicao);
        r.digitoChaveAcesso = r.chaveAcesso.right(1);
        // Offsets count from 0: the emission digit is the key's 35th character, the model its 21st
        // and 22nd. A short key gives empty texts, not an error.
        r.formaEmissao = r.chaveAcesso.mid(34, 1);
        r.modeloDocumento = r.chaveAcesso.mid(20, 2);
        const QString situacao = campo(5);
        if (pagina == TPaginaManager::MDFe) {
            for (const CampoLinha& c : kLinhaConsultaMDFe)
                r.*c.campo = campo(c.posicao);
        } else if (campos.size() > 12) {
            // The rest of the line, delimiters included, is the recipient's XML.
            r.xmlDestinatario = CortarXmlProcManager(QStringList(campos.mid(12)).join(delimitador).trimmed(), pagina);
        }
        r.EPEC = r.modeloDocumento == QLatin1String("55") &&
                 (linha.contains(QLatin1String(" EPEC ")) || r.formaEmissao == QLatin1String("4"));
        r.situacao = SituacaoManager(situacao, r.descricaoRetorno, r.EPEC, pagina == TPaginaManager::MDFe);
        // A denial rejected, or reported authorised, in the service's words is still a denial:
        // the document never goes back to typing nor reads as authorised.
        bool numerico = false;
        // A non-numeric code leaves numerico false and skips both the denial test and the
        // rejection test.
        const int codigo = r.codigoRetorno.trimmed().toInt(&numerico);
        if (numerico && CodigoDenegacao(codigo) &&
            (r.situacao == QLatin1String("D") || r.situacao == QLatin1String("A")))
            r.situacao = QStringLiteral("G");
        // An authorised document carries its protocol and its access key; a reply that says
        // "authorised" without them, or with a rejection's code, is not an authorisation.
        if (r.situacao == QLatin1String("A") && pagina != TPaginaManager::NFSe) {
            if (r.protocolo.trimmed().isEmpty())
                throw Exception(
                    QStringLiteral("O retorno indica documento autorizado sem o protocolo de autorização."));
            if (!ChaveAcessoManagerValida(r.chaveAcesso))
                throw Exception(
                    QStringLiteral("O retorno indica documento autorizado com a chave de acesso inválida: \"") +
                    r.chaveAcesso.left(60) + QStringLiteral("\"."));
            // A code of 100 passes and 204 raises; denial codes no longer arrive here with the
            // letter A.
            if (numerico && codigo >= 200)
                throw Exception(QStringLiteral("O retorno indica documento autorizado com o código de rejeição ") +
                                QString::number(codigo) + QStringLiteral("."));
        }
        return r;
    } catch (const Exception& e) {
        throw Exception(
            QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r") +
            e.Message);
    }
}

// With ";" as delimiter, "KEY;999;text" gives the first field and "12;KEY;100;text" the second.
// The second field is returned as it stands, without a test that it is a key.
QString ChaveLinhaLoteManager(const QString& linha, const QString& delimitador) {
    if (delimitador.isEmpty() || !linha.contains(delimitador))
        return {};
    const QStringList campos = CamposManager(linha, delimitador);
    auto chave = [](const QString& campo) {
        const QString t = campo.trimmed();
        return t.size() == 44 && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    };
    const QString segundo = campos.value(1).trimmed();
    // The contingency receipt: the status in the second field, or an access key first and
    // none second (a receipt with another code).
    if (segundo == QLatin1String("999") || (chave(campos.value(0)) && !chave(segundo)))
        return campos.value(0).trimmed();
    return segundo;
}

// An absent mark and a mark with nothing after it both give an empty text; a caller that must tell
// them apart has to test for the mark itself.
QString DepoisDeManager(const QString& texto, const QString& marca, int saltar) {
    const int p = texto.indexOf(marca);
    return p < 0 ? QString() : texto.mid(p + marca.size() + saltar);
}

QString AntesDeManager(const QString& texto, const QString& marca) {
    const int p = texto.indexOf(marca);
    return p < 0 ? texto : texto.left(p);
}
