#include "services/gameanalytics.h"

#include <string>

#include "platform/Analytics.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

namespace {

// status "Start", "Complete" or "Fail"; the name is "Mobrix <status>" and the level number.
void SendProgression(gameanalytics& sender, const char* status) {
    if (!gameanalytics::levelNumber) return;  // no level screen: no level to report
    const int n = gameanalytics::levelNumber();
    Analytics(sender.world()).Progression(status, std::string("Mobrix ") + status + std::to_string(n));
    sender.Log(std::to_string(n));
}

}  // namespace

void gameanalytics::Start() {
    if (Instance && Instance.get() != this) {
        world().Destroy(this);  // the first one, kept across loads, already reports
        return;
    }
    Instance = this;
    Analytics(world()).Initialize();
    world().DontDestroyOnLoad(gameObject());
}

void gameanalytics::OnlevelStart() {
    SendProgression(*this, "Start");
}
void gameanalytics::OnlevelComplete() {
    SendProgression(*this, "Complete");
}
void gameanalytics::OnlevelFail() {
    SendProgression(*this, "Fail");
}

void gameanalytics::Describe(TypeBuilder<gameanalytics>& t) {
    t.Operation("OnlevelStart", &gameanalytics::OnlevelStart)
        .Operation("OnlevelComplete", &gameanalytics::OnlevelComplete)
        .Operation("OnlevelFail", &gameanalytics::OnlevelFail);
}

}  // namespace mobrix
