// Reading a sensor's I2C bus and address from the names the kernel gives it.
#include "discovery/mipi/SensorAddress.h"

#include <gtest/gtest.h>

namespace {

struct Named {
  std::string text;
  int bus;
  int address;
  std::string client;
};

void ExpectReading(const Named& c, const std::optional<SensorAddress>& sensor) {
  ASSERT_TRUE(sensor) << c.text;
  EXPECT_EQ(sensor->bus, c.bus) << c.text;
  EXPECT_EQ(sensor->address, c.address) << c.text;
  EXPECT_EQ(sensor->clientName, c.client) << c.text;
}

TEST(SensorAddressTest, SubdevNames) {
  for (const Named& c :
       {Named{"zeps 3-0048", 3, 0x48, "3-0048"}, Named{"zeps 10-0048", 10, 0x48, "10-0048"},
        Named{"zepi-ap1302 4-003c", 4, 0x3C, "4-003c"},
        Named{"ov5640 255-0077", 255, 0x77, "255-0077"},
        // The first bus-address pair counts, wherever it stands.
        Named{"vi-output, zeps 9-0048", 9, 0x48, "9-0048"}}) {
    std::string why;
    ExpectReading(c, AddressFromSubdevName(c.text, why));
  }
  // No pair, or numbers out of reach of a bus and a 7-bit address: refused,
  // naming the text.
  for (const std::string text : {"zeps", "", "zeps 3-8", "zeps 3-48", "zeps 3-00zz", "zeps 3-0080",
                                 "zeps 256-0048", "zeps 99999999999999999999-0048"}) {
    std::string why;
    EXPECT_FALSE(AddressFromSubdevName(text, why)) << text;
    EXPECT_NE(why.find("'" + text + "'"), std::string::npos) << why;
  }
}

TEST(SensorAddressTest, KernelLines) {
  for (const Named& c :
       {Named{"zeps 2-0048\n", 2, 0x48, "2-0048"}, Named{"zeps 2-0048", 2, 0x48, "2-0048"},
        Named{"zepi-ap1302 12-003c\n", 12, 0x3C, "12-003c"},
        Named{"zeps 2-0010 probed", 2, 0x10, "2-0010"}}) {
    ExpectReading(c, AddressFromKernelLine(c.text));
  }
  // Lines without the shape are refused, never read past.
  for (const char* text : {"zeps", "zeps ", "zeps 2", "zeps 2-", "zeps 2-0000", "zeps 2-00",
                           "zeps x2y-0048", "zeps 2-0048:", "zeps 2-00480", "zeps 300-0048"}) {
    EXPECT_FALSE(AddressFromKernelLine(text)) << text;
  }
}

}  // namespace
