#include "control/zcg_program.h"
#include "machine/virtual/test_support.h"

namespace zcg::vpc {
namespace {

TEST(Smoke, Runs) {
  VirtualPc pc;
  EXPECT_EQ(RunZcg(pc.Ports()), 0);
}

}  // namespace
}  // namespace zcg::vpc
