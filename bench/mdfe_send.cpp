// The manifest's send road on a manifest of 50 documents: its TX2 written from the tables,
// converted to the authority's XML, signed, validated against the authority's schema and sent
// to the authority's simulator over mutual TLS, each step beside the floor of the libraries it
// stands on, in the same run:
// - convert and sign against libxml2 parsing the same XML and xmlsec signing it (target 1.5);
// - the schema validation against libxml2 validating the same XML with the schema compiled
//   once (target 1.2);
// - the send against a bare mutual-TLS POST of the same bytes to the same server, one
//   connection kept open between the posts as the component keeps its own (target 1.5).
// The simulator answers on a thread of its own: the figures are the CPU time of the sending
// thread.

#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include "BenchRatio.h"

#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "MdfeAuthoritySimulator.h"
#include "XmlDocumentTools.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/tx2/Tx2MDFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/fiscal/TspdMDFe.h"
#include "platform/fiscal/XmlSecurity.h"
#include "platform/rtl/TComponent.h"
#include "platform/xml/XmlDocument.h"

namespace {

constexpr int kDocuments = 50;
const QString kPassword = QStringLiteral("s3nh@-A1");

// The demo's manifest 1 (two CT-e to São Paulo) with 48 more CT-e to the same town, an
// authority that holds its certificates and schemas, and a component configured for it.
struct Road {
    QTemporaryDir dir;
    hostsim::LoopbackCertificates certs = hostsim::LoopbackCertificates::create(dir.path(), kPassword);
    hostsim::HostDb db;
    hostsim::MdfeAuthoritySimulator authority{
        {certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_BENCH_SCHEMAS_DIR "/mdfe-3.00")}};
    TComponent owner;
    TNotasTecnicasMDFe notes{[] { return QStringLiteral("Homologação"); }};
    TMontadorTX2MDFe writer{&owner, notes};
    TspdMDFe component;
    QString tx2, xml, signedXml;
    QString schema = QStringLiteral(KEVRA_BENCH_SCHEMAS_DIR "/mdfe-3.00/mdfe_v3.00.xsd");

    Road() {
        for (int i = 3; i <= kDocuments; ++i)
            db.exec(QStringLiteral(
                        "INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                        "INFORMAR_CTE_NFE, CHAVE_ACESSO, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, VALOR_TOTAL_CARGA, "
                        "PESO_TOTAL_CARGA, MUNICIPIO_DESCARREGAMENTO_ID, MUNICIPIO_DESCARREGAMENTO_COD, "
                        "MUNICIPIO_DESCARREGAMENTO_NOM, DESTINATARIO_ID_ENTIDADE) VALUES (%1, 1, 1, 0, "
                        "'4126121122233300018157001%2%3', '%4', '1', TRUNC(SYSDATE) - 1, 1000, 500, 6, "
                        "3550308, 'SÃO PAULO', 21)")
                        .arg(9400 + i)
                        .arg(3000 + i, 9, 10, QLatin1Char('0'))
                        .arg(QStringLiteral("1%1").arg(i, 8, 10, QLatin1Char('0')) + QLatin1Char('0'))
                        .arg(3000 + i));
        db.exec(
            QStringLiteral("UPDATE KEVRA_FIS.MDFE SET TOTAL_QUANTIDADE_CTE = %1 WHERE ID_MDFE = 1").arg(kDocuments));

        authority.start();
        const QString config = dir.filePath(QStringLiteral("mdfeConfig.ini"));
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write(hostsim::MdfeAuthoritySimulator::componentConfiguration(
                    authority.baseUrl(), dir.filePath(QStringLiteral("xml")), certs.caCert)
                    .toUtf8());
        f.close();
        component.LoadConfig(config);
        component.CNPJ = QStringLiteral("11222333000181");
        component.UF = QStringLiteral("PR");
        component.CaminhoCertificado = certs.clientPkcs12;
        component.SenhaCertificado = kPassword;

        tx2 = writeTx2();
        xml = component.ConverterTx2ParaXml(tx2);
        signedXml = component.AssinarMDFe(xml);
        QString error;
        if (!hostsim::XmlDocumentTools::validate(xml::Document::fromString(signedXml), schema, &error))
            std::fprintf(stderr, "the manifest does not pass the schema: %s\n", qPrintable(error));
        const QString reply = component.EnviarMDFeSincrono(signedXml);
        if (!reply.contains(QLatin1String("<cStat>100</cStat>")))
            std::fprintf(stderr, "the manifest was not authorised: %s\n", qPrintable(reply.left(400)));
    }

    QString writeTx2() {
        TMDFe mdfe;
        mdfe.id_mdfe = 1;
        writer.montarTX2MDFe(mdfe, 77);
        return QStringLiteral("Formato=tx2\r\n") + textoTX2(mdfe.MDFe);
    }
};

Road* road = nullptr;

void SendRoad(benchmark::State& state) {
    for (auto _ : state) {
        const QString tx2 = road->writeTx2();
        const QString xml = road->component.AssinarMDFe(road->component.ConverterTx2ParaXml(tx2));
        QString error;
        benchmark::DoNotOptimize(
            hostsim::XmlDocumentTools::validate(xml::Document::fromString(xml), road->schema, &error));
        benchmark::DoNotOptimize(road->component.EnviarMDFeSincrono(xml));
    }
}
BENCHMARK(SendRoad)->Unit(benchmark::kMillisecond);

void Tx2FromTables(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(road->writeTx2());
}
BENCHMARK(Tx2FromTables)->Unit(benchmark::kMillisecond);

void ConvertAndSign(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(road->component.AssinarMDFe(road->component.ConverterTx2ParaXml(road->tx2)));
}
BENCHMARK(ConvertAndSign)->Unit(benchmark::kMicrosecond);

// libxml2 parsing the converted XML, xmlsec signing it as the authority asks (enveloped,
// C14N, RSA-SHA1, the certificate in KeyInfo) with a key made once, and the signed document
// written out.
void ParseAndSignFloor(benchmark::State& state) {
    fiscal::XmlSecurity::initialize();
    fiscal::Pkcs12Certificate certificate(road->certs.clientPkcs12, kPassword);
    // The key and its certificate made once for every signature.
    EVP_PKEY* pkey = certificate.privateKey();
    EVP_PKEY_up_ref(pkey);
    xmlSecKeyPtr key = xmlSecKeyCreate();
    xmlSecKeySetValue(key, xmlSecOpenSSLEvpKeyAdopt(pkey));
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
    X509_up_ref(certificate.certificate());
    xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, certificate.certificate());
    X509_up_ref(certificate.certificate());
    xmlSecOpenSSLKeyDataX509AdoptCert(x509, certificate.certificate());
    const QByteArray bytes = road->xml.toUtf8();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        xmlNodePtr root = xmlDocGetRootElement(doc);
        xmlNodePtr target = root->children;
        while (target && !(target->type == XML_ELEMENT_NODE && xmlStrEqual(target->name, BAD_CAST "infMDFe")))
            target = target->next;
        xmlAttrPtr idAttr = xmlHasProp(target, BAD_CAST "Id");
        xmlChar* id = xmlGetProp(target, BAD_CAST "Id");
        xmlAddID(nullptr, doc, id, idAttr);
        const QByteArray uri = QByteArray("#") + reinterpret_cast<const char*>(id);
        xmlFree(id);
        xmlNodePtr signature =
            xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        xmlAddChild(root, signature);
        xmlNodePtr reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr,
                                                               BAD_CAST uri.constData(), nullptr);
        xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId);
        xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId);
        xmlSecTmplX509DataAddCertificate(
            xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr)));
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        ctx->signKey = key;
        if (xmlSecDSigCtxSign(ctx, signature) < 0)
            state.SkipWithError("xmlsec did not sign");
        ctx->signKey = nullptr;  // kept for the next signature
        xmlSecDSigCtxDestroy(ctx);
        xmlChar* out = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc, &out, &size, "UTF-8");
        benchmark::DoNotOptimize(size);
        xmlFree(out);
        xmlFreeDoc(doc);
    }
    xmlSecKeyDestroy(key);
}
BENCHMARK(ParseAndSignFloor)->Unit(benchmark::kMicrosecond);

// The authority's check of what it receives, the signed manifest parsed and validated.
void SchemaValidation(benchmark::State& state) {
    for (auto _ : state) {
        QString error;
        if (!hostsim::XmlDocumentTools::validate(xml::Document::fromString(road->signedXml), road->schema, &error))
            state.SkipWithError("the manifest does not pass the schema");
    }
}
BENCHMARK(SchemaValidation)->Unit(benchmark::kMicrosecond);

// libxml2 parsing the same text and validating it against the schema compiled once.
void SchemaValidationFloor(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(road->schema);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.constData());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    const QByteArray bytes = road->signedXml.toUtf8();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
        if (xmlSchemaValidateDoc(valid, doc) != 0)
            state.SkipWithError("the manifest does not pass the schema");
        xmlSchemaFreeValidCtxt(valid);
        xmlFreeDoc(doc);
    }
    xmlSchemaFree(schema);
}
BENCHMARK(SchemaValidationFloor)->Unit(benchmark::kMicrosecond);

// The component's synchronous send of the signed manifest (the authority answers a duplicate
// after the first run, the same answer the floor gets for the same bytes), as the road sends it:
// the text the component has just signed (the road's runs in between sign manifests of their
// own).
void Send(benchmark::State& state) {
    if (road->component.AssinarMDFe(road->xml) != road->signedXml)
        state.SkipWithError("the manifest signs to other bytes");
    for (auto _ : state)
        benchmark::DoNotOptimize(road->component.EnviarMDFeSincrono(road->signedXml));
}
BENCHMARK(Send)->Unit(benchmark::kMicrosecond);

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<QByteArray*>(out)->append(data, qsizetype(size * count));
    return size * count;
}

// The same SOAP envelope posted with libcurl over one kept connection, the same client
// certificate (from the same PKCS#12) and trusted root.
void BareTlsPostFloor(benchmark::State& state) {
    const xml::Document manifest = xml::Document::fromString(road->signedXml);
    xml::Document envelope =
        xml::Document::create(QStringLiteral("Envelope"), QStringLiteral("http://www.w3.org/2003/05/soap-envelope"),
                              QStringLiteral("soap12"));
    envelope.root()
        .appendElement(QStringLiteral("Body"))
        .appendElement(QStringLiteral("mdfeDadosMsg"),
                       QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc"))
        .appendCopy(manifest.root());
    const QByteArray body = envelope.toString().toUtf8();
    const QByteArray url = (road->authority.baseUrl() + hostsim::MdfeAuthoritySimulator::recepcaoSincPath()).toUtf8();
    const QByteArray caFile = QFile::encodeName(road->certs.caCert);
    fiscal::Pkcs12Certificate certificate(road->certs.clientPkcs12, kPassword);
    QByteArray cert = certificate.der(), key = certificate.privateKeyPem();
    CURL* curl = curl_easy_init();
    curl_blob certBlob{cert.data(), size_t(cert.size()), CURL_BLOB_NOCOPY};
    curl_blob keyBlob{key.data(), size_t(key.size()), CURL_BLOB_NOCOPY};
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
    headers = curl_slist_append(headers, "Expect:");
    QByteArray reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &certBlob);
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "DER");
    curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &keyBlob);
    curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // As the component: a new connection does not resume a TLS session of an earlier one.
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    for (auto _ : state) {
        reply.clear();
        if (curl_easy_perform(curl) != CURLE_OK) {
            std::fprintf(stderr, "the bare post failed: %s\n", error);
            state.SkipWithError("the bare post failed");
            break;
        }
        benchmark::DoNotOptimize(reply.size());
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}
BENCHMARK(BareTlsPostFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char*> args = bench::withDefaultRepetitions(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    Road r;
    road = &r;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("convert and sign / libxml2 parse + xmlsec sign", "ConvertAndSign", "ParseAndSignFloor", 1.5);
    reporter.printRatio("schema validation / libxml2 validation, schema compiled once", "SchemaValidation",
                        "SchemaValidationFloor", 1.2);
    reporter.printRatio("send / bare mutual-TLS POST of the same bytes", "Send", "BareTlsPostFloor", 1.5);
    benchmark::Shutdown();
    road = nullptr;
    return 0;
}
