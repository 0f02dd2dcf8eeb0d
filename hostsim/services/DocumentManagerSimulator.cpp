/*
 * Runs an HTTP server on the loopback address that answers as a fiscal document manager: it takes
 * manifests, notes and bills of lading as TX2, has their XML written and signed, plays the
 * authority's judgement and keeps the results in memory. A request goes from the general handlers
 * to Private::atender, which records it, checks the login and either passes it to the coupon or
 * service-invoice service or chooses by kind and operation. Handlers and scripting methods share
 * the state of Private under one mutex. start opens the port before the background thread begins,
 * and stop must join that thread before the state goes away.
 */
#include "DocumentManagerSimulator.h"

#include "AuthorityClock.h"
#include "DocumentManagerNFSe.h"
#include "DocumentManagerPDV.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <QThread>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QDateTime>
#include <QRegularExpression>

#include <httplib.h>

#include "platform/rtl/Exception.h"
#include "LoopbackListener.h"
#include "XmlDocumentTools.h"
#include "platform/fiscal/CteXmlWriter.h"
#include "platform/fiscal/DacteLayout.h"
#include "platform/fiscal/DamdfeLayout.h"
#include "platform/fiscal/DanfeLayout.h"
#include "platform/fiscal/MdfeXmlWriter.h"
#include "platform/fiscal/NfeXmlWriter.h"
#include "platform/fiscal/Tx2Document.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/xml/XmlDocument.h"
#include "platform/fiscal/XmlSigner.h"

namespace hostsim {

namespace {

// The plus signs are replaced while an encoded plus is still "%2B", so only the ones that mean a
// blank are changed: "1%2B1+x" gives "1+1 x". Bytes that are not UTF-8 become replacement
// characters, which textoValido looks for.
QString decodificar(const QString& texto) {
    QByteArray bytes = texto.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// Name and value pairs of a query or form text; names compare case-insensitively.
struct Campos {
    // Pairs stay in the order of the text and repeated names are kept; both look-ups below take
    // the first.
    QList<QPair<QString, QString>> pares;

    // The pairs are cut apart before anything is decoded, so an encoded "&" or "=" stays inside
    // its value. A part without "=" becomes a name with an empty value: that is how a bare
    // "GETVENCIMENTOCERTIFICADO" is recognised by tem.
    static Campos ler(const QString& texto, bool decodificarValores) {
        Campos c;
        for (const QString& parte : texto.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const int igual = parte.indexOf(QLatin1Char('='));
            const QString nome = igual < 0 ? parte : parte.left(igual);
            const QString valor = igual < 0 ? QString() : parte.mid(igual + 1);
            c.pares.append({decodificar(nome), decodificarValores ? decodificar(valor) : valor});
        }
        return c;
    }
    bool tem(const QString& nome) const {
        for (const auto& p : pares)
            if (p.first.compare(nome, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // An absent name and an empty value give the same result; use tem where the difference
    // matters.
    QString valor(const QString& nome) const {
        for (const auto& p : pares)
            if (p.first.compare(nome, Qt::CaseInsensitive) == 0)
                return p.second;
        return {};
    }
};

// Local time, in the same form the certificate's expiry is read with.
QString agora() {
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Gives the first group of the first match, so the pattern must hold a group; without a match the
// result is empty.
QString primeiro(const QString& texto, const QString& padrao) {
    const QRegularExpressionMatch m = QRegularExpression(padrao).match(texto);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

// The whole state of the simulator and the work on it. Of these methods just atender takes the
// mutex. The others expect their caller to hold it or to be the only user, and none may lock it
// again, since it is not recursive.
struct DocumentManagerSimulator::Private {
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    // Held through a whole request, so requests are answered one at a time.
    mutable std::mutex mutex;
    // Keyed by indice, so a walk through the map goes by kind, issuer and key and not by the order
    // of the sends.
    std::map<QString, Documento> documentos;
    // The notes the authority's distribution gave the service for their recipients, kept under
    // the recipient's CNPJ apart from the issuers' own documents.
    std::map<QString, Documento> recebidas;
    // Grows with each request, fetches of PDF and XML addresses included, until limparRequisicoes
    // empties it.
    QList<Requisicao> requisicoes;
    // Entries are "address;key"; campo finds the mails of a document by the ending ";key".
    QStringList emails;
    QStringList impressoes;
    std::map<QString, QString> unidadeTributada;  // per kind: the last "ImprimirUnidadeTributada"
    QString rejeicaoStatus;
    QString rejeicaoMotivo;
    QString rejeicaoCancelamentoStatus;
    QString excecaoConsultasLote;  // "class|message" the consults by lot answer; empty: none
    QString rejeicaoCancelamentoMotivo;
    // How many requests are still to fail, counted down by atender; an empty caminhoFalhas lets
    // any path count.
    int falhas = 0;
    QString caminhoFalhas;
    // Milliseconds each answer is held back; 0 means no wait.
    int atraso = 0;
    bool adiar = false;
    // While this is not empty, a resolve answers it and leaves the document as it was.
    QString paralisacaoStatus;
    QString paralisacaoMotivo;
    bool numeracaoAutomatica = false;
    std::map<QString, QString> modos;        // per kind; absent: "NORMAL"
    std::map<QString, QString> vencimentos;  // per issuer's CNPJ; absent: the options'
    // Counts the numbers given out, so that two drawn in the same millisecond differ.
    qint64 protocolos = 0;
    // Lot numbers for bills sent without one. It is raised before use, so the first is 900001.
    qint64 lotesInternos = 900000;
    // Declared before nfse on purpose: members are destroyed in reverse order, so the service goes
    // before the directory its database may lie in.
    QTemporaryDir pastaNFSe;
    std::unique_ptr<ServicoNFSeSimulado> nfse;
    std::unique_ptr<ServicoPDVSimulado> pdv;

    QString modoDe(const QString& tipo) const {
        const auto it = modos.find(tipo);
        return it == modos.end() ? QStringLiteral("NORMAL") : it->second;
    }
    static QString somenteDigitos(const QString& t) {
        return QString(t).remove(QRegularExpression(QStringLiteral("\\D")));
    }
    // Gives "nfe/12345678000195/41...". Storing, finding and erasing all build the place from
    // these three values, so a stored document whose kind, issuer or key were changed in place
    // would no longer be found.
    static QString indice(const QString& tipo, const QString& cnpj, const QString& chave) {
        return tipo + QLatin1Char('/') + cnpj + QLatin1Char('/') + chave;
    }

    QString d() const { return options.delimitador; }

    // The log is optional and does not stop a request: without a path, or when the path cannot be
    // opened, the line is dropped. It is opened and closed for each line, so it can be read while
    // the server runs.
    void registrar(const QString& metodo, const QString& caminho, const QString& consulta,
                   const QString& cnpj = QString()) const {
        if (options.arquivoLog.isEmpty())
            return;
        QFile f(options.arquivoLog);
        if (!f.open(QIODevice::Append | QIODevice::Text))
            return;
        f.write((agora() + QLatin1Char(' ') + metodo + QLatin1Char(' ') + caminho +
                 (consulta.isEmpty() ? QString() : QLatin1Char('?') + consulta) +
                 (cnpj.isEmpty() ? QString() : QStringLiteral(" cnpj=") + cnpj) + QLatin1Char('\n'))
                    .toUtf8());
    }

    QString erro(const QString& classe, const QString& mensagem) const {
        return QStringLiteral("EXCEPTION") + d() + classe + d() + mensagem;
    }

    // A CT-e range: the plain fields and the same lines in "arquivo" (encoded once more) must
    // agree, name the logged-in issuer and hold an ordered range with a reason of 15 characters.
    QString inutilizacaoCTe(const Campos& c, const QString& cnpj) {
        const auto recusa = [this](const QString& texto) {
            return erro(QStringLiteral("EspdManInutilizacaoException"), texto);
        };
        Campos arquivo;
        // Campos::ler has decoded the form once; this decoding undoes the second encoding of the
        // nested text, which is then cut into its lines.
        for (const QString& linha :
             decodificar(c.valor(QStringLiteral("arquivo"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const int igual = linha.indexOf(QLatin1Char('='));
            arquivo.pares.append({linha.left(igual), linha.mid(igual + 1)});
        }
        // tem asks for the field in the form. The comparison also catches one missing from the
        // nested text, because it reads as empty there.
        for (const char* nome : {"Ano", "cnpj", "Serie", "CTIni", "CTFin", "Justificativa"}) {
            const QString n = QLatin1String(nome);
            if (!c.tem(n) || arquivo.valor(n) != c.valor(n))
                return recusa(QStringLiteral("Campo %1 ausente ou diferente no arquivo.").arg(n));
        }
        // Compared as written, without a reduction to digits, so form and login must spell the tax
        // number alike.
        if (c.valor(QStringLiteral("cnpj")) != cnpj)
            return recusa(QStringLiteral("CNPJ do emitente diferente do usuário logado."));
        // A text that is no number reads as 0 and is refused with the range. From 5 to 4 is
        // refused, from 5 to 5 invalidates one number.
        const qint64 inicial = c.valor(QStringLiteral("CTIni")).toLongLong();
        const qint64 final_ = c.valor(QStringLiteral("CTFin")).toLongLong();
        if (inicial <= 0 || final_ < inicial)
            return recusa(QStringLiteral("Rejeição: Faixa de numeração inválida."));
        if (c.valor(QStringLiteral("Justificativa")).trimmed().size() < 15)
            return recusa(QStringLiteral("Rejeição: Justificativa com menos de 15 caracteres."));
        // No range is stored: the answer and the recorded request are the only traces.
        return novoProtocolo() + d() + QStringLiteral("102") + d() +
               QStringLiteral("Inutilização de número homologado");
    }

    // An NF-e range, form fields as the invalidation dialog posts them: the logged-in issuer's
    // tax number, a two-digit year, a series, an ordered range and a reason of 15 characters.
    QString inutilizacaoNFe(const Campos& c, const QString& cnpj) {
        const auto recusa = [this](const QString& texto) {
            return erro(QStringLiteral("EspdManInutilizacaoException"), texto);
        };
        // Asks for presence alone; the checks that follow look at the contents of the fields.
        for (const char* nome : {"Grupo", "CNPJ", "Ano", "Serie", "NFIni", "NFFin", "Justificativa"})
            if (!c.tem(QLatin1String(nome)))
                return recusa(QStringLiteral("Campo %1 ausente.").arg(QLatin1String(nome)));
        if (c.valor(QStringLiteral("CNPJ")) != cnpj)
            return recusa(QStringLiteral("CNPJ do emitente diferente do usuário logado."));
        // "24" passes while "2024" and "4" do not. The pattern is static, so it is built once.
        static const QRegularExpression doisDigitos(QStringLiteral("^\\d{2}$"));
        if (!doisDigitos.match(c.valor(QStringLiteral("Ano"))).hasMatch())
            return recusa(QStringLiteral("Rejeição: Ano da inutilização inválido."));
        const qint64 inicial = c.valor(QStringLiteral("NFIni")).toLongLong();
        const qint64 final_ = c.valor(QStringLiteral("NFFin")).toLongLong();
        // The series must hold something here, while the CT-e range just needs it to agree in both
        // places.
        if (inicial <= 0 || final_ < inicial || c.valor(QStringLiteral("Serie")).trimmed().isEmpty())
            return recusa(QStringLiteral("Rejeição: Faixa de numeração inválida."));
        if (c.valor(QStringLiteral("Justificativa")).trimmed().size() < 15)
            return recusa(QStringLiteral("Rejeição: Justificativa com menos de 15 caracteres."));
        return novoProtocolo() + d() + QStringLiteral("102") + d() +
               QStringLiteral("Inutilização de número homologado");
    }

    // Joins "9", the environment and thirteen digits: the clock's milliseconds cut to nine digits,
    // then the counter cut to four. In environment 2, with 123456789 milliseconds and the seventh
    // number, 1234567890007 gives "921234567890007". That makes 15 characters with a one-digit
    // environment, so the left(15) of the callers takes nothing away. A small clock value is
    // padded with zeros on the left.
    QString novoProtocolo() {
        ++protocolos;
        const qint64 base = QDateTime::currentMSecsSinceEpoch() % 1000000000LL;
        return QStringLiteral("9") + QString::number(options.ambiente) +
               QString::number(base * 10000 + protocolos % 10000).rightJustified(13, QLatin1Char('0')).right(13);
    }

    // The login travels in the cookie "ManagerAPIWeb=cnpj=..&grupo=..&usuario=..&senha=..;".
    // The server hands the header over with its percent-escapes already decoded, so a value
    // that held an "&" holds it again: the four values are read by their names in the order
    // the client writes them, the password running to the cookie's closing ";".
    bool autenticado(const QString& cookie, QString& cnpj) const {
        const int inicio = cookie.indexOf(QStringLiteral("ManagerAPIWeb="));
        if (inicio < 0)
            return false;
        // 14 is the length of "ManagerAPIWeb=". The value runs to the end of the header, so this
        // cookie has to be the last one in it.
        QString valor = cookie.mid(inicio + 14);
        if (valor.endsWith(QLatin1Char(';')))
            valor.chop(1);
        const QStringList nomes{QStringLiteral("cnpj="), QStringLiteral("&grupo="), QStringLiteral("&usuario="),
                                QStringLiteral("&senha=")};
        QStringList valores;
        int posicao = 0;
        for (int i = 0; i < nomes.size(); ++i) {
            if (!valor.mid(posicao).startsWith(nomes.at(i)))
                return false;
            posicao += nomes.at(i).size();
            // Each value ends where the next name begins, and the last one takes all that is left:
            // "cnpj=1&grupo=g&usuario=u&senha=a&b" gives the password "a&b". A name that is
            // missing or out of order fails the login.
            const int proximo = i + 1 < nomes.size() ? valor.indexOf(nomes.at(i + 1), posicao) : valor.size();
            if (proximo < 0)
                return false;
            valores << valor.mid(posicao, proximo - posicao);
            posicao = proximo;
        }
        // Handed out before the comparison, so that a request with a wrong password is still
        // recorded with the tax number it named.
        cnpj = valores.at(0);
        return !cnpj.isEmpty() && valores.at(1) == options.grupo && valores.at(2) == options.usuario &&
               valores.at(3) == options.senha;
    }

    // One table of names serves all three kinds of document. An unknown name gives an empty text,
    // which keeps the places of a consult's answer in step with the names asked.
    QString campo(const Documento& doc, const QString& nome) const {
        const QString n = nome.trimmed().toLower();
        if (n == QLatin1String("nprotenvio"))
            return doc.protocolo;
        if (n == QLatin1String("chave"))
            return doc.chave;
        if (n == QLatin1String("cstat"))
            return doc.cstat;
        if (n == QLatin1String("motivo") || n == QLatin1String("xmotivo"))
            return doc.motivo;
        if (n == QLatin1String("situacao"))
            return doc.situacao;
        // Answers "S" or "N", where the coupon service writes the words out.
        if (n == QLatin1String("envemail"))
            return emails.filter(QLatin1Char(';') + doc.chave).isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
        if (n == QLatin1String("email")) {
            QStringList enderecos;
            for (const QString& e : emails)
                if (e.endsWith(QLatin1Char(';') + doc.chave))
                    enderecos << e.section(QLatin1Char(';'), 0, 0);
            return enderecos.join(QLatin1Char(','));
        }
        if (n == QLatin1String("dtcancelamento"))
            return doc.dataCancelamento;
        if (n == QLatin1String("dtautorizacao"))
            return doc.dataAutorizacao;
        if (n == QLatin1String("nmdf") || n == QLatin1String("nnf") || n == QLatin1String("nct") ||
            n == QLatin1String("numero"))
            return doc.numero;
        // Another name for the same addresses, answered by asking again under "email".
        if (n == QLatin1String("emailtomador"))
            return campo(doc, QStringLiteral("email"));
        if (n == QLatin1String("xmldestinatario") || n == QLatin1String("xmlcteautorizado"))
            // The whole document on one line, in CDATA, as the service's readers take it.
            return doc.xml.isEmpty() ? QString()
                                     : QStringLiteral("<![CDATA[") + QString(doc.xml).remove(QLatin1Char('\n')) +
                                           QStringLiteral("]]>");
        if (n == QLatin1String("xmlctecancelamento")) {
            // The number of documents held serves as the handle, padded so that it and the
            // delimiter fill nine characters: with "|" and 12 documents it is "00000012", and the
            // "|" follows as the ninth.
            const QString handle = QStringLiteral("%1").arg(documentos.size(), 9 - d().size(), 10, QLatin1Char('0'));
            return doc.xmlCancelamento.isEmpty() ? QString() : handle + d() + doc.xmlCancelamento;
        }
        if (n == QLatin1String("serie"))
            return doc.serie;
        if (n == QLatin1String("nprotcanc"))
            return doc.protocoloCancelamento;
        if (n == QLatin1String("dtencerramento"))
            return doc.dataEncerramento;
        if (n == QLatin1String("nprotenc"))
            return doc.protocoloEncerramento;
        if (n == QLatin1String("nlote"))
            return doc.lote;
        if (n == QLatin1String("xml"))
            return doc.xml;
        if (n == QLatin1String("xmlcancdestinatario")) {
            // The service leads the cancellation XML with its handle, nine characters long.
            const QString handle = QStringLiteral("%1").arg(documentos.size(), 9 - d().size(), 10, QLatin1Char('0'));
            return doc.xmlCancelamento.isEmpty() ? QString() : handle + d() + doc.xmlCancelamento;
        }
        return {};
    }

    // The service keeps each document under its issuer: a consult sees only those of the CNPJ
    // the login names.
    QString consulta(const QString& tipo, const Campos& q, const QString& cnpjLogin) const {
        // Documents are stored under the issuer's digits, so the login's tax number is reduced to
        // digits before it is compared.
        const QString emissor = somenteDigitos(cnpjLogin);
        const QString filtro = q.valor(QStringLiteral("Filtro"));
        // The scripted failure meets just the filters that begin with "lote="; a consult by key
        // goes on working.
        if (!excecaoConsultasLote.isEmpty() && filtro.startsWith(QLatin1String("lote=")))
            return erro(excecaoConsultasLote.section(QLatin1Char('|'), 0, 0),
                        excecaoConsultasLote.section(QLatin1Char('|'), 1));
        QString chave, lote;
        // Conditions are joined by " and ", as in "lote=7 and chave=41...". Names other than these
        // two are ignored, and without either of them all the login's documents of the kind are
        // listed.
        for (const QString& condicao : filtro.split(QStringLiteral(" and "), Qt::SkipEmptyParts)) {
            const int igual = condicao.indexOf(QLatin1Char('='));
            const QString nome = condicao.left(igual).trimmed().toLower();
            const QString valor = condicao.mid(igual + 1).trimmed();
            if (nome == QLatin1String("chave"))
                chave = valor;
            else if (nome == QLatin1String("lote"))
                lote = valor;
        }
        const QStringList nomes = q.valor(QStringLiteral("Campos")).split(QLatin1Char(','));
        QStringList saida;
        for (const auto& [k, doc] : documentos) {
            // An empty criterion lets each document through, so key and lot can be given alone or
            // together.
            if (doc.tipo != tipo || (!chave.isEmpty() && doc.chave != chave) || (!lote.isEmpty() && doc.lote != lote))
                continue;
            // A document kept without an issuer is shown to each login, in line with the second
            // look-up of achar.
            if (!doc.cnpj.isEmpty() && doc.cnpj != emissor)
                continue;
            QStringList valores;
            for (const QString& nome : nomes)
                valores << campo(doc, nome);
            // One line for each document, with its fields in the order asked; no match gives an
            // empty answer. With "limite=1" the list ends after the first.
            saida << valores.join(d());
            if (q.valor(QStringLiteral("limite")) == QLatin1String("1"))
                break;
        }
        return saida.join(QStringLiteral("\r\n"));
    }

    // The document of the kind and key under the login's issuer; a manifest kept without an
    // issuer is found by key alone.
    Documento* achar(const QString& tipo, const QString& cnpj, const QString& chave) {
        auto it = documentos.find(indice(tipo, somenteDigitos(cnpj), chave));
        if (it == documentos.end())
            it = documentos.find(indice(tipo, QString(), chave));
        // The pointer leads into documentos, so what is changed through it needs no guardar.
        // Storing other documents leaves it valid; apagar of this one does not.
        return it == documentos.end() ? nullptr : &it->second;
    }
    // A note received by the login's issuer: printed and given as PDF, nothing more.
    const Documento* acharRecebida(const QString& tipo, const QString& cnpj, const QString& chave) const {
        const auto it = recebidas.find(indice(tipo, somenteDigitos(cnpj), chave));
        return it == recebidas.end() ? nullptr : &it->second;
    }
    // Replaces a document already held under the same kind, issuer and key.
    void guardar(const Documento& doc) { documentos[indice(doc.tipo, doc.cnpj, doc.chave)] = doc; }
    // The place is worked out before the entry goes, so doc may be the stored entry itself; the
    // caller must not use it afterwards.
    void apagar(const Documento& doc) { documentos.erase(indice(doc.tipo, doc.cnpj, doc.chave)); }

    // Notes have a class of their own; the other kinds, manifests included, are answered with the
    // one of the CT-e.
    QString naoEncontrado(const QString& tipo = QStringLiteral("cte")) const {
        const QString classe = tipo == QLatin1String("nfe") ? QStringLiteral("EspdManNFeHandleNotFoundException")
                                                            : QStringLiteral("EspdManCTeHandleNotFoundException");
        return erro(classe, QStringLiteral("Documento não foi encontrado no Manager eDoc."));
    }

    QString envio(const QString& arquivo, const QString& cnpjLogin) {
        // The lot: "Formato=tx2" and each manifest's text, which opens its header group.
        const QString tipo = QStringLiteral("mdfe");
        QStringList partes;
        QString atual;
        QString lote;
        // Each "incluirenviMDFe" line closes the manifest gathered so far and becomes the first
        // line of the next one. At the first such line nothing may have been gathered yet, and
        // then no empty part is made.
        for (const QString& linha : arquivo.split(QRegularExpression(QStringLiteral("\r?\n")))) {
            if (linha.trimmed().compare(QLatin1String("incluirenviMDFe"), Qt::CaseInsensitive) == 0) {
                if (!atual.isEmpty())
                    partes << atual;
                atual.clear();
            }
            // Dropped just at the head of the lot; the line is put back in front of each manifest
            // when the writer gets it.
            if (linha.trimmed().compare(QLatin1String("Formato=tx2"), Qt::CaseInsensitive) == 0 && partes.isEmpty() &&
                atual.isEmpty())
                continue;
            atual += linha + QStringLiteral("\r\n");
        }
        // Trimmed for the test, so blank lines at the end do not count as a manifest.
        if (!atual.trimmed().isEmpty())
            partes << atual;
        if (partes.isEmpty())
            return erro(QStringLiteral("EspdManTx2Exception"), QStringLiteral("Nenhum MDF-e encontrado no arquivo."));

        QStringList resposta;
        for (const QString& tx2 : partes) {
            QString xml;
            try {
                xml = fiscal::MdfeXmlWriter(QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode"))
                          .write(QStringLiteral("Formato=tx2\r\n") + tx2);
            } catch (const Exception& e) {
                return erro(QStringLiteral("EspdManTx2Exception"), e.Message);
            }
            // Without a certificate in the options the manifest goes on unsigned; one that cannot
            // be opened or used refuses the lot.
            if (!options.certificado.isEmpty()) {
                try {
                    const fiscal::Pkcs12Certificate certificado(options.certificado, options.senhaCertificado);
                    xml = fiscal::XmlSigner(certificado).sign(xml, QStringLiteral("infMDFe"));
                } catch (const Exception& e) {
                    return erro(QStringLiteral("EspdManCertificadoException"), e.Message);
                }
            }
            Documento doc;
            doc.tipo = tipo;
            try {
                const xml::Document mdfe = xml::Document::fromString(xml);
                xml = mdfe.toString();
                const xml::Element inf = mdfe.root().firstChild(QStringLiteral("infMDFe"));
                const QString id = inf.attribute(QStringLiteral("Id"));
                // A complete Id is "MDFe" and the 44 digits of the key, 48 characters in all. Any
                // other form leaves the key empty and is refused below.
                if (id.startsWith(QLatin1String("MDFe")) && id.size() == 48)
                    doc.chave = id.mid(4);
                doc.numero = inf.childText(QStringLiteral("ide/nMDF"));
                doc.serie = inf.childText(QStringLiteral("ide/serie"));
                doc.cnpj = inf.childText(QStringLiteral("emit/CNPJ"));
            } catch (const xml::EXmlError& e) {
                return erro(QStringLiteral("EspdManTx2Exception"), e.Message);
            }
            // Read from the manifest's own text, since each part carries its own lot number; it
            // stays empty when none is written.
            doc.lote = primeiro(tx2, QStringLiteral("(?i)idLote=(\\d+)"));
            lote = doc.lote;
            if (doc.chave.isEmpty())
                return erro(QStringLiteral("EspdManTx2Exception"), QStringLiteral("Chave de acesso não encontrada."));
            // The check is passed over when the XML names no issuer. Such a manifest is stored
            // without one and is then found by its key alone.
            if (!doc.cnpj.isEmpty() && doc.cnpj != QString(cnpjLogin).remove(QRegularExpression(QStringLiteral("\\D"))))
                return erro(QStringLiteral("EspdManPermissionException"),
                            QStringLiteral("O emitente %1 não pertence ao usuário conectado.").arg(doc.cnpj));

            const Documento* anterior = achar(tipo, doc.cnpj, doc.chave);
            // Closed manifests count as final too. One that was rejected, received or registered
            // is judged anew and replaced by guardar.
            if (anterior && (anterior->situacao == QLatin1String("AUTORIZADA") ||
                             anterior->situacao == QLatin1String("CANCELADA") ||
                             anterior->situacao == QLatin1String("ENCERRADA"))) {
                // The authority refuses the key twice; the service keeps the first answer.
                resposta << doc.lote + d() + doc.chave + d() + QStringLiteral("204") + d() +
                                QStringLiteral("Rejeição: Duplicidade de MDF-e");
                continue;
            }
            // The contingency mode is looked at first and so wins over a scripted rejection. Its
            // answer line starts with the key and has no lot number, and its text differs from the
            // reason that is stored.
            if (modoDe(tipo) == QLatin1String("CONTINGENCIA")) {
                doc.situacao = QStringLiteral("REGISTRADA");
                doc.cstat = QStringLiteral("999");
                doc.motivo = QStringLiteral("MDF-e REGISTRADA em contingência");
                doc.xml = xml;
                resposta << doc.chave + d() + doc.cstat + d() + QStringLiteral("MDF-e registrado em contingência");
            } else if (!rejeicaoStatus.isEmpty()) {
                doc.situacao = QStringLiteral("REJEITADA");
                doc.cstat = rejeicaoStatus;
                doc.motivo = rejeicaoMotivo;
                resposta << doc.lote + d() + doc.chave + d() + doc.cstat + d() + doc.motivo;
            } else if (adiar) {
                // The XML is kept so that a "resolve" can authorise the manifest later.
                doc.situacao = QStringLiteral("ENVIADA");
                doc.cstat = QStringLiteral("103");
                doc.motivo = QStringLiteral("Lote recebido com sucesso");
                doc.xml = xml;
                resposta << doc.lote + d() + doc.chave + d() + doc.cstat + d() + doc.motivo;
            } else {
                autorizar(doc, xml);
                resposta << doc.lote + d() + doc.chave + d() + doc.cstat + d() + doc.motivo;
            }
            guardar(doc);
        }
        return resposta.join(QStringLiteral("\r\n"));
    }

    // The form's text decoded: a value whose bytes are not UTF-8 was not encoded as the
    // service expects, and is refused rather than read with replacement characters.
    static bool textoValido(const QString& texto) { return !texto.contains(QChar::ReplacementCharacter); }

    // Without a certificate the XML goes back as it came, and protocolar then finds no digest to
    // copy. The certificate is opened anew for each document. A failure is thrown, and the lot
    // methods turn it into an exception text.
    QString assinar(const QString& xml, const QString& elemento) const {
        if (options.certificado.isEmpty())
            return xml;
        const fiscal::Pkcs12Certificate certificado(options.certificado, options.senhaCertificado);
        return fiscal::XmlSigner(certificado).sign(xml, elemento);
    }

    // The authority's answer for a note or bill: authorised, rejected by script, received only,
    // or registered in a contingency mode. resposta gets the lot line.
    void julgar(Documento& doc, const QString& xml, const QString& nomeDoc) {
        const QString modoAtual = modoDe(doc.tipo);
        // Emptied first so that a rejected document holds no XML, which makes "imprime" and "xml"
        // answer that there is none. The xml argument must therefore not be doc.xml itself.
        doc.xml.clear();
        // The mode is looked at before the scripted rejection, so in FSDA and EPEC that rejection
        // has no effect. The modes SVCAN, SVCRS and SVCSP have no case here and are judged like
        // NORMAL.
        if (modoAtual == QLatin1String("FSDA")) {
            doc.situacao = QStringLiteral("REGISTRADA");
            doc.cstat = QStringLiteral("999");
            doc.motivo = nomeDoc + QStringLiteral(" REGISTRADA em contingência FS-DA");
            doc.xml = xml;
        } else if (modoAtual == QLatin1String("EPEC")) {
            // Neither this situation nor REGISTRADA is changed by a later "resolve", which
            // authorises just documents that are ENVIADA.
            doc.situacao = QStringLiteral("RECEBIDA");
            doc.cstat = QStringLiteral("124");
            doc.motivo = QStringLiteral("EPEC RECEBIDO: ") + nomeDoc + QStringLiteral(" registrada em contingência");
            doc.xml = xml;
        } else if (!rejeicaoStatus.isEmpty()) {
            doc.situacao = QStringLiteral("REJEITADA");
            doc.cstat = rejeicaoStatus;
            doc.motivo = rejeicaoMotivo;
        } else if (adiar) {
            doc.situacao = QStringLiteral("ENVIADA");
            doc.cstat = QStringLiteral("103");
            doc.motivo = QStringLiteral("Lote recebido com sucesso");
            doc.xml = xml;
        } else {
            autorizarDocumento(doc, xml);
        }
    }

    // A document the service already holds authorised or cancelled keeps its answer (the
    // authority refuses a key twice) and is listed in the new lot; any other is judged anew.
    Documento julgarNoLote(Documento doc, const QString& xml, const QString& nomeDoc) {
        const Documento* anterior = achar(doc.tipo, doc.cnpj, doc.chave);
        if (anterior &&
            (anterior->situacao == QLatin1String("AUTORIZADA") || anterior->situacao == QLatin1String("CANCELADA"))) {
            // A copy of the stored record with the new lot number, which the caller stores again.
            // A note authorised in lot 7 and sent again in lot 9 is then listed under lote=9 with
            // its first protocol, and no longer under lote=7.
            Documento repetido = *anterior;
            repetido.lote = doc.lote;
            return repetido;
        }
        julgar(doc, xml, nomeDoc);
        return doc;
    }

    // nfeProc or cteProc: the signed document and the authority's protocol.
    void autorizarDocumento(Documento& doc, const QString& xml) {
        doc.situacao = QStringLiteral("AUTORIZADA");
        // protocolar copies the protocol into the XML, so it has to be drawn before that call.
        doc.protocolo = novoProtocolo().left(15);
        doc.dataAutorizacao = agora();
        protocolar(doc, xml);
    }

    // The authorised XML of a signed note or bill under the document's protocol (its cStat
    // 100 and the authority's motive).
    void protocolar(Documento& doc, const QString& xml) const {
        // Any kind other than "nfe" is written with the names and namespace of the CT-e.
        const bool nfe = doc.tipo == QLatin1String("nfe");
        const QString ns = nfe ? QStringLiteral("http://www.portalfiscal.inf.br/nfe")
                               : QStringLiteral("http://www.portalfiscal.inf.br/cte");
        doc.cstat = QStringLiteral("100");
        doc.motivo = nfe ? QStringLiteral("Autorizado o uso da NF-e") : QStringLiteral("Autorizado o uso do CT-e");
        // The signed text is read in full before doc.xml is set at the end. A resolve passes
        // doc.xml itself as the text, so that assignment has to stay last.
        const xml::Document assinado = xml::Document::fromString(xml);
        xml::Document proc = xml::Document::create(nfe ? QStringLiteral("nfeProc") : QStringLiteral("cteProc"), ns);
        proc.root().setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
        proc.root().appendCopy(assinado.root());
        xml::Element prot = proc.root().appendElement(nfe ? QStringLiteral("protNFe") : QStringLiteral("protCTe"));
        prot.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
        xml::Element inf = prot.appendElement(QStringLiteral("infProt"));
        // The protocol of a CT-e gets an Id made of "CTe" and the protocol number; the one of a
        // note gets none.
        if (!nfe)
            inf.setAttribute(QStringLiteral("Id"), QStringLiteral("CTe") + doc.protocolo);
        inf.appendTextElement(QStringLiteral("tpAmb"), QString::number(options.ambiente));
        inf.appendTextElement(QStringLiteral("verAplic"), QStringLiteral("MANAGER-SIM-1.0"));
        inf.appendTextElement(nfe ? QStringLiteral("chNFe") : QStringLiteral("chCTe"), doc.chave);
        inf.appendTextElement(QStringLiteral("dhRecbto"), hostsim::authorityNow());
        inf.appendTextElement(QStringLiteral("nProt"), doc.protocolo);
        // The digest is the one in the document's signature; an unsigned document has none and
        // gets no digVal.
        const QString digest = assinado.root().findDescendant(QStringLiteral("DigestValue")).text().trimmed();
        if (!digest.isEmpty())
            inf.appendTextElement(QStringLiteral("digVal"), digest);
        inf.appendTextElement(QStringLiteral("cStat"), doc.cstat);
        inf.appendTextElement(QStringLiteral("xMotivo"), doc.motivo);
        doc.xml = proc.toString();
    }

    // A lot of notes: "NumLote=", "Formato=tx2", each note's TX2 and "ignorarmodo=true" for a
    // resend. Each note is written by the NF-e component's writer, signed and judged.
    QString envioNFe(const QString& arquivo, const QString& cnpjLogin) {
        QString lote;
        QStringList resto;
        for (const QString& linha : arquivo.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            const QString t = linha.trimmed();
            // The lot number is no part of the notes' text, so its line is taken out; 8 is the
            // length of "NumLote=".
            if (t.startsWith(QLatin1String("NumLote="), Qt::CaseInsensitive))
                lote = t.mid(8).trimmed();
            else if (t.compare(QLatin1String("Formato=tx2"), Qt::CaseInsensitive) != 0)
                resto << linha;
        }
        if (lote.isEmpty())
            return erro(QStringLiteral("EspdManTx2Exception"), QStringLiteral("Lote sem NumLote."));
        fiscal::NfeLote escrito;
        try {
            // All the notes are written in one go, so a single text that cannot be written refuses
            // the lot.
            escrito = fiscal::NfeXmlWriter(lote, QStringLiteral("0"), options.ambiente)
                          .write(resto.join(QStringLiteral("\r\n")));
        } catch (const Exception& e) {
            return erro(QStringLiteral("EspdManTx2Exception"), e.Message);
        }
        const QString emissor = somenteDigitos(cnpjLogin);
        const xml::Document envi = xml::Document::fromString(escrito.xml);
        // Judged notes wait here and are stored after the last one has passed, so a wrong issuer
        // or a signing failure in the third leaves the first two unstored as well.
        QList<Documento> prontos;
        for (const xml::Element& nfe : envi.root().children(QStringLiteral("NFe"))) {
            Documento doc;
            doc.tipo = QStringLiteral("nfe");
            doc.lote = lote;
            const xml::Element inf = nfe.firstChild(QStringLiteral("infNFe"));
            // Cuts the letters "NFe" off the Id, which leaves the 44 digits.
            doc.chave = inf.attribute(QStringLiteral("Id")).mid(3);
            doc.numero = inf.childText(QStringLiteral("ide/nNF"));
            doc.serie = inf.childText(QStringLiteral("ide/serie"));
            doc.cnpj = inf.childText(QStringLiteral("emit/CNPJ"));
            // Compared with the digits of the login; a note without an issuer is refused here too,
            // unlike a manifest.
            if (doc.cnpj != emissor)
                return erro(QStringLiteral("EspdManPermissionException"),
                            QStringLiteral("O emitente %1 não pertence ao usuário conectado.").arg(doc.cnpj));
            QString xml;
            try {
                xml = assinar(XmlDocumentTools::detach(nfe).toString(), QStringLiteral("infNFe"));
            } catch (const Exception& e) {
                return erro(QStringLiteral("EspdManCertificadoException"), e.Message);
            }
            prontos << julgarNoLote(doc, xml, QStringLiteral("NF-e"));
        }
        for (const Documento& doc : prontos)
            guardar(doc);
        // The answer names just the lot, even when its notes were rejected. What became of each
        // note is learned from a consult by "lote=" and this number.
        return QStringLiteral("OK") + d() + lote;
    }

    // Bills of lading: a lot ("incluirenviCTe" ... "salvarenviCTe" with idLote, then
    // "Formato=tx2" and each CT-e) or one CT-e after "Formato=tx2". Each "CTe" group opens a
    // document; the groups after it are its own.
    QString envioCTe(const QString& arquivo, const QString& cnpjLogin) {
        QStringList resto;
        for (const QString& linha : arquivo.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            // The line after a CT-e's groups that names whom the service mails once it is
            // authorised; it belongs to no group.
            if (linha.trimmed().startsWith(QLatin1String("emaildestinatario="), Qt::CaseInsensitive))
                continue;
            if (linha.trimmed().compare(QLatin1String("Formato=tx2"), Qt::CaseInsensitive) != 0)
                resto << linha;
        }
        fiscal::Tx2Group raiz;
        try {
            // The text is read into groups here, and each bill is put together from them below;
            // the notes' writer gets plain text instead.
            raiz = fiscal::readTx2(resto.join(QStringLiteral("\r\n")));
        } catch (const Exception& e) {
            return erro(QStringLiteral("EspdManTx2Exception"), e.Message);
        }
        QString lote;
        QList<fiscal::Tx2Group> ctes;
        // The groups come in one flat row. From enviCTe, CTe, ide, emit, CTe, ide the first gives
        // the lot number, and the rest make two documents, one of three groups and one of two.
        for (const fiscal::Tx2Group& g : raiz.children) {
            if (g.name.compare(QLatin1String("enviCTe"), Qt::CaseInsensitive) == 0) {
                lote = g.value(QStringLiteral("idLote")).trimmed();
            } else if (g.name.compare(QLatin1String("CTe"), Qt::CaseInsensitive) == 0) {
                // A group without a name takes the place of the root, so the writer gets each bill
                // in the shape readTx2 gives a text with a single one.
                fiscal::Tx2Group documento;
                documento.children << g;
                ctes << documento;
            } else if (!ctes.isEmpty()) {
                // Groups belong to the bill opened last; before the first "CTe" there is none to
                // take them, and the lot is refused.
                ctes.last().children << g;
            } else {
                return erro(QStringLiteral("EspdManTx2Exception"),
                            QStringLiteral("Grupo \"%1\" fora de um CT-e.").arg(g.name));
            }
        }
        if (ctes.isEmpty())
            return erro(QStringLiteral("EspdManTx2Exception"), QStringLiteral("Nenhum CT-e encontrado no arquivo."));
        // A bill sent alone has no lot number, so one is drawn; the answer can then always name a
        // lot to consult.
        if (lote.isEmpty())
            lote = QString::number(++lotesInternos);
        const QString emissor = somenteDigitos(cnpjLogin);
        // Held back until all have passed, as with the notes, so a refused lot stores none of its
        // bills.
        QList<Documento> prontos;
        for (const fiscal::Tx2Group& g : ctes) {
            QString xml;
            try {
                xml = fiscal::CteXmlWriter(QStringLiteral("https://dfe-portal.svrs.rs.gov.br/cte/qrCode")).write(g);
            } catch (const Exception& e) {
                return erro(QStringLiteral("EspdManTx2Exception"), e.Message);
            }
            Documento doc;
            doc.tipo = QStringLiteral("cte");
            doc.lote = lote;
            try {
                const xml::Document escrito = xml::Document::fromString(xml);
                const xml::Element inf = escrito.root().firstChild(QStringLiteral("infCte"));
                // The Id begins with the three letters "CTe", which are cut to leave the key.
                doc.chave = inf.attribute(QStringLiteral("Id")).mid(3);
                doc.numero = inf.childText(QStringLiteral("ide/nCT"));
                doc.serie = inf.childText(QStringLiteral("ide/serie"));
                doc.cnpj = inf.childText(QStringLiteral("emit/CNPJ"));
                xml = assinar(xml, QStringLiteral("infCte"));
            } catch (const Exception& e) {
                return erro(QStringLiteral("EspdManCertificadoException"), e.Message);
            }
            if (doc.cnpj != emissor)
                return erro(QStringLiteral("EspdManPermissionException"),
                            QStringLiteral("O emitente %1 não pertence ao usuário conectado.").arg(doc.cnpj));
            prontos << julgarNoLote(doc, xml, QStringLiteral("CT-e"));
        }
        for (const Documento& doc : prontos)
            guardar(doc);
        return QStringLiteral("OK") + d() + lote;
    }

    // The cancellation of a note or bill: "ChaveNota=..&Justificativa=..[&fuso=..]", CNPJ, Grupo.
    QString cancelamento(const QString& tipo, const Campos& c, const QString& cnpjLogin) {
        Documento* doc = achar(tipo, cnpjLogin, c.valor(QStringLiteral("ChaveNota")));
        if (!doc)
            return naoEncontrado(tipo);
        // The first place of the answer belongs to the protocol and is empty in a refusal:
        // "|580|..." against "9...|135|..." when the event is taken. A second cancellation ends
        // here, since the document is then CANCELADA.
        if (doc->situacao != QLatin1String("AUTORIZADA"))
            return d() + QStringLiteral("580") + d() + QStringLiteral("Rejeição: documento não está autorizado (") +
                   doc->situacao + QLatin1Char(')');
        const QString justificativa = c.valor(QStringLiteral("Justificativa")).trimmed();
        // Counted after trimming, so blanks at the ends do not help to reach 15. A reason that is
        // too short is refused before the scripted refusal is looked at.
        if (justificativa.size() < 15)
            return d() + QStringLiteral("215") + d() +
                   QStringLiteral("Rejeição: Justificativa com menos de 15 caracteres");
        // Returns before anything is changed, so the document stays AUTORIZADA and can be
        // cancelled once the script is lifted.
        if (!rejeicaoCancelamentoStatus.isEmpty())
            return d() + rejeicaoCancelamentoStatus + d() + rejeicaoCancelamentoMotivo;
        const QString protocolo = novoProtocolo().left(15);
        // The status and reason of the authorisation stay in the record; the situation is what
        // tells that it was cancelled.
        doc->situacao = QStringLiteral("CANCELADA");
        doc->protocoloCancelamento = protocolo;
        doc->dataCancelamento = agora();
        doc->justificativa = justificativa;
        const bool nfe = tipo == QLatin1String("nfe");
        // The record is built from the document's cancellation protocol and reason, so both must
        // be set before this call.
        doc->xmlCancelamento = xmlCancelamento(*doc);
        return protocolo + d() + QStringLiteral("135") + d() + QStringLiteral("Evento registrado e vinculado a ") +
               (nfe ? QStringLiteral("NF-e") : QStringLiteral("CT-e"));
    }

    // The cancellation's record of a note or bill, under its cancellation protocol.
    static QString xmlCancelamento(const Documento& doc) {
        const bool nfe = doc.tipo == QLatin1String("nfe");
        xml::Document evento =
            xml::Document::create(nfe ? QStringLiteral("procCancNFe") : QStringLiteral("procEventoCTe"),
                                  nfe ? QStringLiteral("http://www.portalfiscal.inf.br/nfe")
                                      : QStringLiteral("http://www.portalfiscal.inf.br/cte"));
        evento.root().setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
        evento.root().appendTextElement(nfe ? QStringLiteral("chNFe") : QStringLiteral("chCTe"), doc.chave);
        evento.root().appendTextElement(QStringLiteral("nProt"), doc.protocoloCancelamento);
        evento.root().appendTextElement(QStringLiteral("xJust"), doc.justificativa);
        return evento.toString();
    }

    // The XML of a note or bill held before the service started, written from the TX2 it was
    // sent with by the components' writers and signed as a send signs it; its key, number,
    // series and issuer are the written document's.
    void escreverGuardado(Documento& doc) {
        const bool nfe = doc.tipo == QLatin1String("nfe");
        QStringList linhas;
        for (const QString& linha : doc.tx2.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            if (linha.trimmed().compare(QLatin1String("Formato=tx2"), Qt::CaseInsensitive) != 0)
                linhas << linha;
        const QString tx2 = linhas.join(QStringLiteral("\r\n"));
        QString assinado;
        if (nfe) {
            // The notes' writer gives a whole lot, from which the first note is taken out; a
            // document without a lot number is written under "0". The bills' writer gives the
            // document itself.
            const xml::Document envi =
                xml::Document::fromString(fiscal::NfeXmlWriter(doc.lote.isEmpty() ? QStringLiteral("0") : doc.lote,
                                                               QStringLiteral("0"), options.ambiente)
                                              .write(tx2)
                                              .xml);
            const xml::Element nota = envi.root().firstChild(QStringLiteral("NFe"));
            assinado = assinar(XmlDocumentTools::detach(nota).toString(), QStringLiteral("infNFe"));
        } else {
            assinado =
                assinar(fiscal::CteXmlWriter(QStringLiteral("https://dfe-portal.svrs.rs.gov.br/cte/qrCode")).write(tx2),
                        QStringLiteral("infCte"));
        }
        const xml::Document escrito = xml::Document::fromString(assinado);
        const xml::Element inf = escrito.root().firstChild(nfe ? QStringLiteral("infNFe") : QStringLiteral("infCte"));
        doc.chave = inf.attribute(QStringLiteral("Id")).mid(3);
        doc.numero = inf.childText(nfe ? QStringLiteral("ide/nNF") : QStringLiteral("ide/nCT"));
        doc.serie = inf.childText(QStringLiteral("ide/serie"));
        doc.cnpj = inf.childText(QStringLiteral("emit/CNPJ"));
        // Kept aside because the document is first authorised like any other, to get its protocol
        // XML. Just CANCELADA is put back afterwards: a document registered with any other
        // situation ends as AUTORIZADA.
        const QString situacao = doc.situacao;
        const QString protocoloCancelamento = doc.protocoloCancelamento;
        // A protocol and date given by the caller are kept, and just what is missing is drawn.
        // Both are set before protocolar writes the XML.
        if (doc.protocolo.isEmpty())
            doc.protocolo = novoProtocolo().left(15);
        if (doc.dataAutorizacao.isEmpty())
            doc.dataAutorizacao = agora();
        doc.situacao = QStringLiteral("AUTORIZADA");
        protocolar(doc, assinado);
        if (situacao == QLatin1String("CANCELADA")) {
            doc.situacao = situacao;
            // Changed after protocolar has run, so the stored XML still shows the authorisation
            // with its status 100.
            doc.cstat = QStringLiteral("101");
            doc.motivo = nfe ? QStringLiteral("Cancelamento de NF-e homologado")
                             : QStringLiteral("Cancelamento de CT-e homologado");
            if (doc.dataCancelamento.isEmpty())
                doc.dataCancelamento = agora();
            doc.protocoloCancelamento =
                protocoloCancelamento.isEmpty() ? novoProtocolo().left(15) : protocoloCancelamento;
            // Comes last, since it reads the cancellation protocol set just above.
            doc.xmlCancelamento = xmlCancelamento(doc);
        }
    }

    // The manifest's counterpart of autorizarDocumento, with its own namespace and version 3.00;
    // the protocol block here holds no receipt time and no digest.
    void autorizar(Documento& doc, const QString& xml) {
        doc.situacao = QStringLiteral("AUTORIZADA");
        doc.cstat = QStringLiteral("100");
        doc.motivo = QStringLiteral("Autorizado o uso do MDF-e");
        doc.protocolo = novoProtocolo();
        doc.dataAutorizacao = agora();
        xml::Document proc =
            xml::Document::create(QStringLiteral("mdfeProc"), QStringLiteral("http://www.portalfiscal.inf.br/mdfe"));
        proc.root().setAttribute(QStringLiteral("versao"), QStringLiteral("3.00"));
        // A resolve passes doc.xml as the text, so it has to be read here before the assignment at
        // the end replaces it.
        proc.root().appendCopy(xml::Document::fromString(xml).root());
        xml::Element prot = proc.root().appendElement(QStringLiteral("protMDFe"));
        prot.setAttribute(QStringLiteral("versao"), QStringLiteral("3.00"));
        xml::Element inf = prot.appendElement(QStringLiteral("infProt"));
        inf.appendTextElement(QStringLiteral("tpAmb"), QString::number(options.ambiente));
        inf.appendTextElement(QStringLiteral("chMDFe"), doc.chave);
        inf.appendTextElement(QStringLiteral("nProt"), doc.protocolo);
        inf.appendTextElement(QStringLiteral("cStat"), QStringLiteral("100"));
        inf.appendTextElement(QStringLiteral("xMotivo"), QStringLiteral("Autorizado o uso do MDF-e"));
        doc.xml = proc.toString();
    }

    // Here tipo is the operation ("cancela", "encerra" or "inccond") and not a kind of document;
    // the kind is always the manifest.
    QString evento(const Campos& c, const QString& tipo, const QString& cnpjLogin) {
        Documento* doc = achar(QStringLiteral("mdfe"), cnpjLogin, c.valor(QStringLiteral("ChaveNota")));
        if (!doc)
            return naoEncontrado();
        // All three events need an authorised manifest, so once it is cancelled or closed no
        // further event is taken.
        if (doc->situacao != QLatin1String("AUTORIZADA"))
            return d() + QStringLiteral("580") + d() + QStringLiteral("Rejeição: MDF-e não está autorizado (") +
                   doc->situacao + QLatin1Char(')');
        // Drawn before the reason is checked, so a cancellation refused for a short reason uses up
        // a number.
        const QString protocolo = novoProtocolo();
        if (tipo == QLatin1String("cancela")) {
            const QString justificativa = c.valor(QStringLiteral("Justificativa")).trimmed();
            if (justificativa.size() < 15)
                return d() + QStringLiteral("215") + d() +
                       QStringLiteral("Rejeição: Justificativa com menos de 15 caracteres");
            doc->situacao = QStringLiteral("CANCELADA");
            doc->protocoloCancelamento = protocolo;
            doc->dataCancelamento = agora();
            doc->justificativa = justificativa;
            xml::Document cancelamento = xml::Document::create(QStringLiteral("procCancMDFe"));
            cancelamento.root().setAttribute(QStringLiteral("versao"), QStringLiteral("3.00"));
            cancelamento.root().appendTextElement(QStringLiteral("chMDFe"), doc->chave);
            cancelamento.root().appendTextElement(QStringLiteral("nProt"), protocolo);
            cancelamento.root().appendTextElement(QStringLiteral("xJust"), justificativa);
            doc->xmlCancelamento = cancelamento.toString();
        } else if (tipo == QLatin1String("encerra")) {
            // Closing needs no reason; the new situation also makes envio answer a repeated send
            // as a duplicate.
            doc->situacao = QStringLiteral("ENCERRADA");
            doc->protocoloEncerramento = protocolo;
            doc->dataEncerramento = agora();
        } else {
            // Adding a driver leaves the situation alone, so it can be done again; the entries are
            // kept as "name;CPF".
            doc->condutores << c.valor(QStringLiteral("NomeCondutor")) + QLatin1Char(';') +
                                   c.valor(QStringLiteral("CPFCondutor"));
        }
        return protocolo + d() + QStringLiteral("135") + d() + QStringLiteral("Evento registrado e vinculado a MDF-e");
    }

    QString atender(const QString& metodo, const QString& caminho, const QString& consultaBruta, const QString& corpo,
                    const QString& cookie, int& status) {
        // Held until the answer is ready, the wait below included, so a delayed request holds back
        // the other requests and the scripting methods.
        std::lock_guard<std::mutex> lock(mutex);
        status = 200;
        QString cnpj;
        const bool logado = autenticado(cookie, cnpj);
        // Recorded before the wait, the scripted failure and the login check, so refused and
        // failed requests show up in the list as well.
        requisicoes.append({metodo, caminho, consultaBruta, corpo, cookie, cnpj});
        registrar(metodo, caminho, consultaBruta, cnpj);
        if (atraso > 0)
            QThread::msleep(atraso);
        // With falhas at 2 and no path, the next two requests fail whatever they ask. With a path,
        // requests elsewhere neither fail nor lower the count. This comes before the login check,
        // so a wrong login can meet the failure too.
        if (falhas > 0 && (caminhoFalhas.isEmpty() || caminho == caminhoFalhas)) {
            --falhas;
            status = 500;
            return QStringLiteral("Internal Server Error");
        }
        // A failed login is a text under status 200, and nothing past this point runs without one
        // that passed.
        if (!logado)
            return erro(QStringLiteral("EspdManLoginException"), QStringLiteral("Usuário, senha ou grupo inválidos."));
        const Campos q = Campos::ler(consultaBruta, true);
        const QString raiz = QStringLiteral("/ManagerAPIWeb/");
        // "/ManagerAPIWeb/nfe/envia" gives the kind "nfe"; the operation is what follows the 15
        // characters of the root, the kind and one slash, here "envia".
        const QString tipo = caminho.mid(raiz.size()).section(QLatin1Char('/'), 0, 0);
        // The print manager's path has nothing after its kind, so the kind itself is passed on as
        // the operation. Both services run under the lock taken above, and so need none of their
        // own.
        if (caminho.startsWith(raiz) && (tipo == QLatin1String("nfce") || tipo == QLatin1String("printmanager")))
            return pdv->atender(metodo,
                                tipo == QLatin1String("nfce") ? caminho.mid(raiz.size() + tipo.size() + 1) : tipo,
                                consultaBruta, corpo, cnpj, port, status);
        if (caminho.startsWith(raiz) && tipo == QLatin1String("nfse"))
            return nfse->atender(metodo, caminho.mid(raiz.size() + tipo.size() + 1), consultaBruta, corpo, cnpj, port,
                                 status);
        if (!caminho.startsWith(raiz) ||
            (tipo != QLatin1String("mdfe") && tipo != QLatin1String("nfe") && tipo != QLatin1String("cte"))) {
            status = 404;
            return QStringLiteral("Not found");
        }
        const bool manifesto = tipo == QLatin1String("mdfe");
        const QString operacao = caminho.mid(raiz.size() + tipo.size() + 1);
        const QString modoAtual = modoDe(tipo);
        // Looked up by the tax number as the login writes it; an issuer without an entry gets the
        // expiry from the options.
        const auto vencimentoProprio = vencimentos.find(cnpj);
        const QString vencimento =
            vencimentoProprio == vencimentos.end() ? options.vencimentoCertificado : vencimentoProprio->second;
        if (metodo == QLatin1String("GET")) {
            // With its certificate expired the service reaches no authority for the issuer.
            const QDateTime validade = QDateTime::fromString(vencimento, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            // An expiry that cannot be read gives an invalid date and does not count as expired.
            // Just the status operation looks at it; sends and consults go on.
            if (operacao == QLatin1String("status") && validade.isValid() && validade < QDateTime::currentDateTime())
                return QStringLiteral("Erro: Certificado vencido em %1 - renove o certificado digital do emitente")
                    .arg(vencimento);
            // The number counts the documents of all kinds and issuers together; received notes
            // are not in it.
            if (operacao == QLatin1String("status"))
                return QStringLiteral(
                           "AMBIENTE=%1|MODOATUAL=%2|SCAN=107 Serviço em Operação;NORMAL=107 Serviço em "
                           "Operação;[Estatística]Documentos=%3")
                    .arg(options.ambiente == 1 ? QStringLiteral("1 - Produção") : QStringLiteral("2 - Homologação"),
                         modoAtual == QLatin1String("NORMAL")
                             ? QStringLiteral("Normal")
                             : (manifesto ? QStringLiteral("Contingencia") : modoAtual))
                    .arg(documentos.size());
            if (operacao == QLatin1String("modo")) {
                // The questions are tried in order and the first one present is answered, so a
                // request with both this name and "Modo" changes no mode. With none of them the
                // current settings are listed.
                if (q.tem(QStringLiteral("GETVENCIMENTOCERTIFICADO")))
                    return vencimento;
                if (q.tem(QStringLiteral("ImprimirUnidadeTributada"))) {
                    const QString valor = q.valor(QStringLiteral("ImprimirUnidadeTributada"));
                    // Refused before it is stored, so unidadeTributada returns "0", "1" or, when
                    // nothing was set, an empty text.
                    if (valor != QLatin1String("0") && valor != QLatin1String("1"))
                        return erro(QStringLiteral("EspdManModoException"), QStringLiteral("Valor inválido: ") + valor);
                    unidadeTributada[tipo] = valor;
                    return QStringLiteral("OK");
                }
                if (q.tem(QStringLiteral("Modo"))) {
                    const QString novo = q.valor(QStringLiteral("Modo")).trimmed().toUpper();
                    // A manifest knows two modes; notes and bills share the other list. The value
                    // is compared in capitals and stored that way, as the judging methods compare
                    // it.
                    static const QStringList validosMDFe{QStringLiteral("NORMAL"), QStringLiteral("CONTINGENCIA")};
                    static const QStringList validos{QStringLiteral("NORMAL"), QStringLiteral("FSDA"),
                                                     QStringLiteral("SVCAN"),  QStringLiteral("SVCRS"),
                                                     QStringLiteral("SVCSP"),  QStringLiteral("EPEC")};
                    if (!(manifesto ? validosMDFe : validos).contains(novo))
                        return erro(QStringLiteral("EspdManModoException"), QStringLiteral("Modo inválido: ") + novo);
                    modos[tipo] = novo;
                    return QStringLiteral("OK") + d() + QStringLiteral("Modo de operação alterado para ") + novo;
                }
                return QStringLiteral("ModoOperacao=%1\r\nNumeroAutomatico=%2\r\nAmbiente=%3")
                    .arg(modoAtual, numeracaoAutomatica ? QStringLiteral("1") : QStringLiteral("0"))
                    .arg(options.ambiente);
            }
            if (operacao == QLatin1String("consulta"))
                return consulta(tipo, q, cnpj);
            if (operacao == QLatin1String("imprime")) {
                const QString chave = q.valor(QStringLiteral("ChaveNota"));
                // A consumer note (model 65) asked on the notes' path is the coupon's own PDF.
                if (tipo == QLatin1String("nfe") && chave.mid(20, 2) == QLatin1String("65"))
                    return pdv->atender(metodo, operacao, consultaBruta, corpo, cnpj, port, status);
                // The issuer's own documents come first, and then the notes it received. A
                // document without XML, such as a rejected one, is answered as not found.
                const Documento* doc = achar(tipo, cnpj, chave);
                if (!doc)
                    doc = acharRecebida(tipo, cnpj, chave);
                if (!doc || doc->xml.isEmpty())
                    return naoEncontrado(tipo);
                if (q.valor(QStringLiteral("Url")) == QLatin1String("1")) {
                    // The address of the PDF the service keeps for the document.
                    return QStringLiteral("http://127.0.0.1:%1/ManagerAPIWeb/%2/pdf/%3.pdf").arg(port).arg(tipo, chave);
                }
                // Recorded just when something is really sent to a printer; asking for the address
                // leaves no entry.
                impressoes << q.valor(QStringLiteral("Impressora")) + QLatin1Char(';') + chave;
                return QStringLiteral("OK") + d() + QStringLiteral("Documento enviado para a impressora");
            }
            if (operacao == QLatin1String("xml")) {
                // Looks among the login's own documents alone, so a received note can be printed
                // but its XML is not given here.
                const Documento* doc = achar(tipo, cnpj, q.valor(QStringLiteral("ChaveNota")));
                if (!doc || doc->xml.isEmpty())
                    return erro(manifesto ? QStringLiteral("EspdManMDFeHandleNotFoundException")
                                          : (tipo == QLatin1String("nfe")
                                                 ? QStringLiteral("EspdManNFeHandleNotFoundException")
                                                 : QStringLiteral("EspdManCTeHandleNotFoundException")),
                                QStringLiteral("XML não encontrado."));
                return doc->xml;
            }
        } else if (metodo == QLatin1String("POST")) {
            if (operacao == QLatin1String("envia")) {
                const Campos c = Campos::ler(corpo, true);
                const QString arquivo = c.valor(QStringLiteral("arquivo"));
                // Tested before the text reaches a writer, for all three kinds alike.
                if (!textoValido(arquivo))
                    return erro(
                        QStringLiteral("EspdManTx2Exception"),
                        QStringLiteral("Arquivo com codificação inválida (esperado UTF-8 codificado para URL)."));
                if (tipo == QLatin1String("nfe"))
                    return envioNFe(arquivo, cnpj);
                if (tipo == QLatin1String("cte"))
                    return envioCTe(arquivo, cnpj);
                return envio(arquivo, cnpj);
            }
            if (operacao == QLatin1String("email")) {
                // One encoded block: the field lines, separated and ended by CR LF.
                const QString bloco = decodificar(corpo);
                QString destinatario, chave;
                for (const QString& linha : bloco.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                    if (linha.startsWith(QLatin1String("EmailDestinatario="), Qt::CaseInsensitive))
                        destinatario = linha.section(QLatin1Char('='), 1);
                    else if (linha.startsWith(QLatin1String("ChaveNota="), Qt::CaseInsensitive))
                        chave = linha.section(QLatin1Char('='), 1);
                }
                // The key is checked before the address, so an unknown document is reported even
                // when the address is wrong too.
                if (!achar(tipo, cnpj, chave))
                    return naoEncontrado(tipo);
                if (!destinatario.contains(QLatin1Char('@')))
                    return erro(QStringLiteral("EspdManEmailException"), QStringLiteral("Destinatário inválido."));
                emails << destinatario + QLatin1Char(';') + chave;
                return QStringLiteral("OK,Email enviado com sucesso");
            }
            // The remaining operations post ordinary form fields; the e-mail block above is no
            // form and is read in its own way.
            const Campos c = Campos::ler(corpo, true);
            // A manifest has no number range to invalidate: it passes both tests and ends in the
            // 404 below.
            if (operacao == QLatin1String("inutiliza") && tipo == QLatin1String("cte"))
                return inutilizacaoCTe(c, cnpj);
            if (operacao == QLatin1String("inutiliza") && tipo == QLatin1String("nfe"))
                return inutilizacaoNFe(c, cnpj);
            if (operacao == QLatin1String("resolve") || operacao == QLatin1String("descarta")) {
                const QString chave = c.valor(QStringLiteral("chaveNota"));
                Documento* doc = achar(tipo, cnpj, chave);
                if (!doc)
                    return naoEncontrado(tipo);
                // Comes before the halt below, so documents can be discarded while resolves are
                // halted. After apagar the pointer is dead and is not used again.
                if (operacao == QLatin1String("descarta")) {
                    apagar(*doc);
                    return QStringLiteral("OK");
                }
                if (!paralisacaoStatus.isEmpty())
                    return paralisacaoStatus + d() + paralisacaoMotivo;
                // Just a received document is authorised; for any other situation the answer is OK
                // and nothing changes, so a resolve can be repeated.
                if (doc->situacao == QLatin1String("ENVIADA")) {
                    if (manifesto)
                        autorizar(*doc, doc->xml);
                    else
                        autorizarDocumento(*doc, doc->xml);
                }
                return QStringLiteral("OK");
            }
            if (operacao == QLatin1String("cancela") && !manifesto)
                return cancelamento(tipo, c, cnpj);
            // For a manifest the three events share one method, which is told the operation.
            if (manifesto && (operacao == QLatin1String("cancela") || operacao == QLatin1String("encerra") ||
                              operacao == QLatin1String("inccond")))
                return evento(c, operacao, cnpj);
        }
        // Reached by unknown operations, by operations the kind does not have and by methods other
        // than GET and POST.
        status = 404;
        return QStringLiteral("Not found");
    }
};

DocumentManagerSimulator::DocumentManagerSimulator(const Options& options) : d(std::make_unique<Private>()) {
    d->options = options;
    // Without a path in the options the records go to the simulator's temporary directory and
    // vanish with it.
    d->nfse = std::make_unique<ServicoNFSeSimulado>(
        options.arquivoNFSe.isEmpty() ? d->pastaNFSe.filePath(QStringLiteral("nfse.db")) : options.arquivoNFSe,
        options.delimitador, options.vencimentoCertificado);
    // A plain pointer is enough for the callbacks below, because the coupon service lives inside
    // Private and goes away with it. They run while atender holds the mutex, so they call
    // Private's methods directly; locking here would block for ever.
    Private* p = d.get();
    d->pdv = std::make_unique<ServicoPDVSimulado>(
        options.delimitador, options.ambiente,
        [p](const QString& xml, const QString& elemento) { return p->assinar(xml, elemento); },
        [p] { return p->novoProtocolo(); },
        [p](ServicoPDVSimulado::Cupom& c, const QString& xml) {
            // A passing note of kind "nfe" carries the coupon through autorizarDocumento, so both
            // get the same protocol XML; it is not stored in documentos. The coupon's XML is set
            // last, since xml may be that very field.
            Documento doc;
            doc.tipo = QStringLiteral("nfe");
            doc.chave = c.chave;
            p->autorizarDocumento(doc, xml);
            c.situacao = doc.situacao;
            c.cstat = doc.cstat;
            c.motivo = doc.motivo;
            c.protocolo = doc.protocolo;
            c.dataAutorizacao = doc.dataAutorizacao;
            c.xml = doc.xml;
        });
}

// Gives the live service and takes no lock, so its scripts are best changed while no request is
// being answered.
ServicoPDVSimulado& DocumentManagerSimulator::pdv() {
    return *d->pdv;
}

ServicoNFSeSimulado& DocumentManagerSimulator::nfse() {
    return *d->nfse;
}

// The server's thread works on Private, so it has to end before d is destroyed; besides, a
// std::thread destroyed while joinable ends the program.
DocumentManagerSimulator::~DocumentManagerSimulator() {
    stop();
}

int DocumentManagerSimulator::start(int port) {
    d->server = std::make_unique<httplib::Server>();
    Private* p = d.get();
    // The PDFs behind the addresses the print requests answer, drawn from each document's XML by
    // the components' layouts (DANFE, DACTE, DAMDFE).
    d->server->Get("/ManagerAPIWeb/(mdfe|cte|nfe)/pdf/.*", [p](const httplib::Request& req, httplib::Response& res) {
        const QString alvo = QString::fromStdString(req.path);
        QString xml;
        QString tipo;
        {
            // The lock covers recording and look-up alone. The XML is copied out, so that drawing
            // the PDF, the slow part, does not hold up other requests.
            std::lock_guard<std::mutex> lock(p->mutex);
            p->requisicoes.append({QStringLiteral("GET"), alvo, QString(), QString(),
                                   QString::fromStdString(req.get_header_value("Cookie")), QString()});
            p->registrar(QStringLiteral("GET"), alvo, QString());
            // Cut at the slashes, "/ManagerAPIWeb/nfe/pdf/41....pdf" has an empty part 0 and the
            // kind in part 2; the last part up to its dot is the key.
            tipo = alvo.section(QLatin1Char('/'), 2, 2);
            const QString chave = alvo.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
            // The address names no issuer, so both maps are searched by kind and key, and the last
            // match counts.
            for (const auto* guardados : {&p->documentos, &p->recebidas})
                for (const auto& [k, doc] : *guardados)
                    if (doc.tipo == tipo && doc.chave == chave)
                        xml = doc.xml;
        }
        // An unknown key and a document without XML get the same 404.
        if (xml.isEmpty()) {
            res.status = 404;
            return;
        }
        try {
            // The layouts write to a path, so the PDF is read back from a temporary directory,
            // which is removed at the end of this block.
            QTemporaryDir pasta;
            const QString arquivo = pasta.filePath(QStringLiteral("documento.pdf"));
            if (tipo == QLatin1String("cte"))
                fiscal::DacteLayout(xml).exportPdf(arquivo);
            else if (tipo == QLatin1String("nfe"))
                fiscal::DanfeLayout(xml).exportPdf(arquivo);
            else
                fiscal::DamdfeLayout(xml).exportPdf(arquivo);
            QFile f(arquivo);
            f.open(QIODevice::ReadOnly);
            const QByteArray pdf = f.readAll();
            res.set_content(pdf.toStdString(), "application/pdf");
        } catch (const Exception& e) {
            res.status = 500;
            res.set_content(e.Message.toStdString(), "text/plain; charset=utf-8");
        }
    });
    // The PDFs behind the addresses the coupons' print requests answer.
    d->server->Get("/ManagerAPIWeb/nfce/pdf/.*", [p](const httplib::Request& req, httplib::Response& res) {
        const QString alvo = QString::fromStdString(req.path);
        QByteArray pdf;
        {
            // Drawn under the lock here, because pdf reads the coupon map while it works.
            std::lock_guard<std::mutex> lock(p->mutex);
            p->requisicoes.append({QStringLiteral("GET"), alvo, QString(), QString(),
                                   QString::fromStdString(req.get_header_value("Cookie")), QString()});
            p->registrar(QStringLiteral("GET"), alvo, QString());
            // A layout that fails leaves pdf empty, so the client gets the 404 below, where the
            // handler for notes and bills answers 500 with the message.
            try {
                pdf = p->pdv->pdf(alvo.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0));
            } catch (const Exception&) {
            }
        }
        if (pdf.isEmpty()) {
            res.status = 404;
            return;
        }
        res.set_content(pdf.toStdString(), "application/pdf");
    });
    // The PDFs behind the addresses the service invoices' print requests answer.
    d->server->Get("/ManagerAPIWeb/nfse/pdf/.*", [p](const httplib::Request& req, httplib::Response& res) {
        const QString alvo = QString::fromStdString(req.path);
        QByteArray pdf;
        {
            std::lock_guard<std::mutex> lock(p->mutex);
            p->requisicoes.append({QStringLiteral("GET"), alvo, QString(), QString(),
                                   QString::fromStdString(req.get_header_value("Cookie")), QString()});
            // The last part of the address up to its dot is the handle, under which the service
            // keeps its records.
            pdf = p->nfse->pdf(alvo.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0));
        }
        if (pdf.isEmpty()) {
            res.status = 404;
            return;
        }
        res.set_content(pdf.toStdString(), "application/pdf");
    });
    // The XML files behind the addresses the service invoices' export answers.
    d->server->Get("/ManagerAPIWeb/nfse/xml/.*", [p](const httplib::Request& req, httplib::Response& res) {
        const QString alvo = QString::fromStdString(req.path);
        QByteArray xml;
        {
            std::lock_guard<std::mutex> lock(p->mutex);
            p->requisicoes.append({QStringLiteral("GET"), alvo, QString(), QString(),
                                   QString::fromStdString(req.get_header_value("Cookie")), QString()});
            xml = p->nfse->xml(alvo.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0));
        }
        if (xml.isEmpty()) {
            res.status = 404;
            return;
        }
        res.set_content(xml.toStdString(), "application/xml; charset=utf-8");
    });
    auto atender = [p](const httplib::Request& req, httplib::Response& res, const std::string& recebido) {
        // The target keeps the query as it was sent. That matters because Campos::ler and the
        // coupon service split first and decode afterwards; a query decoded earlier would break at
        // an "&" inside a value.
        const QString alvo = QString::fromStdString(req.target);
        const int interrogacao = alvo.indexOf(QLatin1Char('?'));
        const QString caminho = interrogacao < 0 ? alvo : alvo.left(interrogacao);
        const QString consulta = interrogacao < 0 ? QString() : alvo.mid(interrogacao + 1);
        int status = 200;
        const QString corpo =
            p->atender(QString::fromStdString(req.method), caminho, consulta, QString::fromStdString(recebido),
                       QString::fromStdString(req.get_header_value("Cookie")), status);
        // The status comes from atender and is 200 for the service's own refusals as well, which
        // travel as plain text.
        res.status = status;
        res.set_content(corpo.toStdString(), "text/plain; charset=utf-8");
    };
    d->server->Get(".*", [atender](const httplib::Request& req, httplib::Response& res) { atender(req, res, req.body); });
    // The body is read as it arrives: the library refuses a url-encoded form it reads itself past
    // a few kilobytes, and a lot of several notes is far larger; the service takes it.
    d->server->Post(".*", [atender](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& leitor) {
        std::string corpo;
        // Returning true asks for the next piece; the text is complete when leitor returns.
        leitor([&corpo](const char* dados, size_t tamanho) {
            corpo.append(dados, tamanho);
            return true;
        });
        atender(req, res, corpo);
    });
    // Port 0 takes any free one, and the number found is kept. A given port that cannot be opened
    // becomes -1, and both failures end in the exception below. Only the loopback address is
    // bound.
    d->port =
        port == 0 ? d->server->bind_to_any_port("127.0.0.1") : (d->server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (d->port <= 0)
        throw Exception(
            QStringLiteral("Simulador do Manager eDoc: não foi possível abrir a porta %1 em 127.0.0.1").arg(port));
    // Listening starts after the port is bound, so an occupied port is reported to the caller of
    // start and not lost in the thread.
    d->thread = listenInBackground(*d->server);
    return d->port;
}

// The order matters: the server is told to stop, the thread that uses it is joined, and then the
// server is released. A call before start or a second call does nothing, since there is neither a
// server nor a thread to join.
void DocumentManagerSimulator::stop() {
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

// 0 before the first start; after stop the last number stays.
int DocumentManagerSimulator::port() const {
    return d->port;
}

QString DocumentManagerSimulator::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

// Stays in force for later sends until it is called with an empty status. It reaches notes, bills
// and manifests; the coupon service has a rejection of its own.
void DocumentManagerSimulator::rejeitarEnvios(const QString& cstat, const QString& motivo) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->rejeicaoStatus = cstat;
    d->rejeicaoMotivo = motivo;
}

// Turning it off again does not authorise what was received meanwhile; those documents stay
// ENVIADA until a resolve or a new send.
void DocumentManagerSimulator::adiarAutorizacao(bool adiar) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->adiar = adiar;
}

// An empty status lifts the halt, and the documents that waited can then be resolved.
void DocumentManagerSimulator::paralisarResolucoes(const QString& cstat, const QString& motivo) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->paralisacaoStatus = cstat;
    d->paralisacaoMotivo = motivo;
}

void DocumentManagerSimulator::registrarDocumento(const Documento& documento) {
    std::lock_guard<std::mutex> lock(d->mutex);
    Documento doc = documento;
    // Just a note or bill given as TX2 without XML is written here; one that brings its XML, and
    // any manifest, is stored as given. A writing or signing failure goes to the caller before
    // anything is stored.
    if (doc.xml.isEmpty() && !doc.tx2.isEmpty() &&
        (doc.tipo == QLatin1String("nfe") || doc.tipo == QLatin1String("cte")))
        d->escreverGuardado(doc);
    // Reduced to digits because the look-ups compare the issuer with the digits of the login; with
    // punctuation left in, the document would not be found.
    doc.cnpj = Private::somenteDigitos(doc.cnpj);
    d->guardar(doc);
}

void DocumentManagerSimulator::registrarNFeRecebida(const QString& cnpjDestinatario, const QString& xml) {
    const QString destinatario = Private::somenteDigitos(cnpjDestinatario);
    Documento doc;
    doc.tipo = QStringLiteral("nfe");
    doc.cnpj = destinatario;
    try {
        const xml::Document proc = xml::Document::fromString(xml);
        const xml::Element inf = proc.root().findDescendant(QStringLiteral("infNFe"));
        const xml::Element prot = proc.root().findDescendant(QStringLiteral("infProt"));
        const QString id = inf ? inf.attribute(QStringLiteral("Id")) : QString();
        // The Id must be "NFe" and 44 digits, 47 characters in all, and both the note and its
        // protocol have to be there. The test on id covers a missing infNFe, which leaves it
        // empty.
        if (proc.root().name() != QLatin1String("nfeProc") || !prot || !id.startsWith(QLatin1String("NFe")) ||
            id.size() != 47)
            throw Exception(QStringLiteral("A nota recebida não é uma NF-e autorizada (nfeProc)."));
        doc.chave = id.mid(3);
        // The protocol names the key it was given for, so a protocol placed around another note is
        // refused.
        if (prot.childText(QStringLiteral("chNFe")) != doc.chave)
            throw Exception(QStringLiteral("O protocolo da NF-e %1 é de outra chave.").arg(doc.chave));
        // The note has to name this recipient, because it is stored under the recipient's tax
        // number and shown to that login.
        if (destinatario.isEmpty() || inf.childText(QStringLiteral("dest/CNPJ")) != destinatario)
            throw Exception(QStringLiteral("A NF-e %1 não é destinada ao CNPJ %2.").arg(doc.chave, cnpjDestinatario));
        doc.numero = inf.childText(QStringLiteral("ide/nNF"));
        doc.serie = inf.childText(QStringLiteral("ide/serie"));
        doc.protocolo = prot.childText(QStringLiteral("nProt"));
        doc.cstat = prot.childText(QStringLiteral("cStat"));
        doc.motivo = prot.childText(QStringLiteral("xMotivo"));
        doc.situacao = QStringLiteral("AUTORIZADA");
        doc.xml = proc.toString();
    } catch (const xml::EXmlError& e) {
        // A text that cannot be read as XML is reported with the library's message.
        throw Exception(QStringLiteral("XML da nota recebida inválido: ") + e.Message);
    }
    // The checks above touch no shared state, so the lock is taken just to store. The same note
    // given twice replaces the first.
    std::lock_guard<std::mutex> lock(d->mutex);
    d->recebidas[Private::indice(doc.tipo, doc.cnpj, doc.chave)] = doc;
}

void DocumentManagerSimulator::definirVencimentoCertificado(const QString& cnpj, const QString& vencimento) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Kept as written, without a reduction to digits: atender looks it up by the login's tax
    // number, so both must be spelled alike.
    d->vencimentos[cnpj] = vencimento;
}

void DocumentManagerSimulator::setNumeracaoAutomatica(bool ativa) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Shown in the answer to "modo" and used for nothing else here; lots are refused for automatic
    // numbering just by the coupon service, which has its own flag.
    d->numeracaoAutomatica = ativa;
}

void DocumentManagerSimulator::falharConsultasLote(const QString& classe, const QString& mensagem) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Class and message share one text and are cut apart at the first "|", so the class must hold
    // none while the message may. An empty class ends the failures.
    d->excecaoConsultasLote = classe.isEmpty() ? QString() : classe + QLatin1Char('|') + mensagem;
}

void DocumentManagerSimulator::rejeitarCancelamentos(const QString& cstat, const QString& motivo) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Applies to notes and bills; the events of a manifest do not look at it. An empty status
    // lifts it.
    d->rejeicaoCancelamentoStatus = cstat;
    d->rejeicaoCancelamentoMotivo = motivo;
}

void DocumentManagerSimulator::falharRequisicoes(int n, const QString& caminho) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Sets the count anew and does not add to what was left; 0 ends the failures.
    d->falhas = n;
    d->caminhoFalhas = caminho;
}

void DocumentManagerSimulator::atrasarRespostas(int ms) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Applies from the next request on; one that is already waiting holds the lock and is finished
    // first.
    d->atraso = ms;
}

QString DocumentManagerSimulator::modo(const QString& tipo) const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->modoDe(tipo);
}

std::optional<DocumentManagerSimulator::Documento> DocumentManagerSimulator::documento(const QString& chave) const {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Goes by the key alone, across kinds and issuers, and returns a copy, so later requests do
    // not change what the caller holds. Received notes and coupons are not searched.
    for (const auto& [k, doc] : d->documentos)
        if (doc.chave == chave)
            return doc;
    return std::nullopt;
}

QList<DocumentManagerSimulator::Requisicao> DocumentManagerSimulator::requisicoes() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    // A copy made under the lock, so the caller can walk through it while new requests arrive.
    return d->requisicoes;
}

QStringList DocumentManagerSimulator::impressoes() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Printings of notes, bills and manifests; those of the coupons and service invoices are kept
    // by their own services.
    return d->impressoes;
}

QString DocumentManagerSimulator::unidadeTributada(const QString& tipo) const {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Looked up with find, so asking about a kind that was never set adds no entry; the result is
    // then empty.
    const auto it = d->unidadeTributada.find(tipo);
    return it == d->unidadeTributada.end() ? QString() : it->second;
}

QStringList DocumentManagerSimulator::emailsEnviados() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->emails;
}

void DocumentManagerSimulator::limparRequisicoes() {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Empties just the list in memory; lines already written to the log stay, as do the mails and
    // printings.
    d->requisicoes.clear();
}

}  // namespace hostsim
