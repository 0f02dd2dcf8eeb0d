#include "edoc/common/U_eDocPagina.h"

#include <QSet>

#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TTabSheet.h"
#include "edoc/common/U_eDocCentro.h"
#include "framework/FormParts.h"

namespace {
QString chave(const QVariant& id) {
    return id.toString().trimmed();
}
}  // namespace

QList<QVariant> TPaginaDocumento::idsDaSelecao(TQuery* selecao, const QString& campo) {
    QList<QVariant> ids;
    if (!selecao || !selecao->Active())
        return ids;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        ids << selecao->FieldByName(campo)->Value();
    selecao->First();
    return ids;
}

void TPaginaDocumento::marcarSomente(TQuery* lista, const QString& campo, const QList<QVariant>& ids) {
    if (!lista || !lista->Active())
        return;
    QSet<QString> marcados;
    for (const QVariant& id : ids)
        marcados.insert(chave(id));
    for (lista->First(); !lista->Eof(); lista->Next()) {
        const int sel = marcados.contains(chave(lista->FieldByName(campo)->Value())) ? 1 : 0;
        if (lista->FieldByName(QStringLiteral("SEL"))->AsInteger() == sel)
            continue;
        lista->Edit();
        lista->FieldByName(QStringLiteral("SEL"))->SetAsInteger(sel);
        lista->Post();
    }
    lista->First();
}

void TPaginaDocumento::operacaoIndisponivel() {
    throw Exception(QStringLiteral("Operação disponível apenas na página MDFe neste módulo."));
}

void TPaginaDocumento::paginaIndisponivel() {
    TTabSheet* mostrada = f->PageControl1->ActivePage();
    throw Exception(QStringLiteral("A página %1 do Gerenciador e-Doc não está disponível neste módulo.")
                        .arg(mostrada ? mostrada->Caption() : QString()));
}

void TPaginaDocumento::inutilizar() {
    recusarInutilizacao();
}

void TPaginaDocumento::recusarInutilizacao() {
    throw Exception(QStringLiteral("A inutilização de numeração desta página não está disponível neste módulo."));
}

QString TPaginaDocumento::lerModoTransporte() {
    return f->paginaNFe->lerModoTransporte();
}

bool TPaginaDocumento::verificarAntesDaOperacao(const QString& recusaPDV) {
    if (!recusaPDV.isEmpty() && f->paginaNFe->FIs_NFCe) {
        framework::avisar(recusaPDV);
        return false;
    }
    f->paginaNFe->validarDataFaturamentoRomaneio();
    return true;
}

TPaginaDocumento::TRecusasFaturamento TPaginaDocumento::recusasFaturamento() const {
    return {QStringLiteral("Selecione uma nota para prosseguir!"),
            QStringLiteral("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!")};
}
