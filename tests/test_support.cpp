/*
 * Gives the test suites a unique temporary folder and whole-file reads and writes of raw bytes.
 * The folder is made when its object is constructed, and its tree is deleted, as far as that
 * works, when the object is destroyed. Failing to open a file throws, while file system errors
 * during the deletion are swallowed.
 */
#include "test_support.h"

#include <unistd.h>
#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zimbrel::test {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto name = "zimbrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                    std::to_string(rd() % 100000);
        path_ = base / name;
        // create_directory returns false for a folder that already exists, so the loop goes on to
        // the next counter value instead of sharing it.
        if (std::filesystem::create_directory(path_)) break;
    }
}

namespace {

// Removes what it can and leaves the rest. A file still open elsewhere cannot go on
// Windows, where the library's remove_all then goes round for ever.
void removeTree(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is itself removed and the
    // contents of its target stay.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
        std::vector<std::filesystem::path> entries;
        for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        for (const std::filesystem::path& entry : entries) removeTree(entry);
    }
    std::filesystem::remove(path, ec);
}

}  // namespace

TempDir::~TempDir() { removeTree(path_); }

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zimbrel::test
