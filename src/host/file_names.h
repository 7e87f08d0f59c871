// Names that come from a disc image or its data archive, made safe to use as
// file names below a target folder.
#pragma once

#include <string>
#include <string_view>

namespace zimbrel {

// True when `name` can only name something directly inside its folder: not empty,
// not "." or "..", and without "/", "\\", ":", NUL or other control bytes.
bool isSafeFileName(std::string_view name);

// The name with ASCII letters upper-cased: installed files carry the upper-case
// names the program looks for, whatever case the image uses.
std::string upperCaseName(std::string_view name);

}  // namespace zimbrel
