// The point-of-sale methods of both centres (see U_eDoc_PDV.h): set-up, the coupon log, the
// consult and its reading, the situation writers, the send with its contingency rules, the
// discard, the resolve, the resend, the cancellation, printing, e-mail, XML, invalidation, the
// service status and emission modes, and the coupon's TX2 document.

#include "edoc/common/U_eDoc_PDV.h"

#include <exception>
#include <memory>
#include <type_traits>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTime>

#include "edoc/common/ClienteManager.h"
#include "edoc/common/Tx2Texto.h"
#include "edoc/common/U_eDocCentro.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"

namespace {

const QString kTraco = QStringLiteral("----------------------------------------");
const QString kCampos = QStringLiteral(
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario");

QString caminhoTipo(TTipoEnvioNFCe tipo) {
    return tipo == teNFCE ? QStringLiteral("nfce") : QStringLiteral("nfe");
}
QString visaoTipo(TTipoEnvioNFCe tipo) {
    return tipo == teNFCE ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
}
QString textoTipo(TTipoEnvioNFCe tipo) {
    return tipo == teNFCE ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}

// A call from another thread runs on the user-interface thread, the caller waiting; what it
// raises is raised again in the caller.
template <typename F>
auto naThreadDaTela(F&& f) -> decltype(f()) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    using R = decltype(f());
    std::exception_ptr erro;
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(
            app,
            [&] {
                try {
                    f();
                } catch (...) {
                    erro = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (erro)
            std::rethrow_exception(erro);
    } else {
        R r{};
        QMetaObject::invokeMethod(
            app,
            [&] {
                try {
                    r = f();
                } catch (...) {
                    erro = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (erro)
            std::rethrow_exception(erro);
        return r;
    }
}

// The text of a consult's wrapper freed: the CDATA opening, the line-delimiter marker and the
// closing.
QString limparCDATA(const QString& xml) {
    QString t = xml;
    if (t.toUpper().contains(QLatin1String("<![CDATA[<")))
        t.remove(0, 9);
    const QString marca = QStringLiteral("\\\\linedelimiter]]>");
    int i = t.indexOf(marca);
    if (i >= 0)
        t.remove(i, marca.size());
    i = t.indexOf(QLatin1String("]]>"));
    if (i >= 0)
        t.remove(i, 3);
    return t;
}

// Accents and special characters folded to plain letters, as the service's answers are shown on
// the tape.
QString ReplaceCaracteres(const QString& texto) {
    QString saida;
    for (const QChar c : texto.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        saida += c.unicode() < 128 ? c : QLatin1Char(' ');
    }
    return saida;
}

bool contemAlgum(const QString& texto, const QStringList& palavras) {
    for (const QString& p : palavras)
        if (texto.contains(p, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

QString NomeConexaoPDV() {
    return QStringLiteral("PDV_Base");
}

void TFitaCupom::adicionarLinha(const QString& linha) {
    if (editor_)
        editor_->AddLine(linha, cor_);
}

QString TFitaCupom::conteudo() const {
    return editor_ ? editor_->toHtml() : QString();
}

QString SqlBandeiraCartao(const QString& expressao) {
    // Names are matched whole (blanks around them), and a name that holds a shorter one comes
    // before it: ALELO is not ELO, HIPERCARD is not HIPER.
    static const char* const bandeiras[][2] = {{"VISA", "01"},        {"MASTERCARD", "02"}, {"AMERICAN EXPRESS", "03"},
                                               {"AMEX", "03"},        {"SOROCRED", "04"},   {"DINERS CLUB", "05"},
                                               {"DINERS", "05"},      {"ALELO", "10"},      {"HIPERCARD", "07"},
                                               {"ELO", "06"},         {"AURA", "08"},       {"CABAL", "09"},
                                               {"BANES CARD", "11"},  {"BANESCARD", "11"},  {"CALCARD", "12"},
                                               {"CREDZ", "13"},       {"DISCOVER", "14"},   {"GOODCARD", "15"},
                                               {"GREENCARD", "16"},   {"HIPER", "17"},      {"JCB", "18"},
                                               {"MAIS", "19"},        {"MAXVAN", "20"},     {"POLICARD", "21"},
                                               {"REDECOMPRAS", "22"}, {"SODEXO", "23"},     {"VALECARD", "24"},
                                               {"VEROCHEQUE", "25"},  {"VR", "26"},         {"TICKET", "27"}};
    const QString texto =
        QStringLiteral(
            "(' ' || REPLACE(REPLACE(REPLACE(REPLACE(UPPER(%1), '-', ' '), '/', ' '), '.', ' '), ',', ' ') || ' ')")
            .arg(expressao);
    QString sql = QStringLiteral("CASE");
    for (const auto& b : bandeiras)
        sql +=
            QStringLiteral(" WHEN %1 LIKE '%% %2 %%' THEN '%3'").arg(texto, QLatin1String(b[0]), QLatin1String(b[1]));
    return sql + QStringLiteral(" ELSE '99' END");
}

TRetornoManager LerRetornoCupom(const QString& resposta, const QString& delimitador, double id) {
    TRetornoManager r;
    r.id_documento = id;
    QString resto = resposta;
    // The first (most recent) line carries the fields; its XML runs to the end of the text.
    const auto proximo = [&](bool ateOFim) {
        const int i = delimitador.isEmpty() ? -1 : resto.indexOf(delimitador);
        if (i < 0) {
            const QString t = ateOFim ? resto : resto.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
            resto.clear();
            return t;
        }
        const QString t = resto.left(i);
        resto = resto.mid(i + delimitador.size());
        return t;
    };
    r.protocolo = proximo(false).trimmed();
    r.chaveAcesso = proximo(false).trimmed();
    r.digitoChaveAcesso = r.chaveAcesso.right(1);
    r.codigoRetorno = proximo(false).trimmed();
    r.descricaoRetorno = proximo(false).trimmed();
    r.situacao = proximo(false).trimmed();
    r.eMailEnviado = proximo(false).trimmed();
    r.destinatariosEmail = proximo(false).trimmed();
    r.dataCancelamento = proximo(false).trimmed();
    r.dataAutorizacao = proximo(false).trimmed();
    r.numero_documento = proximo(false).trimmed();
    r.serie_documento = proximo(false).trimmed();
    r.protocoloCancelamento = proximo(false).trimmed();
    if (!resto.trimmed().isEmpty())
        r.xmlDestinatario = resto.trimmed();

    const QString s = r.situacao.toUpper();
    if (s == QLatin1String("AUTORIZADA"))
        r.situacao = QStringLiteral("A");
    else if (s == QLatin1String("CANCELADA"))
        r.situacao = QStringLiteral("C");
    else if (s == QLatin1String("DENEGADA"))
        r.situacao = QStringLiteral("G");
    else if (s == QLatin1String("REJEITADA"))
        r.situacao = QStringLiteral("D");
    // An invalidated number is not a coupon to type again: it stays as the service says.
    static const QStringList processando{QStringLiteral("INDEVIDO"),
                                         QStringLiteral("EXISTE NFe JA AUTORIZADO"),
                                         QStringLiteral("LOTE EM PROCESSAMENTO"),
                                         QStringLiteral("DUPLICIDADE"),
                                         QStringLiteral("INVALIDCONTENTTYPE"),
                                         QStringLiteral("OPERATION TIMED OUT"),
                                         QStringLiteral("NAO CONSTA NA BASE DE DADOS DA SEFAZ"),
                                         QStringLiteral("NÃO CONSTA NA BASE DE DADOS DA SEFAZ"),
                                         QStringLiteral("ENVIADA"),
                                         QStringLiteral("ENVIADO")};
    if (contemAlgum(r.descricaoRetorno, processando))
        r.situacao = QStringLiteral("P");
    else if (r.descricaoRetorno.contains(QLatin1String("NULL"), Qt::CaseInsensitive) &&
             !r.situacao.startsWith(QLatin1Char('A')) && !r.situacao.startsWith(QLatin1Char('C')) &&
             !r.situacao.startsWith(QLatin1Char('G')))
        r.situacao = QStringLiteral("P");
    return r;
}

TCentroPDV::~TCentroPDV() = default;

TF_eDocCentro* TCentroPDV::centroPDV() {
    return f;
}

namespace {
[[noreturn]] void somentePeloPDV(const QString& operacao) {
    throw Exception(QStringLiteral("Atenção! Operação não permitida. ") + operacao +
                    QStringLiteral(" de documento NFC-e deve ser feito pelo PDV!"));
}
}  // namespace

void TCentroPDV::enviar() {
    somentePeloPDV(QStringLiteral("O envio"));
}
void TCentroPDV::resolver() {
    somentePeloPDV(QStringLiteral("Resolver"));
}
void TCentroPDV::cancelar() {
    somentePeloPDV(QStringLiteral("O cancelamento"));
}
void TCentroPDV::exportarXml() {
    somentePeloPDV(QStringLiteral("A exportação"));
}
void TCentroPDV::visualizar() {
    somentePeloPDV(QStringLiteral("A visualização"));
}
void TCentroPDV::imprimir() {
    somentePeloPDV(QStringLiteral("A impressão"));
}
void TCentroPDV::reenviarEmail() {
    somentePeloPDV(QStringLiteral("O reenvio de e-mail"));
}
void TCentroPDV::atualizarStatus() {
    somentePeloPDV(QStringLiteral("O status"));
}
void TCentroPDV::alterarModo() {
    somentePeloPDV(QStringLiteral("A alteração de modo"));
}

TClienteManager& TCentroPDV::clientePDV() {
    if (!cliente_)
        cliente_ = new TClienteManager(centroPDV());
    return *cliente_;
}

QString TCentroPDV::ServerURL() const {
    return cliente_ ? cliente_->ServerURL : QString();
}

QString TCentroPDV::delimitadorPDV() const {
    return cliente_ ? cliente_->delimitador : QString();
}

TDatabase* TCentroPDV::conexaoPDV() {
    TDatabase* db = TDatabase::FindDatabase(NomeConexaoPDV());
    if (!db)
        throw Exception(QStringLiteral("Atenção! A conexão do ponto de venda (") + NomeConexaoPDV() +
                        QStringLiteral(") não foi registrada pelo sistema."));
    return db;
}

TQuery* TCentroPDV::consultaPDV(const QStringList& sql) {
    auto* q = new TQuery(centroPDV());
    q->SetDatabase(conexaoPDV());
    q->SQL = sql;
    return q;
}

void TCentroPDV::executarPDV(const QStringList& sql, const std::function<void(TQuery*)>& parametros) {
    std::unique_ptr<TQuery> q(consultaPDV(sql));
    if (parametros)
        parametros(q.get());
    q->ExecSQL();
}

void TCentroPDV::executarConexao(TTipoConexao tipo, const QStringList& sql,
                                 const std::function<void(TQuery*)>& parametros) {
    if (tipo == tcDBE) {
        executarPDV(sql, parametros);
        return;
    }
    auto q = NovaConsulta(sql);
    parametros(q.get());
    q->ExecSQL();
}

QString TCentroPDV::parametroPDV(const QString& campo) const {
    return parametros_.value(campo.toUpper());
}

void TCentroPDV::logPDV(IFitaCupom* fita, const QString& linha, double id, TColor cor) {
    if (fita)
        fita->definirEstilo(cor);
    RegistrarLogNFCe(linha, fita, id);
}

// ---------------------------------------------------------------------------------------------
// Set-up and log

void TCentroPDV::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                         TOrigemEnvio_Log Origem_Envio_log) {
    naThreadDaTela([&] {
        FtipoConexao = tipoConexao;
        std::unique_ptr<TQuery> q;
        if (tipoConexao == tcDBE) {
            q.reset(consultaPDV(
                {QStringLiteral("SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, "
                                "P.EDOC_SERIE_SCAN, P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, "
                                "P.VERSAO_XML_NFCE, P.VERSAO_XML, KEVRA_PDV.SO_NUMERO(E.CGC) CNPJ, "
                                "P.IMPRESSORAS_EDOC, PDV.NFCE_IMPRESSORA, PDV.FORMA_IMPRESSAO, PDV.SERIE_NOTA, "
                                "VE.SERIE SERIE_NFE, PDV.CONTINGENCIA_FORMA, PDV.SEQUENCIAL_PDV, "
                                "DECODE(NVL(PDV.TIPO_EMISSAO_CONTINGENCIA, 0), 0, 9, "
                                "PDV.TIPO_EMISSAO_CONTINGENCIA) TIPO_EMISSAO_CONTINGENCIA, "
                                "NVL(PDV.CONTINGENCIA_MOTIVO, 'Contingência OFFLINE configurada automaticamente "
                                "pelo sistema') CONTINGENCIA_MOTIVO"),
                 QStringLiteral("  FROM KEVRA_PDV.PARAMETROS P, KEVRA_PDV.EMPRESA E, KEVRA_PDV.PDV PDV, "
                                "KEVRA_PDV.PARAMETROS_VENDA VE"),
                 QStringLiteral(" WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND PDV.CODIGO_EMPRESA = "
                                "P.CODIGO_EMPRESA AND VE.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
                 QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                 QStringLiteral("   AND (PDV.SEQUENCIAL_PDV = :SEQUENCIAL_PDV OR :SEQUENCIAL_PDV = 0)"),
                 QStringLiteral(" ORDER BY PDV.SEQUENCIAL_PDV")}));
            q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(empresa);
            q->ParamByName(QStringLiteral("SEQUENCIAL_PDV"))->SetAsFloat(Sequencial_PDV);
        } else {
            q =
                NovaConsulta({QStringLiteral("SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, "
                                             "P.EDOC_SENHA, P.EDOC_DELIMITADOR, P.EDOC_MOTIVOS_CONTINGENCIA, "
                                             "E.CGC CNPJ FROM KEVRA_NFE.PARAMETROS P, KEVRA_FIS.EMPRESA E "
                                             "WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND P.CODIGO_EMPRESA = "
                                             ":CODIGO_EMPRESA")});
            q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(empresa);
        }
        q->Open();
        if (q->IsEmpty()) {
            // A company without settings must not keep talking to the last one's service.
            parametros_.clear();
            if (cliente_)
                clientePDV().limpar();
            throw Exception(QStringLiteral("Atenção! Os parâmetros do Manager eDoc do ponto de venda não foram "
                                           "encontrados para a empresa %1.")
                                .arg(empresa));
        }
        const auto campo = [&](const char* nome) { return q->FieldByName(QLatin1String(nome))->AsString().trimmed(); };
        const std::pair<const char*, const char*> obrigatorios[] = {
            {"EDOC_HOST", "Atenção! Host não configurado!"},
            {"EDOC_PORTA", "Atenção! Porta não configurada!"},
            {"EDOC_GRUPO", "Atenção! Grupo não configurado!"},
            {"EDOC_USUARIO", "Atenção! Usuario não configurado!"},
            {"EDOC_SENHA", "Atenção! Senha não configurada!"},
            {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"}};
        for (const auto& [nome, mensagem] : obrigatorios)
            if (campo(nome).isEmpty())
                throw Exception(QString::fromUtf8(mensagem));
        parametros_.clear();
        for (TField* f : q->Fields())
            parametros_.insert(f->FieldName.toUpper(), f->AsString());
        const QString cnpj = QString(campo("CNPJ")).remove(QRegularExpression(QStringLiteral("\\D")));
        parametros_.insert(QStringLiteral("CNPJ"), cnpj);
        clientePDV().configurar(campo("EDOC_HOST"), campo("EDOC_PORTA"), campo("EDOC_GRUPO"), campo("EDOC_USUARIO"),
                                q->FieldByName(QStringLiteral("EDOC_SENHA"))->AsString(),
                                q->FieldByName(QStringLiteral("EDOC_DELIMITADOR"))->AsString(), cnpj);
        fOrigemEnvioNota = Origem_Envio_log;
    });
}

bool GravaLogCupom(TOrigemEnvio_Log origem, const QString& ocorrencia, double idCupom) {
    return idCupom > 0 && (origem == oePDV || origem == oeThreadEnvio || ocorrencia == QLatin1String("Gravar"));
}

QString AcrescentarLogVenda(const QString& guardado, const QString& fita) {
    QTextDocument combinado;
    combinado.setHtml(guardado);
    QTextCursor c(&combinado);
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertHtml(fita);
    return combinado.toHtml();
}

void TCentroPDV::RegistrarLogNFCe(const QString& Ocorrencia, IFitaCupom* mmFita, double idCupom) {
    const bool gravar = Ocorrencia == QLatin1String("Gravar");
    if (GravaLogCupom(fOrigemEnvioNota, Ocorrencia, idCupom)) {
        try {
            if (mmFita) {
                QString texto = mmFita->conteudo();
                if (fOrigemEnvioNota == oeGerenciadoreDOC && gravar) {
                    std::unique_ptr<TQuery> q(consultaPDV(
                        {QStringLiteral("SELECT LOG_OPERACAO_VENDA FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM")}));
                    q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
                    q->Open();
                    texto =
                        AcrescentarLogVenda(q->FieldByName(QStringLiteral("LOG_OPERACAO_VENDA"))->AsString(), texto);
                }
                executarPDV({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET LOG_OPERACAO_VENDA = :P_DESCRICAO_LOG "
                                            "WHERE ID_CUPOM = :ID_CUPOM")},
                            [&](TQuery* u) {
                                u->ParamByName(QStringLiteral("P_DESCRICAO_LOG"))->SetAsMemo(texto);
                                u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
                            });
            } else {
                executarPDV({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET LOG_OPERACAO_ENVIO = :P_DESCRICAO_LOG "
                                            "WHERE ID_CUPOM = :ID_CUPOM")},
                            [&](TQuery* u) {
                                u->ParamByName(QStringLiteral("P_DESCRICAO_LOG"))->SetAsString(Ocorrencia.left(4000));
                                u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
                            });
            }
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") +
                            e.Message);
        }
    }
    if (mmFita && !gravar)
        mmFita->adicionarLinha(QStringLiteral("   ") + Ocorrencia);
}

// ---------------------------------------------------------------------------------------------
// Consult and situations

QString TCentroPDV::descricaoSituacaoCupom(const QString& situacao) {
    try {
        std::unique_ptr<TQuery> q(consultaPDV({QStringLiteral(
            "SELECT SUBSTR(KEVRA_PDV.DESCRICAO_SITUACAO(:SITUACAO),1,100) DESCRICAO_SITUACAO FROM DUAL")}));
        q->ParamByName(QStringLiteral("SITUACAO"))->SetAsString(situacao);
        q->Open();
        return q->FieldByName(QStringLiteral("DESCRICAO_SITUACAO"))->AsString();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Ocorreu o seguinte erro ao buscar a situação da NFCe:") + e.Message, mtWarning,
                   mbOK);
        return {};
    }
}

TRetornoManager TCentroPDV::lerRetornoCupom(const QString& resposta, double id) {
    TRetornoManager r = LerRetornoCupom(resposta, clientePDV().delimitador, id);
    if (!r.situacao.isEmpty())
        r.descricaoSituacao = descricaoSituacaoCupom(r.situacao);
    return r;
}

TRetornoManager TCentroPDV::consultarCupomManager(const QString& chave, TTipoEnvioNFCe tipo, double id) {
    const QString resposta = clientePDV().get(
        QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/consulta?limite=1&Campos=") + kCampos +
        QStringLiteral("&Visao=") + visaoTipo(tipo) + QStringLiteral("&Filtro=chave=") + CodificarURLManager(chave));
    // A reply in the service's error form is an error, never a coupon without a situation.
    clientePDV().validaException(resposta);
    TRetornoManager r = lerRetornoCupom(resposta, id);
    if (r.descricaoRetorno == QLatin1String("100") || r.codigoRetorno == QLatin1String("100") ||
        r.codigoRetorno == QLatin1String("150") || (centroNativo() && r.descricaoRetorno == QLatin1String("150"))) {
        if (tipo != teNFCE)
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFe");
        else if (r.codigoRetorno == QLatin1String("150"))
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe, Autorização Fora Do Prazo");
        else
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe");
    }
    return r;
}

void TCentroPDV::setarSituacaoCupomAutorizada(const TRetornoManager& r) {
    try {
        // The service's date when it gives one, the database server's clock otherwise.
        executarPDV({QStringLiteral("BEGIN UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'A', NUMERO_PROTOCOLO = :PROTOCOLO, "
                                    "DATA_AUTORIZACAO = NVL(TO_DATE(:DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS'), "
                                    "SYSDATE), CHAVE_ACESSO = NVL(:CHAVE_ACESSO, CHAVE_ACESSO) WHERE ID_CUPOM = "
                                    ":ID_CUPOM; COMMIT; END;")},
                    [&](TQuery* u) {
                        u->ParamByName(QStringLiteral("PROTOCOLO"))->SetAsString(r.protocolo);
                        const QString data = r.dataAutorizacao.trimmed();
                        u->ParamByName(QStringLiteral("DATA_AUTORIZACAO"))
                            ->SetAsVariant(data.isEmpty() ? QVariant() : QVariant(data.left(19)));
                        u->ParamByName(QStringLiteral("CHAVE_ACESSO"))
                            ->SetAsVariant(r.chaveAcesso.isEmpty() ? QVariant() : QVariant(r.chaveAcesso));
                        u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(r.id_documento);
                    });
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: ") + e.Message);
    }
}

void TCentroPDV::setarSituacaoCupom(double id, const QString& situacao) {
    try {
        executarPDV(
            {QStringLiteral(
                "BEGIN UPDATE KEVRA_PDV.CUPOM SET SITUACAO = :SITUACAO WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;")},
            [&](TQuery* u) {
                u->ParamByName(QStringLiteral("SITUACAO"))->SetAsString(situacao);
                u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id);
            });
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        QString texto;
        if (situacao == QLatin1String("G"))
            texto = QStringLiteral("Problemas ao setar a situação da NFCe para Denegada!");
        else if (situacao == QLatin1String("P"))
            texto = QStringLiteral("Problemas ao setar a situação da NFCe para Em Processamento!");
        else if (situacao == QLatin1String("B"))
            texto = QStringLiteral("Problemas ao setar a situação da NFCe para Não Transmitida!");
        else
            texto = QStringLiteral("Problemas ao setar a situação da NFCe para Digitação");
        throw Exception(texto + QLatin1Char('\r') + e.Message);
    }
}

void TCentroPDV::aplicarSituacaoCupom(const TRetornoManager& r, IFitaCupom* mmFita, TTipoEnvioNFCe tipo) {
    const QString s = r.situacao;
    const double id = r.id_documento;
    if (s == QLatin1String("A")) {
        setarSituacaoCupomAutorizada(r);
    } else if (s == QLatin1String("G")) {
        setarSituacaoCupomAutorizada(r);
        setarSituacaoCupom(id, QStringLiteral("G"));
    } else if (s == QLatin1String("P")) {
        setarSituacaoCupom(id, QStringLiteral("P"));
    } else if (s == QLatin1String("D")) {
        DescartarNFCe(id, r.chaveAcesso, mmFita, tipo);
        setarSituacaoCupom(id, QStringLiteral("D"));
    } else if (s == QLatin1String("R") || s == QLatin1String("ENVIADA") || s == QLatin1String("RECEBIDA") ||
               s == QLatin1String("REGISTRADA") || s.isEmpty()) {
        setarSituacaoCupom(id, QStringLiteral("D"));
    }
}

void TCentroPDV::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ,
                                       double id_cupom) {
    try {
        executarPDV({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET XML_SEFAZ = :XML_SEFAZ, RETORNO_SEFAZ = :RETORNO_SEFAZ "
                                    "WHERE ID_CUPOM = :ID_CUPOM")},
                    [&](TQuery* u) {
                        u->ParamByName(QStringLiteral("XML_SEFAZ"))->SetAsMemo(limparCDATA(XMLEnvio_RetornadoSEFAZ));
                        u->ParamByName(QStringLiteral("RETORNO_SEFAZ"))->SetAsMemo(RetornoSEFAZ);
                        u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id_cupom);
                    });
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Ocorreu o seguinte erro ao gravar o XML de retorno: ") + e.Message);
    }
}

double TCentroPDV::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) {
    // Both lots are real sequences: each read gives a new number.
    std::unique_ptr<TQuery> q(
        consultaPDV({TipoEnvio == teNFCE ? QStringLiteral("SELECT KEVRA_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL FROM DUAL")
                                         : QStringLiteral("SELECT KEVRA_PDV.SQ_NUMERO_LOTE_NFE.NEXTVAL FROM DUAL")}));
    q->Open();
    return q->Field(0)->AsFloat();
}

TDateTime TCentroPDV::ServerDate() {
    std::unique_ptr<TQuery> q(consultaPDV({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")}));
    q->Open();
    return q->Field(0)->AsDateTime();
}

TDateTime TCentroPDV::fDataServidor() {
    try {
        return ServerDate();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Erro ao buscar a Data Servidor"));
    }
}

// ---------------------------------------------------------------------------------------------
// Send

TRetornoManager TCentroPDV::aplicarRetornoContingenciaCupom(const QString& resposta, const QString& nomeForma,
                                                            TTipoEnvioNFCe tipo, double id) {
    const QString up = resposta.toUpper();
    bool registrada = false;
    if (nomeForma == QLatin1String("FS-DA"))
        registrada = up.contains(QLatin1String("REGISTRADA")) && up.contains(QLatin1String("999"));
    else if (nomeForma == QLatin1String("DPEC"))
        registrada = up.contains(QLatin1String("DPEC")) && up.contains(QLatin1String("124")) &&
                     up.contains(QLatin1String("RECEBIDO"));
    else if (nomeForma == QLatin1String("OFFLINE"))
        registrada = up.contains(QLatin1String("REGISTRADA"));
    else if (nomeForma == QLatin1String("FSDA") || nomeForma == QLatin1String("Contingencia Offline"))
        registrada = true;
    TRetornoManager r;
    try {
        r = lerRetornoCupom(resposta, id);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! \r") +
                        e.Message);
    }
    if (registrada) {
        if (nomeForma == QLatin1String("FS-DA")) {
            r.codigoRetorno = QStringLiteral("999");
        } else if (nomeForma == QLatin1String("DPEC")) {
            r.codigoRetorno = QStringLiteral("124");
        } else if (nomeForma == QLatin1String("OFFLINE")) {
            r.situacao = QStringLiteral("R");
            r.descricaoSituacao = QStringLiteral("Em Digitação");
        } else if (r.situacao != QLatin1String("REGISTRADA")) {
            r.situacao = QStringLiteral("P");
            r.descricaoSituacao = QStringLiteral("Processamento");
        }
        r.descricaoRetorno = (tipo == TeNFE ? QStringLiteral("NFe emitida em Contingência ")
                                            : QStringLiteral("NFCe emitida em Contingência ")) +
                             nomeForma;
        r.descricaoFormaEmissao = nomeForma;
    }
    r.protocoloCancelamento.clear();
    return r;
}

TRetornoManager TCentroPDV::enviarCupom(IFitaCupom* fita, const TFormaEmissao& forma, TTipoEnvioNFCe tipo, double id,
                                        const QString& chaveGuardada) {
    const bool nfce = tipo == teNFCE;
    const QString texto = textoTipo(tipo);
    TRetornoManager resultado;
    if (!nfce)
        centroPDV()->RichProgresso->Clear();
    try {
        // The service numbering the kind itself would give the coupon a number of its own.
        const QString config = clientePDV().get(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) +
                                                QStringLiteral("/modo?GetConfig=1"));
        for (const QString& linha : config.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
            if (linha.trimmed().compare(QLatin1String("NumeroAutomatico=1"), Qt::CaseInsensitive) == 0)
                throw Exception(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento ") +
                                (nfce ? QStringLiteral("NFC-e") : QStringLiteral("NF-e")) +
                                QStringLiteral(" está com numeração\r      automática ativa no ManagerEdoc."));
        TNFCe cupom;
        cupom.id_NFCe = id;
        cupom.TipoEnvio = tipo;
        cupom.NFCe << QStringLiteral("Formato=tx2")
                   << QStringLiteral("NumLote=") + QString::number(GerarNFCeNumeroLote(tipo), 'f', 0);
        if (nfce)
            logPDV(fita, QString(), id);
        logPDV(fita, kTraco, id);
        logPDV(fita, QStringLiteral("Início do Envio da ") + texto + QStringLiteral(" a SEFAZ"), id);
        logPDV(fita, QStringLiteral(" "), id);
        setarSituacaoCupom(id, QStringLiteral("P"));
        QStringList cabecalho = cupom.NFCe;
        montarTX2Cupom(cupom, fita);
        cupom.NFCe = cabecalho + cupom.NFCe;
        if (nfce && chaveGuardada.size() >= 35 && chaveGuardada.at(34) == QLatin1Char('9') && forma.codigo != 9)
            cupom.NFCe << QStringLiteral("ignorarmodo=true");
        const QString documento = textoTX2(cupom.NFCe);
        try {
            executarPDV({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET TXT2 = :PTXT2 WHERE ID_CUPOM = :PID_CUPOM")},
                        [&](TQuery* u) {
                            u->ParamByName(QStringLiteral("PTXT2"))->SetAsMemo(documento);
                            u->ParamByName(QStringLiteral("PID_CUPOM"))->SetAsFloat(id);
                        });
        } catch (const EAbort&) {
            throw;
        } catch (const Exception&) {
            // The stored text only documents the send.
        }
        logPDV(fita, QStringLiteral("   Enviando arquivo..."), id);
        logPDV(fita, QStringLiteral("   Aguardando retorno da SEFAZ..."), id);
        const QString respostaEnvio =
            clientePDV().post(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/envia"),
                              {QStringLiteral("arquivo=") + CodificarURLManager(documento)});
        // The consult asks for the key the document carried: the stored one may be empty or stale.
        const QString chave = cupom.chave_acesso.isEmpty() ? chaveGuardada : cupom.chave_acesso;
        const QString respostaConsulta = clientePDV().get(
            QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(tipo) + QStringLiteral("/consulta?&Campos=") + kCampos +
            QStringLiteral("&Visao=") + visaoTipo(tipo) + QStringLiteral("&Filtro=chave=") +
            CodificarURLManager(chave) + QStringLiteral("&Ordem=handle desc"));
        logPDV(fita, QStringLiteral("   Processando retorno da SEFAZ..."), id);
        if (clientePDV().validaExceptionSemRetornarExcecao(respostaConsulta) &&
            !clientePDV().validaExceptionSemRetornarExcecao(respostaEnvio))
            clientePDV().validaException(respostaConsulta);
        resultado = aplicarRetornoContingenciaCupom(respostaConsulta, forma.descricao, tipo, id);
        if (resultado.chaveAcesso.isEmpty())
            resultado.chaveAcesso = chave;
        GravarXMLRetornoSefaz(resultado.xmlDestinatario, respostaConsulta, id);
        aplicarSituacaoCupom(resultado, fita, tipo);
        if (resultado.situacao != QLatin1String("A")) {
            if (nfce)
                clientePDV().validaException(respostaEnvio);
            else
                clientePDV().validaException(resultado.descricaoRetorno + respostaEnvio);
        }
        if (resultado.eMailEnviado.trimmed() == QLatin1String("Sim"))
            logPDV(nullptr, QStringLiteral("   E-mail enviado para: ") + resultado.destinatariosEmail, 0);
        if (resultado.situacao == QLatin1String("A")) {
            logPDV(fita, QStringLiteral("   Autorizado o uso da ") + texto, id, clGreen);
            ImprimirNFe_NFCeManagerEdoc(QString(), resultado.chaveAcesso, tipo, QStringLiteral("I"));
        } else if (forma.codigo != 1 &&
                   (resultado.situacao == QLatin1String("R") || resultado.situacao == QLatin1String("ENVIADA") ||
                    resultado.situacao == QLatin1String("REGISTRADA"))) {
            logPDV(fita, QStringLiteral("   ") + resultado.descricaoRetorno, id, clGreen);
            ImprimirNFe_NFCeManagerEdoc(QString(), resultado.chaveAcesso, tipo, QStringLiteral("I"));
        } else {
            logPDV(fita, QStringLiteral("   ") + resultado.descricaoRetorno, id, clRed);
        }
        if (fita)
            fita->definirEstilo(clBlack);
    } catch (const Exception& e) {
        try {
            logPDV(fita, QStringLiteral("   ") + e.Message, id, clRed);
        } catch (const Exception&) {
        }
        resultado.descricaoRetorno = e.Message;
        if (nfce)
            exceptionStandBy = e.Message.toUpper().contains(QLatin1String("ESPDMANNFCESTANDBYEXCEPTION"));
    }
    logPDV(fita, QStringLiteral(" "), id);
    logPDV(fita, QStringLiteral("Término do Envio da ") + texto + QStringLiteral(" a SEFAZ"), id);
    logPDV(fita, kTraco, id);
    return resultado;
}

bool TCentroPDV::EnviarNFCe(double idCupom, IFitaCupom* mmFita, TFormaEmissao FormaEmissaoSelecionada,
                            TTipoEnvioNFCe TipoEnvio) {
    return naThreadDaTela([&]() -> bool {
        std::unique_ptr<TQuery> q(
            consultaPDV({QStringLiteral("SELECT SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, CRIACAO_USER, TIPO_EMISSAO_NFCE, "
                                        "SITUACAO_CUPOM_IGNORADO FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM")}));
        q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(idCupom);
        q->Open();
        if (q->IsEmpty())
            throw Exception(QStringLiteral("Atenção! Cupom %1 não encontrado.").arg(idCupom, 0, 'f', 0));
        const QString chaveGuardada = q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString().trimmed();
        if (q->FieldByName(QStringLiteral("TIPO_EMISSAO_NFCE"))->AsInteger() != FormaEmissaoSelecionada.codigo)
            executarPDV({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET TIPO_EMISSAO_NFCE = :TIPO WHERE ID_CUPOM = "
                                        ":ID_CUPOM AND NVL(ID_TRANSMITIDO,0) = 0")},
                        [&](TQuery* u) {
                            u->ParamByName(QStringLiteral("TIPO"))->SetAsInteger(FormaEmissaoSelecionada.codigo);
                            u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom);
                        });
        executarPDV({QStringLiteral("BEGIN UPDATE KEVRA_PDV.CUPOM SET DATA_EMISSAO = CURRENT_DATE WHERE ID_CUPOM = "
                                    ":ID_CUPOM AND TO_CHAR(DATA_EMISSAO, 'MMYYYY') = TO_CHAR(SYSDATE, 'MMYYYY') AND "
                                    "DATA_AUTORIZACAO IS NULL; COMMIT; END;")},
                    [&](TQuery* u) { u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(idCupom); });
        if (q->FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("D")) {
            MessageDlg(QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!\rUtilize o botão "
                                      "resolver caso tenha NFCe em Processamento."),
                       mtWarning, mbOK);
            return false;
        }
        if (FormaEmissaoSelecionada.codigo != 1 && FormaEmissaoSelecionada.MotivoContingencia.trimmed().isEmpty()) {
            MessageDlg(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "), mtWarning, mbOK);
            return false;
        }
        if (TipoEnvio == TeCFE)
            return false;
        const TRetornoManager r = enviarCupom(mmFita, FormaEmissaoSelecionada, TipoEnvio, idCupom, chaveGuardada);
        if (r.descricaoRetorno.contains(QLatin1String("Exception")))
            return false;
        q->Close();
        q->Open();
        const QString situacao = q->FieldByName(QStringLiteral("SITUACAO"))->AsString();
        if (situacao == QLatin1String("A") || situacao == QLatin1String("G"))
            return true;
        // A contingency send succeeded only when the service registered the coupon in it.
        return FormaEmissaoSelecionada.codigo != 1 && !r.descricaoFormaEmissao.isEmpty();
    });
}

void TCentroPDV::DescartarNFCe(double id_cupom, const QString& chave_Acesso, IFitaCupom* mmFita,
                               TTipoEnvioNFCe TipoEnvio) {
    naThreadDaTela([&] {
        logPDV(mmFita, kTraco, id_cupom);
        logPDV(mmFita, QStringLiteral("   Descartando ") + textoTipo(TipoEnvio) + QStringLiteral("..."), id_cupom);
        QString resposta;
        try {
            resposta = clientePDV().post(
                QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(TipoEnvio) + QStringLiteral("/descarta"),
                {QStringLiteral("chaveNota=") + CodificarURLManager(chave_Acesso)});
            clientePDV().validaException(resposta);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            logPDV(nullptr, QStringLiteral("   Problemas ao descartar no Manager e-Doc! ") + e.Message, 0);
            throw Exception(QStringLiteral("Problemas ao descartar no Manager e-Doc! ") + e.Message);
        }
        logPDV(mmFita, QStringLiteral("   ") + resposta, id_cupom);
        logPDV(mmFita, kTraco, id_cupom);
    });
}

// ---------------------------------------------------------------------------------------------
// Resolve, consult, resend, cancellation

namespace {
// The service did not answer, or could not be reached: what it holds is unknown, so nothing is
// discarded and the coupon keeps its processing state.
bool falhaDeTransporte(const QString& mensagem) {
    return mensagem.startsWith(QLatin1String("Atenção! O Manager eDoc não respondeu")) ||
           mensagem.contains(QLatin1String("Connection refused"), Qt::CaseInsensitive) ||
           mensagem.contains(QLatin1String("Could not connect"), Qt::CaseInsensitive) ||
           mensagem.contains(QLatin1String("timed out"), Qt::CaseInsensitive);
}
}  // namespace

QString TCentroPDV::ResolverNFCe(double id_cupom, const QString& chave_Acesso, IFitaCupom* mmFita,
                                 TTipoEnvioNFCe TipoEnvio) {
    return naThreadDaTela([&]() -> QString {
        QString resultado;
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("Consultando a ") + textoTipo(TipoEnvio) + QStringLiteral("..."), 0);
        TRetornoManager r = consultarCupomManager(chave_Acesso, TipoEnvio, id_cupom);
        QStringList resolviveis{QStringLiteral("P"), QStringLiteral("REGISTRADA"), QStringLiteral("ENVIADA"),
                                QStringLiteral("RECEBIDA")};
        // A rejected coupon reads as "D"; this centre resolves it too.
        if (centroNativo())
            resolviveis << QStringLiteral("REJEITADA") << QStringLiteral("D");
        if (!resolviveis.contains(r.situacao)) {
            logPDV(mmFita,
                   QStringLiteral("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido "
                                  "podem ser resolvidos!"),
                   0);
        } else {
            try {
                logPDV(mmFita, QStringLiteral("Resolvendo..."), 0);
                Application->ProcessMessages();
                QElapsedTimer relogio;
                relogio.start();
                const QString resposta = clientePDV().post(
                    QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(TipoEnvio) + QStringLiteral("/resolve"),
                    {QStringLiteral("chaveNota=") + CodificarURLManager(chave_Acesso)});
                logPDV(
                    nullptr,
                    QStringLiteral("Tempo de processamento Sefaz..: ") +
                        QTime(0, 0).addMSecs(static_cast<int>(relogio.elapsed())).toString(QStringLiteral("HH:mm:ss")),
                    0);
                Application->ProcessMessages();
                resultado = ReplaceCaracteres(resposta);
                clientePDV().validaException(resposta);
                r = consultarCupomManager(chave_Acesso, TipoEnvio, id_cupom);
                aplicarSituacaoCupom(r, mmFita, TipoEnvio);
                logPDV(mmFita, r.descricaoRetorno, 0);
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& e) {
                logPDV(mmFita, QStringLiteral("   ") + e.Message, 0);
                exceptionStandBy = e.Message.toUpper().contains(QLatin1String("ESPDMANNFCESTANDBYEXCEPTION"));
                if (!falhaDeTransporte(e.Message)) {
                    if (!e.Message.contains(QLatin1String("EspdManNFCeHandleNotFoundException")) &&
                        !e.Message.contains(QLatin1String("O ManagerEdoc está em modo de contingência")) &&
                        !e.Message.contains(QLatin1String("EspdManNFCeStandByException"))) {
                        try {
                            DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
                        } catch (const Exception& d) {
                            logPDV(mmFita, QStringLiteral("   ") + d.Message, 0);
                        }
                    }
                    setarSituacaoCupom(id_cupom, QStringLiteral("D"));
                }
            }
        }
        logPDV(mmFita, kTraco, 0);
        return resultado;
    });
}

TRetornoManager TCentroPDV::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, IFitaCupom* mmFita,
                                          TTipoEnvioNFCe TipoEnvio) {
    return naThreadDaTela([&] {
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("Consultando NFCe..."), 0);
        logPDV(mmFita, QStringLiteral("   Aguardando retorno da SEFAZ..."), 0);
        const TRetornoManager r = consultarCupomManager(chave_Acesso, TipoEnvio, id_Cupom);
        logPDV(mmFita, QStringLiteral("   ") + r.descricaoRetorno, 0);
        logPDV(mmFita, QStringLiteral("Término da Consulta."), 0);
        logPDV(mmFita, kTraco, 0);
        return r;
    });
}

bool TCentroPDV::fechamentoCaixaRealizado(double id) {
    std::unique_ptr<TQuery> q(consultaPDV(
        {QStringLiteral("SELECT COUNT(1) QTDE FROM KEVRA_PDV.FECHAMENTO F, KEVRA_PDV.CUPOM C WHERE C.ID_CUPOM = "
                        ":ID_CUPOM AND F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV AND F.DATA_FECHAMENTO >= C.CRIACAO_DATA")}));
    q->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id);
    q->Open();
    return q->Field(0)->AsInteger() > 0;
}

void TCentroPDV::registrarCancelamentoCupom(const QString& data, const QString& motivo, const QString& usuario,
                                            double id) {
    executarPDV(
        {QStringLiteral("BEGIN"),
         QStringLiteral("  UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'C', CANCELAMENTO_DATA = "
                        "TO_DATE(:CANCELAMENTO_DATA,'DD/MM/YYYY HH24:MI:ss'), CANCELAMENTO_MOTIVO = :MOTIVO, "
                        "CANCELAMENTO_USER = :USERNAME, SITUACAO_WS_OFFLINE = 'P' WHERE ID_CUPOM = :ID_CUPOM;"),
         QStringLiteral("  UPDATE KEVRA_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0 WHERE ID_CUPOM = :ID_CUPOM "
                        "AND EXISTS (SELECT 1 FROM KEVRA_PDV.FORMA_PAGAMENTO WHERE ATIVO = 1 AND "
                        "CODIGO_FORMA_PGTO_SEFAZ = '05');"),
         QStringLiteral("END;")},
        [&](TQuery* u) {
            u->ParamByName(QStringLiteral("CANCELAMENTO_DATA"))->SetAsString(data);
            u->ParamByName(QStringLiteral("MOTIVO"))->SetAsString(motivo);
            u->ParamByName(QStringLiteral("USERNAME"))->SetAsString(usuario);
            u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id);
        });
}

QString TCentroPDV::naoTransmitido(double id) {
    setarSituacaoCupom(id, QStringLiteral("B"));
    return {};
}

bool TCentroPDV::ReenviarNFCe(double idCupom, IFitaCupom* mmFita, TFormaEmissao FormaEmissaoSelecionada,
                              const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente) {
    return naThreadDaTela([&]() -> bool {
        std::unique_ptr<TQuery> q(consultaPDV(
            {QStringLiteral("SELECT SITUACAO, CHAVE_ACESSO, SITUACAO_CUPOM_IGNORADO FROM KEVRA_PDV.CUPOM WHERE "
                            "ID_CUPOM = :P_ID_CUPOM")}));
        q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(idCupom);
        q->Open();
        const QString chave = q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString().trimmed();
        const QString situacaoCupom = q->FieldByName(QStringLiteral("SITUACAO"))->AsString();
        const QString ignorado = q->FieldByName(QStringLiteral("SITUACAO_CUPOM_IGNORADO"))->AsString();
        if (q->IsEmpty() || chave.isEmpty())
            return false;
        TRetornoManager r = consultarCupomManager(chave, TipoEnvio, idCupom);
        const QString s = r.situacao;
        if (s == QLatin1String("A")) {
            if (situacaoCupom != QLatin1String("A")) {
                logPDV(mmFita,
                       QStringLiteral("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da "
                                      "situação no sistema."),
                       idCupom);
                setarSituacaoCupomAutorizada(r);
                logPDV(mmFita, QStringLiteral("Atualização realizada!"), idCupom);
                logPDV(mmFita, r.descricaoRetorno, idCupom);
            }
            return true;
        }
        if (s == QLatin1String("C")) {
            logPDV(
                mmFita,
                QStringLiteral("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização da situação "
                               "no sistema."),
                idCupom);
            if (situacaoCupom != QLatin1String("C")) {
                TDatabase* db = conexaoPDV();
                const bool propria = !db->InTransaction();
                if (propria)
                    db->StartTransaction();
                try {
                    registrarCancelamentoCupom(r.dataCancelamento.left(19), QStringLiteral("Cancelamento da NFCe"),
                                               UserName, idCupom);
                    if (propria)
                        db->Commit();
                } catch (...) {
                    if (propria && db->InTransaction())
                        db->Rollback();
                    throw;
                }
                logPDV(mmFita, QStringLiteral("Atualização realizada!"), idCupom);
                logPDV(mmFita, r.descricaoRetorno, idCupom);
            }
            return false;
        }
        if (s == QLatin1String("RECEBIDA") || s == QLatin1String("ENVIADA") || s == QLatin1String("REGISTRADA") ||
            s == QLatin1String("P")) {
            const QString resposta = ResolverNFCe(idCupom, chave, mmFita, TipoEnvio);
            if (docPendente == 1)
                TratarRejeicaoManagerNFCe(resposta, idCupom);
            r = consultarCupomManager(chave, TipoEnvio, idCupom);
            aplicarSituacaoCupom(r, mmFita, TipoEnvio);
            return r.situacao == QLatin1String("A");
        }
        if (!s.isEmpty()) {
            r = consultarCupomManager(chave, TipoEnvio, idCupom);
            logPDV(mmFita, r.descricaoRetorno, idCupom);
            return !r.descricaoRetorno.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive);
        }
        if (situacaoCupom == QLatin1String("P"))
            setarSituacaoCupom(idCupom, QStringLiteral("D"));
        if (ignorado != QLatin1String("N") || situacaoCupom != QLatin1String("I"))
            return EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
        naoTransmitido(idCupom);
        logPDV(mmFita, QStringLiteral("Documento Não encontrado. Cupom foi ANULADA"), idCupom);
        return false;
    });
}

void TCentroPDV::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom) {
    const QString up = retorno.toUpper();
    if (up.contains(QLatin1String("DATA-HORA DE EMISSAO ATRASADA")) ||
        up.contains(QLatin1String("ESPDMANNFCESTANDBYEXCEPTION")))
        executarPDV({QStringLiteral("update kevra_pdv.cupom set resolver_contingencia_offline = 0 where "
                                    "resolver_contingencia_offline = 1 and id_Cupom = :id_Cupom")},
                    [&](TQuery* u) { u->ParamByName(QStringLiteral("id_Cupom"))->SetAsFloat(idCupom); });
}

void TCentroPDV::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa,
                              IFitaCupom* mmFita, const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
    naThreadDaTela([&] {
        logPDV(mmFita, kTraco, id_Cupom);
        logPDV(mmFita, QStringLiteral("Cancelando ") + textoTipo(TipoEnvio) + QStringLiteral("..."), id_Cupom);
        std::unique_ptr<TQuery> q(consultaPDV(
            {QStringLiteral("SELECT CANCELAMENTO_DATA, SITUACAO, CANCELAMENTO_MOTIVO, NUMERO_CUPOM, DATA_EMISSAO, "
                            "CHAVE_ACESSO, ID_CUPOM FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM")}));
        q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsInteger(static_cast<int>(id_Cupom));
        q->Open();
        if (q->FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("A")) {
            MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica "
                                      "na situação \"Autorizada\"!"),
                       mtWarning, mbOK);
            logPDV(mmFita, kTraco, id_Cupom);
            return;
        }
        const QString chaveCupom = q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
        q.reset();
        TDatabase* db = conexaoPDV();
        if (!db->InTransaction())
            db->StartTransaction();
        bool abortar = false;
        try {
            if (fechamentoCaixaRealizado(id_Cupom))
                throw Exception(QStringLiteral("Fechamento de caixa já realizado."));
            registrarCancelamentoCupom(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), fDataServidor()),
                                       Justificativa, UserName, id_Cupom);
            const QString resposta = clientePDV().post(
                QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(TipoEnvio) + QStringLiteral("/cancela"),
                {QStringLiteral("ChaveNota=") + CodificarURLManager(chaveCupom) + QStringLiteral("&Justificativa=") +
                     CodificarURLManager(Justificativa),
                 QStringLiteral("CNPJ=") + parametroPDV(QStringLiteral("CNPJ")),
                 QStringLiteral("Grupo=") + CodificarURLManager(parametroPDV(QStringLiteral("EDOC_GRUPO")))});
            clientePDV().validaException(resposta);
            const QStringList partes = resposta.split(clientePDV().delimitador);
            TRetornoManager r;
            r.protocoloCancelamento = partes.value(0).trimmed();
            r.codigoRetorno = partes.value(1).trimmed();
            r.descricaoRetorno = partes.mid(2).join(clientePDV().delimitador).trimmed();
            const QString mensagem = r.descricaoRetorno;
            if (TipoEnvio == teNFCE || TipoEnvio == TeNFE)
                r = consultarCupomManager(chave_Acesso.isEmpty() ? chaveCupom : chave_Acesso, TipoEnvio, id_Cupom);
            if (r.situacao == QLatin1String("C")) {
                try {
                    executarPDV({QStringLiteral("BEGIN UPDATE KEVRA_PDV.CUPOM SET CANCELAMENTO_PROTOCOLO = :PROTOCOLO "
                                                "WHERE ID_CUPOM = :ID_CUPOM; END;")},
                                [&](TQuery* u) {
                                    u->ParamByName(QStringLiteral("PROTOCOLO"))->SetAsString(r.protocoloCancelamento);
                                    u->ParamByName(QStringLiteral("ID_CUPOM"))->SetAsFloat(id_Cupom);
                                });
                } catch (const EAbort&) {
                    throw;
                } catch (const Exception& e) {
                    throw Exception(QStringLiteral("Ocorreu o seguinte erro ao atualizar no banco de dados o XML de "
                                                   "cancelamento: ") +
                                    e.Message);
                }
                logPDV(
                    mmFita,
                    QStringLiteral("   Evento Registrado e Vinculado a ") + textoTipo(TipoEnvio) + QStringLiteral("!"),
                    id_Cupom, clGreen);
                if (db->InTransaction())
                    db->Commit();
            } else {
                if (db->InTransaction())
                    db->Rollback();
                logPDV(mmFita, QStringLiteral("   ") + mensagem, id_Cupom, clRed);
            }
        } catch (const EAbort&) {
            if (db->InTransaction())
                db->Rollback();
            throw;
        } catch (const Exception& e) {
            MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + e.Message, mtError, mbOK);
            if (db->InTransaction())
                db->Rollback();
            logPDV(mmFita, QStringLiteral("   ") + e.Message, id_Cupom, clRed);
            abortar = true;
        }
        logPDV(mmFita, kTraco, id_Cupom, clBlack);
        if (abortar)
            Abort();
    });
}

// ---------------------------------------------------------------------------------------------
// Printing, e-mail, XML and invalidation

QString TCentroPDV::ImprimirNFe_NFCeManagerEdoc(const QString&, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                                const QString& TipoImpressao) {
    const QString chave = chave_acesso.trimmed();
    if (chave.isEmpty())
        return {};
    const QString pdf = QDir::temp().filePath(chave + QStringLiteral(".pdf"));
    if (TipoEnvio != teNFCE) {
        const QString endereco = clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/imprime?chavenota=") + chave +
                                                  QStringLiteral("&url=1&ModoImpressao=PDF"));
        clientePDV().validaException(endereco);
        clientePDV().baixarPdf(endereco, pdf);
        os::shellOpen(pdf);
        return {};
    }
    const QString forma = parametroPDV(QStringLiteral("FORMA_IMPRESSAO")).trimmed().toUpper();
    const bool reimpressao = TipoImpressao == QLatin1String("R");
    if (forma == QLatin1String("E") && reimpressao) {
        const QString impressora = parametroPDV(QStringLiteral("NFCE_IMPRESSORA")).trimmed();
        const QString resposta = clientePDV().get(
            QStringLiteral("/ManagerAPIWeb/nfce/imprime?ChaveNota=") + chave + QStringLiteral("&Url=0") +
            QStringLiteral("&ModoImpressao=impressora") +
            (impressora.isEmpty() ? QString() : QStringLiteral("&Impressora=") + CodificarURLManager(impressora)) +
            QStringLiteral("&quantidade=1&TextoLivre=SEGUNDA%20VIA"));
        clientePDV().validaException(resposta);
        return resposta;
    }
    if (forma == QLatin1String("P") && reimpressao) {
        const QString resposta = clientePDV().post(
            QStringLiteral("/ManagerAPIWeb/printmanager"),
            {QStringLiteral("chave=") + chave, QStringLiteral("Visao=TspdNFCe"), QStringLiteral("sincronizadopm=0"),
             QStringLiteral("cnpj=") + parametroPDV(QStringLiteral("CNPJ")),
             QStringLiteral("grupo=") + CodificarURLManager(parametroPDV(QStringLiteral("EDOC_GRUPO")))});
        clientePDV().validaException(resposta);
        return resposta;
    }
    if (forma == QLatin1String("L")) {
        const QString endereco = clientePDV().get(
            QStringLiteral("/ManagerAPIWeb/nfce/imprime?chavenota=") + chave + QStringLiteral("&url=1") +
            (reimpressao ? QStringLiteral("&TextoLivre=SEGUNDA%20VIA") : QString()));
        clientePDV().validaException(endereco);
        clientePDV().baixarPdf(endereco, pdf);
        os::shellPrint(pdf);
    }
    return {};
}

void TCentroPDV::ImprimirNFCe(const QString& chave_acesso, IFitaCupom*) {
    naThreadDaTela([&] {
        logPDV(nullptr, kTraco, 0);
        logPDV(nullptr, QStringLiteral("  Imprimindo..."), 0);
        ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, teNFCE, QStringLiteral("R"));
    });
}

void TCentroPDV::PreviewNFCe(const QString& chave_acesso, IFitaCupom* mmFita) {
    naThreadDaTela([&] {
        const QString chave = chave_acesso.trimmed();
        if (chave.isEmpty())
            return;
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("  Gerando PDF..."), 0);
        // A coupon's PDF comes from the coupons' print path: the notes' one does not know it.
        const QString endereco = clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfce/imprime?chavenota=") + chave +
                                                  QStringLiteral("&url=1"));
        clientePDV().validaException(endereco);
        const QString pdf = QDir::temp().filePath(chave + QStringLiteral(".pdf"));
        clientePDV().baixarPdf(endereco, pdf);
        os::shellOpen(pdf);
        logPDV(mmFita, kTraco, 0);
    });
}

void TCentroPDV::EnviarEmailNFCe(double, const QString& Emails, const QString& Chave_Acesso, IFitaCupom* mmFita,
                                 TTipoEnvioNFCe TipoEnvio) {
    if (Emails.isEmpty())
        return;
    naThreadDaTela([&] {
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("Enviando e-mail..."), 0);
        QString resposta;
        try {
            resposta = clientePDV().post(
                QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(TipoEnvio) + QStringLiteral("/email"),
                {CodificarURLManager(QStringLiteral("EmailDestinatario=") + Emails + QStringLiteral("\r\nChaveNota=") +
                                     Chave_Acesso + QStringLiteral("\r\n"))});
            clientePDV().validaException(resposta);
        } catch (const Exception& e) {
            // Only a mail the service took is reported as sent.
            logPDV(mmFita, QStringLiteral("   ") + (resposta.isEmpty() ? e.Message : resposta), 0, clRed);
            logPDV(mmFita, QStringLiteral("   E-mail não enviado para: ") + Emails, 0, clRed);
            logPDV(mmFita, kTraco, 0);
            throw;
        }
        logPDV(mmFita, QStringLiteral("   ") + resposta, 0);
        logPDV(mmFita, QStringLiteral("   E-mail enviado para: ") + Emails, 0);
        logPDV(mmFita, kTraco, 0);
    });
}

void TCentroPDV::RecuperarXMLNFCe(const QString& chave_acesso, IFitaCupom* mmFita, double id_Cupom,
                                  TTipoEnvioNFCe TipoEnvio) {
    naThreadDaTela([&] {
        if (chave_acesso.trimmed().isEmpty()) {
            logPDV(nullptr, QStringLiteral("Não existe chave gerada para recuperar o xml."), 0);
            return;
        }
        logPDV(mmFita, kTraco, 0);
        logPDV(mmFita, QStringLiteral("Recuperando o xml..."), 0);
        const QString resposta =
            clientePDV().get(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(TipoEnvio) +
                             QStringLiteral("/consulta?&Campos=xmldestinatario&Visao=") + visaoTipo(TipoEnvio) +
                             QStringLiteral("&Filtro=chave=") + CodificarURLManager(chave_acesso) +
                             QStringLiteral("+and+situacao=AUTORIZADA&Limite=100&Inicio=0&Ordem=handle desc"));
        clientePDV().validaException(resposta);
        const QString xml = limparCDATA(resposta).trimmed();
        if (!xml.isEmpty()) {
            const QString arquivo = QDir::temp().filePath(chave_acesso.trimmed() + QStringLiteral(".xml"));
            QFile f(arquivo);
            // The service's XML declares UTF-8; it is written so.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
            f.write(xml.toUtf8());
            f.close();
            logPDV(mmFita, QStringLiteral("   Arquivo xml gerado em: ") + arquivo, 0);
            if (MessageDlg(QStringLiteral("Deseja visualizar o arquivo XML referente ao cupom nº ") +
                               QString::number(id_Cupom, 'f', 0) + QStringLiteral("?"),
                           mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) == mrYes)
                os::shellOpen(arquivo);
        } else {
            logPDV(mmFita, QStringLiteral("  Não foi possível recuperar o xml."), 0);
        }
        logPDV(mmFita, kTraco, 0);
    });
}

TRetornoManager TCentroPDV::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                           const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio) {
    return naThreadDaTela([&] {
        const QString ano = FormatDateTime(QStringLiteral("yy"), ServerDate());
        const QString resposta =
            clientePDV().post(QStringLiteral("/ManagerAPIWeb/") + caminhoTipo(TipoEnvio) + QStringLiteral("/inutiliza"),
                              {QStringLiteral("Ano=") + ano, QStringLiteral("Serie=") + CodificarURLManager(Serie),
                               QStringLiteral("NFIni=") + CodificarURLManager(NotaIni),
                               QStringLiteral("NFFin=") + CodificarURLManager(NotaFin),
                               QStringLiteral("CNPJ=") + parametroPDV(QStringLiteral("CNPJ")),
                               QStringLiteral("Justificativa=") + CodificarURLManager(motivo)});
        const QString d = clientePDV().delimitador;
        const QStringList partes = resposta.split(d);
        TRetornoManager r;
        r.protocolo = partes.value(0);
        r.codigoRetorno = partes.value(1);
        r.descricaoRetorno = partes.mid(2).join(d);
        r.retorno_completo = resposta;
        if (MostrarExcecao) {
            // 102 is the authority's "invalidation accepted": only rejections and errors raise.
            const bool rejeitada = resposta.contains(QLatin1String("EXCEPTION")) ||
                                   resposta.toUpper().contains(QLatin1String("REJEICAO")) ||
                                   resposta.contains(QStringLiteral("Rejeição"), Qt::CaseInsensitive);
            if (rejeitada)
                throw Exception(r.descricaoRetorno);
        }
        return r;
    });
}

// ---------------------------------------------------------------------------------------------
// Status and emission modes

namespace {
// The text after marca (and saltar characters more), or all of it when marca is absent.
QString depois(const QString& texto, const QString& marca, int saltar) {
    const int i = texto.indexOf(marca);
    return i < 0 ? texto : texto.mid(i + marca.size() + saltar);
}
QString antes(const QString& texto, const QString& marca) {
    const int i = texto.indexOf(marca);
    return i < 0 ? QString() : texto.left(i);
}
QString peca(const QString& t) {
    return QString(t).replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
}
TStatusNFCe lerStatus(const QString& retorno, TStatusNFCe st, bool nfe) {
    QString t = QString(retorno).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).trimmed();
    t = depois(t, QStringLiteral("AMBIENTE="), 0);
    st.Ambiente = peca(antes(t, QStringLiteral("MODOATUAL")));
    t = depois(t, QStringLiteral("MODOATUAL="), 0);
    // The service writes its mode names in any case.
    const QString modo = peca(antes(t, nfe ? QStringLiteral("SCAN=") : QStringLiteral("NORMAL="))).toUpper();
    if (modo == QLatin1String("NORMAL"))
        st.Modo = 0;
    else if (modo == QLatin1String("FSDA") || modo == QLatin1String("FS"))
        st.Modo = 1;
    else if (modo == QLatin1String("DPEC"))
        st.Modo = 2;
    else if (modo == QLatin1String("SCAN"))
        st.Modo = 3;
    else if (nfe && (modo == QLatin1String("SVCAN") || modo == QLatin1String("EPEC")))
        st.Modo = 4;
    else if (nfe && modo == QLatin1String("SVCRS"))
        st.Modo = 5;
    t = depois(t, QStringLiteral("SCAN="), nfe ? 13 : 4);
    st.SitScan = peca(antes(t, QStringLiteral("NORMAL=")));
    t = depois(t, QStringLiteral("NORMAL="), nfe ? 13 : 4);
    st.SitSefaz = peca(antes(t, QStringLiteral("[Estatística]")));
    return st;
}
}  // namespace

TStatusNFCe TCentroPDV::ValidarStatusNFCe(const QString& retorno, TStatusNFCe status) {
    return lerStatus(retorno, status, false);
}

TStatusNFCe TCentroPDV::ValidarStatusNFeParametros(const QString& retorno, TStatusNFCe status) {
    return lerStatus(retorno, status, true);
}

TStatusNFCe TCentroPDV::ConsultarStatusNFCe(IFitaCupom* mmFita) {
    return naThreadDaTela([&] {
        logPDV(mmFita, QStringLiteral("Consultando Status do Serviço..."), 0);
        const QString resposta = clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfce/status"));
        clientePDV().validaException(resposta);
        const TStatusNFCe st = ValidarStatusNFCe(resposta);
        logPDV(mmFita, QStringLiteral("   ") + resposta, 0);
        return st;
    });
}

bool TCentroPDV::verificarManagerAtivoNFCe() {
    return !clientePDV()
                .get(QStringLiteral("/ManagerAPIWeb/nfce/modo"))
                .contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive);
}

QString TCentroPDV::ConsultaFormaEmissaoNFCE() {
    return clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfce/modo?GetConfig=1"));
}

QString TCentroPDV::ConsultaFormaEmissaoNFE() {
    return clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/modo?GetConfig=1"));
}

void TCentroPDV::SetarModoManagerNFCe(const QString& modo) {
    naThreadDaTela([&] {
        const QString nome = modo == QLatin1String("1")   ? QStringLiteral("1")
                             : modo == QLatin1String("5") ? QStringLiteral("FSDA")
                             : modo == QLatin1String("9") ? QStringLiteral("10")
                                                          : QString();
        try {
            const QString resposta =
                clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfce/modo?modo=") + CodificarURLManager(nome));
            // A refused switch is a failure, not a mode in force.
            clientePDV().validaException(resposta);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            MessageDlg(QStringLiteral("Problemas ao alterar Modo!\r") + e.Message, mtError, mbOK);
        }
    });
}

TStatusNFCe TCentroPDV::ConsultarStatusNFe(IFitaCupom* mmFita) {
    return naThreadDaTela([&] {
        logPDV(nullptr, QStringLiteral("Consultando Status do Serviço..."), 0);
        const QString resposta = clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
        TStatusNFCe st;
        if (!resposta.contains(QLatin1String("CERTIFICADO VENCIDO EM"), Qt::CaseInsensitive)) {
            clientePDV().validaException(resposta);
            st = ValidarStatusNFeParametros(resposta);
        }
        logPDV(mmFita, QStringLiteral("   ") + resposta, 0);
        return st;
    });
}

QString TCentroPDV::ConsultarStatusNFeParametros() {
    const QString resposta = clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
    if (resposta.contains(QLatin1String("CERTIFICADO VENCIDO EM"), Qt::CaseInsensitive))
        return {};
    clientePDV().validaException(resposta);
    return resposta;
}

void TCentroPDV::AlterarModoNFeParametros(const QString& modo) {
    if (modo.isEmpty())
        return;
    naThreadDaTela([&] {
        try {
            const QString nome = modo == QLatin1String("FS-DA") ? QStringLiteral("FSDA") : modo;
            const QString resposta =
                clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfe/modo?Modo=") + CodificarURLManager(nome));
            // Success is reported only for a switch the service took.
            clientePDV().validaException(resposta);
            MessageDlg(modo.toUpper() != QLatin1String("NORMAL")
                           ? QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                                 QLatin1Char('\r')
                           : QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo,
                       mtInformation, mbOK);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            MessageDlg(QStringLiteral("Problemas ao alterar Modo!\r") + e.Message, mtError, mbOK);
        }
    });
}

void TCentroPDV::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                          const QString& Motivo_Contingencia, TDateTime Data_Contingencia) {
    const QStringList sql{QStringLiteral(
        "BEGIN UPDATE KEVRA_PDV.PDV SET TIPO_EMISSAO = :TIPO_EMISSAO, CONTINGENCIA_DATA = DECODE(:DATA, NULL, NULL, "
        "KEVRA_PDV.FORMAT_DATE_PDV(:DATA)), CONTINGENCIA_MOTIVO = :MOTIVO WHERE CODIGO_EMPRESA = :EMPRESA AND ATIVO = "
        "1; COMMIT; END;")};
    const auto parametros = [&](TQuery* u) {
        u->ParamByName(QStringLiteral("TIPO_EMISSAO"))->SetAsString(TipoEmissao);
        u->ParamByName(QStringLiteral("DATA"))
            ->SetAsVariant(Data_Contingencia > 0
                               ? QVariant(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Data_Contingencia))
                               : QVariant());
        u->ParamByName(QStringLiteral("MOTIVO"))->SetAsString(Motivo_Contingencia);
        u->ParamByName(QStringLiteral("EMPRESA"))->SetAsFloat(Codigo_Empresa);
    };
    executarConexao(TipoConexao, sql, parametros);
}

void TCentroPDV::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                       const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                       TTipoConexao TipoConexao) {
    const QStringList sql{QStringLiteral(
        "BEGIN INSERT INTO KEVRA_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, SEQUENCIAL_PDV, DATA, MOTIVO, "
        "TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA) SELECT KEVRA_PDV.SQ_PDV_LOG_TIPO_EMISSAO.NEXTVAL, "
        "P.SEQUENCIAL_PDV, NVL(P.CONTINGENCIA_DATA, CURRENT_TIMESTAMP), CASE WHEN P.SEQUENCIAL_PDV = :SEQUENCIAL_PDV "
        "THEN :MOTIVO ELSE SUBSTR('Tipo Emissão Alterado pelo PDV:  ' || :TEXTO_PDV || ' Motivo: ' || :MOTIVO, "
        "1, 256) END, :TIPO_EMISSAO, :USUARIO, :ID_USUARIO, :CONTINGENCIA_FORMA FROM KEVRA_PDV.PDV P WHERE "
        "P.CODIGO_EMPRESA = :EMPRESA AND P.ATIVO = 1 AND P.MODO_INTEGRACAO = 'ONLINE'; COMMIT; END;")};
    const auto parametros = [&](TQuery* u) {
        u->ParamByName(QStringLiteral("SEQUENCIAL_PDV"))->SetAsFloat(SequencialPDV);
        u->ParamByName(QStringLiteral("TEXTO_PDV"))->SetAsString(QString::number(SequencialPDV, 'f', 0));
        u->ParamByName(QStringLiteral("MOTIVO"))->SetAsString(Motivo);
        u->ParamByName(QStringLiteral("TIPO_EMISSAO"))->SetAsString(QString::number(TipoEmissao, 'f', 0));
        u->ParamByName(QStringLiteral("USUARIO"))->SetAsString(Usuario);
        u->ParamByName(QStringLiteral("ID_USUARIO"))->SetAsFloat(IdUsuario);
        u->ParamByName(QStringLiteral("CONTINGENCIA_FORMA"))->SetAsString(ContingenciaForma);
        u->ParamByName(QStringLiteral("EMPRESA"))->SetAsFloat(CodigoEmpresa);
    };
    executarConexao(TipoConexao, sql, parametros);
}

void TCentroPDV::CarregarMotivosContingenciaNFCe(TComboBox* Combo) {
    for (const QString& motivo : parametroPDV(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).split(QLatin1Char(';')))
        if (!motivo.trimmed().isEmpty())
            Combo->AddItem(motivo.trimmed());
    Combo->setItemIndex(-1);
}

// ---------------------------------------------------------------------------------------------
// The coupon's TX2 document

namespace {

// The value of an item: quantity times unit value, in cents.
const char* const kValorItem = "ROUND(I.QUANTIDADE * I.VALOR_UNITARIO, 2)";

QStringList sqlTagsNFCe() {
    return {QStringLiteral(
        "SELECT :PTIPO_ENVIO || C.CHAVE_ACESSO ID_A03,"
        " DECODE(:PTIPO_ENVIO, 'NFE', :PVERSAO_XML_NFE, :PVERSAO_XML) VERSAO_A02,"
        " SUBSTR(C.CHAVE_ACESSO, 1, 2) CUF_B02,"
        " SUBSTR(C.CHAVE_ACESSO, 36, 8) CNF_B03,"
        " (SELECT SUBSTR(X.CODIGO_NATUREZA_OPERACAO || ' ' || X.DESCRICAO_NATUREZA, 1, 60) FROM KEVRA_PDV.CUPOM_ITEM X"
        "   WHERE X.ID_CUPOM = C.ID_CUPOM AND X.SEQUENCIA = (SELECT MIN(Y.SEQUENCIA) FROM KEVRA_PDV.CUPOM_ITEM Y"
        "   WHERE Y.ID_CUPOM = C.ID_CUPOM AND Y.QUANTIDADE * Y.VALOR_UNITARIO = (SELECT MAX(Z.QUANTIDADE * "
        "Z.VALOR_UNITARIO) FROM KEVRA_PDV.CUPOM_ITEM Z WHERE Z.ID_CUPOM = C.ID_CUPOM))) NATOP_B04,"
        " DECODE(:PTIPO_ENVIO, 'NFE', '55', C.CODIGO_MODELO_DOCUMENTO) MOD_B06,"
        " DECODE(:PTIPO_ENVIO, 'NFE', C.SERIE_NFE, C.SERIE) SERIE_B07,"
        " DECODE(:PTIPO_ENVIO, 'NFE', C.NUMERO_DOCUMENTO, C.NUMERO_CUPOM) NNF_B08,"
        " KEVRA_PDV.FORMAT_DATE_NFCE(C.DATA_EMISSAO) DHEMI_B09,"
        " 1 TPNF_B11, 1 IDDEST_B11A, E.CODIGO_MUNICIPIO CMUNFG_B12,"
        " DECODE(:PTIPO_ENVIO, 'NFE', 1, 4) TPIMP_B21,"
        " C.TIPO_EMISSAO_NFCE TPEMIS_B22, SUBSTR(C.CHAVE_ACESSO, 44, 1) CDV_B23,"
        " P.IDENTIFICACAO_AMBIENTE_NFCE TPAMB_B24, '1' FINNFE_B25, 1 INDFINAL_B25A, 1 INDPRES_B25B,"
        " CASE WHEN :NOTA_INTERMEDIADOR = 1 THEN NVL((SELECT CAT.UTILIZA_INTERMEDIADOR FROM KEVRA_PDV.CATEGORIA_PEDIDO"
        " CAT WHERE CAT.SEQUENCIAL_CATEGORIA_PEDIDO = C.SEQUENCIAL_CATEGORIA_PEDIDO), 0) END indIntermed_b25c,"
        " 0 PROCEMI_B26, '000' VERPROC_B27,"
        " LPAD(KEVRA_PDV.SO_NUMERO(E.CGC), 14, '0') CNPJ_C02, E.RAZAO_SOCIAL XNOME_C03, E.NOME_FANTASIA XFANT_C04,"
        " E.ENDERECO XLGR_C06, NVL(E.NUMERO, 'SN') NRO_C07, E.COMPLEMENTO XCPL_C08, E.BAIRRO XBAIRRO_C09,"
        " E.CODIGO_MUNICIPIO CMUN_C10, E.MUNICIPIO XMUN_C11, E.UF UF_C12, KEVRA_PDV.SO_NUMERO(E.CEP) CEP_C13,"
        " '1058' CPAIS_C14, 'BRASIL' XPAIS_C15, KEVRA_PDV.SO_NUMERO(E.FONE) FONE_C16,"
        " KEVRA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL) IE_C17, E.REGIME_TRIBUTARIO CRT_C21,"
        " CASE WHEN LENGTH(KEVRA_PDV.SO_NUMERO(C.CPF)) = 14 THEN KEVRA_PDV.SO_NUMERO(C.CPF) END CNPJ_E02,"
        " CASE WHEN LENGTH(KEVRA_PDV.SO_NUMERO(C.CPF)) = 11 AND KEVRA_PDV.SO_NUMERO(C.CPF) <> '00000000000'"
        "      THEN KEVRA_PDV.SO_NUMERO(C.CPF) END CPF_E03,"
        " CASE WHEN NVL(KEVRA_PDV.SO_NUMERO(C.CPF), '00000000000') = '00000000000' THEN NULL"
        "      WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2"
        "      THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' ELSE C.NOME_CONSUMIDOR END XNOME_E04,"
        " CASE WHEN NVL(KEVRA_PDV.SO_NUMERO(C.CPF), '00000000000') <> '00000000000' THEN '9' END INDIEDEST_E16A,"
        " C.OBSERVACOES INFCPL_Z03,"
        " P.CNPJ_RESP_TECNICO CNPJ_ZD02, P.NOME_RESP_TECNICO XCONTATO_ZD04, P.EMAIL_RESP_TECNICO EMAIL_ZD05,"
        " P.FONE_RESP_TECNICO FONE_ZD06,"
        " C.ID_CUPOM"
        " FROM KEVRA_PDV.CUPOM C, KEVRA_PDV.EMPRESA E, KEVRA_PDV.PARAMETROS P"
        " WHERE C.ID_CUPOM = :P_ID_CUPOM AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND P.CODIGO_EMPRESA = "
        "C.CODIGO_EMPRESA")};
}

// The reform's totals: only while the reform is in force and for a coupon with items that carry
// its taxes (else every column is NULL and nothing is written).
QString sqlTotaisReforma() {
    const QString com =
        QStringLiteral("CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND COUNT(I.IBSCBS_CST) > 0 THEN %1 END");
    const QString soma = QStringLiteral("KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(SUM(%1), 0), 2)");
    const QString zero = QStringLiteral("'0.00'");
    QString colunas;
    const std::pair<const char*, QString> campos[] = {
        {"vBCIBSCBS", soma.arg(QStringLiteral("I.IBSCBS_BASE"))},
        {"vDif_W38", zero},
        {"vDevTrib_W39", zero},
        {"vIBSUF_W41", soma.arg(QStringLiteral("I.IBS_UF_VALOR"))},
        {"vDif_W43", zero},
        {"vDevTrib_W44", zero},
        {"vIBSMun_W46", soma.arg(QStringLiteral("I.IBS_MUN_VALOR"))},
        {"vIBS_W47", soma.arg(QStringLiteral("NVL(I.IBS_UF_VALOR, 0) + NVL(I.IBS_MUN_VALOR, 0)"))},
        {"vCredPres_W48", zero},
        {"vCredPresCondSus_W49", zero},
        {"vDif_W53", zero},
        {"vDevTrib_W54", zero},
        {"vCBS_W56", soma.arg(QStringLiteral("I.CBS_VALOR"))},
        {"vCredPres_W56a", zero},
        {"vCredPresCondSus_W56b", zero},
        {"vNFTot_W60",
         soma.arg(QStringLiteral("ROUND(I.QUANTIDADE * I.VALOR_UNITARIO, 2) - NVL(I.VALOR_DESCONTO, 0) + "
                                 "NVL(I.IBS_UF_VALOR, 0) + NVL(I.IBS_MUN_VALOR, 0) + NVL(I.CBS_VALOR, 0)"))},
    };
    for (const auto& [nome, valor] : campos)
        colunas += QLatin1Char(' ') + com.arg(valor) + QLatin1Char(' ') + QLatin1String(nome) + QLatin1Char(',');
    return colunas;
}

// The reform's group of an item (its classification, base, the state's and the city's IBS and
// the CBS), while the reform is in force and for an item that carries the taxes.
QString sqlItemReforma() {
    const QString com =
        QStringLiteral("CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.IBSCBS_CST IS NOT NULL THEN %1 END");
    const std::pair<const char*, const char*> campos[] = {
        {"CST_UB13", "I.IBSCBS_CST"},
        {"cClassTrib_UB14", "I.IBSCBS_CLASSIFICACAO"},
        {"vBC_UB16", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBSCBS_BASE, 0), 2)"},
        {"pIBSUF_UB18", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_UF_ALIQUOTA, 0), 4)"},
        {"vIBSUF_UB35", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_UF_VALOR, 0), 2)"},
        {"pIBSMun_UB37", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_MUN_ALIQUOTA, 0), 4)"},
        {"vIBSMun_UB54", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_MUN_VALOR, 0), 2)"},
        {"vIBS_UB107", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_UF_VALOR, 0) + NVL(I.IBS_MUN_VALOR, 0), 2)"},
        {"pCBS_UB56", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.CBS_ALIQUOTA, 0), 4)"},
        {"vCBS_UB67", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.CBS_VALOR, 0), 2)"},
    };
    QString colunas;
    for (const auto& [nome, valor] : campos)
        colunas += QLatin1Char(' ') + com.arg(QLatin1String(valor)) + QLatin1Char(' ') + QLatin1String(nome) +
                   QLatin1Char(',');
    return colunas;
}

QStringList sqlTotais() {
    const QString v = QString::fromLatin1(kValorItem);
    return {
        QStringLiteral(
            "SELECT CASE WHEN NVL(SUM(CASE WHEN I.ICMS_CST IN ('000','010','020','051','070','090','100','110',"
            "'120','151','170','190','200','210','220','251','270','290','900') THEN I.ICMS_BASE END), 0) = 0"
            "   OR (MAX(E.REGIME_TRIBUTARIO) = 1 AND :PEXISTECST900 = 0) THEN '0.00'"
            "   ELSE KEVRA_PDV.FORMAT_VALOR_NFCE(SUM(CASE WHEN I.ICMS_CST IN ('000','010','020','051','070','090',"
            "'100','110','120','151','170','190','200','210','220','251','270','290','900') THEN I.ICMS_BASE END), 2)"
            "   END VBC_W03,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(SUM(I.ICMS_VALOR), 0), 2) VICMS_W04,"
            " '0.00' VICMSDESON_W04A, '0.00' VFCP_W04H, '0.00' VBCST_W05, '0.00' VST_W06,"
            " '0.00' VFCPST_W06A, '0.00' VFCPSTRET_W06B,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(SUM(%1), 2) VPROD_W07,"
            " '0.00' VFRETE_W08, '0.00' VSEG_W09,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(SUM(I.VALOR_DESCONTO), 0), 2) VDESC_W10,"
            " '0.00' VII_W11, '0.00' VIPI_W12, '0.00' VIPIDEVOL_W12A, '0.00' VPIS_W13, '0.00' VCOFINS_W14,"
            " '0.00' VOUTRO_W15,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(SUM(%1 - NVL(I.VALOR_DESCONTO, 0)), 2) VNF_W16,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(SUM(I.VALOR_TRIBUTOS), 0), 2) vTotTrib_W16a,"
            "%2"
            " 9 MODFRETE_X02,"
            " MAX(I.ID_CUPOM) ID_CUPOM"
            " FROM KEVRA_PDV.CUPOM_ITEM I, KEVRA_PDV.CUPOM C, KEVRA_PDV.EMPRESA E"
            " WHERE I.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = I.ID_CUPOM AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA")
            .arg(v, sqlTotaisReforma())};
}

QStringList sqlItens() {
    const QString v = QString::fromLatin1(kValorItem);
    return {
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM KEVRA_PDV.CUPOM_ITEM X WHERE X.ID_CUPOM = I.ID_CUPOM AND X.SEQUENCIA <= "
            "I.SEQUENCIA) NITEM_H02,"
            " 'SEM GTIN' CEAN_I03, I.CODIGO_PRODUTO CPROD_I02,"
            " CASE WHEN I.SEQUENCIA = (SELECT MIN(X.SEQUENCIA) FROM KEVRA_PDV.CUPOM_ITEM X WHERE X.ID_CUPOM = "
            "I.ID_CUPOM) AND P.IDENTIFICACAO_AMBIENTE_NFCE = 2"
            "      THEN 'NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' ELSE I.DESCRICAO END "
            "XPROD_I04,"
            " CASE WHEN KEVRA_PDV.SO_NUMERO(I.NCM) = '99' THEN '99' ELSE LPAD(KEVRA_PDV.SO_NUMERO(I.NCM), 8, '0') "
            "END NCM_I05,"
            " I.CEST CEST_I05c, I.CODIGO_NATUREZA_OPERACAO CFOP_I08, I.CODIGO_UNIDADE_MEDIDA UCOM_I09,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) QCOM_I10,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(I.VALOR_UNITARIO, 2) VUNCOM_I10A,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(%1, 2) VPROD_I11,"
            " 'SEM GTIN' cEANTrib_I12, I.CODIGO_UNIDADE_MEDIDA UTRIB_I13,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) QTRIB_I14,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(I.VALOR_UNITARIO, 2) VUNTRIB_I14A,"
            " CASE WHEN I.ICMS_CST IN ('101','102','103','201','202','203','300','400','500','900') THEN '0'"
            "      ELSE SUBSTR(I.ICMS_CST, 1, 1) END ORIG_N11,"
            " CASE WHEN I.ICMS_CST IN ('101','102','103','201','202','203','300','400','500','900') THEN NULL"
            "      ELSE SUBSTR(I.ICMS_CST, 2, 2) END CST_N12,"
            " CASE WHEN SUBSTR(I.ICMS_CST, 2, 2) IN ('00','10','20','51','70','90') OR I.ICMS_CST = '900' THEN 3 "
            "END MODBC_N13,"
            " CASE WHEN SUBSTR(I.ICMS_CST, 2, 2) IN ('00','10','20','51','70','90') OR I.ICMS_CST = '900'"
            "      THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.ICMS_BASE, 2) END VBC_N15,"
            " CASE WHEN SUBSTR(I.ICMS_CST, 2, 2) IN ('00','10','20','51','70','90') OR I.ICMS_CST = '900'"
            "      THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.ICMS_ALIQUOTA, 4) END PICMS_N16,"
            " CASE WHEN SUBSTR(I.ICMS_CST, 2, 2) IN ('00','10','20','51','70','90') OR I.ICMS_CST = '900'"
            "      THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.ICMS_VALOR, 2) END VICMS_N17,"
            " CASE WHEN I.ICMS_CST IN ('101','102','103','201','202','203','300','400','500','900') THEN "
            "I.ICMS_CST END CSOSN_N12A,"
            " I.PIS_CST CST_Q06,"
            " CASE WHEN I.PIS_CST NOT IN ('03','04','05','06','07','08','09') THEN KEVRA_PDV.FORMAT_VALOR_NFCE(%1, 2) "
            "END VBC_Q07,"
            " CASE WHEN I.PIS_CST NOT IN ('03','04','05','06','07','08','09') THEN '0.0000' END PPIS_Q08,"
            " CASE WHEN I.PIS_CST NOT IN ('04','05','06','07','08','09') THEN '0.00' END VPIS_Q09,"
            " I.COFINS_CST CST_S06,"
            " CASE WHEN I.COFINS_CST NOT IN ('03','04','05','06','07','08','09') THEN "
            "KEVRA_PDV.FORMAT_VALOR_NFCE(%1, 2) END VBC_S07,"
            " CASE WHEN I.COFINS_CST NOT IN ('03','04','05','06','07','08','09') THEN '0.0000' END PCOFINS_S08,"
            " CASE WHEN I.COFINS_CST NOT IN ('04','05','06','07','08','09') THEN '0.00' END VCOFINS_S11,"
            "%2"
            " CASE WHEN NVL(I.VALOR_DESCONTO, 0) > 0 THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.VALOR_DESCONTO, 2) END "
            "VDESC_I17,"
            " 1 INDTOT_I17B,"
            " CASE WHEN NVL(I.VALOR_TRIBUTOS, 0) > 0 THEN KEVRA_PDV.FORMAT_VALOR_NFCE(I.VALOR_TRIBUTOS, 2) END "
            "vTotTrib_M02,"
            " I.ID_CUPOM"
            " FROM KEVRA_PDV.CUPOM_ITEM I, KEVRA_PDV.CUPOM C, KEVRA_PDV.PARAMETROS P"
            " WHERE I.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = I.ID_CUPOM AND P.CODIGO_EMPRESA = C.CODIGO_EMPRESA"
            " ORDER BY I.SEQUENCIA")
            .arg(v, sqlItemReforma())};
}

// Integrated card payments first (a terminal's card operation not undone), then the manual
// receipts; code 01 carries the change on top of the value paid.
QStringList sqlPagamentos() {
    const QString troco = QStringLiteral(
        "CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '01' AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3' THEN "
        "NVL(C.VALOR_TROCO, 0) ELSE 0 END");
    const QString colunas = QStringLiteral(
        "F.CODIGO_FORMA_PGTO_SEFAZ tPag_YA02,"
        " KEVRA_PDV.FORMAT_VALOR_NFCE(R.VALOR + %1, 2) vPag_YA03, %2 tpIntegra_YA04a,"
        " %5 CNPJ_YA05, %3 tBand_YA06, %4 cAut_YA07,"
        " CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '01' AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3' AND "
        "NVL(C.VALOR_TROCO, 0) > 0 THEN KEVRA_PDV.FORMAT_VALOR_NFCE(C.VALOR_TROCO, 2) END vTroco_YA09,"
        " R.ID_CUPOM");
    const QString bandeira = SqlBandeiraCartao(QStringLiteral("R.OPERADORA"));
    const QString cartaoManual = QStringLiteral("F.CODIGO_FORMA_PGTO_SEFAZ IN ('03','04')");
    // While the intermediary's note is in force: the intermediary's CNPJ for a sale through one,
    // else the card operator's.
    const QString cnpjCartao = QStringLiteral(
        "CASE WHEN :NOTA_INTERMEDIADOR = 1 THEN CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED ELSE "
        "R.CNPJ_OPERADORA END END");
    return {QStringLiteral("SELECT * FROM (SELECT ") +
            colunas.arg(troco, QStringLiteral("1"), bandeira, QStringLiteral("R.AUTORIZACAO"), cnpjCartao) +
            QStringLiteral(", 1 ORDEM, R.ID_CUPOM_RECEBIMENTO"
                           " FROM KEVRA_PDV.CUPOM_RECEBIMENTO R, KEVRA_PDV.FORMA_PAGAMENTO F, KEVRA_PDV.CUPOM C"
                           " WHERE R.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = R.ID_CUPOM"
                           "   AND F.CODIGO_FORMA_PAGAMENTO = R.CODIGO_FORMA_PAGAMENTO AND R.ORIGEM = 'T'"
                           "   AND EXISTS (SELECT 1 FROM KEVRA_PDV.CUPOM_TEF T WHERE T.ID_CUPOM_RECEBIMENTO = "
                           "R.ID_CUPOM_RECEBIMENTO AND T.TIPO_OPERACAO = 'CRT')"
                           "   AND NOT EXISTS (SELECT 1 FROM KEVRA_PDV.CUPOM_TEF T WHERE T.ID_CUPOM_RECEBIMENTO = "
                           "R.ID_CUPOM_RECEBIMENTO AND T.TIPO_OPERACAO = 'CNC')"
                           " UNION ALL SELECT ") +
            colunas.arg(troco, QStringLiteral("CASE WHEN %1 THEN 2 END").arg(cartaoManual),
                        QStringLiteral("CASE WHEN %1 THEN %2 END").arg(cartaoManual, bandeira),
                        QStringLiteral("CASE WHEN %1 THEN R.AUTORIZACAO END").arg(cartaoManual),
                        QStringLiteral("CASE WHEN %1 THEN %2 END").arg(cartaoManual, cnpjCartao)) +
            QStringLiteral(", 2 ORDEM, R.ID_CUPOM_RECEBIMENTO"
                           " FROM KEVRA_PDV.CUPOM_RECEBIMENTO R, KEVRA_PDV.FORMA_PAGAMENTO F, KEVRA_PDV.CUPOM C"
                           " WHERE R.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = R.ID_CUPOM"
                           "   AND F.CODIGO_FORMA_PAGAMENTO = R.CODIGO_FORMA_PAGAMENTO AND NVL(R.ORIGEM, 'M') = 'M')"
                           " ORDER BY ORDEM, ID_CUPOM_RECEBIMENTO")};
}

}  // namespace

QString TCentroPDV::textoAmbiente() {
    // The label shows the environment once a status was read; until then it holds its own title,
    // which names no environment.
    const QString rotulo = centroPDV()->lblAmbiente ? centroPDV()->lblAmbiente->Caption().trimmed() : QString();
    if (!rotulo.isEmpty() && rotulo != QLatin1String("Ambiente"))
        return rotulo;
    try {
        return ValidarStatusNFCe(clientePDV().get(QStringLiteral("/ManagerAPIWeb/nfce/status"))).Ambiente;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        return {};
    }
}

void TCentroPDV::montarTX2Cupom(TNFCe& cupom, IFitaCupom*) {
    const bool nfce = cupom.TipoEnvio == teNFCE;
    const QString ambiente = textoAmbiente();
    const QString letra = ambiente.isEmpty() ? QStringLiteral("P") : ambiente.left(1);
    const QString versaoNFe = parametroPDV(QStringLiteral("VERSAO_XML"));
    const QString versaoNFCe = parametroPDV(QStringLiteral("VERSAO_XML_NFCE"));
    const double id = cupom.id_NFCe;
    QStringList linhas{QStringLiteral("INCLUIR")};

    std::unique_ptr<TQuery> cst900(consultaPDV({QStringLiteral(
        "SELECT MAX(ID_CUPOM) EXISTE FROM KEVRA_PDV.CUPOM_ITEM WHERE ID_CUPOM = :P_ID_CUPOM AND ICMS_CST = '900'")}));
    cst900->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
    cst900->Open();
    const int existeCST900 = cst900->FieldByName(QStringLiteral("EXISTE"))->IsNull() ? 0 : 1;

    // The coupon's company, model and order category, the intermediary's note and the reform.
    std::unique_ptr<TQuery> origem(consultaPDV(
        {QStringLiteral("SELECT C.CODIGO_EMPRESA, C.SEQUENCIAL_CATEGORIA_PEDIDO, (SELECT M.CODIGO FROM "
                        "KEVRA_PDV.MODELO_DOCUMENTO_EFD M WHERE M.ID_MODELO_DOCUMENTO_EFD = "
                        "C.ID_MODELO_DOCUMENTO_EFD) MODELO FROM KEVRA_PDV.CUPOM C WHERE C.ID_CUPOM = :P_ID_CUPOM")}));
    origem->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
    origem->Open();
    const int empresa = origem->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
    const QString modelo = origem->FieldByName(QStringLiteral("MODELO"))->AsString();
    const double categoria = origem->FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"))->AsFloat();
    const auto vigenciaNota = [&](double versao) -> TDateTime {
        std::unique_ptr<TQuery> q(consultaPDV(
            {QStringLiteral("SELECT KEVRA_PDV.DATAVIGENCIANOTATECNICA(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, "
                            ":VERSAO, :AMBIENTE) AS DATA_VIGENCIA FROM DUAL")}));
        q->ParamByName(QStringLiteral("CODTECNICO"))->SetAsString(QStringLiteral("2020.006"));
        q->ParamByName(QStringLiteral("EMPRESA"))->SetAsInteger(empresa);
        q->ParamByName(QStringLiteral("MODELO_DOCUMENTO"))->SetAsString(modelo);
        q->ParamByName(QStringLiteral("VERSAO"))->SetAsFloat(versao);
        q->ParamByName(QStringLiteral("AMBIENTE"))->SetAsString(letra);
        q->Open();
        return q->FieldByName(QStringLiteral("DATA_VIGENCIA"))->IsNull()
                   ? TDateTime()
                   : q->FieldByName(QStringLiteral("DATA_VIGENCIA"))->AsDateTime();
    };
    const TDateTime agora = fDataServidor();
    const auto emVigor = [&](TDateTime data) { return data > EncodeDate(2021, 1, 1) && data <= agora; };
    const bool notaIntermediadorCabecalho = emVigor(vigenciaNota(1.10));
    int reforma = 0;
    if (centroNativo()) {
        try {
            std::unique_ptr<TQuery> q(consultaPDV(
                {QStringLiteral("SELECT KEVRA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA("
                                "TRUNC(DATA_EMISSAO)) TRIBUTARIA_ATIVA FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = "
                                ":P_ID_CUPOM")}));
            q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
            q->Open();
            reforma = q->FieldByName(QStringLiteral("TRIBUTARIA_ATIVA"))->AsInteger() == 1 ? 1 : 0;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception&) {
            reforma = 0;  // a reform that cannot be asked about is not in force
        }
    }

    std::unique_ptr<TQuery> tags(consultaPDV(sqlTagsNFCe()));
    tags->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
    tags->ParamByName(QStringLiteral("NOTA_INTERMEDIADOR"))->SetAsInteger(notaIntermediadorCabecalho ? 1 : 0);
    tags->ParamByName(QStringLiteral("PVERSAO_XML"))->SetAsString(versaoNFCe);
    tags->ParamByName(QStringLiteral("PVERSAO_XML_NFE"))->SetAsString(versaoNFe);
    tags->ParamByName(QStringLiteral("PTIPO_ENVIO"))
        ->SetAsString(nfce ? QStringLiteral("NFCE") : QStringLiteral("NFE"));
    tags->Open();
    if (tags->IsEmpty())
        throw Exception(
            QStringLiteral("Atenção! Cupom %1 sem empresa ou parâmetros do ponto de venda.").arg(id, 0, 'f', 0));
    adicionarCamposTX2(linhas, tags.get());
    const QString idA03 = tags->FieldByName(QStringLiteral("ID_A03"))->AsString();
    cupom.chave_acesso = idA03.mid(nfce ? 4 : 3, 44);

    std::unique_ptr<TQuery> totais(consultaPDV(sqlTotais()));
    totais->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
    totais->ParamByName(QStringLiteral("PEXISTECST900"))->SetAsInteger(existeCST900);
    totais->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))->SetAsInteger(reforma);
    totais->Open();
    adicionarCamposTX2(linhas, totais.get());

    std::unique_ptr<TQuery> itens(consultaPDV(sqlItens()));
    itens->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
    itens->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))->SetAsInteger(reforma);
    itens->Open();
    for (; !itens->Eof(); itens->Next()) {
        linhas << QStringLiteral("INCLUIRITEM");
        adicionarCamposTX2(linhas, itens.get());
        linhas << QStringLiteral("SALVARITEM");
    }

    if (nfce || versaoNFe == QLatin1String("4.00")) {
        // The intermediary: declared by the header's indicator line, and only while the note
        // that asks for it is in force (else the line goes).
        const auto linhaIndicador = [&]() -> qsizetype {
            for (qsizetype i = 0; i < linhas.size(); ++i)
                if (linhas[i].startsWith(QLatin1String("indIntermed_B25c="), Qt::CaseInsensitive))
                    return i;
            return -1;
        };
        QString indicador = QStringLiteral("0");
        if (const qsizetype i = linhaIndicador(); i >= 0)
            indicador = linhas[i].section(QLatin1Char('='), 1).trimmed().toInt() == 1 ? QStringLiteral("1")
                                                                                      : QStringLiteral("0");
        const TDateTime vigencia = vigenciaNota(1);
        const bool notaIntermediador = emVigor(vigencia);
        if (!notaIntermediador) {
            if (const qsizetype i = linhaIndicador(); i >= 0)
                linhas.removeAt(i);
            indicador = QStringLiteral("0");
        }
        QString cnpjIntermediador, perfil;
        if (categoria > 0) {
            auto q =
                NovaConsulta({QStringLiteral("SELECT CNPJ_INTERMEDIADOR, IDENTIFICACAO_PERFIL FROM "
                                             "KEVRA_PDV.CATEGORIA_PEDIDO WHERE SEQUENCIAL_CATEGORIA_PEDIDO = "
                                             ":CATEGORIA")});
            q->ParamByName(QStringLiteral("CATEGORIA"))->SetAsFloat(categoria);
            q->Open();
            cnpjIntermediador = q->FieldByName(QStringLiteral("CNPJ_INTERMEDIADOR"))->AsString().trimmed();
            perfil = q->FieldByName(QStringLiteral("IDENTIFICACAO_PERFIL"))->AsString().trimmed();
        }
        std::unique_ptr<TQuery> pagamentos(consultaPDV(sqlPagamentos()));
        pagamentos->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
        pagamentos->ParamByName(QStringLiteral("PVERSAO_XML"))->SetAsString(versaoNFCe);
        pagamentos->ParamByName(QStringLiteral("NOTA_INTERMEDIADOR"))->SetAsInteger(notaIntermediador ? 1 : 0);
        pagamentos->ParamByName(QStringLiteral("ENVIOU_B25C"))->SetAsString(indicador);
        pagamentos->ParamByName(QStringLiteral("CNPJ_INTERMED"))->SetAsString(cnpjIntermediador);
        pagamentos->Open();
        // The payment codes of the note's later version wait for the day it comes into force.
        const int primeiroCodigo = pagamentos->FieldByName(QStringLiteral("tPag_YA02"))->AsString().toInt();
        if (!pagamentos->IsEmpty() && primeiroCodigo >= 16 && primeiroCodigo <= 19 && vigencia > 0 &&
            Date() < DateOf(vigencia)) {
            centroPDV()->exibirLog(
                QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a "
                               "partir do dia ") +
                    DateTimeToStr(vigencia) + QStringLiteral(" para o ambiente de ") + ambiente + QLatin1Char('.'),
                clRed);
            Abort();
        }
        for (; !pagamentos->Eof(); pagamentos->Next()) {
            linhas << QStringLiteral("INCLUIRPARTE=YA");
            // The two ordering columns after the receipt's id are not fields of the layout.
            QStringList campos;
            adicionarCamposTX2(campos, pagamentos.get());
            for (const QString& c : campos)
                if (!c.startsWith(QLatin1String("ID_CUPOM="), Qt::CaseInsensitive) &&
                    !c.startsWith(QLatin1String("ORDEM="), Qt::CaseInsensitive))
                    linhas << c;
            linhas << QStringLiteral("SALVARPARTE=YA");
        }
        if (indicador == QLatin1String("1")) {
            auto yb = NovaConsulta({QStringLiteral(
                "SELECT CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END CNPJ_YB02, CASE WHEN :ENVIOU_B25C = "
                "'1' THEN :ID_PERFIL END idCadIntTran_YB03, 'FIXO' FIXO FROM DUAL")});
            yb->ParamByName(QStringLiteral("ENVIOU_B25C"))->SetAsString(indicador);
            yb->ParamByName(QStringLiteral("CNPJ_INTERMED"))->SetAsString(cnpjIntermediador);
            yb->ParamByName(QStringLiteral("ID_PERFIL"))->SetAsString(perfil);
            yb->Open();
            QStringList campos;
            if (!yb->IsEmpty())
                adicionarCamposTX2(campos, yb.get());
            // A category that names no intermediary gives no empty group.
            if (!campos.isEmpty())
                linhas << QStringLiteral("INCLUIRPARTE=YB") << campos << QStringLiteral("SALVARPARTE=YB");
        }
    }
    const QString impressora = parametroPDV(QStringLiteral("NFCE_IMPRESSORA")).trimmed();
    if (nfce && parametroPDV(QStringLiteral("FORMA_IMPRESSAO")) == QLatin1String("E") && !impressora.isEmpty())
        linhas << QStringLiteral("Impressora=") + impressora;

    std::unique_ptr<TQuery> email(
        consultaPDV({QStringLiteral("SELECT EMAIL FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM")}));
    email->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
    email->Open();
    const QString endereco = email->FieldByName(QStringLiteral("EMAIL"))->AsString().trimmed();
    if (!endereco.isEmpty()) {
        linhas << QStringLiteral("EmailDestinatario=") + endereco;
        if (nfce)
            linhas << QStringLiteral("Assunto= Você recebeu uma NFC-e!")
                   << QStringLiteral("Texto=Segue em anexo o XML e o PDF da NFC-e");
        else
            linhas << QStringLiteral("Assunto= Você recebeu uma NF-e!")
                   << QStringLiteral("Texto=Segue em anexo o XML e o PDF da NF-e");
        linhas << QStringLiteral("AnexaPDF=1");
    }
    linhas << QStringLiteral("SALVAR");
    if (versaoNFe == QLatin1String("3.10")) {
        std::unique_ptr<TQuery> extra(consultaPDV({QStringLiteral(
            "SELECT KEVRA_PDV.FORMAT_VALOR_NFCE(VALOR_TROCO, 2) ValorTroco, ID_CUPOM FROM KEVRA_PDV.CUPOM WHERE "
            "ID_CUPOM = :P_ID_CUPOM")}));
        extra->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
        extra->Open();
        adicionarCamposTX2(linhas, extra.get());
    }
    cupom.NFCe = linhas;
}
