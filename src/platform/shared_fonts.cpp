// The font layer every backend serves: Pango and cairo (platform/fonts/),
// registered as it is linked in or loaded as the module kesto-fonts.so the
// first time a font is wanted. Without it there are no fonts: texts measure
// nothing and draw nothing.
#include "platform/fonts.h"
#include "platform/modules.h"

namespace kesto::platform {

namespace {

Fonts& (*fontsFactory)() = nullptr;

class NoFonts final : public Fonts {
public:
    FontHandle create(const FontRequest&) override { return {}; }
    FontHandle stock(StockFont) override { return {}; }
    void release(FontHandle) override {}
    FontRequest describe(FontHandle) const override { return {}; }
    Size extent(FontHandle, const char*, int32_t) override { return {}; }
    void draw(FontHandle, const char*, int32_t, Point, TextMask&) override {}
};

}  // namespace

void setSharedFontsFactory(Fonts& (*factory)()) { fontsFactory = factory; }

Fonts& sharedFonts() {
    static Fonts* fonts = [] {
        if (!fontsFactory) loadModule("kesto-fonts.so");
        static NoFonts none;
        return fontsFactory ? &fontsFactory() : static_cast<Fonts*>(&none);
    }();
    return *fonts;
}

}  // namespace kesto::platform

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps the patterns of its caches to the end of the process and
// frees none of them; the leak checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
