// Button: an on-screen control bound in content to an operation of a component.
//
//     {"type": "Button", "target": {"ref": "Canvas"}, "component": "UIManager", "operation": "RestartButton"}
//
// Press() calls the bound operation when the button is interactable and active. The content
// loader checks the binding when the scene loads, so a press never finds a broken one.
#pragma once

#include <optional>
#include <string>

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

    // True when the press reached the bound operation.
    bool Press();
    // Why the binding cannot work, or nothing when it can.
    std::optional<std::string> CheckBinding() const;

    static void Describe(TypeBuilder<Button>& t);
};

}  // namespace mobrix
