/*
 * Registers receivable titles as bank slips on the PlugBoleto REST platform and later requests,
 * downloads and stores their PDFs. The current row of the titles dataset is the shared state:
 * helpers read the environment, beneficiary and mapped columns from it, so it has to be positioned
 * before they are called. Inclusion turns the rows into JSON through a mapping list, posts them
 * one at a time and writes the returned integration id to the title. Printing depends on that id:
 * rows without one are skipped. Failed HTTP answers travel as exceptions, and the outcome of an
 * exchange is written to a history procedure whose own errors are swallowed.
 */
#include "billing/rest/U_PlugBoleto.h"

#include <QCoreApplication>
#include <QThread>

#include <nlohmann/json.hpp>

#include "billing/rest/FMXUtils.h"
#include "billing/rest/RestSettings.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/Rotinas.h"
#include "shared/U_KEVRA.h"

// Milliseconds to wait between asking for a print and fetching its PDF. Keep it zero or above: it
// is cast to unsigned long, where a negative number becomes an enormous wait.
int PlugBoletoPausaImpressao = 100;

namespace {

using Json = nlohmann::ordered_json;

// Money goes as Brazilian text whatever the workstation's settings: "1.234,50".
TFormatSettings formatoBrasil() {
    TFormatSettings f;
    f.DecimalSeparator = QLatin1Char(',');
    f.ThousandSeparator = QLatin1Char('.');
    return f;
}

// Yields null for a column the dataset lacks, so callers have to test the result. Columns the code
// cannot do without are read with FieldByName instead.
TField* campo(TDataSet& ds, const QString& nome) {
    return ds.FindField(nome);
}

// A missing column and a blank one both come back as an empty string; use campo when the
// difference matters.
QString textoCampo(TDataSet& ds, const char* nome) {
    TField* f = campo(ds, QString::fromLatin1(nome));
    return f ? f->AsString() : QString();
}

// Holds the identification sent with requests. It is read once, at construction, so moving the
// dataset afterwards does not change the beneficiary of an existing object.
class ClientePlugBoleto {
public:
    // The beneficiary of the titles dataset's current row, or the installation's fallback.
    explicit ClientePlugBoleto(TDataSet& titulos) {
        // The fallback depends on the column being absent, not on its content: a CNPJ column that
        // is present is used even when blank.
        TField* cnpj = campo(titulos, QStringLiteral("CNPJ"));
        cnpjCedente_ = cnpj ? cnpj->AsString() : RestSettings::plugBoleto(QStringLiteral("CnpjCedentePadrao"));
        cnpjSh_ = RestSettings::plugBoleto(QStringLiteral("CnpjSoftwareHouse"));
        tokenSh_ = RestSettings::plugBoleto(QStringLiteral("TokenSoftwareHouse"));
    }

    // Hands back the answer whatever its status; callers pass it through exigeSucesso to turn a
    // failure into an exception.
    net::HttpResponse envia(const QByteArray& metodo, const QString& url, const QByteArray& corpo = {}) const {
        net::HttpRequest r;
        r.method = metodo;
        r.url = url;
        r.body = corpo;
        r.contentType = "application/json";
        // The + binds tighter than <<, so this appends three complete header lines, not fragments.
        r.headerLines << "cnpj-sh: " + cnpjSh_.toUtf8() << "token-sh: " + tokenSh_.toUtf8()
                      << "cnpj-cedente: " + cnpjCedente_.toUtf8();
        // With redirects off, a 3xx answer comes back as it is and exigeSucesso rejects it, and
        // the token header is not resent to another address.
        r.followRedirects = false;
        r.connectTimeoutMs = RestSettings::timeoutMs();
        r.timeoutMs = RestSettings::timeoutMs();
        r.tls.caBundleFile = RestSettings::trustedCertificates();
        return net::HttpClient().send(r);
    }

private:
    QString cnpjCedente_;
    QString cnpjSh_;
    QString tokenSh_;
};

// An answer outside 200-299, with its body.
class ERespostaHttp : public Exception {
public:
    // Status and body are kept apart from the message so that a catcher can branch on the code and
    // log the raw body. The status is substituted first, so a "%1" inside the body is not taken
    // for a placeholder.
    ERespostaHttp(int status, const QString& corpo)
        : Exception(QStringLiteral("HTTP %1: %2").arg(status).arg(corpo)), Status(status), Corpo(corpo) {}
    int Status;
    QString Corpo;
};

// Returns a copy, not the reference, because callers pass the temporary from envia and go on using
// the result after it is gone.
net::HttpResponse exigeSucesso(const net::HttpResponse& r) {
    if (!r.isSuccess())
        throw ERespostaHttp(r.statusCode, r.text());
    return r;
}

// The last argument turns parse exceptions off. Malformed text then yields a discarded value,
// which is not an object, so bad JSON and valid non-objects such as "[]" end in the same
// exception, with the text attached.
Json objeto(const QString& textoJson) {
    Json j = Json::parse(textoJson.toStdString(), nullptr, false);
    if (!j.is_object())
        throw Exception(QStringLiteral("Resposta da plataforma não é um objeto JSON: ") + textoJson);
    return j;
}

// Strings lose their quotes and other values are serialised: "abc" gives abc, 123 gives 123 and
// null gives the word null. Ids may therefore arrive as text or as numbers.
QString textoJson(const Json& v) {
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// A null log is accepted and means that nothing is written.
void escreveLog(TRichEdit* log, const QStringList& linhas, TColor cor) {
    if (!log)
        return;
    for (const QString& l : linhas)
        log->AddLine(l, cor);
}

// Called while another error is being handled as well as after normal exchanges, so it must not
// throw: a new exception here would replace the one the caller is about to rethrow.
void gravaHistorico(const QString& envio, const QString& retorno, const QString& mensagem, const QString& resultado,
                    double titulo) {
    try {
        auto q =
            NovaConsulta({QStringLiteral("BEGIN KEVRA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG(:TITULO, :JSON, "
                                         ":RETORNO, :RESULTADO, :MENSAGEM); END;")});
        q->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(titulo);
        q->ParamByName(QStringLiteral("JSON"))->SetAsMemo(envio);
        q->ParamByName(QStringLiteral("RETORNO"))->SetAsMemo(retorno);
        q->ParamByName(QStringLiteral("RESULTADO"))->SetAsString(resultado);
        // The message can be a whole HTTP error body, hence the cut to 4000 characters. The
        // request and the answer are bound as memos and are not cut.
        q->ParamByName(QStringLiteral("MENSAGEM"))->SetAsString(mensagem.left(4000));
        q->ExecSQL();
    } catch (const Exception& e) {
        qWarning("PlugBoleto history: %s", qPrintable(e.Message));
    } catch (...) {
        // The history never stops the exchange.
    }
}

// The column name is concatenated into the SQL, so pass a fixed name from the code; the value
// alone is bound. Callers clear by integration id after a discard, or by title when the platform
// does not know the stored id.
void limpaIntegracao(const QString& coluna, const QVariant& valor) {
    auto q =
        NovaConsulta({QStringLiteral("UPDATE KEVRA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL WHERE ") +
                      coluna + QStringLiteral(" = :VALOR")});
    q->ParamByName(QStringLiteral("VALOR"))->SetAsString(valor.toString());
    q->ExecSQL();
}

// A null look-up result becomes an empty string, which GravarIntegracaoTitulo then writes as the
// remittance type.
QString TipoRemessaConta(const QVariant& conta) {
    const QVariant v = BuscaValor(QStringLiteral("KEVRA_FIN.CONTA_CORRENTE"), QStringLiteral("TIPO_REMESSA"),
                                  QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), QString(), conta);
    return v.isNull() ? QString() : v.toString();
}

// Id and remittance type are written in one statement, so a title cannot end up with a new id and
// the type of an earlier registration.
void GravarIntegracaoTitulo(const QString& id, double titulo, const QString& tipoRemessa) {
    auto q =
        NovaConsulta({QStringLiteral("UPDATE KEVRA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :ID,"
                                     " TIPO_REMESSA = :TIPO WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO")});
    q->ParamByName(QStringLiteral("ID"))->SetAsString(id);
    q->ParamByName(QStringLiteral("TIPO"))->SetAsString(tipoRemessa);
    q->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(titulo);
    q->ExecSQL();
}

// The slip row; for "E-DOC" the title's earlier rows are replaced in the same transaction,
// so a failed insert leaves them in place.
void GravarBoletoPlugBoleto(const TDadosBoleto& dados, bool substitui) {
    TDatabase* db = TDatabase::FindDatabase(QStringLiteral("Data_Base"));
    // A transaction is opened here only when the database is found and none is active. Inside a
    // caller's transaction this function neither commits nor rolls back, leaving both to its
    // owner.
    const bool propria = db && !db->InTransaction();
    if (propria)
        db->StartTransaction();
    try {
        if (substitui) {
            auto apaga = NovaConsulta({QStringLiteral(
                "DELETE FROM KEVRA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO")});
            apaga->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(dados.sequencialTitulo);
            apaga->ExecSQL();
        }
        auto q = NovaConsulta(
            {QStringLiteral("INSERT INTO KEVRA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, "
                            "SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO,"
                            " BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO, JUSTIFICATIVA)"
                            " VALUES (KEVRA_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :TITULO, :NOME, :BOLETO, USER, "
                            "SYSDATE, :ORIGEM, :VALOR,"
                            " :JUSTIFICATIVA)")});
        q->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(dados.sequencialTitulo);
        q->ParamByName(QStringLiteral("NOME"))->SetAsString(dados.nomeArquivo);
        q->ParamByName(QStringLiteral("BOLETO"))->SetAsBlob(dados.arquivoBoleto);
        q->ParamByName(QStringLiteral("ORIGEM"))->SetAsString(dados.origem);
        q->ParamByName(QStringLiteral("VALOR"))->SetAsFloat(dados.valorBoleto);
        q->ParamByName(QStringLiteral("JUSTIFICATIVA"))->SetAsString(dados.justificativa);
        q->ExecSQL();
        if (propria)
            db->Commit();
    } catch (...) {
        if (propria)
            db->Rollback();
        // Rethrown so that the caller learns the slip was not saved and, if it owns the
        // transaction, can undo its own work.
        throw;
    }
}

// Works on its own copy of the text, one marker after another. An exception outside the look-ups
// ends the sequence: markers already replaced stay replaced, later ones stay as written.
QString substituiMarcadores(TDataSet& titulos, QString obs) {
    try {
        const double titulo = titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat();
        // A marker whose look-up fails stays as it is; the others are still replaced.
        const auto primeiro = [&](const char* sql, const QString& marcador) {
            try {
                auto q = NovaConsulta({QString::fromLatin1(sql)});
                q->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(titulo);
                q->Open();
                // No row gives an empty string, so the marker disappears from the text, whereas a
                // failed query keeps it. With several rows, the ORDER BY decides which one counts.
                return q->IsEmpty() ? QString() : q->Fields().at(0)->AsString();
            } catch (const Exception&) {
                return marcador;
            }
        };
        // The look-up is an argument, so it is evaluated before the replacement: the four queries
        // run for a title even when its text has none of these markers.
        obs.replace(
            QStringLiteral("<numero nota>"),
            primeiro("SELECT N.NOTA_SAIDA FROM KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R, KEVRA_MAT.NOTA_SAIDA N"
                     " WHERE R.SEQUENCIAL_TITULO_RECEBER = :TITULO"
                     "   AND N.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA ORDER BY R.ID_RELACIONAMENTO",
                     QStringLiteral("<numero nota>")));
        obs.replace(QStringLiteral("<numero pedido>"),
                    primeiro("SELECT P.NUMERO_PEDIDO FROM KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R, KEVRA_VEN.PEDIDO P"
                             " WHERE R.SEQUENCIAL_TITULO_RECEBER = :TITULO"
                             "   AND P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO ORDER BY R.ID_RELACIONAMENTO",
                             QStringLiteral("<numero pedido>")));
        obs.replace(
            QStringLiteral("<codigo cliente>"),
            primeiro("SELECT CODIGO_CLIENTE FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO",
                     QStringLiteral("<codigo cliente>")));
        obs.replace(
            QStringLiteral("<codigo agente>"),
            primeiro(
                "SELECT CODIGO_REPRESENTANTE FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO",
                QStringLiteral("<codigo agente>")));
        const TFormatSettings br = formatoBrasil();
        const double abatimento = titulos.FieldByName(QStringLiteral("DESCONTO_ABATIMENTO"))->AsFloat();
        // A rebate of 50 gives " Conceder Abatimento de R$50,00 sobre o Valor do Título"; zero or
        // less removes the marker.
        obs.replace(QStringLiteral("<valor abatimento>"),
                    abatimento > 0 ? QStringLiteral(" Conceder Abatimento de R$") +
                                         FormatFloat(QStringLiteral(",0.00"), abatimento, br) +
                                         QStringLiteral(" sobre o Valor do Título")
                                   : QString());
        // This mask has no thousand separator, unlike the rebate's: 1234.5 becomes "1234,50".
        obs.replace(
            QStringLiteral("<valor_multa>"),
            FormatFloat(QStringLiteral("####0.00"), titulos.FieldByName(QStringLiteral("VALOR_MULTA"))->AsFloat(), br));
        const int dias = titulos.FieldByName(QStringLiteral("DIAS_PROTESTO"))->AsInteger();
        // 5 gives "Sujeito a Protesto após 5 dias do Vencimento"; zero or a negative number
        // removes the marker.
        obs.replace(QStringLiteral("<dias protesto>"),
                    dias > 0 ? QStringLiteral("Sujeito a Protesto após %1 dias do Vencimento").arg(dias) : QString());
    } catch (const Exception&) {
        // A database error leaves the text as it is.
    }
    return obs;
}

// Converts one mapped column to the JSON type that its mapping asks for. The escrever flag tells
// the caller whether to write the key at all, which differs from returning null: null with the
// flag set is sent as null.
Json valorMapeado(TDataSet& ds, const TDeDadosParaJSON& m, bool& escrever) {
    escrever = true;
    TField* f = m.NomeColunaDataSet().isEmpty() ? nullptr : campo(ds, m.NomeColunaDataSet());
    // An entry with no column name, or whose column the dataset lacks, still sends its key with a
    // neutral value: empty text, false, null for dates, or 0 for the numeric types and money.
    if (!f) {
        switch (m.TipoDoCampoJSON()) {
        case TJSONTipoCampo::tpString: return "";
        case TJSONTipoCampo::tpBoolean: return false;
        case TJSONTipoCampo::tpDate:
        case TJSONTipoCampo::tpDateTime: return nullptr;
        default: return 0;
        }
    }
    // Looks at the declared type and also at the value held, so a column not declared as floating
    // still counts when its value is a double.
    const bool flutuante = f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD ||
                           f->DataType() == ftFMTBcd || f->Value().typeId() == QMetaType::Double;
    switch (m.TipoDoCampoJSON()) {
    // Replaces the capital Á alone; other accented letters go out unchanged.
    case TJSONTipoCampo::tpString: return f->AsString().replace(QStringLiteral("Á"), QStringLiteral("A")).toStdString();
    case TJSONTipoCampo::tpNumeric:
        // Fractional values go out as the field's own text and whole numbers as JSON numbers. The
        // floating test has to come first, or decimals would be read as integers and lose their
        // fraction.
        if (flutuante)
            return f->AsString().toStdString();
        if (f->IsNumeric())
            return f->AsLargeInt();
        // A column that is not numeric has its key left out of the object instead of being sent as
        // zero.
        escrever = false;
        return nullptr;
    case TJSONTipoCampo::tpInteger: return f->AsInteger();
    case TJSONTipoCampo::tpBoolean: {
        // After trimming and lower-casing, "true", "1" and "s" count as true, so "S" does too;
        // other text, blank included, is false.
        const QString t = f->AsString().trimmed().toLower();
        return t == QStringLiteral("true") || t == QStringLiteral("1") || t == QStringLiteral("s");
    }
    case TJSONTipoCampo::tpDate:
        // A blank date is sent as null; converting it would send the zero date as if it were real.
        // 5 March 2024 is sent as "05-03-2024".
        if (f->AsString().trimmed().isEmpty())
            return nullptr;
        return FormatDateTime(QStringLiteral("dd-mm-yyyy"), f->AsDateTime()).toStdString();
    case TJSONTipoCampo::tpDateTime:
        if (f->AsString().trimmed().isEmpty())
            return nullptr;
        // The T is quoted so that it is copied literally, and nn stands for minutes. Example:
        // "05-03-2024T14:07:09.000".
        return FormatDateTime(QStringLiteral("dd-mm-yyyy\"T\"hh:nn:ss.zzz"), f->AsDateTime()).toStdString();
    case TJSONTipoCampo::tpMoney:
        // Money is sent as formatted text, so 1234.5 becomes "1.234,50"; a column that is not
        // numeric has its key left out.
        if (flutuante || f->IsNumeric())
            return FormatFloat(QStringLiteral("#,##0.00"), f->AsFloat(), formatoBrasil()).toStdString();
        escrever = false;
        return nullptr;
    }
    return nullptr;
}

// Converts the current row without moving the dataset. Json is the ordered variant, so keys follow
// the order of the list; if an API name is repeated, the later value replaces the earlier one in
// the earlier position.
Json objetoDoTitulo(TDataSet& ds, const TListaMapeamento& lista) {
    Json o = Json::object();
    for (const TEntradaMapeamento& e : lista) {
        bool escrever = true;
        Json v = valorMapeado(ds, e.dados, escrever);
        if (escrever)
            o[e.dados.NomeColunaAPI().toStdString()] = std::move(v);
    }
    return o;
}

}  // namespace

// --- addresses ------------------------------------------------------------------------------

QString TServicosPlugBoleto::plataforma(const char* caminho) const {
    return RestSettings::plugBoleto(Producao == QStringLiteral("1") ? QStringLiteral("EnderecoProducao")
                                                                    : QStringLiteral("EnderecoHomologacao")) +
           QString::fromLatin1(caminho);
}
// Does not look at Producao: addresses built through this helper use the homologation setting even
// when the account is in production.
QString TServicosPlugBoleto::homologacao(const char* caminho) {
    return RestSettings::plugBoleto(QStringLiteral("EnderecoHomologacao")) + QString::fromLatin1(caminho);
}
QString TServicosPlugBoleto::IncluiServicoBoleto() const {
    return plataforma("/api/v1/boletos/lote");
}
QString TServicosPlugBoleto::ConsultaBoleto() const {
    return plataforma("/api/v1/boletos");
}
QString TServicosPlugBoleto::DescartaServicoBoleto() const {
    return plataforma("/api/v1/boletos/descarta/lote");
}
QString TServicosPlugBoleto::SolicitandoPDF() const {
    return plataforma("/api/v1/boletos/impressao/lote");
}
// Printed files have their own address settings, separate from those in plataforma. The final
// slash is needed because the caller appends the protocol directly.
QString TServicosPlugBoleto::ProtocoloPDF() const {
    return RestSettings::plugBoleto(Producao == QStringLiteral("1") ? QStringLiteral("EnderecoImpressaoProducao")
                                                                    : QStringLiteral("EnderecoImpressaoHomologacao")) +
           QStringLiteral("/api/v1/boletos/impressao/lote/");
}
QString TServicosPlugBoleto::ConsultaRemessaAlteracao() const {
    return homologacao("/api/v1/boletos/altera/lote/");
}
QString TServicosPlugBoleto::ConsultaRemessaBaixa() const {
    return homologacao("/api/v1/boletos/baixa/lote/");
}
QString TServicosPlugBoleto::GeraArquivoRemessa() const {
    return homologacao("/api/v1/remessas/lote");
}
QString TServicosPlugBoleto::GeraArquivoRemessaAlteracao() const {
    return homologacao("/api/v1/boletos/altera/lote");
}
QString TServicosPlugBoleto::GeraArquivoRemessaBaixa() const {
    return homologacao("/api/v1/boletos/baixa/lote");
}
QString TServicosPlugBoleto::IncluiContaCorrente() const {
    return homologacao("/api/v1/cedentes/contas");
}
QString TServicosPlugBoleto::AlteraContaCorrente() const {
    return homologacao("/api/v1/cedentes/contas/");
}
QString TServicosPlugBoleto::IncluiConvenioConta() const {
    return homologacao("/api/v1/cedentes/contas/convenios");
}
QString TServicosPlugBoleto::AlteraConvenioConta() const {
    return RestSettings::plugBoleto(QStringLiteral("EnderecoImpressaoHomologacao")) +
           QStringLiteral("/api/v1/cedentes/contas/convenios/");
}
QString TServicosPlugBoleto::UploadArquivoRetornoRemessa() const {
    return homologacao("/api/v1/retornos");
}
QString TServicosPlugBoleto::ConsultaArquivoRetornoRemessa() const {
    return homologacao("/api/v1/retornos/");
}

// --- steps ----------------------------------------------------------------------------------

void DefinirAmbientePlugBoleto(TComponent*, TDataSet& ATitulos, TServicosPlugBoleto& AServicos) {
    TField* f = campo(ATitulos, QStringLiteral("conta_homologada"));
    AServicos.Producao = f ? f->AsString() : QStringLiteral("0");
}

// Looks at the current row alone. Both columns must exist in the dataset, though an empty expiry
// date is accepted.
void VerificarCertificadoPlugBoleto(TComponent*, TDataSet& ATitulos) {
    TField* aviso = campo(ATitulos, QStringLiteral("certificado_boleto_dias_aviso"));
    if (!aviso)
        throw Exception(QStringLiteral(
            "Atenção! Campo [certificado_boleto_dias_aviso] não informado no processo de Inclusão do PlugBoleto"));
    TField* vencimento = campo(ATitulos, QStringLiteral("certificado_boleto_vencimento"));
    if (!vencimento)
        throw Exception(QStringLiteral(
            "Atenção! Campo [certificado_boleto_vencimento] não informado no processo de Inclusão do PlugBoleto"));
    // A null expiry becomes 0, which switches off both the expiry check and the warning.
    const TDateTime expira = vencimento->IsNull() ? 0 : vencimento->AsDateTime();
    const TDateTime hoje = Date();
    // The integer part of a TDateTime is the day, so the time of expiry is ignored and the
    // certificate already counts as expired on its last day.
    if (expira > 0 && hoje >= int(expira))
        throw Exception(QStringLiteral("O Certificado está Vencido desde ") + DateToStr(expira) +
                        QStringLiteral("! É necessário atualizá-lo na Plataforma PlugBoleto e também nos Parâmetros de "
                                       "Cobrança! "));
    const int dias = aviso->AsInteger();
    // Whole days, at least 1 here because expired certificates have already thrown. With 10 days
    // left, a notice period of 10 or 15 warns and 9 does not; a period of 0 turns the warning off.
    const int restam = int(expira) - int(hoje);
    if (expira > 0 && dias > 0 && restam <= dias)
        MessageDlg(
            QStringLiteral("Faltam %1 dias para o vencimento do Certificado! É necessário atualizá-lo na Plataforma "
                           "PlugBoleto e também nos Parâmetros de Cobrança antes do vencimento que é %2 !")
                .arg(restam)
                .arg(DateToStr(expira)),
            mtWarning, mbOK);
}

QStringList MensagensObservacao(const QString& AObservacao) {
    // Eight messages, each up to and including its full stop; text after the last full stop is
    // never sent, and an empty message keeps its place.
    QString resto = AObservacao;
    // Line breaks are deleted before the split, so a sentence may run over several lines of the
    // observation and still be one message.
    resto.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QStringList mensagens;
    for (int k = 0; k < 8; ++k) {
        // "Um. Dois. Tres" gives "Um.", "Dois." and six empty messages: once no full stop is left,
        // the remaining turns add empty strings, which keeps the list at eight.
        const int ponto = resto.indexOf(QLatin1Char('.'));
        QString frase;
        if (ponto >= 0) {
            frase = resto.left(ponto + 1);
            resto = resto.mid(ponto + 1);
        }
        // The 70-character limit includes the full stop, so a longer sentence loses its ending.
        mensagens << TFMXUtils::RemoveAcento(frase.trimmed().left(70));
    }
    return mensagens;
}

// Element i of the array belongs to row i, a pairing that IncluirBoletosPlugBoleto relies on. The
// walk leaves the dataset at its end, so callers must reposition it before reading a row.
QString MontarJsonBoletos(TComponent*, TDataSet& ATitulos, const TListaMapeamento& ALista, TDataSet& AObservacao) {
    Json lote = Json::array();
    for (ATitulos.First(); !ATitulos.Eof(); ATitulos.Next()) {
        Json o = objetoDoTitulo(ATitulos, ALista);
        // Reopened on each title so that the observation is read afresh, not kept from the
        // previous row.
        AObservacao.Close();
        AObservacao.Open();
        TField* obs = AObservacao.FindField(QStringLiteral("OBSERVACAO_BOLETO"));
        const QString textoJson =
            substituiMarcadores(ATitulos, obs && !AObservacao.IsEmpty() ? obs->AsString() : QString());
        const QStringList mensagens = MensagensObservacao(textoJson);
        // Keys are numbered from one and padded to two digits: index 0 becomes "TituloMensagem01".
        // Empty messages get no key.
        if (!Trim(textoJson).isEmpty())
            for (int k = 0; k < mensagens.size(); ++k)
                if (!mensagens[k].isEmpty())
                    o[QStringLiteral("TituloMensagem%1").arg(k + 1, 2, 10, QLatin1Char('0')).toStdString()] =
                        mensagens[k].toStdString();
        lote.push_back(std::move(o));
    }
    return QString::fromStdString(lote.dump());
}

// Uses the row where the dataset stands and does not move it, so it can be called from inside a
// loop over the titles.
QString MontarJsonImpressao(TComponent*, TDataSet& ATitulos, const TListaMapeamento& ALista, const QStringList& AIds) {
    Json o = objetoDoTitulo(ATitulos, ALista);
    Json ids = Json::array();
    for (const QString& id : AIds) {
        // Ids made of digits are sent as JSON numbers and others as text: "123" becomes 123, while
        // "ab12" stays "ab12". The first test keeps an empty id as text, since the loop would not
        // reject it.
        bool digitos = !id.isEmpty();
        for (QChar c : id)
            digitos = digitos && c.isDigit();
        if (digitos)
            ids.push_back(id.toLongLong());
        else
            ids.push_back(id.toStdString());
    }
    o["Boletos"] = ids;
    return QString::fromStdString(o.dump());
}

// A result with an empty id_integracao means that the platform answered but has no data for the
// id. HTTP failures and answers that are not objects throw instead, so they are not mistaken for
// an unknown slip.
tplugBoleto ConsultarSituacaoPlugBoleto(TComponent* AForm, TDataSet& ATitulos) {
    TServicosPlugBoleto servicos;
    DefinirAmbientePlugBoleto(AForm, ATitulos, servicos);
    const QString id = textoCampo(ATitulos, "ID_INTEGRACAO_PLUGBOLETO").trimmed();
    const net::HttpResponse r = exigeSucesso(
        ClientePlugBoleto(ATitulos).envia("GET", servicos.ConsultaBoleto() + QStringLiteral("?IdIntegracao=") + id));
    const Json j = objeto(r.text());
    tplugBoleto situacao;
    const Json dados = j.value("_dados", Json::array());
    if (dados.is_array() && !dados.empty()) {
        // The id is the one asked for, not one read from the answer; callers test it to see
        // whether the slip was found.
        situacao.id_integracao = id;
        situacao.situacao = textoJson(dados[0].value("situacao", Json("")));
    }
    return situacao;
}

// The platform is told first and the title is cleared last. If the request fails, the exception
// leaves the stored id in place and the discard can be tried again.
void DescartarBoletoPlugBoleto(TComponent* AForm, TDataSet& ATitulos, const QString& AId) {
    TServicosPlugBoleto servicos;
    DefinirAmbientePlugBoleto(AForm, ATitulos, servicos);
    // The service takes a list, so one id is sent as an array with a single string.
    const QByteArray corpo = QByteArray::fromStdString(Json::array({AId.toStdString()}).dump());
    const net::HttpResponse r =
        exigeSucesso(ClientePlugBoleto(ATitulos).envia("POST", servicos.DescartaServicoBoleto(), corpo));
    // Called for its check alone: an answer that is not a JSON object throws before the id is
    // cleared.
    objeto(r.text());
    limpaIntegracao(QStringLiteral("ID_INTEGRACAO_PLUGBOLETO"), AId);
}

// Keeps ASCII letters, digits, hyphen and underscore, so path separators and dots in the id cannot
// reach the file name. On 5 March 2024 the id "ab/12" gives "pb_05-03-2024_ab12.pdf".
QString NomeArquivoPlugBoleto(const QString& AIdIntegracao) {
    QString id;
    for (QChar c : AIdIntegracao)
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-' || c == u'_'))
            id += c;
    return QStringLiteral("pb_%1_%2.pdf").arg(FormatDateTime(QStringLiteral("dd-mm-yyyy"), Date()), id);
}

// --- the two operations ---------------------------------------------------------------------

void IncluirBoletosPlugBoleto(TComponent* AForm, TDataSet& ATitulos, TDataSet& AObservacao, TRichEdit* ALog) {
    // The certificate check reads the current row, so the dataset has to be on the first title. An
    // expired certificate throws here, before anything is sent.
    ATitulos.First();
    VerificarCertificadoPlugBoleto(AForm, ATitulos);
    // The JSON for the whole batch is built before the first request, so an error while building
    // it leaves no title sent.
    const Json lote =
        Json::parse(MontarJsonBoletos(AForm, ATitulos, DeDadosParaJSON::ListaTitulos(), AObservacao).toStdString());
    QStringList erros, sucessos;
    // Building the batch left the dataset at its end. From here the rows must advance in step with
    // the array, so do not add a continue that skips the Next at the bottom of the loop.
    ATitulos.First();
    // The batch goes to the first title's environment, with the first title's beneficiary.
    if (ATitulos.IsEmpty())
        return;
    TServicosPlugBoleto servicos;
    DefinirAmbientePlugBoleto(AForm, ATitulos, servicos);
    const ClientePlugBoleto cliente(ATitulos);
    for (const Json& elemento : lote) {
        const double titulo = ATitulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat();
        const QString nossoNumero = textoCampo(ATitulos, "NUMERO_TITULO_BANCO");
        QString envio, retorno, mensagem, resultado;
        bool enviar = true;
        try {
            // The title already has an id, so the platform is asked about it. If it knows the
            // slip, the title is passed over to avoid registering it twice; if not, the stale id
            // is cleared and the title is sent as new.
            if (!textoCampo(ATitulos, "ID_INTEGRACAO_PLUGBOLETO").trimmed().isEmpty()) {
                const tplugBoleto situacao = ConsultarSituacaoPlugBoleto(AForm, ATitulos);
                if (situacao.id_integracao.isEmpty())
                    limpaIntegracao(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), QString::number(titulo, 'f', 0));
                else
                    enviar = false;
            }
            if (enviar) {
                // Each request carries an array with one title, so a refused title does not affect
                // the others and each has its own answer and history entry.
                envio = QString::fromStdString(Json::array({elemento}).dump());
                try {
                    const net::HttpResponse r =
                        exigeSucesso(cliente.envia("POST", servicos.IncluiServicoBoleto(), envio.toUtf8()));
                    // Stored before parsing, so that an answer which cannot be parsed still
                    // reaches the history through the outer catch.
                    retorno = r.text();
                    const Json j = objeto(retorno);
                    // Throws when the key is missing; that error passes the inner catch, is
                    // recorded by the outer one and ends the run.
                    const Json dados = j.at("_dados");
                    const Json sucesso = dados.value("_sucesso", Json::array());
                    const QString conta = textoCampo(ATitulos, "SEQ_CONTA_CORRENTE_DEFAULT");
                    // One title was sent, so the first element is the whole result.
                    if (sucesso.is_array() && !sucesso.empty()) {
                        const QString id = textoJson(sucesso[0].at("idintegracao"));
                        mensagem = QStringLiteral("Boleto com título nosso número ") + nossoNumero +
                                   QStringLiteral(" foi incluído.");
                        sucessos << mensagem;
                        GravarIntegracaoTitulo(id, titulo, TipoRemessaConta(conta));
                        resultado = QStringLiteral("Sucesso");
                    } else {
                        const Json falha = dados.value("_falha", Json::array());
                        QString id;
                        Json detalhe = Json::object();
                        if (falha.is_array() && !falha.empty()) {
                            const Json& f = falha[0];
                            if (f.contains("_dados") && f["_dados"].is_object() && f["_dados"].contains("idintegracao"))
                                id = textoJson(f["_dados"]["idintegracao"]);
                            if (f.contains("_erro") && f["_erro"].is_object() && f["_erro"].contains("erros"))
                                detalhe = f["_erro"]["erros"];
                        }
                        // Strips every brace, nested ones too, so that {"campo":"invalido"} reads
                        // as "campo":"invalido".
                        mensagem = TFMXUtils::ReplaceHexToString(QString::fromStdString(detalhe.dump()))
                                       .remove(QLatin1Char('{'))
                                       .remove(QLatin1Char('}'));
                        // A refusal may still carry an id. It is then stored, so the next
                        // inclusion asks the platform about that slip, and the message goes to the
                        // history alone; without an id the error is shown to the user.
                        if (!id.isEmpty())
                            GravarIntegracaoTitulo(id, titulo, TipoRemessaConta(conta));
                        else
                            erros << QStringLiteral("Ocorreu um erro:") + mensagem;
                        resultado = QStringLiteral("Erro");
                    }
                } catch (const ERespostaHttp& e) {
                    // An HTTP refusal concerns this title, so it is recorded and the loop goes on;
                    // other exceptions reach the outer catch and stop the run. User messages exist
                    // for 400 and 403.
                    retorno = e.Corpo;
                    mensagem = e.Corpo;
                    resultado = QStringLiteral("Erro");
                    if (e.Status == 400) {
                        // With a log the text is collected and written at the end. Without one the
                        // user is told at once, and the text stays out of erros so that the final
                        // exception does not repeat it.
                        if (ALog)
                            erros << QStringLiteral("Boleto com o título nosso número ") + nossoNumero +
                                         QStringLiteral(" não foi incluído. ")
                                  << QStringLiteral(
                                         "Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou "
                                         "Cedente Convenio Número. Campos Obrigatórios. ");
                        else
                            MessageDlg(
                                QStringLiteral(" Boleto ") + nossoNumero +
                                    QStringLiteral(" não Gerado, Verifique os campos Cedente Conta Número, Cedente "
                                                   "Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios."),
                                mtWarning, mbOK);
                    } else if (e.Status == 403) {
                        if (ALog)
                            erros << QStringLiteral("Boleto com título nosso número ") + nossoNumero +
                                         QStringLiteral(" não foi incluído. ")
                                  << QStringLiteral("Número do Banco, Conta e/ou Dígito Verificador Inválidos. ");
                        else
                            MessageDlg(QStringLiteral(" Boleto ") + nossoNumero +
                                           QStringLiteral(" não Gerado, Número do Banco, Conta e/ou Dígito Verificador "
                                                          "Inválidos. "),
                                       mtWarning, mbOK);
                    }
                }
            }
        } catch (const std::exception& e) {
            // JSON library errors carry their text in what(), the runtime's own exceptions in
            // Message.
            const Exception* ex = dynamic_cast<const Exception*>(&e);
            gravaHistorico(envio, retorno, ex ? ex->Message : QString::fromUtf8(e.what()), QStringLiteral("Erro"),
                           titulo);
            // Ends the run after recording the failure. Titles sent earlier keep the ids already
            // stored.
            throw;
        }
        // Titles passed over because the platform already knows them get no history entry.
        if (enviar)
            gravaHistorico(envio, retorno, mensagem, resultado, titulo);
        // Lets the window repaint during a long batch. Other event handlers can run here, so they
        // must not move or close the titles dataset.
        QCoreApplication::processEvents();
        ATitulos.Next();
    }
    // Without a log the collected errors are thrown once the loop is over, so this exception does
    // not mean that nothing was sent: other titles may have been registered.
    if (ALog) {
        escreveLog(ALog, erros, clRed);
        escreveLog(ALog, sucessos, clGreen);
    } else if (!erros.isEmpty()) {
        throw Exception(erros.join(QLatin1Char('\n')));
    }
}

void ImprimirBoletosPlugBoleto(TComponent* AForm, TDataSet& ATitulos, const QString& AOrigem, const QString& ASistema,
                               const QString& AJustificativa, TRichEdit* ALog) {
    // The clients and the environment are the first title's, for the whole pass.
    if (ATitulos.IsEmpty())
        return;
    // The environment and the beneficiary are read from the current row, so it must be the first
    // one before the next two statements.
    ATitulos.First();
    TServicosPlugBoleto servicos;
    DefinirAmbientePlugBoleto(AForm, ATitulos, servicos);
    const ClientePlugBoleto cliente(ATitulos);
    for (ATitulos.First(); !ATitulos.Eof(); ATitulos.Next()) {
        TField* idCampo = ATitulos.FieldByName(QStringLiteral("ID_INTEGRACAO_PLUGBOLETO"));
        if (idCampo->IsNull() || idCampo->AsString().trimmed().isEmpty())
            continue;
        const QString id = idCampo->AsString().trimmed();
        const double titulo = ATitulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat();
        // Declared outside the try so that the history call after the catch can record how far the
        // title got. The retorno text is overwritten at each step and holds the last text answer,
        // not the PDF.
        QString consulta, retorno, resultado = QStringLiteral("Sucesso"), mensagem;
        try {
            consulta = servicos.ConsultaBoleto() + QStringLiteral("?IdIntegracao=") + id;
            retorno = exigeSucesso(cliente.envia("GET", consulta)).text();
            const Json dados = objeto(retorno).value("_dados", Json::array());
            if (dados.is_array() && !dados.empty()) {
                const QString pedido =
                    MontarJsonImpressao(AForm, ATitulos, DeDadosParaJSON::ListaTipoImpressao(), QStringList{id});
                retorno = exigeSucesso(cliente.envia("POST", servicos.SolicitandoPDF(), pedido.toUtf8())).text();
                // Searches the raw text, so the word is found wherever it stands in the answer;
                // the match is case-sensitive.
                if (retorno.contains(QStringLiteral("FALHA"))) {
                    // The reason is not taken from the print answer: the slip is queried again for
                    // it, before it is discarded.
                    const Json falha =
                        objeto(exigeSucesso(cliente.envia("GET", servicos.ConsultaBoleto() +
                                                                     QStringLiteral("?idIntegracao=") + id))
                                   .text())
                            .value("_dados", Json::array());
                    const QString motivo =
                        falha.is_array() && !falha.empty() ? textoJson(falha[0].value("motivo", Json(""))) : QString();
                    // This also clears the id stored in the table, which is what lets a later
                    // inclusion treat the title as new.
                    DescartarBoletoPlugBoleto(AForm, ATitulos, id);
                    if (ALog)
                        ALog->AddLine(QStringLiteral("Boleto nosso número %1 em situação de Falha na plataforma (%2): "
                                                     "descartado, será enviado de novo na próxima inclusão.")
                                          .arg(textoCampo(ATitulos, "NUMERO_TITULO_BANCO"), motivo),
                                      clRed);
                    else
                        MessageDlg(
                            QStringLiteral(
                                "Atenção! Boleto em situação de Falha, por favor, verifique os dados do título."),
                            mtWarning, mbOK);
                    // Lower-case "erro" marks a state reported by the platform, while "Erro" below
                    // marks an exception; queries on the history have to allow for both.
                    resultado = QStringLiteral("erro");
                    mensagem = QStringLiteral("Boleto em situação de Falha");
                } else {
                    // A slip still being rendered is recorded as such, and its PDF is fetched by
                    // protocol all the same.
                    if (retorno.contains(QStringLiteral("PROCESSANDO"))) {
                        resultado = QStringLiteral("erro");
                        mensagem = QStringLiteral("Impressão em processamento");
                    }
                    const Json j = objeto(retorno);
                    // In a print answer _dados is a single object, whereas the slip query above
                    // returns it as an array.
                    if (!j.contains("_dados") || !j["_dados"].is_object())
                        throw Exception(QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
                    const QString protocolo = textoJson(j["_dados"].value("protocolo", Json("")));
                    // Gives the platform time to render the file. There is one attempt: if the
                    // fetch then fails, the title ends in the catch below.
                    QThread::msleep(static_cast<unsigned long>(PlugBoletoPausaImpressao));
                    const net::HttpResponse pdf =
                        exigeSucesso(cliente.envia("GET", servicos.ProtocoloPDF() + protocolo));
                    TDadosBoleto dados;
                    dados.sequencialTitulo = titulo;
                    dados.valorBoleto = ATitulos.FieldByName(QStringLiteral("VALOR"))->AsFloat();
                    dados.nomeArquivo = NomeArquivoPlugBoleto(id);
                    // The raw bytes are used instead of text(), because a PDF is binary and
                    // decoding it as text would corrupt it.
                    dados.arquivoBoleto = pdf.body;
                    // FINANCEIRO is stored as "M" and GESTAO_VENDAS as "A". Any other origin is
                    // stored empty, and its justification is dropped as well.
                    dados.origem = AOrigem == QStringLiteral("FINANCEIRO")      ? QStringLiteral("M")
                                   : AOrigem == QStringLiteral("GESTAO_VENDAS") ? QStringLiteral("A")
                                                                                : QString();
                    dados.justificativa = dados.origem.isEmpty() ? QString() : AJustificativa;
                    // For other systems the PDF is fetched but not stored. E-DOC replaces the
                    // title's earlier slips, while TITULOS_RECEBER adds a row beside them.
                    if (ASistema == QStringLiteral("E-DOC") || ASistema == QStringLiteral("TITULOS_RECEBER")) {
                        try {
                            GravarBoletoPlugBoleto(dados, ASistema == QStringLiteral("E-DOC"));
                        } catch (const Exception& e) {
                            // A failed save is shown and the run continues; the history entry
                            // still describes the exchange with the platform.
                            MessageDlg(e.Message, mtError, mbOK);
                        }
                    }
                }
            }
        } catch (const Exception& e) {
            // Unlike the inclusion, an exception here is reported for its title and the loop moves
            // on to the next one.
            resultado = QStringLiteral("Erro");
            mensagem = e.Message;
            if (ALog)
                ALog->AddLine(e.Message, clRed);
            else
                MessageDlg(e.Message, mtError, mbOK);
        }
        // Reached after success and after a caught failure alike. The request recorded is the
        // query address, not the print body.
        gravaHistorico(consulta, retorno, mensagem, resultado, titulo);
        QCoreApplication::processEvents();
    }
}
