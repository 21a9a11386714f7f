// Notifications: the phone's local reminders and push registration, as the game asks them, kept
// by a stand-in of our own. The schedule lives where a person can read it (a file beside the save
// on the desktop, the page's local storage in the browser, the runner's --notifications FILE) and,
// where the platform can show notifications, a reminder that falls due while the game runs is
// shown through a Notifier (a desktop notification service, the browser's Notification API).
//
//     NotificationService& n = NotificationService::Install(world);   // InstallEngineSystems does this
//     n.KeepIn("~/.local/share/mobrix/notifications.json");           // what an earlier start left is read
//     n.CancelAll();
//     n.Schedule({6, "Mobrix", "Crash obstacles ...", {0, 0.6f, 1, 1}, "icon_small", "icon_large"});
//     n.RegisterPush("a9dffc25-f93c-4a93-b713-872f9095e220");          // false, one log line: not a UUID
//     n.SetNotifier(std::make_unique<MyNotifier>());                  // the front end's, if any
//
// Time: delays count from the service's clock, seconds since the epoch on the desktop and in the
// browser (SetClock), the world's unscaled seconds otherwise, so headless runs write the same
// schedule every time. The schedule is written at the end of a frame that changed it.
//
// Delivery: once a second the service looks for reminders whose time has come. With a notifier
// that can show them, each is shown once and leaves the schedule; with one that cannot (no
// service running, the player said no), the service says so in the log once and keeps them.
// Without a notifier (headless runs) it only keeps the schedule. Nothing goes over the network.
//
// The file: {"pushAppId": "...", "notifications": [{"id": 1, "delayHours": 6, "dueAt": 21600,
//   "title": "...", "message": "...", "smallIcon": "icon_small", "smallIconColor": [0, 0.6, 1, 1],
//   "largeIcon": "icon_large"}, ...]}; on a wall clock each entry also has "due" in UTC
//   ("2025-01-01T06:00:00Z"). A schedule that cannot be read as one (not JSON, a field of the wrong
//   type, a title that breaks the settings' rules for titles) is moved aside to "<file>.corrupt"
//   (the page: the item "<key>.corrupt") with one log line, and the game starts from an empty
//   schedule, which the start screen fills again. Only a regular file of at most
//   kMaxScheduleBytes is read; a device, a FIFO, a folder or a link is refused and left as it is.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/World.h"

namespace mobrix {

struct LocalNotification {
    int delayHours = 0;
    std::string title;
    std::string message;
    Color smallIconColor;
    std::string smallIcon;
    std::string largeIcon;
    // Set by Schedule:
    int id = 0;
    double dueAt = 0;  // on the service's clock
};

// Shows a notification outside the game, where the platform has a way to.
class Notifier {
public:
    enum class State {
        Ready,    // Show works
        Waiting,  // not known yet (the player has not answered the browser's question)
        Unable,   // it never will this session; `why` says what is missing
    };
    virtual ~Notifier() = default;
    virtual State Check(std::string& why) = 0;
    // Fire and forget: false when it could not even be handed on.
    virtual bool Show(const std::string& title, const std::string& message) = 0;
};

class NotificationService : public System {
public:
    explicit NotificationService(World& world);
    // Adds the service and its end-of-frame stage (delivery, writing the schedule).
    static NotificationService& Install(World& world);

    // ---- local reminders ----
    void CancelAll();
    // Schedules `n` delayHours from now; returns its id (the game does not keep it).
    int Schedule(LocalNotification n);
    const std::vector<LocalNotification>& scheduled() const { return scheduled_; }

    // ---- push ----
    // Hands the app id to the push service's set-up; an id that is not a UUID is refused with
    // one log line.
    bool RegisterPush(const std::string& appId);
    const std::optional<std::string>& pushAppId() const { return pushAppId_; }

    // ---- where it is kept, how it is shown ----
    // Reads what an earlier start left in `file` and keeps the schedule there from now on; the
    // reason when the file cannot be used (the schedule is then kept in memory only).
    std::optional<std::string> KeepIn(const std::filesystem::path& file);
    // The browser: the page's local storage item `key`.
    void KeepInStorage(std::string key);
    void SetNotifier(std::unique_ptr<Notifier> notifier) { notifier_ = std::move(notifier); }
    // `now` in seconds; `wallClock`: seconds since the epoch (the file then shows "due" in UTC).
    void SetClock(std::function<double()> now, bool wallClock);

    // The end-of-frame work (the stage calls it): delivery at most once a second of the world's
    // unscaled time, then the schedule written if it changed.
    void Run();
    // The schedule as it is written.
    std::string ToJson() const;
    // Why the schedule's file could not be written last time; nullopt once a write succeeds.
    const std::optional<std::string>& writeFailure() const { return writeFailure_; }

private:
    double Now() const;
    void Deliver();
    bool Persist();
    // The schedule in `text`, or the reason it is not one (then nothing changes).
    std::optional<std::string> Load(const std::string& text);

    World& world_;
    std::vector<LocalNotification> scheduled_;
    std::optional<std::string> pushAppId_;
    int nextId_ = 1;
    std::function<double()> clock_;
    bool wallClock_ = false;
    std::unique_ptr<Notifier> notifier_;
    bool saidUnable_ = false;
    double lastDelivery_ = -1;
    std::filesystem::path file_;
    std::string storageKey_;
    bool dirty_ = false;
    std::optional<std::string> writeFailure_;  // a failure streak is reported once
};

// The schedule file is read whole up to this size; a bigger one (or /dev/zero) is refused.
inline constexpr size_t kMaxScheduleBytes = size_t{1} << 20;

// The world's notification service (installed with the engine systems).
NotificationService& Notifications(World& world);

}  // namespace mobrix
