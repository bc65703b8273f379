// Disk queries for the current directory's file system.
#include "files/disks.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "files/file_names.h"

namespace kesto::files {
namespace {

// Answers questions about the file system holding the working directory: its size, free space,
// label, serial number and drive type. The sizes come straight from statvfs. The other answers
// start from the device number found here: linkNameForCurrentDevice looks for it behind the links
// in a /dev/disk directory, and mountOfDevice looks for it in the mount table. No state is kept,
// so a change of directory shows at the next call.
bool currentDevice(dev_t& device) {
    struct stat st;
    if (::stat(".", &st) != 0) return false;
    device = st.st_dev;
    return true;
}

// The name of the link in dir whose block device is the current one.
std::string linkNameForCurrentDevice(const char* dir) {
    dev_t device;
    if (!currentDevice(device)) return {};
    DIR* d = ::opendir(dir);
    if (!d) return {};
    std::string found;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat st;
        const std::string link = std::string(dir) + "/" + e->d_name;
        // stat follows the link to the device node. st_rdev is the number of the device itself,
        // while st_dev would be that of the file system holding the node.
        if (::stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast keeps tolower defined for bytes above 127, which may be negative as char.
    c = char(std::tolower(uint8_t(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool contains(std::initializer_list<std::string_view> list, std::string_view v) {
    for (std::string_view s : list)
        if (s == v) return true;
    return false;
}

// Whether the block device (a disk or one of its partitions) is removable.
bool removableDevice(std::string_view source) {
    if (source.substr(0, 5) != "/dev/") return false;
    char real[PATH_MAX];
    // Resolves links such as those under /dev/mapper, because sysfs lists devices by their kernel
    // names.
    if (!::realpath(std::string(source).c_str(), real)) return false;
    const std::string name = std::string(real).substr(std::string(real).rfind('/') + 1);
    char sys[PATH_MAX];
    if (!::realpath(("/sys/class/block/" + name).c_str(), sys)) return false;
    // A partition's directory has no removable flag of its own, so the search climbs: for sdb1 it
    // goes on to sdb. The first flag that can be read decides.
    for (std::string dir = sys; dir.size() > 1; dir = dir.substr(0, dir.rfind('/'))) {
        std::ifstream flag(dir + "/removable");
        int value = 0;
        if (flag >> value) return value == 1;
    }
    return false;
}

struct MountEntry {
    std::string fsType;
    std::string source;
};

// The last mount of the device in the mount table: the one that is seen.
bool mountOfDevice(dev_t device, MountEntry& out) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    bool found = false;
    while (std::getline(table, line)) {
        std::istringstream in(line);
        std::string id, parent, numbers, field;
        if (!(in >> id >> parent >> numbers)) continue;
        unsigned major = 0, minor = 0;
        if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2 || makedev(major, minor) != device) continue;
        // The number of optional fields before the lone "-" varies, so they are skipped one by
        // one; the type and the source follow it.
        while (in >> field && field != "-") {}
        MountEntry entry;
        if (in >> entry.fsType >> entry.source) {
            // There is no break here, so a later mount of the same device replaces an earlier one.
            out = entry;
            found = true;
        }
    }
    return found;
}

}  // namespace

double diskTotalBytes() {
    struct statvfs vfs;
    if (::statvfs(".", &vfs) != 0) return 0;
    // f_blocks counts units of f_frsize, not f_bsize. Multiplying as doubles avoids integer
    // overflow: 1000000 blocks of 4096 give 4096000000.
    return double(vfs.f_blocks) * double(vfs.f_frsize);
}

double diskFreeBytes() {
    struct statvfs vfs;
    if (::statvfs(".", &vfs) != 0) return 0;
    // f_bfree includes the blocks reserved for privileged users, so an ordinary user may be able
    // to write less.
    return double(vfs.f_bfree) * double(vfs.f_frsize);
}

std::string unescapeLinkName(std::string_view name) {
    std::string out;
    for (size_t k = 0; k < name.size(); ++k) {
        // Needs all four characters of an escape: "My\x20Disk" becomes "My Disk", as 2 * 16 + 0 is
        // 32, the space. An incomplete escape is copied unchanged.
        if (name[k] == '\\' && k + 3 < name.size() && name[k + 1] == 'x' && hexValue(name[k + 2]) >= 0 &&
            hexValue(name[k + 3]) >= 0) {
            out += char(hexValue(name[k + 2]) * 16 + hexValue(name[k + 3]));
            k += 3;
        } else {
            out += name[k];
        }
    }
    return out;
}

values::Text volumeLabel() {
    return fromSystemName(unescapeLinkName(linkNameForCurrentDevice("/dev/disk/by-label")));
}

uint32_t serialFromUuid(std::string_view uuid) {
    std::string digits;
    for (char c : uuid) {
        if (hexValue(c) >= 0) digits += c;
        else if (c != '-') return 0;
    }
    const bool fat = uuid.size() == 9 && uuid[4] == '-';
    const bool ntfs = uuid.size() == 16 && digits.size() == 16;
    const bool general = uuid.size() == 36 && digits.size() == 32;
    if (!fat && !ntfs && !general) return 0;
    // "1A2B-3C4D" gives 0x1A2B3C4D, and the 36-character form also uses its first eight digits.
    // Sixteen digits without dashes use the last eight: 0123456789ABCDEF gives 0x89ABCDEF.
    const std::string chosen = ntfs ? digits.substr(8) : digits.substr(0, 8);
    return uint32_t(std::strtoul(chosen.c_str(), nullptr, 16));
}

uint32_t volumeSerial() { return serialFromUuid(linkNameForCurrentDevice("/dev/disk/by-uuid")); }

DriveType driveTypeOf(std::string_view fsType, std::string_view source) {
    // The file system type is judged before the device, since the source of a memory or network
    // mount need not be a device at all.
    if (contains({"tmpfs", "ramfs"}, fsType)) return DriveType::RamDisk;
    if (contains({"iso9660", "udf"}, fsType)) return DriveType::CdRom;
    if (contains({"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph", "glusterfs", "fuse.sshfs", "davfs",
                  "fuse.rclone"},
                 fsType))
        return DriveType::Remote;
    return removableDevice(source) ? DriveType::Removable : DriveType::Fixed;
}

DriveType currentDriveType() {
    dev_t device;
    if (!currentDevice(device)) return DriveType::NoRootDirectory;
    MountEntry mount;
    // A device without a mount entry counts as fixed.
    if (!mountOfDevice(device, mount)) return DriveType::Fixed;
    return driveTypeOf(mount.fsType, mount.source);
}

}  // namespace kesto::files
