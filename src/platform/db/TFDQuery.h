#pragma once

// The FireDAC name of a query, on the same code as TQuery; its Connection is its database.

#include "platform/db/TFDConnection.h"
#include "platform/db/TQuery.h"

class TFDQuery : public TQuery {
public:
    using TQuery::TQuery;
    QString ClassName() const override { return QStringLiteral("TFDQuery"); }

    TFDConnection* Connection() const { return dynamic_cast<TFDConnection*>(Database()); }
    void SetConnection(TDatabase* connection) { SetDatabase(connection); }
};
