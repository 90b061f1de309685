/*
 * Pins down the number handling beneath the editor's fields: the arithmetic itself, the parsers,
 * the formatters and the conversion to integers. The parsers return an empty optional for text
 * they refuse instead of reading part of it, and the decimal separator is passed in, not taken
 * from the locale. The formatters differ in how many decimals they keep, so they are compared on
 * the same values.
 */
#include "editor/numtext.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace kelvo {
namespace {

// The codec's rounding depends on these; a build with -ffast-math or a
// narrower long double would silently change codes.
#ifdef __FAST_MATH__
#error "the editor's arithmetic must not be built with -ffast-math"
#endif
// Fails the build where long double is no wider than double, or has another width than the 64 bits
// the expected results assume.
static_assert(LDBL_MANT_DIG == 64, "extended precision needs a 64-bit mantissa");

// volatile keeps the compiler from working out the sum itself, so the arithmetic of the running
// program is measured. 2^-63 is the last bit of a 64-bit mantissa at 1.0; a double's last bit
// there is 2^-52.
TEST(Arithmetic, ExtendedPrecisionAndTiesToEvenHold) {
    volatile long double one = 1.0L;
    volatile long double tiny = 0x1p-63L;
    EXPECT_NE(one + tiny, one);  // lost in double, kept in extended
    EXPECT_EQ(rne(2.5L), 2.0L);
    EXPECT_EQ(rne(3.5L), 4.0L);
    EXPECT_EQ(rne(-2.5L), -2.0L);
}

TEST(NumText, WholeNumbers) {
    // A sign and leading zeros are accepted; spaces, decimals, exponents and "$" are not. A number
    // beyond int gives no value rather than a wrapped one. The smallest int is written as a
    // subtraction because 2147483648 does not fit an int literal.
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"82", 82},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12.5", std::nullopt},
        {"1e3", std::nullopt},
        {"abc", std::nullopt},
        {"$1F", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_int(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumText, DecimalNumbersUseTheGivenSeparator) {
    // The point is read under either separator, the comma only where it is the given one, and a
    // text with both is refused.
    struct Case {
        const char* text;
        char sep;
        std::optional<long double> value;
    } cases[] = {
        {"6.5", '.', 6.5L},
        {"6,5", ',', 6.5L},
        {"6,5", '.', std::nullopt},
        {"6.5", ',', 6.5L},  // '.' is read in a comma locale as well
        {"6,5.3", ',', std::nullopt},
        {"6.5,3", ',', std::nullopt},
        {".5", '.', 0.5L},
        {"5.", '.', 5.0L},
        {"-0.3", '.', -0.3L},
        {"1e2", '.', 100.0L},
        {"1e", '.', std::nullopt},
        {".", '.', std::nullopt},
        {"", '.', std::nullopt},
        {" 1", '.', std::nullopt},
        {"1 ", '.', std::nullopt},
        {"nan", '.', std::nullopt},
        {"inf", '.', std::nullopt},
        {"0x10", '.', std::nullopt},
        {"1.2.3", '.', std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_num(c.text, c.sep), c.value) << '"' << c.text << '"';
    // Correct rounding: the parsed 0.3 is the extended value nearest 0.3.
    EXPECT_EQ(*parse_num("0.3", '.'), 0.3L);
    // Overflow is not a parse failure here: it yields infinity, although the text "inf" is
    // refused. Callers have to cope with an infinite value.
    EXPECT_TRUE(std::isinf(*parse_num("1e5000", '.')));
}

TEST(NumText, Formats) {
    // zero_hash keeps at most one decimal and drops it when it is zero: 6.0 reads "6" and 3.25
    // reads "3.3". Negative zero loses its sign.
    struct Case {
        long double v;
        const char* general;
        const char* fixed;
        const char* zero_hash;
    } cases[] = {
        {6.0L, "6", "6.0", "6"},         {0.4L, "0.4", "0.4", "0.4"},
        {12.8L, "12.8", "12.8", "12.8"}, {100.0L, "100", "100.0", "100"},
        {13.0L, "13", "13.0", "13"},     {3.25L, "3.25", "3.3", "3.3"},
        {0.1L * 3, "0.3", "0.3", "0.3"}, {0.0L, "0", "0.0", "0"},
        {-0.0L, "0", "0.0", "0"},        {1600.0L, "1600", "1600.0", "1600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(general_text(c.v, '.'), c.general) << double(c.v);
        EXPECT_EQ(zero_hash_text(c.v, '.'), c.zero_hash) << double(c.v);
    }
    EXPECT_EQ(fixed_text(6.0L, '.'), "6.0");
    EXPECT_EQ(fixed_text(float(0.4L), '.'), "0.4");
    EXPECT_EQ(fixed_text(13.0L, '.'), "13.0");
    EXPECT_EQ(fixed_text(100.0L, '.'), "100.0");
    EXPECT_EQ(fixed_text(float(25.5L), '.'), "25.5");
    EXPECT_EQ(general_text(6.5L, ','), "6,5");
    EXPECT_EQ(fixed_text(0.5L, ','), "0,5");
    // A single widened to extended shows all its digits in general text.
    EXPECT_EQ(general_text(float(0.4L), '.'), "0.400000005960464");
}

// Out-of-range values stop at plus or minus 2^62, infinity included, where a plain cast would be
// undefined.
TEST(NumText, IntegerConversionSaturates) {
    EXPECT_EQ(to_integer(1e30L), 4611686018427387904LL);
    EXPECT_EQ(to_integer(-INFINITY), -4611686018427387904LL);
    EXPECT_EQ(to_integer(-7.0L), -7);
}

}  // namespace
}  // namespace kelvo
