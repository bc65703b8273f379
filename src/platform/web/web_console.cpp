// The console of console mode as the page's text panel: output appears in
// it, input is a line typed into it.
#include "platform/web/web_console.h"

#include "platform/web/web_glue.h"

namespace kesto::platform::web {
namespace {

class PanelConsole final : public Console {
public:
    bool open() override {
        kesto_web_console_open();
        return true;
    }
    void close() override {}
    void writeOutput(const char* bytes, int32_t n) override { kesto_web_console_write(bytes, n, 0); }
    void writeError(const char* bytes, int32_t n) override { kesto_web_console_write(bytes, n, 1); }
    int32_t readInput(char* buffer, int32_t capacity) override {
        kesto_web_console_open();
        return kesto_web_read_line(buffer, capacity);
    }
    void setTitle(const char* bytes, int32_t n) override { kesto_web_set_text(0, bytes, n, 1); }
    bool utf8() const override { return true; }  // the page decodes UTF-8
};

}  // namespace

Console& panelConsole() {
    static PanelConsole console;
    return console;
}

}  // namespace kesto::platform::web
