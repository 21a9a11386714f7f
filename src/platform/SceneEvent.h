// SceneEvent: a notification whose listeners are set in the scene, not in code. Each listener is
// an operation of a component on some object; raising the event calls them in order.
//
//     {"type": "GoogleAdMobController",
//      "OnAdClosedEvent": [{"target": {"ref": "Canvas"}, "component": "UIManager", "operation":
//      "MakeNoNetFalse"}]}
//
//     SceneEvent OnAdClosedEvent;      // a field, described like any other
//     OnAdClosedEvent.Invoke();        // listeners whose object or component is gone are skipped
//
// The loader checks each listener when it reads the field, as it checks a Button's binding: the
// target must carry that component and the component that operation. Copies from templates
// point their listeners into the copy, like any reference.
#pragma once

#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"

namespace mobrix {

struct SceneListener {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
};

struct SceneEvent {
    std::vector<SceneListener> listeners;

    void Invoke() const;
};

// Content: an array of {"target": {"ref": "path"}, "component": "Type", "operation": "Name"}.
template <>
struct FieldCodec<SceneEvent> {
    static constexpr bool kScalar = false;
    static void Read(SceneEvent& v, const Json& j, const RefResolver& resolve);
    static void Remap(SceneEvent& v, const RefRemap& remap);
};

}  // namespace mobrix
