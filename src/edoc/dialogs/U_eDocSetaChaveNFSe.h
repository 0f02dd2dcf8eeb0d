#pragma once

// Some city halls accept a service invoice without returning its verification key. This dialog
// takes the key the user looked up on the city hall's site and writes it, as an authorisation,
// into the service-invoice component's own database (the ODBC data source "EdocNFSe", table
// "TspdNFSe"): the rejected row of that RPS becomes "ENVIADA" with the key as its verification
// code. The caller fills edNFSe with the RPS of the note the service answered for, and
// codigoMunicipio with the issuer's municipality code.

#include <QString>

#include "framework/C_Filter.h"

class TDatabase;
class TEdit;
class TLabel;

class TF_eDocSetaChaveNFSe : public TFilter {
public:
    explicit TF_eDocSetaChaveNFSe(TComponent* owner);
    ~TF_eDocSetaChaveNFSe() override;
    QString ClassName() const override { return QStringLiteral("TF_eDocSetaChaveNFSe"); }

    TLabel* Label1 = nullptr;
    TEdit* edChave = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TEdit* edNFSe = nullptr;
    // The component's database: the ODBC data source of the same name, no login, each
    // statement committed on its own.
    TDatabase* EdocNFSe = nullptr;

    // The issuer's municipality code, the last part of the protocol written with the key.
    QString codigoMunicipio;

    void B_OKClick(TObject* Sender) override;
};

extern TF_eDocSetaChaveNFSe* F_eDocSetaChaveNFSe;
