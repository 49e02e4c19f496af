// Sanitizer settings compiled into the test programs of the sanitizer build,
// so they hold however a test is started (CTest, by hand, as a child).
extern "C" {

const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=1:strict_string_checks=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

}  // extern "C"
