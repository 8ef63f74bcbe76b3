#pragma once

#include <string>

namespace xbase {

// How a copy ended: `error` is 0 when the copy is whole and on disk, else the system's error
// number (-1 when the system gave none, as for a source that ended early); `reason` says it.
struct CopyResult {
    int error = 0;
    std::string reason;

    bool Whole() const { return error == 0; }
};

// Copies `from` byte for byte to `to` (made or emptied, mode 0644 less the umask). A write that
// takes fewer bytes than offered is carried on until every byte is there or the system refuses
// with a reason; the copy counts once it is synced to disk. A failed copy takes `to` away.
CopyResult CopyWholeFile(const std::string& from, const std::string& to);

}  // namespace xbase
