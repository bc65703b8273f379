// Handlers of the sound elements: sound expressions (conversions,
// resampling, concatenation, speed, tones, copies), the sound numbers and
// test, and the data-file read and write that do nothing.
#include "audio/sound_handlers.h"

#include "audio/sound_ops.h"
#include "compiler/catalogue.h"
#include "engine/items.h"

namespace kesto::audio {
namespace {

using compiler::Context;
using compiler::slot::kMain;

// Op is a template argument, so each conversion becomes a plain function that can be attached. The
// operand is evaluated straight into the result and converted in place.
template <void (*Op)(Sound&)>
void unary(Sound& out) {
    engine::runInto(out);
    Op(out);
}

template <int32_t Rate>
void atRate(Sound& s) { setRate(s, Rate); }

void copyOf(Sound& s) { s.copySound(); }

// Evaluated into the result, each further operand into a temporary that is
// appended in turn.
void joinSeveral(Sound& out) {
    // The count is read before any operand runs, so the loop does not depend on what self() gives
    // afterwards. It excludes the first operand: a count of 2 joins three sounds.
    int32_t remaining = engine::self().a;
    engine::runInto(out);
    while (remaining-- > 0) {
        Sound next;
        engine::runInto(next);
        // Joining goes from left to right, so a later operand with more bits or channels converts
        // everything gathered so far.
        appendSound(out, next);
    }
}
// A single operand passes through unchanged; without appendSound it is not decoded either.
void joinOne(Sound& out) { engine::runInto(out); }

void speed(Sound& out) {
    engine::runInto(out);
    const double factor = engine::runNumber();
    changeSpeed(out, factor);
}

void tone(Sound& out) {
    // Two statements fix the order, frequency before seconds; as arguments of one call they could
    // be evaluated in either order.
    const double frequency = engine::runNumber();
    const double seconds = engine::runNumber();
    out = makeTone(frequency, seconds);
}

void fromDataFile(Sound& out) { out.setEmpty(); }
void toDataFile() {
    Sound ignored;
    engine::runInto(ignored);
}

// Get reads the evaluated sound without changing it. Bits and rate come straight from the record,
// so a compressed sound reports its own fields and not those of its decoded form.
template <double (*Get)(const Sound&)>
engine::Number number() {
    Sound s;
    engine::runInto(s);
    return Get(s);
}
double bitsOf(const Sound& s) { return s->bits; }
double rateOf(const Sound& s) { return s->rate; }

bool stereo() {
    Sound s;
    engine::runInto(s);
    // Only exactly two channels count as stereo.
    return s->channels == 2;
}

}  // namespace

void registerSoundElementHandlers() {
    compiler::attachHandler(479, Context::Sound, kMain, &fromDataFile);
    compiler::attachHandler(479, Context::Command, kMain, &toDataFile);
    compiler::attachHandler(534, Context::Sound, kMain, &unary<&toBits8>);
    compiler::attachHandler(535, Context::Sound, kMain, &unary<&toBits16>);
    compiler::attachHandler(536, Context::Sound, kMain, &unary<&toStereo>);
    compiler::attachHandler(537, Context::Sound, kMain, &unary<&toMono>);
    compiler::attachHandler(538, Context::Sound, kMain, &unary<&atRate<11025>>);
    compiler::attachHandler(539, Context::Sound, kMain, &unary<&atRate<22050>>);
    compiler::attachHandler(540, Context::Sound, kMain, &unary<&atRate<44100>>);
    // Element 541 has two slots: kSeveral reads an operand count from its item, while kOne runs
    // its single operand and needs no count.
    compiler::attachHandler(541, Context::Sound, compiler::slot::kSeveral, &joinSeveral);
    compiler::attachHandler(541, Context::Sound, compiler::slot::kOne, &joinOne);
    compiler::attachHandler(542, Context::Sound, kMain, &speed);
    compiler::attachHandler(545, Context::Sound, kMain, &tone);
    compiler::attachHandler(714, Context::Sound, kMain, &unary<&copyOf>);
    compiler::attachHandler(728, Context::Sound, kMain, &unary<&ensurePcm>);
    compiler::attachHandler(530, Context::Number, kMain, &number<&bitsOf>);
    compiler::attachHandler(531, Context::Number, kMain, &number<&rateOf>);
    compiler::attachHandler(533, Context::Number, kMain, &number<&soundDuration>);
    compiler::attachHandler(532, Context::Logic, kMain, &stereo);
}

}  // namespace kesto::audio
