/*
 * Brings up the demo's fiscal services as simulators on loopback and ties them to the demo
 * database and the program's ini files. The start settles one certificate set and password, then
 * runs each simulator, teaches it the documents the database says it already holds, and writes its
 * base URL into a configuration file. Each simulator must run before its address is written, and
 * the consumer notes can be sent only once the NF-e side and its configuration are ready. Ports,
 * logins and the certificate path go back into the database last, and the next start reads the
 * path and password there to decide whether the certificates can be reused.
 */
#include "DemoAuthority.h"

#include <sys/stat.h>

#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include "DocumentManagerSimulator.h"
#include "DocumentosGuardadosManager.h"
#include "PdvLocalServiceSimulator.h"
#include "platform/db/Engine.h"
#include "platform/fiscal/TspdNFCe.h"
#include "platform/rtl/Exception.h"
#include "LoopbackCertificates.h"
#include "CteAuthoritySimulator.h"
#include "MdfeAuthoritySimulator.h"
#include "NfeAuthoritySimulator.h"

namespace hostsim {

namespace {

// Each value is bound as a string input whatever the variant holds, so callers turn numbers into
// text first, as the ports are with QString::number.
db::Param param(const char* name, const QVariant& value) {
    return {QString::fromLatin1(name), db::FieldType::String, db::ParamDirection::Input, value};
}

// Collects the first column of each row in the order of the query, so two calls with the same
// ORDER BY give lists that match by position. A statement with no cursor or no rows gives an empty
// list, which the caller must check before using first().
QStringList column(db::Connection& c, const QString& sql, db::ParamList params = {}) {
    db::ExecResult r = c.execute(sql, params);
    QStringList values;
    while (r.cursor && r.cursor->fetch())
        values << r.cursor->value(0).toString();
    return values;
}

// Four 32-bit words from the system generator make 16 bytes. Base64 turns these into 24 characters
// ending in two '=', and dropping the padding leaves 22. The URL alphabet holds only letters,
// digits, '-' and '_', so the result can stand in an ini value or a database field without
// quoting.
QString randomPassword() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The text goes to a temporary file that takes the final name only at commit(), so a failed write
// leaves the previous file as it was. The three steps are tried in order and the first failure
// throws with the file's own error text. The folder must already exist.
void writeFile(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Exception(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// Reads from the current row, so fetch() must have returned true before this is called. Trimming
// removes the padding of fixed-width columns, which would otherwise end up inside the TX2 values
// and the access key.
QString field(const db::ExecResult& r, int column) {
    return r.cursor->value(column).toString().trimmed();
}

// The demo's consumer notes held as authorised without their XML are transmitted once to the
// consumer-note authoriser, as the point of sale would have done, and the row keeps the
// protocol and the distribution XML (a failure is reported and the start goes on).
void authoriseConsumerNotes(db::Connection& connection, const QString& config, const QString& certificate,
                            const QString& password) {
    // Works in two passes: all pending notes are read into memory, then each is completed with its
    // items, sent and updated. A note that succeeds gets its ARQUIVO_NFE and no longer matches the
    // query, while one that fails still matches and is tried again at the next start.
    db::ParamList none;
    // The code below reads these columns by position, 0 to 17, so a column added in the middle
    // shifts all those after it. The LEFT JOIN keeps a note whose company has no address row, and
    // the NVL defaults then fill the address fields. Date and time are joined with a 'T' and the
    // session's zone, as in 2024-05-01T10:20:30-03:00 when that zone is an offset.
    db::ExecResult notes = connection.execute(
        QStringLiteral(
            "SELECT n.ID_NOTA_FISCAL, n.CHAVE_ACESSO, n.NUMERO_DOCUMENTO, n.SERIE, "
            "TO_CHAR(n.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(n.DATA_EMISSAO, 'HH24:MI:SS') || SESSIONTIMEZONE, "
            "TO_CHAR(n.VALOR_TOTAL, 'FM9999999990.00'), KEVRA.SO_NUMERO(e.CGC), e.RAZAO_SOCIAL, "
            "e.INSCRICAO_ESTADUAL, e.UF, n.CODIGO_MUNICIPIO_EMIT, NVL(n.NATUREZA_OPERACAO, 'VENDA'), "
            "NVL(ee.ENDERECO, 'RUA'), NVL(ee.ENDERECO_NUMERO, 'SN'), NVL(ee.BAIRRO, 'CENTRO'), "
            "NVL(ee.MUNICIPIO, 'CURITIBA'), n.SENHA_CHAVE_ACESSO, NVL(KEVRA.SO_NUMERO(ee.CEP), '80010000') "
            "FROM KEVRA_NFE.NOTA_FISCAL n JOIN KEVRA_FIS.EMPRESA e ON e.CODIGO_EMPRESA = n.CODIGO_EMPRESA "
            "LEFT JOIN KEVRA_VEN.ENTIDADE ee ON ee.ID_ENTIDADE = e.ID_ENTIDADE "
            "WHERE n.MODELO = '65' AND n.SITUACAO = 'A' AND n.ARQUIVO_NFE IS NULL AND n.CHAVE_ACESSO IS NOT NULL"),
        none);
    // Holds what is still needed once the cursor has moved on: the TX2 lines built so far, and the
    // values used again for the payment, the component's issuer, the file name and the final
    // update.
    struct Nota {
        QString id;
        QStringList tx2;
        QString key, cnpj, uf, total;
    };
    QList<Nota> pending;
    while (notes.cursor && notes.cursor->fetch()) {
        Nota n;
        n.id = field(notes, 0);
        n.key = field(notes, 1);
        n.cnpj = field(notes, 6);
        n.uf = field(notes, 9);
        n.total = field(notes, 5);
        // State, numeric code and check digit are cut from the stored access key, so the document
        // agrees with the key it is sent under. In a 44-digit key, left(2) is the state, mid(35,
        // 8) takes positions 35 to 42 and right(1) takes position 43. The series passes through
        // toInt() to lose leading zeros: "001" becomes "1".
        n.tx2 = QStringList{QStringLiteral("INCLUIR"),
                            QStringLiteral("versao_A02=4.00"),
                            QStringLiteral("ID_A03=NFe") + n.key,
                            QStringLiteral("cUF_B02=") + n.key.left(2),
                            QStringLiteral("cNF_B03=") + n.key.mid(35, 8),
                            QStringLiteral("natOp_B04=") + field(notes, 11),
                            QStringLiteral("mod_B06=65"),
                            QStringLiteral("serie_B07=") + QString::number(field(notes, 3).toInt()),
                            QStringLiteral("nNF_B08=") + field(notes, 2),
                            QStringLiteral("dhEmi_B09=") + field(notes, 4),
                            QStringLiteral("tpNF_B11=1"),
                            QStringLiteral("idDest_B11a=1"),
                            QStringLiteral("cMunFG_B12=") + field(notes, 10),
                            QStringLiteral("tpImp_B21=4"),
                            QStringLiteral("tpEmis_B22=1"),
                            QStringLiteral("cDV_B23=") + n.key.right(1),
                            QStringLiteral("tpAmb_B24=2"),
                            QStringLiteral("finNFe_B25=1"),
                            QStringLiteral("indFinal_B25a=1"),
                            QStringLiteral("indPres_B25b=1"),
                            QStringLiteral("procEmi_B26=0"),
                            QStringLiteral("verProc_B27=KEVRA 1.0"),
                            QStringLiteral("CNPJ_C02=") + n.cnpj,
                            QStringLiteral("xNome_C03=") + field(notes, 7),
                            QStringLiteral("xLgr_C06=") + field(notes, 12),
                            QStringLiteral("nro_C07=") + field(notes, 13),
                            QStringLiteral("xBairro_C09=") + field(notes, 14),
                            QStringLiteral("cMun_C10=") + field(notes, 10),
                            QStringLiteral("xMun_C11=") + field(notes, 15),
                            QStringLiteral("UF_C12=") + n.uf,
                            QStringLiteral("CEP_C13=") + field(notes, 17),
                            QStringLiteral("IE_C17=") + field(notes, 8),
                            QStringLiteral("CRT_C21=3")};
        // The items below carry no tax, freight or discount amounts, so these totals must all be
        // zero to agree with them.
        for (const char* zero :
             {"vBC_W03", "vICMS_W04", "vICMSDeson_W04a", "vBCST_W05", "vST_W06", "vFrete_W08", "vSeg_W09", "vDesc_W10",
              "vII_W11", "vIPI_W12", "vPIS_W13", "vCOFINS_W14", "vOutro_W15"})
            n.tx2 << QLatin1String(zero) + QStringLiteral("=0.00");
        // With the other totals at zero, the products' total equals the note's total, and column 5
        // serves for both: a note of 45.90 gives vProd and vNF of 45.90.
        n.tx2 << QStringLiteral("vProd_W07=") + field(notes, 5) << QStringLiteral("vNF_W16=") + field(notes, 5)
              << QStringLiteral("modFrete_X02=9");
        pending << n;
    }
    // Releases the cursor before the loop below updates the same table.
    notes = {};
    // Each note is sent on its own, and an Exception raised while sending or saving it is caught
    // inside the loop, so the remaining notes still go. The item query stands outside that try, so
    // its failure leaves this function and ends start().
    for (Nota& n : pending) {
        db::ParamList id{param("id", n.id)};
        // The order matters because the items are appended to the TX2 as they are read. Quantities
        // come with four decimals and amounts with two, always with a point: 2 units give
        // "2.0000".
        db::ExecResult items = connection.execute(
            QStringLiteral("SELECT NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, NCM, CFOP, UNIDADE, "
                           "TO_CHAR(QUANTIDADE, 'FM9999999990.0000'), TO_CHAR(VALOR_UNITARIO, 'FM9999999990.00'), "
                           "TO_CHAR(VALOR_TOTAL, 'FM9999999990.00') FROM KEVRA_NFE.ITEM_NOTA "
                           "WHERE ID_NOTA_FISCAL = :id ORDER BY NUMERO_ITEM"),
            id);
        // Each row becomes one block from INCLUIRITEM to SALVARITEM. Columns 5, 6 and 7 are
        // written twice because the commercial and the taxable unit, quantity and price are the
        // same here.
        while (items.cursor && items.cursor->fetch()) {
            n.tx2 << QStringLiteral("INCLUIRITEM") << QStringLiteral("nItem_H02=") + field(items, 0)
                  << QStringLiteral("cProd_I02=") + field(items, 1) << QStringLiteral("cEAN_I03=SEM GTIN")
                  << QStringLiteral("xProd_I04=") + field(items, 2) << QStringLiteral("NCM_I05=") + field(items, 3)
                  << QStringLiteral("CFOP_I08=") + field(items, 4) << QStringLiteral("uCom_I09=") + field(items, 5)
                  << QStringLiteral("qCom_I10=") + field(items, 6) << QStringLiteral("vUnCom_I10a=") + field(items, 7)
                  << QStringLiteral("vProd_I11=") + field(items, 8) << QStringLiteral("cEANTrib_I12=SEM GTIN")
                  << QStringLiteral("uTrib_I13=") + field(items, 5) << QStringLiteral("qTrib_I14=") + field(items, 6)
                  << QStringLiteral("vUnTrib_I14a=") + field(items, 7) << QStringLiteral("indTot_I17b=1")
                  << QStringLiteral("orig_N11=0") << QStringLiteral("CST_N12=41") << QStringLiteral("CST_Q06=07")
                  << QStringLiteral("CST_S06=07") << QStringLiteral("SALVARITEM");
        }
        items = {};
        // A single payment for the whole total makes the payments add up to the note's value.
        // SALVAR closes the note, so it has to follow the last item and the payment.
        n.tx2 << QStringLiteral("INCLUIRPARTE=YA") << QStringLiteral("tPag_YA02=01")
              << QStringLiteral("vPag_YA03=") + n.total << QStringLiteral("SALVARPARTE=YA") << QStringLiteral("SALVAR");
        try {
            TspdNFCe nfce;
            // The configuration is loaded first, and the values that belong to this note's issuer
            // are set over it. A new component for each note keeps one issuer's settings from
            // reaching the next.
            nfce.LoadConfig(config);
            nfce.CNPJ = n.cnpj;
            nfce.UF = n.uf;
            nfce.CaminhoCertificado = certificate;
            nfce.SenhaCertificado = password;
            // Read from the inside out: the TX2 lines are joined and converted to XML, the XML is
            // signed, and the signed note is sent as lot "1".
            const QString reply =
                nfce.EnviarNF(QStringLiteral("1"),
                              nfce.AssinarNota(nfce.ConverterLoteParaXml(n.tx2.join(QLatin1Char('\n')), lkTXTDataSet,
                                                                         QStringLiteral("pl_010b"), false)),
                              false);
            // The distribution XML is looked for in the component's recipient folder under the
            // note's access key.
            const QString file = QDir(nfce.DiretorioXmlDestinatario).filePath(n.key + QStringLiteral("-nfe.xml"));
            QFile proc(file);
            // Success needs both a protocol in the reply and a readable distribution file. If
            // either is missing the row stays untouched, and the whole reply goes into the message
            // so the log shows the reason.
            const int p = reply.indexOf(QStringLiteral("<nProt>"));
            if (p < 0 || !proc.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("NFC-e %1 not authorised: %2").arg(n.key, reply));
            // The 7 is the length of "<nProt>". With that tag at 10 and the closing one at 32, the
            // protocol starts at 17 and has 32 - 10 - 7 = 15 characters.
            const QString protocol = reply.mid(p + 7, reply.indexOf(QStringLiteral("</nProt>"), p) - p - 7);
            db::ParamList values{param("protocolo", protocol), param("xml", QString::fromUtf8(proc.readAll())),
                                 param("id", n.id)};
            // Protocol and XML are stored in one statement, so a row never has one without the
            // other from here. At the next start the filled ARQUIVO_NFE makes the note one of
            // those registered with the NF-e simulator instead of sent.
            connection.execute(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = :protocolo, "
                                              "ARQUIVO_NFE = :xml WHERE ID_NOTA_FISCAL = :id"),
                               values);
        } catch (const Exception& e) {
            qWarning("kevra-host: %s", qPrintable(e.Message));
        }
    }
}

}  // namespace

// Only keeps the paths. Folders, certificates and simulators come into being in start().
DemoAuthority::DemoAuthority(const QString& folder, const QString& configFolder, const QString& schemasDir)
    : folder_(folder), configFolder_(configFolder), schemasDir_(schemasDir) {}

// Each pointer is tested because start() may have thrown before creating it, or may never have
// been called. The NF-e simulator and the SAT service are not stopped here; they end when their
// unique_ptr members are destroyed.
DemoAuthority::~DemoAuthority() {
    if (cteSimulator_)
        cteSimulator_->stop();
    if (manager_)
        manager_->stop();
    if (simulator_)
        simulator_->stop();
}

// The address of the manifest simulator alone, and empty until start() has created it. The NF-e
// and CT-e sides have addresses of their own, which reach the module through their ini files.
QString DemoAuthority::baseUrl() const {
    return simulator_ ? simulator_->baseUrl() : QString();
}

// The steps depend on one another: certificates before the simulators that load them, simulators
// before the files that name their ports, and the document manager before the rows that hold its
// login. An exception part way leaves the services already started running until the object is
// destroyed.
void DemoAuthority::start(db::Connection& connection) {
    // Checked before anything is created, so a wrong schema path changes neither the disk nor the
    // database.
    if (!QFileInfo(schemasDir_).isDir())
        throw Exception(QStringLiteral("the authority's schemas are not in %1").arg(schemasDir_));
    // mkpath() also succeeds when the folder is already there, so a second start passes through
    // here unchanged.
    const QDir dir(folder_);
    if (!QDir().mkpath(folder_) || !QDir().mkpath(dir.filePath(QStringLiteral("xml"))))
        throw Exception(QStringLiteral("cannot create %1").arg(folder_));
    // The folder holds the simulator's own key and the companies' certificate.
    QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QStringList companies =
        column(connection, QStringLiteral("SELECT CODIGO_EMPRESA FROM KEVRA_FIS.EMPRESA ORDER BY CODIGO_EMPRESA"));
    // From here on first() is taken from both the companies and their CNPJs, which needs at least
    // one row.
    if (companies.isEmpty())
        throw Exception(QStringLiteral("the database has no company"));
    // Uses the same table and order as the companies' query, so the CNPJ at a position belongs to
    // the company at that position.
    const QStringList cnpj = column(connection, QStringLiteral("SELECT KEVRA.SO_NUMERO(CGC) FROM KEVRA_FIS.EMPRESA "
                                                               "ORDER BY CODIGO_EMPRESA"));

    // The names are filled in before it is known whether the files exist, because the reuse test
    // needs them. When the set is made anew, create() replaces the whole structure.
    LoopbackCertificates certs;
    certs.caCert = dir.filePath(QStringLiteral("ca.pem"));
    certs.serverCert = dir.filePath(QStringLiteral("server.pem"));
    certs.serverKey = dir.filePath(QStringLiteral("server-key.pem"));
    certs.clientPkcs12 = dir.filePath(QStringLiteral("client.pfx"));
    QString password;
    // One company is enough to ask, since the loop at the end of start() writes the same path and
    // password to all of them.
    db::ParamList first{param("empresa", companies.first())};
    db::ExecResult stored = connection.execute(QStringLiteral("SELECT CAMINHO_CERTIFICADO, SENHA_CERTIFICADO FROM "
                                                              "KEVRA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :empresa"),
                                               first);
    // The stored password counts only if its row names this folder's own file. A database copied
    // beside another folder, or one never prepared, leaves the password empty and leads to a new
    // certificate.
    if (stored.cursor && stored.cursor->fetch() && stored.cursor->value(0).toString() == certs.clientPkcs12)
        password = stored.cursor->value(1).toString();
    stored = {};
    // The files belong together, so one missing file is enough to remake the whole set: with
    // client.pfx present and ca.pem deleted, reuse is false and a new password is drawn as well.
    const bool reuse = !password.isEmpty() && QFileInfo::exists(certs.caCert) && QFileInfo::exists(certs.serverCert) &&
                       QFileInfo::exists(certs.serverKey) && QFileInfo::exists(certs.clientPkcs12);
    if (!reuse) {
        // Drawn before the files are made because it encrypts the PKCS#12 file. It then goes to
        // the component, the document manager and the companies' rows, which must all hold this
        // same value.
        password = randomPassword();
        LoopbackCertificates::Options options;
        options.clientCnpj = cnpj.first();
        options.clientCommonName = QStringLiteral("TRANSPORTES DEMO:") + cnpj.first();
        options.clientNotAfter = QDateTime::currentDateTimeUtc().addYears(2);
        // Keys are readable by their owner only from the moment they exist.
        const mode_t previous = ::umask(077);
        // The umask belongs to the whole process, so it is put back on both ways out. Otherwise
        // each file the program created later would be private to its owner too.
        try {
            certs = LoopbackCertificates::create(folder_, password, options);
        } catch (...) {
            ::umask(previous);
            throw;
        }
        ::umask(previous);
        // Only the password-protected PKCS#12 copy of the companies' key is kept.
        QFile::remove(certs.clientKey);
        QFile::remove(certs.clientCert);
    }

    // Also those of an earlier run, written before keys were kept private.
    for (const QString& secret : {certs.serverKey, certs.clientPkcs12})
        QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    simulator_ = std::make_unique<MdfeAuthoritySimulator>(
        MdfeAuthoritySimulator::Options{certs.serverCert, certs.serverKey, certs.caCert, schemasDir_});
    simulator_->applyPublishedRules(true);
    // Must come before baseUrl() is read for the configuration below, because the port is known
    // only once the service is listening.
    simulator_->start();
    // What the demo data says the authority already holds (the simulator keeps nothing between runs).
    db::ParamList none;
    db::ExecResult held =
        connection.execute(QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO, SITUACAO_MDFE FROM KEVRA_FIS.MDFE "
                                          "WHERE SITUACAO_MDFE IN ('A', 'C', 'E') AND CHAVE_ACESSO IS NOT NULL"),
                           none);
    while (held.cursor && held.cursor->fetch()) {
        const QString situation = held.cursor->value(2).toString();
        // The query lets through only 'A', 'C' and 'E': 'C' is registered as 101, 'E' as 132, and
        // what remains, 'A', as 100.
        simulator_->registerManifest(held.cursor->value(0).toString(), held.cursor->value(1).toString(),
                                     situation == QLatin1String("C")   ? QStringLiteral("101")
                                     : situation == QLatin1String("E") ? QStringLiteral("132")
                                                                       : QStringLiteral("100"));
    }
    held = {};

    // DISTINCT gives each state once however many companies share it: companies in PR, PR and SC
    // give PR and SC. The same list serves the configurations of all the authority's sides.
    const QStringList states =
        column(connection, QStringLiteral("SELECT DISTINCT UF FROM KEVRA_FIS.EMPRESA ORDER BY UF"));
    const QString config =
        QStringLiteral("; Written by kevra-host at each start: the demo's tax authority runs on loopback.\n") +
        MdfeAuthoritySimulator::componentConfiguration(simulator_->baseUrl(),
                                                       QDir::toNativeSeparators(dir.filePath(QStringLiteral("xml"))),
                                                       certs.caCert, states, 5000, 30000);
    // Replaced at each start, since the address in it is that of the simulator just started.
    writeFile(QDir(configFolder_).filePath(QStringLiteral("mdfeConfig.ini")), config);

    // The NF-e side: the notes the demo holds as authorised, cancelled or denied, and the EPEC
    // events of its contingency notes still waiting for their normal transmission.
    nfe_ = std::make_unique<NfeAuthoritySimulator>(NfeAuthoritySimulator::Options{
        certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_SCHEMAS_DIR "/nfe-4.00")});
    nfe_->start();
    // Consumer notes (model 65) still without XML are left out, because authoriseConsumerNotes
    // sends them further down and the simulator must not know them beforehand. Notes in 'P' come
    // in only with emission form 4; the other forms are taken by the lot query below.
    db::ExecResult notes = connection.execute(
        QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO, SITUACAO, FORMA_EMISSAO FROM KEVRA_NFE.NOTA_FISCAL "
                       "WHERE CHAVE_ACESSO IS NOT NULL AND (SITUACAO IN ('A', 'C', 'G') OR (SITUACAO = 'P' AND "
                       "FORMA_EMISSAO = 4)) AND (MODELO <> '65' OR ARQUIVO_NFE IS NOT NULL)"),
        none);
    while (notes.cursor && notes.cursor->fetch()) {
        const QString situation = notes.cursor->value(2).toString();
        // A contingency note is registered by its key alone, as an event and not as an authorised
        // note. Of the others, 'C' becomes 101, 'G' becomes 302 and 'A' becomes 100.
        if (situation == QLatin1String("P"))
            nfe_->registerEpec(notes.cursor->value(0).toString());
        else
            nfe_->registerNote(notes.cursor->value(0).toString(), notes.cursor->value(1).toString(),
                               situation == QLatin1String("C")   ? QStringLiteral("101")
                               : situation == QLatin1String("G") ? QStringLiteral("302")
                                                                 : QStringLiteral("100"));
    }
    notes = {};
    // A lot the authority processed while the centre had stopped asking: its notes are still in
    // processing under their receipt, authorised at the authority.
    db::ExecResult lots = connection.execute(
        QStringLiteral("SELECT NUMERO_RECIBO, CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE SITUACAO = 'P' AND "
                       "FORMA_EMISSAO <> 4 AND NUMERO_RECIBO IS NOT NULL AND CHAVE_ACESSO IS NOT NULL "
                       "ORDER BY NUMERO_RECIBO, ID_NOTA_FISCAL"),
        none);
    // Gathers the keys under their receipt so that each lot is registered once with all its notes.
    // Rows (R1, K1), (R1, K2), (R2, K3) give R1 with K1 and K2, and R2 with K3; within a lot the
    // keys keep the order of ID_NOTA_FISCAL.
    std::map<QString, QStringList> received;
    while (lots.cursor && lots.cursor->fetch())
        received[lots.cursor->value(0).toString()] << lots.cursor->value(1).toString();
    lots = {};
    for (const auto& [receipt, keys] : received)
        nfe_->registerLot(receipt, keys);
    // The consumer notes' authoriser beside it: its security code is drawn at each start and
    // kept in "nfceConfig.ini" only, readable by its owner.
    const QString consumerCsc = randomPassword();
    // The simulator and the configuration must hold the same code. The token number is given as
    // "1" here and in its zero-padded form, "000001", in the file.
    nfe_->acceptConsumerToken(QStringLiteral("1"), consumerCsc);
    const QString nfceConfig = QDir(configFolder_).filePath(QStringLiteral("nfceConfig.ini"));
    // Made anew, its owner's only from the moment it exists (an earlier run's may be readable).
    QFile::remove(nfceConfig);
    // The mask takes effect because the old file is gone: QSaveFile gives a replaced file the
    // permissions of the one before it, but creates a new one under the umask, here 0600.
    const mode_t previousMask = ::umask(077);
    try {
        writeFile(
            nfceConfig,
            QStringLiteral("; Written by kevra-host at each start: the demo's tax authority runs on loopback.\n") +
                NfeAuthoritySimulator::consumerComponentConfiguration(
                    nfe_->baseUrl(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("xml"))), certs.caCert,
                    QStringLiteral("000001"), consumerCsc, states, 5000, 30000));
    } catch (...) {
        ::umask(previousMask);
        throw;
    }
    ::umask(previousMask);
    QFile::setPermissions(nfceConfig, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Has to wait until the simulator runs, accepts the token and is named in the file just
    // written, since the notes are sent through that configuration.
    authoriseConsumerNotes(connection, nfceConfig, certs.clientPkcs12, password);
    // Not const because the polling keys are spliced in below, right after the "[NFe]" header. The
    // replacement looks for the header followed directly by a line feed and changes nothing if the
    // text differs.
    QString nfeConfig = NfeAuthoritySimulator::componentConfiguration(
        nfe_->baseUrl(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("xml"))), certs.caCert, states, 5000,
        30000);
    // The centre's polling keys share the component's section.
    nfeConfig.replace(QStringLiteral("[NFe]\n"), QStringLiteral("[NFe]\nIntervaloConsulta=5000\nNumeroTentativas=2\n"));
    writeFile(QDir(configFolder_).filePath(QStringLiteral("nfeConfig.ini")),
              QStringLiteral("; Written by kevra-host at each start: the demo's tax authority runs on loopback.\n") +
                  nfeConfig);
    // The CT-e services: the published CT-e 4.00 schemas beside the manifests' ones.
    const QString cteSchemas = QDir(schemasDir_).absoluteFilePath(QStringLiteral("../cte-4.00"));
    // The CT-e side is optional, unlike the manifests' schemas: without this folder the pointer
    // stays null, "cteConfig.ini" is not written and the rest of the start goes on.
    if (QFileInfo(cteSchemas).isDir()) {
        cteSimulator_ = std::make_unique<CteAuthoritySimulator>(
            CteAuthoritySimulator::Options{certs.serverCert, certs.serverKey, certs.caCert, cteSchemas});
        cteSimulator_->start();
        // AND binds tighter than OR, so the protocol is required for 'A' and 'C' only; a CT-e in
        // 'P' is taken without one.
        db::ExecResult ctes = connection.execute(
            QStringLiteral(
                "SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO, SITUACAO FROM KEVRA_FIS.CTE "
                "WHERE CHAVE_ACESSO IS NOT NULL AND (SITUACAO IN ('A', 'C') AND NUMERO_PROTOCOLO IS NOT NULL "
                "OR SITUACAO = 'P')"),
            none);
        // A CT-e the demo left in processing is one the authority is still processing.
        while (ctes.cursor && ctes.cursor->fetch()) {
            const QString situacao = ctes.cursor->value(2).toString();
            // 'C' is registered as 101, 'P' as 105 and the remaining 'A' as 100.
            cteSimulator_->registerCte(ctes.cursor->value(0).toString(), ctes.cursor->value(1).toString(),
                                       situacao == QLatin1String("C")   ? QStringLiteral("101")
                                       : situacao == QLatin1String("P") ? QStringLiteral("105")
                                                                        : QStringLiteral("100"));
        }
        ctes = {};
        writeFile(
            QDir(configFolder_).filePath(QStringLiteral("cteConfig.ini")),
            QStringLiteral("; Written by kevra-host at each start: the demo's tax authority runs on loopback.\n") +
                CteAuthoritySimulator::componentConfiguration(
                    cteSimulator_->baseUrl(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("xml"))),
                    certs.caCert, states, 5000, 30000));
    }

    // These options outlive the service's creation: the SAT's service and the database rows below
    // take their login from them. The group and user are not set here, so they keep the defaults
    // of Options.
    DocumentManagerSimulator::Options managerOptions;
    managerOptions.senha = randomPassword();
    managerOptions.certificado = certs.clientPkcs12;
    managerOptions.senhaCertificado = password;
    // What the service was asked, for the person trying the document-manager road.
    managerOptions.arquivoLog = dir.filePath(QStringLiteral("manager.log"));
    // The service invoices' records, which the NFS-e key dialog reaches as the ODBC data source
    // "EdocNFSe": an odbc.ini beside the database, where unixODBC is pointed.
    managerOptions.arquivoNFSe = dir.filePath(QStringLiteral("EdocNFSe.db"));
    writeFile(
        dir.filePath(QStringLiteral("odbc.ini")),
        QStringLiteral("; Written by kevra-host at each start: the NFS-e records of the demo's document manager.\n"
                       "[EdocNFSe]\nDriver=SQLite3\nDatabase=") +
            managerOptions.arquivoNFSe + QLatin1Char('\n'));
    // unixODBC finds its user data sources through this variable. It applies to this process and
    // to those it starts afterwards, so it must be set before the data source is first opened.
    qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("odbc.ini"))));
    manager_ = std::make_unique<DocumentManagerSimulator>(managerOptions);
    // The port is kept because the companies' and the points of sale's rows need it below.
    const int managerPort = manager_->start();
    // The notes and bills the demo data says the document manager already authorised or
    // cancelled for the companies that send through it (the service keeps nothing between runs),
    // each with the TX2 it was sent with so the service has its XML to print and export.
    QString heldErrors;
    // Runs after the service has started and before any company row points to it. What it reports
    // in heldErrors is only logged further down and does not stop the start.
    DocumentosGuardadosManager::registrar(connection, *manager_, &heldErrors);
    // The issuers whose certificate the service holds with another expiry.
    db::ExecResult certificados = connection.execute(
        QStringLiteral("SELECT CNPJ, TO_CHAR(VENCIMENTO, 'DD/MM/YYYY HH24:MI:SS') FROM KEVRA_NFE.MANAGER_CERTIFICADO"),
        none);
    while (certificados.cursor && certificados.cursor->fetch())
        manager_->definirVencimentoCertificado(certificados.cursor->value(0).toString(),
                                               certificados.cursor->value(1).toString());
    certificados = {};
    if (!heldErrors.isEmpty())
        qWarning("kevra-host: %s", qPrintable(heldErrors));

    PdvLocalServiceSimulator::Options satOptions;
    // The SAT is registered to the company of its point of sale (PDV 8450).
    {
        // The inner block ends the cursor's life before the same PDV row is updated below.
        db::ExecResult cgc = connection.execute(
            QStringLiteral("SELECT E.CGC FROM KEVRA_PDV.EMPRESA E, KEVRA_PDV.PDV P WHERE P.SEQUENCIAL_PDV = 8450 "
                           "AND E.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            none);
        // Removing all non-digits turns 11.222.333/0001-81 into 11222333000181. If the point of
        // sale is not in the database, the option keeps its default.
        if (cgc.cursor && cgc.cursor->fetch())
            satOptions.cnpj = cgc.cursor->value(0).toString().remove(QRegularExpression(QStringLiteral("\\D")));
    }
    satOptions.grupo = managerOptions.grupo;
    satOptions.usuario = managerOptions.usuario;
    // The service beside the SAT takes the company's one point-of-sale login (KEVRA_PDV.PARAMETROS
    // EDOC_*), the same row the points of sale's NFC-e sends use; it is written below.
    satOptions.senha = managerOptions.senha;
    satOptions.arquivoLog = dir.filePath(QStringLiteral("sat.log"));
    sat_ = std::make_unique<PdvLocalServiceSimulator>(satOptions);
    {
        // The service is started while the parameter is being built, so the port written to the
        // row is the one it is listening on. Without a PDV 8450 the update touches no row.
        db::ParamList params{param("porta", QString::number(sat_->start()))};
        connection.execute(QStringLiteral("UPDATE KEVRA_PDV.PDV SET SAT_IP = '127.0.0.1', SAT_PORTA = :porta "
                                          "WHERE SEQUENCIAL_PDV = 8450"),
                           params);
    }

    // All companies share one certificate file, one password and one service login. The path and
    // password written here are what the next start compares to decide on reuse. Only existing
    // PARAMETROS rows change; none is inserted for a company that lacks one.
    for (const QString& company : companies) {
        db::ParamList params{param("caminho", certs.clientPkcs12),
                             param("senha", password),
                             param("host", manager_->host()),
                             param("porta", QString::number(managerPort)),
                             param("senhaManager", managerOptions.senha),
                             param("grupo", managerOptions.grupo),
                             param("usuario", managerOptions.usuario),
                             param("empresa", company)};
        connection.execute(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :caminho, "
                                          "SENHA_CERTIFICADO = :senha, EDOC_HOST = :host, EDOC_PORTA = :porta, "
                                          "EDOC_SENHA = :senhaManager, EDOC_GRUPO = :grupo, EDOC_USUARIO = :usuario "
                                          "WHERE CODIGO_EMPRESA = :empresa"),
                           params);
    }
    // The points of sale post their coupons to the same service.
    db::ParamList pdv{param("host", manager_->host()), param("porta", QString::number(managerPort)),
                      param("senhaManager", managerOptions.senha), param("grupo", managerOptions.grupo),
                      param("usuario", managerOptions.usuario)};
    // There is no WHERE, so all rows of the points of sale's parameters get the same address and
    // login, matching what the SAT's service was given above.
    connection.execute(QStringLiteral("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_HOST = :host, EDOC_PORTA = :porta, "
                                      "EDOC_SENHA = :senhaManager, EDOC_GRUPO = :grupo, EDOC_USUARIO = :usuario"),
                       pdv);
}

}  // namespace hostsim
