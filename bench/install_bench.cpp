// Throughput of the game-data installation from a large synthetic disc image, next
// to a plain copy of the same bytes on the same disk in the same run.
//
// ZIMBREL_BENCH_DATA_MIB sets the size of DATA.BIN in MiB (default 1024).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "fixtures/disc_image.h"
#include "fixtures/edition_discs.h"
#include "host/data_install.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kFileBytes = 8u << 20;  // each archive file

std::uint64_t dataMiB() {
    const char* v = std::getenv("ZIMBREL_BENCH_DATA_MIB");
    const long n = v ? std::atol(v) : 1024;
    return n > 8 ? static_cast<std::uint64_t>(n) : 8;
}

// The image is built once: DATA.DIR names files of 8 MiB that lie back to back in a
// DATA.BIN streamed to disk, so the bytes never sit in memory whole.
struct BenchImage {
    zimbrel::test::TempDir dir;
    fs::path image = dir / "big.iso";
    fs::path dataBin = dir / "staging/DATA.BIN";
    std::uint64_t binBytes = 0;

    BenchImage() {
        const std::uint64_t files = dataMiB() * (1u << 20) / kFileBytes;
        zimbrel::fixtures::UsaDiscDesc desc;
        desc.archive.packs.clear();
        desc.archive.main.files.clear();
        desc.archive.main.dirs.clear();
        for (std::uint64_t i = 0; i < files; ++i) {
            auto& folder = desc.archive.main.dirs.emplace_back();
            folder.name = "D" + std::to_string(i);
            folder.files.push_back({"F" + std::to_string(i) + ".BIN", "", kFileBytes,
                                    static_cast<std::uint32_t>(i * kFileBytes)});
        }
        zimbrel::fixtures::UsaDisc disc = zimbrel::fixtures::usaDisc(desc);
        binBytes = files * kFileBytes;
        for (const auto& f : disc.files)
            if (f.path != "DATA.BIN") zimbrel::test::writeFile(dir / "staging" / f.path, f.bytes);
        writeDataBin();
        zimbrel::fixtures::buildDiscImage(dir / "staging", image);
        ::sync();
        recache(image);
        recache(dataBin);
    }

    // The image and DATA.BIN were written by different programs in different pieces,
    // which leaves their cached pages in different shapes (the image's copied about
    // 15 % slower). Both are dropped and read back the same way, as a first read from
    // the disk would cache them, so the two timed copies start from like sources.
    static void recache(const fs::path& p) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        std::vector<char> buffer(1u << 20);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }

    void writeDataBin() {
        std::ofstream out(dataBin, std::ios::binary);
        std::string chunk(1u << 20, '\0');
        for (std::uint64_t at = 0; at < binBytes; at += chunk.size()) {
            for (std::size_t i = 0; i < chunk.size(); i += 64) chunk[i] = static_cast<char>((at + i) >> 6);
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
};

BenchImage& benchImage() {
    static BenchImage image;
    return image;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Each iteration installs the data into a fresh folder and copies DATA.BIN's bytes
// with a plain file copy into the same folder. The counters give the best rate of
// each (the machine's other work only ever slows a run down) and their ratio.
void BM_InstallDataVersusPlainCopy(benchmark::State& state) {
    BenchImage& bench = benchImage();
    double installSeconds = 1e30;
    double copySeconds = 1e30;
    bool copyFirst = false;  // the order alternates, so neither always runs after the other's writes
    for (auto _ : state) {
        const fs::path exe = bench.dir / "exe";
        fs::create_directories(exe);
        zimbrel::SetupProgress progress;
        std::string error;
        bool ok = true;
        double install = 0;
        double copy = 0;
        auto timeInstall = [&] {
            ::sync();  // each timed part starts with no dirty pages left by the other
            const auto t0 = Clock::now();
            ok = zimbrel::setupUsaData(bench.image, exe, true, false, progress, error);
            install = seconds(Clock::now() - t0);
        };
        auto timeCopy = [&] {
            ::sync();
            const auto t0 = Clock::now();
            fs::copy_file(bench.dataBin, exe / "copy.bin", fs::copy_options::overwrite_existing);
            copy = seconds(Clock::now() - t0);
        };
        if (copyFirst) {
            timeCopy();
            timeInstall();
        } else {
            timeInstall();
            timeCopy();
        }
        copyFirst = !copyFirst;
        if (!ok) {
            state.SkipWithError(error.c_str());
            break;
        }
        installSeconds = std::min(installSeconds, install);
        copySeconds = std::min(copySeconds, copy);
        state.SetIterationTime(install);
        fs::remove_all(exe);
        ::sync();
    }
    const double mib = static_cast<double>(bench.binBytes) / (1 << 20);
    state.counters["install_MiB_per_s"] = mib / installSeconds;
    state.counters["copy_MiB_per_s"] = mib / copySeconds;
    state.counters["install_vs_copy"] = copySeconds / installSeconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(bench.binBytes) * state.iterations());
}
BENCHMARK(BM_InstallDataVersusPlainCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
