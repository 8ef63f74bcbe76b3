#include "platform/capi2032/capi20/tests/test_network.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/capi2032/tests/child_process.h"

namespace remote_capi {
namespace {

constexpr const char* kIp = "/sbin/ip";

}  // namespace

TestNetwork::TestNetwork() {
    // A /30 of 10.200.0.0/16 per process, so that tests running at once never share one.
    const unsigned k = static_cast<unsigned>(getpid()) % 16000;
    const std::string prefix = "10.200." + std::to_string(k / 64) + ".";
    near_address_ = prefix + std::to_string(k % 64 * 4 + 1);
    far_address_ = prefix + std::to_string(k % 64 * 4 + 2);
    const std::string id = std::to_string(getpid());
    name_ = "belverin-far-" + id;
    near_ = "bvn" + id;
    far_ = "bvf" + id;
    if (geteuid() != 0) {
        error_ = "a network namespace needs root";
        return;
    }
    Ip({"netns", "del", name_});  // left by an earlier process of this number
    made_ = Ip({"netns", "add", name_});
    if (!made_ ||
        !Ip({"link", "add", near_, "type", "veth", "peer", "name", far_, "netns", name_}) ||
        !Ip({"addr", "add", near_address_ + "/30", "dev", near_}) ||
        !Ip({"link", "set", near_, "up"}) ||
        !Ip({"-n", name_, "addr", "add", far_address_ + "/30", "dev", far_}) ||
        !Ip({"-n", name_, "link", "set", far_, "up"})) {
        error_ = "ip could not make the namespace and its veth pair";
        return;
    }
    netns_ = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    if (netns_ < 0) {
        error_ = "the namespace " + name_ + " cannot be opened";
    }
}

TestNetwork::~TestNetwork() {
    if (netns_ >= 0) {
        close(netns_);
    }
    if (made_) {
        // Removing the namespace removes the veth pair with it.
        Ip({"netns", "del", name_});
    }
}

bool TestNetwork::SetFarLink(bool up) {
    return Ip({"-n", name_, "link", "set", far_, up ? "up" : "down"});
}

bool TestNetwork::Ip(const std::vector<std::string>& args) {
    // Its complaints about a namespace that is not there are expected, and left unread.
    try {
        return capisim_test::RunChild(kIp, args, capisim_test::BaseEnvironment()).exit_code == 0;
    } catch (const std::runtime_error&) {
        return false;  // no ip to start
    }
}

}  // namespace remote_capi
