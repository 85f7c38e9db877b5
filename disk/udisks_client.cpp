/*
 * Asks the UDisks2 service over D-Bus which block devices exist, and has it open one of them
 * read-only. Both tasks connect, read the service's whole object tree and turn it into a list of
 * blocks; opening then looks the path up in that list and calls the object of the block found. The
 * bus functions come from a table filled from libsystemd at run time, so a connection has to be
 * made before anything else uses them. A missing library, bus or service counts as no answer,
 * which is not the same as an empty list.
 */
#include "disk/udisks_client.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <variant>

namespace rekovo {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kRoot = "/org/freedesktop/UDisks2";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";
constexpr const char* kPartition = "org.freedesktop.UDisks2.Partition";
constexpr const char* kPartitionTable = "org.freedesktop.UDisks2.PartitionTable";
// Listing answers at once; a password typed into polkit's agent may take a while.
constexpr uint64_t kListTimeoutUsec = 10'000'000;
// Both limits are in microseconds, as sd_bus_call takes them: 10 seconds and 5 minutes.
constexpr uint64_t kOpenTimeoutUsec = 300'000'000;

// libsystemd's bus calls, loaded the first time a bus is wanted: the many
// commands that never ask UDisks2 for a device start without it and the
// libraries it loads in turn.
struct SdBus {
    // Taking the types from the header's declarations keeps each pointer's signature in step with
    // it, without linking the library.
    decltype(&::sd_bus_call) call;
    decltype(&::sd_bus_error_free) errorFree;
    decltype(&::sd_bus_flush_close_unref) flushCloseUnref;
    decltype(&::sd_bus_message_append) messageAppend;
    decltype(&::sd_bus_message_at_end) messageAtEnd;
    decltype(&::sd_bus_message_enter_container) messageEnterContainer;
    decltype(&::sd_bus_message_exit_container) messageExitContainer;
    decltype(&::sd_bus_message_new_method_call) messageNewMethodCall;
    decltype(&::sd_bus_message_peek_type) messagePeekType;
    decltype(&::sd_bus_message_read) messageRead;
    decltype(&::sd_bus_message_read_array) messageReadArray;
    decltype(&::sd_bus_message_read_basic) messageReadBasic;
    decltype(&::sd_bus_message_set_allow_interactive_authorization)
        messageSetAllowInteractiveAuthorization;
    decltype(&::sd_bus_message_skip) messageSkip;
    decltype(&::sd_bus_message_unref) messageUnref;
    decltype(&::sd_bus_negotiate_fds) negotiateFds;
    decltype(&::sd_bus_new) newBus;
    decltype(&::sd_bus_open_system) openSystem;
    decltype(&::sd_bus_set_address) setAddress;
    decltype(&::sd_bus_set_bus_client) setBusClient;
    decltype(&::sd_bus_start) start;
};

// Function is deduced from the table's member, so the untyped address from dlsym is cast to that
// member's signature.
template <class Function>
bool Load(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Null when libsystemd cannot be loaded: then no bus is reached.
const SdBus* LoadedSdBus() {
    // A local static is initialised once, even when several threads arrive together, and the
    // outcome stays: after a failed load no second one is tried.
    static const SdBus* const loaded = []() -> const SdBus* {
        // The handle is not closed after a successful load, as the pointers in the table lead into
        // the library.
        void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static SdBus api;
        const bool all =
            Load(library, "sd_bus_call", api.call) &&
            Load(library, "sd_bus_error_free", api.errorFree) &&
            Load(library, "sd_bus_flush_close_unref", api.flushCloseUnref) &&
            Load(library, "sd_bus_message_append", api.messageAppend) &&
            Load(library, "sd_bus_message_at_end", api.messageAtEnd) &&
            Load(library, "sd_bus_message_enter_container", api.messageEnterContainer) &&
            Load(library, "sd_bus_message_exit_container", api.messageExitContainer) &&
            Load(library, "sd_bus_message_new_method_call", api.messageNewMethodCall) &&
            Load(library, "sd_bus_message_peek_type", api.messagePeekType) &&
            Load(library, "sd_bus_message_read", api.messageRead) &&
            Load(library, "sd_bus_message_read_array", api.messageReadArray) &&
            Load(library, "sd_bus_message_read_basic", api.messageReadBasic) &&
            Load(library, "sd_bus_message_set_allow_interactive_authorization",
                 api.messageSetAllowInteractiveAuthorization) &&
            Load(library, "sd_bus_message_skip", api.messageSkip) &&
            Load(library, "sd_bus_message_unref", api.messageUnref) &&
            Load(library, "sd_bus_negotiate_fds", api.negotiateFds) &&
            Load(library, "sd_bus_new", api.newBus) &&
            Load(library, "sd_bus_open_system", api.openSystem) &&
            Load(library, "sd_bus_set_address", api.setAddress) &&
            Load(library, "sd_bus_set_bus_client", api.setBusClient) &&
            Load(library, "sd_bus_start", api.start);
        // One missing symbol rejects the whole table, so a table handed out has no null pointers.
        return all ? &api : nullptr;
    }();
    return loaded;
}

// Every call below has a bus, so the library is loaded.
const SdBus& Sd() {
    return *LoadedSdBus();
}

// Guards authorisationAgent, which one thread may replace while another opens a device.
std::mutex agentLock;
AuthorisationAgent authorisationAgent;

// Sends what is still queued before it closes the connection and drops the reference.
struct BusDeleter {
    void operator()(sd_bus* bus) const { Sd().flushCloseUnref(bus); }
};
struct MessageDeleter {
    void operator()(sd_bus_message* m) const { Sd().messageUnref(m); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

// The system bus, or the bus the test hook names.
Bus Connect() {
    sd_bus* bus = nullptr;
    // Comes before any use of Sd(), which needs the table to be loaded.
    if (!LoadedSdBus()) return nullptr;
    const char* address = std::getenv(kUdisksBusVariable);
    if (!address || !*address) {
        if (Sd().openSystem(&bus) < 0) return nullptr;
        return Bus(bus);
    }
    if (Sd().newBus(&bus) < 0) return nullptr;
    // Owned from here on, so a failure in the steps below also releases the connection.
    Bus owned(bus);
    // A connection made by hand needs what sd_bus_open_system does by itself. Client mode makes it
    // greet the bus as D-Bus demands, and descriptor passing is agreed on while connecting, so it
    // is asked for before the start; without it OpenDevice could not hand a descriptor over.
    if (Sd().setAddress(bus, address) < 0 || Sd().setBusClient(bus, 1) < 0 ||
        Sd().negotiateFds(bus, 1) < 0 || Sd().start(bus) < 0)
        return nullptr;
    return owned;
}

// A property value of the kinds this client reads; anything else is skipped.
using Value = std::variant<std::monostate, std::string, uint64_t, bool, std::vector<std::string>>;
using Properties = std::map<std::string, Value>;
using Interfaces = std::map<std::string, Properties>;

// "ay" holds a NUL-terminated byte string (Device, the entries of Symlinks).
bool ReadByteString(sd_bus_message* m, std::string& text) {
    const void* bytes = nullptr;
    size_t size = 0;
    if (Sd().messageReadArray(m, 'y', &bytes, &size) < 0) return false;
    // The bytes belong to the message, so they are copied. The text is cut at the first NUL, or it
    // would never equal a plain path: the 9 bytes of "/dev/sda" and its NUL become 8 characters.
    text.assign(static_cast<const char*>(bytes), size);
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    return true;
}

// Reads exactly one value of the given type and leaves the read position behind it, so that the
// caller can close the variant. A type not listed here is stepped over and leaves `value` as it
// was, which the getters further down treat as absent.
bool ReadVariantContents(sd_bus_message* m, const std::string& type, Value& value) {
    if (type == "s" || type == "o") {
        const char* text = nullptr;
        if (Sd().messageReadBasic(m, type[0], &text) < 0) return false;
        value = std::string(text ? text : "");
    } else if (type == "t") {
        uint64_t number = 0;
        if (Sd().messageReadBasic(m, 't', &number) < 0) return false;
        value = number;
    } else if (type == "u") {
        uint32_t number = 0;
        if (Sd().messageReadBasic(m, 'u', &number) < 0) return false;
        // Widened to 64 bits, so that Number() finds "u" and "t" properties alike.
        value = uint64_t{number};
    } else if (type == "b") {
        // sd-bus stores a boolean as an int; given the address of a bool it would write past it.
        int flag = 0;
        if (Sd().messageReadBasic(m, 'b', &flag) < 0) return false;
        value = flag != 0;
    } else if (type == "ay") {
        std::string text;
        if (!ReadByteString(m, text)) return false;
        value = text;
    } else if (type == "aay") {
        std::vector<std::string> list;
        if (Sd().messageEnterContainer(m, 'a', "ay") < 0) return false;
        std::string text;
        // With false this asks about the end of the array just entered, not of the whole message.
        while (Sd().messageAtEnd(m, false) == 0) {
            if (!ReadByteString(m, text)) return false;
            list.push_back(text);
        }
        if (Sd().messageExitContainer(m) < 0) return false;
        value = list;
    } else {
        return Sd().messageSkip(m, type.c_str()) >= 0;
    }
    return true;
}

// a{sv}
bool ReadProperties(sd_bus_message* m, Properties& properties) {
    if (Sd().messageEnterContainer(m, 'a', "{sv}") < 0) return false;
    // Entering gives 0 at the end of the array and a negative value on an error. Both end the
    // loop, but leaving the array at the bottom fails while entries remain unread, so a broken
    // reply is not taken for a short one.
    while (Sd().messageEnterContainer(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        char kind = 0;
        const char* contents = nullptr;
        // A variant can be entered only with the signature of what it holds, so that is peeked at
        // first.
        if (Sd().messageReadBasic(m, 's', &name) < 0 ||
            Sd().messagePeekType(m, &kind, &contents) < 0 || kind != 'v' || !contents ||
            Sd().messageEnterContainer(m, 'v', contents) < 0)
            return false;
        Value value;
        // The two exits close the variant and then the dictionary entry, the reverse of how they
        // were entered.
        if (!ReadVariantContents(m, contents, value) || Sd().messageExitContainer(m) < 0 ||
            Sd().messageExitContainer(m) < 0)
            return false;
        properties[name] = std::move(value);
    }
    return Sd().messageExitContainer(m) >= 0;
}

// a{oa{sa{sv}}}, the answer of GetManagedObjects.
bool ReadObjects(sd_bus_message* m, std::map<std::string, Interfaces>& objects) {
    if (Sd().messageEnterContainer(m, 'a', "{oa{sa{sv}}}") < 0) return false;
    while (Sd().messageEnterContainer(m, 'e', "oa{sa{sv}}") > 0) {
        const char* path = nullptr;
        if (Sd().messageReadBasic(m, 'o', &path) < 0 ||
            Sd().messageEnterContainer(m, 'a', "{sa{sv}}") < 0)
            return false;
        // Creates the object's entry and fills it in place, so an object without interfaces is
        // kept with an empty map.
        Interfaces& interfaces = objects[path];
        while (Sd().messageEnterContainer(m, 'e', "sa{sv}") > 0) {
            const char* name = nullptr;
            if (Sd().messageReadBasic(m, 's', &name) < 0 || !ReadProperties(m, interfaces[name]) ||
                Sd().messageExitContainer(m) < 0)
                return false;
        }
        // Leaves the array of interfaces, then the object's entry.
        if (Sd().messageExitContainer(m) < 0 || Sd().messageExitContainer(m) < 0) return false;
    }
    return Sd().messageExitContainer(m) >= 0;
}

// This getter and the three after it return an empty value both for a property that is absent and
// for one of another type, so neither case stops a listing.
std::string Text(const Properties& p, const char* name) {
    auto it = p.find(name);
    if (it == p.end()) return "";
    if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return "";
}

uint64_t Number(const Properties& p, const char* name) {
    auto it = p.find(name);
    if (it == p.end()) return 0;
    if (const auto* number = std::get_if<uint64_t>(&it->second)) return *number;
    return 0;
}

bool Flag(const Properties& p, const char* name) {
    auto it = p.find(name);
    if (it == p.end()) return false;
    if (const auto* flag = std::get_if<bool>(&it->second)) return *flag;
    return false;
}

std::vector<std::string> List(const Properties& p, const char* name) {
    auto it = p.find(name);
    if (it == p.end()) return {};
    if (const auto* list = std::get_if<std::vector<std::string>>(&it->second)) return *list;
    return {};
}

// Joins what the service spreads over several interfaces: block and partition data sit on the same
// object, while the drive is an object of its own that the block names by path, hence the need for
// the whole tree. The object must have the Block interface, as at() throws without it.
UdisksBlock MakeBlock(const std::string& path, const Interfaces& interfaces,
                      const std::map<std::string, Interfaces>& objects) {
    const Properties& block = interfaces.at(kBlock);
    UdisksBlock b;
    b.objectPath = path;
    b.device = Text(block, "Device");
    b.symlinks = List(block, "Symlinks");
    b.sizeBytes = Number(block, "Size");
    b.idUsage = Text(block, "IdUsage");
    b.idType = Text(block, "IdType");
    b.idVersion = Text(block, "IdVersion");
    b.idLabel = Text(block, "IdLabel");
    b.idUuid = Text(block, "IdUUID");
    b.readOnly = Flag(block, "ReadOnly");
    b.hintIgnore = Flag(block, "HintIgnore");
    b.hintSystem = Flag(block, "HintSystem");
    if (auto it = interfaces.find(kPartition); it != interfaces.end()) {
        b.isPartition = true;
        b.partitionNumber = static_cast<uint32_t>(Number(it->second, "Number"));
        b.partitionOffset = Number(it->second, "Offset");
        b.isContainer = Flag(it->second, "IsContainer");
    }
    b.isPartitionTable = interfaces.count(kPartitionTable) != 0;
    b.drivePath = Text(block, "Drive");
    // "/" is how the service says that a block has no drive. Cleared, it matches no object path,
    // so the drive's fields keep their defaults.
    if (b.drivePath == "/") b.drivePath.clear();
    auto drive = objects.find(b.drivePath);
    if (drive != objects.end() && drive->second.count(kDrive)) {
        const Properties& d = drive->second.at(kDrive);
        b.model = Text(d, "Model");
        b.vendor = Text(d, "Vendor");
        b.serial = Text(d, "Serial");
        b.connectionBus = Text(d, "ConnectionBus");
        // True also for a fixed drive whose medium can be taken out, such as a card reader.
        b.removable = Flag(d, "Removable") || Flag(d, "MediaRemovable");
        b.optical = Flag(d, "Optical");
    }
    return b;
}

// Gives nullopt when the service could not be asked or its reply not read, and an empty vector
// when it answered but listed no blocks.
std::optional<std::vector<UdisksBlock>> ReadBlocks(sd_bus* bus) {
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    if (Sd().messageNewMethodCall(bus, &call, kService, kRoot, "org.freedesktop.DBus.ObjectManager",
                                  "GetManagedObjects") < 0)
        return std::nullopt;
    Message owned(call);
    const int r = Sd().call(bus, call, kListTimeoutUsec, &error, &reply);
    // Freed before the result is checked, as the error's text is not passed on from here; freeing
    // an unset error does nothing.
    Sd().errorFree(&error);
    if (r < 0) return std::nullopt;
    Message answer(reply);
    std::map<std::string, Interfaces> objects;
    if (!ReadObjects(reply, objects)) return std::nullopt;
    std::vector<UdisksBlock> blocks;
    for (const auto& [path, interfaces] : objects)
        if (interfaces.count(kBlock)) blocks.push_back(MakeBlock(path, interfaces, objects));
    // The map yields the blocks by object path; this puts them in order of device name, compared
    // as text, so /dev/sda10 comes before /dev/sda2.
    std::sort(blocks.begin(), blocks.end(),
              [](const UdisksBlock& a, const UdisksBlock& b) { return a.device < b.device; });
    return blocks;
}

// The block the service knows by `path`: its device node or one of its links.
const UdisksBlock* FindBlock(const std::vector<UdisksBlock>& blocks, const std::string& path) {
    // Follows links the service does not list: a user's own link to /dev/sdb1 is looked up as
    // /dev/sdb1. When the path cannot be resolved, it is compared as given.
    char* resolved = realpath(path.c_str(), nullptr);
    const std::string real = resolved ? resolved : path;
    std::free(resolved);
    for (const UdisksBlock& b : blocks) {
        if (b.device == path || b.device == real) return &b;
        for (const std::string& link : b.symlinks)
            if (link == path) return &b;
    }
    return nullptr;
}

// The first name is compared as a prefix, since UDisks2 has longer ones that begin the same, such
// as NotAuthorizedDismissed for a password dialog that was closed. The two D-Bus names must match
// in full.
bool IsRefusal(const sd_bus_error& error) {
    return error.name &&
           (std::strncmp(error.name, "org.freedesktop.UDisks2.Error.NotAuthorized",
                         std::strlen("org.freedesktop.UDisks2.Error.NotAuthorized")) == 0 ||
            std::strcmp(error.name, SD_BUS_ERROR_ACCESS_DENIED) == 0 ||
            std::strcmp(error.name, SD_BUS_ERROR_AUTH_FAILED) == 0);
}

// Covers a service that is not there as well as an object or method it does not know, as when a
// device is unplugged between the listing and the call.
bool IsAbsence(const sd_bus_error& error) {
    return error.name && (std::strcmp(error.name, SD_BUS_ERROR_SERVICE_UNKNOWN) == 0 ||
                          std::strcmp(error.name, SD_BUS_ERROR_NAME_HAS_NO_OWNER) == 0 ||
                          std::strcmp(error.name, SD_BUS_ERROR_UNKNOWN_OBJECT) == 0 ||
                          std::strcmp(error.name, SD_BUS_ERROR_UNKNOWN_METHOD) == 0);
}

// A failure while the call is being built returns the result in its initial state. Once the call
// has been sent, each way out sets the status, and the result carries a usable descriptor only
// with Opened.
UdisksOpenResult CallOpenDevice(sd_bus* bus, const std::string& objectPath) {
    UdisksOpenResult result;
    sd_bus_message* call = nullptr;
    if (Sd().messageNewMethodCall(bus, &call, kService, objectPath.c_str(), kBlock, "OpenDevice") <
        0)
        return result;
    Message owned(call);
    // This flag and the option appended below, which is set to false, both say that the user may
    // be asked for a password.
    Sd().messageSetAllowInteractiveAuthorization(call, 1);
    // Read-only, whatever else changes: "r" is the only mode this program asks for.
    if (Sd().messageAppend(call, "sa{sv}", "r", 1, "auth.no_user_interaction", "b", 0) < 0)
        return result;
    // Declared outside the locked block so that what the callback returns stays alive while the
    // service waits for the user.
    std::shared_ptr<void> agent;
    {
        // The lock covers the callback but not the bus call, which may take minutes. The callback
        // must not call SetAuthorisationAgent, which takes the same lock.
        std::lock_guard<std::mutex> lock(agentLock);
        if (authorisationAgent) agent = authorisationAgent();
    }
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
    sd_bus_message* reply = nullptr;
    const int r = Sd().call(bus, call, kOpenTimeoutUsec, &error, &reply);
    if (r < 0) {
        // An error name that fits neither group, or no name at all, counts as Failed.
        result.status = IsRefusal(error)   ? UdisksOpenStatus::Refused
                        : IsAbsence(error) ? UdisksOpenStatus::Unavailable
                                           : UdisksOpenStatus::Failed;
        // sd_bus_call returns a negative errno, hence -r for the fallback text. The message is
        // read before the error is freed, as its text goes with it.
        result.message = error.message ? error.message : std::strerror(-r);
        Sd().errorFree(&error);
        return result;
    }
    Message answer(reply);
    int fd = -1;
    if (Sd().messageRead(reply, "h", &fd) < 0 || fd < 0) {
        result.status = UdisksOpenStatus::Failed;
        result.message = "the service sent no descriptor";
        return result;
    }
    // The message owns its descriptor; keep a copy of our own.
    result.fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (result.fd < 0) {
        result.status = UdisksOpenStatus::Failed;
        result.message = std::strerror(errno);
        return result;
    }
    result.status = UdisksOpenStatus::Opened;
    return result;
}

}  // namespace

// Nullopt means that nobody answered, so a caller can tell this from a machine without block
// devices.
std::optional<std::vector<UdisksBlock>> ReadUdisksBlocks() {
    Bus bus = Connect();
    if (!bus) return std::nullopt;
    return ReadBlocks(bus.get());
}

UdisksOpenResult OpenThroughUdisks(const std::string& path) {
    Bus bus = Connect();
    if (!bus) return {};
    // FindBlock returns a pointer into this list, so the list has to live until the open call has
    // its object path.
    const std::optional<std::vector<UdisksBlock>> blocks = ReadBlocks(bus.get());
    if (!blocks) return {};
    const UdisksBlock* block = FindBlock(*blocks, path);
    // The service answered but does not know the path, which is reported apart from getting no
    // answer at all.
    if (!block) return {UdisksOpenStatus::UnknownDevice, -1, ""};
    return CallOpenDevice(bus.get(), block->objectPath);
}

// An empty agent switches the callback off, as CallOpenDevice tests it before the call. A change
// made while an open is waiting on the bus takes effect from the next open.
void SetAuthorisationAgent(AuthorisationAgent agent) {
    std::lock_guard<std::mutex> lock(agentLock);
    authorisationAgent = std::move(agent);
}

}  // namespace rekovo
