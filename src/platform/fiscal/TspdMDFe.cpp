#include "TspdMDFe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "DamdfeLayout.h"
#include "Exception.h"
#include "MdfeXmlWriter.h"
#include "Pkcs12Certificate.h"
#include "SmtpClient.h"
#include "SoapClient.h"
#include "TIniFile.h"
#include "XmlSigner.h"

namespace {

const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");

QString element(const QString& xml, const QString& name)
{
    const QRegularExpression re(QStringLiteral("<%1[ >].*?</%1>").arg(name),
                                QRegularExpression::DotMatchesEverythingOption);
    return re.match(xml).captured(0);
}

QString elementText(const QString& xml, const QString& name)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(name));
    return re.match(xml).captured(1);
}

QString withoutDeclaration(QString xml)
{
    xml = xml.trimmed();
    if (xml.startsWith(QLatin1String("<?xml")))
        xml = xml.mid(xml.indexOf(QLatin1String("?>")) + 2).trimmed();
    return xml;
}

QString esc(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

const char* const kServices[] = {"MDFeRecepcaoSinc", "MDFeConsulta", "MDFeStatusServico", "MDFeRecepcaoEvento"};

} // namespace

TspdMDFe::TspdMDFe(TComponent* owner) : TComponent(owner) {}

TspdMDFe::~TspdMDFe() = default;

void TspdMDFe::LoadConfig(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw EFOpenError(QStringLiteral("Arquivo de configuração do MDF-e não encontrado: \"%1\"").arg(path));
    const TIniFile ini(path);
    const QString mdfe = QStringLiteral("MDFe");
    Ambiente = ini.ReadInteger(mdfe, QStringLiteral("Ambiente"), Ambiente);
    DiretorioXmlDestinatario = ini.ReadString(mdfe, QStringLiteral("DiretorioXmlDestinatario"), DiretorioXmlDestinatario);
    DiretorioTemplates = ini.ReadString(mdfe, QStringLiteral("DiretorioTemplates"), DiretorioTemplates);
    caBundle_ = ini.ReadString(mdfe, QStringLiteral("CertificadosConfiaveis"), QString());
    qrCodeUrl_ = ini.ReadString(mdfe, QStringLiteral("UrlQrCode"), QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode"));
    connectTimeoutMs_ = ini.ReadInteger(mdfe, QStringLiteral("TimeoutConexao"), connectTimeoutMs_);
    timeoutMs_ = ini.ReadInteger(mdfe, QStringLiteral("Timeout"), timeoutMs_);
    endpoints_.clear();
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& section : sections) {
        // [Servidores_<UF>_<Producao|Homologacao>]: one URL per service.
        const QStringList parts = section.split(QLatin1Char('_'));
        if (parts.size() != 3 || parts[0].compare(QLatin1String("Servidores"), Qt::CaseInsensitive) != 0)
            continue;
        for (const char* service : kServices) {
            const QString url = ini.ReadString(section, QLatin1String(service), QString());
            if (!url.isEmpty())
                endpoints_[parts[1].toUpper() + QLatin1Char('/') + parts[2].toLower() + QLatin1Char('/') + QLatin1String(service)] = url;
        }
    }
}

QDateTime TspdMDFe::VencimentoCertificado() const
{
    return fiscal::Pkcs12Certificate(CaminhoCertificado, SenhaCertificado).notAfter();
}

QString TspdMDFe::tpAmb() const
{
    return Ambiente == 0 ? QStringLiteral("1") : QStringLiteral("2");
}

QString TspdMDFe::endpoint(const QString& service) const
{
    const QString environment = Ambiente == 0 ? QStringLiteral("producao") : QStringLiteral("homologacao");
    const QString url = endpoints_.value(UF.toUpper() + QLatin1Char('/') + environment + QLatin1Char('/') + service);
    if (url.isEmpty())
        throw Exception(QStringLiteral("Endereço do serviço %1 não configurado para a UF \"%2\" em %3")
                            .arg(service, UF, Ambiente == 0 ? QStringLiteral("produção") : QStringLiteral("homologação")));
    return url;
}

QString TspdMDFe::call(const QString& service, const QString& payload) const
{
    fiscal::SoapSettings settings;
    settings.certificateFile = CaminhoCertificado;
    settings.certificatePassword = SenhaCertificado;
    settings.caBundleFile = caBundle_;
    settings.connectTimeoutMs = connectTimeoutMs_;
    settings.timeoutMs = timeoutMs_;
    // Opening the certificate first gives its own message for a wrong password or file.
    fiscal::Pkcs12Certificate check(CaminhoCertificado, SenhaCertificado);
    return fiscal::SoapClient(settings).call(endpoint(service), service, withoutDeclaration(payload));
}

void TspdMDFe::writeFile(const QString& name, const QString& text) const
{
    if (DiretorioXmlDestinatario.isEmpty())
        return;
    QDir().mkpath(DiretorioXmlDestinatario);
    QFile file(QDir(DiretorioXmlDestinatario).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw EFCreateError(QStringLiteral("Não foi possível gravar \"%1\"").arg(file.fileName()));
}

QString TspdMDFe::ConverterTx2ParaXml(const QString& aTx2) const
{
    return fiscal::MdfeXmlWriter(qrCodeUrl_.isEmpty() ? QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode")
                                                      : qrCodeUrl_)
        .write(aTx2);
}

QString TspdMDFe::AssinarMDFe(const QString& aXmlMDFe) const
{
    fiscal::Pkcs12Certificate certificate(CaminhoCertificado, SenhaCertificado);
    QString xml = withoutDeclaration(aXmlMDFe);
    // A manifest issued in contingency carries the key signed with the certificate in its QR code.
    if (elementText(xml, QStringLiteral("tpEmis")) == QLatin1String("2")) {
        const QString key = elementText(xml, QStringLiteral("qrCodMDFe")).section(QStringLiteral("chMDFe="), 1).left(44);
        const QString sign = QString::fromLatin1(certificate.signSha1(key.toLatin1()).toBase64());
        xml.replace(QStringLiteral("</qrCodMDFe>"), QStringLiteral("&amp;sign=") + esc(sign) + QStringLiteral("</qrCodMDFe>"));
    }
    return fiscal::XmlSigner(certificate).sign(xml, QStringLiteral("infMDFe"));
}

QString TspdMDFe::EnviarMDFeSincrono(const QString& aXmlMDFe) const
{
    const QString mdfe = withoutDeclaration(aXmlMDFe);
    const QString key = QRegularExpression(QStringLiteral("Id=\"MDFe(\\d{44})\"")).match(mdfe).captured(1);
    if (key.isEmpty())
        throw Exception(QStringLiteral("MDF-e sem chave de acesso (atributo Id de infMDFe)"));
    if (ModoOperacao == moContingencia) {
        // Issued offline: the signed document is kept for the later transmission and printing.
        writeFile(key + QStringLiteral("-mdfe.xml"), mdfe);
        return QStringLiteral("<retMDFe xmlns=\"%1\" versao=\"3.00\"><tpAmb>%2</tpAmb><cUF>%3</cUF><verAplic>KEVRA</verAplic>"
                              "<cStat>999</cStat><xMotivo>MDF-e REGISTRADA em contingencia</xMotivo></retMDFe>")
            .arg(kNs, tpAmb(), key.left(2));
    }
    const QString reply = call(QStringLiteral("MDFeRecepcaoSinc"), mdfe);
    if (elementText(reply, QStringLiteral("cStat")) == QLatin1String("100")) {
        const QString protocol = element(reply, QStringLiteral("protMDFe"));
        writeFile(key + QStringLiteral("-mdfe.xml"),
                  QStringLiteral("<mdfeProc xmlns=\"%1\" versao=\"3.00\">").arg(kNs) + mdfe + protocol
                      + QStringLiteral("</mdfeProc>"));
    }
    return reply;
}

QString TspdMDFe::ConsultarMDFe(const QString& aChaveMDFe) const
{
    return call(QStringLiteral("MDFeConsulta"),
                QStringLiteral("<consSitMDFe xmlns=\"%1\" versao=\"3.00\"><tpAmb>%2</tpAmb><xServ>CONSULTAR</xServ>"
                               "<chMDFe>%3</chMDFe></consSitMDFe>")
                    .arg(kNs, tpAmb(), esc(aChaveMDFe.trimmed())));
}

QString TspdMDFe::StatusDoServicoMDFe() const
{
    return call(QStringLiteral("MDFeStatusServico"),
                QStringLiteral("<consStatServMDFe xmlns=\"%1\" versao=\"3.00\"><tpAmb>%2</tpAmb><xServ>STATUS</xServ>"
                               "</consStatServMDFe>")
                    .arg(kNs, tpAmb()));
}

QString TspdMDFe::sendEvent(const QString& key, const QString& type, const QString& sequence, const QString& dhEvento,
                            const QString& zone, const QString& detail) const
{
    const QString k = key.trimmed();
    const int seq = sequence.trimmed().toInt();
    // A date-time without its zone gets the state's zone.
    const QString when = dhEvento.trimmed().size() > 19 ? dhEvento.trimmed() : dhEvento.trimmed() + zone.trimmed();
    const QString cnpj = CNPJ.isEmpty() ? k.mid(6, 14) : CNPJ;
    const QString event =
        QStringLiteral("<eventoMDFe xmlns=\"%1\" versao=\"3.00\"><infEvento Id=\"ID%2%3%4\"><cOrgao>%5</cOrgao>"
                       "<tpAmb>%6</tpAmb><CNPJ>%7</CNPJ><chMDFe>%3</chMDFe><dhEvento>%8</dhEvento><tpEvento>%2</tpEvento>"
                       "<nSeqEvento>%9</nSeqEvento><detEvento versaoEvento=\"3.00\">%10</detEvento></infEvento></eventoMDFe>")
            .arg(kNs, type, esc(k), QString::number(seq).rightJustified(2, QLatin1Char('0')), esc(k.left(2)), tpAmb(),
                 esc(cnpj), esc(when), QString::number(seq))
            .arg(detail);
    fiscal::Pkcs12Certificate certificate(CaminhoCertificado, SenhaCertificado);
    const QString signedEvent = fiscal::XmlSigner(certificate).sign(event, QStringLiteral("infEvento"));
    const QString reply = call(QStringLiteral("MDFeRecepcaoEvento"), signedEvent);
    if (type == QLatin1String("110111") && elementText(reply, QStringLiteral("cStat")) == QLatin1String("135"))
        writeFile(k + QStringLiteral("-caneve.xml"), QStringLiteral("<procEventoMDFe xmlns=\"%1\" versao=\"3.00\">").arg(kNs)
                                                        + signedEvent + reply + QStringLiteral("</procEventoMDFe>"));
    return reply;
}

QString TspdMDFe::CancelarMDFe(const QString& aChaveMDFe, const QString& aNumProtocolo, const QString& aJustificativa,
                               const QString& aDHEvento, const QString& aSequenciaEvento,
                               const QString& aFusoHorario) const
{
    return sendEvent(aChaveMDFe, QStringLiteral("110111"), aSequenciaEvento, aDHEvento, aFusoHorario,
                     QStringLiteral("<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>%1</nProt><xJust>%2</xJust>"
                                    "</evCancMDFe>")
                         .arg(esc(aNumProtocolo.trimmed()), esc(aJustificativa.trimmed())));
}

QString TspdMDFe::EncerrarMDFe(const QString& aChaveMDFe, const QString& aNumProtocolo, const QString& aDHEvento,
                               const QString& aSequenciaEvento, const QString& aDataEncerramento,
                               const QString& aCodUFEncerramento, const QString& aCodMunicipioEncerramento,
                               const QString& aFusoHorario, const QString& aEncPorTerceiro) const
{
    const QString byThirdParty = aEncPorTerceiro.trimmed() == QLatin1String("1")
                                     ? QStringLiteral("<indEncPorTerceiro>1</indEncPorTerceiro>")
                                     : QString();
    return sendEvent(aChaveMDFe, QStringLiteral("110112"), aSequenciaEvento, aDHEvento, aFusoHorario,
                     QStringLiteral("<evEncMDFe><descEvento>Encerramento</descEvento><nProt>%1</nProt><dtEnc>%2</dtEnc>"
                                    "<cUF>%3</cUF><cMun>%4</cMun>%5</evEncMDFe>")
                         .arg(esc(aNumProtocolo.trimmed()), esc(aDataEncerramento.trimmed().left(10)),
                              esc(aCodUFEncerramento.trimmed()), esc(aCodMunicipioEncerramento.trimmed()), byThirdParty));
}

QString TspdMDFe::IncluirCondutorMDFe(const QString& aChaveMDFe, const QString& aNumProtocolo,
                                      const QString& aDHEvento, const QString& aSequenciaEvento,
                                      const QString& aNomeCondutor, const QString& aCPFCondutor,
                                      const QString& aFusoHorario) const
{
    Q_UNUSED(aNumProtocolo) // the driver-inclusion event does not carry the authorisation protocol
    QString cpf = aCPFCondutor;
    cpf.remove(QRegularExpression(QStringLiteral("\\D")));
    return sendEvent(aChaveMDFe, QStringLiteral("110114"), aSequenciaEvento, aDHEvento, aFusoHorario,
                     QStringLiteral("<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor>"
                                    "<xNome>%1</xNome><CPF>%2</CPF></condutor></evIncCondutorMDFe>")
                         .arg(esc(aNomeCondutor.trimmed()), cpf));
}

void TspdMDFe::EnviaEmailXMLMDFe(const QString& aArquivoXML, const QString& aOutros,
                                 const QString& aEmailDestinatario) const
{
    const auto addresses = [](const QString& list) {
        QStringList out;
        for (const QString& a : list.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
            if (!a.trimmed().isEmpty())
                out << a.trimmed();
        return out;
    };
    fiscal::SmtpSettings settings;
    settings.server = EmailSettings.ServidorSmtp;
    settings.port = EmailSettings.Porta;
    settings.user = EmailSettings.Usuario;
    settings.password = EmailSettings.Senha;
    settings.caBundleFile = caBundle_;
    settings.connectTimeoutMs = connectTimeoutMs_;
    settings.timeoutMs = timeoutMs_;
    fiscal::MailMessage message;
    message.from = EmailSettings.EmailRemetente;
    message.to = addresses(aEmailDestinatario.trimmed().isEmpty() ? EmailSettings.EmailDestinatario : aEmailDestinatario);
    message.cc = addresses(EmailSettings.CC);
    message.bcc = addresses(EmailSettings.CCo);
    message.subject = EmailSettings.Assunto;
    message.text = EmailSettings.Mensagem;
    message.attachments << aArquivoXML.trimmed();
    for (const QString& other : aOutros.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!other.trimmed().isEmpty())
            message.attachments << other.trimmed();
    fiscal::SmtpClient(settings).send(message);
}

namespace {

void refuseTemplate(const QString& aTemplate)
{
    // The DAMDFE has the one layout of the public model; a template cannot change it.
    if (!aTemplate.trimmed().isEmpty())
        throw ENotSupportedException(QStringLiteral("Modelo de DAMDFE não suportado: \"%1\"").arg(aTemplate));
}

} // namespace

void TspdMDFe::ImprimirMDFe(const QString& aXmlMDFe, const QString& aTemplate, const QString& aImpressora) const
{
    refuseTemplate(aTemplate);
    fiscal::DamdfeLayout(aXmlMDFe, DAMDFESettings.LogotipoEmitente).print(aImpressora);
}

void TspdMDFe::ExportarMDFe(const QString& aXmlMDFe, const QString& aTemplate, const QString& aArquivo,
                            int aFormato) const
{
    refuseTemplate(aTemplate);
    if (aFormato != 1)
        throw ENotSupportedException(QStringLiteral("Formato de exportação do DAMDFE não suportado: %1").arg(aFormato));
    const fiscal::DamdfeLayout layout(aXmlMDFe, DAMDFESettings.LogotipoEmitente);
    QDir().mkpath(QFileInfo(aArquivo).absolutePath());
    layout.exportPdf(aArquivo);
}
