// Tests of the element catalogue: context membership against an independent
// transcription of the type-id catalogue, naming rules, parameter children
// and their defaults, lookups, handler slots, and the generated reference.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/catalogue.h"
#include "engine/items.h"
#include "compiler/catalogue_doc.h"

namespace kesto::compiler {
namespace {

// The type ids accepted per context, written as the published catalogue
// writes them (ranges inclusive), grouped the same way; with each
// context's stated count.
struct ContextIds {
    Context context;
    // The stated count guards the transcription itself: a mistyped range in the ids fails against
    // this number before the element table is looked at.
    int count;
    // Text in the form parseIds reads. An id may appear in several rows but not twice within one.
    const char* ids;
};

// The rows are kept apart from the element tables so that a mistake there cannot also change the
// expectation. Sound shows how a count adds up: 45, 47 and 479 are three, 534-542 gives nine, and
// 545, 714 and 728 make 15. Id 47 stands in every row, because it compiles in all ten contexts
// listed here.
const ContextIds kCatalogue[] = {
    {Context::Command, 197,
     "397, 743; 11, 43-49, 51, 63, 246; 2, 6, 9, 73, 122, 247; 256-257; 484; 477; "
     "76, 80, 260-275, 385-386; 478; 58-61, 68-72, 74, 77-79, 81-83, 250-252, 254, 570-575, "
     "632, 636-637; 294-295, 638; 133, 305, 308, 313, 318, 323, 326, 330, 334, 341, 367, 387, "
     "768; 347-348, 354-357, 404, 639; 479; 299-300, 640-641; 410-413, 415, 427-429, 433-434, "
     "436, 480, 529; 576-577, 579; 517; 242-243, 593-594, 596-602, 611-612, 620-621, 624-625, "
     "628, 630, 686, 700, 702-708, 710-711, 741-742, 744, 749, 770-773, 777; 448-451, 454-456, "
     "458, 462-464, 466-476, 481-482, 508-510, 514-515, 729, 751; 439-441, 443, 446; 245, "
     "582-583"},
    {Context::Number, 304,
     "16; 43, 47; 17-26, 39-42, 89-111, 113-120, 134-233, 349-353, 397, 424, 633-635, 683-684, "
     "733-739, 743; 284, 286, 291, 296, 380; 255-257; 484-487, 495-502; 301, 345, 417; "
     "260-265, 549-550, 555-557; 687-688; 77-79, 81-83, 250-252, 572-575, 636-637; 421; 125, "
     "237-238, 347, 585-587; 530-531, 533; 640; 415-416, 431-436; 517; 593, 595-599, 603, "
     "605-607, 609, 612-619, 622, 626-627, 629, 631, 685-686, 699, 701-702, 707-711, 741-742, "
     "769, 774-777; 462-464, 466-473, 481-482, 508, 510, 514-515; 444-445, 447, 511; 245, 583"},
    {Context::Logic, 102,
     "47, 63; 29-38, 65-66, 239-240, 288, 643-647; 266-275, 558-562; 72, 74, 253-254; 638; "
     "124, 235-236, 354-362, 588-591; 532; 383, 641; 413-414, 429-430, 529; 576; 242-243, "
     "601-602, 604, 611, 620-621, 628, 703-706, 740, 749, 770-773; 450-451, 454-461, 509, 729; "
     "439-442"},
    {Context::Text, 45,
     "64; 47, 51; 126, 244, 277, 279, 281, 285, 287, 289-290, 297, 348, 381, 512-513, 523, "
     "580-581, 717-718; 503-507; 294-295; 578; 524, 715-716; 600, 744-745; 448-449, 474-476, "
     "751; 443, 446, 642"},
    {Context::Icon, 12, "0, 44, 47; 76, 80, 249, 385-386, 396, 477, 554, 630"},
    {Context::Map, 4, "47-48; 563, 746"},
    {Context::Picture, 13, "47, 246; 395, 478, 689-690, 692, 700, 722, 725, 730-731, 765"},
    {Context::Sprite, 3, "47, 49; 632"},
    {Context::Sound, 15, "45, 47; 479, 534-542, 545, 714, 728"},
    {Context::Music, 3, "46-47; 480"},
};

// Parses "1, 3-5; 7" into {1, 3, 4, 5, 7}; separators are commas and
// semicolons. Duplicates are kept so that the caller can detect them.
std::vector<int> parseIds(const std::string& text) {
    std::vector<int> ids;
    std::string piece;
    std::istringstream in(text);
    // The text is split at commas first and each piece then at semicolons, so "1, 3-5; 7" becomes
    // "1" and " 3-5; 7", and the second piece becomes " 3-5" and " 7". The order of ids in the
    // text is kept.
    while (std::getline(in, piece, ',')) {
        std::istringstream parts(piece);
        std::string sub;
        while (std::getline(parts, sub, ';')) {
            // A piece of nothing but spaces has to be skipped, because std::stoi throws when it
            // finds no digits.
            if (sub.find_first_not_of(' ') == std::string::npos)
                continue;
            // Without a dash the position is npos, so the first substr takes the whole piece and
            // lo equals hi. Leading spaces are left in, as std::stoi skips them. The dash is
            // always read as a range sign, so negative ids cannot be written.
            const auto dash = sub.find('-');
            const int lo = std::stoi(sub.substr(0, dash));
            const int hi = dash == std::string::npos ? lo : std::stoi(sub.substr(dash + 1));
            // Both ends are included: "3-5" adds 3, 4 and 5. A range written backwards would add
            // nothing and show up as a wrong count.
            for (int id = lo; id <= hi; ++id)
                ids.push_back(id);
        }
    }
    return ids;
}

// The expected sets of the context test come out of this parser, so it is checked by itself first.
// The second text has no comma and goes through the semicolon split alone.
TEST(CatalogueIdParsing, ExpandsRangesAcrossBothSeparators) {
    EXPECT_EQ(parseIds("1, 3-5; 7"), (std::vector<int>{1, 3, 4, 5, 7}));
    EXPECT_EQ(parseIds("46-47; 480"), (std::vector<int>{46, 47, 480}));
}

// The set gives quick membership tests but swallows repeats, so callers that care about an element
// listed twice must also look at the size or order of elementsIn.
std::set<int> idsCompilingIn(Context c) {
    std::set<int> ids;
    for (const ElementType* e : elementsIn(c))
        ids.insert(e->id);
    return ids;
}

TEST(CatalogueContexts, EachContextHoldsExactlyTheListedTypes) {
    for (const ContextIds& row : kCatalogue) {
        SCOPED_TRACE(std::string(contextName(row.context)));
        const std::vector<int> listed = parseIds(row.ids);
        const std::set<int> expected(listed.begin(), listed.end());
        // Checked before the comparison with the catalogue: the set has dropped any repeat, so a
        // difference in size means that the row itself is wrong, and going on would only produce
        // misleading failures.
        ASSERT_EQ(listed.size(), expected.size()) << "an id is listed twice";
        ASSERT_EQ(static_cast<int>(expected.size()), row.count);

        const std::set<int> actual = idsCompilingIn(row.context);
        // The comparison runs in both directions, so a failure names the very id that is missing
        // or surplus instead of just reporting that two sets differ.
        for (int id : expected)
            EXPECT_TRUE(actual.count(id)) << "missing id " << id;
        for (int id : actual)
            EXPECT_TRUE(expected.count(id)) << "unexpected id " << id;
        // The raw list is measured here, not the set, because an element listed twice for a
        // context would pass both loops above.
        EXPECT_EQ(static_cast<int>(elementsIn(row.context).size()), row.count);
    }
}

// Membership can be read in two ways, from the list of a context and from the forms of an element.
// A change to the tables must keep both in step, which is checked for every pair of context and
// element.
TEST(CatalogueContexts, ContextListsAgreeWithEachElementsForms) {
    // The cast relies on the contexts being numbered from 0 to kContextCount - 1 without gaps.
    for (int c = 0; c < kContextCount; ++c) {
        const auto ctx = static_cast<Context>(c);
        const std::set<int> listed = idsCompilingIn(ctx);
        // Starts below zero because 0 is a real id, listed for icons.
        int previous = -1;
        for (const ElementType* e : elementsIn(ctx)) {
            // Strictly greater, so the same check rules out an element that is listed twice.
            EXPECT_GT(e->id, previous) << "context list not ordered by id";
            previous = e->id;
        }
        for (const ElementType& e : allElements()) {
            // Equality of the two answers catches both errors: an element with a form that the
            // list lacks, and a listed element without the form.
            EXPECT_EQ(e.compilesIn(ctx), listed.count(e.id) == 1) << e.name;
            // A null form is the normal answer for a context the element does not compile in. When
            // there is one, it must carry the context it was asked for.
            if (const Form* f = e.form(ctx)) {
                EXPECT_EQ(f->context, ctx);
            }
        }
    }
}

// The kind depends on where an element compiles: as a command, in value contexts, in both, or
// nowhere. Id 347 is in the command and number rows above, hence Both; parameter children and the
// group have no context, hence None.
TEST(CatalogueContexts, KindFollowsTheContexts) {
    struct Case {
        int id;
        Kind kind;
    };
    const Case cases[] = {
        {9, Kind::Command},   // break
        {39, Kind::Function}, // add
        {347, Kind::Both},    // key_wait: command and number
        {477, Kind::Both},    // icon_load: command and icon
        {3, Kind::None},      // if_cond, a parameter child
        {1, Kind::None},      // group
    };
    for (const Case& c : cases) {
        const ElementType* e = findById(c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->kind(), c.kind) << e->name;
    }
}

// Accepts names such as fig2_icon_ahead: a lower-case letter first, then lower-case letters,
// digits and single underscores, with none at the end. "2fig", "a__b" and "a_" are refused. The
// ranges are spelled out so that the locale has no say in what counts as a letter.
bool isIdentifier(std::string_view name) {
    // The empty name must be turned away first, since both name[0] and name.back() need at least
    // one character.
    if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z'))
        return false;
    for (char ch : name)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'))
            return false;
    return name.back() != '_' && name.find("__") == std::string_view::npos;
}

TEST(CatalogueNames, UniqueLowerCaseIdentifiersWithDescriptions) {
    std::set<std::string> seen;
    for (const ElementType& e : allElements()) {
        EXPECT_TRUE(isIdentifier(e.name)) << "id " << e.id << " name '" << e.name << "'";
        // insert reports false in second when the name is already there, so the later of two equal
        // names is the one reported.
        EXPECT_TRUE(seen.insert(std::string(e.name)).second) << "duplicate name " << e.name;
        EXPECT_FALSE(e.description.empty()) << e.name;
        EXPECT_EQ(e.description.find('\n'), std::string_view::npos) << e.name;
        EXPECT_FALSE(subjectTitle(e.subject).empty()) << e.name;
    }
}

// Uniqueness and spelling rules would still hold after a rename, so a sample of names is pinned to
// its ids here. Programs written in the language depend on these spellings.
TEST(CatalogueNames, TheNamesTheLanguageDocumentsAreKept) {
    // A sample across the subjects, as the element tables spell them.
    const std::map<int, std::string> names = {
        {1, "group"},          {2, "if"},
        {3, "if_cond"},        {8, "while_body"},
        {12, "case_expr"},     {15, "default"},
        {43, "real"},          {44, "picture"},
        {246, "picture_var"},  {248, "repeat_num"},
        {277, "text_left"},    {305, "draw_point"},
        {543, "sound_speed_sound"}, {549, "map_width"},
        {554, "map_icon"},     {585, "joystick_x"},
        {632, "sprite_load"},  {717, "empty_text"},
        {80, "fig2_icon_ahead"}, {777, "window_pos"},
    };
    for (const auto& [id, name] : names) {
        const ElementType* e = findById(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->name, name);
    }
}

// Figure-2 elements repeat those of figure 1: same name after the prefix,
// same contexts and the same shape in each.
TEST(CatalogueNames, FigureTwoElementsMirrorFigureOne) {
    // Counts the elements that were really compared. Without the total at the end, a changed
    // prefix would leave the loop with nothing to check and the test would still pass.
    int pairs = 0;
    for (const ElementType& e : allElements()) {
        if (!e.name.starts_with("fig2_"))
            continue;
        ++pairs;
        // Drops the five characters of the prefix, so fig2_icon_ahead is looked up as icon_ahead.
        const ElementType* first = findByName(e.name.substr(5));
        ASSERT_NE(first, nullptr) << e.name << " has no figure-1 counterpart";
        EXPECT_EQ(first->subject, e.subject) << e.name;
        // Has to stop the test on a mismatch, because the loop below uses the index of one
        // element's forms on the other's.
        ASSERT_EQ(first->formCount, e.formCount) << e.name;
        // Forms are paired by position, so both elements must list their contexts in the same
        // order.
        for (std::size_t i = 0; i < e.forms().size(); ++i) {
            const Form& a = first->forms()[i];
            const Form& b = e.forms()[i];
            EXPECT_EQ(a.context, b.context) << e.name;
            EXPECT_EQ(a.pattern, b.pattern) << e.name;
            EXPECT_EQ(a.operand, b.operand) << e.name;
            EXPECT_EQ(a.operandOptional, b.operandOptional) << e.name;
        }
    }
    // step, left, right, back, quick, turn, posx, posy, icon_ahead,
    // take_pos, pos_value1-3, pos_flag1-5
    EXPECT_EQ(pairs, 18);
}

// Collects the child ids used by any form of any element. A set is needed because children are
// shared: 303, for one, belongs to both 305 and 345.
std::set<int> referencedChildren() {
    std::set<int> ids;
    for (const ElementType& e : allElements())
        for (const Form& f : e.forms())
            for (const Parameter& p : f.params())
                ids.insert(p.typeId);
    return ids;
}

// Checks the link between parameters and children from both ends: a child that a form refers to
// must exist, be marked as a child and have no form of its own, and a marked child must be
// referred to by some form.
TEST(CatalogueParameters, EveryReferencedChildExistsAndIsOnlyAChild) {
    const std::set<int> referenced = referencedChildren();
    for (int id : referenced) {
        const ElementType* child = findById(id);
        ASSERT_NE(child, nullptr) << "parameter child " << id << " is not in the table";
        EXPECT_TRUE(child->parameterChild) << child->name;
        EXPECT_EQ(child->formCount, 0) << child->name << " compiles in a context of its own";
    }
    for (const ElementType& e : allElements())
        if (e.parameterChild) {
            // The reverse direction finds children left behind when the last element using them is
            // removed or changed.
            EXPECT_TRUE(referenced.count(e.id)) << e.name << " is used by no element";
        }
}

TEST(CatalogueParameters, ParametersHaveCompilableTypesAndFittingDefaults) {
    for (const ElementType& e : allElements()) {
        for (const Form& f : e.forms()) {
            // Structural forms are the one pattern that may have parameters or go without;
            // Parameters forms need at least one, and the other patterns must have none.
            const bool structural = f.pattern == Pattern::Structural;
            if (f.pattern != Pattern::Parameters && !structural) {
                EXPECT_EQ(f.paramCount, 0) << e.name;
            }
            if (f.pattern == Pattern::Parameters) {
                EXPECT_GT(f.paramCount, 0) << e.name;
            }
            // Made anew for each form, since a child may be shared between forms but not repeated
            // within one.
            std::set<int> once;
            for (const Parameter& p : f.params()) {
                SCOPED_TRACE(std::string(e.name) + " / " + std::string(p.name()));
                EXPECT_TRUE(once.insert(p.typeId).second) << "parameter listed twice";
                // No parameter compiler exists for sprites or music.
                EXPECT_NE(p.type, ValueType::Sprite);
                EXPECT_NE(p.type, ValueType::Music);
                // Sub-blocks and untyped children belong to the constructs.
                if (p.type == ValueType::Statements || p.type == ValueType::None) {
                    EXPECT_TRUE(structural);
                }
                // Defaults of every type are stored as a number, so a logic default has to be
                // exactly 0 or 1.
                if (p.type == ValueType::Logic) {
                    EXPECT_TRUE(p.defaultValue == 0 || p.defaultValue == 1);
                } else if (p.type != ValueType::Number) {
                    EXPECT_EQ(p.defaultValue, 0) << "only numbers and logic carry a default";
                }
                // Applies to number defaults as well, which have no other limit here: infinity and
                // NaN are ruled out.
                EXPECT_TRUE(std::isfinite(p.defaultValue));
            }
        }
    }
}

// A default belongs to the owner's form and not to the child. Child 697 shows this: it defaults to
// 1 under 692 and to 0 under 722, so it cannot be looked up from the child alone.
TEST(CatalogueParameters, ConstructsAndSharedChildrenHaveTheirDefaults) {
    struct Case {
        int owner;
        Context context;
        int child;
        ValueType type;
        double value;
    };
    const Case cases[] = {
        {2, Context::Command, 3, ValueType::Logic, 1},        // if without condition runs
        {6, Context::Command, 7, ValueType::Logic, 0},        // while without condition never runs
        {247, Context::Command, 248, ValueType::Number, 0},   // repeat without count: 0 times
        {247, Context::Command, 8, ValueType::Statements, 0}, // body shared with while
        {692, Context::Picture, 697, ValueType::Logic, 1},    // resize: dither true
        {722, Context::Picture, 697, ValueType::Logic, 0},    // brightness: true colour false
        {345, Context::Number, 303, ValueType::Number, 0xFFFFFF},
        {305, Context::Command, 303, ValueType::Number, 0xFFFFFF},
        {563, Context::Map, 553, ValueType::Map, 0},
        {487, Context::Number, 488, ValueType::Number, 1601},
        {517, Context::Number, 522, ValueType::Number, 1},
        {299, Context::Command, 401, ValueType::Logic, 1},
    };
    for (const Case& c : cases) {
        const Form* f = findForm(c.owner, c.context);
        ASSERT_NE(f, nullptr) << c.owner;
        // Stays null when the form lacks the child, which the assertion after the loop reports
        // before the pointer is used.
        const Parameter* found = nullptr;
        for (const Parameter& p : f->params())
            if (p.typeId == c.child)
                found = &p;
        ASSERT_NE(found, nullptr) << c.owner << " lacks child " << c.child;
        EXPECT_EQ(found->type, c.type) << c.owner << "/" << c.child;
        EXPECT_EQ(found->defaultValue, c.value) << c.owner << "/" << c.child;
    }
}

// The order of the parameter list is part of the language's behaviour, because operands with side
// effects would show a change. It cannot be derived from the ids: 291 lists 293 before 292, and
// 517 lists 519 before 518.
TEST(CatalogueParameters, NamedOperandsAreEvaluatedInTheListedOrder) {
    struct Case {
        int owner;
        Context context;
        std::vector<int> order;
    };
    const Case cases[] = {
        {291, Context::Number, {293, 292}},
        {281, Context::Text, {282, 283, 292}},
        {517, Context::Command, {519, 518, 520, 521, 522}},
        {715, Context::Text, {519, 721, 719, 720}},
        {299, Context::Command, {398, 399, 400, 713, 384, 401}},
        {563, Context::Map, {553, 551, 552, 564, 565, 566, 567, 568}},
        {367, Context::Command, {379, 303, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378}},
    };
    for (const Case& c : cases) {
        const Form* f = findForm(c.owner, c.context);
        ASSERT_NE(f, nullptr) << c.owner;
        // The complete order is compared, so an added or dropped parameter fails here as well as a
        // swapped one.
        std::vector<int> order;
        for (const Parameter& p : f->params())
            order.push_back(p.typeId);
        EXPECT_EQ(order, c.order) << c.owner;
    }
}

TEST(CatalogueForms, OperandTypesFitThePattern) {
    for (const ElementType& e : allElements()) {
        for (const Form& f : e.forms()) {
            SCOPED_TRACE(std::string(e.name) + " in " + std::string(contextName(f.context)));
            switch (f.pattern) {
            // Both patterns evaluate operands, so they need a value type; a list of statements
            // yields no value.
            case Pattern::Operand:
            case Pattern::Block:
                EXPECT_NE(f.operand, ValueType::None);
                EXPECT_NE(f.operand, ValueType::Statements);
                break;
            case Pattern::Variable:
                // Only a statement assigns, and it needs the value.
                EXPECT_EQ(f.context == Context::Command, f.operand != ValueType::None);
                break;
            // The remaining patterns, among them Constant and Parameters, must leave the operand
            // type at None.
            default:
                EXPECT_EQ(f.operand, ValueType::None);
            }
            // Going without the operand is a choice that the Operand pattern alone offers; a Block
            // form may not set this flag.
            if (f.operandOptional) {
                EXPECT_EQ(f.pattern, Pattern::Operand);
            }
            // A default is what stands in for a missing operand, so it makes no sense on a
            // required one.
            if (f.operandHasDefault) {
                EXPECT_TRUE(f.operandOptional);
                EXPECT_TRUE(f.operand == ValueType::Number || f.operand == ValueType::Map);
            }
            // Constants in other contexts may have any value; in logic they must be a plain truth
            // value.
            if (f.pattern == Pattern::Constant && f.context == Context::Logic) {
                EXPECT_TRUE(f.constant == 0 || f.constant == 1);
            }
        }
    }
}

// There are three cases: the operand is required, it may be missing with nothing put in its place,
// or it may be missing and a default is used. The flag is needed beside the value because 0 is a
// real default: 549 and 642 both hold 0, but just 549 has a default.
TEST(CatalogueForms, OperandFormsThatMayGoWithoutTheirOperand) {
    struct Case {
        int id;
        Context context;
        ValueType operand;
        bool optional;
        bool hasDefault;
        double fallback;
    };
    const Case cases[] = {
        {122, Context::Command, ValueType::Number, true, false, 0},  // wait: one tick
        {104, Context::Number, ValueType::Number, true, false, 0},   // random
        {638, Context::Command, ValueType::Logic, true, false, 0},   // toggles
        {601, Context::Command, ValueType::Logic, true, false, 0},
        {300, Context::Command, ValueType::Sound, true, false, 0},   // stop all sounds
        {383, Context::Logic, ValueType::Sound, true, false, 0},
        {642, Context::Text, ValueType::Text, true, false, 0},
        {549, Context::Number, ValueType::Map, true, true, 0},       // main map
        {124, Context::Logic, ValueType::Number, true, true, 0},
        {427, Context::Command, ValueType::Number, true, true, 1},   // track 1
        {102, Context::Number, ValueType::Number, false, false, 0},  // sqrt needs x
        {242, Context::Command, ValueType::Logic, false, false, 0},  // set only
        {577, Context::Command, ValueType::Text, false, false, 0},
    };
    for (const Case& c : cases) {
        const Form* f = findForm(c.id, c.context);
        ASSERT_NE(f, nullptr) << c.id;
        EXPECT_EQ(f->pattern, Pattern::Operand) << c.id;
        EXPECT_EQ(f->operand, c.operand) << c.id;
        EXPECT_EQ(f->operandOptional, c.optional) << c.id;
        EXPECT_EQ(f->operandHasDefault, c.hasDefault) << c.id;
        EXPECT_EQ(f->operandDefault, c.fallback) << c.id;
    }
}

TEST(CatalogueForms, NumberConstantsCarryTheirValues) {
    // A run of ids whose values rise in step with them, starting at firstValue. Single ids are
    // written as a run of length one.
    struct Range {
        int first, last;
        double firstValue;
    };
    // Digits, and the key-code constants as the key table lists them.
    const Range ranges[] = {
        {17, 26, 0},  {134, 145, 112}, {146, 171, 65}, {172, 181, 96}, {189, 197, 49},
        {198, 198, 48}, {182, 182, 110}, {183, 183, 107}, {184, 184, 109}, {185, 185, 106},
        {186, 186, 111}, {187, 187, 173}, {188, 188, 144},
    };
    for (const Range& r : ranges)
        for (int id = r.first; id <= r.last; ++id) {
            const Form* f = findForm(id, Context::Number);
            ASSERT_NE(f, nullptr) << id;
            EXPECT_EQ(f->pattern, Pattern::Constant) << id;
            // In the run 146-171, which starts at 65, id 149 must give 65 + (149 - 146) = 68.
            EXPECT_EQ(f->constant, r.firstValue + (id - r.first)) << id;
        }
    // These ids have values that do not rise in step, so ids and codes are matched by position.
    // The two ranges give 35 and 4 ids, 39 in all; the 35th pair is 233 with 32, and the next is
    // 350 with 92.
    const std::vector<int> keys = parseIds("199-233, 350-353");
    const std::vector<int> codes = {192, 189, 187, 220, 219, 221, 186, 222, 188, 190, 191, 27,
                                    9,   20,  91,  8,   13,  93,  37,  39,  38,  40,  45,  46,
                                    36,  35,  33,  34,  42,  145, 19,  16,  17,  18,  32,  92,
                                    161, 163, 165};
    // Must hold before the loop, which reads codes at the indexes of keys.
    ASSERT_EQ(keys.size(), codes.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Form* f = findForm(keys[i], Context::Number);
        ASSERT_NE(f, nullptr) << keys[i];
        EXPECT_EQ(f->constant, codes[i]) << keys[i];
    }
}

TEST(CatalogueLookup, ByNameIgnoresCaseAndByIdRejectsUnknownIds) {
    const ElementType* e = findByName("DRAW_Point");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 305);
    // One letter too few and one too many: the whole name has to match, not a prefix in either
    // direction.
    EXPECT_EQ(findByName("draw_poin"), nullptr);
    EXPECT_EQ(findByName("draw_points"), nullptr);
    EXPECT_EQ(findByName(""), nullptr);
    // Covers a negative id, a gap inside the table at 112, the id just after 777, and ids far
    // beyond it. Each must give null and not a neighbouring element.
    for (int id : {-1, 112, 778, 20047, 1 << 20})
        EXPECT_EQ(findById(id), nullptr) << id;
    // Id 39 exists but compiles just as a number, so asking for its command form gives null, the
    // same answer as for an unknown id.
    EXPECT_EQ(findForm(39, Context::Command), nullptr);
    EXPECT_EQ(findForm(5000, Context::Number), nullptr);
}

TEST(CatalogueLookup, EveryElementIsFoundByItsIdAndByItsName) {
    int previous = -1;
    for (const ElementType& e : allElements()) {
        // The table as a whole is strictly ordered by id, which also means that no id occurs
        // twice.
        EXPECT_GT(e.id, previous);
        previous = e.id;
        // Addresses are compared, so both lookups must return the table's own entry and not an
        // equal one elsewhere.
        EXPECT_EQ(findById(e.id), &e);
        EXPECT_EQ(findByName(e.name), &e);
    }
}

// The handler table is global; each test leaves it as it found it.
class CatalogueHandlers : public ::testing::Test {
protected:
    // Returns a value that can be recognised, so that a test can call the handler through the
    // table and see that it was reached.
    static engine::Number numberHandler() { return 1; }
    static void commandHandler() {}
    // Attaching null empties a slot. This runs after a failed assertion too, so one failing test
    // does not leave handlers behind for the next. Slots are emptied and not restored, so tests
    // should use ones that start out empty.
    void TearDown() override {
        for (const auto& [id, ctx, slot] : attached_)
            attachHandlerErased(id, ctx, slot, nullptr);
    }
    // Tests attach through this wrapper so that TearDown knows what to undo. A refused attachment
    // changes nothing and is not recorded.
    template <class F>
    bool attach(int id, Context c, int slot, F h) {
        const bool ok = attachHandler(id, c, slot, h);
        if (ok)
            attached_.push_back({id, c, slot});
        return ok;
    }
    struct Attached {
        int id;
        Context context;
        int slot;
    };
    std::vector<Attached> attached_;
};

TEST_F(CatalogueHandlers, AttachedHandlerIsFoundPerIdContextAndSlot) {
    using NumberHandler = engine::Number (*)();
    // Shows that the slot starts out empty, so the handler found later is the one attached here.
    EXPECT_EQ(handlerFor(347, Context::Number), nullptr);
    ASSERT_TRUE(attach(347, Context::Number, slot::kMain, &numberHandler));
    ASSERT_TRUE(attach(347, Context::Command, slot::kMain, &commandHandler));

    const Form* number = findForm(347, Context::Number);
    ASSERT_NE(number, nullptr);
    // The table keeps handlers with their type erased. The caller must name the exact type that
    // was attached, since calling a function through a different pointer type is undefined.
    EXPECT_EQ(number->handlerAs<NumberHandler>(), &numberHandler);
    EXPECT_EQ(number->handlerAs<NumberHandler>()(), 1);
    EXPECT_EQ(handlerFor(347, Context::Command), reinterpret_cast<AnyHandler>(&commandHandler));
    // The slot for the missing operand is separate and stays empty when the main one is filled.
    EXPECT_EQ(handlerFor(347, Context::Number, slot::kWithoutOperand), nullptr);
    EXPECT_EQ(handlerFor(125, Context::Number), nullptr);  // a neighbour stays empty
}

TEST_F(CatalogueHandlers, BlockFormsKeepSeveralAndOneOperandHandlersApart) {
    ASSERT_TRUE(attach(39, Context::Number, slot::kSeveral, &numberHandler));
    EXPECT_EQ(handlerFor(39, Context::Number, slot::kOne), nullptr);
    // The second handler is a different function on purpose, so that a mix-up of slots would show.
    // Its type does not matter, as it is compared and never called.
    ASSERT_TRUE(attach(39, Context::Number, slot::kOne, &commandHandler));
    EXPECT_EQ(handlerFor(39, Context::Number, slot::kSeveral),
              reinterpret_cast<AnyHandler>(&numberHandler));
}

// Each refusal has its own cause: an element without that context, a child without any form, an id
// that is not in the table, and slots just below and just above the valid range of 0 to
// kHandlerSlots - 1.
TEST_F(CatalogueHandlers, AttachingOutsideTheTableIsRefused) {
    EXPECT_FALSE(attach(39, Context::Command, slot::kMain, &commandHandler));
    EXPECT_FALSE(attach(3, Context::Logic, slot::kMain, &commandHandler));  // a child
    EXPECT_FALSE(attach(112, Context::Number, slot::kMain, &numberHandler));
    EXPECT_FALSE(attach(39, Context::Number, -1, &numberHandler));
    EXPECT_FALSE(attach(39, Context::Number, kHandlerSlots, &numberHandler));
    // Lookups apply the same limits as attaching and answer null, so a slot out of range is never
    // read.
    EXPECT_EQ(handlerFor(39, Context::Number, kHandlerSlots), nullptr);
    EXPECT_EQ(handlerFor(39, Context::Command), nullptr);
}

TEST(CatalogueReference, CommittedReferenceIsCurrent) {
    const std::string path = std::string(KESTO_SOURCE_DIR) + "/docs/elements.md";
    // Binary mode keeps line endings as they are on disk, because the comparison below is byte for
    // byte.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << path;
    // Stream buffer iterators keep spaces and newlines, which formatted reading would skip.
    const std::string committed{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
    // Compared inside EXPECT_TRUE so that a mismatch prints the short hint and not both documents
    // in full.
    EXPECT_TRUE(committed == renderElementsReference())
        << "docs/elements.md is stale: build the update_elements_doc target";
}

TEST(CatalogueReference, EveryElementAppearsInTheReference) {
    const std::string doc = renderElementsReference();
    // Looks for the name and id in neighbouring table cells, such as draw_point and 305. The cell
    // borders are part of the search, so a name that is merely contained in a longer one does not
    // count.
    for (const ElementType& e : allElements())
        EXPECT_NE(doc.find("| `" + std::string(e.name) + "` | " + std::to_string(e.id) + " |"),
                  std::string::npos)
            << e.name;
}

}  // namespace
}  // namespace kesto::compiler
