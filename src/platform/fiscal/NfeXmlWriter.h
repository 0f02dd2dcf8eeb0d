#pragma once

// The NF-e and NFC-e 4.00 batch (enviNFe), written from the notes' TX2 text. Each note is one
// "INCLUIR" ... "SALVAR" document; its items, billing, payments and parts are its groups.

#include <QString>
#include <QStringList>

namespace fiscal {

struct Tx2Group;

struct NfeLote {
    QString xml;               // enviNFe with one NFe per note, unsigned
    QStringList chaves;        // the notes' access keys, in the text's order
    QStringList tpEmis;        // each note's emission type
    bool ignorarModo = false;  // the text asked the component to ignore its configured mode
};

class NfeXmlWriter {
public:
    // idLote: the batch number; indSinc: "1" asks for a synchronous answer.
    NfeXmlWriter(const QString& idLote, const QString& indSinc, int tpAmb);

    // Places each field by its tag and its layout item code (the id's part after the last
    // "_") in schema order; groups the layout does not know are refused. The key of ID_A03 must
    // be a valid access key whose check digit, model, series, number and emission type agree
    // with the note's fields, else EConvertError names the note; so does a note whose
    // versao_A02 is not "4.00".
    NfeLote write(const QString& tx2) const;

private:
    QString idLote_;
    QString indSinc_;
    int tpAmb_;
};

}  // namespace fiscal
