#pragma once

// What the host's database says the document manager already holds: the notes and bills of
// the companies that send through it (messenger "M"), authorised or cancelled (the consumer
// notes are the point of sale's). Each is told
// to the service with the TX2 it was sent with, read back from its rows, so the service can
// hand out its XML, print it and export it as it would after the send. Besides them, the notes
// the companies received whose XML the host kept, which the service prints for the recipient.

#include <QString>

namespace db {
class Connection;
}

namespace hostsim {

class DocumentManagerSimulator;

class DocumentosGuardadosManager {
public:
    // The TX2 of the note (KEVRA_NFE.NOTA_FISCAL) or bill (KEVRA_FIS.CTE) of that id as its
    // company sent it.
    static QString tx2NFe(db::Connection& connection, qint64 id_nota_fiscal);
    static QString tx2CTe(db::Connection& connection, qint64 id_cte);

    // Registers every held note and bill, and every received note, with the service; returns
    // how many. A document whose
    // rows the writers refuse is registered without its XML and named in the returned errors.
    static int registrar(db::Connection& connection, DocumentManagerSimulator& servico, QString* erros = nullptr);
};

}  // namespace hostsim
