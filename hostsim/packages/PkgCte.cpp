#include "PkgCte.h"

#include "NativeSql.h"
#include "PackageSupport.h"
#include "PkgMdfe.h"

namespace hostsim {

namespace {

struct Situacao {
    const char* letra;
    const char* rotulo;
    const char* cor;
};

const Situacao kSituacoes[] = {
    {"D", "Abertos", "clBlack"},    {"A", "Emitidos", "clBlue"},  {"R", "Denegados", "clPurple"},
    {"G", "Denegados", "clPurple"}, {"C", "Cancelados", "clRed"}, {"E", "Encerrados", "clGreen"},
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

// The CT-e's key with another emission type: its 35th digit and the check digit follow it.
QVariant chaveComForma(const QVariant& chave, const QVariant& forma) {
    const QString k = chave.toString().trimmed();
    if (k.size() != 44 || forma.isNull())
        return chave;
    const QString corpo = k.left(34) + QString::number(forma.toInt() % 10) + k.mid(35, 8);
    return corpo + QString::number(PkgMdfe::digitoChave(corpo));
}

}  // namespace

void PkgCte::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    auto descricao = [&r](const char* nome, const char* parametro, QMap<QString, QString> textos) {
        r.addFunction(QString::fromLatin1(nome), {inText(parametro)}, FieldType::String,
                      [textos](oracle::RoutineCall& call) {
                          const QString texto = textos.value(call.arg(0).toString().trimmed().toUpper());
                          call.result = texto.isEmpty() ? QVariant() : QVariant(texto);
                      });
    };
    descricao("KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO", "P_SITUACAO",
              {{QStringLiteral("D"), QStringLiteral("Em Digitação")},
               {QStringLiteral("P"), QStringLiteral("Em Processamento")},
               {QStringLiteral("A"), QStringLiteral("Autorizado")},
               {QStringLiteral("G"), QStringLiteral("Denegado")},
               {QStringLiteral("C"), QStringLiteral("Cancelado")}});
    descricao("KEVRA_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO", "P_FORMA_EMISSAO",
              {{QStringLiteral("1"), QStringLiteral("Normal")},
               {QStringLiteral("5"), QStringLiteral("FS-DA")},
               {QStringLiteral("7"), QStringLiteral("SVC-RS")},
               {QStringLiteral("8"), QStringLiteral("SVC-SP")},
               {QStringLiteral("2"), QStringLiteral("EPEC")},
               {QStringLiteral("4"), QStringLiteral("EPEC")},
               {QStringLiteral("3"), QStringLiteral("NFF")}});
    r.addFunction(QStringLiteral("KEVRA_FIS.PKG_CTE.CHAVE_ACESSO_FORMA"), {inText("P_CHAVE"), inNumber("P_FORMA")},
                  FieldType::String,
                  [](oracle::RoutineCall& call) { call.result = chaveComForma(call.arg(0), call.arg(1)); });
    // The books' side of a cancelled or denied CT-e; each call is recorded.
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_CTE.CANCELAR_CTE"),
                   {inNumber("P_ID_CTE"),
                    {QStringLiteral("P_DATA"), oracle::ParamMode::In, FieldType::DateTime},
                    inText("P_TIPO")},
                   [](oracle::RoutineCall& call) {
                       NativeSql::exec(call.db,
                                       "INSERT INTO KEVRA_FIS.CTE_CANCELAMENTO_LIVROS (ID_CTE, DATA, TIPO, USUARIO) "
                                       "VALUES (?1, ?2, ?3, ?4)",
                                       {call.arg(0), call.arg(1), call.arg(2), sessionUser(call)});
                   });
    r.addProcedure(QStringLiteral("KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS"),
                   {{QStringLiteral("SITUACAO"), oracle::ParamMode::InOut, db::FieldType::String},
                    {QStringLiteral("COR_LABEL"), oracle::ParamMode::Out, db::FieldType::String}},
                   descricaoSituacao);
}

}  // namespace hostsim
