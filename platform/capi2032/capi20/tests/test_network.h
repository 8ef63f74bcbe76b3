#pragma once

// A far end that can fall silent without closing: a network namespace of the test's own with
// one end of a veth pair in it, the other end in the test's namespace. Taking the far end's
// link down drops whatever is sent to it, as a pulled cable or a router without power would;
// the sockets on both sides stay open. Made with iproute2's ip and removed again, veth pair
// and all, when the object goes; the addresses are 10.200.x.y of this machine only.

#include <string>
#include <vector>

namespace remote_capi {

class TestNetwork {
  public:
    TestNetwork();  // Error() says why when it could not be made
    ~TestNetwork();
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    const std::string& Error() const { return error_; }
    int Namespace() const { return netns_; }  // the far end's namespace, for its sockets
    const std::string& FarAddress() const { return far_address_; }

    bool SetFarLink(bool up);

  private:
    bool Ip(const std::vector<std::string>& args);

    std::string name_;
    std::string near_;
    std::string far_;
    std::string near_address_;
    std::string far_address_;
    std::string error_;
    int netns_ = -1;
    bool made_ = false;
};

}  // namespace remote_capi
