#pragma once

#include <string>

namespace xbase {

// What the bound engine kept of its last failed call on this thread, for callers that only
// hold the exception: its own words (empty when none or no engine is bound) and the
// system's error number (0 when none).
std::string LastEngineReason();
int LastEngineSystemError();

}  // namespace xbase
