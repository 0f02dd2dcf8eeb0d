#pragma once

// A column of a TDBGrid (the VCL's TColumn); its caption is the title's caption.

#include "platform/vcl/DataSetColumn.h"

class TColumn : public vcl::DataSetColumn {
public:
    explicit TColumn(TComponent* owner) : DataSetColumn(owner) {}

    QString ClassName() const override { return QStringLiteral("TColumn"); }

    // Position among the grid's columns.
    int Index = -1;
};
