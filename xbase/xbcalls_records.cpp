// Writing, locking, deleting and counting records.

#include <cstring>

#include "xbase/engine_api.h"
#include "xbase/engine_record.h"
#include "xbase/xbcalls.h"

namespace xbase {

// The buffer must hold at least recordSize bytes. A null buffer or a record size of 0 or less
// leaves it untouched but still answers kOk.
DbiResult DbiInitRecord(CursorHandle table, char* record) {
    TVCLWorkArea* wa = TableRecord(table);
    if (wa == nullptr) {
        return kNoSuchTable;
    }
    if (record != nullptr && wa->recordSize > 0) {
        std::memset(record, ' ', static_cast<size_t>(wa->recordSize));
    }
    return kOk;
}

DbiResult DbiInsertRecord(CursorHandle table, int32_t lock, const char* record) {
    TVCLWorkArea* wa = SelectTable(table);
    if (wa == nullptr) {
        return kNoSuchTable;
    }
    const EngineApi& e = Engine();
    // The record goes in whole with its append: a stop midway leaves no blank record behind.
    const int32_t answer = record != nullptr ? e.sx_AppendRecord(record) : e.sx_AppendEx();
    // Any nonzero code from AppendRefusalResult counts as a refusal and is recorded through
    // NoteRefusal.
    if (DbiResult refused = AppendRefusalResult(answer)) {
        return NoteRefusal(refused);
    }
    // The engine keeps a new record locked; other users may edit it unless asked otherwise.
    if (lock == 0) {
        // The current record number right after the append is the new record, so only its lock is
        // released.
        e.sx_Unlock(e.sx_RecNo());
    }
    return kOk;
}

DbiResult DbiAppendRecord(CursorHandle table, const char* record) {
    // An append always releases the new record's lock, because it passes lock 0.
    return DbiInsertRecord(table, 0, record);
}

DbiResult DbiModifyRecord(CursorHandle table, const char* record, bool freeLock) {
    TVCLWorkArea* wa = SelectTable(table);
    if (wa == nullptr) {
        return kNoSuchTable;
    }
    const EngineApi& e = Engine();
    DbiResult result = kOk;
    // A null record skips the write. freeLock still releases the lock even when the write was
    // refused, and the refusal code is returned afterwards.
    if (record != nullptr && !e.sx_PutRecord(record)) {
        result = NoteRefusal(WriteRefusal(*wa));
    }
    if (freeLock) {
        e.sx_Unlock(e.sx_RecNo());
    }
    return result;
}

DbiResult DbiDeleteRecord(CursorHandle table, const char* /*record*/) {
    TVCLWorkArea* wa = TableRecord(table);
    if (wa == nullptr) {
        return kNoSuchTable;
    }
    TWA guard(wa->area);
    return Engine().sx_Delete() ? kOk : NoteRefusal(WriteRefusal(*wa));
}

DbiResult DbiRelRecordLock(CursorHandle table, bool all) {
    TVCLWorkArea* wa = TableRecord(table);
    if (wa == nullptr) {
        return kNoSuchTable;
    }
    TWA guard(wa->area);
    const EngineApi& e = Engine();
    // With `all` set, 0 is passed in place of a record number; otherwise only the current record
    // is unlocked.
    e.sx_Unlock(all ? 0 : e.sx_RecNo());
    return kOk;
}

DbiResult DbiGetRecordCount(CursorHandle table, int32_t* count) {
    if (SelectTable(table) == nullptr) {
        return kNoSuchTable;
    }
    // A null count pointer is allowed, and the table stays selected all the same.
    if (count != nullptr) {
        *count = Engine().sx_Count();
    }
    return kOk;
}

namespace {

// True when any active filter slot is a callback or has kind 2; the position calls then answer
// kCannotAnswer instead of the engine's numbers.
bool LayerFilterActive(const TVCLWorkArea& wa) {
    for (const FilterSlot& slot : wa.filters) {
        if (slot.active && (slot.isCallback || slot.kind == 2)) {
            return true;
        }
    }
    return false;
}

}  // namespace

DbiResult DbiGetRecNoAtPosition(CursorHandle table, int32_t position, int32_t* recordNumber) {
    TVCLWorkArea* wa = SelectTable(table);
    if (wa == nullptr) {
        return kNoSuchTable;
    }
    if (LayerFilterActive(*wa)) {
        return kCannotAnswer;
    }
    // A null output pointer is skipped and the call still answers kOk.
    if (recordNumber != nullptr) {
        *recordNumber = Engine().sx_RecNoAtPosition(position);
    }
    return kOk;
}

DbiResult DbiGetPositionOfRecNo(CursorHandle table, int32_t recordNumber, int32_t* position) {
    TVCLWorkArea* wa = SelectTable(table);
    if (wa == nullptr) {
        return kNoSuchTable;
    }
    if (LayerFilterActive(*wa)) {
        return kCannotAnswer;
    }
    if (position != nullptr) {
        *position = Engine().sx_PositionOfRecNo(recordNumber);
    }
    return kOk;
}

DbiResult DbiEmptyTable(DbHandle /*db*/, CursorHandle table, const char* /*tableName*/,
                        const char* /*driver*/) {
    TVCLWorkArea* wa = TableRecord(table);
    if (wa == nullptr) {
        return kNoSuchTable;
    }
    TWA guard(wa->area);
    // A shared area cannot be emptied; saying so keeps the records from seeming gone.
    return Engine().sx_Zap() ? kOk : kEmptyRefused;
}

}  // namespace xbase
