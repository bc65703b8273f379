// Disk queries for the current directory's drive through the system.
#include <windows.h>

#include <cstring>

#include "files/disks.h"
#include "files/file_names.h"

namespace kesto::files {
namespace {

using FreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Looked up by name: the first systems of the family lack it, and their
// 32-bit form of the query saturates at 2 GB.
FreeSpaceEx freeSpaceEx() {
    static const FreeSpaceEx query =
        reinterpret_cast<FreeSpaceEx>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA")));
    return query;
}

bool diskSpace(double& total, double& free) {
    if (FreeSpaceEx query = freeSpaceEx()) {
        ULARGE_INTEGER available, all, unused;
        if (!query(nullptr, &available, &all, &unused)) return false;
        total = double(all.QuadPart);
        free = double(unused.QuadPart);
        return true;
    }
    DWORD sectors, bytes, freeClusters, clusters;
    if (!GetDiskFreeSpaceA(nullptr, &sectors, &bytes, &freeClusters, &clusters)) return false;
    total = double(clusters) * sectors * bytes;
    free = double(freeClusters) * sectors * bytes;
    return true;
}

}  // namespace

double diskTotalBytes() {
    double total = 0, free = 0;
    return diskSpace(total, free) ? total : 0;
}

double diskFreeBytes() {
    double total = 0, free = 0;
    return diskSpace(total, free) ? free : 0;
}

values::Text volumeLabel() {
    char label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationA(nullptr, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) return {};
    return values::Text::fromChars(label, int32_t(strlen(label)));
}

uint32_t volumeSerial() {
    DWORD serial = 0;
    if (!GetVolumeInformationA(nullptr, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return 0;
    return serial;
}

DriveType currentDriveType() { return static_cast<DriveType>(GetDriveTypeA(nullptr)); }

}  // namespace kesto::files
