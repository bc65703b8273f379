// Windows paths of a program mapped onto the file system. Backslashes and
// slashes both separate components; a drive table maps drive letters to
// directories; each component that does not exist with its exact spelling
// is looked up case-insensitively; names travel as UTF-8. Paths are made
// full the way Windows does before they are mapped: relative to the current
// directory, with "." and ".." resolved by name and never above a drive's
// root, and trailing dots and spaces of a component dropped.
//
// Drive table: by default C: is $XDG_DATA_HOME/kesto/drive_c (created on
// first use; ~/.local/share when XDG_DATA_HOME is unset) and Z: is the root
// of the file system. KESTO_DRIVES ("C=/home/ann/kesto;D=/media/cd")
// replaces entries; an empty directory removes a drive; relative
// directories are taken from the current directory when the table is read.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "values/text.h"

namespace kesto::files {

// Reads the defaults and then the drive list onto the table (the first use reads
// KESTO_DRIVES by itself).
void configureDrives(std::string_view spec);
// Whether a drive spec is well formed: LETTER=DIR entries separated by ';'.
bool validDriveSpec(std::string_view spec);
// Directory of the drive (upper or lower case letter); empty when there is
// no such drive. The default C: directory is created here when missing.
std::string driveDirectory(char letter);

// Where a program's path lies on the file system.
struct SystemPath {
    std::string directory;  // "/", an absolute path, or "." (current directory)
    std::string name;       // last component; empty when the path names a root
    bool trailingSeparator = false;
    std::string full() const;
};

// Nothing for names that cannot be mapped: an unknown drive, a UNC name.
std::optional<SystemPath> mapProgramPath(const values::Text& path);
std::optional<std::string> mapToSystem(const values::Text& path);

// The program's view of the current directory: "C:\GAMES" when a drive
// holds it (the drive with the longest directory wins), the system path
// otherwise. Converted to the code page.
values::Text currentDirectoryForProgram();
bool setCurrentDirectory(const values::Text& path);
// Drive letter of the current directory, or 0.
char currentDrive();

// The program's name for a file on the file system (what a file chooser
// hands back): "X:\DIR\NAME" on the drive whose directory holds it (the
// longest directory wins; the last component need not exist), converted to
// the code page. Nothing when no drive holds the path, or when the name
// would not lead the program back to the same file: a component the code
// page cannot spell, one Windows would shorten (trailing dots or spaces),
// one with a backslash.
std::optional<values::Text> programPathFor(const std::string& systemPath);

}  // namespace kesto::files
