/*
 * Reads the bound engine's last error text and system error number, giving an empty string or 0
 * when no engine is bound or it has no text.
 */
#include "xbase/engine_refusal.h"

#include "xbase/engine_api.h"

namespace xbase {

namespace {
constexpr int32_t kPropLastSystemError = 65101;
}  // namespace

std::string LastEngineReason() {
    const EngineApi* engine = BoundEngine();
    const char* text = engine != nullptr ? engine->sx_LastErrorText() : nullptr;
    return text != nullptr ? text : "";
}

int LastEngineSystemError() {
    const EngineApi* engine = BoundEngine();
    return engine != nullptr ? static_cast<int>(engine->sx_SysProp(kPropLastSystemError, 0)) : 0;
}

}  // namespace xbase
