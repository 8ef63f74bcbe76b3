/*
 * Stores call-log rows that wait for the log in a text file, with a progress file beside it, and
 * lists where such files may lie. A rows file is a header line, a token line, one tab-separated
 * escaped line per row and a closing count line; Write produces this and Rows checks it. The
 * progress file repeats the token, so ReadStand only accepts progress written for the rows file
 * whose token Rows or Write last set.
 */
#include "monitor/kept_calls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/rtl/whole_file.h"

namespace monitor {

namespace {

// The first line of every rows file; Rows rejects a file whose first line differs.
constexpr const char* kHeader = "Belverin bewaarde oproepen 1";

std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Backslash, tab, newline and carriage return become two-character escapes, so each row stays on
// one line and a tab only ever separates fields; SplitEscaped reverses this.
std::string Escape(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Always yields at least one field, so an empty line gives one empty field. A backslash takes the
// next character literally unless it is t, n or r, and a backslash at the very end is kept as is.
// Example: the characters a, backslash, t, b, tab, c give the two fields a-tab-b and c.
std::vector<std::string> SplitEscaped(const std::string& line) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char n = line[++i];
            fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The log's fields, in the table's order.
std::vector<std::string*> LogFields(telefoonrecordtype& b) {
    // Returns pointers into b, so callers read or assign the fields through them; b must outlive
    // the vector.
    return {&b.datum,  &b.tijd,     &b.nummer, &b.voornaam, &b.naam,  &b.aanhangsel,
            &b.straat, &b.postcode, &b.plaats, &b.msn,      &b.soort, &b.zoekstatus};
}

// Only spaces are stripped; a string of nothing but spaces gives an empty string.
std::string RightTrimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string NewToken() {
    std::random_device random;
    std::ostringstream out;
    out << std::hex << random() << random() << '-' << ::getpid();
    return out.str();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw KeptCallsError(Reason("kan niet lezen:", path));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw KeptCallsError(Reason("kan niet lezen:", path));
    }
    return text.str();
}

// Splits on newline without keeping it; a final newline adds no empty line, so text from Write
// gives exactly its header, token, row and closing lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The file whole, on the disk when this returns; its folder is made first (the user's state
// folder may not be there yet).
void WriteWhole(const std::string& path, const std::string& text) {
    std::error_code ec;
    // An error making the folder goes into ec and is not thrown here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    try {
        rtl::WriteWholeFileDurably(path, text);
    } catch (const std::exception& e) {
        throw KeptCallsError(e.what());
    }
}

}  // namespace

bool SameLogFields(const telefoonrecordtype& a, const telefoonrecordtype& b) {
    // Copies are made because LogFields needs non-const records. Trailing spaces are ignored, so
    // "Jansen  " equals "Jansen".
    auto x = a;
    auto y = b;
    const auto fx = LogFields(x);
    const auto fy = LogFields(y);
    for (std::size_t i = 0; i < fx.size(); ++i) {
        if (RightTrimmed(*fx[i]) != RightTrimmed(*fy[i])) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> KeptCallsPlaces(const std::string& programDir) {
    std::vector<std::string> places{programDir + "belverinlog-bewaard.txt"};
    std::string state;
    // Only an absolute path counts: an unset or relative XDG_STATE_HOME falls back to HOME, and
    // with neither only the program folder is returned.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
        state = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        state = std::string(home) + "/.local/state";
    }
    if (!state.empty()) {
        // FNV-1a: the same folder gives the same name in every run.
        std::uint64_t hash = 14695981039346656037ull;
        for (const unsigned char c : programDir) {
            hash = (hash ^ c) * 1099511628211ull;
        }
        std::ostringstream name;
        name << state << "/belverin/bewaard-" << std::hex << hash << ".txt";
        places.push_back(name.str());
    }
    return places;
}

bool KeptCallsFile::Exists() const {
    struct stat st {};
    // True for any existing entry at the path, readable or not.
    return ::stat(path_.c_str(), &st) == 0;
}

std::vector<KeptRow> KeptCallsFile::Rows() {
    const auto lines = Lines(ReadAll(path_));
    // A whole file has at least the header, the token line and the closing line, so a file with no
    // rows is three lines.
    if (lines.size() < 3 || lines[0] != kHeader || lines[1].rfind("token ", 0) != 0) {
        throw KeptCallsError("geen bestand met bewaarde oproepen: " + path_);
    }
    const std::string& end = lines.back();
    // The closing line carries the row count, so a file cut short fails here: two rows give five
    // lines and need "einde 2".
    if (end != "einde " + std::to_string(lines.size() - 3)) {
        throw KeptCallsError("onvolledig bestand met bewaarde oproepen: " + path_);
    }
    // Keeps the token read, so a later Write through this object keeps it and ReadStand matches
    // the progress beside this file.
    token_ = lines[1].substr(6);
    std::vector<KeptRow> rows;
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        const auto fields = SplitEscaped(lines[i]);
        KeptRow row;
        auto targets = LogFields(row.beller);
        // Each row line is the flags, an empty field, then the twelve log fields; any other count
        // means the line cannot be read.
        if (fields.size() != targets.size() + 2) {
            throw KeptCallsError("onleesbare regel " + std::to_string(i + 1) + " in " + path_);
        }
        // The flags field holds o for meteenopslaan and m for maybeLogged, each otherwise a dash.
        row.meteenopslaan = fields[0].find('o') != std::string::npos;
        row.maybeLogged = fields[0].find('m') != std::string::npos;
        for (std::size_t f = 0; f < targets.size(); ++f) {
            *targets[f] = fields[f + 2];
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void KeptCallsFile::Write(const std::vector<KeptRow>& rows) {
    // Only an object without a token makes a new one; after Rows or an earlier Write the token
    // stays, so existing progress remains valid.
    if (token_.empty()) {
        token_ = NewToken();
    }
    std::string text = std::string(kHeader) + "\ntoken " + token_ + "\n";
    for (const KeptRow& row : rows) {
        auto beller = row.beller;
        std::string flags;
        flags += row.meteenopslaan ? 'o' : '-';
        flags += row.maybeLogged ? 'm' : '-';
        text += flags + "\t";
        for (const std::string* field : LogFields(beller)) {
            text += "\t" + Escape(*field);
        }
        text += "\n";
    }
    // The count closes the file, so Rows can tell a whole file from a cut one.
    text += "einde " + std::to_string(rows.size()) + "\n";
    WriteWhole(path_, text);
}

KeptCallsFile::Stand KeptCallsFile::ReadStand() const {
    Stand stand;
    std::ifstream in(StandPath());
    std::string line;
    // No progress counts unless its first line names this file's token; before Rows or Write has
    // set one, the token is empty and nothing is read.
    if (!std::getline(in, line) || line != "token " + token_ || token_.empty()) {
        return stand;
    }
    Stand read;
    bool whole = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        std::size_t n = 0;
        words >> word;
        if (word == "einde") {
            whole = true;
            break;
        }
        // A line without a number discards the whole progress; other words followed by a number
        // are skipped.
        if (!(words >> n)) {
            return stand;
        }
        if (word == "klaar") {
            read.done.insert(n);
        } else if (word == "bezig") {
            read.writing = n;
        }
    }
    // Only progress that reaches its einde line is used, so a cut file gives an empty Stand.
    return whole ? read : stand;
}

void KeptCallsFile::WriteStand(const Stand& stand) {
    std::string text = "token " + token_ + "\n";
    for (const std::size_t n : stand.done) {
        text += "klaar " + std::to_string(n) + "\n";
    }
    if (stand.writing) {
        text += "bezig " + std::to_string(*stand.writing) + "\n";
    }
    text += "einde\n";
    WriteWhole(StandPath(), text);
}

void KeptCallsFile::Remove() {
    ::unlink(path_.c_str());
    ::unlink(StandPath().c_str());
    // Clearing the token makes the next Write start a new one.
    token_.clear();
}

}  // namespace monitor
