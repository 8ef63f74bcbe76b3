/*
 * Carries messages from the library to the owner's thread. TCapiInbox keeps copied message bytes
 * in arrival order under one mutex, with flags for a fetch under way, a message in handling, and
 * closing. TCapiCallBack starts a thread whose Run waits in the library and then has the inbox
 * fetch and append, until the inbox is closed. The thread shares only the inbox and an end state
 * with its owner, which can wait with a timeout and then join or detach. A process-wide counter
 * tracks thread bodies still running.
 */
#include "capi/capi_receive_thread.h"

#include <atomic>
#include <iostream>

#include "capi/capi_dll.h"
#include "capi/capi_message.h"

namespace capi {

namespace {

// Raised in the constructor before the thread starts, lowered at the end of Run, and read by
// Running.
std::atomic<int> running{0};

// A failing wait (for instance after the application was released underneath) must not spin.
constexpr std::chrono::milliseconds kRetryPause{20};

void NameDropped(std::uint32_t applId, std::size_t length, const char* why) {
    std::cerr << "capi: a message of application " << applId << " dropped: its length field says "
              << length << " bytes, " << why << '\n';
}

}  // namespace

TCapiInbox::TCapiInbox(std::size_t largest) : largest_(largest) {}

void TCapiInbox::SetAnnounce(Announce announce) {
    std::lock_guard lock(mutex_);
    announce_ = std::move(announce);
}

// fetching_ is set under the lock, then the library is called outside it; a concurrent second
// Fetch gets Nothing instead of fetching in parallel. The closed flag is checked again after the
// call, since Close may have come in meanwhile, and such a message is dropped.
TFetch TCapiInbox::Fetch(std::uint32_t applId, GetMessageFn* get) {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || fetching_ || get == nullptr) {
            return TFetch::Nothing;
        }
        fetching_ = true;
    }
    void* message = nullptr;
    std::vector<std::uint8_t> copy;
    TFetch outcome = TFetch::Nothing;
    if (get(applId, &message) == 0 && message != nullptr) {
        // The library's bytes are valid only until its next fetch, and only this call fetches:
        // copy them now, as many as the length field says once it is plausible.
        const auto* bytes = static_cast<const std::uint8_t*>(message);
        // The length field is little-endian: bytes 0x0C, 0x00 give 12, which passes both the
        // 8-byte header check and a 2048-byte buffer.
        const std::size_t length = static_cast<std::size_t>(bytes[0] | bytes[1] << 8);
        if (length < TCapiMessageHeader::kSize) {
            NameDropped(applId, length, "less than its header");
            outcome = TFetch::Dropped;
        } else if (length > largest_) {
            NameDropped(applId, length, "more than the message buffer holds");
            outcome = TFetch::Dropped;
        } else {
            copy.assign(bytes, bytes + length);
            outcome = TFetch::Appended;
        }
    }
    std::lock_guard lock(mutex_);
    fetching_ = false;
    if (outcome != TFetch::Appended) {
        return outcome;
    }
    if (closed_) {
        std::cerr << "capi: a message of application " << applId
                  << " fetched while receiving ended was dropped\n";
        return TFetch::Dropped;
    }
    AppendLocked(std::move(copy));
    return TFetch::Appended;
}

// Caller holds mutex_, so the announce runs under the lock and must not call back into this inbox,
// or the non-recursive mutex would deadlock.
void TCapiInbox::AppendLocked(std::vector<std::uint8_t> raw) {
    waiting_.push_back(std::move(raw));
    if (announce_) {
        announce_();
    }
}

bool TCapiInbox::Append(std::vector<std::uint8_t> raw) {
    std::lock_guard lock(mutex_);
    if (closed_) {
        return false;
    }
    AppendLocked(std::move(raw));
    return true;
}

// handling_ stays set until EndHandling; a caller that skips EndHandling holds back every later
// message.
std::optional<std::vector<std::uint8_t>> TCapiInbox::BeginHandling() {
    std::lock_guard lock(mutex_);
    if (handling_ || waiting_.empty()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> next = std::move(waiting_.front());
    waiting_.pop_front();
    handling_ = true;
    return next;
}

void TCapiInbox::EndHandling() {
    std::lock_guard lock(mutex_);
    handling_ = false;
}

bool TCapiInbox::Busy() const {
    std::lock_guard lock(mutex_);
    return handling_ || !waiting_.empty();
}

void TCapiInbox::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

// Reset relies on this: true means nothing waits or is in handling, and no fetch is under way
// whose message the close would drop.
bool TCapiInbox::CloseIfIdle() {
    std::lock_guard lock(mutex_);
    if (handling_ || fetching_ || !waiting_.empty()) {
        return false;
    }
    closed_ = true;
    return true;
}

bool TCapiInbox::Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t TCapiInbox::Discard() {
    std::lock_guard lock(mutex_);
    const std::size_t n = waiting_.size();
    waiting_.clear();
    return n;
}

// The counter is raised before the thread starts so Running never misses it. Run gets its own
// copies of the id, inbox and end state, never this object.
TCapiCallBack::TCapiCallBack(std::uint32_t applId, std::shared_ptr<TCapiInbox> inbox)
    : end_(std::make_shared<EndState>()) {
    ++running;
    thread_ = std::thread(&TCapiCallBack::Run, applId, std::move(inbox), end_);
}

// An ended thread is joined. One still in the library is detached, and it keeps the inbox and end
// state alive through its own shared_ptrs.
TCapiCallBack::~TCapiCallBack() {
    if (!thread_.joinable()) {
        return;
    }
    if (Ended()) {
        thread_.join();
    } else {
        // It holds only its own copies; whenever the library lets it go, it ends by itself.
        thread_.detach();
    }
}

// The predicate form survives spurious wakeups and returns true at once when the body has already
// returned.
bool TCapiCallBack::WaitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(end_->mutex);
    return end_->ended.wait_for(lock, timeout, [this] { return end_->done; });
}

bool TCapiCallBack::Ended() const {
    std::lock_guard lock(end_->mutex);
    return end_->done;
}

int TCapiCallBack::Running() {
    return running.load();
}

// Closed is checked again after the wait, so a wake-up caused by Release or by the wake-up message
// leaves without fetching. A failed wait pauses kRetryPause before trying again.
void TCapiCallBack::Run(std::uint32_t applId, std::shared_ptr<TCapiInbox> inbox,
                        std::shared_ptr<EndState> end) {
    while (!inbox->Closed()) {
        const std::uint32_t result = CAPI_WAIT_FOR_SIGNAL(applId);
        if (inbox->Closed()) {
            break;
        }
        if (result != 0) {
            std::this_thread::sleep_for(kRetryPause);
            continue;
        }
        inbox->Fetch(applId, &CAPI_GET_MESSAGE);
    }
    // The inbox is let go and the counter lowered before done is set, so an owner that sees the
    // end knows the thread no longer holds them.
    inbox.reset();
    --running;
    std::lock_guard lock(end->mutex);
    end->done = true;
    end->ended.notify_all();
}

}  // namespace capi
