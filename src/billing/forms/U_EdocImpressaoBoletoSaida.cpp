// What happens to a slip once rendered: the stored row, its temporary copy, opening, printing
// and merging, the slip e-mail, and the outside slip printer.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "billing/forms/CentroBoleto.h"
#include "billing/forms/NotificacaoBoleto.h"
#include "billing/forms/U_EdocImpressaoBoleto.h"
#include "billing/forms/CamposBoleto.h"
#include "billing/slip/cbCobranca.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/ComponentRegistry.h"
#include "platform/os/Folders.h"
#include "platform/os/TIniFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Dialogs.h"
#include "shared/InstallationSettings.h"
#include "shared/U_KEVRA.h"
#include "shared/U_KEVRA_Arquivos.h"

using boletos::campo;
using boletos::dataCampo;
using boletos::numero;
using boletos::texto;

// Reads the whole file before touching the database, so an unreadable file leaves no trace there.
// ID_SERASA_PEFIN_ITEM then picks the destination: when it is set, the slip goes onto that item
// and the title stays as it was; when it is 0, a new slip row is inserted and the title's columns
// are refreshed. Repeated calls for one title add rows, and carregarBoleto picks the newest.
// LocalPagamento is stored just in the first case; origin, value, justification and the QR code
// data just in the second.
void TF_eDocImpressaoBoleto::GravarBoletoGerado(const QString& Arquivo, const QString& Origem, double SequencialTitulo,
                                                double Valor, const QString& Justificativa,
                                                const QString& LinhaDigitavel, const QStringList& Linhas,
                                                const QString& LocalPagamento, const QStringList& MensagemInstrucao,
                                                const QString& CopiaCola, const QString& IdLocation,
                                                const QString& Location, const QString& IdTx, const QString& ChavePix) {
    QFile arquivo(Arquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o boleto ") + Arquivo);
    const QByteArray bytes = arquivo.readAll();
    // The name is kept without its folder, because carregarBoleto later joins it to the temporary
    // folder of whichever machine reads it.
    const QString nome = QFileInfo(Arquivo).fileName();
    // The tables have eight line columns but the list may be shorter. With three lines, L4 to L8
    // receive empty text instead of an index out of range; lines past the eighth are not stored in
    // these columns.
    const auto linha = [&Linhas](int i) { return i < Linhas.size() ? Linhas[i] : QString(); };

    if (ID_SERASA_PEFIN_ITEM != 0) {
        // An update, not an insert: printing the same item again replaces its earlier slip. No
        // transaction is opened here, as a single statement carries the whole change.
        auto q = NovaConsulta(
            {QStringLiteral("UPDATE KEVRA_FIN.SERASA_PEFIN_ITEM SET BOLETO_IMPRESSO = :BOLETO, NOME_ARQUIVO = :NOME,"
                            " LINHA_DIGITAVEL = :LINHA, LINHA_INSTRUCAO_1 = :L1, LINHA_INSTRUCAO_2 = :L2,"
                            " LINHA_INSTRUCAO_3 = :L3, LINHA_INSTRUCAO_4 = :L4, LINHA_INSTRUCAO_5 = :L5,"
                            " LINHA_INSTRUCAO_6 = :L6, LINHA_INSTRUCAO_7 = :L7, LINHA_INSTRUCAO_8 = :L8,"
                            " LOCAL_PAGAMENTO = :LOCAL WHERE ID_SERASA_PEFIN_ITEM = :ITEM")});
        q->ParamByName(QStringLiteral("BOLETO"))->SetAsBlob(bytes);
        q->ParamByName(QStringLiteral("NOME"))->SetAsString(nome);
        q->ParamByName(QStringLiteral("LINHA"))->SetAsString(LinhaDigitavel);
        // The parameters count from 1 and the list from 0, so L1 takes Linhas[0] and L8 takes
        // Linhas[7].
        for (int i = 0; i < 8; ++i)
            q->ParamByName(QStringLiteral("L%1").arg(i + 1))->SetAsString(linha(i));
        // Longer text is cut to its first 70 characters rather than refused.
        q->ParamByName(QStringLiteral("LOCAL"))->SetAsString(LocalPagamento.left(70));
        q->ParamByName(QStringLiteral("ITEM"))->SetAsFloat(ID_SERASA_PEFIN_ITEM);
        q->ExecSQL();
        // Leaving here keeps the title's own slip rows and typeable line out of it.
        return;
    }

    QString mensagem;
    // Each line gets its own line break, the last one too: A and B become A, break, B, break. An
    // empty list gives empty text.
    for (const QString& l : MensagemInstrucao)
        mensagem += l + QStringLiteral("\r\n");
    // The slip row and the title's columns are written together or not at all.
    TDatabase* db = TDatabase::FindDatabase(QStringLiteral("Data_Base"));
    // Remembers who owns the transaction. If the caller already has one open, both statements join
    // it and neither commit nor rollback happens here; otherwise this method starts and ends its
    // own.
    const bool propria = !db->InTransaction();
    if (propria)
        db->StartTransaction();
    try {
        // The key, the user and the creation time come from the server (sequence, USER and
        // SYSDATE), so slips made on different workstations are dated by one clock. carregarBoleto
        // relies on that when it sorts by DATA_CRIACAO.
        auto ins = NovaConsulta({QStringLiteral(
            "INSERT INTO KEVRA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER,"
            " NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO,"
            " LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2, LINHA_INSTRUCAO_3, LINHA_INSTRUCAO_4, LINHA_INSTRUCAO_5,"
            " LINHA_INSTRUCAO_6, LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8, MENSAGEM_COMPLETA, JUSTIFICATIVA,"
            " QR_CODE_COPIA_COLA, QR_CODE_ID_LOCATION, QR_CODE_LOCATION, QR_CODE_ID_TX, QR_CODE_CHAVE_PIX)"
            " VALUES (KEVRA_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :TITULO, :NOME, :BOLETO, USER, SYSDATE,"
            " :ORIGEM, :VALOR, :L1, :L2, :L3, :L4, :L5, :L6, :L7, :L8, :MENSAGEM, :JUSTIFICATIVA,"
            " :COPIA_COLA, :ID_LOCATION, :LOCATION, :ID_TX, :CHAVE_PIX)")});
        ins->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(SequencialTitulo);
        ins->ParamByName(QStringLiteral("NOME"))->SetAsString(nome);
        ins->ParamByName(QStringLiteral("BOLETO"))->SetAsBlob(bytes);
        ins->ParamByName(QStringLiteral("ORIGEM"))->SetAsString(Origem);
        ins->ParamByName(QStringLiteral("VALOR"))->SetAsFloat(Valor);
        for (int i = 0; i < 8; ++i)
            ins->ParamByName(QStringLiteral("L%1").arg(i + 1))->SetAsString(linha(i));
        ins->ParamByName(QStringLiteral("MENSAGEM"))->SetAsString(mensagem);
        ins->ParamByName(QStringLiteral("JUSTIFICATIVA"))->SetAsString(Justificativa);
        ins->ParamByName(QStringLiteral("COPIA_COLA"))->SetAsString(CopiaCola);
        ins->ParamByName(QStringLiteral("ID_LOCATION"))->SetAsString(IdLocation);
        ins->ParamByName(QStringLiteral("LOCATION"))->SetAsString(Location);
        ins->ParamByName(QStringLiteral("ID_TX"))->SetAsString(IdTx);
        ins->ParamByName(QStringLiteral("CHAVE_PIX"))->SetAsString(ChavePix);
        ins->ExecSQL();
        // The title holds the data of its latest slip alone, while the inserted rows keep the
        // history. The typeable line goes only to the title, not to the slip row. Empty arguments
        // overwrite what an earlier slip left, so old QR code data does not survive beside a new
        // slip.
        auto upd = NovaConsulta(
            {QStringLiteral("UPDATE KEVRA_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = :LINHA,"
                            " QR_CODE_COPIA_COLA = :COPIA_COLA, QR_CODE_ID_LOCATION = :ID_LOCATION,"
                            " QR_CODE_LOCATION = :LOCATION, QR_CODE_ID_TX = :ID_TX, QR_CODE_CHAVE_PIX = :CHAVE_PIX"
                            " WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO")});
        upd->ParamByName(QStringLiteral("LINHA"))->SetAsString(LinhaDigitavel);
        upd->ParamByName(QStringLiteral("COPIA_COLA"))->SetAsString(CopiaCola);
        upd->ParamByName(QStringLiteral("ID_LOCATION"))->SetAsString(IdLocation);
        upd->ParamByName(QStringLiteral("LOCATION"))->SetAsString(Location);
        upd->ParamByName(QStringLiteral("ID_TX"))->SetAsString(IdTx);
        upd->ParamByName(QStringLiteral("CHAVE_PIX"))->SetAsString(ChavePix);
        upd->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(SequencialTitulo);
        upd->ExecSQL();
        if (propria)
            db->Commit();
    } catch (...) {
        // Rolls back only a transaction started here and still open; a failed commit may already
        // have ended it. In a transaction of the caller's the insert may have gone through before
        // the update failed, so the caller has to roll back.
        if (propria && db->InTransaction())
            db->Rollback();
        // Passed on unchanged, so the caller learns that the slip was not stored.
        throw;
    }
}

// Writes the title's newest stored slip to the temporary folder and returns its path. Empty text
// means there is no usable copy: no row, a file that can't be opened, or a failed write. Two slips
// with the same creation time are told apart by the higher key. Errors from the query itself
// happen before the try block and reach the caller.
QString TF_eDocImpressaoBoleto::carregarBoleto(double SequencialTitulo) {
    qryTituloReceberBoleto->Close();
    qryTituloReceberBoleto->SQL = {QStringLiteral(
        "SELECT BOLETO_IMPRESSO, NOME_ARQUIVO FROM KEVRA_FIN.TITULO_RECEBER_BOLETO"
        " WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO ORDER BY DATA_CRIACAO DESC, ID_TITULO_RECEBER_BOLETO DESC")};
    qryTituloReceberBoleto->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(SequencialTitulo);
    qryTituloReceberBoleto->Open();
    if (qryTituloReceberBoleto->IsEmpty())
        return QString();
    try {
        // A name stored by another program may carry folders: only its last part names the copy.
        QString nome =
            QFileInfo(Trim(texto(qryTituloReceberBoleto, "NOME_ARQUIVO")).replace(QLatin1Char('\\'), QLatin1Char('/')))
                .fileName();
        // These names would point at a folder instead of a file, so a name is made from the title
        // and the clock. Title 1234 at 05/02/2027 14:30:09 gives Tit123405022027143009.pdf.
        if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..")) {
            QString digitos;
            // Keeps the digits alone, since slashes, colons and the blank don't belong in a file
            // name.
            for (QChar c : FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Now()))
                if (c.isDigit())
                    digitos += c;
            nome = QStringLiteral("Tit") + FloatToStr(SequencialTitulo) + digitos + QStringLiteral(".pdf");
        }
        // The two parts are joined without a separator, so the folder's text has to end in one.
        const QString caminho = os::temporaryFolder() + nome;
        QFile arquivo(caminho);
        // Truncating matters when a copy of the same name is already there: a shorter slip would
        // otherwise keep the tail of the longer one. If the old copy is locked, the open fails and
        // the caller gets empty text.
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        // write returns -1 on failure, hence the test for a negative count.
        if (arquivo.write(campo(qryTituloReceberBoleto, "BOLETO_IMPRESSO")->Value().toByteArray()) < 0)
            return QString();
        return caminho;
    } catch (const Exception&) {
        return QString();
    }
}

// Fetches the newest stored slip through carregarBoleto, then opens it when Visualizar is true or
// sends it to the printer. False covers both a title with no slip and any failure on the way,
// since every exception ends here; the caller can't tell them apart and sees no error text.
bool TF_eDocImpressaoBoleto::ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar) {
    try {
        const QString caminho = carregarBoleto(SequencialTitulo);
        if (caminho.isEmpty())
            return false;
        if (Visualizar)
            AbreArquivo(caminho);
        else
            ImprimeArquivo(caminho);
        return true;
    } catch (...) {
        return false;
    }
}

// Joins all the given files into one document, so the user gets a single window or a single print
// job. Whether it is opened or printed depends on the user's own setting and on Imprimir. Any
// exception, from the settings query to the printing, turns into false.
bool TF_eDocImpressaoBoleto::ImprimeBoletosGerados(const QStringList& Boletos) {
    try {
        auto q =
            NovaConsulta({QStringLiteral("SELECT MODO_EMISSAO_DOCUMENTO_EDOC FROM KEVRA_RH.FUNCIONARIO"
                                         " WHERE TRIM(USERNAME) = TRIM(:USUARIO)")});
        // Both sides are trimmed because a padded user name on either one would find no row.
        q->ParamByName(QStringLiteral("USUARIO"))->SetAsString(Trim(UsuarioBanco()));
        q->Open();
        // A user with no employee row counts as not viewing, so Imprimir alone decides in that
        // case.
        const bool visualizar = !q->IsEmpty() && Trim(q->Fields().at(0)->AsString()) == QLatin1String("V");
        QStringList arquivos;
        // Blank entries stand for slips that produced no file and must not reach the merge.
        for (const QString& b : Boletos)
            if (!Trim(b).isEmpty())
                arquivos << b;
        if (arquivos.isEmpty()) {
            // Called from the title screen, an empty list is reported by the false result and
            // shows no dialog. Elsewhere the user is told, and true is returned because the case
            // has been dealt with.
            if (ImpressaoBoletoPelaTelaTituloReceber)
                return false;
            MessageDlg(QStringLiteral("Nenhum Boleto a Ser Impresso!"), mtInformation, mbOK);
            return true;
        }
        const QString juntado = JuntaPDFs(arquivos, QStringLiteral("Merge.pdf"));
        // Either reason is enough to open the document: mode V prevails even when Imprimir asks
        // for paper. The printer is used only when the mode is not V and Imprimir is not 0.
        if (visualizar || Imprimir == 0)
            AbreArquivo(juntado);
        else
            ImprimeArquivo(juntado);
        return true;
    } catch (...) {
        return false;
    }
}

// The empty path makes the full version attach the newest stored slip, loaded by carregarBoleto.
bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar) {
    return GerarNotificacaoEnvioBoleto(SequencialTitulo, QString(), Enviar);
}

// Collects the entity's addresses of type FI into one text separated by semicolons, so two
// addresses X and Y give X;Y. With no such address the result is empty, and that is what makes
// GerarNotificacaoEnvioBoleto skip the queue and warn.
QString TF_eDocImpressaoBoleto::EmailsFinanceiros(const QVariant& idEntidade) {
    qryEntidade->Close();
    qryEntidade->SQL = {
        QStringLiteral("SELECT EE.EMAIL FROM KEVRA_VEN.ENTIDADE E, KEVRA_VEN.ENTIDADE_EMAIL EE"
                       " WHERE EE.ID_ENTIDADE = E.ID_ENTIDADE AND E.ID_ENTIDADE = :ID_ENTIDADE"
                       " AND EE.TIPO_MAIL = 'FI'")};
    qryEntidade->ParamByName(QStringLiteral("ID_ENTIDADE"))->SetValue(idEntidade);
    qryEntidade->Open();
    QStringList enderecos;
    for (qryEntidade->First(); !qryEntidade->Eof(); qryEntidade->Next())
        enderecos << texto(qryEntidade, "EMAIL");
    qryEntidade->Close();
    return enderecos.join(QLatin1Char(';'));
}

// Builds the slip message for one title and queues it. True does not prove that anything was
// queued: it also comes back when sending is off, when the company doesn't send slips, when no
// data row is found, and when the missing address was already reported. False means that the queue
// refused the message or that this call has just logged a missing address.
bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar) {
    bool resultado = true;
    if (!Enviar)
        return resultado;
    {
        // A company that has not turned slip e-mail on leaves here quietly, before the larger
        // query whose empty result raises a warning.
        auto q =
            NovaConsulta({QStringLiteral("SELECT 1 FROM KEVRA_FIN.TITULO_RECEBER T, KEVRA_FIN.PARAMETROS P"
                                         " WHERE T.SEQUENCIAL_TITULO_RECEBER = :TITULO"
                                         " AND P.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND P.ENVIAR_EMAIL_BOLETO = 1")});
        q->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(SequencialTitulo);
        q->Open();
        if (q->IsEmpty())
            return resultado;
    }
    qryDadosEmail->Close();
    // Client and company are inner joins, so a title lacking either yields no row. The text and
    // the notification process are left joins: without them the row still comes, with empty
    // subject, message and sender, and the sender check further down catches that. MIN keeps one
    // row for a title with several notes: notes 305 and 310 give 305.
    qryDadosEmail->SQL = {QStringLiteral(
        "SELECT P.ENVIAR_EMAIL_BOLETO, P.ID_AUTO_TEXTO, A.ASSUNTO, A.MENSAGEM, PN.REMETENTE_DEFAULT,"
        " PN.ID_PROCESSO_NOTIFICACAO,\n"
        "       C.ID_ENTIDADE, C.RAZAO_SOCIAL, C.CGC CLIENTE_CNPJ, T.CODIGO_EMPRESA, T.SEQUENCIAL_TITULO_RECEBER,"
        " T.DATA_VENCIMENTO,\n"
        "       E.CGC EMPRESA_CNPJ, E.RAZAO_SOCIAL EMPRESA_RAZAO_SOCIAL, E.ENDERECO EMPRESA_ENDERECO, E.CEP "
        "EMPRESA_CEP,"
        " E.UF EMPRESA_UF, E.CIDADE EMPRESA_CIDADE,\n"
        "       (SELECT MIN(N.NOTA_SAIDA) FROM KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R, KEVRA_MAT.NOTA_SAIDA N"
        " WHERE R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER"
        " AND N.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA) NOTA_SAIDA\n"
        "  FROM KEVRA_FIN.TITULO_RECEBER T\n"
        "  JOIN KEVRA_FIN.PARAMETROS P ON P.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND P.ENVIAR_EMAIL_BOLETO = 1\n"
        "  JOIN KEVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
        "  JOIN KEVRA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
        "  LEFT JOIN KEVRA.AUTO_TEXTO A ON A.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO\n"
        "  LEFT JOIN KEVRA.PROCESSO_NOTIFICACAO PN ON PN.ID_PROCESSO_NOTIFICACAO = A.ID_PROCESSO_NOTIFICACAO\n"
        " WHERE T.SEQUENCIAL_TITULO_RECEBER = :TITULO")};
    qryDadosEmail->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(SequencialTitulo);
    qryDadosEmail->Open();
    if (qryDadosEmail->IsEmpty()) {
        // The warning takes the channel that fits the caller: the log of the open centre if there
        // is one, an exception for the title screen, a dialog otherwise. Except for the exception,
        // the method ends with true and the caller's run goes on.
        if (ICentroBoleto* centro = boletos::CentroAberto()) {
            centro->exibirLog(QStringLiteral("Esta empresa não está com parâmetros de Notificação configurados."),
                              clRed);
        } else {
            const QString m =
                QStringLiteral("ATENÇÃO! Esta empresa não está com parâmetros de Notificação configurados.");
            if (ImpressaoBoletoPelaTelaTituloReceber)
                throw Exception(m);
            MessageDlg(m, mtWarning, mbOK);
        }
        return resultado;
    }
    TQuery* d = qryDadosEmail;
    // Taken before the message is built because both addresses are used twice: as its fields, and
    // in the test that decides between queueing and warning.
    const QString destinatario = EmailsFinanceiros(campo(d, "ID_ENTIDADE")->Value());
    const QString remetente = texto(d, "REMETENTE_DEFAULT");

    boletos::NotificacaoBoleto n;
    // Key and table together tie the message to this title.
    n.chave = SequencialTitulo;
    n.tabela = QStringLiteral("KEVRA_FIN.TITULO_RECEBER");
    n.remetente = remetente;
    n.destinatario = destinatario;
    n.assunto = texto(d, "ASSUNTO");
    n.mensagem = texto(d, "MENSAGEM");
    n.nome = texto(d, "RAZAO_SOCIAL");
    n.codigoEmpresa = campo(d, "CODIGO_EMPRESA")->Value();
    n.idProcesso = campo(d, "ID_PROCESSO_NOTIFICACAO")->Value();
    n.idEntidade = campo(d, "ID_ENTIDADE")->Value();
    n.adicionarTag(QStringLiteral("<EMPRESA_CNPJ>"), texto(d, "EMPRESA_CNPJ"));
    n.adicionarTag(QStringLiteral("<EMPRESA_RAZAO_SOCIAL>"), texto(d, "EMPRESA_RAZAO_SOCIAL"));
    n.adicionarTag(QStringLiteral("<EMPRESA_ENDERECO>"), texto(d, "EMPRESA_ENDERECO"));
    n.adicionarTag(QStringLiteral("<EMPRESA_CEP>"), texto(d, "EMPRESA_CEP"));
    n.adicionarTag(QStringLiteral("<EMPRESA_UF>"), texto(d, "EMPRESA_UF"));
    n.adicionarTag(QStringLiteral("<EMPRESA_CIDADE>"), texto(d, "EMPRESA_CIDADE"));
    n.adicionarTag(QStringLiteral("<CLIENTE_CNPJ>"), texto(d, "CLIENTE_CNPJ"));
    n.adicionarTag(QStringLiteral("<CLIENTE_RAZAO_SOCIAL>"), texto(d, "RAZAO_SOCIAL"));
    // These tags are registered with empty text, as nothing here works out the client's overdue,
    // upcoming or open amounts or the credit limit.
    for (const char* vazia : {"<CLIENTE_LISTA_ATRASADOS>", "<CLIENTE_TOTAL_ATRASADOS>", "<CLIENTE_LISTA_VENCER>",
                              "<CLIENTE_TOTAL_VENCER>", "<CLIENTE_LISTA_ABERTOS>", "<CLIENTE_TOTAL_ABERTOS>",
                              "<CLIENTE_LIMITE_CREDITO>", "<CLIENTE_SALDO_LIMITE_CREDITO>"})
        n.adicionarTag(QString::fromLatin1(vazia), QString());
    QString vencimento;
    // A title without a due date leaves the tag empty instead of showing the date that a zero
    // value would format to.
    if (!campo(d, "DATA_VENCIMENTO")->IsNull()) {
        const TDateTime v = campo(d, "DATA_VENCIMENTO")->AsDateTime();
        vencimento = FormatDateTime(QStringLiteral("dd/mm/yyyy"), v);
        // The whole part of a TDateTime is the day and the fraction is the time. Midnight has no
        // fraction and gives 10/03/2027; half past six in the evening gives 10/03/2027 18:30:00.
        if (v - int(v) > 0)
            vencimento += QLatin1Char(' ') + FormatDateTime(QStringLiteral("hh:nn:ss"), v);
    }
    n.adicionarTag(QStringLiteral("<TITULO_DATA_VENCIMENTO>"), vencimento);
    n.adicionarTag(QStringLiteral("<TITULO_NUMERO_NOTA>"), texto(d, "NOTA_SAIDA"));
    // A path from the caller wins, which avoids reading back a slip that was just rendered.
    // Without one, carregarBoleto writes the newest stored slip to a temporary file.
    const QString anexo = Caminho.isEmpty() ? carregarBoleto(SequencialTitulo) : Caminho;
    // With no file the message is still built, but it carries no attachment and no LISTA_ANEXO
    // tag.
    if (!anexo.isEmpty()) {
        n.anexos.push_back({QFileInfo(anexo).fileName(), anexo});
        n.adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QFileInfo(anexo).fileName());
    }

    // Both addresses are needed to queue the message. From here on the queue's answer is the
    // result.
    if (!Trim(destinatario).isEmpty() && !Trim(remetente).isEmpty())
        return boletos::EnfileirarNotificacao(n);

    ICentroBoleto* centro = boletos::CentroAberto();
    // The warning is given once, not for each title of a batch: after EmailAusenteAvisado is set,
    // later titles with the same gap return true without a log entry. With no centre open there is
    // nowhere to log, so the flag stays as it was and the result is true.
    if (!EmailAusenteAvisado && centro) {
        auto nfe = NovaConsulta({QStringLiteral(
            "SELECT NF.NUMERO_DOCUMENTO, NF.SERIE FROM KEVRA_FIN.TITULO_RECEBER T, "
            "KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R,"
            " KEVRA_MAT.NOTA_SAIDA N, KEVRA_NFE.NOTA_FISCAL NF WHERE T.SEQUENCIAL_TITULO_RECEBER = :TITULO"
            " AND R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER"
            " AND N.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA AND N.SITUACAO = 'I'"
            " AND NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND NF.SITUACAO = 'A'")});
        nfe->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(SequencialTitulo);
        nfe->Open();
        // Without a matching row, number and series are empty and the warning goes out all the
        // same. Fields are read by position, so the select must keep the number first and the
        // series second.
        const QString numero = nfe->IsEmpty() ? QString() : nfe->Fields().at(0)->AsString();
        const QString serie = nfe->IsEmpty() ? QString() : nfe->Fields().at(1)->AsString();
        // The two checks are independent; if sender and recipient are both missing, both lines are
        // logged.
        if (Trim(remetente).isEmpty())
            centro->exibirLog(
                QStringLiteral("É necessário informar o email do remetente(Processo Notificação 1) para a NFe ") +
                    numero + QStringLiteral(" série ") + serie,
                clRed);
        if (Trim(destinatario).isEmpty())
            centro->exibirLog(
                QStringLiteral("É necessário informar o email do destinatário(Grupo Financeiro dos emails da "
                               "Entidade) para a NFe ") +
                    numero + QStringLiteral(" série ") + serie,
                clRed);
        // Set after the logging, so a failure in the query above leaves the warning still to be
        // given.
        EmailAusenteAvisado = true;
        resultado = false;
    }
    return resultado;
}

// ---- the outside slip printer ----

namespace {

// The printer's e-mail defaults are installation settings, section [CobreBemX]; none has a
// default of its own.
QString ajusteCobreBemX(const QString& chave) {
    // A missing settings file gives the same empty text as a missing key, so the caller needs no
    // separate check for the file.
    const QString arquivo = InstallationSettings::fileName();
    return QFileInfo::exists(arquivo) ? TIniFile(arquivo).ReadString(QStringLiteral("CobreBemX"), chave, QString())
                                      : QString();
}

}  // namespace

// The order is fixed. The two helpers work on cobreBemX_, so the component has to exist first; the
// account is set up before the document, and printing comes last. A helper that finds something
// missing leaves by an exception, so the print call is never reached with half-filled data.
// Q_Impressao_Boleto_Laser must already stand on the title's row.
void TF_eDocImpressaoBoleto::ImprimirBoletoCobreBemX() {
    cobreBemX_ = os::ComponentRegistry::create(QStringLiteral("CobreBemX.ContaCorrente"));
    ConfigurarContaCobreBemX();
    PreencherDocumentoCobreBemX();
    cobreBemX_->invoke(QStringLiteral("ImprimeBoletosSemPreview"), {});
}

// Passes the account, the e-mail defaults and the image folder to the component. It needs
// Q_ParametrosFinanceiro open and on the right row, and opens the agency query itself through
// abrirAgencia.
void TF_eDocImpressaoBoleto::ConfigurarContaCobreBemX() {
    TQuery* Q = Q_Impressao_Boleto_Laser;
    os::AutomationObject& o = *cobreBemX_;
    // Tested before any property is set, because both image paths further down are built from this
    // folder.
    if (Q_ParametrosFinanceiro->IsEmpty() || campo(Q_ParametrosFinanceiro, "CAMINHO_IMAGENS_COBREBEMX")->IsNull()) {
        if (ImpressaoBoletoPelaTelaTituloReceber)
            throw Exception(QStringLiteral("É necessário informar o caminho das imagens nos Parâmetros Financeiro!"));
        MessageDlg(QStringLiteral("É necessário informar o caminho das imagens nos Parâmetros Financeiro! "), mtError,
                   mbOK);
        // Abort raises the silent exception: the dialog has already told the user, and the rest of
        // the printing is skipped without a second message.
        Abort();
    }
    abrirAgencia();
    // The dash appears only with a digit: agency 1234 with digit 5 gives 1234-5, and with a blank
    // digit it stays 1234.
    QString agencia = texto(Q_AgenciaBoleto, "CODIGO_AGENCIA_DEFAULT");
    if (!Trim(texto(Q_AgenciaBoleto, "DIGITO_AGENCIA_DEFAULT")).isEmpty())
        agencia += QLatin1Char('-') + texto(Q_AgenciaBoleto, "DIGITO_AGENCIA_DEFAULT");
    o.setProperty(QStringLiteral("CodigoAgencia"), agencia);
    o.setProperty(QStringLiteral("NumeroContaCorrente"),
                  texto(Q, "CONTA_CORRENTE_DEFAULT") + QLatin1Char('-') + texto(Q, "DIGITO_CONTA_CORRENTE_DEFAULT"));
    o.setProperty(QStringLiteral("CodigoCedente"), Trim(texto(Q, "CODIGO_CEDENTE_FORMATADO")));
    // The range and the next number are fixed values. The title's real number is put on the
    // document itself, as NossoNumero, by PreencherDocumentoCobreBemX.
    o.setProperty(QStringLiteral("InicioNossoNumero"), QStringLiteral("1"));
    o.setProperty(QStringLiteral("FimNossoNumero"), QStringLiteral("4"));
    o.setProperty(QStringLiteral("ProximoNossoNumero"), QStringLiteral("2"));
    // Shared prefix of the nested e-mail properties; the component is addressed by dotted paths,
    // so the final dot belongs to it.
    const QString email = QStringLiteral("PadroesBoleto.PadroesBoletoEmail.");
    o.setProperty(email + QStringLiteral("SMTP.Servidor"), QSysInfo::machineHostName());
    o.setProperty(email + QStringLiteral("SMTP.Porta"), 25);
    // User, password and image addresses come from the installation's settings and are empty when
    // not configured, which raises no error here.
    o.setProperty(email + QStringLiteral("SMTP.Usuario"), ajusteCobreBemX(QStringLiteral("SmtpUsuario")));
    o.setProperty(email + QStringLiteral("SMTP.Senha"), ajusteCobreBemX(QStringLiteral("SmtpSenha")));
    o.setProperty(email + QStringLiteral("URLImagensCodigoBarras"),
                  ajusteCobreBemX(QStringLiteral("URLImagensCodigoBarras")));
    o.setProperty(email + QStringLiteral("URLLogotipo"), ajusteCobreBemX(QStringLiteral("URLLogotipo")));
    o.setProperty(email + QStringLiteral("PadroesEmail.Assunto"), QStringLiteral("Boleto de Cobrança"));
    o.setProperty(email + QStringLiteral("PadroesEmail.EmailFrom.Endereco"), texto(Q, "EMAIL_FINANCEIRO"));
    o.setProperty(email + QStringLiteral("PadroesEmail.EmailFrom.Nome"), texto(Q, "NOME_EMPRESA"));
    o.setProperty(email + QStringLiteral("PadroesEmail.FormaEnvio"), 0);
    CaminhoExe = texto(Q_ParametrosFinanceiro, "CAMINHO_IMAGENS_COBREBEMX");
    // File names are appended directly to the folder, so it must end in a backslash. Without this
    // step, a folder img would yield imgBannerCBX.gif.
    if (!CaminhoExe.endsWith(QLatin1Char('\\')))
        CaminhoExe += QLatin1Char('\\');
    o.setProperty(QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.CaminhoImagensCodigoBarras"), CaminhoExe);
    o.setProperty(QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.ArquivoLogotipo"),
                  CaminhoExe + QStringLiteral("BannerCBX.gif"));
    o.setProperty(QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.MargemSuperior"), 3);
}

// Puts one document on the component: layout, observation, payer, dates, amounts and the bank
// number. Codigo_Banco, cbBoleto and NumeroBoletoTitulo must already belong to the current title.
// The number is checked at the very end, which is still in time, because ImprimirBoletoCobreBemX
// prints only after this method returns normally.
void TF_eDocImpressaoBoleto::PreencherDocumentoCobreBemX() {
    TQuery* Q = Q_Impressao_Boleto_Laser;
    os::AutomationObject& o = *cobreBemX_;
    // Empties the list first, so that printing covers this title alone.
    o.invoke(QStringLiteral("DocumentosCobranca.Clear"), {});
    // A bank with its own HTML receipt gets the customised layout; a null column selects the
    // standard one. The HTML is handed over only with the layout that uses it.
    const QVariant html = BuscaValor(QStringLiteral("KEVRA_FIN.BANCO"), QStringLiteral("HTML_BOLETO_COBREBEMX"),
                                     QStringLiteral("CODIGO_BANCO"), QString(), Codigo_Banco);
    if (!html.isNull()) {
        o.setProperty(QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.LayoutBoleto"),
                      QStringLiteral("PadraoReciboPersonalizado"));
        o.setProperty(QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.HTMLReciboPersonalizado"), html.toString());
    } else {
        o.setProperty(QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.LayoutBoleto"),
                      QStringLiteral("CarnetReciboTopo"));
    }

    // The observation, with the placeholders of the rendered slip (value option 0).
    Q_Observacao_Banco->Close();
    // When another bank handles the collection, its observation is the one looked up; an empty
    // value falls back to the title's own bank.
    const QString correspondente = cbBoleto->Cedente.ContaBancaria.BancoCorrespondente;
    Q_Observacao_Banco->ParamByName(QStringLiteral("BANCO"))
        ->SetValue(correspondente.isEmpty() ? QVariant(Codigo_Banco) : QVariant(correspondente));
    Q_Observacao_Banco->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        ->SetValue(campo(Q, "SEQ_CONTA_CORRENTE_DEFAULT")->Value());
    Q_Observacao_Banco->Open();
    QString observacao;
    if (!Q_Observacao_Banco->IsEmpty() && !campo(Q_Observacao_Banco, "OBSERVACAO_BOLETO")->IsNull()) {
        cbBoleto->GeraObsevacaoPadraoVariaveis = campo(Q_Observacao_Banco, "GERAR_OBS_PADRAO_VARIAVEIS")->AsInteger();
        // The counter is saved around the substitution and put back, so whatever the substitution
        // leaves in it does not influence the discount test below or a later slip.
        const int abatimentoAnterior = ObservacaoValorAbatimento;
        observacao = SubstituirMarcadores(texto(Q_Observacao_Banco, "OBSERVACAO_BOLETO"), 0);
        ObservacaoValorAbatimento = abatimentoAnterior;
    }
    Q_Observacao_Banco->Close();

    // Add returns the position of the new document, and every later property is addressed through
    // it: position 0 gives the prefix DocumentosCobranca[0]. followed by the property name.
    const int i = o.invoke(QStringLiteral("DocumentosCobranca.Add"), {}).toInt();
    const QString doc = QStringLiteral("DocumentosCobranca[%1].").arg(i);
    const auto set = [&o, &doc](const QString& nome, const QVariant& valor) { o.setProperty(doc + nome, valor); };
    // Taken once and used for both the document and the processing date, so the two can't differ
    // around midnight.
    const QString hoje = FormatDateTime(QStringLiteral("dd/mm/yyyy"), Date());
    set(QStringLiteral("NumeroDocumento"), NomeArquivoValido(texto(Q, "numero_documento")));
    set(QStringLiteral("NomeSacado"), texto(Q, "nome_cliente"));
    set(texto(Q, "tipo_inscricao") == QLatin1String("F") ? QStringLiteral("CPFSacado") : QStringLiteral("CNPJSacado"),
        texto(Q, "cnpj_cliente"));
    set(QStringLiteral("EnderecoSacado"), texto(Q, "endereco"));
    set(QStringLiteral("BairroSacado"), texto(Q, "bairro"));
    set(QStringLiteral("CidadeSacado"), texto(Q, "cidade"));
    set(QStringLiteral("EstadoSacado"), texto(Q, "uf"));
    set(QStringLiteral("CepSacado"), texto(Q, "cep"));
    set(QStringLiteral("DataDocumento"), hoje);
    // A null date leaves the property unset rather than sending a formatted zero date.
    if (!campo(Q, "data_vencimento")->IsNull())
        set(QStringLiteral("DataVencimento"),
            FormatDateTime(QStringLiteral("dd/mm/yyyy"), dataCampo(campo(Q, "data_vencimento"))));
    set(QStringLiteral("DataProcessamento"), hoje);
    set(QStringLiteral("ValorDocumento"), campo(Q, "valor")->AsFloat());
    // The interest once, by the installation's method (no second assignment overwrites it).
    if (Calculo_Mora == QLatin1String("METODO_C"))
        set(QStringLiteral("PercentualJurosDiaAtraso"), campo(Q, "MORA_DIARIA")->AsFloat());
    else
        set(QStringLiteral("ValorJurosDiaAtraso"), campo(Q, "MORA_DIARIA")->AsFloat());
    // The same figure goes out as a percentage under METODO_A and as an amount otherwise: 2 means
    // two percent in one case and 2,00 in the other. One of the two properties is set, never both.
    if (Calculo_Multa == QLatin1String("METODO_A"))
        set(QStringLiteral("PercentualMultaAtraso"), campo(Q, "Multa")->AsFloat());
    else
        set(QStringLiteral("valorMultaAtraso"), campo(Q, "Multa")->AsFloat());
    // The abatement is sent as a discount only if the parameter is 1 and ObservacaoValorAbatimento
    // is 0. In any other case the discount is set to zero explicitly.
    const bool abatimento = !Q_Parametros->IsEmpty() &&
                            campo(Q_Parametros, "DESCONTO_ABATIMENTO_BOLETO")->AsInteger() == 1 &&
                            ObservacaoValorAbatimento == 0;
    set(QStringLiteral("ValorDesconto"), abatimento ? campo(Q, "desconto_abatimento")->AsFloat() : 0.0);
    set(QStringLiteral("ValorOutrosAcrescimos"), 0);
    set(QStringLiteral("PadroesBoleto.Demonstrativo"), QString());
    set(QStringLiteral("PadroesBoleto.InstrucoesCaixa"), observacao);
    // The payer's e-mail entry has its own position inside the document, so its prefix nests a
    // second index. The address stays empty, and EnviaEmail is set to 0 below.
    const int e = o.invoke(doc + QStringLiteral("EnderecosEmailSacado.Add"), {}).toInt();
    const QString end = doc + QStringLiteral("EnderecosEmailSacado[%1].").arg(e);
    o.setProperty(end + QStringLiteral("Nome"), texto(Q, "nome_cliente"));
    o.setProperty(end + QStringLiteral("Endereco"), QString());
    set(QStringLiteral("ControleProcessamentoDocumento.Imprime"), 0);
    set(QStringLiteral("ControleProcessamentoDocumento.EnviaEmail"), 0);
    set(QStringLiteral("ControleProcessamentoDocumento.GravaRemessa"), 0);
    set(QStringLiteral("NossoNumero"), NumeroBoletoTitulo);
    // The mask property is read as a whole number, and the component is asked for the check digit
    // when the number has at most that many characters. With a mask of 11, a number of 11
    // characters qualifies (11 < 12) and one of 12 does not. The empty case is left to the check
    // below.
    if (!NumeroBoletoTitulo.isEmpty() &&
        NumeroBoletoTitulo.size() < o.property(QStringLiteral("MascaraNossoNumero")).toString().toInt() + 1)
        set(QStringLiteral("CalculaDacNossoNumero"), true);
    // A number that is not one at all fails with the conversion's own error.
    if (NumeroBoletoTitulo.isEmpty() || StrToFloat(NumeroBoletoTitulo) == 0) {
        const QString m =
            QStringLiteral("Nosso Número em branco ou Inválido (") + NumeroBoletoTitulo + QStringLiteral(")");
        // On the title screen the message travels in the exception; elsewhere a dialog shows it
        // and Abort then ends the printing silently.
        if (ImpressaoBoletoPelaTelaTituloReceber)
            throw Exception(m);
        MessageDlg(m, mtError, mbOK);
        Abort();
    }
}
