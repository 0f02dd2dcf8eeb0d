/*
 * Keeps a query's parameters as an ordered list that owns them, and carries them to and from the
 * engine's own list. Lookups ignore case and scan from the front, so the first of two equal names
 * wins. A pointer to a parameter survives growth of the list, because the vector holds owning
 * pointers and not the parameters themselves.
 */
#include "platform/db/TParams.h"

#include "platform/rtl/Exception.h"

TParam* TParams::FindParam(const QString& name) const {
    for (const auto& p : items_)
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const {
    if (TParam* p = FindParam(name))
        return p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TParam* TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType) {
    auto p = std::make_unique<TParam>(name);
    p->DataType = type;
    p->ParamType = paramType;
    items_.push_back(std::move(p));
    return items_.back().get();
}

void TParams::Rebuild(const QStringList& names) {
    std::vector<std::unique_ptr<TParam>> next;
    for (const QString& name : names) {
        std::unique_ptr<TParam> kept;
        for (auto& p : items_)
            if (p && p->Name.compare(name, Qt::CaseInsensitive) == 0) {
                // The move leaves a null in items_, hence the null test in the search, and one old
                // parameter cannot serve two names.
                kept = std::move(p);
                break;
            }
        if (!kept)
            kept = std::make_unique<TParam>(name);
        kept->Name = name;
        next.push_back(std::move(kept));
    }
    items_ = std::move(next);
}

db::ParamList TParams::toEngine() const {
    db::ParamList list;
    list.reserve(Count());
    for (const auto& p : items_)
        list.append(p->toEngine());
    return list;
}

void TParams::fromEngine(const db::ParamList& params) {
    for (const db::Param& e : params) {
        if (e.direction == db::ParamDirection::Input)
            continue;
        if (TParam* p = FindParam(e.name)) {
            // Read before SetValue, which may change it; a type known beforehand is not replaced
            // by the engine's.
            const TFieldType type = p->DataType;
            p->SetValue(e.value);
            if (type == ftUnknown)
                p->DataType = db::toFieldType(e.type) == ftUnknown ? p->DataType : db::toFieldType(e.type);
        }
    }
}
