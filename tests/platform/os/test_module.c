/* A module of our own for the Windows suites: loaded from a folder of the test's
   choosing, its one function is a code address inside a module that is not the
   program itself. */
__declspec(dllexport) int zimbrelTestModuleAnswer(void) { return 42; }
