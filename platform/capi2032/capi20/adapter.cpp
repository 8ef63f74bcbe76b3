#include "platform/capi2032/capi20/adapter.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "platform/capi2032/capi20/line_loss.h"
#include "platform/capi2032/capi20/made_up_messages.h"
#include "platform/capi2032/capi20/sigpipe_guard.h"

namespace capi20 {
namespace {

constexpr uint32_t kBusy = 0x1007;
constexpr uint32_t kNotInstalled = 0x1009;
constexpr uint32_t kIllegalApplication = 0x1101;
constexpr uint32_t kIllegalCommandOrLength = 0x1102;
constexpr uint32_t kQueueEmpty = 0x1104;
constexpr uint32_t kOsResource = 0x1008;
// One slice of the wait: how long a release may have to wait for a waiting thread.
constexpr long kWaitSliceMicroseconds = 200000;
// The driver's own answers, as against a controller's.
constexpr unsigned kDriver = 0;
constexpr size_t kManufacturerSize = 64;
constexpr size_t kSerialNumberSize = 8;
constexpr size_t kVersionSize = 4 * sizeof(uint32_t);
// How often a lost line is tried again, and how long one try may take to connect.
constexpr std::chrono::milliseconds kReturnInterval{1000};
constexpr std::chrono::milliseconds kReturnConnectLimit{1000};
// How often a half-arrived frame is looked at again.
constexpr std::chrono::milliseconds kPartialPause{50};

// What the remote drivers hold of a fetched frame: a receive buffer of 2048 bytes, or 128 more
// than the largest data block when that is more, filled from a 4096-byte buffer of their own.
constexpr size_t kDriverReceiveBuffer = 2048;
constexpr size_t kDriverReceiveHeadroom = 128;
constexpr size_t kDriverFrameBuffer = 4096;
// What is put lies in a zero-filled buffer at least as long as the drivers read; the message,
// and the data of a DATA_B3_REQ behind it, must fit the drivers' send buffer with its header.
constexpr size_t kPutBuffer = 4096;
static_assert(kPutBuffer >= kDriverSendBuffer + 2, "the rcapi driver reads two bytes more");
constexpr size_t kLargestPut = kDriverSendBuffer - 4;

constexpr uint8_t kListen = 0x05;
constexpr uint8_t kConnect = 0x02;
constexpr uint8_t kDisconnect = 0x04;
constexpr uint8_t kReq = 0x80;
constexpr uint8_t kInd = 0x82;
constexpr uint8_t kResp = 0x83;

// What a driver is handed to put: a copy of the message under the library's ApplID. The drivers
// read a fixed amount from what they are handed, and write a DATA_B3_REQ's data behind its
// message: the copy lies in a buffer long enough for both.
std::vector<unsigned char> ForDriver(const unsigned char* message, size_t length,
                                     unsigned library_id) {
    std::vector<unsigned char> copy(kPutBuffer, 0);
    std::memcpy(copy.data(), message, length);
    SetApplId(copy.data(), static_cast<uint16_t>(library_id));
    return copy;
}

// A line of the CAPI texts on stderr.
void Name(const std::string& what) {
    std::cerr << "capi: " << what << '\n';
}

}  // namespace

Adapter& Adapter::Instance() {
    // Never destroyed: a receive thread may still be inside while the process ends.
    static Adapter* adapter = new Adapter;
    return *adapter;
}

bool Adapter::Bound() {
    if (!tried_) {
        tried_ = true;
        entry_ = LoadEntryPoints();
        silence_ = SilenceLimitsFromEnvironment();
    }
    return entry_.has_value();
}

uint32_t Adapter::Installed() {
    std::lock_guard lock(mutex_);
    return Bound() && !LineLost() ? entry_->isinstalled() : kNotInstalled;
}

uint32_t Adapter::NextApplId() {
    // A released number comes back only after all others, and never while a thread still
    // counts as waiting under it.
    for (uint32_t tries = 0; tries < 0xFFFF; ++tries) {
        const uint32_t id = next_id_;
        next_id_ = next_id_ == 0xFFFF ? 1 : next_id_ + 1;
        const auto found = registrations_.find(id);
        if (found == registrations_.end() || (!found->second.live && found->second.waiting == 0)) {
            return id;
        }
    }
    return 0;
}

Adapter::Registration* Adapter::Find(uint32_t appl_id) {
    const auto found = registrations_.find(appl_id);
    return found != registrations_.end() && found->second.live ? &found->second : nullptr;
}

void Adapter::Watch(unsigned library_id) {
    if (entry_->fileno != nullptr) {
        WatchSilence(entry_->fileno(library_id), silence_);
    }
}

uint32_t Adapter::Register(uint32_t max_logical_connections, uint32_t max_b_data_blocks,
                           uint32_t max_b_data_length, uint32_t* appl_id) {
    std::unique_lock lock(mutex_);
    if (!Bound()) {
        return kNotInstalled;
    }
    if (appl_id == nullptr) {
        // A registration nobody could name again would never be released.
        return kOsResource;
    }
    if (registering_) {
        // The library must not register twice at once.
        return kBusy;
    }
    // Registering waits on the far end: without the lock, so that nothing else waits for it.
    registering_ = true;
    lock.unlock();
    unsigned id = 0;
    uint32_t result = 0;
    {
        SigpipeGuard guard;
        result = entry_->reg(max_logical_connections, max_b_data_blocks, max_b_data_length, &id);
    }
    lock.lock();
    registering_ = false;
    if (result != 0) {
        return result;
    }
    const uint32_t own = NextApplId();
    if (own == 0) {
        SigpipeGuard guard;
        entry_->release(id);
        return kOsResource;
    }
    Watch(id);
    *appl_id = own;
    Registration& r = registrations_[own];
    r = Registration{};
    r.live = true;
    r.library_id = id;
    r.limits[0] = max_logical_connections;
    r.limits[1] = max_b_data_blocks;
    r.limits[2] = max_b_data_length;
    return 0;
}

uint32_t Adapter::Release(uint32_t appl_id) {
    std::unique_lock lock(mutex_);
    if (!Bound()) {
        return kNotInstalled;
    }
    Registration* found = Find(appl_id);
    if (found == nullptr) {
        return kIllegalApplication;
    }
    Registration& r = *found;
    r.releasing = true;
    wake_.notify_all();
    // Each waiter comes out within one slice and sees the mark before it waits again.
    waiter_left_.wait(lock, [&r] { return r.waiting == 0; });
    const unsigned library_id = r.library_id;
    const bool lost = r.lost;
    r.live = false;
    r.lost = false;
    r.library_id = 0;
    r.listen.clear();
    r.calls.clear();
    r.made_up.clear();
    if (lost) {
        return 0;  // the library's registration ended with the line
    }
    SigpipeGuard guard;
    return entry_->release(library_id);
}

uint32_t Adapter::PutMessage(uint32_t appl_id, void* message) {
    std::lock_guard lock(mutex_);
    if (!Bound()) {
        return kNotInstalled;
    }
    if (message == nullptr) {
        return kIllegalCommandOrLength;
    }
    const auto* bytes = static_cast<const unsigned char*>(message);
    Registration* r = Find(appl_id);
    if (r == nullptr) {
        return kIllegalApplication;
    }
    if (r->lost) {
        // Answers to what the adapter made up go nowhere; a request finds no line.
        return Subcommand(bytes) == kResp ? 0 : kNotInstalled;
    }
    const size_t length = MessageLength(bytes);
    size_t carried = length;
    if (Command(bytes) == kDataB3 && Subcommand(bytes) == kReq) {
        carried += DataLength(bytes).value_or(0);
    }
    if (length < kMessageHeader || carried > kLargestPut) {
        return kIllegalCommandOrLength;
    }
    Follow(*r, bytes, true);
    std::vector<unsigned char> own = ForDriver(bytes, length, r->library_id);
    SigpipeGuard guard;
    return entry_->put_message(r->library_id, own.data());
}

Framing Adapter::CurrentFraming() const {
    if (entry_->fileno == nullptr || entry_->get_driver == nullptr) {
        return Framing::None;
    }
    return FramingOf(entry_->get_driver());
}

size_t Adapter::Largest(const Registration& r) {
    const size_t buffer =
        std::max(kDriverReceiveBuffer, kDriverReceiveHeadroom + static_cast<size_t>(r.limits[2]));
    return std::min(buffer, kDriverFrameBuffer);
}

WaitingFrame::Kind Adapter::Waiting(Registration& r) {
    const Framing framing = CurrentFraming();
    if (framing == Framing::None) {
        return WaitingFrame::Whole;  // a local card hands whole messages
    }
    const int fd = entry_->fileno(r.library_id);
    const WaitingFrame frame = PeekFrame(fd, framing, Largest(r));
    if (frame.kind != WaitingFrame::Partial) {
        r.partial_since.reset();
    }
    if (frame.kind != WaitingFrame::Bad) {
        return frame.kind;
    }
    Name("the remote CAPI sent " + frame.why + "; dropped");
    TakeFrame(fd, frame.size);
    return WaitingFrame::Nothing;
}

bool Adapter::StalledTooLong(Registration& r) {
    const auto now = std::chrono::steady_clock::now();
    if (!r.partial_since) {
        r.partial_since = now;
        return false;
    }
    if (now - *r.partial_since < silence_.Total()) {
        return false;
    }
    Name("the remote CAPI left a frame unfinished for " + std::to_string(silence_.Total().count()) +
         " s; the line counts as lost");
    return true;
}

uint32_t Adapter::GetMessage(uint32_t appl_id, void** message) {
    std::lock_guard lock(mutex_);
    if (!Bound()) {
        return kNotInstalled;
    }
    if (message == nullptr) {
        return kIllegalCommandOrLength;
    }
    Registration* found = Find(appl_id);
    if (found == nullptr) {
        return kIllegalApplication;
    }
    Registration& r = *found;
    if (r.made_up.empty() && !r.lost) {
        // Asked only for a whole frame, the driver's fetch finds every byte it reads waiting.
        const WaitingFrame::Kind waiting = Waiting(r);
        if (waiting == WaitingFrame::Partial || waiting == WaitingFrame::Nothing) {
            return kQueueEmpty;
        }
        uint32_t result = kQueueEmpty;
        if (waiting == WaitingFrame::Whole) {
            unsigned char* fetched = nullptr;
            result = entry_->get_message(r.library_id, &fetched);
            if (result == 0) {
                const size_t length = MessageLength(fetched);
                if (length < kMessageHeader || length > Largest(r)) {
                    Name("the CAPI driver handed a message of " + std::to_string(length) +
                         " bytes; dropped");
                    return kQueueEmpty;
                }
                SetApplId(fetched, static_cast<uint16_t>(appl_id));
                Follow(r, fetched, false);
                *message = fetched;
                return 0;
            }
        }
        if (waiting != WaitingFrame::Ended && (result != kQueueEmpty || !SocketEnded(r))) {
            return result;
        }
        MarkLost(appl_id, r);
    }
    if (r.made_up.empty()) {
        return kQueueEmpty;
    }
    r.handed_out = std::move(r.made_up.front());
    r.made_up.pop_front();
    *message = r.handed_out.data();
    return 0;
}

uint32_t Adapter::WaitForSignal(uint32_t appl_id) {
    std::unique_lock lock(mutex_);
    if (!Bound()) {
        return kNotInstalled;
    }
    WaitForMessageFn* wait = entry_->waitformessage;
    for (;;) {
        Registration* found = Find(appl_id);
        if (found == nullptr || found->releasing) {
            return kIllegalApplication;
        }
        Registration& r = *found;
        if (!r.made_up.empty()) {
            return 0;
        }
        if (r.lost) {
            if (std::chrono::steady_clock::now() >= r.next_try) {
                TryReturn(appl_id, lock);
            } else {
                wake_.wait_for(lock, std::chrono::microseconds(kWaitSliceMicroseconds));
            }
            continue;
        }
        const unsigned library_id = r.library_id;
        ++r.waiting;
        lock.unlock();
        // A fresh time-out each time: select may leave the remainder in it.
        timeval timeout{0, kWaitSliceMicroseconds};
        const uint32_t result = wait(library_id, &timeout);
        lock.lock();
        Registration& after = registrations_[appl_id];
        if (--after.waiting == 0) {
            waiter_left_.notify_all();
        }
        if (!after.live || after.releasing) {
            return kIllegalApplication;
        }
        if (result == 0 && SocketEnded(after)) {
            MarkLost(appl_id, after);
            continue;
        }
        if (result != 0) {
            if (result != kQueueEmpty) {
                return result;
            }
            continue;
        }
        switch (Waiting(after)) {
            case WaitingFrame::Whole:
                return 0;
            case WaitingFrame::Partial:
                // The socket reads as ready until the rest comes: look again a little later,
                // and let the caller look up meanwhile; the far end may have swallowed the
                // answer the caller's wake-up was waiting for.
                if (StalledTooLong(after)) {
                    MarkLost(appl_id, after);
                    continue;
                }
                wake_.wait_for(lock, kPartialPause);
                return kQueueEmpty;
            case WaitingFrame::Ended:
                MarkLost(appl_id, after);
                continue;
            case WaitingFrame::Nothing:
            case WaitingFrame::Bad:
                continue;
        }
    }
}

void Adapter::Follow(Registration& r, const unsigned char* message, bool put) {
    const uint8_t command = Command(message);
    const uint8_t subcommand = Subcommand(message);
    if (put && command == kListen && subcommand == kReq) {
        r.listen.assign(message, message + MessageLength(message));
    } else if (!put && command == kConnect && subcommand == kInd) {
        r.calls.insert(Address(message));
    } else if (!put && command == kDisconnect && subcommand == kInd) {
        r.calls.erase(Address(message));
    }
}

bool Adapter::LineLost() const {
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [](const auto& entry) { return entry.second.live && entry.second.lost; });
}

bool Adapter::SocketEnded(const Registration& r) {
    return entry_->fileno != nullptr && r.library_id != 0 &&
           capi20::SocketEnded(entry_->fileno(r.library_id));
}

void Adapter::MarkLost(uint32_t appl_id, Registration& r) {
    {
        // The registration's socket is dead: let the library close it and free its number.
        SigpipeGuard guard;
        entry_->release(r.library_id);
    }
    r.library_id = 0;
    r.lost = true;
    r.partial_since.reset();
    const auto id = static_cast<uint16_t>(appl_id);
    for (const uint32_t plci : r.calls) {
        r.made_up.push_back(DisconnectInd(id, plci, kLineLost));
    }
    r.calls.clear();
    if (!r.listen.empty()) {
        const unsigned char* listen = r.listen.data();
        r.made_up.push_back(ListenConf(id, MessageNumber(listen), Address(listen), kLineLost));
    }
    r.next_try = std::chrono::steady_clock::now() + kReturnInterval;
}

void Adapter::TryReturn(uint32_t appl_id, std::unique_lock<std::mutex>& lock) {
    Registration& before = registrations_[appl_id];
    before.next_try = std::chrono::steady_clock::now() + kReturnInterval;
    if (entry_->get_host == nullptr || entry_->get_port == nullptr || registering_) {
        return;
    }
    const char* host_text = entry_->get_host();
    const std::string host = host_text != nullptr ? host_text : "";
    // The library keeps the port in a short: above 32767 it reads negative, -1 being none.
    const int kept = entry_->get_port();
    if (kept == -1) {
        return;
    }
    const auto port = static_cast<uint16_t>(kept);
    const unsigned limits[3] = {before.limits[0], before.limits[1], before.limits[2]};
    // Probing and registering wait on the far end: neither holds the lock, so that a put, a
    // release or the end of the program never waits for them. Meanwhile the line counts as
    // lost, so nothing calls the library for this registration.
    registering_ = true;
    lock.unlock();
    unsigned id = 0;
    bool registered = false;
    if (Reachable(host, port, kReturnConnectLimit)) {
        SigpipeGuard guard;
        registered = entry_->reg(limits[0], limits[1], limits[2], &id) == 0;
    }
    lock.lock();
    registering_ = false;
    if (!registered) {
        return;
    }
    Watch(id);
    Registration* r = Find(appl_id);
    if (r == nullptr || r->releasing || !r->lost) {
        SigpipeGuard guard;
        entry_->release(id);
        return;
    }
    r->library_id = id;
    r->lost = false;
    if (!r->listen.empty()) {
        // Its confirmation tells the application that it is heard again.
        std::vector<unsigned char> listen = ForDriver(r->listen.data(), r->listen.size(), id);
        SigpipeGuard guard;
        if (entry_->put_message(id, listen.data()) != 0) {
            MarkLost(appl_id, *r);
            r->made_up.clear();
        }
    }
}

uint32_t Adapter::GetText(GetTextFn* EntryPoints::*fn, char* buffer, size_t size) {
    std::lock_guard lock(mutex_);
    if (buffer != nullptr) {
        buffer[0] = '\0';
    }
    if (!Bound() || LineLost()) {
        return kNotInstalled;
    }
    // The library fills its fixed size without a terminator when the text is that long.
    unsigned char own[kManufacturerSize] = {};
    if ((*entry_.*fn)(kDriver, own) == nullptr) {
        return kNotInstalled;
    }
    if (buffer != nullptr) {
        const auto* text = reinterpret_cast<const char*>(own);
        const size_t n = std::min(strnlen(text, size), size - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return 0;
}

uint32_t Adapter::GetManufacturer(char* buffer) {
    return GetText(&EntryPoints::get_manufacturer, buffer, kManufacturerSize);
}

uint32_t Adapter::GetSerialNumber(char* buffer) {
    return GetText(&EntryPoints::get_serial_number, buffer, kSerialNumberSize);
}

uint32_t Adapter::GetVersion(uint32_t* capi_major, uint32_t* capi_minor,
                             uint32_t* manufacturer_major, uint32_t* manufacturer_minor) {
    uint32_t* out[4] = {capi_major, capi_minor, manufacturer_major, manufacturer_minor};
    uint32_t values[4] = {};
    uint32_t result = kNotInstalled;
    {
        std::lock_guard lock(mutex_);
        alignas(uint32_t) unsigned char own[kVersionSize] = {};
        if (Bound() && !LineLost() && entry_->get_version(kDriver, own) != nullptr) {
            std::memcpy(values, own, sizeof values);
            result = 0;
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (out[i] != nullptr) {
            *out[i] = values[i];
        }
    }
    return result;
}

uint32_t Adapter::GetProfile(void* buffer, uint32_t controller) {
    std::lock_guard lock(mutex_);
    if (!Bound() || LineLost()) {
        return kNotInstalled;
    }
    if (buffer == nullptr) {
        return kIllegalCommandOrLength;
    }
    return entry_->get_profile(controller, static_cast<unsigned char*>(buffer));
}

}  // namespace capi20
