// Linked into every harness: a suppressed finding in a system header is skipped, any other
// stops the run as a crash.
extern "C" const char* __ubsan_default_options() {
    return "suppressions=" VELLORA_UBSAN_SUPPRESSIONS ":halt_on_error=1:print_stacktrace=1";
}
