// The program that the tests' precompiled headers are made with (see norv_add_test): a program, so
// that its headers are compiled as the test programs are (position-independent executable code).
// It is never built or run itself.
int main() { return 0; }
