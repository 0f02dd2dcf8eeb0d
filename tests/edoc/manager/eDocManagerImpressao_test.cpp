#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include "DocumentosGuardadosManager.h"
#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "edoc/common/EdocApoio.h"
#include "framework/U_Preview.h"
#include "platform/db/SqliteConnection.h"
#include "platform/os/Folders.h"
#include "platform/os/Shell.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TOpenDialog.h"

namespace {

QString executar(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAll());
}

// The centre's printing and previews through the service, with the shell's verbs recorded.
class ManagerImpressao : public managertest::ManagerNotasConhecimentos {
protected:
    void SetUp() override {
        ManagerNotasConhecimentos::SetUp();
        guardaShell = std::make_unique<os::ShellGuard>(&shell);
    }
    void TearDown() override {
        guardaShell.reset();
        ManagerNotasConhecimentos::TearDown();
    }

    // The file the shell was asked for, as it was then, kept in the test's folder.
    QString guardado(int i) {
        const QString arquivo = QDir(pasta->path()).filePath(QStringLiteral("pedido%1.pdf").arg(i));
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write(shell.pedidos.at(i).conteudo);
        return arquivo;
    }

    os::RecordingShell shell;
    std::unique_ptr<os::ShellGuard> guardaShell;
};

}  // namespace

TEST_F(ManagerImpressao, PdfModeMergesTheServicesDanfesIntoOnePrintedFile) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 1");
    // One item whose taxable unit differs: the service is told to print it.
    db.exec(
        "UPDATE KEVRA_NFE.ITEM_NOTA SET UNIDADE_MEDIDA = 'CX', UNIDADE_TRIBUTAVEL = 'KG' WHERE ID_ITEM_NOTA = 91051");
    romaneioComNotas({9104, 9105, 9107}, {9104, 9105, 9107});
    screen::ScreenScript script;
    script.expectMessage("Documentos impressos na impressora padrão!");
    form->paginaNFe->imprimirNFeFacade();
    EXPECT_TRUE(script.satisfied()) << log().toStdString();

    EXPECT_EQ(servico->unidadeTributada("nfe"), "1");
    ASSERT_EQ(shell.pedidos.size(), 1) << log().toStdString();
    EXPECT_EQ(shell.pedidos.first().verbo, "print");
    EXPECT_TRUE(QRegularExpression("/Danfe\\d{14}\\.pdf$").match(shell.pedidos.first().arquivo).hasMatch())
        << shell.pedidos.first().arquivo.toStdString();
    const QString pdf = guardado(0);
    EXPECT_TRUE(executar("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3\\n")));
    const QString texto = executar("pdftotext", {"-layout", pdf, "-"}).remove(' ');
    for (int id : {9104, 9105, 9107})
        EXPECT_TRUE(texto.contains(nota("CHAVE_ACESSO", id).toString())) << id;
    const QString png = QDir(pasta->path()).filePath("danfe");
    executar("pdftoppm", {"-png", "-r", "300", "-f", "1", "-l", "1", "-singlefile", pdf, png});
    const QString codigos = executar("zbarimg", {"-q", png + ".png"});
    EXPECT_TRUE(codigos.contains(QRegularExpression("CODE-128:41\\d{42}"))) << codigos.toStdString();
    // Each PDF came through the service's own address.
    int pdfs = 0;
    for (const auto& r : servico->requisicoes())
        pdfs += r.caminho.startsWith("/ManagerAPIWeb/nfe/pdf/");
    EXPECT_EQ(pdfs, 3);
}

TEST_F(ManagerImpressao, PrinterModeUsesTheChosenPrinterAndARefusedNoteEndsTheRunQuietly) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Padrão; Expedição & Doca 2' WHERE CODIGO_EMPRESA = 1");
    romaneioComNotas({9104}, {9104, 9105});
    // 9105 is authorised in the books but the service does not know it.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 9105");
    form->Q_Parametros->Close();
    form->Q_Parametros->Open();
    form->CheckUtilizaImpressaoEdoc->setChecked(true);
    form->CheckUtilizaImpressaoEdocClick(nullptr);
    form->ComboBoxImpressoras->setItemIndex(1);
    // The refusal ends the run quietly: no closing message, no line.
    screen::ScreenScript script;
    form->paginaNFe->imprimirNFeFacade();
    EXPECT_TRUE(script.satisfied()) << log().toStdString();
    EXPECT_EQ(servico->impressoes(), QStringList{"Expedição & Doca 2;" + nota("CHAVE_ACESSO", 9104).toString()});
    EXPECT_EQ(servico->unidadeTributada("nfe"), "0");
    EXPECT_TRUE(shell.pedidos.isEmpty());
    EXPECT_FALSE(log().contains("9105")) << log().toStdString();
}

// On the printer the conference report gets only a cancelled note with the company's cancelled
// stamp: a note in typing ticked with it is listed as not printed and stays out of it.
TEST_F(ManagerImpressao, PrinterModeHandsOnlyAStampedCancelledNoteToTheConferenceReport) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 1");
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 9104");
    paginaNFe({9104, 9105});
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 9001);
    form->PageControl1->setActivePage(form->paginaNFe->TabSheetRomaneio);
    form->paginaNFe->Q_Romaneio->Close();
    form->paginaNFe->Q_Romaneio->Open();
    marcar(form->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", {9104, 9105});
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("Os Documentos ") + nota("NUMERO_DOCUMENTO", 9105).toString() +
                         QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou "
                                        "Denegados!\rOS outros Documentos Selecionados foram impressos!"));
    form->paginaNFe->imprimirNFeFacade();
    EXPECT_TRUE(script.satisfied()) << log().toStdString();
    auto conferencia = NovaConsulta({QStringLiteral("select c.NUMERO from KEVRA.CLAUSULA_IN c where c.CHAVE = 5")});
    conferencia->Open();
    QList<int> notas;
    for (; !conferencia->Eof(); conferencia->Next())
        notas << conferencia->Fields().first()->AsInteger();
    EXPECT_EQ(notas, QList<int>{9104});
    EXPECT_TRUE(servico->impressoes().isEmpty());
}

TEST_F(ManagerImpressao, PreviewsOpenTheirOwnMergedFiles) {
    romaneioComNotas({9104}, {9104});
    screen::ScreenScript script;
    form->paginaNFe->previewNFe();
    form->paginaNFe->previewNFe();
    ASSERT_EQ(shell.pedidos.size(), 2) << log().toStdString();
    EXPECT_EQ(shell.pedidos.at(0).verbo, "open");
    // Two merges within one second keep both files.
    EXPECT_NE(shell.pedidos.at(0).arquivo, shell.pedidos.at(1).arquivo);
    EXPECT_TRUE(QFile::exists(shell.pedidos.at(0).arquivo));
    EXPECT_TRUE(QFile::exists(shell.pedidos.at(1).arquivo));
    EXPECT_TRUE(executar("pdftotext", {guardado(0), "-"}).remove(' ').contains(nota("CHAVE_ACESSO", 9104).toString()));
}

// A note whose PDF cannot be fetched into its file is left out of the preview: the others are
// merged and opened without it.
TEST_F(ManagerImpressao, APreviewLeavesOutTheNoteWhosePdfCouldNotBeFetched) {
    romaneioComNotas({9104, 9105}, {9104, 9105});
    const QString falha = nota("CHAVE_ACESSO", 9105).toString();
    // Its file's place is taken by a folder: the download cannot write it.
    ASSERT_TRUE(QDir().mkpath(form->GetNomeDiretorioTemp() + falha + QStringLiteral(".pdf")));
    screen::ScreenScript script;
    form->paginaNFe->previewNFe();
    ASSERT_EQ(shell.pedidos.size(), 1) << log().toStdString();
    EXPECT_EQ(shell.pedidos.first().verbo, "open");
    const QString pdf = guardado(0);
    EXPECT_TRUE(executar("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
    const QString texto = executar("pdftotext", {pdf, "-"}).remove(' ');
    EXPECT_TRUE(texto.contains(nota("CHAVE_ACESSO", 9104).toString()));
    EXPECT_FALSE(texto.contains(falha));
    QDir(form->GetNomeDiretorioTemp() + falha + QStringLiteral(".pdf")).removeRecursively();
}

TEST_F(ManagerImpressao, TheTripsDactesComeFromTheServiceAndOpenMerged) {
    paginaViagem();
    marcar(form->paginaCTe->Q_Viagem, "ID_CTE", {91, 93});
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    ASSERT_EQ(cte("SITUACAO", 91).toString(), "A") << log().toStdString();
    marcar(form->paginaCTe->Q_Viagem, "ID_CTE", {91, 92, 93});
    screen::ScreenScript script;
    // The refused CT-e 3002 is shown in the conference report.
    script.expectModal<TF_Preview>([](TF_Preview* f) { f->setModalResult(mrOk); });
    form->paginaCTe->previewCTe();
    EXPECT_TRUE(script.satisfied());
    ASSERT_EQ(shell.pedidos.size(), 1) << log().toStdString();
    EXPECT_EQ(shell.pedidos.first().verbo, "open");
    EXPECT_TRUE(shell.pedidos.first().arquivo.contains(QRegularExpression("/Dactes\\d{14}\\.pdf$")));
    const QString texto = executar("pdftotext", {guardado(0), "-"}).remove(' ');
    EXPECT_TRUE(texto.contains(cte("CHAVE_ACESSO", 91).toString())) << texto.left(300).toStdString();

    // On the service's printer: one request per printable CT-e, none for the refused one.
    script.expectMessage(
        "Os Documentos 3002 não serão impressos pois não se encontram Autorizados, Cancelados ou "
        "Denegados!\rOS outros Documentos Selecionados foram impressos!");
    form->paginaCTe->imprimirCTeFacade();
    EXPECT_TRUE(script.satisfied()) << log().toStdString();
    EXPECT_EQ(servico->impressoes().size(), 2);
    EXPECT_TRUE(servico->impressoes().contains(";" + cte("CHAVE_ACESSO", 91).toString()));
}

// A DACTE the service does not deliver ends the collection quietly; the conference report of the
// CT-e gathered before it still shows.
TEST_F(ManagerImpressao, ADacteTheServiceDoesNotDeliverEndsThePreviewQuietly) {
    paginaViagem();
    marcar(form->paginaCTe->Q_Viagem, "ID_CTE", {93});
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    ASSERT_EQ(cte("SITUACAO", 93).toString(), "A") << log().toStdString();
    marcar(form->paginaCTe->Q_Viagem, "ID_CTE", {});
    {
        screen::ScreenScript nenhum;
        nenhum.expectMessage("Nenhum Documento Selecionado para ser Impresso!");
        EXPECT_THROW(form->paginaCTe->previewCTe(), EAbort);
        EXPECT_TRUE(nenhum.satisfied());
    }
    marcar(form->paginaCTe->Q_Viagem, "ID_CTE", {92, 93});
    form->RichProgresso->Clear();
    servico->falharRequisicoes(1, "/ManagerAPIWeb/cte/imprime");
    screen::ScreenScript script;
    script.expectModal<TF_Preview>([](TF_Preview* f) { f->setModalResult(mrOk); });
    form->paginaCTe->previewCTe();
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(shell.pedidos.isEmpty());
    EXPECT_EQ(form->RichProgresso->LineCount(), 0) << log().toStdString();
}

// An exception the service answers for one CT-e's PDF does not end the preview: the CT-e not yet
// valid after it still reach the conference report; the merge that names the missing PDF fails
// quietly.
TEST_F(ManagerImpressao, AnExceptionForOneDacteLeavesTheCteAfterItInTheConferenceReport) {
    paginaViagem();
    // CT-e 3001 is authorised in the books, but the service holds no document of it.
    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 91");
    marcar(form->paginaCTe->Q_Viagem, "ID_CTE", {91, 92});
    form->RichProgresso->Clear();
    servico->limparRequisicoes();
    // A DACTE an earlier preview left in the folder is not shown in place of the one missing.
    const QString antigo = form->GetNomeDiretorioTemp() + cte("CHAVE_ACESSO", 91).toString() + ".pdf";
    {
        QPdfWriter escrita(antigo);
        QPainter pintor(&escrita);
        pintor.drawText(100, 100, QStringLiteral("DACTE de uma visualização anterior"));
    }
    ASSERT_TRUE(QFile::exists(antigo));
    QList<int> conferidos;
    screen::ScreenScript script;
    script.expectModal<TF_Preview>([&](TF_Preview* f) {
        TQuery* q = form->paginaCTe->Q_DacteConferencia;
        for (q->First(); !q->Eof(); q->Next())
            conferidos << q->FieldByName("ID_CTE")->AsInteger();
        f->setModalResult(mrOk);
    });
    form->paginaCTe->previewCTe();
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(conferidos, QList<int>{92});
    const auto pdfs = pedidos("/ManagerAPIWeb/cte/imprime");
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(pdfs.first().consulta.contains(cte("CHAVE_ACESSO", 91).toString()));
    EXPECT_TRUE(shell.pedidos.isEmpty());
    EXPECT_FALSE(QFile::exists(antigo));
    EXPECT_EQ(form->RichProgresso->LineCount(), 0) << log().toStdString();
}

// Entry note 8800 as the entry-note screen opens it on the demo's data: the supplier's NF-e
// 4521, which the service holds for the company it was addressed to, is previewed from the
// service's DANFE and printed by it; the freight CT-e 912 beside it is not the service's to
// give, and another issuer's login does not reach the note.
TEST_F(ManagerImpressao, TheDemosReceivedNoteIsPreviewedAndPrintedFromTheServiceForItsRecipientAlone) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1");
    QString erros;
    hostsim::DocumentosGuardadosManager::registrar(db.host(), *servico, &erros);
    EXPECT_TRUE(erros.isEmpty()) << erros.toStdString();
    const QString chave = QStringLiteral("41261208800880000188550010000045211088000010");
    paginaNFe({});
    form->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    ASSERT_TRUE(form->paginaDFe->abrirNotasDestinadas(8800));
    ASSERT_EQ(form->paginaDFe->Q_NotasDestinadas->FieldByName("CHAVE_ACESSO_NFE")->AsString(), chave);

    form->previewFacade();
    ASSERT_EQ(shell.pedidos.size(), 1) << log().toStdString();
    EXPECT_EQ(shell.pedidos.first().verbo, "open");
    EXPECT_TRUE(log().contains("Realizando download da NF-e 4521 ...")) << log().toStdString();
    EXPECT_TRUE(log().contains("Donwload realizado com sucesso, abrindo arquivo ...")) << log().toStdString();
    const QString danfe = executar("pdftotext", {guardado(0), "-"});
    EXPECT_TRUE(QString(danfe).remove(' ').contains(chave)) << danfe.toStdString();
    EXPECT_TRUE(danfe.contains("Embalagens Campo Largo")) << danfe.toStdString();
    {
        screen::ScreenScript script;
        script.expectMessage("Documento impresso na impressora padrão!");
        form->imprimeFacade();
        EXPECT_TRUE(script.satisfied()) << log().toStdString();
    }
    EXPECT_EQ(servico->impressoes(), QStringList{";" + chave});

    const auto recusado = [&](const char* caso, const char* excecao) {
        SCOPED_TRACE(caso);
        form->previewFacade();
        EXPECT_EQ(shell.pedidos.size(), 1);
        EXPECT_TRUE(log().contains(QLatin1String(excecao))) << log().toStdString();
        const QStringList linhas = form->RichProgresso->Lines();
        ASSERT_FALSE(linhas.isEmpty());
        EXPECT_EQ(form->RichProgresso->LineColor(linhas.size() - 1), clRed);
    };
    form->paginaDFe->Q_NotasDestinadas->Next();
    ASSERT_EQ(form->paginaDFe->Q_NotasDestinadas->FieldByName("ESPECIE")->AsString().toUpper(), "CTE");
    recusado("CT-e 912", "EspdManCTeHandleNotFoundException");
    form->paginaDFe->Q_NotasDestinadas->First();
    form->configurarConexaoManager(QStringLiteral("11222333000343"));
    recusado("another issuer's login", "EspdManNFeHandleNotFoundException");
}

TEST_F(ManagerImpressao, AReceivedDocumentIsExportedPrintedAndPreviewedFromTheService) {
    TRetornoManager r;
    form->paginaNFe->enviarLoteNFe(paginaNFe({101}), r);
    const QString chave = nota("CHAVE_ACESSO", 101).toString();
    form->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    auto recebido = [&](const QString& chaveRecebida) {
        form->paginaDFe->Q_NotasDestinadas->Close();
        form->paginaDFe->Q_NotasDestinadas->SQL = QStringList{
            QStringLiteral("select 1 Importada, 'NFe' especie, '7101' nota_entrada, '%1' chave_acesso_nfe from dual")
                .arg(chaveRecebida)};
        form->paginaDFe->Q_NotasDestinadas->Open();
    };
    recebido(chave);

    form->previewFacade();
    ASSERT_EQ(shell.pedidos.size(), 1) << log().toStdString();
    EXPECT_EQ(shell.pedidos.first().verbo, "open");
    EXPECT_TRUE(log().contains("Realizando download da NF-e 7101 ...")) << log().toStdString();
    EXPECT_TRUE(executar("pdftotext", {guardado(0), "-"}).remove(' ').contains(chave));

    {
        screen::ScreenScript script;
        script.expectMessage("Documento impresso na impressora padrão!");
        form->imprimeFacade();
        EXPECT_TRUE(script.satisfied()) << log().toStdString();
        EXPECT_EQ(servico->impressoes(), QStringList{";" + chave});
    }

    // Not yet made available; then kept, but the save dialog cancelled; then saved.
    const QString destino = QDir(pasta->path()).filePath("recebido.xml");
    form->exportarXmlFacade();
    EXPECT_TRUE(log().contains("Documento eletrônico ainda não disponibilizado pela Sefaz...")) << log().toStdString();
    db.exec(QStringLiteral("INSERT INTO KEVRA_NFE.XML_MDE_EXPORTADOS (CHAVE_ACESSO, ARQUIVO_ZIP_NOME, ARQUIVO_XML) "
                           "VALUES ('%1', 'NFe%1', '<nfeProc versao=\"4.00\"/>')")
                .arg(chave));
    {
        screen::ScreenScript script;
        script.expectChoice(vcl::DialogKind::SaveFile, mrCancel);
        form->exportarXmlFacade();
        EXPECT_FALSE(log().contains("salvo na pasta")) << log().toStdString();
        EXPECT_EQ(form->paginaDFe->SalvarXMLDFe->FileName, "NFe" + chave + ".xml");
        script.expectChoice(vcl::DialogKind::SaveFile, mrOk, destino);
        form->exportarXmlFacade();
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_TRUE(log().contains("Documento eletrônico salvo na pasta selecionada...")) << log().toStdString();
    EXPECT_EQ(edoc::lerArquivo(destino), "<nfeProc versao=\"4.00\"/>");

    // A document the service does not hold: its error is logged and nothing is opened.
    recebido("41261211222333000181550010000999991178430522");
    form->previewFacade();
    EXPECT_EQ(shell.pedidos.size(), 1);
    EXPECT_TRUE(log().contains("Exception")) << log().toStdString();
}
