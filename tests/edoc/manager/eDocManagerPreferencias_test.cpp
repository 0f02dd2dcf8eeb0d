#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "platform/vcl/TCheckBox.h"

namespace {

using ManagerPreferenciaImpressora = managertest::ManagerNotasConhecimentos;

}  // namespace

TEST_F(ManagerPreferenciaImpressora, APersonsRowIsMadeOnFirstUseAndItsPrinterReselected) {
    paginaNFe({101});
    const QVariant pessoa = db.scalar("SELECT ID_ENTIDADE FROM KEVRA_RH.FUNCIONARIO WHERE UPPER(USERNAME) = USER");
    auto linha = [&](const char* coluna) {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM KEVRA.USUARIO_PREFERENCIAS WHERE ID_USUARIO_PREFERENCIAS IS NOT NULL")
                .arg(QLatin1String(coluna)));
    };
    // First use: an unsaved row; closing with the box cleared stores 0 and no printer.
    form->carregaPreferenciasUsuario();
    EXPECT_FALSE(form->CheckUtilizaImpressaoEdoc->Checked());
    EXPECT_FALSE(linha("ID_USUARIO_PREFERENCIAS").isValid());
    form->gravaPreferenciasUsuario();
    EXPECT_EQ(linha("UTILIZA_IMPRESSAO_EDOC").toInt(), 0);
    EXPECT_EQ(linha("IMPRESSORA").toString(), "");
    EXPECT_EQ(linha("ID_ENTIDADE").toDouble(), pessoa.isValid() ? pessoa.toDouble() : 0);
    EXPECT_GT(linha("ID_USUARIO_PREFERENCIAS").toInt(), 0);
    // The row holds the preference's four columns and nothing of the host's per-screen settings.
    for (const char* coluna : {"USERNAME", "TELA", "PREFERENCIA"})
        EXPECT_TRUE(linha(coluna).isNull()) << coluna;

    const struct {
        const char* lista;
        const char* guardada;
        QStringList itens;
        const char* escolhida;
    } casos[] = {
        {"A;B;C", "B", {"A", "B", "C"}, "B"},
        {"A;B;C", "X", {"A", "B", "C"}, "A"},
        {"A; ;B", "B", {"A", "B"}, "B"},
        {" ", "B", {}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lista);
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = '%1' WHERE CODIGO_EMPRESA = 1")
                    .arg(QLatin1String(c.lista)));
        db.exec(QStringLiteral("UPDATE KEVRA.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = 1, IMPRESSORA = '%1' "
                               "WHERE ID_USUARIO_PREFERENCIAS IS NOT NULL")
                    .arg(QLatin1String(c.guardada)));
        form->Q_Parametros->Close();
        form->Q_Parametros->Open();
        form->carregaPreferenciasUsuario();
        EXPECT_TRUE(form->CheckUtilizaImpressaoEdoc->Checked());
        EXPECT_EQ(form->ComboBoxImpressoras->Items(), c.itens);
        EXPECT_EQ(form->ComboBoxImpressoras->Text(), c.escolhida);
        // Closing stores what is chosen; an empty list keeps the stored name.
        form->gravaPreferenciasUsuario();
        EXPECT_EQ(linha("IMPRESSORA").toString(), *c.escolhida ? c.escolhida : c.guardada);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.USUARIO_PREFERENCIAS WHERE ID_USUARIO_PREFERENCIAS IS NOT NULL")
                      .toInt(),
                  1);
    }
}

// Showing the centre reads the person's stored preference with this centre's boxes: the box
// ticked, the company's printers listed and the stored one chosen.
TEST_F(ManagerPreferenciaImpressora, ShowingTheCentreReadsThePersonsPreferenceIntoItsBoxes) {
    paginaNFe({101});
    const QVariant pessoa = db.scalar("SELECT ID_ENTIDADE FROM KEVRA_RH.FUNCIONARIO WHERE UPPER(USERNAME) = USER");
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'A;B;C' WHERE CODIGO_EMPRESA = 1");
    db.exec(QStringLiteral("INSERT INTO KEVRA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, "
                           "IMPRESSORA, ID_ENTIDADE) VALUES (900, 1, 'B', %1)")
                .arg(pessoa.isValid() ? pessoa.toDouble() : 0));
    form->Q_Parametros->Close();
    form->Q_Parametros->Open();
    ASSERT_FALSE(form->CheckUtilizaImpressaoEdoc->Checked());
    form->Show();
    EXPECT_TRUE(form->CheckUtilizaImpressaoEdoc->Checked());
    EXPECT_TRUE(form->ComboBoxImpressoras->isVisibleTo(form));
    EXPECT_EQ(form->ComboBoxImpressoras->Items(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(form->ComboBoxImpressoras->Text(), "B");
    EXPECT_EQ(form->preferenciaImpressao->Q_UsuarioPreferencias->State(), dsEdit);
}

// The row is the shared preference query's: choosing a printer puts its name into the row at
// once, unticking clears the list, ticking again refills it with the row's printer selected, and
// the close writes what the row holds.
TEST_F(ManagerPreferenciaImpressora, TheChosenPrinterGoesIntoTheRowAndTheCloseWritesIt) {
    paginaNFe({101});
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'A;B;C' WHERE CODIGO_EMPRESA = 1");
    form->Q_Parametros->Close();
    form->Q_Parametros->Open();
    form->carregaPreferenciasUsuario();
    ASSERT_FALSE(form->CheckUtilizaImpressaoEdoc->Checked());
    form->CheckUtilizaImpressaoEdoc->setChecked(true);
    EXPECT_EQ(form->ComboBoxImpressoras->Items(), QStringList({"A", "B", "C"}));
    form->ComboBoxImpressoras->setItemIndex(2);
    form->ComboBoxImpressoras->hidePopup();
    QCoreApplication::processEvents();
    auto campo = [&](const char* nome) {
        return form->preferenciaImpressao->Q_UsuarioPreferencias->FieldByName(nome)->AsString();
    };
    EXPECT_EQ(campo("IMPRESSORA"), "C");
    EXPECT_EQ(campo("UTILIZA_IMPRESSAO_EDOC"), "1");
    form->CheckUtilizaImpressaoEdoc->setChecked(false);
    EXPECT_TRUE(form->ComboBoxImpressoras->Items().isEmpty());
    EXPECT_EQ(campo("UTILIZA_IMPRESSAO_EDOC"), "0");
    form->CheckUtilizaImpressaoEdoc->setChecked(true);
    EXPECT_EQ(form->ComboBoxImpressoras->Text(), "C");
    // Nothing reaches the table before the close.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.USUARIO_PREFERENCIAS WHERE UTILIZA_IMPRESSAO_EDOC = 1").toInt(), 0);
    form->gravaPreferenciasUsuario();
    EXPECT_EQ(db.scalar("SELECT IMPRESSORA FROM KEVRA.USUARIO_PREFERENCIAS WHERE UTILIZA_IMPRESSAO_EDOC = 1").toString(),
              "C");
}

TEST_F(ManagerPreferenciaImpressora, APreferenceThatCannotBeSavedKeepsTheCentreOpen) {
    paginaNFe({101});
    form->carregaPreferenciasUsuario();
    form->RichProgresso->AddLine("linha", clBlack);
    // The keys the new row takes (the showing loads the row again, with the next key each time)
    // are meanwhile held by other rows: the insert is refused.
    const int chave =
        form->preferenciaImpressao->Q_UsuarioPreferencias->FieldByName("ID_USUARIO_PREFERENCIAS")->AsInteger();
    for (int id = chave; id <= chave + 5; ++id)
        db.exec(QStringLiteral("INSERT INTO KEVRA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, ID_ENTIDADE) "
                               "VALUES (%1, -1)")
                    .arg(id));
    // The application's error dialog tells the database's refusal; the close does not happen.
    screen::ScreenScript script;
    script.expectChoice(vcl::DialogKind::MessageBox, IDOK);
    form->Show();
    form->Close();
    ASSERT_FALSE(script.seen().isEmpty());
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(form->RichProgresso->Lines().join("").isEmpty());
    EXPECT_FALSE(guarda.isNull());
}
