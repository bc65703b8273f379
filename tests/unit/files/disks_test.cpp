// Disk queries: the pure parts (serials from UUIDs, drive types, link
// names) and the current file system's sizes.
#include <gtest/gtest.h>

#include "files/disks.h"

namespace kesto::files {
namespace {

// Checks the text helpers on fixed strings, then asks the running machine about its own file
// system, where only relations between the answers can be tested.
TEST(Disks, SerialsComeFromUuids) {
    // Dashes are skipped in a short UUID, and 16 plain digits keep their last eight; the long
    // dashed form gives its first group instead.
    EXPECT_EQ(serialFromUuid("ABCD-1234"), 0xABCD1234u);
    EXPECT_EQ(serialFromUuid("0123456789ABCDEF"), 0x89ABCDEFu);
    EXPECT_EQ(serialFromUuid("c3f4e8a2-1b2c-4d5e-8f90-123456789abc"), 0xC3F4E8A2u);
    EXPECT_EQ(serialFromUuid("not-a-uuid"), 0u);
    EXPECT_EQ(serialFromUuid(""), 0u);
}

TEST(Disks, DriveTypesFollowTheFileSystem) {
    EXPECT_EQ(driveTypeOf("tmpfs", "tmpfs"), DriveType::RamDisk);
    EXPECT_EQ(driveTypeOf("iso9660", "/dev/sr0"), DriveType::CdRom);
    EXPECT_EQ(driveTypeOf("nfs4", "server:/export"), DriveType::Remote);
    EXPECT_EQ(driveTypeOf("fuse.sshfs", "ann@host:"), DriveType::Remote);
    // With no such device to look up, the answer falls back to Fixed.
    EXPECT_EQ(driveTypeOf("ext4", "/dev/nonexistent-device"), DriveType::Fixed);
}

TEST(Disks, LinkNamesAreUnescaped) {
    EXPECT_EQ(unescapeLinkName("MY\\x20DISK"), "MY DISK");
    // An escape needs two hex digits after the x; a cut-off one stays as written.
    EXPECT_EQ(unescapeLinkName("bad\\x2"), "bad\\x2");
}

TEST(Disks, TheCurrentFileSystemHasASize) {
    const double total = diskTotalBytes();
    EXPECT_GT(total, 0);
    EXPECT_LE(diskFreeBytes(), total);
    EXPECT_NE(currentDriveType(), DriveType::NoRootDirectory);
}

}  // namespace
}  // namespace kesto::files
