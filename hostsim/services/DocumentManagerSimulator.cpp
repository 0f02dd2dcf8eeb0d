#include "DocumentManagerSimulator.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QDateTime>
#include <QRegularExpression>

#include <httplib.h>

#include "platform/rtl/Exception.h"
#include "LoopbackListener.h"
#include "platform/fiscal/DamdfeLayout.h"
#include "platform/fiscal/MdfeXmlWriter.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/xml/XmlDocument.h"
#include "platform/fiscal/XmlSigner.h"

namespace hostsim {

namespace {

QString decodificar(const QString& texto) {
    QByteArray bytes = texto.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// Name and value pairs of a query or form text; names compare case-insensitively.
struct Campos {
    QList<QPair<QString, QString>> pares;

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
    QString valor(const QString& nome) const {
        for (const auto& p : pares)
            if (p.first.compare(nome, Qt::CaseInsensitive) == 0)
                return p.second;
        return {};
    }
};

QString agora() {
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString primeiro(const QString& texto, const QString& padrao) {
    const QRegularExpressionMatch m = QRegularExpression(padrao).match(texto);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

struct DocumentManagerSimulator::Private {
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::map<QString, Documento> documentos;
    QList<Requisicao> requisicoes;
    QStringList emails;
    QStringList impressoes;
    QString rejeicaoStatus;
    QString rejeicaoMotivo;
    bool adiar = false;
    bool numeracaoAutomatica = false;
    QString modo = QStringLiteral("NORMAL");
    qint64 protocolos = 0;

    QString d() const { return options.delimitador; }

    void registrar(const QString& metodo, const QString& caminho, const QString& consulta) const {
        if (options.arquivoLog.isEmpty())
            return;
        QFile f(options.arquivoLog);
        if (!f.open(QIODevice::Append | QIODevice::Text))
            return;
        f.write((agora() + QLatin1Char(' ') + metodo + QLatin1Char(' ') + caminho +
                 (consulta.isEmpty() ? QString() : QLatin1Char('?') + consulta) + QLatin1Char('\n'))
                    .toUtf8());
    }

    QString erro(const QString& classe, const QString& mensagem) const {
        return QStringLiteral("EXCEPTION") + d() + classe + d() + mensagem;
    }

    QString novoProtocolo() {
        ++protocolos;
        const qint64 base = QDateTime::currentMSecsSinceEpoch() % 1000000000LL;
        return QStringLiteral("9") + QString::number(options.ambiente) +
               QString::number(base * 10000 + protocolos % 10000).rightJustified(13, QLatin1Char('0')).right(13);
    }

    // The login travels in the cookie "ManagerAPIWeb=cnpj=..&grupo=..&usuario=..&senha=..;".
    bool autenticado(const QString& cookie, QString& cnpj) const {
        const int inicio = cookie.indexOf(QStringLiteral("ManagerAPIWeb="));
        if (inicio < 0)
            return false;
        QString valor = cookie.mid(inicio + 14);
        const int fim = valor.indexOf(QLatin1Char(';'));
        if (fim >= 0)
            valor = valor.left(fim);
        const Campos c = Campos::ler(valor, false);
        cnpj = c.valor(QStringLiteral("cnpj"));
        return !cnpj.isEmpty() && c.valor(QStringLiteral("grupo")) == options.grupo &&
               c.valor(QStringLiteral("usuario")) == options.usuario &&
               c.valor(QStringLiteral("senha")) == options.senha;
    }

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
        if (n == QLatin1String("nmdf"))
            return doc.numero;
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
    QString consulta(const Campos& q, const QString& cnpjLogin) const {
        const QString emissor = QString(cnpjLogin).remove(QRegularExpression(QStringLiteral("\\D")));
        const QString filtro = q.valor(QStringLiteral("Filtro"));
        QString chave, lote;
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
            if ((!chave.isEmpty() && k != chave) || (!lote.isEmpty() && doc.lote != lote))
                continue;
            if (!doc.cnpj.isEmpty() && doc.cnpj != emissor)
                continue;
            QStringList valores;
            for (const QString& nome : nomes)
                valores << campo(doc, nome);
            saida << valores.join(d());
            if (q.valor(QStringLiteral("limite")) == QLatin1String("1"))
                break;
        }
        return saida.join(QStringLiteral("\r\n"));
    }

    Documento* achar(const QString& chave) {
        const auto it = documentos.find(chave);
        return it == documentos.end() ? nullptr : &it->second;
    }

    QString naoEncontrado() const {
        return erro(QStringLiteral("EspdManCTeHandleNotFoundException"),
                    QStringLiteral("Documento não encontrado no Manager eDoc."));
    }

    QString envio(const QString& arquivo, const QString& cnpjLogin) {
        // The lot: "Formato=tx2" and each manifest's text, which opens its header group.
        QStringList partes;
        QString atual;
        QString lote;
        for (const QString& linha : arquivo.split(QRegularExpression(QStringLiteral("\r?\n")))) {
            if (linha.trimmed().compare(QLatin1String("incluirenviMDFe"), Qt::CaseInsensitive) == 0) {
                if (!atual.isEmpty())
                    partes << atual;
                atual.clear();
            }
            if (linha.trimmed().compare(QLatin1String("Formato=tx2"), Qt::CaseInsensitive) == 0 && partes.isEmpty() &&
                atual.isEmpty())
                continue;
            atual += linha + QStringLiteral("\r\n");
        }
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
            if (!options.certificado.isEmpty()) {
                try {
                    const fiscal::Pkcs12Certificate certificado(options.certificado, options.senhaCertificado);
                    xml = fiscal::XmlSigner(certificado).sign(xml, QStringLiteral("infMDFe"));
                } catch (const Exception& e) {
                    return erro(QStringLiteral("EspdManCertificadoException"), e.Message);
                }
            }
            Documento doc;
            try {
                const xml::Document mdfe = xml::Document::fromString(xml);
                xml = mdfe.toString();
                const xml::Element inf = mdfe.root().firstChild(QStringLiteral("infMDFe"));
                const QString id = inf.attribute(QStringLiteral("Id"));
                if (id.startsWith(QLatin1String("MDFe")) && id.size() == 48)
                    doc.chave = id.mid(4);
                doc.numero = inf.childText(QStringLiteral("ide/nMDF"));
                doc.serie = inf.childText(QStringLiteral("ide/serie"));
                doc.cnpj = inf.childText(QStringLiteral("emit/CNPJ"));
            } catch (const xml::EXmlError& e) {
                return erro(QStringLiteral("EspdManTx2Exception"), e.Message);
            }
            doc.lote = primeiro(tx2, QStringLiteral("(?i)idLote=(\\d+)"));
            lote = doc.lote;
            if (doc.chave.isEmpty())
                return erro(QStringLiteral("EspdManTx2Exception"), QStringLiteral("Chave de acesso não encontrada."));
            if (!doc.cnpj.isEmpty() && doc.cnpj != QString(cnpjLogin).remove(QRegularExpression(QStringLiteral("\\D"))))
                return erro(QStringLiteral("EspdManPermissionException"),
                            QStringLiteral("O emitente %1 não pertence ao usuário conectado.").arg(doc.cnpj));

            const Documento* anterior = achar(doc.chave);
            if (anterior && (anterior->situacao == QLatin1String("AUTORIZADA") ||
                             anterior->situacao == QLatin1String("CANCELADA") ||
                             anterior->situacao == QLatin1String("ENCERRADA"))) {
                // The authority refuses the key twice; the service keeps the first answer.
                resposta << doc.lote + d() + doc.chave + d() + QStringLiteral("204") + d() +
                                QStringLiteral("Rejeição: Duplicidade de MDF-e");
                continue;
            }
            if (modo == QLatin1String("CONTINGENCIA")) {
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
                doc.situacao = QStringLiteral("ENVIADA");
                doc.cstat = QStringLiteral("103");
                doc.motivo = QStringLiteral("Lote recebido com sucesso");
                doc.xml = xml;
                resposta << doc.lote + d() + doc.chave + d() + doc.cstat + d() + doc.motivo;
            } else {
                autorizar(doc, xml);
                resposta << doc.lote + d() + doc.chave + d() + doc.cstat + d() + doc.motivo;
            }
            documentos[doc.chave] = doc;
        }
        return resposta.join(QStringLiteral("\r\n"));
    }

    void autorizar(Documento& doc, const QString& xml) {
        doc.situacao = QStringLiteral("AUTORIZADA");
        doc.cstat = QStringLiteral("100");
        doc.motivo = QStringLiteral("Autorizado o uso do MDF-e");
        doc.protocolo = novoProtocolo();
        doc.dataAutorizacao = agora();
        xml::Document proc =
            xml::Document::create(QStringLiteral("mdfeProc"), QStringLiteral("http://www.portalfiscal.inf.br/mdfe"));
        proc.root().setAttribute(QStringLiteral("versao"), QStringLiteral("3.00"));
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

    QString evento(const Campos& c, const QString& tipo) {
        Documento* doc = achar(c.valor(QStringLiteral("ChaveNota")));
        if (!doc)
            return naoEncontrado();
        if (doc->situacao != QLatin1String("AUTORIZADA"))
            return d() + QStringLiteral("580") + d() + QStringLiteral("Rejeição: MDF-e não está autorizado (") +
                   doc->situacao + QLatin1Char(')');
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
            doc->situacao = QStringLiteral("ENCERRADA");
            doc->protocoloEncerramento = protocolo;
            doc->dataEncerramento = agora();
        } else {
            doc->condutores << c.valor(QStringLiteral("NomeCondutor")) + QLatin1Char(';') +
                                   c.valor(QStringLiteral("CPFCondutor"));
        }
        return protocolo + d() + QStringLiteral("135") + d() + QStringLiteral("Evento registrado e vinculado a MDF-e");
    }

    QString atender(const QString& metodo, const QString& caminho, const QString& consultaBruta, const QString& corpo,
                    const QString& cookie, int& status) {
        std::lock_guard<std::mutex> lock(mutex);
        requisicoes.append({metodo, caminho, consultaBruta, corpo, cookie});
        registrar(metodo, caminho, consultaBruta);
        status = 200;
        QString cnpj;
        if (!autenticado(cookie, cnpj))
            return erro(QStringLiteral("EspdManLoginException"), QStringLiteral("Usuário, senha ou grupo inválidos."));
        const Campos q = Campos::ler(consultaBruta, true);
        const QString raiz = QStringLiteral("/ManagerAPIWeb/mdfe/");
        if (!caminho.startsWith(raiz)) {
            status = 404;
            return QStringLiteral("Not found");
        }
        const QString operacao = caminho.mid(raiz.size());
        if (metodo == QLatin1String("GET")) {
            if (operacao == QLatin1String("status"))
                return QStringLiteral(
                           "AMBIENTE=%1|MODOATUAL=%2|SCAN=107 Serviço em Operação;NORMAL=107 Serviço em "
                           "Operação;[Estatística]Documentos=%3")
                    .arg(options.ambiente == 1 ? QStringLiteral("1 - Produção") : QStringLiteral("2 - Homologação"),
                         modo == QLatin1String("NORMAL") ? QStringLiteral("Normal") : QStringLiteral("Contingencia"))
                    .arg(documentos.size());
            if (operacao == QLatin1String("modo")) {
                if (q.tem(QStringLiteral("GETVENCIMENTOCERTIFICADO")))
                    return options.vencimentoCertificado;
                if (q.tem(QStringLiteral("Modo"))) {
                    const QString novo = q.valor(QStringLiteral("Modo")).trimmed().toUpper();
                    if (novo != QLatin1String("NORMAL") && novo != QLatin1String("CONTINGENCIA"))
                        return erro(QStringLiteral("EspdManModoException"), QStringLiteral("Modo inválido: ") + novo);
                    modo = novo;
                    return QStringLiteral("OK") + d() + QStringLiteral("Modo de operação alterado para ") + novo;
                }
                return QStringLiteral("ModoOperacao=%1\r\nNumeroAutomatico=%2\r\nAmbiente=%3")
                    .arg(modo, numeracaoAutomatica ? QStringLiteral("1") : QStringLiteral("0"))
                    .arg(options.ambiente);
            }
            if (operacao == QLatin1String("consulta"))
                return consulta(q, cnpj);
            if (operacao == QLatin1String("imprime")) {
                const QString chave = q.valor(QStringLiteral("ChaveNota"));
                const Documento* doc = achar(chave);
                if (!doc || doc->xml.isEmpty())
                    return naoEncontrado();
                if (q.valor(QStringLiteral("Url")) == QLatin1String("1"))
                    // The address of the PDF the service keeps for the manifest.
                    return QStringLiteral("http://127.0.0.1:%1/ManagerAPIWeb/mdfe/pdf/%2.pdf").arg(port).arg(chave);
                impressoes << q.valor(QStringLiteral("Impressora")) + QLatin1Char(';') + chave;
                return QStringLiteral("OK") + d() + QStringLiteral("DAMDFE enviado para a impressora");
            }
            if (operacao == QLatin1String("xml")) {
                const Documento* doc = achar(q.valor(QStringLiteral("ChaveNota")));
                if (!doc || doc->xml.isEmpty())
                    return erro(QStringLiteral("EspdManMDFeHandleNotFoundException"),
                                QStringLiteral("XML não encontrado."));
                return doc->xml;
            }
        } else if (metodo == QLatin1String("POST")) {
            if (operacao == QLatin1String("envia")) {
                const Campos c = Campos::ler(corpo, true);
                return envio(c.valor(QStringLiteral("arquivo")), cnpj);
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
                if (!achar(chave))
                    return naoEncontrado();
                if (!destinatario.contains(QLatin1Char('@')))
                    return erro(QStringLiteral("EspdManEmailException"), QStringLiteral("Destinatário inválido."));
                emails << destinatario + QLatin1Char(';') + chave;
                return QStringLiteral("OK,Email enviado com sucesso");
            }
            const Campos c = Campos::ler(corpo, true);
            if (operacao == QLatin1String("resolve") || operacao == QLatin1String("descarta")) {
                const QString chave = c.valor(QStringLiteral("chaveNota"));
                Documento* doc = achar(chave);
                if (!doc)
                    return naoEncontrado();
                if (operacao == QLatin1String("descarta")) {
                    documentos.erase(chave);
                    return QStringLiteral("OK");
                }
                if (doc->situacao == QLatin1String("ENVIADA"))
                    autorizar(*doc, doc->xml);
                return QStringLiteral("OK");
            }
            if (operacao == QLatin1String("cancela") || operacao == QLatin1String("encerra") ||
                operacao == QLatin1String("inccond"))
                return evento(c, operacao);
        }
        status = 404;
        return QStringLiteral("Not found");
    }
};

DocumentManagerSimulator::DocumentManagerSimulator(const Options& options) : d(std::make_unique<Private>()) {
    d->options = options;
}

DocumentManagerSimulator::~DocumentManagerSimulator() {
    stop();
}

int DocumentManagerSimulator::start(int port) {
    d->server = std::make_unique<httplib::Server>();
    Private* p = d.get();
    // The PDFs behind the addresses the print requests answer, drawn from each manifest's XML.
    d->server->Get("/ManagerAPIWeb/mdfe/pdf/.*", [p](const httplib::Request& req, httplib::Response& res) {
        const QString alvo = QString::fromStdString(req.path);
        QString xml;
        {
            std::lock_guard<std::mutex> lock(p->mutex);
            p->requisicoes.append({QStringLiteral("GET"), alvo, QString(), QString(),
                                   QString::fromStdString(req.get_header_value("Cookie"))});
            p->registrar(QStringLiteral("GET"), alvo, QString());
            const QString chave = alvo.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
            if (const Documento* doc = p->achar(chave))
                xml = doc->xml;
        }
        if (xml.isEmpty()) {
            res.status = 404;
            return;
        }
        try {
            QTemporaryDir pasta;
            const QString arquivo = pasta.filePath(QStringLiteral("damdfe.pdf"));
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
    auto atender = [p](const httplib::Request& req, httplib::Response& res) {
        const QString alvo = QString::fromStdString(req.target);
        const int interrogacao = alvo.indexOf(QLatin1Char('?'));
        const QString caminho = interrogacao < 0 ? alvo : alvo.left(interrogacao);
        const QString consulta = interrogacao < 0 ? QString() : alvo.mid(interrogacao + 1);
        int status = 200;
        const QString corpo =
            p->atender(QString::fromStdString(req.method), caminho, consulta, QString::fromStdString(req.body),
                       QString::fromStdString(req.get_header_value("Cookie")), status);
        res.status = status;
        res.set_content(corpo.toStdString(), "text/plain; charset=utf-8");
    };
    d->server->Get(".*", atender);
    d->server->Post(".*", atender);
    d->port =
        port == 0 ? d->server->bind_to_any_port("127.0.0.1") : (d->server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (d->port <= 0)
        throw Exception(
            QStringLiteral("Simulador do Manager eDoc: não foi possível abrir a porta %1 em 127.0.0.1").arg(port));
    d->thread = listenInBackground(*d->server);
    return d->port;
}

void DocumentManagerSimulator::stop() {
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

int DocumentManagerSimulator::port() const {
    return d->port;
}

QString DocumentManagerSimulator::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

void DocumentManagerSimulator::rejeitarEnvios(const QString& cstat, const QString& motivo) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->rejeicaoStatus = cstat;
    d->rejeicaoMotivo = motivo;
}

void DocumentManagerSimulator::adiarAutorizacao(bool adiar) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->adiar = adiar;
}

void DocumentManagerSimulator::setNumeracaoAutomatica(bool ativa) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->numeracaoAutomatica = ativa;
}

QString DocumentManagerSimulator::modo() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->modo;
}

std::optional<DocumentManagerSimulator::Documento> DocumentManagerSimulator::documento(const QString& chave) const {
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto it = d->documentos.find(chave);
    if (it == d->documentos.end())
        return std::nullopt;
    return it->second;
}

QList<DocumentManagerSimulator::Requisicao> DocumentManagerSimulator::requisicoes() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->requisicoes;
}

QStringList DocumentManagerSimulator::impressoes() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->impressoes;
}

QStringList DocumentManagerSimulator::emailsEnviados() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->emails;
}

void DocumentManagerSimulator::limparRequisicoes() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->requisicoes.clear();
}

}  // namespace hostsim
