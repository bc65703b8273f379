// Key constants, the language numbers, and the attachment of every number
// handler to the catalogue.
#include <gtest/gtest.h>

#include "host/locale.h"
#include "number_case.h"

namespace kesto::testing {
namespace {

using compiler::Context;
using compiler::Pattern;

TEST(KeyCodes, AgreeWithTheCatalogueConstants) {
    // Two separately written tables: a slip in either one shows here.
    int checked = 0;
    for (int id = 0; id < 1000; ++id) {
        const int code = values::keyCodeOf(id);
        const compiler::Form* form = compiler::findForm(id, Context::Number);
        // A negative code marks an id that is not a key; such ids may have any form or none, so
        // they are skipped before the form is looked at.
        if (code < 0) continue;
        ++checked;
        ASSERT_NE(form, nullptr) << id;
        ASSERT_EQ(form->pattern, Pattern::Constant) << id;
        EXPECT_EQ(form->constant, code) << compiler::findById(id)->name;
    }
    // Without this count the loop would also pass if keyCodeOf returned -1 for every id.
    EXPECT_EQ(checked, values::kKeyConstantCount + 4);
}

// The -1 rows include the ids just outside the runs: 133 and 234 around 134..233, and 349 and 354
// around 350..353.
TEST(KeyCodes, SpotValuesAndRange) {
    const std::pair<int, int> cases[] = {
        {134, 112}, {145, 123}, {146, 65}, {171, 90}, {172, 96}, {182, 110}, {185, 106}, {187, 173},
        {188, 144}, {189, 49}, {198, 48}, {199, 192}, {209, 191}, {213, 91}, {216, 93}, {217, 37},
        {220, 40}, {227, 42}, {228, 145}, {229, 19}, {233, 32}, {350, 92}, {353, 165},
        {133, -1}, {234, -1}, {349, -1}, {354, -1}, {-1, -1},
    };
    for (auto [id, code] : cases) EXPECT_EQ(values::keyCodeOf(id), code) << id;
}

TEST_F(NumberHandlers, LanguageNumbersFollowTheCurrentLanguage) {
    // The current language and code page are shared by the whole program, so they are reset before
    // the test and again after it.
    host::resetLocaleForTests();
    for (int row : {host::kEnglishRow, host::findLanguageRow(5), host::findLanguageRow(0x19)}) {
        // The row is used as an array index below, so a failed lookup has to stop the test here.
        ASSERT_GE(row, 0);
        host::selectLanguageRow(row);
        EXPECT_EQ(run(call(397)), host::languageTable()[row].languageId);
        EXPECT_EQ(run(call(743)), host::languageTable()[row].codePage);
    }
    // A code page set by hand replaces the one that came with the selected language row.
    host::setCodePage(850);
    EXPECT_EQ(run(call(743)), 850);
    host::resetLocaleForTests();
}

TEST_F(NumberHandlers, EveryNumberElementCompiles) {
    namespace slot = compiler::slot;
    for (const compiler::ElementType& e : compiler::allElements()) {
        // The two language numbers are picked by id in addition to the elements whose subject is
        // Numbers.
        if (e.subject != compiler::Subject::Numbers && e.id != 397 && e.id != 743) continue;
        const compiler::Form* form = e.form(Context::Number);
        ASSERT_NE(form, nullptr) << e.name;
        // The slots required here are those call() chooses from: a block needs one handler for a
        // single operand and another for several, and other handler patterns need the main one.
        // Constants and literals need none.
        switch (form->pattern) {
            case Pattern::Constant: case Pattern::Literal: break;
            case Pattern::Block:
                EXPECT_NE(form->handler(slot::kSeveral), nullptr) << e.name;
                EXPECT_NE(form->handler(slot::kOne), nullptr) << e.name;
                break;
            default:
                EXPECT_NE(form->handler(slot::kMain), nullptr) << e.name;
                if (form->operandOptional) {
                    EXPECT_NE(form->handler(slot::kWithoutOperand), nullptr) << e.name;
                }
        }
    }
}

}  // namespace
}  // namespace kesto::testing
