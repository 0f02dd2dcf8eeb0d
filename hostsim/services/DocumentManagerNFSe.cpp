/*
 * Answers the requests of an NFS-e document manager over a local SQLite table, so a client can
 * send, resolve, query, print, e-mail, cancel, discard and export service notes. A request enters
 * at atender, which runs the operation itself or passes it to envio (parses a lot and inserts
 * rows) or consulta (turns a field list and a filter into a SELECT). A row starts as ENVIADA or
 * REJEITADA; resolve moves ENVIADA to AUTORIZADA, and cancela moves that to CANCELADA. The table
 * is the state the methods share, each opening its own short-lived connection, while xml and pdf
 * render one row by its handle.
 */
#include "DocumentManagerNFSe.h"

#include "platform/xml/XmlDocument.h"

#include <atomic>
#include <functional>

#include <QBuffer>
#include <QMap>
#include <QDateTime>
#include <QFont>
#include <QRegularExpression>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

// The plus signs become spaces before the percent decoding; the other way round, a real plus sent
// as %2B would be turned into a space too. So "a+b%2Bc" gives "a b+c".
QString decodificarNFSe(const QString& texto) {
    QByteArray bytes = texto.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// The value of a name in a form or query text ("a=1&b=2"), names compared without case.
QString valorForm(const QString& texto, const QString& nome) {
    // The text is split while still encoded, so an encoded & or = inside a value does not cut it.
    // The first pair with the name wins. A name without "=" and a missing name both give a null
    // string, so callers cannot tell them apart.
    for (const QString& parte : texto.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int igual = parte.indexOf(QLatin1Char('='));
        const QString n = decodificarNFSe(igual < 0 ? parte : parte.left(igual));
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return igual < 0 ? QString() : decodificarNFSe(parte.mid(igual + 1));
    }
    return {};
}

// Local time in the day-first form that consulta answers with; comoOServicoEscreve does not match
// it and passes it through unchanged.
QString agoraNFSe() {
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The column names a client may use. campo and consulta place names straight into the SQL, where a
// placeholder cannot stand for a name, so this list must be checked first. It is in lower case
// because callers lower the name before looking it up, and it has to agree with the CREATE TABLE
// in Base.
const QStringList kColunas{
    QStringLiteral("handle"),         QStringLiteral("cnpj"),         QStringLiteral("nrps"),
    QStringLiteral("serie"),          QStringLiteral("idintegracao"), QStringLiteral("situacao"),
    QStringLiteral("motivo"),         QStringLiteral("nprotocolo"),   QStringLiteral("dtautorizacao"),
    QStringLiteral("dtcancelamento"), QStringLiteral("nprotcanc"),    QStringLiteral("nnota"),
    QStringLiteral("codverificacao"), QStringLiteral("envemail"),     QStringLiteral("email"),
    QStringLiteral("cidade"),         QStringLiteral("tx2")};

// A connection of the calling thread to the records' file, dropped when done.
class Base {
public:
    // Qt ties a connection to the thread that opened it, so each Base registers one under a fresh
    // name. The atomic counter keeps the names apart when several threads, or nested calls such as
    // atender and consulta, hold one at the same time.
    explicit Base(const QString& arquivo) {
        static std::atomic<int> serial{0};
        nome_ = QStringLiteral("kevra_nfse_sim_%1").arg(++serial);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome_);
            db.setDatabaseName(arquivo);
            // A connection that finds the file locked by another waits up to 5000 ms for it before
            // its statement fails.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open())
                throw Exception(QStringLiteral("Registros NFSe: ") + db.lastError().text());
        }
        // Run at each opening, with no effect once the table exists. AUTOINCREMENT keeps the
        // handle of a discarded row from being given to a later one, so an old handle cannot come
        // to name another note.
        executar(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"TspdNFSe\" (handle INTEGER PRIMARY KEY AUTOINCREMENT, cnpj TEXT, nrps "
            "TEXT, serie TEXT, idintegracao TEXT, situacao TEXT, motivo TEXT, nprotocolo TEXT, dtautorizacao TEXT, "
            "dtcancelamento TEXT, nprotcanc TEXT, nnota TEXT, codverificacao TEXT, envemail TEXT, email TEXT, "
            "cidade TEXT, tx2 TEXT)"));
    }
    // Qt wants no query alive on a connection being removed. Callers keep to this by declaring
    // their queries after the Base, since locals are destroyed in reverse order.
    ~Base() { QSqlDatabase::removeDatabase(nome_); }

    // Binds the values in the order of the question marks and throws on a failed execution, so
    // callers need not check for errors. The query returned stands before the first row: next()
    // must succeed before a value is read.
    QSqlQuery executar(const QString& sql, const QVariantList& valores = {}) {
        QSqlQuery q(QSqlDatabase::database(nome_));
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        if (!q.exec())
            throw Exception(QStringLiteral("Registros NFSe: ") + q.lastError().text());
        return q;
    }

private:
    QString nome_;
};

}  // namespace

ServicoNFSeSimulado::ServicoNFSeSimulado(const QString& arquivo, const QString& delimitador,
                                         const QString& vencimentoCertificado)
    : arquivo_(arquivo), d_(delimitador), vencimento_(vencimentoCertificado) {
    // Opens the file once so that the table exists from the start, and a file that cannot be
    // opened throws here instead of at the first request.
    Base criar(arquivo_);
}

// Gives an empty string for an unknown column as well as for an unknown id. The search is not
// limited to one issuer, and the table does not force ids to be unique; with several matches one
// row's value is given.
QString ServicoNFSeSimulado::campo(const QString& idIntegracao, const QString& coluna) const {
    if (!kColunas.contains(coluna.toLower()))
        return {};
    Base b(arquivo_);
    QSqlQuery q = b.executar(QStringLiteral("SELECT %1 FROM \"TspdNFSe\" WHERE idintegracao = ?").arg(coluna.toLower()),
                             {idIntegracao});
    return q.next() ? q.value(0).toString() : QString();
}

// status is written only for a database error (500) or an unknown operation (404), so the caller
// must set its success value beforehand. Business refusals leave status alone and travel in the
// text as EXCEPTION, the error class and the message, joined by d_. cnpj is the issuer of the
// login and limits the row lookups made here.
QString ServicoNFSeSimulado::atender(const QString& metodo, const QString& operacao, const QString& consultaBruta,
                                     const QString& corpo, const QString& cnpj, int porta, int& status) {
    const QString erroNaoEncontrada = QStringLiteral("EXCEPTION") + d_ +
                                      QStringLiteral("EspdManNFSeHandleNotFoundException") + d_ +
                                      QStringLiteral("NFSe não encontrada.");
    try {
        Base b(arquivo_);
        if (metodo == QLatin1String("GET")) {
            if (operacao == QLatin1String("modo"))
                return consultaBruta.contains(QLatin1String("GETVENCIMENTOCERTIFICADO"))
                           ? vencimento_
                           : QStringLiteral("ModoOperacao=NORMAL");
            // consulta opens a connection of its own while b is still open; the distinct names
            // make that possible.
            if (operacao == QLatin1String("consulta"))
                return consulta(consultaBruta, cnpj);
            if (operacao == QLatin1String("imprime")) {
                // Only authorised or cancelled notes can be printed; one that is ENVIADA or
                // REJEITADA gets the same answer as one that does not exist.
                QSqlQuery q = b.executar(
                    QStringLiteral("SELECT handle FROM \"TspdNFSe\" WHERE cnpj = ? AND nrps = ? AND serie = ? AND "
                                   "situacao IN ('AUTORIZADA', 'CANCELADA')"),
                    {cnpj, valorForm(consultaBruta, QStringLiteral("NumRPS")),
                     valorForm(consultaBruta, QStringLiteral("SerieRPS"))});
                if (!q.next())
                    return erroNaoEncontrada;
                const QString handle = q.value(0).toString();
                const QString url = valorForm(consultaBruta, QStringLiteral("Url"));
                if (url == QLatin1String("1"))
                    return QStringLiteral("http://127.0.0.1:%1/ManagerAPIWeb/nfse/pdf/%2.pdf").arg(porta).arg(handle);
                // A print asks for the printer mode, a number of copies and no address.
                bool numero = false;
                // numero tells a missing or non-numeric quantity from a number. Both that case and
                // a quantity of 0 are refused below, as is any Url other than "0" or "1".
                const int copias = valorForm(consultaBruta, QStringLiteral("quantidade")).toInt(&numero);
                if (url != QLatin1String("0") ||
                    valorForm(consultaBruta, QStringLiteral("ModoImpressao"))
                            .compare(QLatin1String("Impressora"), Qt::CaseInsensitive) != 0 ||
                    !numero || copias < 1)
                    return QStringLiteral("EXCEPTION") + d_ + QStringLiteral("EspdManNFSeImpressaoException") + d_ +
                           QStringLiteral("Modo de impressão não informado.");
                // Nothing goes to a printer: the request is recorded as printer and handle, so
                // "Laser" and handle 4 leave "Laser;4".
                impressoes << valorForm(consultaBruta, QStringLiteral("Impressora")) + QLatin1Char(';') + handle;
                return QStringLiteral("OK") + d_ + QStringLiteral("Documento enviado para a impressora");
            }
        } else if (metodo == QLatin1String("POST")) {
            if (operacao == QLatin1String("envia"))
                return envio(valorForm(corpo, QStringLiteral("arquivo")), cnpj);
            if (operacao == QLatin1String("resolve")) {
                // The handle arrives as text and is bound as text; SQLite converts it to compare
                // with the INTEGER column, and text that is not a number matches no row.
                const QString handle = valorForm(corpo, QStringLiteral("Handle"));
                QSqlQuery q = b.executar(QStringLiteral("SELECT situacao, nprotocolo, dtautorizacao, nrps FROM "
                                                        "\"TspdNFSe\" WHERE handle = ? AND cnpj = ?"),
                                         {handle, cnpj});
                if (!q.next())
                    return erroNaoEncontrada;
                // Only a note in ENVIADA changes. A rejected, authorised or cancelled one is left
                // as it is and still gets OK, so repeating the call does no harm to the row.
                if (q.value(0).toString() == QLatin1String("ENVIADA")) {
                    QString protocolo = q.value(1).toString();
                    // A protocol already on the row is kept. A new one is the millisecond clock
                    // modulo 100000000 followed by the counter: a remainder of 12345 and counter 3
                    // give "123453". The remainder is not padded, so the length varies.
                    if (protocolo.isEmpty())
                        protocolo = QStringLiteral("%1%2")
                                        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                                        .arg(++protocolos_);
                    QString data = q.value(2).toString();
                    if (data.isEmpty())
                        data = agoraNFSe();
                    // The note takes the RPS number unless it already has one: nullif turns an
                    // empty nnota into NULL, and coalesce then falls back to nrps. An RPS 12
                    // without a note number becomes note 12.
                    b.executar(
                        QStringLiteral("UPDATE \"TspdNFSe\" SET situacao = 'AUTORIZADA', motivo = 'NFSe autorizada', "
                                       "nprotocolo = ?, dtautorizacao = ?, nnota = coalesce(nullif(nnota, ''), nrps) "
                                       "WHERE handle = ?"),
                        {protocolo, data, handle});
                }
                return QStringLiteral("OK");
            }
            if (operacao == QLatin1String("descarta")) {
                const QString handle = valorForm(corpo, QStringLiteral("handle"));
                // Works in any situation. Once the row is gone, envio no longer finds the RPS as a
                // duplicate, so the same number and series can be sent again.
                QSqlQuery q = b.executar(QStringLiteral("DELETE FROM \"TspdNFSe\" WHERE handle = ? AND cnpj = ?"),
                                         {handle, cnpj});
                return q.numRowsAffected() > 0 ? QStringLiteral("OK") : erroNaoEncontrada;
            }
            if (operacao == QLatin1String("cancela")) {
                const QString id = valorForm(corpo, QStringLiteral("IDIntegracao"));
                QSqlQuery q = b.executar(
                    QStringLiteral("SELECT handle, situacao FROM \"TspdNFSe\" WHERE idintegracao = ? AND cnpj = ?"),
                    {id, cnpj});
                if (!q.next())
                    return erroNaoEncontrada;
                // A second cancellation ends here, as the situation is then CANCELADA, and the
                // answer names the situation found.
                if (q.value(1).toString() != QLatin1String("AUTORIZADA"))
                    return QStringLiteral("EXCEPTION") + d_ + QStringLiteral("EspdManNFSeCancelamentoException") + d_ +
                           QStringLiteral("NFSe não está autorizada (") + q.value(1).toString() + QLatin1Char(')');
                // Reports success but leaves the row AUTORIZADA, so a later query still shows the
                // note as authorised. It comes after the checks, so an unknown or unauthorised
                // note is refused in this mode too.
                if (cancelamentoPendente)
                    return QStringLiteral("OK") + d_ + QStringLiteral("Cancelamento enviado para a prefeitura");
                // The cancellation protocol draws on the same counter as resolve and inutiliza,
                // set apart by its prefix: after protocol number 3 comes "C4".
                b.executar(QStringLiteral("UPDATE \"TspdNFSe\" SET situacao = 'CANCELADA', motivo = 'NFSe cancelada', "
                                          "nprotcanc = ?, dtcancelamento = ? WHERE handle = ?"),
                           {QStringLiteral("C%1").arg(++protocolos_), agoraNFSe(), q.value(0)});
                return QStringLiteral("OK") + d_ + QStringLiteral("Cancelamento realizado");
            }
            if (operacao == QLatin1String("email")) {
                // The whole body is one encoded block of name=value lines, not a form, so it is
                // decoded first and then split at CRLF. section from index 1 keeps everything
                // after the first "=", including further equal signs.
                const QString bloco = decodificarNFSe(corpo);
                QString endereco, handle;
                for (const QString& linha : bloco.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                    if (linha.startsWith(QLatin1String("EmailTomador="), Qt::CaseInsensitive))
                        endereco = linha.section(QLatin1Char('='), 1);
                    else if (linha.startsWith(QLatin1String("Handle="), Qt::CaseInsensitive))
                        handle = linha.section(QLatin1Char('='), 1);
                }
                QSqlQuery q = b.executar(
                    QStringLiteral("SELECT handle FROM \"TspdNFSe\" WHERE handle = ? AND cnpj = ?"), {handle, cnpj});
                if (!q.next())
                    return erroNaoEncontrada;
                // The address is checked after the handle, so an unknown note is reported as not
                // found even when the address is bad too.
                if (!endereco.contains(QLatin1Char('@')))
                    return QStringLiteral("EXCEPTION") + d_ + QStringLiteral("EspdManEmailException") + d_ +
                           QStringLiteral("Destinatário inválido.");
                // No message is sent: the address and handle are recorded in emails, and the row
                // is marked as mailed.
                emails << endereco + QLatin1Char(';') + handle;
                b.executar(QStringLiteral("UPDATE \"TspdNFSe\" SET envemail = 'S', email = ? WHERE handle = ?"),
                           {endereco, handle});
                // The comma is fixed text here, not d_, so this answer does not change with the
                // configured delimiter.
                return QStringLiteral("OK,Email enviado com sucesso");
            }
            if (operacao == QLatin1String("inutiliza")) {
                // The city hall's protocol, the authority's code for an accepted invalidation and
                // its text.
                const qint64 inicial = valorForm(corpo, QStringLiteral("NFIni")).toLongLong();
                const qint64 final_ = valorForm(corpo, QStringLiteral("NFFin")).toLongLong();
                // A missing or non-numeric bound converts to 0 and is refused here. One number is
                // a valid range: 5 to 5 passes, 5 to 4 does not. The range is not stored, so envio
                // does not consult it.
                if (inicial <= 0 || final_ < inicial || valorForm(corpo, QStringLiteral("Serie")).isEmpty())
                    return QStringLiteral("EXCEPTION") + d_ + QStringLiteral("EspdManNFSeInutilizacaoException") + d_ +
                           QStringLiteral("Faixa ou série inválida.");
                return QStringLiteral("I%1").arg(++protocolos_) + d_ + QStringLiteral("102") + d_ +
                       QStringLiteral("Inutilização de número homologado");
            }
            if (operacao == QLatin1String("exportaxml")) {
                // The notes of the issuer whose RPS number lies in the range, issued in the period;
                // the answer is the address of the first one's XML.
                QMap<QString, QString> campos;
                // Names are raised to upper case so the lookups below work whatever case the
                // client used; if a name is repeated, its last value stays.
                for (const QString& linha : decodificarNFSe(corpo).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                    campos[linha.section(QLatin1Char('='), 0, 0).toUpper()] = linha.section(QLatin1Char('='), 1);
                if (campos.value(QStringLiteral("CNPJ")) != cnpj ||
                    campos.value(QStringLiteral("NOMECIDADE")).isEmpty())
                    return QStringLiteral("EXCEPTION") + d_ + QStringLiteral("EspdManNFSeExportaException") + d_ +
                           QStringLiteral("CNPJ ou cidade da exportação inválidos.");
                // nrps is a text column, so it is cast to compare and sort as a number; as text,
                // "10" would come before "9". A missing bound counts as 0.
                QSqlQuery q = b.executar(
                    QStringLiteral("SELECT handle FROM \"TspdNFSe\" WHERE cnpj = ? AND upper(cidade) = upper(?) "
                                   "AND CAST(nrps AS INTEGER) BETWEEN ? AND ? ORDER BY CAST(nrps AS INTEGER)"),
                    {cnpj, campos.value(QStringLiteral("NOMECIDADE")),
                     campos.value(QStringLiteral("NINICIAL")).toLongLong(),
                     campos.value(QStringLiteral("NFINAL")).toLongLong()});
                if (!q.next())
                    return QStringLiteral("EXCEPTION") + d_ + QStringLiteral("EspdManNFSeExportaException") + d_ +
                           QStringLiteral("Nenhuma NFSe encontrada no intervalo informado.");
                return QStringLiteral("http://127.0.0.1:%1/ManagerAPIWeb/nfse/xml/%2.xml")
                    .arg(porta)
                    .arg(q.value(0).toString());
            }
        }
    } catch (const Exception& e) {
        // Database failures from this method, envio and consulta all end here, their message
        // becoming the body.
        status = 500;
        return e.Message;
    }
    // Reached when no branch has returned: another HTTP method, or an operation not known for this
    // one.
    status = 404;
    return QStringLiteral("Not found");
}

// Reads the lot line by line, checks it as a whole, then records each RPS. A fault in the lot
// gives one error and writes nothing, while a fault in one RPS gives an error line in its place
// and the rest go on. The answer thus has one line per RPS, in the order of the lot.
QString ServicoNFSeSimulado::envio(const QString& lote, const QString& cnpj) {
    const QStringList linhas = lote.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    auto erro = [this](const QString& classe, const QString& mensagem) {
        return QStringLiteral("EXCEPTION") + d_ + classe + d_ + mensagem;
    };
    QString cidade, padrao;
    struct Rps {
        QString numero, serie, id;
        QStringList linhas;
    };
    QList<Rps> rps;
    bool dentro = false;
    for (const QString& l : linhas) {
        const QString linha = l.trimmed();
        const int igual = linha.indexOf(QLatin1Char('='));
        const QString nome = igual < 0 ? linha.toUpper() : linha.left(igual).trimmed().toUpper();
        const QString valor = igual < 0 ? QString() : linha.mid(igual + 1).trimmed();
        // City and pattern count only outside an RPS block; inside one, the same names are kept as
        // ordinary lines of that RPS. Names compare without case, and a value is all that follows
        // the first "=".
        if (!dentro && nome == QLatin1String("NOMECIDADE"))
            cidade = valor;
        else if (!dentro && nome == QLatin1String("PADRAO"))
            padrao = valor;
        else if (nome == QLatin1String("INCLUIRRPS")) {
            // dentro becomes true only together with an append, which is what makes rps.last()
            // valid in the branch below. A second INCLUIRRPS without SALVARRPS between them simply
            // starts another RPS.
            dentro = true;
            rps.append(Rps{});
        } else if (nome == QLatin1String("SALVARRPS"))
            dentro = false;
        else if (dentro) {
            // Every line of the block is kept, including those read into fields, because the
            // joined text is stored in tx2 and printed by pdf.
            rps.last().linhas << linha;
            if (nome == QLatin1String("NUMERORPS") || nome == QLatin1String("NUMERORT"))
                rps.last().numero = valor;
            else if (nome == QLatin1String("SERIERPS") || nome == QLatin1String("CODIGOSERIERT"))
                rps.last().serie = valor;
            else if (nome == QLatin1String("IDINTEGRACAO"))
                rps.last().id = valor;
        }
    }
    if (cidade.isEmpty())
        return erro(QStringLiteral("EspdManNFSeTx2Exception"), QStringLiteral("Lote sem nomecidade."));
    // The generic pattern is named in the lot; Birigui's municipal layout is not.
    const bool birigui = cidade.toUpper() == QLatin1String("BIRIGUI");
    // Refuses when both sides are equal: Birigui with a pattern (true == true), or another city
    // without one (false == false). Birigui without a pattern and other cities with one pass.
    if (birigui == !padrao.isEmpty())
        return erro(QStringLiteral("EspdManNFSeTx2Exception"),
                    QStringLiteral("Padrão do lote incompatível com a cidade ") + cidade + QLatin1Char('.'));
    if (rps.isEmpty())
        return erro(QStringLiteral("EspdManNFSeTx2Exception"), QStringLiteral("Lote sem RPS."));
    Base b(arquivo_);
    QStringList saida;
    for (const Rps& r : rps) {
        if (r.numero.isEmpty() || r.serie.isEmpty() || r.id.isEmpty()) {
            saida << erro(QStringLiteral("EspdManNFSeTx2Exception"),
                          QStringLiteral("RPS sem número, série ou idIntegracao."));
            continue;
        }
        // Issuer, number and series identify an RPS. Earlier ones of this lot are already in the
        // table, so a repeat within the lot is caught too. A rejected RPS also blocks its number
        // until descarta removes it.
        QSqlQuery existe =
            b.executar(QStringLiteral("SELECT handle FROM \"TspdNFSe\" WHERE cnpj = ? AND nrps = ? AND serie = ?"),
                       {cnpj, r.numero, r.serie});
        if (existe.next()) {
            saida << erro(QStringLiteral("EspdManNFSeJaExiste"),
                          QStringLiteral("O RPS rps(%1) série(%2) já existe no Manager eDoc.").arg(r.numero, r.serie));
            continue;
        }
        // With chaveAutomatica off, the RPS is stored as REJEITADA without a verification code,
        // and resolve will not move it on, since that acts on ENVIADA alone.
        const QString situacao = chaveAutomatica ? QStringLiteral("ENVIADA") : QStringLiteral("REJEITADA");
        const QString motivo = chaveAutomatica
                                   ? QStringLiteral("RPS recebido pela prefeitura")
                                   : QStringLiteral("A prefeitura não retornou a chave de verificação da nota");
        // Keeps the last nine characters: number 12 and series 1 give "K12-1" whole, while number
        // 123456789 gives "3456789-1", losing the K and the leading digits.
        const QString codigo =
            chaveAutomatica ? QStringLiteral("K%1-%2").arg(r.numero).arg(r.serie).right(9) : QString();
        QSqlQuery ins = b.executar(
            QStringLiteral(
                "INSERT INTO \"TspdNFSe\" (cnpj, nrps, serie, idintegracao, situacao, motivo, codverificacao, "
                "cidade, tx2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {cnpj, r.numero, r.serie, r.id, situacao, motivo, codigo, cidade, r.linhas.join(QStringLiteral("\r\n"))});
        // The new handle leads the line; the client needs it for resolve, descarta and email,
        // which find the note by handle.
        saida << QStringList{ins.lastInsertId().toString(), r.numero, r.serie, r.id, situacao, motivo}.join(d_);
    }
    return saida.join(QStringLiteral("\r\n"));
}

namespace {

// The service keeps its dates as dates and lists them in the Brazilian form, whatever form the
// client bound them in (a date bound as such reaches the table as an ISO text).
QString comoOServicoEscreve(const QVariant& valor) {
    // Applied to every column consulta lists, so any text that starts with an ISO date is
    // rewritten. The pattern is not anchored at its end: whatever follows the seconds, such as
    // milliseconds, is dropped.
    const QString texto = valor.toString();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}:\\d{2}:\\d{2}))?"));
    const QRegularExpressionMatch m = iso.match(texto);
    if (!m.hasMatch())
        return texto;
    QString data = m.captured(3) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(1);
    // A time of midnight is left out, since a date bound without a time may carry one:
    // yyyy-MM-ddT00:00:00 comes out as dd/MM/yyyy alone.
    if (!m.captured(4).isEmpty() && m.captured(4) != QLatin1String("00:00:00"))
        data += QLatin1Char(' ') + m.captured(4);
    return data;
}

}  // namespace

// Filter names are matched against kColunas before they enter the SQL, and filter values are only
// ever bound. The issuer of the login is the first condition, so no filter can reach another
// issuer's notes.
QString ServicoNFSeSimulado::consulta(const QString& consultaBruta, const QString& cnpj) const {
    const QStringList campos =
        valorForm(consultaBruta, QStringLiteral("Campos")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString filtro = valorForm(consultaBruta, QStringLiteral("Filtro"));
    QStringList condicoes{QStringLiteral("cnpj = ?")};
    QVariantList valores{cnpj};
    for (const QString& c : filtro.split(QStringLiteral(" and "), Qt::SkipEmptyParts)) {
        const int igual = c.indexOf(QLatin1Char('='));
        // Without "=", left(-1) gives the whole piece; the test of igual in the next line then
        // refuses it, so the name is not used.
        const QString nome = c.left(igual).trimmed().toLower();
        if (igual < 0 || !kColunas.contains(nome))
            return QStringLiteral("EXCEPTION") + d_ + QStringLiteral("EspdManFiltroException") + d_ +
                   QStringLiteral("Filtro inválido: ") + c;
        // Skipped rather than compared: a filter naming another CNPJ still lists the notes of the
        // login's issuer.
        if (nome == QLatin1String("cnpj"))
            continue;  // the login names the issuer
        condicoes << nome + QStringLiteral(" = ?");
        valores << c.mid(igual + 1).trimmed();
    }
    // The fields are not part of the SELECT but are read from the record by name below, so an
    // unknown one is refused here before the table is opened.
    for (const QString& nome : campos)
        if (!kColunas.contains(nome.trimmed().toLower()))
            return QStringLiteral("EXCEPTION") + d_ + QStringLiteral("EspdManCampoException") + d_ +
                   QStringLiteral("Campo inválido: ") + nome;
    Base b(arquivo_);
    // Ordering by handle lists the notes in the order they were recorded.
    QSqlQuery q = b.executar(QStringLiteral("SELECT * FROM \"TspdNFSe\" WHERE ") +
                                 condicoes.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY handle"),
                             valores);
    QStringList saida;
    while (q.next()) {
        QStringList linha;
        for (const QString& nome : campos)
            linha << comoOServicoEscreve(q.value(nome.trimmed().toLower()));
        saida << linha.join(d_);
        // Only the value 1 limits the list, to its first row; any other limite, or none, returns
        // all matches.
        if (valorForm(consultaBruta, QStringLiteral("limite")) == QLatin1String("1"))
            break;
    }
    return saida.isEmpty() ? QStringLiteral("NENHUM REGISTRO ENCONTRADO") : saida.join(QStringLiteral("\r\n"));
}

// Gives an empty array for an unknown handle. Neither issuer nor situation is checked, so a note
// not yet resolved is rendered too, with an empty Numero and DataEmissao.
QByteArray ServicoNFSeSimulado::xml(const QString& handle) const {
    Base b(arquivo_);
    QSqlQuery q = b.executar(QStringLiteral("SELECT nrps, serie, nnota, codverificacao, situacao, cnpj, cidade, "
                                            "dtautorizacao FROM \"TspdNFSe\" WHERE handle = ?"),
                             {handle});
    if (!q.next())
        return {};
    xml::Document doc =
        xml::Document::create(QStringLiteral("CompNfse"), QStringLiteral("http://www.abrasf.org.br/nfse.xsd"));
    xml::Element nfse = doc.root().appendElement(QStringLiteral("Nfse"));
    // The indexes follow the column order of the SELECT above, not that of the elements: 2 is
    // nnota and 7 is dtautorizacao. A change to that list has to be carried through here.
    nfse.appendTextElement(QStringLiteral("Numero"), q.value(2).toString());
    nfse.appendTextElement(QStringLiteral("CodigoVerificacao"), q.value(3).toString());
    nfse.appendTextElement(QStringLiteral("DataEmissao"), q.value(7).toString());
    xml::Element rps = nfse.appendElement(QStringLiteral("IdentificacaoRps"));
    rps.appendTextElement(QStringLiteral("Numero"), q.value(0).toString());
    rps.appendTextElement(QStringLiteral("Serie"), q.value(1).toString());
    nfse.appendTextElement(QStringLiteral("Situacao"), q.value(4).toString());
    nfse.appendTextElement(QStringLiteral("Cnpj"), q.value(5).toString());
    nfse.appendTextElement(QStringLiteral("Municipio"), q.value(6).toString());
    nfse.appendTextElement(QStringLiteral("Discriminacao"),
                           QStringLiteral("Serviço de transporte rodoviário de cargas"));
    return doc.toBytes("UTF-8");
}

// Draws a single A4 page from the row, with the stored RPS lines below the heading; an unknown
// handle gives an empty array.
QByteArray ServicoNFSeSimulado::pdf(const QString& handle) const {
    Base b(arquivo_);
    QSqlQuery q = b.executar(
        QStringLiteral(
            "SELECT nrps, serie, situacao, codverificacao, nprotocolo, tx2 FROM \"TspdNFSe\" WHERE handle = ?"),
        {handle});
    if (!q.next())
        return {};
    QByteArray saida;
    QBuffer buffer(&saida);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before saida is returned; the PDF
        // is complete only once painting has ended.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 96 dots per inch an A4 sheet is about 794 by 1123 units, which is the scale the fixed
        // positions below rely on. It must be set before the painter starts.
        writer.setResolution(96);
        QPainter p(&writer);
        p.setFont(QFont(QStringLiteral("Sans"), 14, QFont::Bold));
        p.drawText(40, 60, QStringLiteral("NOTA FISCAL DE SERVIÇO ELETRÔNICA"));
        p.setFont(QFont(QStringLiteral("Sans"), 10));
        int y = 100;
        for (const QString& l :
             {QStringLiteral("RPS: ") + q.value(0).toString() + QStringLiteral(" Série: ") + q.value(1).toString(),
              QStringLiteral("Situação: ") + q.value(2).toString(),
              QStringLiteral("Código de verificação: ") + q.value(3).toString(),
              QStringLiteral("Protocolo: ") + q.value(4).toString()}) {
            p.drawText(40, y, l);
            y += 20;
        }
        for (const QString& l : q.value(5).toString().split(QStringLiteral("\r\n"))) {
            // Stops near the foot of the page instead of starting another. After the four heading
            // lines y is 180, so the first RPS line lands at 196 and the 55th, the last possible,
            // at 1060.
            if (y > 1050)
                break;
            // y advances before drawing, and a line is cut at 110 characters because drawText at a
            // point does not wrap.
            p.drawText(40, y += 16, l.left(110));
        }
    }
    return saida;
}

}  // namespace hostsim
