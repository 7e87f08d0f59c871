// Throughput of the game-data installation from a large synthetic disc image, next
// to a plain copy of the same bytes in the same run.
//
// The baselines copy the same byte ranges out of the same image (so the sources have
// the same 2048-byte sector alignment) into files of the same names, with the
// read-and-write loop of a plain file copy (128 KiB buffer, as cp uses when the system
// cannot copy between the files itself). Both pay the disk, as the installation does:
// the first flushes each file as it finishes (fsync; counters install_vs_copy_*), the
// second copies everything and then waits for one full sync, as `cp -r` followed by
// `sync` does (counters install_vs_copy_then_sync_synced). Each round times every
// side, in an order that turns round by round, up to the end of the work (counters
// *_flushed) and up to the end of a full sync that follows it (counters *_synced).
// The counters are medians over the rounds, with the lowest and highest ratio as the
// spread.
//
// The second run of the benchmark (busy:1) times every side on a busy disk: another
// program writes to the same volume all along (ZIMBREL_BENCH_BUSY_MIB_S MiB a second,
// default 64, never flushed by it). An install that flushed the whole volume would wait
// for those writes too; flushing only its own files, it keeps up with the copy. The
// target is install_vs_copy_flushed of at least 0.9 (each side's own files on the
// disk; the full sync after it would wait for the other program too).
//
// ZIMBREL_BENCH_DATA_MIB sets the size of DATA.BIN in MiB (default 1024, at most
// 4088: DATA.DIR holds 32-bit offsets and an ISO 9660 file is below 4 GiB);
// ZIMBREL_BENCH_ROUNDS sets the number of rounds (default 5). ZIMBREL_BENCH_IMAGE
// names a disc image to keep: built there when missing, used as it is when present
// (so that the program's own `--setup-data` can be timed on the same image).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fixtures/disc_image.h"
#include "fixtures/edition_discs.h"
#include "host/data_archive.h"
#include "host/data_install.h"
#include "host/iso_reader.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kFileBytes = 8u << 20;  // each archive file
constexpr std::uint64_t kMaxDataMiB = 4096 - kFileBytes / (1u << 20);
constexpr std::size_t kPlainCopyBuffer = 128u << 10;

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* v = std::getenv(name);
    return v ? std::strtoull(v, nullptr, 10) : fallback;
}

std::uint64_t dataMiB() { return std::max<std::uint64_t>(envNumber("ZIMBREL_BENCH_DATA_MIB", 1024), 8); }

struct CopiedFile {
    std::string name;
    std::uint64_t imageOffset = 0;
    std::uint64_t size = 0;
};

// The image is built once: DATA.DIR names files of 8 MiB that lie back to back in a
// DATA.BIN streamed to disk, so the bytes never sit in memory whole.
struct BenchImage {
    zimbrel::test::TempDir dir;
    fs::path image = keptImage().value_or(dir / "big.iso");
    std::uint64_t binBytes = 0;
    std::vector<CopiedFile> files;

    BenchImage() {
        if (!fs::exists(image)) build();
        locateFiles();
        ::sync();
        recache(image);
    }

    static std::optional<fs::path> keptImage() {
        const char* v = std::getenv("ZIMBREL_BENCH_IMAGE");
        return v && *v ? std::optional<fs::path>(v) : std::nullopt;
    }

    void build() {
        const std::uint64_t count = dataMiB() * (1u << 20) / kFileBytes;
        zimbrel::fixtures::UsaDiscDesc desc;
        desc.archive.packs.clear();
        desc.archive.main.files.clear();
        desc.archive.main.dirs.clear();
        for (std::uint64_t i = 0; i < count; ++i) {
            auto& folder = desc.archive.main.dirs.emplace_back();
            folder.name = "D" + std::to_string(i);
            folder.files.push_back({"F" + std::to_string(i) + ".BIN", "", kFileBytes,
                                    static_cast<std::uint32_t>(i * kFileBytes)});
        }
        zimbrel::fixtures::UsaDisc disc = zimbrel::fixtures::usaDisc(desc);
        const fs::path staging = dir / "staging";
        for (const auto& f : disc.files)
            if (f.path != "DATA.BIN") zimbrel::test::writeFile(staging / f.path, f.bytes);
        writeDataBin(staging / "DATA.BIN", count * kFileBytes);
        zimbrel::fixtures::buildDiscImage(staging, image);
        fs::remove_all(staging);
    }

    // The byte range of each archive file inside the image, as the install sees it.
    void locateFiles() {
        zimbrel::IsoImage iso;
        std::string error;
        if (!iso.open(image, &error)) throw std::runtime_error("cannot read the image: " + error);
        const auto dataBin = iso.findPath("DATA.BIN");
        const auto dataDir = iso.findPath("DATA.DIR");
        if (!dataBin || !dataDir) throw std::runtime_error("the image has no DATA.BIN or DATA.DIR");
        std::vector<std::uint8_t> dir(dataDir->size);
        std::vector<zimbrel::ExtractEntry> plan;
        if (!iso.readAt(iso.dataOffset(*dataDir), dir.data(), dir.size()) ||
            !zimbrel::planDataExtraction(dir, dataBin->size, plan, &error))
            throw std::runtime_error("cannot plan the extraction: " + error);
        for (const auto& e : plan) {
            files.push_back({e.outputPath, iso.dataOffset(*dataBin) + e.dataOffset, e.size});
            binBytes += e.size;
        }
    }

    // Dropped and read back as a first read from the disk would cache it, so every
    // round starts from the same cached source.
    static void recache(const fs::path& p) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        std::vector<char> buffer(1u << 20);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }

    static void writeDataBin(const fs::path& path, std::uint64_t bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        std::string chunk(1u << 20, '\0');
        for (std::uint64_t at = 0; at < bytes; at += chunk.size()) {
            for (std::size_t i = 0; i < chunk.size(); i += 64) chunk[i] = static_cast<char>((at + i) >> 6);
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
        if (!out.flush()) throw std::runtime_error("cannot write " + path.string() + " (disk full?)");
    }
};

enum class CopyFlush { EachFile, None };

// The plain copy: each file's bytes read from the image and written to a new file,
// which is flushed to the disk when it is whole if asked.
bool plainCopy(const BenchImage& bench, const fs::path& into, CopyFlush flush) {
    const int in = ::open(bench.image.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::vector<char> buffer(kPlainCopyBuffer);
    bool ok = true;
    for (const CopiedFile& f : bench.files) {
        const fs::path out = into / f.name;
        fs::create_directories(out.parent_path());
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return ::close(in), false;
        for (std::uint64_t done = 0; ok && done < f.size;) {
            const std::size_t n = std::min<std::uint64_t>(buffer.size(), f.size - done);
            ok = ::pread(in, buffer.data(), n, static_cast<off_t>(f.imageOffset + done)) == ssize_t(n) &&
                 ::write(fd, buffer.data(), n) == ssize_t(n);
            done += n;
        }
        ok = ok && (flush == CopyFlush::None || ::fsync(fd) == 0);
        ok = ::close(fd) == 0 && ok;
        if (!ok) break;
    }
    ::close(in);
    return ok;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Another program writing to the same disk at a steady rate, over and over into one
// file of its own, until it is destroyed; it never flushes, so its data waits in the
// system's cache for the disk as any program's writes do.
class BusyWriter {
public:
    BusyWriter(const fs::path& file, std::uint64_t mibPerSecond) {
        if (mibPerSecond == 0) return;
        thread_ = std::thread([this, file, mibPerSecond] { run(file, mibPerSecond); });
    }
    ~BusyWriter() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    BusyWriter(const BusyWriter&) = delete;
    BusyWriter& operator=(const BusyWriter&) = delete;

private:
    void run(const fs::path& file, std::uint64_t mibPerSecond) {
        constexpr std::uint64_t kChunk = 1u << 20;
        constexpr std::uint64_t kFileBytes = 512u << 20;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        std::vector<char> chunk(kChunk, 'b');
        const auto start = Clock::now();
        std::uint64_t written = 0;
        while (!stop_) {
            const double due = seconds(Clock::now() - start) * static_cast<double>(mibPerSecond);
            if (static_cast<double>(written / kChunk) >= due) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (::pwrite(fd, chunk.data(), kChunk, static_cast<off_t>(written % kFileBytes)) != ssize_t(kChunk)) break;
            written += kChunk;
        }
        ::close(fd);
        fs::remove(file);
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One baseline against the install, round by round.
struct Samples {
    explicit Samples(std::string baseline) : name(std::move(baseline)) {}
    std::string name;
    std::vector<double> install, copy, ratio;
    void add(double i, double c) {
        install.push_back(i);
        copy.push_back(c);
        ratio.push_back(c / i);
    }
    void report(benchmark::State& state, const std::string& suffix, double mib) const {
        state.counters["install_MiB_per_s_" + suffix] = mib / median(install);
        state.counters[name + "_MiB_per_s_" + suffix] = mib / median(copy);
        state.counters["install_vs_" + name + "_" + suffix] = median(ratio);
        state.counters["install_vs_" + name + "_min_" + suffix] = *std::min_element(ratio.begin(), ratio.end());
        state.counters["install_vs_" + name + "_max_" + suffix] = *std::max_element(ratio.begin(), ratio.end());
    }
};

// One side's time up to the end of its work and up to the end of the full sync after it.
struct Timing {
    double written = 0, onDisk = 0;
};

Timing timed(const std::function<bool()>& work, bool& ok) {
    ::sync();  // each timed part starts with no dirty pages left by another
    const auto t0 = Clock::now();
    ok = work() && ok;
    Timing t;
    t.written = seconds(Clock::now() - t0);
    ::sync();
    t.onDisk = seconds(Clock::now() - t0);
    return t;
}

// The iteration time is the install up to the end of its sync. Argument 1: on a busy disk.
void BM_InstallDataVersusPlainCopy(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    if (dataMiB() > kMaxDataMiB) {
        state.SkipWithError(("ZIMBREL_BENCH_DATA_MIB above " + std::to_string(kMaxDataMiB) +
                             ": DATA.DIR offsets and ISO 9660 file sizes are 32-bit")
                                .c_str());
        return;
    }
    std::unique_ptr<BenchImage> image;
    try {
        image = std::make_unique<BenchImage>();  // its folder goes with it, built or not
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("cannot build the image: ") + e.what()).c_str());
        return;
    }
    BenchImage& bench = *image;
    Samples flushed{"copy"}, synced{"copy"}, syncedOnce{"copy_then_sync"};
    int first = 0;  // the order turns, so no side always runs after another's writes
    for (auto _ : state) {
        const fs::path exe = bench.dir / "exe";
        const fs::path copyFolder = bench.dir / "copy";
        const fs::path copyOnceFolder = bench.dir / "copy_then_sync";
        fs::create_directories(exe);
        zimbrel::SetupProgress progress;
        std::string error;
        bool ok = true, copyOk = true;
        Timing install, copy, copyOnce;
        const BusyWriter otherProgram(bench.dir / "other_program.bin",
                                      busy ? envNumber("ZIMBREL_BENCH_BUSY_MIB_S", 64) : 0);
        const std::function<void()> sides[] = {
            [&] {
                install =
                    timed([&] { return zimbrel::setupUsaData(bench.image, exe, true, false, progress, error); }, ok);
            },
            [&] { copy = timed([&] { return plainCopy(bench, copyFolder, CopyFlush::EachFile); }, copyOk); },
            [&] { copyOnce = timed([&] { return plainCopy(bench, copyOnceFolder, CopyFlush::None); }, copyOk); },
        };
        for (int i = 0; i < 3; ++i) sides[(first + i) % 3]();
        first = (first + 1) % 3;
        if (ok && !copyOk) error = "the plain copy failed";
        if (!ok || !copyOk) {
            state.SkipWithError(error.c_str());
            break;
        }
        flushed.add(install.written, copy.written);
        synced.add(install.onDisk, copy.onDisk);
        syncedOnce.add(install.onDisk, copyOnce.onDisk);
        state.SetIterationTime(install.onDisk);
        for (const fs::path& p : {exe, copyFolder, copyOnceFolder}) fs::remove_all(p);
        ::sync();
    }
    if (flushed.ratio.empty()) return;
    const double mib = static_cast<double>(bench.binBytes) / (1 << 20);
    flushed.report(state, "flushed", mib);
    synced.report(state, "synced", mib);
    syncedOnce.report(state, "synced", mib);
    state.SetBytesProcessed(static_cast<std::int64_t>(bench.binBytes) * state.iterations());
}
BENCHMARK(BM_InstallDataVersusPlainCopy)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(static_cast<benchmark::IterationCount>(std::max<std::uint64_t>(envNumber("ZIMBREL_BENCH_ROUNDS", 5),
                                                                                1)))
    ->Repetitions(1);  // the rounds above are the repetitions, interleaved with the baseline

}  // namespace
