/*
 * Replaces the pending local reminders with a fresh series when the component starts. Start clears
 * the schedule, then calls the ScheduleNormal methods in order of delay; each passes a fixed delay
 * and message slot to Remind, which builds the notification and hands it to the world's
 * notification service. The component keeps no state of its own: delays and slots are literals,
 * and the texts come from the settings, the message table and the string table. The methods are
 * also registered by name, so one can run outside Start's clear-then-schedule order.
 */
#include "services/NotificationExample.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Notifications.h"
#include "platform/World.h"

namespace mobrix {

namespace {

// The message of each rotation slot, 1 to 5.
constexpr const char* kMessages[] = {
    "Crash obstacles and beat everyone on your way upgrade your levels",
    "Defeat the King-stickman in the final battle and take the castle",
    "Looking for some fun and thrill Then this 3d running game is just for you",
    "New levels, new bosses and new crowds are waiting for you in Mobrix",
    "start racing your way to the top of the leaderboard!",
};
// Shared by all the reminders; the channels are fractions, so 0.6 is 60% green, and the last 1
// makes the tint opaque.
constexpr Color kSmallIconTint{0, 0.6f, 1, 1};
constexpr const char* kSmallIcon = "icon_small";
constexpr const char* kLargeIcon = "icon_large";  // the app's own icon

// Builds and schedules one reminder, due `hours` from the call. `slot` must be 1 to 5: kMessages
// is indexed without a check of its own, and the title check below guards only the upper end of
// the titles list.
void Remind(NotificationExample& owner, int hours, int slot) {
    // The settings' titles, one per slot; without them (a bad setting, already reported) no reminders.
    const std::optional<std::vector<std::string>>& titles = owner.world().settings().notificationTitles;
    // The check is made per slot, so a short list drops only the slots it lacks: with three
    // titles, slots 1 to 3 are scheduled and 4 and 5 are skipped, leaving 14 of the 22 reminders.
    // It runs before the translation step, so a translated title cannot stand in for a missing
    // setting.
    if (!titles || static_cast<int>(titles->size()) < slot) return;
    LocalNotification n;
    n.delayHours = hours;
    // Slots count from 1 and both tables from 0: slot 5 reads index 4.
    n.title = (*titles)[static_cast<size_t>(slot - 1)];
    n.message = kMessages[slot - 1];
    // In the player's language when it is not English: the table's own title and message of the
    // slot (content/strings, "notify.titleN" and "notify.messageN"). English keeps the settings'
    // titles and these messages as they stand.
    const StringTable& words = owner.world().strings();
    // Title and message are looked up separately, and a missing entry leaves the text set above.
    // For slot 3 the keys are "notify.title3" and "notify.message3"; if only the first exists, the
    // reminder has a translated title over the English message.
    if (words.loaded() && words.language() != StringTable::kReference) {
        const std::string number = std::to_string(slot);
        if (auto t = words.Find("notify.title" + number)) n.title = *t;
        if (auto m = words.Find("notify.message" + number)) n.message = *m;
    }
    n.smallIconColor = kSmallIconTint;
    n.smallIcon = kSmallIcon;
    n.largeIcon = kLargeIcon;
    Notifications(owner.world()).Schedule(std::move(n));  // its id is not kept
}

}  // namespace

// CancelAll must come first: called later it would also remove the reminders just scheduled, and
// without it those of an earlier start would remain beside the new ones.
void NotificationExample::Start() {
    CancelAll();
    ScheduleNormal6();
    ScheduleNormal12();
    ScheduleNormal18();
    ScheduleNormal24();
    ScheduleNormal32();
    ScheduleNormal40();
    ScheduleNormal48();
    ScheduleNormal56();
    ScheduleNormal64();
    ScheduleNormal72();
    ScheduleNormal80();
    ScheduleNormal88();
    ScheduleNormal96();
    ScheduleNormal104();
    ScheduleNormal112();
    ScheduleNormal120();
    ScheduleNormal128();
    ScheduleNormal136();
    ScheduleNormal144();
    ScheduleNormal152();
    ScheduleNormal160();
    ScheduleNormal168();
}

// Clears the whole schedule at once, since no ids are kept here by which to cancel a single
// reminder.
void NotificationExample::CancelAll() {
    Notifications(world()).CancelAll();
}

// Like its siblings, it adds one reminder and cancels nothing, so calling it apart from Start adds
// to the series. The delay is a literal that must be kept in step with the method's name.
void NotificationExample::ScheduleNormal6() {
    Remind(*this, 6, 1);
}
void NotificationExample::ScheduleNormal12() {
    Remind(*this, 12, 2);
}
void NotificationExample::ScheduleNormal18() {
    Remind(*this, 18, 3);
}
void NotificationExample::ScheduleNormal24() {
    Remind(*this, 24, 4);
}
// From here the step is 8 hours instead of 6.
void NotificationExample::ScheduleNormal32() {
    Remind(*this, 32, 5);
}
// The sixth reminder, where the slots start again at 1: reminder n has slot (n - 1) % 5 + 1.
void NotificationExample::ScheduleNormal40() {
    Remind(*this, 40, 1);
}
void NotificationExample::ScheduleNormal48() {
    Remind(*this, 48, 2);
}
void NotificationExample::ScheduleNormal56() {
    Remind(*this, 56, 3);
}
void NotificationExample::ScheduleNormal64() {
    Remind(*this, 64, 4);
}
void NotificationExample::ScheduleNormal72() {
    Remind(*this, 72, 5);
}
void NotificationExample::ScheduleNormal80() {
    Remind(*this, 80, 1);
}
void NotificationExample::ScheduleNormal88() {
    Remind(*this, 88, 2);
}
void NotificationExample::ScheduleNormal96() {
    Remind(*this, 96, 3);
}
void NotificationExample::ScheduleNormal104() {
    Remind(*this, 104, 4);
}
void NotificationExample::ScheduleNormal112() {
    Remind(*this, 112, 5);
}
void NotificationExample::ScheduleNormal120() {
    Remind(*this, 120, 1);
}
void NotificationExample::ScheduleNormal128() {
    Remind(*this, 128, 2);
}
void NotificationExample::ScheduleNormal136() {
    Remind(*this, 136, 3);
}
void NotificationExample::ScheduleNormal144() {
    Remind(*this, 144, 4);
}
void NotificationExample::ScheduleNormal152() {
    Remind(*this, 152, 5);
}
void NotificationExample::ScheduleNormal160() {
    Remind(*this, 160, 1);
}
// The 22nd and last: 21 % 5 + 1 gives slot 2. A next one in the series would be at 176 hours with
// slot 3.
void NotificationExample::ScheduleNormal168() {
    Remind(*this, 168, 2);
}

// A new reminder needs its declaration, its call in Start and an entry here; without the entry it
// would still be scheduled by Start but have no registered name.
void NotificationExample::Describe(TypeBuilder<NotificationExample>& t) {
    t.Operation("CancelAll", &NotificationExample::CancelAll)
        .Operation("ScheduleNormal6", &NotificationExample::ScheduleNormal6)
        .Operation("ScheduleNormal12", &NotificationExample::ScheduleNormal12)
        .Operation("ScheduleNormal18", &NotificationExample::ScheduleNormal18)
        .Operation("ScheduleNormal24", &NotificationExample::ScheduleNormal24)
        .Operation("ScheduleNormal32", &NotificationExample::ScheduleNormal32)
        .Operation("ScheduleNormal40", &NotificationExample::ScheduleNormal40)
        .Operation("ScheduleNormal48", &NotificationExample::ScheduleNormal48)
        .Operation("ScheduleNormal56", &NotificationExample::ScheduleNormal56)
        .Operation("ScheduleNormal64", &NotificationExample::ScheduleNormal64)
        .Operation("ScheduleNormal72", &NotificationExample::ScheduleNormal72)
        .Operation("ScheduleNormal80", &NotificationExample::ScheduleNormal80)
        .Operation("ScheduleNormal88", &NotificationExample::ScheduleNormal88)
        .Operation("ScheduleNormal96", &NotificationExample::ScheduleNormal96)
        .Operation("ScheduleNormal104", &NotificationExample::ScheduleNormal104)
        .Operation("ScheduleNormal112", &NotificationExample::ScheduleNormal112)
        .Operation("ScheduleNormal120", &NotificationExample::ScheduleNormal120)
        .Operation("ScheduleNormal128", &NotificationExample::ScheduleNormal128)
        .Operation("ScheduleNormal136", &NotificationExample::ScheduleNormal136)
        .Operation("ScheduleNormal144", &NotificationExample::ScheduleNormal144)
        .Operation("ScheduleNormal152", &NotificationExample::ScheduleNormal152)
        .Operation("ScheduleNormal160", &NotificationExample::ScheduleNormal160)
        .Operation("ScheduleNormal168", &NotificationExample::ScheduleNormal168);
}

}  // namespace mobrix
