// NotificationExample: the week of local reminders. On its first frame it cancels every reminder
// scheduled before and schedules the 22 of the table below, so the series always counts from the
// latest start. Its scene is the start screen (the Services object).
//
//     {"type": "NotificationExample"}
//
// Delays in hours: 6, 12, 18, 24, then every 8 hours from 32 to 168 (seven days). The message
// slots cycle 1 to 5 in that order; each slot's title is the settings' notificationTitles entry of
// that slot. Without titles (a bad or missing setting) the reminders are cancelled and none are
// scheduled. Every reminder has the small icon tinted (0, 0.6, 1, 1) and the app icon as its
// large icon. The service that keeps and shows them is platform/Notifications.h.
#pragma once

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class NotificationExample : public Component {
public:
    void Start() override;

    void CancelAll();
    void ScheduleNormal6();
    void ScheduleNormal12();
    void ScheduleNormal18();
    void ScheduleNormal24();
    void ScheduleNormal32();
    void ScheduleNormal40();
    void ScheduleNormal48();
    void ScheduleNormal56();
    void ScheduleNormal64();
    void ScheduleNormal72();
    void ScheduleNormal80();
    void ScheduleNormal88();
    void ScheduleNormal96();
    void ScheduleNormal104();
    void ScheduleNormal112();
    void ScheduleNormal120();
    void ScheduleNormal128();
    void ScheduleNormal136();
    void ScheduleNormal144();
    void ScheduleNormal152();
    void ScheduleNormal160();
    void ScheduleNormal168();

    static void Describe(TypeBuilder<NotificationExample>& t);
};

}  // namespace mobrix
