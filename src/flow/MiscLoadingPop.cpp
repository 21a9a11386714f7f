#include "flow/MiscLoadingPop.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

void MiscLoadingPop::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(this);  // only this copy goes; whatever shares its object stays
        return;
    }
    instance = this;
}

void MiscLoadingPop::Start() {
    if (loadingCanvas) loadingCanvas->SetActive(false);
}

void MiscLoadingPop::Describe(TypeBuilder<MiscLoadingPop>& t) {
    t.Field("loadingCanvas", &MiscLoadingPop::loadingCanvas);
}

}  // namespace mobrix
