#pragma once

// The document manager's service invoices (requests under /ManagerAPIWeb/nfse/): lots of RPS in
// TX2 text (the generic pattern or the municipal one of Birigui), resolve by handle, consults of
// the service's records (view TspdNFSe) by the fields and filter asked, discard, cancellation,
// e-mail, printing, the XML export of a range of notes and the certificate's validity. The records live in the table
// "TspdNFSe" of an SQLite file, the same file the NFS-e key dialog reaches through its ODBC data source, so a key
// applied there changes the service's next answer.
//
// The simulated city hall returns no verification key: a new RPS is recorded REJEITADA until a
// key is applied (situation ENVIADA), and a resolve then authorises it. With chaveAutomatica the
// city hall returns the key itself and the RPS is recorded ENVIADA.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hostsim {

class ServicoNFSeSimulado {
public:
    // arquivo: the SQLite file of the records (created with its table when missing).
    ServicoNFSeSimulado(const QString& arquivo, const QString& delimitador, const QString& vencimentoCertificado);

    // One request: operacao is the path after "/ManagerAPIWeb/nfse/", consulta and corpo raw.
    QString atender(const QString& metodo, const QString& operacao, const QString& consulta, const QString& corpo,
                    const QString& cnpj, int porta, int& status);
    // The PDF of the record of that handle; empty when there is none.
    QByteArray pdf(const QString& handle) const;
    // The note's XML (UTF-8, with the city hall's accented texts); empty when there is none.
    QByteArray xml(const QString& handle) const;

    const QString& arquivo() const { return arquivo_; }
    // One record's column (by name) for the record of that integration id; empty when none.
    QString campo(const QString& idIntegracao, const QString& coluna) const;

    bool chaveAutomatica = false;
    // Cancellations are taken but left to the city hall: the record stays AUTORIZADA.
    bool cancelamentoPendente = false;
    QStringList emails;      // "address;handle"
    QStringList impressoes;  // "printer;handle"

private:
    QString envio(const QString& lote, const QString& cnpj);
    QString consulta(const QString& consultaBruta, const QString& cnpj) const;

    QString arquivo_;
    QString d_;
    QString vencimento_;
    qint64 protocolos_ = 0;
};

}  // namespace hostsim
