// The NF-e page of the native centre: the batch send through the NF-e component, the receipt
// queries, the single-note re-send, the writers of the note's situation, receipt and XML, the
// resolve, the service status and the cancellation event.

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

// Whether the note has no signed XML stored yet.
bool arquivoNFeVazio(int id_nota) {
    auto q = NovaConsulta({QStringLiteral("select ARQUIVO_NFE from KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = :ID")});
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id_nota);
    q->Open();
    return q->IsEmpty() || q->Fields().first()->AsString().trimmed().isEmpty();
}

// Waits on the user-interface thread with the window kept alive.
void aguardar(int ms) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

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
    static const QStringList svcAN{
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("CE"), QStringLiteral("DF"),
        QStringLiteral("ES"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PI"),
        QStringLiteral("RJ"), QStringLiteral("RN"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"),
        QStringLiteral("SC"), QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")};
    static const QStringList svcRS{QStringLiteral("AM"), QStringLiteral("BA"), QStringLiteral("GO"),
                                   QStringLiteral("MA"), QStringLiteral("MS"), QStringLiteral("MT"),
                                   QStringLiteral("PE"), QStringLiteral("PR")};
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
    c.legendaAmbiente = caixaModo.lblAmbiente ? caixaModo.lblAmbiente->Caption() : QString();
    c.ambienteNFCe = [this] { return spdNFCe ? spdNFCe->Ambiente : -1; };
    c.exibirLog = [this](const QString& texto, TColor cor) { exibirLog(texto, cor); };
    c.setarSituacaoNFeDigitacao = [this](double id) { setarSituacaoNFeDigitacao(id); };
    TMontadorTX2NFe(std::move(c)).montarTX2NFe(nota);
}

namespace {

// The note as its cancellation reads it (TPaginaNFe::sqlCancelamentoNFe).
std::unique_ptr<TQuery> abrirCancelamentoNFe(double id_nota_fiscal) {
    auto q = NovaConsulta(TPaginaNFe::sqlCancelamentoNFe());
    q->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(id_nota_fiscal);
    q->Open();
    return q;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Row writers

void TF_eDoc_Nativo::setarSituacaoNFeProcessamento(double id_nota, bool confirmar) {
    edoc::setarSituacaoNFeProcessamento(id_nota, confirmar);
}

void TF_eDoc_Nativo::setarSituacaoNFeAutorizada(const QString& protocolo, const QString& data_autorizacao,
                                                const QString& situacao, double id_nota) {
    edoc::setarSituacaoNFeAutorizada(protocolo, data_autorizacao, situacao, id_nota);
}

void TF_eDoc_Nativo::setarSituacaoNFeDenegada(double id_nota) {
    edoc::setarSituacaoNFeDenegada(id_nota);
}

void TF_eDoc_Nativo::setarSituacaoNFeDigitacao(double id_nota) {
    edoc::setarSituacaoNFeDigitacao(id_nota);
}

void TF_eDoc_Nativo::gravarXMLNFe(double id_nota, const QStringList& xml) {
    edoc::gravarXMLNFe(id_nota, xml.join(QStringLiteral("\r\n")));
}

void TF_eDoc_Nativo::gravarNumeroReciboNFe(double id_nota, const QString& numero_recibo) {
    edoc::gravarNumeroReciboNFe(id_nota, numero_recibo);
}

void TF_eDoc_Nativo::validarRegraTransportadora(double id_nota) {
    edoc::validarRegraTransportadora(id_nota);
}

void TF_eDoc_Nativo::setarSituacaoNFeCancelada(double id_nota, const QString& protocoloCancelamento,
                                               const QString& dataCancelamento, const QString& xmlDestinatario,
                                               bool confirmar, bool cancelarLivros) {
    try {
        if (cancelarLivros) {
            auto Q_cancelamento = abrirCancelamentoNFe(id_nota);
            cancelarNFeBanco(id_nota, Q_cancelamento->FieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE"))->AsString(),
                             Q_cancelamento->FieldByName(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO"))->AsString());
        }
        edoc::gravarCancelamentoNFe(id_nota, protocoloCancelamento, dataCancelamento, xmlDestinatario, confirmar);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
}

void TF_eDoc_Nativo::cancelarNFeBanco(double id_nota_fiscal, const QString& data_cancelamento,
                                      const QString& justificativaNota) {
    try {
        paginaNFe->cancelarNotaFiscalBanco(id_nota_fiscal, justificativaNota, data_cancelamento);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
}

// ---------------------------------------------------------------------------------------
// Send

void TF_eDoc_Nativo::gravarRetornoNFe(const TRetornoManager& retorno, bool reenviar) {
    const QString& s = retorno.situacao;
    if (s == QLatin1String("A")) {
        setarSituacaoNFeAutorizada(retorno.protocolo, retorno.dataAutorizacao, s, retorno.id_documento);
    } else if (s == QLatin1String("G")) {
        setarSituacaoNFeDenegada(retorno.id_documento);
    } else if (s == QLatin1String("C")) {
        setarSituacaoNFeCancelada(retorno.id_documento, retorno.protocoloCancelamento, retorno.dataCancelamento,
                                  retorno.xmlDestinatario);
    } else if (s == QLatin1String("P")) {
        setarSituacaoNFeProcessamento(retorno.id_documento);
        validarRegraTransportadora(retorno.id_documento);
        // An EPEC receipt is sent on normally once; the re-sent note's own return is not re-sent
        // again, so a note the authority keeps answering in processing cannot loop.
        if (retorno.EPEC && reenviar && !reenviandoEPEC_) {
            reenviandoEPEC_ = true;
            try {
                reenviarNFe(QString::number(qint64(retorno.id_documento)), retorno.chaveAcesso);
            } catch (...) {
                reenviandoEPEC_ = false;
                throw;
            }
            reenviandoEPEC_ = false;
        }
    } else if (s == QLatin1String("D")) {
        setarSituacaoNFeDigitacao(retorno.id_documento);
        edoc::setarFormaEmissaoNFe(retorno.id_documento, 1, QString());
    }
}

// One line per event of an EPEC reply: the note's number (from its key) and the authority's
// answer, green when the event was registered, red with its code otherwise.
void TF_eDoc_Nativo::exibirEventosEPEC(const QString& resposta) {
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
    if (eventos.isEmpty()) {
        TRetornoManager lido;
        LerDetalheEvento(resposta, lido);
        exibirLog(QStringLiteral("EPEC: ") + lido.codigoRetorno + QStringLiteral(" - ") + lido.descricaoRetorno, clRed);
        return;
    }
    for (const xml::Element& evento : eventos) {
        const xml::Element inf = evento.firstChild(QStringLiteral("infEvento"));
        const QString chave = inf.childText(QStringLiteral("chNFe"));
        const QString cStat = inf.childText(QStringLiteral("cStat")).trimmed();
        const QString numero = QString::number(chave.mid(25, 9).toLongLong());
        const bool registrado =
            cStat == QLatin1String("135") || cStat == QLatin1String("136") || cStat == QLatin1String("124");
        if (registrado)
            exibirLog(
                QStringLiteral("EPEC: ") + numero + QStringLiteral(" : ") + inf.childText(QStringLiteral("xMotivo")),
                clGreen);
        else
            exibirLog(QStringLiteral("EPEC: ") + numero + QStringLiteral(" : Código ") + cStat + QStringLiteral("  ") +
                          inf.childText(QStringLiteral("xMotivo")),
                      clRed);
    }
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
    if (!forma->IsEmpty() && forma->Fields().at(0)->AsInteger() == 1)
        paginaNFe->aplicarFormaEmissaoNFe(nota);
}

void TF_eDoc_Nativo::requisitarLoteNFe(TQuery*, const TLoteNFe& lote, TRetornoManager& retorno) {
    struct Nota {
        int id = 0;
        QString chave;
    };
    QList<Nota> notas;
    try {
        if (lote.notas.isEmpty())
            return;
        QString texto;
        for (const TNFe& nota : lote.notas) {
            texto += textoTX2(nota.NFe);
            notas << Nota{nota.id_nota, nota.chave_acesso};
        }
        const double empresa = paginaNFe->empresaDaNota(lote.notas.last().id_nota);
        const QString modelo = paginaNFe->modeloNotaFiscal(lote.notas.last().id_nota);

        exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
        QString xml = spdNFe->ConverterLoteParaXml(texto, lkTXTDataSet, QStringLiteral("pl_010b"), false);

        if (spdNFe->ModoOperacao == TspdNFe::moEPEC) {
            // The event's time is the workstation's clock, with that clock's offset.
            QString dataHora;
            FormatarDataHoraEvento(QString(), DataHoraServidor(), dataHora);
            const QString fuso = FusoHorarioEstacao();
            QString epec = spdNFe->MontarEPEC(QStringLiteral("1"), xml, dataHora, fuso);
            epec = spdNFe->AssinarEPEC(epec);
            const QString resposta = spdNFe->EnviarEPEC(epec);
            // The EPEC reply is read, one line per note's event, so that a refused event is not
            // taken for a registered one; the notes stay in processing for their normal
            // transmission.
            exibirEventosEPEC(resposta);
            exibirLog(QStringLiteral("Finalizada transmissao EPEC"), clBlack);
            return;
        }

        xml = spdNFe->AssinarNota(xml);
        // Synchronous for one note once technical note 2025.001 (1.01) is in force.
        QString letra = caixaModo.lblAmbiente->Caption().left(1).toUpper();
        if (letra.isEmpty())
            letra = spdNFe->Ambiente == 1 ? QStringLiteral("H") : QStringLiteral("P");
        const TDateTime vigencia =
            paginaMDFe->notas.dataVigenciaNotaTecnica(QStringLiteral("2025.001"), modelo, letra, 1.01, empresa);
        const bool sincrono =
            notas.size() == 1 && vigencia >= EncodeDate(2025, 1, 1) && DateOf(DataHoraServidor()) >= DateOf(vigencia);
        const QString resposta = sincrono ? spdNFe->EnviarNFSincrono(QStringLiteral("1"), xml, false)
                                          : spdNFe->EnviarNF(QStringLiteral("1"), xml, false);
        TRetornoManager r;
        LerRetornoAutorizacao(resposta, r);
        validaException(resposta);
        exibirLog(QStringLiteral("Processando retorno..."), clBlack);

        TRetornoRecibo q;
        if (sincrono) {
            q.nRec = r.recibo;
            q.cStat = r.situacao;
            q.xMotivo = r.descricaoSituacao;
            q.dhRecbto = r.dataAutorizacao;
        } else if (r.situacao != QLatin1String("103") && r.recibo.isEmpty()) {
            // A lot refused without a receipt: nothing to ask about; its reason is the answer.
            TRetornoManager recusa;
            LerRetornoSefazSimples(resposta, recusa);
            exibirLog(recusa.situacao + QStringLiteral(" - ") + recusa.descricaoRetorno, clRed);
            return;
        } else {
            aguardar(esperaRecibo_);
            for (int tentativa = 0;; ++tentativa) {
                try {
                    LerRetornoProtocolos(spdNFe->ConsultarRecibo(r.recibo), int(notas.size()), q);
                } catch (const Exception&) {
                    // A failed query is one spent attempt.
                }
                if (q.cStat == QLatin1String("104") || tentativa >= FNumeroTentativas)
                    break;
                aguardar(FIntervaloConsultaSefaz);
            }
        }
        for (const Nota& n : notas) {
            if (!r.recibo.isEmpty())
                gravarNumeroReciboNFe(n.id, r.recibo);
            const QString arquivo = QDir(spdNFe->DiretorioXmlDestinatario)
                                        .filePath(os::accessKeyForFileName(n.chave) + QStringLiteral("-nfe.xml"));
            if (QFile::exists(arquivo))
                gravarXMLNFe(n.id, QStringList{lerArquivo(arquivo)});
        }
        if (sincrono && (r.situacao == QLatin1String("104") || r.situacao == QLatin1String("100") ||
                         r.situacao == QLatin1String("150"))) {
            exibirLog(QStringLiteral("Processando Retorno Sincrono NFe ..."), clBlack);
            TRetornoManager documento;
            lerRetornoSincronoNFe(resposta, documento, notas.first().id);
            resolverNFe(documento);
            retorno = documento;
            const QString arquivo =
                QDir(spdNFe->DiretorioXmlDestinatario)
                    .filePath(os::accessKeyForFileName(notas.first().chave) + QStringLiteral("-nfe.xml"));
            if (QFile::exists(arquivo) && arquivoNFeVazio(notas.first().id))
                gravarXMLNFe(notas.first().id, QStringList{lerArquivo(arquivo)});
            habilitarBotoes(true, 0);
        } else if (q.cStat == QLatin1String("104")) {
            for (const TRetornoManager& protocolo : q.protNFe) {
                for (const Nota& n : notas) {
                    if (protocolo.chaveAcesso.isEmpty() || protocolo.chaveAcesso != n.chave)
                        continue;
                    const TRetornoManager m = aplicarRetornoDocumento(n.id, protocolo, descricaoModo(*spdNFe));
                    gravarRetornoNFe(m, true);
                    exibirRetornoDocumento(m, QStringLiteral("NFe"));
                    retorno = m;
                }
            }
        } else if (sincrono) {
            exibirLog(q.cStat + QStringLiteral(" ") + q.xMotivo, clRed);
        } else {
            exibirLog(q.xMotivo, clBlack);
        }
        QList<int> enviadas;
        for (const Nota& n : notas)
            enviadas << n.id;
        paginaNFe->enviarEmailAposAutorizacao(enviadas);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
}

TRetornoManager TF_eDoc_Nativo::reenviarNFe(const QString& id_nota, const QString& chave_acesso) {
    Q_UNUSED(chave_acesso)
    try {
        exibirLog(QStringLiteral("Envio NFe..."), clBlack);
        TNFe nota;
        nota.id_nota = id_nota.toInt();
        setarSituacaoNFeProcessamento(nota.id_nota);
        montarTX2NFe(nota);
        const QString texto = textoTX2(nota.NFe) + QStringLiteral("ignorarmodo=true\r\n");
        exibirLog(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"), clBlack);
        QString xml = spdNFe->ConverterLoteParaXml(texto, lkTXTDataSet, QStringLiteral("pl_010b"), false);
        xml = spdNFe->AssinarNota(xml);
        const QString resposta = spdNFe->EnviarNF(QStringLiteral("1"), xml, false);
        validaException(resposta);
        TRetornoManager r;
        LerRetornoAutorizacao(resposta, r);
        exibirLog(QStringLiteral("Processando retorno..."), clBlack);
        TRetornoManager m;
        if (r.situacao != QLatin1String("103")) {
            exibirLog(QStringLiteral("NFe: ") + r.situacao + QStringLiteral(" - ") + r.descricaoSituacao, clRed);
            return m;
        }
        TRetornoRecibo q;
        LerRetornoProtocolos(spdNFe->ConsultarRecibo(r.recibo), 1, q);
        for (TRetornoManager protocolo : q.protNFe) {
            if (protocolo.chaveAcesso.isEmpty())
                continue;
            if (!r.recibo.isEmpty())
                gravarNumeroReciboNFe(nota.id_nota, r.recibo);
            const QString arquivo =
                QDir(spdNFe->DiretorioXmlDestinatario)
                    .filePath(os::accessKeyForFileName(nota.chave_acesso) + QStringLiteral("-nfe.xml"));
            if (QFile::exists(arquivo)) {
                protocolo.XML = QStringList{lerArquivo(arquivo)};
                gravarXMLNFe(nota.id_nota, protocolo.XML);
            }
            m = aplicarRetornoDocumento(nota.id_nota, protocolo, descricaoModo(*spdNFe));
            gravarRetornoNFe(m, true);
            exibirRetornoDocumento(m, QStringLiteral("NFe"));
        }
        return m;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
}

// The notes issued in EPEC, sent whole from their stored XML: one lot of the rows from the
// query's current one on, its receipt queried once and each protocol applied to its note.
void TF_eDoc_Nativo::enviar_nfeEpec_completo(TQuery* q_notas) {
    try {
        // The stored notes' texts, line by line, as one lot; the component wraps them.
        QStringList lote;
        int quantidade = 0;
        for (; !q_notas->Eof(); q_notas->Next()) {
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
        if (r.situacao != QLatin1String("103"))
            return;
        TRetornoRecibo q;
        LerRetornoProtocolos(spdNFe->ConsultarRecibo(r.recibo), quantidade, q);
        for (TRetornoManager protocolo : q.protNFe) {
            if (protocolo.chaveAcesso.isEmpty() ||
                !q_notas->Locate(QStringLiteral("CHAVE_ACESSO"), protocolo.chaveAcesso))
                continue;
            const double id = q_notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
            if (!r.recibo.isEmpty())
                gravarNumeroReciboNFe(id, r.recibo);
            protocolo.XML = QStringList{q_notas->FieldByName(QStringLiteral("ARQUIVO_NFE"))->AsString()};
            const TRetornoManager m = aplicarRetornoDocumento(id, protocolo, paginaNFe->formaEmissaoNFe().descricao);
            gravarRetornoNFe(m, true);
            exibirRetornoDocumento(m, QStringLiteral("NFe"));
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
}

// ---------------------------------------------------------------------------------------
// Resolve and status

namespace {

// A consultation or synchronous reply read with the event parser; an unreadable one that still
// carries a status is scanned for its tags.
void lerRetornoBrutoNFe(const QString& resposta, TRetornoManager& bruto) {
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
    TRetornoManager bruto;
    lerRetornoBrutoNFe(resposta, bruto);
    montarRetornoDocumento(bruto, id_nota, retorno);
}

TRetornoManager TF_eDoc_Nativo::consultarNFe(const QString& chave_acesso, double id_nota) {
    const QString resposta = spdNFe->ConsultarNF(chave_acesso);
    TRetornoManager bruto;
    lerRetornoBrutoNFe(resposta, bruto);
    bruto.XML = QStringList{resposta};
    TRetornoManager documento;
    montarRetornoDocumento(bruto, id_nota, documento);
    return documento;
}

void TF_eDoc_Nativo::gravarArquivoResolvido(double id_nota, const QString& chave_acesso, const QString& arquivoAtual) {
    const QString arquivo = QDir(spdNFe->DiretorioXmlDestinatario)
                                .filePath(os::accessKeyForFileName(chave_acesso) + QStringLiteral("-nfe.xml"));
    if (arquivoAtual.isEmpty() && QFile::exists(arquivo))
        gravarXMLNFe(id_nota, QStringList{lerArquivo(arquivo)});
}

bool TF_eDoc_Nativo::resolverLoteNFe(TQuery* Q_Notas) {
    const auto texto = [&](const char* campo) { return Q_Notas->FieldByName(QLatin1String(campo))->AsString(); };
    // The whole lot by its receipt, when the user agrees; any failure leaves it to the notes.
    bool lote = false;
    try {
        const QString recibo = texto("NUMERO_RECIBO").trimmed();
        if (!recibo.isEmpty() && texto("SITUACAO") == QLatin1String("P")) {
            auto doLote =
                NovaConsulta({QStringLiteral("SELECT count(1)over() qtde_nfe, numero_recibo, chave_acesso, "
                                             "id_nota_fiscal, situacao, arquivo_nfe, numero_documento FROM "
                                             "KEVRA_NFE.NOTA_FISCAL WHERE NUMERO_RECIBO = :P_RECIBO")});
            doLote->ParamByName(QStringLiteral("P_RECIBO"))->SetAsString(recibo);
            doLote->Open();
            const int quantidade = doLote->IsEmpty() ? 0 : doLote->FieldByName(QStringLiteral("QTDE_NFE"))->AsInteger();
            if (quantidade > 1) {
                TRetornoRecibo q;
                LerRetornoProtocolos(spdNFe->ConsultarRecibo(recibo), quantidade, q);
                if (q.cStat == QLatin1String("104") &&
                    MessageDlg(QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste mesmo "
                                              "Lote/Recibo?"),
                               mtConfirmation, {mbYes, mbNo}, 0) == mrYes) {
                    lote = true;
                    for (const TRetornoManager& protocolo : q.protNFe) {
                        if (protocolo.chaveAcesso.isEmpty() ||
                            !doLote->Locate(QStringLiteral("CHAVE_ACESSO"), protocolo.chaveAcesso) ||
                            doLote->FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("P"))
                            continue;
                        const double id = doLote->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
                        TRetornoManager documento;
                        montarRetornoDocumento(protocolo, id, documento);
                        resolverNFe(documento);
                        gravarArquivoResolvido(id, protocolo.chaveAcesso,
                                               doLote->FieldByName(QStringLiteral("ARQUIVO_NFE"))->AsString());
                    }
                }
            }
        }
    } catch (const Exception&) {
        lote = false;
    }
    return lote;
}

void TF_eDoc_Nativo::resolverNotaNFe(TQuery* Q_Notas, double id, const QString& chave) {
    if (Q_Notas->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsString() == QLatin1String("4")) {
        // An EPEC note: its normal transmission, as a batch of one.
        auto uma =
            NovaConsulta({QStringLiteral("select ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CHAVE_ACESSO from "
                                         "KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = :id_nota")});
        uma->ParamByName(QStringLiteral("id_nota"))->SetAsFloat(id);
        uma->Open();
        TRetornoManager retorno;
        paginaNFe->enviarLoteNFe(uma.get(), retorno);
    } else {
        exibirLog(QStringLiteral("Consultando NFe ..."), clBlack);
        resolverNFe(consultarNFe(chave, id));
        gravarArquivoResolvido(id, chave, Q_Notas->FieldByName(QStringLiteral("ARQUIVO_NFE"))->AsString());
    }
}

void TF_eDoc_Nativo::resolverNFe(const TRetornoManager& retorno) {
    const QString& s = retorno.situacao;
    if (s == QLatin1String("P") || s.isEmpty() || s == QLatin1String("REGISTRADA") || s == QLatin1String("ENVIADA") ||
        s == QLatin1String("RECEBIDA")) {
        // Still in processing at the authority: said so, and kept as it is.
        exibirLog(QStringLiteral("NFe: ") + retorno.numero_documento +
                      QStringLiteral(" : ainda em processamento na SEFAZ (") + retorno.codigoRetorno +
                      QStringLiteral(" ") + retorno.descricaoRetorno + QStringLiteral(")"),
                  clBlack);
        return;
    }
    try {
        exibirLog(QStringLiteral("Processando retorno..."), clBlack);
        gravarRetornoNFe(retorno, true);
        exibirRetornoDocumento(retorno, QStringLiteral("NFe"));
    } catch (const Exception& e) {
        exibirLog(e.Message, clRed);
    }
}

QString TF_eDoc_Nativo::statusServicoNFe() {
    // The status requests switch the component's mode for a moment; the user's choice is put
    // back whatever happens.
    struct Restaura {
        TspdNFe* componente;
        TspdNFe::TModoOperacao modo;
        ~Restaura() { componente->ModoOperacao = modo; }
    } restaura{spdNFe, spdNFe->ModoOperacao};
    spdNFe->ModoOperacao = TspdNFe::moNormal;
    bool emOperacao = false;
    const QString normal = textoStatusNFe(*spdNFe, emOperacao);
    caixaModo.lblSefaz->setCaption(normal);
    if (emOperacao) {
        caixaModo.lblScan->setCaption(QStringLiteral("Status do serviço não consultado - SEFAZ em Operação"));
        return normal;
    }
    // The state's virtual contingency authoriser; without one the normal service is asked again.
    const QString svc = svcDaUF(spdNFe->UF);
    if (!svc.isEmpty())
        spdNFe->ModoOperacao = svc == QLatin1String("SVC-AN") ? TspdNFe::moSVCAN : TspdNFe::moSVCRS;
    caixaModo.lblScan->setCaption(textoStatusNFe(*spdNFe, emOperacao));
    return normal;
}

QString TF_eDoc_Nativo::statusServico(const TspdNFe& componente) {
    bool emOperacao = false;
    return textoStatusNFe(componente, emOperacao);
}

QString TF_eDoc_Nativo::textoStatusNFe(const TspdNFe& componente, bool& emOperacao) {
    return textoStatusServico([&componente] { return componente.StatusDoServico(); }, &emOperacao);
}

// ---------------------------------------------------------------------------------------
// The NF-e pages' transport

void TF_eDoc_Nativo::carregarModosNFe() {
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
    return respostaModoComponente(modo, spdNFe->ModoOperacao != TspdNFe::moNormal);
}

void TF_eDoc_Nativo::prepararNFCe() {
    delete spdNFCe;
    spdNFCe = nullptr;
    spdNFCe = CriarComponenteNFCe(paginaNFe->Q_NFe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger());
    spdNFCe->Name = QStringLiteral("spdNFCe");
}

void TF_eDoc_Nativo::carregarModosNFCe() {
    caixaModo.carregarModos({QStringLiteral("Normal")});
}

QString TF_eDoc_Nativo::statusServicoNFCe() {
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
            caixaModo.lblSefaz->setCaption(e.Message);
            exibirLog(e.Message, clRed);
        }
        caixaModo.exibirAmbiente(spdNFCe->Ambiente);
        return;
    }
    carregarModosNFe();
    caixaModo.comboModo->setItemIndex(0);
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
        retorno.descricaoRetorno = e.Message;
    }
    return retorno;
}

QString TF_eDoc_Nativo::xmlAutorizadoNFe(TQuery* selecao) {
    QString xml = selecao->FieldByName(QStringLiteral("ARQUIVO_NFE"))->AsString();
    if (!xml.trimmed().isEmpty() || paginaNFe->imprimindoDanfes)
        return xml;
    const QString chave = selecao->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
    const TspdNFe* componente = paginaNFe->FIs_NFCe && spdNFCe ? spdNFCe : spdNFe;
    const QString arquivo = QDir(componente->DiretorioXmlDestinatario)
                                .filePath(os::accessKeyForFileName(chave) + QStringLiteral("-nfe.xml"));
    if (!QFile::exists(arquivo))
        return xml;
    xml = lerArquivo(arquivo);
    gravarXMLNFe(selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), {xml});
    return xml;
}

void TF_eDoc_Nativo::imprimirDanfe(TQuery* selecao) {
    if (paginaNFe->FIs_NFCe && spdNFCe) {
        spdNFCe->ImprimirDanfce(QStringLiteral("1"), xmlAutorizadoNFe(selecao), QString(),
                                preferenciaImpressao->FNomeImpressora);
        return;
    }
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
    const QString conteudo = email.xml.join(QStringLiteral("\r\n"));
    edoc::gravarArquivo(email.arquivoXml, conteudo);
    spdNFe->DanfeSettings.LogotipoEmitente = Caminho_Logo;
    spdNFe->ExportarDanfe(QStringLiteral("1"), conteudo, Caminho_RTM, 1, email.arquivoPdf, false);
}

QString TF_eDoc_Nativo::requisitarEmailNFe(TQuery* endereco, const TEmailDocumento& email) {
    configurarEmail(spdNFe->EmailSettings, endereco, email);
    spdNFe->EnviarNotaDestinatarioAnexos(email.arquivoPdf, email.arquivoXml, QString());
    return {};
}

// ---------------------------------------------------------------------------------------
// Cancellation

bool TF_eDoc_Nativo::cancelamentoPeloCupomNFe() const {
    return paginaNFe->FIs_NFCe && spdNFCe;
}

TRespostaCancelamentoNFe TF_eDoc_Nativo::requisitarCancelamentoNFe(TQuery* nota) {
    const auto campo = [&](const char* nome) { return nota->FieldByName(QLatin1String(nome))->AsString(); };
    // A point-of-sale note goes through its consumer-note component.
    const bool nfce = cancelamentoPeloCupomNFe();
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
            const QString parte = ultima.mid(de, ultima.indexOf(QLatin1String("</infEvento>")) - de);
            // The event's status, protocol and reason by their tags, and its time.
            TRetornoManager cancelamento;
            LerRetornoPorTags(parte, QStringLiteral("chNFe"), cancelamento);
            documento.protocoloCancelamento = cancelamento.protocolo;
            SituacaoDoRetorno(cancelamento.situacao.toInt(), documento.situacao);
            documento.descricaoSituacao = cancelamento.descricaoSituacao;
            ExtrairValorTag(parte, QStringLiteral("<dhRegEvento"), QStringLiteral("</dhRegEvento"),
                            documento.dataCancelamento);
            ConverterDataHoraSefaz(documento.dataCancelamento, documento.dataCancelamento);
        }
    }
    const QString arquivo = QDir(componente->DiretorioXmlDestinatario)
                                .filePath(os::accessKeyForFileName(chave) + QStringLiteral("-caneve.xml"));
    TRespostaCancelamentoNFe r;
    r.situacao = documento.situacao;
    r.protocoloCancelamento = documento.protocoloCancelamento;
    r.dataCancelamento = documento.dataCancelamento;
    // A cancelled note shows the note's state as the authority gives it; a refusal the event's.
    r.mensagem = documento.situacao == QLatin1String("C") ? documento.descricaoRetorno : evento.descricaoRetorno;
    r.xml = QFile::exists(arquivo) ? lerArquivo(arquivo) : QString();
    return r;
}
