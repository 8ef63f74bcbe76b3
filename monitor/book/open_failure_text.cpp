#include "monitor/book/open_failure_text.h"

#include "xbase/db_errors.h"
#include "xbase/engine_api.h"

namespace book {

std::string OpenFailureText(const std::string& fileName, const std::exception& e) {
    std::string text = fileName + ": " + e.what();
    if (dynamic_cast<const xbase::EDBEngineError*>(&e) == nullptr) {
        return text;
    }
    if (const xbase::EngineApi* engine = xbase::BoundEngine(); engine != nullptr) {
        const char* reason = engine->sx_LastErrorText();
        if (reason != nullptr && *reason != '\0' && text.find(reason) == std::string::npos) {
            text += std::string(" (") + reason + ")";
        }
    }
    return text;
}

}  // namespace book
