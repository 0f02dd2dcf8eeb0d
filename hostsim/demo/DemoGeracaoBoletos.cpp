/*
 * Runs the slip form and the trade-bill print on fixed demo notes and titles, then shows what came
 * of it. The runs that use the form pass their input through numbered selection lists: notes go
 * into list 9 and titles into list 10, filled before the form is called and emptied afterwards.
 * The send run also registers a local object as the native centre, gathers its log lines and reads
 * the database back for the queued mails and stored slips. The homologation run branches on the
 * state read at its start, so a state changed at its end takes effect on the next run.
 */
#include "DemoGeracaoBoletos.h"

#include <memory>

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "billing/forms/CentroBoleto.h"
#include "billing/forms/GeracaoBoleto.h"
#include "billing/forms/U_EdocImpressaoBoleto.h"
#include "billing/forms/U_Rel_DivergenciaHomologacao.h"
#include "framework/U_Preview.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "shared/U_KEVRA.h"
#include "shared/U_KEVRA_Arquivos.h"

namespace {

// Stands in for the open centre: its progress log is the demo window's text.
class CentroDemo : public ICentroBoleto {
public:
    // The run adds its own messages to this same list, so the form's log and the run's steps come
    // out in the order they happened.
    QStringList linhas;
    bool CentroExibindo() const override { return true; }
    bool PaginaNFeVisivel() const override { return false; }
    bool PaginaNFSeVisivel() const override { return false; }
    void exibirLog(const QString& texto, TColor cor) override {
        // The window is plain text, so the colour survives only as a prefix: a clRed "Falha" is
        // kept as "[erro] Falha", and a text in another colour is kept unchanged.
        linhas << (cor == clRed ? QStringLiteral("[erro] ") : QString()) + texto;
    }
};

// The demo company's PSP credentials (written by kevra-host at start) into the PIX settings of
// the 341 account.
bool configurarPix() {
    const QString ini = QDir(os::hostProgramFolder()).filePath(QStringLiteral("pixDemo.ini"));
    // Returning before the SQL leaves the account with whatever PIX settings it already has.
    if (!QFileInfo::exists(ini))
        return false;
    const TIniFile config(ini);
    const QString s = QStringLiteral("PSP341");
    // One update sets all five columns of account 97341. A key missing from the ini still
    // overwrites its column, with the empty default given to ReadString.
    auto q = NovaConsulta({QStringLiteral(
        "UPDATE KEVRA_FIN.PARAMETROS_COBRANCA SET QR_CODE_CLIENT_ID = :ID, QR_CODE_CLIENT_SECRET = :SEGREDO,"
        " QR_CODE_CAMINHO_CERTIFICADO = :CERT, QR_CODE_CAMINHO_ARQ_KEY = :CHAVE, QR_CODE_CHAVE_PIX = :PIX"
        " WHERE SEQUENCIAL_CONTA_CORRENTE = 97341")});
    q->ParamByName(QStringLiteral("ID"))->SetAsString(config.ReadString(s, QStringLiteral("ClientID"), QString()));
    q->ParamByName(QStringLiteral("SEGREDO"))
        ->SetAsString(config.ReadString(s, QStringLiteral("ClientSecret"), QString()));
    q->ParamByName(QStringLiteral("CERT"))
        ->SetAsString(config.ReadString(s, QStringLiteral("ArqCertificado"), QString()));
    q->ParamByName(QStringLiteral("CHAVE"))
        ->SetAsString(config.ReadString(s, QStringLiteral("ArqChavePrivada"), QString()));
    q->ParamByName(QStringLiteral("PIX"))->SetAsString(config.ReadString(s, QStringLiteral("ChavePIX"), QString()));
    q->ExecSQL();
    return true;
}

// The filter is the source table alone, so mails that earlier runs left in the table are listed
// too, oldest id first. A row with two attachments reads "DESTINATARIO <- ASSUNTO (anexos: 2)".
QStringList emailsEnfileirados() {
    auto q =
        NovaConsulta({QStringLiteral("SELECT N.DESTINATARIO, N.ASSUNTO, (SELECT COUNT(*) FROM KEVRA.NOTIFICACAO_ANEXO A"
                                     " WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO) FROM KEVRA.NOTIFICACAO N"
                                     " WHERE N.TABELA = 'KEVRA_FIN.TITULO_RECEBER' ORDER BY N.ID_NOTIFICACAO")});
    q->Open();
    QStringList linhas;
    for (; !q->Eof(); q->Next())
        linhas << q->Fields().at(0)->AsString() + QStringLiteral(" <- ") + q->Fields().at(1)->AsString() +
                      QStringLiteral(" (anexos: ") + q->Fields().at(2)->AsString() + QLatin1Char(')');
    return linhas;
}

// Covers the demo's title range whether or not a title has a slip: one without any still gets a
// line, with 0 in the last column. The PIX column tells only whether a copy-and-paste code is
// stored, not what it is.
QStringList boletosGuardados() {
    auto q = NovaConsulta({QStringLiteral(
        "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.CODIGO_BANCO, T.NUMERO_TITULO_BANCO, T.LINHA_DIGITAVEL_BOLETO,"
        " CASE WHEN T.QR_CODE_COPIA_COLA IS NULL THEN '-' ELSE 'PIX' END,"
        " (SELECT COUNT(*) FROM KEVRA_FIN.TITULO_RECEBER_BOLETO B WHERE B.SEQUENCIAL_TITULO_RECEBER = "
        "T.SEQUENCIAL_TITULO_RECEBER)"
        " FROM KEVRA_FIN.TITULO_RECEBER T WHERE T.SEQUENCIAL_TITULO_RECEBER BETWEEN 97000 AND 97999 ORDER BY 1")});
    q->Open();
    QStringList linhas;
    for (; !q->Eof(); q->Next()) {
        QStringList c;
        // The fields are joined in SELECT order, so a column added or moved in the query needs the
        // same change in the heading that gerarBoletosDasNotas writes above these lines.
        for (TField* f : q->Fields())
            c << f->AsString();
        linhas << c.join(QStringLiteral(" | "));
    }
    return linhas;
}

}  // namespace

void gerarBoletosDasNotas() {
    InstalaVisualizacaoRelatorios();
    CentroDemo centro;
    // What is registered is the address of a local object, so the registration has to be taken
    // back before this function returns.
    boletos::RegistrarCentro(boletos::Centro::Nativo, &centro);
    // Missing PIX settings do not stop the run; the log notes it and the slips are generated all
    // the same.
    if (!configurarPix())
        centro.linhas << QStringLiteral("Os serviços PIX de demonstração não estão ativos: o título 341 fica sem PIX.");
    centro.linhas << QStringLiteral("Iniciando geração e envio dos Boletos...");
    bool resultado = false;
    // CreateForm takes the global F_eDocImpressaoBoleto, which is then copied to a local pointer
    // for the settings below and for the Free after the run.
    Application->CreateForm(F_eDocImpressaoBoleto);
    TF_eDocImpressaoBoleto* form = F_eDocImpressaoBoleto;
    form->Empresa = 1;
    form->SetEnviaBoletoApenasSeNaoExistir(1);
    // The merged slips open in the PDF viewer instead of going to the printer.
    form->Imprimir = 0;
    try {
        // Emptied first so that numbers left by an earlier selection do not join notes 97001 to
        // 97003.
        LimpaClausulaIn(9);
        for (int nota : {97001, 97002, 97003})
            InsereClausulaIn(9, nota);
        resultado = form->GerenciarGeracaoBoleto(opEnviar, true, false, false);
        centro.linhas << (resultado ? QStringLiteral("Geração dos Boletos Concluída...")
                                    : QStringLiteral("Falha no Envio dos Boletos!"));
    } catch (const EAbort&) {
        // The EAbort handler stands before the one for Exception because in the VCL EAbort derives
        // from it; in the other order an abort would be logged as an error.
        centro.linhas << QStringLiteral("Geração interrompida.");
    } catch (const Exception& e) {
        centro.linhas << QStringLiteral("[erro] ") + e.Message;
    }
    // Since the handlers above do not rethrow, this clean-up runs after a success, an abort or an
    // Exception alike, and it is finished before the result window opens.
    LimpaClausulaIn(9);
    form->Free();
    boletos::RegistrarCentro(boletos::Centro::Nativo, nullptr);

    QDialog janela;
    janela.setWindowTitle(QStringLiteral("Boletos das notas 97001 a 97003"));
    auto* layout = new QVBoxLayout(&janela);
    auto* texto = new QPlainTextEdit(&janela);
    texto->setReadOnly(true);
    // Both queries run here, after the generation, so the text shows what the run left in the
    // database; it is not refreshed while the window is open.
    texto->setPlainText(
        centro.linhas.join(QLatin1Char('\n')) + QStringLiteral("\n\nE-mails na caixa de saída (KEVRA.NOTIFICACAO):\n") +
        emailsEnfileirados().join(QLatin1Char('\n')) +
        QStringLiteral("\n\nTítulo | banco | nosso número | linha digitável | PIX | boletos gravados\n") +
        boletosGuardados().join(QLatin1Char('\n')) +
        QStringLiteral("\n\nNa segunda execução os boletos gravados são reenviados, sem novo nosso número."));
    layout->addWidget(texto);
    auto* botoes = new QHBoxLayout;
    auto* abrir = new QPushButton(QStringLiteral("Abrir Merge.pdf"), &janela);
    QObject::connect(abrir, &QPushButton::clicked,
                     [] { AbreArquivo(os::temporaryFolder() + QStringLiteral("Merge.pdf")); });
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), &janela);
    QObject::connect(fechar, &QPushButton::clicked, &janela, &QDialog::accept);
    botoes->addWidget(abrir);
    botoes->addStretch();
    botoes->addWidget(fechar);
    layout->addLayout(botoes);
    janela.resize(900, 520);
    janela.exec();
}

void imprimirDuplicatas() {
    InstalaVisualizacaoRelatorios();
    try {
        // A false answer is reported as nothing to print, not as an error. An abort ends without a
        // message, and other Exceptions show theirs.
        if (!boletos::ImprimirDuplicatas({9851, 9852}, 1))
            MessageDlg(QStringLiteral("As notas 9851 e 9852 não têm duplicatas a imprimir."), mtInformation, mbOK);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        MessageDlg(e.Message, mtError, mbOK);
    }
}

void impressaoDiretaBoletos() {
    InstalaVisualizacaoRelatorios();
    Application->CreateForm(F_eDocImpressaoBoleto);
    TF_eDocImpressaoBoleto* form = F_eDocImpressaoBoleto;
    form->Empresa = 1;
    form->Imprimir = 0;
    try {
        LimpaClausulaIn(9);
        InsereClausulaIn(9, 97001);
        // The button's handler is called directly, without a sender, and finds only note 97001 in
        // list 9.
        form->B_ImpressaoLaserClick(nullptr);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        MessageDlg(e.Message, mtError, mbOK);
    }
    LimpaClausulaIn(9);
    form->Free();
}

// The homologation of the 341 account's slip settings (account 97341, species 97004) on title
// 97013, made from the title screen as the check runs there. While the pair is in homologation
// the slip stores the snapshot of its settings; once the bank has homologated it, a changed
// setting is a divergence, which the report lists.
void homologacaoBoleto() {
    InstalaVisualizacaoRelatorios();
    // Gives the first column of the first row, or an empty text when the query finds no row.
    const auto valor = [](const char* sql) {
        auto q = NovaConsulta({QString::fromLatin1(sql)});
        q->Open();
        return q->IsEmpty() ? QString() : q->Fields().at(0)->AsString();
    };
    const auto executar = [](const QString& sql) { NovaConsulta({sql})->ExecSQL(); };
    // NVL turns a null flag into '0', so an empty result here means that record 97001 does not
    // exist.
    const QString homologado = valor(
        "SELECT NVL(TO_CHAR(HOMOLOGADO), '0') FROM KEVRA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 97001");
    // Read before the slip is generated, because that run may store the key; the closing message
    // needs the earlier state to choose between "atualizada" and "gravada".
    const bool comChave =
        !valor("SELECT CHAVE_BOLETO FROM KEVRA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 97001").isEmpty();
    // A missing record and a flag of 0 both count as still in homologation; a flag of 1 does not.
    const bool emHomologacao = homologado.isEmpty() || homologado == QLatin1String("0");
    if (!emHomologacao) {
        const QString aceite = valor(
            "SELECT NVL(ACEITE_COBRANCA, 'N') FROM KEVRA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 97341");
        // Answering yes flips the flag so that the account differs from its homologated settings:
        // "S" becomes "N", and "N" or another value becomes "S". Answering no leaves the account
        // as it is.
        if (MessageDlg(QStringLiteral("A parametrização da conta 97341 está homologada. Alterar o aceite da conta "
                                      "(hoje \"%1\") antes de gerar o boleto, para ver a divergência?")
                           .arg(aceite),
                       mtConfirmation, mbYes | mbNo) == mrYes)
            executar(QStringLiteral("UPDATE KEVRA_FIN.CONTA_CORRENTE SET ACEITE_COBRANCA = '%1'"
                                    " WHERE SEQUENCIAL_CONTA_CORRENTE = 97341")
                         .arg(aceite == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S")));
    }
    // The result is not needed: without the ini the run goes on with the PIX settings the account
    // already has.
    configurarPix();
    Application->CreateForm(F_eDocImpressaoBoleto);
    TF_eDocImpressaoBoleto* form = F_eDocImpressaoBoleto;
    form->Empresa = 1;
    form->Imprimir = 0;
    form->ImpressaoBoletoPelaTelaTituloReceber = true;
    try {
        // This run selects by title, so list 9 is emptied to leave no note selected and list 10
        // holds title 97013 alone.
        LimpaClausulaIn(9);
        LimpaClausulaIn(10);
        InsereClausulaIn(10, 97013);
        form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, Date(), QString(), true, false, false, false);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        MessageDlg(e.Message, mtError, mbOK);
    }
    LimpaClausulaIn(10);
    form->Free();

    // Tests the state read at the start, so a run that began in homologation ends here without a
    // report, even if the user marks the account as homologated now.
    if (emHomologacao) {
        // The bank approves the slips made so far: the host marks the pair homologated.
        if (MessageDlg(QStringLiteral("A chave da parametrização foi %1. Marcar a conta 97341 como homologada pelo "
                                      "banco? (a próxima execução confere a parametrização com esta chave)")
                           .arg(comChave ? QStringLiteral("atualizada") : QStringLiteral("gravada")),
                       mtConfirmation, mbYes | mbNo) == mrYes)
            executar(QStringLiteral(
                "UPDATE KEVRA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE ID_HOMOLOGACAO_BOLETO = 97001"));
        return;
    }
    // Reached only if the account was homologated before the slip was generated. Account and title
    // must be the ones used above, or the report would describe another pair.
    std::unique_ptr<TF_Rel_DivergenciaHomologacao> relatorio(TForm::Create<TF_Rel_DivergenciaHomologacao>(Application));
    relatorio->SequencialContaCorrente = 97341;
    relatorio->IdEspecieCobranca = 97004;
    relatorio->SequencialTitulo = 97013;
    relatorio->Pr_ImprimeDivergenciaHomologacao();
}
