// gameanalytics: level progression events (start, complete, fail) for the progression-analytics
// service. It survives every scene load; the world's analytics simulator records what it sends.
//
//     if (gameanalytics::Instance) gameanalytics::Instance->OnlevelStart();   // "Mobrix Start1"
#pragma once

#include "platform/Component.h"
#include "platform/Sink.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class gameanalytics : public Component {
public:
    static inline Ref<gameanalytics> Instance;
    // The number of the level being played, from the level screen (UIManager connects its
    // LevelNumber on Awake); without a level screen there is no level to report.
    static inline Sink<int()> levelNumber;

    void Start() override;

    void OnlevelStart();
    void OnlevelComplete();
    void OnlevelFail();

    static void Describe(TypeBuilder<gameanalytics>& t);
};

}  // namespace mobrix
