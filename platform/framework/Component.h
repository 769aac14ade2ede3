// The owner tree: an owner frees the components it owns when it is destroyed.
#pragma once

#include "platform/framework/Types.h"

#include <string>
#include <vector>

namespace vcl {

struct LayoutValue;

using TComponentState = unsigned;
constexpr TComponentState csLoading = 1;
constexpr TComponentState csDesigning = 2;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value) { FName = value; }
    TComponentState ComponentState() const { return FComponentState; }
    bool InState(TComponentState flag) const { return (FComponentState & flag) != 0; }
    const std::vector<TComponent*>& Components() const { return FComponents; }

    // Layout loading: sets the property of that name or throws EFrameworkError naming it.
    virtual void SetLayoutProperty(const std::string& name, const LayoutValue& value);

    // Runs before the destructor, while the whole object still exists; Free calls it.
    virtual void BeforeDestruction() {}

protected:
    void SetComponentState(TComponentState flag, bool on);

private:
    void InsertComponent(TComponent* c) { FComponents.push_back(c); }
    void RemoveComponent(TComponent* c);

    TComponent* FOwner = nullptr;
    std::string FName;
    TComponentState FComponentState = 0;
    std::vector<TComponent*> FComponents;
};

// Destroys a component the framework's way: BeforeDestruction, then delete. Null is fine.
void Free(TComponent* component);

template <class T>
void FreeAndNil(T*& component)
{
    T* c = component;
    component = nullptr;
    Free(c);
}

} // namespace vcl
