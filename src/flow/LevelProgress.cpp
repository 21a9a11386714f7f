/*
 * Turns the finish line's approach into a fill amount, one update at a time. The first update that
 * has a squad with a road searches that road and stores the reference values; later updates only
 * compare against them.
 */
#include "flow/LevelProgress.h"

#include <algorithm>

#include "gameplay/PlayerManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "words/Tags.h"

namespace mobrix {

namespace {

// Depth-first, parent before children, so the first match in child order wins; null when nothing
// matches.
GameObject* FindTagged(GameObject& root, std::string_view tag) {
    if (root.CompareTag(tag)) return &root;
    for (int i = 0; i < root.childCount(); ++i) {
        if (GameObject* found = FindTagged(*root.GetChild(i), tag)) return found;
    }
    return nullptr;
}

}  // namespace

void LevelProgress::Update() {
    const PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    if (!squad || !squad->road) return;
    const float squadZ = squad->gameObject()->position().z;
    if (!measured_) {
        // Set even when the search fails, so the tree is walked only once.
        measured_ = true;
        finish_ = FindTagged(*squad->road, Tags::Finish);
        if (finish_) {
            startZ_ = squadZ;
            distance_ = finish_->position().z - squadZ;
        }
    }
    // The merge at the finish has begun: the way is run, whatever the squad does next.
    if (squad->clildCount > 0) {
        progress = 1;
    } else if (finish_ && distance_ > 0) {
        // Measured from the stored start, not squadZ: with distance_ 200 and 50 left, progress is
        // 1 - 50/200 = 0.75.
        const float ahead = finish_->position().z - startZ_;
        progress = std::clamp(1 - ahead / distance_, 0.0f, 1.0f);
    }
    if (fill) fill->fillAmount = progress;
}

void LevelProgress::Describe(TypeBuilder<LevelProgress>& t) {
    t.Field("fill", &LevelProgress::fill).Field("progress", &LevelProgress::progress);
}

}  // namespace mobrix
