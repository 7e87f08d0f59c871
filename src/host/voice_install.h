// Second voice languages: English voices (and dubbed movies) from a European image,
// Japanese voices from a Japanese image, installed into the disc folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zimbrel {

struct SetupProgress;

// SOUND_EN_DUB/ZMBSOUND.SFS, and MOVIE_EN_DUB copies of the North American movies
// carrying the European movies' English sound where the two line up.
bool setupEnglishVoices(const std::filesystem::path& image, SetupProgress& progress, std::string& errorText);
bool setupEnglishVoicesIn(const std::filesystem::path& image, const std::filesystem::path& discFolder,
                          SetupProgress& progress, std::string& errorText);

// SOUND_JP/ZMBSOUND.SFS from the Japanese image.
bool setupJapaneseVoices(const std::filesystem::path& image, SetupProgress& progress, std::string& errorText);
bool setupJapaneseVoicesIn(const std::filesystem::path& image, const std::filesystem::path& discFolder,
                           SetupProgress& progress, std::string& errorText);

// Writes bytes to path + ".partial" and moves that over path.
bool writeFileAtomic(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                     std::string& errorText);

}  // namespace zimbrel
