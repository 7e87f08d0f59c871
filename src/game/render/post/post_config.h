// Which post passes run and where their render targets are dumped: the
// environment variables ZIMBREL_POST (letters of the passes, default "eiks")
// and ZIMBREL_POST_DUMP (a folder), each read once on first use.
#pragma once

#include <string>

namespace zimbrel::game::post {

// Letters in use: 'e' depth of field, 'i' bloom, 'k' overlay, 's' shadow map.
bool postPassEnabled(char letter);
// The dump folder; empty when dumps are off.
const std::string& postDumpFolder();
// Reads both variables again (tests change them within one process).
void postConfigReload();

}  // namespace zimbrel::game::post
