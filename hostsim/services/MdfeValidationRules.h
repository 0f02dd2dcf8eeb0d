#pragma once

// The tax authority's validation rules of a received MDF-e beyond its schema and signature:
// the ones a manifest's own data can break (municipalities against the start and end states,
// the route, a loading declared as later (one place, within one state, road modal, own cargo),
// the access key against the document, the emission date, CNPJ and CPF check
// digits, the totals against the documents listed, a number already authorised under another
// key, an emitter the authority has not enabled). The rules read values already taken from the
// document; the authority simulator takes them and answers the first rule broken.

#include <functional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/xml/XmlDocument.h"

namespace hostsim {

struct MdfeRuleInput {
    QString key;  // the 44 digits of infMDFe's Id
    QString cUF, mod, serie, nMDF, tpEmis, cMDF, cDV, dhEmi, ufIni, ufFim;
    QString tpEmit, modal, indCarregaPosterior;
    QString emitCnpj, emitCpf;
    QStringList loadingMunicipalities;    // cMunCarrega
    QStringList unloadingMunicipalities;  // cMunDescarga
    QStringList routeStates;              // UFPer, in order
    int cte = 0, nfe = 0, mdfe = 0;       // documents listed in infDoc
    QString qCTe, qNFe, qMDFe;            // the totals as sent (empty: absent)
    QStringList driverCpfs;
    QStringList contractorDocuments;  // CNPJ or CPF of each contractor
    QStringList ownerDocuments;       // CNPJ or CPF of the vehicles' owners
    QStringList insuranceDocuments;   // the responsible's CNPJ or CPF and the insurer's CNPJ
    QStringList paymentDocuments;     // CIOT, toll-voucher and freight-payment CNPJ or CPF
};

// What the authority already holds that a rule needs: the keys it authorised, with their
// protocols and times, and the emitters it has not enabled.
struct MdfeRuleState {
    struct Authorised {
        QString key, protocol, received;
    };
    QList<Authorised> authorised;
    QStringList emittersWithoutPermission;
    QDateTime received;
};

struct MdfeRuleVerdict {
    QString status;  // empty: no rule broken
    QString reason;
    bool accepted() const { return status.isEmpty(); }
};

// The values of a received infMDFe, read through `values`, which gives every text found at a
// path of element names below infMDFe ("ide/infMunCarrega/cMunCarrega"), in document order.
MdfeRuleInput mdfeRuleInput(const std::function<QStringList(const char* path)>& values);

// `values` over a libxml2 element: the texts of the elements at `path` below `parent`, matched
// by local name.
QStringList mdfeTextsAt(const xml::Element& parent, const char* path);

MdfeRuleVerdict checkMdfeRules(const MdfeRuleInput& input, const MdfeRuleState& state);

// The check digits of a CNPJ (14 digits) and a CPF (11 digits).
bool validCnpj(const QString& cnpj);
bool validCpf(const QString& cpf);

}  // namespace hostsim
