/*
 * Installs the game from a disc image into two folders beside the executable, and tells whether an
 * earlier installation is there. A run first opens the image, finds its parts, plans both copies
 * and checks the disk space; nothing is written until all of that has passed. The data archive is
 * then unpacked into one partial folder that is renamed as a whole, while disc files are copied
 * and renamed one by one. Both go through the same chunked copy loop, which shares one buffer, one
 * progress record and one error text, and which is where a cancel takes effect.
 */
#include "host/data_install.h"

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>

#include "base_folders.h"
#include "file_copy.h"
#include "file_status.h"
#include "host/data_archive.h"
#include "host/file_names.h"
#include "host/install_paths.h"
#include "host/iso_reader.h"
#include "os.h"
#include "platform/log.h"

namespace zimbrel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsaBootExecutable = "SLUS_483.05";
constexpr const char* kSoundArchive = "SOUND_EN/ZMBSOUND.SFS";
constexpr const char* kMovieFolder = "MOVIE_EN";
constexpr const char* kOpeningMovie = "MOVIE_EN/OPENING.PSS";
constexpr const char* kDataFolder = "DATA";
// Used for messages only: the space check itself compares bytes.
constexpr std::uint64_t kMiB = 1048576;

// A file already in the disc folder is kept when its size matches the image's.
bool discFileIsCurrent(const fs::path& destination, std::uint32_t size) {
    std::error_code ec;
    if (!fs::exists(destination, ec) || ec) return false;
    // Only the size is compared, not the contents. That is enough to tell a finished copy, since
    // copyDisc gives a file this name only after all its bytes are written and flushed.
    const std::uintmax_t have = fs::file_size(destination, ec);
    return !ec && have == size;
}

// Errors are dropped: this clears leftovers, and a tree that does not exist is no error.
void removeTree(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

void removeFile(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Creates the folders missing on the way to a file; each folder that gains one of
// them goes into the flush list.
void createParentFolders(const fs::path& file, os::FlushList& changed) {
    std::error_code ec;
    const fs::path folder = file.parent_path();
    // Must run before create_directories, while the missing folders can still be told apart. For
    // a/b/c/file with only a present, it records a/b and then a, the two folders that gain a new
    // name.
    for (fs::path p = folder; !p.empty() && p != p.parent_path() && !fs::exists(p, ec); p = p.parent_path())
        changed.addFolder(p.parent_path());
    // A failure here is not reported by itself; it shows when the file cannot be created.
    fs::create_directories(folder, ec);
}

// The copy of copyImageRange up to the flush, which is left to the caller; the
// system starts writing the file to the disk meanwhile. Folders made on the way go
// into `changed`.
bool writeImageRange(IsoImage& image, std::uint64_t offset, std::uint64_t length, const fs::path& destination,
                     SetupProgress& progress, std::vector<std::uint8_t>& buffer, std::string& errorText,
                     os::InputFile* direct, os::FlushList& changed) {
    createParentFolders(destination, changed);
    os::OutputFile out;
    if (!out.create(destination)) {
        errorText = "cannot write " + pathText(destination);
        return false;
    }
    // A caller may pass an empty buffer; it is sized on first use and kept for the next file.
    if (buffer.empty()) buffer.assign(kCopyBufferBytes, 0);
    const bool systemCopy = direct && direct->isOpen();
    std::uint64_t position = offset;
    std::uint64_t remaining = length;
    // A file of 300000 bytes goes in chunks of 131072, 131072 and 37856. A length of 0 skips the
    // loop and leaves an empty file.
    while (remaining > 0) {
        if (progress.cancel) {
            errorText = kCancelledReason;
            return false;
        }
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining));
        // Written as a subtraction so that a huge offset cannot wrap around. In an image of 1000
        // bytes, position 900 leaves 100, and a chunk of 200 is refused.
        const bool inside = position <= image.fileSize() && image.fileSize() - position >= chunk;
        // Stays at ReadFailed when the chunk lies outside the image or readAt fails, so both end
        // in the read error below.
        os::OutputFile::CopyResult result = os::OutputFile::CopyResult::ReadFailed;
        if (inside && systemCopy) {
            result = out.copyFrom(*direct, position, chunk, buffer);
        } else if (inside && image.readAt(position, buffer.data(), chunk)) {
            result = out.write(buffer.data(), chunk) ? os::OutputFile::CopyResult::Done
                                                     : os::OutputFile::CopyResult::WriteFailed;
        }
        if (result == os::OutputFile::CopyResult::ReadFailed) {
            errorText = "read error in the disc image";
            return false;
        }
        if (result == os::OutputFile::CopyResult::WriteFailed) {
            errorText = "write error (disk full?) at " + pathText(destination);
            return false;
        }
        progress.bytesDone += chunk;
        position += chunk;
        remaining -= chunk;
    }
    out.startWriteback();
    // Closing can still report a failed write, so the file counts as written only after this.
    if (!out.close()) {
        errorText = "write error (disk full?) at " + pathText(destination);
        return false;
    }
    return true;
}

// What the data phase copies: the plan in DATA.BIN order and DATA.BIN's first byte.
struct DataPlan {
    std::vector<ExtractEntry> files;
    std::uint64_t binStart = 0;
};

// One installation run. It keeps references to the caller's progress and error text, so both must
// outlive it. It is meant for a single call of run, because planDisc appends to a list that is
// never cleared.
class UsaInstall {
public:
    UsaInstall(const fs::path& image, const fs::path& exeFolder, SetupProgress& progress, std::string& errorText)
        : imagePath_(image),
          assets_(exeFolder / "assets"),
          assetsPartial_(exeFolder / "assets.partial"),
          disc_(exeFolder / "disc"),
          exeFolder_(exeFolder),
          progress_(progress),
          error_(errorText) {}

    // The order matters: findParts fills the optionals that the two planning steps dereference,
    // and the totals need both plans. Data goes first, so a failure among the disc files leaves a
    // finished assets folder in place.
    bool run(bool doData, bool doDisc) {
        progress_.phase = SetupPhase::ReadingImage;
        if (!image_.open(imagePath_, &error_)) return false;
        // The result is not tested: if this second handle does not open, writeImageRange reads
        // through image_ instead.
        imageFile_.open(imagePath_);
        if (!checkEdition() || !findParts()) return false;
        if (doData && !planData()) return false;
        if (doDisc && !planDisc()) return false;
        if (!startFilesPlanned(doData, doDisc)) return false;
        if (!setTotalsAndCheckSpace()) return false;
        // Allocated once here, before the first write, and shared by both copy phases.
        buffer_.assign(kCopyBufferBytes, 0);
        if (doData && !copyData()) return false;
        if (doDisc && !copyDisc()) return false;
        progress_.phase = SetupPhase::Done;
        return true;
    }

private:
    bool checkEdition() {
        if (image_.findPath("SYSTEM.CNF") && image_.findPath(kUsaBootExecutable)) return true;
        error_ = pathText(imagePath_.filename()) +
                 " is not Zimbrel (USA, SLUS-48305). The port needs the North American disc.";
        return false;
    }

    bool findParts() {
        dataDir_ = image_.findPath("DATA.DIR");
        dataBin_ = image_.findPath("DATA.BIN");
        sound_ = image_.findPath(kSoundArchive);
        movies_ = image_.findPath(kMovieFolder);
        // Not in the list of possibly missing parts below, since checkEdition has already found
        // this same path.
        boot_ = image_.findPath(kUsaBootExecutable);
        std::string missing;
        // Collects every absent part before failing, so one message can read "the disc image is
        // missing DATA.DIR, MOVIE_EN".
        for (const auto& [part, name] : {std::pair{&dataDir_, "DATA.DIR"}, std::pair{&dataBin_, "DATA.BIN"},
                                         std::pair{&movies_, kMovieFolder}, std::pair{&sound_, kSoundArchive}}) {
            if (*part) continue;
            missing += missing.empty() ? "" : ", ";
            missing += name;
        }
        if (missing.empty()) return true;
        error_ = "the disc image is missing " + missing;
        return false;
    }

    // What the game starts with must come out of this installation: an image that
    // would leave it out is refused before anything is written.
    bool startFilesPlanned(bool doData, bool doDisc) {
        const char* lacking = nullptr;
        // rfind with position 0 is a starts-with test. The slash in the prefix keeps a folder such
        // as "DATA2" from passing as "DATA".
        if (doData && std::none_of(plan_.files.begin(), plan_.files.end(), [](const ExtractEntry& f) {
                return f.outputPath.rfind(std::string(kDataFolder) + "/", 0) == 0;
            })) {
            lacking = "no DATA folder in DATA.DIR";
        } else if (doDisc && std::none_of(copyList_.begin(), copyList_.end(),
                                          [](const DiscCopyEntry& c) { return c.relativePath == kOpeningMovie; })) {
            lacking = "no MOVIE_EN/OPENING.PSS";
        }
        if (lacking == nullptr) return true;
        error_ = pathText(imagePath_.filename()) + " is not the game's North American disc: it has " + lacking +
                 ", which the game starts with.";
        return false;
    }

    bool planData() {
        std::vector<std::uint8_t> dir;
        if (!readWholeEntry(*dataDir_, dir)) {
            error_ = "cannot read DATA.DIR";
            return false;
        }
        if (!planDataExtraction(dir, dataBin_->size, plan_.files, &error_)) return false;
        // Sorted by position so that the copy moves forward through the image; the plan itself
        // comes in table order.
        std::sort(plan_.files.begin(), plan_.files.end(),
                  [](const ExtractEntry& a, const ExtractEntry& b) { return a.dataOffset < b.dataOffset; });
        plan_.binStart = image_.dataOffset(*dataBin_);
        return true;
    }

    // The size comes from the image: it is checked against the file before anything
    // is allocated.
    bool readWholeEntry(const IsoEntry& entry, std::vector<std::uint8_t>& bytes) {
        const std::uint64_t offset = image_.dataOffset(entry);
        // The offset is tested first, because the subtraction would wrap if it lay past the end of
        // the image.
        if (offset > image_.fileSize() || image_.fileSize() - offset < entry.size) return false;
        try {
            bytes.assign(entry.size, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return image_.readAt(offset, bytes.data(), bytes.size());
    }

    bool planDisc() {
        for (const IsoEntry& e : image_.listDirectory(*movies_)) {
            // Folders inside the movie folder are skipped, but a file with an unsafe name stops
            // the installation, since that name becomes part of an output path.
            if (e.isDirectory) continue;
            if (!isSafeFileName(e.name)) {
                error_ = "the disc image has an unusable file name in MOVIE_EN";
                return false;
            }
            // The destination is in upper case while sourceName keeps the image's spelling. The
            // search for the opening movie in startFilesPlanned compares exactly and relies on
            // this.
            copyList_.push_back({std::string(kMovieFolder) + "/" + upperCaseName(e.name), e.name, e.extent, e.size, e.isDirectory});
        }
        // These come after the movies on purpose of the copy order: copyDisc works through the
        // list front to back, so in a new disc folder an interrupted run lacks at least the sound
        // archive and discFilesMissingIn reports it.
        copyList_.push_back({kUsaBootExecutable, boot_->name, boot_->extent, boot_->size, false});
        copyList_.push_back({kSoundArchive, sound_->name, sound_->extent, sound_->size, false});
        return true;
    }

    bool setTotalsAndCheckSpace() {
        std::uint64_t total = 0;
        for (const ExtractEntry& f : plan_.files) total += f.size;
        // Disc files that will be kept add no bytes, matching copyDisc, which skips them by the
        // same test.
        for (const DiscCopyEntry& c : copyList_)
            if (!discFileIsCurrent(disc_ / c.relativePath, c.size)) total += c.size;
        progress_.bytesTotal = total;
        // Kept files do count here, and copyDisc counts them as done too, so filesDone reaches
        // this total.
        progress_.filesTotal = static_cast<std::uint32_t>(plan_.files.size() + copyList_.size());
        const std::optional<std::uint64_t> free = os::freeDiskSpace(exeFolder_);
        // When the free space cannot be determined the check is passed over and a full disk shows
        // as a write error later.
        if (free && *free < total + kFreeSpaceMargin) {
            // The 64 is kFreeSpaceMargin in MB: for files of 3000 MB the message asks for 3064 MB.
            error_ = "not enough free disk space: " + std::to_string(total / kMiB + 64) + " MB needed next to " +
                     programName() + ", " + std::to_string(*free / kMiB) + " MB free";
            return false;
        }
        return true;
    }

    // An assets folder without DATA is replaced only when it is empty.
    bool clearEmptyAssets() {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(assets_, ec);
        // A missing path may set ec as well as return not_found, so an error alone does not mean
        // refusal. symlink_status looks at a link itself, so a link to nowhere is not taken for a
        // free name.
        if (ec && st.type() != fs::file_type::not_found) return refuseAssets();
        if (st.type() == fs::file_type::not_found) return true;
        const bool empty = fs::is_empty(assets_, ec);
        if (ec || !empty) return refuseAssets();
        fs::remove(assets_, ec);
        return true;
    }

    bool refuseAssets() {
        error_ = "the folder 'assets' next to " + programName() +
                 " exists but has no DATA folder. Delete it and start again.";
        return false;
    }

    bool copyData() {
        progress_.phase = SetupPhase::CopyingData;
        // Leftovers of an interrupted run must go first, or stale files would be renamed into
        // assets with the new ones.
        removeTree(assetsPartial_);
        if (!clearEmptyAssets()) return false;
        std::error_code ec;
        fs::create_directories(assetsPartial_, ec);
        if (ec) {
            // The system's reason (a folder that cannot be written), not what follows from it.
            error_ = "cannot write " + pathText(assetsPartial_) + ": " + ec.message();
            return false;
        }
        // The tree reaches the disk before the rename makes it final: every file it
        // holds and every folder's names, flushed once all are written. Each file's
        // write-back starts as it is closed, so the disk works while the next one is
        // copied and the flushes find little left to wait for; nothing else written
        // to the disk meanwhile is waited for.
        os::FlushList written;
        for (const ExtractEntry& f : plan_.files) {
            const fs::path file = assetsPartial_ / f.outputPath;
            if (!writeImageRange(image_, plan_.binStart + f.dataOffset, f.size, file, progress_, buffer_, error_,
                                 &imageFile_, written)) {
                removeTree(assetsPartial_);
                return false;
            }
            // The file's bytes and its name in the folder are separate things to flush, so both
            // are listed.
            written.addFile(file);
            written.addFolder(file.parent_path());
            progress_.filesDone += 1;
        }
        written.addFolder(assetsPartial_);
        fs::path failed;
        std::string message;
        if (!written.flush(&failed, &message)) {
            error_ = "write error (disk full?) at " + pathText(failed) + ": " + message;
            removeTree(assetsPartial_);
            return false;
        }
        // Only now does assets/DATA appear, which is what gameDataPresentIn tests. Renaming before
        // the flush could leave the name on the disk without the contents.
        if (!os::moveReplace(assetsPartial_, assets_, &message)) {
            error_ = "cannot rename assets.partial to assets: " + message;
            return false;
        }
        os::syncFolder(exeFolder_);
        logLine("data setup: " + std::to_string(plan_.files.size()) + " files extracted to " + pathText(assets_));
        return true;
    }

    bool copyDisc() {
        progress_.phase = SetupPhase::CopyingDisc;
        for (const DiscCopyEntry& c : copyList_) {
            const fs::path destination = disc_ / c.relativePath;
            if (!discFileIsCurrent(destination, c.size)) {
                fs::path partial = destination;
                // += extends the file name itself, giving "OPENING.PSS.partial"; /= would make it
                // a path below the file.
                partial += ".partial";
                // The extent is widened before the multiplication: with blocks of 2048 bytes,
                // extent 3000000 gives 6144000000, which does not fit in 32 bits.
                if (!copyImageRange(image_, std::uint64_t{c.extent} * image_.blockSize(), c.size, partial, progress_,
                                    buffer_, error_, &imageFile_)) {
                    // Files finished earlier in the loop stay, and the next run keeps them because
                    // their sizes match.
                    removeFile(partial);
                    return false;
                }
                if (!finishPartialFile(partial, destination, error_)) return false;
            }
            progress_.filesDone += 1;
        }
        logLine("data setup: " + std::to_string(copyList_.size()) + " movie / sound files copied to " +
                pathText(disc_));
        return true;
    }

    fs::path imagePath_, assets_, assetsPartial_, disc_, exeFolder_;
    SetupProgress& progress_;
    std::string& error_;
    IsoImage image_;
    os::InputFile imageFile_;  // the same image, for system-side copies
    std::optional<IsoEntry> dataDir_, dataBin_, sound_, movies_, boot_;
    DataPlan plan_;
    std::vector<DiscCopyEntry> copyList_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

// The installation does not call this itself and only adds to the done counters, so reset before
// each run. It also clears cancel: a request made before the reset is lost.
void SetupProgress::reset() {
    bytesDone = 0;
    bytesTotal = 0;
    filesDone = 0;
    filesTotal = 0;
    phase = SetupPhase::ReadingImage;
    cancel = false;
}

// The two halves are judged separately, so a caller can install only the one that is lacking.
InstallState gameDataPresentIn(const fs::path& exeFolder) {
    auto exists = [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p, ec);
    };
    InstallState state;
    state.dataPresent = exists(exeFolder / "assets" / kDataFolder);
    state.discPresent = discFilesMissingIn(exeFolder).empty();
    return state;
}

std::vector<std::string> discFilesMissingIn(const fs::path& exeFolder) {
    std::vector<std::string> missing;
    // A folder standing under one of these names counts as missing. Movies other than the opening
    // one are not asked for.
    for (const char* file : {kSoundArchive, kOpeningMovie, kUsaBootExecutable})
        if (!isRegularFile(exeFolder / "disc" / file)) missing.push_back(file);
    return missing;
}

InstallState gameDataPresent() { return gameDataPresentIn(exeDir()); }

bool setupUsaData(const fs::path& image, const fs::path& exeFolder, bool doData, bool doDisc,
                  SetupProgress& progress, std::string& errorText) {
    UsaInstall install(image, exeFolder, progress, errorText);
    return install.run(doData, doDisc);
}

bool copyImageRange(IsoImage& image, std::uint64_t offset, std::uint64_t length, const fs::path& destination,
                    SetupProgress& progress, std::vector<std::uint8_t>& buffer, std::string& errorText,
                    os::InputFile* direct) {
    os::FlushList written;
    if (!writeImageRange(image, offset, length, destination, progress, buffer, errorText, direct, written))
        return false;
    // The list already holds the folders that gained a subfolder; the file's own folder is flushed
    // by finishPartialFile after the rename.
    written.addFile(destination);
    if (!written.flush()) {
        errorText = "write error (disk full?) at " + pathText(destination);
        return false;
    }
    return true;
}

// Expects a partial file that copyImageRange has already flushed, since only the rename and the
// folder are dealt with here.
bool finishPartialFile(const fs::path& partial, const fs::path& destination, std::string& errorText) {
    std::string message;
    if (!os::moveReplace(partial, destination, &message)) {
        errorText = "cannot write " + pathText(destination) + ": " + message;
        return false;
    }
    os::syncFolder(destination.parent_path());
    return true;
}

}  // namespace zimbrel
