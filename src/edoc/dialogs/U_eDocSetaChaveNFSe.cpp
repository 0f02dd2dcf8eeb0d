/*
 * Records by hand the verification key of a service invoice that the city hall answered without
 * one. The caller puts the RPS in edNFSe and the issuer's municipality in codigoMunicipio before
 * showing the dialog, and the user types only the key. B_OKClick checks both texts, opens the
 * EdocNFSe connection set up by the constructor, and turns the rejected row of that RPS into a
 * sent one. The base class gets its OK click only after a row has really changed, since the
 * earlier exits leave through Abort.
 */
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"

#include "framework/FormParts.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"

TF_eDocSetaChaveNFSe* F_eDocSetaChaveNFSe = nullptr;

TF_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe(TComponent* owner) : TFilter(owner) {
    Name = QStringLiteral("F_eDocSetaChaveNFSe");
    F_eDocSetaChaveNFSe = this;
    setCaption(QStringLiteral("Informe Chave NFSe"));
    Position = poScreenCenter;
    setBorderStyle(bsDialog);
    setClientSize(430, 220);
    Label1 = framework::rotulo(this, this, QStringLiteral("Label1"),
                               QStringLiteral("Informe Chave Consultada na Prefeitura"), 12, 46, 300, 16);
    edChave = new TEdit(this, this);
    edChave->Name = QStringLiteral("edChave");
    edChave->setBounds(12, 64, 200, 22);
    // Upper case only, as typed.
    QObject::connect(edChave, &QLineEdit::textEdited, edChave, [e = edChave](const QString& t) {
        // setText moves the cursor to the end, so its place is kept and put back; otherwise a
        // letter typed in the middle of the key would throw the user to its end. Qt emits
        // textEdited only for the user's edits, so this setText does not call the handler again.
        const int cursor = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(cursor);
    });
    Label2 = framework::rotulo(
        this, this, QStringLiteral("Label2"),
        QStringLiteral("É necessário informar manualmente a chave da nota consultada na prefeitura. Porque por algum "
                       "motivo a prefeitura não retornou essa chave da nota que é composta por 8 letras separadas por "
                       "um hifen, por exemplo: ABCD-XYZW"),
        12, 94, 406, 64);
    Label2->setWordWrap(true);
    Label3 = framework::rotulo(this, this, QStringLiteral("Label3"), QStringLiteral("NFSe"), 12, 166, 100, 16);
    edNFSe = new TEdit(this, this);
    edNFSe->Name = QStringLiteral("edNFSe");
    edNFSe->setBounds(12, 184, 200, 22);
    edNFSe->setEnabled(false);
    edNFSe->setFocusPolicy(Qt::NoFocus);

    EdocNFSe = new TDatabase(this);
    EdocNFSe->Name = QStringLiteral("EdocNFSe");
    EdocNFSe->DatabaseName = QStringLiteral("EdocNFSe");
    EdocNFSe->LoginPrompt = false;
    EdocNFSe->SetParams({QStringLiteral("SERVER NAME=DSN=EdocNFSe"), QStringLiteral("USER NAME="),
                         QStringLiteral("PASSWORD="), QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT")});
}

TF_eDocSetaChaveNFSe::~TF_eDocSetaChaveNFSe() {
    // A newer dialog may already have taken the global pointer, so it is cleared only while it
    // still names this one.
    if (F_eDocSetaChaveNFSe == this)
        F_eDocSetaChaveNFSe = nullptr;
}

void TF_eDocSetaChaveNFSe::B_OKClick(TObject* Sender) {
    // The key is stored as typed: the hyphen counts as one of its characters.
    const QString chave = edChave->Text();
    const QString rps = edNFSe->Text();
    // Only the length is tested: "ABCDXYZW" (8) and "ABCD-XYZW" (9) pass, "ABC-XYZ" (7) is
    // refused. An empty RPS gets the same message, as the update would have no note to look for.
    if (chave.size() < 8 || rps.isEmpty()) {
        MessageDlg(QStringLiteral("Informe a chave!"), mtWarning, mbOK);
        Abort();
    }
    EdocNFSe->Open();
    const QString hoje = FormatDateTime(QStringLiteral("dd/mm/yyyy"), Date());
    TQuery q;
    q.SetDatabase(EdocNFSe);
    q.SQL << QStringLiteral("update \"TspdNFSe\" set nprotocolo = :nprotocolo, dtautorizacao = :dtautorizacao,")
          << QStringLiteral("       nnota = :nnota, codverificacao = :codverificacao, situacao = 'ENVIADA'")
          << QStringLiteral(" where nrps = :nrps and situacao = 'REJEITADA'");
    // With key ABCD-XYZW and municipality 1234567 the protocol reads "ABCD-XYZW_", today's date as
    // dd/mm/yyyy, then " 00:00:00_1_1234567".
    q.ParamByName(QStringLiteral("nprotocolo"))
        ->SetAsString(chave + QStringLiteral("_") + hoje + QStringLiteral(" 00:00:00_1_") + codigoMunicipio);
    q.ParamByName(QStringLiteral("dtautorizacao"))->SetAsDate(Date());
    q.ParamByName(QStringLiteral("nnota"))->SetAsString(rps);
    // The key is the note's verification code at the city hall.
    q.ParamByName(QStringLiteral("codverificacao"))->SetAsString(chave);
    q.ParamByName(QStringLiteral("nrps"))->SetAsString(rps);
    q.ExecSQL();
    if (q.RowsAffected() == 0) {
        // Nothing was waiting for a key under that RPS: saying it was applied would be false.
        MessageDlg(QStringLiteral("Nenhuma NFSe \"REJEITADA\" encontrada para o RPS ") + rps +
                       QStringLiteral("! A chave não foi aplicada."),
                   mtWarning, mbOK);
        Abort();
    }
    MessageDlg(QStringLiteral("Ok, chave aplicada!"), mtInformation, mbOK);
    TFilter::B_OKClick(Sender);
}
