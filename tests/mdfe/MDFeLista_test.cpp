/*
 * Drives the manifest list form on the demo database by pressing its real buttons and checking
 * what comes of it in tables, files and dialogs. A test usually prepares rows by SQL, has the list
 * read them, ticks rows with marca, queues the expected dialogs in a ScreenScript and then clicks
 * through screen::clickRaising, which hands back the raised exception or an empty Raised. The
 * order matters: the script must exist before the click that opens its dialogs, and SQL changes
 * reach the form's dataset when it is read again. Ticked manifests leave the form through
 * KEVRA.CLAUSULA_IN, under key 16 for the hand-over to the document centre and key 22 for the XML
 * export. The last tests also follow the global form pointers, which have to match the list,
 * editor or search dialog in use.
 */
#include <map>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "platform/os/Folders.h"
#include "MDFeListaFixture.h"
#include "framework/NumEdit.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TField.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "mdfe/U_InformacoesCondutor.h"
#include "edoc/manager/U_eDoc.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "framework/C_PesquisaGlobal5.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/os/ZipArchive.h"

#include "QtPrinters.h"

namespace {

// The list on the demo data with some manifests ticked, as the user ticks them.
class ListaMDFeSelecao : public mdfe_teste::ListaNoHost {
protected:
    // Ticks through the form's own dataset, so a row must be in the list as it is currently
    // filtered; after changing a filter or the data, reopen the list first. The cursor stays on
    // the last id given. A failed ASSERT leaves this helper but not the calling test, which then
    // goes on with fewer ticks; the printed id tells which row was missing.
    void marca(std::initializer_list<int> ids) {
        for (int id : ids) {
            ASSERT_TRUE(form->MainTable->Locate("ID_MDFE", id)) << id;
            form->MainTable->Edit();
            form->MainTable->FieldByName("SELECAO")->SetAsInteger(1);
            form->MainTable->Post();
        }
    }
    // Asks the database instead of the form's dataset, so the answer is what was stored and not an
    // edit still pending in the list. The column name is pasted into the statement as it stands,
    // so pass a plain column name.
    QString coluna(const char* column, int id) {
        return db
            .scalar(
                QStringLiteral("SELECT %1 FROM KEVRA_FIS.MDFE WHERE ID_MDFE = %2").arg(QLatin1String(column)).arg(id))
            .toString();
    }
    // Returns the numbers kept under one key in ascending order, so expectations do not depend on
    // the order of ticking: ticks on 5, 2, 3 compare as {2, 3, 5}. A key without rows gives an
    // empty list.
    QList<int> chave(int key) {
        QList<int> ids;
        TQuery q(nullptr);
        q.DatabaseName = "Data_Base";
        q.SQL = QStringList{"select NUMERO from kevra.clausula_in where CHAVE = :CHAVE order by NUMERO"};
        q.ParamByName("CHAVE")->SetAsInteger(key);
        for (q.Open(); !q.Eof(); q.Next())
            ids << q.Fields().at(0)->AsInteger();
        return ids;
    }
    // The file is opened without text translation, so CR LF pairs arrive as they were written. A
    // file that cannot be opened reads as empty, which makes a comparison with expected content
    // fail instead of stopping the test.
    static QByteArray le(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ListaMDFeSelecao, ExportOfOneManifestWritesItsXmlWithCrLfIntoTheChosenFolder) {
    QTemporaryDir pasta;
    // The stored text has bare line feeds and none at its end, so CR LF in the file can come from
    // the export alone. The ç lies outside ASCII and shows whether the file is written as UTF-8.
    db.exec(
        "UPDATE KEVRA_FIS.MDFE SET ARQUIVO_MDFE = '<a>' || CHR(10) || '<b>ç</b>' || CHR(10) || '</a>' WHERE ID_MDFE = "
        "3");
    marca({3});
    screen::ScreenScript script;
    script.expectChoice(vcl::DialogKind::Folder, mrOk, pasta.path());
    script.expectMessage("XML(s) exportado(s) com sucesso!");
    EXPECT_EQ(screen::clickRaising(form->bExportarXML), screen::Raised{});
    EXPECT_TRUE(script.satisfied());

    const QStringList arquivos = QDir(pasta.path()).entryList(QDir::Files);
    // Compares the whole folder listing: one ticked manifest gives a bare .xml named after its
    // access key, with no archive beside it.
    EXPECT_EQ(arquivos, QStringList{coluna("CHAVE_ACESSO", 3) + ".xml"});
    // Two line feeds in the stored text become two CR LF pairs, and a third pair closes the last
    // line.
    EXPECT_EQ(le(QDir(pasta.path()).filePath(arquivos.value(0))), QString("<a>\r\n<b>ç</b>\r\n</a>\r\n").toUtf8());
}

TEST_F(ListaMDFeSelecao, ExportOfSeveralManifestsPacksThemIntoOneArchive) {
    QTemporaryDir pasta;
    // A leftover row under the export's key, naming a manifest that was not ticked. It must
    // neither reach the archive nor survive the export, as the empty key at the end of the test
    // shows.
    db.exec("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (22, 99)");
    // Ticked in the reverse of the grid's order, so that the entry order checked below cannot come
    // from the order of ticking.
    marca({6, 3});
    screen::ScreenScript script;
    script.expectChoice(vcl::DialogKind::Folder, mrOk, pasta.path());
    script.expectMessage("XML(s) exportado(s) com sucesso!");
    EXPECT_EQ(screen::clickRaising(form->bExportarXML), screen::Raised{});
    EXPECT_TRUE(script.satisfied());

    // The archive must be the folder's sole file; loose .xml files left beside it would fail here.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{"ArquivosCompactados - XML.zip"});
    os::ZipArchive zip(QDir(pasta.path()).filePath("ArquivosCompactados - XML.zip"), os::ZipArchive::Read);
    // In the grid's order (series, number), each file under its plain name.
    const QString chave3 = coluna("CHAVE_ACESSO", 3), chave6 = coluna("CHAVE_ACESSO", 6);
    EXPECT_EQ(zip.entryNames(), (QStringList{chave3 + ".xml", chave6 + ".xml"}));
    const QByteArray xml6 = zip.read(chave6 + ".xml");
    EXPECT_TRUE(xml6.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<mdfeProc"))
        << xml6.left(80).constData();
    EXPECT_TRUE(xml6.contains(("<chMDFe>" + chave6 + "</chMDFe>").toUtf8()));
    EXPECT_TRUE(xml6.endsWith("</mdfeProc>\r\n"));
    // The single files were written to the temporary folder first.
    EXPECT_EQ(le(QDir(os::temporaryFolder()).filePath(chave6 + ".xml")), xml6);
    EXPECT_EQ(chave(22), QList<int>{});
}

TEST_F(ListaMDFeSelecao, ExportRefusalsAndCancel) {
    {
        screen::ScreenScript script;
        script.expectMessage("Selecione ao menos um documento para continuar.");
        // The refusal reaches the user as a message and then ends the click with EAbort, so both
        // the script and the raised class are checked.
        EXPECT_EQ(screen::clickRaising(form->bExportarXML).className, "EAbort");
        EXPECT_TRUE(script.satisfied());
    }
    // A tick on a row the list no longer shows does not count.
    marca({3});
    // Setting the number filter does not by itself change the rows already read; the Close and
    // Open that follow apply it. Manifest 3, ticked just before, has number 103 and so drops out
    // of the list.
    form->edtMDFe->setValue(104);
    form->MainTable->Close();
    form->MainTable->Open();
    {
        screen::ScreenScript script;
        script.expectMessage("Selecione ao menos um documento para continuar.");
        EXPECT_EQ(screen::clickRaising(form->bExportarXML).className, "EAbort");
    }
    form->edtMDFe->setValue(0);
    form->MainTable->Close();
    form->MainTable->Open();
    marca({4});
    // Planted before the cancelled export to show that the key is emptied even when no folder is
    // chosen.
    db.exec("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (22, 99)");
    QTemporaryDir pasta;
    screen::ScreenScript script;
    script.expectChoice(vcl::DialogKind::Folder, mrCancel);
    // Cancelling the folder dialog is a normal end: the click raises nothing, unlike the refusals
    // above, which end in EAbort.
    EXPECT_EQ(screen::clickRaising(form->bExportarXML), screen::Raised{});
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(chave(22), QList<int>{});
}

TEST_F(ListaMDFeSelecao, HandOverRefusesWithoutEmitterOrTick) {
    // The planted row 99 tells how far each refusal got. Without an emitter the click stops before
    // the key is touched, so 99 is still there; with an emitter but no tick the key has already
    // been emptied when the message comes.
    db.exec("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, 99)");
    form->edtEmitente->setValue(0);
    {
        screen::ScreenScript script;
        script.expectMessage("É obrigatório escolher o emitente antes de gerenciar a transmissão do MDFe!");
        EXPECT_EQ(screen::clickRaising(form->B_Edoc).className, "EAbort");
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(chave(16), QList<int>{99});
    form->edtEmitente->setValue(1);
    screen::ScreenScript script;
    script.expectMessage("Por favor selecione um MDFe para continuar!");
    EXPECT_EQ(screen::clickRaising(form->B_Edoc).className, "EAbort");
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(chave(16), QList<int>{});
}

TEST_F(ListaMDFeSelecao, HandOverWritesTheTickedManifestsAndReopensTheListWhateverTheCentreDoes) {
    // The company is served by the document manager, whose address is not set: the Manager
    // centre reports its settings and opens all the same; the list comes back once it closes.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = NULL WHERE CODIGO_EMPRESA = 1");
    marca({5, 2, 3});
    screen::ScreenScript script;
    script.expectMessage(
        "Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.\r"
        "Atenção! Host não configurado!");
    script.expectMessage(
        "Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager eDoc!\r"
        "Atenção! A conexão com o Manager eDoc não está configurada.");
    // The centre is modal, so the click returns once this handler has closed it. The checks after
    // the click therefore see the list as it is after the centre's visit.
    script.expectModal<TF_eDoc>([](TF_eDoc* centro) { centro->Close(); });
    EXPECT_EQ(screen::clickRaising(form->B_Edoc), screen::Raised{});
    EXPECT_TRUE(script.satisfied());
    // The ticks were set as 5, 2, 3; chave sorts them. The rows remain under the key after the
    // centre has closed.
    EXPECT_EQ(chave(16), (QList<int>{2, 3, 5}));
    // Reopened: the ticks are gone.
    ASSERT_TRUE(form->MainTable->Active());
    for (form->MainTable->First(); !form->MainTable->Eof(); form->MainTable->Next())
        EXPECT_EQ(form->MainTable->FieldByName("SELECAO")->AsInteger(), 0);
    // The Manager centre only hid; it goes with the application object, here with the test.
    F_eDoc->Free();
}

TEST_F(ListaMDFeSelecao, HandOverOfManifestsStillOpenForTypingEndsWithTheCentresWarning) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1");
    marca({1});
    screen::ScreenScript script;
    script.expectMessage("Nenhum documento eletrônico (Próprio) a ser gerenciado");
    // The centre's warning is not a refusal by the list: the click ends without an exception, and
    // manifest 1 is already stored under key 16 by then.
    EXPECT_EQ(screen::clickRaising(form->B_Edoc), screen::Raised{});
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(chave(16), QList<int>{1});
    // The centre that was never shown frees itself on the next turn of the event loop: that
    // turn comes here, while its database is still there.
    Application->ProcessMessages();
}

TEST_F(ListaMDFeSelecao, HandOverOfAnOutsideCarriersManifestsAsksTheCentreForThatCarrier) {
    // Manifests 2 and 3 issued by the outside carrier 10, whose issuing settings lack the
    // certificate: the centre for that carrier cannot be made.
    db.exec("UPDATE KEVRA_FIS.MDFE SET EMITENTE_ID_ENTIDADE = 10 WHERE ID_MDFE IN (2, 3)");
    db.exec("UPDATE KEVRA_VEN.TRANSPORTADORA SET CAMINHO_CERTIFICADO = NULL WHERE SEQUENCIAL_TRANSPORTADORA = 10");
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1");
    form->edtEmitente->setValue(10);
    // Searches again for emitter 10, since the two manifests changed owner after the list was
    // opened; marca needs them among the rows shown.
    form->B_Localiza->Click();
    marca({2, 3});
    // No script is set up, because the missing certificate is expected to surface as an exception
    // and not as a dialog.
    const screen::Raised raised = screen::clickRaising(form->B_Edoc);
    EXPECT_TRUE(raised) << "the centre was made without the carrier's certificate";
    EXPECT_TRUE(raised.message.startsWith("Atenção! Caminho do Certificado não Informado"))
        << raised.message.toStdString();
    // The selection is written before the centre is made, so both manifests are found under the
    // key although the centre failed.
    EXPECT_EQ(chave(16), (QList<int>{2, 3}));
    // A centre the factory made before the carrier's settings failed goes with this database.
    if (F_eDoc_Nativo) {
        // The global is cleared together with the form; otherwise code that tests F_eDoc_Nativo
        // would find a pointer to a form already freed.
        F_eDoc_Nativo->Free();
        F_eDoc_Nativo = nullptr;
    }
}

TEST_F(ListaMDFeSelecao, OutsideCarriersOfTheHandedOverManifests) {
    // The method takes a condition on the manifest under the alias m. This one picks the manifests
    // handed over under key 16; the last check of the test passes a condition with a bound id
    // instead.
    const QString chave16 = "m.ID_MDFE in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 16)";
    db.exec("UPDATE KEVRA_FIS.MDFE SET EMITENTE_ID_ENTIDADE = 10 WHERE ID_MDFE IN (2, 3)");
    db.exec("UPDATE KEVRA_FIS.MDFE SET EMITENTE_ID_ENTIDADE = 11 WHERE ID_MDFE = 4");
    struct Caso {
        QList<int> ids;
        QVariantList transportadoras;
    };
    // With the owners set above, manifests 1 and 5 yield no carrier, 2 and 3 share carrier 10,
    // which must be returned once, and 2 with 4 yields 10 and 11 in that order.
    const Caso casos[] = {
        {{1, 5}, {}},        // the company's own manifests
        {{2, 3, 5}, {10}},   // one outside carrier, with the company's
        {{2, 4}, {10, 11}},  // two outside carriers: the hand-over refuses them
    };
    for (const Caso& c : casos) {
        // Empties the key between cases; the rows of {1, 5} would otherwise still count in the
        // case of {2, 3, 5}.
        db.exec("DELETE FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 16");
        for (int id : c.ids)
            db.exec(QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, %1)").arg(id));
        // The values are turned into int before comparing, so the result does not hang on the
        // numeric type the query delivers.
        QVariantList obtidas;
        for (const QVariant& v : form->TransportadorasTerceiras(chave16))
            obtidas << v.toInt();
        EXPECT_EQ(obtidas, c.transportadoras) << c.ids.size();
    }
    // Binds a single id in place of the key: manifest 3 was given to carrier 10 above, so the
    // first value is 10 whatever the loop left under key 16.
    EXPECT_EQ(form->TransportadorasTerceiras("m.ID_MDFE = :ID_MDFE", 3).value(0).toInt(), 10);
}

TEST_F(ListaMDFeSelecao, DriverEventOpensOnlyForOneAuthorisedManifest) {
    struct Caso {
        QList<int> ids;
        const char* mensagem;
    };
    // One case for each way the click can be turned down here: no tick, two ticks, and a single
    // tick on manifest 6, which is closed and no longer in the authorised situation.
    const Caso casos[] = {
        {{}, "Não é possível continuar porque nenhum MDFe foi selecionado!"},
        {{3, 1}, "Para utilizar a opção de Evento Condutor, é necessário selecionar um MDFe por vez."},
        {{6}, "Só é permitido modificar e/ou incluir Condutor no MDFe se ele estiver na situação Autorizado!"},
    };
    for (const Caso& c : casos) {
        for (int id : c.ids)
            marca({id});
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(c.mensagem));
        EXPECT_EQ(screen::clickRaising(form->btnEventoCondutor).className, "EAbort") << c.mensagem;
        EXPECT_TRUE(script.satisfied()) << c.mensagem;
        // The refusal also rereads the list. The next case relies on this: if the ticks on 3 and 1
        // stayed, the case of manifest 6 would meet the message about choosing one at a time.
        for (form->MainTable->First(); !form->MainTable->Eof(); form->MainTable->Next())
            EXPECT_EQ(form->MainTable->FieldByName("SELECAO")->AsInteger(), 0) << "refreshed after " << c.mensagem;
    }

    // Type 2 is what the dialog must spell out as "Transportador de Carga Própria". The search
    // that follows brings the new value into the list before the row is ticked.
    db.exec("UPDATE KEVRA_FIS.MDFE SET TIPO_EMITENTE = 2 WHERE ID_MDFE = 3");
    form->B_Localiza->Click();
    marca({3});
    screen::ScreenScript script;
    script.expectModal<TF_InformacoesCondutor>([](TF_InformacoesCondutor* f) {
        EXPECT_EQ(f->vIdMDFe, 3);
        EXPECT_EQ(f->vCodigoEmpresa, 1);
        EXPECT_EQ(f->lblTextDocumento->Caption(), "103");
        EXPECT_EQ(f->lblTextSerie->Caption(), "1");
        EXPECT_EQ(f->lblTextTipoEmitente->Caption(), "Transportador de Carga Própria");
        EXPECT_EQ(f->lblTextEmitente->Caption(), "Transportes Serra Azul Ltda");
        EXPECT_FALSE(f->lblTextPlaca->Caption().isEmpty());
        f->Close();
    });
    EXPECT_EQ(screen::clickRaising(form->btnEventoCondutor), screen::Raised{});
    EXPECT_TRUE(script.satisfied());
    // The dialog lives for one click: its global must be null again once the click has returned.
    EXPECT_EQ(F_InformacoesCondutor, nullptr);
}

TEST_F(ListaMDFeSelecao, WhileTheEditorShowsTheHeaderTakesTheStatesCodesFromItsLists) {
    ASSERT_TRUE(form->MainTable->Locate("ID_MDFE", 1));
    screen::ScreenScript script;
    script.expectModal<TF_MDFeDetalhe>([this](TF_MDFeDetalhe* f) {
        // The list's row is already in edit state while the editor is open, so the field can be
        // set here without calling Edit. Only the state's abbreviation is written; its code is
        // left to the save.
        form->MainTable->FieldByName("UF_DESCARREGAMENTO_FINAL")->SetAsString("RS");
        // Grava takes the codes from the rows on which the two state queries stand, so both are
        // positioned before it is called: RS for the final state, PR for the initial one.
        ASSERT_TRUE(f->Q_UFFinal->Locate("UF", "RS"));
        ASSERT_TRUE(f->Q_UFInicial->Locate("UF", "PR"));
        f->Grava();
        f->Close();
    });
    EXPECT_EQ(screen::clickRaising(form->B_Altera), screen::Raised{});
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(coluna("UF_DESCARREGAMENTO_FINAL_COD", 1),
              db.scalar("SELECT CODIGO_ORGAO_SEFAZ FROM KEVRA_MAT.ESTADO WHERE UF = 'RS'").toString());
    EXPECT_EQ(coluna("UF_CARREGAMENTO_INICIAL_CODIGO", 1),
              db.scalar("SELECT CODIGO_ORGAO_SEFAZ FROM KEVRA_MAT.ESTADO WHERE UF = 'PR'").toString());
    // Without this check, two empty values would also pass the comparison above.
    EXPECT_FALSE(coluna("UF_CARREGAMENTO_INICIAL_CODIGO", 1).isEmpty());
}

TEST_F(ListaMDFeSelecao, HeaderFieldsShowTheirMasksAndKeepTheirDigits) {
    db.exec("UPDATE KEVRA_FIS.MDFE SET CNPJ_RESPONSAVEL_CIOT = '11222333000181' WHERE ID_MDFE = 1");
    form->B_Localiza->Click();
    ASSERT_TRUE(form->MainTable->Locate("ID_MDFE", 1));
    TField* cep = form->MainTable->FieldByName("CEP_INICIAL");
    // The middle part of the mask, 0, means that the literal characters are not stored with the
    // value. The field therefore keeps eight digits while the hyphen appears on display: 12345678
    // would show as 12345-678.
    EXPECT_EQ(cep->EditMask(), "00000-000;0;_");
    EXPECT_EQ(cep->AsString().size(), 8);
    EXPECT_EQ(cep->DisplayText(), cep->AsString().left(5) + "-" + cep->AsString().mid(5));
    EXPECT_EQ(form->MainTable->FieldByName("CEP_FINAL")->EditMask(), "00000-000;0;_");
    // The fourteen digits stored by the update above gain their punctuation on display,
    // 11222333000181 becoming 11.222.333/0001-81. The row had to be searched again first, as the
    // update went past the list.
    EXPECT_EQ(form->MainTable->FieldByName("CNPJ_RESPONSAVEL_CIOT")->DisplayText(), "11.222.333/0001-81");
}

TEST_F(ListaMDFeSelecao, NewAlterAndDeleteGoThroughTheListsOneEditor) {
    // The editor is made when the list first needs it, and then kept.
    EXPECT_EQ(F_MDFeDetalhe, nullptr);
    TF_MDFeDetalhe* editor = nullptr;
    // Counted before "&Novo" so that the cancelled insert can be shown to leave no row behind.
    const int manifestos = db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE").toInt();
    {
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalhe>([this, &editor](TF_MDFeDetalhe* f) {
            editor = f;
            EXPECT_EQ(f, F_MDFeDetalhe);
            // List and editor share one dataset, which is why the insert or edit state begun by
            // the list's button is the editor's state too, and why cancelling through
            // form->MainTable drops the editor's new row.
            EXPECT_EQ(f->MainTable, form->MainTable);
            EXPECT_EQ(form->MainTable->State(), dsInsert);
            form->MainTable->Cancel();
            f->Close();
        });
        EXPECT_EQ(screen::clickRaising(form->B_Novo), screen::Raised{});
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE").toInt(), manifestos);

    ASSERT_TRUE(form->MainTable->Locate("ID_MDFE", 1));
    {
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalhe>([this, &editor](TF_MDFeDetalhe* f) {
            // The pointer kept from the first opening proves that altering reuses the editor made
            // for the new manifest.
            EXPECT_EQ(f, editor);
            EXPECT_EQ(form->MainTable->State(), dsEdit);
            EXPECT_EQ(form->MainTable->FieldByName("ID_MDFE")->AsInteger(), 1);
            form->MainTable->FieldByName("INFORMACAO_COMPLEMENTAR")->SetAsString("Entrega agendada");
            f->Grava();
            f->Close();
        });
        EXPECT_EQ(screen::clickRaising(form->B_Altera), screen::Raised{});
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(coluna("INFORMACAO_COMPLEMENTAR", 1), "Entrega agendada");

    ASSERT_TRUE(form->MainTable->Locate("ID_MDFE", 1));
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja excluir registro?", mrNo);
        EXPECT_EQ(screen::clickRaising(form->B_Exclui), screen::Raised{});
        // Queued after the first click, so the same question is answered No once and Yes once; the
        // row must be gone after the second answer.
        script.expectConfirmation("Deseja excluir registro?", mrYes);
        EXPECT_EQ(screen::clickRaising(form->B_Exclui), screen::Raised{});
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 1").toInt(), 0);
    EXPECT_EQ(form->Editor(), editor);

    // The list frees its editor with it.
    form->Free();
    // Cleared at once, because TearDown frees whatever form still points to.
    F_MDFe = form = nullptr;
    EXPECT_EQ(F_MDFeDetalhe, nullptr);
    F_MDFe = form = TForm::Create<TF_MDFe>(Application);
    EXPECT_EQ(F_MDFeDetalhe, nullptr);
    // Editor() makes the editor on demand: the global is null before this call and holds the same
    // form afterwards.
    EXPECT_NE(form->Editor(), nullptr);
    EXPECT_EQ(F_MDFeDetalhe, form->Editor());
}

// A manifest that reached the authority keeps its row; the stored row decides, not the list's
// snapshot of it.
TEST_F(ListaMDFeSelecao, OnlyAManifestNeverTransmittedMayBeDeleted) {
    struct Caso {
        int id;
        const char* antes;     // a change made after the list read the row
        const char* situacao;  // the refusal's situation; null: the deletion is asked for
    };
    // The first six cases take the rows as the list read them. The last two change manifest 1
    // behind the list's back; in the final one the situation stays 'D', shown as "Aberto", and the
    // protocol number alone is enough for the refusal.
    const Caso casos[] = {
        {1, nullptr, nullptr},
        {2, nullptr, "Em processamento"},
        {3, nullptr, "Emitido"},
        {4, nullptr, "Denegado"},
        {5, nullptr, "Cancelado"},
        {6, nullptr, "Encerrado"},
        {1, "SITUACAO_MDFE = 'A'", "Emitido"},
        {1, "NUMERO_PROTOCOLO = '941260000000099'", "Aberto"},
    };
    for (const Caso& c : casos) {
        // Manifest 1 serves three cases, so its situation and protocol are put back before each
        // one, and the list is reopened on that clean state. The change in antes must come after
        // the reopening, or the list's snapshot would already contain it.
        db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_PROTOCOLO = NULL WHERE ID_MDFE = 1");
        form->MainTable->Close();
        form->MainTable->Open();
        ASSERT_TRUE(form->MainTable->Locate("ID_MDFE", c.id)) << c.id;
        if (c.antes)
            db.exec(QString("UPDATE KEVRA_FIS.MDFE SET %1 WHERE ID_MDFE = %2").arg(QLatin1String(c.antes)).arg(c.id));
        screen::ScreenScript script;
        if (c.situacao) {
            script.expectMessage(QString("Atenção! Exclusão não permitida, o MDFe já foi transmitido (situação: %1)! "
                                         "O XML e o protocolo do MDFe são o seu registro fiscal.")
                                     .arg(QLatin1String(c.situacao)));
            EXPECT_EQ(screen::clickRaising(form->B_Exclui).className, "EAbort") << c.id;
        } else {
            // Being asked is proof enough that deletion is allowed. The answer is No, so the row
            // count of 1 below holds for allowed and refused cases alike.
            script.expectConfirmation("Deseja excluir registro?", mrNo);
            EXPECT_EQ(screen::clickRaising(form->B_Exclui), screen::Raised{});
        }
        EXPECT_TRUE(script.satisfied()) << c.id;
        EXPECT_EQ(db.scalar(QString("SELECT COUNT(*) FROM KEVRA_FIS.MDFE WHERE ID_MDFE = %1").arg(c.id)).toInt(), 1);
    }
}

// Every column the header stores may be written elsewhere (the centre's situation, number and
// form, the release, the centre's observation editor): a save from a row read before one of
// them changed is refused instead of writing it back.
TEST_F(ListaMDFeSelecao, SavingAManifestChangedOutsideTheListIsRefused) {
    // fora is the SET clause run after the list has read the row, or null for an undisturbed save.
    // coluna is the column the warning must name, and valor is what must be stored there in the
    // end.
    struct Caso {
        const char* fora;
        const char* coluna;
        const char* valor;
    };
    const Caso casos[] = {
        {nullptr, "SITUACAO_MDFE", "D"},
        {"SITUACAO_MDFE = 'A'", "SITUACAO_MDFE", "A"},
        {"SITUACAO_FECHAMENTO = 'F'", "SITUACAO_FECHAMENTO", "F"},
        {"NUMERO_MDFE = 999", "NUMERO_MDFE", "999"},
        {"FORMA_EMISSAO = 2", "FORMA_EMISSAO", "2"},
        {"INFORMACAO_COMPLEMENTAR = 'Entregar pela doca 3'", "INFORMACAO_COMPLEMENTAR", "Entregar pela doca 3"},
        {"TOTAL_PESO_BRUTO_CARGA = 5", "TOTAL_PESO_BRUTO_CARGA", "5"},
    };
    for (const Caso& c : casos) {
        // Restores the columns that the cases change, so that one case's change is not taken for
        // the next one's. The list reads this state before fora is applied.
        db.exec(
            "UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'D', SITUACAO_FECHAMENTO = 'A', NUMERO_MDFE = 101, "
            "FORMA_EMISSAO = 1, INFORMACAO_COMPLEMENTAR = NULL, TOTAL_PESO_BRUTO_CARGA = 0 WHERE ID_MDFE = 1");
        form->MainTable->Close();
        form->MainTable->Open();
        ASSERT_TRUE(form->MainTable->Locate("ID_MDFE", 1));
        if (c.fora)
            db.exec(QString("UPDATE KEVRA_FIS.MDFE SET %1 WHERE ID_MDFE = 1").arg(QLatin1String(c.fora)));
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* f) {
            form->MainTable->FieldByName("INFORMACAO_COMPLEMENTAR")->SetAsString("Entrega agendada");
            if (c.fora) {
                // The warning appears while the editor is still open inside the outer script's
                // modal step, so it gets a script of its own within the handler.
                screen::ScreenScript aviso;
                aviso.expectMessage(QStringLiteral("Atenção! Este MDFe foi alterado fora desta tela depois que a "
                                                   "lista foi aberta (coluna %1). Feche o editor e atualize a lista "
                                                   "antes de gravar.")
                                        .arg(QLatin1String(c.coluna)));
                // Grava is called directly here, not through a click, so its EAbort has to be
                // caught on the spot; the editor can then still be closed in order.
                EXPECT_THROW(f->Grava(), EAbort);
                EXPECT_TRUE(aviso.satisfied());
                // Drops the refused edit, which is still pending in the shared dataset, before the
                // editor closes.
                form->MainTable->Cancel();
            } else {
                f->Grava();
            }
            f->Close();
        });
        EXPECT_EQ(screen::clickRaising(form->B_Altera), screen::Raised{});
        EXPECT_TRUE(script.satisfied());
        // For NUMERO_MDFE the list holds 101 and the table 999: a save that wrote the old row back
        // would leave 101. In the INFORMACAO_COMPLEMENTAR case both sides changed the same column,
        // and the text from outside must win over "Entrega agendada".
        EXPECT_EQ(coluna(c.coluna, 1), QLatin1String(c.valor)) << c.coluna;
        if (!c.fora) {
            EXPECT_EQ(coluna("INFORMACAO_COMPLEMENTAR", 1), QString("Entrega agendada"));
        }
    }
}

// No company chosen lists the companies the user may see, and none when he may see none.
TEST_F(ListaMDFeSelecao, WithoutAChosenCompanyOnlyPermittedCompaniesAreListed) {
    struct Caso {
        const char* permitidas;
        int emitente;
        int linhas;
    };
    // Permission and emitter both narrow the list. Emitter 2 has two rows with companies 1 and 2
    // permitted but none with company 1 alone, and emitter 1 goes from six rows to none when no
    // company is permitted.
    const Caso casos[] = {{"", 1, 0}, {"1", 2, 0}, {"1, 2", 2, 2}, {"1, 2", 1, 6}};
    for (const Caso& c : casos) {
        db.exec("DELETE FROM KEVRA.USUARIO_EMPRESA WHERE USERNAME = 'DEMO'");
        // Skipping empty parts makes "" mean no permission at all; otherwise the split would yield
        // one empty text and an INSERT without a company number.
        for (const QString& e : QString::fromLatin1(c.permitidas).split(", ", Qt::SkipEmptyParts))
            db.exec("INSERT INTO KEVRA.USUARIO_EMPRESA (USERNAME, CODIGO_EMPRESA) VALUES ('DEMO', " + e + ")");
        // The companies are read again before the list, so that the new permissions are in force
        // when the list opens. The empty key value stands for no company chosen.
        form->Q_Empresa->Close();
        form->Q_Empresa->Open();
        form->dblEmpresa->setKeyValue(QVariant());
        form->edtEmitente->setValue(c.emitente);
        form->MainTable->Close();
        form->MainTable->Open();
        EXPECT_EQ(form->MainTable->RecordCount(), c.linhas) << c.permitidas << " / " << c.emitente;
    }
}

// With no company chosen the list says what it shows, and neither "&Novo" nor the hand-over
// goes on: both ask for the company.
TEST_F(ListaMDFeSelecao, WithoutAChosenCompanyTheListSaysSoAndNewAndTheCentreAskForOne) {
    form->dblEmpresa->setKeyValue(QVariant());
    form->edtEmitente->setValue(1);
    form->MainTable->Close();
    form->MainTable->Open();
    // Asks for visibility relative to the form, so the result speaks of the label itself and not
    // of whether the window is on screen.
    EXPECT_TRUE(form->lblSemEmpresa->isVisibleTo(form));
    const int manifestos = db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE").toInt();
    {
        screen::ScreenScript script;
        script.expectMessage("Atenção! Informe a Empresa!");
        // The same message ends differently by button: "&Novo" returns quietly, the hand-over
        // below ends in EAbort. A change to the shared question must keep both endings.
        EXPECT_EQ(screen::clickRaising(form->B_Novo), screen::Raised{});
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE").toInt(), manifestos);
    {
        screen::ScreenScript script;
        script.expectMessage("Atenção! Informe a Empresa!");
        EXPECT_EQ(screen::clickRaising(form->B_Edoc).className, "EAbort");
        EXPECT_TRUE(script.satisfied());
    }
    // The editor opened on an existing manifest asks for the company on its own "&Novo" too.
    ASSERT_FALSE(form->MainTable->IsEmpty());
    screen::ScreenScript script;
    script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* f) {
        // A nested script again, since the editor's own "&Novo" asks while the outer script is
        // inside the editor's modal step.
        screen::ScreenScript aviso;
        aviso.expectMessage("Atenção! Informe a Empresa!");
        EXPECT_EQ(screen::clickRaising(f->B_Novo), screen::Raised{});
        EXPECT_TRUE(aviso.satisfied());
        form->MainTable->Cancel();
        f->Close();
    });
    EXPECT_EQ(screen::clickRaising(form->B_Altera), screen::Raised{});
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE").toInt(), manifestos);
}

// An outside carrier with its own certificate gets no new stand-alone manifest here, but its
// existing manifests still open in the editor.
TEST_F(ListaMDFeSelecao, AnOutsideCarriersManifestOpensThoughNoNewOneMayBeMade) {
    db.exec("UPDATE KEVRA_FIS.MDFE SET EMITENTE_ID_ENTIDADE = 10 WHERE ID_MDFE = 1");
    form->edtEmitente->setValue(10);
    form->MainTable->Close();
    form->MainTable->Open();
    ASSERT_TRUE(form->MainTable->Locate("ID_MDFE", 1));
    screen::ScreenScript script;
    // Set from within the handler, so the test can tell that the editor really opened and the
    // click did not merely end without an error.
    bool aberto = false;
    script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* f) {
        aberto = true;
        f->Close();
    });
    EXPECT_EQ(screen::clickRaising(form->B_Altera), screen::Raised{});
    EXPECT_TRUE(aberto);
    // Here the refusal arrives as an exception whose text is checked, so no dialog is scripted for
    // it.
    EXPECT_EQ(screen::clickRaising(form->B_Novo).message,
              "Atenção! Não é permitido incluir um novo Documento Avulso para Transportadores Terceirizados!");
}

// Only a manifest with stored XML and an access key gives a file; what gave none is named.
TEST_F(ListaMDFeSelecao, ExportSkipsAndNamesManifestsWithoutXmlOrKey) {
    // Gives manifest 1 a stored XML but still no access key, so the key is the reason for which it
    // is left out.
    db.exec("UPDATE KEVRA_FIS.MDFE SET ARQUIVO_MDFE = '<a/>' WHERE ID_MDFE = 1");
    struct Caso {
        std::initializer_list<int> marcados;
        const char* mensagem;
        QStringList arquivos;
    };
    const QString chave3 = coluna("CHAVE_ACESSO", 3);
    // With 1 and 3 ticked just one file results, yet it is packed in the archive, as more than one
    // manifest was ticked. With 2 alone the folder is still asked for, but nothing is written and
    // the message opens with "Nenhum XML exportado".
    const Caso casos[] = {
        {{1, 3},
         "XML(s) exportado(s): 1 de 2.\r\nNão exportados:\r\nMDFe 101 série 1: sem chave de acesso",
         {"ArquivosCompactados - XML.zip"}},
        {{2}, "Nenhum XML exportado:\r\nMDFe 102 série 1: sem XML armazenado", {}},
    };
    for (const Caso& c : casos) {
        form->MainTable->Close();
        form->MainTable->Open();
        marca(c.marcados);
        QTemporaryDir pasta;
        screen::ScreenScript script;
        script.expectChoice(vcl::DialogKind::Folder, mrOk, pasta.path());
        script.expectMessage(QString::fromUtf8(c.mensagem));
        EXPECT_EQ(screen::clickRaising(form->bExportarXML), screen::Raised{});
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), c.arquivos);
        if (!c.arquivos.isEmpty()) {
            os::ZipArchive zip(QDir(pasta.path()).filePath("ArquivosCompactados - XML.zip"), os::ZipArchive::Read);
            EXPECT_EQ(zip.entryNames(), QStringList{chave3 + ".xml"});
        }
    }
}

// A stored key that is no access key never becomes a file's name: the export stops, naming it,
// and writes nothing.
TEST_F(ListaMDFeSelecao, AStoredKeyThatIsNoAccessKeyNamesNoFile) {
    // Read before the loop overwrites the column, because the bad keys are cut from the real one.
    const QString chave3 = coluna("CHAVE_ACESSO", 3);
    db.exec("UPDATE KEVRA_FIS.MDFE SET ARQUIVO_MDFE = '<a/>' WHERE ID_MDFE = 3");
    // An access key has 44 digits. The cases are a relative path, a key one digit short, and two
    // texts of the right length with wrong characters: 40 digits plus "/../", and 43 digits plus a
    // letter. A check of the length alone would let the last two through.
    for (const QString& ruim :
         {QStringLiteral("../../../tmp/kevra"), chave3.left(43), chave3.left(40) + "/../", chave3.left(43) + "x"}) {
        db.exec(QStringLiteral("UPDATE KEVRA_FIS.MDFE SET CHAVE_ACESSO = '%1' WHERE ID_MDFE = 3").arg(ruim));
        form->MainTable->Close();
        form->MainTable->Open();
        marca({3});
        QTemporaryDir pasta;
        screen::ScreenScript script;
        script.expectChoice(vcl::DialogKind::Folder, mrOk, pasta.path());
        // The folder is chosen first and the key is checked afterwards, so the script holds the
        // folder step and no closing message.
        const screen::Raised r = screen::clickRaising(form->bExportarXML);
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8("Valor inválido para nome de arquivo (Chave de acesso)")))
            << ruim.toStdString() << ": " << r.message.toStdString();
        EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty()) << ruim.toStdString();
    }
}

// Two lists open at once: each works on its own editor and the editor's own dialogs, also
// after the other list is gone.
TEST_F(ListaMDFeSelecao, EachListWorksOnItsOwnEditorAndDialogs) {
    TF_MDFe* primeira = form;
    TF_MDFe* segunda = TForm::Create<TF_MDFe>(Application);
    segunda->Show();
    // Remembers the editor that each list opened first, for comparison with its later openings.
    std::map<TF_MDFe*, TF_MDFeDetalhe*> editores;
    auto altera = [&](TF_MDFe* lista, int id) {
        ASSERT_TRUE(lista->MainTable->Locate("ID_MDFE", id));
        screen::ScreenScript script;
        script.expectModal<TF_MDFeDetalhe>([&](TF_MDFeDetalhe* f) {
            // The same editor each time the same list opens one.
            EXPECT_EQ(editores.emplace(lista, f).first->second, f);
            EXPECT_EQ(f->Lista(), lista);
            // The globals must follow the list being worked on, not the one created last: after
            // the second list was used, the first one's click has to bring F_MDFe back to itself.
            EXPECT_EQ(F_MDFe, lista);
            EXPECT_EQ(f->edtEmitente->DataSource(), lista->DS_MainTable);
            ASSERT_NE(F_MDFeDetalheSeguro, nullptr);
            EXPECT_EQ(F_MDFeDetalheSeguro->Dados(), f->DS_mdfe_seguro);
            EXPECT_EQ(lista->MainTable->FieldByName("ID_MDFE")->AsInteger(), id);
            f->Cancela();
            f->setModalResult(mrCancel);
        });
        EXPECT_EQ(screen::clickRaising(lista->B_Altera), screen::Raised{});
        EXPECT_TRUE(script.satisfied());
    };
    // The first list is opened again after the second one was used, which is when a mix-up of
    // editors or dialogs would show.
    altera(primeira, 1);
    altera(segunda, 2);
    altera(primeira, 3);
    EXPECT_NE(editores[primeira], editores[segunda]);
    // Freed by hand, as TearDown frees just the fixture's own form. F_MDFe must then point to the
    // remaining list, and that list must still open its editor.
    segunda->Free();
    EXPECT_EQ(F_MDFe, primeira);
    altera(primeira, 1);
}

// Every search of the manifest screens goes through the one search dialog of the library,
// which stays for the next search and for LibExit to free.
TEST_F(ListaMDFeSelecao, SearchesUseTheSharedSearchDialog) {
    // The dialog may already be there from an earlier search, in which case that one is used;
    // making another would defeat the identity check.
    if (!F_PesquisaGlobal5)
        Application->CreateForm(F_PesquisaGlobal5);
    TF_PesquisaGlobal5* compartilhado = F_PesquisaGlobal5;
    // Kept as functions so that each search runs after its own script has been set up in the loop.
    const std::function<void()> buscas[] = {
        [&] { EXPECT_EQ(screen::clickRaising(form->btnMotorista), screen::Raised{}); },
        [&] { EXPECT_EQ(screen::clickRaising(form->btnVeiculo), screen::Raised{}); },
        [&] { EXPECT_EQ(screen::clickRaising(form->b_emitente), screen::Raised{}); },
    };
    for (const auto& busca : buscas) {
        screen::ScreenScript script;
        script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* f) {
            EXPECT_EQ(f, compartilhado);
            f->setModalResult(mrCancel);
        });
        busca();
        EXPECT_TRUE(script.satisfied());
        // Cancelling a search must neither free nor replace the shared dialog, as the next search
        // expects the same one.
        EXPECT_EQ(F_PesquisaGlobal5, compartilhado);
    }
}

}  // namespace
