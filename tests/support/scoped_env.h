// One environment variable set for a scope, then put back as it was: set to
// its old value, or unset when it had none.
//
//   const kelvo::testing::ScopedEnv tz("TZ", "UTC0");
//   const kelvo::testing::ScopedEnv home("HOME", nullptr);  // unset
//
// Header-only.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kelvo::testing {

class ScopedEnv {
public:
    // Sets name to value, or unsets it when value is nullptr.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Sets it again, for a test that tries one value after another; the old
    // value still comes back at the end of the scope. The C library reads
    // TZ again only when told to, so every setting tells it.
    void set(const char* value) const {
#ifdef _WIN32
        ::_putenv_s(name_.c_str(), value ? value : "");  // "" removes it
        ::_tzset();
#else
        if (value)
            ::setenv(name_.c_str(), value, 1);
        else
            ::unsetenv(name_.c_str());
        ::tzset();
#endif
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace kelvo::testing
