// Fuzzes the configuration reader with any bytes as "zrp.cfg", in both builds.
#include "fuzz_support.h"
#include "platform/run_stop.h"
#include "run/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zrp;
  fuzz::ScratchScope scratch;
  fuzz::WriteFile("zrp.cfg", std::string_view(reinterpret_cast<const char*>(data), size));
  for (const Flavor* flavor : {&Flavor::Dos(), &Flavor::Linux()}) {
    fuzz::FuzzPlatform platform(*flavor);
    RunContext ctx(platform.platform());
    try {
      ReadConfig(ctx);
    } catch (const RunStop&) {
    }
  }
  return 0;
}
