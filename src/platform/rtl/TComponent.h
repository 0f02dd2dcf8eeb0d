#pragma once

// The VCL component model: a component has a Name, an Owner that frees it, and owns the
// components created with it as owner, in creation order. Ownership is separate from the
// visual parent of a control. Visual controls combine a Qt widget with this base.

#include <QList>
#include <QString>

class TComponent;
using TObject = TComponent;

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // The VCL class name ("TSpeedButton", "TQuery", ...), as the screens compare it.
    virtual QString ClassName() const { return QStringLiteral("TComponent"); }

    QString Name;
    qintptr Tag = 0;

    TComponent* Owner() const { return owner_; }
    const QList<TComponent*>& Components() const { return components_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Component(int index) const { return components_.at(index); }

    // Finds an owned component by name, without regard to case; nullptr when there is none.
    TComponent* FindComponent(const QString& name) const;

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // True while the destructor runs (the VCL's csDestroying state).
    bool Destroying() const { return destroying_; }

protected:
    // Frees the owned components, last created first; call at the start of a derived
    // destructor when owned components must go before the derived class's own members.
    void DestroyComponents();

private:
    TComponent* owner_ = nullptr;
    QList<TComponent*> components_;
    bool destroying_ = false;
};
