/*
 * Fills the registry with the game's component classes, pairing each C++ type with the text name
 * that content uses to refer to it. Most classes are written out one by one, while the traps come
 * from a shared macro table, so a trap added there needs no edit here. The function keeps no state
 * of its own; everything it sets up lives in the registry passed in.
 */
#include "registry/GameComponents.h"

#include "characters/Reward5X.h"
#include "characters/char_reward.h"
#include "characters/char_sel.h"
#include "characters/newSlelect.h"
#include "characters/selection.h"
#include "flow/FirstRunHint.h"
#include "flow/LanguageButton.h"
#include "flow/LevelProgress.h"
#include "flow/MiscLoadingPop.h"
#include "flow/PauseOverlay.h"
#include "flow/RateUs.h"
#include "flow/SoundToggle.h"
#include "flow/UIManager.h"
#include "flow/giftBoxad.h"
#include "flow/loading.h"
#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/Enemy.h"
#include "gameplay/GateManager.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/addingManager.h"
#include "gameplay/enemyManager.h"
#include "gameplay/stickManManager.h"
#include "obstacles/CameraSwitcher.h"
#include "obstacles/Circle_Roatate.h"
#include "obstacles/Circle_Rotate.h"
#include "obstacles/Texture_offset.h"
#include "obstacles/Traps.h"
#include "obstacles/UILoockAt.h"
#include "obstacles/deathCube.h"
#include "obstacles/destroy.h"
#include "obstacles/doorclose.h"
#include "obstacles/spinesinternal.h"
#include "services/Authentication.h"
#include "services/GoogleAdMobController.h"
#include "services/NotificationExample.h"
#include "services/gameanalytics.h"
#include "services/onesignalnotifications.h"
#include "words/CharacterCatalogue.h"

namespace mobrix {

// The template argument picks the class and the string is the name it goes by. The compiler does
// not check that the two agree, so a line copied for a new class needs both changed. Naming the
// class also needs its header among the includes above.
void RegisterGame(ComponentRegistry& registry) {
    (void)registry;
    registry.Add<UIManager>("UIManager");
    registry.Add<loading>("loading");
    registry.Add<MiscLoadingPop>("MiscLoadingPop");
    registry.Add<RateUs>("RateUs");
    registry.Add<CharacterCatalogue>("CharacterCatalogue");
    registry.Add<AudioManager>("AudioManager");
    registry.Add<GoogleAdMobController>("GoogleAdMobController");
    registry.Add<gameanalytics>("gameanalytics");
    registry.Add<Authentication>("Authentication");
    registry.Add<NotificationExample>("NotificationExample");
    registry.Add<onesignalnotifications>("onesignalnotifications");
    registry.Add<Reward5X>("Reward5X");
    registry.Add<newSlelect>("newSlelect");
    registry.Add<selection>("selection");
    registry.Add<char_sel>("char_sel");
    registry.Add<char_reward>("char_reward");
    registry.Add<giftBoxad>("giftBoxad");
    registry.Add<PlayerManager>("PlayerManager");
    registry.Add<BiggbossManger>("BiggbossManger");
    // The trap family, a class a line of its table.
#define MOBRIX_ADD_TRAP(cls, ...) registry.Add<cls>(#cls);
    // The same macro is given for both parameters, so whichever of the two a table row uses, it
    // expands to one Add call. Only the row's first column matters here: #cls turns the class name
    // into its string, and the variadic part swallows the other columns.
    MOBRIX_TRAP_TABLE(MOBRIX_ADD_TRAP, MOBRIX_ADD_TRAP)
#undef MOBRIX_ADD_TRAP
    registry.Add<deathCube>("deathCube");
    // This class and the one on the next line differ by one letter but are separate types with
    // separate headers. Content refers to them by these exact spellings, so correcting the name
    // here would cut off whatever uses it.
    registry.Add<Circle_Roatate>("Circle_Roatate");
    registry.Add<Circle_Rotate>("Circle_Rotate");
    registry.Add<spinesinternal>("spinesinternal");
    registry.Add<Texture_offset>("Texture_offset");
    registry.Add<UILoockAt>("UILoockAt");
    registry.Add<destroy>("destroy");
    registry.Add<CameraSwitcher>("CameraSwitcher");
    registry.Add<stickManManager>("stickManManager");
    registry.Add<GateManager>("GateManager");
    registry.Add<addingManager>("addingManager");
    registry.Add<enemyManager>("enemyManager");
    registry.Add<Enemy>("Enemy");
    // The player's comforts around the game's own screens.
    registry.Add<SoundToggle>("SoundToggle");
    registry.Add<LanguageButton>("LanguageButton");
    registry.Add<LevelProgress>("LevelProgress");
    registry.Add<FirstRunHint>("FirstRunHint");
    registry.Add<PauseOverlay>("PauseOverlay");
    // game components: one line each
}

}  // namespace mobrix
