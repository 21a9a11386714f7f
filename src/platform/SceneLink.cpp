/*
 * Lets content bind a control to a scene change: Load hands the stored name to the world and logs
 * a refusal.
 */
#include "platform/SceneLink.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

void SceneLink::Load() {
    if (!world().LoadScene(scene)) Log("SceneLink: no scene named '" + scene + "' in the scene list");
}

void SceneLink::Describe(TypeBuilder<SceneLink>& t) {
    t.Field("scene", &SceneLink::scene);
    t.Operation("Load", &SceneLink::Load);
}

}  // namespace mobrix
