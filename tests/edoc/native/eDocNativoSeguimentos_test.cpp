// The follow-ups the native centre's romaneio page runs from its buttons: "Reenvia Email" queues
// the carrier's e-mail of the load again, with the note's XML and DANFE.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "CentroNFeTeste.h"
#include "ScreenScript.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

namespace {

// Load 9001 carried by the follow-ups' carrier 9990, which wants its loads' notes by e-mail;
// its note 9104 authorised through the authority.
class SeguimentosNativo : public nfeteste::CentroNFe {
protected:
    // Sending the note here gives the test an authorised document to mail. The closing assertion
    // is fatal, so if 9104 does not reach SITUACAO 'A' the test body does not run.
    void SetUp() override {
        nfeteste::CentroNFe::SetUp();
        db.exec("UPDATE KEVRA_VEN.ROMANEIO SET SEQUENCIAL_TRANSPORTADORA = 9990 WHERE SEQUENCIAL_ROMANEIO = 9001");
        // The batch is a query with the note's id, number and access key. It has to be open before
        // it is handed over, and `lote` keeps ownership, lending only the raw pointer.
        auto lote =
            NovaConsulta({QStringLiteral("select ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CHAVE_ACESSO from "
                                         "KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = 9104")});
        lote->Open();
        TRetornoManager retorno;
        form->paginaNFe->enviarLoteNFe(lote.get(), retorno);
        ASSERT_EQ(coluna("SITUACAO", 9104).toString(), "A");
    }
};

}  // namespace

TEST_F(SeguimentosNativo, EmailResendOnTheRomaneioPageQueuesTheCarriersEmailAgain) {
    // List 14 picks the loads the page shows, so it is emptied and filled before gerenciarRomaneio
    // opens the window.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 9001);
    screen::ScreenScript script;
    // The answers are queued before the click that raises the questions. Refusing the second one
    // limits the resend to the note's own e-mail.
    script.expectConfirmation("Deseja reenviar o email da nota Fiscal eletrônica?", mrYes);
    script.expectConfirmation("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?", mrNo);
    QString registro;
    script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
        // Clearing the ticks first leaves 9104 as the one row with SEL = 1.
        f->b_DesmarcarTodos->Click();
        ASSERT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", 9104));
        f->paginaNFe->Q_Romaneio->Edit();
        f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
        f->paginaNFe->Q_Romaneio->Post();
        f->btnReenvia->Click();
        // The progress text is copied out while the form is still open, because it is checked
        // after the modal call returns.
        registro = f->RichProgresso->Lines().join(QLatin1Char('\n'));
        f->Close();
    });
    form->gerenciarRomaneio();
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(registro.contains(QStringLiteral("E-mail do Romaneio (9001) enviado para Transportadora (9990).")))
        << registro.toStdString();
    // The join gives one row per attachment, so one notification with two files yields two rows.
    // Both names begin with the access key, so ordering by name puts .pdf before .xml.
    auto q =
        NovaConsulta({QStringLiteral("select n.chave, n.assunto, a.nome_arquivo from kevra.notificacao n"
                                     "  join kevra.notificacao_anexo a on a.id_notificacao = n.id_notificacao"
                                     " where n.destinatario = 'frota@rapidosdosul.example' order by a.nome_arquivo")});
    q->Open();
    QStringList linhas;
    for (; !q->Eof(); q->Next())
        linhas << q->Fields().at(0)->AsString() + QStringLiteral(" | ") + q->Fields().at(1)->AsString() +
                      QStringLiteral(" | ") + q->Fields().at(2)->AsString();
    const QString chave = coluna("CHAVE_ACESSO", 9104).toString();
    // The whole list is compared, so a missing file or a second queued copy with attachments would
    // fail here.
    EXPECT_EQ(linhas,
              QStringList({QStringLiteral("9104 | Romaneio 9001 - ABC1D23 | ") + chave + QStringLiteral(".pdf"),
                           QStringLiteral("9104 | Romaneio 9001 - ABC1D23 | ") + chave + QStringLiteral(".xml")}));
}
