#include "PkgCte.h"

#include "PackageSupport.h"

namespace hostsim {

namespace {

struct Situacao {
    const char* letra;
    const char* rotulo;
    const char* cor;
};

const Situacao kSituacoes[] = {
    {"D", "Abertos", "clBlack"},    {"A", "Emitidos", "clBlue"},     {"R", "Denegados", "clPurple"},
    {"G", "Denegados", "clPurple"}, {"C", "Cancelados", "clRed"},    {"E", "Encerrados", "clGreen"},
};

void descricaoSituacao(oracle::RoutineCall& call) {
    const QString letra = call.arg(0).toString().trimmed().toUpper();
    for (const Situacao& s : kSituacoes) {
        if (letra == QLatin1String(s.letra)) {
            call.setOut(0, QString::fromUtf8(s.rotulo));
            call.setOut(1, QString::fromLatin1(s.cor));
            return;
        }
    }
    call.setOut(1, QStringLiteral("clBlack"));
}

}  // namespace

void PkgCte::registerRoutines() {
    oracle::PackageRegistry::instance().addProcedure(
        QStringLiteral("KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS"),
        {{QStringLiteral("SITUACAO"), oracle::ParamMode::InOut, db::FieldType::String},
         {QStringLiteral("COR_LABEL"), oracle::ParamMode::Out, db::FieldType::String}},
        descricaoSituacao);
}

}  // namespace hostsim
