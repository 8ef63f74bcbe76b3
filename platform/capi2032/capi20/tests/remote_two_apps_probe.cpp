// Two applications registered at once in one process through libcapi2032.so beside it: the
// first registers, listens and prints every message it fetches; on the input line "second" the
// second registers and does the same. Each line: "<name>=<ApplID>" once registered, then
// "<name> got <command word> appl=<header's ApplID>" per message. Ends at the end of input.

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capi/capi_dll.h"
#include "platform/capi2032/tests/capi_bytes.h"

namespace {

std::mutex out;

void Say(const std::string& line) {
    std::lock_guard lock(out);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Registers, listens and prints what comes until the registration is released.
uint32_t Application(const std::string& name, std::vector<std::thread>& threads) {
    uint32_t id = 0;
    const uint32_t result = capi::CAPI_REGISTER(2048, 1, 2, 128, &id);
    if (result != 0) {
        Say(name + " failed " + std::to_string(result));
        return 0;
    }
    Say(name + "=" + std::to_string(id));
    std::vector<uint8_t> listen = capisim_test::ListenReq(static_cast<uint16_t>(id), 1, 0x1FFF03FE);
    capi::CAPI_PUT_MESSAGE(id, listen.data());
    threads.emplace_back([name, id] {
        for (;;) {
            const uint32_t waited = capi::CAPI_WAIT_FOR_SIGNAL(id);
            if (waited == 0x1101) {
                return;
            }
            void* message = nullptr;
            if (waited != 0 || capi::CAPI_GET_MESSAGE(id, &message) != 0 || message == nullptr) {
                continue;
            }
            const auto* m = static_cast<const uint8_t*>(message);
            char text[64];
            std::snprintf(text, sizeof text, " got %02x%02x appl=%u", m[4], m[5],
                          static_cast<unsigned>(m[2] | m[3] << 8));
            Say(name + text);
        }
    });
    return id;
}

}  // namespace

int main() {
    capi::LoadCapiDll();
    std::vector<std::thread> threads;
    std::vector<uint32_t> ids = {Application("first", threads)};
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "second") {
            ids.push_back(Application("second", threads));
        }
    }
    for (const uint32_t id : ids) {
        if (id != 0) {
            capi::CAPI_RELEASE(id);
        }
    }
    for (std::thread& t : threads) {
        t.join();
    }
    return 0;
}
