// The NF-e page's transport in the native centre: the batch send and the single-note re-send
// through the NF-e component, the receipt queries (with the receipt and the component's XML
// files they leave written), the readers of the answers, the consult, the service status and
// the cancellation event. The frames around them are the page's (TPaginaNFe).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include "edoc/common/EdocApoio.h"
#include "edoc/common/EdocParametros.h"
#include "edoc/common/EscritoresNFe.h"
#include "edoc/tx2/Tx2NFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/native/EdocComponentes.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "edoc/native/U_ControleTipoDocumento_Retornos.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/os/Folders.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdNFCe.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/xml/XmlDocument.h"
#include "shared/U_KEVRA.h"

using edoc::lerArquivo;

namespace {

// Waits on the user-interface thread with the window kept alive.
void aguardar(int ms) {
    // Each round handles the window's pending events for up to 20 ms and then sleeps 10 ms, so the
    // real wait can run somewhat past ms; zero or less returns at once. Handlers of the form can
    // therefore run in the middle of a caller such as consultarLoteNFe.
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// This text goes out with the answers as descricaoFormaEmissao. The mode is read when the answer
// is built, so it is the component's mode at that moment; any mode without a case of its own reads
// as Normal.
QString descricaoModo(const TspdNFe& nfe) {
    switch (nfe.ModoOperacao) {
    case TspdNFe::moSVCAN: return QStringLiteral("SVC-AN");
    case TspdNFe::moSVCRS: return QStringLiteral("SVC-RS");
    case TspdNFe::moEPEC: return QStringLiteral("EPEC");
    default: return QStringLiteral("Normal");
    }
}

// The virtual contingency authoriser of each state, as the authority publishes it; a state in
// neither list (a foreign or mistyped one) has none.
QString svcDaUF(const QString& uf) {
    // The two names returned here are also the ones the mode list shows and requisitarModoNFe
    // compares, so the spelling has to stay the same in all three places.
    static const QStringList svcAN{
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("CE"), QStringLiteral("DF"),
        QStringLiteral("ES"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PI"),
        QStringLiteral("RJ"), QStringLiteral("RN"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"),
        QStringLiteral("SC"), QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")};
    static const QStringList svcRS{QStringLiteral("AM"), QStringLiteral("BA"), QStringLiteral("GO"),
                                   QStringLiteral("MA"), QStringLiteral("MS"), QStringLiteral("MT"),
                                   QStringLiteral("PE"), QStringLiteral("PR")};
    // The state is compared trimmed and in capitals, so " sp" still finds SVC-AN. An empty state
    // falls through both lists and gives an empty string, which callers read as no contingency
    // authoriser.
    const QString sigla = uf.trimmed().toUpper();
    if (svcAN.contains(sigla))
        return QStringLiteral("SVC-AN");
    if (svcRS.contains(sigla))
        return QStringLiteral("SVC-RS");
    return QString();
}

}  // namespace

void TF_eDoc_Nativo::montarTX2NFe(TNFe& nota) {
    TMontadorTX2NFe::Contexto c;
    // The builder gets its surroundings through this context and not through the form itself. The
    // lambdas capture this, which holds because the builder is a temporary that ends with the
    // statement. Without the label the caption is empty, and without a consumer-note component the
    // environment is -1.
    c.legendaAmbiente = caixaModo.lblAmbiente ? caixaModo.lblAmbiente->Caption() : QString();
    c.ambienteNFCe = [this] { return spdNFCe ? spdNFCe->Ambiente : -1; };
    c.exibirLog = [this](const QString& texto, TColor cor) { exibirLog(texto, cor); };
    c.setarSituacaoNFeDigitacao = [this](double id) { setarSituacaoNFeDigitacao(id); };
    TMontadorTX2NFe(std::move(c)).montarTX2NFe(nota);
}

// ---------------------------------------------------------------------------------------
// Row writers

void TF_eDoc_Nativo::setarSituacaoNFeDigitacao(double id_nota) {
    edoc::setarSituacaoNFeDigitacao(id_nota);
}

void TF_eDoc_Nativo::gravarXMLNFe(double id_nota, const QStringList& xml) {
    // The lines become one text joined with CRLF, with no line break after the last one; a list of
    // one element is stored exactly as it came.
    edoc::gravarXMLNFe(id_nota, xml.join(QStringLiteral("\r\n")));
}

void TF_eDoc_Nativo::gravarNumeroReciboNFe(double id_nota, const QString& numero_recibo) {
    edoc::gravarNumeroReciboNFe(id_nota, numero_recibo);
}

// ---------------------------------------------------------------------------------------
// Send

// One line per event of an EPEC reply: the note's number (from its key) and the authority's
// answer, green when the event was registered, red with its code otherwise; an unreadable
// reply is one red line with its code.
QList<TLinhaLogNFe> TF_eDoc_Nativo::linhasEventosEPEC(const QString& resposta) {
    // The reply is searched for retEnvEvento at its root or anywhere below it, so an answer
    // wrapped in an envelope is read as well. Each retEvento child then becomes one log line, in
    // the order of the reply.
    QList<xml::Element> eventos;
    xml::Document doc;
    try {
        doc = xml::Document::fromString(resposta);
        if (const xml::Element lote = doc.root().name() == QLatin1String("retEnvEvento")
                                          ? doc.root()
                                          : doc.root().findDescendant(QStringLiteral("retEnvEvento")))
            eventos = lote.children(QStringLiteral("retEvento"));
    } catch (const Exception&) {
        eventos.clear();
    }
    // The list is empty both for a reply that would not parse and for a lot refused before any
    // event was answered. In either case LerDetalheEvento reads the whole reply again to find the
    // code and reason for the single red line.
    if (eventos.isEmpty()) {
        TRetornoManager lido;
        LerDetalheEvento(resposta, lido);
        return {{QStringLiteral("EPEC: ") + lido.codigoRetorno + QStringLiteral(" - ") + lido.descricaoRetorno, clRed}};
    }
    QList<TLinhaLogNFe> linhas;
    for (const xml::Element& evento : eventos) {
        const xml::Element inf = evento.firstChild(QStringLiteral("infEvento"));
        const QString chave = inf.childText(QStringLiteral("chNFe"));
        const QString cStat = inf.childText(QStringLiteral("cStat")).trimmed();
        // In the 44-digit access key the note's number fills nine digits from index 25, after
        // state (2), year and month (4), taxpayer (14), model (2) and series (3). Going through a
        // number drops the leading zeros: "000001234" is shown as 1234.
        const QString numero = QString::number(chave.mid(25, 9).toLongLong());
        // Any one of these three codes counts as registered. The comparison is exact, which is why
        // the status was trimmed when it was read.
        const bool registrado =
            cStat == QLatin1String("135") || cStat == QLatin1String("136") || cStat == QLatin1String("124");
        if (registrado)
            linhas << TLinhaLogNFe{
                QStringLiteral("EPEC: ") + numero + QStringLiteral(" : ") + inf.childText(QStringLiteral("xMotivo")),
                clGreen};
        else
            linhas << TLinhaLogNFe{QStringLiteral("EPEC: ") + numero + QStringLiteral(" : Código ") + cStat +
                                       QStringLiteral("  ") + inf.childText(QStringLiteral("xMotivo")),
                                   clRed};
    }
    return linhas;
}

bool TF_eDoc_Nativo::recusarEnvioLoteNFe(TQuery* selecao) {
    return paginaNFe->recusarEnvioLote(selecao);
}

void TF_eDoc_Nativo::formaEmissaoLoteNFe(TQuery*, TNFe& nota) {
    // A note not yet in contingency is sent in the mode chosen now, with its reason.
    auto forma = NovaConsulta(
        {QStringLiteral("select FORMA_EMISSAO from KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = :id_nota")});
    forma->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(nota.id_nota);
    forma->Open();
    // The stored value decides, not the one in memory: with no row, or with a FORMA_EMISSAO other
    // than 1, the note keeps the mode it already has.
    if (!forma->IsEmpty() && forma->Fields().at(0)->AsInteger() == 1)
        paginaNFe->aplicarFormaEmissaoNFe(nota);
}

TEnvioLoteNFe TF_eDoc_Nativo::requisitarLoteNFe(TQuery*, const TLoteNFe& lote) {
    TEnvioLoteNFe envio;
    QString texto;
    // The TX2 texts of all the notes are joined into one and converted in a single call, so the
    // lot is accepted or refused as a unit.
    for (const TNFe& nota : lote.notas)
        texto += textoTX2(nota.NFe);
    // The lot must hold at least one note, since last() needs an element. The company and model of
    // the last note stand for the whole lot when the technical note's date is looked up below.
    const double empresa = paginaNFe->empresaDaNota(lote.notas.last().id_nota);
    const QString modelo = paginaNFe->modeloNotaFiscal(lote.notas.last().id_nota);
    QString xml = spdNFe->ConverterLoteParaXml(texto, lkTXTDataSet, QStringLiteral("pl_010b"), false);

    // The mode has to be set on the component before this call. In EPEC the event is built from
    // the converted, still unsigned XML and is signed on its own, and the method returns before
    // the normal signing and sending. With aguardaRetorno false and no receipt, there is no lot to
    // query.
    if (spdNFe->ModoOperacao == TspdNFe::moEPEC) {
        // The event's time is the workstation's clock, with that clock's offset.
        QString dataHora;
        FormatarDataHoraEvento(QString(), DataHoraServidor(), dataHora);
        const QString fuso = FusoHorarioEstacao();
        QString epec = spdNFe->MontarEPEC(QStringLiteral("1"), xml, dataHora, fuso);
        epec = spdNFe->AssinarEPEC(epec);
        // The EPEC reply is read, one line per note's event, so that a refused event is not
        // taken for a registered one; the notes stay in processing for their normal
        // transmission.
        envio.linhas = linhasEventosEPEC(spdNFe->EnviarEPEC(epec));
        envio.linhas << TLinhaLogNFe{QStringLiteral("Finalizada transmissao EPEC"), clBlack};
        envio.aguardaRetorno = false;
        return envio;
    }

    xml = spdNFe->AssinarNota(xml);
    // Synchronous for one note once technical note 2025.001 (1.01) is in force.
    QString letra = caixaModo.lblAmbiente->Caption().left(1).toUpper();
    // The first letter of the environment caption selects the technical note's date. When the
    // caption is empty the component's own setting is used: 1 gives H and any other value gives P.
    if (letra.isEmpty())
        letra = spdNFe->Ambiente == 1 ? QStringLiteral("H") : QStringLiteral("P");
    const TDateTime vigencia =
        paginaMDFe->notas.dataVigenciaNotaTecnica(QStringLiteral("2025.001"), modelo, letra, 1.01, empresa);
    // All three conditions must hold. Both dates are cut to the day, so with a date of 1 October
    // 2025 a single note goes synchronously from midnight of that day, while a lot of two still
    // goes by receipt. A date before 2025, such as a zero TDateTime, keeps the lot on the receipt
    // path.
    envio.sincrono =
        lote.notas.size() == 1 && vigencia >= EncodeDate(2025, 1, 1) && DateOf(DataHoraServidor()) >= DateOf(vigencia);
    envio.resposta = envio.sincrono ? spdNFe->EnviarNFSincrono(QStringLiteral("1"), xml, false)
                                    : spdNFe->EnviarNF(QStringLiteral("1"), xml, false);
    LerRetornoAutorizacao(envio.resposta, envio.autorizacao);
    validaException(envio.resposta);
    return envio;
}

TRespostaLoteNFe TF_eDoc_Nativo::consultarLoteNFe(TQuery*, const TLoteNFe& lote, const TEnvioLoteNFe& envio) {
    // The answer to the send decides the path. A synchronous send already carries its result, a
    // lot refused without a receipt ends here, and the rest is queried by receipt until it is
    // processed or the attempts run out.
    const TRetornoManager& r = envio.autorizacao;
    TRespostaLoteNFe respostas;
    TRetornoRecibo q;
    if (envio.sincrono) {
        // The synchronous result is copied into the receipt structure so that the last branches
        // can report q.cStat and q.xMotivo without another query.
        q.nRec = r.recibo;
        q.cStat = r.situacao;
        q.xMotivo = r.descricaoSituacao;
        q.dhRecbto = r.dataAutorizacao;
    } else if (r.situacao != QLatin1String("103") && r.recibo.isEmpty()) {
        // A lot refused without a receipt: nothing to ask about; its reason is the answer.
        TRetornoManager recusa;
        // The send's reply is read a second time with the simple reader, whose code and reason
        // make the log line. Returning here also skips the writing of receipt and XML below, so
        // the notes' rows are left as they were.
        LerRetornoSefazSimples(envio.resposta, recusa);
        respostas.linhas << TLinhaLogNFe{recusa.situacao + QStringLiteral(" - ") + recusa.descricaoRetorno, clRed};
        respostas.recusado = true;
        return respostas;
    } else {
        aguardar(esperaRecibo_);
        // The first query comes after esperaRecibo_ and is not counted as a retry: with
        // FNumeroTentativas at 3 there are up to four queries and three waits between them, and
        // with 0 there is exactly one. The limit is tested after the query, so no wait follows the
        // last attempt.
        for (int tentativa = 0;; ++tentativa) {
            try {
                LerRetornoProtocolos(spdNFe->ConsultarRecibo(r.recibo), int(lote.notas.size()), q);
            } catch (const Exception&) {
                // A failed query is one spent attempt.
            }
            if (q.cStat == QLatin1String("104") || tentativa >= FNumeroTentativas)
                break;
            aguardar(FIntervaloConsultaSefaz);
        }
    }
    // Every note of the lot keeps the receipt and the XML the component left, before any answer.
    for (const TNFe& n : lote.notas) {
        if (!r.recibo.isEmpty())
            gravarNumeroReciboNFe(n.id_nota, r.recibo);
        // When the component left no file for the note, the stored XML is not touched; writing an
        // empty text instead would wipe what the row already holds.
        if (const std::optional<QString> xml = xmlArquivoNFe(n.chave_acesso))
            gravarXMLNFe(n.id_nota, QStringList{*xml});
    }
    if (envio.sincrono && (r.situacao == QLatin1String("104") || r.situacao == QLatin1String("100") ||
                           r.situacao == QLatin1String("150"))) {
        respostas.linhas << TLinhaLogNFe{QStringLiteral("Processando Retorno Sincrono NFe ..."), clBlack};
        TRespostaNFe resposta;
        resposta.id_nota = lote.notas.first().id_nota;
        resposta.chave_acesso = lote.notas.first().chave_acesso;
        // The synchronous reply travels as raw text, and the sincrono flag tells lerRespostaNFe to
        // parse it. The receipt path hands over protocols already parsed, in bruto.
        resposta.resposta = envio.resposta;
        resposta.sincrono = true;
        respostas.notas << resposta;
    } else if (q.cStat == QLatin1String("104")) {
        // Protocols are matched to notes by access key and not by position, since the answer's
        // order need not be the lot's. A protocol with no key or a foreign one is dropped, and a
        // note without a protocol gets no answer here. A synchronous 104 was taken by the branch
        // above, so this one serves the receipt path.
        for (const TRetornoManager& protocolo : q.protNFe) {
            for (const TNFe& n : lote.notas) {
                if (protocolo.chaveAcesso.isEmpty() || protocolo.chaveAcesso != n.chave_acesso)
                    continue;
                TRespostaNFe resposta;
                resposta.id_nota = n.id_nota;
                resposta.chave_acesso = n.chave_acesso;
                resposta.bruto = protocolo;
                resposta.descricaoFormaEmissao = descricaoModo(*spdNFe);
                respostas.notas << resposta;
            }
        }
    } else if (envio.sincrono) {
        respostas.linhas << TLinhaLogNFe{q.cStat + QStringLiteral(" ") + q.xMotivo, clRed};
    } else {
        respostas.linhas << TLinhaLogNFe{q.xMotivo, clBlack};
    }
    return respostas;
}

TRetornoManager TF_eDoc_Nativo::lerRespostaNFe(const TRespostaNFe& resposta) {
    // Both paths end in the same kind of document: the synchronous one from the reply's text, the
    // other from the protocol together with the mode the note was sent in.
    if (resposta.sincrono) {
        TRetornoManager documento;
        lerRetornoSincronoNFe(resposta.resposta, documento, resposta.id_nota);
        return documento;
    }
    return aplicarRetornoDocumento(resposta.id_nota, resposta.bruto, resposta.descricaoFormaEmissao);
}

TEnvioLoteNFe TF_eDoc_Nativo::requisitarReenvioNFe(const TLoteNFe&, const TNFe& nota) {
    // The extra line is part of the text given to the converter, so it must be added before the
    // conversion. The re-send asks for a receipt with EnviarNF even where a first send of one note
    // would be synchronous.
    const QString texto = textoTX2(nota.NFe) + QStringLiteral("ignorarmodo=true\r\n");
    QString xml = spdNFe->ConverterLoteParaXml(texto, lkTXTDataSet, QStringLiteral("pl_010b"), false);
    xml = spdNFe->AssinarNota(xml);
    TEnvioLoteNFe envio;
    envio.resposta = spdNFe->EnviarNF(QStringLiteral("1"), xml, false);
    validaException(envio.resposta);
    LerRetornoAutorizacao(envio.resposta, envio.autorizacao);
    return envio;
}

TRespostaLoteNFe TF_eDoc_Nativo::consultarReenvioNFe(const TLoteNFe&, const TNFe& nota, const QString&,
                                                     const TEnvioLoteNFe& envio) {
    const TRetornoManager& r = envio.autorizacao;
    TRespostaLoteNFe respostas;
    // Any status but 103 ends the re-send with one red line, even if a receipt came with it; this
    // is stricter than consultarLoteNFe, which also queries a receipt that arrives under another
    // status.
    if (r.situacao != QLatin1String("103")) {
        respostas.linhas << TLinhaLogNFe{
            QStringLiteral("NFe: ") + r.situacao + QStringLiteral(" - ") + r.descricaoSituacao, clRed};
        return respostas;
    }
    // The receipt is asked for once, with no wait or retry in this method, and a failed query goes
    // to the caller as an exception. With one note expected, a protocol that has a key is taken as
    // this note's without comparing the keys.
    const TRetornoRecibo q = consultarReciboNFe(r.recibo, 1);
    for (const TRetornoManager& protocolo : q.protNFe) {
        if (protocolo.chaveAcesso.isEmpty())
            continue;
        TRespostaNFe resposta;
        resposta.id_nota = nota.id_nota;
        resposta.chave_acesso = nota.chave_acesso;
        resposta.bruto = protocolo;
        resposta.recibo = r.recibo;
        resposta.xml = xmlArquivoNFe(nota.chave_acesso);
        // The XML goes into the protocol before the answer is stored, so that
        // aplicarRetornoDocumento receives both together through lerRespostaNFe. Without a file
        // the protocol keeps the XML it was read with.
        if (resposta.xml)
            resposta.bruto.XML = QStringList{*resposta.xml};
        resposta.descricaoFormaEmissao = descricaoModo(*spdNFe);
        respostas.notas << resposta;
    }
    return respostas;
}

std::optional<QString> TF_eDoc_Nativo::xmlArquivoNFe(const QString& chave_acesso) {
    // The file is looked for in the folder the component is set to, under the key followed by
    // -nfe.xml. An empty optional means there is no file, which callers can tell apart from a file
    // with nothing in it.
    const QString arquivo = QDir(spdNFe->DiretorioXmlDestinatario)
                                .filePath(os::accessKeyForFileName(chave_acesso) + QStringLiteral("-nfe.xml"));
    if (!QFile::exists(arquivo))
        return std::nullopt;
    return lerArquivo(arquivo);
}

// The notes issued in EPEC, sent whole from their stored XML: one lot of the rows from the
// query's current one on, its receipt queried once and each protocol applied to its note.
void TF_eDoc_Nativo::enviar_nfeEpec_completo(TQuery* q_notas) {
    try {
        // The stored notes' texts, line by line, as one lot; the component wraps them.
        QStringList lote;
        int quantidade = 0;
        for (; !q_notas->Eof(); q_notas->Next()) {
            // Any kind of line end is accepted and the lot is joined again with CRLF. The pattern
            // tries \r\n first; with \r ahead of it, each CRLF would count as two breaks and leave
            // an empty line between every two lines.
            lote << q_notas->FieldByName(QStringLiteral("ARQUIVO_NFE"))
                        ->AsString()
                        .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            ++quantidade;
        }
        const QString resposta = spdNFe->EnviarNF(QStringLiteral("1"), lote.join(QStringLiteral("\r\n")), false);
        TRetornoManager r;
        LerRetornoAutorizacao(resposta, r);
        validaException(resposta);
        exibirLog(QStringLiteral("Processando retorno..."), clBlack);
        // A lot that was not received has no receipt to query, so the method stops without
        // touching the rows and the log keeps just the processing line.
        if (r.situacao != QLatin1String("103"))
            return;
        const TRetornoRecibo q = consultarReciboNFe(r.recibo, quantidade);
        // The protocol is taken by value because its XML is filled in below. The loop above left
        // the query at its end, so Locate is what moves it to the note's row; the id and the
        // stored XML read afterwards depend on that position. A protocol whose key is not in the
        // query is skipped.
        for (TRetornoManager protocolo : q.protNFe) {
            if (protocolo.chaveAcesso.isEmpty() ||
                !q_notas->Locate(QStringLiteral("CHAVE_ACESSO"), protocolo.chaveAcesso))
                continue;
            const double id = q_notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
            if (!r.recibo.isEmpty())
                gravarNumeroReciboNFe(id, r.recibo);
            protocolo.XML = QStringList{q_notas->FieldByName(QStringLiteral("ARQUIVO_NFE"))->AsString()};
            const TRetornoManager m = aplicarRetornoDocumento(id, protocolo, paginaNFe->formaEmissaoNFe().descricao);
            paginaNFe->gravarRetornoNFe(m, true);
            exibirRetornoDocumento(m, QStringLiteral("NFe"));
        }
    } catch (const EAbort&) {
        // EAbort is let through unchanged and must be caught first: the handler below would turn
        // it into an ordinary Exception, and a quiet abort would then be reported as an error.
        throw;
    } catch (const Exception& e) {
        // Other failures leave as a plain Exception with the message alone, so a caller cannot
        // tell the more specific classes apart.
        throw Exception(e.Message);
    }
}

// ---------------------------------------------------------------------------------------
// Resolve and status

namespace {

// A consultation or synchronous reply read with the event parser; an unreadable one that still
// carries a status is scanned for its tags.
void lerRetornoBrutoNFe(const QString& resposta, TRetornoManager& bruto) {
    // No exception of type Exception leaves the first reader. When the text has no cStat either,
    // as with a plain error message, nothing more is read and the caller goes on with bruto as it
    // stands.
    try {
        LerRetornoEvento(resposta, bruto);
    } catch (const Exception&) {
        // An unreadable reply is scanned for its tags.
        if (resposta.contains(QLatin1String("cStat")))
            LerRetornoPorTags(resposta, QStringLiteral("chNFe"), bruto);
    }
}

}  // namespace

void TF_eDoc_Nativo::lerRetornoSincronoNFe(const QString& resposta, TRetornoManager& retorno, double id_nota) {
    // Reading goes in two steps: the reply is first read as it is into bruto, and
    // montarRetornoDocumento then turns that into the note's document with the help of its id.
    TRetornoManager bruto;
    lerRetornoBrutoNFe(resposta, bruto);
    montarRetornoDocumento(bruto, id_nota, retorno);
}

TRetornoManager TF_eDoc_Nativo::consultarNFe(const QString& chave_acesso, double id_nota) {
    const QString resposta = spdNFe->ConsultarNF(chave_acesso);
    TRetornoManager bruto;
    lerRetornoBrutoNFe(resposta, bruto);
    // The whole reply has to be put in before montarRetornoDocumento runs, since bruto is local
    // and anything added to it later could not reach the returned document.
    bruto.XML = QStringList{resposta};
    TRetornoManager documento;
    montarRetornoDocumento(bruto, id_nota, documento);
    return documento;
}

TRetornoRecibo TF_eDoc_Nativo::consultarReciboNFe(const QString& recibo, int quantidade) {
    // This is a single query with no retry; failures go to the caller. The quantity is the number
    // of notes sent under the receipt, which the protocol reader is given along with the reply.
    TRetornoRecibo q;
    LerRetornoProtocolos(spdNFe->ConsultarRecibo(recibo), quantidade, q);
    return q;
}

// The protocol has already been parsed out of a receipt answer, so just the second step is needed
// here, without another request.
TRetornoManager TF_eDoc_Nativo::lerProtocoloReciboNFe(const TRetornoManager& protocolo, double id_nota) {
    TRetornoManager documento;
    montarRetornoDocumento(protocolo, id_nota, documento);
    return documento;
}

QString TF_eDoc_Nativo::statusServicoNFe() {
    // The status requests switch the component's mode for a moment; the user's choice is put
    // back whatever happens.
    struct Restaura {
        TspdNFe* componente;
        TspdNFe::TModoOperacao modo;
        ~Restaura() { componente->ModoOperacao = modo; }
    } restaura{spdNFe, spdNFe->ModoOperacao};
    // The current mode was saved when restaura was initialised, so that declaration must stay
    // ahead of this assignment; after it, the value put back would be moNormal and not the user's
    // choice.
    spdNFe->ModoOperacao = TspdNFe::moNormal;
    bool emOperacao = false;
    const QString normal = textoStatusNFe(*spdNFe, emOperacao);
    caixaModo.lblSefaz->setCaption(normal);
    // When the normal service is working the contingency one is not asked, which saves a request,
    // and the second label says so.
    if (emOperacao) {
        caixaModo.lblScan->setCaption(QStringLiteral("Status do serviço não consultado - SEFAZ em Operação"));
        return normal;
    }
    // The state's virtual contingency authoriser; without one the normal service is asked again.
    const QString svc = svcDaUF(spdNFe->UF);
    if (!svc.isEmpty())
        spdNFe->ModoOperacao = svc == QLatin1String("SVC-AN") ? TspdNFe::moSVCAN : TspdNFe::moSVCRS;
    caixaModo.lblScan->setCaption(textoStatusNFe(*spdNFe, emOperacao));
    // The caller gets the normal service's text even when it is down; the contingency answer is
    // shown in lblScan and not returned.
    return normal;
}

QString TF_eDoc_Nativo::statusServico(const TspdNFe& componente) {
    bool emOperacao = false;
    return textoStatusNFe(componente, emOperacao);
}

QString TF_eDoc_Nativo::textoStatusNFe(const TspdNFe& componente, bool& emOperacao) {
    // The request is passed as a function, so it runs inside textoStatusServico, which also sets
    // the flag saying whether the service is working.
    return textoStatusServico([&componente] { return componente.StatusDoServico(); }, &emOperacao);
}

// ---------------------------------------------------------------------------------------
// The NF-e pages' transport

void TF_eDoc_Nativo::carregarModosNFe() {
    // Normal must stay first, because prepararModosNFe selects item 0 and sets the component to
    // normal mode. For SP the list is Normal, SVC-AN, EPEC; for a state without an authoriser it
    // is Normal, EPEC and Label22 keeps its caption.
    QStringList modos{QStringLiteral("Normal")};
    const QString svc = svcDaUF(spdNFe->UF);
    if (!svc.isEmpty()) {
        modos << svc;
        caixaModo.Label22->setCaption(QStringLiteral("Situação ") + svc);
    }
    caixaModo.carregarModos(modos << QStringLiteral("EPEC"));
}

TRespostaModo TF_eDoc_Nativo::requisitarModoNFe(const QString& modo) {
    const QString texto = modo.toUpper();
    if (texto == QLatin1String("NORMAL"))
        spdNFe->ModoOperacao = TspdNFe::moNormal;
    else if (texto == QLatin1String("EPEC"))
        spdNFe->ModoOperacao = TspdNFe::moEPEC;
    else if (texto == QLatin1String("SVC-AN"))
        spdNFe->ModoOperacao = TspdNFe::moSVCAN;
    else if (texto == QLatin1String("SVC-RS"))
        spdNFe->ModoOperacao = TspdNFe::moSVCRS;
    // The contingency flag comes from the mode the component really has after the choice. A text
    // that matches none of the four names leaves the previous mode in force, and the flag then
    // describes that one.
    return respostaModoComponente(modo, spdNFe->ModoOperacao != TspdNFe::moNormal);
}

void TF_eDoc_Nativo::prepararNFCe() {
    delete spdNFCe;
    // The pointer is cleared before the new component is created. If reading the company or
    // creating it throws, spdNFCe is null and not a pointer to a deleted object, and the null
    // tests elsewhere in the form still work.
    spdNFCe = nullptr;
    spdNFCe = CriarComponenteNFCe(paginaNFe->Q_NFe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger());
    spdNFCe->Name = QStringLiteral("spdNFCe");
}

void TF_eDoc_Nativo::carregarModosNFCe() {
    caixaModo.carregarModos({QStringLiteral("Normal")});
}

QString TF_eDoc_Nativo::statusServicoNFCe() {
    // The consumer-note component must exist here, and the callers test it first. Its mode is not
    // switched, as there is no contingency service to ask.
    const QString texto = statusServico(*spdNFCe);
    caixaModo.lblSefaz->setCaption(texto);
    return texto;
}

void TF_eDoc_Nativo::prepararModosNFe() {
    if (paginaNFe->FIs_NFCe && spdNFCe) {
        // A point-of-sale note: the normal mode only, no contingency, the consumer notes' service.
        carregarModosNFCe();
        caixaModo.comboModo->setItemIndex(0);
        caixaModo.GroupBoxMotivoContingencia->setVisible(false);
        try {
            statusServicoNFCe();
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // A failed status request is shown in the label and the log but does not stop the
            // preparation, so the environment is still displayed afterwards. EAbort is passed on
            // ahead of this.
            caixaModo.lblSefaz->setCaption(e.Message);
            exibirLog(e.Message, clRed);
        }
        caixaModo.exibirAmbiente(spdNFCe->Ambiente);
        return;
    }
    carregarModosNFe();
    caixaModo.comboModo->setItemIndex(0);
    // The component is set to match item 0 of the list before the status is asked, because
    // statusServicoNFe puts back whatever mode it finds on entry.
    spdNFe->ModoOperacao = TspdNFe::moNormal;
    statusServicoNFe();
    caixaModo.GroupBoxMotivoContingencia->setVisible(spdNFe->ModoOperacao != TspdNFe::moNormal);
    caixaModo.exibirAmbiente(spdNFe->Ambiente);
}

TRespostaStatus TF_eDoc_Nativo::requisitarStatusNFe() {
    // A point-of-sale note asks the consumer notes' service.
    if (paginaNFe->FIs_NFCe && spdNFCe)
        statusServicoNFCe();
    else
        statusServicoNFe();
    // With an expired certificate the button stays off and the log keeps its lines.
    if (DataHoraServidor() > QDateTimeToDateTime(spdNFe->GetVencimentoCertificado()))
        return {};
    // The mode is read after statusServicoNFe has restored it, so the timer follows the user's
    // choice and not the mode used for the request: it is turned off in EPEC and on in the others.
    return {.temporizador = spdNFe->ModoOperacao != TspdNFe::moEPEC ? TRespostaStatus::Temporizador::Ligar
                                                                    : TRespostaStatus::Temporizador::Desligar,
            .limparLog = true};
}

TRetornoManager TF_eDoc_Nativo::InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                              const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                              const QString& aJustificativa) {
    TRetornoManager retorno;
    try {
        LerRetornoInutilizacao(
            spdNFe->InutilizarNF(QString(), aAno, aCNPJCPF, aModelo, aSerie, aNFIni, aNFFin, aJustificativa), retorno);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // A failure is returned as a description and not raised, so callers have to look at the
        // result to know whether the range was accepted.
        retorno.descricaoRetorno = e.Message;
    }
    return retorno;
}

QString TF_eDoc_Nativo::xmlAutorizadoNFe(TQuery* selecao) {
    QString xml = selecao->FieldByName(QStringLiteral("ARQUIVO_NFE"))->AsString();
    // Stored XML wins over the file. While imprimindoDanfes is set even a blank text is returned
    // as it is, with no search on disk and no write to the note.
    if (!xml.trimmed().isEmpty() || paginaNFe->imprimindoDanfes)
        return xml;
    const QString chave = selecao->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
    // The two components have their own settings, so the folder searched must be that of the
    // component that serves this kind of note.
    const TspdNFe* componente = paginaNFe->FIs_NFCe && spdNFCe ? spdNFCe : spdNFe;
    const QString arquivo = QDir(componente->DiretorioXmlDestinatario)
                                .filePath(os::accessKeyForFileName(chave) + QStringLiteral("-nfe.xml"));
    if (!QFile::exists(arquivo))
        return xml;
    xml = lerArquivo(arquivo);
    // XML found on disk is written to the note, so that later readings of the row no longer depend
    // on the file. When there is no file, the blank stored text was returned above.
    gravarXMLNFe(selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), {xml});
    return xml;
}

void TF_eDoc_Nativo::imprimirDanfe(TQuery* selecao) {
    if (paginaNFe->FIs_NFCe && spdNFCe) {
        spdNFCe->ImprimirDanfce(QStringLiteral("1"), xmlAutorizadoNFe(selecao), QString(),
                                preferenciaImpressao->FNomeImpressora);
        return;
    }
    // The logo is set again before each print because the component is shared and exporting and
    // e-mailing write the same setting.
    spdNFe->DanfeSettings.LogotipoEmitente = Caminho_Logo;
    spdNFe->ImprimirDanfe(QStringLiteral("1"), xmlAutorizadoNFe(selecao), QString(),
                          preferenciaImpressao->FNomeImpressora);
}

void TF_eDoc_Nativo::exportarDanfe(TQuery* selecao, const QString& pdf) {
    if (paginaNFe->FIs_NFCe && spdNFCe) {
        spdNFCe->ExportarDanfce(QStringLiteral("1"), xmlAutorizadoNFe(selecao),
                                spdNFCe->DiretorioTemplates + QStringLiteral("Danfce\\retrato.rtm"), 1, pdf);
        return;
    }
    spdNFe->DanfeSettings.LogotipoEmitente = Caminho_Logo;
    // The default template is filled in once and stays in the member, which prepararEmailNFe uses
    // too; a path set earlier is kept.
    if (Caminho_RTM.isEmpty())
        Caminho_RTM = spdNFe->DiretorioTemplates + QStringLiteral("Danfe/retrato.rtm");
    spdNFe->ExportarDanfe(QStringLiteral("1"), xmlAutorizadoNFe(selecao), Caminho_RTM, 1, pdf, false);
}

// ---------------------------------------------------------------------------------------
// E-mail

void TF_eDoc_Nativo::prepararEmailNFe(TEmailDocumento& email) {
    email.arquivoPdf = GetNomeDiretorioTemp() + os::accessKeyForFileName(email.chave_acesso) + QStringLiteral(".pdf");
    email.arquivoXml = GetNomeDiretorioTemp() + email.chave_acesso + QStringLiteral(".xml");
    if (Caminho_RTM.isEmpty())
        Caminho_RTM = spdNFe->DiretorioTemplates + QStringLiteral("Danfe/retrato.rtm");
    // The same text goes into the XML file and into the printed page, so the two attachments
    // agree. requisitarEmailNFe sends the files by the paths stored in email, so this method has
    // to run before it.
    const QString conteudo = email.xml.join(QStringLiteral("\r\n"));
    edoc::gravarArquivo(email.arquivoXml, conteudo);
    spdNFe->DanfeSettings.LogotipoEmitente = Caminho_Logo;
    spdNFe->ExportarDanfe(QStringLiteral("1"), conteudo, Caminho_RTM, 1, email.arquivoPdf, false);
}

QString TF_eDoc_Nativo::requisitarEmailNFe(TQuery* endereco, const TEmailDocumento& email) {
    // The sender's settings must be on the component before the call below, which takes just the
    // attachments and reads no address from its arguments.
    configurarEmail(spdNFe->EmailSettings, endereco, email);
    spdNFe->EnviarNotaDestinatarioAnexos(email.arquivoPdf, email.arquivoXml, QString());
    return {};
}

// ---------------------------------------------------------------------------------------
// Cancellation

bool TF_eDoc_Nativo::cancelamentoPeloCupomNFe() const {
    // Both the kind of note and the component are tested: a point-of-sale note with no
    // consumer-note component is cancelled through spdNFe.
    return paginaNFe->FIs_NFCe && spdNFCe;
}

TRespostaCancelamentoNFe TF_eDoc_Nativo::requisitarCancelamentoNFe(TQuery* nota) {
    const auto campo = [&](const char* nome) { return nota->FieldByName(QLatin1String(nome))->AsString(); };
    // A point-of-sale note goes through its consumer-note component.
    const bool nfce = cancelamentoPeloCupomNFe();
    // The cancellation, the consult after it and the folder of the event's file all have to use
    // the same component, so it is chosen once here.
    TspdNFe* componente = nfce ? spdNFCe : spdNFe;
    const QString chave = campo("CHAVE_ACESSO");
    QString dataHora;
    FormatarDataHoraEvento(QString(), DataHoraServidor(), dataHora);
    // A consumer note's event goes through the point-of-sale component's own cancellation.
    const QString resposta =
        nfce ? spdNFCe->CancelarNF(chave, campo("NUMERO_PROTOCOLO"), respostasCancelamento().justificativa, dataHora, 1,
                                   campo("FUSO_HORARIO"), QStringLiteral("1"))
             : componente->CancelarNFeEvento(chave, campo("NUMERO_PROTOCOLO"), respostasCancelamento().justificativa,
                                             dataHora, 1, campo("FUSO_HORARIO"), QStringLiteral("1"));
    TRetornoManager evento;
    LerDetalheEvento(resposta, evento);

    TRetornoManager documento;
    // This holds the last reply obtained. If the consult itself throws, it is still the event's
    // reply and the handler below scans that one; if the consult answered but could not be read,
    // the handler scans the consult's text.
    QString ultima = resposta;
    try {
        ultima = componente->ConsultarNF(chave);
        TRetornoManager bruto;
        LerRetornoEvento(ultima, bruto);
        montarRetornoDocumento(bruto, nota->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), documento);
    } catch (const Exception&) {
        if (ultima.contains(QLatin1String("135"))) {
            // The reply's infEvento may carry an Id attribute: its start tag is not always bare.
            const int de = ultima.indexOf(QLatin1String("<infEvento"));
            // The cut runs from the start tag up to, but not including, the end tag: with the tags
            // at 100 and 900 it takes 800 characters from 100. Reading the tags in this piece
            // alone keeps those of the surrounding reply out of the event's status and protocol.
            const QString parte = ultima.mid(de, ultima.indexOf(QLatin1String("</infEvento>")) - de);
            // The event's status, protocol and reason by their tags, and its time.
            TRetornoManager cancelamento;
            LerRetornoPorTags(parte, QStringLiteral("chNFe"), cancelamento);
            documento.protocoloCancelamento = cancelamento.protocolo;
            // A status that is missing or not a number becomes 0 through toInt() and is not an
            // error at this point.
            SituacaoDoRetorno(cancelamento.situacao.toInt(), documento.situacao);
            documento.descricaoSituacao = cancelamento.descricaoSituacao;
            ExtrairValorTag(parte, QStringLiteral("<dhRegEvento"), QStringLiteral("</dhRegEvento"),
                            documento.dataCancelamento);
            ConverterDataHoraSefaz(documento.dataCancelamento, documento.dataCancelamento);
        }
    }
    const QString arquivo = QDir(componente->DiretorioXmlDestinatario)
                                .filePath(os::accessKeyForFileName(chave) + QStringLiteral("-caneve.xml"));
    // State, protocol and date come from the consult, or from the scan that replaces it, and not
    // from the parsed event reply. If neither gave anything they stay as documento was created,
    // and the message is the event's own reason.
    TRespostaCancelamentoNFe r;
    r.situacao = documento.situacao;
    r.protocoloCancelamento = documento.protocoloCancelamento;
    r.dataCancelamento = documento.dataCancelamento;
    // A cancelled note shows the note's state as the authority gives it; a refusal the event's.
    r.mensagem = documento.situacao == QLatin1String("C") ? documento.descricaoRetorno : evento.descricaoRetorno;
    // The event's file is read after the sending, which is when the component may have left it;
    // without a file the answer carries an empty XML and the rest of it is unaffected.
    r.xml = QFile::exists(arquivo) ? lerArquivo(arquivo) : QString();
    return r;
}
