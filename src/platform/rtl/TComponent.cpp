/*
 * Keeps the owner tree consistent: entering a component into one owner's list takes it out of the
 * previous one, and destroying an owner destroys what it still owns.
 */
#include "platform/rtl/TComponent.h"

TComponent::TComponent(TComponent* owner) {
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent() {
    destroying_ = true;
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (TComponent* c : components_)
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    component->owner_ = this;
    components_.append(component);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (components_.removeOne(component))
        component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    while (!components_.isEmpty()) {
        TComponent* c = components_.takeLast();
        // Cleared before the delete, so the child's destructor does not call RemoveComponent back
        // on this list; takeLast has already unlinked it.
        c->owner_ = nullptr;
        delete c;
    }
}
