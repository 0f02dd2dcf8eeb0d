#pragma once

#include <QDateTime>

#include "platform/fiscal/AccessKey.h"
#include "MdfeValidationRules.h"

namespace mdfetest {

// A manifest from PR to SC the authority accepts: loading in Curitiba, unloading in
// Florianópolis, one CT-e, route through no other state.
inline hostsim::MdfeRuleInput valido() {
    hostsim::MdfeRuleInput in;
    in.cUF = "41";
    in.mod = "58";
    in.serie = "1";
    in.nMDF = "101";
    in.tpEmis = "1";
    in.cMDF = "00000101";
    in.dhEmi = QDateTime::currentDateTime().addSecs(-3600).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
    in.ufIni = "PR";
    in.ufFim = "SC";
    in.emitCnpj = "11222333000181";
    const QString chave = fiscal::AccessKey::compose(
        in.cUF, QDateTime::fromString(in.dhEmi, Qt::ISODate).toString("yyMM"), in.emitCnpj, in.mod,
        in.serie.rightJustified(3, '0'), in.nMDF.rightJustified(9, '0'), in.tpEmis, in.cMDF);
    in.key = chave;
    in.cDV = chave.right(1);
    in.loadingMunicipalities = {"4106902"};
    in.unloadingMunicipalities = {"4205407"};
    in.cte = 1;
    in.qCTe = "1";
    in.driverCpfs = {"12345678909"};
    in.contractorDocuments = {"11222333000181"};
    in.insuranceDocuments = {"11222333000181"};
    return in;
}

}  // namespace mdfetest
