// Fuzzes the reminder schedule: any bytes as notifications.json. The service reads it or sets it
// aside (one line) and starts empty, never throwing; what it then writes reads back clean and the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/Prefs.h"
#include "platform/World.h"

using namespace mobrix;

namespace {

struct Reader {
    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    World world{registry, prefs, log};
    NotificationService& reminders = NotificationService::Install(world);
    Reader() { log.Quiet(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzFolder scratch("mobrix-fuzz-schedule");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path(), ec))
        std::filesystem::remove_all(entry.path(), ec);
    const auto file = scratch / "notifications.json";
    fuzz::WriteBytes(file, data, size);

    Reader first;
    const auto why = first.reminders.KeepIn(file);
    fuzz::Require(first.log.Lines().size() <= 1, "one line at most about the file");
    if (why) return 0;  // too big to read: refused whole, left as it was
    const bool setAside = !first.log.Lines().empty();
    fuzz::Require(setAside == std::filesystem::exists(scratch / "notifications.json.corrupt"),
                  "a schedule that cannot be read is kept aside, and only then");
    if (setAside) fuzz::Require(first.reminders.scheduled().empty(), "a set-aside schedule starts empty");
    // The game goes on counting ids from what it read.
    LocalNotification n;
    n.title = "Mobrix";
    n.delayHours = 6;
    const int id = first.reminders.Schedule(n);
    for (const LocalNotification& old : first.reminders.scheduled())
        fuzz::Require(old.id <= id, "a new reminder's id follows every read one");
    first.reminders.Run();

    Reader again;
    fuzz::Require(!again.reminders.KeepIn(file), "a schedule the service wrote opens");
    fuzz::Require(again.log.Lines().empty(), "a schedule the service wrote is read as it is");
    fuzz::Require(again.reminders.ToJson() == first.reminders.ToJson(),
                  "what was written reads back the same");
    return 0;
}
