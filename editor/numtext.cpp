#include "editor/numtext.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kelvo {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Replaces the '.' that printf wrote in the C locale with the user's
// separator.
std::string with_separator(std::string s, char sep) {
    if (sep != '.') {
        for (char& c : s)
            if (c == '.') c = sep;
    }
    return s;
}

char c_library_point() {
    const char* p = std::localeconv()->decimal_point;
    return (p && p[0]) ? p[0] : '.';
}

// printf in whatever LC_NUMERIC is in force, normalised to a '.' point.
std::string printf_text(const char* format, long double v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, v);
    std::string s = buf;
    const char point = c_library_point();
    if (point != '.') {
        for (char& c : s)
            if (c == point) c = '.';
    }
    return s;
}

// strtold of a text written with a '.' point, whatever LC_NUMERIC says.
long double c_strtold(std::string s, bool* ok) {
    const char point = c_library_point();
    if (point != '.') {
        for (char& c : s)
            if (c == '.') c = point;
    }
    char* end = nullptr;
    long double v = std::strtold(s.c_str(), &end);
    if (ok) *ok = end != s.c_str() && *end == '\0';
    return v;
}

}  // namespace

std::string int_text(long long v) { return std::to_string(v); }

std::optional<int> parse_int(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!is_digit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

int int_or(std::string_view text, int fallback) { return parse_int(text).value_or(fallback); }

std::optional<long double> parse_num(std::string_view text, char sep) {
    // Validate the grammar ourselves, then hand a C-locale copy to strtold,
    // which rounds correctly.
    std::string c_text;
    c_text.reserve(text.size());
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) c_text += text[i++];
    int digits = 0;
    for (; i < text.size() && is_digit(text[i]); ++i, ++digits) c_text += text[i];
    // The user's separator, and '.' as well: a user in a comma locale who
    // types "1.5" means one and a half.
    if (i < text.size() && (text[i] == sep || text[i] == '.')) {
        c_text += '.';
        ++i;
        for (; i < text.size() && is_digit(text[i]); ++i, ++digits) c_text += text[i];
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        c_text += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) c_text += text[i++];
        int exp_digits = 0;
        for (; i < text.size() && is_digit(text[i]); ++i, ++exp_digits) c_text += text[i];
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    bool ok = false;
    long double v = c_strtold(c_text, &ok);
    if (!ok) return std::nullopt;
    return v;  // overflow gives +-inf, underflow a tiny or zero value
}

long double num_or(std::string_view text, long double fallback, char sep) {
    return parse_num(text, sep).value_or(fallback);
}

std::string general_text(long double v, char sep) {
    if (v == 0) v = 0;  // no "-0"
    return with_separator(printf_text("%.15Lg", v), sep);
}

namespace {

// The value's exact decimal digits (a long double has a terminating decimal
// expansion) and the power of ten of the first one.
struct Digits {
    bool negative = false;
    std::string digits;  // no leading zeros, at least "0"
    int exp10 = 0;       // value = 0.d1d2d3... * 10^(exp10 + 1)
};

Digits exact_digits(long double v) {
    Digits d;
    std::string s = printf_text("%.80Le", v);  // d.dddd...e+XX
    if (!s.empty() && s[0] == '-') {
        d.negative = true;
        s.erase(0, 1);
    }
    const size_t e = s.find('e');
    d.exp10 = std::atoi(s.c_str() + e + 1);
    for (size_t i = 0; i < e; ++i)
        if (is_digit(s[i])) d.digits += s[i];
    return d;
}

// Rounds to the given number of decimals, half away from zero on the exact
// decimal value, as number formatting with a pattern does.
std::string round_to_decimals(long double v, int decimals) {
    if (std::isnan(v) || std::isinf(v)) return printf_text("%.1Lf", v);
    Digits d = exact_digits(v);
    // Digits before the decimal point: exp10 + 1 (may be <= 0).
    const int keep = d.exp10 + 1 + decimals;
    std::string kept;
    if (keep > 0) {
        kept = d.digits.substr(0, size_t(std::min<int>(keep, int(d.digits.size()))));
        while (int(kept.size()) < keep) kept += '0';
        const bool up = size_t(keep) < d.digits.size() && d.digits[size_t(keep)] >= '5';
        if (up) {
            int i = int(kept.size()) - 1;
            while (i >= 0 && kept[size_t(i)] == '9') kept[size_t(i--)] = '0';
            if (i >= 0)
                kept[size_t(i)]++;
            else
                kept.insert(kept.begin(), '1');
        }
    } else {
        const bool up = keep == 0 && d.digits[0] >= '5';
        kept = up ? "1" : "0";
    }
    // kept holds the value times 10^decimals as a whole number.
    while (int(kept.size()) <= decimals) kept.insert(kept.begin(), '0');
    std::string out = kept.substr(0, kept.size() - size_t(decimals));
    size_t lead = 0;
    while (lead + 1 < out.size() && out[lead] == '0') ++lead;
    out.erase(0, lead);
    if (decimals > 0) out += "." + kept.substr(kept.size() - size_t(decimals));
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    if (d.negative && !zero) out.insert(out.begin(), '-');
    return out;
}

}  // namespace

std::string fixed_text(long double v, char sep) {
    // Three significant digits first, then exactly one decimal.
    if (v != 0 && !std::isnan(v) && !std::isinf(v)) {
        const int exp10 = exact_digits(v).exp10;
        const int decimals = 2 - exp10;
        if (decimals >= 0) {
            bool ok = false;
            const long double three = c_strtold(round_to_decimals(v, decimals), &ok);
            if (ok) v = three;
        } else {
            // Whole hundreds and more: round at the digit the third
            // significant one falls on.
            long double scale = std::pow(10.0L, -decimals);
            bool ok = false;
            const long double q = c_strtold(round_to_decimals(v / scale, 0), &ok);
            if (ok) v = q * scale;
        }
    }
    return with_separator(round_to_decimals(v, 1), sep);
}

std::string zero_hash_text(long double v, char sep) {
    std::string s = round_to_decimals(v, 1);
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return with_separator(s, sep);
}

long double rne(long double x) { return std::rintl(x); }

long long to_integer(long double x) {
    constexpr long double limit = 4611686018427387904.0L;  // 2^62
    if (std::isnan(x)) return 0;
    if (x >= limit) return 4611686018427387904LL;
    if (x <= -limit) return -4611686018427387904LL;
    return (long long)x;
}

char locale_decimal_separator() { return c_library_point(); }

}  // namespace kelvo
