// Helpers shared by the test suites.
#pragma once

#include <filesystem>
#include <string>

namespace zimbrel::test {

// A fresh empty folder under the system temp folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

#if defined(ZIMBREL_EXE)
// Path of the built game executable (a build without the window has none).
inline std::filesystem::path gameExe() { return ZIMBREL_EXE; }
#endif

}  // namespace zimbrel::test
