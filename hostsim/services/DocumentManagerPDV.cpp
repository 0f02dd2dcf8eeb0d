/*
 * Answers the requests for point-of-sale coupons from a map held in memory under the access key.
 * atender chooses by HTTP method and operation. A lot goes through envio, where the TX2 is written
 * as XML, signed, given its QR code and judged by the scripted switches; later requests find the
 * coupon by its key and change it in place. Signing, protocol numbers and the authorisation itself
 * come from the three callbacks given to the constructor. Nothing here takes a lock, so the caller
 * must let one request in at a time. Refusals are plain texts under HTTP status 200.
 */
#include "DocumentManagerPDV.h"

#include <optional>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "XmlDocumentTools.h"
#include "platform/fiscal/DanfceLayout.h"
#include "platform/fiscal/TspdNFCe.h"
#include "platform/fiscal/NfeXmlWriter.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace hostsim {

namespace {

// Plus signs become blanks before the percent escapes are resolved, so "a%2Bb+c" gives "a+b c"; in
// the other order the encoded plus would be lost as a blank too. Bytes that are not UTF-8 come out
// as replacement characters, which the "envia" operation looks for.
QString decodificado(const QString& texto) {
    QByteArray bytes = texto.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// The value of a field of a query or form text (names without regard to case), decoded.
QString valorDe(const QString& texto, const QString& nome) {
    // The text is split while still encoded, so a "%26" inside a value does not cut it in two.
    for (const QString& parte : texto.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int igual = parte.indexOf(QLatin1Char('='));
        // A part without "=" or with nothing before it is passed over, and the first field of the
        // name wins. The value is all that follows the first "=", so "Filtro=chave=123" gives
        // "chave=123".
        if (igual > 0 && decodificado(parte.left(igual)).compare(nome, Qt::CaseInsensitive) == 0)
            return decodificado(parte.mid(igual + 1));
    }
    // An absent field and an empty one look the same here; temCampo tells them apart.
    return {};
}

// A bare name counts as present: section returns the whole part when it has no "=", so "GetConfig"
// alone is found here although valorDe would pass over it.
bool temCampo(const QString& texto, const QString& nome) {
    for (const QString& parte : texto.split(QLatin1Char('&'), Qt::SkipEmptyParts))
        if (decodificado(parte.section(QLatin1Char('='), 0, 0)).compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Works on a copy, since remove changes the text it is called on: "12.345.678/0001-95" gives
// "12345678000195".
QString digitos(const QString& t) {
    return QString(t).remove(QRegularExpression(QStringLiteral("\\D")));
}

QString agoraServico() {
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The service holds the taxpayer's security code and gives each signed coupon its QR code
// (infNFeSupl, between infNFe and the signature, which covers infNFe alone), as the consumer's
// receipt prints it.
QString comQRCode(const QString& assinado) {
    xml::Document doc = xml::Document::fromString(assinado);
    xml::Element nfe = doc.root();
    // A root other than NFe, or a coupon that already has the block, goes back unchanged, so the
    // block is not added twice.
    if (nfe.name() != QLatin1String("NFe") || nfe.firstChild(QStringLiteral("infNFeSupl")))
        return assinado;
    TspdNFCe componente;
    componente.IdToken = QStringLiteral("000001");
    componente.CSC = QStringLiteral("SERVICO-PDV-SIMULADO-CSC");
    componente.UrlQRCode = QStringLiteral("http://www.fazenda.pr.gov.br/nfce/qrcode");
    componente.UrlConsulta = QStringLiteral("www.fazenda.pr.gov.br/nfce/consulta");
    // Asked for while the signature is still in its place, because the QR code of an off-line
    // NFC-e carries the signature's digest value.
    const QString qrCode = componente.QRCode(nfe);
    xml::Element assinatura = nfe.firstChild(QStringLiteral("Signature"));
    // New elements are appended at the end, but the block belongs before the signature. The
    // signature is therefore copied aside, removed, and appended again after the block. The copy
    // has to come before the removal. An unsigned coupon skips this and simply ends with the
    // block.
    std::optional<xml::Document> guardada;
    if (assinatura) {
        guardada.emplace(xml::Document::copyOf(assinatura));
        assinatura.remove();
    }
    xml::Element supl = nfe.appendElement(QStringLiteral("infNFeSupl"));
    supl.appendTextElement(QStringLiteral("qrCode"), qrCode);
    supl.appendTextElement(QStringLiteral("urlChave"), componente.UrlConsulta);
    if (guardada)
        nfe.appendCopy(guardada->root());
    return doc.toString();
}

}  // namespace

// The three functions are called later without a test for emptiness, so each must be given.
ServicoPDVSimulado::ServicoPDVSimulado(const QString& delimitador, int ambiente,
                                       std::function<QString(const QString&, const QString&)> assinar,
                                       std::function<QString()> protocolo,
                                       std::function<void(Cupom&, const QString&)> autorizar)
    : d_(delimitador), ambiente_(ambiente), assinar_(std::move(assinar)), protocolo_(std::move(protocolo)),
      autorizar_(std::move(autorizar)) {}

// With "|" as the delimiter the text reads "EXCEPTION|class|message". The HTTP status stays 200,
// so a client knows a failure by the first word.
QString ServicoPDVSimulado::erro(const QString& classe, const QString& mensagem) const {
    return QStringLiteral("EXCEPTION") + d_ + classe + d_ + mensagem;
}

// A coupon is found by the login whose digits equal its issuer's; one stored without an issuer is
// found by any login. The pointer leads into the map: changes through it are kept at once, and it
// stays valid until that entry is erased.
ServicoPDVSimulado::Cupom* ServicoPDVSimulado::achar(const QString& chave, const QString& cnpj) {
    const auto it = cupons.find(chave.trimmed());
    if (it == cupons.end() || (!it->second.cnpj.isEmpty() && it->second.cnpj != digitos(cnpj)))
        return nullptr;
    return &it->second;
}

// A lot: "Formato=tx2", "NumLote=", the coupon's TX2 and "ignorarmodo=true" for a coupon made
// for the off-line contingency sent in another mode.
QString ServicoPDVSimulado::envio(const QString& arquivo, const QString& cnpjLogin) {
    QString lote;
    QStringList resto;
    // The lot number is taken out, the two control lines are dropped and the rest goes to the
    // writer as it came. The pattern tries "\r\n" first, so a Windows line end counts as one break
    // and not as two.
    for (const QString& linha : arquivo.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString t = linha.trimmed();
        // The 8 here and the 11 below are the lengths of the prefixes: "ID_A03=NFCE41" becomes
        // "ID_A03=NFe41".
        if (t.startsWith(QLatin1String("NumLote="), Qt::CaseInsensitive))
            lote = t.mid(8).trimmed();
        else if (t.startsWith(QLatin1String("ID_A03=NFCE"), Qt::CaseInsensitive))
            // The point of sale names the document kind before the key; the layout's id is "NFe".
            resto << QStringLiteral("ID_A03=NFe") + t.mid(11);
        else if (t.compare(QLatin1String("Formato=tx2"), Qt::CaseInsensitive) != 0 &&
                 t.compare(QLatin1String("ignorarmodo=true"), Qt::CaseInsensitive) != 0)
            resto << linha;
    }
    if (lote.isEmpty())
        return erro(QStringLiteral("EspdManTx2Exception"), QStringLiteral("Lote sem NumLote."));
    // While automatic numbering is on, each lot is refused before its text is read by the writer.
    if (numeracaoAutomatica)
        return erro(QStringLiteral("EspdManNFCeException"), QStringLiteral("Numeração automática ativa."));
    fiscal::NfeLote escrito;
    try {
        // The writer takes the lot's text in one piece, so a text it cannot write refuses the
        // whole lot before any coupon is stored.
        escrito = fiscal::NfeXmlWriter(lote, QStringLiteral("1"), ambiente_).write(resto.join(QStringLiteral("\r\n")));
    } catch (const Exception& e) {
        return erro(QStringLiteral("EspdManTx2Exception"), e.Message);
    }
    const xml::Document envi = xml::Document::fromString(escrito.xml);
    QStringList linhas;
    for (const xml::Element& nfe : envi.root().children(QStringLiteral("NFe"))) {
        const xml::Element inf = nfe.firstChild(QStringLiteral("infNFe"));
        Cupom c;
        // The Id is "NFe" followed by the 44 digits of the key; the three letters are cut off.
        c.chave = inf.attribute(QStringLiteral("Id")).mid(3);
        c.numero = inf.childText(QStringLiteral("ide/nNF"));
        c.serie = inf.childText(QStringLiteral("ide/serie"));
        c.cnpj = inf.childText(QStringLiteral("emit/CNPJ"));
        c.lote = lote;
        if (inf.childText(QStringLiteral("ide/mod")) != QLatin1String("65"))
            return erro(QStringLiteral("EspdManTx2Exception"),
                        QStringLiteral("O documento não é uma NFC-e (modelo 65)."));
        // The stored issuer is what achar and consulta later compare with the login, so a coupon
        // of another issuer must not get in.
        if (c.cnpj != digitos(cnpjLogin))
            return erro(QStringLiteral("EspdManPermissionException"),
                        QStringLiteral("O emitente %1 não pertence ao usuário conectado.").arg(c.cnpj));
        const auto anterior = cupons.find(c.chave);
        // Just these two situations are final. A rejected, received or registered coupon sent
        // again is judged anew and replaces the earlier one under its key.
        if (anterior != cupons.end() && (anterior->second.situacao == QLatin1String("AUTORIZADA") ||
                                         anterior->second.situacao == QLatin1String("CANCELADA"))) {
            // The authority refuses a key twice; the service keeps its first answer.
            linhas << lote + d_ + c.chave + d_ + QStringLiteral("204") + d_ +
                          QStringLiteral("Rejeição: Duplicidade de NF-e");
            continue;
        }
        QString xml;
        try {
            // Signing comes first, because comQRCode moves the finished signature behind the block
            // it adds.
            xml = comQRCode(assinar_(XmlDocumentTools::detach(nfe).toString(), QStringLiteral("infNFe")));
        } catch (const Exception& e) {
            return erro(QStringLiteral("EspdManCertificadoException"), e.Message);
        }
        // The order of the cases decides: an off-line mode wins over a scripted rejection, and a
        // rejection wins over a postponed answer. With modo "10" and a rejection set, the coupon
        // is still REGISTRADA.
        if (modo == QLatin1String("10") || modo == QLatin1String("FSDA")) {
            c.situacao = QStringLiteral("REGISTRADA");
            c.cstat = QStringLiteral("999");
            c.motivo = QStringLiteral("NFC-e REGISTRADA em contingência");
            c.xml = xml;
        } else if (!rejeicaoStatus.isEmpty()) {
            // No XML is kept for a rejected coupon, so "imprime" and pdf treat it as one that does
            // not exist.
            c.situacao = QStringLiteral("REJEITADA");
            c.cstat = rejeicaoStatus;
            c.motivo = rejeicaoMotivo;
        } else if (adiar) {
            // The signed XML is kept because a later "resolve" hands it to autorizar_.
            c.situacao = QStringLiteral("ENVIADA");
            c.cstat = QStringLiteral("103");
            c.motivo = QStringLiteral("Lote recebido com sucesso");
            c.xml = xml;
        } else {
            // The callback fills in situation, status, reason, protocol, date and the XML with its
            // protocol. Clearing the protocol afterwards empties the field alone; the number stays
            // in the stored XML.
            autorizar_(c, xml);
            if (autorizarSemProtocolo)
                c.protocolo.clear();
            // The service mails an authorised coupon to the address its text names.
            for (const QString& linha : resto)
                if (linha.trimmed().startsWith(QLatin1String("EmailDestinatario="), Qt::CaseInsensitive)) {
                    // The first address line counts and the search stops there. The entry ends in
                    // the key, which is how consulta finds the mails of a coupon.
                    emails << linha.trimmed().section(QLatin1Char('='), 1) + QLatin1Char(';') + c.chave;
                    break;
                }
        }
        cupons[c.chave] = c;
        linhas << lote + d_ + c.chave + d_ + c.cstat + d_ + c.motivo;
    }
    return linhas.join(QStringLiteral("\r\n"));
}

QString ServicoPDVSimulado::consulta(const QString& consultaBruta, const QString& cnpj) const {
    QString chave, situacao;
    for (const QString& condicao :
         valorDe(consultaBruta, QStringLiteral("Filtro")).split(QStringLiteral(" and "), Qt::SkipEmptyParts)) {
        // The filter reads like "chave=41... and situacao=autorizada". Names are compared in small
        // letters, the situation is raised to the capitals it is stored in, and conditions with
        // other names are ignored.
        const QString nome = condicao.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        const QString valor = condicao.section(QLatin1Char('='), 1).trimmed();
        if (nome == QLatin1String("chave"))
            chave = valor;
        else if (nome == QLatin1String("situacao"))
            situacao = valor.toUpper();
    }
    // The key is required, and the issuer and a given situation must match the stored ones.
    // Otherwise the answer is an empty text and not an exception text.
    const auto it = cupons.find(chave);
    if (chave.isEmpty() || it == cupons.end() || it->second.cnpj != digitos(cnpj) ||
        (!situacao.isEmpty() && it->second.situacao != situacao))
        return {};
    const Cupom& c = it->second;
    QStringList valores;
    for (const QString& campo : valorDe(consultaBruta, QStringLiteral("Campos")).split(QLatin1Char(','))) {
        // Each name asked adds one value, an unknown name an empty one, so the places of the
        // answer match those of the request: "cstat,outro,chave" gives "100||41..." with "|" as
        // the delimiter. The XML loses its line feeds so that the answer stays on one line.
        const QString n = campo.trimmed().toLower();
        if (n == QLatin1String("nprotenvio"))
            valores << c.protocolo;
        else if (n == QLatin1String("chave"))
            valores << c.chave;
        else if (n == QLatin1String("cstat"))
            valores << c.cstat;
        else if (n == QLatin1String("xmotivo"))
            valores << c.motivo;
        else if (n == QLatin1String("situacao"))
            valores << c.situacao;
        else if (n == QLatin1String("envemail"))
            valores << (emails.filter(QLatin1Char(';') + c.chave).isEmpty() ? QStringLiteral("Não")
                                                                            : QStringLiteral("Sim"));
        else if (n == QLatin1String("email")) {
            // Each mail is kept as "address;key", so the ending picks out this coupon's; several
            // are listed in the order they were sent.
            QStringList enderecos;
            for (const QString& e : emails)
                if (e.endsWith(QLatin1Char(';') + c.chave))
                    enderecos << e.section(QLatin1Char(';'), 0, 0);
            valores << enderecos.join(QLatin1Char(','));
        } else if (n == QLatin1String("dtcancelamento"))
            valores << c.dataCancelamento;
        else if (n == QLatin1String("dtautorizacao"))
            valores << c.dataAutorizacao;
        else if (n == QLatin1String("nnf"))
            valores << c.numero;
        else if (n == QLatin1String("serie"))
            valores << c.serie;
        else if (n == QLatin1String("nprotcanc"))
            valores << c.protocoloCancelamento;
        else if (n == QLatin1String("xmldestinatario"))
            valores << (c.xml.isEmpty() ? QString()
                                        : QStringLiteral("<![CDATA[") + QString(c.xml).remove(QLatin1Char('\n')) +
                                              QStringLiteral("]]>"));
        else
            valores << QString();
    }
    return valores.join(d_);
}

QString ServicoPDVSimulado::atender(const QString& metodo, const QString& operacao, const QString& consultaBruta,
                                    const QString& corpo, const QString& cnpj, int porta, int& status) {
    // Stays 200 for refusals too; just the end of the method, reached when no operation matched,
    // changes it.
    status = 200;
    const QString naoEncontrado = erro(QStringLiteral("EspdManNFCeHandleNotFoundException"),
                                       QStringLiteral("Documento não encontrado no Manager eDoc."));
    if (metodo == QLatin1String("GET")) {
        // The count covers the coupons of all issuers and not just those of the login.
        if (operacao == QLatin1String("status"))
            return QStringLiteral(
                       "AMBIENTE=%1|MODOATUAL=%2|SCAN=107 Serviço em Operação;NORMAL=107 Serviço em "
                       "Operação;[Estatística]Documentos=%3")
                .arg(ambiente_ == 1 ? QStringLiteral("1 - Produção") : QStringLiteral("2 - Homologação"),
                     modo == QLatin1String("1") ? QStringLiteral("Normal") : modo)
                .arg(cupons.size());
        if (operacao == QLatin1String("modo")) {
            // Looked for before the mode itself, so a request that names both reads the settings
            // and changes nothing.
            if (temCampo(consultaBruta, QStringLiteral("GetConfig")))
                return QStringLiteral("ModoOperacao=%1\r\nNumeroAutomatico=%2")
                    .arg(modo, numeracaoAutomatica ? QStringLiteral("1") : QStringLiteral("0"));
            if (temCampo(consultaBruta, QStringLiteral("modo"))) {
                const QString novo = valorDe(consultaBruta, QStringLiteral("modo")).trimmed().toUpper();
                // Checked after the change to capitals and before storing, because envio compares
                // modo with these exact spellings.
                if (novo != QLatin1String("1") && novo != QLatin1String("FSDA") && novo != QLatin1String("10"))
                    return erro(QStringLiteral("EspdManModoException"), QStringLiteral("Modo inválido: ") + novo);
                modo = novo;
                return QStringLiteral("OK") + d_ + QStringLiteral("Modo de operação alterado para ") + novo;
            }
            return QStringLiteral("OK");
        }
        if (operacao == QLatin1String("consulta"))
            return consulta(consultaBruta, cnpj);
        if (operacao == QLatin1String("imprime")) {
            const QString chave = valorDe(consultaBruta, QStringLiteral("ChaveNota"));
            const Cupom* c = achar(chave, cnpj);
            if (!c || c->xml.isEmpty())
                return naoEncontrado;
            // An address is answered instead of printing, and nothing is added to impressoes. The
            // port is the one the server opened, and the PDF is drawn when the address is fetched.
            if (valorDe(consultaBruta, QStringLiteral("Url")) == QLatin1String("1"))
                return QStringLiteral("http://127.0.0.1:%1/ManagerAPIWeb/nfce/pdf/%2.pdf").arg(porta).arg(chave);
            impressoes << valorDe(consultaBruta, QStringLiteral("Impressora")) + QLatin1Char(';') + chave;
            return QStringLiteral("OK") + d_ + QStringLiteral("Documento enviado para a impressora");
        }
    } else if (metodo == QLatin1String("POST")) {
        if (operacao == QLatin1String("envia")) {
            const QString arquivo = valorDe(corpo, QStringLiteral("arquivo"));
            // A replacement character shows that the bytes were not UTF-8; the lot is refused
            // rather than written with spoiled texts.
            if (arquivo.contains(QChar::ReplacementCharacter))
                return erro(QStringLiteral("EspdManTx2Exception"), QStringLiteral("Arquivo com codificação inválida."));
            return envio(arquivo, cnpj);
        }
        if (operacao == QLatin1String("printmanager")) {
            const QString chave = valorDe(corpo, QStringLiteral("chave"));
            if (!achar(chave, cnpj))
                return naoEncontrado;
            impressoes << QStringLiteral("printmanager;") + chave;
            return QStringLiteral("OK") + d_ + QStringLiteral("Impressão agendada no PrintManager");
        }
        if (operacao == QLatin1String("email")) {
            QString destinatario, chave;
            // The body is one encoded block of lines and no form, so it is decoded whole and then
            // split; valorDe would cut it at an "&".
            for (const QString& linha : decodificado(corpo).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                if (linha.startsWith(QLatin1String("EmailDestinatario="), Qt::CaseInsensitive))
                    destinatario = linha.section(QLatin1Char('='), 1);
                else if (linha.startsWith(QLatin1String("ChaveNota="), Qt::CaseInsensitive))
                    chave = linha.section(QLatin1Char('='), 1);
            }
            if (!achar(chave, cnpj))
                return naoEncontrado;
            if (!destinatario.contains(QLatin1Char('@')))
                return erro(QStringLiteral("EspdManEmailException"), QStringLiteral("Destinatário inválido."));
            emails << destinatario + QLatin1Char(';') + chave;
            return QStringLiteral("OK,Email enviado com sucesso");
        }
        if (operacao == QLatin1String("inutiliza")) {
            // A missing text or one that is no number reads as 0, and a first number of 0 is
            // refused below. A range from 10 to 9 is refused as well, while 10 to 10 is a range of
            // one.
            const qint64 ini = valorDe(corpo, QStringLiteral("NFIni")).toLongLong();
            const qint64 fin = valorDe(corpo, QStringLiteral("NFFin")).toLongLong();
            if (digitos(valorDe(corpo, QStringLiteral("CNPJ"))) != digitos(cnpj))
                return erro(QStringLiteral("EspdManInutilizacaoException"),
                            QStringLiteral("CNPJ do emitente diferente do usuário logado."));
            if (ini <= 0 || fin < ini)
                return protocolo_().left(15) + d_ + QStringLiteral("241") + d_ +
                       QStringLiteral("Rejeição: Faixa de numeração inválida");
            // Just the accepted ranges are recorded; the refusals above leave no entry.
            inutilizacoes << valorDe(corpo, QStringLiteral("Serie")) + QLatin1Char(';') + QString::number(ini) +
                                 QLatin1Char(';') + QString::number(fin);
            return protocolo_().left(15) + d_ + QStringLiteral("102") + d_ +
                   QStringLiteral("Inutilização de número homologado");
        }
        const QString chave = valorDe(corpo, QStringLiteral("chaveNota"));
        if (operacao == QLatin1String("resolve") || operacao == QLatin1String("descarta")) {
            Cupom* c = achar(chave, cnpj);
            if (!c)
                return naoEncontrado;
            if (operacao == QLatin1String("descarta")) {
                // After this c leads to an entry that no longer exists, so the answer must not use
                // it.
                cupons.erase(c->chave);
                return QStringLiteral("OK") + d_ + QStringLiteral("Documento descartado");
            }
            if (!erroResolve.isEmpty()) {
                // Taken and cleared, so one setting fails one resolve; a discard does not use it
                // up. The text is cut at the first blank: "EspdManX Sem resposta" gives the class
                // "EspdManX" and the message "Sem resposta".
                const QString e = erroResolve;
                erroResolve.clear();
                return erro(e.section(QLatin1Char(' '), 0, 0), e.section(QLatin1Char(' '), 1));
            }
            // These two situations kept their signed XML for this step; any other is left as it is
            // and still answered with OK. The XML handed over is the coupon's own field, so the
            // callback must finish reading it before it writes c.xml.
            if (c->situacao == QLatin1String("ENVIADA") || c->situacao == QLatin1String("REGISTRADA")) {
                autorizar_(*c, c->xml);
                if (autorizarSemProtocolo)
                    c->protocolo.clear();
            }
            return QStringLiteral("OK") + d_ + QStringLiteral("Documento resolvido");
        }
        if (operacao == QLatin1String("cancela")) {
            Cupom* c = achar(chave, cnpj);
            if (!c)
                return naoEncontrado;
            if (c->situacao != QLatin1String("AUTORIZADA"))
                return erro(QStringLiteral("EspdManNFCeCancelamentoException"),
                            QStringLiteral("Somente documentos autorizados podem ser cancelados."));
            // The authority's cancellation event takes a reason of 15 to 255 characters, without
            // blanks at either end; the service passes its refusal on.
            const QString justificativa = valorDe(corpo, QStringLiteral("Justificativa"));
            // Both ends of the range pass: 14 characters are refused, 15 and 255 are taken, 256
            // are refused. A refusal leaves the coupon AUTORIZADA.
            if (justificativa.size() < 15 || justificativa.size() > 255 || justificativa != justificativa.trimmed())
                return QString() + d_ + QStringLiteral("215") + d_ +
                       QStringLiteral(
                           "Rejeição: Falha no Schema XML (xJust: a justificativa deve ter de 15 a 255 "
                           "caracteres)");
            if (recusarCancelamento)
                return QString() + d_ + QStringLiteral("573") + d_ + QStringLiteral("Rejeição: Duplicidade de evento");
            // Situation, status and reason change, while the authorisation's protocol and the XML
            // stay, so a cancelled coupon can still be consulted and printed.
            c->situacao = QStringLiteral("CANCELADA");
            c->cstat = QStringLiteral("135");
            c->motivo = QStringLiteral("Evento registrado e vinculado a NF-e");
            c->protocoloCancelamento = protocolo_().left(15);
            c->dataCancelamento = agoraServico();
            return c->protocoloCancelamento + d_ + c->cstat + d_ + c->motivo;
        }
    }
    status = 404;
    return QStringLiteral("Not found");
}

// The layout writes to a path, so the PDF passes through a temporary directory that goes away with
// pasta on return. An unknown key and a coupon without XML both give an empty result.
QByteArray ServicoPDVSimulado::pdf(const QString& chave) const {
    const auto it = cupons.find(chave);
    if (it == cupons.end() || it->second.xml.isEmpty())
        return {};
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("cupom.pdf"));
    // The consumer's receipt: the DANFCE on its roll, with the coupon's QR code.
    fiscal::DanfceLayout(it->second.xml).exportPdf(arquivo);
    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace hostsim
