# Warnings and sanitizers for this project's own code: its targets link
# pegelblick_build_settings, so third-party code built beside it (GoogleTest,
# Google Benchmark) keeps its own flags. The libraries pass the settings on to
# whatever links them.
add_library(pegelblick_build_settings INTERFACE)
set(c_or_cxx "$<COMPILE_LANGUAGE:C,CXX>")
if(MSVC)
  target_compile_options(pegelblick_build_settings INTERFACE
    "$<${c_or_cxx}:/W4;/utf-8>" "$<$<AND:${c_or_cxx},$<BOOL:${PEGELBLICK_WERROR}>>:/WX>")
else()
  target_compile_options(pegelblick_build_settings INTERFACE
    "$<${c_or_cxx}:-Wall;-Wextra>" "$<$<AND:${c_or_cxx},$<BOOL:${PEGELBLICK_WERROR}>>:-Werror>")
endif()

if(PEGELBLICK_FUZZ)
  target_compile_options(pegelblick_build_settings INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(pegelblick_build_settings INTERFACE -fsanitize=address,undefined)
elseif(PEGELBLICK_SANITIZE)
  target_compile_options(pegelblick_build_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(pegelblick_build_settings INTERFACE -fsanitize=address,undefined)
endif()
