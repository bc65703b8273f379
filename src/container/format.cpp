// Element record coding and section labels.
#include "container/format.h"

namespace kesto::container {

std::string_view sectionLabel(uint32_t section) {
    if (section >= kSectionCount) return "?";
    std::string_view name = kSectionNames[section];
    // "TEXT    " is cut to "TEXT". "BACKGRND" has no blank, so find returns npos and substr keeps
    // the whole name.
    return name.substr(0, name.find(' '));
}

std::string_view sectionLabel(Section s) { return sectionLabel(index(s)); }

// Reads 32 bytes without a check; the caller must have them available.
ElementRecord decodeElementRecord(const uint8_t* p) {
    ElementRecord r;
    r.flags = readU32(p);
    r.refSection = readI32(p + 4);
    r.refIndex = readI32(p + 8);
    r.dataSection = readI32(p + 12);
    r.dataIndex = readI32(p + 16);
    r.iconIndex = readI32(p + 20);
    r.nameIndex = readI32(p + 24);
    r.typeId = readI32(p + 28);
    return r;
}

// The order of the fields must match decodeElementRecord. Field i goes to byte 4 + 4 * i, so
// typeId, the last, lands at 28; -1 is stored as four 0xFF bytes.
void encodeElementRecord(const ElementRecord& r, uint8_t* p) {
    const int32_t fields[7] = {r.refSection, r.refIndex, r.dataSection, r.dataIndex, r.iconIndex, r.nameIndex, r.typeId};
    writeU32(p, r.flags);
    for (int i = 0; i < 7; ++i) writeU32(p + 4 + 4 * i, static_cast<uint32_t>(fields[i]));
}

}  // namespace kesto::container
