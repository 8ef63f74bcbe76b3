/*
 * Runs a remote CAPI on one background thread that alone owns the listening socket and every
 * client connection. The test thread reaches them only through RunInThread, which wakes the
 * thread's poll with a byte on a pipe and waits until the queued work has run. Frames are cut from
 * each client's buffer. Control requests are answered as registration, release or profile. Every
 * other message is recorded under the mutex, requests among them are confirmed, and the condition
 * variable wakes any test waiting on messages or counts. ApplIDs are held as abstract Unix socket
 * names for the server's life.
 */
#include "platform/capi2032/capi20/tests/remote_capi_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "platform/capi2032/capi20/tests/frame_bytes.h"
#include "platform/capi2032/tests/capi_bytes.h"

namespace remote_capi {
namespace {

using capisim_test::MessageBuilder;

constexpr uint8_t kFrameType = 0x80;
constexpr size_t kFrameHeader = 3;
constexpr uint8_t kControl = 0x20;
constexpr uint8_t kReq = 0x80;
constexpr uint8_t kConf = 0x81;
// The control request's parameter length, at byte 10, tells which one it is.
constexpr size_t kControlKind = 10;
constexpr uint8_t kRegister = 0x09;
constexpr uint8_t kRelease = 0x03;
constexpr uint8_t kProfile = 0x05;
constexpr size_t kControlAnswer = 18;  // through the Info at bytes 16-17
constexpr size_t kProfileSize = 64;
// libcapi20 keeps each ApplID's socket in memory shared by every process of the machine.
constexpr unsigned kApplIds = 1023;

// Sends until every byte is out or a send fails, and a failure drops the rest. MSG_NOSIGNAL keeps
// a closed peer from raising SIGPIPE.
void SendAll(int fd, const Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

// An abstract socket name is free again the moment its holder ends, however it ends.
int ClaimApplId(uint16_t& id) {
    std::random_device seed;
    // A random start spreads concurrent servers over the range. Candidates run 1 to 1023 with
    // wrap-around, so start 1022 tries 1023, then 1, 2 and on.
    const unsigned start = seed() % kApplIds;
    for (unsigned i = 0; i < kApplIds; ++i) {
        const auto candidate = static_cast<uint16_t>((start + i) % kApplIds + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string name = "belverin-remote-capi-appl-" + std::to_string(candidate);
        // sun_path[0] stays zero from the value-initialised address, which makes the name
        // abstract. The length counts that zero byte and the name, with no terminator.
        std::memcpy(a.sun_path + 1, name.data(), name.size());
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        // A name another process already holds fails to bind, and its candidate is skipped. The
        // descriptor returned must stay open to keep the ApplID.
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), size) == 0) {
            id = candidate;
            return fd;
        }
        close(fd);
    }
    throw std::runtime_error("no free ApplID");
}

}  // namespace

uint16_t Word(const Bytes& m, size_t at) {
    // Little-endian, so bytes 0x1D 0x00 give 29. A field that runs past the end reads as 0.
    return at + 1 < m.size() ? static_cast<uint16_t>(m[at] | m[at + 1] << 8) : 0;
}

uint32_t Dword(const Bytes& m, size_t at) {
    return static_cast<uint32_t>(Word(m, at)) | static_cast<uint32_t>(Word(m, at + 2)) << 16;
}

uint16_t CommandWord(const Bytes& m) {
    // The command byte goes high here, unlike in the fields: bytes 4-5 of 0x05 0x80 give 0x0580.
    return m.size() >= 6 ? static_cast<uint16_t>(m[4] << 8 | m[5]) : 0;
}

Server::Server(std::string address, int netns) : address_(std::move(address)), netns_(netns) {
    appl_claim_ = ClaimApplId(appl_id_);
    // The pipe is non-blocking so that Run's drain loop ends once the pipe is empty. The thread
    // starts only after every field is set.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0 || !Listen()) {
        throw std::runtime_error("the remote CAPI cannot listen");
    }
    thread_ = std::thread(&Server::Run, this);
}

Server::~Server() {
    {
        // stop_ is set before the wake byte, so Run returns at its next wake-up without running
        // queued work.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    const char byte = 1;
    [[maybe_unused]] auto n = write(wake_[1], &byte, 1);
    // The thread is joined before CloseAll, because the thread alone touches clients_ and
    // listener_ while it runs.
    thread_.join();
    CloseAll();
    close(wake_[0]);
    close(wake_[1]);
    close(appl_claim_);
    if (second_claim_ >= 0) {
        close(second_claim_);
    }
}

uint16_t Server::SecondApplId() {
    if (second_claim_ < 0) {
        second_claim_ = ClaimApplId(second_id_);
    }
    return second_id_;
}

void Server::HandOut(std::vector<uint16_t> ids) {
    // RunInThread returns only after the work has run, so capturing ids by reference is enough to
    // move it into hand_out_.
    RunInThread([this, &ids] { hand_out_ = std::move(ids); });
}

void Server::SendRawTo(uint16_t appl_id, const Bytes& bytes) {
    // bytes is copied into the work. Every client whose registration got appl_id receives them.
    RunInThread([this, appl_id, bytes] {
        for (const Client& c : clients_) {
            if (c.application && c.appl_id == appl_id) {
                SendAll(c.fd, bytes);
            }
        }
    });
}

// A socket made in the network namespace `netns` (this thread's own when -1); it stays there.
int SocketIn(int netns) {
    if (netns < 0) {
        return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    // setns moves only the calling thread, so the thread's own namespace is opened first to return
    // to. A socket stays in the namespace it was created in.
    const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home < 0 || setns(netns, CLONE_NEWNET) != 0) {
        if (home >= 0) {
            close(home);
        }
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (setns(home, CLONE_NEWNET) != 0) {
        // Staying behind would leave this thread, and every socket it makes later, in the other
        // namespace.
        throw std::runtime_error("cannot return to the test's network namespace");
    }
    close(home);
    return fd;
}

bool Server::Listen() {
    listener_ = SocketIn(netns_);
    if (listener_ < 0) {
        return false;
    }
    // SO_REUSEADDR lets ComeBack bind the same port again while old connections still linger.
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (inet_pton(AF_INET, address_.c_str(), &a.sin_addr) != 1) {
        close(listener_);
        listener_ = -1;
        return false;
    }
    // port_ is 0 on the first call, so the kernel picks a free port. getsockname writes it back to
    // port_, and each later Listen asks for that same port.
    a.sin_port = htons(static_cast<uint16_t>(port_));
    socklen_t size = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), size) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        close(listener_);
        listener_ = -1;
        return false;
    }
    port_ = ntohs(a.sin_port);
    return true;
}

void Server::CloseAll() {
    // The listener closes too, so nothing connects until ComeBack calls Listen again.
    for (Client& c : clients_) {
        close(c.fd);
    }
    clients_.clear();
    if (listener_ >= 0) {
        close(listener_);
        listener_ = -1;
    }
}

void Server::Run() {
    for (;;) {
        // The wake pipe is always entry 0 and the listener entry 1 when it is open. One entry per
        // client follows in clients_ order, and first_client maps those entries back to clients.
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}};
        if (listener_ >= 0) {
            fds.push_back({listener_, POLLIN, 0});
        }
        const size_t first_client = fds.size();
        for (const Client& c : clients_) {
            fds.push_back({c.fd, POLLIN, 0});
        }
        poll(fds.data(), fds.size(), -1);
        if (fds[0].revents != 0) {
            char buffer[16];
            while (read(wake_[0], buffer, sizeof buffer) > 0) {
            }
            std::vector<std::function<void()>> work;
            {
                std::lock_guard lock(mutex_);
                if (stop_) {
                    return;
                }
                work.swap(work_);
            }
            for (auto& w : work) {
                w();
            }
            // Queued work may have closed the listener or clients, which leaves these poll entries
            // stale.
            continue;  // the sockets may have changed
        }
        if (first_client == 2 && fds[1].revents != 0) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // The new client goes at the end, so the indices of the clients polled this round
                // stay valid. It is first read on the next round.
                clients_.push_back({fd, {}, false});
            }
        }
        for (size_t i = first_client; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                // Read marks a closed client with fd -1 instead of erasing it, so indices don't
                // shift inside this loop.
                Read(clients_[i - first_client]);
            }
        }
        std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
    }
}

void Server::Read(Client& c) {
    uint8_t buffer[4096];
    const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        close(c.fd);
        c.fd = -1;
        return;
    }
    c.in.insert(c.in.end(), buffer, buffer + n);
    while (c.in.size() >= kFrameHeader) {
        // Only the length is read. With 0x80 0x1D 0x00 the message is 29 bytes, and the frame is
        // taken once all 32 bytes have come. A shorter tail waits in c.in for the next recv.
        const size_t length = c.in[1] | c.in[2] << 8;
        if (c.in.size() < kFrameHeader + length) {
            return;
        }
        const Bytes message(c.in.begin() + kFrameHeader, c.in.begin() + kFrameHeader + length);
        c.in.erase(c.in.begin(), c.in.begin() + kFrameHeader + length);
        Handle(c, message);
    }
}

void Server::Handle(Client& c, const Bytes& message) {
    // Shorter than a message header: no answer and not recorded.
    if (message.size() < 8) {
        return;
    }
    if (message[4] == kControl && message[5] == kReq) {
        Control(c, message);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Every non-control message is recorded for WaitForMessage and Count. Only requests of at
        // least 12 bytes are confirmed.
        messages_.push_back(message);
    }
    changed_.notify_all();
    if (message[5] == kReq && message.size() >= 12) {
        // Every request is confirmed with its address and Info 0.
        const auto word = static_cast<uint16_t>(message[4] << 8 | kConf);
        // The confirmation takes subcommand 0x81, the request's number at bytes 6-7 and its
        // address at bytes 8-11. So a LISTEN_REQ 0x0580 is answered with 0x0581.
        SendAll(c.fd, FritzboxFrame(MessageBuilder(appl_id_, word, Word(message, 6))
                                        .D(Dword(message, 8))
                                        .W(0)
                                        .Build()));
    }
}

void Server::Control(Client& c, const Bytes& message) {
    // A message too short to reach byte 10 counts as kind 0 and gets no answer.
    const uint8_t kind = message.size() > kControlKind ? message[kControlKind] : 0;
    if (kind == kRelease) {
        // No longer counted as an application, the client is skipped by SendRaw and SendRawTo, but
        // its socket stays open.
        c.application = false;
        {
            std::lock_guard lock(mutex_);
            ++releases_;
        }
        changed_.notify_all();
        return;
    }
    if (kind != kRegister && kind != kProfile) {
        return;
    }
    uint16_t id = appl_id_;
    // The front is removed only while more than one ID is left. With {A, B, A}, registrations get
    // A, then B, then A for every later one. Profile answers always carry the server's own ApplID.
    if (kind == kRegister && !hand_out_.empty()) {
        id = hand_out_.front();
        if (hand_out_.size() > 1) {
            hand_out_.erase(hand_out_.begin());
        }
    }
    MessageBuilder builder(id, kControl << 8 | kConf, Word(message, 6));
    // The builder already holds the 8-byte header, so ten zero bytes make an 18-byte answer.
    for (size_t at = 8; at < kControlAnswer; ++at) {
        builder.B(0);  // Info 0 at bytes 16-17
    }
    if (kind == kProfile) {
        builder.B(1);  // one controller
        for (size_t at = 1; at < kProfileSize; ++at) {
            builder.B(0);
        }
    }
    const Bytes answer = builder.Build();
    // The control answer's length is a single byte: 18 for a registration and 82 with the profile.
    Bytes reply = {kFrameType, static_cast<uint8_t>(answer.size())};
    reply.insert(reply.end(), answer.begin(), answer.end());
    SendAll(c.fd, reply);
    if (kind == kRegister) {
        // Only a registration marks the client as an application under its handed ApplID. SendRaw
        // and SendRawTo select clients by that mark.
        c.application = true;
        c.appl_id = id;
        {
            std::lock_guard lock(mutex_);
            ++registrations_;
        }
        changed_.notify_all();
    }
}

void Server::RunInThread(std::function<void()> work) {
    std::mutex done_mutex;
    std::condition_variable done_changed;
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        // The work captures these locals by reference. That holds because this function waits
        // below until done is set.
        work_.push_back([&] {
            work();
            std::lock_guard d(done_mutex);
            done = true;
            done_changed.notify_all();
        });
    }
    const char byte = 1;
    // The byte wakes Run's poll, which swaps out work_ and runs it on the server thread.
    [[maybe_unused]] auto n = write(wake_[1], &byte, 1);
    std::unique_lock d(done_mutex);
    done_changed.wait(d, [&] { return done; });
}

void Server::SendToApplication(const Bytes& message) {
    SendRaw(FritzboxFrame(message));
}

void Server::OfferCall(uint32_t plci, const std::string& calling, const std::string& called,
                       uint16_t cip) {
    SendRaw(CallFrame(plci, calling, called, cip));
}

void Server::SendRaw(const Bytes& bytes) {
    RunInThread([this, bytes] {
        for (const Client& c : clients_) {
            if (c.application) {
                SendAll(c.fd, bytes);
            }
        }
    });
}

Bytes Server::CallFrame(uint32_t plci, const std::string& calling, const std::string& called,
                        uint16_t cip) {
    Bytes called_number = {0x80};
    called_number.insert(called_number.end(), called.begin(), called.end());
    Bytes calling_number = {0x21, 0x80};
    calling_number.insert(calling_number.end(), calling.begin(), calling.end());
    // Subaddresses, BC, LLC, HLC and additional info empty.
    return FritzboxFrame(MessageBuilder(appl_id_, 0x0282, next_number_++)
                             .D(plci)
                             .W(cip)
                             .S(called_number)
                             .S(calling_number)
                             .S()
                             .S()
                             .S()
                             .S()
                             .S()
                             .S()
                             .Build());
}

void Server::HangUp(uint32_t plci, uint16_t reason) {
    SendToApplication(MessageBuilder(appl_id_, 0x0482, next_number_++).D(plci).W(reason).Build());
}

void Server::ConnectActive(uint32_t plci) {
    SendToApplication(MessageBuilder(appl_id_, 0x0382, next_number_++).D(plci).S().S().S().Build());
}

void Server::ConnectB3(uint32_t ncci) {
    SendToApplication(MessageBuilder(appl_id_, 0x8282, next_number_++).D(ncci).S().Build());
}

void Server::GoAway() {
    RunInThread([this] { CloseAll(); });
}

bool Server::ComeBack() {
    bool ok = false;
    // ok is written on the server thread and read only after RunInThread has returned.
    RunInThread([this, &ok] { ok = Listen(); });
    return ok;
}

std::optional<Bytes> Server::WaitForMessage(uint16_t command_word, int n,
                                            std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<Bytes> found;
    // The predicate counts only messages with this command word, so n = 1 returns the second
    // match. At the limit, wait_for ends with found empty.
    changed_.wait_for(lock, limit, [&] {
        int seen = 0;
        for (const Bytes& m : messages_) {
            if (CommandWord(m) == command_word && seen++ == n) {
                found = m;
                return true;
            }
        }
        return false;
    });
    return found;
}

int Server::Count(uint16_t command_word) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Bytes& m : messages_) {
        n += CommandWord(m) == command_word ? 1 : 0;
    }
    return n;
}

int Server::Registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

int Server::Releases() const {
    std::lock_guard lock(mutex_);
    return releases_;
}

bool Server::WaitForReleases(int n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return releases_ >= n; });
}

bool Server::WaitForRegistrations(int n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return registrations_ >= n; });
}

}  // namespace remote_capi
