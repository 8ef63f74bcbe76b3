#include "platform/capi2032/capi20/tests/test_network.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
    std::vector<std::string> all = {kIp};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its complaints about a namespace that is not there are expected.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, kIp, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace remote_capi
