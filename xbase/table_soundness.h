#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xbase {

// What is wrong with one of a table's files, in Dutch.
struct TableDamage {
    std::string file;    // the file at fault, by its name without the folder
    std::string reason;  // what is wrong with it

    // The reason, preceded by the file's name when that is not the table's own `dbfName` (in any
    // case).
    std::string Text(const std::string& dbfName) const;
};

// A table's files as they lie on disk, read without the engine.
struct TableSoundness {
    bool exists = false;        // the DBF file is there
    std::uint32_t counted = 0;  // the records its header counts
    std::optional<TableDamage> damage;

    bool Sound() const { return exists && !damage; }
};

// Checks a table the way a pack or a carry-over would rely on it: the DBF's header agrees with
// itself and with the file's size (no record counted that the file does not hold), and when the
// table has memo fields, its memo file is there with a header, and every memo a record points to
// lies whole in it. A DBF that is not there is no damage (`exists` false): opening it says so.
TableSoundness CheckTableSoundness(const std::string& dbfPath);

// The files of the table at `dbfPath` that exist, as found without regard to case: the DBF and,
// when the table has memo fields, its memo file.
std::vector<std::string> TableFiles(const std::string& dbfPath);

}  // namespace xbase
