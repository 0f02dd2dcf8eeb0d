#include "PkgNotaFiscal.h"

#include "PackageSupport.h"

namespace hostsim {

namespace {

struct Situacao {
    const char* letra;
    const char* descricao;
};

const Situacao kSituacoes[] = {
    {"D", "Digitação"}, {"P", "Processamento"}, {"A", "Autorizada"}, {"C", "Cancelada"},
    {"G", "Denegada"},  {"E", "Encerrada"},     {"X", "Consumo Indevido"},
};

}  // namespace

void PkgNotaFiscal::registerRoutines() {
    oracle::PackageRegistry::instance().addFunction(
        QStringLiteral("KEVRA_NFE.DESCRICAO_SITUACAO"), {inText("P_SITUACAO")}, db::FieldType::String,
        [](oracle::RoutineCall& call) {
            const QString letra = call.arg(0).toString().trimmed().toUpper();
            for (const Situacao& s : kSituacoes)
                if (letra == QLatin1String(s.letra))
                    call.result = QString::fromUtf8(s.descricao);
        });
}

}  // namespace hostsim
