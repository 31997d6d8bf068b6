// DateUtils.h - ISO 8601 texts and the system's time zone.
//
// Dates are the platform's TDateTime (days since 30/12/1899, local unless
// said otherwise). The zone is the system's (TZ), at the moment converted,
// so a summer-time change in between is taken into account.
#pragma once

#include "platform/SysUtils.h"

#include <string>
#include <string_view>

namespace platform {

/// The local date-time as universal time.
TDateTime ToUniversalTime(TDateTime local);
/// The universal date-time as local time.
TDateTime ToLocalTime(TDateTime universal);
/// "yyyy-mm-ddThh:nn:ss.zzzZ" when dt is universal time; otherwise dt with
/// the local zone's offset ("2024-03-05T14:07:09.000-03:00").
std::string DateToISO8601(TDateTime dt, bool inputIsUTC = true);
/// Reads "yyyy-mm-dd", optionally "Thh:nn[:ss[.fraction]]" and a zone ("Z",
/// "+hh:mm", "-hhmm", "+hh"); a text without zone is universal time. With
/// returnUTC the universal time, else the local. False, out untouched, for
/// any other text or an impossible date.
bool TryISO8601ToDate(std::string_view text, TDateTime& out, bool returnUTC = true);

}  // namespace platform
