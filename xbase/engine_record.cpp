/*
 * Record helpers for calls into the bound engine: NoteRefusal keeps a failed code, with the
 * engine's system error and reason, in the layer state. ParkedRecord lends the engine's own record
 * buffer to a caller's record: it saves the buffer's bytes when constructed and puts them back
 * when destroyed.
 */
#include "xbase/engine_record.h"

#include <algorithm>
#include <cstring>

#include "xbase/engine_api.h"
#include "xbase/engine_refusal.h"
#include "xbase/layer_state.h"

namespace xbase {

namespace {
constexpr int32_t kPropRecordBuffer = 65000;
}  // namespace

DbiResult NoteRefusal(DbiResult code) {
    State().refusal = LayerState::Refusal{code, LastEngineSystemError(), LastEngineReason()};
    return code;
}

TVCLWorkArea* TableRecord(CursorHandle handle) {
    // Handles outside 1..kMaxArea give null without reaching WorkAreaOf.
    return handle >= 1 && handle <= kMaxArea ? WorkAreaOf(handle) : nullptr;
}

DbiResult WriteRefusal(const TVCLWorkArea& wa) {
    return wa.openMode == SX_READONLY ? kReadOnly : kLockRefused;
}

char* EngineRecordBuffer() {
    return reinterpret_cast<char*>(Engine().sx_SysProp(kPropRecordBuffer, 0));
}

ParkedRecord::ParkedRecord(const TVCLWorkArea& wa, const char* record)
    : engine_(EngineRecordBuffer()) {
    // With no buffer or no record size, nothing is parked; CopyBack and the destructor both check
    // engine_ for this.
    if (engine_ == nullptr || wa.recordSize <= 0) {
        engine_ = nullptr;
        return;
    }
    parked_.assign(engine_, engine_ + wa.recordSize);
    if (record != nullptr) {
        std::memmove(engine_, record, parked_.size());
    }
}

ParkedRecord::~ParkedRecord() {
    if (engine_ != nullptr) {
        std::copy(parked_.begin(), parked_.end(), engine_);
    }
}

void ParkedRecord::CopyBack(char* out) const {
    if (engine_ != nullptr && out != nullptr) {
        std::memmove(out, engine_, parked_.size());
    }
}

}  // namespace xbase
