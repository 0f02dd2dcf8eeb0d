/*
 * Issues, looks up, cancels and prints fiscal coupons over plain HTTP on loopback, keeping them in
 * memory. start() registers two handlers, one for the PDF and one for the remaining routes, and
 * serves them on a background thread. Each handler records its request and builds its reply while
 * holding the mutex of Private, so the methods of Private expect that lock to be held and must not
 * take it themselves. The public accessors lock the same mutex and return copies. The handlers
 * keep a raw pointer to Private, so stop() has to join the thread before the object goes away, as
 * the destructor does.
 */
#include "PdvLocalServiceSimulator.h"

#include <mutex>
#include <thread>

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextStream>

#include <httplib.h>

#include "LoopbackListener.h"
#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

QString decodificar(const std::string& texto) {
    QByteArray bytes = QByteArray::fromStdString(texto);
    // The plus signs go first: an encoded plus is still "%2B" here and survives, so "a+b%2Bc"
    // becomes "a b+c". In the other order both would turn into spaces.
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// The modulus-11 check digit of an access key (weights 2 to 9 from the right).
int digitoModulo11(const QString& chave) {
    // For "123" the sum is 3*2 + 2*3 + 1*4 = 16, the remainder 5 and the digit 6. The key must
    // hold digits alone, since digitValue() gives -1 for another character and would shift the
    // sum.
    int soma = 0, peso = 2;
    for (qsizetype i = chave.size() - 1; i >= 0; --i) {
        soma += chave.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
    return resto < 2 ? 0 : 11 - resto;
}

QByteArray pdfDoCupom(const PdvLocalServiceSimulator::Cupom& cupom) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(80, 160), QPageSize::Millimeter));
    writer.setTitle(QStringLiteral("CF-e SAT ") + cupom.chave);
    QPainter painter(&writer);
    QFont fonte = painter.font();
    fonte.setPointSize(7);
    painter.setFont(fonte);
    // A sixth of an inch in device units, used as the line pitch. drawText() takes the baseline,
    // so the first line starts one pitch down to stay on the page.
    const int linha = writer.resolution() / 6;
    int y = linha;
    for (const QString& texto :
         {QStringLiteral("Extrato No. %1 do CUPOM FISCAL ELETRÔNICO - SAT").arg(cupom.numero),
          QStringLiteral("Chave: ") + cupom.chave, QStringLiteral("Emissão: %1 %2").arg(cupom.data, cupom.hora),
          QStringLiteral("Total R$ ") + cupom.valor}) {
        painter.drawText(linha / 2, y, texto);
        y += linha;
    }
    // Ending the painter completes the PDF in the buffer; the bytes returned before that would
    // lack the end of the document.
    painter.end();
    return bytes;
}

}  // namespace

struct PdvLocalServiceSimulator::Private {
    Options options;
    // Guards the counter, the refusal, the coupons and the two lists below, which the server's
    // threads and the owner's thread both use.
    mutable std::mutex mutex;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    int proximoNumero = 1;
    // An empty status means that sends are authorised; a value here makes enviar() refuse each
    // well-formed TX2.
    QString recusaStatus;
    QString recusaDescricao;
    // Keyed by integration id, which is how consultar() finds a coupon; cancelar() and the PDF
    // route have to search by access key instead.
    QMap<QString, Cupom> cupons;
    QList<Requisicao> requisicoes;
    QStringList impressoes;

    QString d() const { return options.delimitador; }
    QString excecao(const QString& classe, const QString& mensagem) const {
        return QStringLiteral("EXCEPTION") + d() + classe + d() + mensagem;
    }

    void registrar(const Requisicao& r) {
        requisicoes.append(r);
        if (options.arquivoLog.isEmpty())
            return;
        // The file is opened and closed for each request, so the line is written out by the time
        // the reply goes. If it cannot be opened the request stays in the list and is still
        // answered.
        QFile f(options.arquivoLog);
        if (f.open(QIODevice::Append | QIODevice::Text))
            QTextStream(&f) << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << ' '
                            << r.metodo << ' ' << r.caminho
                            << (r.consulta.isEmpty() ? QString() : QLatin1Char('?') + r.consulta) << '\n';
    }

    // The login cookie "ManagerAPIWeb=cnpj=..&grupo=..&usuario=..&senha=..;", its values
    // URL-encoded, naming the options' company and login.
    bool cookieValido(const QString& cookie) const {
        QString texto = cookie.trimmed();
        if (!texto.startsWith(QLatin1String("ManagerAPIWeb=")) || !texto.endsWith(QLatin1Char(';')))
            return false;
        // The 14 characters of "ManagerAPIWeb=" and the closing semicolon are cut off, leaving the
        // pairs joined by "&".
        texto = texto.mid(14).chopped(1);
        QMap<QString, QString> campos;
        // The pairs are split before they are decoded, so an encoded "&" or "=" inside a password
        // stays part of its value.
        for (const QString& parte : texto.split(QLatin1Char('&')))
            campos[parte.section(QLatin1Char('='), 0, 0)] =
                decodificar(parte.section(QLatin1Char('='), 1).toStdString());
        // Without a configured password no login passes. A cookie that lacks the field yields an
        // empty string, which would otherwise equal an empty option.
        return !options.senha.isEmpty() && campos.value(QStringLiteral("cnpj")) == options.cnpj &&
               campos.value(QStringLiteral("grupo")) == options.grupo &&
               campos.value(QStringLiteral("usuario")) == options.usuario &&
               campos.value(QStringLiteral("senha")) == options.senha;
    }

    // Reads the TX2 and authorises it, or says what is wrong with it.
    QString enviar(const QString& corpo) {
        const QStringList linhas = corpo.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        // value() gives an empty string outside the list, so an empty body fails here instead of
        // reading out of range.
        if (linhas.value(0).compare(QLatin1String("Formato=tx2"), Qt::CaseInsensitive) != 0 ||
            !linhas.contains(QLatin1String("INCLUIR")) || linhas.value(linhas.size() - 1) != QLatin1String("SALVAR"))
            return excecao(QStringLiteral("ECFeInvalido"),
                           QStringLiteral("O arquivo não está no formato TX2 do CF-e."));
        QMap<QString, QString> cabecalho;
        int itens = 0, pagamentos = 0;
        double totalItens = 0, totalPago = 0;
        // Names the item or payment block being read, and is empty outside one. It decides whether
        // a "TAG=value" line goes to the header or to the current block.
        QString bloco;
        QMap<QString, QString> atual;
        QString id;
        // The exact markers are tested before the general "=" case, because
        // "INCLUIRPARTE=PAGAMENTO" and "SALVARPARTE=PAGAMENTO" contain that sign too and would be
        // stored as fields. Lines that match no branch, such as "INCLUIR", are skipped.
        for (const QString& l : linhas) {
            if (l.startsWith(QLatin1String("IdIntegracao=")))
                id = l.section(QLatin1Char('='), 1);
            else if (l == QLatin1String("INCLUIRITEM") || l == QLatin1String("INCLUIRPARTE=PAGAMENTO")) {
                bloco = l;
                // Fields of the previous block are still in the map until here; left in place,
                // they could hide a tag missing from the new one.
                atual.clear();
            } else if (l == QLatin1String("SALVARITEM")) {
                if (atual.value(QStringLiteral("CPROD_I02")).isEmpty() ||
                    atual.value(QStringLiteral("XPROD_I04")).isEmpty() ||
                    atual.value(QStringLiteral("QCOM_I08")).isEmpty() ||
                    atual.value(QStringLiteral("VUNCOM_I09")).isEmpty())
                    return excecao(
                        QStringLiteral("ECFeInvalido"),
                        QStringLiteral("Item %1 sem código, descrição, quantidade ou valor.").arg(itens + 1));
                // Quantity times unit price, less the discount, plus other charges: 2 * 10.00 -
                // 1.50 + 0.50 gives 19.00. An absent discount or charge converts to 0.
                totalItens += atual.value(QStringLiteral("QCOM_I08")).toDouble() *
                                  atual.value(QStringLiteral("VUNCOM_I09")).toDouble() -
                              atual.value(QStringLiteral("VDESC_I12")).toDouble() +
                              atual.value(QStringLiteral("VOUTRO_I13")).toDouble();
                ++itens;
                bloco.clear();
            } else if (l == QLatin1String("SALVARPARTE=PAGAMENTO")) {
                if (atual.value(QStringLiteral("CMP_WA03")).isEmpty() ||
                    atual.value(QStringLiteral("VMP_WA04")).isEmpty())
                    return excecao(QStringLiteral("ECFeInvalido"), QStringLiteral("Pagamento sem meio ou valor."));
                totalPago += atual.value(QStringLiteral("VMP_WA04")).toDouble();
                ++pagamentos;
                bloco.clear();
            } else if (l.contains(QLatin1Char('='))) {
                // Tags are upper-cased, so their letter case does not matter to the checks, while
                // the value keeps any further "=" it contains.
                const QString campo = l.section(QLatin1Char('='), 0, 0).toUpper();
                const QString valor = l.section(QLatin1Char('='), 1);
                (bloco.isEmpty() ? cabecalho : atual)[campo] = valor;
            }
        }
        for (const char* tag :
             {"VERSAODADOSENT_A03", "CNPJ_B11", "SIGNAC_B12", "NUMEROCAIXA_B14", "CNPJ_C02", "IE_C12"})
            if (cabecalho.value(QString::fromLatin1(tag)).trimmed().isEmpty())
                return excecao(QStringLiteral("ECFeInvalido"), QStringLiteral("Tag %1 não informada.").arg(tag));
        if (id.isEmpty() || itens == 0 || pagamentos == 0)
            return excecao(QStringLiteral("ECFeInvalido"),
                           QStringLiteral("O CF-e precisa de IdIntegracao, de itens e de pagamentos."));
        // Half a cent of tolerance absorbs floating-point and rounding differences: 19.00 covers
        // items of 19.004, but 18.99 does not cover 19.00.
        if (totalPago + 0.005 < totalItens)
            return excecao(QStringLiteral("ECFeInvalido"),
                           QStringLiteral("Os pagamentos (%1) não cobrem os itens (%2).")
                               .arg(totalPago, 0, 'f', 2)
                               .arg(totalItens, 0, 'f', 2));
        // The refusal comes after the checks, so a malformed TX2 still gets its own error. It
        // sends protocol 0 and an empty key, stores no coupon and uses up no number.
        if (!recusaStatus.isEmpty())
            return QStringLiteral("0") + d() + d() + recusaStatus + d() + recusaDescricao;
        const QDateTime agora = QDateTime::currentDateTime();
        Cupom c;
        c.idIntegracao = id;
        c.numero = QString::number(proximoNumero++).rightJustified(6, QLatin1Char('0'));
        QString cnpj = cabecalho.value(QStringLiteral("CNPJ_C02"));
        cnpj = cnpj.right(14).rightJustified(14, QLatin1Char('0'));
        // The base has 43 digits: 2 + 4 for the date + 14 for the CNPJ + 2 + 9 for the series + 6
        // for the number + 6 derived from the id. The last part stays at six digits for a
        // non-negative id: 1234567 leaves 334567 and gives 434567. An id that is not a number
        // counts as 0 and gives 100000.
        const QString base = QStringLiteral("35") + agora.toString(QStringLiteral("yyMM")) + cnpj +
                             QStringLiteral("59") + options.serieSat.right(9).rightJustified(9, QLatin1Char('0')) +
                             c.numero + QString::number(100000 + (id.toLongLong() % 900000));
        c.chave = base + QString::number(digitoModulo11(base));
        c.status = QStringLiteral("06000");
        c.data = agora.toString(QStringLiteral("yyyy-MM-dd"));
        c.hora = agora.toString(QStringLiteral("HHmmss"));
        c.valor = QString::number(totalItens, 'f', 2);
        c.tx2 = linhas;
        // Sending the same integration id again replaces the earlier coupon, with a new number and
        // key.
        cupons[id] = c;
        return QString::number(agora.toSecsSinceEpoch()) + d() + c.chave + d() + c.status + d() +
               QStringLiteral("Emitido com sucesso + conteúdo notas.");
    }

    QString consultar(const QString& consulta) const {
        const QString id = consulta.section(QStringLiteral("idintegracao="), 1).section(QLatin1Char('&'), 0, 0);
        if (!cupons.contains(id))
            return QStringLiteral("Nenhum registro foi encontrado");
        const Cupom& c = cupons[id];
        const QString descricao = c.status == QLatin1String("07000") ? QStringLiteral("Cupom cancelado")
                                                                     : QStringLiteral("Emitido com sucesso");
        // The client reads these by position: eleven fields, with the coupon number both fourth
        // and seventh.
        return QStringList{c.chave,      options.serieSat, c.status,  c.numero,           c.data, c.hora, c.numero,
                           options.cnpj, c.valor,          descricao, QStringLiteral("0")}
            .join(d());
    }

    QString cancelar(const QString& corpo) {
        const QString chave = corpo.section(QStringLiteral("chavenota="), 1).trimmed();
        const QString protocolo = QString::number(QDateTime::currentSecsSinceEpoch());
        // The loop takes references, so the new status lands in the stored coupon and consultar()
        // reports it from then on. Copies already handed out by cupons() keep the old one.
        for (Cupom& c : cupons)
            if (c.chave == chave) {
                // Only an authorised coupon can be cancelled, so a second cancellation of the same
                // key is refused.
                if (c.status != QLatin1String("06000"))
                    return protocolo + d() + QStringLiteral("07007") + d() + QStringLiteral("Cupom já cancelado.");
                c.status = QStringLiteral("07000");
                return protocolo + d() + QStringLiteral("07000") + d() + QStringLiteral("Cupom cancelado com sucesso.");
            }
        return protocolo + d() + QStringLiteral("07007") + d() + QStringLiteral("Cupom não encontrado no SAT.");
    }
};

PdvLocalServiceSimulator::PdvLocalServiceSimulator(const Options& options) : d(std::make_unique<Private>()) {
    d->options = options;
}

PdvLocalServiceSimulator::~PdvLocalServiceSimulator() {
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // first.
    stop();
}

int PdvLocalServiceSimulator::start(int port) {
    d->server = std::make_unique<httplib::Server>();
    Private* p = d.get();
    // Registered ahead of the ".*" routes because the server takes the first pattern that matches;
    // after them it would not be reached.
    p->server->Get("/ManagerAPIWeb/nfce/pdf/.*", [p](const httplib::Request& req, httplib::Response& res) {
        // The key is the last path segment up to its first dot, so ".../pdf/123.pdf" gives "123".
        const QString chave =
            QString::fromStdString(req.path).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
        std::lock_guard<std::mutex> lock(p->mutex);
        p->registrar({QStringLiteral("GET"), QString::fromStdString(req.path), QString(), QString(),
                      QString::fromStdString(req.get_header_value("Cookie"))});
        for (const Cupom& c : p->cupons)
            if (c.chave == chave) {
                res.set_content(pdfDoCupom(c).toStdString(), "application/pdf");
                return;
            }
        res.status = 404;
    });
    auto atender = [p](const httplib::Request& req, httplib::Response& res) {
        // The raw target keeps the query percent-encoded, so a value is decoded after it has been
        // cut out at its "&".
        const QString alvo = QString::fromStdString(req.target);
        const QString caminho = alvo.section(QLatin1Char('?'), 0, 0);
        const QString consulta = alvo.contains(QLatin1Char('?')) ? alvo.section(QLatin1Char('?'), 1) : QString();
        const QString cookie = QString::fromStdString(req.get_header_value("Cookie"));
        const QString corpo = decodificar(req.body);
        std::lock_guard<std::mutex> lock(p->mutex);
        p->registrar({QString::fromStdString(req.method), caminho, consulta, corpo, cookie});
        QString resposta;
        // A failed login still answers with HTTP status 200; the client has to recognise it by the
        // "EXCEPTION" text.
        if (!p->cookieValido(cookie))
            resposta = p->excecao(QStringLiteral("EAutenticacao"), QStringLiteral("Usuário ou senha inválidos."));
        else if (caminho == QLatin1String("/ManagerAPIWeb/nfce/envia") && req.method == "POST")
            resposta = p->enviar(corpo);
        else if (caminho == QLatin1String("/ManagerAPIWeb/nfce/consultaoffline"))
            resposta = p->consultar(consulta);
        else if (caminho == QLatin1String("/ManagerAPIWeb/nfce/cancela") && req.method == "POST")
            resposta = p->cancelar(corpo);
        else if (caminho == QLatin1String("/ManagerAPIWeb/nfce/imprime")) {
            // The key is not looked up here: an unknown one still gets an address, and the PDF
            // route answers 404 for it.
            const QString chave = consulta.section(QStringLiteral("ChaveNota="), 1).section(QLatin1Char('&'), 0, 0);
            if (consulta.contains(QLatin1String("Url=1")))
                resposta = QStringLiteral("http://127.0.0.1:%1/ManagerAPIWeb/nfce/pdf/%2.pdf").arg(p->port).arg(chave);
            else {
                p->impressoes << chave + QLatin1Char(' ') +
                                     decodificar(consulta.section(QStringLiteral("Impressora="), 1)
                                                     .section(QLatin1Char('&'), 0, 0)
                                                     .toStdString());
                resposta = QStringLiteral("Impressão enviada");
            }
        } else {
            res.status = 404;
            return;
        }
        res.set_content(resposta.toStdString(), "text/plain; charset=utf-8");
    };
    p->server->Get(".*", atender);
    p->server->Post(".*", atender);
    // Both ways of binding report failure as -1. This happens before the thread starts, so the
    // caller gets the real port or the exception from this call.
    p->port =
        port == 0 ? p->server->bind_to_any_port("127.0.0.1") : (p->server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (p->port <= 0)
        throw Exception(QStringLiteral("Serviço do SAT: não foi possível abrir a porta %1 em 127.0.0.1").arg(port));
    p->thread = listenInBackground(*p->server);
    return p->port;
}

void PdvLocalServiceSimulator::stop() {
    // Stopping the server lets the thread's listen call return, the join waits for that, and only
    // then is the server destroyed. A second call finds no server and no joinable thread and does
    // nothing. Coupons and recorded requests are kept.
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

int PdvLocalServiceSimulator::port() const {
    return d->port;
}

void PdvLocalServiceSimulator::recusarEnvios(const QString& status, const QString& descricao) {
    // Stays in force for later sends until it is called again; an empty status goes back to
    // authorising.
    std::lock_guard<std::mutex> lock(d->mutex);
    d->recusaStatus = status;
    d->recusaDescricao = descricao;
}

void PdvLocalServiceSimulator::registrarCupom(const Cupom& cupom) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Stored as given, replacing a coupon with the same id. The counter for new numbers does not
    // move.
    d->cupons[cupom.idIntegracao] = cupom;
}

QList<PdvLocalServiceSimulator::Requisicao> PdvLocalServiceSimulator::requisicoes() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->requisicoes;
}

QMap<QString, PdvLocalServiceSimulator::Cupom> PdvLocalServiceSimulator::cupons() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->cupons;
}

QStringList PdvLocalServiceSimulator::impressoes() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->impressoes;
}

}  // namespace hostsim
