/*
 * Feeds the manifest rule checker one accepted manifest and then variants that break a single
 * thing, and compares the status and reason it answers with. A variant starts from a fresh
 * valido(), and its lambda edits the manifest, the authority's state or both before checkMdfeRules
 * sees them. Because the base manifest passes, the answer can be put down to that one edit. A
 * second test calls the CNPJ and CPF validators directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ManifestoValido.h"
#include "MdfeValidationRules.h"

#include "QtPrinters.h"

namespace {

using hostsim::MdfeRuleInput;
using hostsim::MdfeRuleState;
using mdfetest::valido;

TEST(RegrasAutoridade, AValidManifestPassesAndEachBrokenRuleAnswersWithItsCode) {
    // The cases below mean something only if the unbroken manifest passes, so this is an ASSERT: a
    // failure here ends the test and prints the reason instead of failing the whole table.
    ASSERT_TRUE(hostsim::checkMdfeRules(valido(), {}).accepted())
        << hostsim::checkMdfeRules(valido(), {}).reason.toStdString();
    struct Caso {
        const char* regra;
        std::function<void(MdfeRuleInput&, MdfeRuleState&)> quebra;
        const char* codigo;
        const char* motivo;
    };
    // A bracketed suffix in a reason names the offending value. The check digit case flips
    // key[43], the last of 44 characters, to a digit that surely differs. The two count cases go
    // opposite ways: qCTe claims 2 with one CT-e listed, while nfe becomes 1 with qNFe left unset,
    // which the reason reports as 0.
    const Caso casos[] = {
        {"CT-e unloading in Porto Alegre (RS) on a manifest ending in SC",
         [](MdfeRuleInput& in, MdfeRuleState&) {
             // The Florianópolis code stays first and is valid for SC, so the reason must name the
             // second municipality, not simply the first in the list.
             in.unloadingMunicipalities = {"4205407", "4314902"};
         },
         "612", "Rejeição: Município de descarregamento não pertence a UF de fim [cMun:4314902]"},
        {"loading outside the start state",
         [](MdfeRuleInput& in, MdfeRuleState&) { in.loadingMunicipalities = {"4205407"}; }, "611",
         "Rejeição: Município de carregamento não pertence a UF de início [cMun:4205407]"},
        {"route through the end state", [](MdfeRuleInput& in, MdfeRuleState&) { in.routeStates = {"SC"}; }, "613",
         "Rejeição: UF de percurso igual a UF de início ou de fim [UF:SC]"},
        {"route state twice",
         [](MdfeRuleInput& in, MdfeRuleState&) {
             in.routeStates = {"SP", "SP"};
         },
         "614", "Rejeição: UF de percurso informada mais de uma vez [UF:SP]"},
        {"key check digit", [](MdfeRuleInput& in, MdfeRuleState&) { in.key[43] = in.key[43] == '0' ? '1' : '0'; },
         "253", "Rejeição: Dígito verificador da chave de acesso composta inválido"},
        {"key of another number", [](MdfeRuleInput& in, MdfeRuleState&) { in.nMDF = "102"; }, "502",
         "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes"},
        {"key of another emission form", [](MdfeRuleInput& in, MdfeRuleState&) { in.tpEmis = "2"; }, "502",
         "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes"},
        {"emitted tomorrow",
         [](MdfeRuleInput& in, MdfeRuleState& s) {
             // The reception time moves instead of dhEmi, because the key holds the emission year
             // and month and a changed dhEmi could fail as a key mismatch.
             s.received = QDateTime::fromString(in.dhEmi, Qt::ISODate).addDays(-1);
         },
         "212", "Rejeição: Data de emissão MDF-e posterior a data de recebimento"},
        {"emitted 31 days ago",
         [](MdfeRuleInput& in, MdfeRuleState& s) {
             s.received = QDateTime::fromString(in.dhEmi, Qt::ISODate).addDays(31);
         },
         "228", "Rejeição: Data de Emissão muito atrasada"},
        {"emitter CNPJ", [](MdfeRuleInput& in, MdfeRuleState&) { in.emitCnpj = "11222333000182"; }, "207",
         "Rejeição: CNPJ do emitente inválido"},
        {"driver CPF", [](MdfeRuleInput& in, MdfeRuleState&) { in.driverCpfs = {"12345678900"}; }, "660",
         "Rejeição: CPF do condutor inválido [12345678900]"},
        {"contractor CNPJ", [](MdfeRuleInput& in, MdfeRuleState&) { in.contractorDocuments = {"55666777000199"}; },
         "661", "Rejeição: CNPJ/CPF do contratante inválido [55666777000199]"},
        {"CT-e count", [](MdfeRuleInput& in, MdfeRuleState&) { in.qCTe = "2"; }, "657",
         "Rejeição: Quantidade de CT-e do totalizador difere da quantidade de CT-e relacionados "
         "[qCTe:2][relacionados:1]"},
        {"NF-e count", [](MdfeRuleInput& in, MdfeRuleState&) { in.nfe = 1; }, "658",
         "Rejeição: Quantidade de NF-e do totalizador difere da quantidade de NF-e relacionadas "
         "[qNFe:0][relacionadas:1]"},
        {"emitter not enabled",
         [](MdfeRuleInput&, MdfeRuleState& s) { s.emittersWithoutPermission = QStringList{"11222333000181"}; }, "203",
         "Rejeição: Emissor não habilitado para emissão do MDF-e"},
        {"number authorised under another key",
         [](MdfeRuleInput& in, MdfeRuleState& s) {
             // The first 35 characters are state 2, year and month 4, CNPJ 14, model 2, series 3,
             // number 9 and emission form 1. Replacing the 8 digits after them gives the same
             // manifest number under another key.
             QString outra = in.key.left(35) + "00000999";
             // The digit is computed over the 43 characters built so far and completes the 44.
             outra += QString::number(fiscal::AccessKey::checkDigit(outra));
             s.authorised = {{outra, "941260000000001", "2026-01-02T10:00:00-03:00"}};
         },
         "539", nullptr},
    };
    for (const Caso& c : casos) {
        MdfeRuleInput in = valido();
        MdfeRuleState estado;
        c.quebra(in, estado);
        const hostsim::MdfeRuleVerdict v = hostsim::checkMdfeRules(in, estado);
        EXPECT_EQ(v.status, c.codigo) << c.regra << ": " << v.reason.toStdString();
        // A null motivo stands for a reason compared by its beginning only.
        if (c.motivo)
            EXPECT_EQ(v.reason, QString::fromUtf8(c.motivo)) << c.regra;
        else
            EXPECT_TRUE(v.reason.startsWith("Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso"))
                << c.regra;
    }
}

TEST(RegrasAutoridade, CnpjAndCpfCheckDigits) {
    struct Caso {
        const char* documento;
        bool valido;
    };
    // The two repeated-digit numbers satisfy the modulo 11 arithmetic, so they must be refused
    // separately. The others have a wrong last digit, a missing digit or a letter.
    const Caso casos[] = {{"11222333000181", true}, {"11222333000182", false}, {"00000000000000", false},
                          {"1122233300018", false}, {"12345678909", true},     {"12345678900", false},
                          {"11111111111", false},   {"5299822472A", false}};
    for (const Caso& c : casos) {
        const QString d = QString::fromLatin1(c.documento);
        // Length picks the validator: 14 and 13 go to validCnpj, so the number one digit short is
        // judged as a CNPJ, and the rest go to validCpf.
        EXPECT_EQ(d.size() == 14 || d.size() == 13 ? hostsim::validCnpj(d) : hostsim::validCpf(d), c.valido)
            << c.documento;
    }
}

}  // namespace
