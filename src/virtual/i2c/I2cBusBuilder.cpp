/*
 * Builds the virtual board's I2C side from parsed bus descriptions. For each bus it adds the sysfs
 * directories and links, then creates an I2cBus and an I2cAdapterNode and arms their faults. It
 * attaches each device's I2cModule and registers the node as /dev/i2c-N. Any creation error throws
 * std::runtime_error naming the path. The timing and sleep callbacks hold the board by reference,
 * so the board must outlive its buses.
 */
#include "virtual/i2c/I2cBusBuilder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "virtual/DeviceStateStore.h"
#include "virtual/PathTree.h"
#include "virtual/VirtualPlatform.h"
#include "virtual/i2c/I2cAdapterNode.h"
#include "virtual/i2c/I2cModule.h"

namespace ox::virt {
namespace {

void Check(int error, const std::string& path) {
  // The board's Add calls answer 0 or an errno, which becomes the message.
  if (error != 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(error));
}

void AddFiles(VirtualPlatform& board, const std::string& dir,
              const std::vector<std::pair<std::string, std::string>>& files) {
  Check(board.AddDirectory(dir), dir);
  for (const auto& [file, content] : files)
    Check(board.AddFile(dir + "/" + file, content), dir + "/" + file);
}

void AddLinks(VirtualPlatform& board, const std::string& directory,
              const std::vector<std::pair<std::string, std::string>>& links) {
  Check(board.AddDirectory(directory), directory);
  for (const auto& [name, target] : links) {
    const std::string link = directory + "/" + name;
    // Each link target is made relative to the link's own directory.
    Check(board.AddLink(link, RelativeLink(directory, target)), link);
  }
}

// A module at its address: the controller (and IMU) on the adapter's
// bus, its client directory, and its faults.
void AddDevice(VirtualPlatform& board, I2cAdapterNode& adapter, int bus,
               const std::string& adapterDir, const I2cDeviceDescription& device,
               const std::string& stateFolder) {
  // Bus 3, address 0x36 gives "3-0036".
  const std::string client = I2cClientName(bus, device.address);
  // The module reads the board's monotonic clock and keeps its state in a store named after the
  // client.
  auto module = std::make_shared<I2cModule>(
      device.module, [&board] { return board.MonotonicNow(); },
      std::make_shared<DeviceStateStore>(stateFolder, "i2c-" + client + "-module"));
  // Attaching makes the module answer on the bus; it is also held for its kernel driver and bound,
  // so I2C_SLAVE answers EBUSY for it.
  module->AttachTo(adapter.Bus(), device.address);
  adapter.HoldModule(device.address, module);
  adapter.Bind(device.address);
  // Only a value of 0 or more arms drop-off.
  if (device.dropOffAfter >= 0) adapter.DropOffAfter(device.address, device.dropOffAfter);
  if (!device.loaderGpioChip.empty()) {
    // The line is the microcontroller's boot pin wired with its reset:
    // every write restarts it, into its ROM loader for 1.
    board.AddGpioLine(device.loaderGpioChip, device.loaderGpioLine, [module](int value) {
      // Each write first restarts the module normally (0), then a value of 1 restarts it into the
      // loader; errors come back negated.
      if (const int error = module->SetBslMode(0)) return -error;
      return value ? -module->SetBslMode(1) : 0;
    });
  }
  AddFiles(board, adapterDir + "/" + client, {{"name", device.driver + "\n"}});
  AddLinks(board, "/sys/bus/i2c/devices", {{client, adapterDir + "/" + client}});
  if (!device.ofNode.empty()) {
    // An of-node of /base/soc/cam becomes /sys/firmware/devicetree/base/soc/cam.
    const std::string node = "/sys/firmware/devicetree" + device.ofNode;
    Check(board.AddDirectory(node), node);
    AddLinks(board, adapterDir + "/" + client, {{"of_node", node}});
  }
}

}  // namespace

std::string I2cClientName(int bus, int address) {
  char text[24];
  // Bus number in decimal and address as four hex digits.
  std::snprintf(text, sizeof text, "%d-%04x", bus, address);
  return text;
}

void AddI2cBuses(VirtualPlatform& board, const std::vector<I2cBusDescription>& buses,
                 const std::string& stateFolder) {
  for (const I2cBusDescription& bus : buses) {
    const std::string node = "i2c-" + std::to_string(bus.number);
    // "major:minor", with the bus number as the minor.
    const std::string numbers = std::to_string(kI2cDevMajor) + ":" + std::to_string(bus.number);
    // For name i2c-virtual.3 and bus 3: /sys/devices/platform/i2c-virtual.3/i2c-3.
    const std::string adapterDir = "/sys/devices/platform/" + bus.name + "/" + node;
    const std::string classDir = adapterDir + "/i2c-dev/" + node;
    AddFiles(board, adapterDir, {{"name", bus.name + "\n"}});
    AddFiles(board, classDir,
             {{"name", bus.name + "\n"},
              {"dev", numbers + "\n"},
              {"uevent", "MAJOR=" + std::to_string(kI2cDevMajor) + "\nMINOR=" +
                             std::to_string(bus.number) + "\nDEVNAME=" + node + "\n"}});
    AddLinks(board, "/sys/bus/i2c/devices", {{node, adapterDir}});
    AddLinks(board, "/sys/class/i2c-adapter", {{node, adapterDir}});
    AddLinks(board, "/sys/class/i2c-dev", {{node, classDir}});
    AddLinks(board, "/sys/dev/char", {{numbers, classDir}});

    auto i2cBus = std::make_shared<I2cBus>();
    // The bus spends board time at its configured speed.
    i2cBus->SetTiming(bus.hz, [&board](std::chrono::nanoseconds time) { board.SleepFor(time); });
    if (bus.nakTransfers) i2cBus->Faults().Arm(bus.nakTransfers, ENXIO);
    auto adapter = std::make_shared<I2cAdapterNode>(
        i2cBus, [&board](std::chrono::nanoseconds time) { board.SleepFor(time); });
    if (bus.busyTransfers) adapter->BusyFaults().Arm(bus.busyTransfers, EAGAIN);
    if (bus.timeoutTransfers) adapter->TimeoutFaults().Arm(bus.timeoutTransfers, ETIMEDOUT);
    // Devices are added while the adapter is still held here, before ownership moves to the board.
    for (const I2cDeviceDescription& device : bus.devices)
      AddDevice(board, *adapter, bus.number, adapterDir, device, stateFolder);
    // The adapter is moved into the board, which now owns the /dev node.
    Check(board.AddCharDevice("/dev/" + node, kI2cDevMajor, static_cast<unsigned>(bus.number),
                              std::move(adapter)),
          "/dev/" + node);
  }
}

}  // namespace ox::virt
