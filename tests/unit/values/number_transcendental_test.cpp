// Trigonometry, angle conversions, logarithms and the exponential,
// especially their poles, domain edges and overflow.
#include <gtest/gtest.h>

#include "number_case.h"

namespace kesto::testing {
namespace {

enum : int { Sin = 90, Cos = 91, Tan = 92, Cot = 93, ArcSin = 94, ArcCos = 95, ArcTan = 96, ArcCot = 97 };
enum : int { DegToRad = 106, RadToDeg = 107, Log10 = 108, Ln = 109, Exp = 110 };

constexpr double kPi = 3.141592653589793;
// Slightly above the double epsilon of about 2.22e-16, so a result one step away from 1 still
// passes.
constexpr double kUlp = 2.3e-16;  // relative tolerance of about one ulp

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from NumberHandlers.
class TranscendentalTest : public NumberHandlers, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(TranscendentalTest, Value) { expectNumber(runCase(GetParam()), GetParam()); }

// kPi is a rounded value, so its sine is the small rounding error and not 0, and cot(kPi / 2) is
// tiny for the same reason. arc_cot is expected to be odd away from zero: -1 gives -pi/4, not
// 3pi/4, while 0 gives +pi/2.
INSTANTIATE_TEST_SUITE_P(
    Trigonometry, TranscendentalTest,
    ::testing::Values(
        NumberCase{"sin 0", Sin, {0}, 0}, NumberCase{"sin pi/2", Sin, {kPi / 2}, 1},
        NumberCase{"sin pi", Sin, {kPi}, 1.2246467991473532e-16, 1e-6},
        NumberCase{"cos 0", Cos, {0}, 1}, NumberCase{"cos pi", Cos, {kPi}, -1},
        NumberCase{"tan pi/4", Tan, {kPi / 4}, 1, kUlp}, NumberCase{"sin inf", Sin, {kInf}, kNaN},
        NumberCase{"cot 0", Cot, {0}, kInf}, NumberCase{"cot pi/4", Cot, {kPi / 4}, 1, kUlp},
        NumberCase{"cot pi/2", Cot, {kPi / 2}, 6.123233995736766e-17, 1e-6},
        NumberCase{"arc_sin 1", ArcSin, {1}, kPi / 2}, NumberCase{"arc_sin 2", ArcSin, {2}, kNaN},
        NumberCase{"arc_sin -1.0000001", ArcSin, {-1.0000001}, kNaN},
        NumberCase{"arc_cos -1", ArcCos, {-1}, kPi}, NumberCase{"arc_cos 1.5", ArcCos, {1.5}, kNaN},
        NumberCase{"arc_tan 1", ArcTan, {1}, kPi / 4}, NumberCase{"arc_tan -inf", ArcTan, {-kInf}, -kPi / 2},
        NumberCase{"arc_cot 0", ArcCot, {0}, kPi / 2}, NumberCase{"arc_cot 1", ArcCot, {1}, kPi / 4},
        NumberCase{"arc_cot -1 is negative", ArcCot, {-1}, -kPi / 4},
        NumberCase{"arc_cot inf", ArcCot, {kInf}, 0}));

// Zero is the pole of both logarithms and gives minus infinity; a negative operand is outside the
// domain and gives NaN.
INSTANTIATE_TEST_SUITE_P(
    AnglesAndLogarithms, TranscendentalTest,
    ::testing::Values(
        NumberCase{"deg_to_rad 180", DegToRad, {180}, kPi}, NumberCase{"deg_to_rad 45", DegToRad, {45}, kPi / 4},
        NumberCase{"rad_to_deg pi", RadToDeg, {kPi}, 180}, NumberCase{"rad_to_deg -pi/2", RadToDeg, {-kPi / 2}, -90},
        NumberCase{"log10 1000", Log10, {1000}, 3}, NumberCase{"log10 0", Log10, {0}, -kInf},
        NumberCase{"log10 -1", Log10, {-1}, kNaN}, NumberCase{"ln 1", Ln, {1}, 0},
        NumberCase{"ln e", Ln, {2.718281828459045}, 1, kUlp}, NumberCase{"ln 0", Ln, {0}, -kInf},
        NumberCase{"ln -2", Ln, {-2}, kNaN}, NumberCase{"ln inf", Ln, {kInf}, kInf}));

// The largest double is about e^709.78, so 709 is finite and 710 is infinite. At the other end
// e^-708 is still above the smallest normal value, about 2.2e-308, while e^-745.2 is less than
// half the smallest subnormal and rounds to 0. The operands of a million check that an exponent
// far out of range saturates and does not wrap round.
INSTANTIATE_TEST_SUITE_P(
    Exponential, TranscendentalTest,
    ::testing::Values(
        NumberCase{"exp 0", Exp, {0}, 1}, NumberCase{"exp 1", Exp, {1}, 2.718281828459045, kUlp},
        NumberCase{"exp -1", Exp, {-1}, 0.36787944117144233, kUlp},
        NumberCase{"exp ln 2", Exp, {0.6931471805599453}, 2, kUlp},
        NumberCase{"exp 0.5", Exp, {0.5}, 1.6487212707001282, kUlp},
        NumberCase{"exp 10", Exp, {10}, 22026.465794806718, kUlp},
        NumberCase{"exp 709 (just below the top)", Exp, {709}, 8.218407461554972e307, 1e-15},
        NumberCase{"exp 710 overflows", Exp, {710}, kInf}, NumberCase{"exp 1e6 overflows", Exp, {1e6}, kInf},
        NumberCase{"exp -745.2 underflows", Exp, {-745.2}, 0}, NumberCase{"exp -1e6 underflows", Exp, {-1e6}, 0},
        NumberCase{"exp -708 stays normal", Exp, {-708}, 3.307553003638408e-308, 1e-13},
        NumberCase{"exp inf", Exp, {kInf}, kInf}, NumberCase{"exp -inf", Exp, {-kInf}, 0},
        NumberCase{"exp NaN", Exp, {kNaN}, kNaN}));

}  // namespace
}  // namespace kesto::testing
