/*
 * Fills a waiting group with a random number of figures in the saved body and colour, then hands
 * them to the squad on contact. Start makes and colours the copies, writes the counter, lays out
 * the spiral and schedules the badge colour. PlayerManager::AbsorbJoiners calls the static
 * JoinSquad, which moves the figures under the squad object and tweens the ring. Child order
 * matters throughout: a joiner object holds its label at 0 and the group at 1, and squad members
 * start at 1.
 */
#include "gameplay/addingManager.h"

#include <cmath>
#include <string>

#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/stickManManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/Prefs.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "words/Operations.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

// The entry of a table by a saved index; an index the table does not hold (an older or edited
// save) reads as the first entry, nullptr only for an empty table.
template <typename T>
const Ref<T>* Entry(const std::vector<Ref<T>>& table, int index) {
    if (table.empty()) return nullptr;
    // The sign is tested before the cast to size_t, where -1 would become a huge index.
    return index >= 0 && index < static_cast<int>(table.size()) ? &table[static_cast<size_t>(index)]
                                                                : &table[0];
}

}  // namespace

void addingManager::Start() {
    const int body = SavedKeys::ReadLook(world(), SavedKeys::MeshIndex, static_cast<int>(char1.size()));
    // The upper bound is excluded: 3 and 8 give 3 to 7 figures.
    addcharcter = world().random.Range(minADD, maxADD);

    const Ref<GameObject>* figure = Entry(char1, body);
    if (figure && *figure) {
        GameObject* group = gameObject();
        for (int k = 0; k < addcharcter; ++k) {
            GameObject* joiner = world().Instantiate(**figure, group->position(), Identity(), group);
            if (!joiner) break;  // the world is full
            joiner->name = "adding clone   " + std::to_string(k);
            // Read after the copy woke: a member body sets the table's owner to itself.
            const stickManManager* owner = stickManManager::instance.get();
            const int colour = owner ? SavedKeys::ReadLook(world(), SavedKeys::Index,
                                                           static_cast<int>(owner->matrealChar.size()))
                                     : 0;
            const Ref<Material>* material = owner ? Entry(owner->matrealChar, colour) : nullptr;
            GameObject* mesh = joiner->GetChild(1);
            auto* renderer = mesh ? mesh->GetComponent<RendererBase>() : nullptr;
            if (material && *material && renderer) SetMaterial(*renderer, *material);
        }
    }
    // Counts the children, not addcharcter, since the loop may stop early or make no figure at
    // all.
    if (CounterTxt) CounterTxt->SetText(std::to_string(gameObject()->childCount()));
    FormatStickMan();
    Invoke(Operations::LateColotChange, 0.05f);
}

void addingManager::FormatStickMan() {
    GameObject* group = gameObject();
    for (int k = 0; k < group->childCount(); ++k) {
        // The square root keeps the crowd evenly dense as it grows: with a factor of 0.25, figure
        // 0 stands at the centre, figure 1 at 0.25 and figure 4 at 0.5.
        const float root = std::sqrt(static_cast<float>(k));
        const float angle = Radius * static_cast<float>(k);
        group->GetChild(k)->SetLocalPosition(
            Vec3(DistanceFactor * root * std::cos(angle), -0.6f, DistanceFactor * root * std::sin(angle)));
    }
}

void addingManager::LateColotChange() {
    // Copies the colour once; a later change to the squad's badge needs another call.
    if (label && mainPlayerColor) label->color = mainPlayerColor->color;
}

void addingManager::JoinSquad(PlayerManager& squad, GameObject& joinerObject) {
    GameObject& squadObject = *squad.gameObject();
    if (GameObject* group = joinerObject.GetChild(1)) {
        const int n = group->childCount();
        // Each move shortens the group, so child 0 is the next figure every time and n must be
        // read beforehand.
        for (int i = 0; i < n; ++i)
            group->GetChild(0)->SetParent(&squadObject, true);
        // One pass after the moves: every member's slot depends only on its child index, so
        // re-forming after each move would start the same tweens again.
        if (n > 0) {
            // RingSlot also reads the squad's child count to fit the ring on the track, so every
            // figure must have moved in before slots are asked for.
            auto& tweens = Tweens(squad.world());
            for (int k = 1; k < squadObject.childCount(); ++k)
                tweens.LocalMove(squadObject.GetChild(k), squad.RingSlot(k), 1.2f).SetEase(Ease::OutBack);
        }
    }
    AudioManager::Cue(&AudioManager::gatesAudio, 0.5f, 0.8f, PlayMode::Over);
    if (GameObject* groupLabel = joinerObject.GetChild(0)) groupLabel->SetActive(false);
    // Comes after the moves, so the squad already holds its new members.
    if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->LateCheck();
}

void addingManager::Describe(TypeBuilder<addingManager>& t) {
    t.Field("mainPlayerColor", &addingManager::mainPlayerColor)
        .Field("label", &addingManager::label)
        .Field("DistanceFactor", &addingManager::DistanceFactor)
        .Field("Radius", &addingManager::Radius)
        .Field("CounterTxt", &addingManager::CounterTxt)
        .Field("minADD", &addingManager::minADD, 0, kMaxJoiners)
        .Field("maxADD", &addingManager::maxADD, 0, kMaxJoiners)
        .Field("char1", &addingManager::char1)
        .Field("addcharcter", &addingManager::addcharcter);
    // Start schedules LateColotChange by this same operation name.
    t.Operation(Operations::LateColotChange, &addingManager::LateColotChange)
        .Operation("FormatStickMan", &addingManager::FormatStickMan);
}

}  // namespace mobrix
