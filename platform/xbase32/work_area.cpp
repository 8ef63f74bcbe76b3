/*
 * Implements a cursor over one table: it walks the records that the current order yields, stops
 * only on those the visibility rule admits, and keeps the current record's bytes in a buffer that
 * callers read and patch. Navigation reads candidates into scratch_, and StandOnFound copies an
 * accepted one into buffer_ instead of reading it again. Every record write passes through
 * WriteRecord, which takes the record lock when needed, hands observers the old and new bytes, and
 * keeps the written bytes in known_ while the lock stays held. standing_ grows on each arrival and
 * write, and the memo cache memoSeen_ counts only while it matches.
 */
#include "platform/xbase32/work_area.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/xbase32/error.h"
#include "platform/xbase32/field_value.h"
#include "platform/xbase32/pack.h"

namespace xb {

// table_ is declared before buffer_ and scratch_, so RecordLength can size them here. The order
// starts as the natural order, and GoTop puts the cursor on the first visible record, or on the
// phantom when there is none.
WorkArea::WorkArea(std::string alias, std::unique_ptr<DbfTable> table, const Settings& settings)
    : alias_(std::move(alias)),
      table_(std::move(table)),
      settings_(settings),
      buffer_(static_cast<size_t>(table_->RecordLength()), ' '),
      scratch_(static_cast<size_t>(table_->RecordLength()), ' '),
      natural_(*table_),
      order_(&natural_) {
    GoTop();
}

const FieldDesc* WorkArea::FindField(std::string_view name) const {
    for (const auto& f : Fields()) {
        // Lengths are compared first, so a name that is only a prefix of a field name, such as
        // NAAM against NAAMX, does not match. The first matching field wins.
        if (f.name.size() == name.size() &&
            ::strncasecmp(f.name.data(), name.data(), name.size()) == 0) {
            return &f;
        }
    }
    return nullptr;
}

int WorkArea::FieldNumber(std::string_view name) const {
    const FieldDesc* f = FindField(name);
    // The pointer difference is the 0-based index; adding 1 keeps 0 free for an unknown name, so
    // the third field gives 3.
    return f == nullptr ? 0 : static_cast<int>(f - Fields().data()) + 1;
}

std::string WorkArea::BaseName() const {
    std::string name = FileNameOf(table_->Path());
    const auto dot = name.rfind('.');
    // Only the last extension is cut: "a.b.dbf" gives "a.b". A name whose only dot is at its
    // start, such as ".dbf", is kept whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Position

bool WorkArea::IsVisible(uint32_t recno) {
    // scratchRecno_ is cleared before the read, so a read that throws leaves scratch_ claiming no
    // record.
    scratchRecno_ = 0;
    table_->ReadRecord(recno, scratch_.data());
    scratchRecno_ = recno;
    return IsVisibleRecord(recno, scratch_.data());
}

bool WorkArea::IsVisibleRecord(uint32_t recno, const char* record) const {
    // A '*' in the first byte marks a deleted record. An unset extra test admits every record.
    if (settings_.hideDeleted && record[0] == '*') {
        return false;
    }
    return !extraTest_ || extraTest_(recno, record);
}

uint32_t WorkArea::NextVisible(uint32_t recno) {
    // Returns 0 when the order has no further visible record. Each rejected candidate is read into
    // scratch_, and the accepted one stays there for StandOnFound.
    uint32_t r = order_->Next(recno);
    while (r != 0 && !IsVisible(r)) {
        r = order_->Next(r);
    }
    return r;
}

uint32_t WorkArea::PriorVisible(uint32_t recno) {
    uint32_t r = order_->Prior(recno);
    while (r != 0 && !IsVisible(r)) {
        r = order_->Prior(r);
    }
    return r;
}

uint32_t WorkArea::FirstVisible() {
    uint32_t r = order_->First();
    // When the first record in the order is hidden, the walk goes on from it.
    return r == 0 || IsVisible(r) ? r : NextVisible(r);
}

uint32_t WorkArea::LastVisible() {
    uint32_t r = order_->Last();
    return r == 0 || IsVisible(r) ? r : PriorVisible(r);
}

void WorkArea::StandOn(uint32_t recno) {
    // Each arrival raises standing_, which voids the memo cache. Clearing scratchRecno_ means that
    // only a record judged after this fresh read can be reused from scratch_.
    ++standing_;
    scratchRecno_ = 0;
    table_->ReadRecord(recno, buffer_.data());
    recno_ = recno;
    eof_ = false;
}

void WorkArea::StandOnFound(uint32_t recno) {
    ++standing_;
    // A hit copies scratch_ and clears scratchRecno_, so judged bytes are reused only once.
    if (recno != 0 && recno == scratchRecno_) {
        buffer_ = scratch_;
        scratchRecno_ = 0;
        recno_ = recno;
        eof_ = false;
        return;
    }
    StandOn(recno);
}

void WorkArea::StandAtEnd() {
    StandAtEnd(table_->RecordCount());
}

void WorkArea::StandAtEnd(uint32_t count) {
    // bof_ is left to the caller. With 10 records the phantom is numbered 11 and its buffer is all
    // blanks.
    ++standing_;
    std::fill(buffer_.begin(), buffer_.end(), ' ');
    recno_ = count + 1;
    eof_ = true;
}

void WorkArea::GoTop() {
    const uint32_t r = FirstVisible();
    // With no visible record the cursor stands on the phantom at both ends, bof and eof together.
    if (r == 0) {
        StandAtEnd();
        bof_ = true;
        return;
    }
    StandOnFound(r);
    bof_ = false;
}

void WorkArea::GoBottom() {
    const uint32_t r = LastVisible();
    if (r == 0) {
        StandAtEnd();
        bof_ = true;
        return;
    }
    StandOnFound(r);
    bof_ = false;
}

void WorkArea::Go(int64_t recno) {
    // Any record the table holds is taken, hidden or not. A number out of range, such as 0, a
    // negative number or one past the count, lands on the phantom, and bof_ is set only when the
    // table is empty.
    if (table_->Holds(recno)) {
        StandOn(static_cast<uint32_t>(recno));
        bof_ = false;
    } else {
        const uint32_t count = table_->RecordCount();
        StandAtEnd(count);
        bof_ = count == 0;
    }
}

void WorkArea::GoVisible(uint32_t recno) {
    if (recno != 0 && recno == scratchRecno_) {
        StandOnFound(recno);
        bof_ = false;
        return;
    }
    Go(recno);
}

// Positive n moves forward and stops at the phantom. Negative n starts from LastVisible when at
// the end; on passing the first visible record it sets bof_ and stops. For example, Skip(-3) from
// the second visible record stops on the first with bof_ set.
void WorkArea::Skip(int32_t n) {
    if (n == 0) {
        // A refresh: the header's news of other opens, and the record as it stands now.
        const uint32_t count = table_->RecordCount();
        if (!eof_) {
            StandOn(recno_);
        } else {
            StandAtEnd(count);
        }
        return;
    }
    if (n > 0) {
        if (eof_) {
            return;  // already past the end; an empty table stays at both ends
        }
        bof_ = false;
        for (int32_t i = 0; i < n && !eof_; ++i) {
            const uint32_t r = NextVisible(recno_);
            if (r == 0) {
                StandAtEnd();
            } else {
                StandOnFound(r);
            }
        }
        return;
    }
    // The count is negated in 64 bits, so n = INT32_MIN does not overflow.
    for (int64_t i = 0; i < -static_cast<int64_t>(n); ++i) {
        const uint32_t r = eof_ ? LastVisible() : PriorVisible(recno_);
        if (r != 0) {
            StandOnFound(r);
            bof_ = false;
            continue;
        }
        // Before the first visible record: stay on it.
        const bool onVisible = !eof_ && IsVisible(recno_);
        // On the phantom, or on a hidden record reached through Go, the cursor moves to the first
        // visible record, or to the phantom when the table shows none.
        if (!onVisible) {
            const uint32_t first = FirstVisible();
            if (first == 0) {
                StandAtEnd();
            } else {
                StandOn(first);
            }
        }
        bof_ = true;
        break;
    }
}

void WorkArea::AddWriteObserver(RecordWriteObserver* observer) {
    // Observers are not owned and must be removed before they are destroyed.
    observers_.push_back(observer);
}

void WorkArea::RemoveWriteObserver(RecordWriteObserver* observer) {
    // Every entry of that pointer is removed, so an observer added twice leaves at once.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Records

void WorkArea::RequireCurrent() const {
    if (eof_) {
        throw Error("no current record (end of table)");
    }
}

void WorkArea::RequireWritable() const {
    if (!table_->Writable()) {
        throw Error("table is open read-only");
    }
}

void WorkArea::WriteRecord(uint32_t recno, const char* record) {
    RequireWritable();
    // A shared writer needs the record lock; take it for this write when not held.
    const bool held = table_->HoldsRecordLock(recno);
    if (!held && !table_->LockRecord(recno, settings_.lockTimeoutSeconds)) {
        throw Error("record " + std::to_string(recno) + " is locked elsewhere");
    }
    try {
        // Observers need the old bytes. They come from known_ when this open last wrote the
        // record, otherwise from a read into scratch_, which then no longer holds a judged record.
        if (!observers_.empty()) {
            scratchRecno_ = 0;
            if (knownRecno_ == recno) {
                scratch_ = known_;
            } else {
                table_->ReadRecord(recno, scratch_.data());
            }
        }
        // The known copy is dropped before the write, so a write that fails leaves no stale claim.
        // Know restores it only after success.
        knownRecno_ = 0;
        ++standing_;
        table_->WriteRecord(recno, record);
        appended_ = 0;
        Know(recno, record);
        for (auto* o : observers_) {
            o->RecordWritten(recno, scratch_.data(), record);
        }
    } catch (...) {
        // Only a lock this write took is released; a lock the caller held stays.
        if (!held) {
            table_->UnlockRecord(recno);
        }
        ForgetIfUnlocked(recno);
        throw;
    }
    if (!held) {
        table_->UnlockRecord(recno);
    }
    // The known copy survives only while the record lock is still held.
    ForgetIfUnlocked(recno);
}

void WorkArea::Know(uint32_t recno, const char* record) {
    known_.assign(record, record + buffer_.size());
    knownRecno_ = recno;
}

void WorkArea::ForgetIfUnlocked(uint32_t recno) {
    // Passing 0 drops the copy for any record, unless its lock is still held.
    if (knownRecno_ != 0 && (recno == 0 || recno == knownRecno_) &&
        !table_->HoldsRecordLock(knownRecno_)) {
        knownRecno_ = 0;
    }
}

int WorkArea::Append(const char* record) {
    if (!table_->Writable()) {
        return 5;
    }
    // The caller may hand the engine's own buffer in.
    std::vector<char> bytes(buffer_.size(), ' ');
    if (record != nullptr) {
        std::memmove(bytes.data(), record, bytes.size());
    }
    // A result of 0 means the table could not append, for example because its header lock timed
    // out.
    const uint32_t recno = table_->Append(bytes.data(), settings_.lockTimeoutSeconds);
    if (recno == 0) {
        return 1;
    }
    std::copy(bytes.begin(), bytes.end(), buffer_.begin());
    Know(recno, bytes.data());
    ++standing_;
    // A blank record waits for its bytes; one appended whole is no longer taken back.
    appended_ = record == nullptr ? recno : 0;
    recno_ = recno;
    eof_ = false;
    bof_ = false;
    for (auto* o : observers_) {
        // A null old record tells observers that nothing stood at this number before.
        o->RecordWritten(recno, nullptr, buffer_.data());
    }
    return 0;
}

void WorkArea::GetRecord(char* out) const {
    // out must have room for RecordSize bytes.
    std::copy(buffer_.begin(), buffer_.end(), out);
}

void WorkArea::PutRecord(const char* record) {
    RequireCurrent();
    RequireWritable();
    const std::vector<char> before(buffer_);
    // The caller may hand the engine's own buffer back.
    std::memmove(buffer_.data(), record, buffer_.size());
    // This is taken before the write, because a successful WriteRecord sets appended_ to 0.
    const bool fillsAppend = appended_ == recno_;
    try {
        WriteRecord(recno_, buffer_.data());
    } catch (...) {
        // The buffer gets its former bytes back, so a failed write leaves the cursor showing what
        // the file holds.
        std::copy(before.begin(), before.end(), buffer_.begin());
        if (fillsAppend) {
            TakeBackAppend();
        }
        throw;
    }
}

void WorkArea::TakeBackAppend() {
    // The blank record that the append left must not stay behind a write that failed.
    const uint32_t recno = appended_;
    appended_ = 0;
    if (!table_->TakeBackAppend(recno, settings_.lockTimeoutSeconds)) {
        return;  // another open appended after it: it stays, blank, as any append would
    }
    if (knownRecno_ == recno) {
        knownRecno_ = 0;
    }
    if (scratchRecno_ == recno) {
        scratchRecno_ = 0;
    }
    for (auto* o : observers_) {
        o->AppendTakenBack(recno, buffer_.data());
    }
    // The removed record's number becomes the phantom's: if the append made record 8, the cursor
    // stands on phantom 8 over 7 records.
    StandAtEnd(recno - 1);
}

bool WorkArea::Lock(int64_t recno) {
    // Returns false for a number the table does not hold, or when the lock is not had within the
    // timeout.
    if (!table_->Holds(recno)) {
        return false;
    }
    const auto r = static_cast<uint32_t>(recno);
    if (!table_->LockRecord(r, settings_.lockTimeoutSeconds)) {
        return false;
    }
    if (r == recno_ && !eof_) {
        StandOn(r);  // another writer may have changed it before we had the lock
    }
    return true;
}

void WorkArea::Unlock(uint32_t recno) {
    // Once the appended record's lock is released, or every lock is, a later failed write no
    // longer takes that append back.
    if (recno == 0 || recno == appended_) {
        appended_ = 0;
    }
    if (recno == 0) {
        table_->UnlockAll();
    } else {
        table_->UnlockRecord(recno);
    }
    ForgetIfUnlocked(recno);
}

void WorkArea::Delete() {
    RequireCurrent();
    std::vector<char> record(buffer_.size());
    // The record is rebuilt from the known copy or the file rather than from buffer_, so unwritten
    // patches in the buffer, such as those from PutBlob, do not reach the file with the delete
    // mark.
    if (knownRecno_ == recno_) {
        record = known_;
    } else {
        table_->ReadRecord(recno_, record.data());
    }
    record[0] = '*';
    WriteRecord(recno_, record.data());
    // The buffer is marked only after the write succeeds.
    buffer_[0] = '*';
}

void WorkArea::Zap() {
    // Caches are cleared before the table is emptied, and observers rebuild before GoTop positions
    // the cursor on the new contents.
    knownRecno_ = 0;
    appended_ = 0;
    ++standing_;
    table_->Zap(settings_.memoBlockSize);
    for (auto* o : observers_) {
        o->TableRebuilt();
    }
    GoTop();
}

void WorkArea::Pack() {
    // As in Zap: caches are cleared, observers are told the table was rebuilt, and the cursor goes
    // to the top.
    knownRecno_ = 0;
    appended_ = 0;
    ++standing_;
    PackTable(*table_, settings_.memoBlockSize);
    for (auto* o : observers_) {
        o->TableRebuilt();
    }
    GoTop();
}

// Values

const FieldDesc& WorkArea::RequireField(std::string_view name) const {
    const FieldDesc* f = FindField(name);
    if (f == nullptr) {
        throw Error("unknown field " + std::string(name));
    }
    return *f;
}

const FieldDesc& WorkArea::RequireMemoField(std::string_view name) const {
    const FieldDesc& f = RequireField(name);
    // A field typed M in a table without a memo file is refused too.
    if (f.type != 'M' || table_->Memo() == nullptr) {
        throw Error("field " + f.name + " is no memo field");
    }
    return f;
}

std::string_view WorkArea::FieldBytes(const FieldDesc& f) const {
    // The view points into buffer_ and shows whatever the buffer holds now, including unwritten
    // patches.
    return std::string_view(buffer_.data() + f.offset, static_cast<size_t>(f.width));
}

void WorkArea::SetFieldBytes(const FieldDesc& f, std::string_view bytes) {
    const size_t w = static_cast<size_t>(f.width);
    // Bytes past the width are cut and a short value is padded with spaces: in a 5-wide field "ab"
    // becomes "ab   " and "abcdefg" becomes "abcde".
    const size_t n = std::min(w, bytes.size());
    std::memcpy(buffer_.data() + f.offset, bytes.data(), n);
    std::memset(buffer_.data() + f.offset + n, ' ', w - n);
}

const WorkArea::MemoSeen* WorkArea::SeenMemo(const FieldDesc& f, uint32_t block) const {
    const MemoSeen& m = memoSeen_;
    // A hit needs the same arrival, the same field offset and the same block, so moving or writing
    // voids it.
    return m.standing == standing_ && m.offset == f.offset && m.block == block ? &m : nullptr;
}

std::string WorkArea::ReadMemo(const FieldDesc& f) const {
    const uint32_t block = ParseMemoPointer(FieldBytes(f));
    // data can be absent when BlobLength cached only the length, and then the memo is read in
    // full.
    if (const MemoSeen* m = SeenMemo(f, block); m != nullptr && m->data) {
        return *m->data;
    }
    std::string data = table_->Memo()->Read(block);
    memoSeen_ = MemoSeen{standing_, f.offset, block, static_cast<uint32_t>(data.size()), data};
    return data;
}

uint32_t WorkArea::WriteMemo(std::string_view data) {
    // Empty data writes no block and gives pointer 0.
    if (data.empty()) {
        return 0;
    }
    RequireWritable();
    if (!table_->LockMemo(settings_.lockTimeoutSeconds)) {
        throw Error("memo file is locked elsewhere");
    }
    // The memo lock is released on both paths; a failed write rethrows after unlocking.
    try {
        const uint32_t block = table_->Memo()->Write(data);
        table_->NoteMemoWritten();
        table_->UnlockMemo();
        return block;
    } catch (...) {
        table_->UnlockMemo();
        throw;
    }
}

std::string WorkArea::GetString(std::string_view field) {
    const FieldDesc& f = RequireField(field);
    // Fields other than memos return their raw bytes, padding included.
    if (f.type == 'M') {
        std::string memo = ReadMemo(RequireMemoField(field));
        memo.resize(std::strlen(memo.c_str()));  // a text ends at its first zero byte
        return memo;
    }
    return std::string(FieldBytes(f));
}

std::string WorkArea::GetTrimString(std::string_view field) {
    const FieldDesc& f = RequireField(field);
    std::string s = GetString(field);
    std::string_view v = TrimRight(s);
    // Number fields also lose their leading blanks, so "   12.50" gives "12.50".
    if (f.type == 'N') {
        v = TrimLeft(v);
    }
    return std::string(v);
}

std::string WorkArea::GetDateString(std::string_view field) {
    const FieldDesc& f = RequireField(field);
    if (f.type != 'D') {
        throw Error("field " + f.name + " is no date field");
    }
    return FormatDate(FieldBytes(f), settings_.date);
}

bool WorkArea::GetLogical(std::string_view field) {
    const FieldDesc& f = RequireField(field);
    // A field that is not logical reads as false.
    return f.type == 'L' && StoredLogical(FieldBytes(f)[0]);
}

bool WorkArea::Empty(std::string_view field) {
    const FieldDesc& f = RequireField(field);
    const std::string_view bytes = FieldBytes(f);
    switch (f.type) {
        case 'N': {
            if (IsBlank(bytes)) {
                return true;
            }
            const std::string text(bytes);
            // A number that reads as zero also counts as empty, so " 0.00" is empty.
            return std::strtod(text.c_str(), nullptr) == 0.0;
        }
        case 'L':
            return !StoredLogical(bytes[0]);
        case 'M':
            return BlobLength(field) == 0;
        default:
            return IsBlank(bytes);
    }
}

void WorkArea::Replace(std::string_view field, int kind, const void* value) {
    RequireCurrent();
    RequireWritable();
    const FieldDesc& f = RequireField(field);
    // Only a memo may take a null value, which stores the pointer of block 0.
    if (value == nullptr && kind != kReplaceMemo) {
        throw Error("no value given for " + f.name);
    }
    std::string stored;
    switch (kind) {
        case kReplaceText: {
            const std::string_view text(static_cast<const char*>(value));
            switch (f.type) {
                case 'M':
                    stored = FormatMemoPointer(WriteMemo(text), f.width);
                    break;
                case 'N': {
                    // Only a number goes in, written with the field's decimals, so that every
                    // reader can still read the table; an empty text is the blank field.
                    const std::string_view trimmed = TrimRight(TrimLeft(text));
                    if (trimmed.empty()) {
                        stored.assign(static_cast<std::size_t>(f.width), ' ');
                        break;
                    }
                    const std::optional<double> number = ParseNumberText(trimmed);
                    if (!number) {
                        throw Error("value is no number for field " + f.name);
                    }
                    if (!FormatNumber(*number, f.width, f.decimals, &stored)) {
                        throw Error("value does not fit field " + f.name);
                    }
                    break;
                }
                case 'D':
                    if (!ParseDate(text, settings_.date, &stored)) {
                        throw Error("invalid date for field " + f.name);
                    }
                    break;
                case 'L':
                    // An empty text stores F; otherwise the first character decides through
                    // StoredLogical.
                    stored = text.empty() ? "F" : (StoredLogical(text[0]) ? "T" : "F");
                    break;
                default:
                    // Any other type takes the text as it is, and SetFieldBytes cuts or pads it to
                    // the width.
                    stored = text;
            }
            break;
        }
        case kReplaceDateText:
            if (f.type != 'D') {
                throw Error("field " + f.name + " is no date field");
            }
            if (!ParseDate(static_cast<const char*>(value), settings_.date, &stored)) {
                throw Error("invalid date for field " + f.name);
            }
            break;
        case kReplaceLogical:
            if (f.type != 'L') {
                throw Error("field " + f.name + " is no logical field");
            }
            // Any nonzero int32 stores T.
            stored = *static_cast<const int32_t*>(value) != 0 ? "T" : "F";
            break;
        case kReplaceDouble:
            if (f.type != 'N') {
                throw Error("field " + f.name + " is no number field");
            }
            if (!FormatNumber(*static_cast<const double*>(value), f.width, f.decimals, &stored)) {
                throw Error("value does not fit field " + f.name);
            }
            break;
        case kReplaceMemo:
            RequireMemoField(field);
            stored = FormatMemoPointer(
                WriteMemo(value == nullptr ? std::string_view() : static_cast<const char*>(value)),
                f.width);
            break;
        default:
            throw Error("unknown kind of value " + std::to_string(kind));
    }
    // The buffer is patched only after the value has converted; a failed record write puts the
    // former bytes back.
    std::vector<char> before(buffer_);
    SetFieldBytes(f, stored);
    try {
        WriteRecord(recno_, buffer_.data());
    } catch (...) {
        std::copy(before.begin(), before.end(), buffer_.begin());
        throw;
    }
}

std::string WorkArea::GetMemo(std::string_view field) {
    return ReadMemo(RequireMemoField(field));
}

uint32_t WorkArea::BlobLength(std::string_view field) {
    const FieldDesc& f = RequireMemoField(field);
    const uint32_t block = ParseMemoPointer(FieldBytes(f));
    if (const MemoSeen* m = SeenMemo(f, block)) {
        return m->length;
    }
    uint32_t length = 0;
    // ReadShort gives the length and possibly the data, and both are cached for ReadMemo.
    std::optional<std::string> data = table_->Memo()->ReadShort(block, &length);
    memoSeen_ = MemoSeen{standing_, f.offset, block, length, std::move(data)};
    return length;
}

void WorkArea::PutBlob(std::string_view field, const void* data, uint32_t length) {
    // PutBlob needs no current record and writes no record; the new pointer reaches the file only
    // when the record is written later, for example through PutRecord.
    const FieldDesc& f = RequireMemoField(field);
    RequireWritable();
    const uint32_t block =
        length == 0 ? 0 : WriteMemo(std::string_view(static_cast<const char*>(data), length));
    SetFieldBytes(f, FormatMemoPointer(block, f.width));
}

}  // namespace xb
