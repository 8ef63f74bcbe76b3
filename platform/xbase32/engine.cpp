/*
 * Holds the one engine of the process: 255 work area slots numbered from 1, plus shared settings
 * and the current area number. Each open slot pairs a WorkArea, which owns the table, with an
 * AreaView, which holds its orders and filter. Use opens a table in the lowest empty slot and
 * makes it current. Close removes the view first, commits pending writes, then drops the area and
 * its kept text. SysProp answers some codes from live state and test hooks, and stores any other
 * code in a map, so that setting it returns the previous value.
 */
#include "platform/xbase32/engine.h"

#include <strings.h>

#include "platform/xbase32/error.h"
#include "platform/xbase32/file_io.h"
#include "platform/xbase32/key_index_file.h"
#include "platform/xbase32/pack.h"

namespace xb {

// A function-local static is built on the first call and shared by every export, so all calls see
// one set of areas.
Engine& Engine::Instance() {
    static Engine engine;
    return engine;
}

// Slot 0 and numbers past kAreas both give nullptr, so callers can pass numbers unchecked; Area(0)
// and Area(256) are both null.
WorkArea* Engine::Area(int n) const {
    if (n < 1 || n > kAreas) {
        return nullptr;
    }
    return areas_[static_cast<size_t>(n)].get();
}

// Select never stores an out-of-range number, so this error always names a real slot that is
// empty.
WorkArea& Engine::RequireCurrent() const {
    WorkArea* a = Current();
    if (a == nullptr) {
        throw Error("no table is open in work area " + std::to_string(current_));
    }
    return *a;
}

// Use and Close set and reset a view together with its area, so checking the area is enough.
AreaView* Engine::CurrentView() const {
    return Current() != nullptr ? views_[static_cast<size_t>(current_)].get() : nullptr;
}

// RequireCurrent throws when no table is open, so the dereference below never meets nullptr.
AreaView& Engine::RequireCurrentView() const {
    RequireCurrent();
    return *CurrentView();
}

// An out-of-range n changes nothing but still returns the current number, so Select(0) reads it.
int Engine::Select(int n) {
    const int previous = current_;
    if (n >= 1 && n <= kAreas) {
        current_ = n;
    }
    return previous;
}

int Engine::Use(const std::string& path, std::string alias, int mode, int driver) {
    if (driver == 1 || driver == 3) {
        throw Error(std::string("driver ") + (driver == 1 ? "NTX" : "NSX") +
                    " is not supported; tables open with driver 2 (FOX)");
    }
    if (driver != 2) {
        throw Error("unknown driver " + std::to_string(driver));
    }
    if (mode < 0 || mode > 2) {
        throw Error("unknown open mode " + std::to_string(mode));
    }
    // Takes the first empty slot; free stays 0 when all 255 are taken.
    int free = 0;
    for (int n = 1; n <= kAreas && free == 0; ++n) {
        if (!areas_[static_cast<size_t>(n)]) {
            free = n;
        }
    }
    if (free == 0) {
        throw Error("all work areas are in use");
    }
    const std::string found = FindFileIgnoringCase(path);
    // An empty result means no file matched the path.
    if (found.empty()) {
        throw Error("table " + path + " does not exist");
    }
    RecoverInterruptedPack(found);
    RemoveStoppedSaves(DirectoryOf(found));
    auto table = DbfTable::Open(found, static_cast<OpenMode>(mode));
    // The default alias is the file name up to its last dot: orders.dbf gives orders. A name with
    // no dot, or whose only dot comes first such as .dbf, is kept whole.
    if (alias.empty()) {
        std::string name = FileNameOf(found);
        const auto dot = name.rfind('.');
        alias = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    }
    // The alias is checked after the table is opened, so a clash throws and the local unique_ptr
    // closes the table again.
    if (FindAlias(alias) != 0) {
        throw Error("alias " + alias + " is in use");
    }
    areas_[static_cast<size_t>(free)] =
        std::make_unique<WorkArea>(std::move(alias), std::move(table), settings_);
    // The view is built on the stored area, so the area must be in place before the view.
    views_[static_cast<size_t>(free)] =
        std::make_unique<AreaView>(*areas_[static_cast<size_t>(free)], settings_);
    current_ = free;
    return free;
}

void Engine::Close(int n) {
    if (n >= 1 && n <= kAreas) {
        auto& area = areas_[static_cast<size_t>(n)];
        // The view refers to its area, so it is dropped first.
        views_[static_cast<size_t>(n)].reset();
        if (area && area->Table().Written()) {
            // A failed commit is swallowed so that the slot is freed anyway.
            try {
                area->Commit();
            } catch (const std::exception&) {
                // Closing goes on; the writes have reached the system already.
            }
        }
        area.reset();
        // Pointers that KeepText returned for this area become invalid here.
        texts_[static_cast<size_t>(n)].clear();
    }
}

void Engine::CloseAll() {
    for (int n = 1; n <= kAreas; ++n) {
        Close(n);
    }
}

// Lengths are compared first and strncasecmp then covers exactly that length, so "ord" does not
// match "orders" while "ORDERS" does. The lowest numbered match wins; 0 means none.
int Engine::FindAlias(std::string_view alias) const {
    for (int n = 1; n <= kAreas; ++n) {
        const auto& a = areas_[static_cast<size_t>(n)];
        if (a && a->Alias().size() == alias.size() &&
            ::strncasecmp(a->Alias().data(), alias.data(), alias.size()) == 0) {
            return n;
        }
    }
    return 0;
}

intptr_t Engine::SysProp(int32_t code, intptr_t value) {
    switch (code) {
        case kPropRecordBuffer: {
            WorkArea* a = Current();
            return a == nullptr ? 0 : reinterpret_cast<intptr_t>(a->RecordBuffer());
        }
        case kPropAreaInUse:
            return Area(static_cast<int>(value)) != nullptr ? 1 : 0;
        case kPropFieldTextForm:
            return 0;  // every field is read from its raw bytes
        case kPropOneTagPerFile:
            return 1;
        case kPropRecordsRead:
            return static_cast<intptr_t>(DbfTable::RecordsRead());
        case kPropSimulateFreeSpace:
            return static_cast<intptr_t>(SimulateFreeSpace(value));
        case kPropRefuseWrites:
            // The count set under kPropRefuseAfter is used once here and reset to 0.
            return static_cast<intptr_t>(RefuseWrites(value, std::exchange(refuseAfter_, 0)));
        case kPropRefuseAfter:
            return std::exchange(refuseAfter_, value);
        case kPropFailFlushes:
            return static_cast<intptr_t>(FailFlushes(value));
        case kPropFailFlushesWith:
            return static_cast<intptr_t>(FailFlushesWith(static_cast<int>(value)));
        case kPropStopAfterWrites:
            return static_cast<intptr_t>(StopAfterWrites(value));
        case kPropGetSoftSeek:
            return settings_.softSeek ? 1 : 0;
        case kPropSetSoftSeek:
            return SetSoftSeek(value != 0) ? 1 : 0;
        case kPropGetExact:
            return settings_.exact ? 1 : 0;
        case kPropSetExact:
            return SetExact(value != 0) ? 1 : 0;
        // Nonzero when deleted records are hidden, or when the current view's MayLeave is true;
        // with no open table only the setting counts.
        case kPropMayLeaveFilter: {
            const AreaView* v = CurrentView();
            return settings_.hideDeleted || (v != nullptr && v->MayLeave()) ? 1 : 0;
        }
        case kPropOrderCount: {
            const AreaView* v = CurrentView();
            return v == nullptr ? 0 : v->OrderCount();
        }
        case kPropDescending: {
            const AreaView* v = CurrentView();
            // Order(0) is the current order; no view or no order reads as ascending.
            const IndexOrder* o = v == nullptr ? nullptr : v->Order(0);
            return o != nullptr && o->Descending() ? 1 : 0;
        }
        default: {
            // operator[] inserts 0 for an unseen code. So SysProp(7, 5) returns 0, and a following
            // SysProp(7, 9) returns 5.
            intptr_t& slot = props_[code];
            return std::exchange(slot, value);
        }
    }
}

const char* Engine::KeepText(int area, std::string text) {
    // Out-of-range numbers, including 0, share slot 0. The pointer stays valid until the next
    // KeepText for that slot, or until that area is closed.
    std::string& slot = texts_[static_cast<size_t>(area >= 1 && area <= kAreas ? area : 0)];
    slot = std::move(text);
    return slot.c_str();
}

}  // namespace xb
