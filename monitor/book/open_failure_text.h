#pragma once

#include <exception>
#include <string>

namespace book {

// What a failed open of a table says: the table's file by name, the exception's message and,
// for an engine error, the engine's own words for why it did not open.
std::string OpenFailureText(const std::string& fileName, const std::exception& e);

}  // namespace book
