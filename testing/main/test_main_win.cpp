#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

// The Winelib test programs' entry. Returning from main hands the end to ExitProcess, which
// stops every other thread where it stands (a library's reply thread inside malloc, say) and
// only then runs the C++ destructors; one of them may wait for a lock a stopped thread held,
// and Wine kills a process whose end stalls, so a passed run ends with status 137. Windows'
// runtime runs the destructors first. The results are written when RUN_ALL_TESTS returns:
// the program ends there, with nothing of the process still to run.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  _exit(result);
}
