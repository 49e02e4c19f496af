// The name of a German locale, whose decimal separator is a comma.
#pragma once

#ifdef _WIN32
inline constexpr const char* GERMAN_LOCALE = "German_Germany.1252";
#else
inline constexpr const char* GERMAN_LOCALE = "de_DE.UTF-8";
#endif
