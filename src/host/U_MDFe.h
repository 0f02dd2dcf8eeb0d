#pragma once

// The manifest list: the manifests of KEVRA_FIS.MDFE on the list base, with the base's
// buttons, permissions, filter and sorting.

#include "C_EntryGrid5.h"

class TcxGrid;
class TcxGridDBTableView;

class TF_MDFe : public TF_EntryGrid5 {
public:
    explicit TF_MDFe(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_MDFe"); }

    TcxGrid* cxGrid1 = nullptr;
    TcxGridDBTableView* cxGrid1DBTableView1 = nullptr;
};

extern TF_MDFe* F_MDFe;
