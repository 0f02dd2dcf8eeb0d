/*
 * Turns notifications into outbox rows: for each one it picks the attachments that belong to its
 * entity, fills the placeholders of subject and message from the entity's tags, and inserts the
 * notification and its files under one transaction guard. The helpers in the notificacoes
 * namespace convert the QVariant fields on their way to the query parameters. A write that fails
 * with an Exception is shown, recorded in falhas_ and does not stop the notifications after it.
 * Tags are shared objects, so what notificar writes into one is seen by every holder of it.
 */
#include "shared/Notificacoes.h"

#include <QFile>
#include <QFileInfo>

#include "platform/db/TDatabase.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "shared/TransacaoPropria.h"
#include "shared/U_KEVRA.h"

namespace notificacoes {

bool vazio(const QVariant& v) {
    return v.isNull() || !v.isValid();
}

double numero(const QVariant& v) {
    if (vazio(v))
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : StrToFloatDef(v.toString(), 0);
}

// A key or id as the outbox and the entity list keep it: whole numbers without decimals.
QString texto(const QVariant& v) {
    if (vazio(v))
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return FloatToStr(v.toDouble());
    return v.toString();
}

}  // namespace notificacoes

namespace {

using notificacoes::numero;
using notificacoes::texto;
using notificacoes::vazio;

const QString kListaAnexo = QStringLiteral("<LISTA_ANEXO>");

// The file's bytes, raising the reason when it cannot be read.
QByteArray lerAnexo(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(caminho, arquivo.errorString()));
    return arquivo.readAll();
}

// Date and user come from the database session, and ENVIADO starts at 0. The parameter names must
// match those notificar fills in.
const QStringList kInsereNotificacao{
    QStringLiteral("INSERT INTO KEVRA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                   "USUARIO_CRIACAO, TIPO,"),
    QStringLiteral("  REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)"),
    QStringLiteral("VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, SYSDATE, TRIM(USER), :TIPO,"),
    QStringLiteral("  :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :CODIGO_EMPRESA)")};

const QStringList kInsereAnexo{
    QStringLiteral("INSERT INTO KEVRA.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)"),
    QStringLiteral("VALUES (KEVRA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)")};

}  // namespace

// ---- model -------------------------------------------------------------------------------

bool TEntidade::adicionarTag(std::shared_ptr<TTag> tag) {
    if (!tag)
        return false;
    ListaTags.append(std::move(tag));
    return true;
}

bool TEntidade::adicionarTag(const QVariant& variavel, const QVariant& valor) {
    return adicionarTag(std::make_shared<TTag>(variavel, valor));
}

TTag* TEntidade::tag(const QString& variavel) const {
    // Among duplicates the first match is also the one SubstituiVariavelMensagem applies first.
    // The list keeps ownership of the returned tag.
    for (const auto& t : ListaTags)
        if (t && t->variavel.toString().compare(variavel, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

bool TAnexo::pertenceA(const QVariant& entidade) const {
    // A text that is not a number also counts as 0 here. Past this test both ids are compared as
    // numbers, so 7 matches "7", while an empty entity id counts as 0 and matches no attachment
    // meant for one entity.
    if (vazio(idEntidade) || numero(idEntidade) == 0)
        return true;
    return numero(idEntidade) == numero(entidade);
}

TNotificacoes::TNotificacoes() : Entidade(std::make_shared<TEntidade>()) {}

// ---- outbox --------------------------------------------------------------------------------

QString TSaidaNotificacoes::SubstituiVariavelMensagem(const QList<std::shared_ptr<TTag>>& ListaTags,
                                                      const QString& mensagemOriginal) {
    QString resultado = mensagemOriginal;
    for (const auto& t : ListaTags) {
        if (!t)
            continue;
        const QString variavel = t->variavel.toString();
        // Replacing an empty search text would insert the value throughout the message.
        if (variavel.isEmpty())
            continue;
        // Order matters: with [A] giving "[B]" and then [B] giving "x", an [A] in the message ends
        // as "x"; with the tags the other way round it stays "[B]".
        resultado.replace(variavel, vazio(t->valor) ? QString() : texto(t->valor), Qt::CaseInsensitive);
    }
    return resultado;
}

bool TSaidaNotificacoes::notificar(const TListaNotificacoes& pListaNotificacoes) {
    falhas_.clear();
    bool todas = !pListaNotificacoes.isEmpty();
    for (TNotificacoes* n : pListaNotificacoes) {
        if (!n)
            continue;
        // The notification's row and its attachments' rows share this id. It is drawn outside the
        // try, so an exception here ends the whole call instead of being recorded in falhas_.
        const double id = ProximoSequencial(QStringLiteral("KEVRA.SQ_NOTIFICACAO"));
        TEntidade* entidade = n->Entidade.get();
        const QVariant idEntidade = entidade ? entidade->idEntidade : QVariant();

        // Borrowed pointers, owned by ListaAnexos. conteudos is later filled in the same order,
        // and the insert loop pairs the two by index.
        QList<TAnexo*> anexos;
        QStringList nomes;
        for (const auto& a : n->ListaAnexos)
            if (a && a->pertenceA(idEntidade)) {
                anexos.append(a.get());
                nomes.append(a->nomeArquivo);
            }
        // Has to precede the substitutions below. Files a.pdf and b.xml give "a.pdf; b.xml";
        // without attachments the placeholder becomes empty. The entity may be shared between
        // notifications, so the value is set afresh for each.
        if (entidade)
            if (TTag* t = entidade->tag(kListaAnexo))
                t->valor = nomes.join(QStringLiteral("; "));
        const auto tags = entidade ? entidade->ListaTags : QList<std::shared_ptr<TTag>>{};

        QString etapa = QStringLiteral("Erro ao gerar Notificação. Erro: ");
        try {
            // Every file is read before anything is written: a missing one writes no row.
            QList<QByteArray> conteudos;
            for (TAnexo* a : anexos)
                conteudos.append(lerAnexo(a->caminhoArquivo));

            auto q = NovaConsulta(kInsereNotificacao);
            TransacaoPropria transacao(q->Database());
            // With a transaction already open this starts nothing, and both the commit and the
            // undoing of a partial write stay with whoever opened it.
            transacao.iniciar();
            q->ParamByName(QStringLiteral("ID_NOTIFICACAO"))->SetAsFloat(id);
            q->ParamByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO"))->SetAsFloat(numero(n->idProcesso));
            q->ParamByName(QStringLiteral("TIPO"))->SetAsString(QStringLiteral("E"));
            q->ParamByName(QStringLiteral("REMETENTE"))->SetAsString(n->remetente.toString());
            q->ParamByName(QStringLiteral("DESTINATARIO"))->SetAsString(n->destinatario.toString());
            q->ParamByName(QStringLiteral("TABELA"))->SetAsString(n->tabela.toString());
            q->ParamByName(QStringLiteral("CHAVE"))->SetAsString(texto(n->chave));
            q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(numero(n->codigoEmpresa));
            q->ParamByName(QStringLiteral("MENSAGEM"))
                ->SetAsMemo(SubstituiVariavelMensagem(tags, n->mensagem.toString()));
            q->ParamByName(QStringLiteral("ASSUNTO"))
                ->SetAsString(SubstituiVariavelMensagem(tags, n->assunto.toString()));
            q->ExecSQL();

            etapa = QStringLiteral("Erro ao gerar Anexo Notificação. Erro: ");
            auto qa = NovaConsulta(kInsereAnexo);
            for (int i = 0; i < anexos.size(); ++i) {
                qa->ParamByName(QStringLiteral("ID_NOTIFICACAO"))->SetAsFloat(id);
                qa->ParamByName(QStringLiteral("ANEXO"))->SetAsBlob(conteudos.at(i));
                qa->ParamByName(QStringLiteral("NOME_ARQUIVO"))->SetAsString(anexos.at(i)->nomeArquivo);
                qa->ExecSQL();
            }
            // The notification and its attachments are kept together or not at all.
            transacao.confirmar();
        } catch (const EAbort&) {
            // An abort leaves the whole call without a message, and the remaining notifications
            // are not written.
            throw;
        } catch (const Exception& e) {
            // The guard's destructor has run by now, so a transaction it started is no longer held
            // open while the dialog waits for the user.
            todas = false;
            falhas_.append(texto(n->chave) + QStringLiteral(" - ") + n->nome.toString() + QStringLiteral(": ") +
                           e.Message);
            MessageDlg(etapa + e.Message, mtError, mbOK);
        }
    }
    return todas;
}

// ---- sizes --------------------------------------------------------------------------------

qint64 TSaidaNotificacoes::TamanhoArquivoBytes(const QString& arquivo) {
    const QFileInfo info(arquivo);
    // A folder counts as no file.
    if (!info.exists() || info.isDir())
        return -1;
    return info.size();
}

QString TSaidaNotificacoes::tamanhoFormatado(qint64 bytes) {
    constexpr qint64 kGb = 1073741824, kMb = 1048576, kKb = 1024;
    const QString mascara = QStringLiteral("#.##");
    // The comparisons are strict, so a size equal to a unit stays in the smaller one: 1048576
    // bytes are shown as 1024 Kb.
    if (bytes > kGb)
        return FormatFloat(mascara, double(bytes) / kGb) + QStringLiteral(" Gb");
    if (bytes > kMb)
        return FormatFloat(mascara, double(bytes) / kMb) + QStringLiteral(" Mb");
    if (bytes > kKb)
        return FormatFloat(mascara, double(bytes) / kKb) + QStringLiteral(" Kb");
    return FormatFloat(mascara, double(bytes)) + QStringLiteral(" bytes");
}

QString TSaidaNotificacoes::getTamanhoArquivoFormatado(const QString& Caminho) {
    return tamanhoFormatado(TamanhoArquivoBytes(Caminho));
}
