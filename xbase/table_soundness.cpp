/*
 * Checks a DBF table and its memo file straight from disk, without the engine, and reports the
 * first contradiction it finds as a Dutch reason tied to a file. CheckTableSoundness resolves the
 * path ignoring case and opens it through ReadFile. ReadHeader parses and cross-checks the header
 * and field descriptors into a Header. The counted records are then compared with the file's size.
 * When memo fields exist, CheckMemos reads the records in chunks and checks every memo pointer
 * against the memo file. TableFiles lists whichever of the table's files exist.
 */
#include "xbase/table_soundness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/rtl/program_folder.h"

namespace xbase {

namespace {

// The fixed part of the header before the field descriptors; ReadHeader takes the record count
// from bytes 4-7, the header length from 8-9 and the record length from 10-11, all little-endian.
constexpr std::size_t kPrefixSize = 32;
// Each field descriptor is 32 bytes; ReadHeader reads the name's first byte at 0, the type at 11
// and the width at 16.
constexpr std::size_t kDescriptorSize = 32;
// Room after the field list's terminator that writers of such tables use (a backlink, a pad).
constexpr std::size_t kMaxHeaderTail = 263 + 1;
// Blocks before this offset belong to the memo file's header, so a memo starting below it is out
// of place.
constexpr std::uint64_t kMemoHeaderSize = 512;
// Records read at once while the memo pointers are checked.
constexpr std::size_t kChunkBytes = 1 << 20;

// Little-endian, as the DBF header and four-byte memo pointers hold numbers; bytes 0x10 0x27 0 0
// give 10000.
std::uint32_t Le32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Big-endian, as the memo file holds each memo's length.
std::uint32_t Be32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

// The part after the last '/', or the whole path when there is none.
std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder with its trailing '/', or "./" for a bare name, ready to pass to
// ResolveCaseInsensitive with the name.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Splits the path so that only its last part is matched ignoring case.
std::string Found(const std::string& path) {
    return rtl::ResolveCaseInsensitive(FolderOf(path), NameOf(path));
}

// The memo file's name as the engine looks for it: the extension's case follows the table's.
std::string MemoPathFor(const std::string& dbfPath) {
    const auto slash = dbfPath.rfind('/');
    auto dot = dbfPath.rfind('.');
    // A dot before the last slash belongs to a folder, so the name has no extension and the memo
    // extension is appended to the whole path.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        dot = dbfPath.size();
    }
    // Only the extension's first letter decides: 'w.dbf' gives 'w.fpt', while 'w.DBF' and 'w' both
    // give 'w.FPT'.
    const bool lower =
        dot + 1 < dbfPath.size() && std::islower(static_cast<unsigned char>(dbfPath[dot + 1])) != 0;
    return dbfPath.substr(0, dot) + (lower ? ".fpt" : ".FPT");
}

// Owns a read-only descriptor and closes it on destruction; copying is deleted so the descriptor
// is closed only once.
class ReadFile {
  public:
    explicit ReadFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        // errno is kept when the open fails; a failed fstat leaves the size at 0.
        error_ = fd_ < 0 ? errno : 0;
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
            size_ = static_cast<std::uint64_t>(st.st_size);
        }
    }
    ~ReadFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool Opened() const { return fd_ >= 0; }
    int Error() const { return error_; }
    std::uint64_t Size() const { return size_; }

    // Reads up to `length` bytes at `at`; the count read (short only at the end or on an error).
    std::size_t Read(std::uint64_t at, void* into, std::size_t length) {
        std::size_t done = 0;
        while (done < length) {
            // pread reads at an explicit offset, so no shared file position is moved; a short read
            // loops for the rest.
            const ssize_t n = ::pread(fd_, static_cast<char*>(into) + done, length - done,
                                      static_cast<off_t>(at + done));
            // An interrupted read is retried without advancing.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // 0 is the end of file; a failure keeps errno in error_ for the caller's message.
            if (n <= 0) {
                if (n < 0) {
                    error_ = errno;
                }
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

  private:
    int fd_;
    // errno of the failed open or of the last failed read.
    int error_ = 0;
    std::uint64_t size_ = 0;
};

// A memo field's place and width in a record, as ReadHeader finds them.
struct MemoField {
    std::size_t offset = 0;  // in the record, after the deleted flag
    std::size_t width = 0;
};

// The header values the checks use, with the memo fields in field order.
struct Header {
    std::uint32_t counted = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    std::vector<MemoField> memos;
};

// The memo pointer as the engine stores it: four bytes, or digits right-aligned in blanks.
std::optional<std::uint32_t> MemoPointer(const unsigned char* at, std::size_t width) {
    // A four-byte field holds a little-endian block number; any other width holds decimal text.
    if (width == 4) {
        return Le32(at);
    }
    std::uint64_t value = 0;
    bool digits = false;
    for (std::size_t i = 0; i < width; ++i) {
        const unsigned char c = at[i];
        // Leading blanks or NULs are skipped, and the first one after digits ends the number: '
        // 1234' gives 1234, and an all-blank field gives 0, no memo.
        if (c == ' ' || c == '\0') {
            if (digits) {
                break;
            }
            continue;
        }
        // Any other byte makes the pointer unreadable.
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        digits = true;
        value = value * 10 + (c - '0');
        // A value over 32 bits is refused rather than truncated; '4294967296' fails here.
        if (value > 0xFFFFFFFFull) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// The header's parts, or what contradicts.
std::optional<std::string> ReadHeader(ReadFile& file, Header& h) {
    unsigned char prefix[kPrefixSize];
    if (file.Read(0, prefix, sizeof prefix) != sizeof prefix) {
        return "het bestand is te kort voor een kop (" + std::to_string(file.Size()) + " bytes)";
    }
    h.counted = Le32(prefix + 4);
    h.headerLength = static_cast<std::uint16_t>(prefix[8] | prefix[9] << 8);
    h.recordLength = static_cast<std::uint16_t>(prefix[10] | prefix[11] << 8);
    // The header must hold at least the prefix and the terminator byte, and cannot be longer than
    // the file.
    if (h.headerLength < kPrefixSize + 1 || h.headerLength > file.Size()) {
        return "de kop geeft een koplengte van " + std::to_string(h.headerLength) +
               " bytes op, het bestand is " + std::to_string(file.Size()) + " bytes";
    }
    // A zero record length would divide by zero in the record count and in the chunk size.
    if (h.recordLength == 0) {
        return std::string("de kop geeft een recordlengte van 0 op");
    }
    // The whole header is read again so descriptors can be indexed from offset 0.
    std::vector<unsigned char> bytes(h.headerLength);
    if (file.Read(0, bytes.data(), bytes.size()) != bytes.size()) {
        return std::string("de kop is niet te lezen (") + std::strerror(file.Error()) + ")";
    }
    std::size_t pos = kPrefixSize;
    // Starting at 1 makes each memo offset widths - 1 and lets the sum match the record length: a
    // 40-byte field, then a 10-byte memo, give the memo offset 40 and a total of 51.
    std::size_t widths = 1;  // the deleted flag
    int fields = 0;
    // Descriptors run in 32-byte steps until a 0x0D byte; reaching the header's end first means
    // the list has no terminator.
    for (;; pos += kDescriptorSize) {
        if (pos >= h.headerLength) {
            return std::string("de lijst van velden in de kop heeft geen einde");
        }
        if (bytes[pos] == 0x0D) {
            break;
        }
        // A descriptor cut off by the header's end is refused before its bytes are read.
        if (pos + kDescriptorSize > h.headerLength) {
            return std::string("de lijst van velden loopt voorbij het einde van de kop");
        }
        const unsigned char* d = bytes.data() + pos;
        ++fields;
        const std::size_t width = d[16];
        if (d[0] == '\0' || width == 0) {
            return "veld " + std::to_string(fields) + " in de kop heeft geen naam of breedte";
        }
        // Type byte 'M' in either case marks a memo field.
        if (std::toupper(d[11]) == 'M') {
            h.memos.push_back({widths - 1, width});
        }
        widths += width;
    }
    if (fields == 0) {
        return std::string("de kop noemt geen velden");
    }
    // At most kMaxHeaderTail bytes may follow the terminator: with two fields the terminator sits
    // at 96, so a header of 97 + 264 = 361 bytes passes and one of 362 fails.
    if (h.headerLength - (pos + 1) > kMaxHeaderTail) {
        return "de kop is " + std::to_string(h.headerLength) + " bytes lang, zijn " +
               std::to_string(fields) + " velden vragen er " + std::to_string(pos + 1);
    }
    if (widths != h.recordLength) {
        return "de kop spreekt zichzelf tegen: een record is volgens de kop " +
               std::to_string(h.recordLength) + " bytes, de velden zijn samen " +
               std::to_string(widths) + " bytes";
    }
    return std::nullopt;
}

// Every memo pointer of every record against the memo file; the damage, if any (a damage of
// the DBF itself leaves `file` empty).
std::optional<TableDamage> CheckMemos(ReadFile& dbf, const Header& h, std::uint32_t held,
                                      const std::string& memoPath) {
    const std::string found = rtl::ResolveCaseInsensitive(FolderOf(memoPath), NameOf(memoPath));
    const std::string memoName = NameOf(found);
    ReadFile memo(found);
    if (!memo.Opened()) {
        return TableDamage{memoName, memo.Error() == ENOENT
                                         ? std::string("het memobestand ontbreekt")
                                         : std::string("het memobestand is niet te lezen (") +
                                               std::strerror(memo.Error()) + ")"};
    }
    unsigned char head[8];
    if (memo.Size() < kMemoHeaderSize || memo.Read(0, head, sizeof head) != sizeof head) {
        return TableDamage{memoName, "het memobestand is te kort voor een kop (" +
                                         std::to_string(memo.Size()) + " bytes)"};
    }
    // The block size is the big-endian 16-bit value in bytes 6-7 of the memo header; 0 would put
    // every memo at offset 0.
    const std::uint64_t blockSize = static_cast<std::uint64_t>(head[6] << 8 | head[7]);
    if (blockSize == 0) {
        return TableDamage{memoName, "de kop van het memobestand geeft een blokgrootte van 0 op"};
    }
    const std::string cut = "het memobestand is afgekapt (" + std::to_string(memo.Size()) +
                            " bytes): het memo van record ";
    std::uint32_t lastBlock = 0;
    std::uint32_t lastRecord = 0;
    // Records are read in chunks of about 1 MiB, and at least one record per chunk: a record
    // length of 51 gives 20560 records per chunk.
    const std::size_t perChunk = std::max<std::size_t>(1, kChunkBytes / h.recordLength);
    std::vector<unsigned char> chunk(perChunk * h.recordLength);
    for (std::uint32_t first = 0; first < held; first += static_cast<std::uint32_t>(perChunk)) {
        const std::size_t count = std::min<std::size_t>(perChunk, held - first);
        const std::size_t bytes = count * h.recordLength;
        // 64-bit arithmetic keeps header + first * recordLength from overflowing on large files.
        const std::uint64_t at = h.headerLength + std::uint64_t{first} * h.recordLength;
        // A failed read here is damage to the DBF, so the file is left empty for the caller to
        // fill in.
        if (dbf.Read(at, chunk.data(), bytes) != bytes) {
            return TableDamage{
                {},
                std::string("de records zijn niet te lezen (") + std::strerror(dbf.Error()) + ")"};
        }
        for (std::size_t r = 0; r < count; ++r) {
            // +1 skips the deleted flag, matching the offsets ReadHeader stored.
            const unsigned char* record = chunk.data() + r * h.recordLength + 1;
            const auto recno = static_cast<std::uint32_t>(first + r + 1);
            for (const MemoField& field : h.memos) {
                const std::optional<std::uint32_t> block =
                    MemoPointer(record + field.offset, field.width);
                if (!block) {
                    return TableDamage{
                        {},
                        "de memoverwijzing van record " + std::to_string(recno) + " is onleesbaar"};
                }
                // Block 0 means the record has no memo.
                if (*block == 0) {
                    continue;
                }
                // Block 8 with block size 64 starts at 512, the first block after the header; the
                // memo's own 8-byte header must also fit in the file.
                const std::uint64_t start = *block * blockSize;
                if (start < kMemoHeaderSize || start + 8 > memo.Size()) {
                    return TableDamage{memoName, cut + std::to_string(recno) + " (blok " +
                                                     std::to_string(*block) +
                                                     ") ligt buiten het bestand"};
                }
                // The highest block pointed to is kept, with its record; on equal blocks the later
                // record wins.
                if (*block >= lastBlock) {
                    lastBlock = *block;
                    lastRecord = recno;
                }
            }
        }
    }
    // Memos are added at the end: the last one lying whole means the file was not cut.
    if (lastBlock != 0) {
        // The memo's 8-byte header holds its length big-endian in bytes 4-7, and header and data
        // together must end within the file.
        const std::uint64_t start = lastBlock * blockSize;
        if (memo.Read(start, head, sizeof head) != sizeof head ||
            start + 8 + Be32(head + 4) > memo.Size()) {
            return TableDamage{memoName, cut + std::to_string(lastRecord) + " (blok " +
                                             std::to_string(lastBlock) +
                                             ") loopt voorbij het einde"};
        }
    }
    return std::nullopt;
}

}  // namespace

std::string TableDamage::Text(const std::string& dbfName) const {
    // Names must match in length and compare ignoring case: damage to 'W.DBF' reads as just the
    // reason for table 'w.dbf', while 'w.FPT' is put in front as 'w.FPT: '.
    const bool sameName =
        std::equal(file.begin(), file.end(), dbfName.begin(), dbfName.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return file.empty() || sameName ? reason : file + ": " + reason;
}

TableSoundness CheckTableSoundness(const std::string& dbfPath) {
    TableSoundness result;
    // The path is resolved ignoring case first, so messages name the files as they are on disk.
    const std::string path = Found(dbfPath);
    const std::string name = NameOf(path);
    ReadFile dbf(path);
    if (!dbf.Opened()) {
        // Only ENOENT counts as absent; any other failed open means the file is there but cannot
        // be read, which is damage.
        result.exists = dbf.Error() != ENOENT;
        if (result.exists) {
            result.damage = TableDamage{name, std::string("het bestand is niet te lezen (") +
                                                  std::strerror(dbf.Error()) + ")"};
        }
        return result;
    }
    result.exists = true;
    Header h;
    if (std::optional<std::string> wrong = ReadHeader(dbf, h)) {
        result.damage = TableDamage{name, *wrong};
        return result;
    }
    result.counted = h.counted;
    // The whole records after the header: 1000 bytes with a 97-byte header and 51-byte records
    // hold 17, with a partial last record or end marker left over.
    const std::uint64_t held = (dbf.Size() - h.headerLength) / h.recordLength;
    // More records than counted is allowed; only fewer is damage.
    if (held < h.counted) {
        result.damage =
            TableDamage{name, "het bestand is afgekapt: de kop telt " + std::to_string(h.counted) +
                                  " records, het bestand bevat er " + std::to_string(held)};
        return result;
    }
    if (!h.memos.empty()) {
        // Only the counted records are checked, not any extra ones the file holds.
        result.damage = CheckMemos(dbf, h, h.counted, MemoPathFor(path));
        // Damage to the DBF itself comes back with no file name and is charged to the table here.
        if (result.damage && result.damage->file.empty()) {
            result.damage->file = name;
        }
    }
    return result;
}

std::vector<std::string> TableFiles(const std::string& dbfPath) {
    std::vector<std::string> files;
    const std::string path = Found(dbfPath);
    struct stat st {};
    // A table not on disk gives an empty list.
    if (::stat(path.c_str(), &st) != 0) {
        return files;
    }
    files.push_back(path);
    // The memo file goes with the table whenever it is there, whatever the header says.
    const std::string memo = MemoPathFor(path);
    const std::string found = rtl::ResolveCaseInsensitive(FolderOf(memo), NameOf(memo));
    if (::stat(found.c_str(), &st) == 0) {
        files.push_back(found);
    }
    return files;
}

}  // namespace xbase
