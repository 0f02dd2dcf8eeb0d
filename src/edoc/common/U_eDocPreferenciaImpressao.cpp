/*
 * Keeps a person's printing preference in two separate places: the chosen printer name in an ini
 * file, and a database row edited through a cached query. The constructor wires the handlers that
 * do the writing: selecting a printer stores its name at once, while posting the row sends it to
 * the database. Opening the preference must set the ID_ENTIDADE parameter before a row is
 * appended, because the insert handler copies the new row's owner from that parameter.
 */
#include "edoc/common/U_eDocPreferenciaImpressao.h"

#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/os/TIniFile.h"
#include "platform/vcl/TComboBox.h"
#include "edoc/common/U_eDocCentro.h"
#include "shared/TransacaoPropria.h"
#include "shared/U_KEVRA.h"

TPreferenciaImpressao::TPreferenciaImpressao(TF_eDocCentro* centro, QWidget* grupo) : f(centro) {
    cmbImpressoras = new TComboBox(f, grupo);
    cmbImpressoras->Name = QStringLiteral("cmbImpressoras");
    cmbImpressoras->setStyle(TComboBox::csDropDownList);
    cmbImpressoras->setBounds(170, 122, 228, 21);
    // The handlers capture this object while the box and the query belong to the form, so it must
    // live as long as they can fire.
    cmbImpressoras->OnSelect = [this](TObject*) { gravarImpressoraPreferida(); };

    Q_UsuarioPreferencias = NovaConsulta(
        f, QStringLiteral("Q_UsuarioPreferencias"),
        {QStringLiteral("select ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE"),
         QStringLiteral("  from KEVRA.USUARIO_PREFERENCIAS"), QStringLiteral(" where ID_ENTIDADE = :ID_ENTIDADE")});
    Q_UsuarioPreferencias->CachedUpdates = true;
    // The row is written back by its id; a new one with its four columns.
    auto* updPreferencias = new TUpdateSQL(f);
    updPreferencias->Name = QStringLiteral("UPD_UsuarioPreferencias");
    updPreferencias->InsertSQL = {
        QStringLiteral("insert into KEVRA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, "
                       "IMPRESSORA, ID_ENTIDADE)"),
        QStringLiteral("values (:ID_USUARIO_PREFERENCIAS, :UTILIZA_IMPRESSAO_EDOC, :IMPRESSORA, :ID_ENTIDADE)")};
    // ID_ENTIDADE is left out of the update, so editing a row never moves it to another person.
    // OLD_ takes the id as it was read.
    updPreferencias->ModifySQL = {
        QStringLiteral("update KEVRA.USUARIO_PREFERENCIAS set UTILIZA_IMPRESSAO_EDOC = :UTILIZA_IMPRESSAO_EDOC, "
                       "IMPRESSORA = :IMPRESSORA"),
        QStringLiteral(" where ID_USUARIO_PREFERENCIAS = :OLD_ID_USUARIO_PREFERENCIAS")};
    Q_UsuarioPreferencias->SetUpdateObject(updPreferencias);
    // Append runs this at once, so a sequence value is used even when the new row is never posted.
    Q_UsuarioPreferencias->AfterInsert = [this](TDataSet* d) {
        d->FieldByName(QStringLiteral("ID_USUARIO_PREFERENCIAS"))
            ->SetAsFloat(ProximoSequencial(QStringLiteral("KEVRA.SQ_USUARIO_PREFERENCIAS")));
        d->FieldByName(QStringLiteral("ID_ENTIDADE"))
            ->SetValue(Q_UsuarioPreferencias->ParamByName(QStringLiteral("ID_ENTIDADE"))->Value());
        d->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->SetAsInteger(0);
    };
    // Cached updates hold a post in memory until ApplyUpdates. If that raises, neither
    // CommitUpdates nor confirmar is reached.
    Q_UsuarioPreferencias->AfterPost = [this](TDataSet* d) {
        TransacaoPropria t(Q_UsuarioPreferencias->Database());
        t.iniciar();
        d->ApplyUpdates();
        d->CommitUpdates();
        t.confirmar();
    };
}

void TPreferenciaImpressao::selecionarImpressoraPreferida() {
    cmbImpressoras->setItemIndex(-1);
    const QStringList itens = cmbImpressoras->Items();
    // The match is exact, case included, and the loop runs on: with items A, B, A and the name A,
    // index 0 is set, then 2.
    for (int i = 0; i < itens.size(); ++i)
        if (itens[i] == FNomeImpressora)
            cmbImpressoras->setItemIndex(i);
}

void TPreferenciaImpressao::carregarPreferenciaUsuario() {
    if (carregamentoDoCentro)
        carregamentoDoCentro();
    else
        abrirPreferenciaUsuario();
}

void TPreferenciaImpressao::abrirPreferenciaUsuario() {
    auto pessoa = NovaConsulta({QStringLiteral("select ID_ENTIDADE from KEVRA_RH.FUNCIONARIO"),
                                QStringLiteral(" where UPPER(USERNAME) = :USUARIO")});
    pessoa->ParamByName(QStringLiteral("USUARIO"))->SetAsString(UsuarioBanco().trimmed().toUpper());
    pessoa->Open();
    Q_UsuarioPreferencias->Close();
    // No matching employee gives 0, and a row appended then carries ID_ENTIDADE 0.
    Q_UsuarioPreferencias->ParamByName(QStringLiteral("ID_ENTIDADE"))
        ->SetAsFloat(pessoa->IsEmpty() ? 0 : pessoa->Fields().first()->AsFloat());
    Q_UsuarioPreferencias->Open();
    // Either branch leaves the query in an editing state; nothing is written until a Post.
    if (Q_UsuarioPreferencias->IsEmpty())
        Q_UsuarioPreferencias->Append();
    else
        Q_UsuarioPreferencias->Edit();
}

void TPreferenciaImpressao::gravarImpressoraPreferida() {
    FNomeImpressora = cmbImpressoras->Text();
    TIniFile edoc(f->GetNomeDiretorioTemp() + QStringLiteral("eDOC.ini"));
    edoc.WriteString(QStringLiteral("NFe"), QStringLiteral("Printer"), FNomeImpressora);
}
