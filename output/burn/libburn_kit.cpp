/*
 * Drives the burning through libburn and builds the disc image with libisofs. State holds the
 * grabbed drive, the image and the objects of one write, and nearly every method works by changing
 * it. An image goes through reset, import, adding, build and start in that order: the import
 * settles where the new session goes, and the build lays the image out for that place. The write
 * then runs on libburn's thread, and imageProgress or imageCancelWrite has to be called to
 * complete it, since the result is settled and the write objects are freed there.
 */
#include "output/burn/libburn_kit.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

// libisofs.h uses the fixed-width types without including their header.
#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include "engine/le_reader.h"

namespace rekovo {
namespace {

// The sector size of ISO 9660; block numbers here turn into byte offsets through it.
constexpr uint32_t kBlockBytes = 2048;
// The head of an overwritable medium: system area and volume descriptors.
// Each session there starts on a multiple of it, as other writers place them.
constexpr uint32_t kHeadBlocks = 32;
// ISO 9660 puts the first volume descriptor in block 16, at byte 32768.
constexpr uint32_t kDescriptorBlock = 16;
constexpr auto kIdleWait = std::chrono::milliseconds(50);

void InitialiseLibraries() {
    // Both libraries keep process-wide state, so several kits share one initialisation.
    static std::once_flag once;
    std::call_once(once, [] {
        iso_init();
        // Names come from this program as UTF-8, whatever the locale says.
        iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
        burn::burn_initialize();
        // Messages are read from the queue; nothing is printed to stderr.
        burn::burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"),
                                       const_cast<char*>("rekovo: "));
    });
}

// The newest message of severity SORRY or worse libburn has queued, or `fallback`.
std::string LastBurnMessage(const std::string& fallback) {
    // The loop empties the queue and each message overwrites the one before, so the last one
    // remains. imageStartWrite uses the emptying alone to discard old messages.
    std::string text;
    int code = 0;
    int osErrno = 0;
    char message[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    while (burn::burn_msgs_obtain(const_cast<char*>("SORRY"), &code, message, &osErrno, severity) ==
           1)
        text = message;
    return text.empty() ? fallback : text;
}

// Error codes are negative, and the cast prints their bit pattern: -1 shows as 0xFFFFFFFF.
std::string IsoError(const char* what, int code) {
    char text[64];
    std::snprintf(text, sizeof text, " (libisofs error 0x%X)", static_cast<unsigned>(code));
    return std::string(what) + text;
}

// Reads an existing session for libisofs through the grabbed drive.
int SourceOpen(IsoDataSource*) {
    // The drive is already grabbed when the source is made, so opening and closing have nothing to
    // do but report success.
    return 1;
}
int SourceClose(IsoDataSource*) {
    return 1;
}
// The drive belongs to State, which releases it; the source only borrows it.
void SourceFree(IsoDataSource*) {}
int SourceRead(IsoDataSource* source, uint32_t lba, uint8_t* buffer) {
    auto* drive = static_cast<burn::burn_drive*>(source->data);
    off_t count = 0;
    // The block number is widened before the multiplication: block 2097152 times 2048 is
    // 4294967296, which would wrap to 0 in 32 bits.
    const int read = burn::burn_read_data(drive, static_cast<off_t>(lba) * kBlockBytes,
                                          reinterpret_cast<char*>(buffer), kBlockBytes, &count, 2);
    // A short read counts as a failure, since the buffer must hold one whole block.
    return read > 0 && count == kBlockBytes ? 1 : static_cast<int>(ISO_DATA_SOURCE_FAILURE);
}

IsoDataSource* NewDriveSource(burn::burn_drive* drive) {
    // libisofs frees the record with free() on its last unref.
    auto* source = static_cast<IsoDataSource*>(std::calloc(1, sizeof(IsoDataSource)));
    // This one reference belongs to the caller, who gives it up with iso_data_source_unref.
    source->refcount = 1;
    source->open = SourceOpen;
    source->close = SourceClose;
    source->read_block = SourceRead;
    source->free_data = SourceFree;
    source->data = drive;
    return source;
}

bool IsOverwritableProfile(int profile) {
    // DVD-RAM, DVD-RW restricted overwrite, DVD+RW, BD-RE.
    return profile == 0x12 || profile == 0x13 || profile == 0x1a || profile == 0x43;
}

bool IsWritableProfile(int profile) {
    switch (profile) {
        case 0x09:
        case 0x0a:  // CD-R, CD-RW
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x14:
        case 0x15:  // DVD-R, DVD-RAM, DVD-RW, DVD-R DL
        case 0x16:
        case 0x1a:
        case 0x1b:
        case 0x2b:  // DVD+RW, DVD+R, DVD+R DL
        case 0x41:
        case 0x42:
        case 0x43:  // BD-R, BD-RE
            return true;
        default:
            return false;
    }
}

std::string Trimmed(const char* text) {
    // Only trailing blanks go: "DVD  RW  " becomes "DVD  RW".
    std::string value(text);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

// Puts the file, link or folder (without its content) at `path` into
// `parent`, in place of a node of the same name an earlier session left.
bool AddReplacing(IsoImage* image, IsoDir* parent, const std::filesystem::path& path,
                  std::string& error, IsoNode** added = nullptr) {
    const std::string name = path.filename().string();
    IsoNode* existing = nullptr;
    // A libisofs folder refuses a second node of the same name, so the old one has to go before
    // the new one is added.
    if (iso_dir_get_node(parent, name.c_str(), &existing) == 1) iso_node_remove(existing);
    const int result = iso_tree_add_node(image, parent, path.c_str(), added);
    if (result < 0)
        error =
            IsoError((path.string() + ": could not be put into the disc image").c_str(), result);
    return result >= 0;
}

// Adds the content of `folder` below `target`. A folder an earlier session
// holds too is merged, not replaced, so its files stay on the disc; a file
// of the same name is replaced by the new one.
bool MergeFolder(IsoImage* image, IsoDir* target, const std::filesystem::path& folder,
                 std::string& error) {
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
        const std::filesystem::path& path = entry.path();
        // is_directory follows links, so a link to a folder needs the second test. It goes in as a
        // link and is not descended into, which also keeps a link to a parent folder from causing
        // endless recursion.
        if (!entry.is_directory() || entry.is_symlink()) {
            if (!AddReplacing(image, target, path, error)) return false;
            continue;
        }
        IsoNode* existing = nullptr;
        // Only an existing folder is merged into. When the name is missing, or belongs to
        // something other than a folder, a new folder node is made and `existing` then points to
        // it for the recursion.
        if (iso_dir_get_node(target, path.filename().c_str(), &existing) != 1 ||
            iso_node_get_type(existing) != LIBISO_DIR) {
            if (!AddReplacing(image, target, path, error, &existing)) return false;
        }
        if (!MergeFolder(image, reinterpret_cast<IsoDir*>(existing), path, error)) return false;
    }
    // A folder that cannot be opened gives an iterator already at its end; without this test it
    // would pass for an empty folder.
    if (failure) error = folder.string() + ": " + failure.message();
    return !failure;
}

// A stdio: drive writes as fast as the host can; this source hands the
// image's blocks on at the chosen speed instead, as a real drive takes them.
struct PacedSource {
    // Holds a reference of its own, given back in PacedFree.
    burn::burn_source* inner;
    // Must be above zero, because PacedRead divides by it; imageStartWrite makes a paced source
    // only in that case.
    int kilobytesPerSecond;
    // Set at the first read, so time spent before the data flows does not count.
    std::chrono::steady_clock::time_point start;
    uint64_t bytes = 0;
};

int PacedRead(burn::burn_source* source, unsigned char* buffer, int size) {
    auto* paced = static_cast<PacedSource*>(source->data);
    burn::burn_source* inner = paced->inner;
    // A libburn source offers either read or read_xt; whichever the inner one has is used.
    const int read =
        inner->read ? inner->read(inner, buffer, size) : inner->read_xt(inner, buffer, size);
    if (paced->bytes == 0) paced->start = std::chrono::steady_clock::now();
    if (read > 0) paced->bytes += static_cast<uint64_t>(read);
    // The deadline follows from the total so far, not from this read, so a slow read is made up
    // for later. At 1000 kB/s, 2000000 bytes give 2000000 microseconds, thus two seconds after the
    // start.
    std::this_thread::sleep_until(
        paced->start + std::chrono::microseconds(paced->bytes * 1000 / paced->kilobytesPerSecond));
    return read;
}
off_t PacedSize(burn::burn_source* source) {
    burn::burn_source* inner = static_cast<PacedSource*>(source->data)->inner;
    return inner->get_size(inner);
}
int PacedSetSize(burn::burn_source* source, off_t size) {
    burn::burn_source* inner = static_cast<PacedSource*>(source->data)->inner;
    return inner->set_size(inner, size);
}
int PacedCancel(burn::burn_source* source) {
    burn::burn_source* inner = static_cast<PacedSource*>(source->data)->inner;
    // The cancel entry exists only from version 1 of the struct on; without it there is nothing to
    // cancel and 1 reports success.
    return inner->version >= 1 && inner->cancel ? inner->cancel(inner) : 1;
}
void PacedFree(burn::burn_source* source) {
    // Gives back the inner source and deletes only the C++ part; the outer record is libburn's to
    // free.
    auto* paced = static_cast<PacedSource*>(source->data);
    burn::burn_source_free(paced->inner);
    delete paced;
}

// A new source reading `inner` (which it holds a reference of) at the speed.
burn::burn_source* NewPacedSource(burn::burn_source* inner, int kilobytesPerSecond) {
    // libburn frees the record with free() on its last reference.
    auto* source = static_cast<burn::burn_source*>(std::calloc(1, sizeof(burn::burn_source)));
    // The wrapper and State each hold a reference, so either may let go first.
    ++inner->refcount;
    source->refcount = 1;
    // The zeroed `read` together with version 1 tells libburn to use read_xt and cancel.
    source->version = 1;
    source->read_xt = PacedRead;
    source->get_size = PacedSize;
    source->set_size = PacedSetSize;
    source->cancel = PacedCancel;
    source->free_data = PacedFree;
    source->data = new PacedSource{inner, kilobytesPerSecond, {}, 0};
    return source;
}

}  // namespace

// Everything the kit knows, kept out of the header with the library types. The drive stays grabbed
// from one call to the next until another is selected, it is ejected or the kit goes. The image
// lasts until the next reset, and the write objects until the next build or the end of a write.
struct LibburnKit::State {
    std::vector<Device> devices;
    // Index into `devices`, -1 before the first selection.
    int selected = -1;
    burn::burn_drive_info* grabbed = nullptr;

    // The image and where its session goes.
    IsoImage* image = nullptr;
    // Kept apart from the image, so it outlasts a reset and names the next image too.
    std::string label;
    uint32_t sessionBlock = 0;  // first block of the new session
    bool appendToHead = false;  // overwritable medium: descriptors rewritten at block 0 last
    bool multisession = false;  // sequential medium left open for another session
    uint32_t importBlock = 0;   // where the last session starts, for the import
    bool holdsSession = false;
    // libisofs holds a pointer into this buffer from imageBuild on, so it must not be resized
    // until the write has ended.
    std::vector<uint8_t> head;  // the new descriptors of an overwritable medium
    IsoWriteOpts* writeOptions = nullptr;
    burn::burn_source* source = nullptr;

    // The running write.
    burn::burn_disc* disc = nullptr;
    burn::burn_write_opts* burnOptions = nullptr;
    int writeSpeed = 0;
    // True from imageStartWrite until finishWrite; meanwhile the drive can be neither changed nor
    // ejected, and no second write starts.
    bool writing = false;
    bool cancelled = false;
    WriteState lastWrite = WriteState::Idle;
    std::string writeError;

    burn::burn_drive* drive() { return grabbed ? grabbed->drive : nullptr; }

    bool grab() {
        // May be called before any device action; a drive already held is kept.
        if (grabbed) return true;
        if (selected < 0) return false;
        // Copied because libburn takes the address as a writable character array.
        std::string address = devices[static_cast<size_t>(selected)].address;
        burn::burn_drive_info* infos = nullptr;
        if (burn::burn_drive_scan_and_grab(&infos, address.data(), 1) <= 0) return false;
        grabbed = infos;
        return true;
    }

    // Does nothing when no drive is held. The pointer is cleared so that the next grab() fetches
    // the drive again.
    void release(bool eject) {
        if (!grabbed) return;
        burn::burn_drive_release(grabbed->drive, eject ? 1 : 0);
        burn::burn_drive_info_free(grabbed);
        grabbed = nullptr;
    }

    // 0 when no drive is held, which the callers treat as a role that can do nothing.
    int role() { return drive() ? burn::burn_drive_get_drive_role(drive()) : 0; }

    bool overwritable() {
        // Role 2 counts as overwritable without a look at the medium; role 1 depends on the
        // medium's profile, and no other role qualifies.
        if (role() == 2) return true;
        int profile = 0;
        char name[80];
        return role() == 1 && burn::burn_disc_get_profile(drive(), &profile, name) == 1 &&
               IsOverwritableProfile(profile);
    }

    // Looks at the volume descriptors an overwritable medium holds: libburn
    // calls such media blank even after a write. True with the blocks the
    // volume takes when a primary volume descriptor is there.
    bool volumeOnHead(uint32_t& volumeBlocks) {
        std::vector<char> block(kBlockBytes);
        off_t count = 0;
        if (burn::burn_read_data(drive(), static_cast<off_t>(kDescriptorBlock) * kBlockBytes,
                                 block.data(), kBlockBytes, &count, 2 | 8) <= 0 ||
            count != kBlockBytes)
            return false;
        // A primary descriptor starts with type byte 1 and "CD001"; the little-endian volume size
        // is at offset 80. A size that does not reach past the descriptor itself is rejected. The
        // caller may use `volumeBlocks` only when the result is true.
        LeReader descriptor(block.data(), block.size());
        const bool primary =
            descriptor.u8(0) == 1 && std::memcmp(block.data() + 1, "CD001", 5) == 0;
        volumeBlocks = descriptor.u32(80);
        return primary && !descriptor.failed() && volumeBlocks > kDescriptorBlock;
    }

    // Where the new session goes, and whether a previous one is there.
    void placeSession() {
        // Called both for the import and for the free space, so nothing may linger from an earlier
        // medium.
        sessionBlock = 0;
        importBlock = 0;
        appendToHead = false;
        multisession = false;
        holdsSession = false;
        if (overwritable()) {
            appendToHead = true;
            uint32_t volumeBlocks = 0;
            holdsSession = volumeOnHead(volumeBlocks);
            // Rounds the end of the volume up to the next multiple of 32: 1000 blocks give 1024,
            // and 1024 stays 1024. Without a volume the session starts at 32, which leaves the
            // head free for the descriptors. importBlock stays 0, because the descriptors at the
            // head describe the latest session.
            const uint64_t end = holdsSession ? volumeBlocks : kHeadBlocks;
            sessionBlock =
                static_cast<uint32_t>((end + kHeadBlocks - 1) / kHeadBlocks * kHeadBlocks);
            return;
        }
        multisession = role() == 1;
        // A blank sequential medium ends here, with its session at block 0 and nothing to import.
        if (burn::burn_disc_get_status(drive()) != burn::BURN_DISC_APPENDABLE) return;
        int lastStart = 0;
        if (burn::burn_disc_get_msc1(drive(), &lastStart) != 1) return;
        burn::burn_write_opts* options = burn::burn_write_opts_new(drive());
        int trackLba = 0;
        int nextWritable = 0;
        // A session counts as held only when both its start and the next writable address are
        // known, since the import needs the first and the layout the second.
        if (burn::burn_disc_track_lba_nwa(drive(), options, 0, &trackLba, &nextWritable) > 0 &&
            nextWritable > 0) {
            holdsSession = true;
            importBlock = static_cast<uint32_t>(lastStart);
            sessionBlock = static_cast<uint32_t>(nextWritable);
        }
        burn::burn_write_opts_free(options);
    }

    // Each pointer is cleared after its release, so this can run repeatedly and at any stage of a
    // half-built write.
    void freeWriteObjects() {
        if (disc) burn::burn_disc_free(disc);
        disc = nullptr;
        if (burnOptions) burn::burn_write_opts_free(burnOptions);
        burnOptions = nullptr;
        if (source) burn::burn_source_free(source);
        source = nullptr;
        if (writeOptions) iso_write_opts_free(writeOptions);
        writeOptions = nullptr;
    }

    void freeImage() {
        // The source produces its data from the image, so it goes first.
        freeWriteObjects();
        if (image) iso_image_unref(image);
        image = nullptr;
    }

    // Needs a grabbed drive; blocks the calling thread, looking every 50 milliseconds.
    void waitIdle() {
        while (burn::burn_drive_get_status(drive(), nullptr) != burn::BURN_DRIVE_IDLE)
            std::this_thread::sleep_for(kIdleWait);
    }

    // The write has ended: the descriptors of an overwritable medium go to
    // its head only after a whole session was written, so a stopped or
    // failed write leaves the previous sessions as they were.
    void finishWrite() {
        // Call only when the drive is idle, because the source it reads from is freed below.
        writing = false;
        // A cancel outranks the drive's own verdict: even if all data had arrived by then, the
        // head is not rewritten and the result is Cancelled.
        if (cancelled) {
            lastWrite = WriteState::Cancelled;
        } else if (burn::burn_drive_wrote_well(drive()) != 1) {
            lastWrite = WriteState::Failed;
            writeError = LastBurnMessage("the drive reported a failed write");
        } else if (appendToHead &&
                   burn::burn_random_access_write(drive(), 0, reinterpret_cast<char*>(head.data()),
                                                  static_cast<off_t>(head.size()), 1) != 1) {
            lastWrite = WriteState::Failed;
            writeError = LastBurnMessage("the volume descriptors could not be written");
        } else {
            lastWrite = WriteState::Written;
        }
        // A further write therefore needs a new imageBuild.
        freeWriteObjects();
    }
};

LibburnKit::LibburnKit(bool scanDrives) : state_(std::make_unique<State>()) {
    InitialiseLibraries();
    // Without a scan the list starts empty and addPseudoDrive fills it.
    if (!scanDrives) return;
    // burn_drive_scan returns 0 until the scan is complete, hence the loop around it.
    burn::burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    while (!burn::burn_drive_scan(&infos, &count)) std::this_thread::sleep_for(kIdleWait);
    for (unsigned int i = 0; i < count; ++i) {
        char address[BURN_DRIVE_ADR_LEN];
        if (burn::burn_drive_d_get_adr(infos[i].drive, address) > 0)
            state_->devices.push_back({address, Trimmed(infos[i].vendor), Trimmed(infos[i].product),
                                       Trimmed(infos[i].revision)});
        // Only text is kept in the list; the drive is given up here and grab() fetches it by
        // address when it is needed.
        burn::burn_drive_info_forget(&infos[i], 0);
    }
    if (infos) burn::burn_drive_info_free(infos);
}

LibburnKit::~LibburnKit() {
    // A running write still reads from the image, so it has to end before the image and the drive
    // are let go.
    if (state_->writing) imageCancelWrite();
    state_->freeImage();
    state_->release(false);
}

namespace {

// "stdio:FILE" with FILE absolute and normalised; "" when `address` is no stdio: one.
std::string PseudoDriveAddress(const std::string& address, std::string& error) {
    const std::string prefix = "stdio:";
    // A bare "stdio:" names no file and is refused like any other address.
    if (address.rfind(prefix, 0) != 0 || address.size() == prefix.size()) {
        error = address + ": not a drive address of the form stdio:FILE";
        return "";
    }
    std::error_code failure;
    const std::filesystem::path file =
        std::filesystem::absolute(address.substr(prefix.size()), failure);
    if (failure) {
        error = address + ": " + failure.message();
        return "";
    }
    // In the folder /work, "stdio:out/../disc.iso" becomes "stdio:/work/disc.iso". This works on
    // the text alone: links are not resolved and the file need not exist.
    return prefix + file.lexically_normal().string();
}

}  // namespace

bool LibburnKit::addPseudoDrive(const std::string& address, std::string& error) {
    const std::string full = PseudoDriveAddress(address, error);
    if (full.empty()) return false;
    // Adding the same file again, even spelled differently, succeeds without a second entry.
    if (deviceIndex(full) < 0) state_->devices.push_back({full, "", "", ""});
    return true;
}

int LibburnKit::deviceIndex(const std::string& address) const {
    std::string error;
    // For a drive such as /dev/sr0 this fails and the error is dropped; the address then has to
    // match literally.
    const std::string pseudo = PseudoDriveAddress(address, error);
    for (size_t i = 0; i < state_->devices.size(); ++i)
        if (state_->devices[i].address == address || state_->devices[i].address == pseudo)
            return static_cast<int>(i);
    return -1;
}

std::string LibburnKit::deviceAddress(int index) const {
    return index >= 0 && index < burnerDeviceCount()
               ? state_->devices[static_cast<size_t>(index)].address
               : "";
}

void LibburnKit::setWriteSpeed(int kilobytesPerSecond) {
    // Takes effect at the next imageStartWrite; at 0 no pacing is applied.
    state_->writeSpeed = kilobytesPerSecond;
}

int LibburnKit::burnerDeviceCount() const {
    return static_cast<int>(state_->devices.size());
}

std::string LibburnKit::burnerDeviceName(int index) const {
    if (index < 0 || index >= burnerDeviceCount()) return "";
    const Device& device = state_->devices[static_cast<size_t>(index)];
    // Each part brings its own leading space, so empty ones leave no gap, and a device without any
    // of them is named by its address alone.
    std::string model;
    for (const std::string* part : {&device.vendor, &device.product, &device.revision})
        if (!part->empty()) model += " " + *part;
    return model.empty() ? device.address : device.address + ":" + model;
}

bool LibburnKit::burnerSelectDevice(int index) {
    // Refused during a write, because changing drives would release the one being written to.
    if (index < 0 || index >= burnerDeviceCount() || state_->writing) return false;
    // Selecting the current drive again keeps it grabbed. If a new one cannot be grabbed it stays
    // selected, and later calls try again.
    if (index != state_->selected) {
        state_->release(false);
        state_->selected = index;
    }
    return state_->grab();
}

bool LibburnKit::burnerCanWrite() {
    if (!state_->grab()) return false;
    const int role = state_->role();
    if (role == 2 || role == 3 || role == 5) return true;
    if (role != 1) return false;
    const burn::burn_drive_info& info = *state_->grabbed;
    // The four flags cover CD and DVD only; a drive with none of them can still qualify through
    // its profile list, for example by BD-R.
    if (info.write_cdr || info.write_cdrw || info.write_dvdr || info.write_dvdram) return true;
    int count = 0;
    int profiles[64];
    char current[64];
    burn::burn_drive_get_all_profiles(state_->drive(), &count, profiles, current);
    for (int i = 0; i < count; ++i)
        if (IsWritableProfile(profiles[i])) return true;
    return false;
}

MediumState LibburnKit::burnerMediumState() {
    if (!state_->grab()) return MediumState::NotReady;
    switch (burn::burn_disc_get_status(state_->drive())) {
        case burn::BURN_DISC_EMPTY:
            return MediumState::NoMedium;
        case burn::BURN_DISC_UNREADY:
        case burn::BURN_DISC_UNGRABBED:
            return MediumState::NotReady;
        case burn::BURN_DISC_UNSUITABLE:
            return MediumState::NotWritable;
        case burn::BURN_DISC_APPENDABLE:
            return MediumState::Appendable;
        // Blank and full are not final yet, since an overwritable medium can be reported as either
        // and still take a session.
        case burn::BURN_DISC_BLANK:
        case burn::BURN_DISC_FULL:
            break;
    }
    if (state_->overwritable()) {
        uint32_t volumeBlocks = 0;
        // With role 2 the volume descriptors decide between Blank and Appendable; any other
        // overwritable medium is Appendable without a look at them.
        return state_->role() != 2 || state_->volumeOnHead(volumeBlocks) ? MediumState::Appendable
                                                                         : MediumState::Blank;
    }
    return burn::burn_disc_get_status(state_->drive()) == burn::BURN_DISC_BLANK
               ? MediumState::Blank
               : MediumState::Closed;
}

uint64_t LibburnKit::burnerFreeBlocks() {
    if (!state_->grab()) return 0;
    // Space is counted from where the new session would start; for an overwritable medium that
    // start is passed on as a byte offset below.
    state_->placeSession();
    burn::burn_write_opts* options = burn::burn_write_opts_new(state_->drive());
    if (state_->appendToHead)
        burn::burn_write_opts_set_start_byte(options, off_t(state_->sessionBlock) * kBlockBytes);
    const off_t bytes = burn::burn_disc_available_space(state_->drive(), options);
    burn::burn_write_opts_free(options);
    // A partial block is not usable: 4095 bytes count as 1 block.
    return bytes > 0 ? static_cast<uint64_t>(bytes) / kBlockBytes : 0;
}

void LibburnKit::burnerEject() {
    // Only a drive of role 1 is ejected. It is released as well, so the next call that needs it
    // grabs it again.
    if (state_->writing || state_->role() != 1) return;
    state_->release(true);
}

void LibburnKit::imageReset() {
    state_->freeImage();
    iso_image_new(state_->label.c_str(), &state_->image);
    // Links are stored as links, which matches how MergeFolder treats them.
    iso_tree_set_follow_symlinks(state_->image, 0);
}

bool LibburnKit::imageImportLastSession(std::string& error) {
    if (!state_->image || !state_->grab()) {
        error = "the drive is not ready";
        return false;
    }
    // Also needed for a blank medium: imageBuild reads the session's place from the fields set
    // here.
    state_->placeSession();
    if (!state_->holdsSession) return true;
    IsoReadOpts* readOptions = nullptr;
    iso_read_opts_new(&readOptions, 0);
    iso_read_opts_set_start_block(readOptions, state_->importBlock);
    iso_read_opts_auto_input_charset(readOptions, 1);
    IsoDataSource* source = NewDriveSource(state_->drive());
    IsoReadImageFeatures* features = nullptr;
    // The result is examined only after the clean-up, so both ways out free the options, the
    // features and this function's reference to the source.
    const int imported = iso_image_import(state_->image, source, readOptions, &features);
    if (features) iso_read_image_features_destroy(features);
    iso_data_source_unref(source);
    iso_read_opts_free(readOptions);
    if (imported < 0) {
        error = IsoError("the disc's last session could not be read", imported);
        return false;
    }
    // The import replaces the label; this burn's label stands.
    iso_image_set_volume_id(state_->image, state_->label.c_str());
    return true;
}

void LibburnKit::imageSetVolumeLabel(const std::string& label) {
    state_->label = label;
    // With no image yet the label is only remembered, and imageReset uses it.
    if (state_->image) iso_image_set_volume_id(state_->image, label.c_str());
}

bool LibburnKit::imageAddFolder(const std::string& folder, std::string& error) {
    if (!state_->image) return false;
    // libisofs takes absolute paths only.
    return MergeFolder(state_->image, iso_image_get_root(state_->image),
                       std::filesystem::absolute(folder).lexically_normal(), error);
}

bool LibburnKit::imageAddFile(const std::string& file, std::string& error) {
    return state_->image && AddReplacing(state_->image, iso_image_get_root(state_->image),
                                         std::filesystem::absolute(file).lexically_normal(), error);
}

bool LibburnKit::imageBuild(uint64_t& blocks, std::string& error) {
    if (!state_->image || !state_->grab()) {
        error = "the drive is not ready";
        return false;
    }
    // Drops an earlier layout, so the image can be built again.
    state_->freeWriteObjects();
    IsoWriteOpts* options = nullptr;
    iso_write_opts_new(&options, 1);  // keeps owners, modes and times (Rock Ridge)
    // Level 3 allows a file to span several extents, which files of 4 GiB and more need.
    iso_write_opts_set_iso_level(options, 3);
    iso_write_opts_set_rockridge(options, 1);
    iso_write_opts_set_joliet(options, 1);
    iso_write_opts_set_joliet_long_names(options, 1);
    iso_write_opts_set_relaxed_vol_atts(options, 1);  // the label keeps its case
    // The addresses inside the image count from the start of the disc, so the layout must know its
    // first block. The write later has to begin at that very block.
    if (state_->appendToHead || state_->holdsSession) {
        iso_write_opts_set_appendable(options, 1);
        iso_write_opts_set_ms_block(options, state_->sessionBlock);
    }
    if (state_->appendToHead) {
        // 32 blocks of 2048 bytes make 65536. libisofs puts the descriptors for the head in here,
        // and finishWrite writes them to block 0.
        state_->head.assign(size_t{kHeadBlocks} * kBlockBytes, 0);
        iso_write_opts_set_overwrite_buf(options, state_->head.data());
    }
    struct burn_source* isoSource = nullptr;
    const int made = iso_image_create_burn_source(state_->image, options, &isoSource);
    // Stored before the result is checked, so the options are freed later even when the layout
    // failed.
    state_->writeOptions = options;
    if (made < 0) {
        error = IsoError("the disc image could not be laid out", made);
        return false;
    }
    // libisofs declares the struct in the global namespace, libburn in its own.
    state_->source = reinterpret_cast<burn::burn_source*>(isoSource);
    blocks = static_cast<uint64_t>(state_->source->get_size(state_->source)) / kBlockBytes;
    return true;
}

bool LibburnKit::imageStartWrite(std::string& error) {
    State& state = *state_;
    // The source exists only between imageBuild and the end of a write, so every write needs its
    // own build.
    if (!state.source || !state.grab() || state.writing) {
        error = "no disc image was laid out";
        return false;
    }
    burn::burn_drive* drive = state.drive();
    // libburn wants a disc holding a session holding a track. Each container takes its own
    // reference, so the local ones are dropped once the parts are linked.
    state.disc = burn::burn_disc_create();
    burn::burn_session* session = burn::burn_session_create();
    burn::burn_disc_add_session(state.disc, session, BURN_POS_END);
    burn::burn_track* track = burn::burn_track_create();
    burn::burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    // A drive of role 1 sets its own pace from the speed given to burn_drive_set_speed below; the
    // others are slowed by the wrapper.
    const bool paced = state.writeSpeed > 0 && state.role() != 1;
    burn::burn_source* source =
        paced ? NewPacedSource(state.source, state.writeSpeed) : state.source;
    // The track takes another reference; the one in State stays and is released by
    // freeWriteObjects.
    burn::burn_track_set_source(track, source);
    if (paced) burn::burn_source_free(source);  // the track holds it now
    burn::burn_session_add_track(session, track, BURN_POS_END);
    burn::burn_track_free(track);
    burn::burn_session_free(session);

    state.burnOptions = burn::burn_write_opts_new(drive);
    burn::burn_write_opts_set_perform_opc(state.burnOptions, 0);
    // Leaves a sequential medium open, so that a later burn can append to it.
    burn::burn_write_opts_set_multi(state.burnOptions, state.multisession ? 1 : 0);
    burn::burn_write_opts_set_underrun_proof(state.burnOptions, 1);
    if (state.appendToHead)
        burn::burn_write_opts_set_start_byte(state.burnOptions,
                                             off_t(state.sessionBlock) * kBlockBytes);
    char reasons[BURN_REASONS_LEN];
    // Libburn picks the write type here and gives its reasons when none fits; at this point
    // nothing has been written to the medium.
    if (burn::burn_write_opts_auto_write_type(state.burnOptions, state.disc, reasons, 0) ==
        burn::BURN_WRITE_NONE) {
        error = std::string("the medium cannot take this write: ") + reasons;
        state.freeWriteObjects();
        return false;
    }
    LastBurnMessage("");  // messages of earlier calls are not this write's
    state.cancelled = false;
    state.writeError.clear();
    state.lastWrite = WriteState::Writing;
    state.writing = true;
    burn::burn_drive_set_speed(drive, 0, state.writeSpeed);
    // Returns while the write goes on in libburn's own thread, so true means started, not written.
    burn::burn_disc_write(state.burnOptions, state.disc);
    return true;
}

WriteProgress LibburnKit::imageProgress() {
    State& state = *state_;
    // After the end, the stored result is repeated at every call until the next write.
    if (!state.writing) return {state.lastWrite, 0};
    burn::burn_progress progress{};
    const burn::burn_drive_status status = burn::burn_drive_get_status(state.drive(), &progress);
    // The end of a write is noticed only here or in a cancel, so a caller has to keep polling:
    // until then the head of an overwritable medium is not rewritten.
    if (status == burn::BURN_DRIVE_IDLE) {
        state.finishWrite();
        return {state.lastWrite, 0};
    }
    return {WriteState::Writing, progress.sector > 0 ? static_cast<uint32_t>(progress.sector) : 0};
}

void LibburnKit::imageCancelWrite() {
    State& state = *state_;
    if (!state.writing) return;
    state.cancelled = true;
    burn::burn_drive_cancel(state.drive());
    // finishWrite frees the source, which the drive may still be reading until it is idle.
    state.waitIdle();
    state.finishWrite();
}

std::string LibburnKit::imageWriteError() {
    // Emptied at the start of each write, so it does not carry over an earlier failure.
    return state_->writeError;
}

}  // namespace rekovo
