/*
 * Keeps the owner tree: a component enters its owner's list when constructed and leaves it when
 * destroyed, and a dying owner frees what is still in its own list. Free is the way to destroy
 * one, since plain delete skips BeforeDestruction.
 */
#include "platform/framework/Component.h"

#include "platform/framework/Layout.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner)
{
    if (FOwner != nullptr)
        FOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Owned components go last-created first, as their creation may depend on earlier ones.
    while (!FComponents.empty())
        Free(FComponents.back());
    // This also ends the owner's loop above, which waits for its list to become empty.
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
}

void TComponent::RemoveComponent(TComponent* c)
{
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), c), FComponents.end());
}

void TComponent::SetComponentState(TComponentState flag, bool on)
{
    FComponentState = on ? (FComponentState | flag) : (FComponentState & ~flag);
}

void TComponent::SetLayoutProperty(const std::string& name, const LayoutValue& value)
{
    throw EFrameworkError(value.Where(name) + "is not a property of " +
                          (FName.empty() ? std::string("this component") : FName));
}

void Free(TComponent* component)
{
    if (component == nullptr)
        return;
    component->BeforeDestruction();
    delete component;
}

} // namespace vcl
