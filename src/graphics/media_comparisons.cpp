// The identity comparisons of icons, maps, sounds and music (one operand:
// is it the empty value; several: do all share the first one's record).
#include "audio/music.h"
#include "audio/sounds.h"
#include "compiler/catalogue.h"
#include "graphics/maps.h"
#include "graphics/media_registry.h"
#include "values/logic_functions.h"

namespace kesto::gfx {
bool sameRecord(const Icon& a, const Icon& b) { return a.sameAs(b); }
bool isEmptyRecord(const Icon& v) { return v.isEmpty(); }
bool sameRecord(const Map& a, const Map& b) { return a.sameAs(b); }
bool isEmptyRecord(const Map& v) { return v.isEmpty(); }  // the default 1 x 1 map
}  // namespace kesto::gfx

namespace kesto::audio {
bool sameRecord(const Sound& a, const Sound& b) { return a.sameAs(b); }
bool isEmptyRecord(const Sound& v) { return v.isEmpty(); }
bool sameRecord(const Music& a, const Music& b) { return a.sameAs(b); }
bool isEmptyRecord(const Music& v) { return v.isEmpty(); }
}  // namespace kesto::audio

namespace kesto::gfx {

namespace {
template <class T>
void attachComparison(int id) {
    compiler::attachHandler(id, compiler::Context::Logic, compiler::slot::kSeveral, &values::sameSeveral<T>);
    compiler::attachHandler(id, compiler::Context::Logic, compiler::slot::kOne, &values::sameOne<T>);
}
}  // namespace

void registerMediaComparisons() {
    attachComparison<Icon>(240);
    attachComparison<Map>(643);
    attachComparison<audio::Sound>(646);
    attachComparison<audio::Music>(647);
}

}  // namespace kesto::gfx
