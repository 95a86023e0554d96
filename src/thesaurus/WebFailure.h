#pragma once
// The reason a web request gives when the name of its source could not be
// looked up (no network, or no name server): the look-ups say that the
// computer seems to be offline and that nothing was changed
// (WebLookupFailedMessage).
#include <string>

inline constexpr char kNameNotFound[] = "the name of the web source could not be looked up";

inline bool IsOfflineFailure(const std::string& reason) { return reason == kNameNotFound; }
