#pragma once

// The FireDAC name of a database session, on the same code as TDatabase.

#include "platform/db/TDatabase.h"

class TFDConnection : public TDatabase {
public:
    using TDatabase::TDatabase;
    QString ClassName() const override { return QStringLiteral("TFDConnection"); }
};
