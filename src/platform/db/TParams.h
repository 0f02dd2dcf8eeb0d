#pragma once

// The parameter list of a query, in order of first appearance in its SQL.

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/db/TParam.h"

class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParam* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TParam* operator[](int index) const { return Items(index); }
    // Raises EDatabaseError "Parameter 'NAME' not found".
    TParam* ParamByName(const QString& name) const;
    TParam* FindParam(const QString& name) const;
    TParam* CreateParam(TFieldType type, const QString& name, TParamType paramType = ptInput);
    void Clear() { items_.clear(); }

    // Rebuilds the list for these names, keeping the values of names still present.
    void Rebuild(const QStringList& names);
    db::ParamList toEngine() const;
    // Writes OUT values the engine returned back into the parameters.
    void fromEngine(const db::ParamList& params);

private:
    std::vector<std::unique_ptr<TParam>> items_;
};
