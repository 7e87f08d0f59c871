// Pictures written as files, whole or not at all, with the reason when not: the
// screenshots of test runs, which a harness compares once the run has ended.
#pragma once

#include <string>

#include "raylib.h"

namespace zimbrel {

// Encodes `image` by the type its file name's extension names (kPictureFileTypes) and
// writes it under a temporary name first (os::writeFileReplacing), so that a failed
// write (a full disk) leaves no cut picture under `fileName`: that name keeps what it
// held before. False, with the reason in `errorText` (when given): the failing call's
// own words ("No space left on device"), or why nothing could be encoded.
bool writePictureFile(Image image, const char* fileName, std::string* errorText = nullptr);

}  // namespace zimbrel
