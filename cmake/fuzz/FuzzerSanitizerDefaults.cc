// Linked into every fuzzer of the sanitizer build. A fuzzer compiles the code it fuzzes itself, so that
// the code is instrumented for coverage, and also links the library that holds the same code: the two
// copies of its vtables and type names are one definition twice, and the fuzzer's own copy is the one used.
// AddressSanitizer would stop at start-up on each of them as a violation of the one-definition rule.
// Options in ASAN_OPTIONS still apply on top of this.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=0";
}
