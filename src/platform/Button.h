// Button: an on-screen control bound in content to an operation of a component.
//
//     {"type": "Button", "target": {"ref": "Canvas"}, "component": "UIManager", "operation": "RestartButton"}
//
// Press() calls the bound operation when the button is interactable and active. The content
// loader checks the binding when the scene loads, so a press never finds a broken one. A finger
// taps it where its object's RectTransform shows it (UI.h: HitTest, UISystem).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Button : public Component {
public:
    bool interactable = true;
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    // A hold control: it acts the moment the finger goes down on it, so the same touch can go on
    // to steer. Other buttons act on a tap (down and up over the button).
    bool firesOnPress = false;

    // True when the press reached the bound operation.
    bool Press();
    // Why the binding cannot work, or nothing when it can.
    std::optional<std::string> CheckBinding() const;

    static void Describe(TypeBuilder<Button>& t);
};

// The component a binding by names reaches: the first one of type `component` on `target`, or
// nullptr (no target, or none of that type). Buttons and scene notifications bind this way.
Component* BoundComponent(const GameObject* target, std::string_view component);

}  // namespace mobrix
