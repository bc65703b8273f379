// Markdown rendering of the element catalogue: one section per context,
// grouped by subject, then the parameter children and the purely structural
// types. Output depends only on the table, so it is reproducible byte for
// byte.
#include "compiler/catalogue_doc.h"

#include <charconv>
#include <string_view>

#include "compiler/catalogue.h"

namespace kesto::compiler {
namespace {

std::string formatNumber(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string code(std::string_view s) { return "`" + std::string(s) + "`"; }

// Table cells must not contain a bare pipe.
std::string cell(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '|')
            out += "\\|";
        else
            out += c;
    }
    return out;
}

std::string defaultText(ValueType t, double v) {
    switch (t) {
    case ValueType::Number: return formatNumber(v);
    case ValueType::Logic: return v != 0 ? "true" : "false";
    case ValueType::Map: return "main map";
    case ValueType::Statements: return "no statements";
    case ValueType::None: return "none";
    default: return "empty";
    }
}

std::string paramText(const Parameter& p) {
    std::string s = code(p.name()) + " (" + std::to_string(p.typeId) + "): ";
    if (p.type == ValueType::None)
        return s + "any value type";
    s += valueTypeName(p.type);
    if (p.type != ValueType::Statements)
        s += " = " + defaultText(p.type, p.defaultValue);
    return s;
}

std::string paramsText(const Form& f) {
    std::string s;
    for (const Parameter& p : f.params()) {
        if (!s.empty())
            s += "; ";
        s += paramText(p);
    }
    return s;
}

std::string operandText(const Form& f) {
    std::string s = "operand: " + std::string(valueTypeName(f.operand));
    if (!f.operandOptional)
        return s;
    if (!f.operandHasDefault)
        return s + ", optional (without it: the without-operand form)";
    return s + ", optional (default " + defaultText(f.operand, f.operandDefault) + ")";
}

std::string formDetails(const Form& f) {
    switch (f.pattern) {
    case Pattern::Structural:
    case Pattern::Parameters: return f.paramCount ? paramsText(f) : "none";
    case Pattern::Single: return "none";
    case Pattern::Operand: return operandText(f);
    case Pattern::Block:
        return "operands: " + std::string(valueTypeName(f.operand)) + ", one or more";
    case Pattern::Constant: return "value " + formatNumber(f.constant);
    case Pattern::Literal: return "value taken from the element";
    case Pattern::Variable:
        return f.context == Context::Command && f.operand != ValueType::None
                   ? "referenced variable; assigns its operand (" +
                         std::string(valueTypeName(f.operand)) + ")"
                   : "referenced variable";
    case Pattern::Call: return "referenced function";
    }
    return {};
}

std::string contextTitle(Context c) {
    if (c == Context::Command)
        return "Commands";
    std::string name(contextName(c));
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name + " expressions";
}

std::string anchor(std::string_view title) {
    std::string a;
    for (char ch : title) {
        if (ch >= 'A' && ch <= 'Z')
            a += static_cast<char>(ch - 'A' + 'a');
        else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
            a += ch;
        else if (ch == ' ')
            a += '-';
    }
    return a;
}

void renderIntro(std::string& out) {
    out += "# Element reference\n\n"
           "Generated from the element catalogue (src/compiler/catalogue.def) by "
           "`tools/gen_elements_doc`; do not edit by hand.\n\n"
           "Every element of a program tree has a type id. The same id may compile in several "
           "contexts: as a statement (command) and as an expression of one of the nine value "
           "types, possibly with different operands. Kind says whether a type is a command, a "
           "function or both. Compile patterns:\n\n"
           "- single item: no operand;\n"
           "- item with operand: the element's first child is the operand;\n"
           "- item with parameters: named parameter children, evaluated in the order listed, "
           "each with its default when missing;\n"
           "- block of operands: any number of operand children, with a one-operand form;\n"
           "- constant, literal: a value stored in the item (literals are computed from the "
           "element itself);\n"
           "- variable, call: uses of a declaration;\n"
           "- structural: laid out by the compiler's own rules.\n\n";
}

void renderContents(std::string& out) {
    out += "## Contents\n\n";
    for (int c = 0; c < kContextCount; ++c) {
        const auto ctx = static_cast<Context>(c);
        const std::string title = contextTitle(ctx);
        out += "- [" + title + "](#" + anchor(title) + ") (" +
               std::to_string(elementsIn(ctx).size()) + ")\n";
    }
    out += "- [Parameter children](#parameter-children)\n"
           "- [Structural elements](#structural-elements)\n\n";
}

void renderContext(std::string& out, Context c) {
    const auto list = elementsIn(c);
    out += "## " + contextTitle(c) + "\n\n" + std::to_string(list.size()) +
           " element types compile in this context.\n\n";
    for (int s = 0; s < kSubjectCount; ++s) {
        const auto subject = static_cast<Subject>(s);
        bool headed = false;
        for (const ElementType* e : list) {
            if (e->subject != subject)
                continue;
            if (!headed) {
                out += "### " + std::string(subjectTitle(subject)) + "\n\n"
                       "| Element | Id | Kind | Pattern | Operand and parameters | Description |\n"
                       "|---|---|---|---|---|---|\n";
                headed = true;
            }
            const Form& f = *e->form(c);
            out += "| " + code(e->name) + " | " + std::to_string(e->id) + " | " +
                   std::string(kindName(e->kind())) + " | " + std::string(patternName(f.pattern)) +
                   " | " + cell(formDetails(f)) + " | " + cell(e->description) + " |\n";
        }
        if (headed)
            out += "\n";
    }
}

std::string usersOf(int childId) {
    std::string s;
    for (const ElementType& e : allElements()) {
        for (const Form& f : e.forms()) {
            bool uses = false;
            for (const Parameter& p : f.params())
                uses = uses || p.typeId == childId;
            if (!uses)
                continue;
            if (!s.empty())
                s += ", ";
            s += code(e.name) + " (" + std::string(contextName(f.context)) + ")";
        }
    }
    return s;
}

void renderChildren(std::string& out) {
    out += "## Parameter children\n\n"
           "These types only appear as named parameters of other elements; the first child of "
           "one is the parameter's value.\n\n"
           "| Element | Id | Used by | Description |\n|---|---|---|---|\n";
    for (const ElementType& e : allElements())
        if (e.parameterChild)
            out += "| " + code(e.name) + " | " + std::to_string(e.id) + " | " +
                   usersOf(e.id) + " | " + cell(e.description) + " |\n";
    out += "\n## Structural elements\n\n"
           "These types shape the trees and compile in no context of their own.\n\n"
           "| Element | Id | Subject | Description |\n|---|---|---|---|\n";
    for (const ElementType& e : allElements())
        if (!e.parameterChild && e.kind() == Kind::None)
            out += "| " + code(e.name) + " | " + std::to_string(e.id) + " | " +
                   std::string(subjectTitle(e.subject)) + " | " + cell(e.description) + " |\n";
}

}  // namespace

std::string renderElementsReference() {
    std::string out;
    renderIntro(out);
    renderContents(out);
    for (int c = 0; c < kContextCount; ++c)
        renderContext(out, static_cast<Context>(c));
    renderChildren(out);
    return out;
}

}  // namespace kesto::compiler
