/*
 * Adds a second voice language to the disc folder from another region's image. The English setup
 * checks the image and the installed USA movies, lists the European movies, writes dubbed copies
 * of those whose sound fits, and copies the sound archive last. The Japanese setup copies one
 * sound archive. Both report through the caller's SetupProgress and, on failure, return false with
 * the cause in the error text.
 */
#include "host/voice_install.h"

#include <limits>
#include <new>
#include <optional>
#include <system_error>

#include "audio/sound_folders.h"
#include "base_folders.h"
#include "file_copy.h"
#include "file_status.h"
#include "host/data_install.h"
#include "host/file_names.h"
#include "host/install_paths.h"
#include "host/iso_reader.h"
#include "host/pss_audio.h"
#include "os.h"
#include "platform/log.h"

namespace zimbrel {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kVoiceInstallMiB = 1048576;

// Appends to the whole name instead of replacing the extension: ZMBSOUND.SFS becomes
// ZMBSOUND.SFS.partial in the same folder.
fs::path withPartial(const fs::path& p) {
    fs::path partial = p;
    partial += ".partial";
    return partial;
}

// The error code overload keeps a failed delete from throwing, and the caller's error text still
// names the first failure.
void removeVoiceFile(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

bool enoughSpaceFor(const fs::path& folder, std::uint64_t size, const char* what, std::string& errorText) {
    const std::optional<std::uint64_t> free = os::freeDiskSpace(folder);
    // When the free space cannot be found out, the setup goes ahead; a full disk then shows up as
    // a write error.
    if (!free || *free >= size + kFreeSpaceMargin) return true;
    // An archive of 700 MiB is reported as needing 764 MB.
    errorText = std::string("not enough free disk space for ") + what + " (" +
                std::to_string(size / kVoiceInstallMiB + 64) + " MB)";
    return false;
}

// Copies one archive of the image to destination through a ".partial" file.
bool installArchive(IsoImage& image, const fs::path& imagePath, const IsoEntry& archive, const fs::path& destination,
                    SetupProgress& progress, std::string& errorText) {
    std::vector<std::uint8_t> buffer(kCopyBufferBytes, 0);
    os::InputFile imageFile;
    imageFile.open(imagePath);
    const fs::path partial = withPartial(destination);
    if (!copyImageRange(image, image.dataOffset(archive), archive.size, partial, progress, buffer, errorText,
                        &imageFile)) {
        // A copy that failed leaves no partial file behind, and the destination has not been
        // touched yet.
        removeVoiceFile(partial);
        return false;
    }
    return finishPartialFile(partial, destination, errorText);
}

// Reads an image entry whole, or nothing when it lies outside the image or does not
// fit in memory.
bool readImageEntry(IsoImage& image, const IsoEntry& entry, std::vector<std::uint8_t>& bytes) {
    const std::uint64_t offset = image.dataOffset(entry);
    // The offset is tested first so that the subtraction cannot wrap. In an image of 1000 bytes,
    // an entry of 200 bytes at offset 900 is refused, as only 100 remain.
    if (offset > image.fileSize() || image.fileSize() - offset < entry.size) return false;
    try {
        bytes.assign(entry.size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return image.readAt(offset, bytes.data(), bytes.size());
}

// One file of the image's MOVIE_P folder: the entry locates the European bytes, the name finds the
// installed movie and names the dubbed one.
struct EuropeMovie {
    std::string name;  // as written to disk
    IsoEntry entry;
};

// Good for one run: listMovies appends to movies_ and dubbed_ is not reset. It keeps references to
// the caller's progress and error text, so both must outlive it.
class EnglishVoiceInstall {
public:
    EnglishVoiceInstall(const fs::path& image, const fs::path& disc, SetupProgress& progress, std::string& errorText)
        : imagePath_(image), disc_(disc), progress_(progress), error_(errorText) {}

    bool run() {
        progress_.phase = SetupPhase::ReadingImage;
        if (!image_.open(imagePath_, &error_)) return false;
        // The region is recognised by this file in the image's root; an image without it is
        // refused before anything is written.
        if (!image_.findPath("SLES_690.27")) {
            error_ = pathText(imagePath_.filename()) + " is not Zimbrel (Europe, SLES-69027).";
            return false;
        }
        sound_ = image_.findPath("SOUND_EN/ZMBSOUND.SFS");
        moviesDir_ = image_.findPath("MOVIE_P");
        if (!sound_ || !moviesDir_) {
            error_ = "the Europe disc image is missing SOUND_EN / MOVIE_P";
            return false;
        }
        std::error_code ec;
        // OPENING.PSS stands for the installed USA movies, which dubMovie needs as the base of its
        // copies.
        if (!fs::exists(disc_ / "MOVIE_EN" / "OPENING.PSS", ec)) {
            error_ = "set up the USA disc first";
            return false;
        }
        if (!listMovies()) return false;
        if (!enoughSpaceFor(disc_, sound_->size, "the English voices", error_)) return false;
        progress_.phase = SetupPhase::CopyingDisc;
        for (const EuropeMovie& m : movies_)
            if (!dubMovie(m)) return false;
        // The archive follows the movies, so a failure or cancel in dubMovie leaves SOUND_EN_DUB
        // untouched by this run. Dubbed movies already written stay.
        const fs::path archive = disc_ / "SOUND_EN_DUB" / "ZMBSOUND.SFS";
        if (!installArchive(image_, imagePath_, *sound_, archive, progress_, error_)) return false;
        progress_.filesDone += 1;
        logLine("dub setup: English voices in " + pathText(archive) + ", " + std::to_string(dubbed_) +
                " movie(s) with English audio in " + pathText(disc_ / "MOVIE_EN_DUB"));
        progress_.phase = SetupPhase::Done;
        return true;
    }

private:
    bool listMovies() {
        // Starts with the archive, which is copied after the movies; it is also the extra one in
        // filesTotal, so 12 movies make 13 files.
        std::uint64_t total = sound_->size;
        for (const IsoEntry& e : image_.listDirectory(*moviesDir_)) {
            if (e.isDirectory) continue;
            // The name becomes part of a path on disk. A bad one ends the setup here, before the
            // first write, instead of being skipped.
            if (!isSafeFileName(e.name)) {
                error_ = "the Europe disc image has an unusable file name in MOVIE_P";
                return false;
            }
            movies_.push_back({upperCaseName(e.name), e});
            total += e.size;
        }
        progress_.bytesTotal = total;
        progress_.filesTotal = static_cast<std::uint32_t>(movies_.size() + 1);
        return true;
    }

    // Writes the North American movie with the European sound when both carry the
    // same number of sound bytes and the sound differs.
    bool dubMovie(const EuropeMovie& m) {
        // Checked before each movie; one already begun is finished first.
        if (progress_.cancel) {
            error_ = kCancelledReason;
            return false;
        }
        std::vector<std::uint8_t> usa;
        std::vector<std::uint8_t> europe;
        // A movie copied from an image is no larger than an image's file can be.
        std::optional<std::vector<std::uint8_t>> installed =
            readWholeFile(disc_ / "MOVIE_EN" / m.name, nullptr, std::numeric_limits<std::uint32_t>::max());
        // Moving the bytes out leaves the optional engaged, so the next test still counts the
        // movie as present.
        if (installed) usa = std::move(*installed);
        if (!installed || !readImageEntry(image_, m.entry, europe)) {
            logLine("dub setup: " + m.name + " skipped (no USA movie / read error)");
        } else {
            std::vector<std::uint8_t> europeSound;
            const bool collected = pssCollectAudio(europe, europeSound);
            std::uint64_t offset = 0;
            bool identical = true;
            const bool compared = pssCompareAudio(usa, europeSound, offset, identical);
            // The sound is exchanged only at equal length. If the comparison stops at offset 900
            // and Europe has 1000 sound bytes, the movie is kept as it is.
            if (collected && compared && offset == europeSound.size()) {
                // Identical sound needs no copy, so no file appears in MOVIE_EN_DUB for that
                // movie.
                if (!identical) {
                    pssReplaceAudio(usa, europeSound);
                    // Unlike a missing or unfitting movie, a failed write ends the whole setup.
                    if (!writeFileAtomic(disc_ / "MOVIE_EN_DUB" / m.name, usa, error_)) return false;
                    ++dubbed_;
                }
            } else {
                logLine("dub setup: " + m.name + " kept (audio tracks do not line up)");
            }
        }
        // Skipped and kept movies count in full too, because listMovies put their sizes into the
        // total.
        progress_.bytesDone += m.entry.size;
        progress_.filesDone += 1;
        return true;
    }

    fs::path imagePath_, disc_;
    SetupProgress& progress_;
    std::string& error_;
    IsoImage image_;
    // Set by run before it calls listMovies, which dereferences both unchecked.
    std::optional<IsoEntry> sound_, moviesDir_;
    std::vector<EuropeMovie> movies_;
    int dubbed_ = 0;
};

}  // namespace

bool setupEnglishVoicesIn(const fs::path& image, const fs::path& discFolder, SetupProgress& progress,
                          std::string& errorText) {
    EnglishVoiceInstall install(image, discFolder, progress, errorText);
    return install.run();
}

bool setupEnglishVoices(const fs::path& image, SetupProgress& progress, std::string& errorText) {
    return setupEnglishVoicesIn(image, discDir(), progress, errorText);
}

bool setupJapaneseVoicesIn(const fs::path& image, const fs::path& discFolder, SetupProgress& progress,
                           std::string& errorText) {
    progress.phase = SetupPhase::ReadingImage;
    IsoImage iso;
    if (!iso.open(image, &errorText)) return false;
    if (!iso.findPath("SLPM_713.58")) {
        errorText = pathText(image.filename()) + " is not Zimbrel (Japan, SLPM-71358).";
        return false;
    }
    const std::optional<IsoEntry> archive = iso.findPath("SOUND/ZMBSOUND.SFS");
    if (!archive) {
        errorText = "the Japan disc image is missing SOUND/ZMBSOUND.SFS";
        return false;
    }
    // A folder of its own, so the Japanese archive, which has the same file name, does not replace
    // another language's.
    const fs::path destination = discFolder / "SOUND_JP" / "ZMBSOUND.SFS";
    std::error_code ec;
    // Made before the space check, so that the check asks about a folder that exists even on the
    // first voice setup.
    fs::create_directories(destination.parent_path(), ec);
    if (!enoughSpaceFor(destination.parent_path(), archive->size, "the Japanese voices", errorText)) return false;
    progress.bytesTotal = archive->size;
    progress.filesTotal = 1;
    progress.phase = SetupPhase::CopyingDisc;
    if (!installArchive(iso, image, *archive, destination, progress, errorText)) return false;
    progress.filesDone += 1;
    logLine("voice setup: Japanese voices in " + pathText(destination));
    progress.phase = SetupPhase::Done;
    return true;
}

bool setupJapaneseVoices(const fs::path& image, SetupProgress& progress, std::string& errorText) {
    return setupJapaneseVoicesIn(image, discDir(), progress, errorText);
}

bool writeFileAtomic(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& errorText) {
    std::error_code ec;
    // An error here is not reported by itself; without the folder the write below fails and sets
    // the error text.
    fs::create_directories(path.parent_path(), ec);
    std::string message;
    // A view with an explicit length: nothing is copied and zero bytes do not cut the data short.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (os::writeFileReplacing(path, text, &message)) {
        case os::ReplaceResult::Done: return true;
        case os::ReplaceResult::WriteFailed: errorText = "write error (disk full?) at " + pathText(path); break;
        case os::ReplaceResult::RenameFailed: errorText = "cannot write " + pathText(path) + ": " + message; break;
    }
    return false;
}

}  // namespace zimbrel
