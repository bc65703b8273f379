// Script lines for headless joysticks and the joysticks they drive.
#include "platform/headless/headless_joysticks.h"

#include <cctype>
#include <charconv>

namespace kesto::platform::headless {
namespace {

// Turns the words of a joystick script line into a JoystickScript and keeps the state of the
// scripted joysticks. Parsing and storing are separate steps: parseJoystickWords only fills its
// output, and a reader sees no change until apply copies that into the arrays that read uses.
// Positions are stored as given and are not checked against the axis range.
constexpr int32_t kDefaultAxisMax = 65535;

// The whole string must be one number within low and high; out is written only on success. "0x1F"
// gives 31, while "12a" fails because from_chars stops before the end.
bool integer(const std::string& s, int64_t low, int64_t high, int32_t& out) {
    int64_t v = 0;
    int base = 10;
    const char* p = s.data();
    const char* end = p + s.size();
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, p += 2;
    const auto r = std::from_chars(p, end, v, base);
    if (r.ec != std::errc() || r.ptr != end || v < low || v > high) return false;
    out = int32_t(v);
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void setRange(JoystickReading& r, int32_t min, int32_t max) {
    r.xMin = r.yMin = r.zMin = min;
    r.xMax = r.yMax = r.zMax = max;
}

}  // namespace

bool parseJoystickWords(const std::vector<std::string>& words, JoystickScript& out, std::string& error) {
    constexpr int64_t kLimit = INT32_MAX, kLow = INT32_MIN;
    out = JoystickScript{};
    // Set before any word is read, so a line without "range" keeps 0 to 65535.
    setRange(out.reading, 0, kDefaultAxisMax);
    if (words.empty() || !integer(words[0], 0, kScriptJoysticks - 1, out.number))
        return error = "joystick needs a number 0-3", false;
    if (words.size() == 2 && lower(words[1]) == "absent") {
        out.present = false;
        return true;
    }
    JoystickReading& r = out.reading;
    if (words.size() < 4 || !integer(words[1], kLow, kLimit, r.x) || !integer(words[2], kLow, kLimit, r.y) ||
        !integer(words[3], kLow, kLimit, r.z))
        return error = "joystick N needs 'absent' or three axis positions X Y Z", false;
    // Options may come in either order; a repeated one replaces the earlier value.
    for (size_t i = 4; i < words.size();) {
        const std::string what = lower(words[i++]);
        if (what == "buttons") {
            int32_t bits = 0;
            if (i >= words.size() || !integer(words[i++], 0, 15, bits))
                return error = "buttons needs a number 0-15 (bit 0 is button 1)", false;
            r.buttons = uint32_t(bits);
        } else if (what == "range") {
            int32_t min = 0, max = 0;
            if (i + 1 >= words.size() || !integer(words[i], kLow, kLimit, min) ||
                !integer(words[i + 1], kLow, kLimit, max) || min > max)
                return error = "range needs MIN MAX with MIN <= MAX", false;
            i += 2;
            setRange(r, min, max);
        } else {
            // i has already moved past the word, so i - 1 quotes it in its original spelling.
            return error = "unexpected '" + words[i - 1] + "' in the joystick line", false;
        }
    }
    return true;
}

void HeadlessJoysticks::apply(const JoystickScript& line) {
    if (line.number < 0 || line.number >= kScriptJoysticks) return;
    present_[size_t(line.number)] = line.present;
    // Unplugging leaves the old reading in place; read hides it by testing present_ first.
    if (line.present) readings_[size_t(line.number)] = line.reading;
}

bool HeadlessJoysticks::read(int32_t n, JoystickReading& out) const {
    if (n < 0 || n >= kScriptJoysticks || !present_[size_t(n)]) return false;
    out = readings_[size_t(n)];
    return true;
}

}  // namespace kesto::platform::headless
