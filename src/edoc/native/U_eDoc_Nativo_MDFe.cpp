// The MDF-e page of the centre: the handed-over manifests, their selection, the send, the
// resolve, the situations kept in KEVRA_FIS.MDFE, cancellation, closing, driver inclusion,
// e-mail, XML export, printing and preview.

#include <memory>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "Dialogs.h"
#include "TApplication.h"
#include "TMemo.h"
#include "U_eDocNFeCancelamento.h"
#include "U_eDocObservacao.h"
#include "Exception.h"
#include "SysUtils.h"
#include "TComboBox.h"
#include "TDatabase.h"
#include "TField.h"
#include "TGroupBox.h"
#include "TIdHTTP.h"
#include "TPageControl.h"
#include "TQuery.h"
#include "TRichEdit.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"
#include "TTimer.h"
#include "TcxGridDBColumn.h"
#include "TcxGridDBTableView.h"
#include "TsiBrowseForFolder.h"
#include "TspdMDFe.h"
#include "Tx2MDFe.h"
#include "C_PesquisaGlobal5.h"
#include "U_KEVRA_Arquivos.h"
#include "U_eDoc_Nativo.h"
#include "Variants.h"

namespace {

void avisar(const QString& texto)
{
    MessageDlg(texto, mtWarning, mbOK);
}

[[noreturn]] void recusarMDFe(const QString& texto)
{
    avisar(texto);
    Abort();
}

bool confirmar(const QString& texto)
{
    return MessageDlg(texto, mtConfirmation, mbYes | mbNo) == mrYes;
}

// A writer's block: its statement and its own commit; a failure carries the writer's prefix.
void executarBloco(const QStringList& comandos, const std::function<void(TQuery*)>& parametros, const QString& prefixo)
{
    try {
        auto q = consultaBase(QStringList{QStringLiteral("begin")} + comandos +
                              QStringList{QStringLiteral("  commit;"), QStringLiteral("end;")});
        parametros(q.get());
        q->ExecSQL();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(prefixo + e.Message);
    }
}

TDatabase* baseDados()
{
    auto q = consultaBase({});
    return q->Database();
}

// The columns every manifest list of the page shows.
const char* const kColunasSelecao =
    "select m.ID_MDFE, m.CODIGO_EMPRESA, m.NUMERO_MDFE, m.SERIE, m.CHAVE_ACESSO, m.SITUACAO_MDFE, m.FORMA_EMISSAO,"
    " m.NUMERO_PROTOCOLO, m.SEQUENCIAL_ROMANEIO, m.INFORMACAO_COMPLEMENTAR,"
    " TO_CHAR(m.DATA_AUTORIZACAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(m.DATA_AUTORIZACAO, 'HH24:MI:SS') DATA_HORA_EVENTO,"
    " m.ARQUIVO_MDFE";

QString texto(TQuery* q, const char* campo)
{
    return q->FieldByName(QString::fromLatin1(campo))->AsString();
}

double numero(TQuery* q, const char* campo)
{
    return q->FieldByName(QString::fromLatin1(campo))->AsFloat();
}

QString lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void gravarArquivo(const QString& caminho, const QString& conteudo)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + caminho);
    f.write(conteudo.toUtf8());
}

// Re-enables the action buttons when the block ends, also after a failure.
struct BotoesDeVolta {
    TF_eDoc_Nativo* form;
    ~BotoesDeVolta() { form->habilitarBotoes(true, 0); }
};

} // namespace

// ---------------------------------------------------------------------------------------
// List and selection

bool TF_eDoc_Nativo::paginaMDFeAtiva()
{
    return TabSheetMDFe->isVisible() || PageControl1->ActivePage() == TabSheetMDFe;
}

TQuery* TF_eDoc_Nativo::selecionarMDFe()
{
    LimpaClausulaIn(1);
    TcxGridDBTableView* v = cxGridDBTVMDFe;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (!linha.IsData)
            continue;
        if (VarToStr(v->Value(linha.RecordIndex, cxGridDBTVMDFeSEL)) == QLatin1String("1"))
            InsereClausulaIn(1, v->Value(linha.RecordIndex, cxGridDBTVMDFeID_MDFE).toDouble());
    }
    Q_MDFeSelecionado->Close();
    Q_MDFeSelecionado->SQL = QStringList{
        QString::fromLatin1(kColunasSelecao),
        QStringLiteral("  from KEVRA_FIS.V_MDFE m"),
        QStringLiteral(" where m.ID_MDFE in (select c.NUMERO from KEVRA.CLAUSULA_IN c where c.CHAVE = 1)"),
        QStringLiteral(" order by m.NUMERO_MDFE"),
    };
    Q_MDFeSelecionado->Open();
    return Q_MDFeSelecionado;
}

namespace {

// Sets SEL of every row the grid shows, found in the list by its number.
void marcarLinhas(TcxGridDBTableView* v, TcxGridDBColumn* colunaNumero, TQuery* lista,
                  const std::function<int(int atual)>& novo)
{
    QList<QVariant> numeros;
    for (int i = 0; i < v->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = v->ViewRow(i);
        if (linha.IsData)
            numeros << v->Value(linha.RecordIndex, colunaNumero);
    }
    for (const QVariant& n : numeros)
        if (lista->Locate(QStringLiteral("NUMERO_MDFE"), n)) {
            lista->Edit();
            TField* sel = lista->FieldByName(QStringLiteral("SEL"));
            sel->SetAsInteger(novo(sel->AsInteger()));
            lista->Post();
        }
}

} // namespace

void TF_eDoc_Nativo::selecionarTodosMDFe(int valor)
{
    Q_MDFe->Close();
    Q_MDFe->Open();
    marcarLinhas(cxGridDBTVMDFe, cxGridDBTVMDFeNUMERO_MDFE, Q_MDFe, [valor](int) { return valor; });
}

void TF_eDoc_Nativo::inverterSelecaoMDFe()
{
    marcarLinhas(cxGridDBTVMDFe, cxGridDBTVMDFeNUMERO_MDFE, Q_MDFe, [](int atual) { return atual == 1 ? 0 : 1; });
}

void TF_eDoc_Nativo::Q_MDFeAfterOpen(TDataSet* DataSet)
{
    if (TField* f = DataSet->FindField(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP")))
        f->DisplayFormat = QStringLiteral("#,0.00");
    if (TField* f = DataSet->FindField(QStringLiteral("TOTAL_QUANTIDADE_DOC")))
        f->DisplayFormat = QStringLiteral("#,0");
}

void TF_eDoc_Nativo::remarcarSelecaoMDFe(TQuery* selecao)
{
    try {
        Q_MDFe->Close();
        Q_MDFe->Open();
        if (TDatabase* db = Q_MDFe->Database(); db && db->InTransaction())
            db->Rollback();
    } catch (const Exception& e) {
        exibirLog(e.Message, clBlack);
        return;
    }
    try {
        if (!selecao->Active())
            return;
        selecao->First();
        while (!selecao->Eof()) {
            if (Q_MDFe->Locate(QStringLiteral("ID_MDFE"), selecao->FieldByName(QStringLiteral("ID_MDFE"))->Value())) {
                Q_MDFe->Edit();
                Q_MDFe->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
                Q_MDFe->Post();
            }
            selecao->Next();
        }
    } catch (const Exception&) {
        // Ticking again is a convenience; the list itself is already current.
    }
}

// ---------------------------------------------------------------------------------------
// Emission mode and status

void TF_eDoc_Nativo::carregarModosMDFe()
{
    comboModo->setItems({QStringLiteral("Normal"), QStringLiteral("Contingencia")});
    comboModo->setItemIndex(spdMDFe->ModoOperacao == moContingencia ? 1 : 0);
}

TFormaEmissao TF_eDoc_Nativo::formaEmissaoMDFe()
{
    TFormaEmissao forma;
    if (comboModo->ItemIndex() == 1) {
        forma.codigo = 2;
        forma.descricao = QStringLiteral("CONTINGENCIA");
    } else {
        forma.codigo = 1;
        forma.descricao = QStringLiteral("NORMAL");
    }
    forma.MotivoContingencia = motivoContingencia();
    return forma;
}

void TF_eDoc_Nativo::alterarModoMDFe(const QString& modo)
{
    try {
        const QString m = modo.toUpper();
        if (m == QLatin1String("NORMAL")) {
            spdMDFe->ModoOperacao = moNormal;
            ComboBoxMotivoContingencia->setItemIndex(-1);
        } else if (m == QLatin1String("CONTINGENCIA")) {
            spdMDFe->ModoOperacao = moContingencia;
        }
        GroupBoxMotivoContingencia->setVisible(spdMDFe->ModoOperacao != moNormal);
        if (spdMDFe->ModoOperacao != moNormal)
            MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                           QStringLiteral("\rInforme o Motivo da Contingência."),
                       mtInformation, mbOK);
        else
            MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"), mtInformation, mbOK);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                       e.Message,
                   mtError, mbOK);
    }
}

void TF_eDoc_Nativo::atualizarStatusMDFe()
{
    if (!btnAtualizaStatus->Enabled())
        return;
    btnAtualizaStatus->setEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."), clBlack);
    statusServicoMDFe();
    if (QDateTimeToDateTime(spdMDFe->VencimentoCertificado()) >= DataHoraServidor())
        TimerAtualizaStatus->setEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Situation writers

void TF_eDoc_Nativo::setarSituacaoMDFeProcessamento(double id_mdfe)
{
    executarBloco({QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'P', USUARIO_TRANSMISSAO = TRIM(USER)"),
                   QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
                  [id_mdfe](TQuery* q) { q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe); },
                  QStringLiteral("Problemas ao setar a MDFe em processamento\r"));
}

void TF_eDoc_Nativo::setarSituacaoMDFeAutorizado(const TRetornoManager& retorno)
{
    if (retorno.situacao != QLatin1String("A"))
        return;
    // The authorised key is kept with the manifest, so later events never depend on a key
    // worked out again from data that may have changed since.
    executarBloco({QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'A',"),
                   QStringLiteral("         DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, 'dd/MM/YYYY HH24:MI:ss'),"),
                   QStringLiteral("         NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO,"),
                   QStringLiteral("         CHAVE_ACESSO = NVL(:CHAVE_ACESSO, CHAVE_ACESSO),"),
                   QStringLiteral("         CHAVE_ACESSO_DIGITO = NVL(TO_NUMBER(SUBSTR(:CHAVE_ACESSO, 44, 1)), CHAVE_ACESSO_DIGITO)"),
                   QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
                  [&retorno](TQuery* q) {
                      q->ParamByName(QStringLiteral("DATA_AUTORIZACAO"))->SetAsString(retorno.dataAutorizacao);
                      q->ParamByName(QStringLiteral("NUMERO_PROTOCOLO"))->SetAsString(retorno.protocolo);
                      if (retorno.chaveAcesso.size() == 44)
                          q->ParamByName(QStringLiteral("CHAVE_ACESSO"))->SetAsString(retorno.chaveAcesso);
                      else
                          q->ParamByName(QStringLiteral("CHAVE_ACESSO"))->SetValue(QVariant());
                      q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(retorno.id_documento);
                  },
                  QStringLiteral("Problemas ao setar a MDFe para Autorizada\r"));
}

namespace {

// A write in the host's replication mode, which is switched off again whatever happens.
void emModoReplicacao(const QStringList& update, const std::function<void(TQuery*)>& parametros,
                      const QString& prefixo)
{
    auto ligar = consultaBase({QStringLiteral("begin KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE; end;")});
    auto desligar = consultaBase({QStringLiteral("begin KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE; end;")});
    ligar->ExecSQL();
    try {
        executarBloco(update, parametros, prefixo);
    } catch (...) {
        desligar->ExecSQL();
        throw;
    }
    desligar->ExecSQL();
}

} // namespace

void TF_eDoc_Nativo::setarSituacaoMDFeDenegado(double id_mdfe)
{
    emModoReplicacao({QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'G' where ID_MDFE = :ID_MDFE;")},
                     [id_mdfe](TQuery* q) { q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe); },
                     QString());
}

void TF_eDoc_Nativo::setarSituacaoMDFeCancelado(double id_mdfe, const QString&, const QStringList* pXmlCancelamento,
                                                const QString& dataCancelamento)
{
    emModoReplicacao(
        {QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'C', USUARIO_CANCELAMENTO = USER,"),
         QStringLiteral("         XML_CANCELAMENTO = NVL(:XML_CANCELAMENTO, XML_CANCELAMENTO),"),
         QStringLiteral("         DATA_CANCELAMENTO = NVL(TO_DATE(:DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS'), DATA_CANCELAMENTO)"),
         QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
        [&](TQuery* q) {
            const QString xml = pXmlCancelamento ? pXmlCancelamento->join(QStringLiteral("\r\n")) : QString();
            if (xml.isEmpty())
                q->ParamByName(QStringLiteral("XML_CANCELAMENTO"))->SetValue(QVariant());
            else
                q->ParamByName(QStringLiteral("XML_CANCELAMENTO"))->SetAsString(xml);
            if (dataCancelamento.trimmed().isEmpty())
                q->ParamByName(QStringLiteral("DATA_CANCELAMENTO"))->SetValue(QVariant());
            else
                q->ParamByName(QStringLiteral("DATA_CANCELAMENTO"))->SetAsString(dataCancelamento);
            q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
        },
        QStringLiteral("Problemas ao setar a MDFe Cancelado\r"));
}

void TF_eDoc_Nativo::setarSituacaoMDFeDigitacao(double id_mdfe)
{
    executarBloco({QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1 where ID_MDFE = :ID_MDFE;")},
                  [id_mdfe](TQuery* q) { q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe); },
                  QStringLiteral("Problemas ao setar a MDFe em digitação\r"));
}

void TF_eDoc_Nativo::setarSituacaoMDFeEncerrado(const TRetornoManager& retorno)
{
    if (retorno.situacao != QLatin1String("E"))
        return;
    executarBloco({QStringLiteral("  update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'E',"),
                   QStringLiteral("         DATA_ENCERRAMENTO = TO_DATE(:DATA_ENCERRAMENTO, 'dd/MM/YYYY HH24:MI:ss'),"),
                   QStringLiteral("         NUMERO_PROTOCOLO_ENCERRAMENTO = :PROTOCOLO, USUARIO_ENCERRAMENTO = USER"),
                   QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
                  [&retorno](TQuery* q) {
                      q->ParamByName(QStringLiteral("DATA_ENCERRAMENTO"))->SetAsString(retorno.dataEncerramento);
                      q->ParamByName(QStringLiteral("PROTOCOLO"))->SetAsString(retorno.protocoloEncerramento);
                      q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(retorno.id_documento);
                  },
                  QStringLiteral("Problemas ao setar a MDFe para Encerrada\r"));
}

void TF_eDoc_Nativo::setarFormaEmissaoMDFe(TMDFe& mdfe, int codigo, const QString& motivo)
{
    mdfe.descricaoFormaEmissao = codigo == 2 ? QStringLiteral("CONTINGENCIA") : QStringLiteral("NORMAL");
    executarBloco({QStringLiteral("  update KEVRA_FIS.MDFE set FORMA_EMISSAO = :FORMA_EMISSAO,"),
                   QStringLiteral("         CONTINGENCIA_DATA = DECODE(:FORMA_EMISSAO, 2, SYSDATE, NULL),"),
                   QStringLiteral("         CONTINGENCIA_JUSTIFICATIVA = DECODE(:FORMA_EMISSAO, 2, :JUSTIFICATIVA, NULL)"),
                   QStringLiteral("   where ID_MDFE = :ID_MDFE;")},
                  [&](TQuery* q) {
                      q->ParamByName(QStringLiteral("FORMA_EMISSAO"))->SetAsInteger(codigo);
                      q->ParamByName(QStringLiteral("JUSTIFICATIVA"))->SetAsString(motivo);
                      q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(mdfe.id_mdfe);
                  },
                  QStringLiteral("Problemas ao setar a forma de Emissão do MDFe! "));
}

void TF_eDoc_Nativo::gravarXMLMDFe(int id_mdfe, const QString& xml)
{
    if (xml.isEmpty())
        return;
    executarBloco({QStringLiteral("  update KEVRA_FIS.MDFE set ARQUIVO_MDFE = :ARQUIVO_MDFE where ID_MDFE = :ID_MDFE;")},
                  [&](TQuery* q) {
                      q->ParamByName(QStringLiteral("ARQUIVO_MDFE"))->SetAsString(xml);
                      q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(id_mdfe);
                  },
                  QStringLiteral("Problemas ao setar o XML no MDFe!\r"));
}

double TF_eDoc_Nativo::proximoLoteMDFe()
{
    return ProximoSequencial(QStringLiteral("KEVRA_FIS.SQ_MDFE_NUMERO_LOTE"));
}

void TF_eDoc_Nativo::aplicarSituacaoMDFe(const TRetornoManager& retorno, bool resolvendo)
{
    const QString& s = retorno.situacao;
    if (s == QLatin1String("E"))
        setarSituacaoMDFeEncerrado(retorno);
    else if (s == QLatin1String("A"))
        setarSituacaoMDFeAutorizado(retorno);
    else if (s == QLatin1String("G"))
        setarSituacaoMDFeDenegado(retorno.id_documento);
    else if (s == QLatin1String("C"))
        setarSituacaoMDFeCancelado(retorno.id_documento, retorno.chaveAcesso, &retorno.XML, retorno.dataCancelamento);
    else if (s == QLatin1String("P"))
        setarSituacaoMDFeProcessamento(retorno.id_documento);
    else if (s == QLatin1String("D") && resolvendo)
        setarSituacaoMDFeDigitacao(retorno.id_documento);
}

void TF_eDoc_Nativo::exibirRetornoMDFe(const TRetornoManager& retorno)
{
    const QString& s = retorno.situacao;
    const QString inicio = QStringLiteral("MDFe: ") + retorno.numero_documento + QStringLiteral(" : Resultado: ");
    if (s == QLatin1String("C") ||
        (s == QLatin1String("P") && retorno.descricaoFormaEmissao == QLatin1String("CONTINGENCIA"))) {
        exibirLog(inicio + retorno.descricaoRetorno, clGreen);
        return;
    }
    TColor cor = clBlack;
    if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
        cor = clRed;
    else if (s == QLatin1String("A") || s == QLatin1String("E"))
        cor = clGreen;
    exibirLog(inicio + retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno, cor);
}

// ---------------------------------------------------------------------------------------
// Send

bool TF_eDoc_Nativo::validarSelecaoMDFe(const QString& operacao)
{
    bool resultado = true;
    TQuery* selecao = Q_MDFeSelecionado;
    if (!selecao->Active() || selecao->IsEmpty()) {
        avisar(QStringLiteral("Atenção! Selecione um MDFe para prosseguir! "));
        resultado = false;
    }
    auto q = consultaBase({QStringLiteral("select m.ID_MDFE from KEVRA_FIS.MDFE m"),
                       QStringLiteral(" where m.ID_MDFE in (select c.NUMERO from KEVRA.CLAUSULA_IN c where c.CHAVE = 1)"),
                       QStringLiteral("   and ((:OPERACAO = 'E' and m.SITUACAO_MDFE <> 'D')"),
                       QStringLiteral("     or (:OPERACAO = 'R' and m.SITUACAO_MDFE <> 'P'))")});
    q->ParamByName(QStringLiteral("OPERACAO"))->SetAsString(operacao);
    q->Open();
    if (!q->IsEmpty()) {
        if (operacao == QLatin1String("E"))
            avisar(QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso "
                                  "tenha MDFe em Processamento."));
        else
            avisar(QStringLiteral("Atenção! Somente é permitido resolver MDFe em Processamento!\rUtilize o botão enviar "
                                  "caso tenha MDFe em Digitação."));
        return false;
    }
    if (operacao == QLatin1String("E") && formaEmissaoMDFe().codigo == 2 && motivoContingencia().trimmed().isEmpty()) {
        avisar(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
        return false;
    }
    return resultado;
}

void TF_eDoc_Nativo::enviarMDFeSelecionados(TQuery* selecao)
{
    if (selecao->Active() && !selecao->IsEmpty()) {
        selecao->First();
        auto notas = consultaBase({
            QStringLiteral("select m.NUMERO_MDFE"),
            QStringLiteral("  from KEVRA_FIS.MDFE m"),
            QStringLiteral("  join KEVRA_MAT.NOTA_SAIDA ns on ns.SEQUENCIAL_ROMANEIO = m.SEQUENCIAL_ROMANEIO"),
            QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL nf on nf.ID_NOTA_FISCAL = ns.ID_NOTA_FISCAL"),
            QStringLiteral(" where m.ID_MDFE = :ID_MDFE"),
            QStringLiteral("   and m.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
            QStringLiteral("   and nf.SITUACAO not in ('A', 'T', 'C')"),
            QStringLiteral("   and not (nf.SITUACAO = 'D' and nf.FORMA_EMISSAO = 2)"),
        });
        notas->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(selecao->FieldByName(QStringLiteral("ID_MDFE"))->Value());
        notas->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))
            ->SetValue(selecao->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value());
        notas->Open();
        if (!notas->IsEmpty()) {
            avisar(QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento ") + texto(notas.get(), "NUMERO_MDFE") +
                   QStringLiteral("\rPossui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência."));
            Abort();
        }
    }
    if (!validarSelecaoMDFe(QStringLiteral("E")))
        return;
    try {
        RichProgresso->Clear();
        TRetornoManager retorno;
        enviarLoteMDFe(selecao, retorno);
        exibirLog(QString(), clBlack);
        remarcarSelecaoMDFe(selecao);
    } catch (const EAbort&) {
        remarcarSelecaoMDFe(selecao);
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoMDFe(selecao);
        exibirLog(e.Message, clRed);
    }
}

void TF_eDoc_Nativo::enviarLoteMDFe(TQuery* selecao, TRetornoManager& retorno)
{
    exibirLog(QStringLiteral("Montando lote de envio MDFe..."), clBlack);
    const double lote = proximoLoteMDFe();
    const TFormaEmissao forma = formaEmissaoMDFe();

    // The ticked manifests in the order the user sees them.
    QList<QVariant> numeros;
    for (int i = 0; i < cxGridDBTVMDFe->ViewRowCount(); ++i) {
        const TcxGridViewRow linha = cxGridDBTVMDFe->ViewRow(i);
        if (linha.IsData)
            numeros << cxGridDBTVMDFe->Value(linha.RecordIndex, cxGridDBTVMDFeNUMERO_MDFE);
    }
    try {
        for (const QVariant& numeroMDFe : numeros) {
            if (!selecao->Locate(QStringLiteral("NUMERO_MDFE"), numeroMDFe))
                continue;
            TMDFe mdfe;
            QStringList texto{QStringLiteral("Formato=tx2")};
            mdfe.id_mdfe = selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsInteger();
            setarFormaEmissaoMDFe(mdfe, forma.codigo, motivoContingencia());
            setarSituacaoMDFeProcessamento(mdfe.id_mdfe);
            montarTX2MDFe(mdfe, lote);
            const QString tx2 = textoTX2(texto) + textoTX2(mdfe.MDFe);

            exibirLog(QStringLiteral("MDFe ") + VarToStr(numeroMDFe) + QStringLiteral(" adicionado ao lote."), clBlack);
            exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
            QString xml = spdMDFe->ConverterTx2ParaXml(tx2);
            xml = spdMDFe->AssinarMDFe(xml);
            const QString resposta = spdMDFe->EnviarMDFeSincrono(xml);
            validaException(resposta);

            TRetornoManager bruto;
            LerRetornoAutorizacao(resposta, bruto);
            if (bruto.chaveAcesso.isEmpty())
                bruto.chaveAcesso = mdfe.chave_acesso;
            const QString arquivo =
                QDir(spdMDFe->DiretorioXmlDestinatario).filePath(mdfe.chave_acesso + QStringLiteral("-mdfe.xml"));
            if (QFile::exists(arquivo))
                gravarXMLMDFe(mdfe.id_mdfe, lerArquivo(arquivo));
            TRetornoManager documento = aplicarRetornoDocumento(mdfe.id_mdfe, bruto, forma.descricao);
            aplicarSituacaoMDFe(documento, false);
            exibirRetornoMDFe(documento);
            retorno = documento;
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(e.Message);
    }
    TQuery* autorizados = selecionarMDFe();
    verificaSelecaoReenviarEmailMDFe(autorizados, true);
    gerenciaReenvioEmailsMDFe(autorizados, true);
}

// ---------------------------------------------------------------------------------------
// Resolve and consult

void TF_eDoc_Nativo::resolverMDFeSelecionados(TQuery* selecao)
{
    RichProgresso->Clear();
    if (formaEmissaoMDFe().codigo != 1) {
        avisar(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return;
    }
    if (!validarSelecaoMDFe(QStringLiteral("R")))
        return;
    try {
        selecao->First();
        while (!selecao->Eof()) {
            TRetornoManager retorno;
            resolverMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsInteger(),
                         selecao->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString(), retorno);
            exibirLog(QString(), clBlack);
            selecao->Next();
        }
        remarcarSelecaoMDFe(selecao);
    } catch (const EAbort&) {
        remarcarSelecaoMDFe(selecao);
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoMDFe(selecao);
        exibirLog(e.Message, clRed);
    }
}

void TF_eDoc_Nativo::resolverMDFe(int id_mdfe, const QString& chave_acesso, TRetornoManager& retorno)
{
    try {
        exibirLog(QStringLiteral("Consultando MDFe ..."), clBlack);
        TRetornoManager documento = consultarMDFe(chave_acesso, id_mdfe);
        if (documento.situacao == QLatin1String("P") || documento.situacao.isEmpty()) {
            exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
            exibirLog(QStringLiteral("Resolvendo MDFe..."), clBlack);
            documento = aplicarRetornoDocumento(id_mdfe, documento, QString());
        }
        exibirLog(QStringLiteral("Processando retorno..."), clBlack);
        aplicarSituacaoMDFe(documento, true);
        exibirRetornoMDFe(documento);
        retorno = documento;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        exibirLog(e.Message, clRed);
    }
}

TRetornoManager TF_eDoc_Nativo::consultarMDFe(const QString& chave_acesso, double id_mdfe)
{
    const QString resposta = spdMDFe->ConsultarMDFe(chave_acesso);
    TRetornoManager bruto;
    try {
        LerRetornoEvento(resposta, bruto);
        if (bruto.chaveAcesso.isEmpty())
            bruto.chaveAcesso = chave_acesso;
    } catch (const Exception&) {
        if (resposta.contains(QStringLiteral("cStat"))) {
            QString valor;
            ExtrairValorTag(resposta, QStringLiteral("<cStat"), QStringLiteral("</cStat"), valor);
            // The raw return keeps the status code; the document form maps it to a letter.
            bruto.situacao = QString::number(StrToIntDef(valor.trimmed(), 0));
            ExtrairValorTag(resposta, QStringLiteral("<nProt"), QStringLiteral("</nProt"), bruto.protocolo);
            ExtrairValorTag(resposta, QStringLiteral("<chMDFe"), QStringLiteral("</chMDFe"), bruto.chaveAcesso);
            ExtrairValorTag(resposta, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"), bruto.descricaoSituacao);
            if (bruto.chaveAcesso.isEmpty())
                bruto.chaveAcesso = chave_acesso;
        }
    }
    TRetornoManager documento;
    montarRetornoDocumento(bruto, id_mdfe, documento);
    return documento;
}

// ---------------------------------------------------------------------------------------
// Closing

namespace {

QStringList sqlEncerramento()
{
    return {
        QStringLiteral("select m.ID_MDFE, m.DATA_ENCERRAMENTO, m.SITUACAO_MDFE, m.CHAVE_ACESSO, m.EMITENTE_CNPJ CNPJ,"),
        QStringLiteral("       TO_CHAR(SYSDATE, 'YYYY-MM-DD') || 'T' || TO_CHAR(SYSDATE, 'HH24:MI:SS') || SESSIONTIMEZONE DATA_HORA_EVENTO,"),
        QStringLiteral("       TO_CHAR(NVL(m.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE,"),
        QStringLiteral("       m.NUMERO_PROTOCOLO, m.EMITENTE_UF_CODIGO_IBGE, m.EMITENTE_MUNICIPIO_CODIGO, E.FUSO_HORARIO"),
        QStringLiteral("  from KEVRA_FIS.V_MDFE m"),
        QStringLiteral("  join KEVRA_FIS.EMPRESA EMP on EMP.CODIGO_EMPRESA = m.CODIGO_EMPRESA"),
        QStringLiteral("  join KEVRA_MAT.ESTADO E on E.UF = EMP.UF"),
        QStringLiteral(" where m.ID_MDFE = :ID_MDFE"),
    };
}

QStringList sqlCancelamento()
{
    return {
        QStringLiteral("select m.ID_MDFE, m.JUSTIFICATIVA_CANCELAMENTO, m.DATA_CANCELAMENTO, m.SITUACAO_MDFE, m.CHAVE_ACESSO,"),
        QStringLiteral("       m.EMITENTE_CNPJ CNPJ, NVL(m.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_MDFE,"),
        QStringLiteral("       TO_CHAR(SYSDATE, 'YYYY-MM-DD') || 'T' || TO_CHAR(SYSDATE, 'HH24:MI:SS') || SESSIONTIMEZONE DATA_HORA_EVENTO,"),
        QStringLiteral("       E.FUSO_HORARIO FUSO, m.NUMERO_PROTOCOLO PROTOCOLO"),
        QStringLiteral("  from KEVRA_FIS.V_MDFE m"),
        QStringLiteral("  left join KEVRA_FIS.EMPRESA EMP on EMP.CODIGO_EMPRESA = m.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_MAT.ESTADO E on E.UF = EMP.UF"),
        QStringLiteral(" where m.ID_MDFE = :ID_MDFE"),
    };
}

void iniciarTransacao(TDatabase* db)
{
    if (db && !db->InTransaction())
        db->StartTransaction();
}

void desfazer(TDatabase* db)
{
    if (db && db->InTransaction())
        db->Rollback();
}

void confirmarTransacao(TDatabase* db)
{
    if (db && db->InTransaction())
        db->Commit();
}

} // namespace

void TF_eDoc_Nativo::encerrarFacade()
{
    if (!paginaMDFeAtiva())
        return;
    if (!confirmar(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?")))
        return;
    BotoesDeVolta voltar{this};
    TQuery* selecao = nullptr;
    try {
        RichProgresso->Clear();
        habilitarBotoes(false, 0);
        selecao = selecionarMDFe();
        gerenciaEncerramentoMDFe(selecao);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoMDFe(selecao ? selecao : Q_MDFeSelecionado);
        exibirLog(QString(), clRed);
        exibirLog(e.Message, clRed);
    }
}

void TF_eDoc_Nativo::gerenciaEncerramentoMDFe(TQuery* selecao)
{
    selecao->First();
    while (!selecao->Eof()) {
        encerrarMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
        selecao->Next();
    }
    remarcarSelecaoMDFe(selecao);
}

void TF_eDoc_Nativo::encerrarMDFe(double id_mdfe)
{
    if (!Q_EncerramentoMDFe)
        Q_EncerramentoMDFe = consultaBase(this, QStringLiteral("Q_EncerramentoMDFe"), sqlEncerramento());
    TQuery* q = Q_EncerramentoMDFe;
    q->Close();
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
    q->Open();
    if (texto(q, "SITUACAO_MDFE") != QLatin1String("A")) {
        avisar(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    TDatabase* db = baseDados();
    try {
        exibirLog(QStringLiteral("Configurando Encerramento..."), clBlack);
        iniciarTransacao(db);
        exibirLog(QStringLiteral("Carregando dados Encerramento..."), clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
        const QString resposta = spdMDFe->EncerrarMDFe(
            texto(q, "CHAVE_ACESSO"), texto(q, "NUMERO_PROTOCOLO"), texto(q, "DATA_HORA_EVENTO"), QStringLiteral("1"),
            texto(q, "DATA_ENCERRAMENTO_MDFE"), texto(q, "EMITENTE_UF_CODIGO_IBGE"), texto(q, "EMITENTE_MUNICIPIO_CODIGO"),
            texto(q, "FUSO_HORARIO"), QString());
        validaException(resposta);
        exibirLog(QStringLiteral("Processando retorno..."), clBlack);
        confirmarTransacao(db);
        const TRetornoManager documento = consultarMDFe(texto(q, "CHAVE_ACESSO"), id_mdfe);
        setarSituacaoMDFeEncerrado(documento);
        exibirRetornoMDFe(documento);
    } catch (const EAbort&) {
        desfazer(db);
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em "
                                  "vermelho no campo \"Progresso\" !"),
                   mtError, mbOK);
        desfazer(db);
        throw Exception(e.Message);
    }
}

// ---------------------------------------------------------------------------------------
// Cancellation

void TF_eDoc_Nativo::cancelarMDFeFacade()
{
    BotoesDeVolta voltar{this};
    TQuery* selecao = selecionarMDFe();
    verificaSelecaoCancelamentoMDFe(selecao);
    if (!confirmar(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?")))
        return;
    try {
        Q_ParametrosVendas->Close();
        Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            ->SetValue(selecao->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
        Q_ParametrosVendas->Open();
        std::unique_ptr<TF_eDocNFeCancelamento> dialogo(
            new TF_eDocNFeCancelamento(Application, Q_NFeSelecionada, Q_ParametrosVendas, TabSheetRomaneio->Visible(),
                                       [this](TObject* s) { InformacoesDoCancelamento(s); }));
        dialogoCancelamentoMDFe = dialogo.get();
        struct Solta {
            TF_eDoc_Nativo* form;
            ~Solta() { form->dialogoCancelamentoMDFe = nullptr; }
        } solta{this};
        RichProgresso->Clear();
        limparDadosCancelamento();
        habilitarBotoes(false, 0);
        gerenciaCancelamentoMDFe(selecao);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        remarcarSelecaoMDFe(selecao);
        exibirLog(QString(), clRed);
        exibirLog(e.Message, clRed);
    }
}

void TF_eDoc_Nativo::verificaSelecaoCancelamentoMDFe(TQuery* selecao)
{
    QStringList recusadas;
    bool vazia = true;
    selecao->First();
    while (!selecao->Eof()) {
        vazia = false;
        if (texto(selecao, "SITUACAO_MDFE") != QLatin1String("A"))
            recusadas << texto(selecao, "NUMERO_MDFE");
        selecao->Next();
    }
    if (!recusadas.isEmpty())
        recusarMDFe(QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) ") + recusadas.join(QLatin1Char(',')) +
                    QStringLiteral(" pois somente é permitido o cancelamento de MDFe Autorizadas! "));
    if (vazia)
        recusarMDFe(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
}

void TF_eDoc_Nativo::gerenciaCancelamentoMDFe(TQuery* selecao)
{
    if (dialogoCancelamentoMDFe) {
        dialogoCancelamentoMDFe->MemoJustificativaCancelamento->Clear();
        dialogoCancelamentoMDFe->validaReimpressao(QStringLiteral("0"));
        dialogoCancelamentoMDFe->ShowModal();
    }
    if (!cancelamentoConfirmado())
        return;
    selecao->First();
    while (!selecao->Eof()) {
        cancelarMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
        selecao->Next();
    }
    remarcarSelecaoMDFe(selecao);
}

void TF_eDoc_Nativo::cancelarMDFe(double id_mdfe)
{
    if (!Q_CancelamentoMDFe)
        Q_CancelamentoMDFe = consultaBase(this, QStringLiteral("Q_CancelamentoMDFe"), sqlCancelamento());
    TQuery* q = Q_CancelamentoMDFe;
    q->Close();
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
    q->Open();
    if (texto(q, "SITUACAO_MDFE") != QLatin1String("A")) {
        avisar(QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    setarSituacaoMDFeProcessamento(id_mdfe);
    if (!cancelamentoConfirmado())
        return;
    const QString justificativa = justificativaCancelamento().trimmed();
    TDatabase* db = baseDados();
    try {
        exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
        iniciarTransacao(db);
        exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
        const QString resposta =
            spdMDFe->CancelarMDFe(texto(q, "CHAVE_ACESSO"), texto(q, "PROTOCOLO"), justificativa,
                                  texto(q, "DATA_HORA_EVENTO"), QStringLiteral("1"), texto(q, "FUSO"));
        TRetornoManager bruto;
        LerDetalheEvento(resposta, bruto);
        // The reader leaves an event's own status in the situation fields and a batch's in
        // the return fields; either is the authority's answer to this event.
        const QString codigo = bruto.codigoRetorno.isEmpty() ? bruto.situacao : bruto.codigoRetorno;
        const QString mensagem = bruto.descricaoRetorno.isEmpty() ? bruto.descricaoSituacao : bruto.descricaoRetorno;
        validaRetornoCancelamentoMDFe(bruto.protocoloCancelamento, codigo, mensagem, justificativa, id_mdfe,
                                      bruto.dataCancelamento);
        confirmarTransacao(db);
    } catch (const EAbort&) {
        desfazer(db);
        throw;
    } catch (const Exception& e) {
        desfazer(db);
        throw Exception(e.Message);
    }
}

QString TF_eDoc_Nativo::validaRetornoCancelamentoMDFe(const QString& p_numero_protocolo,
                                                      const QString& p_codigo_retorno_sefaz,
                                                      const QString& p_mensagem_cancelamento,
                                                      const QString& p_justificativa_cancelamento, double id_mdfe,
                                                      const QString& pDataCancelamento)
{
    if (p_codigo_retorno_sefaz.trimmed() != QLatin1String("135"))
        throw Exception(p_mensagem_cancelamento);
    auto q = consultaBase({
        QStringLiteral("update KEVRA_FIS.MDFE set NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO,"),
        QStringLiteral("       JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER),"),
        QStringLiteral("       DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_MDFE = 'C'"),
        QStringLiteral(" where ID_MDFE = :ID_MDFE"),
    });
    q->ParamByName(QStringLiteral("PROTOCOLO"))->SetAsString(p_numero_protocolo);
    q->ParamByName(QStringLiteral("JUSTIFICATIVA"))->SetAsString(p_justificativa_cancelamento);
    q->ParamByName(QStringLiteral("DATA_CANCELAMENTO"))->SetAsString(pDataCancelamento);
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
    q->ExecSQL();
    exibirLog(QString(), clGreen);
    exibirLog(p_mensagem_cancelamento, clGreen);
    return p_codigo_retorno_sefaz;
}

// ---------------------------------------------------------------------------------------
// E-mail

void TF_eDoc_Nativo::reenviarEmailMDFeFacade()
{
    BotoesDeVolta voltar{this};
    TQuery* selecao = selecionarMDFe();
    verificaSelecaoReenviarEmailMDFe(selecao, false);
    if (!confirmar(QStringLiteral("Deseja reenviar o email da MDFe?")))
        return;
    RichProgresso->Clear();
    habilitarBotoes(false, 0);
    gerenciaReenvioEmailsMDFe(selecao, false);
}

void TF_eDoc_Nativo::verificaSelecaoReenviarEmailMDFe(TQuery* selecao, bool pEnviandoAposAutorizacao)
{
    if (pEnviandoAposAutorizacao)
        return;
    int contagem = 0;
    QStringList recusadas;
    while (selecao->Active() && !selecao->Eof()) {
        ++contagem;
        if (texto(selecao, "SITUACAO_MDFE") != QLatin1String("A"))
            recusadas << texto(selecao, "NUMERO_MDFE");
        selecao->Next();
    }
    if (!recusadas.isEmpty())
        recusarMDFe(QStringLiteral("Para a(s) mdfe(s) ") + recusadas.join(QLatin1Char(',')) +
                    QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                                   "MDFes Autorizadas! "));
    if (contagem == 0)
        recusarMDFe(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
}

void TF_eDoc_Nativo::gerenciaReenvioEmailsMDFe(TQuery* selecao, bool pEnviandoAposAutorizacao)
{
    if (!selecao->Active())
        return;
    selecao->First();
    while (!selecao->Eof()) {
        if (!pEnviandoAposAutorizacao || texto(selecao, "SITUACAO_MDFE") == QLatin1String("A"))
            enviarEmailMDFe(texto(selecao, "CHAVE_ACESSO"), numero(selecao, "ID_MDFE"), !pEnviandoAposAutorizacao,
                            QStringList{texto(selecao, "ARQUIVO_MDFE")}, numero(selecao, "CODIGO_EMPRESA"),
                            texto(selecao, "NUMERO_MDFE"));
        selecao->Next();
    }
}

void TF_eDoc_Nativo::enviarEmailMDFe(const QString& chave_acesso, double id_mdfe, bool exibirLogEmail,
                                     const QStringList& xml, double codigo_empresa, const QString& numero_mdfe)
{
    try {
        const QString pasta = GetNomeDiretorioTemp();
        const QString pdf = pasta + chave_acesso + QStringLiteral(".pdf");
        const QString arquivoXml = pasta + chave_acesso + QStringLiteral(".xml");
        const QString conteudo = xml.join(QStringLiteral("\r\n"));
        gravarArquivo(arquivoXml, conteudo);
        spdMDFe->ExportarMDFe(conteudo, QString(), pdf, 1);
        if (exibirLogEmail) {
            exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
            exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
        }
        if (!Q_MDFeEmail)
            Q_MDFeEmail = consultaBase(this, QStringLiteral("Q_MDFeEmail"), {
                QStringLiteral("select distinct EE.EMAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP,"),
                QStringLiteral("       P.USUARIO_AUT_SMTP, P.SENHA_EMAIL"),
                QStringLiteral("  from KEVRA_VEN.ENTIDADE_EMAIL EE"),
                QStringLiteral("  join KEVRA_NFE.PARAMETROS P on P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                QStringLiteral(" where EE.TIPO = 'FA'"),
                QStringLiteral("   and EE.ID_ENTIDADE in ("),
                QStringLiteral("       select CT.DESTINATARIO_ID_ENTIDADE from KEVRA_FIS.MDFE_DOCUMENTO D"),
                QStringLiteral("         join KEVRA_FIS.CTE CT on CT.ID_CTE = D.ID_CTE where D.ID_MDFE = :ID_MDFE"),
                QStringLiteral("       union select NF.ID_ENTIDADE_DEST from KEVRA_FIS.MDFE_DOCUMENTO D"),
                QStringLiteral("         join KEVRA_NFE.NOTA_FISCAL NF on NF.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL where D.ID_MDFE = :ID_MDFE"),
                QStringLiteral("       union select D.DESTINATARIO_ID_ENTIDADE from KEVRA_FIS.MDFE_DOCUMENTO D"),
                QStringLiteral("        where D.ID_MDFE = :ID_MDFE and D.ID_CTE is null and D.ID_NOTA_FISCAL is null"),
                QStringLiteral("       union select M.EMITENTE_ID_ENTIDADE from KEVRA_FIS.MDFE M where M.ID_MDFE = :ID_MDFE)"),
                QStringLiteral(" order by EE.EMAIL"),
            });
        TQuery* q = Q_MDFeEmail;
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(codigo_empresa);
        q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
        q->Open();
        while (!q->Eof()) {
            if (exibirLogEmail)
                exibirLog(QStringLiteral("Enviando email..."), clBlack);
            TEmailSettings& m = spdMDFe->EmailSettings;
            m.ServidorSmtp = texto(q, "SERVIDOR_SMTP");
            m.Porta = q->FieldByName(QStringLiteral("PORTA_SMTP"))->AsInteger();
            m.EmailRemetente = texto(q, "EMAIL_REMETENTE");
            m.Usuario = texto(q, "USUARIO_AUT_SMTP");
            m.Senha = texto(q, "SENHA_EMAIL");
            m.EmailDestinatario = texto(q, "EMAIL");
            m.CC.clear();
            m.CCo.clear();
            m.Assunto = QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais");
            m.Mensagem = QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais");
            spdMDFe->EnviaEmailXMLMDFe(arquivoXml, pdf, texto(q, "EMAIL"));
            if (exibirLogEmail) {
                exibirLog(QStringLiteral("Recuperando retorno..."), clBlack);
                exibirLog(QStringLiteral("! MDFe: ") + numero_mdfe + QStringLiteral(" ! Destinatário :") + texto(q, "EMAIL"),
                          clGreen);
            }
            q->Next();
        }
    } catch (const EAbort&) {
        habilitarBotoes(true, 0);
    } catch (const Exception& e) {
        habilitarBotoes(true, 0);
        if (exibirLogEmail)
            exibirLog(e.Message, clRed);
    }
}

// ---------------------------------------------------------------------------------------
// XML export

void TF_eDoc_Nativo::exportarXmlMDFeFacade()
{
    BotoesDeVolta voltar{this};
    try {
        TQuery* selecao = selecionarMDFe();
        verificaSelecaoExportaXMLMDFe(selecao);
        if (!confirmar(QStringLiteral("Deseja realmente Exportar o XML?")))
            return;
        habilitarBotoes(false, 0);
        TsiBrowseForFolder pastaDialogo(this);
        pastaDialogo.Name = QStringLiteral("siSelecionaPasta");
        if (!pastaDialogo.Execute())
            return;
        const QString pasta = pastaDialogo.Directory;
        RichProgresso->Clear();
        selecao->First();
        while (!selecao->Eof()) {
            gravarXMLExportado(texto(selecao, "CHAVE_ACESSO"), pasta, texto(selecao, "ARQUIVO_MDFE"));
            selecao->Next();
        }
        exibirLog(QString(), clGreen);
        exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, clGreen);
    } catch (const Exception& e) {
        exibirLog(QString(), clRed);
        exibirLog(e.Message, clRed);
    }
}

void TF_eDoc_Nativo::verificaSelecaoExportaXMLMDFe(TQuery* selecao)
{
    QStringList recusadas;
    bool vazia = true;
    while (selecao->Active() && !selecao->Eof()) {
        vazia = false;
        const QString s = texto(selecao, "SITUACAO_MDFE");
        if (s != QLatin1String("A") && s != QLatin1String("C"))
            recusadas << texto(selecao, "NUMERO_MDFE");
        selecao->Next();
    }
    if (!recusadas.isEmpty())
        recusarMDFe(QStringLiteral("O(s) MDFe(s) ") + recusadas.join(QLatin1Char(',')) +
                    QStringLiteral(" selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
                                   "Autorizados ou Cancelados! "));
    if (vazia)
        recusarMDFe(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
}

void TF_eDoc_Nativo::gravarXMLExportado(const QString& chave_acesso, const QString& pasta, const QString& arquivo_mdfe)
{
    try {
        exibirLog(QStringLiteral("Recuperando XML"), clBlack);
        validaException(arquivo_mdfe);
        // The name is the manifest's key: only its digits may reach the file name.
        QString nome;
        for (QChar c : chave_acesso)
            if (c.isDigit())
                nome += c;
        if (nome.isEmpty())
            throw Exception(QStringLiteral("MDFe sem chave de acesso."));
        gravarArquivo(pasta + QStringLiteral("/") + nome + QStringLiteral(".xml"), arquivo_mdfe);
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Problemas ao exportar XML!\r") + e.Message, mtError, mbOK);
        habilitarBotoes(true, 0);
        throw Exception(QStringLiteral("Problemas ao exportar XML!\r") + e.Message);
    }
}

// ---------------------------------------------------------------------------------------
// Printing and preview

void TF_eDoc_Nativo::previewMDFe()
{
    habilitarBotoes(false, 0);
    BotoesDeVolta voltar{this};
    TQuery* selecao = selecionarMDFe();
    if (selecao->IsEmpty()) {
        avisar(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        Abort();
    }
    QStringList recusadas;
    QStringList impressos;
    selecao->First();
    while (!selecao->Eof()) {
        const QString s = texto(selecao, "SITUACAO_MDFE");
        if (s != QLatin1String("E") && s != QLatin1String("A") && s != QLatin1String("C") &&
            selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
            recusadas << texto(selecao, "NUMERO_MDFE");
            selecao->Next();
            continue;
        }
        const QString chave = texto(selecao, "CHAVE_ACESSO");
        const QString pdf = GetNomeDiretorioTemp() + chave + QStringLiteral(".pdf");
        QString xml = texto(selecao, "ARQUIVO_MDFE");
        const QString arquivo = QDir(spdMDFe->DiretorioXmlDestinatario).filePath(chave + QStringLiteral("-mdfe.xml"));
        if (xml.trimmed().isEmpty() && QFile::exists(arquivo)) {
            xml = lerArquivo(arquivo);
            gravarXMLMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsInteger(), xml);
        }
        spdMDFe->ExportarMDFe(xml, QString(), pdf, 1);
        impressos << pdf;
        selecao->Next();
    }
    const QString lista = recusadas.join(QStringLiteral(", "));
    if (impressos.isEmpty()) {
        avisar(QStringLiteral("Os Documentos ") + lista +
               QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"));
        return;
    }
    if (!recusadas.isEmpty())
        avisar(QStringLiteral("Os Documentos ") + lista +
               QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!") +
               QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"));
    const QString juntado =
        QStringLiteral("MDFe") + FormatDateTime(QStringLiteral("ddmmyyyyhhnnss"), Now()) + QStringLiteral(".pdf");
    AbreArquivo(JuntaPDFs(impressos, juntado));
}

void TF_eDoc_Nativo::imprimirMDFeFacade()
{
    BotoesDeVolta voltar{this};
    try {
        TQuery* selecao = selecionarMDFe();
        if (selecao->IsEmpty()) {
            avisar(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
            Abort();
        }
        habilitarBotoes(false, 0);
        QStringList recusadas;
        selecao->First();
        while (!selecao->Eof()) {
            const QString s = texto(selecao, "SITUACAO_MDFE");
            if (s != QLatin1String("E") && s != QLatin1String("A") && s != QLatin1String("C") &&
                selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1)
                recusadas << texto(selecao, "NUMERO_MDFE");
            else
                spdMDFe->ImprimirMDFe(texto(selecao, "ARQUIVO_MDFE"), QString(), FNomeImpressora);
            selecao->Next();
        }
        if (!recusadas.isEmpty())
            avisar(QStringLiteral("Os Documentos ") + recusadas.join(QStringLiteral(", ")) +
                   QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        exibirLog(e.Message, clRed);
    }
}

// ---------------------------------------------------------------------------------------
// Observations

void TF_eDoc_Nativo::btnObservacaoMDFeClick(TObject*)
{
    TQuery* selecao = selecionarMDFe();
    verificaSelecaoObservacaoMDFe(selecao);
    selecao->First();
    Q_Observacoes->Close();
    Q_Observacoes->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(selecao->FieldByName(QStringLiteral("ID_MDFE"))->Value());
    Q_Observacoes->Open();
    std::unique_ptr<TF_eDocObservacao> dialogo(new TF_eDocObservacao(this));
    F_eDocObservacao = dialogo.get();
    struct Solta {
        ~Solta() { F_eDocObservacao = nullptr; }
    } solta;
    dialogo->prc_set_situacaoDocumento(texto(selecao, "SITUACAO_MDFE"));
    dialogo->prc_set_tipoObservacao(QStringLiteral("mdf"));
    dialogo->prc_set_database(Q_Observacoes->DatabaseName);
    dialogo->prc_set_dsObservacoes(DS_Observacoes);
    dialogo->prc_set_telaEdoc(this);
    dialogo->ShowModal();
}

void TF_eDoc_Nativo::verificaSelecaoObservacaoMDFe(TQuery* selecao)
{
    if (!selecao->Active() || selecao->IsEmpty())
        recusarMDFe(QStringLiteral("Selecione um mdfe para prosseguir!"));
    selecao->First();
    while (!selecao->Eof()) {
        if (texto(selecao, "SITUACAO_MDFE") != QLatin1String("D"))
            recusarMDFe(QStringLiteral("Somente é permitido alterar observações de MDFe em digitaçao!"));
        selecao->Next();
    }
}

// ---------------------------------------------------------------------------------------
// Driver inclusion

void TF_eDoc_Nativo::btnInserirCondutorClick(TObject*)
{
    selecionarMDFe();
    incluirCondutorMDFe();
}

bool TF_eDoc_Nativo::pesquisarCondutor(QVariant& codigo)
{
    const QString funcao = VarToStr(BuscaConfiguracao(QStringLiteral("CODIGO_FUNCAO_MOTORISTA")));
    // The configured function is a number; anything else lists nobody.
    const int codigoFuncao = StrToIntDef(funcao.trimmed(), -1);
    const QString sql = QStringLiteral(
                            "select F.CODIGO_FUNCIONARIO \"Código\", E.CPF_CNPJ \"CPF\", E.NOME \"Nome\" "
                            "from KEVRA_RH.FUNCIONARIO F join KEVRA_VEN.ENTIDADE E on E.ID_ENTIDADE = F.ID_ENTIDADE "
                            "where F.CODIGO_FUNCAO in (%1) order by F.CODIGO_FUNCIONARIO")
                            .arg(codigoFuncao);
    std::unique_ptr<TF_PesquisaGlobal5> dialogo(TForm::Create<TF_PesquisaGlobal5>(this));
    codigo = dialogo->Open(sql, 1, 3, 1, pgWordSearch, QString());
    return !codigo.isNull() && !VarToStr(codigo).isEmpty();
}

void TF_eDoc_Nativo::gravarCondutorMDFe(TQuery* condutor, double id_mdfe)
{
    auto q = consultaBase({
        QStringLiteral("insert into KEVRA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, ORIGEM,"),
        QStringLiteral("       INCLUIDO_MDFE_CONDUTOR, SEQUENCIA_MDFE_EVENTO)"),
        QStringLiteral("values (KEVRA_FIS.SQ_MDFE_MOTORISTA.NEXTVAL, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF, 'E', 'S', 1)"),
    });
    q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsFloat(id_mdfe);
    q->ParamByName(QStringLiteral("ID_ENTIDADE"))->SetValue(condutor->FieldByName(QStringLiteral("ID_ENTIDADE"))->Value());
    q->ParamByName(QStringLiteral("NOME"))->SetAsString(texto(condutor, "NOME"));
    q->ParamByName(QStringLiteral("CPF"))->SetAsString(texto(condutor, "CPF_CNPJ"));
    q->ExecSQL();
    confirmarTransacao(baseDados());
}

void TF_eDoc_Nativo::incluirCondutorMDFe()
{
    QVariant codigo;
    if (!pesquisarCondutor(codigo))
        return;
    if (!Q_DadosCondutorMDFe)
        Q_DadosCondutorMDFe = consultaBase(this, QStringLiteral("Q_DadosCondutorMDFe"), {
            QStringLiteral("select F.ID_ENTIDADE, E.CPF_CNPJ, E.NOME"),
            QStringLiteral("  from KEVRA_RH.FUNCIONARIO F join KEVRA_VEN.ENTIDADE E on E.ID_ENTIDADE = F.ID_ENTIDADE"),
            QStringLiteral(" where F.CODIGO_FUNCIONARIO = :CODIGO"),
        });
    TQuery* condutor = Q_DadosCondutorMDFe;
    condutor->Close();
    condutor->ParamByName(QStringLiteral("CODIGO"))->SetValue(codigo);
    condutor->Open();
    exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."), clBlack);
    if (condutor->IsEmpty()) {
        exibirLog(QStringLiteral("Condutor ") + VarToStr(codigo) + QStringLiteral("não localizado..."), clRed);
        return;
    }

    // The document manager's address, login and reply delimiter; a missing setting is shown
    // there and nothing is posted.
    ServerURL.clear();
    configurarConexaoManager(QString());
    if (ServerURL.isEmpty())
        return;

    TQuery* selecao = selecionarMDFe();
    TDatabase* db = baseDados();
    selecao->First();
    while (!selecao->Eof()) {
        if (texto(selecao, "SITUACAO_MDFE") != QLatin1String("A")) {
            avisar(QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação "
                                  "\"Autorizada\"!"));
            RichProgresso->Clear();
            return;
        }
        try {
            exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."), clBlack);
            iniciarTransacao(db);
            if (!Q_EncerramentoMDFe)
                Q_EncerramentoMDFe = consultaBase(this, QStringLiteral("Q_EncerramentoMDFe"), sqlEncerramento());
            TQuery* evento = Q_EncerramentoMDFe;
            evento->Close();
            evento->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(selecao->FieldByName(QStringLiteral("ID_MDFE"))->Value());
            evento->Open();
            // Each value is form-encoded, so a name holding "&" or "=" cannot add or change a field.
            auto campo = [](const QString& nome, const QString& valor) {
                return nome + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(valor));
            };
            const QStringList campos{campo(QStringLiteral("ChaveNota"), texto(evento, "CHAVE_ACESSO")),
                                     campo(QStringLiteral("DHEvento"), texto(evento, "DATA_HORA_EVENTO")),
                                     campo(QStringLiteral("NumProtocolo"), texto(evento, "NUMERO_PROTOCOLO")),
                                     campo(QStringLiteral("SequenciaEvento"), QStringLiteral("1")),
                                     campo(QStringLiteral("Documento"), QStringLiteral("ICO")),
                                     campo(QStringLiteral("NomeCondutor"), texto(condutor, "NOME")),
                                     campo(QStringLiteral("CPFCondutor"), texto(condutor, "CPF_CNPJ"))};
            exibirLog(QStringLiteral("Carregando dados Condutor..."), clBlack);
            exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
            const QString resposta = IdHTTP1->Post(ServerURL + QStringLiteral("/ManagerAPIWeb/mdfe/inccond"), campos);
            validaException(resposta);
            gravarCondutorMDFe(condutor, selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
        } catch (const EAbort&) {
            desfazer(db);
            throw;
        } catch (const Exception& e) {
            desfazer(db);
            throw Exception(e.Message);
        }
        selecao->Next();
    }
}
