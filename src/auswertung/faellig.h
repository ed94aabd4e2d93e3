// What is due: licences that run out within the window or have, secret
// references whose rotation falls due within it or is overdue, operations
// still "laufend" after the window, and the integrity findings that a merge
// warns about (an operation "erfolg" without an item "ok", a live item
// under a retired operation, a live secret reference on a retired host),
// which count as overdue. Printed as aligned columns or JSON, overdue
// first, then by date. The exit status tells a cron job or a monitoring
// check the outcome (kNichtsFaellig, kFaellig, kUeberfaellig); a failure
// keeps 1, a usage error the message and 1. Only reads the store; runs on
// the caller's thread.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/status.h"
#include "cli/command.h"

namespace korvane::auswertung {

inline constexpr std::string_view kTageWord = "--tage";
inline constexpr std::string_view kRotationWord = "--rotation";

// The windows when neither the command line nor config.json gives one.
inline constexpr int64_t kDefaultTage = 30;
inline constexpr int64_t kDefaultRotationTage = 180;

// Exit statuses: nothing due; something due within the window, nothing
// overdue; something overdue (whatever else is due).
inline constexpr int kNichtsFaellig = 0;
inline constexpr int kFaellig = 3;
inline constexpr int kUeberfaellig = 4;

// c.args: [--tage N] [--rotation M] [--json] in any order; N and M whole
// numbers of days from 0, else from config.json ("faelligTage",
// "rotationTage"), else kDefaultTage and kDefaultRotationTage. A flag
// without a number, or with one that is not such a number: "--tage braucht
// eine ganze Zahl ab 0, nicht %q". Any other word: the row's usage message.
Status ListFaellig(cli::Context& c);

}  // namespace korvane::auswertung
