// The text and number conventions every editor operation shares.
//
// Whole numbers are an optional sign and decimal digits only; decimal
// numbers use the user's decimal separator. Anything else (including leading
// or trailing spaces) is not a number and gives the caller's default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

// "%i": decimal digits with a leading minus for negatives.
std::string int_text(long long v);

// The text as a whole number within int's range, or nothing.
std::optional<int> parse_int(std::string_view text);
int int_or(std::string_view text, int fallback);

// The text as a decimal number (correctly rounded to long double), or
// nothing. Accepted: optional sign, digits with at most one decimal point
// (decimal_separator or '.'; at least one digit in all), optional exponent
// e/E[sign]digits.
std::optional<long double> parse_num(std::string_view text, char decimal_separator);
long double num_or(std::string_view text, long double fallback, char decimal_separator);

// General text: at most 15 significant digits, no trailing zeros.
std::string general_text(long double v, char decimal_separator);

// Fixed text: rounded to 3 significant digits, then exactly one decimal.
std::string fixed_text(long double v, char decimal_separator);

// The "0.#" pattern: at most one decimal, no thousands separator.
std::string zero_hash_text(long double v, char decimal_separator);

// Round to the nearest integer, ties to even, in the current (default)
// rounding mode.
long double rne(long double x);

// An extended value as a whole number, saturated to the 64-bit range so
// that an infinite or huge product can never be undefined behaviour.
long long to_integer(long double x);

// The decimal separator of the user's locale (LC_NUMERIC after
// setlocale(LC_NUMERIC, "")); '.' when the locale gives none.
char locale_decimal_separator();

}  // namespace kelvo
