// Handlers of the file-system and disk elements.
#include "compiler/catalogue.h"
#include "engine/items.h"
#include "files/disks.h"
#include "files/file_error.h"
#include "files/file_handlers.h"
#include "files/file_system.h"
#include "files/path_mapping.h"

namespace kesto::files {
namespace {

using values::Text;

// Thin adapters join numbered elements to the file and disk functions: each takes its text
// operand, if it has one, through one shared reader and passes it on. The command and logic forms
// of an element run the same operation and differ in whether the result is returned. Nothing is
// reachable until the registration function at the end has attached the handlers.
constexpr int32_t kLongestDirectory = 260;

Text readTextOperand() {
    Text t;
    engine::runInto(t);
    return t;
}

void cmdNewFile() { createFileByName(readTextOperand()); }
bool logNewFile() { return createFileByName(readTextOperand()); }
void cmdNewDirectory() { createDirectoryByName(readTextOperand()); }
bool logNewDirectory() { return createDirectoryByName(readTextOperand()); }
void cmdDelete() { deleteByName(readTextOperand()); }
bool logDelete() { return deleteByName(readTextOperand()); }
bool logExists() { return existsByName(readTextOperand()); }

void cmdActiveDirectory() {
    // The command form has no result to return, so a refused change shows through the flag.
    if (!setCurrentDirectory(readTextOperand())) setFileError();
}
void txtActiveDirectory(Text& out) { out = currentDirectoryForProgram().leftPart(kLongestDirectory); }

// Volume labels cannot be written from an unprivileged process on Linux.
void cmdDiskLabel() {
    // The operand is still run although its text is not used.
    readTextOperand();
    setFileError();
}
void txtDiskLabel(Text& out) { out = volumeLabel(); }
engine::Number numDiskSize() { return diskTotalBytes(); }
engine::Number numDiskFree() { return diskFreeBytes(); }
engine::Number numDiskSerial() { return volumeSerial(); }
// A scoped enum does not convert implicitly, hence the two casts; Fixed yields 3.
engine::Number numDiskType() { return double(int32_t(currentDriveType())); }

void txtFileList(Text& out) { out = fileList(readTextOperand()); }
// An empty mask list makes fileList use "*.*".
void txtFileListAll(Text& out) { out = fileList(Text()); }

using compiler::Context;
namespace slot = compiler::slot;

// The slot moves to the end here so that it can default to the main one.
template <class F>
void attach(int id, Context c, F h, int s = slot::kMain) {
    compiler::attachHandler(id, c, s, h);
}

}  // namespace

void registerFileSystemHandlers() {
    attach(439, Context::Command, &cmdNewFile);
    attach(439, Context::Logic, &logNewFile);
    attach(440, Context::Command, &cmdNewDirectory);
    attach(440, Context::Logic, &logNewDirectory);
    attach(441, Context::Command, &cmdDelete);
    attach(441, Context::Logic, &logDelete);
    attach(442, Context::Logic, &logExists);
    attach(443, Context::Command, &cmdActiveDirectory);
    attach(443, Context::Text, &txtActiveDirectory);
    attach(446, Context::Command, &cmdDiskLabel);
    attach(446, Context::Text, &txtDiskLabel);
    attach(444, Context::Number, &numDiskSize);
    attach(445, Context::Number, &numDiskFree);
    attach(447, Context::Number, &numDiskSerial);
    attach(511, Context::Number, &numDiskType);
    attach(642, Context::Text, &txtFileList);
    // This shares id and context with the line above, so the slot alone tells the two apart.
    attach(642, Context::Text, &txtFileListAll, slot::kWithoutOperand);
}

}  // namespace kesto::files
