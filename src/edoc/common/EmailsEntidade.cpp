/*
 * Runs one query per call and copies its rows into a string list in the order the query gives, so
 * an empty result leaves the list empty and repeated addresses stay repeated.
 */
#include "edoc/common/EmailsEntidade.h"

#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "shared/U_KEVRA.h"

QStringList EmailsFaturamentoEntidade(double id_entidade) {
    auto q = NovaConsulta({QStringLiteral("select EMAIL from KEVRA_VEN.ENTIDADE_EMAIL"),
                           QStringLiteral(" where ID_ENTIDADE = :id_entidade and TIPO = 'FA' order by EMAIL")});
    q->ParamByName(QStringLiteral("id_entidade"))->SetAsFloat(id_entidade);
    q->Open();
    QStringList enderecos;
    for (; !q->Eof(); q->Next())
        enderecos << q->FieldByName(QStringLiteral("EMAIL"))->AsString();
    return enderecos;
}
