#pragma once

// The tax authority of the demo: kevra-host starts the authority simulator on a free loopback
// port and prepares what the module's fiscal set-up reads, so that a manifest can be
// transmitted end to end on this machine:
// - "mdfeConfig.ini" in the host program's folder (where the module looks for it), naming the
//   simulator's services for the demo companies' states, the trust root and the XML folder;
// - the manifests the demo data holds as authorised, cancelled or closed, made known to the
//   simulator, so consults and events on them are answered (it keeps nothing between runs);
// - the demo companies' certificate settings in KEVRA_NFE.PARAMETROS: an A1 certificate made
//   for the companies' CNPJ base, with a password drawn at random when it is made.
// Beside it runs the NF-e side of the authority (NfeAuthoritySimulator, schemas nfe-4.00), named in
// "nfeConfig.ini" in the same folder with the centre's polling keys; the demo's authorised notes
// and the EPEC events of its contingency notes are made known to it at start.
// The CT-e side of the authority (CT-e 4.00) starts beside it, with "cteConfig.ini" and the
// demo's authorised CT-e made known to it.
// It also starts the document-manager service on loopback and gives the companies its address
// and a password drawn at each start, so a company switched to it (MENSAGEIRO 'M') transmits
// through it, and the centre's driver inclusion reaches it.
// The SAT's local service of the demo's point of sale starts too (its requests in "sat.log").
// The certificates live in a folder beside the database and are made again only when a file
// is missing or the database does not name them.

#include <memory>

#include <QString>

namespace db {
class Connection;
}

namespace hostsim {

class DocumentManagerSimulator;
class MdfeAuthoritySimulator;
class NfeAuthoritySimulator;
class CteAuthoritySimulator;
class PdvLocalServiceSimulator;

class DemoAuthority {
public:
    // folder: where the certificates and the authorised XML go (created when missing);
    // configFolder: where "mdfeConfig.ini" is written; schemasDir: the authority's schemas.
    DemoAuthority(const QString& folder, const QString& configFolder, const QString& schemasDir);
    ~DemoAuthority();

    // Makes or reuses the certificates, starts the simulator, writes the configuration and the
    // companies' certificate settings. Throws Exception with a clear message on failure.
    void start(db::Connection& connection);
    QString baseUrl() const;

private:
    QString folder_;
    QString configFolder_;
    QString schemasDir_;
    std::unique_ptr<MdfeAuthoritySimulator> simulator_;
    std::unique_ptr<NfeAuthoritySimulator> nfe_;
    std::unique_ptr<DocumentManagerSimulator> manager_;
    // The CT-e side of the authority, with "cteConfig.ini" beside the program.
    std::unique_ptr<CteAuthoritySimulator> cteSimulator_;
    // The SAT's local service of the demo's point of sale (PDV 8450 of company 1), named in
    // its SAT_IP and SAT_PORTA, with the company's point-of-sale login.
    std::unique_ptr<PdvLocalServiceSimulator> sat_;
};

}  // namespace hostsim
