// The drive of the current directory: its size and free space, volume label
// and serial number, and type. Label and serial come from the system's
// by-label and by-uuid device links where the volume has them (empty and 0
// otherwise); the type from the mount table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "values/text.h"

namespace kesto::files {

enum class DriveType : int32_t {
    Unknown = 0,
    NoRootDirectory = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

// Bytes of the current directory's file system; 0 when it cannot be asked.
double diskTotalBytes();
double diskFreeBytes();

values::Text volumeLabel();
uint32_t volumeSerial();
DriveType currentDriveType();

// The type a mount of this file-system type from this source has
// (removable: asked of the block device).
DriveType driveTypeOf(std::string_view fsType, std::string_view source);
// A volume serial from a file-system UUID text: "ABCD-1234" (FAT) gives
// 0xABCD1234, 16 hex digits (NTFS) their low 32 bits, other UUIDs their
// first 8 hex digits; 0 when the text holds none of these.
uint32_t serialFromUuid(std::string_view uuid);
// Decodes the \xNN escapes of a device-link name.
std::string unescapeLinkName(std::string_view name);

}  // namespace kesto::files
