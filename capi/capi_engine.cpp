/*
 * Registers an application with the library and turns its messages into connection state changes,
 * protocol responses and events. With a receive thread, the inbox announces each fetched message
 * by posting the notifier, whose callback runs HandleWaiting on the owner's side; in manual mode,
 * FetchWaiting or HandOver fill the inbox instead. HandleWaiting takes one message at a time and
 * dispatches it to the confirmation or indication handler. These update connections_, put the
 * responses that follow, and raise OnMessage. lastError_ is shared by all of them, and each put
 * clears it first. After every event, a weak copy of alive_ shows whether the handler destroyed
 * the engine.
 */
#include "capi/capi_engine.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <vector>

#include "capi/capi_commands.h"
#include "capi/capi_dll.h"
#include "capi/capi_messages.h"
#include "capi/capi_notifier.h"
#include "capi/capi_outgoing.h"
#include "capi/capi_receive_thread.h"
#include "capi/capi_texts.h"

namespace capi {

namespace {

// How long Release waits for the receive thread to leave on its own after the wake-up message,
// before it releases the application to end the library's wait.
constexpr std::chrono::milliseconds kThreadEndWait{4000};
// After the release has ended the library's wait, the thread needs only moments to leave.
constexpr std::chrono::milliseconds kThreadEndAfterRelease{1000};
// Info values up to this are informative and count as success.
constexpr std::uint16_t kLastInformativeInfo = 0x00FF;

// Reads the command word for logging before decoding, with byte 4 as the high byte and byte 5 as
// the low byte: 0x02 and 0x81 there give 0x0281. Fewer than 6 bytes give 0, so a truncated message
// still gets a log line.
std::uint16_t CommandOf(std::span<const std::uint8_t> raw) {
    return raw.size() >= 6 ? static_cast<std::uint16_t>(raw[4] << 8 | raw[5]) : 0;
}

// Writes one stderr line naming the stage and the command in hex, then switches the stream back to
// decimal so later output on std::cerr is unaffected.
void LogFailure(const char* what, std::uint16_t command, const char* detail) {
    std::cerr << "capi: " << what << " of message 0x" << std::hex << command << std::dec
              << " failed: " << detail << '\n';
}

}  // namespace

// The notifier is built before registering because Register hands its Post to the inbox. A
// registration that fails on the shown paths is recorded in lastError_ for ErrorText, not thrown.
TCapi::TCapi(std::uint32_t maxLogicalConnection, std::uint32_t maxBDataBlocks,
             std::uint32_t maxBDataLen, TCapiReceive receive)
    : notifier_(std::make_unique<TCapiNotifier>([this] { HandleWaiting(); })),
      maxLogicalConnection_(maxLogicalConnection),
      maxBDataBlocks_(maxBDataBlocks),
      maxBDataLen_(maxBDataLen),
      receive_(receive) {
    Register();
}

// Destruction must not throw, so a failing Release is only logged. StopReceiving then still closes
// the inbox and clears its announce, in case Release stopped before resetting inbox_.
TCapi::~TCapi() {
    try {
        Release();
    } catch (const std::exception& e) {
        std::cerr << "capi: release on destruction failed: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "capi: release on destruction failed\n";
    }
    StopReceiving();
}

// Closing stops later fetches from being appended, and the empty announce stops the receive thread
// from posting to the notifier. Messages already waiting stay; Release discards them.
void TCapi::StopReceiving() {
    if (inbox_) {
        inbox_->Close();
        inbox_->SetAnnounce({});
    }
}

// Loads the library only while it is not yet loaded. Any status other than installed is stored as
// kCapiDllErrorBase plus that status, which ErrorText maps back. On success, the inbox is sized to
// the registered message buffer. In thread mode, every appended message posts the notifier and a
// receive thread starts fetching; in manual mode no thread starts.
void TCapi::Register() {
    if (registered_) {
        return;
    }
    lastError_ = 0;
    if (CapiDllStatus() == kCapiDllNotLoaded) {
        LoadCapiDll();
    }
    if (const int status = CapiDllStatus(); status != kCapiDllInstalled) {
        lastError_ = kCapiDllErrorBase + static_cast<std::uint32_t>(status);
        return;
    }
    std::uint32_t applId = 0;
    const std::uint32_t result =
        CAPI_REGISTER(CapiMessageBufferSize(maxLogicalConnection_), maxLogicalConnection_,
                      maxBDataBlocks_, maxBDataLen_, &applId);
    if (result != 0) {
        lastError_ = result;
        return;
    }
    applId_ = applId;
    registered_ = true;
    inbox_ = std::make_shared<TCapiInbox>(CapiMessageBufferSize(maxLogicalConnection_));
    if (receive_ == TCapiReceive::Thread) {
        TCapiNotifier* notifier = notifier_.get();
        inbox_->SetAnnounce([notifier] { notifier->Post(); });
        thread_ = std::make_unique<TCapiCallBack>(applId_, inbox_);
    }
}

// Shuts down in this order: stop receiving, wake the receive thread, wait for it, release once,
// drop unhandled messages. Then every connection still marked Sending gets OnB3TransferDone with
// false. A non-zero release result is kept in lastError_.
void TCapi::Release() {
    if (registered_) {
        const std::shared_ptr<TCapiInbox> inbox = inbox_;
        StopReceiving();
        // Put while still registered, so a thread blocked in the library's wait returns, finds the
        // inbox closed and leaves without fetching.
        PutMessage(WakeUpListenReq());
        // Stays empty unless the thread path below already released, so the release after it runs
        // exactly once.
        std::optional<std::uint32_t> released;
        if (thread_ && !thread_->WaitForEnd(kThreadEndWait)) {
            // Releasing ends the library's wait; only a thread that has ended is freed.
            released = CAPI_RELEASE(applId_);
            // A thread still running here is detached by TCapiCallBack's destructor on reset; it
            // holds only its copies of the inbox and end state.
            if (!thread_->WaitForEnd(kThreadEndAfterRelease)) {
                std::cerr << "capi: the receive thread of application " << applId_
                          << " did not end; it is left holding only its own state\n";
            }
        }
        thread_.reset();
        if (!released) {
            released = CAPI_RELEASE(applId_);
        }
        if (*released != 0) {
            lastError_ = *released;
        }
        // Messages fetched but never handled are lost here; only their count reaches stderr.
        if (const std::size_t dropped = inbox->Discard(); dropped > 0) {
            std::cerr << "capi: " << dropped << " message(s) of application " << applId_
                      << " dropped on release\n";
        }
        inbox_.reset();
        registered_ = false;
    }
    // A handler may destroy this object; the weak copy shows that afterwards, and the loop then
    // returns without touching members.
    const std::weak_ptr<int> alive = alive_;
    // Runs even when nothing was registered, so every connection still marked Sending is cleared,
    // and reported failed when OnB3TransferDone is set.
    for (std::size_t i = 0; i < connections_.Count(); ++i) {
        TConnection* c = connections_.Items(i);
        if (c->Sending) {
            c->Sending = false;
            if (OnB3TransferDone) {
                const auto event = OnB3TransferDone;
                event(*c, false);
                if (alive.expired()) {
                    return;
                }
            }
        }
    }
}

// Refuses and returns false without changing anything while a connection exists or the inbox
// waits, fetches or handles a message. Otherwise it releases, optionally unloads the library and
// registers again. It returns true only when the new registration left lastError_ at 0; exceptions
// are logged and give false.
bool TCapi::Reset(bool unloadLibrary) {
    if (connections_.Count() > 0) {
        return false;
    }
    // Closing here, under the hand-over's lock, means no message can be fetched between the
    // check and the release.
    if (inbox_ && !inbox_->CloseIfIdle()) {
        return false;
    }
    try {
        Release();
        if (unloadLibrary) {
            // Refused while a receive thread that never ended is still inside the library.
            UnloadCapiDll();
        }
        Register();
        return lastError_ == 0;
    } catch (const std::exception& e) {
        std::cerr << "capi: reset failed: " << e.what() << '\n';
        return false;
    } catch (...) {
        std::cerr << "capi: reset failed\n";
        return false;
    }
}

// Clearing lastError_ first makes the error seen afterwards belong to this put. A null message
// returns false with lastError_ at 0. The registration's id is stamped into the header, cast to 16
// bits, before encoding.
bool TCapi::PutMessage(std::unique_ptr<TCapiMessage> message) {
    lastError_ = 0;
    if (!message) {
        return false;
    }
    message->Header.ApplID = static_cast<std::uint16_t>(applId_);
    const std::span<const std::uint8_t> bytes = message->Encode();
    // The library only reads the bytes; its C signature lacks the const.
    const std::uint32_t result = CAPI_PUT_MESSAGE(applId_, const_cast<std::uint8_t*>(bytes.data()));
    if (result != 0) {
        lastError_ = result;
    }
    return result == 0;
}

// response must not be null, since it is written to before PutMessage checks for null.
bool TCapi::Reply(const TCapiMessage& indication, std::unique_ptr<TCapiMessage> response) {
    // A response carries the number of the indication it answers.
    response->Header.MessageNumber = indication.Header.MessageNumber;
    return PutMessage(std::move(response));
}

// A second disconnect request for the same connection is not put again; the call succeeds with
// lastError_ cleared, as a successful put would leave it. The id is recorded only after a
// successful put, so a failed one can be retried.
bool TCapi::PutDisconnectReq(TConnection& connection) {
    if (disconnectPut_.contains(connection.Id())) {
        lastError_ = 0;
        return true;
    }
    const ConnectionId id = connection.Id();
    if (!PutMessage(std::make_unique<TDisconnectReq>(connection.PLCI()))) {
        return false;
    }
    disconnectPut_.insert(id);
    return true;
}

// Removes the disconnect-put mark together with the connection, so no mark outlives it.
void TCapi::Forget(ConnectionId& connection) {
    disconnectPut_.erase(connection);
    connections_.Remove(connection);
}

// An unknown id returns false. Otherwise the step depends on the state, and the result is true
// when the put succeeded or no put was needed.
bool TCapi::Disconnect(ConnectionId& connection) {
    lastError_ = 0;
    if (!connections_.IsValid(connection)) {
        return false;
    }
    TConnection* c = connections_.Find(connection);
    switch (c->State) {
        // An active B3 link is taken down first; the B3 disconnect indication later puts the
        // disconnect request because DisconnectInitiator is 1.
        case ConnectionState::B3Active:
            c->DisconnectInitiator = 1;
            PutMessage(std::make_unique<TDisconnectB3Req>(c->NCCI));
            break;
        case ConnectionState::DConnecting:
        case ConnectionState::Connected:
        case ConnectionState::B3Connecting:
        case ConnectionState::B3Disconnecting:
        case ConnectionState::B3Disconnected:
            c->DisconnectInitiator = 1;
            PutDisconnectReq(*c);
            break;
        // Nothing to take down, so lastError_ stays 0 and the call returns true.
        case ConnectionState::Idle:
            break;
    }
    return lastError_ == 0;
}

// Values at or above kCapiDllErrorBase were stored by Register from a library status, so the base
// is subtracted back. Lower values are info codes from puts, releases, confirmations or a
// disconnect reason.
std::string TCapi::ErrorText() const {
    if (lastError_ == 0) {
        return "";
    }
    if (lastError_ >= kCapiDllErrorBase) {
        return CapiDllStatusText(static_cast<int>(lastError_ - kCapiDllErrorBase));
    }
    return CapiInfoText(lastError_);
}

// True while a message waits or is being handled; Reset uses the stricter CloseIfIdle, which also
// counts a fetch under way.
bool TCapi::Busy() const {
    return inbox_ && inbox_->Busy();
}

// Manual mode only: fetches until the library has nothing more, counting only appended messages;
// dropped ones are skipped and the loop goes on. Fetch also gives Nothing once the inbox is
// closed. The messages are only queued here, not handled.
std::size_t TCapi::FetchWaiting() {
    if (receive_ != TCapiReceive::Manual || !inbox_) {
        return 0;
    }
    std::size_t n = 0;
    for (;;) {
        const TFetch fetched = inbox_->Fetch(applId_, &CAPI_GET_MESSAGE);
        if (fetched == TFetch::Nothing) {
            return n;
        }
        n += fetched == TFetch::Appended ? 1 : 0;
    }
}

// Manual mode only: queues bytes obtained elsewhere as if fetched. They are dropped silently in
// thread mode, without a registration, or after the inbox has closed.
void TCapi::HandOver(std::vector<std::uint8_t> raw) {
    if (receive_ == TCapiReceive::Manual && inbox_) {
        inbox_->Append(std::move(raw));
    }
}

// Handles messages strictly one at a time in arrival order, because BeginHandling gives nothing
// while handling_ is set. The all-disconnected event is raised here, after the message's
// EndHandling, not inside HandleIndication. If a handler destroyed the engine, it returns at once
// without touching members.
void TCapi::HandleWaiting() {
    // A nested event loop inside a handler lands here again; the outer loop goes on with the
    // waiting messages once that handler has returned.
    if (handlingWaiting_) {
        return;
    }
    const std::weak_ptr<int> alive = alive_;
    handlingWaiting_ = true;
    for (;;) {
        // Re-read each turn because a handler's Release may reset inbox_. The local shared_ptr
        // keeps the inbox this message came from alive for its EndHandling.
        const std::shared_ptr<TCapiInbox> inbox = inbox_;
        std::optional<std::vector<std::uint8_t>> raw;
        if (inbox) {
            raw = inbox->BeginHandling();
        }
        if (!raw) {
            break;
        }
        HandleMessage(*raw);
        if (alive.expired()) {
            return;
        }
        inbox->EndHandling();
        // Set by a disconnect indication that forgot the last connection. It is raised once here,
        // with no message in the middle of handling, and exceptions from the handler are only
        // logged.
        if (postAllDisconnected_) {
            postAllDisconnected_ = false;
            if (OnAllDisconnected) {
                const auto event = OnAllDisconnected;
                try {
                    event(*this);
                } catch (const std::exception& e) {
                    std::cerr << "capi: all-disconnected handler failed: " << e.what() << '\n';
                } catch (...) {
                    std::cerr << "capi: all-disconnected handler failed\n";
                }
                if (alive.expired()) {
                    return;
                }
            }
        }
    }
    handlingWaiting_ = false;
}

// The command is read before decoding so that a decode failure can still be logged with it.
// Subcommands other than confirmation and indication are ignored, and no exception leaves this
// method.
void TCapi::HandleMessage(std::span<const std::uint8_t> raw) {
    const std::uint16_t command = CommandOf(raw);
    try {
        const std::unique_ptr<TCapiMessage> message = CreateCapiMessage(raw);
        switch (message->Header.Subcommand) {
            case kConf:
                HandleConfirmation(*message);
                break;
            case kInd:
                HandleIndication(*message);
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        LogFailure("handling", command, e.what());
    } catch (...) {
        LogFailure("handling", command, "unknown exception");
    }
}

// Returns false only when the handler destroyed the engine; callers then return at once. Without a
// handler it returns true and handled keeps its value; callers start it at true, so the default
// responses and follow-up requests go out.
bool TCapi::RaiseOnMessage(TConnection* connection, TCapiMessage& message, bool& handled) {
    if (!OnMessage) {
        return true;
    }
    const std::weak_ptr<int> alive = alive_;
    const auto event = OnMessage;  // the handler may replace it
    event(connection, message, handled);
    return !alive.expired();
}

// Each case finds its connection, updates its state, puts the response that does not depend on the
// handler, and raises OnMessage. Steps that depend on the handler run only when handled stays true
// and the connection is found again by id, since the handler may have removed it.
void TCapi::HandleIndication(TCapiMessage& message) {
    lastError_ = 0;
    bool handled = true;
    switch (message.Header.GetCommand()) {
        // A connection created here gets Direction 2; only Direction 1 connections put the B3
        // connect request themselves after connect-active. No response is put here.
        case kConnectInd: {
            auto* ind = dynamic_cast<TConnectInd*>(&message);
            if (ind == nullptr) {
                return;
            }
            TConnection* c = connections_.Add();
            c->Direction = 2;
            c->DisconnectInitiator = 0;
            c->State = ConnectionState::DConnecting;
            c->SetPLCI(ind->PLCI);
            RaiseOnMessage(c, message, handled);
            return;
        }
        // The response goes out before the handler runs. After it, a Direction 1 connection puts
        // the B3 connect request unless the handler cleared handled or removed the connection.
        case kConnectActiveInd: {
            auto* ind = dynamic_cast<TConnectActiveInd*>(&message);
            TConnection* c = ind != nullptr ? connections_.FindByPLCI(ind->PLCI) : nullptr;
            if (c == nullptr) {
                return;
            }
            const ConnectionId id = c->Id();
            c->State = ConnectionState::Connected;
            Reply(message, std::make_unique<TConnectActiveResp>(ind->PLCI));
            if (!RaiseOnMessage(c, message, handled)) {
                return;
            }
            c = connections_.Find(id);
            if (handled && c != nullptr && c->Direction == 1) {
                PutMessage(std::make_unique<TConnectB3Req>(c->PLCI()));
            }
            return;
        }
        // An unknown PLCI is still answered with a disconnect response. A known one is set Idle
        // and answered, and its handler sees the reason. A transfer still Sending is then reported
        // failed, and the connection is forgotten.
        case kDisconnectInd: {
            auto* ind = dynamic_cast<TDisconnectInd*>(&message);
            if (ind == nullptr) {
                return;
            }
            TConnection* c = connections_.FindByPLCI(ind->PLCI);
            if (c == nullptr) {
                Reply(message, std::make_unique<TDisconnectResp>(ind->PLCI));
                return;
            }
            ConnectionId id = c->Id();
            c->State = ConnectionState::Idle;
            // The reply's put clears LastError; the handler is to see the reason, unless the
            // reply itself failed.
            if (Reply(message, std::make_unique<TDisconnectResp>(ind->PLCI))) {
                lastError_ = ind->Reason;
            }
            if (!RaiseOnMessage(c, message, handled)) {
                return;
            }
            c = connections_.Find(id);
            if (c == nullptr) {
                return;
            }
            if (c->Sending) {
                c->Sending = false;
                if (OnB3TransferDone) {
                    const std::weak_ptr<int> alive = alive_;
                    const auto event = OnB3TransferDone;
                    event(*c, false);
                    if (alive.expired()) {
                        return;
                    }
                }
            }
            Forget(id);
            // Only flagged here; HandleWaiting raises the event after EndHandling.
            if (OnAllDisconnected && connections_.Count() == 0) {
                postAllDisconnected_ = true;
            }
            return;
        }
        // Answered before the handler runs; the handler gets a null connection when the PLCI is
        // unknown.
        case kInfoInd: {
            auto* ind = dynamic_cast<TInfoInd*>(&message);
            if (ind == nullptr) {
                return;
            }
            TConnection* c = connections_.FindByPLCI(ind->PLCI);
            Reply(message, std::make_unique<TInfoResp>(ind->PLCI));
            RaiseOnMessage(c, message, handled);
            return;
        }
        // Not tied to a connection: the response echoes the indication's address and selector, and
        // the handler gets null.
        case kFacilityInd: {
            auto* ind = dynamic_cast<TFacilityInd*>(&message);
            if (ind == nullptr) {
                return;
            }
            Reply(message, std::make_unique<TFacilityResp>(ind->Address, ind->FacilitySelector));
            RaiseOnMessage(nullptr, message, handled);
            return;
        }
        // The NCCI's low 16 bits give the PLCI it belongs to, so NCCI 0x00010101 finds the
        // connection of PLCI 0x0101. The response is put only when handled stays true and the
        // connection still exists.
        case kConnectB3Ind: {
            auto* ind = dynamic_cast<TConnectB3Ind*>(&message);
            TConnection* c = ind != nullptr ? connections_.FindByPLCI(ind->NCCI & 0xFFFF) : nullptr;
            if (c == nullptr) {
                return;
            }
            const ConnectionId id = c->Id();
            c->State = ConnectionState::B3Connecting;
            c->NCCI = ind->NCCI;
            if (!RaiseOnMessage(c, message, handled)) {
                return;
            }
            if (handled && connections_.Find(id) != nullptr) {
                Reply(message, std::make_unique<TConnectB3Resp>(ind->NCCI, 0));
            }
            return;
        }
        // The response goes out whatever the handler does; the state becomes B3Active first so the
        // handler already sees it.
        case kConnectB3ActiveInd: {
            auto* ind = dynamic_cast<TConnectB3ActiveInd*>(&message);
            TConnection* c = ind != nullptr ? connections_.FindByNCCI(ind->NCCI) : nullptr;
            if (c == nullptr) {
                return;
            }
            c->State = ConnectionState::B3Active;
            Reply(message, std::make_unique<TConnectB3ActiveResp>(ind->NCCI));
            RaiseOnMessage(c, message, handled);
            return;
        }
        // A B3 disconnect not started by Disconnect sets DisconnectInitiator to 2. One started
        // there keeps 1, and after the handler the disconnect request follows, finishing what
        // Disconnect began with the B3 request.
        case kDisconnectB3Ind: {
            auto* ind = dynamic_cast<TDisconnectB3Ind*>(&message);
            TConnection* c = ind != nullptr ? connections_.FindByNCCI(ind->NCCI) : nullptr;
            if (c == nullptr) {
                return;
            }
            const ConnectionId id = c->Id();
            c->State = ConnectionState::B3Disconnected;
            if (c->DisconnectInitiator == 0) {
                c->DisconnectInitiator = 2;
            }
            Reply(message, std::make_unique<TDisconnectB3Resp>(ind->NCCI));
            if (!RaiseOnMessage(c, message, handled)) {
                return;
            }
            c = connections_.Find(id);
            if (handled && c != nullptr && c->DisconnectInitiator == 1) {
                PutDisconnectReq(*c);
            }
            return;
        }
        // The data response carries the block's data handle and is put only after the handler has
        // run with handled left true.
        case kDataB3Ind: {
            auto* ind = dynamic_cast<TDataB3Ind*>(&message);
            TConnection* c = ind != nullptr ? connections_.FindByNCCI(ind->NCCI) : nullptr;
            if (c == nullptr) {
                return;
            }
            const ConnectionId id = c->Id();
            if (!RaiseOnMessage(c, message, handled)) {
                return;
            }
            if (handled && connections_.Find(id) != nullptr) {
                Reply(message, std::make_unique<TDataB3Resp>(ind->NCCI, ind->DataHandle));
            }
            return;
        }
        // Answered first; the handler gets null when the NCCI is unknown.
        case kResetB3Ind: {
            auto* ind = dynamic_cast<TResetB3Ind*>(&message);
            if (ind == nullptr) {
                return;
            }
            TConnection* c = connections_.FindByNCCI(ind->NCCI);
            Reply(message, std::make_unique<TResetB3Resp>(ind->NCCI));
            RaiseOnMessage(c, message, handled);
            return;
        }
        // Same handling as the reset indication: answer first, then the handler, with null for an
        // unknown NCCI.
        case kConnectB3T90ActiveInd: {
            auto* ind = dynamic_cast<TConnectB3T90ActiveInd*>(&message);
            if (ind == nullptr) {
                return;
            }
            TConnection* c = connections_.FindByNCCI(ind->NCCI);
            Reply(message, std::make_unique<TConnectB3T90ActiveResp>(ind->NCCI));
            RaiseOnMessage(c, message, handled);
            return;
        }
        default:
            return;
    }
}

// Info values above kLastInformativeInfo count as failure and are stored in lastError_ before the
// handler runs. For example, 0x0001 leaves it at 0, while 0x2001 sets it.
void TCapi::HandleConfirmation(TCapiMessage& message) {
    lastError_ = 0;
    bool handled = true;
    auto* conf = dynamic_cast<TCapiConfirmation*>(&message);
    if (conf == nullptr) {
        return;
    }
    const bool failed = conf->Info > kLastInformativeInfo;
    if (failed) {
        lastError_ = conf->Info;
    }
    switch (message.Header.GetCommand()) {
        case kAlertConf:
        case kDisconnectConf:
        case kInfoConf:
        case kSelectBProtocolConf:
            // The confirmation's address is looked up as a PLCI; the handler gets null when it is
            // unknown.
            RaiseOnMessage(connections_.FindByPLCI(conf->Address), message, handled);
            return;
        case kListenConf:
        case kFacilityConf:
            RaiseOnMessage(nullptr, message, handled);
            return;
        // Matched by message number because the PLCI is learned only from this confirmation's
        // address. On failure the connection is set Idle and forgotten after the handler; on
        // success it records the PLCI.
        case kConnectConf: {
            TConnection* c = connections_.FindByNumber(message.Header.MessageNumber);
            if (c == nullptr) {
                return;
            }
            ConnectionId id = c->Id();
            if (failed) {
                c->State = ConnectionState::Idle;
            } else {
                c->State = ConnectionState::DConnecting;
                c->SetPLCI(conf->Address);
            }
            if (!RaiseOnMessage(c, message, handled)) {
                return;
            }
            if (failed) {
                Forget(id);
            }
            return;
        }
        // Found through the address's low 16 bits, as in the B3 connect indication. On failure the
        // connection is taken down with a disconnect request; on success the address becomes its
        // NCCI.
        case kConnectB3Conf: {
            TConnection* c = connections_.FindByPLCI(conf->Address & 0xFFFF);
            if (c == nullptr) {
                return;
            }
            if (failed) {
                // The put clears LastError; the handler is to see the confirmation's error.
                if (PutDisconnectReq(*c)) {
                    lastError_ = conf->Info;
                }
            } else {
                c->State = ConnectionState::B3Connecting;
                c->NCCI = conf->Address;
            }
            RaiseOnMessage(c, message, handled);
            return;
        }
        // Only records that the B3 disconnect is under way; the B3 disconnect indication completes
        // it.
        case kDisconnectB3Conf: {
            TConnection* c = connections_.FindByNCCI(conf->Address);
            if (c == nullptr) {
                return;
            }
            c->State = ConnectionState::B3Disconnecting;
            RaiseOnMessage(c, message, handled);
            return;
        }
        // When handled stays true, the confirmed block is released from the queue by its data
        // handle. A transfer still marked Sending then calls SendB3Data again to put further
        // blocks.
        case kDataB3Conf: {
            auto* data = dynamic_cast<TDataB3Conf*>(&message);
            TConnection* c = data != nullptr ? connections_.FindByNCCI(conf->Address) : nullptr;
            if (c == nullptr) {
                return;
            }
            ConnectionId id = c->Id();
            if (!RaiseOnMessage(c, message, handled)) {
                return;
            }
            c = connections_.Find(id);
            if (c == nullptr) {
                return;
            }
            if (handled) {
                c->DataQueue.Release(data->DataHandle);
            }
            if (c->Sending) {
                SendB3Data(id);
            }
            return;
        }
        case kResetB3Conf:
            RaiseOnMessage(connections_.FindByNCCI(conf->Address), message, handled);
            return;
        default:
            return;
    }
}

// Marks the transfer running and fills the window. When every queued block is already sent,
// OnB3DataNeeded may add more or set finished; without a handler the transfer finishes. Example:
// maxBDataBlocks_ 7, SentCount 3, Count 10 gives window 4 and expected min(4, 7) = 4. Fewer puts
// mean a put failed. On finish or failure, Sending is cleared and OnB3TransferDone gets the
// outcome. Returns true for every valid id.
bool TCapi::SendB3Data(ConnectionId& connection) {
    if (!connections_.IsValid(connection)) {
        return false;
    }
    const ConnectionId id = connection;
    TConnection* c = connections_.Find(id);
    c->Sending = true;
    bool finished = false;
    bool success = true;
    const std::weak_ptr<int> alive = alive_;
    if (c->DataQueue.SentCount() == c->DataQueue.Count()) {
        if (OnB3DataNeeded) {
            const auto event = OnB3DataNeeded;
            event(*c, finished, success);
            if (alive.expired()) {
                return true;
            }
            c = connections_.Find(id);
            if (c == nullptr) {
                return true;
            }
        } else {
            finished = true;
        }
    }
    bool ok = true;
    if (!finished) {
        const std::size_t sent = c->DataQueue.SentCount();
        // Guards the unsigned subtraction: once SentCount reaches the limit, the window is 0,
        // expected is 0 and nothing is put.
        const std::size_t window = maxBDataBlocks_ > sent ? maxBDataBlocks_ - sent : 0;
        const std::size_t expected = std::min(window, c->DataQueue.Count() - sent);
        ConnectionId target = id;
        // A failed put clears the queue inside SendB3Blocks, so put falls short of expected and
        // the transfer ends with false.
        ok = SendB3Blocks(target, window) == expected;
        c = connections_.Find(id);
        if (c == nullptr) {
            return true;
        }
    }
    if (finished || !ok) {
        c->Sending = false;
        if (OnB3TransferDone) {
            const auto event = OnB3TransferDone;
            event(*c, success && ok);
        }
    }
    return true;
}

// Puts up to n unsent blocks in queue order, marking each Sent, and returns how many were put. A
// failed put clears the whole queue and stops; blocks put before it still count.
std::size_t TCapi::SendB3Blocks(ConnectionId& connection, std::size_t n) {
    if (!connections_.IsValid(connection)) {
        return 0;
    }
    TConnection* c = connections_.Find(connection);
    std::size_t put = 0;
    for (std::size_t i = 0; i < c->DataQueue.Count() && put < n; ++i) {
        TB3DataBlock& block = c->DataQueue.Items(i);
        if (block.Sent) {
            continue;
        }
        if (!PutMessage(std::make_unique<TDataB3Req>(c->NCCI, block.Data.data(), block.DataLength(),
                                                     block.DataHandle, block.Flags))) {
            c->DataQueue.Clear();
            break;
        }
        block.Sent = true;
        ++put;
    }
    return put;
}

}  // namespace capi
