#include "curve/controller/controller_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/command/usage_error.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

TEST(ControllerTarget, IsAPathOrHostAndPort) {
  using Kind = ControllerTarget::Kind;
  struct Case {
    std::string text;
    Kind kind;
    std::string path, host, port;
  };
  const std::vector<Case> cases = {
      {"/dev/ttyUSB0", Kind::serial, "/dev/ttyUSB0", "", ""},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", Kind::serial,
       "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "", ""},
      {"./port", Kind::serial, "./port", "", ""},
      {"grbl.local:23", Kind::network, "", "grbl.local", "23"},
      {"192.168.4.1:8080", Kind::network, "", "192.168.4.1", "8080"},
      {"[::1]:2323", Kind::network, "", "::1", "2323"},
      {"localhost:65535", Kind::network, "", "localhost", "65535"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    const ControllerTarget target = controllerTargetOf(row.text);
    EXPECT_EQ(target.kind, row.kind);
    EXPECT_EQ(target.path, row.path);
    EXPECT_EQ(target.host, row.host);
    EXPECT_EQ(target.port, row.port);
    EXPECT_EQ(target.text, row.text);
  }
  for (const std::string bad :
       {"ttyUSB0", "host:", ":23", "host:0", "host:65536", "host:http", "::1:23", "host:+23"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(tunlin::testing::errorMessageOf<UsageError>([&] { controllerTargetOf(bad); }),
              "--controller wants a serial port's path (/dev/ttyUSB0, ./port) or HOST:PORT, not '" +
                  bad + "'");
  }
}

}  // namespace
}  // namespace tunlin::curve
