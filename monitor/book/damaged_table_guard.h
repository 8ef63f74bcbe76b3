#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "xbase/table_soundness.h"

namespace book {

// A table found damaged before start-up would pack it, and the copy of its files kept then.
struct KeptDamagedTable {
    std::string dbfName;  // the table's file, by name
    xbase::TableDamage damage;
    std::string copyFolder;  // where the copy lies; empty when none could be made
    std::string copyError;   // why not

    // The notice for the user, in Dutch; `table` names the table ("Het logboek"), `openFailure`
    // is why it did not open even to be read, if so.
    std::string Notice(const std::string& table,
                       const std::optional<std::string>& openFailure) const;
};

// Checks the table at `dbfPath` before start-up packs it (xbase/table_soundness.h). Sound or
// absent: nothing. Damaged: a byte-equal copy of its files and of those `extraFiles` that exist
// (its index files) is kept in a new folder beside it, "beschadigd-<table>-<date>-<time>", which
// never replaces an earlier one; a folder that holds these very bytes already is named again
// instead, so that a table left damaged is not copied at every start.
std::optional<KeptDamagedTable> KeepDamagedTable(const std::string& dbfPath,
                                                 const std::vector<std::string>& extraFiles,
                                                 std::time_t now);

}  // namespace book
