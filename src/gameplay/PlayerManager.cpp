#include "gameplay/PlayerManager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "flow/SavedKeys.h"
#include "flow/UIManager.h"
#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/addingManager.h"
#include "gameplay/enemyManager.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"
#include "platform/Geometry.h"
#include "platform/Prefs.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "services/gameanalytics.h"

namespace mobrix {

namespace {

// The squad object's own source: the running and fighting sounds.
AudioSource* OwnAudio(const Component& squad) {
    return squad.gameObject()->GetComponent<AudioSource>();
}

Animator* AnimatorOf(GameObject* figure) {
    return figure ? figure->GetComponent<Animator>() : nullptr;
}

// Shortest text that reads back as the same float ("100", "0", "12.5"), as the log expects.
std::string FloatText(float value) {
    std::array<char, 32> buffer{};
#if defined(__cpp_lib_to_chars)
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
#else
    // The web toolchain's library has no floating-point to_chars: the fewest digits that read back.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer.data(), buffer.size(), "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer.data(), nullptr) == value) break;
    }
    return std::string(buffer.data());
#endif
}

// Moves `from` toward `to` by at most `maxStep`, landing exactly on `to` when it is that close.
Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
    const Vec3 delta = to - from;
    const float distance = glm::length(delta);
    if (distance <= maxStep || distance == 0) return to;
    return from + delta / distance * maxStep;
}

}  // namespace

void PlayerManager::Awake() {
    PlayerManagerInstance = this;
}

void PlayerManager::Start() {
    player = transform();
    numberOfStickmans = Squad()->childCount() - 1;
    if (CounterTxt) CounterTxt->SetText(std::to_string(numberOfStickmans));
    camera = Camera::main(world());
    BadgeColour();
}

GameObject* PlayerManager::Squad() const {
    return player ? player.get() : transform();
}

void PlayerManager::BadgeColour() {
    GameObject* squad = Squad();
    if (squad->childCount() < 2 || !labelColor) return;
    GameObject* body = squad->GetChild(1)->GetChild(1);
    auto* renderer = body ? body->GetComponent<RendererBase>() : nullptr;
    if (renderer && renderer->material) labelColor->color = renderer->material->color;
}

void PlayerManager::Update() {
    GameObject* squad = Squad();
    AudioSource* ownAudio = OwnAudio(*this);

    // Members dress themselves on their own first frame, which may come after ours.
    if (!atFirst) {
        atFirst = true;
        BadgeColour();
    }

    if (squad->childCount() == 1) {
        gameState = false;
        if (ownAudio) ownAudio->Stop();
        if (!restartStarted_) StartCoroutine(RestartButton());
        if (audiOnce) {
            audiOnce = false;
            Invoke("deathdelay", 0.2f);
        }
    }

    if (!fightO) {
        numberOfStickmans = squad->childCount() - 1;
        if (CounterTxt) CounterTxt->SetText(std::to_string(numberOfStickmans));
    }

    if (attack) {
        ClashStep();
    } else {
        Steering();
    }

    if (gameState) {
        // The track comes to the squad; the vector is given in the road's own axes.
        if (road) road->Translate(road->TransformDirection(road->forward() * (dt() * roadSpeed)));
        SetRunning(true);
    }

    if (newBlue) {
        // Never the label (child 0) nor the lead member (child 1).
        const int count = squad->childCount();
        if (count > 2) world().Destroy(squad->GetChild(world().random.Range(2, count)));
        newBlue = false;
    }

    if (itsTimeToFight) BossStep();

    if (jump && once) {
        once = false;
        if (ownAudio) ownAudio->Stop();
        AudioManager::Cue(&AudioManager::jump, 0.1f, 2, PlayMode::Over);
        Invoke("playfootsteps", 1);
    }

    if (speedups && speeding) {
        speeding = false;
        AudioManager::Cue(&AudioManager::speedup, 1.2f, 1, PlayMode::Over);
    }
}

void PlayerManager::Steering() {
    const Pointer& input = world().input;
    const Plane ground(Vec3(0, 1, 0), Vec3(0, 0, 0));
    float distance = 0;

    if (input.pressed && gameState) {
        if (UIManager* ui = UIManager::instance.get()) {
            if (ui->SeletcharButton) ui->SeletcharButton->SetActive(false);
        }
        moveByTouch = true;
        if (camera) {
            const Ray ray = camera->ScreenPointToRay(input.position);
            if (ground.Raycast(ray, distance)) {
                mouseStartPos = ray.GetPoint(distance + 1);
                playerStartPos = Squad()->position();
            }
        }
    }

    if (input.released) {
        // A tap that goes down and up in one frame leaves no drag behind.
        moveByTouch = false;
    } else if (moveByTouch && camera && !itsTimeToFight) {
        // On the walk to the boss the walk owns the squad's position: a finger still held from the
        // run would otherwise pull it off its line and it would never reach the fight point.
        const Ray ray = camera->ScreenPointToRay(input.position);
        if (ground.Raycast(ray, distance)) {
            const Vec3 p = ray.GetPoint(distance + 1);
            // A big squad's ring is wider: a narrower band keeps it on the track.
            const float band = numberOfStickmans > 50 ? 0.67f : 1.0f;
            const float target = std::clamp(playerStartPos.x + (p.x - mouseStartPos.x), -band, band);
            const float t = std::clamp(dt() * playerSpeed, 0.0f, 1.0f);
            Vec3 position = Squad()->position();
            position.x += (target - position.x) * t;
            Squad()->SetPosition(position);
        }
    }
}

void PlayerManager::ClashStep() {
    GameObject* squad = Squad();
    GameObject* enemyObject = enemy.get();
    enemyManager* group = ClashGroup();
    // A group gone with its scene counts as emptied: the clash must not hold the squad forever.
    GameObject* groupObject = group ? group->gameObject() : nullptr;
    const int enemies = groupObject ? groupObject->childCount() : 0;

    if (enemyObject) {
        const Vec3 d(enemyObject->position().x - squad->position().x, 0,
                     enemyObject->position().z - squad->position().z);
        const Quat look = LookRotation(d);
        const float turn = std::clamp(3 * dt(), 0.0f, 1.0f);
        for (int k = 1; k < squad->childCount(); ++k) {
            GameObject* member = squad->GetChild(k);
            member->SetRotation(glm::normalize(glm::slerp(member->rotation(), look, turn)));
        }
    }

    if (enemies >= 2) {
        // Close figures are drawn to the group's first figure; the label too, like a member.
        const Vec3 target = groupObject->GetChild(0)->position();
        const float t = std::clamp(dt(), 0.0f, 1.0f);
        for (int k = 0; k < squad->childCount(); ++k) {
            GameObject* child = squad->GetChild(k);
            const Vec3 at = child->position();
            if (glm::distance(at, target) < 1.5f) {
                child->SetPosition(at + (Vec3(target.x, at.y, target.z) - at) * t);
            }
        }
    } else {
        // The last figure leaves with its group without taking a member.
        attack = false;
        roadSpeed = 2;
        FormatStickMan();
        for (int k = 1; k < squad->childCount(); ++k)
            squad->GetChild(k)->SetRotation(Identity());
        if (enemyObject) enemyObject->SetActive(false);
    }

    if (squad->childCount() == 1) {
        // Once per clash: the group stands down for good, and the restart button needs one routine
        // (the empty-squad step may have started it already this frame).
        if (group && group->attack) group->StopAttacking();
        if (!restartStarted_) StartCoroutine(RestartButton());
    }
}

enemyManager* PlayerManager::ClashGroup() const {
    GameObject* groupObject = enemy ? enemy->GetChild(1) : nullptr;
    return groupObject ? groupObject->GetComponent<enemyManager>() : nullptr;
}

Vec3 PlayerManager::RingSlot(int k) const {
    const float root = std::sqrt(static_cast<float>(k));
    return {DistanceFactor * root * std::cos(Radius * static_cast<float>(k)), -0.55f,
            DistanceFactor * root * std::sin(Radius * static_cast<float>(k))};
}

void PlayerManager::FormRing(float seconds) {
    GameObject* squad = Squad();
    auto& tweens = Tweens(world());
    for (int k = 1; k < squad->childCount(); ++k) {
        tweens.LocalMove(squad->GetChild(k), RingSlot(k), seconds).SetEase(Ease::OutBack);
    }
}

void PlayerManager::FormatStickMan() {
    FormRing(0.5f);
}

void PlayerManager::MakeStickMan(int number) {
    GameObject* squad = Squad();
    if (stickMan) {
        for (int i = numberOfStickmans; i < number; ++i) {
            GameObject* member = world().Instantiate(*stickMan, squad->position(), Identity(), squad);
            member->tag = "blue";
            member->name = "clone   " + std::to_string(i);
        }
    }
    FormatStickMan();
}

void PlayerManager::SetRunning(bool running) {
    GameObject* squad = Squad();
    for (int k = 1; k < squad->childCount(); ++k) {
        if (Animator* anim = AnimatorOf(squad->GetChild(k))) anim->SetBool("run", running);
    }
}

void PlayerManager::RestartButtnFunc() {
    StartCoroutine(RestartButton());
}

Routine PlayerManager::RestartButton() {
    // Marked before the wait, whoever starts it: the empty-squad check must not add another.
    restartStarted_ = true;
    co_await WaitForSeconds(0.5f);
    if (UIManager* ui = UIManager::instance.get()) {
        if (ui->RestartButton) ui->RestartButton->SetActive(true);
    }
}

void PlayerManager::deathdelay() {
    AudioManager::Cue(&AudioManager::deathAudio, 2, 1, PlayMode::AsClip);
}

void PlayerManager::playfootsteps() {
    if (AudioSource* ownAudio = OwnAudio(*this)) ownAudio->Play();
}

void PlayerManager::OnTriggerEnter(Collider& other) {
    const std::string& tag = other.tag();
    if (tag == "enemy") BeginClash(other);
    if (tag == "adding" && world().activeSceneBuildIndex() > 22) AbsorbJoiners(other);
    if (tag == "less5" && Squad()->childCount() <= 9) LoseAtCheckpoint();
    if (tag == "Finish") FinishLine();
    if (tag == "hit") FormRing(1.0f);
}

void PlayerManager::BeginClash(Collider& enemyObject) {
    GameObject* object = enemyObject.gameObject();
    GameObject* groupObject = object->GetChild(1);
    enemyManager* group = groupObject ? groupObject->GetComponent<enemyManager>() : nullptr;
    // An enemy object without its group is a broken level: no clash that could never end.
    if (!group) return;
    enemy = object;
    attack = true;
    // The track crawls on and brings the group onto the squad.
    roadSpeed = 0.5f;
    group->AttackThem(Squad());
    if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->LateCheck();
}

void PlayerManager::AbsorbJoiners(Collider& joinerObject) {
    addingManager::JoinSquad(*this, *joinerObject.gameObject());
}

void PlayerManager::LoseAtCheckpoint() {
    gameState = false;
    itsTimeToFight = false;
    StartCoroutine(RestartButton());
    GameObject* squad = Squad();
    for (int k = 1; k < squad->childCount(); ++k) {
        if (Animator* anim = AnimatorOf(squad->GetChild(k))) anim->SetTrigger("less5");
    }
}

void PlayerManager::FinishLine() {
    StartCoroutine(MoveTogether(0.05f));
    gameState = false;
    if (rampsound) {
        Log("RAMOPP");
        rampsound->Stop();
    }
    if (AudioSource* ownAudio = OwnAudio(*this)) ownAudio->Stop();
    SetRunning(false);
}

GameObject* PlayerManager::LabelAnchor(GameObject& lead) const {
    // A point of the figure's rig; a figure built without that rig keeps the label on itself.
    static constexpr std::array<int, 9> kPath{0, 2, 0, 0, 1, 0, 0, 0, 0};
    GameObject* at = &lead;
    for (int index : kPath) {
        at = at->GetChild(index);
        if (!at) return &lead;
    }
    return at;
}

Routine PlayerManager::MoveTogether(float waitTime) {
    clildCount = Squad()->childCount();
    for (int i = 2; i < Squad()->childCount(); ++i) {
        GameObject* squad = Squad();
        GameObject* lead = squad->GetChild(1);
        GameObject* label = squad->GetChild(0);
        Ref<GameObject> member = squad->GetChild(i);
        auto& tweens = Tweens(world());
        tweens.LocalMove(member, lead->localPosition, 0.5f).SetEase(Ease::OutSine);
        scaleMainObj += 0.5f;
        scaleLMainObj += 0.04f;
        AudioManager::Cue(&AudioManager::addingChar, 0.3f, 0.92f, PlayMode::Over);
        tweens.Scale(lead, scaleMainObj, 0.1f);
        tweens.Scale(label, scaleLMainObj, 0.07f);
        tweens.Move(label, LabelAnchor(*lead)->position(), 0.1f);
        co_await WaitForSeconds(waitTime);
        // Deactivated, not destroyed: the child count (and the counter) keep the whole squad.
        if (member) member->SetActive(false);
    }
    strength = clildCount > 30 ? 100.0f : 0.0f;
    itsTimeToFight = true;
    if (AudioSource* ownAudio = OwnAudio(*this)) {
        ownAudio->volume = 0.04f;
        ownAudio->pitch = 0.9f;
        ownAudio->Play();
    }
}

void PlayerManager::BossStep() {
    fightO = true;
    if (!fightPoint) return;
    GameObject* squad = Squad();
    const Vec3 here = squad->position();
    const Vec3 goal(fightPoint->position().x, here.y, fightPoint->position().z);
    squad->SetPosition(MoveTowards(here, goal, 5 * dt()));
    Animator* lead = AnimatorOf(squad->GetChild(1));
    if (lead) lead->SetBool("run", true);

    const Vec3 offset = squad->position() - goal;
    if (glm::dot(offset, offset) >= 1e-10f) return;

    if (lead) lead->SetTrigger("fight");
    if (once2) {
        once2 = false;
        if (AudioSource* ownAudio = OwnAudio(*this)) {
            ownAudio->Stop();
            ownAudio->volume = 0.1f;
            ownAudio->pitch = 1.1f;
            if (AudioManager* sounds = AudioManager::instance.get()) ownAudio->clip = sounds->fighting;
            ownAudio->Play();
        }
    }

    BiggbossManger* boss = BiggbossManger::instance.get();
    if (!boss) return;
    if (boss->BossCount <= 0) {
        if (boss->BossCounterTxt) boss->BossCounterTxt->SetText("0");
        Log("WIN");
        itsTimeToFight = false;
    } else if (numberOfStickmans <= 0) {
        if (CounterTxt) CounterTxt->SetText("0");
        Log("LOST");
        itsTimeToFight = false;
    } else if (time().time > m_timeToDrop) {
        m_timeToDrop = static_cast<float>(time().time) + m_dropInterval;
        boss->BossCount -= 1;
        numberOfStickmans -= 1;
        Log("i   " + std::to_string(numberOfStickmans) + "numberOfStickmans");
        if (boss->BossCounterTxt) boss->BossCounterTxt->SetText(std::to_string(boss->BossCount));
        if (CounterTxt) CounterTxt->SetText(std::to_string(numberOfStickmans));
    }

    if (fg == 0) {
        fg = 1;
        boss->StartAttact();
        Log("fg" + std::to_string(fg));
        Invoke("CheckWhoWIn", 3);
    }
}

void PlayerManager::CheckWhoWIn() {
    BiggbossManger* boss = BiggbossManger::instance.get();
    const float bossStrength = boss ? boss->strength : 0.0f;
    if (strength > bossStrength) {
        Log("Win" + FloatText(strength));
        PlayerWin();
        Log("PlayerWin");
        if (boss) boss->Death();
        if (gameanalytics* analytics = gameanalytics::Instance.get()) analytics->OnlevelComplete();
    } else {
        if (boss) boss->Win();
        Death();
        Log("LOOSE");
    }
}

void PlayerManager::PlayerWin() {
    if (Animator* lead = AnimatorOf(Squad()->GetChild(1))) lead->SetTrigger("dance");
    if (AudioSource* ownAudio = OwnAudio(*this)) ownAudio->Stop();
    StartCoroutine(winButton());
    AudioManager::Cue(&AudioManager::winAudio, AudioManager::Keep, AudioManager::Keep, PlayMode::AsClip);
}

Routine PlayerManager::winButton() {
    co_await WaitForSeconds(0.5f);
    PrefsStore& prefs = world().prefs();
    // Saturates instead of wrapping: a huge balance must not turn negative.
    const int64_t sum = int64_t{prefs.GetInt(SavedKeys::CoinNo, 0)} + totalCount;
    const auto coins = static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    prefs.SetInt(SavedKeys::CoinNo, coins);
    if (UIManager* ui = UIManager::instance.get()) {
        if (ui->CoinAmt) ui->CoinAmt->SetText(std::to_string(coins));
        if (ui->winPanel) ui->winPanel->SetActive(true);
    }
    win = true;
}

void PlayerManager::Death() {
    if (Animator* lead = AnimatorOf(Squad()->GetChild(1))) lead->SetTrigger("death");
    if (AudioSource* ownAudio = OwnAudio(*this)) ownAudio->Stop();
    // The pitch stays as the last cue left it.
    AudioManager::Cue(&AudioManager::deathAudio, 2, AudioManager::Keep, PlayMode::AsClip);
    StartCoroutine(RestartButton());
}

void PlayerManager::Describe(TypeBuilder<PlayerManager>& t) {
    t.Field("player", &PlayerManager::player)
        .Field("numberOfStickmans", &PlayerManager::numberOfStickmans)
        .Field("CounterTxt", &PlayerManager::CounterTxt)
        .Field("stickMan", &PlayerManager::stickMan)
        .Field("DistanceFactor", &PlayerManager::DistanceFactor)
        .Field("Radius", &PlayerManager::Radius)
        .Field("moveByTouch", &PlayerManager::moveByTouch)
        .Field("gameState", &PlayerManager::gameState)
        .Field("mouseStartPos", &PlayerManager::mouseStartPos)
        .Field("playerStartPos", &PlayerManager::playerStartPos)
        .Field("playerSpeed", &PlayerManager::playerSpeed)
        .Field("roadSpeed", &PlayerManager::roadSpeed)
        .Field("camera", &PlayerManager::camera)
        .Field("newBlue", &PlayerManager::newBlue)
        .Field("fightO", &PlayerManager::fightO)
        .Field("win", &PlayerManager::win)
        .Field("firstStickmanGate", &PlayerManager::firstStickmanGate)
        .Field("road", &PlayerManager::road)
        .Field("enemy", &PlayerManager::enemy)
        .Field("attack", &PlayerManager::attack)
        .Field("fightPoint", &PlayerManager::fightPoint)
        .Field("fg", &PlayerManager::fg)
        .Field("m_timeToDrop", &PlayerManager::m_timeToDrop)
        .Field("m_dropInterval", &PlayerManager::m_dropInterval)
        .Field("totalCount", &PlayerManager::totalCount)
        .Field("audiOnce", &PlayerManager::audiOnce)
        .Field("once2", &PlayerManager::once2)
        .Field("labelColor", &PlayerManager::labelColor)
        .Field("mynessGate", &PlayerManager::mynessGate)
        .Field("rampsound", &PlayerManager::rampsound)
        .Field("jump", &PlayerManager::jump)
        .Field("once", &PlayerManager::once)
        .Field("speedups", &PlayerManager::speedups)
        .Field("speeding", &PlayerManager::speeding)
        .Field("atFirst", &PlayerManager::atFirst)
        .Field("strength", &PlayerManager::strength)
        .Field("itsTimeToFight", &PlayerManager::itsTimeToFight)
        .Field("scaleMainObj", &PlayerManager::scaleMainObj)
        .Field("scaleLMainObj", &PlayerManager::scaleLMainObj)
        .Field("clildCount", &PlayerManager::clildCount);
    t.Operation("FormatStickMan", &PlayerManager::FormatStickMan)
        .Operation("RestartButtnFunc", &PlayerManager::RestartButtnFunc)
        .Operation("RestartButton", &PlayerManager::RestartButton)
        .Operation("deathdelay", &PlayerManager::deathdelay)
        .Operation("playfootsteps", &PlayerManager::playfootsteps)
        .Operation("PlayerWin", &PlayerManager::PlayerWin)
        .Operation("winButton", &PlayerManager::winButton)
        .Operation("Death", &PlayerManager::Death)
        .Operation("CheckWhoWIn", &PlayerManager::CheckWhoWIn);
}

}  // namespace mobrix
