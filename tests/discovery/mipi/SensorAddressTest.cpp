// Reading a sensor's I2C bus and address from the names the kernel gives it.
#include "discovery/mipi/SensorAddress.h"

#include <gtest/gtest.h>

namespace {

struct Named {
  std::string text;
  int bus;  // -1: refused
  int address;
  std::string client;
};

// `sensor` is what `c` says: refused, or the bus, address and client name.
void ExpectReading(const Named& c, const std::optional<SensorAddress>& sensor) {
  if (c.bus < 0) {
    EXPECT_FALSE(sensor) << c.text;
    return;
  }
  ASSERT_TRUE(sensor) << c.text;
  EXPECT_EQ(sensor->bus, c.bus) << c.text;
  EXPECT_EQ(sensor->address, c.address) << c.text;
  EXPECT_EQ(sensor->clientName, c.client) << c.text;
}

TEST(SensorAddressTest, SubdevNames) {
  for (const Named& c : {
           Named{"zeps 3-0048", 3, 0x48, "3-0048"},
           Named{"zeps 10-0048", 10, 0x48, "10-0048"},
           Named{"zepi-ap1302 4-003c", 4, 0x3C, "4-003c"},
           Named{"ov5640 255-0077", 255, 0x77, "255-0077"},
           // The first bus-address pair counts, wherever it stands.
           Named{"vi-output, zeps 9-0048", 9, 0x48, "9-0048"},
           // No pair, or numbers out of reach of a bus and a 7-bit address.
           Named{"zeps", -1, 0, ""},
           Named{"", -1, 0, ""},
           Named{"zeps 3-8", -1, 0, ""},
           Named{"zeps 3-48", -1, 0, ""},
           Named{"zeps 3-00zz", -1, 0, ""},
           Named{"zeps 3-0080", -1, 0, ""},
           Named{"zeps 256-0048", -1, 0, ""},
           Named{"zeps 99999999999999999999-0048", -1, 0, ""},
       }) {
    std::string why;
    ExpectReading(c, AddressFromSubdevName(c.text, why));
    // A refusal names the text it refused.
    EXPECT_EQ(why.empty(), c.bus >= 0) << c.text;
    if (c.bus < 0) EXPECT_NE(why.find("'" + c.text + "'"), std::string::npos) << why;
  }
}

TEST(SensorAddressTest, KernelLines) {
  for (const Named& c : {
           Named{"zeps 2-0048\n", 2, 0x48, "2-0048"},
           Named{"zeps 2-0048", 2, 0x48, "2-0048"},
           Named{"zepi-ap1302 12-003c\n", 12, 0x3C, "12-003c"},
           Named{"zeps 2-0010 probed", 2, 0x10, "2-0010"},
           // Lines without the shape are refused, never read past.
           Named{"zeps", -1, 0, ""},
           Named{"zeps ", -1, 0, ""},
           Named{"zeps 2", -1, 0, ""},
           Named{"zeps 2-", -1, 0, ""},
           Named{"zeps 2-0000", -1, 0, ""},
           Named{"zeps 2-00", -1, 0, ""},
           Named{"zeps x2y-0048", -1, 0, ""},
           Named{"zeps 2-0048:", -1, 0, ""},
           Named{"zeps 2-00480", -1, 0, ""},
           Named{"zeps 300-0048", -1, 0, ""},
       }) {
    ExpectReading(c, AddressFromKernelLine(c.text));
  }
}

}  // namespace
