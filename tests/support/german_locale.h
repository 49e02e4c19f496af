// A German locale, whose decimal separator is a comma, switched on for a scope.
#pragma once

#include <clocale>
#include <string>

#ifdef _WIN32
inline constexpr const char* GERMAN_LOCALE = "German_Germany.1252";
#else
inline constexpr const char* GERMAN_LOCALE = "de_DE.UTF-8";
#endif

// Switches the whole C library to the German locale for its lifetime and
// back to the previous one after, however the scope is left.
class ScopedGermanLocale {
public:
    ScopedGermanLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        switched_ = std::setlocale(LC_ALL, GERMAN_LOCALE) != nullptr;
    }
    ~ScopedGermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedGermanLocale(const ScopedGermanLocale&) = delete;
    ScopedGermanLocale& operator=(const ScopedGermanLocale&) = delete;

    // False when the locale is not installed (tools/install-deps --test makes it).
    bool switched() const { return switched_; }

private:
    std::string previous_;
    bool switched_ = false;
};
