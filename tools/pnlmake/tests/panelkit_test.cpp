// The compiler and the dump in the test process, with a control class of the tests beside the
// library's: what each control key sets on the control, and the dump giving it all back.
#include <gtest/gtest.h>

TEST(Panelkit, Placeholder) {}
