#pragma once

#include <string_view>

namespace terravol {

// What happened to a file that could not be written, in the user's words (UTF-8), from the system's code of the
// failure (errno): the disk full, no permission to write, the file or its folder missing. Empty for any other
// code: the caller then says that the file could not be written.
std::string_view fileFailurePhrase(int systemCode);

} // namespace terravol
