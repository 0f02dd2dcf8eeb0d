/*
 * Sends a trip (romaneio) to the monitoring web service or cancels it there, and records the
 * outcome on the romaneio. Both operations read the company's settings first and stop unless the
 * service applies. For a sending, PreencherViagem builds the tree of trip, deliveries, invoices
 * and items from four queries, GerarXMLSoapViagem writes a copy for storage, and the proxy makes
 * the real call. The answer is also copied as XML, and a positive id in it counts as acceptance.
 * Amounts are summed as integer millionths and rounded to one decimal only in the totals.
 */
#include "integrations/U_IntegracaoMonitoramento.h"

#include <memory>

#include "integrations/WSIntegracaoRavex.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TDateTime.h"
#include "platform/soap/Remotable.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/xml/XmlDocument.h"
#include "shared/U_KEVRA.h"

using namespace WSIntegracaoRavex;

namespace U_IntegracaoMonitoramento {

namespace {

// The result names the operation element in the XML copies, with "Response" added for an answer.
// Any value other than ImportarViagem yields the cancellation's name, so a new TServico value
// needs its own branch.
QString nomeServico(TServico servico) {
    return servico == ImportarViagem ? QStringLiteral("ImportarViagem") : QStringLiteral("CancelarViagem");
}

// The defaults describe a company without a settings row: utiliza stays false, which is enough for
// servicoParametrizado to turn the call down.
struct Parametros {
    bool utiliza = false;
    QString layout;
    QString url;
    QString usuario;
    QString senha;
    QString codigoCancelamento;
};

// Reads the first settings row of the company. A missing row is no error and returns the defaults.
Parametros lerParametros(double codigoEmpresa) {
    auto q = NovaConsulta({QStringLiteral("select utiliza_monitoramento_viagem, web_service_host, web_service_url,"),
                           QStringLiteral("       web_service_usuario, web_service_senha, caminho_exportacao_xml,"),
                           QStringLiteral("       codigo_cancelamento, tipo_monitoramento, layout_integracao"),
                           QStringLiteral("  from kevra_ven.parametros where codigo_empresa = :codigo_empresa")});
    q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsFloat(codigoEmpresa);
    q->Open();
    Parametros p;
    if (q->IsEmpty())
        return p;
    // Trimming makes a setting that holds only blanks count as missing in faltaParametro. The
    // password is read without this helper, so blanks at its ends are kept and sent.
    auto texto = [&](const char* c) { return q->FieldByName(QString::fromLatin1(c))->AsString().trimmed(); };
    p.utiliza = q->FieldByName(QStringLiteral("utiliza_monitoramento_viagem"))->AsInteger() == 1;
    p.layout = texto("layout_integracao");
    p.url = texto("web_service_url");
    p.usuario = texto("web_service_usuario");
    p.senha = q->FieldByName(QStringLiteral("web_service_senha"))->AsString();
    p.codigoCancelamento = texto("codigo_cancelamento");
    return p;
}

// The settings' gaps, in the order they are checked; empty when the service can be called.
QString faltaParametro(const Parametros& p) {
    if (p.url.isEmpty())
        return QStringLiteral("URL do webservice não está parametrizado!");
    if (p.usuario.isEmpty())
        return QStringLiteral("O Usuário do webservice não está parametrizado!");
    if (p.senha.isEmpty())
        return QStringLiteral("A Senha do webservice não está parametrizado!");
    return QString();
}

// The company's settings when the service is to be called; else false, with codigo -1 and
// mensagem empty (not this company's service) or naming the missing setting.
bool servicoParametrizado(double codigoEmpresa, Parametros& p, QString& mensagem, int& codigo) {
    p = lerParametros(codigoEmpresa);
    // Set before any return, so callers that stop early, or whose call fails before an answer
    // arrives, report -1 and not a value left from an earlier trip.
    codigo = -1;
    // Leaves mensagem untouched, which is why both callers clear it beforehand: empty text with
    // codigo -1 is how they learn that the service does not apply to this company.
    if (!p.utiliza || p.layout != QLatin1String("R"))
        return false;
    mensagem = faltaParametro(p);
    return mensagem.isEmpty();
}

// Exact decimals as millionths: the totals of a delivery and of the trip are sums of amounts
// and weights, never rounded on the way.
qint64 milionesimos(const soap::XsdDecimal& d) {
    QString t = d.toXml();
    // The sign is taken off before the split because the whole part alone can lose it: "-0.5"
    // would give a whole part of -0, which is plain 0. Here it becomes 500000 and is negated at
    // the end.
    const bool negativo = t.startsWith(QLatin1Char('-'));
    if (negativo)
        t.remove(0, 1);
    const int ponto = t.indexOf(QLatin1Char('.'));
    const QString inteiro = ponto < 0 ? t : t.left(ponto);
    QString fracao = ponto < 0 ? QString() : t.mid(ponto + 1);
    qint64 v = inteiro.toLongLong() * 1000000;
    // The seventh decimal decides the rounding, away from zero since the sign is already off.
    // "-12.3456789" gives 12000000 for the whole part and 345678 for the first six decimals; the 9
    // that follows adds 1, so the result is -12345679.
    const bool arredonda = fracao.size() > 6 && fracao.at(6) >= QLatin1Char('5');
    // Padding on the right gives each digit its place value: "5" becomes "500000", half a unit,
    // where converting it unpadded would count five millionths.
    fracao = (fracao + QStringLiteral("000000")).left(6);
    v += fracao.toLongLong() + (arredonda ? 1 : 0);
    return negativo ? -v : v;
}

// The inverse of milionesimos, without trailing zeros. 12500000 splits into 12 and "500000" and
// becomes "12.5"; 3000000 loses its whole fraction and becomes "3" without a point.
soap::XsdDecimal deMilionesimos(qint64 v) {
    const bool negativo = v < 0;
    const qint64 a = negativo ? -v : v;
    // The zeros on the left matter: a remainder of 7 must read "000007", giving 0.000007, and not
    // 0.7.
    QString fracao = QStringLiteral("%1").arg(a % 1000000, 6, 10, QLatin1Char('0'));
    while (fracao.endsWith(QLatin1Char('0')))
        fracao.chop(1);
    QString t = QString::number(a / 1000000);
    if (!fracao.isEmpty())
        t += QLatin1Char('.') + fracao;
    return soap::XsdDecimal::fromXml(negativo ? QLatin1Char('-') + t : t);
}

// A total with one decimal place, rounded half away from zero, as the service takes the
// delivery and trip totals.
soap::XsdDecimal umaCasa(qint64 v) {
    const bool negativo = v < 0;
    const qint64 a = negativo ? -v : v;
    // Adding half a tenth before the integer division does the rounding on the magnitude: 12345678
    // gives 123 and "12.3", while 12350000 gives 124 and "12.4".
    const qint64 decimos = (a + 50000) / 100000;
    // The minus is written only when a tenth survives, so -40000 (-0.04) comes out as "0.0" and
    // not as "-0.0". The decimal is always present, even for whole totals.
    const QString t = QStringLiteral("%1%2.%3")
                          .arg(negativo && decimos != 0 ? QStringLiteral("-") : QString())
                          .arg(decimos / 10)
                          .arg(decimos % 10);
    return soap::XsdDecimal::fromXml(t);
}

// A column as an exact decimal: a number as the database holds it, a text (coordinates) read
// with "," or "." as its decimal point; empty or unreadable text counts as 0.
soap::XsdDecimal decimal(TField* f) {
    if (f->IsNull())
        return soap::XsdDecimal();
    // Text columns are parsed by hand so that a stored "-23,5505" becomes "-23.5505" whatever the
    // machine's regional settings are.
    if (f->DataType() == ftString || f->DataType() == ftWideString || f->DataType() == ftMemo) {
        QString t = f->AsString().trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return soap::XsdDecimal::isValid(t) ? soap::XsdDecimal::fromXml(t) : soap::XsdDecimal();
    }
    // Rounding to millionths strips the noise of binary floating point: 12.3 is held inexactly as
    // a double, but becomes 12300000 and is written back as "12.3". Digits beyond the sixth
    // decimal are lost here.
    return deMilionesimos(qRound64(f->AsFloat() * 1000000.0));
}

// A database date and time goes as the service reads it: its clock reading with a zero offset.
soap::XsdDateTime instante(TField* f) {
    if (f->IsNull())
        return soap::XsdDateTime();
    const QDateTime local = DateTimeToQDateTime(f->AsDateTime());
    // Date and time are relabelled as UTC, not converted: 14:30 in the database leaves as 14:30
    // with a zero offset, whatever the machine's zone. Using toUTC() here would shift the hour the
    // service sees.
    return soap::XsdDateTime::fromDateTime(QDateTime(local.date(), local.time(), Qt::UTC));
}

QString texto(TQuery* q, const char* coluna) {
    return q->FieldByName(QString::fromLatin1(coluna))->AsString();
}

int inteiro(TQuery* q, const char* coluna) {
    return q->FieldByName(QString::fromLatin1(coluna))->AsInteger();
}

// The romaneios whose orders and NF-e a trip of romaneio :sequencial_romaneio carries: itself
// unless it was split by transshipment (an empty flag counts as split), and its parts.
const QString kConjuntoCarga = QStringLiteral(
    "(select r1.sequencial_romaneio from kevra_ven.romaneio r1"
    "  where r1.sequencial_romaneio = :sequencial_romaneio and nvl(r1.possui_romaneio_transbordo, 1) = 0"
    " union all"
    " select r2.sequencial_romaneio from kevra_ven.romaneio r2"
    "  where r2.sequencial_romaneio_mestre = :sequencial_romaneio and r2.transbordo_carga = 1)");

}  // namespace

// Shows a line at once even while the calling code is busy in a long synchronous job. A null log
// is accepted and ignored, so callers without a log control need no check of their own.
void ExibirLogMonitoramento(TRichEdit* log, const QString& texto, TColor cor) {
    if (!log)
        return;
    log->AddLine(texto, cor);
    // Focus is moved only to a visible control, so logging into a hidden form does not take the
    // keyboard away from the window in use.
    if (log->isVisible())
        log->setFocus();
    log->repaint();
    // Handles the events waiting in the queue, which lets the window redraw but also lets other
    // handlers run in the middle of the caller's work. Callers must tolerate being re-entered here
    // and must keep their own objects alive across the call.
    if (Application)
        Application->ProcessMessages();
}

// Walks an object's field descriptions and writes one child element per field, descending into
// nested objects and lists. The type metadata drives it, so a field added to a remotable class
// appears in the copies without a change here. The parameters servico and resposta are only passed
// down the recursion and do not alter the output.
void SerializarObjetoXML(xml::Element node, const soap::TRemotable* objeto, TServico servico, bool resposta) {
    if (!objeto)
        return;
    const QList<soap::FieldInfo>& campos = objeto->fields();
    for (int i = 0; i < campos.size(); ++i) {
        const soap::FieldInfo& f = campos[i];
        const soap::FieldValue& v = objeto->value(i);
        // Created before the value is looked at, so an unset field still leaves its element in the
        // copy. Field descriptions and values are matched by index.
        xml::Element e = node.appendElement(f.name, QString());
        const bool vazio = !v.specified || v.nil;
        switch (f.type) {
        // A list field becomes a container with one child per entry, named after the entry's own
        // type; an empty list leaves just the container. This is how deliveries, their invoices
        // and the items end up nested in one another.
        case soap::XsdType::List:
            for (const auto& item : v.items) {
                xml::Element filho = e.appendElement(item->type().name, QString());
                SerializarObjetoXML(filho, item.get(), servico, resposta);
            }
            break;
        case soap::XsdType::Object:
            if (!vazio && v.object)
                SerializarObjetoXML(e, v.object.get(), servico, resposta);
            break;
        case soap::XsdType::Boolean:
            // Accepts both XML spellings of true, "true" and "1". Everything else, an unset field
            // included, is written as False, so the copy does not show whether the field was
            // missing.
            e.appendText(!vazio && (v.text == QLatin1String("true") || v.text == QLatin1String("1"))
                             ? QStringLiteral("True")
                             : QStringLiteral("False"));
            break;
        // Unset integers are written as 0, whereas types handled by the default branch, such as
        // texts and decimals, stay empty when unset.
        case soap::XsdType::Short:
        case soap::XsdType::UnsignedByte:
        case soap::XsdType::Int:
        case soap::XsdType::Long: e.appendText(vazio ? QStringLiteral("0") : v.text); break;
        case soap::XsdType::DateTime:
            if (!vazio)
                e.appendText(soap::XsdDateTime::fromXml(v.text).toDateTime().toLocalTime().toString(
                    QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            break;
        default:
            if (!vazio)
                e.appendText(v.text);
            break;
        }
    }
}

// Builds a readable record of a request or an answer, not the bytes that travel: the proxy
// serializes its own call. A request holds Login, an empty Senha and the object; an answer holds
// only the object. The password parameter has no name because it is not used, though callers still
// pass it.
void GerarXMLSoapViagem(const soap::TRemotable* objeto, const QString& login, const QString&, TServico servico,
                        bool resposta, const QString& ns, QString& XML) {
    xml::Document doc = xml::Document::create(
        QStringLiteral("Envelope"), QStringLiteral("schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("soap"));
    doc.root().declareNamespace(QStringLiteral("xsd"), QStringLiteral("w3.org/2001/XMLSchema"));
    doc.root().declareNamespace(QStringLiteral("xsi"), QStringLiteral("w3.org/2001/XMLSchema-instance"));
    xml::Element body = doc.root().appendElement(QStringLiteral("Body"), QString());
    const QString nome = nomeServico(servico) + (resposta ? QStringLiteral("Response") : QString());
    xml::Element operacao = body.appendElement(nome, ns);
    // In an answer the object's element repeats the operation's name, so ImportarViagemResponse
    // contains another ImportarViagemResponse with the fields. In a request the element takes the
    // name of the object's type instead.
    QString elementoObjeto = nome;
    if (!resposta) {
        operacao.appendElement(QStringLiteral("Login"), QString()).appendText(login);
        // The password goes only into the real call, never into a copy.
        operacao.appendElement(QStringLiteral("Senha"), QString());
        // A null object still yields an element under a fixed name; SerializarObjetoXML then
        // returns at once and leaves it empty.
        elementoObjeto = objeto ? objeto->type().name : QStringLiteral("Viagem");
    }
    SerializarObjetoXML(operacao.appendElement(elementoObjeto, QString()), objeto, servico, resposta);
    XML = QString::fromUtf8(doc.toBytes("utf-8", true));
}

// Stores both XML copies whatever the outcome, so a refused trip can be examined later, and
// derives the status from codigo alone. Nothing is written to the row before the final ExecSQL.
void AtualizarRomaneioEnvio(const QString& XMLEnvio, const QString& XMLRetorno, int codigo, double sequencialRomaneio) {
    auto q = NovaConsulta(
        {QStringLiteral("update kevra_ven.romaneio set xml_envio_monitoramento = :xml_envio,"),
         QStringLiteral("       xml_retorno_monitoramento = :xml_retorno, status_monitoramento = :status,"),
         QStringLiteral("       data_envio_monitoramento = :data_envio, usuario_envio_monitoramento = :usuario,"),
         QStringLiteral("       protocolo_envio_moni = :protocolo"),
         QStringLiteral(" where sequencial_romaneio = :sequencial_romaneio")});
    q->ParamByName(QStringLiteral("xml_envio"))->SetAsMemo(XMLEnvio);
    q->ParamByName(QStringLiteral("xml_retorno"))->SetAsMemo(XMLRetorno);
    // A positive codigo is the service's id for the trip and is kept as the protocol: 4711 stores
    // status "A" with protocol 4711. Zero or a negative number stores "P" instead.
    if (codigo > 0) {
        q->ParamByName(QStringLiteral("status"))->SetAsString(QStringLiteral("A"));
        q->ParamByName(QStringLiteral("data_envio"))->SetAsDateTime(DataHoraServidor());
        q->ParamByName(QStringLiteral("usuario"))->SetAsString(UsuarioBanco());
        q->ParamByName(QStringLiteral("protocolo"))->SetAsInteger(codigo);
    } else {
        q->ParamByName(QStringLiteral("status"))->SetAsString(QStringLiteral("P"));
        // The parameters are set to null explicitly because the statement assigns these columns in
        // both cases; a refused resend thereby also removes the date, user and protocol of an
        // earlier sending.
        q->ParamByName(QStringLiteral("data_envio"))->Clear();
        q->ParamByName(QStringLiteral("usuario"))->Clear();
        q->ParamByName(QStringLiteral("protocolo"))->Clear();
    }
    q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(sequencialRomaneio);
    q->ExecSQL();
}

void AtualizarRomaneioCancelamento(int codigo, double sequencialRomaneio) {
    // A refused cancellation leaves the trip as it was: still sent ("A"), so it is neither sent
    // again as pending nor taken for cancelled.
    if (codigo <= 0)
        return;
    // Touches just the status and the two cancellation columns, so the XML copies, the protocol
    // and the data of the original sending remain on the romaneio.
    auto q =
        NovaConsulta({QStringLiteral("update kevra_ven.romaneio set status_monitoramento = 'C',"),
                      QStringLiteral("       data_cancelamento_moni = :data, usuario_cancelamento_moni = :usuario"),
                      QStringLiteral(" where sequencial_romaneio = :sequencial_romaneio")});
    q->ParamByName(QStringLiteral("data"))->SetAsDateTime(DataHoraServidor());
    q->ParamByName(QStringLiteral("usuario"))->SetAsString(UsuarioBanco());
    q->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(sequencialRomaneio);
    q->ExecSQL();
}

// Sends one trip and reports through its output parameters. With atualizarRomaneio false the
// service is still called, but the romaneio is left as it was, and storing the outcome is up to
// the caller. Reading the settings happens outside the try block, so a database error there is
// raised and not turned into mensagem.
void EnviarViagemMonitoramento(double codigoEmpresa, double sequencialRomaneio, bool atualizarRomaneio,
                               QString& XMLEnvio, QString& XMLRetorno, QString& mensagem, int& codigo) {
    mensagem.clear();
    XMLEnvio.clear();
    XMLRetorno.clear();
    Parametros p;
    if (!servicoParametrizado(codigoEmpresa, p, mensagem, codigo))
        return;
    try {
        auto ws = GetSiviraFullWebServiceSoap(false, p.url, nullptr);
        Viagem viagem;
        PreencherViagem(&viagem, sequencialRomaneio);
        // The request copy is made before the call, so XMLEnvio is already filled for the caller
        // when the call itself fails.
        GerarXMLSoapViagem(&viagem, p.usuario, p.senha, ImportarViagem, false, p.url, XMLEnvio);
        // The proxy receives a plain pointer to the local trip, which keeps ownership of the whole
        // tree; the answer belongs to this function and is freed on leaving the block, also when
        // an exception is raised.
        const std::unique_ptr<Retorno2> retorno = ws->ImportarViagem(p.usuario, p.senha, &viagem);
        if (!retorno)
            throw Exception(QStringLiteral("O serviço não devolveu o retorno da importação da viagem"));
        GerarXMLSoapViagem(retorno.get(), QString(), QString(), ImportarViagem, true, p.url, XMLRetorno);
        // Only after this assignment does codigo differ from -1. A failure before it leaves -1;
        // one after it, such as an error in the update, keeps the service's id beside a failure
        // text in mensagem.
        codigo = retorno->Id();
        mensagem = QString::number(codigo) + QStringLiteral(" - ") + retorno->Mensagem();
        if (atualizarRomaneio)
            AtualizarRomaneioEnvio(XMLEnvio, XMLRetorno, codigo, sequencialRomaneio);
    } catch (const Exception& e) {
        mensagem = QStringLiteral("Falha no envio do XML. Erro: ") + e.Message;
    }
}

// Cancels a trip the service already holds, following the same path as a sending but without a
// request copy, since there is no object to build. The company's codigoCancelamento goes along as
// it is in the settings; an empty one is not caught by faltaParametro.
void CancelarViagemMonitoramento(double codigoEmpresa, int idViagem, const QString& identificador, const QString& cnpj,
                                 bool atualizarRomaneio, QString& mensagem, QString& XMLRetorno, int& codigo) {
    mensagem.clear();
    XMLRetorno.clear();
    Parametros p;
    if (!servicoParametrizado(codigoEmpresa, p, mensagem, codigo))
        return;
    try {
        auto ws = GetSiviraFullWebServiceSoap(false, p.url, nullptr);
        const std::unique_ptr<Retorno2> retorno =
            ws->CancelarViagem(p.usuario, p.senha, idViagem, identificador, cnpj, p.codigoCancelamento);
        if (!retorno)
            throw Exception(QStringLiteral("O serviço não devolveu o retorno do cancelamento da viagem"));
        GerarXMLSoapViagem(retorno.get(), QString(), QString(), CancelarViagem, true, p.url, XMLRetorno);
        codigo = retorno->Id();
        mensagem = QString::number(codigo) + QStringLiteral(" - ") + retorno->Mensagem();
        // PreencherViagem sends the romaneio's number as the trip's Identificador, so the same
        // text is turned back into the key here: "1523" updates romaneio 1523. Callers must
        // therefore pass that number and no other label.
        if (atualizarRomaneio)
            AtualizarRomaneioCancelamento(codigo, identificador.toDouble());
    } catch (const Exception& e) {
        mensagem = QStringLiteral("Falha no envio do XML. Erro: ") + e.Message;
    }
}

// Fills the caller's trip in three nested loops: deliveries, the invoices of a delivery, the items
// of an invoice. The invoice and item queries are built once and reopened with new parameters for
// each parent row, and totals are gathered on the way back up.
void PreencherViagem(Viagem* viagem, double sequencialRomaneio) {
    // Company, postal code, city, sales region and settings are inner joins, so if one of them is
    // missing there is no header row at all. Driver, driver's contact and weighing are left joins
    // and may be absent. Columns selected as 0 or ' ' are fixed fillers.
    auto cabecalho = NovaConsulta(
        {QStringLiteral("select e.cgc CNPJ_UNIDADE, rv.sequencial_regiao_venda CODIGO_DESTINO,"),
         QStringLiteral(
             "       cid.codigo_municipio_ibge CODIGO_ORIGEM, 0 CUBAGEM, rv.nome DESTINO, en.fone FONE_MOTORISTA,"),
         QStringLiteral("       0 ID_CLIENTE, 0 ID_COOPERATIVA, 0 ID_EMBARCADOR, 0 ID_UNIDADE,"),
         QStringLiteral("       r.sequencial_romaneio IDENTIFICADOR, r.sequencial_transportadora ID_TRANSPORTADORA,"),
         QStringLiteral("       f.nome MOTORISTA, ' ' OBSERVACOES, ' ' ORIGEM, ' ' PRODUTO, pe.peso_bruto PESO,"),
         QStringLiteral("       r.placa_veiculo PLACA, pa.temperatura_maxima TEMPERATURA_MAXIMA,"),
         QStringLiteral("       pa.temperatura_minima TEMPERATURA_MINIMA, pa.tipo_monitoramento TIPO, 0 VALOR,"),
         QStringLiteral("       0 VIAGEM_PRIORITARIA"), QStringLiteral("  from kevra_ven.romaneio r"),
         QStringLiteral("  join kevra_fis.empresa e on e.codigo_empresa = r.codigo_empresa"),
         QStringLiteral("  join kevra_fin.cep c on c.cep = e.cep"),
         QStringLiteral("  join kevra_fin.cidade cid on cid.id_cidade = c.codigo_cidade"),
         QStringLiteral("  join kevra_fin.regiao_venda rv on rv.sequencial_regiao_venda = r.sequencial_regiao_venda"),
         QStringLiteral("  join kevra_ven.parametros pa on pa.codigo_empresa = r.codigo_empresa"),
         QStringLiteral("  left join kevra_rh.funcionario f on f.codigo_funcionario = r.codigo_motorista"),
         QStringLiteral("  left join kevra_ven.entidade en on en.id_entidade = f.id_entidade"),
         QStringLiteral("  left join kevra_pec.pesagem pe on pe.id_pesagem = r.id_pesagem"),
         QStringLiteral(" where r.sequencial_romaneio = :sequencial_romaneio")});
    cabecalho->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(sequencialRomaneio);
    cabecalho->Open();
    // Without its header row the trip stays as the caller created it.
    if (cabecalho->IsEmpty())
        return;
    Viagem& v = *viagem;
    v.setIdentificador(texto(cabecalho.get(), "IDENTIFICADOR"));
    v.setIdCliente(inteiro(cabecalho.get(), "ID_CLIENTE"));
    v.setIdEmbarcador(inteiro(cabecalho.get(), "ID_EMBARCADOR"));
    v.setIdUnidade(inteiro(cabecalho.get(), "ID_UNIDADE"));
    v.setIdCooperativa(inteiro(cabecalho.get(), "ID_COOPERATIVA"));
    v.setIdTransportadora(inteiro(cabecalho.get(), "ID_TRANSPORTADORA"));
    v.setTemperaturaMinima(inteiro(cabecalho.get(), "TEMPERATURA_MINIMA"));
    v.setTemperaturaMaxima(inteiro(cabecalho.get(), "TEMPERATURA_MAXIMA"));
    v.setViagemPrioritaria(inteiro(cabecalho.get(), "VIAGEM_PRIORITARIA"));
    v.setCNPJUnidade(texto(cabecalho.get(), "CNPJ_UNIDADE"));
    v.setCodigoOrigem(texto(cabecalho.get(), "CODIGO_ORIGEM"));
    v.setOrigem(texto(cabecalho.get(), "ORIGEM"));
    v.setCodigoDestino(texto(cabecalho.get(), "CODIGO_DESTINO"));
    v.setDestino(texto(cabecalho.get(), "DESTINO"));
    v.setProduto(texto(cabecalho.get(), "PRODUTO"));
    v.setObservacoes(texto(cabecalho.get(), "OBSERVACOES"));
    v.setMotorista(texto(cabecalho.get(), "MOTORISTA"));
    v.setPlaca(texto(cabecalho.get(), "PLACA"));
    v.setFoneMotorista(texto(cabecalho.get(), "FONE_MOTORISTA"));
    v.setTipo(texto(cabecalho.get(), "TIPO"));
    // The trip's weight comes from the weighing of the vehicle and is not replaced later by the
    // sum of the deliveries. Its value, in contrast, is ignored in the header, where it is a
    // constant 0, and is set from the invoices at the end.
    v.setPeso(decimal(cabecalho->FieldByName(QStringLiteral("PESO"))));
    v.setCubagem(decimal(cabecalho->FieldByName(QStringLiteral("CUBAGEM"))));

    // One delivery per delivery place, and one per customer for its orders without a place.
    auto entregas = NovaConsulta(
        {QStringLiteral(
             "select max(g.bairro) BAIRRO, max(g.cidade) CIDADE, max(g.codigo) CODIGO, max(g.endereco) ENDERECO,"),
         QStringLiteral("       max(g.latitude) LATITUDE, max(g.longitude) LONGITUDE, max(g.estimativa) ESTIMATIVA,"),
         QStringLiteral(
             "       max(g.referencia) REFERENCIA, max(g.sequencia) SEQUENCIA, max(g.codigo_cliente) CODIGO_CLIENTE,"),
         QStringLiteral("       max(g.sequencial_local_entrega) SEQUENCIAL_LOCAL_ENTREGA, 0 CUBAGEM"),
         QStringLiteral("  from (select nvl(le.bairro, cl.bairro) bairro, cid.descricao cidade,"),
         QStringLiteral("               case when pd.sequencial_local_entrega is null then cl.cgc else le.codigo_local "
                        "end codigo,"),
         QStringLiteral("               nvl(le.endereco, cl.endereco) || ' ' || nvl(le.numero, cl.numero) endereco,"),
         QStringLiteral(
             "               nvl(le.latitude, cl.latitude) latitude, nvl(le.longitude, cl.longitude) longitude,"),
         QStringLiteral("               nvl(pd.data_entrega, ns.data_saida) estimativa, cl.razao_social referencia,"),
         QStringLiteral("               pd.ordem_carregamento sequencia, cl.codigo_cliente codigo_cliente,"),
         QStringLiteral("               nvl(pd.sequencial_local_entrega, 0) sequencial_local_entrega,"),
         QStringLiteral("               case when pd.sequencial_local_entrega is null then 'C' || cl.codigo_cliente"),
         QStringLiteral("                    else to_char(pd.sequencial_local_entrega) end chave"),
         QStringLiteral("          from kevra_mat.nota_saida ns"),
         QStringLiteral("          join kevra_ven.pedido pd on pd.sequencial_pedido = ns.sequencial_pedido"),
         QStringLiteral("          join kevra_fin.cliente cl on cl.codigo_cliente = pd.codigo_cliente"),
         QStringLiteral("          left join kevra_fin.local_entrega le on le.sequencial_local_entrega = "
                        "pd.sequencial_local_entrega"),
         QStringLiteral("          left join kevra_fin.cidade cid on cid.id_cidade = nvl(le.id_cidade, cl.id_cidade)"),
         QStringLiteral("         where ns.situacao = 'I' and pd.sequencial_romaneio in ") + kConjuntoCarga +
             QStringLiteral(") g"),
         QStringLiteral(" group by g.chave order by SEQUENCIA")});
    // The NF-e of one delivery: of its place, or of its customer's orders without a place; so
    // each NF-e is listed under exactly one delivery.
    auto notas = NovaConsulta(
        {QStringLiteral(
             "select pd.codigo_representante CODIGO_VENDEDOR, rp.razao_social NOME_VENDEDOR, rp.fone FONE_VENDEDOR,"),
         QStringLiteral("       rp.e_mail EMAIL_VENDEDOR, nvl(pd.data_entrega, ns.data_saida) ESTIMATIVA,"),
         QStringLiteral("       ns.nota_saida NUMERO, ns.serie SERIE,"),
         QStringLiteral("       ns.observacoes_corpo || ' ' || ns.observacoes_adicionais OBSERVACOES,"),
         QStringLiteral("       ns.peso_bruto PESO, ns.peso_liquido PESO_LIQUIDO, ns.valor_total VALOR,"),
         QStringLiteral("       cl.razao_social REFERENCIA, pd.ordem_carregamento SEQUENCIA, 0 CUBAGEM,"),
         QStringLiteral("       ns.sequencial_nota_saida SEQUENCIAL_NOTA_SAIDA"),
         QStringLiteral("  from kevra_mat.nota_saida ns"),
         QStringLiteral("  join kevra_ven.pedido pd on pd.sequencial_pedido = ns.sequencial_pedido"),
         QStringLiteral("  join kevra_fin.cliente cl on cl.codigo_cliente = pd.codigo_cliente"),
         QStringLiteral("  join kevra_fin.representante rp on rp.codigo_representante = pd.codigo_representante"),
         QStringLiteral(" where ns.situacao = 'I' and ns.sequencial_romaneio in ") + kConjuntoCarga,
         QStringLiteral("   and ((:sequencial_local_entrega <> 0"),
         QStringLiteral("         and nvl(pd.sequencial_local_entrega, -1) = :sequencial_local_entrega)"),
         QStringLiteral("     or (:sequencial_local_entrega = 0 and pd.sequencial_local_entrega is null"),
         QStringLiteral("         and pd.codigo_cliente = :codigo_cliente))"),
         QStringLiteral(" order by ns.sequencial_nota_saida")});
    // The items of one NF-e with the lot summary of its order's products: the earliest
    // production and validity dates of the product's lots, and its gross weight, from the
    // boxes weighed into the order (their tare besides) or else from what the order ships.
    // Each sum runs over its own rows, so an item with several boxes is not counted again.
    const QString pedidoDaNota = QStringLiteral(
        "(select ns2.sequencial_pedido from kevra_mat.nota_saida ns2"
        "  where ns2.sequencial_nota_saida = :sequencial_nota_saida)");
    // For the gross weight, boxes of 10 and 12 with a total tare of 1.5 give 23.5. If the box
    // weights sum to 0, the shipped weight is used: net 20 plus 4 packs, each with 10 inner packs
    // of 0.01, packing of 0.3 and production tare of 0.1, gives 20 + 4 * 0.5 = 22. The inner
    // queries share one parameter, so binding the invoice once is enough.
    auto itens = NovaConsulta(
        {QStringLiteral("select pr.codigo_produto CODIGO, pr.descricao DESCRICAO, isp.peso PESO_UNITARIO,"),
         QStringLiteral("       isp.peso PESO_TOTAL_LIQUIDO, isp.quantidade QUANTIDADE,"),
         QStringLiteral("       isp.valor_unitario VALOR_UNITARIO, um.descricao UNIDADE, 0 CUBAGEM_UNITARIO,"),
         QStringLiteral("       0 PESO_LIQUIDO_UNITARIO, ' ' LOTE,"),
         QStringLiteral("       trunc(lt.validade - sysdate) DIAS_VALIDADE, lt.producao FABRICADO_EM,"),
         QStringLiteral("       lt.validade VALIDO_ATE,"),
         QStringLiteral("       case when nvl(pl.peso_lote, 0) = 0 then nvl(ex.peso_embarcado, 0)"),
         QStringLiteral("            else nvl(lt.tara1, lt.tara2) + pl.peso_lote end PESO_TOTAL_BRUTO"),
         QStringLiteral("  from kevra_ven.item_saida_produto isp"),
         QStringLiteral("  join kevra_mat.nota_saida ns on ns.sequencial_nota_saida = isp.sequencial_nota_saida"),
         QStringLiteral("  join kevra_ven.produto pr on pr.sequencial_produto = isp.sequencial_produto"),
         QStringLiteral("  left join kevra_mat.unidade_medida um"),
         QStringLiteral("    on um.id_unidade_medida = nvl(isp.id_unidade_medida, pr.id_unidade_medida)"),
         // Lots: dates and tares, one row per box of the order's items.
         QStringLiteral("  left join (select ip.sequencial_produto, min(l.data_producao) producao,"),
         QStringLiteral("                    min(l.data_validade) validade, sum(l.tara_total) tara1,"),
         QStringLiteral("                    sum(nvl(l.quantidade, nvl(p.quantidade_embalagem, 1)) *"),
         QStringLiteral("                        nvl(p.embalagem_individual, 0) + nvl(e.peso, 0) +"),
         QStringLiteral("                        nvl(p.embalagem_coletiva, 0)) tara2"),
         QStringLiteral("               from kevra_ven.item_pedido ip"),
         QStringLiteral("               join kevra_ven.produto p on p.sequencial_produto = ip.sequencial_produto"),
         QStringLiteral("               join kevra_ven.item_pedido_lote ipl"),
         QStringLiteral("                 on ipl.sequencial_item_pedido = ip.sequencial_item_pedido"),
         QStringLiteral("               left join kevra_pcp.lote_entrada l on l.id_item_pedido_lote = "
                        "ipl.id_item_pedido_lote"),
         QStringLiteral("               left join kevra_ven.embalagem e on e.id_embalagem = p.id_embalagem"),
         QStringLiteral("              where ip.sequencial_pedido = ") + pedidoDaNota,
         QStringLiteral("              group by ip.sequencial_produto) lt on lt.sequencial_produto = "
                        "isp.sequencial_produto"),
         // The boxes' own weights.
         QStringLiteral("  left join (select ip.sequencial_produto, sum(nvl(ipl.peso, 0)) peso_lote"),
         QStringLiteral("               from kevra_ven.item_pedido ip"),
         QStringLiteral("               join kevra_ven.item_pedido_lote ipl"),
         QStringLiteral("                 on ipl.sequencial_item_pedido = ip.sequencial_item_pedido"),
         QStringLiteral("              where ip.sequencial_pedido = ") + pedidoDaNota,
         QStringLiteral("              group by ip.sequencial_produto) pl on pl.sequencial_produto = "
                        "isp.sequencial_produto"),
         // What the order ships: bulk items as weighed, the others with their packing.
         QStringLiteral("  left join (select ip.sequencial_produto,"),
         QStringLiteral(
             "                    sum(case when ip.modo_embarque = 'B' then nvl(ip.quantidade_peso_bruto, 0)"),
         QStringLiteral("                             else nvl(ip.quantidade_peso, 0) +"),
         QStringLiteral("                                  case when p.tipo_classificacao = 'CCO' then 0"),
         QStringLiteral("                                       else (nvl(p.embalagem_individual, 0) *"),
         QStringLiteral(
             "                                             nvl(p.quantidade_embalagem, 0) + nvl(e.peso, 0) +"),
         QStringLiteral("                                             nvl(p.tara_producao, 0)) *"),
         QStringLiteral("                                            nvl(ip.quantidade_faturar, 0) end end) "
                        "peso_embarcado"),
         QStringLiteral("               from kevra_ven.item_pedido ip"),
         QStringLiteral("               join kevra_ven.produto p on p.sequencial_produto = ip.sequencial_produto"),
         QStringLiteral("               left join kevra_ven.embalagem e on e.id_embalagem = p.id_embalagem"),
         QStringLiteral("              where ip.sequencial_pedido = ") + pedidoDaNota,
         QStringLiteral("              group by ip.sequencial_produto) ex on ex.sequencial_produto = "
                        "isp.sequencial_produto"),
         QStringLiteral(" where isp.sequencial_nota_saida = :sequencial_nota_saida and ns.situacao = 'I'"),
         QStringLiteral(" order by isp.sequencial_item_saida")});

    // Rows are grouped by a key that is the place's number, or "C" and the customer's code when
    // there is no place. The letter keeps customer 15 and place 15 apart. Each max() is taken
    // separately, so where orders in a group differ, the columns of a delivery may come from
    // different orders.
    entregas->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(sequencialRomaneio);
    entregas->Open();
    // The latest date of a query's rows: of the whole load for the deliveries, of the
    // delivery's own NF-e for its notes.
    const auto maisRecente = [](TQuery* q) {
        // Null dates are skipped, and a query with no date at all returns the unset value. The
        // scan leaves the query at its end, so the loops that read the same rows afterwards must
        // start with First().
        soap::XsdDateTime ultima;
        bool temData = false;
        for (q->First(); !q->Eof(); q->Next()) {
            TField* f = q->FieldByName(QStringLiteral("ESTIMATIVA"));
            if (!f->IsNull() && (!temData || DateTimeToQDateTime(f->AsDateTime()) > ultima.toDateTime())) {
                ultima = instante(f);
                temData = true;
            }
        }
        return ultima;
    };
    // Taken before the delivery loop because every delivery receives this one date, which requires
    // the whole load to have been scanned.
    const soap::XsdDateTime ultima = maisRecente(entregas.get());
    // Finished objects are handed upwards by moving: items into their invoice, invoices into their
    // delivery, deliveries into the trip, which then owns the whole tree. A list must not be used
    // again after its move.
    std::vector<std::unique_ptr<Entrega>> listaEntregas;
    qint64 valorViagem = 0;
    bool primeira = true;
    soap::XsdDateTime inicioViagem;
    soap::XsdDateTime fimViagem;
    for (entregas->First(); !entregas->Eof(); entregas->Next()) {
        auto e = std::make_unique<Entrega>();
        e->setSequencia(qint16(inteiro(entregas.get(), "SEQUENCIA")));
        e->setCodigo(texto(entregas.get(), "CODIGO"));
        e->setReferencia(texto(entregas.get(), "REFERENCIA"));
        e->setEndereco(texto(entregas.get(), "ENDERECO"));
        e->setBairro(texto(entregas.get(), "BAIRRO"));
        e->setCidade(texto(entregas.get(), "CIDADE"));
        e->setLatitude(decimal(entregas->FieldByName(QStringLiteral("LATITUDE"))));
        e->setLongitude(decimal(entregas->FieldByName(QStringLiteral("LONGITUDE"))));
        e->setCubagem(decimal(entregas->FieldByName(QStringLiteral("CUBAGEM"))));
        // Start and end receive the same instant, so the service gets a point in time for the
        // delivery and not a window.
        e->setEstimativaInicio(ultima);
        e->setEstimativaFim(ultima);

        // The query is closed before its parameters change and then opened again; otherwise the
        // rows of the previous delivery would still be the ones read.
        notas->Close();
        notas->ParamByName(QStringLiteral("sequencial_romaneio"))->SetAsFloat(sequencialRomaneio);
        // A place number other than 0 selects by place: with 37, orders without a place compare as
        // -1 and stay out. With 0 the other branch applies, taking the customer's orders that have
        // no place. The customer's code is bound in both cases but counts only in the second.
        notas->ParamByName(QStringLiteral("sequencial_local_entrega"))
            ->SetAsFloat(entregas->FieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"))->AsFloat());
        notas->ParamByName(QStringLiteral("codigo_cliente"))
            ->SetAsFloat(entregas->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsFloat());
        notas->Open();
        // Unlike the delivery's date, this one covers just the invoices of the current delivery,
        // and all of them share it.
        const soap::XsdDateTime ultimaNota = maisRecente(notas.get());
        std::vector<std::unique_ptr<NotaFiscal>> listaNotas;
        // Both sums start again for each delivery, while valorViagem lives outside the loop and
        // runs across all of them.
        qint64 pesoEntrega = 0;
        qint64 valorEntrega = 0;
        for (notas->First(); !notas->Eof(); notas->Next()) {
            auto n = std::make_unique<NotaFiscal>();
            n->setDivisaoEmpresarial(1);
            n->setCodigoVendedor(texto(notas.get(), "CODIGO_VENDEDOR"));
            n->setNomeVendedor(texto(notas.get(), "NOME_VENDEDOR"));
            n->setFoneVendedor(texto(notas.get(), "FONE_VENDEDOR"));
            n->setEmailVendedor(texto(notas.get(), "EMAIL_VENDEDOR"));
            // The query has no columns for promoter, supervisor or manager, so their fields are
            // set to a single blank, which sends them as present and not as unset.
            const QString branco = QStringLiteral(" ");
            n->setCodigoPromotor(branco);
            n->setCodigoSupervisor(branco);
            n->setCodigoGerente(branco);
            n->setEmailGerente(branco);
            n->setEmailPromotor(branco);
            n->setEmailSupervisor(branco);
            n->setFoneGerente(branco);
            n->setFonePromotor(branco);
            n->setFoneSupervisor(branco);
            n->setNomeGerente(branco);
            n->setNomePromotor(branco);
            n->setNomeSupervisor(branco);
            n->setNumero(texto(notas.get(), "NUMERO"));
            n->setObservacoes(texto(notas.get(), "OBSERVACOES"));
            n->setReferencia(texto(notas.get(), "REFERENCIA"));
            n->setTipoOperacao(QStringLiteral("E"));
            // Weight and value are held in locals because they are used twice: sent with the
            // invoice at full precision, then added to the totals below.
            const soap::XsdDecimal peso = decimal(notas->FieldByName(QStringLiteral("PESO")));
            const soap::XsdDecimal valor = decimal(notas->FieldByName(QStringLiteral("VALOR")));
            n->setCubagem(decimal(notas->FieldByName(QStringLiteral("CUBAGEM"))));
            n->setPeso(peso);
            n->setValor(valor);
            n->setPesoLiquido(decimal(notas->FieldByName(QStringLiteral("PESO_LIQUIDO"))));
            n->setEstimativaInicio(ultimaNota);
            n->setEstimativaFim(ultimaNota);
            n->setSequencia(qint16(inteiro(notas.get(), "SEQUENCIA")));
            // The series is text in the database but a number for the service; " 1 " becomes 1,
            // and a series that is not a number becomes 0, as QString::toInt returns 0 on failure.
            n->setSerie(texto(notas.get(), "SERIE").trimmed().toInt());

            itens->Close();
            itens->ParamByName(QStringLiteral("sequencial_nota_saida"))
                ->SetAsFloat(notas->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsFloat());
            itens->Open();
            std::vector<std::unique_ptr<Item>> listaItens;
            // Counts from 1 within each invoice, following the query's order by item number, so
            // the sequence restarts with the next invoice.
            int linha = 0;
            for (itens->First(); !itens->Eof(); itens->Next()) {
                ++linha;
                auto i = std::make_unique<Item>();
                i->setCodigo(texto(itens.get(), "CODIGO"));
                i->setDescricao(texto(itens.get(), "DESCRICAO"));
                i->setUnidade(texto(itens.get(), "UNIDADE"));
                i->setLote(texto(itens.get(), "LOTE"));
                i->setPesoUnitario(decimal(itens->FieldByName(QStringLiteral("PESO_UNITARIO"))));
                i->setQuantidade(decimal(itens->FieldByName(QStringLiteral("QUANTIDADE"))));
                i->setValorUnitario(decimal(itens->FieldByName(QStringLiteral("VALOR_UNITARIO"))));
                i->setCubagemUnitaria(decimal(itens->FieldByName(QStringLiteral("CUBAGEM_UNITARIO"))));
                i->setPesoLiquidoUnitario(decimal(itens->FieldByName(QStringLiteral("PESO_LIQUIDO_UNITARIO"))));
                i->setPesoTotalBruto(decimal(itens->FieldByName(QStringLiteral("PESO_TOTAL_BRUTO"))));
                i->setPesoTotalLiquido(decimal(itens->FieldByName(QStringLiteral("PESO_TOTAL_LIQUIDO"))));
                // The field holds 0 to 255, so the mask wraps: item 255 keeps its number, item 256
                // becomes 0 and item 257 becomes 1.
                i->setSequencia(quint8(linha & 0xFF));  // the line number in one byte
                // The database truncates the difference between the validity date and its current
                // time: 9.5 days ahead counts as 9, and a product that expired 2.5 days ago gives
                // -2.
                i->setDiasValidade(inteiro(itens.get(), "DIAS_VALIDADE"));
                // A product without lots has no dates: the fields stay out of the item.
                if (TField* f = itens->FieldByName(QStringLiteral("FABRICADO_EM")); !f->IsNull())
                    i->setFabricadoEm(instante(f));
                if (TField* f = itens->FieldByName(QStringLiteral("VALIDO_ATE")); !f->IsNull())
                    i->setValidoAte(instante(f));
                listaItens.push_back(std::move(i));
            }
            n->setItens(std::move(listaItens));
            pesoEntrega += milionesimos(peso);
            valorEntrega += milionesimos(valor);
            // The value is added to the trip in millionths, not taken from the rounded delivery
            // totals. Two deliveries of 10.04 are each sent as 10.0, yet the trip's 20.08 is sent
            // as 20.1, so the trip total need not equal the sum of the delivery totals shown.
            valorViagem += milionesimos(valor);
            listaNotas.push_back(std::move(n));
        }
        e->setNotasFiscais(std::move(listaNotas));
        // The trip runs from its earliest delivery start to its latest delivery end.
        if (primeira || e->EstimativaInicio().toDateTime() < inicioViagem.toDateTime())
            inicioViagem = e->EstimativaInicio();
        // The flag primeira lets the first delivery supply the dates without a comparison, since
        // fimViagem holds no date yet at that point.
        if (primeira || e->EstimativaFim().toDateTime() > fimViagem.toDateTime())
            fimViagem = e->EstimativaFim();
        primeira = false;
        e->setValor(umaCasa(valorEntrega));
        e->setPeso(umaCasa(pesoEntrega));
        listaEntregas.push_back(std::move(e));
    }
    // When the load has no issued invoices the loop does not run: the trip then goes out with its
    // header data, an empty delivery list, a value of 0.0 and unset dates. No exception is raised
    // for it here.
    v.setEntregas(std::move(listaEntregas));
    v.setValor(umaCasa(valorViagem));
    v.setEstimativaInicio(inicioViagem);
    v.setEstimativaFim(fimViagem);
}

}  // namespace U_IntegracaoMonitoramento
