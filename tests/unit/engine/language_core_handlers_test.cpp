// Every element of the language core has its handlers once all subsystems
// have registered: an element without one silently does not compile, so a
// forgotten attach line would only show as a program that does less. Walks
// the catalogue for the value subjects and console mode (and the few core
// elements filed under start-up and system) in every context they compile
// in. Variables, lists, calls and control flow are not here: the compiler
// emits their items by its own construct rules, with no catalogue handler.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "compiler/catalogue.h"
#include "engine/registry.h"

namespace kesto::engine {
namespace {

using compiler::Context;
using compiler::Form;
using compiler::Pattern;
using compiler::Subject;
namespace slot = compiler::slot;

// The subjects whose every element takes its handlers from the catalogue.
const std::set<Subject> kCoreSubjects = {
    Subject::Numbers, Subject::TextFunctions, Subject::Logic, Subject::DateTime, Subject::Console,
};
// Core elements filed elsewhere: set-language, set-code-page, return code.
const std::set<int> kCoreElements = {397, 743, 245};

// The handler slots a form needs; empty for what the compiler emits itself.
std::set<int> slotsNeeded(const Form& form) {
    switch (form.pattern) {
        case Pattern::Structural: case Pattern::Constant: case Pattern::Literal: case Pattern::Call:
        case Pattern::Variable:
            return {};
        case Pattern::Block:
            return {slot::kSeveral, slot::kOne};
        case Pattern::Operand:
            if (form.operandOptional && !form.operandHasDefault) return {slot::kMain, slot::kWithoutOperand};
            return {slot::kMain};
        default:
            return {slot::kMain};
    }
}

TEST(LanguageCoreHandlers, EveryFormOfTheCoreHasItsHandlers) {
    registerAllHandlers();
    std::set<Subject> subjectsSeen;
    std::set<int> elementsSeen;
    for (const compiler::ElementType& e : compiler::allElements()) {
        if (!kCoreSubjects.count(e.subject) && !kCoreElements.count(e.id)) continue;
        for (const Form& form : e.forms()) {
            subjectsSeen.insert(e.subject);
            elementsSeen.insert(e.id);
            for (int s : slotsNeeded(form))
                EXPECT_NE(form.handler(s), nullptr)
                    << e.id << " " << e.name << " in " << compiler::contextName(form.context) << ", "
                    << compiler::patternName(form.pattern) << " slot " << s;
        }
    }
    // The walk must have reached every subject and element, or it proves nothing.
    for (Subject s : kCoreSubjects) EXPECT_TRUE(subjectsSeen.count(s)) << compiler::subjectTitle(s);
    for (int id : kCoreElements) EXPECT_TRUE(elementsSeen.count(id)) << id;
}

TEST(LanguageCoreHandlers, TheStartupAndSystemElementsAreCommandsAndNumbers) {
    // 397, 743 and 245 both set (as statements) and read (as numbers).
    for (int id : kCoreElements) {
        const compiler::ElementType* e = compiler::findById(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_TRUE(e->compilesIn(Context::Command)) << e->name;
        EXPECT_TRUE(e->compilesIn(Context::Number)) << e->name;
    }
}

}  // namespace
}  // namespace kesto::engine
