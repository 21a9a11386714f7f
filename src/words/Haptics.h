// Haptics: the game's vibration pulses on a phone, by moment, in one place. Each goes through
// the device (platform/Device.h), which drops a pulse that crowds the one before and plays none
// while the player has the sound off.
//
//     Vibrate(world(), Haptics::kMemberLost);   // a trap or a clash took a member
#pragma once

namespace mobrix::Haptics {

inline constexpr int kMemberLost = 25;  // milliseconds: a member died at a trap or in a clash
inline constexpr int kVerdict = 120;    // the boss fight is decided, won or lost

}  // namespace mobrix::Haptics
