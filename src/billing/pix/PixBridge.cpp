/*
 * Turns the billing side's configuration and charge records into PIX requests and brings back the
 * QR text, location and ids. Functions that contact the bank create a component and a PSP as
 * locals, pass them through ConfigurarPixLocation and stop if it returns false; after a request
 * they read the answer from the PSP's own state. MontarQRCodeLocation and MontarQRCodeCobranca
 * instead rebuild a code from stored values. Failure usually shows as an empty result or false,
 * but bad receiver or payer data throws EACBrPixException.
 */
#include "billing/pix/PixBridge.h"

#include <cmath>

#include <QUuid>

namespace {

using json = nlohmann::json;

// The single gate for bank support: for any other code ConfigurarPixLocation returns false and its
// callers give up before sending a request.
bool temPsp(const TConfiguracaoPix& c) {
    return c.CodigoBanco == 341;
}

double quatroDecimais(double v) {
    return std::round(v * 10000.0) / 10000.0;
}

// Rounds to four decimals, then prints two, with a dot whatever the system locale: 10 becomes
// "10.00". Amounts and percentages both go through here as JSON strings.
std::string valorTexto(double v) {
    return QString::number(quatroDecimais(v), 'f', 2).toStdString();
}

// The payer of a charge: none without a name; a name needs a document.
void devedor(json& cob, const TCobranca& c) {
    const QString nome = c.CompradorNome.trimmed();
    if (nome.isEmpty())
        return;
    const QString doc = pix::somenteDigitos(c.CompradorDocumento);
    if (doc.isEmpty())
        throw EACBrPixException(
            QStringLiteral("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"));
    json d{{"nome", nome.toStdString()}};
    // Chosen by length alone: up to 11 digits go as "cpf", 12 or more as "cnpj". Check digits are
    // not verified here.
    d[doc.size() < 12 ? "cpf" : "cnpj"] = doc.toStdString();
    cob["devedor"] = d;
}

// Prefers the copy-and-paste text sent by the bank and builds one from the location only when that
// is blank. The location is read from the top level first, then from the "loc" object. The txid is
// the caller's, not read from the answer, and a missing or non-positive location id becomes an
// empty string rather than "0".
TDadosQrCode resultadoDaCobranca(TPixCDLoc& component, const json& cob, const QString& txid) {
    TDadosQrCode r;
    const QString copia = QString::fromStdString(cob.value("pixCopiaECola", std::string()));
    QString location = QString::fromStdString(cob.value("location", std::string()));
    qint64 id = 0;
    if (cob.contains("loc") && cob["loc"].is_object()) {
        const json& loc = cob["loc"];
        if (loc.contains("id") && loc["id"].is_number())
            id = loc["id"].get<qint64>();
        if (location.isEmpty())
            location = QString::fromStdString(loc.value("location", std::string()));
    }
    r.QrCode = copia.trimmed();
    if (r.QrCode.isEmpty() && !location.isEmpty())
        r.QrCode = component.GerarQRCodeDinamico(location);
    r.idLocation = id > 0 ? QString::number(id) : QString();
    r.Location = location;
    r.IdTX = txid;
    return r;
}

}  // namespace

QString NovoTxId() {
    // Id128 leaves out braces and hyphens, giving 32 hex characters, within the 26 to 35 letters
    // and digits the PIX API accepts for a charge.
    return QUuid::createUuid().toString(QUuid::Id128);
}

// The receiver, environment and timeout are set even when the bank has no PSP; credentials are set
// only when it has one. The component is given psp's address, not a copy, so callers keep both
// alive for the whole request. An invalid state code throws from SetUF before the PSP is touched.
bool ConfigurarPixLocation(const TConfiguracaoPix& configuracao, TPixCDLoc& component, TPixCDPSPItau& psp) {
    component.Recebedor.SetNome(configuracao.RecebedorNome);
    component.Recebedor.SetCEP(configuracao.RecebedorCEP);
    component.Recebedor.SetCidade(configuracao.RecebedorCidade);
    component.Recebedor.SetUF(configuracao.RecebedorUF);
    const bool configurado = temPsp(configuracao);
    if (configurado) {
        component.SetPSP(&psp);
        psp.SetChavePIX(configuracao.ChavePIX);
        psp.SetClientID(configuracao.ClientID);
        psp.SetClientSecret(configuracao.ClientSecret);
        psp.SetArquivoChavePrivada(configuracao.ArqChavePrivada);
        psp.SetArquivoCertificado(configuracao.ArqCertificado);
    }
    component.Ambiente = TACBrPixCDAmbienteLoc(configuracao.Ambiente);
    component.TimeOut = configuracao.TimeOut;
    return configurado;
}

TDadosQrCode CriarPixLocation(const TConfiguracaoPix& configuracao, const TCobranca& cobranca, TProblemaPix* problema) {
    TPixCDLoc component;
    TPixCDPSPItau psp;
    if (!ConfigurarPixLocation(configuracao, component, psp))
        return {};
    TACBrPixEndPointLoc& ep = psp.epLoc();
    ep.LocSolicitadaTipoCob.clear();
    if (!ep.CriarLocation(cobranca.QR_TXID)) {
        // Filled only when the endpoint refuses the request. An unsupported bank also returns an
        // empty result but leaves problema untouched, so callers should initialise it to tell the
        // two apart. It may be null.
        if (problema)
            *problema = TProblemaPix{ep.Problema.status, ep.Problema.title, ep.Problema.detail};
        return {};
    }
    TDadosQrCode r;
    r.QrCode = ep.CopiaECola.trimmed();
    if (r.QrCode.isEmpty())
        r.QrCode = component.GerarQRCodeDinamico(ep.LocCompleta.location);
    r.idLocation = QString::number(ep.LocCompleta.id);
    r.Location = ep.LocCompleta.location;
    r.IdTX = ep.LocCompleta.txid;
    return r;
}

// Works without contacting the bank, and so for any bank code. Both the location and its id must
// be stored, otherwise the result is empty. As the location makes the code dynamic, payload()
// writes "***" in place of the txid. An exception from payload(), for instance on a location too
// long for its field, reaches the caller.
TDadosQrCode MontarQRCodeLocation(const TConfiguracaoPix& configuracao, const TCobranca& cobranca) {
    TDadosQrCode r;
    if (cobranca.QR_IDLOCATION.isEmpty() || cobranca.QR_LOCATION.isEmpty())
        return r;
    r.Location = cobranca.QR_LOCATION;
    r.idLocation = cobranca.QR_IDLOCATION;
    r.IdTX = cobranca.QR_TXID;
    TACBrPixBRCode qr;
    qr.nomeRecebedor = configuracao.RecebedorNome;
    qr.cidadeRecebedor = configuracao.RecebedorCidade;
    qr.cepRecebedor = configuracao.RecebedorCEP;
    qr.location = r.Location;
    qr.txId = r.IdTX.trimmed();
    r.QrCode = qr.payload();
    return r;
}

bool RemoverCobrancaPix(const TConfiguracaoPix& configuracao, const TCobranca& cobranca) {
    // Without a txid there is no charge to withdraw, which counts as success.
    if (cobranca.QR_TXID.isEmpty())
        return true;
    TPixCDLoc component;
    TPixCDPSPItau psp;
    if (!ConfigurarPixLocation(configuracao, component, psp))
        return false;
    return psp.RevisarCobranca(cobranca.QR_TXID, json{{"status", "REMOVIDA_PELO_USUARIO_RECEBEDOR"}});
}

// Does not look at a stored QR_TXID: each call that reaches the bank asks for a new charge under a
// new txid, so a caller that repeats it must deal with the earlier one. A payer name without a
// document throws before anything is sent.
TDadosQrCode CriarCobrancaVencimentoPix(const TConfiguracaoPix& configuracao, const TCobranca& cobranca) {
    TPixCDLoc component;
    TPixCDPSPItau psp;
    if (!ConfigurarPixLocation(configuracao, component, psp))
        return {};
    json cob;
    cob["chave"] = psp.ChavePIX().toStdString();
    cob["calendario"] = {{"dataDeVencimento", cobranca.Vencimento.toString(Qt::ISODate).toStdString()},
                         {"validadeAposVencimento", cobranca.DiasPagarAposVenc}};
    devedor(cob, cobranca);
    json valor{{"original", valorTexto(cobranca.ValorOriginal)}};
    // Modality 0 means no fine; the block is then left out rather than sent with a zero value.
    // Interest and discount follow the same rule.
    if (cobranca.MultaModaliade > 0)
        valor["multa"] = {{"modalidade", cobranca.MultaModaliade}, {"valorPerc", valorTexto(cobranca.MultaValorPerc)}};
    if (cobranca.JurosModaliade > 0)
        valor["juros"] = {{"modalidade", cobranca.JurosModaliade}, {"valorPerc", valorTexto(cobranca.JurosValorPerc)}};
    // Modalities 1 and 2 carry their value inside a list of dated discounts, here a single entry
    // valid to the due date; the others put valorPerc directly in the block. The extra braces make
    // that entry an object inside the array.
    if (cobranca.DescontoModaliade == 1 || cobranca.DescontoModaliade == 2)
        valor["desconto"] = {
            {"modalidade", cobranca.DescontoModaliade},
            {"descontoDataFixa", json::array({{{"data", cobranca.Vencimento.toString(Qt::ISODate).toStdString()},
                                               {"valorPerc", valorTexto(cobranca.DescontoValorPerc)}}})}};
    else if (cobranca.DescontoModaliade > 0)
        valor["desconto"] = {{"modalidade", cobranca.DescontoModaliade},
                             {"valorPerc", valorTexto(cobranca.DescontoValorPerc)}};
    cob["valor"] = valor;
    const QString txid = NovoTxId();
    if (!psp.CriarCobranca(txid, cob))
        return {};
    return resultadoDaCobranca(component, psp.CobGerada, txid);
}

TDadosQrCode CriarCobrancaImediataPix(const TConfiguracaoPix& configuracao, const TCobranca& cobranca) {
    TPixCDLoc component;
    TPixCDPSPItau psp;
    if (!ConfigurarPixLocation(configuracao, component, psp))
        return {};
    json cob;
    cob["chave"] = psp.ChavePIX().toStdString();
    cob["calendario"] = {{"expiracao", cobranca.TempoExpiracao}};
    cob["solicitacaoPagador"] = "";
    devedor(cob, cobranca);
    cob["valor"] = {{"original", valorTexto(cobranca.ValorOriginal)},
                    {"modalidadeAlteracao", cobranca.AlterarValor ? 1 : 0}};
    // A stored charge that is still active is reused, so asking again does not open a second one.
    // The query must run first, since it fills the CobGerada read for the status. If the query
    // fails, the status differs or no code can be rebuilt, control falls through to a new charge.
    if (!cobranca.QR_TXID.isEmpty() && psp.ConsultarCobrancaImediata(cobranca.QR_TXID) &&
        statusDeTexto(QString::fromStdString(psp.CobGerada.value("status", std::string()))) ==
            TACBrPIXStatusCobranca::stcATIVA) {
        const TDadosQrCode ativa = MontarQRCodeCobranca(configuracao, cobranca, component);
        if (!ativa.QrCode.isEmpty())
            return ativa;
    }
    const QString txid = NovoTxId();
    if (!psp.CriarCobrancaImediata(txid, cob))
        return {};
    return resultadoDaCobranca(component, psp.CobGerada, txid);
}

// The component must already be configured, as the configuration parameter is ignored. An
// exception while building leaves QrCode empty with the location and ids still filled, so callers
// must test QrCode, as CriarCobrancaImediataPix does before falling back to a new charge.
TDadosQrCode MontarQRCodeCobranca(const TConfiguracaoPix&, const TCobranca& cobranca, TPixCDLoc& component) {
    TDadosQrCode r;
    if (cobranca.QR_TXID.isEmpty() || cobranca.QR_LOCATION.isEmpty())
        return r;
    r.Location = cobranca.QR_LOCATION;
    r.idLocation = cobranca.QR_IDLOCATION;
    r.IdTX = cobranca.QR_TXID;
    try {
        r.QrCode = component.GerarQRCodeDinamico(r.Location, r.IdTX);
    } catch (const Exception&) {
        r.QrCode.clear();
    }
    return r;
}

TDadosQrCode ConsultarPixLocation(const TConfiguracaoPix& configuracao, const TCobranca& cobranca) {
    TPixCDLoc component;
    TPixCDPSPItau psp;
    if (!ConfigurarPixLocation(configuracao, component, psp))
        return {};
    TACBrPixEndPointLoc& ep = psp.epLoc();
    ep.LocSolicitadaTipoCob.clear();
    if (!ep.ConsultarLocation(cobranca.QR_IDLOCATION))
        return {};
    TDadosQrCode r;
    // The code is rebuilt from the returned location and the receiver configured above, so the
    // configuration must hold the right receiver even for a plain query.
    r.QrCode = component.GerarQRCodeDinamico(ep.LocCompleta.location);
    r.idLocation = QString::number(ep.LocCompleta.id);
    r.Location = ep.LocCompleta.location;
    r.IdTX = ep.LocCompleta.txid;
    return r;
}

bool ConsultarCobrancaImediataPix(const TConfiguracaoPix& configuracao, const TCobranca& cobranca,
                                  TDadosPagamento& pagamento, TACBrPIXCobCompleta& cobCompleta) {
    // True here means there was nothing to ask, not that a payment exists: pagamento and
    // cobCompleta keep what the caller passed in. They are also untouched when false is returned,
    // so initialise them before the call.
    if (cobranca.QR_TXID.isEmpty())
        return true;
    TPixCDLoc component;
    TPixCDPSPItau psp;
    if (!ConfigurarPixLocation(configuracao, component, psp))
        return false;
    const bool ok = psp.ConsultarCobrancaImediata(cobranca.QR_TXID);
    if (!ok)
        return false;
    const json& cob = psp.CobGerada;
    cobCompleta = cobCompletaDeJson(cob);
    pagamento = TDadosPagamento();
    pagamento.Status = cobCompleta.status;
    // Holds the parsed answer written out again, not the bytes as received.
    pagamento.Retorno = QByteArray::fromStdString(cob.dump());
    // Payment details are read only for a concluded charge with at least one entry, and from the
    // first entry. In other cases the reset above leaves their defaults, and Status tells the
    // caller why.
    if (pagamento.Status == TACBrPIXStatusCobranca::stcCONCLUIDA && cob.contains("pix") && cob["pix"].is_array() &&
        !cob["pix"].empty()) {
        const json& p = cob["pix"][0];
        pagamento.endToEndId = QString::fromStdString(p.value("endToEndId", std::string()));
        // The amount arrives as text, so "10.50" becomes 10.5; a missing one falls back to "0". A
        // missing time likewise gives an invalid DataHora.
        pagamento.Valor = QString::fromStdString(p.value("valor", std::string("0"))).toDouble();
        pagamento.DataHora =
            QDateTime::fromString(QString::fromStdString(p.value("horario", std::string())), Qt::ISODate);
    }
    return true;
}
