/*
 * Decides whether a manifest breaks a published rule and, if so, with which code and text.
 * mdfeRuleInput collects the fields needed, by paths relative to the manifest element, into plain
 * strings, lists and counts; checkMdfeRules compares them with each other and with the state
 * passed in, and returns at the first broken rule. Nothing is kept between calls, so the emitters
 * without permission, the manifests already authorised and the receipt time must come from the
 * caller.
 */
#include "MdfeValidationRules.h"

#include <QMap>
#include <QSet>

#include "platform/fiscal/AccessKey.h"

namespace hostsim {

namespace {

// The check digit sums rely on this test: digito needs an index within the text, and digitValue
// gives -1 for a character that is not a digit.
bool digitos(const QString& s, int n) {
    if (s.size() != n)
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

int digito(const QString& s, int i) {
    return s.at(i).digitValue();
}

// A CNPJ or a CPF, told apart by its length.
bool documentoValido(const QString& documento) {
    // Other lengths go to the CPF check, which refuses whatever does not have 11 digits, an empty
    // text included.
    return documento.size() == 14 ? validCnpj(documento) : validCpf(documento);
}

int quantidade(const QString& total) {
    // A total left out of the manifest counts as zero, so it agrees with an empty list of
    // documents.
    return total.isEmpty() ? 0 : total.toInt();
}

QDateTime dataHora(const QString& texto) {
    // Text that is not an ISO date gives an invalid QDateTime, so callers have to test isValid()
    // before comparing.
    return QDateTime::fromString(texto, Qt::ISODate);
}

}  // namespace

bool validCnpj(const QString& cnpj) {
    // A row of fourteen zeros would pass the sums below, so equal digits are refused here. The
    // length test comes first, which keeps at(0) from reading an empty text.
    if (!digitos(cnpj, 14) || cnpj.count(cnpj.at(0)) == 14)
        return false;
    // Computes the check digit from the first n digits, with weights that fall to 2 and start over
    // at 9. For 112223330001 the weights run 5,4,3,2,9 down to 2 and the sum is 102; 102 % 11 is
    // 3, so the digit is 8. The second pass starts at 6 and includes that 8: the sum 120 leaves
    // 10, giving 1.
    auto dv = [&cnpj](int n) {
        int soma = 0;
        for (int i = 0, peso = n - 7; i < n; ++i, peso = peso == 2 ? 9 : peso - 1)
            soma += digito(cnpj, i) * peso;
        const int resto = soma % 11;
        return resto < 2 ? 0 : 11 - resto;
    };
    return dv(12) == digito(cnpj, 12) && dv(13) == digito(cnpj, 13);
}

bool validCpf(const QString& cpf) {
    // Eleven equal digits satisfy both sums, so they have to be refused separately.
    if (!digitos(cpf, 11) || cpf.count(cpf.at(0)) == 11)
        return false;
    // The weights fall from n + 1 to 2. For 111444777 the sum is 162, and 1620 % 11 gives 3; with
    // that 3 added the second sum is 204, and 2040 % 11 gives 5. The last % 10 turns a remainder
    // of 10 into 0.
    auto dv = [&cpf](int n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += digito(cpf, i) * (n + 1 - i);
        return soma * 10 % 11 % 10;
    };
    return dv(9) == digito(cpf, 9) && dv(10) == digito(cpf, 10);
}

// Walks down one level per path part, keeping all elements of that name at each level. Two
// infMunDescarga with two and one infCTe thus give three chCTe texts, in document order. A part
// that is not found leaves the level empty, and the result is an empty list.
QStringList mdfeTextsAt(const xml::Element& parent, const char* path) {
    const QStringList nomes = QString::fromLatin1(path).split(QLatin1Char('/'));
    QList<xml::Element> nivel{parent};
    for (const QString& nome : nomes) {
        QList<xml::Element> proximo;
        for (const xml::Element& no : nivel)
            proximo << no.children(nome);
        nivel = proximo;
    }
    QStringList textos;
    for (const xml::Element& no : nivel)
        textos << no.text().trimmed();
    return textos;
}

MdfeRuleInput mdfeRuleInput(const std::function<QStringList(const char* path)>& values) {
    // Takes the first text at the path, or an empty one when there is none, so an absent field and
    // an empty field look the same to the rules.
    auto um = [&values](const char* path) { return values(path).value(0); };
    // Joins the texts of several paths into one list, since a party is identified by either a CNPJ
    // or a CPF. documentoValido later tells them apart.
    auto todos = [&values](std::initializer_list<const char*> paths) {
        QStringList r;
        for (const char* p : paths)
            r << values(p);
        return r;
    };
    MdfeRuleInput in;
    in.cUF = um("ide/cUF");
    in.mod = um("ide/mod");
    in.serie = um("ide/serie");
    in.nMDF = um("ide/nMDF");
    in.tpEmis = um("ide/tpEmis");
    in.cMDF = um("ide/cMDF");
    in.cDV = um("ide/cDV");
    in.dhEmi = um("ide/dhEmi");
    in.ufIni = um("ide/UFIni");
    in.ufFim = um("ide/UFFim");
    in.tpEmit = um("ide/tpEmit");
    in.modal = um("ide/modal");
    in.indCarregaPosterior = um("ide/indCarregaPosterior");
    in.emitCnpj = um("emit/CNPJ");
    in.emitCpf = um("emit/CPF");
    in.loadingMunicipalities = values("ide/infMunCarrega/cMunCarrega");
    in.routeStates = values("ide/infPercurso/UFPer");
    in.unloadingMunicipalities = values("infDoc/infMunDescarga/cMunDescarga");
    // Just the number of keys matters here: it is compared with the declared total, so a key
    // listed twice counts twice.
    in.cte = static_cast<int>(values("infDoc/infMunDescarga/infCTe/chCTe").size());
    in.nfe = static_cast<int>(values("infDoc/infMunDescarga/infNFe/chNFe").size());
    in.mdfe = static_cast<int>(values("infDoc/infMunDescarga/infMDFeTransp/chMDFe").size());
    in.qCTe = um("tot/qCTe");
    in.qNFe = um("tot/qNFe");
    in.qMDFe = um("tot/qMDFe");
    in.driverCpfs = values("infModal/rodo/veicTracao/condutor/CPF");
    in.contractorDocuments =
        todos({"infModal/rodo/infANTT/infContratante/CNPJ", "infModal/rodo/infANTT/infContratante/CPF"});
    in.ownerDocuments = todos({"infModal/rodo/veicTracao/prop/CNPJ", "infModal/rodo/veicTracao/prop/CPF",
                               "infModal/rodo/veicReboque/prop/CNPJ", "infModal/rodo/veicReboque/prop/CPF"});
    in.insuranceDocuments = todos({"seg/infResp/CNPJ", "seg/infResp/CPF", "seg/infSeg/CNPJ"});
    in.paymentDocuments =
        todos({"infModal/rodo/infANTT/infCIOT/CNPJ", "infModal/rodo/infANTT/infCIOT/CPF",
               "infModal/rodo/infANTT/valePed/disp/CNPJForn", "infModal/rodo/infANTT/valePed/disp/CNPJPg",
               "infModal/rodo/infANTT/valePed/disp/CPFPg", "infModal/rodo/infANTT/infPag/CNPJ",
               "infModal/rodo/infANTT/infPag/CPF"});
    return in;
}

// The rules in the order the authority applies them; each answers with the code and text of
// the authority's rejection table.
MdfeRuleVerdict checkMdfeRules(const MdfeRuleInput& in, const MdfeRuleState& state) {
    auto recusa = [](const char* codigo, const QString& texto) {
        return MdfeRuleVerdict{QString::fromLatin1(codigo), texto};
    };

    // The emitter.
    if (!in.emitCnpj.isEmpty() && !validCnpj(in.emitCnpj))
        return recusa("207", QStringLiteral("Rejeição: CNPJ do emitente inválido"));
    if (!in.emitCpf.isEmpty() && !validCpf(in.emitCpf))
        return recusa("401", QStringLiteral("Rejeição: CPF do emitente inválido"));
    // The CNPJ wins when both are present. Either one is padded to 14 digits in the access key
    // below, so a CPF gets three leading zeros.
    const QString emitente = in.emitCnpj.isEmpty() ? in.emitCpf : in.emitCnpj;
    if (state.emittersWithoutPermission.contains(emitente))
        return recusa("203", QStringLiteral("Rejeição: Emissor não habilitado para emissão do MDF-e"));

    // The access key: its check digit, then each of its parts against the document.
    if (!digitos(in.key, 44) || !fiscal::AccessKey::isValid(in.key))
        return recusa("253", QStringLiteral("Rejeição: Dígito verificador da chave de acesso composta inválido"));
    const QDateTime emissao = dataHora(in.dhEmi);
    // Rebuilds the 44 digits: state 2, year and month 4, emitter 14, model 2, series 3, number 9,
    // emission type 1, code 8, check digit 1. Series 1 becomes 001. An unreadable date leaves out
    // four digits, so the comparison fails. The duplicate rule at the end uses the same layout:
    // position 6 starts the emitter, position 20 the model, series and number.
    const QString partes = in.cUF + (emissao.isValid() ? emissao.toString(QStringLiteral("yyMM")) : QString()) +
                           emitente.rightJustified(14, QLatin1Char('0')) + in.mod.rightJustified(2, QLatin1Char('0')) +
                           in.serie.rightJustified(3, QLatin1Char('0')) + in.nMDF.rightJustified(9, QLatin1Char('0')) +
                           in.tpEmis + in.cMDF.rightJustified(8, QLatin1Char('0')) + in.cDV;
    if (partes != in.key)
        return recusa("502", QStringLiteral("Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à "
                                            "concatenação dos campos correspondentes"));

    // The emission date: not after its receipt (a few minutes of clock difference allowed)
    // and not more than thirty days before it.
    const QDateTime recebido = state.received.isValid() ? state.received : QDateTime::currentDateTime();
    // The limit itself passes: with receipt at 12:00:00, an emission at 12:05:00 is accepted and
    // one at 12:05:01 is refused.
    if (emissao.isValid() && emissao > recebido.addSecs(5 * 60))
        return recusa("212", QStringLiteral("Rejeição: Data de emissão MDF-e posterior a data de recebimento"));
    // Exactly thirty days before the receipt is still accepted, to the same time of day.
    if (emissao.isValid() && emissao < recebido.addDays(-30))
        return recusa("228", QStringLiteral("Rejeição: Data de Emissão muito atrasada"));

    // A manifest whose cargo is included later by event: one loading and one unloading
    // municipality, the same; within one state, not abroad; road modal; the emitter's own cargo.
    if (in.indCarregaPosterior == QLatin1String("1")) {
        // The sizes are tested first, so first() is not called on an empty list.
        if (in.loadingMunicipalities.size() != 1 || in.unloadingMunicipalities.size() != 1 ||
            in.loadingMunicipalities.first() != in.unloadingMunicipalities.first())
            return recusa("703", QStringLiteral("Rejeição: MDF-e com indicador de carregamento posterior deve "
                                                "informar apenas um município de carregamento e um de "
                                                "descarregamento, iguais"));
        if (in.ufIni != in.ufFim || in.ufIni == QLatin1String("EX"))
            return recusa("704", QStringLiteral("Rejeição: MDF-e com indicador de carregamento posterior deve ter "
                                                "UF de início igual a UF de fim e diferente de EX"));
        if (in.modal != QLatin1String("1"))
            return recusa("705", QStringLiteral("Rejeição: Indicador de carregamento posterior permitido apenas "
                                                "para o modal rodoviário"));
        if (in.tpEmit != QLatin1String("2"))
            return recusa("707", QStringLiteral("Rejeição: Indicador de carregamento posterior permitido apenas "
                                                "para emitente transportador de carga própria"));
    }

    // Where the load goes: municipalities within the start and end states, a route of other
    // states, each once.
    const QString ufIni = fiscal::AccessKey::stateCode(in.ufIni), ufFim = fiscal::AccessKey::stateCode(in.ufFim);
    // A municipality code begins with the two-digit code of its state: 4106902 begins with 41 and
    // so belongs to PR.
    for (const QString& m : in.loadingMunicipalities)
        if (m.left(2) != ufIni)
            return recusa(
                "611",
                QStringLiteral("Rejeição: Município de carregamento não pertence a UF de início [cMun:%1]").arg(m));
    for (const QString& m : in.unloadingMunicipalities)
        if (m.left(2) != ufFim)
            return recusa(
                "612",
                QStringLiteral("Rejeição: Município de descarregamento não pertence a UF de fim [cMun:%1]").arg(m));
    QSet<QString> percorridas;
    for (const QString& uf : in.routeStates) {
        // Tested before the repetition, so a start or end state listed twice in the route is
        // answered with 613, not 614.
        if (uf == in.ufIni || uf == in.ufFim)
            return recusa("613",
                          QStringLiteral("Rejeição: UF de percurso igual a UF de início ou de fim [UF:%1]").arg(uf));
        if (percorridas.contains(uf))
            return recusa("614", QStringLiteral("Rejeição: UF de percurso informada mais de uma vez [UF:%1]").arg(uf));
        percorridas.insert(uf);
    }

    // The totals against the documents listed.
    if (quantidade(in.qCTe) != in.cte)
        return recusa("657", QStringLiteral("Rejeição: Quantidade de CT-e do totalizador difere da quantidade de CT-e "
                                            "relacionados [qCTe:%1][relacionados:%2]")
                                 .arg(quantidade(in.qCTe))
                                 .arg(in.cte));
    if (quantidade(in.qNFe) != in.nfe)
        return recusa("658", QStringLiteral("Rejeição: Quantidade de NF-e do totalizador difere da quantidade de NF-e "
                                            "relacionadas [qNFe:%1][relacionadas:%2]")
                                 .arg(quantidade(in.qNFe))
                                 .arg(in.nfe));
    if (quantidade(in.qMDFe) != in.mdfe)
        return recusa("659",
                      QStringLiteral("Rejeição: Quantidade de MDF-e do totalizador difere da quantidade de MDF-e "
                                     "relacionados [qMDFe:%1][relacionados:%2]")
                          .arg(quantidade(in.qMDFe))
                          .arg(in.mdfe));

    // The other parties' CNPJ and CPF.
    const struct {
        // Points into the input, so no list is copied; the table must not outlive it.
        const QStringList* documentos;
        const char* codigo;
        const char* texto;
    } partesDoManifesto[] = {
        {&in.driverCpfs, "660", "Rejeição: CPF do condutor inválido"},
        {&in.contractorDocuments, "661", "Rejeição: CNPJ/CPF do contratante inválido"},
        {&in.ownerDocuments, "662", "Rejeição: CNPJ/CPF do proprietário do veículo inválido"},
        {&in.insuranceDocuments, "663", "Rejeição: CNPJ/CPF do responsável pelo seguro ou da seguradora inválido"},
        {&in.paymentDocuments, "664",
         "Rejeição: CNPJ/CPF do responsável pelo CIOT, vale-pedágio ou pagamento inválido"},
    };
    // The table's order decides the code when several parties have bad documents: a driver's is
    // reported before an owner's. The texts hold accented letters in UTF-8, which is why they are
    // not read as Latin-1 like the codes.
    for (const auto& p : partesDoManifesto)
        for (const QString& d : *p.documentos)
            if (!documentoValido(d))
                return recusa(p.codigo, QString::fromUtf8(p.texto) + QStringLiteral(" [%1]").arg(d));

    // The same emitter, model, series and number authorised under another key.
    for (const MdfeRuleState::Authorised& a : state.authorised)
        if (a.key != in.key && a.key.mid(6, 14) == in.key.mid(6, 14) && a.key.mid(20, 14) == in.key.mid(20, 14))
            return recusa("539", QStringLiteral("Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso "
                                                "[chMDFe:%1][nProt:%2][dhAut:%3]")
                                     .arg(a.key, a.protocol, a.received));
    // An empty verdict means accepted; publishedRules returns the same when the rules are switched
    // off.
    return {};
}

}  // namespace hostsim
