// Handlers of the set-language and set-code-page commands and of the return
// code. The language numbers themselves are number functions of their own.
#include "values/system_functions.h"

#include <cmath>

#include "compiler/catalogue.h"
#include "engine/extended.h"
#include "engine/operands.h"
#include "host/host_state.h"
#include "host/locale.h"

namespace kesto::values {

namespace {

void cmdSetLanguage() { host::setLanguage(engine::readInteger()); }
void cmdSetCodePage() { host::setCodePage(engine::readInteger()); }

// The host keeps the code as a signed word; the program sees it unsigned.
void cmdSetReturnCode() {
    host::hostState().returnCode = static_cast<int32_t>(returnCodeFromNumber(engine::readNumber()));
}
engine::Number numReturnCode() { return static_cast<uint32_t>(host::hostState().returnCode); }

}  // namespace

uint32_t returnCodeFromNumber(double v) {
    // The sum is formed in extended precision, as the FPU forms it, so
    // 0.49999999999999994 does not round up to 1 before the truncation.
    const long double r = std::trunc(engine::toExtended(static_cast<long double>(v) + 0.5L));
    if (!(r >= 0.0L) || r >= 9223372036854775808.0L) return 0;  // NaN and overflow give INT64_MIN
    return r > 4294967295.0L ? 0xFFFFFFFFu : static_cast<uint32_t>(r);
}

void registerSystemFunctionHandlers() {
    using compiler::attachHandler;
    using compiler::Context;
    constexpr int kMain = compiler::slot::kMain;
    attachHandler(397, Context::Command, kMain, &cmdSetLanguage);
    attachHandler(743, Context::Command, kMain, &cmdSetCodePage);
    attachHandler(245, Context::Command, kMain, &cmdSetReturnCode);
    attachHandler(245, Context::Number, kMain, &numReturnCode);
}

}  // namespace kesto::values
