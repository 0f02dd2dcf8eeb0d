// The title's PIX operations: its settings into the bridge's records, the results into QRCodePix.

#include "billing/pix/PixBridge.h"
#include "billing/slip/cbCobranca.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Copies the settings by value, so clearing EmissaoQrCode.TXID or changing another field
// afterwards does not reach a configuration already built.
TConfiguracaoPix configuracao(const TEmissaoQrCode& q) {
    TConfiguracaoPix c;
    c.ChavePIX = q.ChavePIX;
    c.RecebedorNome = q.RecebedorNome;
    c.RecebedorCEP = q.RecebedorCEP;
    c.RecebedorCidade = q.RecebedorCidade;
    c.RecebedorUF = q.RecebedorUF;
    c.Ambiente = q.Ambiente;
    c.TimeOut = q.TimeOut;
    c.CodigoBanco = q.CodigoBanco;
    c.ClientID = q.ClientID;
    c.ClientSecret = q.ClientSecret;
    c.ArqChavePrivada = q.ArqChavePrivada;
    c.ArqCertificado = q.ArqCertificado;
    return c;
}

// Takes a snapshot of the charge as EmissaoQrCode stands at the call, so whether it runs before or
// after TXID is cleared decides which QR_TXID the bridge sees. With comLocation false, the expiry,
// AlterarValor and both location fields keep the defaults of TCobranca; the due-date charge is
// built that way.
TCobranca cobranca(const TEmissaoQrCode& q, bool comLocation) {
    TCobranca c;
    c.CompradorDocumento = q.CompradorDocumento;
    c.CompradorNome = q.CompradorNome;
    // A stored due date of 0 stands for none and goes as a null QDate, not as the calendar day
    // that 0 would convert to.
    c.Vencimento = q.Vencimento != 0 ? DateTimeToQDateTime(q.Vencimento).date() : QDate();
    c.DiasPagarAposVenc = q.DiasPagarAposVenc;
    c.ValorOriginal = q.ValorOriginal;
    c.MultaModaliade = q.MultaModaliade;
    c.MultaValorPerc = q.MultaValorPerc;
    c.JurosModaliade = q.JurosModaliade;
    c.JurosValorPerc = q.JurosValorPerc;
    c.DescontoModaliade = q.DescontoModaliade;
    c.DescontoValorPerc = q.DescontoValorPerc;
    c.QR_TXID = q.TXID;
    if (comLocation) {
        c.TempoExpiracao = q.TempoExpiracao;
        c.AlterarValor = q.AlterarValor;
        c.QR_IDLOCATION = q.idLocation;
        c.QR_LOCATION = q.Location;
    }
    return c;
}

void copiar(TQrCodePIX& destino, const TDadosQrCode& r) {
    destino.QrCode = r.QrCode;
    destino.idLocation = r.idLocation;
    destino.Location = r.Location;
    destino.IdTX = r.IdTX;
}

void esvaziar(TQrCodePIX& q) {
    q.QrCode.clear();
    q.idLocation.clear();
    q.Location.clear();
    q.IdTX.clear();
}

// True only for text that reads wholly as a number above zero: " 7 " passes, while "", "0", "-3"
// and "abc" do not. The test of ok also turns away a number too large for a double, which Qt
// returns as infinity with ok false.
bool idPositivo(const QString& id) {
    bool ok = false;
    return id.trimmed().toDouble(&ok) > 0 && ok;
}

}  // namespace

// Returns a reference to the title's own QRCodePix, so a later PIX operation on the same title
// changes what the caller holds. ProblemaPix is reset before the Gerar test, so a disabled title
// does not keep an earlier problem.
TQrCodePIX& TcbTitulo::GerarLocationPix() {
    ProblemaPix = TProblemaPix();
    if (EmissaoQrCode.Gerar != 1) {
        esvaziar(QRCodePix);
        return QRCodePix;
    }
    const TConfiguracaoPix c = configuracao(EmissaoQrCode);
    TCobranca cob = cobranca(EmissaoQrCode, true);
    // Preset for the branch with a known location, where a reply with a blank IdTX leaves the
    // title's TXID in place. The creating branch overwrites it through copiar.
    QRCodePix.IdTX = EmissaoQrCode.TXID;
    if (!EmissaoQrCode.idLocation.trimmed().isEmpty()) {
        const TDadosQrCode r = MontarQRCodeLocation(c, cob);
        QRCodePix.QrCode = r.QrCode;
        QRCodePix.idLocation = r.idLocation;
        QRCodePix.Location = r.Location;
        if (!r.IdTX.trimmed().isEmpty())
            QRCodePix.IdTX = r.IdTX;
    } else {
        // cob was built earlier and still carries the previous TXID into the creation; only the
        // title's own field is emptied here.
        EmissaoQrCode.TXID.clear();
        copiar(QRCodePix, CriarPixLocation(c, cob, &ProblemaPix));
    }
    return QRCodePix;
}

// Replaces the title's due-date charge: the one under the current TXID is removed first, then a
// new one is created without a TXID.
TQrCodePIX& TcbTitulo::GerarCobrancaPix() {
    if (EmissaoQrCode.Gerar != 1) {
        esvaziar(QRCodePix);
        return QRCodePix;
    }
    const TConfiguracaoPix c = configuracao(EmissaoQrCode);
    const TCobranca anterior = cobranca(EmissaoQrCode, false);
    if (!EmissaoQrCode.TXID.isEmpty()) {
        // A removal that raises an Exception does not stop the new charge from being created.
        try {
            RemoverCobrancaPix(c, anterior);
        } catch (const Exception&) {
        }
    }
    // Must come before the second call to cobranca, which reads TXID again; otherwise the new
    // charge would carry the identifier of the one just removed.
    EmissaoQrCode.TXID.clear();
    copiar(QRCodePix, CriarCobrancaVencimentoPix(c, cobranca(EmissaoQrCode, false)));
    return QRCodePix;
}

TQrCodePIX& TcbTitulo::GerarCobrancaImediataPix() {
    if (EmissaoQrCode.Gerar != 1) {
        esvaziar(QRCodePix);
        return QRCodePix;
    }
    const TConfiguracaoPix c = configuracao(EmissaoQrCode);
    const TCobranca cob = cobranca(EmissaoQrCode, true);  // keeps the previous TXID
    // Cleared before the request, so that if the creation raises, the earlier QR code is not left
    // behind as if it were the new one.
    QRCodePix.QrCode.clear();
    EmissaoQrCode.TXID.clear();
    copiar(QRCodePix, CriarCobrancaImediataPix(c, cob));
    return QRCodePix;
}

// With Gerar other than 1 the earlier result is returned untouched, unlike the generating methods,
// which empty it. When the location id is not positive or the query raises, only QrCode ends up
// empty and the other three fields keep their values.
TQrCodePIX& TcbTitulo::ConsultarLocation() {
    if (EmissaoQrCode.Gerar != 1)
        return QRCodePix;
    QRCodePix.QrCode.clear();
    try {
        if (idPositivo(EmissaoQrCode.idLocation)) {
            EmissaoQrCode.TXID.clear();
            copiar(QRCodePix, ConsultarPixLocation(configuracao(EmissaoQrCode), cobranca(EmissaoQrCode, true)));
        }
    } catch (const Exception&) {
    }
    return QRCodePix;
}

// Works in two steps: the location query refreshes QRCodePix, then its IdTX serves to ask for the
// charge and its payment. The result is never null; after an Exception it holds whatever was
// filled up to that point.
std::unique_ptr<TConsultaImediata> TcbTitulo::ConsultarCobrancaImediataTXId() {
    auto r = std::make_unique<TConsultaImediata>();
    if (EmissaoQrCode.Gerar != 1)
        return r;
    try {
        const TConfiguracaoPix c = configuracao(EmissaoQrCode);
        QRCodePix.QrCode.clear();
        if (idPositivo(EmissaoQrCode.idLocation)) {
            EmissaoQrCode.TXID.clear();
            copiar(QRCodePix, ConsultarPixLocation(c, cobranca(EmissaoQrCode, true)));
        }
        // Filled before the payment query, so a failure there still leaves the caller the QR code
        // data.
        r->QrCodePIX = QRCodePix;
        r->ConsultaJson = QRCodePix.IdTX;
        // Without a positive location id, this IdTX is the one left in QRCodePix by an earlier
        // operation.
        if (!QRCodePix.IdTX.isEmpty()) {
            EmissaoQrCode.TXID = QRCodePix.IdTX;
            TCobranca cob = cobranca(EmissaoQrCode, true);
            cob.QR_TXID = QRCodePix.IdTX;
            TDadosPagamento pagamento;
            TACBrPIXCobCompleta completa;
            ConsultarCobrancaImediataPix(c, cob, pagamento, completa);
            r->CobCompleta = completa;
            r->RetornoJson = QString::fromUtf8(pagamento.Retorno);
            r->DadosPagamento.endToEndId = pagamento.endToEndId;
            r->DadosPagamento.Valor = pagamento.Valor;
            // A payment without a valid date is reported as 0.
            r->DadosPagamento.DataHora = pagamento.DataHora.isValid() ? QDateTimeToDateTime(pagamento.DataHora) : 0;
            r->DadosPagamento.Status = pagamento.Status;
            r->DadosPagamento.Retorno = pagamento.Retorno;
        }
    } catch (const Exception&) {
    }
    return r;
}
