// The virtual I2C adapter held to i2c-dev's contract: what I2C_RDWR
// accepts and refuses before the bus, what the bus answers, the adapter's
// settings and the faults a board arms.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>

#include "virtual/Board.h"
#include "virtual/i2c/I2cAdapterNode.h"
#include "virtual/i2c/I2cHost.h"

namespace ox::virt {
namespace {

// Board text with one bus, 2, holding a zeps client at 0x48. busKeys is spliced in right after the
// bus's name line, so it needs four spaces of indent to belong to the bus, as in "    faults:
// {nak-transfers: 2}". deviceKeys follows the device's module line and needs eight spaces to
// belong to the device.
std::string BusBoard(const std::string& busKeys = "", const std::string& deviceKeys = "") {
  return R"(
i2c-buses:
  - bus: 2
    name: 30a40000.i2c
)" + busKeys +
         R"(
    devices:
      - address: 0x48
        driver: zeps
        module: {header: {product-name: ZEPS-AR0234}}
)" + deviceKeys;
}

// A refused text records a test failure with the loader's message and returns null, so each caller
// still asserts on the result to stop there.
std::unique_ptr<VirtualPlatform> Load(const std::string& text) {
  std::string error;
  auto board = LoadBoardText(text, error, BoardOptions{});
  EXPECT_TRUE(board) << error;
  return board;
}

// One I2C_RDWR request as a caller might build it, and what the adapter
// must answer.
struct RdwrCase {
  const char* name;
  // Gets the two buffers the test owns, so each message's buf points into storage that outlives
  // the transfer. A case may overwrite pointer first, as UnmappedRegister does.
  std::function<std::vector<i2c_msg>(std::vector<uint8_t>& pointer, std::vector<uint8_t>& data)>
      build;
  int result;          // the message count, or -errno
  bool reachesTheBus;  // a transfer appears on the bus
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const RdwrCase& rdwr, std::ostream* out) {
  *out << rdwr.name;
}

// A plain write whose length comes from the vector; the message points into the caller's vector,
// which must stay alive and unresized until the transfer.
i2c_msg WriteOf(uint16_t address, std::vector<uint8_t>& bytes) {
  return {address, 0, static_cast<uint16_t>(bytes.size()), bytes.data()};
}

// Extra flags are ORed onto I2C_M_RD, so a case can add one refused flag, such as I2C_M_TEN, to an
// otherwise ordinary read.
i2c_msg ReadInto(uint16_t address, std::vector<uint8_t>& bytes, uint16_t flags = 0) {
  return {address, static_cast<uint16_t>(I2C_M_RD | flags), static_cast<uint16_t>(bytes.size()),
          bytes.data()};
}

class RdwrContractTest : public ::testing::TestWithParam<RdwrCase> {};

// Each case gets a fresh board, so the bus log holds only this case's transfers.
TEST_P(RdwrContractTest, AnswersAsTheKernelDoes) {
  auto board = Load(BusBoard());
  ASSERT_TRUE(board);
  auto adapter = FindI2cAdapter(*board, "/dev/i2c-2");
  ASSERT_TRUE(adapter);
  I2cHost host(*board, "/dev/i2c-2");
  // The pair 0x40, 0x15 is register 0x4015. Filling data with 0xEE shows whether a failed transfer
  // wrote into it.
  std::vector<uint8_t> pointer = {0x40, 0x15};  // the header's product name
  std::vector<uint8_t> data(10, 0xEE);
  std::vector<i2c_msg> messages = GetParam().build(pointer, data);
  EXPECT_EQ(host.Transfer(messages), GetParam().result);
  // A case refused before the bus leaves the log empty. NobodyAtTheAddress and UnmappedRegister
  // reach the bus and fail there.
  EXPECT_EQ(adapter->Bus().Log().empty(), !GetParam().reachesTheBus);
  if (GetParam().result > 0) {
    // Ten bytes of the product name "ZEPS-AR0234" cut off at ten characters.
    EXPECT_EQ(std::string(data.begin(), data.end()), "ZEPS-AR023");
  } else {
    EXPECT_EQ(data, std::vector<uint8_t>(10, 0xEE)) << "a failed transfer fills no buffer";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RdwrContractTest,
    ::testing::Values(
        RdwrCase{"CombinedWriteThenRead",
                 [](auto& pointer, auto& data) {
                   // One I2C_RDWR call with both messages. The result 2 is the message count, not
                   // a byte count.
                   return std::vector<i2c_msg>{WriteOf(0x48, pointer), ReadInto(0x48, data)};
                 },
                 2, true},
        RdwrCase{"NoMessages", [](auto&, auto&) { return std::vector<i2c_msg>{}; }, -EINVAL, false},
        RdwrCase{"MoreThanTheMessageLimit",
                 [](auto& pointer, auto&) {
                   // One message more than the limit, each a copy of the same write.
                   return std::vector<i2c_msg>(I2C_RDWR_IOCTL_MAX_MSGS + 1, WriteOf(0x48, pointer));
                 },
                 -EINVAL, false},
        RdwrCase{"MessageLongerThan8192Bytes",
                 [](auto& pointer, auto& data) {
                   i2c_msg read = ReadInto(0x48, data);
                   // 8193 is one over the limit. The buffer stays 10 bytes, so the request must be
                   // refused before anything is copied.
                   read.len = 8193;
                   return std::vector<i2c_msg>{WriteOf(0x48, pointer), read};
                 },
                 -EINVAL, false},
        RdwrCase{"NullBuffer",
                 [](auto& pointer, auto& data) {
                   i2c_msg read = ReadInto(0x48, data);
                   // Answered as an unreadable user buffer would be, with -EFAULT, before any bus
                   // activity.
                   read.buf = nullptr;
                   return std::vector<i2c_msg>{WriteOf(0x48, pointer), read};
                 },
                 -EFAULT, false},
        RdwrCase{"ZeroLengthMessage",
                 [](auto& pointer, auto& data) {
                   i2c_msg read = ReadInto(0x48, data);
                   // An empty read is refused as unsupported, not as invalid.
                   read.len = 0;
                   return std::vector<i2c_msg>{WriteOf(0x48, pointer), read};
                 },
                 -EOPNOTSUPP, false},
        RdwrCase{
            "TenBitAddress",
            [](auto& pointer, auto& data) {
              // This case and the next two each set one flag that the adapter refuses with
              // -EOPNOTSUPP before the bus.
              return std::vector<i2c_msg>{WriteOf(0x48, pointer), ReadInto(0x48, data, I2C_M_TEN)};
            },
            -EOPNOTSUPP, false},
        RdwrCase{"ReceivedLength",
                 [](auto& pointer, auto& data) {
                   return std::vector<i2c_msg>{WriteOf(0x48, pointer),
                                               ReadInto(0x48, data, I2C_M_RECV_LEN)};
                 },
                 -EOPNOTSUPP, false},
        RdwrCase{"NoStart",
                 [](auto& pointer, auto& data) {
                   return std::vector<i2c_msg>{WriteOf(0x48, pointer),
                                               ReadInto(0x48, data, I2C_M_NOSTART)};
                 },
                 -EOPNOTSUPP, false},
        RdwrCase{"AddressAboveSevenBits",
                 [](auto& pointer, auto& data) {
                   // 0x148 would reach 0x48 on a controller that shifts it into a byte.
                   return std::vector<i2c_msg>{WriteOf(0x148, pointer), ReadInto(0x148, data)};
                 },
                 -EINVAL, false},
        RdwrCase{"NobodyAtTheAddress",
                 [](auto& pointer, auto& data) {
                   // Nothing answers at 0x50. The attempt still shows on the bus before failing
                   // with -ENXIO.
                   return std::vector<i2c_msg>{WriteOf(0x50, pointer), ReadInto(0x50, data)};
                 },
                 -ENXIO, true},
        RdwrCase{"UnmappedRegister",
                 [](auto& pointer, auto& data) {
                   // 0x0010 is a register the module does not map. The client is present, but the
                   // transfer ends in -EREMOTEIO.
                   pointer = {0x00, 0x10};
                   return std::vector<i2c_msg>{WriteOf(0x48, pointer), ReadInto(0x48, data)};
                 },
                 -EREMOTEIO, true},
        RdwrCase{"SecondTargetMissingFailsTheWholeTransfer",
                 [](auto& pointer, auto& data) {
                   // The first two messages would succeed on their own. The missing client at 0x51
                   // fails the whole request, and data stays 0xEE.
                   return std::vector<i2c_msg>{WriteOf(0x48, pointer), ReadInto(0x48, data),
                                               ReadInto(0x51, data)};
                 },
                 -ENXIO, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Defaults: no retries and a 1000 ms timeout. Values above INT_MAX are refused and leave the
// earlier setting, so retries stays 5.
TEST(I2cAdapterSettings, RetriesTimeoutFunctionsAndClientAddress) {
  auto board = Load(BusBoard());
  ASSERT_TRUE(board);
  auto adapter = FindI2cAdapter(*board, "/dev/i2c-2");
  I2cHost host(*board, "/dev/i2c-2");
  EXPECT_EQ(adapter->Retries(), 0);
  EXPECT_EQ(adapter->Timeout(), std::chrono::milliseconds(1000));
  EXPECT_EQ(host.Set(I2C_RETRIES, 5), 0);
  EXPECT_EQ(host.Set(I2C_TIMEOUT, 150), 0);
  EXPECT_EQ(adapter->Retries(), 5);
  EXPECT_EQ(adapter->Timeout(), std::chrono::milliseconds(1500)) << "units of 10 ms";
  EXPECT_EQ(host.Set(I2C_RETRIES, static_cast<unsigned long>(INT_MAX) + 1), -EINVAL);
  EXPECT_EQ(host.Set(I2C_TIMEOUT, static_cast<unsigned long>(INT_MAX) + 1), -EINVAL);
  EXPECT_EQ(adapter->Retries(), 5);

  unsigned long functions = 0;
  EXPECT_EQ(host.Ioctl(I2C_FUNCS, &functions), 0);
  // Only plain I2C is claimed, matching the SMBus refusal below.
  EXPECT_EQ(functions, static_cast<unsigned long>(I2C_FUNC_I2C));
  EXPECT_EQ(host.Ioctl(I2C_SMBUS, nullptr), -EOPNOTSUPP) << "no SMBus emulation is claimed";
  // A request the adapter does not know answers -ENOTTY.
  EXPECT_EQ(host.Ioctl(0x5401 /* TCGETS */, nullptr), -ENOTTY);

  // I2C_SLAVE refuses an address a driver holds and any address above 0x7F. I2C_SLAVE_FORCE takes
  // the address anyway, so plain write and read on the descriptor go to 0x48: the write sets the
  // pointer to 0x4015, and the read returns the first four name bytes.
  EXPECT_EQ(host.Set(I2C_SLAVE, 0x48), -EBUSY) << "the zeps driver holds the client";
  EXPECT_EQ(host.Set(I2C_SLAVE, 0x80), -EINVAL);
  EXPECT_EQ(host.Set(I2C_SLAVE_FORCE, 0x48), 0);
  std::vector<uint8_t> pointer = {0x40, 0x15};
  EXPECT_EQ(board->Write(host.Fd(), pointer.data(), pointer.size()), 2);
  std::vector<uint8_t> name(4);
  EXPECT_EQ(board->Read(host.Fd(), name.data(), name.size()), 4);
  EXPECT_EQ(std::string(name.begin(), name.end()), "ZEPS");
}

// Faults a board arms, and what a caller with the adapter's retries sees.
struct FaultCase {
  const char* name;
  const char* busKeys;
  const char* deviceKeys;
  unsigned long retries;
  // Each entry is one Read's result: 2 for the two messages, or -errno.
  std::vector<int> results;  // of successive register reads
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fault.name;
}

class I2cFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Sets retries before the first read, then reads register 0x3000 once for each expected result.
TEST_P(I2cFaultTest, FailsTheArmedTransfersOnly) {
  auto board = Load(BusBoard(GetParam().busKeys, GetParam().deviceKeys));
  ASSERT_TRUE(board);
  I2cHost host(*board, "/dev/i2c-2");
  ASSERT_EQ(host.Set(I2C_RETRIES, GetParam().retries), 0);
  std::vector<int> results;
  for (size_t i = 0; i < GetParam().results.size(); ++i) {
    std::vector<uint8_t> word(2);
    results.push_back(host.Read(0x48, 0x3000, word));
  }
  EXPECT_EQ(results, GetParam().results);
}

// NAKs and timeouts are never retried. Busy answers are retried. In BusyBeyondTheRetries, retries
// 1 allows two attempts: the first read uses two of the three busy transfers and fails, and the
// second uses the last one and then succeeds. DropsOffTheBus answers twice, then gives -ENXIO.
INSTANTIATE_TEST_SUITE_P(
    Faults, I2cFaultTest,
    ::testing::Values(
        FaultCase{"NakTwice", "    faults: {nak-transfers: 2}", "", 5, {-ENXIO, -ENXIO, 2}},
        FaultCase{
            "BusyWithoutRetries", "    faults: {busy-transfers: 2}", "", 0, {-EAGAIN, -EAGAIN, 2}},
        FaultCase{"BusyWithinTheRetries", "    faults: {busy-transfers: 2}", "", 2, {2, 2}},
        FaultCase{"BusyBeyondTheRetries", "    faults: {busy-transfers: 3}", "", 1, {-EAGAIN, 2}},
        FaultCase{
            "TimeOutIsNotRetried", "    faults: {timeout-transfers: 1}", "", 5, {-ETIMEDOUT, 2}},
        FaultCase{"DropsOffTheBus", "", "        drop-off-after: 2", 5, {2, 2, -ENXIO, -ENXIO}}),
    [](const auto& info) { return std::string(info.param.name); });

// The timeout is taken from the adapter's setting, 150 × 10 ms = 1500 ms, on the board's monotonic
// clock.
TEST(I2cFaults, ATimeOutTakesTheAdaptersTimeOutInBoardTime) {
  auto board = Load(BusBoard("    faults: {timeout-transfers: 1}"));
  ASSERT_TRUE(board);
  I2cHost host(*board, "/dev/i2c-2");
  ASSERT_EQ(host.Set(I2C_TIMEOUT, 150), 0);
  const auto before = board->MonotonicNow();
  std::vector<uint8_t> word(2);
  EXPECT_EQ(host.Read(0x48, 0x3000, word), -ETIMEDOUT);
  EXPECT_GE(board->MonotonicNow() - before, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace ox::virt
