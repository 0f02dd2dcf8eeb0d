#include <gtest/gtest.h>

#include <functional>

#include <QRegularExpression>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "CentroNFeTeste.h"
#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "NfeAuthoritySimulator.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/dialogs/U_eDocContingenciaEPEC.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/TspdNFe.h"
#include "../../platform/fiscal/FiscalTestSupport.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

namespace {

// The demo host with its notes 101 and 102 in typing, a fresh authority over mutual TLS for
// each test and a centre whose NF-e component holds the company's certificate.
class PaginaNFe : public nfeteste::CentroNFe {
protected:
    void envia(const QString& ids) {
        TRetornoManager retorno;
        form->paginaNFe->enviarLoteNFe(notas(ids).get(), retorno);
    }
    // The component's configuration names an address where nothing answers for one service.
    void servicoForaDoAr(const QString& servico) {
        QFile f(configuracao());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString ini = QString::fromUtf8(f.readAll());
        f.close();
        ini.replace(QRegularExpression(servico + QStringLiteral("=[^\n]*")),
                    servico + QLatin1Char('=') + simulador->baseUrl() + QStringLiteral("/fora/do/ar"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini.toUtf8());
        f.close();
        configurarCentro();
    }
    // The notes to resolve, ticked as the page's selection the resolve checks.
    std::unique_ptr<TQuery> selecionadas(const QString& ids) {
        LimpaClausulaIn(1);
        for (const QString& id : ids.split(QLatin1Char(',')))
            InsereClausulaIn(1, id.trimmed().toInt());
        form->paginaNFe->Q_NFeSelecionada->Close();
        form->paginaNFe->Q_NFeSelecionada->Open();
        return notas(ids);
    }
    // Note 101, authorised and financed by the platform, cancelled by cancelar with the
    // dialog's answers given.
    void cancelarNotaFinanciada(const std::function<void()>& cancelar) {
        envia(QStringLiteral("101"));
        ASSERT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
        db.financiarNotaSupplierPay(101, 4701);
        form->respostasCancelamento().informar(QStringLiteral("Cancelamento por erro de digitacao do pedido"),
                                               QString(), 0, 0, 0, true);
        form->RichProgresso->Clear();
        cancelar();
        ASSERT_EQ(coluna("SITUACAO", 101).toString(), "C") << progresso().toStdString();
    }
    int pedidosPlataforma(const char* operacao) {
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.SUPPLIER_PAY_LOG WHERE OPERACAO = '%1' AND "
                                   "ID_NOTA_FISCAL = 101")
                        .arg(QLatin1String(operacao)))
            .toInt();
    }
};

}  // namespace

TEST_F(PaginaNFe, TwoNotesAsALotAreAuthorisedWithProtocolReceiptAndXml) {
    simulador->setProcessingRounds(1);
    envia(QStringLiteral("101, 102"));
    for (int id : {101, 102}) {
        ASSERT_EQ(coluna("SITUACAO", id).toString(), "A") << progresso().toStdString();
        EXPECT_EQ(coluna("NUMERO_PROTOCOLO", id).toString().size(), 15);
        EXPECT_FALSE(coluna("NUMERO_RECIBO", id).toString().isEmpty());
        EXPECT_FALSE(coluna("DATA_AUTORIZACAO", id).isNull());
        EXPECT_TRUE(coluna("ARQUIVO_NFE", id).toString().contains("<nfeProc")) << id;
        EXPECT_TRUE(coluna("ARQUIVO_TX2", id).toString().startsWith("INCLUIR\r\n"));
    }
    // One receipt query answered "in processing", the next one with the protocols.
    EXPECT_EQ(simulador->receiptQueries(), 2);
    EXPECT_TRUE(progresso().contains("NFe 7101 adicionado ao lote."));
}

TEST_F(PaginaNFe, OneNoteGoesSynchronouslyOnceTheTechnicalNoteIsInForce) {
    db.exec(
        "INSERT INTO KEVRA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO_NOTA, VERSAO, MODELO_DOCUMENTO, AMBIENTE, "
        "DATA_VIGENCIA) VALUES ('2025.001', 1.01, '55', 'H', TO_DATE('01/03/2025', 'DD/MM/YYYY'))");
    envia(QStringLiteral("102"));
    EXPECT_EQ(coluna("SITUACAO", 102).toString(), "A") << progresso().toStdString();
    EXPECT_EQ(simulador->receiptQueries(), 0);
    // The reply's receipt is stored in this mode too: its protocol stands for it.
    EXPECT_EQ(coluna("NUMERO_RECIBO", 102).toString(), coluna("NUMERO_PROTOCOLO", 102).toString());
    EXPECT_EQ(coluna("NUMERO_RECIBO", 102).toString().size(), 15);
}

TEST_F(PaginaNFe, ALotRejectedWithoutReceiptLogsItsReasonAndAsksNothingMore) {
    db.exec("UPDATE KEVRA_NFE.ITEM_NOTA SET NCM = 'ABC' WHERE ID_NOTA_FISCAL = 101");
    envia(QStringLiteral("101, 102"));
    EXPECT_TRUE(progresso().contains("225 - Rejeição: Falha no Schema XML")) << progresso().toStdString();
    EXPECT_EQ(simulador->receiptQueries(), 0);
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "P");
    EXPECT_TRUE(coluna("NUMERO_RECIBO", 101).isNull());
}

TEST_F(PaginaNFe, CancellationRecordsTheEventAndARefusedEventRollsBack) {
    envia(QStringLiteral("101"));
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
    // Unconfirmed, the dialog changes nothing: the note stays authorised, its books untouched.
    form->respostasCancelamento().informar(QStringLiteral("Cancelamento por erro de digitacao do pedido"), QString(), 0,
                                           0, 0, false);
    form->paginaNFe->cancelarNFe(101);
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "A");
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 101).toInt(), 0);
    form->respostasCancelamento().informar(QStringLiteral("Cancelamento por erro de digitacao do pedido"), QString(), 0,
                                           0, 0, true);

    // A protocol the authority does not know: the event is refused and the books cancellation undone.
    const QString protocolo = coluna("NUMERO_PROTOCOLO", 101).toString();
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = '141000000000000' WHERE ID_NOTA_FISCAL = 101");
    form->paginaNFe->cancelarNFe(101);
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "P");
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 101).toInt(), 0);
    EXPECT_TRUE(progresso().contains("Rejeição: Protocolo de Autorização de Uso difere do cadastrado"))
        << progresso().toStdString();

    db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = '%1' WHERE "
                           "ID_NOTA_FISCAL = 101")
                .arg(protocolo));
    form->RichProgresso->Clear();
    form->paginaNFe->cancelarNFe(101);
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "C") << progresso().toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_CANCELAMENTO", 101).toString().size(), 15);
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 101).toInt(), 1);
    // The result is the note's state as the authority now gives it, after an empty green line.
    const QStringList linhas = form->RichProgresso->Lines();
    ASSERT_GE(linhas.size(), 2);
    EXPECT_EQ(linhas.last(), "Cancelamento de NF-e homologado") << progresso().toStdString();
    EXPECT_TRUE(linhas.at(linhas.size() - 2).isEmpty());
    EXPECT_EQ(form->RichProgresso->LineColor(int(linhas.size()) - 1), clGreen);
    EXPECT_TRUE(coluna("XML_CANCELAMENTO", 101).toString().contains("<procEventoNFe"));
    const QString chave = coluna("CHAVE_ACESSO", 101).toString();
    EXPECT_TRUE(QFile::exists(QDir(form->spdNFe->DiretorioXmlDestinatario).filePath(chave + "-caneve.xml")));
}

// A note the financing platform financed is cancelled there by its cancellation, once, before
// the green result line.
TEST_F(PaginaNFe, TheCancellationOfAFinancedNoteIsRequestedFromThePlatformBeforeItsResultLine) {
    cancelarNotaFinanciada([&] { form->paginaNFe->cancelarNFe(101); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_VEN.SUPPLIER_PAY_LOG WHERE OPERACAO = 'CANCELARFATURAMENTO' "
                        "AND ID_NOTA_FISCAL = 101")
                  .toInt(),
              1);
    const QStringList linhas = form->RichProgresso->Lines();
    const qsizetype pedido = linhas.indexOf(QStringLiteral("Supplier Pay - Cancelamento Ok"));
    ASSERT_GE(pedido, 0) << progresso().toStdString();
    EXPECT_EQ(linhas.last(), "Cancelamento de NF-e homologado");
    EXPECT_LT(pedido, linhas.size() - 2);
}

// The cancellation button's walk over the selection asks the platform once for a financed note
// the authority cancelled: the note's cancellation asks it, the walk does not ask again.
TEST_F(PaginaNFe, TheCancellationWalkAsksThePlatformOnceForAFinancedNote) {
    cancelarNotaFinanciada([&] {
        selecionadas(QStringLiteral("101"));
        form->paginaNFe->gerenciaCancelamento(form->paginaNFe->Q_NFeSelecionada);
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(pedidosPlataforma("CANCELARFATURAMENTO"), 1);
    EXPECT_EQ(form->RichProgresso->Lines().count(QStringLiteral("Supplier Pay - Solicitando Cancelamento ...")), 1)
        << progresso().toStdString();
}

// On a workstation whose clock is UTC, the cancellation event carries that clock's time and
// offset: the instant it was asked, never after the authority registered it.
TEST_F(PaginaNFe, TheCancellationEventCarriesTheOffsetOfTheWorkstationsClock) {
    const fiscaltest::WorkstationZone utc("UTC0");
    envia(QStringLiteral("101"));
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
    form->respostasCancelamento().informar(QStringLiteral("Cancelamento por erro de digitacao do pedido"), QString(), 0,
                                           0, 0, true);
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
    form->paginaNFe->cancelarNFe(101);
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "C") << progresso().toStdString();
    const QString xml = coluna("XML_CANCELAMENTO", 101).toString();
    const auto valor = [&xml](const char* tag) {
        const QRegularExpression re(QStringLiteral("<%1>([^<]+)</%1>").arg(QLatin1String(tag)));
        return re.match(xml).captured(1);
    };
    const QString evento = valor("dhEvento");
    EXPECT_TRUE(evento.endsWith(QStringLiteral("+00:00"))) << xml.toStdString();
    const QDateTime pedido = QDateTime::fromString(evento, Qt::ISODate);
    const QDateTime registro = QDateTime::fromString(valor("dhRegEvento"), Qt::ISODate);
    ASSERT_TRUE(pedido.isValid() && registro.isValid()) << xml.toStdString();
    EXPECT_GE(pedido.toUTC(), antes);
    EXPECT_LE(pedido.toUTC(), registro.toUTC().addSecs(1));
}

// The authority answers in its state's time (PR, -03:00); on a workstation whose clock is UTC
// the authorisation is stored in the workstation's time, after the emission, not three hours
// before it.
TEST_F(PaginaNFe, TheStoredAuthorisationIsNotEarlierThanTheEmissionOnAWorkstationInUtc) {
    const fiscaltest::WorkstationZone utc("UTC0");
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET DATA_EMISSAO = SYSDATE WHERE ID_NOTA_FISCAL = 101");
    envia(QStringLiteral("101"));
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
    EXPECT_TRUE(coluna("ARQUIVO_NFE", 101).toString().contains("-03:00</dhRecbto>"));
    const QString datas = db.scalar(
                                "SELECT TO_CHAR(DATA_EMISSAO, 'HH24:MI:SS') || ' / ' || "
                                "TO_CHAR(DATA_AUTORIZACAO, 'HH24:MI:SS') FROM KEVRA_NFE.NOTA_FISCAL "
                                "WHERE ID_NOTA_FISCAL = 101")
                              .toString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101 AND "
                        "DATA_AUTORIZACAO >= DATA_EMISSAO AND DATA_AUTORIZACAO <= SYSDATE")
                  .toInt(),
              1)
        << "emission / authorisation: " << datas.toStdString();
}

// The EPEC event, like the cancellation, carries the workstation's clock and offset.
TEST_F(PaginaNFe, TheEpecEventCarriesTheOffsetOfTheWorkstationsClock) {
    const fiscaltest::WorkstationZone utc("UTC0");
    form->carregarModosNFe();
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente mudar o Modo de Transmissão?", mrYes);
        script.expectMessage(
            QStringLiteral("Modo de Emissão alterado com sucesso para Contingência EPEC\rInforme o Motivo da "
                           "Contingência."));
        form->caixaModo.comboModo->setItemIndex(form->caixaModo.comboModo->Items().indexOf(QStringLiteral("EPEC")));
        form->comboModoCloseUp(nullptr);
        ASSERT_TRUE(script.satisfied());
    }
    form->caixaModo.ComboBoxMotivoContingencia->setText(QStringLiteral("SEFAZ FORA DO AR NO MOMENTO DA EMISSAO"));
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
    envia(QStringLiteral("102"));
    const QDateTime depois = QDateTime::currentDateTimeUtc().addSecs(1);
    const QString evento = simulador->eventTime(coluna("CHAVE_ACESSO", 102).toString(), QStringLiteral("110140"));
    ASSERT_FALSE(evento.isEmpty()) << progresso().toStdString();
    EXPECT_TRUE(evento.endsWith(QStringLiteral("+00:00"))) << evento.toStdString();
    const QDateTime pedido = QDateTime::fromString(evento, Qt::ISODate);
    ASSERT_TRUE(pedido.isValid()) << evento.toStdString();
    EXPECT_GE(pedido.toUTC(), antes);
    EXPECT_LE(pedido.toUTC(), depois);
}

TEST_F(PaginaNFe, ResolveAnswersFromTheReceiptAndKeepsANoteStillInProcessing) {
    simulador->setProcessingRounds(10);
    form->FNumeroTentativas = 0;
    envia(QStringLiteral("101, 102"));
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "P");
    // Still in processing at the authority: kept "P", and said so.
    form->paginaNFe->resolverNFeFacade(selecionadas(QStringLiteral("102, 101")).get());
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "P");
    EXPECT_TRUE(progresso().contains("ainda em processamento")) << progresso().toStdString();

    // Once the authority is done with the lot, the receipt brings both protocols at once.
    simulador->finishLots();
    {
        screen::ScreenScript script;
        script.expectConfirmation(QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste mesmo "
                                                 "Lote/Recibo?"),
                                  mrYes);
        form->paginaNFe->resolverNFeFacade(selecionadas(QStringLiteral("101, 102")).get());
    }
    for (int id : {101, 102}) {
        EXPECT_EQ(coluna("SITUACAO", id).toString(), "A") << progresso().toStdString();
        EXPECT_TRUE(coluna("ARQUIVO_NFE", id).toString().contains("<nfeProc"));
    }
}

TEST_F(PaginaNFe, AComponentWithOnlyThePollingKeysFailsNamingWhatIsMissing) {
    const QString ini = xml->filePath(QStringLiteral("so-polling.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write("[NFe]\nIntervaloConsulta=5000\nNumeroTentativas=2\n");
    f.close();
    form->spdNFe->LoadConfig(ini);
    try {
        envia(QStringLiteral("101"));
        FAIL() << "an unconfigured component sent";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains("Servidores_")) << e.Message.toStdString();
    }
    // Through the page's "Envia" the failure stays on the page: the note is ticked again and the
    // reason is written in red after an empty red line.
    form->Free();
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 101");
    novoCentro();
    screen::ScreenScript script;
    script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
        f->spdNFe->LoadConfig(ini);
        EXPECT_NO_THROW(f->btnEnvia->Click());
        const QStringList linhas = f->RichProgresso->Lines();
        ASSERT_GE(linhas.size(), 2);
        EXPECT_TRUE(linhas.last().contains("Servidores_")) << linhas.join('\n').toStdString();
        EXPECT_EQ(linhas.at(linhas.size() - 2), QString());
        EXPECT_EQ(f->paginaNFe->Q_NFe->FieldByName("SEL")->AsInteger(), 1);
        f->Close();
    });
    form->gerenciarNFe(101);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(PaginaNFe, TheEpecDialogTransmitsTheCompanysContingencyNotes) {
    for (int id : {103, 104})
        simulador->registerEpec(coluna("CHAVE_ACESSO", id).toString());
    db.exec(
        "UPDATE KEVRA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 5"
        " WHERE CODIGO_EMPRESA = 2");
    form->Q_Parametros->Close();
    form->Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsInteger(2);
    form->Q_Parametros->Open();
    form->spdNFe->UF = QStringLiteral("SC");  // company 2's state: its authoriser
    screen::ScreenScript script;
    script.expectModal<TF_eDocContingenciaEPEC>([this](TF_eDocContingenciaEPEC* d) {
        // The centre's company only, both ticked.
        EXPECT_EQ(d->Q_Nota->RecordCount(), 2);
        EXPECT_EQ(d->lblErrosQTD->Caption(), "2") << "both wait in processing";
        d->B_GravaClick(nullptr);
        EXPECT_EQ(d->lblTransmQTD->Caption(), "2 / 2");
        // The centre's lines, each in its own colour: each note's authorisation in green, none
        // of its lines in red.
        const QStringList linhas = d->RichProgresso->Lines();
        for (const QString& numero : {QStringLiteral("7103"), QStringLiteral("7104")}) {
            QList<TColor> cores;
            for (int i = 0; i < linhas.size(); ++i)
                if (linhas.at(i).contains(numero))
                    cores << d->RichProgresso->LineColor(i);
            EXPECT_TRUE(cores.contains(clGreen)) << numero.toStdString() << "\n" << linhas.join('\n').toStdString();
            EXPECT_FALSE(cores.contains(clRed)) << numero.toStdString();
        }
        EXPECT_EQ(linhas.last(), "Processo Concluído");
        EXPECT_TRUE(d->RichProgresso->Focused());
        d->b_localizaClick(nullptr);
        EXPECT_EQ(d->Q_Nota->RecordCount(), 2);  // kept in sight with their new situation
        EXPECT_EQ(d->lblAutorizadosQTD->Caption(), "2");
        EXPECT_EQ(d->lblErrosQTD->Caption(), "0");
        d->Close();
    });
    form->avisoContingencia->TrataIndicadoresContingencia(form->paginaNFe->formaEmissaoNFe());
    EXPECT_EQ(form->avisoContingencia->lblTextoDocumentosPendentes->Caption(),
              "Documentos em Contingência não Autorizados: 2 (Transmitir)");
    EXPECT_TRUE(form->avisoContingencia->pnlAlerta->isVisibleTo(form));
    form->btnContingenciaClick(nullptr);
    EXPECT_TRUE(script.satisfied());
    for (int id : {103, 104}) {
        EXPECT_EQ(coluna("SITUACAO", id).toString(), "A") << progresso().toStdString();
        EXPECT_TRUE(coluna("ARQUIVO_NFE", id).toString().contains("<nfeProc"));
    }
    // The banner is the monitor's: it keeps its count until the next tick, which hides it.
    EXPECT_TRUE(form->avisoContingencia->pnlAlerta->isVisibleTo(form));
    form->TimerStandByTimer(nullptr);
    EXPECT_EQ(form->avisoContingencia->lblTextoDocumentosPendentes->Caption(),
              "Documentos em Contingência não Autorizados: 0 (Transmitir)");
    EXPECT_FALSE(form->avisoContingencia->pnlAlerta->isVisibleTo(form));
}

// The mode chosen on the NF-e page is the component's; a note still in the normal form is sent
// in that mode with the reason typed, its key following the form.
TEST_F(PaginaNFe, TheChosenModeSendsTheNextNoteInItsContingencyForm) {
    form->carregarModosNFe();
    const struct {
        const char* modo;
        TspdNFe::TModoOperacao esperado;
        const char* mensagem;
    } modos[] = {
        {"SVC-RS", TspdNFe::moSVCRS,
         "Modo de Emissão alterado com sucesso para Contingência SVC-RS\rInforme o Motivo da Contingência."},
        {"Normal", TspdNFe::moNormal, "Modo de Emissão alterado com sucesso para Normal"},
        {"EPEC", TspdNFe::moEPEC,
         "Modo de Emissão alterado com sucesso para Contingência EPEC\rInforme o Motivo da Contingência."},
    };
    for (const auto& m : modos) {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente mudar o Modo de Transmissão?", mrYes);
        script.expectMessage(QString::fromUtf8(m.mensagem));
        form->caixaModo.comboModo->setItemIndex(form->caixaModo.comboModo->Items().indexOf(QString::fromUtf8(m.modo)));
        form->comboModoCloseUp(nullptr);
        EXPECT_TRUE(script.satisfied()) << m.modo;
        EXPECT_EQ(form->spdNFe->ModoOperacao, m.esperado) << m.modo;
        EXPECT_EQ(form->caixaModo.GroupBoxMotivoContingencia->isVisibleTo(form), m.esperado != TspdNFe::moNormal)
            << m.modo;
    }

    // In EPEC the note is registered with the authority first and stays in processing.
    form->caixaModo.ComboBoxMotivoContingencia->setText(QStringLiteral("SEFAZ FORA DO AR NO MOMENTO DA EMISSAO"));
    const QString antes = coluna("CHAVE_ACESSO", 102).toString();
    envia(QStringLiteral("102"));
    const QString chave = coluna("CHAVE_ACESSO", 102).toString();
    EXPECT_EQ(coluna("FORMA_EMISSAO", 102).toInt(), 4) << progresso().toStdString();
    EXPECT_EQ(coluna("MOTIVO_CONTINGENCIA", 102).toString(), "SEFAZ FORA DO AR NO MOMENTO DA EMISSAO");
    EXPECT_EQ(chave.left(34), antes.left(34));
    EXPECT_EQ(chave.mid(34, 1), "4");
    EXPECT_TRUE(fiscal::AccessKey::isValid(chave)) << chave.toStdString();
    EXPECT_EQ(coluna("SITUACAO", 102).toString(), "P");
    // The event's line names the note and is green; sent again, the refused event is red with
    // its code.
    const auto linha = [this](const QString& texto) -> TColor {
        const QStringList linhas = form->RichProgresso->Lines();
        for (int i = 0; i < linhas.size(); ++i)
            if (linhas[i] == texto)
                return form->RichProgresso->LineColor(i);
        ADD_FAILURE() << "no line " << texto.toStdString() << " in\n" << progresso().toStdString();
        return clNone;
    };
    const QString numero = coluna("NUMERO_DOCUMENTO", 102).toString();
    EXPECT_EQ(linha("EPEC: " + numero + " : Evento registrado, mas não vinculado a NF-e"), clGreen);
    form->RichProgresso->Clear();
    envia(QStringLiteral("102"));
    EXPECT_EQ(linha("EPEC: " + numero + " : Código 573  Rejeição: Duplicidade de Evento"), clRed);
    EXPECT_EQ(form->RichProgresso->Lines().last(), "Finalizada transmissao EPEC");
}

TEST_F(PaginaNFe, ResolveOutsideTheNormalModeIsRefusedBeforeAnyNoteOrFollowUp) {
    simulador->setProcessingRounds(10);
    form->FNumeroTentativas = 0;
    envia(QStringLiteral("101"));
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "P");
    simulador->finishLots();
    form->carregarModosNFe();
    form->caixaModo.comboModo->setItemIndex(form->caixaModo.comboModo->Items().indexOf(QStringLiteral("EPEC")));
    {
        screen::ScreenScript script;
        script.expectMessage("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
        form->paginaNFe->resolverNFeFacade(notas(QStringLiteral("101")).get());
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "P");
    // Nothing after the refusal: neither the consultation nor the follow-ups wrote a line.
    EXPECT_TRUE(progresso().trimmed().isEmpty()) << progresso().toStdString();
    // In Normal mode the same note is resolved.
    form->caixaModo.comboModo->setItemIndex(0);
    EXPECT_TRUE(form->paginaNFe->resolverNFeFacade(selecionadas(QStringLiteral("101")).get()));
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
}

// The resolve facade is the whole resolve: the note it authorised is invoiced at the platform
// and its slips asked for, once, and the note is ticked again.
TEST_F(PaginaNFe, TheResolveFacadeRunsTheFollowUpsOfTheNotesItSettled) {
    simulador->setProcessingRounds(10);
    form->FNumeroTentativas = 0;
    envia(QStringLiteral("101"));
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "P");
    simulador->finishLots();
    db.financiarNotaSupplierPay(101, 4701);
    EXPECT_TRUE(form->paginaNFe->resolverNFeFacade(selecionadas(QStringLiteral("101")).get()));
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
    EXPECT_EQ(pedidosPlataforma("ENVIARFATURAMENTO"), 1) << progresso().toStdString();
    EXPECT_EQ(pedidosPlataforma("SOLICITARBOLETOS"), 1);
    EXPECT_TRUE(progresso().contains(QStringLiteral("Supplier Pay - Faturamento OK"))) << progresso().toStdString();
}

namespace {

// A centre that records the notes it is asked to e-mail instead of mailing them: it makes no
// attachments and finds no address.
class CentroQueAnotaEmails : public TF_eDoc_Nativo {
public:
    using TF_eDoc_Nativo::TF_eDoc_Nativo;
    void prepararEmailNFe(TEmailDocumento& email) override {
        enviados << email.numero + (email.exibirLogEmail ? QStringLiteral(" com linhas") : QString());
    }
    TQuery* enderecosEmailNFe(double, double) override {
        semEnderecos = NovaConsulta({QStringLiteral("select 'x' EMAIL from DUAL where 1 = 0")});
        semEnderecos->Open();
        return semEnderecos.get();
    }
    QStringList enviados;
    std::unique_ptr<TQuery> semEnderecos;
};

}  // namespace

TEST_F(PaginaNFe, OnlyTheNotesTheAuthorityAuthorisedAreEmailedAfterTheSend) {
    auto* centro = novoCentroDe<CentroQueAnotaEmails>();
    // Still in processing at the authority: nothing is mailed.
    simulador->setProcessingRounds(10);
    centro->FNumeroTentativas = 0;
    envia(QStringLiteral("101"));
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "P");
    EXPECT_TRUE(centro->enviados.isEmpty());
    // Authorised: its e-mail goes, without the resend's progress lines.
    simulador->setProcessingRounds(0);
    envia(QStringLiteral("102"));
    ASSERT_EQ(coluna("SITUACAO", 102).toString(), "A") << progresso().toStdString();
    EXPECT_EQ(centro->enviados, QStringList{coluna("NUMERO_DOCUMENTO", 102).toString()});
}

// The form is written through the server's package, the normal one too, and a note put back in
// typing goes back to it the same way: the server keys the note for the form it declares and
// drops a reason no longer in force.
TEST_F(PaginaNFe, TheEmissionFormIsWrittenThroughTheServerOnSendAndOnTheReturnToTyping) {
    // A normal note still carrying the reason of an earlier contingency attempt.
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET MOTIVO_CONTINGENCIA = 'Falha de comunicacao com a SEFAZ' WHERE "
        "ID_NOTA_FISCAL = 101");
    envia(QStringLiteral("101"));
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
    EXPECT_TRUE(coluna("MOTIVO_CONTINGENCIA", 101).isNull());

    // An EPEC note, keyed for it, that the authority sends back to typing.
    const QString chave = coluna("CHAVE_ACESSO", 101).toString();
    ASSERT_EQ(chave.size(), 44);
    db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 4, CHAVE_ACESSO = '%1', "
                           "MOTIVO_CONTINGENCIA = 'Falha de comunicacao com a SEFAZ' WHERE ID_NOTA_FISCAL = 101")
                .arg(chave.left(34) + QLatin1Char('4') + chave.mid(35)));
    TRetornoManager digitacao;
    digitacao.situacao = QStringLiteral("D");
    digitacao.id_documento = 101;
    form->paginaNFe->gravarRetornoNFe(digitacao, false);
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "D");
    EXPECT_EQ(coluna("FORMA_EMISSAO", 101).toInt(), 1);
    EXPECT_EQ(coluna("CHAVE_ACESSO", 101).toString().mid(34, 1), "1");
    EXPECT_TRUE(coluna("MOTIVO_CONTINGENCIA", 101).isNull());
}

// An unconfirmed dialog changes nothing: the note stays authorised and no event is asked for.
// A note the authority shows cancelled is booked with its own justification.
TEST_F(PaginaNFe, AnUnconfirmedCancellationLeavesTheNoteAndAResolvedOneKeepsItsJustification) {
    envia(QStringLiteral("101"));
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "A") << progresso().toStdString();
    form->respostasCancelamento().informar(QStringLiteral("Cancelamento por erro de digitacao do pedido"), QString(), 0,
                                           0, 0, false);
    form->RichProgresso->Clear();
    form->paginaNFe->cancelarNFe(101);
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "A");
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 101).toInt(), 0);
    EXPECT_FALSE(progresso().contains("Recebendo Retorno...")) << progresso().toStdString();

    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = 'Pedido desfeito pelo cliente na "
        "loja' WHERE ID_NOTA_FISCAL = 101");
    form->respostasCancelamento().informar(QString(), QString(), 0, 0, 0, false);
    TRetornoManager cancelada;
    cancelada.situacao = QStringLiteral("C");
    cancelada.id_documento = 101;
    cancelada.protocoloCancelamento = QStringLiteral("141000000000777");
    cancelada.dataCancelamento = QStringLiteral("02/03/2026 10:15:00");
    form->paginaNFe->gravarRetornoNFe(cancelada, true);
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "C");
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 101).toInt(), 1);
    EXPECT_EQ(coluna("JUSTIFICATIVA_CANCELAMENTO", 101).toString(), "Pedido desfeito pelo cliente na loja");
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_CANCELAMENTO", 101).toString(), "141000000000777");
}

// The authority accepted the event but the consultation after it cannot be made: the
// cancellation is recorded from the event's own reply, its registration time in the row's form,
// whether the reply's infEvento is bare or carries the Id its schema allows.
TEST_F(PaginaNFe, ACancellationWhoseConsultationFailsIsRecordedFromTheEventReply) {
    envia(QStringLiteral("101, 102"));
    servicoForaDoAr(QStringLiteral("NFeConsultaProtocolo4"));
    form->respostasCancelamento().informar(QStringLiteral("Cancelamento por erro de digitacao do pedido"), QString(), 0,
                                           0, 0, true);
    const struct {
        int nota;
        bool comId;
    } casos[] = {{101, false}, {102, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.comId ? "infEvento with its Id" : "bare infEvento");
        ASSERT_EQ(coluna("SITUACAO", caso.nota).toString(), "A") << progresso().toStdString();
        simulador->setEventReplyIds(caso.comId);
        form->RichProgresso->Clear();
        form->paginaNFe->cancelarNFe(caso.nota);
        EXPECT_EQ(coluna("SITUACAO", caso.nota).toString(), "C") << progresso().toStdString();
        // The protocol is the one the authority gave the event (its reply, kept as the XML).
        const QString xml = coluna("XML_CANCELAMENTO", caso.nota).toString();
        const QString protocolo = QRegularExpression(QStringLiteral("<retEvento.*<nProt>([0-9]{15})</nProt>"),
                                                     QRegularExpression::DotMatchesEverythingOption)
                                      .match(xml)
                                      .captured(1);
        ASSERT_FALSE(protocolo.isEmpty()) << xml.toStdString();
        EXPECT_EQ(coluna("NUMERO_PROTOCOLO_CANCELAMENTO", caso.nota).toString(), protocolo);
        EXPECT_EQ(xml.contains(QStringLiteral("<infEvento Id=\"ID") + protocolo + QStringLiteral("\">")), caso.comId);
        EXPECT_FALSE(coluna("DATA_CANCELAMENTO", caso.nota).isNull());
        EXPECT_EQ(coluna("CANCELADA_LIVROS", caso.nota).toInt(), 1);
        // Without a consultation the note's state has no reason text of its own: the green result
        // line stays empty, the event's reason is not written in its place.
        const QStringList linhas = form->RichProgresso->Lines();
        ASSERT_FALSE(linhas.isEmpty());
        EXPECT_TRUE(linhas.last().isEmpty()) << progresso().toStdString();
        EXPECT_FALSE(progresso().contains("Evento registrado e vinculado a NF-e")) << progresso().toStdString();
    }
}

// An event that cannot be asked for ends in an error box by the company's sales setting: one
// that transmits its notes is sent to the red lines of the progress, another one is shown the
// error itself. Either way the books cancellation is undone and the error raised.
TEST_F(PaginaNFe, AFailedCancellationShowsTheErrorBoxOfTheCompanysSetting) {
    envia(QStringLiteral("101, 102"));
    servicoForaDoAr(QStringLiteral("NFeRecepcaoEvento4"));
    form->respostasCancelamento().informar(QStringLiteral("Cancelamento por erro de digitacao do pedido"), QString(), 0,
                                           0, 0, true);
    const QString erro = QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\r");
    const struct {
        int nota;
        int utilizaNFe;
        bool comMensagem;
    } casos[] = {{101, 1, false}, {102, 0, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.utilizaNFe);
        ASSERT_EQ(coluna("SITUACAO", caso.nota).toString(), "A") << progresso().toStdString();
        db.exec(QStringLiteral("UPDATE KEVRA_VEN.PARAMETROS SET UTILIZA_NFE = %1 WHERE CODIGO_EMPRESA = 1")
                    .arg(caso.utilizaNFe));
        form->Q_ParametrosVendas->Close();
        screen::ScreenScript script;
        script.expectChoice(vcl::DialogKind::Message, mrOk);
        QString levantada;
        try {
            form->paginaNFe->cancelarNFe(caso.nota);
            ADD_FAILURE() << "no error raised";
        } catch (const Exception& e) {
            levantada = e.Message;
        }
        ASSERT_FALSE(levantada.isEmpty());
        ASSERT_EQ(script.seen().size(), 1);
        EXPECT_EQ(script.seen().front().type, mtError);
        EXPECT_EQ(script.seen().front().text,
                  caso.comMensagem
                      ? erro + QStringLiteral("Segue abaixo o erro retornado.\r") + levantada
                      : erro + QStringLiteral("Verifique a mensagem destacada em vermelho no campo \"Progresso\" !"));
        EXPECT_EQ(coluna("CANCELADA_LIVROS", caso.nota).toInt(), 0);
        EXPECT_EQ(coluna("SITUACAO", caso.nota).toString(), "P");
    }
}
