#include "gameplay/GateManager.h"

#include <algorithm>
#include <optional>
#include <string>

#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"
#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"
#include "platform/Look.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "words/Tags.h"

namespace mobrix {

namespace {

constexpr int kMultiply = 1;
constexpr int kSubtract = 2;
constexpr int kAdd = 3;

// The gates of a gate's row: the gate components on its parent's children, or the gate alone.
template <typename F>
void ForEachInRow(const GateManager& gate, F&& f) {
    const GameObject* row = gate.gameObject()->parent();
    if (!row) {
        f(gate);
        return;
    }
    for (const GameObject* child : row->children()) {
        if (const auto* g = child->GetComponent<GateManager>()) f(*g);
    }
}

bool Live(const Collider& c) {
    return c.enabled && c.gameObject()->activeInHierarchy() && !c.gameObject()->destroying();
}

// The far side of the gate's trigger along the track, where the squad comes out of it.
float FarSide(const GateManager& gate) {
    const auto* trigger = gate.gameObject()->GetComponent<Collider>();
    return trigger ? trigger->bounds().max.z : gate.gameObject()->position().z;
}

// Every live member is wholly past `z` (the track brings gates toward the squad, down -Z).
bool AllPast(const GameObject& squad, float z) {
    for (int k = 1; k < squad.childCount(); ++k) {
        const auto* body = squad.GetChild(k)->GetComponent<Collider>();
        if (body && Live(*body) && body->bounds().min.z <= z) return false;
    }
    return true;
}

// A colour as a used gate shows it: most of its hue gone to grey, and fainter.
Color Spent(Color c) {
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const auto toward = [grey](float v) { return v + (grey - v) * 0.75f; };
    return Color{toward(c.r), toward(c.g), toward(c.b), c.a * 0.55f};
}

}  // namespace

void GateManager::Start() {
    // The kind's pattern, whichever template the level built the gate from.
    const Ref<Material> pattern = mSign == kAdd        ? addPattern
                                  : mSign == kMultiply ? multiplyPattern
                                  : mSign == kSubtract ? subtractPattern
                                                       : Ref<Material>();
    if (panel && pattern) SetMaterial(*panel, pattern);
    // Held to the gate's limit: bounds set past it (in code, not content) cannot make it wrap.
    const int r = std::clamp(world().random.Range(minPlayers, maxPlayers), -kMaxNumber, kMaxNumber);
    switch (mSign) {
        case kAdd:
            // Always even: an odd draw goes one up.
            randomNumber = r % 2 != 0 ? r + 1 : r;
            // Signed, so "+4" never reads as a count or a multiplier beside "×2".
            if (GateNo)
                GateNo->SetText(randomNumber < 0 ? std::to_string(randomNumber)
                                                 : "+" + std::to_string(randomNumber));
            break;
        case kMultiply:
            randomNumber = r;
            if (GateNo) GateNo->SetText("\u00D7" + std::to_string(randomNumber));  // the times sign
            break;
        case kSubtract:
            // Negative bounds: the number is the count of members the gate removes.
            randomNumber = -r;
            if (GateNo) GateNo->SetText("-" + std::to_string(randomNumber));
            break;
        default:
            break;
    }
}

void GateManager::Update() {
    if (!crossing) return;
    // Over once the whole squad is through the row. Members inside a gate are no test: a ring
    // re-formed for the new count draws in for a moment and may leave the gate empty mid-crossing.
    const PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    float farSide = FarSide(*this);
    ForEachInRow(*this, [&](const GateManager& g) { farSide = std::max(farSide, FarSide(g)); });
    if (!squad || AllPast(*squad->gameObject(), farSide)) crossing = false;
}

bool GateManager::RowCrossing() const {
    bool any = false;
    ForEachInRow(*this, [&](const GateManager& g) { any = any || g.crossing; });
    return any;
}

void GateManager::BeginCrossing() {
    crossing = true;
    Pop();
}

void GateManager::Pop() {
    auto& tweens = Tweens(world());
    if (GateNo) {
        // A crossed gate looks used: its number greys.
        Ref<TextMesh> text = GateNo;
        tweens.ColorTo(
            text, [](TextMesh& t) { return t.color; }, [](TextMesh& t, Color c) { t.color = c; },
            Spent(GateNo->color), 0.25f);
        Ref<GameObject> label = GateNo->gameObject();
        const Vec3 size = label->localScale();
        tweens.Sequence()
            .Append(tweens.Scale(label, size * 1.35f, 0.08f).SetEase(Ease::OutQuad))
            .Append(tweens.Scale(label, size, 0.17f).SetEase(Ease::InOutQuad));
    }
    // The see-through panel lights up, then settles greyed and fainter than it was: spent.
    for (GameObject* part : gameObject()->children()) {
        Ref<MeshRenderer> glass = part->GetComponent<MeshRenderer>();
        if (!glass || glass->EffectiveColor().a >= 1) continue;
        const Color back = Spent(glass->EffectiveColor());
        const auto get = [](MeshRenderer& r) { return r.EffectiveColor(); };
        const auto set = [](MeshRenderer& r, Color c) { r.color = c; };
        tweens.Sequence()
            .Append(tweens.ColorTo(glass, get, set, Color{1, 1, 1, 0.85f}, 0.06f))
            .Append(tweens.ColorTo(glass, get, set, back, 0.19f));
    }
}

void GateManager::OnTriggerEnter(Collider& other) {
    if (mSign != kAdd && mSign != kMultiply) return;
    PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    if (!other.CompareTag(Tags::Blue) || !squad || squad->firstStickmanGate || RowCrossing()) return;

    Log("msign  " + std::to_string(mSign));
    BeginCrossing();
    squad->firstStickmanGate = true;
    // On the squad, like the member's side: the lock is squad state and must come off whatever
    // happens to this gate's object meanwhile.
    squad->StartCoroutine(gateOff());
    // In 64 bits, then held to what a squad can be: no content number can make it wrap.
    const int64_t count = squad->numberOfStickmans;
    if (mSign == kAdd) {
        GameObject* pair = gameObject()->parent();
        GameObject* first = pair ? pair->GetChild(0) : nullptr;
        if (auto* box = first ? first->GetComponent<BoxCollider>() : nullptr) box->enabled = false;
        squad->MakeStickMan(PlayerManager::SquadSize(count + randomNumber));
    } else {
        squad->MakeStickMan(PlayerManager::SquadSize(count * randomNumber));
    }
    AudioManager::Cue(&AudioManager::gatesAudio, 0.5f, 0.8f, PlayMode::Over);
    if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->SetScale();
}

Routine GateManager::gateOff() {
    co_await WaitForSeconds(kLockSeconds);
    if (PlayerManager* squad = PlayerManager::PlayerManagerInstance.get()) squad->firstStickmanGate = false;
}

void GateManager::Describe(TypeBuilder<GateManager>& t) {
    t.Field("GateNo", &GateManager::GateNo)
        .Field("panel", &GateManager::panel)
        .Field("addPattern", &GateManager::addPattern)
        .Field("multiplyPattern", &GateManager::multiplyPattern)
        .Field("subtractPattern", &GateManager::subtractPattern)
        .Field("randomNumber", &GateManager::randomNumber, -kMaxNumber, kMaxNumber)
        .Field("mSign", &GateManager::mSign)
        .Field("minPlayers", &GateManager::minPlayers, -kMaxNumber, kMaxNumber)
        .Field("maxPlayers", &GateManager::maxPlayers, -kMaxNumber, kMaxNumber)
        .Field("crossing", &GateManager::crossing);
}

}  // namespace mobrix
