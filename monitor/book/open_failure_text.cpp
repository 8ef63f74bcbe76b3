/*
 * Builds the text shown when a table fails to open: the file name, the exception's message and,
 * for engine errors only, the engine's last reason.
 */
#include "monitor/book/open_failure_text.h"

#include "xbase/db_errors.h"
#include "xbase/engine_refusal.h"

namespace book {

std::string OpenFailureText(const std::string& fileName, const std::exception& e) {
    std::string text = fileName + ": " + e.what();
    if (dynamic_cast<const xbase::EDBEngineError*>(&e) == nullptr) {
        return text;
    }
    // The reason is added only when it is non-empty and not already in the message, so it never
    // appears twice.
    if (const std::string reason = xbase::LastEngineReason();
        !reason.empty() && text.find(reason) == std::string::npos) {
        text += " (" + reason + ")";
    }
    return text;
}

}  // namespace book
